#include "Scene/Commands/ItemCommands.h"

#include "util/Assert.h"
#include "Scene/Tool.h"

#include <utility>

namespace tam {

CommandMoveChildrenToNewParent::CommandMoveChildrenToNewParent(Tool* oldParent, Tool* newParent)
    : OldParent(oldParent), NewParent(newParent), Count(0)
{
    TAM_ASSERT(newParent);
    TAM_ASSERT(oldParent != newParent);
    Type = ctMoveChildren;
    Count = int(oldParent->Children.size());
}

void CommandMoveChildrenToNewParent::apply()
{
    // The first of the moved children stays at one position while the
    // later ones slide down into it.
    const int first = int(OldParent->Children.size()) - Count;
    for (int k = 0; k < Count; ++k)
        NewParent->addChild(OldParent->takeChild(first));
    std::swap(OldParent, NewParent);
}

bool CommandMoveChildrenToNewParent::undo()
{
    apply();
    Done = !Done;
    return Done;
}

bool CommandMoveChildrenToNewParent::redo()
{
    apply();
    Done = !Done;
    return Done;
}

} // namespace tam
