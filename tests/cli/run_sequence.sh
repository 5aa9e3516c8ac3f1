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
mkdir dir
ln -s loop loop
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

if [ "$(id -u)" -ne 0 ]; then
  printf 'package p\n' >locked.go
  chmod 000 locked.go
  check permission 2 $'ERR: open locked.go: permission denied\n' -- locked.go
fi

# A reader that has gone away must not make the tool write to stderr.
"$tool" ok.go 2>"$work/err" | true
if [ -s "$work/err" ]; then
  failed=$((failed + 1)); echo "FAIL closed-pipe wrote to stderr"
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
