# Sourced by the shell tests that install the build somewhere and check it.
# fail MESSAGE...: reports one failed check and counts it in $failed.
# run_logged LOG COMMAND...: runs COMMAND with its output in LOG, and shows
# the end of LOG when it fails.
failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}
run_logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 30 "$log"; return 1; }
}
