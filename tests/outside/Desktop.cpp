/*
 * Builds a private X desktop in steps that depend on each other: the folders first, since logs and
 * settings go there, then the server, whose display number the other programs need in their
 * environment, then the window manager. Each step returns an empty string or the reason it failed;
 * the first reason stays in error_ and skips the remaining steps. startProgram belongs after a
 * construction without error. Teardown runs the other way, so that clients end before the server
 * and the folder goes last.
 */
#include "Desktop.h"

#include "SystemCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tam::test {

namespace {

// A loaded machine may take long to start a server or a window manager.
constexpr int StartTimeoutMs = 30000;
constexpr int ServerAttempts = 3;
constexpr std::size_t OutputTail = 4000;

// The window manager's whole configuration: new windows get the keyboard,
// the pointer moves no focus, and Alt+F4 closes the window with the keyboard.
constexpr const char* WindowManagerConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</openbox_config>
)";

std::string temporaryBase()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// The display number the server writes once it accepts clients; empty when
// it ended or timed out first.
std::string readDisplayNumber(int fd, int timeoutMs)
{
    std::string number;
    // One deadline covers the whole number, so each poll gets only the time left.
    const long long end = monotonicMs() + timeoutMs;
    for (;;) {
        const long long left = end - monotonicMs();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            return {};
        char c = 0;
        // A read of 0 bytes means the write end is closed everywhere, which is how a server that
        // ended early is noticed before the timeout.
        if (read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
}

// A file that cannot be opened gives an empty text, so messages built from logs need no check of
// their own.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Desktop::Desktop(ScreenSize size)
{
    error_ = makeFolders();
    if (error_.empty())
        error_ = startServer(size);
    if (error_.empty())
        error_ = startWindowManager();
}

Desktop::~Desktop()
{
    program_.stop();
    windowManager_.stop();
    x_.reset();
    server_.stop();
    std::error_code ignored;
    if (!root_.empty())
        std::filesystem::remove_all(root_, ignored);
}

std::string Desktop::makeFolders()
{
    std::string pattern = temporaryBase() + "/tamvoral-outside-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return "cannot create a temporary folder: " + std::string(std::strerror(errno));
    // mkdtemp has put the real name into pattern. root_ is set only now, so after a failure the
    // destructor has no folder to remove.
    root_ = pattern;
    work_ = root_ + "/work";
    std::error_code failed;
    for (const char* sub : {"/work", "/home/.config", "/home/.cache", "/home/.local/share", "/runtime"})
        std::filesystem::create_directories(root_ + sub, failed);
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all, failed);
    std::ofstream(root_ + "/openbox.xml") << WindowManagerConfiguration;
    return failed ? "cannot create the folders in " + root_ + ": " + failed.message() : std::string();
}

std::string Desktop::startServer(ScreenSize size)
{
    const std::string program = findOnPath("Xvfb");
    if (program.empty())
        return "Xvfb is not installed (scripts/install-deps.sh installs it)";
    std::string failure;
    for (int attempt = 0; attempt < ServerAttempts && display_.empty(); ++attempt) {
        int numberPipe[2] = {-1, -1};
        if (pipe2(numberPipe, O_CLOEXEC) != 0)
            return "cannot open a pipe: " + std::string(std::strerror(errno));
        const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
        Launch launch;
        launch.arguments = {program, "-displayfd", std::to_string(numberPipe[1]), "-screen", "0", screen, "-nolisten",
                            "tcp",   "-noreset"};
        launch.output = root_ + "/xvfb.log";
        launch.inheritedDescriptor = numberPipe[1];
        failure = server_.start(launch);
        // The server holds its own copy of the write end. With this one left open, the read end
        // would not report the end of the pipe, and a server that died would cost the full 30 s.
        close(numberPipe[1]);
        const std::string number = failure.empty() ? readDisplayNumber(numberPipe[0], StartTimeoutMs) : "";
        close(numberPipe[0]);
        // The bytes 9, 9 and newline give the number 99 and the display :99; a display that is set
        // also ends the loop.
        if (!number.empty())
            display_ = ":" + number;
        else {
            // A server that still runs must end before the next attempt, because start overwrites
            // the process number kept in server_.
            server_.stop();
            failure += "Xvfb reported no display; it wrote:\n" + readFile(launch.output);
        }
    }
    if (display_.empty())
        return failure;
    x_ = std::make_unique<XSession>(display_);
    return x_->error();
}

// The XDG variables are set as well as HOME because values inherited from the user's session would
// take precedence over the folders under HOME.
std::vector<std::string> Desktop::privateEnvironment() const
{
    const std::string home = root_ + "/home";
    return {"DISPLAY=" + display_,
            "HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_RUNTIME_DIR=" + root_ + "/runtime"};
}

std::string Desktop::startWindowManager()
{
    const std::string program = findOnPath("openbox");
    if (program.empty())
        return "openbox is not installed (scripts/install-deps.sh installs it)";
    Launch launch;
    launch.arguments = {program, "--config-file", root_ + "/openbox.xml", "--sm-disable"};
    launch.environment = privateEnvironment();
    launch.folder = root_;
    launch.output = root_ + "/openbox.log";
    if (std::string failure = windowManager_.start(launch); !failure.empty())
        return failure;
    const long long end = monotonicMs() + StartTimeoutMs;
    while (!x_->windowManagerRunning()) {
        // Tells a window manager that died from one that is slow, without waiting for the
        // deadline.
        if (!windowManager_.running())
            return "openbox ended at once; it wrote:\n" + readFile(launch.output);
        if (monotonicMs() > end)
            return "openbox did not announce itself within " + std::to_string(StartTimeoutMs / 1000) + " s";
        sleepMs(20);
    }
    return {};
}

// path should be absolute: start checks it from the test's own folder, but the child runs it after
// changing to work_.
std::string Desktop::startProgram(const std::string& path)
{
    Launch launch;
    launch.arguments = {path};
    launch.environment = privateEnvironment();
    launch.environment.push_back("QT_QPA_PLATFORM=xcb");
    launch.environment.push_back("TAMVORAL_MESSAGES_TO_STDERR=1");
    launch.folder = work_;
    launch.output = root_ + "/program.log";
    return program_.start(launch);
}

std::string Desktop::programOutput() const
{
    const std::string text = readFile(root_ + "/program.log");
    // Keeps the end, where the last messages are: 5000 bytes of log come back as three dots and
    // the last 4000 bytes.
    return text.size() > OutputTail ? "..." + text.substr(text.size() - OutputTail) : text;
}

} // namespace tam::test
