#!/usr/bin/env bash
# out_of_memory.sh DECLSIFT: runs the tool under address-space and stack
# limits, each case in a child shell, and checks that running out of memory
# is an outcome like any other: exactly one line on stdout, nothing on
# stderr, the documented status, and no hang.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# repeat COUNT TEXT: TEXT written COUNT times, without line feeds.
repeat() { yes "$2" | head -n "$1" | tr -d '\n'; }

# Sparse: larger than the limit without taking disk space.
truncate -s 200M larger-than-limit.go
# Reads in a few megabytes, but its document needs several times that.
{ echo 'package p'; yes 'func F() {}' | head -n 400000; } >many-declarations.go
# Long enough to be given a thread with a large stack, and shallow.
{ echo 'package p'; yes 'func F(a, b int) int { if a > b { return a }; return b }' |
  head -n 1000; } >wide.go
# Deeper than any default stack holds, not as deep as the nesting limit.
{ printf 'package p\nvar x = '; repeat 40000 '('; printf '1'; repeat 40000 ')'; echo; } >deep.go
# The deepest shapes, each as deep as the parser accepts.
{ printf 'package p\nvar x = '; repeat 100000 '('; printf '1'; } >deep-parentheses.go
{ printf 'package p\nvar x = '; repeat 100000 'func(){'; printf '}'; } >deep-function-literals.go
{ printf 'package p\nfunc f() {'; repeat 100000 '{'; printf '}'; } >deep-blocks.go
{ printf 'package p\nfunc f() {\n'; repeat 100000 'L: '; printf '\n}'; } >deep-labels.go
{ printf 'package p\nvar x = []T'; repeat 100000 '{'; printf '}'; } >deep-composite-literals.go

# Under a limit the thread's stack takes an eighth of it at most. Under
# 50 MB that is less than the smallest large stack (64 MB), and a 2 MB stack
# is far too small for the deep files: the parse must stop on the calling
# thread's stack before it overflows. Under 600 MB the thread gets 75 MB,
# which still holds deep.go. Just above 1 GB, a stack of the full gigabyte
# would leave the heap almost nothing.
no_thread='ulimit -v 50000 && ulimit -s 2048'
small_thread='ulimit -v 600000'
just_above_stack='ulimit -v 1070000'

passed=0
failed=0
# check NAME LIMITS FILE STATUS LINE: LINE "same" means the line that the
# tool prints for FILE without limits.
check() {
  local name=$1 limits=$2 file=$3 want_status=$4 want_out=$5
  if [ "$want_out" == same ]; then
    want_out=$("$tool" "$file")
  fi
  local out status
  out=$(timeout 120 bash -c "$limits"' && exec "$0" "$1"' "$tool" "$file" 2>err; code=$?; printf x
        exit "$code")
  status=$?
  out=${out%x}
  if [ "$out" == "$want_out"$'\n' ] && [ "$status" -eq "$want_status" ] && [ ! -s err ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s (status %s, expected %s)\n  expected: %q\n  actual:   %.300q\n' \
      "$name" "$status" "$want_status" "$want_out" "$out"
    [ -s err ] && printf '  stderr: %.300s\n' "$(cat err)"
  fi
}

enomem() { echo "ERR: read $1: cannot allocate memory"; }
exhausted() { echo "ERR: describe $1: cannot allocate memory"; }

check endless-file 'ulimit -v 100000' /dev/zero 2 "$(enomem /dev/zero)"
check larger-than-limit 'ulimit -v 100000' larger-than-limit.go 2 "$(enomem larger-than-limit.go)"
check document-exceeds-limit 'ulimit -v 40000' many-declarations.go 5 \
  "$(exhausted many-declarations.go)"
check smaller-stack-holds-deep-file "$small_thread" deep.go 0 same
check stack-leaves-room-for-heap "$just_above_stack" many-declarations.go 0 same
check calling-thread-holds-wide-file "$no_thread" wide.go 0 same
for shape in deep.go deep-parentheses.go deep-function-literals.go deep-blocks.go deep-labels.go \
  deep-composite-literals.go; do
  check "stack-too-small-$shape" "$no_thread" "$shape" 5 "$(exhausted "$shape")"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
