#include "MessageHandler.h"

#include "MainWindow/mainwindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace tam {

namespace {
std::atomic<bool> toStandardError{false};
constexpr int BoxCapacity = 1024;
} // namespace

void setMessagesToStandardError(bool on)
{
    toStandardError = on;
}
bool messagesToStandardError()
{
    return toStandardError;
}

QString formatMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const char* format = nullptr;
    if (type == QtCriticalMsg)
        format = "Critical: %s (%s:%u, %s)\n";
    else if (type == QtFatalMsg)
        format = "Fatal: %s (%s:%u, %s)\n";
    else
        return QString();

    const QByteArray text = message.toLocal8Bit();
    char buffer[BoxCapacity];
    const int n = std::snprintf(buffer, sizeof buffer, format, text.constData(), context.file ? context.file : "",
                                unsigned(context.line), context.function ? context.function : "");
    if (n <= 0)
        return QString();
    int length = n;
    if (n >= BoxCapacity) {
        // Cut on a character boundary and mark the cut.
        length = BoxCapacity - 4;
        while (length > 0 && (static_cast<unsigned char>(buffer[length]) & 0xC0) == 0x80)
            --length;
        buffer[length++] = '.';
        buffer[length++] = '.';
        buffer[length++] = '.';
    }
    return QString::fromLocal8Bit(buffer, length);
}

} // namespace tam

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString text = tam::formatMessage(type, context, message);
    if (text.isEmpty())
        return;

    // A box is a widget: it can only be made on the GUI thread of a widget
    // application. Everywhere else the text goes to standard error; Qt ends
    // the process after a fatal message in either case.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const bool guiThread = app && QThread::currentThread() == app->thread();
    if (tam::messagesToStandardError() || !guiThread) {
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    QMessageBox::information(MainWindow::Instance, QStringLiteral("Tamvoral"), text, QMessageBox::Ok,
                             QMessageBox::NoButton);
}
