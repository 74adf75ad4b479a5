#include "TestApp.h"

#include <cstring>

namespace tam {
namespace test {

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace test
} // namespace tam
