#pragma once
#include <QApplication>

#include <string>

class MainWindow;

// Set while a background job runs: key input is then dropped before any
// widget or shortcut sees it.
extern bool allActionsBlocked;
// The name of the job that blocks them ("Loading", "Capturing"), shown by the
// view while it runs; written together with allActionsBlocked.
extern std::string allActionsBlockedName;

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
