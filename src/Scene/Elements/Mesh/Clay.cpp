// The clay element: its GPU mirror of the mesh records, built by compile,
// read back into the records and released. Drawing, the brush passes and
// the strokes live in ClayDrawing.cpp, ClayBrush.cpp and ClayStroke.cpp.
#include "Scene/Elements/Mesh/Clay.h"

#include "util/Log.h"
#include "OpenGL/CurrentContext.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Shader.h"
#include "Scene/Elements/Mesh/ClayGL.h"
#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "Scene/Elements/Mesh/RecordTexels.h"
#include "OpenGL/Texture.h"
#include "io/FileStream.h"
#include "memory/ScratchLease.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tam {

namespace {

// Bits 28-31 of a vertex texel carry vertex flag bits 1 to 4.
uint32_t vertexFlagBits(uint32_t flags)
{
    // These four bits are free because texelCode fills only bits 0 to 27 for a valid record, so
    // the two can be joined with a plain OR.
    uint32_t bits = 0;
    if (flags & Mesh::vfSharp)
        bits |= 0x80000000u;
    if (flags & Mesh::vfAnchor)
        bits |= 0x40000000u;
    if (flags & Mesh::vfBorder)
        bits |= 0x20000000u;
    if (flags & Mesh::vfSpare)
        bits |= 0x10000000u;
    return bits;
}

// The four 16-bit channels of a colour, in order.
const uint16_t* channels(const wvec4& c)
{
    return &c.x;
}
uint16_t* channels(wvec4& c)
{
    return &c.x;
}

std::size_t texels(std::pair<int, int> size)
{
    return std::size_t(size.first) * std::size_t(size.second);
}

// Fills a staging array of w x h texels of `channels` values each: record i
// through fill(i, texel), the spare texels with filler.
template <class T, class Fill>
void stage(T* out, std::size_t records, std::size_t total, int channels, T filler, Fill fill)
{
    for (std::size_t i = 0; i < records; ++i)
        fill(i, out + i * std::size_t(channels));
    // The upload covers the whole rectangle, so texels past the last record need a defined value
    // too.
    std::fill(out + records * std::size_t(channels), out + total * std::size_t(channels), filler);
}

// Staging is sized by the texture, not by the record count: the texture must have room for all
// records, and the rest of the last rows is filler. The lease lasts until the upload has been
// issued.
template <class T, class Pad = ScratchPad0, class Fill>
void uploadStaged(Texture2D* t, std::size_t records, int channels, T filler, Fill fill)
{
    const std::size_t total = std::size_t(t->width()) * std::size_t(t->height());
    ScratchLease<Pad> lease(total * std::size_t(channels) * sizeof(T));
    stage(lease.template as<T>(), records, total, channels, filler, fill);
    t->compile(lease.data());
}

} // namespace

// Nearest filtering matters here: a texel is a record or an index, and a blend of two neighbours
// would mean nothing.
Texture2D* newRecordTexture(std::pair<int, int> size, GLenum internalFormat, GLenum format, GLenum type)
{
    return new Texture2D(size.first, size.second, internalFormat, format, type, GL_CLAMP_TO_EDGE, GL_NEAREST);
}

// The framebuffer holds the texture through the shared pointer; the raw pointer returned is only
// borrowed. That is why release clears such pointers without deleting them.
Texture2D* addRecordTarget(FBO* fbo, GLenum internalFormat, GLenum format, GLenum type)
{
    return fbo
        ->addTexture(Shared<Texture2D>(
            new Texture2D(fbo->Width, fbo->Height, internalFormat, format, type, GL_CLAMP_TO_EDGE, GL_NEAREST)))
        .get();
}

// Copies the whole texture, spare texels included, so out must have room for width times height
// texels in the given format and type. A pack alignment of 1 keeps the rows free of padding, which
// lets callers index the result by record number.
void readRecordTexture(Texture2D* t, GLenum format, GLenum type, void* out)
{
    TAM_ASSERT(t->enable());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glGetTexImage(GL_TEXTURE_2D, 0, format, type, out);
    t->disable();
}

Clay::Clay() : Mesh(AttributeLayout::None) { }

Clay::Clay(const Mesh& m) : Mesh(m)
{
    resetBuffers();
}

