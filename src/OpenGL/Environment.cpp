#include "OpenGL/Environment.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"
#include "math/Vector3.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace tam {

namespace {

// Face rotations in cube-map order (+X, -X, +Y, -Y, +Z, -Z): the quad point
// p = (x, y, -1) of a face goes to the direction that the cube map samples
// for that face pixel. Column-major, as GLSL takes them.
void faceRotation(int face, float out[9])
{
    // rows[r] = row r of the 3 x 3 matrix M with direction = M p.
    static const float rows[6][9] = {
        {0, 0, -1, 0, -1, 0, -1, 0, 0}, // +X: (1, -y, -x)
        {0, 0, 1, 0, -1, 0, 1, 0, 0},   // -X: (-1, -y, x)
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   // +Y: (x, 1, y)
        {1, 0, 0, 0, 0, 1, 0, -1, 0},   // -Y: (x, -1, -y)
        {1, 0, 0, 0, -1, 0, 0, 0, -1},  // +Z: (x, -y, 1)
        {-1, 0, 0, 0, -1, 0, 0, 0, 1},  // -Z: (-x, -y, -1)
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[c * 3 + r] = rows[face][r * 3 + c];
}

void rotate(const float m[9], const float v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

// A 90 degree perspective with near 0.1 and far 2; the quad at z = -1 fills the face.
const float kFaceProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -21.0f / 19.0f, -1, 0, 0, -4.0f / 19.0f, 0};

void drawFaces(TextureCube& target, TextureCube& source, int size, const std::vector<float>* samples)
{
    for (int f = 0; f < 6; ++f) {
        const GLenum face = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f);
        gl->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, face, target.id(), 0);
        float rotation[9];
        faceRotation(f, rotation);
        Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, kFaceProjection);
        Shader::setUniformMatrix3fv("Rotation", 1, false, rotation);
        Shader::setUniform1i("box", source.enableUnit());
        if (samples)
            Shader::setUniform3fv("samples", 7, samples->data() + 21 * f);
        gl->glViewport(0, 0, size, size);
        drawQuad();
    }
    gl->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// The filter's sample directions for faces of size s: per face the centre
// and a ring of six one texel out, 21 floats a face.
void ringSamples(int s, std::vector<float>& samples)
{
    const double d = 1.0 / s;
    float ring[7][3] = {{0, 0, -1}};
    for (int k = 0; k < 6; ++k) {
        const double angle = k * kPi / 3.0;
        const double x = d * std::cos(angle), y = d * std::sin(angle);
        const double length = std::sqrt(x * x + y * y + 1.0);
        ring[k + 1][0] = float(x / length);
        ring[k + 1][1] = float(y / length);
        ring[k + 1][2] = float(-1.0 / length);
    }
    for (int f = 0; f < 6; ++f) {
        float rotation[9];
        faceRotation(f, rotation);
        for (int i = 0; i < 7; ++i)
            rotate(rotation, ring[i], &samples[21 * size_t(f) + 3 * size_t(i)]);
    }
}

} // namespace

Environment::Environment(const std::string& path_, int size, int levels)
    : TextureCube(size, GL_RGB32F, GL_RGB, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_LINEAR)
{
    Levels = levels;
    path = path_;
}

Environment::~Environment()
{
    Environment::release();
}

bool Environment::load(const std::string& path_)
{
    path = path_;
    Compiled = false;
    return true;
}

void Environment::release()
{
    if (!LoadError && Compiled)
        Compiled = false;
}

int Environment::filterPasses(int level)
{
    switch (level) {
    case 1:
        return 6;
    case 2:
        return 12;
    case 3:
        return 24;
    case 4:
        return 32;
    case 5:
        return 45;
    default:
        return -1;
    }
}

bool Environment::compile()
{
    if (LoadError)
        return false;
    if (Compiled)
        return true;
    TAM_ASSERT(TextureCube::compile());
    generateMipmaps(Levels);

    const int S = width();
    std::unique_ptr<TextureCube> a(new TextureCube(S, internalFormat, format, type, GL_CLAMP_TO_EDGE, GL_LINEAR));
    std::string problem;
    if (!a->loadhdr(path, &problem) || a->panoramaWidth <= 0 || a->panoramaHeight <= 0) {
        // Nothing to filter: black levels rather than whatever the driver left there.
        logLine(QStringLiteral("Cannot read the environment image %1 (%2): it is shown black.")
                    .arg(QString::fromStdString(path), QString::fromStdString(problem)),
                LogLevel::Warning);
        fillBlack();
        return Compiled;
    }

    gl->glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_STENCIL_TEST);
    GLuint fbo = 0;
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);

    std::unique_ptr<TextureCube> b;
    TextureCube* result = a.get();  // holds the start image of the current level
    TextureCube* scratch = nullptr; // the other cube
    std::vector<float> faces;
    std::vector<float> samples(6 * 21);
    int s = S;
    for (int level = 0; level < Levels; ++level) {
        if (level > 0) {
            const int passes = filterPasses(level);
            if (passes < 0)
                TAM_ASSERT(false);
            ringSamples(s, samples);
            TAM_ASSERT(ShaderManager::instance().ShaderFilterSkyBox->enable());
            TextureCube* src = result;
            TextureCube* dst = scratch;
            for (int pass = 0; pass < passes; ++pass) {
                drawFaces(*dst, *src, s, &samples);
                src->disable();
                std::swap(src, dst);
            }
            result = src;
            scratch = dst;
        }

        storeLevel(*result, level, s, faces);

        // The start image of the next level: the result at half size.
        const int half = std::max(1, s / 2);
        TextureCube* next;
        if (!scratch) {
            b.reset(new TextureCube(half, internalFormat, format, type, GL_CLAMP_TO_EDGE, GL_LINEAR));
            next = b.get();
        } else {
            scratch->release();
            scratch->resize(half);
            next = scratch;
        }
        TAM_ASSERT(ShaderManager::instance().ShaderCopySkyBox->enable());
        drawFaces(*next, *result, half, nullptr);
        result->disable();
        result->release();
        result->resize(half);
        scratch = result;
        result = next;
        s = half;
    }

    Shader::unbind();
    FBO::bindDefault(FboBind::Draw);
    gl->glDeleteFramebuffers(1, &fbo);
    return Compiled;
}

// Nothing to filter: black levels rather than whatever the driver left there.
void Environment::fillBlack()
{
    const int S = width();
    TAM_ASSERT(enable());
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<float> black(size_t(S) * size_t(S) * 3, 0.0f);
    int s = S;
    for (int level = 0; level < Levels && s > 0; ++level, s /= 2)
        for (int f = 0; f < 6; ++f)
            gl->glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), level, 0, 0, s, s, format, type,
                                black.data());
    disable();
}

// One filtered level (faces of size s, in level 0 of source) into this
// level, through processor memory (faces is the buffer).
void Environment::storeLevel(TextureCube& source, int level, int s, std::vector<float>& faces)
{
    const size_t faceFloats = size_t(s) * size_t(s) * 3;
    faces.assign(faceFloats * 6, 0.0f);
    TAM_ASSERT(source.enable());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int f = 0; f < 6; ++f)
        gl->glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, format, type,
                          faces.data() + faceFloats * size_t(f));
    source.disable();
    TAM_ASSERT(enable());
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int f = 0; f < 6; ++f)
        gl->glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), level, 0, 0, s, s, format, type,
                            faces.data() + faceFloats * size_t(f));
    disable();
}

} // namespace tam
