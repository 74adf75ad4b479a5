// How the vertex-buffer elements draw themselves: the attribute arrays of
// each pass, the program of each pass, and the per-draw uniforms.
#include "Scene/ElementDrawing.h"

#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/DrawUniforms.h"
#include "Scene/Element.h"
#include "Scene/PositionFetch.h"
#include "Scene/VertexBuffer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_3_3_Core>

#include <cstring>

namespace tam {

namespace drawing {

namespace {

// Reinterprets the 32 bits as they are instead of converting the number: flags 1 become the
// smallest denormal, not 1.0f. The copy goes through memcpy because reading a uint32_t through a
// float pointer would break the aliasing rules.
float bitsAsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// w is used twice: joined with WorldToScreen for positions and with WorldToScreenRotation for
// normals. mirror must be the sign that mirrorSign gave for this draw, since both the back-face
// flags and the normals are built with it.
void sendPlacement(const TRenderState& state, const mat34& w, double mirror, int objectId, int drawNumber, int item,
                   int elementId, const Material& material)
{
    Shader::setUniform4i("ObjectItemsElement", objectId, drawNumber, item, elementId);
    const auto pmv = toFloatMatrix4(transformTimesMatrix4(w, WorldToScreen));
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, pmv.data());
    const uint32_t flags = renderFlagsOf(material.Flags);
    // This is the one case where RenderFlags is a vec2. The current program must declare it with
    // that size, so this test has to agree with the choice of the Back programs in renderShader
    // and renderSnakeShader for the plain pass.
    if (state.twoSided && state.backface) {
        const auto pair = backFaceFlags(flags, state.mirrored, mirror < 0.0);
        const float v[2] = {bitsAsFloat(pair[0]), bitsAsFloat(pair[1])};
        Shader::setUniform2fv("RenderFlags", 1, v);
    } else {
        Shader::setUniform1f("RenderFlags", bitsAsFloat(flags));
    }
    // During a stroke MeshVBO feeds positions in place of normals, so a normal matrix would have
    // nothing meaningful to act on and its computation is saved.
    if (!Rendering::instance().Sculpting) {
        const auto n = toFloat3x3(normalMatrix(w, WorldToScreenRotation, double(MirrorSign), mirror));
        Shader::setUniformMatrix3fv("NormalMatrix", 1, false, n.data());
    }
}

// b must already include a, as sendItemsPlacement builds it. itemB is passed separately because
// its own determinant decides the sign of the second normal matrix.
void sendItemMatrices(const mat34& a, bool twoItems, const mat34& b, const mat34& itemB, bool sculpting)
{
    // Two 4x3 matrices of 12 floats lie back to back, a at 0 and b at 12, because one call uploads
    // the whole uniform array. Both slots are filled even for one item; sendItemsPlacement then
    // passes b equal to a.
    float items[24];
    const auto fa = toFloat4x3(a), fb = toFloat4x3(b);
    std::memcpy(items, fa.data(), sizeof(float) * 12);
    std::memcpy(items + 12, fb.data(), sizeof(float) * 12);
    Shader::setUniformMatrix4x3fv("ItemMatrix", 2, false, items);
    if (sculpting)
        return;
    const Matrix3<double> na = itemNormalMatrix(a);
    Matrix3<double> nb = na;
    // The draw's single mirror sign is computed from a and world, so a reflection in itemB is not
    // in it and is added here. An itemB that flips x alone has determinant -1, giving s = -1 and
    // negated normals for the second slot; with one item nb stays equal to na.
    if (twoItems) {
        // (The two-sided stroke case never gets here: no normals then.)
        const double s = determinant3x3(itemB) < 0.0 ? -1.0 : 1.0;
        nb = itemNormalMatrix(b);
        for (double& v : nb.m)
            v *= s;
    }
    float normals[18];
    const auto fna = toFloat3x3(na), fnb = toFloat3x3(nb);
    std::memcpy(normals, fna.data(), sizeof(float) * 9);
    std::memcpy(normals + 9, fnb.data(), sizeof(float) * 9);
    Shader::setUniformMatrix3fv("ItemNormalMatrix", 2, false, normals);
}

// The return leaves the three uniforms as they were, so a program used in the plain or colour pass
// must not depend on them.
void sendMaterial(const TRenderState& state, const Material& material)
{
    if (state.type == rtPLAIN || state.type == rtCOLOR)
        return;
    const auto color = objectColor(material);
    const auto light = objectLight(material);
    Shader::setUniform4f("ObjectColor", color[0], color[1], color[2], color[3]);
    Shader::setUniform4f("ObjectLight", light[0], light[1], light[2], light[3]);
    const ivec4 m = material.objectMaterial(2);
    Shader::setUniform2i("ObjectMaterial", m.x, m.y);
}

// on_ starts at -1, which equals neither 0 nor 1, so the first call always reaches OpenGL whatever
// the context's state was. After that the cache holds only as long as GL_CULL_FACE is switched
// through this same object.
void FaceCulling::set(bool on)
{
    if (on_ == int(on))
        return;
    if (on)
        gl->glEnable(GL_CULL_FACE);
    else
        gl->glDisable(GL_CULL_FACE);
    on_ = int(on);
}

// The default is a function-local static, so the returned reference stays valid after the call.
// With a non-null m it refers to the caller's object and lives only as long as that does.
const Material& materialOrDefault(const Material* m)
{
    static const Material plain;
    return m ? *m : plain;
}

// local is applied before world, and the mirror sign is taken from the combined matrix, so a
// reflection in either one counts and two of them cancel. The caller passes the result on to the
// face culling.
double sendSinglePlacement(const TRenderState& state, const mat34& local, const mat34& world, int objectId,
                           int drawNumber, int item, int elementId, const Material& material)
{
    const mat34 w = composeTransforms(local, world);
    const double mirror = mirrorSign(w, Rendering::instance().Sculpting != 0, state.twoSided);
    sendPlacement(state, w, mirror, objectId, drawNumber, item, elementId, material);
    return mirror;
}

double sendItemsPlacement(const TRenderState& state, const mat34& local, const mat34& world, const mat34& itemA,
                          bool twoItems, const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                          const Material& material)
{
    const bool sculpting = Rendering::instance().Sculpting != 0;
    // The order of composition matters: local, then itemA, then itemB. b starts from a, not from
    // local, so itemB acts on geometry that itemA has already placed.
    const mat34 a = composeTransforms(local, itemA);
    const mat34 b = twoItems ? composeTransforms(a, itemB) : a;
    // world is joined in for the sign only. Left out, a mirrored itemA would turn the triangles
    // over while the culling still took them as unmirrored.
    const double mirror = mirrorSign(composeTransforms(a, world), sculpting, state.twoSided);
    // The model matrix is world alone: the item matrices are applied, and
    // the bending done, by the vertex program.
    sendPlacement(state, world, mirror, objectId, drawNumber, item, elementId, material);
    sendItemMatrices(a, twoItems, b, itemB, sculpting);
    return mirror;
}

// Must be called before the draw, with end() after it. The glCullFace side is sent anew for each
// one-sided draw; just the enable switch is cached.
void FaceCulling::begin(const TRenderState& state, bool mirrored, bool frontIsClockwise)
{
    if (state.twoSided) {
        set(false);
        return;
    }
    set(true);
    // Each of the three flags reverses the winding once, so they combine as an exclusive or. With
    // state.mirrored false, mirrored true and counter-clockwise geometry, (false != true) != false
    // is true and front faces are culled; with frontIsClockwise also true the result is false and
    // back faces are culled.
    const bool cullFront = (state.mirrored != mirrored) != frontIsClockwise;
    gl->glCullFace(cullFront ? GL_FRONT : GL_BACK);
}

// Leaves culling disabled between draws, so drawing code that does not call begin() gets both
// sides of its triangles.
void FaceCulling::end()
{
    set(false);
}

} // namespace drawing

namespace {

// One object for the draws of all elements in this file, so that its cached state carries over
// from one element to the next.
drawing::FaceCulling elementCulling;

// Where the mesh programs read the record of each array vertex (MeshPosition).
constexpr GLuint kCornerRecordLocation = 6;

// Enables location loc reading buffer b. A buffer that was never filled has
// no GL name; its array stays disabled and the program sees the attribute's
// default value.
void attribute(GLuint loc, const VertexBuffer* b, GLint components, GLenum type, bool normalized, bool integer)
{
    if (!b || !b->Id)
        return;
    // glVertexAttribPointer and its integer form record whichever buffer is bound to
    // GL_ARRAY_BUFFER at the time of the call, so the bind has to come first. Stride 0 means
    // tightly packed entries.
    gl->glBindBuffer(GL_ARRAY_BUFFER, b->Id);
    gl->glEnableVertexAttribArray(loc);
    // The integer form hands the values to the program as integers, which ids and material indices
    // need; the other form converts them to float, scaled to 0..1 for unsigned bytes when
    // normalized is set.
    if (integer)
        gl->glVertexAttribIPointer(loc, components, type, 0, nullptr);
    else
        gl->glVertexAttribPointer(loc, components, type, normalized ? GL_TRUE : GL_FALSE, 0, nullptr);
}

} // namespace

// --- ElementVBO ---

void ElementVBO::render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item,
                        int elementId, const Material* material, float)
{
    const Material& m = drawing::materialOrDefault(material);
    // A negative elementId stands for the element's own Id. The returned sign has to reach the
    // culling below: culling by any other sign would drop the visible side of a mirrored element.
    const double mirror = drawing::sendSinglePlacement(state, fromElementMatrix(1.0f), world, objectId, drawNumber,
                                                       item, elementId < 0 ? Id : elementId, m);
    drawing::sendMaterial(state, m);
    elementCulling.begin(state, mirror < 0.0);
    gl->glDrawArrays(GL_TRIANGLES, 0, DrawCount);
    elementCulling.end();
}

