#pragma once
// Pieces shared by the clay's GPU code (compile, passes, strokes, undo).
#include "OpenGL/CurrentContext.h"
#include "OpenGL/GLAtom.h"

#include <QtGui/qopengl.h>

#include <utility>

namespace tam {

class Shader;

// Keeps the viewport, the program and the depth test, stencil test and face
// culling switches of the caller across GPU work of the clay's own (a
// compile in the middle of a draw, a stroke step in the frame).
class DrawStateKeeper {
public:
    DrawStateKeeper();
    ~DrawStateKeeper();
    DrawStateKeeper(const DrawStateKeeper&) = delete;
    DrawStateKeeper& operator=(const DrawStateKeeper&) = delete;

private:
    Shader* program_;
    GLint viewport_[4];
    GLboolean enabled_[3];
};

class FBO;
class Texture2D;

// A record texture of the given size (GL_CLAMP_TO_EDGE, GL_NEAREST), and one
// made as a colour target of fbo, which owns it.
Texture2D* newRecordTexture(std::pair<int, int> size, GLenum internalFormat, GLenum format, GLenum type);
Texture2D* addRecordTarget(FBO* fbo, GLenum internalFormat, GLenum format, GLenum type);
// Level 0 of t into out in the given transfer format.
void readRecordTexture(Texture2D* t, GLenum format, GLenum type, void* out);

// Depth test, stencil test and face culling off: every fragment of a
// record pass is computed.
void switchOffTests();

} // namespace tam
