/*
 * Turns shader text into what the GLSL compiler and the program cache take, as plain string
 * functions that share no state. Include lines are resolved by recursion, with the chain of open
 * names guarding against cycles. The sectioned text can then be split into stages, and each stage
 * given its define lines and version. For the cache, comments are stripped and the result is
 * joined with the define lists into one line. Problems in include lines end up as text in the
 * output, not as return codes.
 */
#include "OpenGL/ShaderSource.h"

#include <algorithm>
#include <cctype>

namespace tam {

namespace {

// A fixed ASCII set, so the result does not depend on the locale and a negative char is no
// problem, as it would be for std::isspace.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// None lines are copied unchanged, Valid ones are replaced by the piece, and Malformed ones become
// an "#error" line.
enum class IncludeLine { None, Valid, Malformed };

// Whether a line is an include line ("#include", blanks allowed around the
// "#", then the quoted path, then nothing but blanks or a line comment) and,
// when it is well formed, its path.
IncludeLine parseIncludeLine(const std::string& line, std::string& path)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return IncludeLine::None;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return IncludeLine::None;
    i += 7;
    // A longer word such as "#included" is some other directive and passes through; a bare
    // "#include" goes on and is found malformed.
    if (i < line.size() && line[i] != '"' && !isBlank(line[i]))
        return IncludeLine::None;
    i = line.find_first_not_of(" \t", i);
    if (i == std::string::npos || line[i] != '"')
        return IncludeLine::Malformed;
    const size_t end = line.find('"', i + 1);
    if (end == std::string::npos || end == i + 1)
        return IncludeLine::Malformed;
    // The carriage return counts as blank here because lines are cut at the line feed alone, so
    // CRLF text keeps one at the end.
    const size_t rest = line.find_first_not_of(" \t\r", end + 1);
    if (rest != std::string::npos && line.compare(rest, 2, "//") != 0)
        return IncludeLine::Malformed;
    // For #include "A.glsl" the quotes are at 9 and 16, so six characters from 10 are taken. The
    // path is written only for a Valid line.
    path = line.substr(i + 1, end - i - 1);
    return IncludeLine::Valid;
}

// A name as it may stand in an "#error" line: no quote, no comment opener.
std::string errorName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // A slash right after a slash becomes "?", so "a//b" gives "a/?b", and "*" is never plain,
        // so no comment can open. The cast matters because isalnum is undefined for negative
        // values.
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
                           c == ':' || (c == '/' && (out.empty() || out.back() != '/'));
        out += plain ? c : '?';
    }
    return out.empty() ? "?" : out;
}

std::string includeChain(const std::vector<std::string>& chain, const std::string& last)
{
    std::string out;
    for (const std::string& name : chain)
        out += errorName(name) + " > ";
    return out + errorName(last);
}

// Appends `text` to `out` with its include lines resolved; `chain` holds the
// names being resolved, the includer of `text` last.
void appendResolved(const std::string& text, std::vector<std::string>& chain, const ShaderPieceReader& read,
                    std::string& out)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        if (!ended)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // For a last line without a line feed this passes the end of the text, which ends the
        // loop.
        start = end + 1;
        std::string path;
        const IncludeLine kind = parseIncludeLine(line, path);
        if (kind == IncludeLine::None) {
            out += line;
            if (ended)
                out += '\n';
            continue;
        }
        // This reference points into the chain and may dangle after the push_back below, so it is
        // used only before that.
        const std::string& includer = chain.back();
        if (kind == IncludeLine::Malformed) {
            out += "#error malformed include line in " + errorName(includer) + "\n";
            continue;
        }
        // Checked before the piece is read: every open name is therefore distinct, which stops
        // endless recursion. Names are compared as exact strings.
        if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
            out += "#error shader piece includes itself: " + includeChain(chain, path) + "\n";
            continue;
        }
        const std::string piece = read(path);
        if (piece.empty()) {
            out += "#error missing shader piece " + errorName(path) + " included by " + errorName(includer) + "\n";
            continue;
        }
        chain.push_back(path);
        appendResolved(piece, chain, read, out);
        // Once closed, a name may be included again by a later line; only nesting inside itself is
        // refused, and the text is then inserted twice.
        chain.pop_back();
        // Without this, a piece lacking a final line feed would run into the line after the
        // include.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
    }
}

} // namespace