void ElementVBO::renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                             const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                             const Material* material, float, int instances)
{
    const Material& m = drawing::materialOrDefault(material);
    const double mirror = drawing::sendItemsPlacement(state, fromElementMatrix(1.0f), world, itemA, twoItems, itemB,
                                                      objectId, drawNumber, item, elementId < 0 ? Id : elementId, m);
    drawing::sendMaterial(state, m);
    // One culling side serves all instances of the call, chosen from the sign of local, itemA and
    // world.
    elementCulling.begin(state, mirror < 0.0);
    gl->glDrawArraysInstanced(GL_TRIANGLES, 0, DrawCount, instances);
    elementCulling.end();
}

// --- MeshVBO ---

bool MeshVBO::bindBuffers(const TRenderState& state)
{
    // Comes before any array is set, because attribute() silently skips a buffer that has no GL
    // name yet.
    if (!compile())
        return false;
    // The arrays depend on the pass, on the attribute layout and on whether a stroke runs, but
    // none of these is compared here. BuffersBound must therefore be cleared before a bind that
    // needs different arrays.
    if (BuffersBound)
        return true;
    const bool corners = AttributeKind == AttributeLayout::Materials;
    // While a stroke runs the normals are stale and unused; the array reads
    // the position buffer instead, which is long enough for it (12 bytes a
    // vertex against 6).
    const VertexBuffer* normals = Rendering::instance().Sculpting ? positionBuffer() : normalBuffer();
    const auto positions = [&] { attribute(0, positionBuffer(), 3, GL_FLOAT, false, false); };
    // Takes three consecutive locations from first: materials as integer pairs, then colour and
    // light as bytes scaled to 0..1. The paint pass starts them at 1, the PBR and transparent
    // passes at 2.
    const auto cornerArrays = [&](GLuint first) {
        attribute(first, materialBuffer(), 2, GL_SHORT, false, true);
        attribute(first + 1, colorBuffer(), 4, GL_UNSIGNED_BYTE, true, false);
        attribute(first + 2, lightBuffer(), 4, GL_UNSIGNED_BYTE, true, false);
    };
    int count = 0;
    switch (state.type) {
    case rtPBR:
    case rtTRANSPARENT:
        positions();
        attribute(1, componentPatchFaceBuffer(), 3, GL_INT, false, true);
        if (corners)
            cornerArrays(2);
        // Normals follow the last array in use: with corner arrays at 2, 3 and 4 they go to 5 and
        // the count is 6, otherwise they go to 2 and the count is 3. renderShader picks its PBR
        // program by the same AttributeKind, so the two must change together.
        attribute(corners ? 5 : 2, normals, 3, GL_HALF_FLOAT, false, false);
        count = corners ? 6 : 3;
        break;
    case rtPAINT:
    case rtPAINT_ALT:
        positions();
        if (corners) {
            cornerArrays(1);
        } else {
            // No corner records: the paint program reads these constants
            // (a material outside the corner range means "the object's").
            // (The core function table leaves the constant setters out.)
            QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
            f->glVertexAttribI4i(1, -32768, -32768, 0, 0);
            f->glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
            f->glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        count = corners ? 4 : 1;
        break;
    case rtPLAIN:
        positions();
        attribute(1, componentPatchFaceBuffer(), 3, GL_INT, false, true);
        attribute(2, normals, 3, GL_HALF_FLOAT, false, false);
        count = 3;
        break;
    case rtCOLOR:
        positions();
        // Without corner records there are no colours to read, and the position buffer just keeps
        // the array backed: 4 bytes are read per vertex where it holds 12.
        attribute(1, corners ? colorBuffer() : positionBuffer(), 4, GL_UNSIGNED_BYTE, true, false);
        count = 2;
        break;
    case rtDEPTH:
        positions();
        count = 1;
        break;
    default:
        break;
    }
    // The count is the highest location plus one, not the number of arrays: a depth pass with
    // Fetch uses locations 0 and 6 and records 7. An unknown pass has count 0 and gets no corner
    // records.
    if (Fetch && count > 0) {
        attribute(kCornerRecordLocation, &Fetch->corners, 1, GL_INT, false, true);
        count = kCornerRecordLocation + 1;
    }
    BoundAttributes = count;
    // The arrays keep the buffers recorded for them, so clearing this binding does not undo the
    // setup.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    BuffersBound = true;
    return true;
}

void MeshVBO::render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item,
                     int elementId, const Material* material, float time)
{
    // The scope must stay alive until the base class has issued its draw, so it is a named local
    // and not a temporary.
    const FetchScope scope(Fetch.get());
    ElementVBO::render(state, world, objectId, drawNumber, item, elementId, material, time);
}

