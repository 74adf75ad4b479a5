#pragma once
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "memory/Shared.h"

#include <QString>

#include <array>
#include <string>
#include <vector>

namespace tam {

enum class RenderStyle : int;
// No style: a layer not yet assembled.
constexpr RenderStyle kNoRenderStyle = static_cast<RenderStyle>(-1);

// The main window's "Deactivate Shader Layers": auto-compiled layers then stay
// out of the frame.
extern bool shaderLayersDeactivated;

// The four lists of user shader layers, in the order the frame runs them.
enum class ShaderLayerList : int { slPreOpaque, slPostOpaque, slPostComposit, slFinal };
constexpr std::array<ShaderLayerList, 4> kShaderLayerLists = {
    ShaderLayerList::slPreOpaque, ShaderLayerList::slPostOpaque, ShaderLayerList::slPostComposit,
    ShaderLayerList::slFinal};

// The remembered folders the file dialogs of a layer start in.
enum class ShaderFolder : int { sfPre, sfPost, sfFinal };

// "Pre Opaque", "Post Opaque", "Post Composit" or "Final".
const char* shaderLayerListName(ShaderLayerList list);
// Post Composit and Final layers share the final folder.
ShaderFolder shaderFolderOf(ShaderLayerList list);

// One user-written fragment program run as a full-screen pass at one of the
// four points of the frame. The user writes the body of the fragment stage;
// the layer wraps it in a fixed vertex stage, the version line, the style's
// define, the IO header of its list and the declarations of its textures.
class ShaderLayer {
public:
    // Stencil test codes of a layer's pass.
    enum { StencilAll = 0, StencilBackground = 1, StencilContent = 2, StencilLayer = 3, StencilScene = 4 };

    // Version written into layer files.
    static constexpr int FileVersion = 20210211;

    Shared<Shader> Program; // the program the frame runs, from the program cache
    std::vector<Shared<Texture>> Textures = std::vector<Shared<Texture>>(8); // iTex0 .. iTex7
    QString Header;       // IO header declared ahead of the user's code
    QString Source;       // the user's fragment code
    bool Dirty = true;    // Source changed since the program was assembled
    bool Enabled = false; // takes part in the frame
    bool CompileRequested = false;
    bool AutoCompile = true;
    RenderStyle Style = kNoRenderStyle; // render style of the last assembly
    bool ReportErrors = false;          // an editor is open on this layer
    int Stencil = StencilAll;
    bool DepthWrite = false;

    explicit ShaderLayer(const QString& header) : Header(header) { }
    virtual ~ShaderLayer() = default;

    void setSource(const QString& text);
    // "uniform sampler2D iTex<i>;" (or sampler3D, samplerCube) for every
    // occupied slot, after a leading line feed; empty without textures.
    QString samplerDeclarations() const;
    // Everything of the fragment stage ahead of the user's code (shown above
    // the editor). A new style marks the layer for reassembly.
    QString source(RenderStyle style);
    // The whole program text, both stages, for a style.
    QString assembledText(RenderStyle style) const;
    // Assembles and compiles when the text or the style changed; whether the
    // program the frame runs is compiled.
    bool compile(RenderStyle style);
    // Called by the frame for every layer of every list: compiles when asked
    // and tells whether the layer can run.
    bool prepare(RenderStyle style);

    // The layer file (XML). load changes nothing when the file cannot be read
    // or is not a layer file; save returns false when it cannot write.
    bool load(const std::string& path);
    bool save(const std::string& path) const;
    // A plain GLSL file holding the user's code alone (UTF-8).
    bool saveSource(const std::string& path) const;
    static bool readSource(const std::string& path, QString& text);

private:
    // The fragment stage ahead of the user's code, for a style.
    QString fragmentHead(RenderStyle style) const;
};

} // namespace tam
