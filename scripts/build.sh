#!/usr/bin/env bash
# Installs what is missing and builds Tamvoral into build/ (or $TAM_BUILD_DIR).
# Extra arguments are passed to the build tool (for example a target name).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAM_WERROR=ON ${TAM_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" "$@"
