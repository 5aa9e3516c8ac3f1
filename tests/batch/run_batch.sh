#!/usr/bin/env bash
# run_batch.sh DECLSIFT_BATCH: the command line, the walk, the output lines,
# the exit statuses and the faults of the batch program, on small fixtures
# and with exact bytes. Timeouts only guard against hangs.
set -u
tool=$(realpath "$1")
work=$(mktemp -d)
. "$(dirname "$0")/expect.sh"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

mkdir -p tree/a tree/.hidden tree/_skip tree/testdata tree/vendor tree/x.go
printf 'package p\n\nfunc F() {}\n' >tree/a/f.go
printf 'package p\nvar = 1\n' >tree/a/bad.go
printf 'package p\n' >tree/.hidden/h.go
printf 'package p\n' >tree/_skip/s.go
printf 'package p\n' >tree/testdata/t.go
printf 'package p\n' >tree/vendor/v.go
printf 'package p\n' >tree/x.go/in.go
printf 'package p\n' >tree/notes.txt
mkfifo tree/y.go
printf 'package p\n' >"tree/b$(printf '\377').go"


f_records='[{"name":"F","type":"func","full_name":"F","start_line":3,"end_line":3}]'
line_f='{"path":"tree/a/f.go","status":0,"records":'$f_records'}'
line_bad='{"path":"tree/a/bad.go","status":3,"error":"tree/a/bad.go:2:5: expected '\''IDENT'\'', found '\''='\''"}'
line_b='{"path":"tree/b\ufffd.go","path_bytes":"dHJlZS9i/y5nbw==","status":0,"records":[]}'
line_in='{"path":"tree/x.go/in.go","status":0,"records":[]}'

# --- The command line: every usage error is one line on stderr, status 1.
"$tool" --help >"$work/help" 2>&1 && grep -q '^Usage: declsift-batch \[OPTION\]... \[PATH\]...$' "$work/help" &&
  pass || fail "--help"
# Every option's description starts in one column.
[ "$(grep -E '^  (-., |    )--' "$work/help" | sed -E 's/^(  (-., |    )--[a-z-]+([= ][A-Z]+)? +).*/\1/' |
  awk '{print length($0)}' | sort -u | wc -l)" -eq 1 ] &&
  pass || fail "--help columns: $(grep -E '^  (-., |    )--' "$work/help")"
for bad in "--frobnicate" "-j 0" "-j x" "-j -3" "--jobs=" "-j" "--files-from" "-x" "-0x" "-x0" \
  "--f" "--all=3" "--fil" "-0j" "--jo=0"; do
  # shellcheck disable=SC2086
  run "usage: $bad" 1 "" "declsift-batch: $(case $bad in
      --frobnicate) echo "unknown option '--frobnicate'" ;;
      "-j 0") echo "invalid number of jobs for -j: '0' (1 to 1024)" ;;
      "-j x") echo "invalid number of jobs for -j: 'x' (1 to 1024)" ;;
      "-j -3") echo "invalid number of jobs for -j: '-3' (1 to 1024)" ;;
      --jobs=) echo "invalid number of jobs for --jobs: '' (1 to 1024)" ;;
      -j) echo "option '-j' needs a value" ;;
      --files-from) echo "option '--files-from' needs a value" ;;
      -x | -0x | -x0) echo "unknown option '-x'" ;;
      --f) echo "option '--f' is ambiguous (--files-from, --follow, --form)" ;;
      --all=3) echo "option '--all' takes no value" ;;
      --fil) echo "option '--files-from' needs a value" ;;
      -0j) echo "option '-j' needs a value" ;;
      --jo=0) echo "invalid number of jobs for --jobs: '0' (1 to 1024)" ;;
    esac) (see --help)" -- tree $bad
done
# -h is --help, as is any abbreviation of it.
for help in -h --he; do
  "$tool" "$help" 2>&1 | cmp -s - "$work/help" && pass || fail "$help is not --help"
done

run version 0 "declsift-batch 0.1.0" "" -- --version

