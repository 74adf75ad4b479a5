#!/usr/bin/env bash
# The figures of the memory work in one table: our time over the peer's for
# the 2M-triangle scene load, the OBJ import-save-load chain and the 1M
# union, under each memory policy (reuse, system, program), on one core
# (taskset) and on all cores, with our median page faults per run on all
# cores. Each ratio is of medians from one process, so that load on a shared
# machine falls on both sides; the all-core figures still hang on how many
# cores are free (the peers run on one thread): run it a few times and give
# the spread, with the load it prints before and after.
# Usage: bench/policy_figures.sh BUILD_DIR [CORE]   (the one core; 7 if omitted)
set -euo pipefail
build="${1:?usage: $0 BUILD_DIR [CORE]}"
core="${2:-7}"
bin="$build/bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# label | ours | peer
figures=(
    "scene load / .om read|BM_LoadScene|BM_OpenMeshReadOm"
    "import-save-load / peer chain|BM_ImportSaveLoad|BM_OpenMeshImportSaveLoad"
    "1M union / corefinement|BM_TamvoralUnion/1|BM_CgalUnion/1"
)

# Prints "name milliseconds faults" for each median line of a report: the
# faults column is found by its header, which each table prints anew.
medians() {
    awk '/^Benchmark /{ fc = 0; for (i = 5; i <= NF; ++i) if ($i == "faults") fc = i + 2 }
         $1 ~ /_median$/ {
             name = $1; sub(/_median$/, "", name); gsub(/\/(iterations|repeats):[0-9]+/, "", name)
             scale = $3 == "s" ? 1000 : $3 == "us" ? 0.001 : $3 == "ns" ? 1e-6 : 1
             print name, $2 * scale, (fc ? $fc : "-") }' "$1"
}

# Each program once per policy and placement, with only the benchmarks the
# figures need.
run() { # policy placement program filter
    local out="$work/$1.$2.txt" pin=()
    [ "$2" = one ] && pin=(taskset -c "$core")
    "${pin[@]}" "$bin/bench_$3" --memory_policy="$1" --benchmark_filter="$4" >"$work/raw" 2>&1 ||
        { echo "bench_$3 failed under $1 ($2):" >&2; tail -5 "$work/raw" >&2; exit 1; }
    medians "$work/raw" >>"$out"
}

echo "load before: $(uptime)"
for policy in reuse system program; do
    for placement in one all; do
        run "$policy" "$placement" scene_io 'LoadScene|OpenMeshReadOm|ImportSaveLoad'
        run "$policy" "$placement" mesh_booleans 'Union/1'
    done
done
echo "load after: $(uptime)"

printf '%-32s %-8s %9s %9s %12s\n' figure policy "one core" "all cores" "our faults"
for f in "${figures[@]}"; do
    IFS='|' read -r label ours peer <<<"$f"
    for policy in reuse system program; do
        ratio() { awk -v a="$ours" -v b="$peer" '$1 == a { x = $2 } $1 == b { y = $2 }
                  END { if (x && y) printf "%.3f", x / y; else printf "-" }' "$work/$policy.$1.txt"; }
        faults=$(awk -v a="$ours" '$1 == a { print $3 }' "$work/$policy.all.txt")
        printf '%-32s %-8s %9s %9s %12s\n' "$label" "$policy" "$(ratio one)" "$(ratio all)" "${faults:--}"
    done
done
