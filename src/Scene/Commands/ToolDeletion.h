#pragma once
#include <vector>

namespace tam {

class Tool;

// Deletes the listed tools (null entries are skipped), first to last or last
// to first. Tools hold GPU objects, so the main context is made current
// around the deletion when another widget's context is current. With
// clearParent each tool forgets its parent first: a tool a command holds is
// no longer in its parent's list, and the parent may be gone.
void deleteTools(const std::vector<Tool*>& tools, bool lastFirst, bool clearParent);

} // namespace tam
