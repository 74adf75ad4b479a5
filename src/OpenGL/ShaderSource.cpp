#include "OpenGL/ShaderSource.h"

namespace tam {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

ShaderSections splitShaderSource(const std::string& text)
{
    ShaderSections s;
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
        if (i > begin)
            out += "#define " + list.substr(begin, i - begin) + "\n";
    }
    return out;
}

std::string drawingStageText(const std::string& defineList, const std::string& section)
{
    std::string text = shaderDefineLines(defineList) + section;
    if (text.find("#version") == std::string::npos)
        text = "#version 330 core\n" + text;
    return text;
}

std::string stripShaderComments(const std::string& input)
{
    std::string text = input;
    for (char& c : text)
        if (c == '\r')
            c = '\n';

    std::string code;
    code.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const size_t end = text.find('\n', i + 2);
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