# --- The walk: byte order, depth first, the go command's skips, a directory
# named x.go walked, the FIFO y.go left alone, a bad UTF-8 name kept whole.
default_lines=$line_bad$'\n'$line_f$'\n'$line_b$'\n'$line_in
run walk 3 "$default_lines" "" -- tree
for jobs in 1 3 16; do
  run "walk -j $jobs" 3 "$default_lines" "" -- -j "$jobs" tree
done
run "walk --all" 3 "$(printf '%s\n' '{"path":"tree/.hidden/h.go","status":0,"records":[]}' \
  '{"path":"tree/_skip/s.go","status":0,"records":[]}' "$line_bad" "$line_f" "$line_b" \
  '{"path":"tree/testdata/t.go","status":0,"records":[]}' \
  '{"path":"tree/vendor/v.go","status":0,"records":[]}' "$line_in")" "" -- --all tree
(cd tree/a && timeout 60 "$tool" >"$work/dot") 
[ "$(cat "$work/dot")" == '{"path":"./bad.go","status":3,"error":"./bad.go:2:5: expected '\''IDENT'\'', found '\''='\''"}
{"path":"./f.go","status":0,"records":'$f_records'}' ] && pass || fail "no PATH walks ."
run "--exclude" 0 "$line_f"$'\n'"$line_b" "" -- --exclude bad.go --exclude='x.go/*' tree
run "--list" 0 "$(printf '%s\n' tree/a/bad.go tree/a/f.go "tree/b$(printf '\377').go" tree/x.go/in.go)" "" -- --list tree
# A named path that does not exist is no file to list: reported as
# describing it reports it, with the same status.
run "--list missing" 2 "tree/a/f.go" "declsift-batch: open missing.go: no such file or directory" \
  -- --list missing.go tree/a/f.go

# --- Named paths: any name, missing ones, duplicates each time; "-" is a
# path; a named FIFO is not opened by the walk but read as named.
run named 2 "$(printf '%s\n' '{"path":"tree/notes.txt","status":0,"records":[]}' \
  '{"path":"missing.go","status":2,"error":"open missing.go: no such file or directory"}' \
  "$line_f" "$line_f" '{"path":"-","status":2,"error":"open -: no such file or directory"}')" "" \
  -- tree/notes.txt missing.go tree/a/f.go tree/a/f.go -- -

# --- Lists: lines or NUL-separated, empty entries skipped, a missing list.
printf 'tree/a/f.go\n\nmissing.go\ntree/a/f.go' >list.txt
printf 'tree/a/f.go\0\0tree/a\0' >list.nul
list_lines=$(printf '%s\n' "$line_f" '{"path":"missing.go","status":2,"error":"open missing.go: no such file or directory"}' "$line_f")
run "--files-from" 2 "$list_lines" "" -- --files-from list.txt
run "--files-from -" 2 "$list_lines" "" -- --files-from - <list.txt
run "--files-from= with -0" 3 "$(printf '%s\n' "$line_f" "$line_bad" "$line_f")" "" -- -0 --files-from=list.nul
run "bundled -0L, abbreviated --files-fr=" 3 "$(printf '%s\n' "$line_f" "$line_bad" "$line_f")" "" \
  -- -0L --files-fr=list.nul
run "options after a path, -j4" 3 "$(printf '%s\n' "$line_f" "$line_bad" "$line_f")" "" -- --files-from list.nul -j4 -0
POSIXLY_CORRECT=1 run "options after a path, POSIXLY_CORRECT" 0 "$line_in"$'\n'"$line_f" "" -- tree/x.go/in.go -j 2 tree/a/f.go
run "paths before the list" 3 "$(printf '%s\n' "$line_in" "$line_f" "$line_bad" "$line_f")" "" \
  -- tree/x.go/in.go -0 --files-from list.nul
run "missing list" 2 "" "declsift-batch: open nolist: no such file or directory" -- --files-from nolist

# --- Started without a standard descriptor: nothing that the run opens
# takes its number (the list's wake-up counter would), so a closed list
# fails at once and a closed output is not written.
# (Not through run: a command substitution's pipe would take the number.)
# closed_stream_failed WHAT WANT_STATUS STATUS
closed_stream_failed() {
  [ "$3" -eq "$2" ] && [ ! -s "$work/out" ] &&
    [ "$(cat "$work/err")" == "declsift-batch: $1: bad file descriptor" ] &&
    pass || fail "without $1: status $3, stderr: $(cat "$work/err")"
}
timeout 60 "$tool" --files-from - <&- >"$work/out" 2>"$work/err"
closed_stream_failed "read standard input" 2 $?
: >"$work/out"
timeout 60 "$tool" --files-from list.txt >&- 2>"$work/err"
closed_stream_failed "write standard output" 4 $?

# --- Links: a link to a file is described; one to a directory only with
# -L, and a loop is walked once.
mkdir -p links/d && printf 'package p\n' >links/d/k.go
ln -s d/k.go links/file.go
ln -s d links/dir
ln -s .. links/d/up
run "links" 0 '{"path":"links/d/k.go","status":0,"records":[]}
{"path":"links/file.go","status":0,"records":[]}' "" -- links
run "links -L" 0 '{"path":"links/d/k.go","status":0,"records":[]}
{"path":"links/file.go","status":0,"records":[]}' "" -- -L links
# The walk of links reaches d as itself, then through dir: it is walked once.
run "links --follow" 0 '{"path":"links/d/k.go","status":0,"records":[]}
{"path":"links/d/k.go","status":0,"records":[]}
{"path":"links/file.go","status":0,"records":[]}' "" -- --follow links/d/k.go links

# --- A tree deeper than PATH_MAX is walked whole, and its deepest file is
# read: each directory is opened relative to the one above it.
mkdir -p deep
(cd deep && for _ in $(seq 1 17); do mkdir "$(printf 'd%.0s' $(seq 1 250))" && cd d*; done &&
  printf 'package p\n' >bottom.go)
printf 'package p\n' >deep/z.go
bottom=$(cd deep && find . -name bottom.go | sed 's|^\./||')
run "deeper than PATH_MAX" 0 "{\"path\":\"deep/$bottom\",\"status\":0,\"records\":[]}
{\"path\":\"deep/z.go\",\"status\":0,\"records\":[]}" "" -- deep
run "deeper than PATH_MAX --list" 0 "deep/$bottom
deep/z.go" "" -- --list deep
rm -rf deep

# --- A list of lines with a NUL byte in it is a NUL-separated list read
# without -0: a usage error, after the lines of the entries before it.
nul_error="declsift-batch: standard input holds a NUL byte: a NUL-separated list needs -0"
printf '/etc/passwd\0.go\n' >nul.txt
run "NUL in a list" 1 "" "$nul_error" -- --files-from - <nul.txt
printf 'tree/a/f.go\0tree/a/bad.go\0' >nul.txt
run "NUL-separated list without -0" 1 "" "$nul_error" -- --files-from - <nul.txt
printf 'tree/a/f.go\n/etc/passwd\0.go\ntree/a/f.go\n' >nul.txt
run "NUL after an entry" 1 "$line_f" "$nul_error" -- --files-from - <nul.txt
# Found as it is read, not when its entry ends: NUL bytes without a line
# feed, from a writer that keeps the list open, fail at once (an entry
# taken whole first would grow without end from /dev/zero). They are fewer
# than a pipe holds, so that writing them does not wait for the reader.
mkfifo nul.fifo
exec 7<>nul.fifo
head -c 60000 /dev/zero >&7
run "NUL bytes without end" 1 "$line_f" "$nul_error" -- tree/a/f.go --files-from - <nul.fifo
exec 7>&-
rm -f nul.fifo

# --- A 100 MB file among small ones: its line is declsift's document.
mkdir big
printf 'package p\n' >big/a.go
{ printf 'package p\n\nfunc Big() {}\n\n/*'; head -c 100000000 /dev/zero | tr '\0' 'x'; printf '*/\n'; } >big/b.go
printf 'package p\n' >big/c.go
run "100 MB file" 0 '{"path":"big/a.go","status":0,"records":[]}
{"path":"big/b.go","status":0,"records":[{"name":"Big","type":"func","full_name":"Big","start_line":3,"end_line":3}]}
{"path":"big/c.go","status":0,"records":[]}' "" -- -j 2 big
rm -rf big

# --- Output that fails: a closed pipe ends the run quietly and at once; a
# full device gets one line and status 4.
mkdir many
for i in $(seq 1 3000); do printf 'package p\n\nfunc F() {}\n' >"many/f$i.go"; done
first=$(timeout 60 "$tool" many 2>"$work/err" | head -1)
[ "$first" == '{"path":"many/f1.go","status":0,"records":'$f_records'}' ] && [ ! -s "$work/err" ] &&
  pass || fail "| head -1: '$first', stderr: $(cat "$work/err")"
# With SIGPIPE ignored the closed pipe is a failed write: status 4, quietly.
status=$( (trap '' PIPE; timeout 60 "$tool" many 2>"$work/err"; echo $? >"$work/status") | head -1 >/dev/null
  cat "$work/status")
[ "$status" -eq 4 ] && [ ! -s "$work/err" ] && pass ||
  fail "| head -1 with SIGPIPE ignored: status $status, stderr: $(cat "$work/err")"
timeout 60 "$tool" many >/dev/full 2>"$work/err"
status=$?
[ "$status" -eq 4 ] && [ "$(cat "$work/err")" == "declsift-batch: write standard output: no space left on device" ] &&
  pass || fail ">/dev/full: status $status, stderr: $(cat "$work/err")"
# So does a run whose next file waits for a writer that never comes (a
# named FIFO): the wait is given up.
mkfifo waiting.go
timeout 60 "$tool" many/f1.go waiting.go >/dev/full 2>"$work/err"
status=$?
[ "$status" -eq 4 ] && [ "$(cat "$work/err")" == "declsift-batch: write standard output: no space left on device" ] &&
  pass || fail ">/dev/full before a FIFO without a writer: status $status, stderr: $(cat "$work/err")"
rm -f waiting.go

# --- Few descriptors for many jobs: the walk keeps few directories open,
# and the workers read no more files at once than the limit leaves. Each of
# 40 named FIFOs keeps its reader waiting for a while, so that without the
# budget more than 32 files would be open at once.
chain=chain
for _ in $(seq 1 60); do chain=$chain/d; mkdir -p "$chain"; printf 'package p\n' >"$chain/a.go"; done
mkdir slow
writers=()
for i in $(seq 1 40); do
  mkfifo "slow/f$i.go"
  (exec 8>&- 9<&-; sleep 0.5; printf 'package p\n') >"slow/f$i.go" 2>/dev/null &
  writers+=($!)
done
(ulimit -n 32; exec timeout 120 "$tool" -j 64 chain slow/*.go) >"$work/out" 2>"$work/err"
status=$?
lines=$(wc -l <"$work/out")
[ "$status" -eq 0 ] && [ "$lines" -eq 100 ] && ! grep -q '"status":2' "$work/out" && [ ! -s "$work/err" ] &&
  pass || fail "ulimit -n 32 -j 64: status $status, $lines lines, $(grep -m1 '"status":2' "$work/out")"
# A writer whose FIFO was never opened is still waiting.
kill "${writers[@]}" 2>/dev/null
wait "${writers[@]}" 2>/dev/null
rm -rf chain slow

# --- The tree changes while the run stands still: its output goes to a FIFO
# that nobody reads until the change is made, so that the workers wait with
# most files left (each line is long, so the buffers hold few of them).
# stalled_run DIR CHANGE: runs the tool over DIR, makes the change once it
# is blocked writing, then reads its output into $work/out; sets $status.
wait_blocked() {
  for _ in $(seq 1 1200); do
    # write(1, ...) or writev(1, ...)
    case $(cat "/proc/$1/syscall" 2>/dev/null) in "1 0x1 "* | "20 0x1 "*) return 0 ;; esac
    sleep 0.05
  done
  return 1
}
stalled_run() {
  local dir=$1 change=$2 pid reader watchdog
  mkfifo "$work/out.fifo"
  exec 8<>"$work/out.fifo"
  # Only this shell keeps the FIFO open besides the tool, so that the reader
  # sees its end when the tool exits.
  (exec 8>&- "$tool" -j 1 "$dir" >"$work/out.fifo" 2>"$work/err") &
  pid=$!
  (
    exec 8>&-
    sleep 120 &
    trap 'kill $!; exit' TERM
    wait $!
    kill -KILL "$pid"
  ) >/dev/null 2>&1 &
  watchdog=$!
  wait_blocked "$pid" || fail "$dir: the run did not stand still"
  eval "$change"
  exec 9<"$work/out.fifo"
  (exec 8>&- cat <&9 >"$work/out") &
  reader=$!
  exec 8>&- 9<&-
  wait "$pid"
  status=$?
  kill "$watchdog" 2>/dev/null
  wait "$reader"
  rm -f "$work/out.fifo"
}
long_file="package p

// F $(printf 'x%.0s' $(seq 1 1000))
func F() {}
"
make_files() {
  mkdir -p "$1"
  for i in $(seq 1 "$2"); do printf '%s' "$long_file" >"$1/f$i.go"; done
}

# A walked file swapped for a FIFO, or for a link to a device, is opened
# without blocking and not read: a line of its own, and the run ends.
make_files swapped 3000
for swap in "mkfifo swapped/z.go" "ln -s /dev/zero swapped/z.go"; do
  printf 'package p\n' >swapped/z.go
  stalled_run swapped "rm swapped/z.go; $swap"
  last=$(tail -1 "$work/out")
  [ "$status" -eq 2 ] && [ "$(wc -l <"$work/out")" -eq 3001 ] &&
    [ "$last" == '{"path":"swapped/z.go","status":2,"error":"open swapped/z.go: invalid argument"}' ] &&
    pass || fail "$swap after the walk: status $status, last line ${last:0:200}"
  rm -f swapped/z.go
done
rm -rf swapped

# A directory swapped for a link after the walk read its parent is not
# followed without -L: neither to a foreign tree nor up to the parent.
make_files stall/a 20000
mkdir -p foreign
printf 'package p\n' >foreign/x.go
for target in ../foreign ..; do
  rm -rf stall/b b.old && mkdir stall/b && printf 'package p\n' >stall/b/g.go
  stalled_run stall "mv stall/b b.old; ln -s $target stall/b"
  [ "$status" -eq 0 ] && [ "$(wc -l <"$work/out")" -eq 20000 ] && ! grep -qv '^{"path":"stall/a/' "$work/out" &&
    pass || fail "stall/b swapped for a link to $target: status $status, $(grep -v '^{"path":"stall/a/' "$work/out" | head -2 | cut -c1-200)"
done
rm -rf stall b.old foreign

# --- SIGINT stops a run that waits for more paths, with and without the
# progress lines. Job control keeps the
# shell from starting the background run with SIGINT ignored.
set -m
for progress in "" --progress; do
  mkfifo paths.fifo
  timeout 60 "$tool" $progress --files-from paths.fifo >"$work/out" 2>"$work/err" &
  pid=$!
  exec 7>paths.fifo
  printf 'tree/a/f.go\n' >&7
  # Wait for the first line (and the progress line): the run has started and
  # waits for more paths.
  for _ in $(seq 1 600); do
    [ -s "$work/out" ] && { [ -z "$progress" ] || [ -s "$work/err" ]; } && break
    sleep 0.1
  done
  kill -INT "$pid"
  wait "$pid"
  status=$?
  exec 7>&-
  rm -f paths.fifo
  # Standard error is a file: the progress is plain lines, no control codes.
  if [ "$status" -eq 130 ] && [ "$(cat "$work/out")" == "$line_f" ] &&
     { [ -z "$progress" ] ||
       ! grep -qv '^declsift-batch: 1/1+ files, 0\.0 MB, [0-9.]* MB/s, 0 failed$' "$work/err"; }; then
    pass
  else
    fail "SIGINT $progress: status $status, stdout $(cat "$work/out"), stderr $(od -c "$work/err" | head -3)"
  fi
done
set +m

# --- A stop signal that comes while the run is blocked in the middle of a
# write to a full pipe: the chunk in flight goes out whole, so the output
# ends at a line boundary, and then the run ends by the signal. Each line is
# longer than a pipe holds, so the first write stops inside one.
mkdir wide
for i in 1 2 3 4 5; do
  { echo 'package p'; for j in $(seq 1 2000); do echo "func F$j() {}"; done; } >"wide/w$i.go"
done
set -m
mkfifo out.fifo
for signal in INT TERM HUP; do
  for progress in "" --progress; do
    "$tool" $progress -j 2 wide >out.fifo 2>"$work/err" &
    pid=$!
    exec 8<out.fifo
    for _ in $(seq 1 600); do
      grep -q pipe_write "/proc/$pid/wchan" 2>/dev/null && break
      sleep 0.1
    done
    kill -s "$signal" "$pid"
    timeout 60 cat <&8 >"$work/out"
    exec 8<&-
    wait "$pid"
    status=$?
    if [ "$status" -eq $((128 + $(kill -l "$signal"))) ] && [ -s "$work/out" ] &&
       [ "$(tail -c 1 "$work/out" | od -An -tx1 | tr -d ' ')" == 0a ] &&
       ! grep -qv '^{"path":"wide/w[0-9]\.go","status":0,"records":\[.*\]}$' "$work/out"; then
      pass
    else
      fail "SIG$signal $progress in a write: status $status, $(wc -c <"$work/out") bytes ending $(tail -c 20 "$work/out" | od -c | head -2)"
    fi
  done
done
rm -rf out.fifo wide
set +m

# --- A failed write ends the run at once, though the list's writer keeps
# the list open (the walk waits for it).
mkfifo list.fifo
exec 7<>list.fifo
printf 'tree/a/f.go\n' >&7
timeout 10 "$tool" --files-from - <list.fifo >/dev/full 2>"$work/err"
status=$?
exec 7>&-
rm -f list.fifo
[ "$status" -eq 4 ] && [ "$(cat "$work/err")" == "declsift-batch: write standard output: no space left on device" ] &&
  pass || fail ">/dev/full with the list open: status $status, stderr: $(cat "$work/err")"

# --- A reader of the progress that goes away: drawing stops and the run
# finishes, every line written, with the status of its files.
mkfifo list.fifo err.fifo
exec 9<>err.fifo
"$tool" --progress --files-from list.fifo >"$work/out" 2>err.fifo 9<&- &
pid=$!
exec 7>list.fifo
printf 'tree/a/f.go\n' >&7
for _ in $(seq 1 600); do
  [ -s "$work/out" ] && break
  sleep 0.1
done
# Standard error now has no reader; the run still waits for more paths.
exec 9<&-
sleep 0.3
# A run killed by SIGPIPE has left the list without a reader.
(trap '' PIPE; printf 'tree/a/f.go\ntree/a/f.go\n' >&7) 2>/dev/null
exec 7>&-
wait "$pid"
status=$?
rm -f list.fifo err.fifo
[ "$status" -eq 0 ] && [ "$(cat "$work/out")" == "$(printf '%s\n' "$line_f" "$line_f" "$line_f")" ] &&
  pass || fail "--progress into a closed pipe: status $status, stdout $(cat "$work/out")"

# --- The summary names the jobs: by default the CPUs of the affinity, within
# a CPU quota that the process's control groups may set (as in a container).
check_jobs() {
  local cpus=$1 want=$2
  taskset -c "$cpus" "$tool" --progress tree/a >/dev/null 2>"$work/err"
  grep -q ", $want\$" "$work/err" && pass || fail "taskset -c $cpus: $(cat -v "$work/err")"
}
check_jobs 0 "1 job"
"$tool" --progress tree/a >/dev/null 2>"$work/err"
if [ "$(nproc)" -ge 2 ] && ! grep -q ', 1 job$' "$work/err"; then check_jobs 0,1 "2 jobs"; fi
"$tool" --progress -j 3 tree/a >/dev/null 2>"$work/err"
grep -q '^declsift-batch: 2 files, 0.0 MB in [0-9.]* s ([0-9.]* MB/s), 1 failed, 3 jobs$' "$work/err" &&
  pass || fail "--progress summary: $(cat -v "$work/err")"
"$tool" --progress -j 1 tree/a/f.go >/dev/null 2>"$work/err"
grep -q '^declsift-batch: 1 file, 0.0 MB in [0-9.]* s ([0-9.]* MB/s), 0 failed, 1 job$' "$work/err" &&
  pass || fail "--progress summary of one: $(cat -v "$work/err")"
"$tool" --progress --quiet tree/a >/dev/null 2>"$work/err"
[ ! -s "$work/err" ] && pass || fail "--quiet: $(cat -v "$work/err")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
