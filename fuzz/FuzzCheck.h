#pragma once
// Checks shared by the mesh harnesses.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tam::fuzz {

// Aborts, naming what produced the mesh, when the mesh breaks an invariant.
inline void expectValid(const Mesh& mesh, const char* what)
{
    const std::string problems = checkMesh(mesh);
    if (!problems.empty()) {
        std::fprintf(stderr, "%s gave an inconsistent mesh:\n%s", what, problems.c_str());
        std::abort();
    }
}

} // namespace tam::fuzz
