#pragma once
// Posing a chain of nested objects like a jointed limb (the Base interaction).
#include "math/Transform.h"
#include "math/Vector3.h"

#include <vector>

namespace tam {

class Tool;

// Turns the Frames of tools (the chain from just below a top-level object down
// to the dragged tool, topmost first) about their pivots so that the point
// end at the chain's end moves toward target: one backward reaching pass over
// the joint positions, then a walk from the base turning each tool toward the
// new position of the next joint through its constrained frame rotation.
// parentWorld[i] is the world transform of tools[i]'s parent; the entries
// below the base are rewritten as the chain turns. A tool whose segment is
// shorter than 1e-5 or whose pivot space has no inverse stays unturned, so no
// tool ever receives a non-finite rotation.
void solveChainPose(const std::vector<Tool*>& tools, std::vector<mat34>& parentWorld, const vec3& end,
                    const vec3& target);

} // namespace tam
