// The cloth on the graphics card: its constraint textures, built by compile
// next to the clay's, and the solver step, which relaxes every constraint
// with two record passes and adds the result into the positions.
#include "util/Assert.h"
#include "util/Log.h"
#include "OpenGL/CurrentContext.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/Texture.h"
#include "Scene/Elements/Mesh/ClayGL.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/ClothConstraints.h"
#include "memory/ScratchLease.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <algorithm>
#include <vector>

namespace tam {

namespace {

void refuseCloth(const char* what, long long count)
{
    logLine(QString("The cloth cannot be put on the graphics card: %1 (%2).").arg(what).arg(count), LogLevel::Warning);
}

std::size_t texels(std::pair<int, int> size)
{
    return std::size_t(size.first) * std::size_t(size.second);
}

// Puts the draw binding back and keeps boundDrawFBO in step with it. A recorded 0 stands for the
// default framebuffer, whose real name comes from defaultFramebuffer(), yet 0 is what stays
// recorded.
void rebindDrawFramebuffer(GLuint drawn)
{
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn ? drawn : defaultFramebuffer());
    boundDrawFBO = drawn;
}

} // namespace

// A cloth that holds no constraint textures, such as one never compiled, is destroyed without
// entering the main context.
Cloth::~Cloth()
{
    if (fboC || Constraints || VertsConstraints || VertsStartConstraints) {
        MainContextScope context;
        releaseConstraints();
    }
}

// Deleting null does nothing, so this also clears up after a build that stopped halfway, and it
// can run twice.
void Cloth::releaseConstraints()
{
    // fboC holds Elongations and Lengths.
    delete fboC;
    delete VertsStartConstraints;
    delete VertsConstraints;
    delete Constraints;
    fboC = nullptr;
    VertsStartConstraints = VertsConstraints = Constraints = Elongations = Lengths = nullptr;
    ClothCompiled = false;
    ConstraintCount = 0;
}

void Cloth::release()
{
    releaseConstraints();
    Clay::release();
}

// Builds the clay part first, because the constraint upload reads the width of fboV, and then the
// constraint textures. When the clay is already compiled nothing is rebuilt, and the answer is
// whether the constraints are there as well.
bool Cloth::compile()
{
    if (isCompiled())
        return ClothCompiled;
    if (!Clay::compile())
        return false;
    bool ok;
    {
        DrawStateKeeper keep;
        ok = compileConstraints();
    }
    if (!ok) {
        // Without its constraints the clay part alone is no cloth: all of it
        // goes, and it is not tried again until the geometry changes.
        release();
        CompileRefused = true;
    }
    ClothCompiled = ok;
    return ok;
}

bool Cloth::fitsConstraintTextures(const ClothLayout& layout)
{
    GLint maxSize = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int limit = std::min(MaxSide, int(maxSize));
    const auto fits = [&](std::pair<int, int> size) { return size.first <= limit && size.second <= limit; };
    if (fits(layout.Constraints) && fits(layout.Lists))
        return true;
    refuseCloth("too many constraints", layout.Count);
    return false;
}

bool Cloth::compileConstraints()
{
    std::vector<int> pairs;
    std::vector<std::vector<int>> perVertex;
    buildConstraints(pairs, &perVertex);
    const std::size_t count = pairs.size() / 2;
    // A coarse bound, taken before the count is narrowed to int: each constraint needs two list
    // entries. It is not exact, since with a MaxSide of 4 eight constraints pass here but need 17
    // entries against 16 texels, so the real sizes are checked below.
    if (count == 0 || count > std::size_t(MaxSide) * std::size_t(MaxSide) / 2) {
        refuseCloth(count == 0 ? "no constraint between distinct vertices" : "too many constraints", (long long)count);
        return false;
    }
    const ClothLayout layout = clothLayout(int(count));
    if (!fitsConstraintTextures(layout))
        return false;
    // glGetError also returns errors left by earlier calls; they are drained so that the check
    // below speaks only for this build.
    while (gl->glGetError() != GL_NO_ERROR) { }
    createConstraintTargets(layout);
    uploadConstraints(layout, pairs, perVertex);
    // Enabling fboC tests whether it can be drawn to. The former binding returns before the result
    // is looked at, so success and failure both restore it. On failure the textures made so far
    // stay for compile() to release.
    const GLuint drawn = boundDrawFBO;
    const bool bound = fboC->enableDraw();
    rebindDrawFramebuffer(drawn);
    if (!bound || gl->glGetError() != GL_NO_ERROR)
        return false;
    // The record's rest lengths are in the textures now; a later compile
    // (after a release) takes the shape of that moment.
    StoredLengths.clear();
    ConstraintCount = int(count);
    return true;
}

