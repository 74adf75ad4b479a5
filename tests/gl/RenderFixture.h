#pragma once
// Fixture of the tests that draw: a vertex array object bound (the passes
// take their vertices from the vertex number), the default state, and checks
// that every test gives its texture units back. Also the render settings'
// snapshot and the fixture of the tests that run a view.
#include "GLTestContext.h"
#include "OpenGL/Environment.h"
#include "OpenGL/FBO.h"
#include "OpenGL/GLAtom.h"
#include "Viewport/GLView.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "Scene/Element.h"
#include "platform/MouseState.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tam::test {

// A program text (sectioned as the program cache reads it) whose vertex
// section covers the whole target with the four vertices of a strip, and
// whose fragment section is the given one.
inline std::string wholeTargetProgram(const char* fragment)
{
    return std::string(R"(##VERTEX
void main()
{
    vec2 c = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * c - 1.0, 0.0, 1.0);
}
##FRAGMENT
)") + fragment;
}

class RenderTest : public GLTest {
protected:
    GLuint vao = 0;

    void SetUp() override
    {
        GLTest::SetUp();
        gl->glGenVertexArrays(1, &vao);
        gl->glBindVertexArray(vao);
        resetGLState();
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_SCISSOR_TEST);
        while (gl->glGetError() != GL_NO_ERROR) { }
    }

    void TearDown() override
    {
        EXPECT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(nextTextureUnit, 0);
        Shader::unbind();
        FBO::bindDefault(tam::FboBind::Both);
        gl->glBindVertexArray(0);
        gl->glDeleteVertexArrays(1, &vao);
        resetGLState();
    }

