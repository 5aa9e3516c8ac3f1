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
mkfifo list narrow.list

failed=0
fail() {
  failed=$((failed + 1))
  echo "FAIL $*"
  tmux -S "$socket" capture-pane -p -t "$pane" | sed 's/^/  | /'
}
pane=batch
screen() { tmux -S "$socket" capture-pane -p -t "$pane"; }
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

# At 40 columns the line is cut to 39, so redrawing it leaves one row, and
# when the pane grows (SIGWINCH) it is redrawn whole.
pane=narrow
tmux -S "$socket" new-session -d -s narrow -x 40 -y 20 -c "$work" \
  "'$tool' --files-from narrow.list >/dev/null; echo \"status \$?\"; sleep 600"
exec 7>narrow.list
printf 'a.go\nbad.go\n' >&7
cut_line='declsift-batch: 2/2\+ files, 0\.0 MB, [0-9.]'
if wait_for "^$cut_line"; then
  sleep 1
  rows=$(screen | sed '/^$/d')
  [ "$(wc -l <<<"$rows")" -eq 1 ] && [ "${#rows}" -eq 39 ] || fail "the line at 40 columns"
else
  fail "no progress line at 40 columns"
fi
tmux -S "$socket" resize-window -t narrow -x 100
if wait_for "$progress"; then
  sleep 0.5
  [ "$(screen | sed '/^$/d' | wc -l)" -eq 1 ] || fail "the line after growing to 100 columns"
else
  fail "no whole line after growing to 100 columns"
fi
# SIGINT erases the line and ends the run by the signal.
run_pid=$(pgrep -P "$(tmux -S "$socket" display-message -p -t narrow '#{pane_pid}')")
kill -INT "$run_pid"
if wait_for '^status 130$'; then
  [ "$(screen | sed '/^$/d')" == "status 130" ] || fail "the screen after SIGINT"
else
  fail "no end by SIGINT"
fi
exec 7>&-

[ "$failed" -eq 0 ] && echo "progress line checked"
[ "$failed" -eq 0 ]
