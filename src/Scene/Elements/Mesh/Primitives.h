#pragma once
// The built-in shapes. Each generator returns a new mesh that the caller
// owns, finished with a rebuild: the closed solids face outward, the flat
// shapes face -z. Angles are stepped in float from a step computed once in
// double, so that the shapes come out the same wherever they are made.
//
// Counts below a shape's minimum (fewer than 3 sides or segments) give an
// empty mesh.

namespace tam {

class Mesh;

// Unit square (0,0,0)-(1,1,0) as one quad; its corners are anchors.
Mesh* createQuad();
// Regular n-gon of radius 1 in z = 0, corner 0 at (0, 1, 0), running
// clockwise seen from +z; with sharp every edge is sharp and every corner an
// anchor.
Mesh* createPolygon(int n, bool sharp);
// The Platonic solids, every edge sharp.
Mesh* createTetrahedron();  // edge 1, base in z = 0
Mesh* createCube();         // unit cube (0,0,0)-(1,1,1)
Mesh* createOctahedron();   // radius 1
Mesh* createDodecahedron(); // radius sqrt(3)
Mesh* createIcosahedron();  // radius 2
// The unit cube of createCube with per-corner colours (attribute kind 1):
// each axis full intensity on its positive side, half on its negative side.
Mesh* createXYZCubeMesh();

// Cylinder of radius 1 from z = -1 to z = 1 with segments sides. The rims
// are sharp; the vertical edges only with sharpSides. Without caps it is an
// open tube.
Mesh* createCylinder(int segments, bool caps, bool sharpSides);
// Hull of a sphere of radius r1 at z = -length/2 and one of radius r2 at
// z = +length/2: two spherical caps joined by the tangent cone; segments
// vertices per ring. With sharpRims the two circles where the cone touches
// the spheres are sharp. When one sphere holds the other the result is the
// larger sphere.
Mesh* createCapsuleHull(float r1, float r2, float length, int segments, bool sharpRims);
Mesh* createCapsule(float radius, float length, int segments, bool sharpRims);

// Relief solid from a row-major depth grid (smaller values are nearer): the
// relief at (column, row, value x scale), a flat back behind the farthest
// relief value and walls between them; the back rim is sharp. With masking
// (turned on as well by any value of exactly 1.0) only the pixels nearer
// than the background take part, after thin spurs and lone pixels are
// cleared from the grid, in place. In the grid frame every face points into
// the solid (the relief faces +z, towards the back): the capture maps depth
// towards the viewer, a mirror that turns them outward. A grid that yields
// no face gives an empty mesh. Null for a null grid or a size below 1,
// and (with a warning) for a grid whose solid would not fit a mesh. Safe on
// a worker thread.
Mesh* createHeightfieldMesh(float* depth, int width, int height, float scale, bool mask);

} // namespace tam
