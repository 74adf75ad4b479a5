#pragma once
#include "Scene/Elements/Mesh/Mesh.h"

#include <cstdint>

namespace tam {

// Sum of corner records, for averaging; packing clamps each channel to the
// record's range and Rough/Metal to +-32766.
struct CornerAttributeSum {
    int64_t color[4] = {0, 0, 0, 0};
    int64_t light[4] = {0, 0, 0, 0};
    int rough = 0;
    int metal = 0;

    void add(const Mesh::CornerMaterial& m);
    // Each value divided by n, truncating.
    CornerAttributeSum dividedBy(int n) const;
    Mesh::CornerMaterial pack() const;
};

// One subdivision step of a plain (kind 0) or attributed (kind 1) mesh; the
// topology is kept consistent by the step itself. Refused with a warning,
// leaving the mesh as it was, when the result would not fit the index
// fields or when the face loops and twins are damaged. The caller stamps
// the change (Mesh::subdivide does).
void subdivideMeshPlain(Mesh& mesh, bool smooth);
void subdivideMeshAttributes(Mesh& mesh, bool smooth);

} // namespace tam
