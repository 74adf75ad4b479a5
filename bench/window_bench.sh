# The common part of the window benchmarks (bench/idle_cpu.sh,
# bench/startup_memory.sh), sourced by them after `set -euo pipefail` with
# their own arguments: each measures Tamvoral next to the empty GL window of
# bench/startup_baseline, one program at a time under one Xvfb.
#
# Sets root, build, app (the script's first argument, or Tamvoral built here)
# and baseline (built here).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAM_BUILD_DIR:-$root/build}"
app="${1:-}"
if [ -z "$app" ]; then
  "$root/scripts/build.sh" --target tamvoral_app >/dev/null
  app="$build/bin/Tamvoral"
fi

baseline_dir="$build/startup_baseline"
cmake -S "$root/bench/startup_baseline" -B "$baseline_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$baseline_dir" >/dev/null
baseline="$baseline_dir/startup_baseline"

# Starts a program and waits (30 s at most) until its window, titled as
# given, shows; sets pid. The program goes when the script ends early.
start_window() {
  local program="$1" title="$2"
  export TAMVORAL_MESSAGES_TO_STDERR=1
  "$program" >/dev/null 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; then break; fi
    sleep 0.1
  done
}

# Ends the program start_window started.
stop_window() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  trap - EXIT
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Without a display the script runs again under an Xvfb of its own, with the
# program it measures.
ensure_display() {
  if [ -z "${DISPLAY:-}" ]; then
    # Without -noreset the server resets whenever the last program leaves, and
    # drops the next program's connection if it arrives meanwhile.
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$app"
  fi
}