// Deleting GL objects needs a context, so the main one is entered, but only when there is
// something to delete. The test of fboV also covers targets that exist without a complete mirror.
Clay::~Clay()
{
    if (isCompiled() || fboV) {
        MainContextScope context;
        Clay::release();
    }
}

std::pair<int, int> Clay::textureSize(int n)
{
    return recordTextureSize(n);
}

// Packs the texel position of record i in a texture of width w: the column in bits 0 to 13, the
// row from bit 14 up. For i = 5000 and w = 4096 the column is 904 and the row 1, giving 904 +
// 16384 = 17288. A negative index becomes NoRecord.
uint32_t Clay::texelCode(int i, int w)
{
    if (i < 0)
        return NoRecord;
    return uint32_t(i % w) | (uint32_t(i / w) << 14);
}

// The records lag behind the textures while the clay is compiled, so they are refreshed before the
// copy. The copy is built from the records alone and gets its own mirror when it is compiled.
Clay* Clay::clone()
{
    readBack();
    auto* copy = new Clay(static_cast<const Mesh&>(*this));
    copy->copyPlacement(*this);
    return copy;
}

// Same read-back as in clone, but the result is a plain Mesh, which is told that its geometry
// changed.
Mesh* Clay::toMesh()
{
    readBack();
    auto* copy = new Mesh(static_cast<const Mesh&>(*this));
    copy->copyPlacement(*this);
    copy->geometryChanged();
    return copy;
}

void Clay::subdivide(bool smooth)
{
    // The new topology needs a new mirror, and building it needs the context
    // as much as the read-back does. Without one a compiled clay stays as it
    // is; one not compiled yet is built by its first draw.
    MainContextScope context;
    if (!readBack())
        return;
    Mesh::subdivide(smooth);
    // The old mirror is sized for the old record counts, and compile returns at once while one
    // exists, so it has to go first.
    release();
    if (mainContextIsCurrent())
        compile();
}

// Counts the spare texels as well; staging memory for a vertex texture must be sized with this and
// not with verts.size().
int Clay::vertexTexels() const
{
    return int(texels(textureSize(int(verts.size()))));
}

void Clay::refuse(const char* what, long long count)
{
    logLine(QString("The clay cannot be put on the graphics card: %1 (%2).").arg(what).arg(count), LogLevel::Warning);
}

// --- compile ---

bool Clay::compile()
{
    if (isCompiled())
        return true;
    if (verts.empty() || edges.empty() || faces.empty())
        return false;
    // A failed compile is not retried every frame: only a change of the
    // geometry, which marks the vertex buffers dirty, allows another try.
    if (CompileRefused && !buffersDirty())
        return false;
    bool ok;
    {
        DrawStateKeeper keep;
        ok = compileChecked();
    }
    CompileRefused = !ok;
    // Cleared after success and failure alike: together with CompileRefused this blocks another
    // try until a geometry change marks the buffers dirty again.
    setBuffersDirty(false);
    // A failure can come after some targets were created; release frees whatever is there.
    if (!ok)
        release();
    return ok;
}

// Checks both sides of each table against the smaller of MaxSide and the driver's limit, before
// anything is allocated. The first table that does not fit is the one reported.
bool Clay::fitsTextures()
{
    GLint maxSize = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int limit = std::min(MaxSide, int(maxSize));
    const std::pair<int, int> sizes[3] = {textureSize(int(verts.size())), textureSize(int(edges.size())),
                                          textureSize(int(faces.size()))};
    const char* what[3] = {"too many vertices", "too many half-edges", "too many faces"};
    const std::size_t counts[3] = {verts.size(), edges.size(), faces.size()};
    for (int i = 0; i < 3; ++i)
        if (sizes[i].first > limit || sizes[i].second > limit) {
            refuse(what[i], (long long)counts[i]);
            return false;
        }
    return true;
}

