/*
 * Passes each message to the one registered receiver, or drops it when none is set.
 */
#include "util/Log.h"

#include <atomic>

namespace tam {

namespace {
std::atomic<LogReceiver*> receiver{nullptr};
}

void setLogReceiver(LogReceiver* r)
{
    receiver.store(r);
}

bool logLine(const QString& text, LogLevel level)
{
    // Loaded once, so the null check and the call use the same pointer.
    LogReceiver* r = receiver.load();
    return r && r->logLine(text, level);
}

void logShaderMessage(const QString& text)
{
    if (LogReceiver* r = receiver.load())
        r->shaderMessage(text);
}

void announceRenderingChanged()
{
    if (LogReceiver* r = receiver.load())
        r->renderingChanged();
}

} // namespace tam
