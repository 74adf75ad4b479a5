#pragma once
// Shared set-up of the test runners that need a display.
#include <string>

namespace tam {
namespace test {

// True when the runner is only asked to list its tests (no display needed).
bool listingOnly(int argc, char** argv);

} // namespace test
} // namespace tam
