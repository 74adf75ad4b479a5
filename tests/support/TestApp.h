#pragma once
// Shared set-up of the test runners that need a display, and the wait on the
// event loop of the tests that run it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <string>

namespace tam {
namespace test {

// True when the runner is only asked to list its tests (no display needed).
bool listingOnly(int argc, char** argv);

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
