#include "TestApp.h"

#include "MessageHandler.h"
#include "QApp.h"
#include "Startup.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace tam {
namespace test {

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

int runWithApplication(int argc, char** argv, const std::function<void()>& setUp, const std::function<void()>& tearDown)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv))
        return RUN_ALL_TESTS();
    // Outlives the application object, whose connection must close first.
    const TestDisplay display;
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
    setUp();
    const int result = RUN_ALL_TESTS();
    tearDown();
    return result;
}

} // namespace test
} // namespace tam