std::string resolveShaderIncludes(const std::string& text, const std::string& name, const ShaderPieceReader& read)
{
    // The source's own name opens the chain, so back() is valid from the start and a piece that
    // includes the source is caught too.
    std::vector<std::string> chain{name};
    std::string out;
    out.reserve(text.size());
    appendResolved(text, chain, read, out);
    return out;
}

ShaderSections splitShaderSource(const std::string& text)
{
    ShaderSections s;
    // Stays null until the first marker, which is how the lines before it are skipped. Later
    // markers only redirect it, so a resumed section is appended to.
    std::string* section = nullptr;
    bool inVertex = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find("##VERTEX") != std::string::npos) {
            section = &s.vertex;
            inVertex = true;
            continue;
        }
        if (line.find("##FRAGMENT") != std::string::npos) {
            section = &s.fragment;
            inVertex = false;
            continue;
        }
        if (!section)
            continue;
        *section += line;
        *section += '\n';
        if (inVertex && line.compare(0, 4, "out ") == 0) {
            // The name is what follows the last blank, less its final character: "out vec3 vPos;"
            // gives "vPos;" and then "vPos". The blank is certain to exist, as the line begins
            // with "out ".
            const size_t blank = line.rfind(' ');
            std::string name = line.substr(blank + 1);
            if (!name.empty())
                name.pop_back();
            if (!name.empty())
                s.varyings.push_back(name);
        }
    }
    return s;
}

std::string shaderDefineLines(const std::string& list)
{
    std::string out;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && isBlank(list[i]))
            ++i;
        const size_t begin = i;
        while (i < list.size() && !isBlank(list[i]))
            ++i;
        // Trailing blanks leave an empty run, which must not produce a define without a name.
        if (i > begin)
            out += "#define " + list.substr(begin, i - begin) + "\n";
    }
    return out;
}

std::string drawingStageText(const std::string& defineList, const std::string& section)
{
    std::string text = shaderDefineLines(defineList) + section;
    // GLSL wants the version before everything but blanks and comments, so it goes ahead of the
    // define lines too.
    if (text.find("#version") == std::string::npos)
        text = "#version 330 core\n" + text;
    return text;
}

std::string stripShaderComments(const std::string& input)
{
    std::string text = input;
    // A CRLF pair becomes two line feeds; the empty line this makes is dropped in the last pass.
    for (char& c : text)
        if (c == '\r')
            c = '\n';

    std::string code;
    code.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const size_t end = text.find('\n', i + 2);
            // Stops on the line feed, not after it, so the line break survives the comment.
            i = end == std::string::npos ? text.size() : end;
        } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
            code += ' ';
        } else {
            code += text[i++];
        }
    }

    std::string out;
    size_t start = 0;
    while (start < code.size()) {
        size_t end = code.find('\n', start);
        if (end == std::string::npos)
            end = code.size();
        const std::string line = simplifyWhitespace(code.substr(start, end - start));
        if (!line.empty())
            out += line + "\n";
        start = end + 1;
    }
    return out;
}

std::string simplifyWhitespace(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (char c : text) {
        if (isBlank(c)) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing runs leave nothing.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank)
            out += ' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}

// Empty lists add no prefix. With vertex defines "A B" the key starts "##VERT_DEFS( A B ) ", and
// the final simplification turns line feeds into blanks, giving a single line.
std::string shaderCacheKey(const std::string& stripped, const std::string& vertexDefines,
                           const std::string& fragmentDefines)
{
    std::string key;
    if (!vertexDefines.empty())
        key += "##VERT_DEFS( " + vertexDefines + " ) ";
    if (!fragmentDefines.empty())
        key += "##FRAG_DEFS( " + fragmentDefines + " ) ";
    return simplifyWhitespace(key + stripped);
}

} // namespace tam
