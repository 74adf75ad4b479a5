#pragma once
// Shared set-up of the test runners that need a display, and the wait on the
// event loop of the tests that run it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>
#include <string>

class QEvent;
class QObject;

namespace tam {
namespace test {

// True when the runner is only asked to list its tests (no display needed).
bool listingOnly(int argc, char** argv);

// The main of a runner that needs a display: parses the test arguments,
// starts the test's own X server, prepares the process and the application
// object as the program does (messages to standard error), calls setUp with
// it, runs the tests and calls tearDown while the application object lives.
int runWithApplication(
    int argc, char** argv, const std::function<void()>& setUp, const std::function<void()>& tearDown = [] {});

// Called with every event the application object receives, before the
// program's own routing in QApp::notify (which takes some keys before any
// event filter sees them); empty for none.
using EventObserver = std::function<void(QObject* receiver, QEvent* event)>;
void setEventObserver(EventObserver observer);

// Runs the event loop until the condition holds; false on timeout.
template <class Condition>
bool waitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace test
} // namespace tam
