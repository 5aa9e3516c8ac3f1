#!/usr/bin/env bash
# out_of_memory.sh DECLSIFT_BATCH DECLSIFT: the batch program under an
# address-space limit. A file for which memory runs out gets its own line
# and the run goes on with the others; when memory runs out outside any
# file, the run stops with status 5 and one message on standard error.
set -u
. "$(dirname "$0")/../support/shell_helpers.sh"
batch=$(realpath "$1")
tool=$(realpath "$2")
work=$(mktemp -d)
# Only this shell cleans up: a background child that is killed before it
# runs its program would otherwise run the trap too.
trap '[ "$BASHPID" == $$ ] && rm -rf "$work"' EXIT
cd "$work" || exit 2
"$batch" --help >"$work/--help"
"$batch" --version >"$work/--version"

# Walked in name order: the two files that do not fit come first, so the
# small ones after them show that the memory was given back.
mkdir tree
truncate -s 200M tree/a-larger-than-limit.go
{ echo 'package p'; yes 'func F() {}' | head -n 2500000; } >tree/b-many-declarations.go
for i in $(seq 1 20); do printf 'package p\n\nfunc F%d() {}\n' "$i" >"tree/c$i.go"; done

passed=0
pass() { passed=$((passed + 1)); }

# limited LIMIT ARGS...: the batch program under `ulimit -v LIMIT`; sets
# out, err and status.
limited() {
  local limit=$1
  shift
  out=$(timeout 120 bash -c 'ulimit -v "$0" && exec "$@"' "$limit" "$batch" "$@" 2>err)
  status=$?
  err=$(cat err)
}

# The lines expected under 100 MB: the two large files fail, every other
# file has the line that declsift's output gives.
expected='{"path":"tree/a-larger-than-limit.go","status":2,"error":"read tree/a-larger-than-limit.go: cannot allocate memory"}'
expected+=$'\n{"path":"tree/b-many-declarations.go","status":5,"error":"describe tree/b-many-declarations.go: cannot allocate memory"}'
for i in $(seq 1 20); do
  expected+=$'\n{"path":"tree/c'$i'.go","status":0,"records":'$("$tool" "tree/c$i.go")'}'
done
expected=$(LC_ALL=C sort <<<"$expected")

# With one job the outcome is exact. With several, a small file described
# while a large one takes the memory may run out as well; it still gets its
# own line.
for jobs in 1 4; do
  limited 100000 --jobs "$jobs" tree
  sorted=$(LC_ALL=C sort <<<"$out")
  if [ "$jobs" -eq 1 ] && [ "$sorted" == "$expected" ] && [ "$status" -eq 5 ] && [ -z "$err" ]; then
    pass
  elif [ "$jobs" -gt 1 ] && [ "$status" -eq 5 ] && [ -z "$err" ] &&
    [ "$(cut -d, -f1 <<<"$sorted")" == "$(cut -d, -f1 <<<"$expected")" ] &&
    ! grep -v -e '"status":0' -e '"error":"[a-z]* tree/[^ ]*: cannot allocate memory"}$' <<<"$out" >/dev/null; then
    pass
  else
    fail "one file per line under a limit, $jobs jobs: status $status, stderr [$err]"
    diff <(echo "$expected") <(echo "$sorted") | head -20
  fi
done

mkdir medium
for i in $(seq 1 30); do
  { echo 'package p'; yes 'func F(a, b int) int { if a > b { return a }; return b }' |
    head -n 2000; } >"medium/m$i.go"
done

