#!/usr/bin/env bash
# process_per_file.sh [BUILD_DIR]: the cost of running declsift once per
# file over a whole code base, against a program that only reads each file.
# Both run as one process per file through the same xargs, over the non-test
# files of the Go standard library (GO_SRC, default /usr/share/go-1.19/src;
# *_test.go and testdata/ left out). Each side runs RUNS times (default 3)
# with a warm page cache and its best time counts. BUILD_DIR (default
# build/release) must hold tools/declsift/declsift and
# bench/declsift_read_only.
set -euo pipefail

build=${1:-build/release}
go_src=${GO_SRC:-/usr/share/go-1.19/src}
runs=${RUNS:-3}
tool=$build/tools/declsift/declsift
reader=$build/bench/declsift_read_only

for program in "$tool" "$reader"; do
  [ -x "$program" ] || { echo "$0: $program is missing; build the release preset first" >&2; exit 1; }
done

list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$go_src" -name '*.go' ! -name '*_test.go' ! -path '*/testdata/*' -type f | LC_ALL=C sort >"$list"
files=$(wc -l <"$list")
[ "$files" -gt 0 ] || { echo "$0: no Go files under $go_src" >&2; exit 1; }
xargs -d '\n' cat <"$list" >/dev/null

# Seconds for one process per file; the exit statuses are looked at apart,
# so a file that fails to parse does not stop the timing.
time_per_file() {
  local start end
  start=$(date +%s%N)
  xargs -d '\n' -n 1 "$1" <"$list" >/dev/null || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

best() {
  local program=$1 best_us="" us
  for _ in $(seq "$runs"); do
    us=$(time_per_file "$program")
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
  done
  echo "$best_us"
}

tool_us=$(best "$tool")
reader_us=$(best "$reader")

failed=0
while IFS= read -r file; do
  "$tool" "$file" >/dev/null || { failed=$((failed + 1)); echo "not parsed: $file" >&2; }
done <"$list"

awk -v files="$files" -v tool="$tool_us" -v reader="$reader_us" -v failed="$failed" 'BEGIN {
  printf "files: %d (%d not parsed)\n", files, failed
  printf "declsift:  %.3f s total, %.1f us per file\n", tool / 1e6, tool / files
  printf "read only: %.3f s total, %.1f us per file\n", reader / 1e6, reader / files
  printf "ratio: %.3f\n", tool / reader
}'
