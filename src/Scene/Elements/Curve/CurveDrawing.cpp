// How a curve reaches the screen and the id buffers: its segments as line
// pairs in one vertex buffer, drawn once or instanced along an item tool.
#include "Scene/Elements/Curve/Curve.h"

#include "OpenGL/Shader.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/DrawUniforms.h"
#include "Scene/VertexBuffer.h"
#include "math/Matrix4.h"
#include "memory/ScratchLease.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstring>

namespace tam {

namespace {

// Bit 20 marks a curve pixel for the composite programs; bit 31 is set too.
constexpr uint32_t kCurveRenderFlags = 0x80100000u;

float renderFlags()
{
    float f;
    std::memcpy(&f, &kCurveRenderFlags, sizeof f);
    return f;
}

void sendIds(int a, int b, int c, int elementId)
{
    Shader::setUniform4i("ObjectItemsElement", a, b, c, elementId);
    Shader::setUniform1f("RenderFlags", renderFlags());
}

} // namespace

bool Curve::compile()
{
    if (Points.empty() || Segments.empty())
        return false;
    if (!buffersDirty())
        return true;
    // While a stroke runs the positions go up on every second frame only.
    if (Sculpting && SculptFrame++ % 2 == 0)
        return true;
    const std::size_t bytes = Segments.size() * 2 * sizeof(vec3);
    ScratchLease<ScratchPad0> lease(bytes);
    vec3* out = lease.as<vec3>();
    for (const CurveSegment& s : Segments) {
        *out++ = point(s.P0);
        *out++ = point(s.P1);
    }
    DrawCount = int(Segments.size() * 2);
    positionBuffer()->upload(lease.data(), int(bytes));
    setBuffersDirty(false);
    return true;
}

void Curve::render(const TRenderState&, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                   const Material*, float)
{
    const mat34 m = composeTransforms(fromElementMatrix(1.0f), world);
    const auto pmv = toFloatMatrix4(transformTimesMatrix4(m, WorldToScreen));
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, pmv.data());
    sendIds(objectId, drawNumber, item, elementId < 0 ? Id : elementId);
    gl->glDrawArrays(GL_LINES, 0, DrawCount);
}

void Curve::renderItems(const TRenderState&, const mat34& world, const mat34& itemA, bool twoItems, const mat34& itemB,
                        int objectId, int drawNumber, int item, int elementId, const Material*, float, int instances)
{
    const mat34 a = composeTransforms(fromElementMatrix(1.0f), itemA);
    const mat34 b = twoItems ? composeTransforms(a, itemB) : a;
    const auto pmv = toFloatMatrix4(transformTimesMatrix4(world, WorldToScreen));
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, pmv.data());
    float items[24];
    const auto fa = toFloat4x3(a), fb = toFloat4x3(b);
    std::memcpy(items, fa.data(), sizeof(float) * 12);
    std::memcpy(items + 12, fb.data(), sizeof(float) * 12);
    Shader::setUniformMatrix4x3fv("ItemMatrix", 2, false, items);
    sendIds(objectId, drawNumber, item, elementId < 0 ? Id : elementId);
    gl->glDrawArraysInstanced(GL_LINES, 0, DrawCount, instances);
}

} // namespace tam
