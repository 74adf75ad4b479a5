/*
 * Discards both arguments, so a call has no visible effect.
 */
#include "util/DebugTrace.h"

namespace tam {

void debugTrace(const std::string& text, int level)
{
    (void)text;
    (void)level;
}

} // namespace tam
