/*
 * Implements the undoable commands: plain ones, ones that exchange state, nested groups and value
 * edits on a set of objects. Done starts true, and undo and redo flip it after their work. A group
 * passes both calls on to its members, which keep their own Done.
 */
#include "Scene/Command.h"

#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"

namespace tam {

bool Command::undo()
{
    Done = !Done;
    return Done;
}

bool Command::redo()
{
    Done = !Done;
    return Done;
}

bool ExchangeCommand::undo()
{
    exchange();
    Done = !Done;
    return Done;
}

bool ExchangeCommand::redo()
{
    exchange();
    Done = !Done;
    return Done;
}

void* Command::extraData()
{
    return nullptr;
}

bool Command::sameType(const Command* other) const
{
    return other->Type == Type;
}

bool Command::merge(Command*)
{
    return false;
}

bool Command::tryMerge(Command* previous)
{
    // merge() comes last because it may change previous; the earlier tests also keep sameType()
    // from receiving null.
    return Mergeable && previous != nullptr && previous->Mergeable && sameType(previous) && merge(previous);
}

bool Command::isGroup() const
{
    return false;
}

bool Command::isClosed() const
{
    // A plain command counts as closed, so the search for an open group stops at it.
    return true;
}

void Command::close() { }

std::string Command::name() const
{
    return "Empty Command";
}

SuperCommand::SuperCommand(int type, const std::string& name, bool mergeable) : Name(name)
{
    Type = type;
    Mergeable = mergeable;
}

SuperCommand::~SuperCommand()
{
    // Later commands may refer to what earlier ones created, so they go first.
    for (auto it = Commands.rbegin(); it != Commands.rend(); ++it)
        delete *it;
}

SuperCommand* innermostOpenGroup(Command* c)
{
    if (c == nullptr || c->isClosed() || !c->isGroup())
        return nullptr;
    auto* group = static_cast<SuperCommand*>(c);
    // Looks at the last member alone at each depth, since a group followed by another command no
    // longer receives additions.
    while (!group->Commands.empty()) {
        Command* last = group->Commands.back();
        if (last->isClosed() || !last->isGroup())
            break;
        group = static_cast<SuperCommand*>(last);
    }
    return group;
}

void SuperCommand::add(Command* c)
{
    SuperCommand* group = this;
    // With an open group B last in A, A.add(c) puts c into B. After A.close() has closed B, the
    // next A.add() appends to A itself.
    if (SuperCommand* open = innermostOpenGroupAtEnd(Commands))
        group = open;
    group->Commands.push_back(c);
}

bool SuperCommand::undo()
{
    // Newest first, because a later member may build on what an earlier one changed; redo() goes
    // forward for the same reason.
    for (auto it = Commands.rbegin(); it != Commands.rend(); ++it)
        (*it)->undo();
    Done = !Done;
    return Done;
}

bool SuperCommand::redo()
{
    for (Command* c : Commands)
        c->redo();
    Done = !Done;
    return Done;
}

bool SuperCommand::isGroup() const
{
    return true;
}

bool SuperCommand::isClosed() const
{
    return Closed;
}

void SuperCommand::close()
{
    SuperCommand* group = this;
    if (SuperCommand* open = innermostOpenGroupAtEnd(Commands))
        group = open;
    group->Closed = true;
}

std::string SuperCommand::name() const
{
    return Name;
}

std::vector<Tool*> CommandChangeObjects::TARGETS;

CommandChangeObjects::CommandChangeObjects()
{
    if (History::instance().Enabled)
        Objects = TARGETS;
}

CommandChangeObjects::CommandChangeObjects(int objectId, const TargetScope& scope)
{
    // TARGETS is gathered even while the history is off, since the edit writes its values through
    // it.
    TARGETS.clear();
    Scene::instance().collectTargets(TARGETS, objectId, scope);
    if (History::instance().Enabled)
        Objects = TARGETS;
}

bool CommandChangeObjects::undo()
{
    // apply() runs before Done flips, so an override sees true during undo and false during redo.
    apply();
    Done = !Done;
    return Done;
}

bool CommandChangeObjects::redo()
{
    apply();
    Done = !Done;
    return Done;
}

void CommandChangeObjects::apply() { }

} // namespace tam
