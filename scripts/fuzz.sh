#!/usr/bin/env bash
# Builds the libFuzzer harnesses and the test sets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-fuzz/ or $TAM_FUZZ_BUILD_DIR). Runs
# the plain tests, then the GL and widget tests, each set as one process per
# core ($TAM_SANITIZER_SHARDS to choose) and each GL or widget process on an X
# server of its own (any leak, memory or undefined-behaviour report fails
# them; the leaks of system libraries listed in fuzz/leak-suppressions.txt
# excepted), then each harness: first over its recorded crash inputs
# (fuzz/regressions/<name>), then for a bounded time (default 60 s, or $1)
# from its seed corpus.
# A crash fails the run and leaves the input in build-fuzz/crashes/<name>/;
# commit such inputs under fuzz/regressions/<name>/ once fixed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAM_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
"$root/scripts/install-deps.sh"
source "$root/scripts/compiler-cache.sh"
shopt -s nullglob
harnesses=("$root"/fuzz/*.cpp)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "No fuzz harnesses."
  exit 0
fi
# Line tables are all a sanitizer report needs for its file:line stack, and
# cost far less to compile than full debug information.
lines="-O2 -gline-tables-only -DNDEBUG"
# No precompiled headers here: clang's hold the clone's own paths, so every
# object built with one would miss the compiler cache in another clone.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$lines" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$lines" -DTAM_FUZZ=ON -DTAM_WERROR=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
targets=(tests_plain tests_gl tests_widget)
for src in "${harnesses[@]}"; do
  targets+=("fuzz_$(basename "$src" .cpp)")
done
cmake --build "$build" --target "${targets[@]}" ${TAM_FUZZ_JOBS:+-j "$TAM_FUZZ_JOBS"}
export TAMVORAL_MESSAGES_TO_STDERR=1
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/leak-suppressions.txt:print_suppressions=0"
# A set runs as one process per core, each on its share of the tests
# (gtest's shards): in one process the widget set alone takes twenty minutes
# under the sanitizers. Each shard's output follows the one before it.
shards="${TAM_SANITIZER_SHARDS:-$(nproc)}"
# LeakSanitizer's own tracer can crash while it stops the threads of a
# loaded process at its exit ("LeakSanitizer has encountered a fatal error").
# That says nothing of the code under test: a shard whose log shows only that,
# with no test failed and no report, runs once more, leak check included.
checker_crashed() { # log
  grep -q "LeakSanitizer has encountered a fatal error" "$1" &&
    ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer):|runtime error|\[  FAILED  \]" "$1"
}
run_shard() { # set, shard, log, then the command that starts its program
  local set="$1" i="$2" log="$3"
  shift 3
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" "$@" "$build/tests/tests_$set" --gtest_brief=1 >"$log" 2>&1
}
run_set() { # set, then the command that starts its program (env ...)
  local set="$1" logs="$build/shards/$1" failed=0 pids=() i
  shift
  echo "== $set tests under the sanitizers, $shards processes"
  mkdir -p "$logs"
  for ((i = 0; i < shards; ++i)); do
    run_shard "$set" "$i" "$logs/$i.txt" "$@" &
    pids+=("$!")
  done
  for ((i = 0; i < shards; ++i)); do
    if wait "${pids[$i]}"; then
      cat "$logs/$i.txt"
    elif checker_crashed "$logs/$i.txt"; then
      cat "$logs/$i.txt"
      echo "== $set shard $i: the leak checker itself crashed; the shard runs again"
      run_shard "$set" "$i" "$logs/$i.again.txt" "$@" || failed=1
      cat "$logs/$i.again.txt"
    else
      failed=1
      cat "$logs/$i.txt"
    fi
  done
  return "$failed"
}
run_set plain env ASAN_OPTIONS="detect_leaks=1" QT_QPA_PLATFORM=offscreen
# Mesa unloads its software driver when the display closes, before the leak
# check runs; the blocks its globals still point to would then look leaked.
# Preloading the driver keeps it mapped to the end, so nothing needs hiding.
driver=(/usr/lib/*/dri/swrast_dri.so)
for set in gl widget; do
  run_set "$set" env ASAN_OPTIONS="detect_leaks=1" ${driver[0]:+LD_PRELOAD="${driver[0]}"}
done
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
for src in "${harnesses[@]}"; do
  name="$(basename "$src" .cpp)"
  bin="$build/fuzz/fuzz_$name"
  regressions=("$root/fuzz/regressions/$name"/*)
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $name: ${#regressions[@]} recorded crash inputs"
    "$bin" "${regressions[@]}"
  fi
  work="$build/corpus/$name"
  crashes="$build/crashes/$name"
  mkdir -p "$work" "$crashes"
  seeds="$root/fuzz/corpus/$name"
  echo "== $name: fuzzing for ${seconds} s"
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$work" $( [ -d "$seeds" ] && echo "$seeds" )
done
