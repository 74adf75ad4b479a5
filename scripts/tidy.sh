#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over every source file of src/ and fails on
# any finding. Units whose preprocessed text, configuration and clang-tidy
# version were already analysed clean are skipped (tools/tidy/clean-keys.txt,
# and the build's own cache). After a change that is clean, `--record` writes
# the keys of the whole tree, so that a clean clone skips it too.
# A false positive is silenced on its line with NOLINT(<check>) and the reason.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
# The generated moc and form headers must exist before the sources parse.
"$root/scripts/build.sh" --target tamvoral_autogen
exec python3 "$root/tools/tidy/tidy.py" --build "$build" --root "$root" -j "$(nproc)" "$@"
