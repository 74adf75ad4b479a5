#pragma once
#include "OpenGL/Texture.h"
#include "memory/Shared.h"
#include "memory/Singleton.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace tam {

// Every texture that comes from an image file is loaded through this cache:
// a file is read once and later requests for the same path share the
// texture. The key is the path exactly as given, so two spellings of one file
// make two textures. Nothing is evicted while the program runs. Loading jobs
// (custom tools, tool-box loads) read images on their own threads: find and
// load take the cache's lock, and a file is read under it, so two threads
// never make two textures of one path.
class TextureManager : public Singleton<TextureManager> {
public:
    std::unordered_map<std::string, Shared<Texture>> cache;
    std::mutex Lock;

    // The cached texture, loading it first; empty when the file cannot be
    // read. ".HDR" files become environments, ".GIF" files animated 3D
    // textures, everything else 2D textures. wrap and filter apply to the
    // first load only.
    Shared<Texture> load(const std::string& filename, GLint wrap, GLint filter);
    // The cached texture or an empty handle; never loads.
    Shared<Texture> find(const std::string& filename);
    std::string key(const std::string& filename);

private:
    friend class Singleton<TextureManager>;
    TextureManager() = default;
};

// The extension from the last "." to the end, upper-cased; empty without a ".".
std::string fileExtension(const std::string& path);

} // namespace tam
