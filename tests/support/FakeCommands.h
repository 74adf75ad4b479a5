#pragma once
// Commands for history tests: one that only has a name, and one that writes
// what the history does to it into a log.
#include "Scene/Command.h"

#include <string>
#include <vector>

namespace tam::test {

class NamedCommand : public Command {
public:
    explicit NamedCommand(std::string name) : name_(std::move(name)) { }
    std::string name() const override { return name_; }

private:
    std::string name_;
};

// Logs "undo LABEL" and "redo LABEL"; its name is the label.
class LoggedCommand : public Command {
public:
    LoggedCommand(std::vector<std::string>& log_, std::string label) : Label(std::move(label)), log(log_) { }
    bool undo() override
    {
        log.push_back("undo " + Label);
        return Command::undo();
    }
    bool redo() override
    {
        log.push_back("redo " + Label);
        return Command::redo();
    }
    std::string name() const override { return Label; }

    std::string Label;

protected:
    std::vector<std::string>& log;
};

} // namespace tam::test
