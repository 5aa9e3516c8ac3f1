#!/usr/bin/env bash
# container_limits.sh DECLSIFT_BATCH cpu|memory: the default number of jobs
# in a control group that limits the CPU time or the memory, as a
# container's limits do: the CPU quota's CPUs rounded up, one job for each
# 8 MB of the memory limit, also from a group above the process's own; -j
# still sets it. The summary line names the jobs. Skipped (77) where no
# such group can be made (it takes root, and the controller in cgroup v1 or
# in cgroup v2, handed down from the root). Where `unshare` can make a
# cgroup namespace, the same runs within one, as a container runtime makes
# it.
set -u
. "$(dirname "$0")/../support/shell_helpers.sh"
batch=$(realpath "$1")
controller=$2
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

# set_limit LIMIT: the group's limit ("max" for none), in CPU time per 100 ms
# or in bytes.
v1=/sys/fs/cgroup/$controller
v2=/sys/fs/cgroup
case $controller in
  cpu) v1_file=cpu.cfs_quota_us v2_file=cpu.max ;;
  memory) v1_file=memory.limit_in_bytes v2_file=memory.max ;;
  *) echo "usage: container_limits.sh DECLSIFT_BATCH cpu|memory" >&2; exit 2 ;;
esac
if [ -w "$v1" ] && [ -f "$v1/$v1_file" ]; then
  mount_args="-t cgroup -o $controller"
  group=$v1/declsift-test-$$
  mkdir "$group" "$group/inner" || skip "cannot make a group under $v1"
  set_limit() {
    [ "$controller" = cpu ] && echo 100000 >"$group/cpu.cfs_period_us"
    if [ "$1" = max ]; then echo -1; else echo "$1"; fi >"$group/$v1_file"
  }
elif [ -f "$v2/cgroup.subtree_control" ] && grep -qw "$controller" "$v2/cgroup.subtree_control"; then
  mount_args="-t cgroup2"
  group=$v2/declsift-test-$$
  mkdir "$group" || skip "cannot make a group under $v2"
  # The inner group takes no controller of its own, so that both may hold
  # processes (a v2 group that hands controllers down may not).
  mkdir "$group/inner" || skip "cannot make a group under $group"
  [ -f "$group/$v2_file" ] || skip "the $controller controller is not enabled for $group"
  set_limit() {
    if [ "$controller" = cpu ]; then echo "$1 100000"; else echo "$1"; fi >"$group/$v2_file"
  }
else
  skip "no cgroup v1 $controller controller and no cgroup v2 $controller controller to write to"
fi
set_limit max || skip "cannot set a $controller limit"

cd "$work" || exit 2
mkdir tree
for i in $(seq 1 20); do printf 'package p\n\nfunc F%d() {}\n' "$i" >"tree/f$i.go"; done

# jobs_in BELOW ARGS...: the number of jobs that the summary names for a
# run in the group BELOW the test's group ("." for the group itself; v1's
# tasks or v2's cgroup.procs takes the shell that becomes the run). With
# `namespace=yes`, the run has a cgroup namespace and a mount namespace of
# its own, made in the test's group, which is the namespace's root, and
# the hierarchy is mounted there again, as a container sees its own group;
# the run then moves to BELOW through that mount.
namespace=no
jobs_in() {
  local below=$1
  shift
  local procs=cgroup.procs
  [ -f "$group/$procs" ] || procs=tasks
  local enter=(sh -c 'echo $$ >"$0" && exec "$@"' "$group/$below/$procs")
  if [ "$namespace" = yes ]; then
    enter=(sh -c 'echo $$ >"$0" && exec "$@"' "$group/$procs"
      unshare -C -m sh -c 'mount '"$mount_args"' cgroup "$0" && echo $$ >"$0/$1" && shift && exec "$@"'
      "$work/mnt" "$below/$procs")
  fi
  "${enter[@]}" "$batch" --progress "$@" tree 2>err >/dev/null
  sed -n 's/.*, \([0-9]*\) jobs\{0,1\}$/\1/p' err
}
passed=0
# check WHAT WANT GOT
check() {
  if [ "$3" = "$2" ]; then passed=$((passed + 1)); else fail "$1: $3 jobs, not $2 ($(cat -v err))"; fi
}
least() { if [ "$1" -lt "$2" ]; then echo "$1"; else echo "$2"; fi; }

# Without a limit of its own the group gives what the affinity and the
# groups above it give (a container may have limits of its own), at most
# the CPUs of the affinity.
base=$(jobs_in .)
if [ -n "$base" ] && [ "$base" -ge 1 ] && [ "$base" -le "$(nproc)" ]; then
  passed=$((passed + 1))
else
  fail "no limit: [$base] jobs for $(nproc) CPUs ($(cat -v err))"
  base=$(nproc)
fi
# checks SUFFIX: the limits' cases, each named with SUFFIX.
checks() {
  if [ "$controller" = cpu ]; then
    set_limit 150000
    check "1.5 CPUs$1" "$(least 2 "$base")" "$(jobs_in .)"
    check "1.5 CPUs in the group above$1" "$(least 2 "$base")" "$(jobs_in inner)"
    check "1.5 CPUs, -j 5$1" 5 "$(jobs_in . -j 5)"
    set_limit 20000
    check "0.2 CPUs$1" 1 "$(jobs_in .)"
  else
    set_limit $((24 << 20))
    check "24 MB$1" "$(least 3 "$base")" "$(jobs_in .)"
    check "24 MB in the group above$1" "$(least 3 "$base")" "$(jobs_in inner)"
    check "24 MB, -j 5$1" 5 "$(jobs_in . -j 5)"
    set_limit $((12 << 20))
    check "12 MB$1" 1 "$(jobs_in .)"
  fi
  set_limit max
}
checks ""
mkdir "$work/mnt"
# shellcheck disable=SC2086
if unshare -C -m mount $mount_args cgroup "$work/mnt" 2>/dev/null; then
  namespace=yes
  checks " (in a cgroup namespace)"
else
  echo "no cgroup namespace with the hierarchy mounted in it can be made: its cases skipped"
fi

[ "$failed" -eq 0 ] && echo "$passed passed"
[ "$failed" -eq 0 ]
