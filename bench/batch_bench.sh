#!/usr/bin/env bash
# batch_bench.sh [BUILD_DIR]: declsift-batch against one declsift process
# per file, all in one run. On the Go tree (GO_SRC, default
# /usr/share/go-1.19/src) with --all:
# - declsift-batch at -j 1 (pinned to one core, and not), 2, 4, 8 and all
#   cores; the parallel efficiency of -j N is the unpinned -j 1's time over
#   N times -j N's;
# - one declsift process per file, pinned to one core;
# - find ... -print0 | xargs -0 -n1 -P$(nproc) declsift;
# - 8 declsift-batch -j 1 processes at once, each on every 8th file, which
#   share nothing.
# On COPIES (default 4) copies of the tree (cp -al into a temporary
# directory): -j 1 and -j 8, and their efficiency. Peak memory on all cores
# on the tree, on COPIES and on 16 copies of it. The library's own time for
# the tree held in memory (bench/declsift_tree_time: encodeSource on every
# file, one thread) against -j 1, and the machine's ceiling for that work:
# 8 copies of it at once against one alone.
# On a generated tree of SMALL_FILES (default 200,000) tiny files: the walk
# alone (--list) against find -name '*.go', and a whole run. Peak memory
# of the runs on all cores, from GNU time, as the median of at least 5
# runs (least-most). Each time is the best of RUNS (default 3) with a warm
# page cache. BUILD_DIR defaults to build/release.
set -euo pipefail

build=${1:-build/release}
go_src=${GO_SRC:-/usr/share/go-1.19/src}
runs=${RUNS:-3}
small_files=${SMALL_FILES:-200000}
batch=$build/tools/declsift-batch/declsift-batch
tool=$build/tools/declsift/declsift
tree_time=$build/bench/declsift_tree_time
copies=${COPIES:-4}
cores=$(nproc)
core=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')

for program in "$batch" "$tool" "$tree_time" /usr/bin/time; do
  [ -x "$program" ] || { echo "$0: $program is missing (build the release preset; GNU time)" >&2; exit 1; }
