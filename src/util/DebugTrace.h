#pragma once
#include <string>

namespace tam {

// Developer diagnostics (a texture that would not upload, a shader log). They
// are kept out of the user's log panel on purpose: callers report failures
// through their results and flags, and this only marks the spot.
void debugTrace(const std::string& text, int level = 0);

} // namespace tam
