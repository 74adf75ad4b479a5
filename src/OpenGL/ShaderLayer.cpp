/*
 * Assembles a user's fragment code into a full-screen program and decides whether the layer can
 * run. prepare() calls compile(), which joins the fixed vertex stage, the fragment head and
 * Source, checks that text as written, then takes the program to run from the cache of
 * ShaderManager. Dirty and Style carry the state between calls: setSource() and source() set
 * Dirty, and compile() clears it after an attempt. Compiling and reading logs need a current
 * OpenGL context.
 */
#include "OpenGL/ShaderLayer.h"

#include "util/Log.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"

#include <QOpenGLFunctions_3_3_Core>

namespace tam {

bool shaderLayersDeactivated = false;

namespace {

struct ShaderLayerListRow {
    ShaderLayerList list;
    const char* name;
    ShaderFolder folder;
};

constexpr ShaderLayerListRow kShaderLayerListRows[] = {
    {ShaderLayerList::slPreOpaque, "Pre Opaque", ShaderFolder::sfPre},
    {ShaderLayerList::slPostOpaque, "Post Opaque", ShaderFolder::sfPost},
    {ShaderLayerList::slPostComposit, "Post Composit", ShaderFolder::sfFinal},
    {ShaderLayerList::slFinal, "Final", ShaderFolder::sfFinal},
};

// Searches by list value, so the order of the table does not matter; a value without a row falls
// back to the last one, Final.
const ShaderLayerListRow& rowOf(ShaderLayerList list)
{
    for (const ShaderLayerListRow& row : kShaderLayerListRows)
        if (row.list == list)
            return row;
    return kShaderLayerListRows[std::size(kShaderLayerListRows) - 1];
}

} // namespace

const char* shaderLayerListName(ShaderLayerList list)
{
    return rowOf(list).name;
}

ShaderFolder shaderFolderOf(ShaderLayerList list)
{
    return rowOf(list).folder;
}

namespace {

// Needs no vertex attributes: vertex ids 0 to 3 give xy (0,0), (0,1), (1,0) and (1,1), which 2*xy
// - 1 moves to the corners of clip space, in the order of a triangle strip. The text ends with the
// fragment mark, so whatever is appended belongs to that stage.
const char* const kVertexStage = "##VERTEX \n#version 330 core \nvoid main() { \n"
                                 "vec2 xy = vec2(gl_VertexID >> 1, gl_VertexID & 1); \n"
                                 "gl_Position = vec4(2*xy - 1,0,1); } \n##FRAGMENT \n";

QString fragmentPrefix(RenderStyle style)
{
    return QStringLiteral("#version 330 core \n") +
           (style == RenderStyle::rsPBR ? QStringLiteral("#define RENDER_PBR \n\n") : QStringLiteral("\n"));
}

std::string trimmedLog(std::string log)
{
    // OpenGL counts the terminating null in a log's length, so a buffer of that length ends with
    // one.
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

// Why a program that the drawing compile left uncompiled failed: the log of
// each stage that did not compile, else the link log. Its stages and program
// object stay in place after a failure, so they can still be asked.
std::string drawingLog(const Shader& program)
{
    std::string log;
    for (GLuint stage : program.stages) {
        GLint ok = GL_FALSE;
        gl->glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
        if (ok == GL_TRUE)
            continue;
        GLint length = 0;
        gl->glGetShaderiv(stage, GL_INFO_LOG_LENGTH, &length);
        std::string text(size_t(length > 0 ? length : 0), '\0');
        if (length > 0)
            gl->glGetShaderInfoLog(stage, length, nullptr, &text[0]);
        log += trimmedLog(text) + "\n";
    }
    // Each failed stage has added at least a line feed, so an empty log here means that no stage
    // failed and the link is left to ask.
    if (log.empty() && program.ID != 0) {
        GLint length = 0;
        gl->glGetProgramiv(program.ID, GL_INFO_LOG_LENGTH, &length);
        std::string text(size_t(length > 0 ? length : 0), '\0');
        if (length > 0)
            gl->glGetProgramInfoLog(program.ID, length, nullptr, &text[0]);
        log = trimmedLog(text);
    }
    return log.empty() ? std::string("the program could not be built") : trimmedLog(log);
}

} // namespace

void ShaderLayer::setSource(const QString& text)
{
    Source = text;
    Dirty = true;
}

QString ShaderLayer::samplerDeclarations() const
{
    QString declarations;
    for (size_t i = 0; i < Textures.size() && i < 8; ++i) {
        const Texture* t = Textures[i].get();
        if (!t)
            continue;
        // The name follows the slot, not a running count: 2D textures in slots 0 and 3 alone
        // declare iTex0 and iTex3.
        const QString name = QStringLiteral("iTex") + QString::number(int(i)) + QStringLiteral(";\n");
        switch (t->target()) {
        case GL_TEXTURE_2D:
            declarations += QStringLiteral("uniform sampler2D ") + name;
            break;
        case GL_TEXTURE_3D:
            declarations += QStringLiteral("uniform sampler3D ") + name;
            break;
        case GL_TEXTURE_CUBE_MAP:
            declarations += QStringLiteral("uniform samplerCube ") + name;
            break;
        default:
            break;
        }
    }
    if (!declarations.isEmpty())
        declarations.prepend(QLatin1Char('\n'));
    return declarations;
}

QString ShaderLayer::fragmentHead(RenderStyle style) const
{
    return fragmentPrefix(style) + Header + samplerDeclarations();
}

QString ShaderLayer::source(RenderStyle style)
{
    // Once the style is stored here, compile() finds it unchanged, so Dirty has to carry the
    // change.
    if (style != Style) {
        Style = style;
        Dirty = true;
    }
    return fragmentHead(Style);
}

QString ShaderLayer::assembledText(RenderStyle style) const
{
    return QString::fromLatin1(kVertexStage) + fragmentHead(style) + Source;
}

bool ShaderLayer::compile(RenderStyle style)
{
    if (Dirty || style != Style) {
        Style = style;
        if (Source.isEmpty())
            return false;
        const std::string full = assembledText(style).toStdString();

        // The check compiles the text as assembled, so that the line numbers
        // of its log match what the editor shows.
        std::string log;
        bool checked = false;
        {
            // Lives only for the check and is destroyed at the closing brace, before the cached
            // program is built.
            Shader check("", "");
            check.text = full;
            checked = check.compile(log);
        }
        // Cleared whatever the check said, so that a failing text is not built again on every
        // frame but waits for the next change.
        Dirty = false;

        // The frame runs the cached program, made from the text without its
        // comments: only its success counts as success.
        Program = ShaderManager::instance().get(full, "", "");
        const bool drawn = Program && Program->compile(false);
        if (ReportErrors) {
            QString message;
            if (!checked)
                message = QString::fromStdString(log);
            else if (!drawn)
                message = QStringLiteral("The program without its comments does not compile:\n") +
                          QString::fromStdString(Program ? drawingLog(*Program) : std::string());
            logShaderMessage(message);
        }
    }
    return Program && Program->Compiled;
}

bool ShaderLayer::prepare(RenderStyle style)
{
    if (AutoCompile || CompileRequested) {
        // Cleared first, so a request serves one call. Compiling comes ahead of the deactivation
        // test, so a deactivated layer still gets its program built and its errors reported.
        CompileRequested = false;
        const bool compiled = compile(style);
        return compiled && !shaderLayersDeactivated;
    }
    return Enabled && Program && Program->Compiled;
}

} // namespace tam
