#pragma once
// The X server of a GL or widget test process. Each process starts an Xvfb of
// its own (Mesa llvmpipe draws into it) and stops it at exit, so that parallel
// test processes never share a server: one shared server resets whenever its
// last client leaves and drops the connections that arrive meanwhile, and its
// pointer, keyboard focus and modifier state would be everybody's.
//
// $TAMVORAL_TEST_DISPLAY=shared uses $DISPLAY as it is instead (to watch the
// tests on a desktop). A started server exports DISPLAY and sets that variable,
// so processes started from the test (death tests, helper programs) use it too.
#include <string>

#include <sys/types.h>

namespace tam::test {

class TestDisplay {
public:
    // Starts the server (or takes $DISPLAY); on failure error() says why.
    TestDisplay();
    // Stops a started server; the application object must be gone by then.
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // ":N", or $DISPLAY when shared.
    const std::string& name() const { return name_; }
    // True when this process started the server.
    bool owned() const { return server_ > 0; }

private:
    bool start(const std::string& program, std::string& failure);
    void stop();

    pid_t server_ = -1;
    std::string name_;
    std::string error_;
};

} // namespace tam::test
