#pragma once
#include "input/Gesture.h"
#include "input/InteractionTypes.h"
#include "Viewport/Camera.h"
#include "Viewport/GLLayer.h"
#include "Viewport/MeshCapture.h"
#include "input/PickSample.h"
#include "Viewport/Projection.h"
#include "Scene/Element.h"
#include "math/Transform.h"
#include "math/Vector2.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tam {

class Command;
class InstanceList;
class ShaderLayer;
class Texture;
class Texture2D;
struct TextCursor;

// An object's context menu is open: the frame skips input and shows plain
// contours instead of the selection.
extern bool objectMenuOpen;

// Prepares the element of every entry for drawing, in list order.
void prepareInstances(InstanceList& list);

// How far the running interaction has come, as GLView::InAction holds it.
enum ActionStage : uint8_t {
    asIdle = 0,
    asBegun = 1,
    // A paint drag past its first frame; a drawing's second axis point,
    // which follows the cursor.
    asUnderway = 2,
    // A drawing's axis is fixed: its profile comes next.
    asAxisFixed = 3,
};

// The off-screen 3D view behind the viewport widget: its render targets, the
// camera and its projection, the picking window, the accumulation buffer, the
// user's working options and the per-view interaction state. GUI thread only,
// with the viewport's context current for everything that touches the GPU
// (construction needs no context: GPU objects are made on first use).
class GLView : public GLVisual {
public:
    // --- process-wide view state (survives a new view) ---
    // View mode chosen by the user and the one in force; vmNone and vmInside
    // are transient.
    static ViewMode ModeChosen;
    static ViewMode Mode;
    static InteractionType InteractionChosen;
    static InteractionType Interaction;
    // The type to return to after Pick.
    static InteractionType InteractionRemembered;
    static InteractionType LastPlacement;
    // The last object-adding type other than Draw.
    static InteractionType LastShapePlacement;
    // The brush-property id in use; the same storage as CurrentBrushId.
    static int& BrushId;
    // Brush radius in view pixels, kept in [1, 2000].
    static float BrushRadius;
    static constexpr float StartBrushRadius = 300.0f;
    // Drawing: a DrawStyleValue; the width profile of a stroke.
    static int DrawStyle;
    static StrokeProfileKind StrokeProfile;
    // What the digit keys add an inserted or placed object with (an
    // AlternateAddValue).
    static int AlternateAdd;
    // The Backspace action asks the next frame to drop the last drawn point.
    static bool BackspaceRequest;
    // The transform handles are shown (the Handles action; SCULPT hides them).
    static bool HandlesShown;
    // The brush material and mask that picks hand to strokes.
    static BrushMaterialValues BrushMaterial;
    static int BrushMaterialMask;

