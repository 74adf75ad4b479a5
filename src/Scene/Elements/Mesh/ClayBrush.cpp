// The clay's brush passes: each draws one full-screen quad per brush copy
// over the vertex texels into Deformations, added up by blending; then the
// sum is added into the positions (ClayNormals.cpp, applyDeformations).
#include "util/Assert.h"
#include "Deformers/BrushFrames.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/Elements/Mesh/Clay.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tam {

namespace {

// Feeds one brush step to the GPU. A pass method builds a BrushPass, sets PARAMETERS once, then
// for each centre sets the per-copy uniforms and draws a quad, so copies that reach the same
// vertex sum up in Deformations. The uniforms go to the program the BrushPass enabled, so that
// object has to be built first and outlive the last quad. Positions are read here and changed
// later by applyDeformations. The methods neither bind fboV nor set the viewport; sculpt does both
// beforehand.
void setVec3(const char* name, const vec3& v)
{
    Shader::setUniform3f(name, v.x, v.y, v.z);
}

// The scale multiplies all nine entries, which lets addSubDir fold its 1 / r into the matrix; with
// r = 4 each entry is sent at a quarter of its value.
void setFrame(const BrushFrame& f, float scale = 1.0f)
{
    float m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = f.m[i] * scale;
    Shader::setUniformMatrix3fv("frame", 1, false, m);
}

// The common frame of a pass: Deformations cleared and selected, the
// program with VertsInfo and the current positions (and extra inputs)
// enabled, additive blending on. The caller sets PARAMETERS and draws one
// quad per copy.
class BrushPass {
public:
    BrushPass(Clay& c, Shader* program, std::initializer_list<Texture*> extra = {})
    {
        // The draw buffer is chosen before the clear because glClearBufferfv with index 0 clears
        // whichever attachment is selected; in the other order it could wipe a position texture.
        gl->glDrawBuffer(GLenum(c.Deformations->attachment));
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        gl->glClearBufferfv(GL_COLOR, 0, zero);
        Texture2D* positions = c.Positions[std::size_t(c.Current)];
        group.add(program);
        group.add(c.VertsInfo);
        group.add(positions);
        for (Texture* t : extra)
            group.add(t);
        TAM_ASSERT(group.enable());
        Shader::setUniform1i("VertsInfo", c.VertsInfo->unit);
        Shader::setUniform1i("Positions", positions->unit);
        gl->glEnable(GL_BLEND);
        // Factors of one on both sides keep a plain sum: quads writing 0.2 and 0.3 to a texel
        // leave 0.5 there.
        gl->glBlendFunc(GL_ONE, GL_ONE);
        gl->glBlendEquation(GL_FUNC_ADD);
    }
    // Blending has to be off again before a stamp's applyDeformations, which draws finished
    // positions and would otherwise add them to the old contents.
    ~BrushPass() { gl->glDisable(GL_BLEND); }
    BrushPass(const BrushPass&) = delete;
    BrushPass& operator=(const BrushPass&) = delete;

    GLAtomGroup group;
};

const ShaderManager& programs()
{
    return ShaderManager::instance();
}

} // namespace

void Clay::addSub(const std::vector<vec3>& centres, const std::vector<vec3>& normals, float r, float falloff,
                  float strength, float height, bool add)
{
    BrushPass pass(*this, programs().ShaderClayAddSub);
    // r must not be zero here; gatherInputs turns such steps away. The height of the push grows
    // with the brush: r = 2 and strength 0.5 send 1.0.
    Shader::setUniform4f("PARAMETERS", 1.0f / r, falloff, height, r * strength);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        setVec3("center", centres[i]);
        setVec3("normal", add ? normals[i] : vec3() - normals[i]);
        drawQuad();
    }
}

void Clay::addSubDir(const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                     const std::vector<vec3>& normals, float r, float falloff, float strength, float elevation,
                     bool add)
{
    BrushPass pass(*this, programs().ShaderClayAddSubDir);
    Shader::setUniform2f("PARAMETERS", falloff, elevation);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const vec3 n = add ? normals[i] : vec3() - normals[i];
        setVec3("center", centres[i]);
        // Strength and radius travel in the length of the normal, and 1 / r in the frame, which is
        // why PARAMETERS holds neither. The frame is built from the already reversed n, so
        // subtracting turns it as well.
        setVec3("normal", n * (strength * r));
        setFrame(frameFromVectors(directions[i], n, false, false), 1.0f / r);
        drawQuad();
    }
}

