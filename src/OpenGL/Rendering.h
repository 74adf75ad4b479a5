#pragma once
#include "OpenGL/ShaderLayer.h"
#include "math/Matrix3.h"
#include "math/Vector3.h"
#include "memory/Shared.h"
#include "memory/Singleton.h"

#include <array>
#include <cstdint>
#include <deque>

namespace tam {

class Environment;
class Texture;
class Texture2D;

// The seven ways of turning a drawn scene into an image.
enum class RenderStyle : int {
    rsFlat = 0,
    rsDepth = 1,
    rsIDs = 2,
    rsNormals = 3,
    rsShaded = 4,
    rsMatCap = 5,
    rsPBR = 6,
};

constexpr int kRenderStyleCount = 7;

// How the viewport draws: the style, the options and strengths of the
// composite and post passes, the colours, the shared lighting textures, the
// per-frame values the shaders receive, and the four lists of user shader
// layers. Members are public and written directly by the main window and
// the passes. GUI thread only.
class Rendering : public Singleton<Rendering> {
public:
    // Options, 0 or 1.
    uint8_t DepthTest = 1;
    uint8_t Sculpting = 0; // a sculpt stroke runs: normals come from depth
    uint8_t Groups = 1;    // picking acts on whole groups; write through setGroups
    uint8_t TwoSided = 0;
    uint8_t Backface = 0;
    uint8_t Contour = 1;
    uint8_t SolidWire = 0; // setting it clears Wireframe
    uint8_t Wireframe = 0; // setting it clears SolidWire
    uint8_t Glow = 1;
    uint8_t Bloom = 0;
    uint8_t EdgeDetection = 0;
    uint8_t SSAO = 0;
    uint8_t Noise = 0;
    uint8_t ComputeDepthRange = 1; // one-shot request of the depth style
    uint8_t ShowCurves = 1;
    uint8_t ShowTransparent = 1;
    // Id channel of each half of the ids style: 0 Objects, 1 Items0, 2 Items1,
    // 3 Elements, 4 Components, 5 Patches, 6 Faces.
    uint8_t IDsRender0 = 0;
    uint8_t IDsRender1 = 1;
    uint8_t RotateEnvironment = 0;
    // Blur level of the environment behind the objects.
    uint8_t EnvironmentBlur = 0;

    // Values.
    int IdBase = 1;    // first instance id of a scene pass
    double Time = 0.0; // seconds, of the current frame
    float FPS = 0.0f;
    float NoiseAmount = 0.05f;
    float SSAOStrength = 1.0f;
    float DepthMapOffset = -0.47f;
    float DepthMapScale = 19.0f;
    // Colours: 16 bits a channel, 65535 full; the 8-bit defaults sit in the high byte.
    wvec4 ContourColor{0, 0, 0, 0x8000}; // its writer keeps the alpha at 0x8000
    wvec4 SelectionColor{0xef00, 0xba00, 0x4000, 0xff00};
    wvec4 BackgroundColor{0x2200, 0x2200, 0x2200, 0xff00};
    wvec4 ObjectsColor{0xaa00, 0xaa00, 0xaa00, 0xff00};
    // Cursor x, y in image pixels (y from the bottom) and the depth under it.
    vec3 Mouse{0, 0, 0};
    vec3 LightDirection;
    float GlowStrength = 128.0f;
    float BloomMultiplier = 0.001f;
    float Exposure = 1.0f;
    float Gamma = 2.2f;
    tam::RenderStyle RenderStyle = tam::RenderStyle::rsPBR;
    Matrix3<double> EnvironmentRotation;

    // Shared lighting textures; the texture cache owns them for the whole run.
    Texture2D* MatCap = nullptr;
    Texture2D* Hues = nullptr;
    Texture2D* BRDF = nullptr;
    // The brush stamp, none at start. Shared with the texture cache that
    // loaded it: Remove and a new image only let go of this share.
    Shared<Texture> Alpha;

    // The user shader layers, five each, in the order the frame runs them.
    std::deque<ShaderLayer> LayersPreOpaque;
    std::deque<ShaderLayer> LayersPostOpaque;
    std::deque<ShaderLayer> LayersPostComposit;
    std::deque<ShaderLayer> LayersFinal;

    ~Rendering() override;

    // Empties the four layer lists back to five switched-off layers each,
    // with the IO header of their list, as at start.
    void resetShaderLayers();
    std::deque<ShaderLayer>& layers(ShaderLayerList list);
    // Some user shader layer takes part in the frame; any of them may
    // sample the environment, in any pass.
    bool shaderLayersEnabled() const;

    // The HDR environment; never null.
    Environment* environment() const { return Sky; }
    // Lights with another environment (tests); the caller keeps ownership.
    void setEnvironment(Environment* environment) { Sky = environment; }

    // Stores v and asks the views to redraw, when it differs.
    void setGroups(bool v);

    // A user colour in the working colour space of the current style: in the
    // physically based style inverted through gamma and exposure so that it
    // survives tone mapping; in the MatCap style with half alpha.
    std::array<float, 4> linearColor(const wvec4& color) const;

    // The current style is one of the listed ones; never for an empty list.
    bool renderStyleIn(const std::deque<tam::RenderStyle>& styles) const;

private:
    friend class Singleton<Rendering>;
    Rendering();

    Environment* Sky = nullptr;
};

} // namespace tam
