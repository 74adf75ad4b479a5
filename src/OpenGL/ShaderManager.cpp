/*
 * Makes GLSL programs and hands out one object for equal requests. Both load() forms read built-in
 * files, resolve their includes and pass the text to get(), which strips comments, looks the
 * result up together with the define lists and creates a Shader only when the cache has none. The
 * constructor does this for each row of the table and fills the named members. These are plain
 * pointers: the handles in the cache keep the programs alive, so an entry must not be removed
 * while its member is in use.
 */
#include "OpenGL/ShaderManager.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "OpenGL/ShaderSource.h"
#include "OpenGL/ResourceText.h"
#include "OpenGL/ShaderTable.h"

#include <QStringList>

namespace tam {

namespace {

const std::string kShaderFolder = ":/shaders/";

std::string readText(const std::string& file)
{
    return readResourceText(QString::fromStdString(file)).toStdString();
}

} // namespace

std::string readBuiltInShader(const std::string& file)
{
    std::string text = readText(file);
    if (text.empty())
        return text;
    // The resolver gets the name relative to the shader folder, so ":/shaders/a.glsl" becomes
    // "a.glsl"; the callback puts the folder back in front of each path it is asked for.
    const bool inFolder = file.compare(0, kShaderFolder.size(), kShaderFolder) == 0;
    const std::string name = inFolder ? file.substr(kShaderFolder.size()) : file;
    return resolveShaderIncludes(text, name, [](const std::string& path) { return readText(kShaderFolder + path); });
}

ShaderManager::ShaderManager()
{
    for (const ShaderTableRow& row : shaderTable) {
        // A row without a fragment file names one file that holds both sections.
        Shared<Shader> program = row.fragmentFile
                                     ? load(shaderResourcePath(row.vertexFile), shaderResourcePath(row.fragmentFile),
                                            row.vertexDefines, row.fragmentDefines)
                                     : load(shaderResourcePath(row.vertexFile), row.vertexDefines, row.fragmentDefines);
        this->*row.member = program.get();
    }
}

Shared<Shader> ShaderManager::load(const std::string& file, const std::string& vertexDefines,
                                   const std::string& fragmentDefines)
{
    TAM_ASSERT(!file.empty());
    return get(readBuiltInShader(file), vertexDefines, fragmentDefines);
}

Shared<Shader> ShaderManager::load(const std::string& vertexFile, const std::string& fragmentFile,
                                   const std::string& vertexDefines, const std::string& fragmentDefines)
{
    TAM_ASSERT(!vertexFile.empty() && !fragmentFile.empty());
    const std::string vertex = readBuiltInShader(vertexFile);
    const std::string fragment = readBuiltInShader(fragmentFile);
    // Half a program is no program; the member stays null, and the log says
    // which half is missing.
    if (vertex.empty() || fragment.empty()) {
        QStringList missing;
        if (vertex.empty())
            missing << QString::fromStdString(vertexFile);
        if (fragment.empty())
            missing << QString::fromStdString(fragmentFile);
        logLine(QStringLiteral("Program file missing or empty: %1; the program is not "
                               "available.")
                    .arg(missing.join(QStringLiteral(", "))),
                LogLevel::Error);
        return Shared<Shader>();
    }
    return get(vertex + fragment, vertexDefines, fragmentDefines);
}

Shared<Shader> ShaderManager::get(const std::string& source, const std::string& vertexDefines,
                                  const std::string& fragmentDefines)
{
    if (source.empty())
        return Shared<Shader>();
    const std::string stripped = stripComments(source);
    // The define lists are part of the key because they can change the compiled program while the
    // text stays the same; texts that differ in comments alone meet in one entry.
    const std::string key = shaderCacheKey(stripped, vertexDefines, fragmentDefines);
    const auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    Shader* program = new Shader(vertexDefines, fragmentDefines);
    program->text = stripped;
    return cache.emplace(key, Shared<Shader>(program)).first->second;
}

void ShaderManager::releaseGL()
{
    // The entries themselves are kept, so the plain pointers in the members stay valid.
    for (auto& entry : cache)
        if (entry.second)
            entry.second->releaseGL();
}

std::string ShaderManager::stripComments(const std::string& text)
{
    return stripShaderComments(text);
}

} // namespace tam
