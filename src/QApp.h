#pragma once
#include "input/ActionBlock.h"

#include <QApplication>

#include <string>

class MainWindow;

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