// Builds the mirror in dependency order: the targets first, then the records, whose codes need the
// target widths, then the corner buffer, and last the normals, which are computed from what was
// uploaded. False leaves the cleanup to compile.
bool Clay::compileChecked()
{
    if (!fitsTextures())
        return false;
    createTargets();
    uploadRecords();
    // Trying out the three targets changes the draw binding, so the current one is remembered and
    // put back, here and again after the normals. Zero stands for the default framebuffer, whose
    // GL name need not be 0.
    const GLuint drawn = boundDrawFBO;
    const bool targets = fboV->enableDraw() && fboE->enableDraw() && fboF->enableDraw();
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn ? drawn : defaultFramebuffer());
    boundDrawFBO = drawn;
    if (!targets || !uploadCorners())
        return false;
    computeFaceNormals();
    computeCornerNormals();
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn ? drawn : defaultFramebuffer());
    boundDrawFBO = drawn;
    BuffersBound = false;
    return true;
}

// Tables that are only uploaded are free-standing textures, which release must delete itself;
// those that are also drawn into are attached to the framebuffer of their record kind and share
// its size.
void Clay::createTargets()
{
    const auto sizeV = textureSize(int(verts.size()));
    const auto sizeE = textureSize(int(edges.size()));
    const auto sizeF = textureSize(int(faces.size()));
    fboV = new FBO(DepthStencil::dsNone, sizeV.first, sizeV.second);
    fboE = new FBO(DepthStencil::dsNone, sizeE.first, sizeE.second);
    fboF = new FBO(DepthStencil::dsNone, sizeF.first, sizeF.second);
    // Current, Alternate and Snapshot are indices into Positions, one for each of the three
    // textures added below.
    Current = 0;
    Alternate = 1;
    Snapshot = 2;
    VertsInfo = newRecordTexture(sizeV, GL_R32I, GL_RED_INTEGER, GL_INT);
    Positions.clear();
    for (int i = 0; i < 3; ++i)
        Positions.push_back(addRecordTarget(fboV, GL_RGB32F, GL_RGB, GL_FLOAT));
    Deformations = addRecordTarget(fboV, GL_RGB32F, GL_RGB, GL_FLOAT);
    EdgesVE = newRecordTexture(sizeE, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT);
    EdgesHFE = newRecordTexture(sizeE, GL_RGB32I, GL_RGB_INTEGER, GL_INT);
    EdgesNormal = addRecordTarget(fboE, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    // With any other layout these two pointers stay null, and readBack relies on that to skip the
    // colours.
    if (AttributeKind == AttributeLayout::Materials) {
        EdgesColorLight = addRecordTarget(fboE, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT);
        EdgesMetalRough = addRecordTarget(fboE, GL_RG16I, GL_RG_INTEGER, GL_SHORT);
    }
    FacesE = newRecordTexture(sizeF, GL_RGB32I, GL_RGB_INTEGER, GL_INT);
    FacesN = addRecordTarget(fboF, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
}

// Each reference is coded with the width of the table it points into, not of the table it is
// stored in: a vertex's half-edge with wE, a half-edge's vertices with wV, its face with wF.
// Mixing them up would address the wrong texel.
void Clay::uploadRecords()
{
    const int wV = fboV->Width, wE = fboE->Width, wF = fboF->Width;
    const auto sharpOf = [&](const Edge& h) { return h.isSharpOrBorder() ? SharpBit : 0u; };
    uploadStaged<int32_t>(VertsInfo, verts.size(), 1, -1, [&](std::size_t i, int32_t* t) {
        const Vertex& v = verts[i];
        t[0] = int32_t(texelCode(v.e, wE) | vertexFlagBits(v.flags));
    });
    {
        // Staged once and uploaded three times, so all position textures start from the same
        // shape, whichever index is read first.
        const std::size_t total = std::size_t(vertexTexels());
        ScratchLease<ScratchPad0> lease(total * sizeof(vec3));
        stage(lease.as<float>(), verts.size(), total, 3, 0.0f, [&](std::size_t i, float* t) {
            t[0] = verts[i].position.x;
            t[1] = verts[i].position.y;
            t[2] = verts[i].position.z;
        });
        for (Texture2D* p : Positions)
            p->compile(lease.data());
    }
    uploadStaged<int32_t>(EdgesVE, edges.size(), 4, -1, [&](std::size_t i, int32_t* t) {
        const Edge& h = edges[i];
        const uint32_t s = sharpOf(h);
        // The sharp bit goes with both vertex codes here and with the twin and face codes in
        // EdgesHFE; the other links are stored without it.
        t[0] = int32_t(s | texelCode(h.v0, wV));
        t[1] = int32_t(s | texelCode(h.v1, wV));
        t[2] = int32_t(texelCode(h.prev, wE));
        t[3] = int32_t(texelCode(h.next, wE));
    });
    uploadStaged<int32_t>(EdgesHFE, edges.size(), 3, -1, [&](std::size_t i, int32_t* t) {
        const Edge& h = edges[i];
        const uint32_t s = sharpOf(h);
        t[0] = int32_t(s | texelCode(h.twin, wE));
        t[1] = int32_t(s | texelCode(h.face, wF));
        // normalGroupEdge is asked only for a half-edge whose end vertex is in range; otherwise
        // the texel says NoRecord.
        t[2] = int32_t(texelCode(h.v1 >= 0 && h.v1 < int(verts.size()) ? normalGroupEdge(int(i)) : -1, wE));
    });
    // The fill indexes cornerMaterials by half-edge, so it needs exactly one entry for each.
    if (AttributeKind == AttributeLayout::Materials && cornerMaterials.size() == edges.size()) {
        uploadStaged<int32_t>(EdgesColorLight, edges.size(), 4, 0, [&](std::size_t i, int32_t* t) {
            const CornerMaterial& c = cornerMaterials[i];
            const uint16_t* colour = channels(c.Color);
            const uint16_t* light = channels(c.Light);
            // Two 16-bit channels share one texel channel, colour in the upper half and light in
            // the lower: 0x1234 and 0xABCD become 0x1234ABCD. readBack undoes this and must change
            // along with it.
            for (int k = 0; k < 4; ++k)
                t[k] = int32_t((uint32_t(colour[k]) << 16) | uint32_t(light[k]));
        });
        uploadStaged<int16_t, ScratchPad1>(EdgesMetalRough, edges.size(), 2, 0, [&](std::size_t i, int16_t* t) {
            t[0] = cornerMaterials[i].Rough;
            t[1] = cornerMaterials[i].Metal;
        });
    }
    uploadStaged<int32_t>(FacesE, faces.size(), 3, -1, [&](std::size_t i, int32_t* t) {
        const Face& f = faces[i];
        // Only the half-edge is a texel code; component and patch are plain numbers.
        t[0] = int32_t(texelCode(f.edge, wE));
        t[1] = f.component;
        t[2] = f.patch;
    });
}

// Writes the triangle corners as pairs of codes, vertex then half-edge. A first pass counts them
// to size the memory, a second fills it. False means nothing can be drawn or the buffer could not
// be made.
bool Clay::uploadCorners()
{
    const int wV = fboV->Width, wE = fboE->Width;
    std::size_t corners = 0;
    // A face of n corners gives n - 2 triangles, so a quad adds 6 corners and a face with fewer
    // than three adds none. The fill below must skip the same faces, since its writes are not
    // checked against the size.
    for (const Face& f : faces)
        if (f.alive() && f.edge >= 0)
            corners += 3 * std::size_t(std::max(faceSize(f) - 2, 0));
    // DrawCount is an int, hence the upper limit.
    if (corners == 0 || corners > std::size_t(INT32_MAX)) {
        refuse("no triangles to draw, or too many", (long long)corners);
        return false;
    }
    ScratchLease<ScratchPad0> lease(corners * 2 * sizeof(int32_t));
    int32_t* out = lease.as<int32_t>();
    const auto corner = [&](int v, int h) {
        *out++ = int32_t(texelCode(v, wV));
        *out++ = int32_t(texelCode(h, wE));
    };
    // The triangles a plain mesh of this shape draws: a fan from the start
    // of the first half-edge, or, for a face with a reflex corner, the fill
    // of its outline, which the fan would overreach.
    std::vector<int> triangles;
    for (const Face& f : faces) {
        if (!f.alive() || f.edge < 0)
            continue;
        const int n = faceSize(f);
        if (n < 3)
            continue;
        faceTriangleCorners(*this, f.edge, edges[f.edge].prev, n, triangles);
        // A corner belongs to the half-edge that ends at its vertex, so v1 is paired with h
        // itself.
        for (int h : triangles)
            corner(edges[h].v1, h);
    }
    DrawCount = int(corners);
    // Errors left by earlier calls are drained first, so that the check at the end speaks only of
    // this buffer.
    while (gl->glGetError() != GL_NO_ERROR) { }
    gl->glGenBuffers(1, &CornerBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, CornerBuffer);
    // GL takes its own copy of the data, so the staging memory may be given back on return.
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners * 2 * sizeof(int32_t)), lease.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return gl->glGetError() == GL_NO_ERROR;
}

// --- release and read-back ---

void Clay::release()
{
    delete fboF;
    delete FacesE;
    delete fboE;
    delete EdgesHFE;
    delete EdgesVE;
    delete fboV;
    delete VertsInfo;
    fboF = fboE = fboV = nullptr;
    FacesE = EdgesHFE = EdgesVE = VertsInfo = nullptr;
    FacesN = EdgesNormal = EdgesColorLight = EdgesMetalRough = Deformations = nullptr;
    Positions.clear();
    // The buffer name is passed to GL only while a context is current, but it is forgotten in
    // either case.
    if (CornerBuffer != 0 && hasCurrentGLContext())
        gl->glDeleteBuffers(1, &CornerBuffer);
    CornerBuffer = 0;
    BuffersBound = false;
    Current = 0;
    Alternate = 1;
    Snapshot = 2;
    StampStroke = false;
}

void Clay::readPositions(int index, void* out)
{
    readRecordTexture(Positions[std::size_t(index)], GL_RGB, GL_FLOAT, out);
}

// Brings the records up to date with the textures. True means that the records can be used, which
// includes a clay that is not compiled; false means that no context was available and the records
// were left alone.
bool Clay::readBack()
{
    if (!isCompiled())
        return true;
    MainContextScope context;
    // Without a context the read would leave the staging memory as it was
    // and copy whatever it held into the positions.
    if (!mainContextIsCurrent()) {
        logLine("The clay's sculpted shape cannot be read from the graphics card: no OpenGL context. The clay is "
                "left as it was. ",
                LogLevel::Warning);
        return false;
    }
    {
        // This scope ends the lease before the colours below take the same scratch pad.
        ScratchLease<ScratchPad0> lease(std::size_t(vertexTexels()) * sizeof(vec3));
        // Current names the position texture that holds the present shape; the other two are not
        // read.
        readPositions(Current, lease.data());
        const float* p = lease.as<float>();
        for (std::size_t i = 0; i < verts.size(); ++i)
            verts[i].position = vec3(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    }
    if (AttributeKind != AttributeLayout::Materials || !EdgesColorLight || cornerMaterials.size() != edges.size())
        return true;
    const std::size_t n = texels(textureSize(int(edges.size())));
    ScratchLease<ScratchPad0> colours(n * 4 * sizeof(int32_t));
    // Both leases are held at once, so the second array lives on the other pad.
    ScratchLease<ScratchPad1> pairs(n * 2 * sizeof(int16_t));
    readRecordTexture(EdgesColorLight, GL_RGBA_INTEGER, GL_INT, colours.data());
    readRecordTexture(EdgesMetalRough, GL_RG_INTEGER, GL_SHORT, pairs.data());
    // Read as unsigned, so the shift below brings in zeros and a colour of 0x8000 or more comes
    // back unchanged.
    const uint32_t* c = colours.as<uint32_t>();
    const int16_t* m = pairs.as<int16_t>();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        CornerMaterial& corner = cornerMaterials[i];
        uint16_t* colour = channels(corner.Color);
        uint16_t* light = channels(corner.Light);
        for (int k = 0; k < 4; ++k) {
            colour[k] = uint16_t(c[4 * i + std::size_t(k)] >> 16);
            light[k] = uint16_t(c[4 * i + std::size_t(k)] & 0xffffu);
        }
        // Rough comes first and Metal second, in the order uploadRecords stored them.
        corner.Rough = m[2 * i];
        corner.Metal = m[2 * i + 1];
    }
    return true;
}

void Clay::readBackForWriting() const
{
    // While compiled the textures hold the sculpted shape: the records are
    // brought up to date before they are written.
    const_cast<Clay*>(this)->readBack();
}

// The base class writes the refreshed records; the clay adds only its own tag.
void Clay::write(OFile& out) const
{
    readBackForWriting();
    writeWithTag(out, RecordTag);
}

} // namespace tam
