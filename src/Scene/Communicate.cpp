/*
 * Turns log lines, shader messages and redraw requests from code below the scene into Qt signals.
 * The constructor registers the object as log receiver and the destructor clears that
 * registration, so it lasts as long as the object.
 */
#include "Scene/Communicate.h"

Communicate::Communicate()
{
    // Queued deliveries (from background jobs) need the argument types known.
    qRegisterMetaType<tam::Material>("tam::Material");
    qRegisterMetaType<tam::Material>("Material");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<std::string>("string");
    tam::setLogReceiver(this);
}

Communicate::~Communicate()
{
    tam::setLogReceiver(nullptr);
}

bool Communicate::logUnlessMuted(const QString& text, int info0_warning1_error2)
{
    if (MuteNextLog.exchange(false))
        return false;
    Q_EMIT LogInfo(text, info0_warning1_error2);
    return true;
}

bool Communicate::logLine(const QString& text, tam::LogLevel level)
{
    // The cast relies on tam::LogLevel being numbered 0 for info, 1 for warning and 2 for error.
    return logUnlessMuted(text, int(level));
}

void Communicate::shaderMessage(const QString& text)
{
    Q_EMIT ShaderMessage(text);
}

void Communicate::renderingChanged()
{
    Q_EMIT signalUpdateViews();
}

void Communicate::slotClosePopup()
{
    Q_EMIT signalClosePopup();
}
