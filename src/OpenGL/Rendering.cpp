/*
 * Sets up and answers questions about the viewport's drawing settings. Construction loads the
 * lighting textures through the texture cache and then fills the shader layer lists, whose headers
 * come from built-in shader text. Afterwards the passes read the settings directly, while the
 * methods here pick a layer list, test the style or convert a colour for it.
 */
#include "OpenGL/Rendering.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "OpenGL/Environment.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace tam {

Rendering::Rendering()
{
    // The square root of 6 is the length of (-1, 1, 2), so the light direction has unit length:
    // about (-0.408, 0.408, 0.816).
    const double s = std::sqrt(6.0);
    LightDirection = vec3(float(-1.0 / s), float(1.0 / s), float(2.0 / s));

    // The cache owns the textures for the whole run; only the raw pointers are kept.
    TextureManager& cache = TextureManager::instance();
    // The casts are unchecked, so each path must load as the type it is cast to.
    Sky = static_cast<Environment*>(cache.load(":/PBR/Newport_Loft_Ref.hdr", GL_CLAMP_TO_EDGE, GL_LINEAR).get());
    MatCap = static_cast<Texture2D*>(cache.load(":/Materials/MatCaps/RedClay.png", GL_CLAMP_TO_EDGE, GL_LINEAR).get());
    Hues = static_cast<Texture2D*>(cache.load(":/Images/light_hues.png", GL_REPEAT, GL_LINEAR).get());
    BRDF = static_cast<Texture2D*>(cache.load(":/PBR/ibl_brdf_lut.png", GL_CLAMP_TO_EDGE, GL_LINEAR).get());
    TAM_ASSERT(Sky);
    Alpha = Shared<Texture>();
    RotateEnvironment = 0;
    EnvironmentRotation = Matrix3<double>::identity();

    resetShaderLayers();
}

void Rendering::resetShaderLayers()
{
    const QString opaqueHeader = QString::fromStdString(readBuiltInShader(":/shaders/ShaderIO/OpaqueIO.glsl"));
    const QString finalHeader = QString::fromStdString(readBuiltInShader(":/shaders/ShaderIO/FinalShaderIO.glsl"));
    // Clearing destroys the layers, so no reference or pointer to one may be kept across a reset.
    for (std::deque<ShaderLayer>* list : {&LayersPreOpaque, &LayersPostOpaque, &LayersPostComposit, &LayersFinal})
        list->clear();
    for (int i = 0; i < 5; ++i) {
        LayersPreOpaque.emplace_back(opaqueHeader);
        LayersPostOpaque.emplace_back(opaqueHeader);
        LayersPostComposit.emplace_back(finalHeader);
        LayersFinal.emplace_back(finalHeader);
    }
}

std::deque<ShaderLayer>& Rendering::layers(ShaderLayerList list)
{
    switch (list) {
    case ShaderLayerList::slPreOpaque:
        return LayersPreOpaque;
    case ShaderLayerList::slPostOpaque:
        return LayersPostOpaque;
    case ShaderLayerList::slPostComposit:
        return LayersPostComposit;
    // Any value other than the three above, not just the final list's own, ends up here.
    default:
        return LayersFinal;
    }
}

bool Rendering::shaderLayersEnabled() const
{
    for (const std::deque<ShaderLayer>* list : {&LayersPreOpaque, &LayersPostOpaque, &LayersPostComposit, &LayersFinal})
        for (const ShaderLayer& layer : *list)
            if (layer.Enabled)
                return true;
    return false;
}

Rendering::~Rendering()
{
    LayersPreOpaque.clear();
    LayersPostOpaque.clear();
    LayersPostComposit.clear();
    LayersFinal.clear();
}

void Rendering::setGroups(bool v)
{
    // An unchanged value returns early and causes no redraw.
    if (bool(Groups) == v)
        return;
    Groups = v ? 1 : 0;
    announceRenderingChanged();
}

bool Rendering::renderStyleIn(const std::deque<tam::RenderStyle>& styles) const
{
    return std::find(styles.begin(), styles.end(), RenderStyle) != styles.end();
}

std::array<float, 4> Rendering::linearColor(const wvec4& color) const
{
    const double c[4] = {double(float(color.x) / 65535.0f), double(float(color.y) / 65535.0f),
                         double(float(color.z) / 65535.0f), double(float(color.w) / 65535.0f)};
    double r[4] = {c[0], c[1], c[2], c[3]};
    if (RenderStyle == RenderStyle::rsPBR) {
        for (int i = 0; i < 3; ++i) {
            // Solves p = x / (1 + x) for x after undoing gamma. With gamma 2.2 and exposure 1, a
            // channel of 0.5 gives p of about 0.218 and a result of about 0.278. Using 1.0001
            // instead of 1 keeps full white finite, at about 10000. Exposure must not be 0, and
            // alpha is left alone.
            const double p = std::pow(c[i], double(Gamma));
            r[i] = p / (1.0001 - p) / double(Exposure);
        }
    } else if (RenderStyle == RenderStyle::rsMatCap) {
        r[3] = c[3] * 0.5;
    }
    return {float(r[0]), float(r[1]), float(r[2]), float(r[3])};
}

} // namespace tam