    // --- members ---
    // Half size and edge of the square picking window.
    int SelectionRadius = 8;
    int SelectionSize = 17;
    Shared<FBOTexture> SelectionWindow;
    // Copy of Layers that picking reads while a sculpt stroke runs.
    Shared<GLLayer> StrokeLayer;
    // Overlay target for points, segments, circles and labels.
    Shared<FBO> HintsLayer;
    Camera ViewCamera;
    // The image of the last frame.
    Texture2D* Output = nullptr;
    Shared<FBO> Accumulation;
    int AccumulatedFrames = 0;
    bool MouseOutside = true;
    // The buffers have the current size and no frame step runs.
    bool Ready = true;
    bool FreedMemoryNotice = true;
    // Something changed since the last frame.
    bool Dirty = true;
    double LastChangeTime = 0.0;
    // Jittered frames are being summed: post-processing is on and nothing
    // changed for more than 0.5 s.
    bool Accumulating = false;
    PostProcessMode PostProcess = PostProcessMode::ppAAJitter;
    float DofStrength = 0.5f;
    float Fov = 10.0f;
    // Signed view-space z of the image plane; set by every projection update.
    float ImagePlane = 1.0f;
    bool LensChroma = false;
    bool ObjectChroma = false;
    bool ShowPivots = true;
    wvec4 LensChromaColor{0x0000, 0xaa00, 0xff00, 0x0400};
    // Frames stepped since construction, from 1; drives the aperture
    // pattern and the film noise.
    double FrameCount = 1.0;
    bool Animate = true;
    // The last frame step found something in the scene that changes with
    // time (an animated image); only looked at while Animate is on.
    bool SceneMoves = false;
    // The dots of the job line in the last frame, -1 without one.
    int JobDotsShown = -1;
    // While a job blocks the actions, the last rendered image as it was
    // before the heads-up text went over it, kept in the composite target
    // that does not hold Output; null when none is kept. Only the job line
    // changes while the job runs, and over this image it is redrawn without
    // rendering the scene again.
    Texture2D* JobBackdrop = nullptr;
    // Frames that rendered the scene, and frames that only redrew the job
    // line over JobBackdrop.
    std::uint64_t RenderedFrames = 0;
    std::uint64_t JobLineFrames = 0;
    bool Turntable = false;
    // The effective view mode is 1: the mouse counts as inside.
    bool TransientInside = false;
    // The stage of the running interaction (ActionStage); a drawing's Esc
    // steps back through its axis points by their count.
    uint8_t InAction = asIdle;
    tam::PivotMode PivotMode = tam::PivotMode::pvObjectPivot;
    // Ctrl switched a transform interaction to its copying variant.
    bool CopyVariant = false;
    // How a picked point is placed.
    PickProjection ProjectionMode = PickProjection::pjSameDepth;
    bool StrokeLayerDirty = true;
    // The hover sample: under the cursor while idle, the press point of a
    // running interaction; its instance is the current tool.
    PickSample PickedSample;
    // The target sample: what moves with the cursor during an interaction.
    PickSample HoverSample;
    // Frame at the last fresh pick (origin the picked point), and the
    // in-plane axis of the normal-plane projection (zero: not chosen yet).
    mat34 PickFrame;
    vec3 PlaneAxis;
    // Where in the navigation circle the cursor was, in circle radii.
    float NavigationOffset[2] = {0, 0};
    // A running Draw moves its last point instead of adding points.
    bool ControlPoint = false;
    // Space was held when the idle Draw last looked (a drawing of a
    // revolution or fan then starts with its axis points).
    bool SpaceHeld = false;
    // The view's handles option (the Handles action); ASSEMBLE shows it.
    bool Handles = true;
    // The pixel of the press, the drag since it (whole pixels) and whether
    // it went further than four pixels.
    int PressPixel[2] = {0, 0};
    int DragAccumulator[2] = {0, 0};
    bool NavigationDrag = false;
    // The material a PickMaterial took: in ASSEMBLE, and in SCULPT.
    BrushMaterialValues AssemblyPickedMaterial;
    BrushMaterialValues PickedMaterialRecord;
    // The placements an InsertPaint stroke has painted so far.
    std::vector<mat34> PaintPlacements;
    Assemblor Recorder;
    int IkLevel = -1;
    // The sculptors of the current stroke, handed to the tool's sculpt.
    StrokeList StrokeRecord;
    // The cursor sample and its symmetric copies (SCULPT).
    std::vector<PickSample> CursorSamples;
    // The drawn path as the last rebuild of the draw tool made it, in the
    // draw tool element's coordinates (its frame is DrawFrame).
    std::vector<vec3> StrokePath;

    // --- options ---
    tam::SculptMode SculptModeChosen = DefaultSculptMode, SculptMode = DefaultSculptMode;
    ComponentSelection SelectionModeChosen = ComponentSelection::csElement,
                       SelectionMode = ComponentSelection::csElement;
    int SculptorOptionChosen = 2, SculptorOption = 2;
    // Handed to every stroke copy as the stroke starts.
    uint8_t SculptorFlag = 0;
    // Where new objects go.
    TreeTarget TreeMode = TreeTarget::ttChild;
    PlaceMode PlacementMode = PlaceMode::plRelativeToChild;
    // Frame of transforms.
    FrameKind FrameMode = FrameKind::fkObject;
    bool StrokeSizing = false;
    bool DrawClosed = false;
    bool SmoothDraw = true;
    bool SnapCurves = true;
    bool SnapAxes = false;
    bool SnapSymmetry = false;
    bool SnapGrid = false;
    float SnapSymmetryThreshold = 0.5f;
    float GridStep = 16.0f;
    // Of sculpting and assembling, and of the drawing tools.
    SymmetrySwitches Symmetry;
    SymmetrySwitches DrawSymmetry;

