/*
 * Picks the texture class from the file extension and keeps one shared texture per path. Lookup,
 * file reading and insertion in load() happen under one lock, so find() waits while another thread
 * is loading.
 */
#include "OpenGL/TextureManager.h"

#include "util/Assert.h"
#include "OpenGL/Environment.h"
#include "util/Text.h"

namespace tam {

std::string fileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : toUpper(path.substr(dot));
}

std::string TextureManager::key(const std::string& filename)
{
    return filename;
}

Shared<Texture> TextureManager::find(const std::string& filename)
{
    const std::lock_guard<std::mutex> guard(Lock);
    const auto it = cache.find(key(filename));
    return it == cache.end() ? Shared<Texture>() : it->second;
}

Shared<Texture> TextureManager::load(const std::string& filename, GLint wrap, GLint filter)
{
    TAM_ASSERT(!filename.empty());
    const std::lock_guard<std::mutex> guard(Lock);
    const std::string k = key(filename);
    // Looks in the cache directly because find() would lock the same non-recursive mutex again and
    // deadlock.
    const auto it = cache.find(k);
    if (it != cache.end())
        return it->second;

    const std::string extension = fileExtension(filename);
    Texture* texture = nullptr;
    if (extension == ".HDR")
        texture = new Environment(filename, 256, 6);
    else if (extension == ".GIF")
        texture = new Texture3D(filename, true);
    else
        texture = new Texture2D(filename, true, wrap, filter);

    // Failures are not cached, so a later request for this path reads the file again.
    if (texture->LoadError) {
        delete texture;
        return Shared<Texture>();
    }
    return cache.emplace(k, Shared<Texture>(texture)).first->second;
}

} // namespace tam
