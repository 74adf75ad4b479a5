// The status lines in the top-left corner of the view and the orientation
// gizmo in its top-right corner.
#include "util/Assert.h"
#include "OpenGL/Fonts.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"
#include "Viewport/XYZCube.h"
#include "input/ActionBlock.h"
#include "Scene/Element.h"
#include "Scene/Material.h"
#include "Scene/Scene.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>
#include <string>

namespace tam {

namespace {

void setColor(TextCursor& cursor, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    cursor.Color[0] = r;
    cursor.Color[1] = g;
    cursor.Color[2] = b;
    cursor.Color[3] = a;
}

void grey(TextCursor& c)
{
    setColor(c, 204, 204, 204, 0);
}
void green(TextCursor& c)
{
    setColor(c, 0, 255, 0, 255);
}
void white(TextCursor& c)
{
    setColor(c, 255, 255, 255, 255);
}

// Every chosen axis adds its name with a leading space, so flags of true, false, true give " X Z",
// which writeHud can print straight after a word. No chosen axis gives an empty string, and
// writeHud tests for that to leave the part out.
std::string axes(const bool flags[3])
{
    std::string s;
    const char* names[3] = {" X", " Y", " Z"};
    for (int i = 0; i < 3; ++i)
        if (flags[i])
            s += names[i];
    return s;
}

} // namespace

// The text goes out through print alone, so the caller decides what becomes of it; drawHud passes
// printLine. The pieces of one row are printed with false as the last argument and the final piece
// with true, so a branch that starts a row must also end it, if need be with an empty string.
void GLView::writeHud(TextCursor& cursor, const LinePrinter& print)
{
    const Rendering& r = Rendering::instance();
    cursor.Width = float(Width);
    cursor.Height = float(Height);
    cursor.Row = 0;
    cursor.Column = 0;
    grey(cursor);

    // While a job blocks the actions, its name and dots are the whole text. The number of dots
    // comes from Rendering's Time, which redrawJobLine sets before it draws, so the line can move
    // on without a full frame.
    if (allActionsBlocked) {
        green(cursor);
        JobDotsShown = jobLineDots(r.Time);
        print(cursor, allActionsBlockedName + " " + std::string(size_t(JobDotsShown), '.'), true);
        return;
    }
    // -1 marks that no job line is on show, as opposed to a line with zero dots.
    JobDotsShown = -1;

    print(cursor, "FPS " + std::to_string(int(r.FPS)), true);
    print(cursor, "Objects " + std::to_string(Scene::instance().Main.size()), true);
    print(cursor, "", true);

    green(cursor);
    // Up to vmInside, Mode is not a working mode, so the chosen one is named instead and marked
    // with "..." below. The rows further down follow the same choice through shown.
    const ViewMode shown = Mode > ViewMode::vmInside ? Mode : ModeChosen;
    const char* modeName = shown == ViewMode::vmAssemble ? "ASSEMBLE" : shown == ViewMode::vmSculpt ? "SCULPT" : "";
    if (Mode <= ViewMode::vmInside) {
        print(cursor, modeName, false);
        print(cursor, "...", true);
    } else {
        print(cursor, modeName, true);
    }

    if (shown == ViewMode::vmAssemble) {
        if (Interaction == InteractionType::itBase) {
            print(cursor, "IK ", false);
            // Levels below 1 read "IK Base"; level 2 reads "IK 2".
            print(cursor, IkLevel < 1 ? std::string("Base") : std::to_string(IkLevel), true);
        } else if (*interactionTypeName(Interaction)) {
            print(cursor, interactionTypeName(Interaction), true);
        }
        grey(cursor);
        // Tree target and placement take a row each if they have text. The other branch prints two
        // empty rows in their place, so the linked line stands at the same height in both cases
        // when both texts are there.
        if (isObjectAdding(Interaction)) {
            if (*treeTargetText(treeMode(false)))
                print(cursor, treeTargetText(treeMode(false)), true);
            if (*placeModeText(PlacementMode))
                print(cursor, placeModeText(PlacementMode), true);
            green(cursor);
            print(cursor, addOnLinked() ? "Add On Linked Objects" : "Add On Single Object", true);
        } else {
            print(cursor, "", true);
            print(cursor, "", true);
            green(cursor);
            print(cursor, isLinkedMode() ? "Linked" : "Unlinked", true);
        }
    } else if (shown == ViewMode::vmSculpt) {
        if (*sculptModeName(SculptMode))
            print(cursor, sculptModeName(SculptMode), true);
        if (*componentSelectionText(SelectionMode))
            print(cursor, componentSelectionText(SelectionMode), true);
    }

    green(cursor);
    print(cursor, r.Groups ? "Groups" : "Items", true);

    grey(cursor);
    print(cursor, "Proj : ", false);
    if (*pickProjectionText(ProjectionMode))
        print(cursor, pickProjectionText(ProjectionMode), true);
    print(cursor, "Frame: ", false);
    print(cursor, frameKindText(transformFrame()), true);

    // Mirroring in X together with four rotations about Z reads "Sym  : Mirror X, Rot Z-4". The
    // comma appears only when both parts do, and with neither the row is left out altogether.
    const std::string m = axes(Symmetry.Mirror), rot = axes(Symmetry.Rotation);
    if (!m.empty() || !rot.empty()) {
        print(cursor, "Sym  :", false);
        if (!m.empty()) {
            print(cursor, " Mirror", false);
            print(cursor, m, false);
        }
        if (!m.empty() && !rot.empty())
            print(cursor, ",", false);
        if (!rot.empty()) {
            print(cursor, " Rot", false);
            print(cursor, rot, false);
            print(cursor, "-", false);
            print(cursor, std::to_string(Symmetry.Rotations), false);
        }
        print(cursor, "", true);
    }

    white(cursor);
    // Without any snapping an empty row is printed, so this part takes up one row either way.
    if (SnapAxes || SnapGrid || SnapSymmetry) {
        print(cursor, "Snap:", false);
        if (SnapAxes)
            print(cursor, " Axes", false);
        if (SnapGrid)
            print(cursor, " Grid", false);
        if (SnapSymmetry)
            print(cursor, " Sym", false);
        print(cursor, "", true);
    } else {
        print(cursor, "", true);
    }
}

void GLView::drawHud()
{
    TAM_ASSERT(ShaderManager::instance().ShaderDrawLetter->enable());
    Fonts& fonts = Fonts::instance();
    TAM_ASSERT(fonts.enable());
    TextCursor cursor;
    writeHud(cursor, printLine);
    fonts.disable();
}

void GLView::drawAxisCube()
{
    XYZCube& cube = XYZCube::instance();
    Element* mesh = cube.mesh();
    if (!mesh)
        return;
    TAM_ASSERT(cube.enableShader());

    const float s = axisCubeSize();
    // OpenGL counts the viewport from the bottom-left corner, so the top-right square starts at
    // Width - s and Height - s: for an 800 x 600 view and s = 100, at 700, 500. pickAtMouse tests
    // its circle in this same square, so the two must change together.
    gl->glViewport(int(float(Width) - s), int(float(Height) - s), int(s), int(s));

    // The gizmo turns with the camera. The view's own transform comes back
    // afterwards: picking in the next frame's interaction step reads it.
    const Matrix4 saved = WorldToScreen;
    // All sixteen entries are set here. The last column is 0, 0, 0, 1, so w stays 1 and the gizmo
    // is drawn without perspective, whatever the field of view is.
    Matrix4 gizmo;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            gizmo[i][j] = ViewCamera.Rotation[i][j] * 1.8;
        gizmo[i][3] = 0.0;
    }
    gizmo[3][0] = 0.0;
    gizmo[3][1] = 0.0;
    gizmo[3][2] = -1.0;
    gizmo[3][3] = 1.0;
    WorldToScreen = gizmo;

    const TRenderState state = TRenderState::oneSided(rtCOLOR);
    if (mesh->renderBegin(state)) {
        Material white;
        white.Color = wvec4{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        white.Light = wvec4{0, 0, 0, 0};
        white.Rough = 0;
        white.Metal = 0;
        white.LightMultiplier = 1.0f;
        white.Flags = 0x740;
        mesh->render(state, mat34(), 0, 0, -1, -1, &white, 0.0f);
        mesh->renderEnd(state);
    }

    // This is reached even when renderBegin refuses. An early return between the change and this
    // line would leave the gizmo's matrix and small viewport to whatever runs next.
    WorldToScreen = saved;
    gl->glViewport(0, 0, Width, Height);
}

} // namespace tam