done
[ -d "$go_src" ] || { echo "$0: no $go_src" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$batch" --all --list -0 "$go_src" >"$work/list"
files=$(tr -cd '\0' <"$work/list" | wc -c)
xargs -0 cat <"$work/list" >/dev/null

# best COMMAND...: the best wall time of RUNS runs, in seconds; the status
# is not looked at (files of the tree fail to parse on purpose).
best() {
  local best_ns="" start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    if [ -z "$best_ns" ] || [ $((end - start)) -lt "$best_ns" ]; then best_ns=$((end - start)); fi
  done
  awk -v ns="$best_ns" 'BEGIN { printf "%.3f", ns / 1e9 }'
}
# peak_mb COMMAND...: the median peak memory (GNU time's %M) of
# max(RUNS, 5) runs, in MB, and the least and most after it: peak memory
# varies by some 15 % from run to run.
peak_mb() {
  local peaks=$work/peaks
  : >"$peaks"
  for _ in $(seq "$(( runs > 5 ? runs : 5 ))"); do
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/peak" >>"$peaks"
  done
  sort -n "$peaks" | awk '{ peak[NR] = $1 } END {
    printf "%.1f (%.1f-%.1f)", peak[int((NR + 1) / 2)] / 1024, peak[1] / 1024, peak[NR] / 1024 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

for part in 0 1 2 3 4 5 6 7; do
  tr '\0' '\n' <"$work/list" | awk -v part="$part" 'NR % 8 == part' >"$work/part$part"
done
eight_processes() {
  for part in 0 1 2 3 4 5 6 7; do "$batch" -j 1 --files-from "$work/part$part" >/dev/null & done
  wait
}
per_file() { taskset -c "$core" xargs -0 -n1 "$tool" <"$work/list"; }
find_xargs() { find "$go_src" -name '*.go' -type f -print0 | xargs -0 -n1 -P"$cores" "$tool"; }

echo "Go tree: $go_src, $files files, $(du -sb --apparent-size "$go_src" | cut -f1) bytes of directory, $cores cores"
j1_pinned=$(best taskset -c "$core" "$batch" --all -j 1 "$go_src")
j1=$(best "$batch" --all -j 1 "$go_src")
declare -A wall
for jobs in 2 4 8 "$cores"; do wall[$jobs]=$(best "$batch" --all -j "$jobs" "$go_src"); done
all=$(best "$batch" --all "$go_src")
eight=$(best eight_processes)
ppf=$(best per_file)
fx=$(best find_xargs)
printf 'declsift-batch -j 1 (one core): %s s\n' "$j1_pinned"
printf 'declsift-batch -j 1: %s s\n' "$j1"
for jobs in 2 4 8 "$cores"; do
  printf 'declsift-batch -j %s: %s s (efficiency %.0f %%)\n' "$jobs" "${wall[$jobs]}" \
    "$(awk -v a="$j1" -v b="${wall[$jobs]}" -v n="$jobs" 'BEGIN { print 100 * a / (n * b) }')"
done
printf 'declsift-batch, default jobs: %s s\n' "$all"
printf '8 processes -j 1 on an eighth each: %s s (efficiency %.0f %%)\n' "$eight" \
  "$(awk -v a="$j1" -v b="$eight" 'BEGIN { print 100 * a / (8 * b) }')"
printf 'one declsift process per file, one core: %s s\n' "$ppf"
printf 'find | xargs -0 -n1 -P%s declsift: %s s\n' "$cores" "$fx"
printf 'ratio -j 1 (one core) / one process per file: %s\n' "$(ratio "$j1_pinned" "$ppf")"
printf 'ratio all cores / find|xargs -P: %s\n' "$(ratio "$all" "$fx")"
# Universal Ctags over the same tree, its tags thrown away, for a figure
# only (bench/peers.sh sets it beside -j 1 on one core).
if command -v ctags >/dev/null; then
  ctags_r=$(best ctags -R -f /dev/null "$go_src")
  printf 'ctags -R: %s s; ratio all cores / ctags -R: %s\n' "$ctags_r" "$(ratio "$all" "$ctags_r")"
else
  echo "ctags -R: not run (no ctags; Debian's universal-ctags has it)"
fi
tree_peak=$(peak_mb "$batch" --all "$go_src")
printf 'peak memory, all cores: %s MB\n' "$tree_peak"

# The library on the tree in memory against -j 1, alternating, so that both
# see the same load.
library=""
for _ in $(seq "$runs"); do
  seconds=$("$tree_time" "$work/list" 1 | sed 's/.*"encode_source":\([0-9.]*\).*/\1/')
  if [ -z "$library" ] || awk -v a="$seconds" -v b="$library" 'BEGIN { exit !(a < b) }'; then library=$seconds; fi
done
j1_again=$(best "$batch" --all -j 1 "$go_src")
printf 'encodeSource on the tree in memory, one thread: %s s; -j 1 now %s s, ratio %s\n' \
  "$library" "$j1_again" "$(ratio "$j1_again" "$library")"

# The machine's ceiling for the work itself: 8 copies of that pass at once,
# each on a thread of its own and sharing nothing, against one alone just
# before; each copy's best of RUNS passes, and the median of the 8.
library_best() { "$tree_time" "$work/list" "$runs" | sed 's/.*"encode_source":\([0-9.]*\).*/\1/'; }
alone=$(library_best)
for index in 0 1 2 3 4 5 6 7; do library_best >"$work/copy$index" & done
wait
together=$(sort -n "$work"/copy? | awk '{ best[NR] = $1 } END { print (best[4] + best[5]) / 2 }')
printf '8 copies of it at once: %.3f s each (median), against %s s alone: %.0f %% of its speed\n' \
  "$together" "$alone" "$(awk -v a="$alone" -v b="$together" 'BEGIN { print 100 * a / b }')"

copies_dir=$work/copies
mkdir "$copies_dir"
for index in $(seq 16); do
  cp -al "$go_src" "$copies_dir/c$index" 2>/dev/null || cp -a "$go_src" "$copies_dir/c$index"
  if [ "$index" -eq "$copies" ]; then
    c1=$(best "$batch" --all -j 1 "$copies_dir")
    c8=$(best "$batch" --all -j 8 "$copies_dir")
    printf '%s copies: -j 1 %s s, -j 8 %s s (efficiency %.0f %%); peak memory, all cores: %s MB\n' \
      "$copies" "$c1" "$c8" "$(awk -v a="$c1" -v b="$c8" 'BEGIN { print 100 * a / (8 * b) }')" \
      "$(peak_mb "$batch" --all "$copies_dir")"
  fi
done
copies_peak=$(peak_mb "$batch" --all "$copies_dir")
printf '16 copies: peak memory, all cores: %s MB, %s x the tree'\''s\n' "$copies_peak" \
  "$(ratio "${copies_peak%% *}" "${tree_peak%% *}")"
rm -rf "$copies_dir"

tree=$work/small
/usr/bin/python3 - "$tree" "$small_files" <<'EOF'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
per_directory = 100
for index in range(count):
    directory = os.path.join(root, f"d{index // per_directory // 100:03d}", f"e{index // per_directory % 100:02d}")
    if index % per_directory == 0:
        os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, f"f{index % per_directory:03d}.go"), "w") as file:
        file.write("package p\n")
EOF
walk=$(best "$batch" --all --list "$tree")
find_walk=$(best find "$tree" -name '*.go')
small_run=$(best "$batch" --all "$tree")
echo "small tree: $small_files files of 10 bytes, 100 per directory"
printf 'declsift-batch --list: %s s; find -name '\''*.go'\'': %s s; ratio %s\n' "$walk" "$find_walk" "$(ratio "$walk" "$find_walk")"
printf 'declsift-batch, default jobs: %s s; peak memory %s MB\n' "$small_run" "$(peak_mb "$batch" --all "$tree")"
