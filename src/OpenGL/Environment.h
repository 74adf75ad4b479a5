#pragma once
#include "OpenGL/Texture.h"

namespace tam {

// The cube map that lights the physically based style, made from an HDR
// panorama: level 0 holds the panorama, every further level a smaller and
// more strongly blurred copy, so that one filtered lookup reads a reflection
// for any roughness (the last level doubles as the diffuse irradiance).
// The file is read, and the filtering runs, on the first compile.
class Environment : public TextureCube {
public:
    int Levels = 6;

    Environment(const std::string& path, int size, int levels);
    ~Environment() override;

    bool compile() override;
    // Marks the levels for a rebuild on the next compile; the GPU texture is
    // kept and refilled in place.
    void release() override;
    bool load(const std::string& path) override;

    // Filter passes of level 1 to 5 (level 0 is the panorama itself).
    static int filterPasses(int level);

private:
    void fillBlack();
    void storeLevel(TextureCube& source, int level, int s, std::vector<float>& faces);
};

} // namespace tam
