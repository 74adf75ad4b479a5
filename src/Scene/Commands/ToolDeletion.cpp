/*
 * Deletes a list of tools in either direction inside one context scope, dropping their parent
 * pointers on request.
 */
#include "Scene/Commands/ToolDeletion.h"

#include "OpenGL/GLAtom.h"
#include "Scene/Tool.h"

namespace tam {

namespace {

void deleteOne(Tool* t, bool clearParent)
{
    if (!t)
        return;
    // Must precede the delete, so that the destructor sees a null Parent.
    if (clearParent)
        t->Parent = nullptr;
    delete t;
}

} // namespace

void deleteTools(const std::vector<Tool*>& tools, bool lastFirst, bool clearParent)
{
    if (tools.empty())
        return;
    MainContextScope context;
    if (lastFirst) {
        for (auto it = tools.rbegin(); it != tools.rend(); ++it)
            deleteOne(*it, clearParent);
    } else {
        for (Tool* t : tools)
            deleteOne(t, clearParent);
    }
}

} // namespace tam
