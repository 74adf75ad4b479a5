/*
 * Finishes a drawing by turning the draw tool into scene objects through history commands.
 * addDrawnObjects moves the element's placement into the tool's frame and the copies' transforms,
 * pushes the add and unlink commands, then calls resetDrawTool, which merges them into one group.
 * The order matters: the add command needs the draw tool before the reset clears it.
 */
#include "Scene/DrawnObjects.h"

#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Commands/TreeCommands.h"
#include "Scene/Element.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "math/Matrix3.h"

namespace tam {

bool addDrawnObjects(DrawingEnd& end)
{
    Tool* drawn = Tool::DrawTool;
    Element* element = drawn ? drawn->element() : nullptr;
    const bool adding = element && !element->isEmpty();
    if (adding) {
        // The element's placement moves into the transforms: a model point m
        // sits at m + Offset / Scale under Frame and at its element
        // coordinates m * Scale + Offset under the base scale.
        const vec3 o = element->Offset;
        const float s = element->Scale;
        // With Scale 2 and Offset 6, Frame shifts by 3 and the base scale doubles, so m ends at (m
        // + 3) * 2 = 2m + 6, its element coordinate.
        const float d = s != 0.0f ? 1.0f / s : 1.0f;
        drawn->Frame = mat34::translation(dvec3(double(o.x * d), double(o.y * d), double(o.z * d)));
        drawn->Offset = mat34();

        const double k = double(s);
        mat34 base(Matrix3<double>(dvec3(k, 0, 0), dvec3(0, k, 0), dvec3(0, 0, k)));
        if (end.HasCurrentSamples)
            base = composeTransforms(base, end.DrawFrame);
        for (mat34& p : end.Placements)
            p = composeTransforms(base, p);

        History& history = History::instance();
        history.push(
            new CommandAddObjects(end.PickedId, drawn, mat34(), end.Placements, end.Target, end.AllLinks, false));
        if (end.SlotTool)
            history.push(new CommandUnlinkObject(end.SlotTool));
    }
    // Also runs when nothing was added, so that an empty draw tool still has its history group
    // closed.
    resetDrawTool();
    return adding;
}

void resetDrawTool()
{
    if (!Tool::DrawTool)
        return;
    History& history = History::instance();
    history.push(new CommandResetDrawTool());
    Tool::DrawTool = nullptr;
    if (history.Enabled && history.last()) {
        history.last()->close();
        history.mergeLast();
    }
}

} // namespace tam
