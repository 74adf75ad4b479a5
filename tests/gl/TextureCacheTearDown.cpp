// The render settings compile textures of the process-wide texture cache.
// Those must go while the test context still exists: at exit Qt can no
// longer tell whether a context is current, and deleting them then crashes.
#include "GLTestContext.h"
#include "OpenGL/TextureManager.h"

#include <gtest/gtest.h>

namespace tam::test {
namespace {

class TextureCacheTearDown : public ::testing::Environment {
public:
    void TearDown() override
    {
        GLTestContext::makeCurrent();
        TextureManager::instance().cache.clear();
    }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new TextureCacheTearDown);

} // namespace
} // namespace tam::test
