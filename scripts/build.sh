#!/usr/bin/env bash
# Installs what is missing and builds Tamvoral into build/ (or $TAM_BUILD_DIR).
# Extra arguments are passed to the build tool (for example a target name).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# The precompiled headers are only cached when ccache may trust them.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAM_WERROR=ON ${TAM_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" "$@"
