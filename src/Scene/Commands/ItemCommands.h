#pragma once
#include "Scene/Command.h"

#include <string>

namespace tam {

class Tool;

// The last Count children of one parent moved, in order, to another (the
// bakes of the item tools hand the former children to the new group). Each
// apply moves them and swaps the two parents, so the next apply moves them
// back.
class CommandMoveChildrenToNewParent : public Command {
public:
    CommandMoveChildrenToNewParent(Tool* oldParent, Tool* newParent);

    void apply();
    bool undo() override;
    bool redo() override;
    std::string name() const override { return "Move Children"; }

    Tool* OldParent;
    Tool* NewParent;
    int Count;
};

} // namespace tam