// Overwrites the members without deleting them, so an earlier set must be released first.
// Constraints has the same size as the targets of fboC, one texel per constraint, while
// VertsStartConstraints is sized by the vertices.
void Cloth::createConstraintTargets(const ClothLayout& layout)
{
    fboC = new FBO(DepthStencil::dsNone, layout.Constraints.first, layout.Constraints.second);
    Elongations = addRecordTarget(fboC, GL_RGB32F, GL_RGB, GL_FLOAT);
    Lengths = addRecordTarget(fboC, GL_R32F, GL_RED, GL_FLOAT);
    Constraints = newRecordTexture(layout.Constraints, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT);
    VertsStartConstraints = newRecordTexture(textureSize(int(verts.size())), GL_RG16I, GL_RG_INTEGER, GL_SHORT);
    VertsConstraints = newRecordTexture(layout.Lists, GL_RG16I, GL_RG_INTEGER, GL_SHORT);
}

void Cloth::uploadConstraints(const ClothLayout& layout, const std::vector<int>& pairs,
                              const std::vector<std::vector<int>>& perVertex)
{
    const std::size_t vertexTexels = texels(textureSize(int(verts.size())));
    const std::size_t constraintTexels = texels(layout.Constraints);
    {
        // The inner scope ends both leases before the same pads are leased again for the endpoints
        // and the lengths, so these two arrays must be uploaded before it closes.
        ScratchLease<ScratchPad0> starts(vertexTexels * 2 * sizeof(int16_t));
        ScratchLease<ScratchPad1> list(texels(layout.Lists) * 2 * sizeof(int16_t));
        stageClothLists(pairs, perVertex, layout, starts.as<int16_t>(), vertexTexels, list.as<int16_t>());
        VertsStartConstraints->compile(starts.data());
        VertsConstraints->compile(list.data());
    }
    ScratchLease<ScratchPad0> ends(constraintTexels * 4 * sizeof(int16_t));
    stageClothEndpoints(pairs, fboV->Width, ends.as<int16_t>(), constraintTexels);
    Constraints->compile(ends.data());
    ScratchLease<ScratchPad1> lengths(constraintTexels * sizeof(float));
    stageClothLengths(*this, pairs, StoredLengths, lengths.as<float>(), constraintTexels);
    Lengths->compile(lengths.data());
}

std::deque<float> Cloth::currentRestLengths()
{
    if (!ClothCompiled || !Lengths)
        return StoredLengths;
    MainContextScope context;
    // As for the positions: nothing can be read without a context.
    if (!mainContextIsCurrent())
        return StoredLengths;
    // The whole texture is read, spare texels included, and the tail is cut off afterwards: a 4 by
    // 3 texture holding 10 constraints gives 12 floats, of which the last two are dropped.
    std::vector<float> all(texels({fboC->Width, fboC->Height}));
    readRecordTexture(Lengths, GL_RED, GL_FLOAT, all.data());
    return std::deque<float>(all.begin(), all.begin() + ConstraintCount);
}

// --- the solver step ---

void Cloth::simulate()
{
    if (!Simulating || !StrokeActive || StampStroke || !ClothCompiled || !isCompiled())
        return;
    const GLuint drawn = boundDrawFBO;
    {
        DrawStateKeeper keep;
        switchOffTests();
        gl->glDisable(GL_BLEND);
        // The order within an iteration matters: elongations come from the current positions,
        // deformations from those elongations, and only then do the positions move, so that the
        // next iteration measures what this one left.
        for (int i = 0; i < Iterations; ++i) {
            elongationPass();
            simulationPass();
            applyDeformations();
        }
        Shader::unbind();
    }
    rebindDrawFramebuffer(drawn);
}

void Cloth::elongationPass()
{
    gl->glViewport(0, 0, fboC->Width, fboC->Height);
    TAM_ASSERT(fboC->enableDraw());
    // Lengths hangs on the same framebuffer and is read by this pass, so only Elongations may be
    // the draw target; sampling a texture while drawing to it is undefined in OpenGL.
    gl->glDrawBuffer(GLenum(Elongations->attachment));
    Texture2D* positions = Positions[std::size_t(Current)];
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderClothElongations);
    m.add(Constraints);
    m.add(Lengths);
    m.add(positions);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("iConstraints", Constraints->unit);
    Shader::setUniform1i("iLengths", Lengths->unit);
    Shader::setUniform1i("iPositions", positions->unit);
    Shader::setUniform4f("K", Stiffness, Stiffness, Stiffness, Stiffness);
    drawQuad();
    m.disable();
}

void Cloth::simulationPass()
{
    gl->glViewport(0, 0, fboV->Width, fboV->Height);
    TAM_ASSERT(fboV->enableDraw());
    gl->glDrawBuffer(GLenum(Deformations->attachment));
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Index 0 means the buffer just chosen by glDrawBuffer, so the clear has to follow that call.
    // A texel the shader leaves unwritten then holds zero rather than the deformation of the
    // previous iteration.
    gl->glClearBufferfv(GL_COLOR, 0, zero);
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderClothSimulation);
    m.add(VertsInfo);
    m.add(VertsStartConstraints);
    m.add(VertsConstraints);
    m.add(Elongations);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("iVertsInfo", VertsInfo->unit);
    Shader::setUniform1i("iVertsStartConstraints", VertsStartConstraints->unit);
    Shader::setUniform1i("iVertsConstraints", VertsConstraints->unit);
    Shader::setUniform1i("iElongations", Elongations->unit);
    drawQuad();
    m.disable();
}

} // namespace tam
