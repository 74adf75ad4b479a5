/*
 * Builds small programs from sectioned text on a live GL context and checks how Shader compiles,
 * binds and caches them. The tests put the text straight into a Shader, or take the programs of
 * the built-in table through ShaderManager, then call compile or enable and compare the object's
 * own record with what the driver reports. The binding tests lean on process-wide state:
 * Shader::CURRENT and CURRENT_ID remember the bound program, so a bind made or undone elsewhere
 * goes unnoticed. The fixture's TearDown unbinds the last program and expects no GL error to be
 * left.
 */
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ShaderSource.h"
#include "OpenGL/ShaderTable.h"
#include "RenderFixture.h"

#include <memory>

namespace {

using namespace tam;
using tam::test::RenderTest;

using ShaderGLTest = RenderTest;

// Both uniforms feed the output colour, because a linker may drop an unused uniform and its
// location would then be -1.
const char* const kTwoUniforms = "##VERTEX\n"
                                 "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n"
                                 "##FRAGMENT\n"
                                 "uniform float first;\n"
                                 "uniform float second;\n"
                                 "out vec4 c;\n"
                                 "void main() { c = vec4(first, second, 0.0, 1.0); }\n";

// Asks the driver, not Shader::CURRENT, so a test can tell a real bind from a merely remembered
// one.
GLint currentProgram()
{
    GLint p = 0;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &p);
    return p;
}

// Every built-in program whose files are among the resources builds on this
// driver; programs added by later work are checked as soon as their files exist.
TEST_F(ShaderGLTest, EveryBuiltInProgramWithItsFilesCompilesAndLinks)
{
    ShaderManager& sm = ShaderManager::instance();
    int built = 0;
    for (const ShaderTableRow& row : shaderTable) {
        Shader* s = sm.*row.member;
        // A member without a program is passed over here; the next test is the one that fails on
        // it.
        if (!s)
            continue;
        EXPECT_TRUE(s->compile()) << row.name;
        EXPECT_TRUE(s->Compiled) << row.name;
        ++built;
    }
    // Without this floor the test would pass with nothing checked if every member were null.
    EXPECT_GE(built, 50);
}

// Every member of the table has its program; only the colour program of
// curves and the glowing PBR composite are still left without files.
TEST_F(ShaderGLTest, EveryTableMemberButTheTwoLeftOpenIsBuilt)
{
    ShaderManager& sm = ShaderManager::instance();
    for (const ShaderTableRow& row : shaderTable) {
        const std::string name = row.name;
        if (name == "ShaderColor" || name == "ShaderCompositPBRMaterialGlow")
            continue;
        Shader* s = sm.*row.member;
        // A fatal check, since the next line calls through the pointer.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_TRUE(s->compile()) << name;
    }
}

// The #error line turns a missing define into a failed compile. GLSL wants #version ahead of every
// other directive, so defines placed before it would fail as well.
TEST_F(ShaderGLTest, DefinesComeAfterTheVersionLine)
{
    Shader s("", "MESH_TEX RENDER_PBR");
    s.text = "##VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n##FRAGMENT\n"
             "#if !defined(MESH_TEX) || !defined(RENDER_PBR)\n#error defines missing\n#endif\n"
             "out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    EXPECT_TRUE(s.compile());
    // Text that brings its own version line in both sections has to pass the same compile().
    Shader own("", "");
    own.text = "##VERTEX\n#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n##FRAGMENT\n#version 330 core\n"
               "out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    EXPECT_TRUE(own.compile());
}

TEST_F(ShaderGLTest, FailuresAndTheCheckingLog)
{
    Shader bad("", "");
    bad.text =
        "##VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n##FRAGMENT\nout vec4 c;\nvoid main() { c = oops; }\n";
    EXPECT_FALSE(bad.compile());
    // Enabling a program that failed reports the failure too, so a caller can skip its draw.
    EXPECT_FALSE(bad.enable());
    EXPECT_FALSE(bad.Compiled);
    std::string log;
    EXPECT_FALSE(bad.compile(log));
    EXPECT_NE(log.find("oops"), std::string::npos) << log;

    // The checking compile adds nothing: the text carries its own version.
    Shader good("", "");
    good.text = "##VERTEX\n#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n##FRAGMENT\n#version 330 core\n"
                "out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    // The old text shows that a successful compile empties the log and doesn't just leave it
    // alone.
    log = "stale";
    EXPECT_TRUE(good.compile(log));
    EXPECT_TRUE(log.empty());

    // A piece that is not there fails the compile with its name in the log.
    Shader missing("", "");
    // The lookup finds nothing for any name. Resolving still returns a text, and the failure
    // surfaces when that text is compiled.
    missing.text = resolveShaderIncludes(
        "##VERTEX\n#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n##FRAGMENT\n#version 330 core\n"
        "#include \"Common/Missing.glsl\"\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n",
        "Top.glsl", [](const std::string&) { return std::string(); });
    EXPECT_FALSE(missing.compile(log));
    EXPECT_NE(log.find("Common/Missing.glsl"), std::string::npos) << log;
}