void MeshVBO::renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                          const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                          const Material* material, float time, int instances)
{
    const FetchScope scope(Fetch.get());
    ElementVBO::renderItems(state, world, itemA, twoItems, itemB, objectId, drawNumber, item, elementId, material, time,
                            instances);
}

Shader* MeshVBO::renderShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    switch (state.type) {
    case rtPBR:
    case rtTRANSPARENT:
        return AttributeKind == AttributeLayout::Materials ? s.ShaderMeshRenderMeshPBR : s.ShaderMeshRenderPBR;
    case rtPAINT:
    case rtPAINT_ALT:
        // One paint program serves both attribute layouts, because bindBuffers supplies constants
        // where the corner arrays are absent.
        return s.ShaderMeshRenderPaint;
    case rtPLAIN:
        // Tested before the two-sided case, so a stroke gets the fast program on back faces as
        // well; normals are stale at that time.
        if (Rendering::instance().Sculpting)
            return s.ShaderMeshRenderFast;
        return state.twoSided && state.backface ? s.ShaderMeshRenderBack : s.ShaderMeshRender;
    case rtCOLOR:
        return s.ShaderMeshColor;
    case rtDEPTH:
        return s.ShaderMeshDepthPeel;
    default:
        return nullptr;
    }
}

// The paint, colour and depth passes have no program here and yield null, although renderShader
// has one for each; a caller must be ready for that.
Shader* MeshVBO::renderSnakeShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    switch (state.type) {
    case rtPBR:
    case rtTRANSPARENT:
        return AttributeKind == AttributeLayout::Materials ? s.ShaderMeshSnakeRenderMeshPBR
                                                           : s.ShaderMeshSnakeRenderPBR;
    case rtPLAIN:
        if (Rendering::instance().Sculpting)
            return s.ShaderMeshSnakeRenderFast;
        return state.twoSided && state.backface ? s.ShaderMeshSnakeRenderBack : s.ShaderMeshSnakeRender;
    default:
        return nullptr;
    }
}

