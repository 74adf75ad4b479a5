// Test runner of the widget set: the real application object with its font,
// as the program starts it, but messages go to standard error.
#include "MainWindow/mainwindow.h"
#include "Startup.h"
#include "TestApp.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

int main(int argc, char** argv)
{
    // A window that closes writes its settings file into the working folder:
    // the tests work in a folder of their own, made once the application is.
    std::unique_ptr<QTemporaryDir> folder;
    return tam::test::runWithApplication(argc, argv, [&folder] {
        tam::setUpApplication();
        // A start screen over every window under test would take its input;
        // the tests of the start screen ask for it.
        MainWindow::StartScreenAtFirstPaint = false;
        folder = std::make_unique<QTemporaryDir>();
        if (folder->isValid())
            QDir::setCurrent(folder->path());
    });
}
