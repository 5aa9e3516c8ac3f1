#!/usr/bin/env bash
# peers.sh [BUILD_DIR]: declsift's speed beside other programs that read Go
# source, for figures only (their output is thrown away unread). In one run,
# on one core, with a warm page cache, each pair taking turns RUNS times
# (default 5), the best wall time of each side counts:
#
#   - the tool on FILE (default /tmp/c30.go, made by gen_corpus.sh 30M when
#     missing) against Universal Ctags on the same file;
#   - declsift-batch --all -j 1 over the tree GO_SRC (default
#     /usr/share/go-1.19/src) against ctags -R over it;
#   - the same against go_parse_tree, a Go program that parses every file of
#     the tree with Go's go/parser, comments kept, on one goroutine. It is
#     built with GO (default /usr/lib/go-1.19/bin/go) in a scratch directory;
#     without GO that pair is skipped.
#
# CPU (default the last core this shell may run on) is the core. BUILD_DIR
# (default build/release) must hold tools/declsift/declsift and
# tools/declsift-batch/declsift-batch.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
file=${FILE:-/tmp/c30.go}
tree=${GO_SRC:-/usr/share/go-1.19/src}
runs=${RUNS:-5}
go=${GO:-/usr/lib/go-1.19/bin/go}
tool=$build/tools/declsift/declsift
batch=$build/tools/declsift-batch/declsift-batch
cpu=${CPU:-$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')}

for program in "$tool" "$batch"; do
  [ -x "$program" ] || { echo "$0: $program is missing; build the release preset first" >&2; exit 1; }
done
command -v ctags >/dev/null || { echo "$0: ctags is missing (Universal Ctags)" >&2; exit 1; }
[ -d "$tree" ] || { echo "$0: no Go tree at $tree (set GO_SRC)" >&2; exit 1; }
[ -f "$file" ] || bash "$here/gen_corpus.sh" 30M "$file"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

go_peer=
if [ -x "$go" ]; then
  GOCACHE=$scratch/cache GOPATH=$scratch/path GO111MODULE=off GOFLAGS= \
    "$go" build -o "$scratch/go_parse_tree" "$here/go_parse_tree/main.go"
  go_peer=$scratch/go_parse_tree
else
  echo "$0: $go is missing: the go/parser pair is skipped" >&2
fi

# Warm cache: everything is read once before anything is timed.
cat "$file" >/dev/null
find "$tree" -type f -exec cat {} + >/dev/null

# microseconds COMMAND...: the wall time of one run, pinned to the core, in
# microseconds. Output goes to /dev/null. The status is not looked at: some
# of the tree's files are damaged on purpose, and each program says so in
# its own way.
microseconds() {
  local start end
  start=$(date +%s%N)
  GOMAXPROCS=1 taskset -c "$cpu" "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# pair NAME -- DECLSIFT_COMMAND... -- PEER_COMMAND...: the two take turns
# RUNS times; prints the best of each and their ratio.
pair() {
  local name=$1 ours=() theirs=() best_ours="" best_theirs="" us
  shift 2
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  for _ in $(seq "$runs"); do
    us=$(microseconds "${ours[@]}")
    if [ -z "$best_ours" ] || [ "$us" -lt "$best_ours" ]; then best_ours=$us; fi
    us=$(microseconds "${theirs[@]}")
    if [ -z "$best_theirs" ] || [ "$us" -lt "$best_theirs" ]; then best_theirs=$us; fi
  done
  awk -v name="$name" -v ours="$best_ours" -v theirs="$best_theirs" 'BEGIN {
    printf "%-40s %9.3f s %9.3f s %8.3f\n", name, ours / 1e6, theirs / 1e6, ours / theirs }'
}

echo "core $cpu, best of $runs, wall time; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %11s %11s %8s\n' "pair" "declsift" "peer" "ratio"
pair "tool vs ctags, $(basename "$file")" -- "$tool" "$file" -- ctags -f /dev/null "$file"
pair "batch -j 1 vs ctags -R, tree" -- "$batch" --all -j 1 --quiet "$tree" -- \
  ctags -R -f /dev/null "$tree"
if [ -n "$go_peer" ]; then
  pair "batch -j 1 vs go/parser, tree" -- "$batch" --all -j 1 --quiet "$tree" -- "$go_peer" "$tree"
fi
