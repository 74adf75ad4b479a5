// Test runner of the plain set: no display, no GL.
#include "MessageHandler.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "Startup.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tam::exactinit();
    tam::setMessagesToStandardError(true);
    qInstallMessageHandler(messageHandler);
    // As at the program's start: a singleton made by whichever test runs
    // first (the render settings, the program table) finds the built-in data.
    tam::registerResources();
    return RUN_ALL_TESTS();
}
