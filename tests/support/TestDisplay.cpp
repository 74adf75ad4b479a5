#include "TestDisplay.h"

#include "SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tam::test {

namespace {

// A loaded machine may take long to start a server; a broken one fails at once.
constexpr int StartTimeoutMs = 60000;
constexpr int Attempts = 3;

// Everything the server wrote, for the message of a failed start.
std::string readAll(int fd)
{
    std::string text;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

// Waits for the child for up to ms milliseconds; true when it has ended.
bool reap(pid_t pid, int ms, int* status)
{
    const long long end = monotonicMs() + ms;
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (monotonicMs() > end)
            return false;
        sleepMs(5);
    }
}

// Reads the display number the server writes once it accepts clients; an
// empty string when it ended or timed out first.
std::string readDisplayNumber(int fd, int timeoutMs)
{
    std::string number;
    const long long end = monotonicMs() + timeoutMs;
    for (;;) {
        const long long left = end - monotonicMs();
        if (left <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return {};
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
}

} // namespace

TestDisplay::TestDisplay()
{
    const char* mode = std::getenv("TAMVORAL_TEST_DISPLAY");
    if (mode && std::strcmp(mode, "shared") == 0) {
        const char* display = std::getenv("DISPLAY");
        name_ = display ? display : "";
        if (name_.empty())
            error_ = "TAMVORAL_TEST_DISPLAY is \"shared\" but DISPLAY is not set";
        return;
    }
    const std::string program = tam::test::findOnPath("Xvfb");
    if (program.empty()) {
        error_ = "Xvfb is not installed (or set TAMVORAL_TEST_DISPLAY=shared to use $DISPLAY)";
        return;
    }
    std::string failure;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        if (start(program, failure))
            return;
        std::fprintf(stderr, "Starting the test's X server failed (attempt %d of %d): %s\n", attempt, Attempts,
                     failure.c_str());
    }
    error_ = failure;
}

TestDisplay::~TestDisplay()
{
    stop();
}

bool TestDisplay::start(const std::string& program, std::string& failure)
{
    // The server's output goes to a nameless file, read only when it fails.
    const char* tmp = std::getenv("TMPDIR");
    std::string logName = std::string(tmp && *tmp ? tmp : "/tmp") + "/tamvoral-xvfb-XXXXXX";
    const int log = mkostemp(logName.data(), O_CLOEXEC);
    if (log < 0) {
        failure = "cannot create the server's log file: " + std::string(std::strerror(errno));
        return false;
    }
    unlink(logName.c_str());
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int numberPipe[2] = {-1, -1};
    if (null < 0 || pipe2(numberPipe, O_CLOEXEC) != 0) {
        failure = "cannot open a pipe: " + std::string(std::strerror(errno));
        close(log);
        if (null >= 0)
            close(null);
        return false;
    }

    // Everything the child needs is prepared before fork.
    const std::string fd = std::to_string(numberPipe[1]);
    std::vector<std::string> args = {program,        "-displayfd", fd,    "-screen", "0",
                                     "1920x1080x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The sanitizer stage preloads the GL driver into the tests, not the server.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The server ends with this process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        fcntl(numberPipe[1], F_SETFD, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(numberPipe[1]);
    close(null);
    if (child < 0) {
        failure = "fork failed: " + std::string(std::strerror(errno));
        close(numberPipe[0]);
        close(log);
        return false;
    }

    const std::string number = readDisplayNumber(numberPipe[0], StartTimeoutMs);
    close(numberPipe[0]);
    if (number.empty()) {
        kill(child, SIGKILL);
        int status = 0;
        reap(child, 5000, &status);
        failure = program + " ended or reported no display within " + std::to_string(StartTimeoutMs / 1000) +
                  " s; it wrote:\n" + readAll(log);
        close(log);
        return false;
    }
    close(log);
    server_ = child;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("TAMVORAL_TEST_DISPLAY", "shared", 1);
    return true;
}

void TestDisplay::stop()
{
    if (server_ <= 0)
        return;
    int status = 0;
    kill(server_, SIGTERM);
    if (!reap(server_, 10000, &status)) {
        kill(server_, SIGKILL);
        reap(server_, 5000, &status);
    }
    server_ = -1;
}

} // namespace tam::test
