#include "QApp.h"

#include "Viewport/GLWidget.h"
#include "MainWindow/mainwindow.h"
#include "Widgets/DisabledIconStyle.h"
#include "platform/KeySnapshot.h"

#include <QKeyEvent>

QApp::QApp(int& argc, char** argv) : QApplication(argc, argv)
{
    useDisabledIconStyle();
}

bool QApp::notify(QObject* receiver, QEvent* event)
{
    if (!event)
        return QApplication::notify(receiver, event);

    // The key table must see every key, also those dropped or swallowed below.
    tam::platform::observeEvent(event);

    // The view reads that table once a frame, so every key asks for frames:
    // those dropped or routed below never reach the viewport's event filter.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) && mainWindow &&
        mainWindow->viewport)
        mainWindow->viewport->askFrames();

    // QEvent::Shortcut is what a matched shortcut delivers to its action;
    // dropping the override query too keeps the key from every widget.
    if (allActionsBlocked && (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::Shortcut ||
                              type == QEvent::ShortcutOverride)) {
        event->ignore();
        return false;
    }

    if (type == QEvent::KeyPress) {
        if (auto* key = dynamic_cast<QKeyEvent*>(event)) {
            switch (key->key()) {
            case Qt::Key_Tab:
                if (mainWindow && mainWindow->viewport && mainWindow->viewport->hasFocus()) {
                    mainWindow->OnTabPressed();
                    return true;
                }
                break;
            case Qt::Key_Alt:
                // Never opens the menu bar; the viewport reads Alt from the key table.
                return true;
            case Qt::Key_F12:
                if (mainWindow) {
                    mainWindow->onShowShortcuts();
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }
    return QApplication::notify(receiver, event);
}
