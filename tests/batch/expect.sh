# Sourced by the batch program's shell tests, which set $tool and $work.
# pass and fail count the checks; run compares one call's status and both
# output streams with what is expected, exactly.
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  printf 'FAIL %s\n' "$*"
}

# run NAME WANT_STATUS WANT_STDOUT WANT_STDERR -- ARGS...: WANT_STDOUT is
# the lines without the last line feed. Runs under a timeout, so that a
# call that blocks (on a FIFO, say) fails instead of holding the test.
run() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  local out err status
  want_out=${want_out:+$want_out$'\n'}
  out=$(timeout 60 "$tool" "$@" 2>"$work/err"; code=$?; printf x; exit "$code")
  status=$?
  out=${out%x}
  err=$(cat "$work/err")
  if [ "$out" == "$want_out" ] && [ "$err" == "$want_err" ] && [ "$status" -eq "$want_status" ]; then
    pass
  else
    fail "$name (status $status, expected $want_status)"
    printf '  expected stdout: %q\n  actual stdout:   %q\n' "$want_out" "$out"
    printf '  expected stderr: %q\n  actual stderr:   %q\n' "$want_err" "$err"
  fi
}
