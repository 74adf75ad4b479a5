// Test runner of the widget set: the real application object with its font,
// as the program starts it, but messages go to standard error.
#include "MainWindow/mainwindow.h"
#include "MessageHandler.h"
#include "QApp.h"
#include "Startup.h"
#include "TestApp.h"
#include "TestDisplay.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (tam::test::listingOnly(argc, argv))
        return RUN_ALL_TESTS();
    // Outlives the application object, whose connection must close first.
    const tam::test::TestDisplay display;
    if (!display.ready()) {
        std::fprintf(stderr, "No X display for the tests: %s\n", display.error().c_str());
        return 1;
    }
    tam::prepareProcess();
    tam::setMessagesToStandardError(true);
    // Qt's own warnings while it opens the display go to standard error as
    // Qt writes them, so that a set that cannot start says why.
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    QApp app(argc, argv);
    qInstallMessageHandler(handler);
    tam::setUpApplication();
    // A start screen over every window under test would take its input;
    // the tests of the start screen ask for it.
    MainWindow::StartScreenAtFirstPaint = false;
    // A window that closes writes its settings file into the working folder:
    // the tests work in a folder of their own.
    QTemporaryDir folder;
    if (folder.isValid())
        QDir::setCurrent(folder.path());
    return RUN_ALL_TESTS();
}
