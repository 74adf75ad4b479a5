#pragma once
// How code below the scene speaks to the person: log lines, a shader layer's
// compile message and the news that the rendering settings changed. The
// signal hub receives them once it exists; before that nothing listens, so
// dropping them loses nothing. Safe to call from background jobs.
#include <QString>

namespace tam {

// The levels of the log panel, as the hub's LogInfo signal numbers them.
enum class LogLevel : int { Info = 0, Warning = 1, Error = 2 };

class LogReceiver {
public:
    virtual ~LogReceiver() = default;
    // Returns whether the line went out: the receiver may mute it.
    virtual bool logLine(const QString& text, LogLevel level) = 0;
    virtual void shaderMessage(const QString& text) = 0;
    virtual void renderingChanged() = 0;
};

// The hub installs itself when made and removes itself when destroyed.
void setLogReceiver(LogReceiver* receiver);

// A line for the log panel; returns whether it went out.
bool logLine(const QString& text, LogLevel level);
// A shader compile message for the shader-layer editor.
void logShaderMessage(const QString& text);
// Asks every view to draw again with the new rendering settings.
void announceRenderingChanged();

} // namespace tam
