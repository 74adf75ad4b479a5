#pragma once
// A desktop of the test's own: a fresh temporary folder, an X server (Xvfb)
// on a free display, a window manager (openbox) and, when asked, the program
// itself. The program runs in a working folder inside the temporary folder,
// with a home and settings folders there too, so it touches neither the
// source tree nor the user's home. Everything started is stopped, and the
// folder removed, when the desktop goes, also when the test failed.
#include "ChildProcess.h"
#include "XSession.h"

#include <memory>
#include <string>

namespace tam::test {

struct ScreenSize {
    int width = 1280, height = 800;
};

class Desktop {
public:
    explicit Desktop(ScreenSize size);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Empty when the server and the window manager run.
    const std::string& error() const { return error_; }
    XSession& x() { return *x_; }
    const std::string& display() const { return display_; }

    // Empty on success, else why it could not start.
    std::string startProgram(const std::string& path);
    ChildProcess& program() { return program_; }
    // The program's working folder, and a file in it.
    const std::string& workFolder() const { return work_; }
    std::string pathInWork(const std::string& name) const { return work_ + "/" + name; }
    // The end of what the program wrote to its standard output and error.
    std::string programOutput() const;

private:
    std::string makeFolders();
    std::string startServer(ScreenSize size);
    std::string startWindowManager();
    std::vector<std::string> privateEnvironment() const;

    std::string root_, work_;
    std::string display_;
    std::string error_;
    // Declared in start order: destroyed, and so stopped, in reverse.
    ChildProcess server_;
    std::unique_ptr<XSession> x_;
    ChildProcess windowManager_;
    ChildProcess program_;
};

} // namespace tam::test
