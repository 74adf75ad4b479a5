#pragma once
#include "Scene/Command.h"
#include "math/Transform.h"

#include <string>

namespace tam {

class Tool;

// Commands that move a tool within the tree or within the link rings. Each
// holds the "other" state and exchanges it with the tool's state: once when
// built, again on every undo and redo.

// Moves a tool under a new parent (appended) with a new Offset; undo puts it
// back at its former position with its former Offset.
class CommandSetParent : public ExchangeCommand {
public:
    CommandSetParent(Tool* tool, Tool* newParent, const mat34& newOffset);

    std::string name() const override;
    void exchange() override;

    Tool* Target = nullptr;
    Tool* OtherParent = nullptr;
    mat34 OtherOffset;
    int TakenIndex = -1;
    int InsertIndex = -1;
};

// Exchanges the ring successors of two tools: two rings become one, or the
// ring holding both splits in two.
class CommandLinkObjects : public ExchangeCommand {
public:
    CommandLinkObjects(Tool* first, Tool* second);

    std::string name() const override;
    void exchange() override;

    Tool* First = nullptr;
    Tool* Second = nullptr;
};

// Puts a tool from outside the tree in the place of one in the tree: same
// parent, same position among the siblings, same place in its link ring;
// with swapChildren the two also exchange their children. The tool that is
// out of the tree (Outside) is held by the command and deleted with it
// unless another holder keeps it (HolderCount).
class CommandReplaceTool : public ExchangeCommand {
public:
    CommandReplaceTool(Tool* newTool, Tool* oldTool, bool swapChildren);
    ~CommandReplaceTool() override;

    std::string name() const override;
    void exchange() override;

    Tool* Outside = nullptr;
    Tool* Inside = nullptr;
    bool SwapChildren = false;
};

// Takes a tool out of its link ring (the tool of the "Tool" slot after a
// drawing, so that the drawn objects are not linked with it).
class CommandUnlinkObject : public Command {
public:
    explicit CommandUnlinkObject(Tool* object);

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    Tool* Object = nullptr;
    Tool* Previous = nullptr; // the ring member before Object (Object when it was alone)
    Tool* OldNext = nullptr;  // Object's successor when the command was made
};

// Switches an array-family tool between a copy per axis segment and a copy
// per axis point; made after the switch was done.
class CommandArrayEdgeVert : public Command {
public:
    explicit CommandArrayEdgeVert(Tool* target);

    bool undo() override;
    bool redo() override;
    std::string name() const override;

    Tool* Target = nullptr;
};

} // namespace tam
