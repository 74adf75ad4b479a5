#pragma once
#include <QString>
#include <QtGlobal>

// The process message handler: critical and fatal messages (every failed
// assertion among them) are shown in a box titled "Tamvoral"; debug, warning
// and info messages are dropped.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

namespace tam {

// The text the handler shows for a message, empty when it shows nothing.
// Texts longer than the 1023 characters of the box end in "...".
QString formatMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Unattended runs (tests, scripts) send the handler's output to standard
// error instead of a box, so nothing ever waits for a click. Also switched on
// by the environment variable TAMVORAL_MESSAGES_TO_STDERR=1.
void setMessagesToStandardError(bool on);
bool messagesToStandardError();

} // namespace tam