    // The placement and its symmetry copies, in the parent frame's
    // coordinates (the objects being added), and in the world.
    std::vector<mat34> Placements;
    std::vector<mat34> WorldPlacements;
    // The first world copy: where the placed object itself goes.
    mat34 ConstrainedPlacement;
    // Pose of the object being placed (the brush pose in SCULPT), and the
    // move from it to the placed object's origin in its own units.
    mat34 Placement;
    mat34 PlacementOffset;
    // The frame symmetry copies are made about, and the world frame of the
    // parent of new objects (in SCULPT the picked element's).
    mat34 TransformFrame;
    mat34 ParentFrame;
    // The camera rotation as the last hover step saw it, and its inverse:
    // the screen axes in world space.
    Matrix3<double> CameraRotation;
    Matrix3<double> ScreenAxes;
    // New objects lie along the picked normal or face the screen (an
    // InsertOrientationValue).
    int InsertOrientation = ioAlongNormal;
    // Frame of the drawn path (the axis frame of a revolution or fan drawn
    // axis first, else the identity), written by every rebuild of the draw
    // tool.
    mat34 DrawFrame;
    // Where the drawing lies: the draw tool's model space to the world. The
    // samples of a drawing are carried into the draw tool element through
    // its inverse.
    mat34 DrawTransform;
    std::vector<mat34> MarkerFrames;
    // Where the pen is.
    enum PenState : uint8_t { PenAway = 0, PenNear = 1, PenDown = 2 };
    uint8_t TabletState = PenAway;
    float Pressure = 1.0f;
    bool PressureSize = true;
    // The world size of one pixel is frozen ("Lock Size").
    bool LockSize = false;
    vec3 LockedPixelVector;
    // Mouse pixel of the frame, y from the bottom.
    int MouseX = 0, MouseY = 0;
    // The buffers are the widget's pixel size times this ("Hi-res").
    float RenderScale = 1.0f;
    float UiScale = 1.0f;
    bool DisplayInfo = true;
    // The physically based style shows the environment behind the objects
    // instead of the background colour.
    bool EnvironmentBackground = false;
    bool AnimateCamera = false;
    bool LinkedCache = false;
    bool BrushChangePending = false;

    // The view transforms as the shader layers take them (screen space is
    // the unit cube: x, y and depth from 0 to 1), as floats; set once per frame.
    struct LayerMatrices {
        std::array<float, 16> ViewToScreen{};
        std::array<float, 16> ScreenToView{};
        std::array<float, 16> WorldToScreen{};
        std::array<float, 16> ScreenToWorld{};
        std::array<float, 9> WorldToScreenRotation{};
        std::array<float, 9> ScreenToWorldRotation{};
    };
    LayerMatrices FrameMatrices;

    GLView(int width, int height);
    ~GLView() override;

    // Sizes the buffers to the widget's pixel size times RenderScale.
    void resize(int width, int height) override;

    // --- camera ---
    void resetCamera(bool position, bool rotation) { ViewCamera.reset(position, rotation); }
    void rotateCamera(float a, float b, float c) { ViewCamera.rotate(a, b, c); }
    void panCamera(float dx, float dy, float dz) { ViewCamera.pan(dx, dy, dz); }
    float zoomCamera(float amount) { return ViewCamera.zoom(amount); }
    float zoomCameraAt(const float* point, float amount) { return ViewCamera.zoomAt(point, amount); }

    // --- projection and conversions ---
    // Recomputes the image plane and the current view transforms; jitters
    // only while accumulating and when noJitter is false.
    void updateProjection(bool noJitter);
    ViewFrame frame() const;
    float nearPlaneZ() const { return tam::nearPlaneZ(frame()); }
    float farPlaneZ() const { return tam::farPlaneZ(frame()); }
    vec3 screenToWorld(const vec2& pixel, float depth) const { return tam::screenToWorld(frame(), pixel, depth); }
    vec3 screenToWorldLinear(const vec3& p) const { return tam::screenToWorldLinear(frame(), p); }
    vec3 worldToScreen(const vec3& p) const { return tam::worldToScreen(frame(), p); }
    vec3 worldToViewDirection(const vec3& d) const { return tam::worldToViewDirection(d); }
    vec3 viewToWorldDirection(const vec3& d) const { return tam::viewToWorldDirection(d); }
    float depthToViewZ(float depth) const { return tam::depthToViewZ(depth); }
    float imagePlaneDepth() const { return tam::imagePlaneDepth(Projection, ImagePlane); }
    vec3 pixelVectorAt(float depth, bool useLocked) const;
    vec3 pixelVector(bool useLocked) const { return pixelVectorAt(imagePlaneDepth(), useLocked); }
    // "Lock Size": freezes or frees the world size of one pixel; the new state.
    bool toggleLockSize();
    static vec3 screenAxisX() { return vec3(1, 0, 0); }
    static vec3 screenAxisY() { return vec3(0, -1, 0); }
    static vec3 screenAxisZ() { return vec3(0, 0, 1); }

