#!/usr/bin/env bash
# few_descriptors.sh DECLSIFT_BATCH: the fewest descriptors that the batch
# program makes do with, five free beside the standard streams: three for
# the walk as it goes down from one directory to the next, and for a worker
# the directory that its file was found in and the file, which it finds at
# every level. Each level holds more files than the walk hands over at once,
# so that the worker reads while the walk goes down. Every file is
# described, where one descriptor fewer fails some of them.
set -u
. "$(dirname "$0")/../support/shell_helpers.sh"
batch=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

ladder=ladder
for _ in $(seq 1 30); do
  ladder=$ladder/d
  mkdir -p "$ladder"
  for i in $(seq 1 100); do printf 'package p\n' >"$ladder/a$i.go"; done
done
"$batch" -j 1 ladder >expected 2>err || { echo "no reference run: $(cat err)"; exit 1; }

# The shell's other descriptors are closed first, so that all of the
# limit's room is free.
(for fd in /proc/$BASHPID/fd/*; do fd=${fd##*/}; [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
 ulimit -n 8
 exec timeout 120 "$batch" -j 64 ladder) >lines 2>err
status=$?
if [ "$status" -ne 0 ] || [ -s err ] || ! cmp -s expected lines; then
  fail "ulimit -n 8: status $status, $(wc -l <lines) lines, $(grep -m1 '"status":2' lines), stderr [$(cat err)]"
fi
[ "$failed" -eq 0 ] && echo "passed"
[ "$failed" -eq 0 ]
