#include "TestApp.h"

#include "MessageHandler.h"
#include "QApp.h"
#include "Startup.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace tam {
namespace test {

namespace {

EventObserver& eventObserver()
{
    static EventObserver observer;
    return observer;
}

// The program's application object, watched from the front.
class ObservedApp : public QApp {
public:
    using QApp::QApp;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event && eventObserver())
            eventObserver()(receiver, event);
        return QApp::notify(receiver, event);
    }
};

} // namespace

void setEventObserver(EventObserver observer)
{
    eventObserver() = std::move(observer);
}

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
    ObservedApp app(argc, argv);
    qInstallMessageHandler(handler);
    setUp();
    const int result = RUN_ALL_TESTS();
    tearDown();
    return result;
}

} // namespace test
} // namespace tam
