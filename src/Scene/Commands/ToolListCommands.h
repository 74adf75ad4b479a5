#pragma once
#include "Scene/Command.h"
#include "input/InteractionTypes.h"
#include "math/Transform.h"

#include <string>
#include <vector>

namespace tam {

class Tool;

// Commands that add tools to or take them out of the tree and the link
// rings. The ring changes are kept as pairs (LinkA[k], LinkB[k]): LinkB[k]
// was the ring member before LinkA[k]. Exchanging the Next pointers of a pair
// takes LinkA[k] out of the ring or, again, puts it back, so undo walks the
// pairs from the last to the first and redo from the first to the last.
// Tools that are out of the tree in a command's current state belong to the
// command and are deleted with it.

// Copies of a tool added at placements under the parents that an object id
// and a target mode choose (see Scene::addObjects).
class CommandAddObjects : public Command {
public:
    CommandAddObjects(int id, Tool* tool, const mat34& base, const std::vector<mat34>& placements, TreeTarget target,
                      bool allLinks, bool sameParent);
    ~CommandAddObjects() override;

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    std::vector<Tool*> Tools; // the copies
    std::vector<Tool*> LinkA;
    std::vector<Tool*> LinkB;

protected:
    CommandAddObjects() = default;
};

// Copies of a tool added at placements under one given parent (an item
// tool).
class CommandAddObjectsOnParent : public CommandAddObjects {
public:
    CommandAddObjectsOnParent(Tool* parent, Tool* tool, const mat34& base, const std::vector<mat34>& placements);
};

// One object taken out of the tree (and its subtree out of the link rings).
// Undo puts it back at the position it had among its siblings.
class CommandEraseObjects : public Command {
public:
    explicit CommandEraseObjects(Tool* tool);
    ~CommandEraseObjects() override;

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    std::vector<Tool*> Tools; // the erased object
    std::vector<Tool*> LinkA;
    std::vector<Tool*> LinkB;
    // Per erased object, its position in its parent's list when erased.
    std::vector<int> Positions;
};

// Base of the commands over tools outside the tree whose undo and redo only
// walk the ring pairs.
class CommandRingPairs : public Command {
public:
    bool undo() override;
    bool redo() override;

    std::vector<Tool*> Tools;
    std::vector<Tool*> LinkA;
    std::vector<Tool*> LinkB;
};

// Tools outside the tree (the draw tool, palette tools) taken out of their
// link rings; they are deleted with the command while it is done, or always
// when it owns them. While the history is off they are deleted at once.
class CommandEraseTools : public CommandRingPairs {
public:
    CommandEraseTools(const std::vector<Tool*>& tools, bool owns);
    ~CommandEraseTools() override;

    std::string name() const override;

    bool OwnsTools = false;
};

// Linked copies of tools (identity Offset), not placed in the tree; with
// uniqueElements each copy gets a copy of its element instead of sharing it.
// The copies (Tools) belong to the command while it is undone if it owns
// them.
class CommandCloneTools : public CommandRingPairs {
public:
    CommandCloneTools(const std::vector<Tool*>& tools, bool uniqueElements, bool owns);
    ~CommandCloneTools() override;

    std::string name() const override;

    bool Owns = false;
};

// Starts a drawing: a private copy of the tool to draw with becomes the
// draw tool (Tool::DrawTool).
class CommandSetDrawTool : public CommandCloneTools {
public:
    explicit CommandSetDrawTool(Tool* tool);

    bool undo() override;
    bool redo() override;
    std::string name() const override;
};

// Ends a drawing: the draw tool leaves its rings and Tool::DrawTool is
// cleared; the command then holds the tool.
class CommandResetDrawTool : public CommandEraseTools {
public:
    CommandResetDrawTool();

    bool undo() override;
    bool redo() override;
    std::string name() const override;
};

// A tool created outside the tree (for the palette): undo takes it and its
// subtree out of their rings, and the command deletes it when destroyed
// undone.
class CommandCreateTool : public Command {
public:
    explicit CommandCreateTool(Tool* created);
    ~CommandCreateTool() override;

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    Tool* Created = nullptr;
    std::vector<Tool*> Nodes;
    std::vector<Tool*> Previous;
};

} // namespace tam
