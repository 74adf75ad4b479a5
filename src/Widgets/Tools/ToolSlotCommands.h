#pragma once
// The undoable changes of the tool slots and of the palette's saved tools.
// Each command makes its change while it is built (or, for the snapshots,
// right after the caller pushed it); undo and redo exchange the state the
// command keeps with the state in force. GUI thread only.
#include "Scene/Command.h"
#include "Scene/Material.h"
#include "input/CreationKind.h"
#include "math/Transform.h"

#include <string>
#include <vector>

namespace tam {

class Tool;
class ToolView;

// A tool held outside the scene tree (by a slot, an entry or a command)
// counts its holders in Tool::HolderCount; the last holder deletes it, with
// the main OpenGL context current, since its GPU buffers go with it.
void holdTool(Tool* tool);
void releaseTool(Tool*& tool);

// The current creation kind changes only through this command.
class CommandSetToolCreation : public Command {
public:
    explicit CommandSetToolCreation(CreationKind kind);

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    CreationKind Kind;

private:
    void swap();
};

// A slot's tool and transform, and the slot's record.
class CommandSetActiveTool : public Command {
public:
    CommandSetActiveTool(bool clone, ToolView* view, Tool* tool, const mat34& m);
    ~CommandSetActiveTool() override;

    bool undo() override;
    bool redo() override;
    bool merge(Command* previous) override;
    std::string name() const override;

    ToolView* View;
    // The tool out of the slot: the previous one while done, the one set
    // while undone; held.
    Tool* OtherTool = nullptr;
    // The slot camera's transform not in force.
    mat34 Transform;
    std::vector<Tool*> LinkNodes;
    std::vector<Tool*> LinkPrevs;

private:
    void swapSlot();
};

// A snapshot of the material of a slot's tool, taken when its material
// editor opens: one undo step for every edit made while it is open.
class CommandSetActiveToolMaterial : public Command {
public:
    explicit CommandSetActiveToolMaterial(ToolView* view);

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    ToolView* View;
    Material SavedMaterial;

private:
    void swap();
};

// A snapshot of a slot's camera; the caller pushes it, then moves the camera.
class CommandSetActiveToolTransform : public Command {
public:
    CommandSetActiveToolTransform(ToolView* view, bool mergeable);

    bool undo() override;
    bool redo() override;
    bool merge(Command* previous) override;
    std::string name() const override;

    ToolView* View;
    mat34 Transform;

private:
    void swap();
};

// What the two entry commands share: the entry's tool (held for the
// command's whole life), its camera transform and its place in the
// palette's "Tools" section.
class CommandUIToolEntry : public Command {
public:
    ~CommandUIToolEntry() override;

    Tool* EntryTool = nullptr;
    mat34 Transform;
    int Index = -1;
    std::vector<Tool*> LinkNodes;
    std::vector<Tool*> LinkPrevs;

protected:
    void removeEntry();
    void restoreEntry();
};

// Removes a saved-tool entry from the palette.
class CommandEraseUITool : public CommandUIToolEntry {
public:
    explicit CommandEraseUITool(ToolView* entry);

    bool undo() override;
    bool redo() override;
    std::string name() const override;
};

// Adds a saved-tool entry to the palette.
class CommandRegisterUITool : public CommandUIToolEntry {
public:
    CommandRegisterUITool(bool clone, Tool* tool, const mat34& m, bool cloneElement);

    bool undo() override;
    bool redo() override;
    std::string name() const override;
};

} // namespace tam
