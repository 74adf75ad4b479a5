#!/usr/bin/env bash
# Checks the house style, the one-way include layers and clang-tidy's findings
# (scripts/tidy.sh), builds Tamvoral and runs every test: plain, GL and widget
# sets.
# Each process of the GL and widget sets draws on an X server of its own (Xvfb
# with Mesa llvmpipe, see tests/support/TestDisplay.h), so no display is needed.
# Then a clang build with AddressSanitizer and UndefinedBehaviorSanitizer runs
# the plain, GL and widget tests again and each fuzz harness over its recorded
# crash inputs and for a bounded time ($TAM_FUZZ_SECONDS, default 10; 0 skips
# this stage; scripts/fuzz.sh <seconds> searches longer on demand). Extra
# arguments go to ctest, e.g. `scripts/test.sh -L plain` (which also skips
# that stage).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/check-layers.sh"
"$root/scripts/tidy.sh"
"$root/scripts/build.sh"
export TAMVORAL_MESSAGES_TO_STDERR=1
jobs="$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"
seconds="${TAM_FUZZ_SECONDS:-10}"
if [ $# -eq 0 ] && [ "$seconds" != "0" ]; then
  "$root/scripts/fuzz.sh" "$seconds"
fi
