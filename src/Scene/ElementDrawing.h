#pragma once
// What every element draw sends its program, shared by the vertex-buffer
// elements and the sprite. The program must be current; uniforms it does not
// declare are skipped. GUI thread, GL context current.
#include "Scene/RenderState.h"
#include "Scene/Material.h"
#include "math/Transform.h"

namespace tam {
namespace drawing {

// "ObjectItemsElement", "ProjectionModelViewMatrix" (w then the current view
// projection), "RenderFlags" (a vec2 of front and back flags for two-sided
// back-face drawing, else one float; both as raw bits) and, unless a sculpt
// stroke runs, "NormalMatrix".
void sendPlacement(const TRenderState& state, const mat34& w, double mirror, int objectId, int drawNumber, int item,
                   int elementId, const Material& material);

// "ItemMatrix" (a, then b) and, unless a sculpt stroke runs,
// "ItemNormalMatrix" (a's, then b's, negated when itemB mirrors).
void sendItemMatrices(const mat34& a, bool twoItems, const mat34& b, const mat34& itemB, bool sculpting);

// The material a draw uses: m, or the plain default when there is none.
const Material& materialOrDefault(const Material* m);

// The placement of a single draw of geometry whose local matrix is local,
// placed by world; returns the mirror sign it was sent with.
double sendSinglePlacement(const TRenderState& state, const mat34& local, const mat34& world, int objectId,
                           int drawNumber, int item, int elementId, const Material& material);

// The placement and item matrices of an instanced draw: the model matrix is
// world alone, local goes into the item matrices (local then itemA, and
// that then itemB); returns the mirror sign it was sent with.
double sendItemsPlacement(const TRenderState& state, const mat34& local, const mat34& world, const mat34& itemA,
                          bool twoItems, const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                          const Material& material);

// "ObjectColor", "ObjectLight" and "ObjectMaterial", outside the plain (6)
// and colour (7) passes only.
void sendMaterial(const TRenderState& state, const Material& material);

// A cached switch of face culling. A two-sided draw culls nothing; any other
// culls back faces, or front faces when exactly one of the state's flip and
// the transform's mirror holds. frontIsClockwise swaps the two for
// geometry that winds clockwise seen from its front.
class FaceCulling {
public:
    void begin(const TRenderState& state, bool mirrored, bool frontIsClockwise = false);
    // Culling off again.
    void end();

private:
    int on_ = -1; // unknown until the first switch
    void set(bool on);
};

} // namespace drawing
} // namespace tam
