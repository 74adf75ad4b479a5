#!/usr/bin/env bash
# Measures the resident memory of Tamvoral once its main window shows and its
# first frames have painted, next to what the platform alone costs: a tiny Qt
# program (bench/startup_baseline, built here) with an empty 3.3 core GL
# widget in a 1280 x 720 main window, as Tamvoral opens it, clearing only.
#
# Each program runs five times under the same Xvfb; the figures are medians.
# Resident memory is sampled every 0.25 s after the window shows until it has
# stayed within 1 MiB for a second (the first frame compiles programs and
# makes the render targets, which takes up to a second or two under llvmpipe).
#
# The four scratch pads reserve 512 MiB of address space at start-up, but
# their pages must only be committed when first written: they add nothing.
#
# What the figures were when this was written (llvmpipe, 8 cores, Xvfb
# 1600 x 1000, the viewport in the 1280 x 720 window):
#   platform alone                     ~126 MiB (libraries' code ~80, X
#                                      shared images 7, heap and maps ~30)
#   Tamvoral                           ~226 MiB, 1.79 times the platform
#   of which render targets            ~70 MiB that the default style writes
#                                      every frame (both composite targets,
#                                      the layer's draw targets and its
#                                      depth-stencil; llvmpipe keeps them in
#                                      process memory)
# Since the main layer makes its targets other than Color on the first draw
# with content (load ~20-29): Tamvoral 189-190 MiB against 126, 1.50-1.51.
# Since Color waits for content or the physically based style too, and the
# composite makes each of its two targets on first use, so that an empty
# scene in the plain styles holds one (load ~32): 174 MiB against 126, 1.38.
# The render targets scale with the viewport, so both programs open the same
# window and the bound is a ratio: Tamvoral at most 1.5 times the platform.
# Usage: bench/startup_memory.sh [path-to-Tamvoral]   (builds it when omitted)
set -euo pipefail
source "$(dirname "$0")/window_bench.sh"
# The bound, in hundredths of the platform alone.
bound_percent=150
runs=5

rss_mib() { awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$1/status"; }

# Prints "<MiB 0.5 s after the window shows> <settled MiB>" for one run.
measure_once() {
  local early last stable=0 now
  start_window "$1" "$2"
  sleep 0.5
  early=$(rss_mib "$pid")
  last=$early
  for _ in $(seq 1 60); do
    sleep 0.25
    now=$(rss_mib "$pid")
    if [ $((now - last)) -le 1 ] && [ $((last - now)) -le 1 ]; then
      stable=$((stable + 1))
      [ "$stable" -ge 4 ] && break
    else
      stable=0
    fi
    last=$now
  done
  stop_window
  echo "$early $now"
}

# Prints "<median early MiB> <median settled MiB>" over the runs.
measure() {
  local results
  results=$(for _ in $(seq 1 "$runs"); do measure_once "$1" "$2"; done)
  echo "$(echo "$results" | awk '{print $1}' | median) $(echo "$results" | awk '{print $2}' | median)"
}

ensure_display
read -r ours_early ours < <(measure "$app" "Tamvoral 2.1.3")
read -r _ platform < <(measure "$baseline" "Tamvoral startup baseline")
echo "resident once the window shows (median of $runs): Tamvoral $ours MiB (${ours_early} MiB 0.5 s after it shows);" \
  "the platform alone $platform MiB, so Tamvoral's own share is $((ours - platform)) MiB;" \
  "ratio $(awk -v a="$ours" -v b="$platform" 'BEGIN {printf "%.2f", a / b}'), bound $(awk -v p="$bound_percent" 'BEGIN {printf "%.2f", p / 100}')"
[ $((ours * 100)) -le $((platform * bound_percent)) ]
