#!/usr/bin/env bash
# cpu_quota.sh DECLSIFT_BATCH: the default number of jobs in a control group
# that limits the CPU time, as a container's CPU limit does: the quota's
# CPUs rounded up, also from a group above the process's own; -j still sets
# it. The summary line names the jobs. Skipped (77) where no group with a
# CPU quota can be made (it takes root, and cgroup v1's cpu controller or
# cgroup v2 with its cpu controller handed down from the root).
set -u
. "$(dirname "$0")/../support/shell_helpers.sh"
batch=$(realpath "$1")
work=$(mktemp -d)
group=""
cleanup() {
  if [ -n "$group" ]; then
    rmdir "$group/inner" "$group" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
skip() { echo "skipped: $1"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root to make a control group"

# set_quota CPU_TIME_PER_100_MS: the group's limit, or "max" for none.
if [ -w /sys/fs/cgroup/cpu ] && [ -f /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
  group=/sys/fs/cgroup/cpu/declsift-test-$$
  mkdir "$group" "$group/inner" || skip "cannot make a group under /sys/fs/cgroup/cpu"
  set_quota() {
    echo 100000 >"$group/cpu.cfs_period_us"
    if [ "$1" = max ]; then echo -1; else echo "$1"; fi >"$group/cpu.cfs_quota_us"
  }
elif [ -f /sys/fs/cgroup/cgroup.subtree_control ] && grep -qw cpu /sys/fs/cgroup/cgroup.subtree_control; then
  group=/sys/fs/cgroup/declsift-test-$$
  mkdir "$group" || skip "cannot make a group under /sys/fs/cgroup"
  # The inner group takes no controller of its own, so that both may hold
  # processes (a v2 group that hands controllers down may not).
  mkdir "$group/inner" || skip "cannot make a group under $group"
  [ -f "$group/cpu.max" ] || skip "the cpu controller is not enabled for $group"
  set_quota() { echo "$1 100000" >"$group/cpu.max"; }
else
  skip "no cgroup v1 cpu controller and no cgroup v2 cpu controller to write to"
fi
set_quota 150000 || skip "cannot set a CPU quota"

cd "$work" || exit 2
mkdir tree
for i in $(seq 1 20); do printf 'package p\n\nfunc F%d() {}\n' "$i" >"tree/f$i.go"; done

# jobs_in GROUP ARGS...: the number of jobs that the summary names for a
# run in GROUP (v1's tasks or v2's cgroup.procs takes the shell that becomes
# the run).
jobs_in() {
  local in=$1
  shift
  local procs=$in/cgroup.procs
  [ -f "$procs" ] || procs=$in/tasks
  sh -c 'echo $$ >"$1" && shift && exec "$@"' sh "$procs" "$batch" --progress "$@" tree \
    2>err >/dev/null
  sed -n 's/.*, \([0-9]*\) jobs\{0,1\}$/\1/p' err
}
passed=0
# check WHAT WANT GOT
check() {
  if [ "$3" = "$2" ]; then passed=$((passed + 1)); else fail "$1: $3 jobs, not $2 ($(cat -v err))"; fi
}
least() { if [ "$1" -lt "$2" ]; then echo "$1"; else echo "$2"; fi; }

# Without a quota of its own the group gives what the affinity and the
# groups above it give (a container may have a quota of its own), at most
# the CPUs of the affinity.
set_quota max
base=$(jobs_in "$group")
if [ -n "$base" ] && [ "$base" -ge 1 ] && [ "$base" -le "$(nproc)" ]; then
  passed=$((passed + 1))
else
  fail "no quota: [$base] jobs for $(nproc) CPUs ($(cat -v err))"
  base=$(nproc)
fi
set_quota 150000
check "1.5 CPUs" "$(least 2 "$base")" "$(jobs_in "$group")"
check "1.5 CPUs in the group above" "$(least 2 "$base")" "$(jobs_in "$group/inner")"
check "1.5 CPUs, -j 5" 5 "$(jobs_in "$group" -j 5)"
set_quota 20000
check "0.2 CPUs" 1 "$(jobs_in "$group")"

[ "$failed" -eq 0 ] && echo "$passed passed"
[ "$failed" -eq 0 ]
