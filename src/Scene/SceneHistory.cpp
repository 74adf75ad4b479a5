#include "Scene/SceneHistory.h"

#include "util/Assert.h"
#include "Scene/Communicate.h"
#include "Scene/Command.h"
#include "OpenGL/GLAtom.h"

#include <algorithm>

namespace tam {

History::~History()
{
    // The hub may already be gone at exit: nothing is reported from here.
    Notify = false;
    clear();
    Enabled = false;
}

void History::push(Command* c)
{
    if (!Enabled) {
        delete c;
        return;
    }
    if (c == nullptr)
        return;
    if (Taken) {
        if (SuperCommand* group = innermostOpenGroupAtEnd(*Taken))
            group->add(c);
        else
            Taken->push_back(c);
        return;
    }
    dropRedo();
    // An open group takes the command without the list growing, so the limit
    // is only enforced for a new entry.
    if (SuperCommand* group = innermostOpenGroupAtEnd(Commands)) {
        group->add(c);
        return;
    }
    while (!Commands.empty() && count() >= std::max(Limit, 1)) {
        Command* oldest = Commands.front();
        Commands.pop_front();
        delete oldest;
        if (Current >= 0)
            --Current;
        if (Notify)
            Q_EMIT Communicate::instance().historyPopFront();
    }
    Commands.push_back(c);
    ++Current;
    if (!mergeLast())
        Q_EMIT Communicate::instance().historyUpdate();
}

void History::beginGroup(int type, const std::string& name, bool mergeable)
{
    if (!Enabled)
        return;
    // push drops the redo entries.
    push(new SuperCommand(type, name, mergeable));
}

void History::endGroup()
{
    if (Taken) {
        if (!Taken->empty())
            Taken->back()->close();
        return;
    }
    // The history may have been cleared since the group was opened.
    if (!Enabled || Commands.empty())
        return;
    Commands.back()->close();
    mergeLast();
}

void History::groupLast(int count, int type, const std::string& name)
{
    if (!Enabled || Taken)
        return;
    dropRedo();
    // The callers group what they have just pushed, which may begin with one
    // group of their own (an addition's "Add Objects"); anything before the
    // newest group is earlier work and never joins, whatever the count says.
    count = std::clamp(count, 0, entriesSinceLastGroup());

    auto* group = new SuperCommand(type, name, false);
    group->Commands.reserve(static_cast<size_t>(count));
    const auto first = Commands.end() - count;
    for (auto it = first; it != Commands.end(); ++it)
        group->add(*it);
    Commands.erase(first, Commands.end());
    Current -= count;
    group->close();
    append(group);
    Q_EMIT Communicate::instance().historyGroup(count);
}

int History::entriesSinceLastGroup() const
{
    int n = 0;
    for (auto it = Commands.rbegin(); it != Commands.rend(); ++it) {
        ++n;
        if (dynamic_cast<const SuperCommand*>(*it))
            break;
    }
    return n;
}

void History::append(SuperCommand* group)
{
    Commands.push_back(group);
    ++Current;
}

void History::undo()
{
    if (!Enabled || Current < 0)
        return;
    // Commands change GPU objects too (the clay's textures, deleted tools).
    MainContextScope context;
    Commands[static_cast<size_t>(Current)]->undo();
    --Current;
}

void History::redo()
{
    if (!Enabled || Current + 1 >= count())
        return;
    ++Current;
    MainContextScope context;
    Commands[static_cast<size_t>(Current)]->redo();
}

void History::removeLast()
{
    Command* c = Commands.back();
    const bool wasCurrent = count() - 1 == Current;
    Commands.pop_back();
    delete c;
    if (wasCurrent)
        --Current;
    if (Notify)
        Q_EMIT Communicate::instance().historyPop();
}

void History::clear()
{
    while (!Commands.empty())
        removeLast();
    Current = -1;
}

bool History::popLast()
{
    if (Commands.empty())
        return false;
    removeLast();
    return true;
}

void History::dropRedo()
{
    while (Current + 1 < count())
        removeLast();
}

void History::takeBackAtOnce(const std::function<void()>& change)
{
    std::deque<Command*> taken;
    std::deque<Command*>* const outer = Taken;
    Taken = &taken;
    change();
    Taken = outer;
    MainContextScope context;
    for (auto c = taken.rbegin(); c != taken.rend(); ++c) {
        (*c)->undo();
        delete *c;
    }
}

bool History::mergeLast()
{
    // Only an applied newest entry can hand its change to its predecessor.
    if (!Enabled || Commands.empty() || Current != count() - 1)
        return false;
    Command* newest = Commands.back();
    Command* previous = count() >= 2 ? Commands[Commands.size() - 2] : nullptr;
    if (!newest->tryMerge(previous))
        return false;
    Commands.pop_back();
    delete newest;
    --Current;
    return true;
}

Command* History::current() const
{
    return Current >= 0 && Current < count() ? Commands[static_cast<size_t>(Current)] : nullptr;
}

Command* History::last() const
{
    return Commands.empty() ? nullptr : Commands.back();
}

} // namespace tam
