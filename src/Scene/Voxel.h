#pragma once
#include "Voxel/VoxelColumns.h"
#include "math/Transform.h"

namespace tam {

class Element;
class Mesh;
class Tool;

// What a depth peeling did with its records.
enum class PeelResult {
    Peeled,     // crossings appended
    NoGeometry, // the element has no mesh or its mesh no face: nothing drawn
    Refused,    // the voxel size or the grid is beyond what can be rendered: nothing drawn
};

// Voxelises an element on the graphics card: its mesh, mapped by model, is
// drawn with a parallel projection along each axis, peeling one surface
// layer per pass, and every layer's depths become crossings of the columns
// of the three records (axis 0, 1, 2, appended to their lists). Needs the
// main GL context current.
PeelResult renderDepthLayers(VoxelColumns& axis0, VoxelColumns& axis1, VoxelColumns& axis2, Element& element,
                             const mat34& model, double voxelSize);

// The element's geometry voxelised and rebuilt by Marching Cubes, in its
// model space with zero offset and unit scale. Null, with a warning in the
// log, when the voxel size or the object's size in voxels cannot be
// voxelised or nothing is left: the caller then keeps the element as it is.
// Needs the main GL context current.
Mesh* voxelizeMesh(Element& element, double voxelSize);

// Union (kind 0), intersection (1) or subtraction (2) of two objects' solids
// through their voxelisations on one lattice, in a's model space; ma and mb
// place the objects in the world. Another kind gives a's voxelisation alone.
// Null, with a warning, when the grid is refused, ma is singular or the
// result is empty. Needs the main GL context current.
Mesh* voxelBoolean(Element& a, Element& b, const mat34& ma, const mat34& mb, double voxelSize, VoxelOperation kind);

// The voxel boolean of target's object with other's, given their world
// placements, as one undoable "Replace Element" command on target (and the
// tools sharing its element). False, with nothing changed, when there is no
// result. Uses target's voxel size.
bool applyVoxelBoolean(Tool& target, Tool& other, const mat34& targetPlacement, const mat34& otherPlacement,
                       VoxelOperation kind);

// Replaces the tool's element by its voxelisation at the tool's voxel size,
// inside an undo group "Voxelize". False, with nothing changed, when there
// is no result.
bool applyVoxelize(Tool& tool);

} // namespace tam