// With no fragment section, the two outputs are captured by transform feedback. Their names must
// reach GL before linking to count, and separate mode gives each its own buffer.
TEST_F(ShaderGLTest, VertexOnlyProgramRegistersItsVaryings)
{
    Shader s("", "");
    s.text = "##VERTEX\nout vec3 color;\nout float weight;\nvoid main() { color = vec3(1.0); weight = 2.0; }\n";
    ASSERT_TRUE(s.compile());
    GLint count = 0, mode = 0;
    gl->glGetProgramiv(s.ID, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
    gl->glGetProgramiv(s.ID, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mode, GL_SEPARATE_ATTRIBS);
    EXPECT_EQ(s.stages.size(), 1u);
}

TEST_F(ShaderGLTest, EnableBindsOnlyWhenAnotherProgramIsCurrent)
{
    Shader a("", ""), b("", "");
    a.text = b.text = kTwoUniforms;
    ASSERT_TRUE(a.enable());
    EXPECT_EQ(GLuint(currentProgram()), a.ID);
    gl->glUseProgram(0); // behind its back: the remembered program still says a
    EXPECT_TRUE(a.enable());
    // Still 0: enable() saw a as the remembered program and made no GL call. Code that calls
    // glUseProgram directly therefore upsets later enables.
    EXPECT_EQ(currentProgram(), 0);
    ASSERT_TRUE(b.enable());
    // By now a is past its first use, while b has just begun its own.
    EXPECT_FALSE(a.refreshLocations);
    EXPECT_TRUE(b.refreshLocations);
    ASSERT_TRUE(a.enable());
    EXPECT_EQ(GLuint(currentProgram()), a.ID);
    Shader::unbind();
    EXPECT_EQ(Shader::CURRENT, nullptr);
    EXPECT_EQ(currentProgram(), 0);
}

TEST_F(ShaderGLTest, UniformsFirstSetAfterTheFirstUseAreSet)
{
    Shader s("", "");
    s.text = kTwoUniforms;
    ASSERT_TRUE(s.enable());
    Shader::setUniform1f("first", 0.5f);
    // A name the program lacks is looked up as well; the result, -1, must not disturb the other
    // uniforms.
    Shader::setUniform1f("missing", 1.0f);
    s.disable();
    EXPECT_FALSE(s.refreshLocations);
    EXPECT_EQ(s.uniformLocation("missing"), -1);

    ASSERT_TRUE(s.enable());
    Shader::setUniform1f("second", 0.25f); // a name new to the cache
    Shader::setUniform1f("first", 0.75f);
    float first = 0, second = 0;
    // The locations come fresh from the driver, so the cache under test isn't used to check
    // itself. 0.75 and 0.25 are exact in binary, which allows plain equality.
    gl->glGetUniformfv(s.ID, gl->glGetUniformLocation(s.ID, "first"), &first);
    gl->glGetUniformfv(s.ID, gl->glGetUniformLocation(s.ID, "second"), &second);
    EXPECT_EQ(first, 0.75f);
    EXPECT_EQ(second, 0.25f);
    EXPECT_GE(s.uniformLocation("second"), 0);
}

TEST_F(ShaderGLTest, ALaterProgramIsBoundAfterTheCurrentOneIsDestroyed)
{
    // Counted from the present number, as other programs may be alive already.
    const int live = Shader::COUNT;
    auto a = std::make_unique<Shader>("", "");
    EXPECT_EQ(Shader::COUNT, live + 1);
    a->text = kTwoUniforms;
    ASSERT_TRUE(a->enable());
    a.reset();
    EXPECT_EQ(Shader::COUNT, live);
    EXPECT_EQ(Shader::CURRENT, nullptr);
    // If the old name stayed remembered and b received the same one, enable() could take b for
    // bound and skip the bind.
    EXPECT_EQ(Shader::CURRENT_ID, 0u);
    // The driver may hand the freed name to the next program.
    Shader b("", "");
    b.text = kTwoUniforms;
    ASSERT_TRUE(b.enable());
    EXPECT_EQ(GLuint(currentProgram()), b.ID);
    EXPECT_EQ(Shader::CURRENT, &b);
}

} // namespace
