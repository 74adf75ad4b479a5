#include "Scene/Elements/Sprite.h"

#include "OpenGL/TextureManager.h"
#include "io/FileStream.h"

namespace tam {

Sprite::~Sprite()
{
    Image = Shared<Texture>();
}

ElementType Sprite::type() const
{
    // A sprite without texture is invalid and never drawn; it counts as 2D.
    return Image && Image->target() != GL_TEXTURE_2D ? ElementType::etSPRITE3D : ElementType::etSPRITE;
}

int Sprite::fileSize() const
{
    return 8 + (Image ? Image->fileSize() : 0);
}

void Sprite::write(OFile& out) const
{
    out.write(RecordTag);
    out.write(uint32_t(fileSize()));
    if (Image)
        Image->write(out);
}

void Sprite::read(IFile& in)
{
    Image = Shared<Texture>();
    const std::size_t start = in.position();
    const uint32_t tag = in.get<uint32_t>();
    const uint32_t size = in.get<uint32_t>();
    if (!in.good() || size < 12 || size > 8 + in.remaining()) {
        Invalid = true;
        return;
    }
    Texture* texture = nullptr;
    if (tag == kTextureRecord2D)
        texture = new Texture2D(in);
    else
        texture = new Texture3D(in);
    Image = Shared<Texture>(texture);
    // A texture record whose path does not fill it exactly is damaged. A
    // picture that cannot be loaded is not: the texture keeps its path, so the
    // sprite is saved again as it was read.
    Invalid = !in.good() || in.position() - start != size;
}

bool Sprite::load(const std::string& path)
{
    Image = Shared<Texture>();
    if (!path.empty())
        Image = TextureManager::instance().load(path, GL_CLAMP_TO_EDGE, GL_LINEAR);
    Invalid = !Image || Image->LoadError;
    return Invalid;
}

bool Sprite::animate(double time)
{
    Element::animate(time);
    return Image && Image->target() != GL_TEXTURE_2D && Image->depth() > 1;
}

void Sprite::bindTextures(const TRenderState&)
{
    if (Image)
        Atoms.add(Image.get());
}

} // namespace tam
