#!/usr/bin/env bash
# multi_copy.sh [BUILD_DIR [STAGE [COPIES]]]: how much of its speed one
# CPU-bound program keeps when COPIES (default 8) copies of it run at once
# on this machine. Runs the benchmark stage STAGE (default pipeline) of
# declsift_bench alone on one core, then COPIES copies at once, each pinned
# to a core of its own, then alone again, and prints the best CPU time per
# iteration of each run in ms. The input is DECLSIFT_BENCH_INPUTS, as for
# declsift_bench itself. BUILD_DIR defaults to build/release.
set -euo pipefail

build=${1:-build/release}
stage=${2:-pipeline}
copies=${3:-8}
bench=$build/bench/declsift_bench
[ -x "$bench" ] || { echo "$0: $bench is missing (build the release preset)" >&2; exit 1; }

# The cores this process may run on, one per line.
mapfile -t cores < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; ++c) print c }')
[ "${#cores[@]}" -ge "$copies" ] || { echo "$0: only ${#cores[@]} cores" >&2; exit 1; }

# best CORE: the stage's best CPU time per iteration, pinned to CORE.
best() {
  taskset -c "$1" "$bench" --benchmark_filter="^$stage/" --benchmark_repetitions=3 \
    --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
runs = [b["cpu_time"] for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
print(f"{min(runs):.1f}")'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "alone: $(best "${cores[0]}") ms"
for ((i = 0; i < copies; ++i)); do best "${cores[i]}" >"$work/$i" & done
wait
echo "$copies at once: $(cat "$work"/* | tr '\n' ' ')ms"
echo "alone again: $(best "${cores[0]}") ms"
