#pragma once
#include "OpenGL/Shader.h"

namespace tam {

class ShaderManager;

// One row of the built-in program table: the member it fills, its name, the
// resource file(s) under ":/shaders/" (fragmentFile null for programs of one
// file) and the define lists of the two stages.
struct ShaderTableRow {
    Shader* ShaderManager::*member;
    const char* name;
    const char* vertexFile;
    const char* fragmentFile;
    const char* vertexDefines;
    const char* fragmentDefines;
};

constexpr int kShaderTableSize = 142;
extern const ShaderTableRow shaderTable[kShaderTableSize];

// The resource path of a file of the table.
inline std::string shaderResourcePath(const char* file)
{
    return std::string(":/shaders/") + file;
}

} // namespace tam