// --- CurveVBO ---

bool CurveVBO::bindBuffers(const TRenderState&)
{
    if (!compile())
        return false;
    // The pass does not matter here, unlike in MeshVBO: a curve binds its positions at location 0
    // and nothing else, so one setup serves all passes.
    if (!BuffersBound) {
        BoundAttributes = 1;
        attribute(0, positionBuffer(), 3, GL_FLOAT, false, false);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        BuffersBound = true;
    }
    return true;
}

Shader* CurveVBO::renderShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    // Any pass other than the plain one gets the PBR program, so an unhandled pass does not show
    // up as null as it does for meshes.
    return state.type == rtPLAIN ? s.ShaderCurveRender : s.ShaderCurveRenderPBR;
}

Shader* CurveVBO::renderSnakeShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    return state.type == rtPLAIN ? s.ShaderCurveSnakeRender : s.ShaderCurveSnakeRenderPBR;
}

// Draws on its own path instead of through render(): a plain state, one flat colour and no
// material, flags or ids. The projection is WorldToScreenOffset, not the WorldToScreen that
// sendPlacement uses.
void CurveVBO::drawEditCurve(const mat34& parent, const uint8_t rgba[4])
{
    refresh();
    const TRenderState state(rtPLAIN);
    // Nothing may be sent before this succeeds, and renderEnd is called only for a begin that did.
    if (!renderBegin(state))
        return;
    const mat34 w = composeTransforms(fromElementMatrix(1.0f), parent);
    const auto pmv = toFloatMatrix4(transformTimesMatrix4(w, WorldToScreenOffset));
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, pmv.data());
    // Bytes are scaled to 0..1, so 51 becomes 0.2 and 255 becomes 1.
    Shader::setUniform4f("Color", float(rgba[0]) / 255.0f, float(rgba[1]) / 255.0f, float(rgba[2]) / 255.0f,
                         float(rgba[3]) / 255.0f);
    gl->glDrawArrays(GL_LINES, 0, DrawCount);
    renderEnd(state);
}

} // namespace tam