    // --- queries ---
    bool isIdle() const { return InAction == asIdle; }
    bool isMouseInside() const;
    bool isRenderScaled() const { return RenderScale != 1.0f; }
    // Edge of the orientation gizmo's square in the top-right corner, in pixels.
    float axisCubeSize() const { return RenderScale * 80.0f * UiScale; }
    Texture2D* accumulationTexture() const;
    // Id values and masks that outline the element under the picked point.
    void hoverHighlightMasks(ivec4& value0, ivec4& mask0, ivec4& value1, ivec4& mask1) const;

    // --- options (each marks the view Dirty unless said otherwise) ---
    void setMode(ViewMode mode);
    void setInteraction(InteractionType type, bool rememberPrevious);
    void restoreInteraction();
    void setSculptMode(tam::SculptMode mode);
    void setSelectionMode(ComponentSelection mode);
    void setSculptorOption(int value);
    void setDrawClosed(bool v);
    void setSmoothDraw(bool v);
    void setSnapAxes(bool v);
    void setSnapCurves(bool v);
    void setSnapGrid(bool v);
    void setSnapSymmetry(bool v);
    // Not Dirty.
    void setSymmetry(const SymmetrySwitches& switches);
    void setDrawSymmetry(const SymmetrySwitches& switches);
    void setPerspective(ProjectionKind kind);
    // Dirty only in perspective, where it shows.
    void setFov(float degrees);
    void setDofStrength(float v);
    void setPostProcess(PostProcessMode mode);
    void setAnimate(bool v);
    void setPivotMode(tam::PivotMode mode);
    void setBrushSize(float px);
    void setBrushStrength(float v);
    void setBrushFalloff(float v);
    void setBrushElevation(float v);
    // The brush-size shortcut: the strength of a running stamp stroke, else the radius.
    void scaleBrush(float factor);
    // Re-applies a pending brush change to the current stroke.
    void flushBrushChange();
    TreeTarget treeMode(bool toParent) const;
    FrameKind transformFrame() const;
    bool isLinkedMode();
    bool addOnLinked();

    // --- frame ---
    // The per-frame step: input polled once, the wheel and keyboard steps,
    // the press, release or drag of the interaction, then the render. Null
    // while the view is not Ready (resizing, or a nested call).
    Texture2D* tick(double time, double dt);
    // Whether another frame would differ from the last one though no input
    // came: something changed since it, an interaction, animation or job
    // runs, or the still image is not summed enough yet. Without it the
    // widget need not draw.
    bool wantsFrames() const;
    // While a background job runs the view shows its name with a row of
    // dots that changes eight times a second, and nothing else changes for
    // it: a frame is due when the dots at time now differ from those shown.
    bool jobLineDue(double now) const;
    static int jobLineDots(double time);
    // A frame for which nothing changed but the time, while a job runs: the
    // heads-up text and the gizmo at that time over the kept image, the same
    // picture as a full frame. Null when no image is kept (no job, or the
    // last full frame came before it or before a resize); the caller then
    // steps a full frame.
    Texture2D* redrawJobLine(double time);
    // True once after start-up and after each resize that released the
    // render targets: the memory freed meanwhile (the targets of earlier
    // sizes, the start's scratch) is worth handing back once drawing rests.
    bool takeFreedMemoryNotice();
    // Still frames summed beyond this many change the image no more than
    // its 8-bit steps.
    static constexpr int SummedFramesEnough = 256;
    // The wheel zooms, or with Ctrl sizes the brush (or its strength during
    // a stroke); with Ctrl and Shift while idle it resets pan and zoom.
    void wheelStep();
    // Effective modes from the chosen ones and the held keys; Esc,
    // Backspace, the control-point kinds and Enter.
    void keyboardStep();
    // A button went down: the context menu, camera navigation, or the press
    // of the interaction in force.
    void startGesture();
    // The cursor moved with no button change: the camera or the interaction
    // follows.
    void dragStep();
    // A button went up (or force): the interaction ends and the effective
    // state is restored.
    void finishInteraction(bool force);
    // Ends a drawing: its objects go into the scene, the drawing is reset.
    // A drawing that built nothing leaves no history entry.
    void addDrawnObjects();
    // Draws one frame; the texture holding the image.
    Texture2D* render();
    // The shader-layer matrices from the current view transforms.
    void updateFrameMatrices();
    // The heads-up text (atlas and letter program enabled here) and the
    // orientation gizmo, drawn into the bound draw buffer.
    void drawHud();
    void drawAxisCube();
    // The interaction overlays over the finished image (Overlays.cpp): hints
    // are drawn with depth into HintsLayer and mixed in by depth, so that a
    // hint behind an object shows faintly. The image itself when no overlay
    // needed the hints, else the Color target of Layers.
    Texture2D* drawOverlays(Texture2D* image);
    // The heads-up lines, each handed to print in order (drawHud prints
    // them with printLine).
    using LinePrinter = std::function<void(TextCursor&, const std::string&, bool)>;
    void writeHud(TextCursor& cursor, const LinePrinter& print);

