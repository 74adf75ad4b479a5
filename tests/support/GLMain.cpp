// Test runner of the GL set: the program's application object (so that keys
// sent to a real window reach the key table), whose hidden viewport-like
// widget provides the main OpenGL 3.3 core context (see GLTestContext.h).
#include "GLTestContext.h"
#include "MessageHandler.h"
#include "QApp.h"
#include "Startup.h"
#include "TestApp.h"
#include "TestDisplay.h"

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
    const int result = RUN_ALL_TESTS();
    tam::test::GLTestContext::shutdown();
    return result;
}
