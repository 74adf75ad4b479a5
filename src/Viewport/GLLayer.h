#pragma once
#include "Viewport/Projection.h"
#include "OpenGL/FBO.h"
#include "Scene/DrawUniforms.h"
#include "Scene/RenderState.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "memory/Shared.h"

#include <array>
#include <vector>

namespace tam {

class Camera;
class InstanceList;

// The scene is never drawn straight into a colour image: it is drawn into a
// layer, one target per kind of surface information, and a composite pass
// turns the layer into colour by render style.
//
// Colour attachments, in this order: Material, Color, Light, Normal,
// ObjectItemsElement, ComponentPatchFaces, Temp (behind the depth-stencil
// texture, which may be shared with a composite). Fragment outputs of
// everything drawn into a layer: 0 ObjectItemsElement, 1 ComponentPatchFaces,
// 2 Normal, and in the physically based passes also 3 Material, 4 Color,
// 5 Light.
class GLLayer : public FBO {
public:
    // Render-flag bits in the w channel of Normal: the bits every element
    // draw writes (RenderFlagBit), under the layer's names.
    enum : uint32_t {
        rfLit = kFlagLit,
        rfGlowTinted = kFlagColorGlows,
        rfBackFace = kFlagBackFace,
        rfCurve = kFlagCurve,
        rfFeatures = kFlagFeatures,
        rfContours = kFlagContours,
    };

    ProjectionKind Projection = ProjectionKind::pkOrthographic;
    float Near = 10.0f;
    float Far = 10000.0f;                     // also sets the edge-detection threshold
    Texture2D* Material = nullptr;            // RG16F: roughness, metalness
    Texture2D* Color = nullptr;               // RGBA16F: albedo, alpha
    Texture2D* Light = nullptr;               // RGBA16F: glow light, refraction amount
    Texture2D* Normal = nullptr;              // RGBA32F: normal, render flags (integer bits as float)
    Texture2D* ObjectItemsElement = nullptr;  // RGBA32I: object, item 0, item 1, element ids
    Texture2D* ComponentPatchFaces = nullptr; // RGB32I: component, patch, face ids
    Texture2D* Temp = nullptr;                // RGBA32F: scratch of the normal passes, made on first need
    // The layer may hold covered pixels: it was bound for drawing since its
    // last clear other than by a draw of an empty list (or it is a copy of
    // such a layer). The normal passes have nothing to do on a layer that was
    // not drawn into, and so never need Temp there.
    bool Drawn = false;

    // A layer with a depth-stencil texture of its own, with its targets.
    GLLayer(int width, int height, ProjectionKind projection = ProjectionKind::pkOrthographic, float nearZ = 10.0f,
            float farZ = 10000.0f);
    // A layer sharing only the depth-stencil texture of depthOwner, with its targets.
    explicit GLLayer(const FBO& depthOwner, ProjectionKind projection = ProjectionKind::pkOrthographic,
                     float nearZ = 10.0f, float farZ = 10000.0f);
    ~GLLayer() override;

    // Creates the seven targets at the current size (the constructors' last
    // step; only valid while the list holds the depth-stencil texture alone).
    void createTextures();
    // Binds the layer for drawing and selects the draw buffers of the state:
    // 3 for rtPLAIN, else 6.
    void setDrawBuffers(const TRenderState& state);
    // Clears the layer for a pass; with source, takes over its depth so that
    // what is drawn next is depth-tested against it.
    void clear(const TRenderState& state, GLLayer* source = nullptr);
    // Draws a scene list; every drawn pixel gets stencil 1.
    void draw(const TRenderState& state, bool clearFirst, InstanceList& list, GLLayer* depthSource = nullptr);
    // Copies depth, stencil and the targets (not Temp) of a layer of equal size.
    void copyFrom(GLLayer* source);
    // Renormalises the xyz of Normal where the scene covered the layer.
    void normalizeNormals();
    // Any bind for drawing counts as drawing (see Drawn).
    bool enableMode(FboBind mode) override;
};

// An image buffer: two RGBA float targets used in ping-pong, and the layer
// that shares its depth-stencil texture, so that the stencil written while
// drawing the layer restricts the passes that draw into the image.
class GLComposit : public FBO {
public:
    Shared<GLLayer> Layers;
    // Each gets its storage on first use through currentTarget(),
    // otherTarget() or target(): a frame whose passes all leave the image in
    // place (an empty scene in the plain styles) holds only one.
    Texture2D* Targets[2] = {nullptr, nullptr};
    // The target with the latest image. A pass that transforms the image
    // flips it, reads Targets[1 - Current] and writes Targets[Current].
    int Current = 0;

