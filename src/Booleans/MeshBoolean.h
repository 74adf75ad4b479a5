#pragma once
// Exact-intent booleans of two closed half-edge meshes: the edges of each
// mesh are intersected with the triangles of the other, the closed curves of
// intersection are traced, both meshes are cut along them, every piece is
// classified as inside or outside the other mesh, and the two are sewn
// together along the curves. Everything is computed in double precision.

#include "Scene/Elements/Mesh/Mesh.h"
#include "math/Transform.h"

namespace tam {

// The viewport's CSG tools pass their interaction type minus 71; the stored
// number is the one a file edge converts.
enum class BooleanOp {
    Union = 0,        // A outside B and B outside A
    Intersection = 1, // A inside B and B inside A
    Subtraction = 2,  // A outside B and B inside A, reversed
    Contour = 3,      // A cut along the curves, nothing removed
    Cut = 4,          // the same as Contour
    Clip = 5,         // both cut and sewn: the union and the intersection shells side by side
    Split = 6,        // the same as Clip
};

// The op of a stored number, false for a number that names none.
bool booleanOpFromInt(int value, BooleanOp& op);
// The name the history records an op's group under ("CSG Union", ...).
const char* booleanHistoryName(BooleanOp op);

// Why a boolean was refused; None when it was not. NotClosed: open,
// non-manifold or with loose vertices; Empty: without a face; TooSmall: a
// shell the floats squeeze flat, or a result they cannot hold;
// SelfIntersecting: found once every run failed; Untraceable: every run
// failed for none of those reasons.
enum class BooleanRefusal {
    None,
    TargetNotClosed,
    ToolNotClosed,
    TargetNotFinite,
    ToolNotFinite,
    TargetEmpty,
    ToolEmpty,
    PlacementFlat,
    TargetTooSmall,
    ToolTooSmall,
    ResultTooSmall,
    TargetSelfIntersecting,
    ToolSelfIntersecting,
    Untraceable,
};

// The sentence a person reads after "CSG operation failed! " (empty for
// None).
const char* booleanRefusalReason(BooleanRefusal refusal);

// What meshBoolean returns: true when the result replaced the target.
struct BooleanOutcome {
    BooleanRefusal refusal = BooleanRefusal::None;
    explicit operator bool() const { return refusal == BooleanRefusal::None; }
    const char* reason() const { return booleanRefusalReason(refusal); }
};

// Combines a (the target) with b (the tool); ma and mb place their local
// coordinates in one common frame. On success the result replaces a's
// records, in a's local frame. Operands that touch
// (faces in one plane, an edge through an edge or a corner, a vertex on a
// face, identical operands) are combined as if the tool were moved by a
// tiny fixed amount, with the curve vertices then put back on the
// operands where they are. On a refusal (an operand that is open,
// non-manifold, damaged, not finite, or too small for its coordinates, a
// result the float coordinates cannot hold, or a configuration that stays
// untraceable after every move) a is left exactly as it was and the
// outcome names the reason; the caller logs it. An empty result is a
// success only where the solids' own result is empty.
// b is never changed. Runs on the GUI thread: the mesh rebuilds use the
// scratch pads.
BooleanOutcome meshBoolean(Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op);

// Signed volume enclosed by the alive faces (fans from each face's first
// corner), in the mesh's local frame, by the divergence theorem.
double meshVolume(const Mesh& mesh);

// Every alive half-edge has an alive twin that runs the other way, every
// loop is consistent and every alive vertex has a half-edge ending at it.
bool isClosedMesh(const Mesh& mesh);

} // namespace tam
