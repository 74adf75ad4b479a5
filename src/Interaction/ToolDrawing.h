#pragma once
// What a drawing makes of its path: the width profile and smoothing of the
// path, and the rewrite of the draw tool's element by the creation kind (a
// curve, the profile of a revolution, the axis of a tube, the curve of a
// snake or array, a filled outline, a fan of quads, a convex hull or a solid
// of hull pieces). No GL: the element is rebuilt and drawn by its caller.
#include "Interaction/StrokePath.h"
#include "input/CreationKind.h"
#include "input/InteractionTypes.h"

#include <vector>

namespace tam {

class Element;

// Smoothing passes of a drawn path, for its points and (Uniform only) radii.
constexpr int kDrawSmoothingPasses = 5;

// The profile factor 0.1 + 0.9 t along the polyline's length. A path of no
// length (one point, or all points in one place) keeps its radii: the
// factor is 1 there.
void applyStrokeProfile(const std::vector<vec3>& points, std::vector<float>& radii, StrokeProfileKind profile);
// Smoothing when smooth (the radii too under the Uniform profile), then the
// profile.
void shapeDrawnPath(DrawnPath& path, bool closed, bool smooth, StrokeProfileKind profile);
// The drawn path closes: the option is on, or the kind draws an outline
// (13 to 21).
bool drawnPathClosed(bool drawClosedOption, CreationKind kind);

struct DrawnElementUpdate {
    CreationKind Kind = CreationKind::tcNone;
    bool Closed = false;
    // The last rebuild, when the drawn object goes into the scene.
    bool Final = false;
    // SolidDraw: the last hull piece is replaced instead of a new one added.
    bool ReplaceLastPiece = false;
};

// The kinds that may take an axis first (a revolution, a fan): their drawing
// goes on without a profile once the axis is drawn.
bool drawsAxisFirst(CreationKind kind);

// Rewrites element by the kind from the shaped path. An element of another
// class than the kind draws is left as it is; so is an empty path, except
// for the kinds that take an axis first, which then hold no profile.
void rewriteDrawnElement(Element& element, const DrawnPath& path, const DrawnElementUpdate& update);

} // namespace tam