    // --- hover and pick (the interaction step's; see GLViewHover.cpp) ---
    // Per-frame update of a running insert, multiply or paint gesture, or of
    // the hover while idle in ASSEMBLE; true when the preview changed.
    bool updateDrag(const PickSample* at);
    // Per-frame update of a running place or draw gesture; true when the
    // preview changed.
    bool updateHover();
    void updatePickedFrame(bool repick, bool full);
    // The stroke samples at this frame's cursor: the render's pick comes a
    // frame late, so the motion of a stroke's last frame would never reach
    // the element (and a stroke of one motion would not move it at all).
    void sampleStrokeAtCursor() { updatePickedFrame(false, true); }
    // What lies under the cursor: a fresh pick of the render layers
    // (projection 2), or a point placed geometrically from the reference
    // (1, 3, 4, 5; these need one).
    PickSample pickAtMouse(PickProjection projection, const PickSample* reference);
    // How a running transform drag finds the cursor's point: the turning and
    // scaling drags at the depth of the pressed point, the others by the
    // view's projection.
    PickProjection transformDragProjection() const;
    // Whether a curve pixel of the layer lies within reach of the pick's
    // search window around the cursor.
    bool curveNearCursor(GLLayer& layer);
    void mouseEntered();
    void mouseLeft();
    void resetDrawTool();
    // The window is closing: a running ASSEMBLE interaction ends as Esc ends
    // it, and a drawing takes back its own history entry.
    void abortDrawing();
    // Rebuilds the drawn tool from the recorder's strokes.
    void updateToolDrawing(bool final);

    // --- operations on one object (Interaction/ObjectOperations.cpp) ---
    // The object (levels 0 and 1) leaves the scene. No element erases a
    // part of itself, so the component, patch and feature levels give false
    // and change nothing, as does a missing tool.
    bool deleteSelected(Tool* tool, DeleteLevel level);
    // The object's element (withChildren: with its subtree baked in) as a
    // polygon mesh, a clay or a cloth, as one undoable step; the tool that
    // holds the result.
    Tool* convertToMesh(Tool* tool, bool withChildren);
    Tool* convertToClay(Tool* tool, bool withChildren);
    Tool* convertToCloth(Tool* tool, bool withChildren);
    // Gives the object a private copy of an element it shares; false when
    // it shares none.
    bool makeUnique(Tool* tool);
    // Puts the object (a snake's item while Groups is off) into the current
    // tool slot as one "Pick Object" step; the Axis and Section slots refuse
    // anything but a simple curve. A Draw to come becomes an Insert.
    void pickObject(Tool* tool);
    // Saves the object as an object file (or OBJ) under the name askPath
    // gives (empty: cancelled); nothing is asked without an object. The
    // drawing state is reset either way.
    void quickSaveObject(Tool* tool, const std::function<QString()>& askPath);

