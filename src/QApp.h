#pragma once
#include <QApplication>

class MainWindow;

// Set while a background job runs: key input is then dropped before any
// widget or shortcut sees it.
extern bool allActionsBlocked;

// The application object. It sees every event first: it keeps the key table
// fed, drops key input while actions are blocked and routes Tab, Alt and F12.
class QApp : public QApplication {
    Q_OBJECT
public:
    QApp(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Null until the main window is fully built, so no routing happens while
    // it is being constructed.
    MainWindow* mainWindow = nullptr;
};
