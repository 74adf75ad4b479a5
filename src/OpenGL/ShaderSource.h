#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tam {

// The sectioned program source: a line holding "##VERTEX" starts (or
// resumes) the vertex section, one holding "##FRAGMENT" the fragment
// section; lines before the first marker are ignored. A vertex line that
// begins with "out " declares a transform-feedback varying, used only by
// programs without fragment text.
struct ShaderSections {
    std::string vertex;
    std::string fragment;
    std::vector<std::string> varyings;
};

ShaderSections splitShaderSource(const std::string& text);

// The text of a built-in piece by its path under the built-in shader folder;
// empty when there is no such piece.
using ShaderPieceReader = std::function<std::string(const std::string& path)>;

// Built-in sources share pieces through lines of the form
//     #include "Common/Piece.glsl"
// whose path is relative to the built-in shader folder. Each such line is
// replaced by the piece's text, whose own include lines are resolved in turn.
// A missing or empty piece, a piece that includes itself through any chain
// and a malformed include line become an "#error" line naming the piece and
// its includer, so the program fails to compile with that message instead of
// compiling something else. `name` names the source in those messages.
std::string resolveShaderIncludes(const std::string& text, const std::string& name, const ShaderPieceReader& read);

// "#define NAME\n" for every blank-separated name of the list, in order.
std::string shaderDefineLines(const std::string& list);

// The text of a stage for drawing: the define lines, then the section, with
// "#version 330 core" in front unless the section names a version itself.
std::string drawingStageText(const std::string& defineList, const std::string& section);

// The comment-free form of a GLSL text: both comment kinds are found in one
// left-to-right scan (so "/*" inside a line comment opens nothing), a block
// comment becomes one blank as in the GLSL preprocessor, and the remaining
// lines are simplified, empty ones dropped, each ended by a line feed.
std::string stripShaderComments(const std::string& text);

// Leading and trailing white space removed, inner runs made one blank.
std::string simplifyWhitespace(const std::string& text);

// The program cache key of a stripped source and its define lists.
std::string shaderCacheKey(const std::string& stripped, const std::string& vertexDefines,
                           const std::string& fragmentDefines);

} // namespace tam
