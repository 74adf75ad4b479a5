#!/usr/bin/env bash
# Builds and starts Tamvoral. Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" --target tamvoral_app
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: starting Tamvoral under Xvfb (stop it with Ctrl+C)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/Tamvoral" "$@"
fi
exec "$build/bin/Tamvoral" "$@"
