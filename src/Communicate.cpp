/*
 * Registers types for queued signal arguments and emits the log and popup signals.
 */
#include "Communicate.h"

Communicate::Communicate()
{
    // Queued deliveries (from background jobs) need the argument types known.
    qRegisterMetaType<tam::Material>("tam::Material");
    qRegisterMetaType<tam::Material>("Material");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<std::string>("string");
}

bool Communicate::logUnlessMuted(const QString& text, int info0_warning1_error2)
{
    // Reading the flag also clears it, so one mute drops a single message and the next gets
    // through.
    if (MuteNextLog.exchange(false))
        return false;
    Q_EMIT LogInfo(text, info0_warning1_error2);
    return true;
}

void Communicate::slotClosePopup()
{
    Q_EMIT signalClosePopup();
}
