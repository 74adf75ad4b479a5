#include "Scene/PositionFetch.h"

#include "OpenGL/CurrentContext.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Shader.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>

namespace tam {

namespace {

// Binds texture (0: none) on the fetch unit, the active unit kept; with a
// buffer, the texture then takes its storage from it.
void bindOnFetchUnit(GLuint texture, GLuint buffer = 0)
{
    GLint active = GL_TEXTURE0;
    gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl->glActiveTexture(GLenum(GL_TEXTURE0 + kPositionFetchUnit));
    gl->glBindTexture(GL_TEXTURE_BUFFER, texture);
    if (buffer)
        gl->glTexBuffer(GL_TEXTURE_BUFFER, GL_R32F, buffer);
    gl->glActiveTexture(GLenum(active));
}

} // namespace

PositionFetch::~PositionFetch()
{
    // Without a current context the texture goes with its context.
    if (texture_ && hasCurrentGLContext())
        gl->glDeleteTextures(1, &texture_);
}

bool PositionFetch::fits(int records)
{
    GLint texels = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
    return records > 0 && 3 * int64_t(records) <= int64_t(texels);
}

bool PositionFetch::makeTexture()
{
    if (!points.Id)
        return false;
    if (!texture_)
        gl->glGenTextures(1, &texture_);
    bindOnFetchUnit(texture_, points.Id);
    bindOnFetchUnit(0);
    return texture_ != 0;
}

void PositionFetch::bind() const
{
    bindOnFetchUnit(texture_);
}

void PositionFetch::unbind()
{
    bindOnFetchUnit(0);
}

FetchScope::FetchScope(const PositionFetch* fetch) : fetch_(fetch)
{
    Shader::setUniform1i("FetchPositions", fetch ? 1 : 0);
    if (fetch)
        fetch->bind();
}

FetchScope::~FetchScope()
{
    if (fetch_)
        PositionFetch::unbind();
}

} // namespace tam
