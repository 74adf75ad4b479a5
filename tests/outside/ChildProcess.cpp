/*
 * Starts one program with fork and execve and follows it to its end by polling waitpid. The parent
 * prepares arguments, environment and descriptors; the child only puts them in place and replaces
 * itself. waitForExit is the one place that reaps the child and stores its status. running and
 * stop both go through it, so a child already reaped gets no signal that could reach another
 * process with the same number.
 */
#include "ChildProcess.h"

#include "SystemCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tam::test {

namespace {

constexpr int TermGraceMs = 3000;

std::string variableName(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The test's environment with the launch's variables set, and without a
// preloaded library (the sanitizer stage preloads one into the tests only).
std::vector<std::string> environmentFor(const Launch& launch)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = variableName(entry);
        bool replaced = name == "LD_PRELOAD";
        // An inherited entry is dropped when the launch sets the same name: with HOME=/a inherited
        // and HOME=/b in the launch, only HOME=/b reaches the child.
        for (const std::string& own : launch.environment)
            replaced = replaced || variableName(own) == name;
        if (!replaced)
            result.push_back(entry);
    }
    result.insert(result.end(), launch.environment.begin(), launch.environment.end());
    return result;
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve; the
// null at the end is where execve stops reading.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

ExitStatus statusOf(int raw)
{
    if (WIFEXITED(raw))
        return {true, WEXITSTATUS(raw)};
    return {false, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
}

} // namespace

std::string ExitStatus::describe() const
{
    return exited ? "exit status " + std::to_string(code) : "killed by signal " + std::to_string(code);
}

std::string ChildProcess::start(const Launch& launch)
{
    if (launch.arguments.empty() || access(launch.arguments[0].c_str(), X_OK) != 0)
        return "cannot run '" + (launch.arguments.empty() ? std::string() : launch.arguments[0]) + "'";
    // Everything the child needs is prepared before fork.
    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = environmentFor(launch);
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    const std::string outputPath = launch.output.empty() ? "/dev/null" : launch.output;
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) {
        const std::string why = "cannot open '" + outputPath + "': " + std::strerror(errno);
        if (input >= 0)
            close(input);
        if (output >= 0)
            close(output);
        return why;
    }

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have died between fork and prctl, before the signal was arranged; the child
        // then has another parent and leaves by itself.
        if (getppid() != parent)
            _exit(1);
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        // Only the child's copy loses close-on-exec, so programs started later do not inherit the
        // descriptor.
        if (launch.inheritedDescriptor >= 0)
            fcntl(launch.inheritedDescriptor, F_SETFD, 0);
        if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(input);
    close(output);
    if (child < 0)
        return std::string("fork failed: ") + std::strerror(errno);
    pid_ = child;
    status_.reset();
    return {};
}

bool ChildProcess::running()
{
    return pid_ > 0 && !waitForExit(0);
}

std::optional<ExitStatus> ChildProcess::waitForExit(int ms)
{
    if (status_ || pid_ <= 0)
        return status_;
    const long long end = monotonicMs() + ms;
    for (;;) {
        int raw = 0;
        const pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            status_ = statusOf(raw);
            return status_;
        }
        if (r < 0 && errno != EINTR) {
            status_ = ExitStatus{false, 0};
            return status_;
        }
        // With ms 0 the end is reached after the first waitpid, so the call is a single look
        // without sleeping. An interrupted waitpid also comes here and is tried again while time
        // is left.
        if (monotonicMs() >= end)
            return std::nullopt;
        sleepMs(10);
    }
}

void ChildProcess::stop()
{
    if (pid_ <= 0 || waitForExit(0))
        return;
    kill(pid_, SIGTERM);
    // Each signal is followed by a wait of up to 3 s, so stop can take about 6 s.
    if (!waitForExit(TermGraceMs)) {
        kill(pid_, SIGKILL);
        waitForExit(TermGraceMs);
    }
}

} // namespace tam::test
