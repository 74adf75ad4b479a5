#pragma once
// A history group that is closed however its scope is left: a handler that
// refuses half-way must not leave later commands nesting in an open group.
#include "Scene/Command.h"
#include "Scene/SceneHistory.h"

#include <string>

namespace tam {

class HistoryGroup {
public:
    HistoryGroup(int type, const std::string& name)
    {
        History& history = History::instance();
        history.beginGroup(type, name, false);
        // With the history off nothing was opened: an open group at the end
        // is someone else's.
        Opened = history.Enabled ? innermostOpenGroupAtEnd(history.Commands) : nullptr;
    }
    ~HistoryGroup()
    {
        History& history = History::instance();
        const bool empty = Opened && Opened->Commands.empty() && history.last() == Opened;
        history.endGroup();
        // A refusal before anything was pushed leaves no empty entry behind.
        if (empty && history.last() == Opened)
            history.popLast();
    }
    HistoryGroup(const HistoryGroup&) = delete;
    HistoryGroup& operator=(const HistoryGroup&) = delete;

private:
    SuperCommand* Opened = nullptr;
};

} // namespace tam