    GLComposit(int width, int height);
    ~GLComposit() override;
    // Sizes below 1 are taken as 1: a zero-size frame buffer is never complete.
    void resize(int width, int height) override;

    // The targets, made and attached first if need be.
    Texture2D* target(int index);
    Texture2D* currentTarget() { return target(Current); }
    Texture2D* otherTarget() { return target(1 - Current); }

    // The render-style passes, each on this composite and its layer.
    void compositeFlat();
    void compositeDepth();
    void compositeIDs();
    void compositeNormals();
    void compositeShaded();
    void compositeMatCap();
    // copyColor: start from the layer's albedo target (its background);
    // fieldOfView in degrees, at least 10 is used.
    // The environment must be made once anything is covered (the view's
    // composite sees to it); until then the lighting pass is left out.
    void compositePBR(bool copyColor, float fieldOfView);
    // Optional image passes at the end of the Flat, Shaded, MatCap and PBR
    // passes; each does nothing unless its option (or Wireframe) is on.
    void detectEdges();
    void applySSAO();

    // A one-pixel line where neighbouring pixels belong to different objects
    // or (where the render flags allow) components and patches, in the
    // contour colour; on the next target, over every pixel.
    void drawContour();
    // The same with the selection outlined in the selection colour: a pixel
    // is selected when its ids ANDed with a mask equal the given ids ANDed
    // with that mask.
    void drawSelectionContour(const ivec4& objectIds, const ivec4& objectMask, const ivec4& componentIds,
                              const ivec4& componentMask);
};

// A composite with a second composite for see-through objects, the blur
// pyramid, the per-frame pass bookkeeping and an orthographic camera set-up.
// The view derives from it; the tool previews share one 128 x 128 visual.
class GLVisual : public GLComposit {
public:
    ProjectionKind Projection = ProjectionKind::pkOrthographic;
    float Near = 10.0f;
    float Far = 10000.0f;
    Shared<GLLayer> LayersCopy; // empty here; the view fills it
    Shared<GLComposit> Transparent;
    int OpaquePasses = 0;
    int TransparentPasses = 0;
    // A scene pass of this frame had something to draw (any style, any pass).
    bool DrewContent = false;
    std::vector<bool> OpaqueFilled{false, false};
    std::vector<bool> TransparentFilled{false, false};
    // Blur scratch: two RGBA float textures each, no depth; owned.
    std::vector<FBO*> Pyramid;
    std::vector<float> PyramidScales{1.0f, 0.5f, 0.25f, 0.125f};

    GLVisual(int width, int height);
    ~GLVisual() override;
    void resize(int width, int height) override;
    // Orthographic view transforms of a camera for this visual's size.
    virtual void setupMatrices(const Camera& camera);

    // A pyramid level's edge for a visual edge: truncated, but at least 1.
    static int pyramidSize(int size, float scale);
    // Levels 1 to 3 of the pyramid from level 0: each the level before
    // scaled down, blurred once more than it. Leaves the viewport on level 3.
    void fillPyramidLevels();

    // The transparent layer received something in one of its two passes.
    bool transparentHasContent() const { return TransparentFilled[0] || TransparentFilled[1]; }

    void clearLayers();
    void drawScene(InstanceList& list, bool force, bool mirrored);
    // Normals from depth for both layers; screenToView maps (0..1, 0..1, depth)
    // to view space, given as a matrix or as the 16 floats the pass uploads.
    void computeNormals(const Matrix4& screenToView);
    void computeNormals(const std::array<float, 16>& screenToView);
    // The render-style step of the frame (fieldOfView in degrees; the previews pass 0).
    void composite(float fieldOfView);
    // Before the physically based composite: filters the environment's
    // levels when the frame drew something and they are not made yet, then
    // binds this composite again with a viewport of its size.
    void prepareEnvironment();
    // The contour step after the composite: nothing unless contours are on,
    // wireframe is off and the style shows contours (not Depth, not Normals).
    void drawContours();
    void drawSelectionContours(const ivec4& objectIds, const ivec4& objectMask, const ivec4& componentIds,
                               const ivec4& componentMask);
    // In the physically based style, the see-through objects over the opaque
    // image, refracted and blurred by their roughness; nothing otherwise or
    // without see-through content.
    void mixTransparent();
};

// The 128 x 128 visual every tool preview renders into, made by the first
// preview that draws a tool; the main viewport widget deletes it with its
// context current.
extern GLVisual* SharedView;

} // namespace tam
