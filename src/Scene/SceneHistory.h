#pragma once
#include "Scene/Command.h"
#include "memory/Singleton.h"

#include <deque>
#include <functional>
#include <string>

namespace tam {

class Command;
class SuperCommand;

// The application's single undo history: a bounded list of commands with a
// cursor at the last applied one; the entries after it are undone and can be
// redone until the next push drops them. Every change of the list is
// reported through Communicate (historyUpdate, historyPop, historyPopFront,
// historyGroup) so that the main window's history list can mirror it.
// GUI thread only.
class History : public Singleton<History> {
public:
    // Takes ownership of c, which has already made its change. While the
    // history is off, c is deleted at once: the change stays but cannot be
    // undone. Otherwise the redo part is dropped, the oldest entry goes when
    // the list is full, and c goes into the open group at the end, or is
    // appended and merged into its predecessor when both allow it.
    void push(Command* c);

    // Opens a group that collects every following push until endGroup.
    void beginGroup(int type, const std::string& name, bool mergeable);
    // Closes the innermost open group and lets it merge with its predecessor.
    void endGroup();
    // Makes the last count entries one closed group, after the fact. The
    // count is clamped to the entries from the newest group on (that group
    // included), so earlier work never joins; undone entries are dropped
    // first, since only applied ones can join a group that is applied.
    void groupLast(int count, int type, const std::string& name);
    void groupLast(int count, const std::string& name) { groupLast(count, ctGeneral, name); }
    // Raw append of a group as the applied last entry: no limit, no redo
    // drop, no signal.
    void append(SuperCommand* group);

    void undo();
    void redo();
    void clear();
    // Deletes the newest entry; false when there is none.
    bool popLast();
    // Deletes the undone entries.
    void dropRedo();
    // Runs change, then takes back at once every command it pushed: they
    // never enter the list, which keeps its entries, the undone ones
    // included. Off, the history deletes them as they come and the change
    // stays.
    void takeBackAtOnce(const std::function<void()>& change);
    // Folds the newest entry into the one before it when both agree.
    bool mergeLast();

    // The entry at Current; null when nothing is applied.
    Command* current() const;
    // The newest entry; null when empty.
    Command* last() const;
    int count() const { return static_cast<int>(Commands.size()); }

    // When off, new commands are deleted at once and the group, undo and
    // redo operations do nothing.
    bool Enabled = true;
    // Whether removals are reported; cleared while shutting down.
    bool Notify = true;
    std::deque<Command*> Commands; // owned, oldest first
    int Limit = 1000;
    // Index of the last applied entry; -1 when none is applied.
    int Current = -1;

private:
    // While takeBackAtOnce runs: the commands pushed meanwhile.
    std::deque<Command*>* Taken = nullptr;

    friend class Singleton<History>;
    History() = default;
    ~History() override;

    void removeLast();
    // The entries from the newest group entry to the end, that group
    // included; all of them when no entry is a group.
    int entriesSinceLastGroup() const;
};

} // namespace tam