public:
    static Shared<Texture2D> floatTarget(int w, int h, GLenum internal = GL_RGBA32F)
    {
        return Shared<Texture2D>(new Texture2D(w, h, internal, GL_RGBA, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_NEAREST));
    }

    // A float texture filled with the given RGBA texels (row 0 first).
    static Shared<Texture2D> floatImage(int w, int h, const std::vector<float>& rgba, GLint filter = GL_NEAREST)
    {
        Shared<Texture2D> t(new Texture2D(w, h, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_CLAMP_TO_EDGE, filter));
        t->setData(rgba.data(), int(rgba.size() * sizeof(float)));
        return t;
    }

    // RGBA float texels of a texture, whatever its format (row 0 first).
    static std::vector<float> readFloats(Texture2D& t)
    {
        const GLenum format = t.format, type = t.type;
        t.format = GL_RGBA;
        t.type = GL_FLOAT;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(t.download(bytes));
        t.format = format;
        t.type = type;
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }

    static void clearTo(Texture2D& t, float r, float g, float b, float a)
    {
        gl->glDrawBuffer(GLenum(t.attachment));
        gl->glClearColor(r, g, b, a);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

// A drawing test that checks that every element made in it is gone at its end.
class ElementRenderTest : public RenderTest {
protected:
    int elements = 0;

    void SetUp() override
    {
        RenderTest::SetUp();
        elements = Element::COUNT;
    }

    void TearDown() override
    {
        EXPECT_EQ(Element::COUNT, elements);
        RenderTest::TearDown();
    }
};

// Puts back the render settings a test changes: the settings are process-wide.
class RenderingSnapshot {
public:
    RenderingSnapshot() : r(Rendering::instance()), saved(capture(r)) { }
    ~RenderingSnapshot() { restore(); }
    void restore()
    {
        r.RenderStyle = saved.RenderStyle;
        r.Groups = saved.Groups;
        r.Backface = saved.Backface;
        r.Contour = saved.Contour;
        r.SolidWire = saved.SolidWire;
        r.Glow = saved.Glow;
        r.Bloom = saved.Bloom;
        r.EdgeDetection = saved.EdgeDetection;
        r.SSAO = saved.SSAO;
        r.Noise = saved.Noise;
        r.Wireframe = saved.Wireframe;
        r.Sculpting = saved.Sculpting;
        r.ComputeDepthRange = saved.ComputeDepthRange;
        r.DepthMapOffset = saved.DepthMapOffset;
        r.DepthMapScale = saved.DepthMapScale;
        r.IDsRender0 = saved.IDsRender0;
        r.IDsRender1 = saved.IDsRender1;
        r.BackgroundColor = saved.BackgroundColor;
        r.ObjectsColor = saved.ObjectsColor;
        r.ContourColor = saved.ContourColor;
        r.SelectionColor = saved.SelectionColor;
        r.GlowStrength = saved.GlowStrength;
        r.SSAOStrength = saved.SSAOStrength;
        r.NoiseAmount = saved.NoiseAmount;
        r.Exposure = saved.Exposure;
        r.Gamma = saved.Gamma;
        r.FPS = saved.FPS;
        r.RotateEnvironment = saved.RotateEnvironment;
        r.EnvironmentRotation = saved.EnvironmentRotation;
        r.DepthTest = saved.DepthTest;
        r.TwoSided = saved.TwoSided;
        r.IdBase = saved.IdBase;
        r.Time = saved.Time;
        r.setEnvironment(saved.environment);
    }

private:
    struct Values {
        tam::RenderStyle RenderStyle;
        uint8_t Groups, Backface, Contour, SolidWire, Glow, Bloom, EdgeDetection, SSAO, Noise, Wireframe, Sculpting,
            ComputeDepthRange, IDsRender0, IDsRender1, RotateEnvironment, DepthTest, TwoSided;
        float DepthMapOffset, DepthMapScale, GlowStrength, SSAOStrength, NoiseAmount, Exposure, Gamma, FPS;
        wvec4 BackgroundColor, ObjectsColor, ContourColor, SelectionColor;
        Matrix3<double> EnvironmentRotation;
        int IdBase;
        double Time;
        Environment* environment;
    };
    static Values capture(const Rendering& r)
    {
        return Values{r.RenderStyle,
                      r.Groups,
                      r.Backface,
                      r.Contour,
                      r.SolidWire,
                      r.Glow,
                      r.Bloom,
                      r.EdgeDetection,
                      r.SSAO,
                      r.Noise,
                      r.Wireframe,
                      r.Sculpting,
                      r.ComputeDepthRange,
                      r.IDsRender0,
                      r.IDsRender1,
                      r.RotateEnvironment,
                      r.DepthTest,
                      r.TwoSided,
                      r.DepthMapOffset,
                      r.DepthMapScale,
                      r.GlowStrength,
                      r.SSAOStrength,
                      r.NoiseAmount,
                      r.Exposure,
                      r.Gamma,
                      r.FPS,
                      r.BackgroundColor,
                      r.ObjectsColor,
                      r.ContourColor,
                      r.SelectionColor,
                      r.EnvironmentRotation,
                      r.IdBase,
                      r.Time,
                      r.environment()};
    }
    Rendering& r;
    Values saved;
};

// Fixture of the tests that run a view: the sky and the BRDF table compiled,
// the mouse copies cleared, and at the end the view deleted and its modes and
// the render settings put back.
class ViewTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Rendering& r = Rendering::instance();
        ASSERT_TRUE(r.environment()->compile());
        ASSERT_TRUE(r.BRDF->compile());
        mouseState = MouseState();
        viewMouseState = MouseState();
    }

    void TearDown() override
    {
        // The view's destructor puts the four layer lists back to five
        // switched-off layers each.
        view.reset();
        mouseState = MouseState();
        viewMouseState = MouseState();
        GLView::Mode = GLView::ModeChosen = ViewMode::vmNone;
        GLView::Interaction = GLView::InteractionChosen = InteractionType::itInsert;
        snapshot.restore();
        RenderTest::TearDown();
    }

    RenderingSnapshot snapshot;
    std::unique_ptr<GLView> view;
};

} // namespace tam::test
