#!/usr/bin/env bash
# Builds Tamvoral and runs every test: plain, GL and widget sets.
# Without a display the GL and widget sets run under Xvfb (Mesa llvmpipe).
# Extra arguments go to ctest, e.g. `scripts/test.sh -L plain`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
export TAMVORAL_MESSAGES_TO_STDERR=1
jobs="$(nproc)"
run=(ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@")
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
else
  "${run[@]}"
fi