    // --- mesh capture (GLViewCapture.cpp) ---
    // Starts "Capture Mesh" over a rectangle of depth samples (width x height,
    // rows from the bottom; copied) on a worker thread; the mesh comes back
    // through finishMeshCapture on the GUI thread. Nothing waits for the job.
    void startMeshCapture(std::vector<float> samples, int width, int height);
    // Puts the mesh (owned from here on) into the "Tool" slot as a new tool,
    // in the open history group "Capture Mesh", and signals DoneThread with
    // the slot and 1.
    void finishMeshCapture(Mesh* mesh);
    // Receives the meshes of capture jobs; made by the first capture. Its
    // destruction with the view drops the meshes of jobs still running.
    std::unique_ptr<MeshCaptureReceiver> CaptureReceiver;
    // The end of the job after its mesh reached the slot: the capture's
    // group closes as one step (and only that group); false when no
    // capture was waiting for its end.
    bool endMeshCapture();
    bool CaptureWaiting = false;
    const Command* CaptureGroup = nullptr;

    // The passes of one shader layer: into the render layer (through the
    // scratch copy), or on the view's image (the view's current target).
    void runOpaqueLayer(ShaderLayer& layer, bool pbr);
    void runImageLayer(ShaderLayer& layer);
    // False when the driver refuses one of the layer's textures: the layer is
    // left out of this frame, and each such texture is reported once.
    bool layerInputsUsable(ShaderLayer& layer);
    std::set<const Texture*> RefusedLayerTextures;

    // The history group the running drawing opened; null when it opened none.
    const Command* DrawGroup = nullptr;

private:
    // Steps of the frame step, the keys and the gestures (ViewTick.cpp,
    // ViewKeyboard.cpp, ViewGestures.cpp).
    void inputStep();
    void simulateCloth();
    void cancelInteraction();
    void cancelAssemble();
    void dropProfileStrokes();
    void dropLastDrawnPoint();
    bool drawingControlPoints() const;
    void setLastPointKind();
    void sculptKeys();
    void assembleKeys();
    void openContextMenu();
    void pressAssembleType(InteractionType type);
    void pressSculptStroke();
    void navigate();
    void finishAssembleType(bool released);
    void snapToNavigationAxis();
    void epilogue();
    void restoreEffectiveState();
    // The gesture handlers: what a press, a drag and a release do to the
    // scene in ASSEMBLE (Draw apart) and SCULPT.
    void pressAssemble();
    void pressDraw();
    void pressSculpt();
    void dragDraw();
    void dragAssemble();
    void dragSculpt();
    void finishAssemble(bool released);
    void finishSculpt(bool released);

    // Steps of the hover and drag placement (ViewHover.cpp).
    void refreshScreenAxes();
    bool placeDrag(FrameKind m);
    void previewDrag();
    void placeBetweenPoints();
    void previewDrawing();
    // Takes back the history group the running drawing opened, and only
    // that: when it is no longer the newest entry (or was never opened, as
    // before the first moving frame or with the history off) the history
    // stays as it is.
    void dropDrawGroup(const Command* group);
    void strokeSamplesFrom(const PickSample& sample);

    // Steps of picking (ViewPicking.cpp).
    bool inNavigationCircle(PickSample& out);
    void pickCommonFields(PickSample& out);
    void pickOnObject(PickSample& out, const PickSample* reference);
    GLLayer* pickLayer(const PickSample* reference);
    void growIds(GLLayer& layer, int pixel[2]);
    // ids: the object ids of the pixel (zero from the stroke layer).
    void placeOnHit(PickSample& out, GLLayer& layer, const int pixel[2], const int ids[4], const PickSample* reference);
    void placeOnMiss(PickSample& out, int stencil, const PickSample* reference);

    // Steps of the frame render.
    void markCurrent(Tool& current, std::vector<Tool*>& marks);
    bool hoverAndPick();
    void drawPreview(bool previewChanged);
    void drawFrameContours();
    void drawInfo(Texture2D& result);
    // While a job runs, copies the finished image into JobBackdrop.
    void keepJobBackdrop(Texture2D& result);
    void runOpaqueLayers(std::deque<ShaderLayer>& list);
    // Accumulation, bloom, tone map, lens chroma, film noise and the image
    // layers; the image target that holds the result.
    Texture2D* runPostChain();
    void bloom();

    // Draw interaction running (the drawing options then rebuild the drawn tool).
    bool drawing() const;
    // The left button is down while a Draw stroke takes its size from the brush.
    bool drawingCondition() const;
    // The last recorded sample takes the brush radius and the drawn tool is rebuilt.
    void resizeLastDrawSample();
    void setDrawOption(bool& field, bool v);
    void applyInteractionType(InteractionType type);
    void selectAssembleBrush();
};

} // namespace tam
