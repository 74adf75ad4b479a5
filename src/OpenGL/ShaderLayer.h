#pragma once
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "memory/Shared.h"

#include <QString>

#include <vector>

namespace tam {

// One user-written fragment program run as a full-screen pass at one of the
// four points of the frame. This holds the layer's state only; assembling,
// compiling and the layer file come with the shader-layer editor.
class ShaderLayer {
public:
    // Stencil test codes of a layer's pass.
    enum { StencilAll = 0, StencilBackground = 1, StencilContent = 2, StencilLayer = 3, StencilScene = 4 };

    Shared<Shader> Program;
    std::vector<Shared<Texture>> Textures = std::vector<Shared<Texture>>(8); // iTex0 .. iTex7
    QString Header;                  // IO header declared ahead of the user's code
    QString Source;                  // the user's fragment code
    bool Dirty = true;               // Source changed since the program was assembled
    bool Enabled = false;            // takes part in the frame
    bool CompileRequested = false;
    bool AutoCompile = true;
    int Style = -1;                  // render style of the last assembly; none yet
    bool ReportErrors = false;       // an editor is open on this layer
    int Stencil = StencilAll;
    bool DepthWrite = false;

    explicit ShaderLayer(const QString& header) : Header(header) {}
    virtual ~ShaderLayer() = default;
};

} // namespace tam
