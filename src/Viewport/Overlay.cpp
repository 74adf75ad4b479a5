/*
 * Draws circles, segments and points as unit shapes. The general calls build a 12-number
 * transform, nine linear values and then the origin, put it in front of pmv and pass the product
 * to the unit calls. Those enable their program before setting uniforms, which go to the current
 * program.
 */
#include "Viewport/Overlay.h"

#include "util/Assert.h"
#include "OpenGL/ShaderManager.h"
#include "math/Matrix4.h"
#include "math/Rotation.h"
#include "math/Vector3.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>

namespace tam {

namespace {

void setColor(const uint8_t rgba[4])
{
    Shader::setUniform4f("color", rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
}

} // namespace

void drawUnitCircle(const float matrix[16], const uint8_t rgba[4], int segments, bool points)
{
    TAM_ASSERT(ShaderManager::instance().ShaderDrawCircle->enable());
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, matrix);
    setColor(rgba);
    // 48 segments step by 7.5 degrees. Zero segments divide to infinity, but then nothing is
    // drawn.
    Shader::setUniform1f("delta_angle", float(2.0 * kPi / double(segments)));
    if (segments > 0)
        gl->glDrawArrays(points ? GL_POINTS : GL_LINE_LOOP, 0, segments);
}

void drawCircle(float radius, const vec3& normal, const vec3& center, const float pmv[16], const uint8_t rgba[4],
                int segments, bool points)
{
    Matrix3<double> frame;
    dvec3 n(normal);
    frameFromNormal(frame, n);
    float t[12];
    for (int i = 0; i < 9; ++i)
        t[i] = float(frame.m[i] * double(radius));
    t[9] = center.x;
    t[10] = center.y;
    t[11] = center.z;
    const auto m = transformTimesMatrix4(t, pmv);
    drawUnitCircle(m.data(), rgba, segments, points);
}

void drawUnitSegment(const float matrix[16], const uint8_t rgba[4])
{
    TAM_ASSERT(ShaderManager::instance().ShaderDrawSegment->enable());
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, matrix);
    setColor(rgba);
    gl->glDrawArrays(GL_LINES, 0, 2);
}

void drawSegment(const vec3& from, const vec3& to, const float pmv[16], const uint8_t rgba[4])
{
    Matrix3<float> r;
    // Turns and stretches the x axis onto to - from, so the unit segment's tip lands on to once
    // from is the origin.
    scaledRotationBetween(r, vec3(1, 0, 0), to - from);
    float t[12];
    for (int i = 0; i < 9; ++i)
        t[i] = r.m[i];
    t[9] = from.x;
    t[10] = from.y;
    t[11] = from.z;
    const auto m = transformTimesMatrix4(t, pmv);
    drawUnitSegment(m.data(), rgba);
}

void drawUnitPoint(const float matrix[16], const uint8_t rgba[4], float size)
{
    TAM_ASSERT(ShaderManager::instance().ShaderPoint->enable());
    // Reads the translation alone and ignores w, so a perspective position must be divided by w
    // beforehand, as Hints::point does.
    Shader::setUniform3f("Position", matrix[12], matrix[13], matrix[14]);
    Shader::setUniform1f("size", size);
    setColor(rgba);
    // A size set by the vertex program counts only while this is on; switching it off afterwards
    // keeps other point draws at the fixed size.
    gl->glEnable(GL_PROGRAM_POINT_SIZE);
    gl->glDrawArrays(GL_POINTS, 0, 1);
    gl->glDisable(GL_PROGRAM_POINT_SIZE);
}

void drawPoint(const float pmv[16], const vec3& position, const uint8_t rgba[4], float size)
{
    const float t[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, position.x, position.y, position.z};
    const auto m = transformTimesMatrix4(t, pmv);
    drawUnitPoint(m.data(), rgba, size);
}

} // namespace tam
