// The clay's normal passes: face normals from the positions, then corner
// normals from the face normals of each smooth group.
#include "Assert.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/ClayGL.h"

#include <QOpenGLFunctions_3_3_Core>

#include <initializer_list>
#include <utility>

namespace tam {

void switchOffTests()
{
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_CULL_FACE);
}

namespace {

// One full-screen quad of program over target (an attachment of fbo), reading
// the named textures.
void recordPass(FBO* fbo, Texture2D* target, Shader* program,
                std::initializer_list<std::pair<const char*, Texture2D*>> inputs)
{
    gl->glViewport(0, 0, fbo->Width, fbo->Height);
    TAM_ASSERT(fbo->enableDraw());
    gl->glDrawBuffer(GLenum(target->attachment));
    GLAtomGroup m;
    m.add(program);
    for (const auto& input : inputs)
        m.add(input.second);
    TAM_ASSERT(m.enable());
    for (const auto& input : inputs)
        Shader::setUniform1i(input.first, input.second->unit);
    switchOffTests();
    drawQuad();
}

} // namespace

void Clay::computeFaceNormals()
{
    recordPass(fboF, FacesN, ShaderManager::instance().ShaderClayFacesNormal,
               {{"Positions", Positions[std::size_t(Current)]}, {"FacesE", FacesE}, {"EdgesVE", EdgesVE}});
}

void Clay::computeCornerNormals()
{
    recordPass(fboE, EdgesNormal, ShaderManager::instance().ShaderClayVertsNormals,
               {{"EdgesHFE", EdgesHFE}, {"EdgesVE", EdgesVE}, {"FacesN", FacesN}});
}

void Clay::applyDeformations()
{
    const ShaderManager& s = ShaderManager::instance();
    GLAtomGroup m;
    if (StampStroke) {
        // Every call re-applies the whole stamp to the shape at stroke start.
        gl->glDrawBuffer(GLenum(Positions[std::size_t(Alternate)]->attachment));
        m.add(s.ShaderClayPosition);
        m.add(Deformations);
        m.add(Positions[std::size_t(Current)]);
        TAM_ASSERT(m.enable());
        Shader::setUniform1i("Positions", Positions[std::size_t(Current)]->unit);
        Shader::setUniform1i("Deformations", Deformations->unit);
        drawQuad();
        return;
    }
    gl->glDrawBuffer(GLenum(Positions[std::size_t(Current)]->attachment));
    m.add(s.ShaderClayPositionBlend);
    m.add(Deformations);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Deformations", Deformations->unit);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE);
    gl->glBlendEquation(GL_FUNC_ADD);
    drawQuad();
    gl->glDisable(GL_BLEND);
}

} // namespace tam
