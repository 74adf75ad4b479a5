#pragma once
#include <string>
#include <vector>

namespace tam {

class Tool;
struct TargetScope;

// The kinds of history entries. Two entries merge only when they are of one
// kind; the numbers are the ones the history has always used.
enum CommandType : int {
    ctGeneral = 0, // entries of no particular kind
    ctSetParent = 1,
    ctCreateTool = 2,
    ctCloneTools = 3,
    ctEraseTools = 4,
    ctMoveChildren = 5,
    ctSetDrawTool = 6,
    ctResetDrawTool = 7,
    ctAddObjects = 8,
    ctAddObjectsOnParent = 9,
    ctExplodeObject = 10,
    ctEraseObjects = 11,
    ctLinkObjects = 13,
    ctUnlinkObject = 14,
    ctTransformObjects = 15,
    ctRotationConstraint = 16,
    ctTranslationConstraint = 17,
    ctRotationMultiplicity = 18,
    ctMaterial = 19,
    ctSpeed = 20,
    ctDelay = 21,
    ctFlipNormals = 22,
    ctReplaceElement = 23,
    ctReplaceTool = 24,
    ctUniqueElement = 25,
    ctDraw = 31,
    ctSculptPositions = 33,
    ctSetActiveToolMaterial = 37,
    ctSetActiveToolTransform = 38,
    ctSetActiveTool = 39,
    ctSetTool = 40,
    ctClearCustomTools = 41,
    ctEraseUITool = 42,
    ctRegisterUITool = 43,
    ctSubdivideCurve = 44,
    ctSubdivideMesh = 45,
    ctSubdivideClay = 46,
    ctSubdivideCloth = 47,
    ctRetopologize = 48,
    ctVoxelize = 49,
    ctBoolean = 51,
    ctCopyTransform = 54,
    ctPickObject = 56,
    ctCaptureMesh = 57,
    ctLoadTools = 58,
    ctSubdivideAxisSection = 60,
    ctVoxelSize = 65,
};

// An undoable change. A command has already made its change when its
// constructor returns; the history then owns it and calls undo and redo
// alternately. Every undo and redo of a subclass reverts or re-applies its
// change and then flips Done, returning the new value.
class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    virtual bool undo();
    virtual bool redo();
    // Data a subclass hands to code that inspects the newest command.
    virtual void* extraData();
    virtual bool sameType(const Command* other) const;
    // Folds this command's change into previous (which then stands for both
    // changes); true when this command may be dropped.
    virtual bool merge(Command* previous);
    // merge is only asked when both commands allow merging and are of the
    // same type.
    virtual bool tryMerge(Command* previous);
    virtual bool isGroup() const;
    virtual bool isClosed() const;
    virtual void close();
    // The line shown in the history list.
    virtual std::string name() const;

    int Type = ctGeneral; // a CommandType
    bool Mergeable = false;
    bool Done = true;
};

// A command whose undo and redo are one and the same exchange of the state
// it holds with the live one; the subclass's constructor makes the first
// exchange.
class ExchangeCommand : public Command {
public:
    bool undo() override;
    bool redo() override;
    virtual void exchange() = 0;
};

// A named group of commands undone and redone as one. While open, commands
// added to it go into its innermost open sub-group; groups nest.
class SuperCommand : public Command {
public:
    SuperCommand(int type, const std::string& name, bool mergeable = false);
    ~SuperCommand() override;

    // Appends c to the innermost open group, this one or a nested one.
    void add(Command* c);

    bool undo() override;
    bool redo() override;
    bool isGroup() const override;
    bool isClosed() const override;
    // Closes the innermost open group only, so that nested groups are closed
    // one call at a time, inner first.
    void close() override;
    std::string name() const override;

    std::vector<Command*> Commands; // owned, in the order they were added
    std::string Name;
    bool Closed = false;
};

// The innermost open group of c, or null when c is closed (or not a group).
SuperCommand* innermostOpenGroup(Command* c);

// The innermost open group of the last of commands, or null when there is
// none (or commands is empty).
template <class Commands>
SuperCommand* innermostOpenGroupAtEnd(const Commands& commands)
{
    return commands.empty() ? nullptr : innermostOpenGroup(commands.back());
}

// Base of the commands that change one value on a set of objects. A value
// edit (a slider drag, for instance) builds one command on its first change
// and then writes new values into every object of TARGETS until the edit
// ends and empties TARGETS; the command keeps the values from before the
// first change. Undo and redo exchange the kept values with the current ones
// through apply.
class CommandChangeObjects : public Command {
public:
    // Empties TARGETS and lets the scene gather into it what scope reaches
    // from the object drawn with objectId (the root for 0); Objects copies
    // TARGETS while the history is on.
    CommandChangeObjects(int objectId, const TargetScope& scope);

    bool undo() override;
    bool redo() override;
    virtual void apply();

    std::vector<Tool*> Objects; // not owned

    // The objects of the value edit in progress.
    static std::vector<Tool*> TARGETS;

protected:
    // Takes the objects already gathered in TARGETS; while the history is
    // off nothing is recorded, since the command will be dropped at once.
    CommandChangeObjects();
};

} // namespace tam
