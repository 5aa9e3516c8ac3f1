#!/usr/bin/env bash
# thread_limit.sh DECLSIFT_BATCH: the batch program under a limit on the
# number of threads (RLIMIT_NPROC, which counts a user's threads). A run
# goes on with the workers that could be made and gives the lines that one
# worker gives; when not even one worker can be made, it stops with status 5
# and one message. The limit binds no one with root's privileges, so the
# program runs as a user of its own; skipped (77) without root.
set -u
. "$(dirname "$0")/../support/shell_helpers.sh"
batch=$(realpath "$1")
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v prlimit >/dev/null; then
  echo "skipped: needs root, setpriv and prlimit (util-linux) to run under another user's limit"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cd "$work" || exit 2
mkdir tree
for i in $(seq 1 300); do printf 'package p\n\n// F%d.\nfunc F%d() {}\n' "$i" "$i" >"tree/f$i.go"; done
"$batch" -j 1 tree >expected 2>err || { echo "no reference run: $(cat err)"; exit 1; }

# A user that has no other process, so that the limit counts this run's
# threads alone; one per test process, should two run at once.
user=$((50000 + $$ % 10000))
# limited N ARGS...: the program with at most N threads; sets status.
limited() {
  local threads=$1
  shift
  # LeakSanitizer's check at exit needs a thread of its own, which the
  # limit may refuse (a sanitizer build; elsewhere the variable is unread).
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    setpriv --reuid="$user" --regid="$user" --clear-groups \
    prlimit --nproc="$threads" "$batch" "$@" >out 2>err
  status=$?
}

passed=0
# The main thread, the walk's and at least one worker fit (with a thread to
# spare for a sanitizer's own); 64 workers do not.
for threads in 5 10 65; do
  limited "$threads" -j 64 tree
  if [ "$status" -eq 0 ] && [ ! -s err ] && cmp -s out expected; then
    passed=$((passed + 1))
  else
    fail "at most $threads threads, 64 jobs: status $status, stderr [$(cat err)], $(wc -l <out) lines"
  fi
done

# No worker (1: not even the walk's thread).
for threads in 1 2; do
  limited "$threads" -j 4 tree
  if [ "$status" -eq 5 ] && [ ! -s out ] && [ "$(cat err)" == "declsift-batch: cannot allocate memory" ]; then
    passed=$((passed + 1))
  else
    fail "at most $threads threads: status $status, stderr [$(cat err)], $(wc -l <out) lines"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
