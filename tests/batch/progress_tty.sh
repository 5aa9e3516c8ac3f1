#!/usr/bin/env bash
# progress_tty.sh DECLSIFT_BATCH: the progress line in a real terminal, a
# tmux pane: shown while the run goes on, replaced by the summary at the
# end, absent with --quiet. Skipped (77) without tmux.
set -u
tool=$(realpath "$1")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
work=$(mktemp -d)
socket=$work/tmux.sock
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2
printf 'package p\n\nfunc F() {}\n' >a.go
printf 'package p\nvar = 1\n' >bad.go
mkfifo list

failed=0
fail() {
  failed=$((failed + 1))
  echo "FAIL $*"
  tmux -S "$socket" capture-pane -p -t batch | sed 's/^/  | /'
}
screen() { tmux -S "$socket" capture-pane -p -t batch; }
# wait_for PATTERN: polls the screen until a line matches (a hang guard, not
# a time limit on the program).
wait_for() {
  for _ in $(seq 1 300); do
    screen | grep -Eq "$1" && return 0
    sleep 0.1
  done
  return 1
}

export TERM=xterm
tmux -S "$socket" new-session -d -s batch -x 160 -y 20 -c "$work" \
  "'$tool' --files-from list >/dev/null; echo \"status \$?\"; '$tool' --quiet a.go >/dev/null; echo \"quiet \$?\"; sleep 600"

# The list stays open, so the run waits for more paths with its line shown.
exec 7>list
printf 'a.go\nbad.go\n' >&7
progress='^declsift-batch: 2/2\+ files, 0\.0 MB, [0-9.]+ MB/s, 1 failed$'
wait_for "$progress" || fail "no progress line matching $progress"

exec 7>&-
summary='^declsift-batch: 2 files, 0\.0 MB in [0-9.]+ s \([0-9.]+ MB/s\), 1 failed, [0-9]+ jobs$'
if wait_for '^quiet 0$'; then
  # The summary stands where the progress line stood, nothing else is left
  # of that line, and --quiet printed nothing.
  expected_rows=$'SUMMARY\nstatus 3\nquiet 0'
  actual_rows=$(screen | sed '/^$/d' | sed -E "s|$summary|SUMMARY|")
  [ "$actual_rows" == "$expected_rows" ] || fail "screen at the end"
else
  fail "the runs did not end"
fi

[ "$failed" -eq 0 ] && echo "progress line checked"
[ "$failed" -eq 0 ]
