#pragma once
// A program the test starts and always ends: the destructor stops it (SIGTERM,
// then SIGKILL), and the kernel sends it SIGTERM when the test process dies
// first, so that no server, window manager or program outlives a failed or
// killed test.
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tam::test {

struct Launch {
    std::vector<std::string> arguments; // the program's path first
    // Variables set or replaced in the test's own environment ("NAME=value").
    std::vector<std::string> environment;
    std::string folder;           // working folder; the test's own when empty
    std::string output;           // file for standard output and error; /dev/null when empty
    int inheritedDescriptor = -1; // a descriptor the program keeps open
};

struct ExitStatus {
    bool exited = false; // ended by exit, not by a signal
    int code = 0;        // the exit code, or the signal number
    std::string describe() const;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Empty on success, else why the program could not be started.
    std::string start(const Launch& launch);
    bool running();
    // The status once the program has ended, waiting up to ms for it.
    std::optional<ExitStatus> waitForExit(int ms);
    // Ends the program if it still runs.
    void stop();

private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

} // namespace tam::test
