#pragma once
#include <cstdint>

namespace tam {

// The classic public-domain Marching Cubes triangle table: for each of the
// 256 corner cases (bit i set when corner i is inside) up to five triangles
// as triples of cube edge numbers, -1 after the last one. Corner and edge
// numbering:
//   corners 0..7 at offsets (0,0,0) (1,0,0) (1,1,0) (0,1,0)
//                           (0,0,1) (1,0,1) (1,1,1) (0,1,1)
//   edges 0..11 join corners 0-1 1-2 3-2 0-3 4-5 5-6 7-6 4-7 0-4 1-5 2-6 3-7
extern const int8_t MarchingCubesTriangles[256][16];

// The two corners each cube edge joins.
extern const int8_t MarchingCubesEdgeCorners[12][2];

} // namespace tam
