#pragma once
#include "util/Assert.h"
#include "OpenGL/Texture.h"
#include "memory/Shared.h"

#include <deque>
#include <utility>
#include <vector>

namespace tam {

// The frame buffer names last bound for drawing and for reading through
// these classes; 0 stands for the current widget's default frame buffer.
extern GLuint boundDrawFBO;
extern GLuint boundReadFBO;

// The depth attachment of a frame buffer: none, a depth texture, or a
// depth-stencil texture.
enum class DepthStencil : int { dsNone = 0, dsDepth = 1, dsDepthStencil = 2 };

// What a frame buffer is bound for.
enum class FboBind { Draw = 0, Read = 1, Both = 2 };

// An off-screen frame buffer whose attachments are shared textures: an
// optional depth or depth-stencil texture first, then the colour textures
// in attachment order. Two frame buffers may share textures.
class FBO : public GLAtom {
public:
    DepthStencil DepthStencilType = DepthStencil::dsNone;
    int Width = 0;
    int Height = 0;
    bool Compiled = false;
    GLuint ID = 0;
    std::deque<Shared<Texture2D>> texture;

    FBO(DepthStencil DepthStencilType, int Width, int Height);
    // Shares all of other's textures, or with shareDepthOnly its depth texture only.
    FBO(const FBO& other, bool shareDepthOnly);
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;
    ~FBO() override;

    bool compile() override;
    bool enable() override;
    // Binds the current widget's default frame buffer.
    void disable() override;
    // No bind call when the frame buffer is already bound for that use.
    virtual bool enableMode(FboBind mode);
    // Releases the textures and the frame buffer; the next use rebuilds them.
    virtual void resize(int width, int height);

    bool enableDraw() { return enableMode(FboBind::Draw); }
    bool enableRead() { return enableMode(FboBind::Read); }

    Shared<Texture2D>& depthStencil()
    {
        TAM_ASSERT(DepthStencilType != DepthStencil::dsNone && !texture.empty());
        return texture[0];
    }
    Shared<Texture2D>& addTexture(const Shared<Texture2D>& t);
    // Adds a colour texture of the frame buffer's size, clamped at the edges.
    Texture2D* addColorTexture(GLenum internalFormat, GLenum format, GLenum type, GLint filter);
    // A colour texture of this frame buffer that gets its storage only when
    // first needed: compile() gives it its attachment point but attaches it
    // only once it is made (by need(), or by any use that compiles it).
    void makeOnDemand(Texture2D* t);
    // Makes an on-demand texture and attaches it, once.
    void need(Texture2D* t);

    // Binds the current widget's default frame buffer.
    static void bindDefault(FboBind mode);

protected:
    // Deletes the frame buffer object; a binding remembered for it falls
    // back to the default frame buffer, so that a later frame buffer given
    // the same name is bound again.
    void deleteFramebuffer();

private:
    // Attaches the on-demand textures made since the last look; the frame
    // buffer must be compiled.
    void attachMadeOnDemand();

    std::vector<Texture2D*> OnDemand;
    std::vector<Texture2D*> OnDemandAttached;
};

// A frame buffer around one texture of the caller's.
class FBOTexture : public FBO {
public:
    explicit FBOTexture(const Shared<Texture2D>& t);
};

// The name of the current widget's default frame buffer.
GLuint defaultFramebuffer();

// Minimum and maximum of the first channel of a 2D texture, reduced on the
// GPU by 2 x 2 blocks. Texels above 0.9999999 (a depth buffer's background)
// count for the minimum but not for the maximum.
std::pair<float, float> textureMinMax(Texture2D* source);

} // namespace tam