# Under either limit on memory, on the address space (ulimit -v) or on the
# data (ulimit -d, which counts every thread's stack and the heap but no
# mapping that cannot be written), the workers' stacks (a gigabyte each
# without a limit) and malloc arenas (64 MB each) must leave the heap its
# room: under 1.2 GB the file of many declarations fits, also with eight
# workers; under 400 MB fifteen workers describe medium files, which no
# worker may meet with a large stack, since fifteen of them would leave
# the heap nothing; under 64 MB 64 workers asked for are fewer, as the
# least stack of each would leave none.
for limit in -v -d; do
  for run in "1200000 8 tree/b-many-declarations.go tree/c1.go tree/c2.go" "400000 15 medium" \
    "64000 64 medium"; do
    read -r -a words <<<"$run"
    size=${words[0]} jobs=${words[1]} paths=("${words[@]:2}")
    timeout 120 bash -c 'ulimit '"$limit"' "$0" && exec "$@"' "$size" "$batch" --jobs "$jobs" \
      "${paths[@]}" >lines 2>err
    status=$?
    files=$(find "${paths[@]}" -name '*.go' | wc -l)
    if [ "$status" -eq 0 ] && [ ! -s err ] &&
      [ "$(grep -c '^{"path":"[^"]*","status":0,' lines)" -eq "$files" ]; then
      pass
    else
      fail "stacks and arenas leave the heap room, ulimit $limit $size, $jobs jobs: status $status, stderr [$(cat err)]"
    fi
  done
done

# Not even the threads of the run can be made: one message, nothing else.
limited 8000 --jobs 64 tree/c1.go
if [ -z "$out" ] && [ "$status" -eq 5 ] && [ "$err" == "declsift-batch: cannot allocate memory" ]; then
  pass
else
  fail "no threads: status $status, stdout [$out], stderr [$err]"
fi

# The run's threads cannot all be made while the --files-from list is still
# open: the run must not wait for the list's writer. At each limit it
# either starts (its first line comes) or ends with status 5, and does so
# without delay (the 10 s are a hang guard).
mkfifo list.fifo
exec 7<>list.fifo
printf 'tree/c1.go\n' >&7
hung=()
for limit in $(seq 12000 1000 22000); do
  # The last run's lines must not pass for this one's.
  : >lines
  bash -c 'ulimit -v "$0" && exec "$@"' "$limit" "$batch" --jobs 64 --files-from - <list.fifo >lines 2>err &
  pid=$!
  outcome=hang
  for _ in $(seq 1 100); do
    [ -s lines ] && { outcome=started; break; }
    kill -0 "$pid" 2>/dev/null || { outcome=ended; break; }
    sleep 0.1
  done
  if [ "$outcome" == started ]; then
    kill "$pid"
  elif [ "$outcome" == hang ]; then
    kill -KILL "$pid"
    hung+=("$limit KB")
  fi
  wait "$pid" 2>/dev/null
  status=$?
  [ "$outcome" == ended ] && [ "$status" -ne 5 ] && hung+=("$limit KB: status $status")
  # A started run took the path; the next one needs its own.
  [ "$outcome" == started ] && printf 'tree/c1.go\n' >&7
done
exec 7>&-
rm -f list.fifo
[ ${#hung[@]} -eq 0 ] && pass || fail "threads not made, list open: ${hung[*]}"

# A sweep of limits, one job, each run to its end: wherever memory runs
# out, inside a file or outside any (where the run stops), the output is
# whole lines, and the run's status is that of its worst line (a file
# whose read runs out of memory has status 2). The lines grow from 4 KB to 160 KB, so that the output's
# buffer has to grow while memory is short.
mkdir sweep
for i in $(seq 1 40); do
  for j in $(seq 1 $((i * 40))); do printf '// F%d does things.\nfunc F%d(a, b int) int { return a }\n' "$j" "$j"; done |
    { echo 'package p'; cat; } >"sweep/f$(printf %03d "$i").go"
done
bad_runs=()
for limit in $(seq 8000 250 30000); do
  timeout 120 bash -c 'ulimit -v "$0" && exec "$@"' "$limit" "$batch" --jobs 1 sweep >lines 2>err
  status=$?
  if { [ -s lines ] && [ "$(tail -c 1 lines | od -An -tx1 | tr -d ' ')" != 0a ]; } ||
     grep -qv '^{"path":"sweep/f[0-9]*\.go","status":[025],.*}$' lines ||
     { [ -s err ] && [ "$(cat err)" != "declsift-batch: cannot allocate memory" ]; } ||
     { [ "$status" -ne 0 ] && [ "$status" -ne 2 ] && [ "$status" -ne 5 ]; } ||
     { [ "$status" -eq 2 ] && ! grep -q '"status":2,' lines; }; then
    bad_runs+=("at $limit KB: status $status, ending $(tail -c 12 lines | od -An -c | tr -s ' ')")
  fi
done
if [ ${#bad_runs[@]} -eq 0 ]; then
  pass
else
  fail "lines under a sweep of limits:"
  printf '  %s\n' "${bad_runs[@]}"
fi

# A chain of 5,000 directories (55 kB of path) with one file at its end:
# the walk holds each directory's name, not each one's whole path, so its
# memory grows with the depth and not with its square (held as whole
# paths, the chain took 169 MB and failed under a limit of 200 MB).
chunk=$(printf 'dddddddddd/%.0s' $(seq 1 200))
(mkdir chain && cd chain && for _ in $(seq 1 25); do mkdir -p "$chunk" && cd "$chunk" || exit 1; done &&
  printf 'package p\n' >bottom.go)
bottom=chain/$(printf "$chunk%.0s" $(seq 1 25))bottom.go
for listing in --list ""; do
  limited 50000 $listing chain
  want=$bottom
  [ -z "$listing" ] && want='{"path":"'$bottom'","status":0,"records":[]}'
  [ "$status" -eq 0 ] && [ -z "$err" ] && [ "$out" == "$want" ] &&
    pass || fail "a chain of 5,000 directories ${listing:-described}: status $status, stderr [$err]"
done
rm -rf chain

# --help and --version need no memory beyond the program's own. Below some
# limit the program cannot even start (SIGSEGV before main, or the C
# library's own "Fatal glibc error" while it sets up); above that, each
# succeeds or exits 5 with the one message, never aborts.
for option in --help --version; do
  started=0
  bad=()
  for limit in $(seq 1000 100 4000); do
    # In a subshell, which reports a death by a signal to /dev/null.
    (timeout 60 bash -c 'ulimit -v "$0" && exec "$@"' "$limit" "$batch" "$option" >text 2>err; exit $?) 2>/dev/null
    status=$?
    [ "$started" -eq 0 ] && { [ "$status" -eq 139 ] || grep -q '^Fatal glibc error' err; } && continue
    started=1
    if [ "$status" -eq 0 ] && [ ! -s err ] && cmp -s text "$work/$option"; then continue; fi
    [ "$status" -eq 5 ] && [ ! -s text ] && [ "$(cat err)" == "declsift-batch: cannot allocate memory" ] && continue
    bad+=("$limit KB: status $status")
  done
  if [ ${#bad[@]} -eq 0 ] && cmp -s text "$work/$option"; then
    pass
  else
    fail "$option under low limits: ${bad[*]}"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
