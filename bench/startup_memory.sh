#!/usr/bin/env bash
# Measures the resident memory of Tamvoral right after its main window shows.
# The four scratch pads reserve 512 MiB of address space at start-up, but their
# pages must only be committed when first written: the target is < 200 MiB.
# Usage: bench/startup_memory.sh [path-to-Tamvoral]   (builds it when omitted)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
app="${1:-}"
if [ -z "$app" ]; then
  "$root/scripts/build.sh" --target tamvoral_app >/dev/null
  app="${TAM_BUILD_DIR:-$root/build}/bin/Tamvoral"
fi

measure() {
  export TAMVORAL_MESSAGES_TO_STDERR=1
  "$app" & pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tamvoral 2.1.3"'; then break; fi
    sleep 0.1
  done
  sleep 0.5 # let the first frames paint
  rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  virt_kb=$(awk '/^VmSize:/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  trap - EXIT
  echo "resident after the window shows: $((rss_kb / 1024)) MiB (address space $((virt_kb / 1024)) MiB); target < 200 MiB"
  [ "$rss_kb" -lt $((200 * 1024)) ]
}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$app"
fi
measure
