// Release handlers that act on the one object under the press without
// adding objects: Remove, the two captures, Link and Unlink, the
// constraints, RotateMultiplicity, Material, MatchMaterial and Orientation.
#include "Interaction/DepthImage.h"
#include "Interaction/GestureSteps.h"
#include "OpenGL/FBO.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Texture.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Commands/TreeCommands.h"
#include "Scene/Commands/ValueCommands.h"
#include "Scene/Communicate.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "platform/MouseState.h"
#include "util/Assert.h"
#include "util/Log.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <vector>

namespace tam {

namespace {

using IT = InteractionType;

// The release point, picked afresh into the target sample.
const PickSample& pickTarget(GLView& view)
{
    // The pick overwrites the view's HoverSample and the result is a reference to that member, so
    // a second pick changes what an earlier caller still holds.
    view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    return view.HoverSample;
}

void finishRemove(GLView& view)
{
    if (!view.PickedSample.isHit() || !view.PickedSample.Instance)
        return;
    History::instance().push(new CommandEraseObjects(view.PickedSample.Instance));
    // The press sample is reset after the push so that later steps cannot reach the erased object
    // through it.
    view.PickedSample = PickSample();
}

// The depth values of the rectangle between the press and the cursor, row
// by row from the bottom; empty when the drag has no width or height.
std::vector<float> readCaptureDepths(GLView& view, int& x, int& y, int& width, int& height)
{
    // Taking minimum and maximum makes the direction of the drag irrelevant: a press at (300, 200)
    // released at (100, 250) gives x 100, y 200, width 200 and height 50.
    x = std::min(view.PressPixel[0], view.MouseX);
    y = std::min(view.PressPixel[1], view.MouseY);
    width = std::max(view.PressPixel[0], view.MouseX) - x;
    height = std::max(view.PressPixel[1], view.MouseY) - y;
    if (width <= 0 || height <= 0)
        return {};
    std::vector<float> depths(std::size_t(width) * std::size_t(height));
    TAM_ASSERT(view.Layers->enableRead());
    gl->glReadBuffer(GL_NONE);
    // One float fills four bytes, so with GL's default pack alignment of 4 the rows carry no
    // padding and fit the vector exactly.
    gl->glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    FBO::bindDefault(FboBind::Both);
    return depths;
}

// True when two covered pixels lie at different depths.
bool hasRelief(const std::vector<float>& depths)
{
    // A depth of 1.0 counts as background. The first nearer value becomes the reference, and one
    // exact difference from it is enough: {1, 0.4, 0.4} is flat, {1, 0.4, 0.5} has relief.
    const auto first = std::find_if(depths.begin(), depths.end(), [](float d) { return d < 1.0f; });
    if (first == depths.end())
        return false;
    const float reference = *first;
    return std::any_of(first + 1, depths.end(), [reference](float d) { return d < 1.0f && d != reference; });
}

void captureAlpha(std::vector<float>& depths, int width, int height)
{
    cropDepthImage(depths.data(), width, height);
    // The size is taken again after the crop, so the vector, the texture and the byte count below
    // agree on the same width and height.
    depths.resize(std::size_t(width) * std::size_t(height));
    // The previous stamp goes with its last share; a cached image stays in
    // the cache.
    auto* alpha = new Texture2D(width, height, GL_R32F, GL_RED, GL_FLOAT, GL_CLAMP_TO_BORDER, GL_LINEAR);
    alpha->KeepData = true;
    alpha->setData(depths.data(), int(depths.size() * sizeof(float)) & ~3);
    // The shared pointer takes ownership here. The raw pointer emitted below stays valid because
    // Rendering still holds its share.
    Rendering::instance().Alpha = Shared<Texture>(alpha);
    // The Alpha slot shows the new image.
    if (ToolSlot* slot = toolSlot(ToolSlotKind::skAlpha))
        slot->markChanged();
    emit Communicate::instance().DoneThread(alpha, 2);
}

void finishCapture(GLView& view, bool mesh)
{
    // A drag with no net movement along either axis ends silently, without the warning given for a
    // flat capture.
    if (view.DragAccumulator[0] == 0 || view.DragAccumulator[1] == 0)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<float> depths = readCaptureDepths(view, x, y, width, height);
    // An empty vector from a rectangle without area also fails this test, so both capture kinds
    // below receive at least two covered pixels.
    if (!hasRelief(depths)) {
        logLine(QStringLiteral("Capture is empty or flat!"), LogLevel::Warning);
        return;
    }
    if (mesh) {
        // Actions are blocked before the capture starts. The depths are moved into it, so the
        // local vector must not be used afterwards.
        emit Communicate::instance().BlockAllActions(true, "Capturing");
        view.startMeshCapture(std::move(depths), width, height);
    } else {
        captureAlpha(depths, width, height);
    }
}

void finishLink(GLView& view, Tool& tool)
{
    const PickSample& target = pickTarget(view);
    // A release on empty space, or on a sample with the same first id as the press, links nothing
    // and leaves no undo step.
    if (!target.isHit() || !target.Instance || target.Ids[0] == view.PickedSample.Ids[0])
        return;
    History::instance().push(new CommandLinkObjects(&tool, target.Instance));
}

void finishUnlink(GLView& view, Tool& tool)
{
    if (view.PickedSample.isHit())
        History::instance().push(new CommandUnlinkObject(&tool));
}

// The picked normal carried into the object's own axes: where its
// constrained rotation turns about or its constrained moves run along.
vec3 constraintAxis(const GLView& view, const Tool& tool, const vec3& normal)
{
    const mat34 m = composeTransforms(tool.Offset, view.PickedSample.InstanceTransform);
    // Multiplying by the inverse undoes the object's scale as well as its rotation, so the length
    // changes: under a uniform scale of 2 a unit normal comes out 0.5 long and is normalized
    // again. A nearly zero vector skips that division.
    dvec3 c = dvec3(normal) * inverse3x3(m.linear());
    if (dot(c, c) > 1e-10)
        c = normalized(c);
    return vec3(c);
}

void finishConstraint(GLView& view, Tool& tool, IT type)
{
    const int id = view.PickedSample.objectId();
    const bool linked = view.isLinkedMode();
    const bool rotation = type == IT::itConstrainRotation || type == IT::itCounterConstrainRotation ||
                          type == IT::itRemoveRotationConstraint;
    const bool removes = type == IT::itRemoveRotationConstraint || type == IT::itRemoveTranslationConstraint;
    const bool counter = type == IT::itCounterConstrainRotation || type == IT::itCounterConstrainTranslation;
    History& history = History::instance();
    // The command is pushed before the axis is written and receives no axis itself, so the field
    // still holds its old value at that moment.
    if (rotation)
        history.push(new CommandConstrainRotationObjects(id, linked, false));
    else
        history.push(new CommandConstrainTranslationObjects(id, linked, false));
    // The remove types keep this zero vector and make no pick; zero is how a constraint is
    // cleared. The counter types negate the picked normal before it is converted.
    vec3 axis(0, 0, 0);
    if (!removes) {
        const vec3 n = pickTarget(view).Normal;
        axis = constraintAxis(view, tool, counter ? -n : n);
    }
    (rotation ? tool.RotationConstraint : tool.TranslationConstraint) = axis;
}

void finishMultiplicity(GLView& view, Tool& tool)
{
    // The value itself is not changed here: the undo step is pushed, then the signal carries the
    // tool's current multiplicity to its listeners.
    History::instance().push(
        new CommandRotationMultiplicityObjects(view.PickedSample.objectId(), view.isLinkedMode(), false));
    emit Communicate::instance().changeRotationMultiplicityObjects(tool.RotationMultiplicity);
}

void finishMatchMaterial(GLView& view, Tool& tool)
{
    const PickSample& target = pickTarget(view);
    // No command is pushed here because the press already pushed the material undo step for this
    // type.
    if (target.isHit() && target.Instance)
        tool.setMaterial(target.Instance->Material, -1, view.isLinkedMode(), false);
}

void finishOrientation(GLView& view, Tool& tool)
{
    const int bits = tool.Flags & Tool::OrientationBits;
    // This is a toggle: FacesView goes back to 0, while 0 or another orientation becomes
    // FacesView.
    tool.setOrientation(bits == Tool::FacesView ? 0 : Tool::FacesView, view.isLinkedMode(), false);
}

bool rightHeld()
{
    return viewMouseState.Right;
}

// The handlers that need the object under the press.
void finishOnTool(GLView& view, Tool& tool, IT t)
{
    switch (t) {
    case IT::itRotateMultiplicity:
        // With the right button still down the release changes nothing, though the caller still
        // resets the view's mode.
        if (!rightHeld())
            finishMultiplicity(view, tool);
        break;
    case IT::itMatchMaterial:
        finishMatchMaterial(view, tool);
        break;
    case IT::itLink:
        finishLink(view, tool);
        break;
    case IT::itUnlink:
        finishUnlink(view, tool);
        break;
    case IT::itOrientation:
        if (!rightHeld())
            finishOrientation(view, tool);
        break;
    default:
        if (isConstraintType(t))
            finishConstraint(view, tool, t);
        break;
    }
}

bool handledHere(IT t)
{
    // This list decides who owns the release. A type added here also needs a branch in
    // finishObjectRelease or finishOnTool, or its release is consumed without effect; a type left
    // out passes on to finishTransform.
    switch (t) {
    case IT::itRemove:
    case IT::itCaptureMesh:
    case IT::itCaptureAlpha:
    case IT::itRotateMultiplicity:
    case IT::itMaterial:
    case IT::itMatchMaterial:
    case IT::itLink:
    case IT::itUnlink:
    case IT::itOrientation:
        return true;
    default:
        return isConstraintType(t);
    }
}

} // namespace

bool finishObjectRelease(GLView& view, bool released)
{
    const IT t = view.Interaction;
    if (!handledHere(t))
        return false;
    // True means the type belongs here, not that something changed. A gesture that was not
    // released stops before any handler runs and leaves Mode as it is.
    if (!released)
        return true;
    // Remove and the captures come before the tool test: Remove checks its own sample, and a
    // capture may start on empty space.
    if (t == IT::itRemove)
        finishRemove(view);
    else if (isCaptureType(t))
        finishCapture(view, t == IT::itCaptureMesh);
    else if (t == IT::itMaterial)
        ; // the material pop-up the press opened does the editing
    else if (Tool* tool = view.PickedSample.Instance)
        finishOnTool(view, *tool, t);
    view.Mode = ViewMode::vmNone;
    return true;
}

} // namespace tam
