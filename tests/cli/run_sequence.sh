#!/usr/bin/env bash
# run_sequence.sh DECLSIFT: the command line, read failures and exit
# statuses, checked on the built binary with exact output bytes.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

printf 'package p\n' >ok.go
printf 'package p\n\nfunc F() {}\n' >f.go
printf 'package p\n' >-dash.go
mkdir dir sub
printf 'package p\nvar = 1\n' >sub/bad.go
printf 'package p\n//line gen.y:7\n//line :20:3\nvar x = 0x\n' >sub/directives.go
printf 'package p\n\nfunc F() {}\n' >not-go.txt
ln -s loop loop
ln -s "$tool" other-name
long=$(printf 'n%.0s' $(seq 1 300))

passed=0
failed=0
# check NAME EXPECTED_STATUS EXPECTED_STDOUT -- ARGS...
check() {
  local name=$1 want_status=$2 want_out=$3
  shift 4
  local out err status
  err=$(mktemp)
  out=$("$tool" "$@" 2>"$err"; printf x)
  status=$?
  out=${out%x}
  if [ "$out" == "$want_out" ] && [ ! -s "$err" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$name" "$want_out" "$out"
    [ -s "$err" ] && printf '  stderr: %s\n' "$(cat "$err")"
  fi
  rm -f "$err"
}
# The status is checked separately: $(...) above cannot carry it.
check_status() {
  local name=$1 want=$2
  shift 3
  "$tool" "$@" >/dev/null 2>&1
  local status=$?
  if [ "$status" -eq "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: status $status, expected $want"
  fi
}
# check_pipe NAME STATUS EXPECTED_STATUS: a run whose output went elsewhere
# than to this script; its stderr is in $work/err.
check_pipe() {
  local name=$1 status=$2 want=$3
  if [ "$status" -eq "$want" ] && [ ! -s "$work/err" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: status $status, expected $want"
  fi
}
# check_run NAME EXPECTED_STATUS EXPECTED_STDOUT -- COMMAND...: runs a
# command line that starts the tool in some other way, and checks its
# output, its status and an empty stderr together.
check_run() {
  local name=$1 want_status=$2 want_out=$3
  shift 4
  local out err status
  err=$(mktemp)
  out=$("$@" 2>"$err"; code=$?; printf x; exit "$code")
  status=$?
  out=${out%x}
  if [ "$out" == "$want_out" ] && [ "$status" -eq "$want_status" ] && [ ! -s "$err" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s (status %s, expected %s)\n  expected: %q\n  actual:   %q\n' \
      "$name" "$status" "$want_status" "$want_out" "$out"
    [ -s "$err" ] && printf '  stderr: %s\n' "$(cat "$err")"
  fi
  rm -f "$err"
}

check usage 1 $'Usage: declsift <file.go>\n' --
check_status usage 1 --
check only-first-argument 0 $'[{"name":"F","type":"func","full_name":"F","start_line":3,"end_line":3}]\n' -- f.go missing.go
check_status only-first-argument 0 -- f.go missing.go
check dash-is-a-path 0 $'[]\n' -- -dash.go
check empty-path 2 $'ERR: open : no such file or directory\n' -- ""
check_status empty-path 2 -- ""
check missing 2 $'ERR: open x.go: no such file or directory\n' -- x.go
check_status missing 2 -- x.go
check directory 2 $'ERR: read dir: is a directory\n' -- dir
check_status directory 2 -- dir
check not-a-directory 2 $'ERR: open ok.go/x.go: not a directory\n' -- ok.go/x.go
check symlink-loop 2 $'ERR: open loop: too many levels of symbolic links\n' -- loop
check name-too-long 2 "ERR: open $long: file name too long"$'\n' -- "$long"
check package-only 0 $'[]\n' -- ok.go
check_status package-only 0 -- ok.go

check_run usage-under-other-name 1 $'Usage: declsift <file.go>\n' -- ./other-name
check_run double-dash-is-a-path 2 $'ERR: open --: no such file or directory\n' -- "$tool" --
check_run any-file-name 0 $'[{"name":"F","type":"func","full_name":"F","start_line":3,"end_line":3}]\n' \
  -- "$tool" not-go.txt
# With only the three standard descriptors allowed, a dynamically linked
# build (the sanitizer one) cannot even load its libraries.
if ! ldd "$tool" >/dev/null 2>&1; then
  check_run too-many-open-files 2 $'ERR: open ok.go: too many open files\n' \
    -- bash -c 'ulimit -n 3 && exec "$0" "$@"' "$tool" ok.go
fi
# Parse failures name the file by the path exactly as given; a relative name
# in a line directive is joined to the path's directory and cleaned, and an
# empty name with a column keeps that joined name.
check_run path-unchanged-in-parse-failure 3 \
  $'ERR: ./sub/../sub/bad.go:2:5: expected \'IDENT\', found \'=\'\n' -- "$tool" ./sub/../sub/bad.go
check_run directive-name-joins-directory 3 $'ERR: sub/gen.y:20:13: hexadecimal literal has no digits\n' \
  -- "$tool" ./sub/directives.go
check_run directive-name-joins-absolute-directory 3 \
  "ERR: $PWD/sub/gen.y:20:13: hexadecimal literal has no digits"$'\n' -- "$tool" "$PWD/sub/directives.go"

# A file of several megabytes, for which the heap is made ready in huge
# pages before the file is read, is described as a small one is: each block
# of four lines gives three records, all documented by the block's comment.
blocks=80000
awk -v n=$blocks 'BEGIN {
  print "package p"
  for (i = 0; i < n; i++) printf "// F documents.\nfunc F() {}\ntype T struct{ A int }\nvar v = 1\n"
}' >large.go
awk -v n=$blocks 'BEGIN {
  doc = "\"doc_comment\":\"F documents.\""
  printf "["
  for (i = 0; i < n; i++) {
    line = 3 + 4 * i
    printf "%s{\"name\":\"F\",\"type\":\"func\",\"full_name\":\"F\",%s,\"start_line\":%d,\"end_line\":%d}",
      (i > 0 ? "," : ""), doc, line, line
    printf ",{\"name\":\"T\",\"type\":\"struct\",\"fields\":[\"A\"],%s,\"start_line\":%d,\"end_line\":%d}",
      doc, line + 1, line + 1
    printf ",{\"name\":\"v\",\"type\":\"var\",%s,\"start_line\":%d,\"end_line\":%d}", doc, line + 2, line + 2
  }
  print "]"
}' >large.want
"$tool" large.go >large.out 2>"$work/err"
if [ $? -eq 0 ] && [ ! -s "$work/err" ] && cmp -s large.out large.want; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL large-file: $(cmp large.out large.want 2>&1)"
fi

if [ "$(id -u)" -ne 0 ]; then
  printf 'package p\n' >locked.go
  chmod 000 locked.go
  check permission 2 $'ERR: open locked.go: permission denied\n' -- locked.go
fi

# Output that cannot be written whole (here a full disk) is status 4 for
# every kind of line, with stderr still empty. Each entry: NAME ARGS...
if [ -w /dev/full ]; then
  while read -r name args; do
    # shellcheck disable=SC2086 # ARGS are split on purpose
    "$tool" $args >/dev/full 2>"$work/err"
    check_pipe "full-disk-$name" $? 4
  done <<'EOF'
document f.go
usage
read-failure x.go
parse-failure sub/bad.go
EOF
else
  echo "/dev/full is not writable: write failures not checked"
fi

# A reader that has gone away must not make the tool write to stderr.
"$tool" ok.go 2>"$work/err" | true
if [ -s "$work/err" ]; then
  failed=$((failed + 1)); echo "FAIL closed-pipe wrote to stderr"
else
  passed=$((passed + 1))
fi

# A pipe whose reader is already gone: the write raises SIGPIPE, which ends
# the tool unless the signal is ignored; either way stderr stays empty.
mkfifo pipe
exec 3<>pipe 4>pipe
exec 3<&-
sigpipe_status=$((128 + 13))
ignored=$(awk '/^SigIgn:/ { print $2 }' /proc/$$/status)
(( 0x$ignored & (1 << 12) )) && sigpipe_status=0
"$tool" ok.go >&4 2>"$work/err"
check_pipe broken-pipe $? "$sigpipe_status"
(trap '' PIPE; exec "$tool" ok.go >&4 2>"$work/err")
check_pipe broken-pipe-ignored $? 0
exec 4>&-

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