void Clay::addSubStamp(const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                       const std::vector<vec3>& normals, uint32_t mirrorBits, float strength, bool add, bool centred)
{
    Texture* alpha = Rendering::instance().Alpha.get();
    TAM_ASSERT(alpha);
    const float L = length(directions[0]);
    // The first copy's direction sets the size for all copies. A zero length would divide by zero
    // in PARAMETERS.
    if (L == 0.0f)
        return;
    const float w = float(std::max(alpha->width(), 1)), h = float(std::max(alpha->height(), 1));
    const float m = std::max(w, h);
    BrushPass pass(*this, programs().ShaderClayAddSubStamp, {alpha});
    Shader::setUniform1i("Alpha", alpha->unit);
    // The shorter side of the image gets the larger factor, which keeps its proportions: 200 x 100
    // gives m = 200 and factors 0.707 and 1.414.
    Shader::setUniform3f("PARAMETERS", 0.707f * m / w, 0.707f * m / h, 1.0f / (L * 1.4142f));
    for (std::size_t i = 0; i < centres.size(); ++i) {
        // Shifting a 32-bit value by 32 or more is undefined, so copies from index 32 on are not
        // flipped.
        const bool flip = i < 32 && ((mirrorBits >> i) & 1u);
        setVec3("center", centres[i]);
        setVec3("normal", normals[i] * (strength * (add ? L : -L)));
        setFrame(centred ? frameFromVectors(directions[i], normals[i], false, flip)
                         : frameFromVectorsKeepDirection(directions[i], normals[i], false, flip));
        drawQuad();
    }
}

void Clay::crease(const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                  const std::vector<vec3>& normals, float r, float falloff, float strength, bool creasing)
{
    BrushPass pass(*this, programs().ShaderClayCrease);
    Shader::setUniform2f("PARAMETERS", 1.0f / r, falloff);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        setVec3("center", centres[i]);
        // The sign alone separates the two modes: a crease pushes against the normal, a ridge
        // along it, both by strength times r.
        setVec3("normal", normals[i] * (strength * (creasing ? -r : r)));
        setFrame(frameFromVectors(directions[i], normals[i], false, false));
        drawQuad();
    }
}

void Clay::deform(const std::vector<vec3>& centres, const std::vector<vec3>& directions, float r, float falloff)
{
    BrushPass pass(*this, programs().ShaderClayDeform);
    Shader::setUniform2f("PARAMETERS", 1.0f / r, falloff);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        setVec3("center", centres[i]);
        setVec3("displacement", directions[i]);
        drawQuad();
    }
}

void Clay::deformVolume(const std::vector<vec3>& centres, const std::vector<BrushFrame>& frames, float length, float r)
{
    BrushPass pass(*this, programs().ShaderClayDeformVolume);
    // The radius goes in squared, unlike in the other passes: r = 0.5 sends 4.
    Shader::setUniform2f("PARAMETERS", 1.0f / (r * r), length);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        setVec3("center", centres[i]);
        setFrame(frames[i]);
        drawQuad();
    }
}

void Clay::smooth(const std::vector<vec3>& centres, float intensity, float r)
{
    // Smoothing also reads the half-edge textures, which hold the connections between vertices.
    BrushPass pass(*this, programs().ShaderClaySmooth, {EdgesHFE, EdgesVE});
    Shader::setUniform1i("EdgesHFE", EdgesHFE->unit);
    Shader::setUniform1i("EdgesVE", EdgesVE->unit);
    Shader::setUniform2f("PARAMETERS", 1.0f / r, intensity);
    for (const vec3& c : centres) {
        setVec3("center", c);
        drawQuad();
    }
}

void Clay::pinch(const std::vector<vec3>& centres, float intensity, float r)
{
    BrushPass pass(*this, programs().ShaderClayPinch);
    Shader::setUniform2f("PARAMETERS", 1.0f / r, intensity);
    for (const vec3& c : centres) {
        setVec3("center", c);
        drawQuad();
    }
}

void Clay::twist(const std::vector<vec3>& centres, const std::vector<vec3>& axes, float cosA, float sinA, float r)
{
    BrushPass pass(*this, programs().ShaderClayTwist);
    // The cosine is sent less one, so an angle of 0 sends 0 and 0 and a quarter turn sends -1 and
    // 1.
    Shader::setUniform3f("PARAMETERS", 1.0f / r, cosA - 1.0f, sinA);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        setVec3("center", centres[i]);
        setVec3("axis", axes[i]);
        drawQuad();
    }
}

} // namespace tam
