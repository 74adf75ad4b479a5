// Test runner of the GL set: the program's application object (so that keys
// sent to a real window reach the key table), whose hidden viewport-like
// widget provides the main OpenGL 3.3 core context (see GLTestContext.h).
#include "GLTestContext.h"
#include "TestApp.h"

int main(int argc, char** argv)
{
    return tam::test::runWithApplication(
        argc, argv, [] {}, [] { tam::test::GLTestContext::shutdown(); });
}
