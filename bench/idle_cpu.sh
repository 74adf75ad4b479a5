#!/usr/bin/env bash
# Measures the processor time Tamvoral spends while nothing happens: its main
# window open on an empty scene, no input, nothing animating. The reference is
# the same window with drawing stopped: the empty 1280 x 720 GL window of
# bench/startup_baseline (built here), which draws only when the window
# system asks it to.
#
# Each program runs three times under the same Xvfb; the figure is the median
# of the processor time (user + system, all threads) over 10 s, taken after
# the window has shown and 5 s have passed for the first frames (programs
# compiled, targets made), in cores (1.0: one core busy the whole time).
# The machine may be shared: report the load (uptime) with the figures.
# Usage: bench/idle_cpu.sh [path-to-Tamvoral]   (builds it when omitted)
set -euo pipefail
source "$(dirname "$0")/window_bench.sh"
runs=3
settle_s=5
measure_s=10

# Clock ticks of user and system time of a process so far (all its threads).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Prints the cores one run used over the measured seconds.
measure_once() {
  local before after
  start_window "$1" "$2"
  sleep "$settle_s"
  before=$(cpu_ticks "$pid")
  sleep "$measure_s"
  after=$(cpu_ticks "$pid")
  stop_window
  awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$measure_s" 'BEGIN {printf "%.3f\n", t / hz / s}'
}

measure() {
  for _ in $(seq 1 "$runs"); do measure_once "$1" "$2"; done | median
}

ensure_display
ours=$(measure "$app" "Tamvoral 2.1.3")
stopped=$(measure "$baseline" "Tamvoral startup baseline")
echo "processor time over ${measure_s} idle seconds (median of $runs, in cores): Tamvoral $ours," \
  "the same window with drawing stopped $stopped; load: $(uptime | sed 's/.*load average: //')"
