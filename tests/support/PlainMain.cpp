// Test runner of the plain set: no display, no GL.
#include "MessageHandler.h"
#include "Scene/Elements/Mesh/Predicates.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tam::exactinit();
    tam::setMessagesToStandardError(true);
    qInstallMessageHandler(messageHandler);
    return RUN_ALL_TESTS();
}
