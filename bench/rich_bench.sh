#!/usr/bin/env bash
# rich_bench.sh [BUILD_DIR]: the rich form's cost, all in one run, on the Go
# tree (GO_SRC, default /usr/share/go-1.19/src): declsift-batch --form rich
# against --form basic at -j 1, the two run alternately, each figure the
# best of RUNS (default 5) with a warm page cache; then the peak memory of
# both forms on all cores over the tree's files and over the same list four
# times over, which should be the same. BUILD_DIR defaults to build/release.
set -euo pipefail

build=${1:-build/release}
go_src=${GO_SRC:-/usr/share/go-1.19/src}
runs=${RUNS:-5}
batch=$build/tools/declsift-batch/declsift-batch

for program in "$batch" /usr/bin/time; do
  [ -x "$program" ] || { echo "$0: $program is missing (build the release preset; GNU time)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$batch" --list -0 "$go_src" >"$work/list"
for _ in 1 2 3 4; do cat "$work/list"; done >"$work/list4"
files=$(tr -cd '\0' <"$work/list" | wc -c)
xargs -0 cat <"$work/list" >/dev/null

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $((end - start))
}
best_basic="" best_rich=""
for _ in $(seq "$runs"); do
  basic=$(seconds "$batch" -j 1 --form basic "$go_src")
  rich=$(seconds "$batch" -j 1 --form rich "$go_src")
  if [ -z "$best_basic" ] || [ "$basic" -lt "$best_basic" ]; then best_basic=$basic; fi
  if [ -z "$best_rich" ] || [ "$rich" -lt "$best_rich" ]; then best_rich=$rich; fi
done
peak_mb() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/peak" | awk '{ printf "%.1f", $1 / 1024 }'
}
bytes() { "$batch" -j 1 --form "$1" "$go_src" 2>/dev/null | wc -c; }

echo "$files files under $go_src, best of $runs"
awk -v b="$best_basic" -v r="$best_rich" 'BEGIN {
  printf "-j 1 --form basic  %.3f s\n-j 1 --form rich   %.3f s  (%.2f x basic)\n", b / 1e9, r / 1e9, r / b }'
echo "output: basic $(bytes basic) bytes, rich $(bytes rich) bytes"
for form in basic rich; do
  echo "peak memory, all cores, --form $form: $(peak_mb "$batch" --form "$form" -0 --files-from "$work/list") MB" \
    "for $files files, $(peak_mb "$batch" --form "$form" -0 --files-from "$work/list4") MB for $((4 * files))"
done
