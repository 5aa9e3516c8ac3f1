#!/usr/bin/env bash
# out_of_memory.sh DECLSIFT: runs the tool under address-space, data and
# stack limits, each case in a child shell, and checks that running out of
# memory is an outcome like any other: exactly one line on stdout, nothing
# on stderr, the documented status, and no hang.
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
# As deep as the smallest stack holds, with room.
{ printf 'package p\nvar x = '; repeat 1000 '('; printf '1'; repeat 1000 ')'; echo; } >nested.go
# Deeper than any default stack holds, not as deep as the nesting limit.
{ printf 'package p\nvar x = '; repeat 40000 '('; printf '1'; repeat 40000 ')'; echo; } >deep.go
# The deepest shapes, each as deep as the parser accepts.
{ printf 'package p\nvar x = '; repeat 100000 '('; printf '1'; } >deep-parentheses.go
{ printf 'package p\nvar x = '; repeat 100000 'func(){'; printf '}'; } >deep-function-literals.go
{ printf 'package p\nfunc f() {'; repeat 100000 '{'; printf '}'; } >deep-blocks.go
{ printf 'package p\nfunc f() {\n'; repeat 100000 'L: '; printf '\n}'; } >deep-labels.go
{ printf 'package p\nvar x = []T'; repeat 100000 '{'; printf '}'; } >deep-composite-literals.go

# Under a limit on the address space (ulimit -v) or on the data (ulimit -d,
# which counts a thread's stack and the heap, though not the main thread's
# stack) the thread that parses gets an eighth of it for its stack (1 MB at
# least), and the calling thread's stack is not counted on, since growing
# it could crash. Under 20 MB that is a 2.5 MB stack, far too small for the
# deep files: the parse must stop before it overflows. Under 600 MB the
# stack is 75 MB, which holds deep.go. Just above 1 GB, a stack of the full
# gigabyte would leave the heap almost nothing.
limit_kinds=(-v -d)

enomem() { echo "ERR: read $1: cannot allocate memory"; }
exhausted() { echo "ERR: describe $1: cannot allocate memory"; }

# run LIMITS FILE...: sets out (without its last line feed, which must be
# there), status and err (standard error) for the tool run under LIMITS.
run() {
  local limits=$1
  shift
  out=$(timeout 120 bash -c "$limits"' && exec "$0" "$@"' "$tool" "$@" 2>err; code=$?
        printf x; exit "$code")
  status=$?
  out=${out%x}
  err=$(cat err)
  if [ "${out: -1}" == $'\n' ]; then out=${out%$'\n'}; else out+=" (no line feed)"; fi
}

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  printf 'FAIL %s (status %s)\n  expected: %q\n  actual:   %.300q\n' "$1" "$status" "$2" "$out"
  [ -n "$err" ] && printf '  stderr: %.300s\n' "$err"
}

# check NAME LIMITS FILE STATUS LINE: LINE "same" means the line that the
# tool prints for FILE without limits.
check() {
  local name=$1 limits=$2 file=$3 want_status=$4 want_out=$5
  [ "$want_out" == same ] && want_out=$("$tool" "$file")
  run "$limits" "$file"
  if [ "$out" == "$want_out" ] && [ "$status" -eq "$want_status" ] && [ -z "$err" ]; then
    pass
  else
    fail "$name" "status $want_status: $want_out"
  fi
}

for kind in "${limit_kinds[@]}"; do
  check "endless-file $kind" "ulimit $kind 100000" /dev/zero 2 "$(enomem /dev/zero)"
  check "larger-than-limit $kind" "ulimit $kind 100000" larger-than-limit.go 2 \
    "$(enomem larger-than-limit.go)"
  check "document-exceeds-limit $kind" "ulimit $kind 40000" many-declarations.go 5 \
    "$(exhausted many-declarations.go)"
  check "large-stack-holds-deep-file $kind" "ulimit $kind 600000" deep.go 0 same
  check "stack-leaves-room-for-heap $kind" "ulimit $kind 1070000" many-declarations.go 0 same
  check "small-stack-holds-wide-file $kind" "ulimit $kind 20000" wide.go 0 same
  for shape in deep.go deep-parentheses.go deep-function-literals.go deep-blocks.go deep-labels.go \
    deep-composite-literals.go; do
    check "small-stack-$shape $kind" "ulimit $kind 20000" "$shape" 5 "$(exhausted "$shape")"
  done
done

# least_limit FILE: the least `ulimit -v`, in kB to within 64, under which
# the tool describes FILE.
least_limit() {
  local size lo hi mid
  size=$(($(stat -c %s "$1") / 1024))
  lo=$size
  hi=$((4 * size + 20000))
  while [ $((hi - lo)) -gt 64 ]; do
    mid=$(((lo + hi) / 2))
    run "ulimit -v $mid" "$1"
    if [ "$status" -eq 0 ]; then hi=$mid; else lo=$mid; fi
  done
  echo "$hi"
}

# A comment at the top of a large file asks for no more memory than the
# file without it: under a limit, the lists of comments are not sized ahead
# for the source after the first one (here they would take 2.6 MB).
{ echo 'package p'; echo; echo 'func F() {'; yes $'\tx = a[1] + b*c(d, e) - f.g' | head -n 300000
  echo '}'; } >one-function.go
{ echo '// F is long.'; cat one-function.go; } >commented-one-function.go
least=$(least_limit one-function.go)
check comment-costs-nothing-under-limit "ulimit -v $((least + least / 100))" \
  commented-one-function.go 0 same

# From the least limit under which the tool starts at all (it prints its
# usage line) to well above what these files need, every limit must give
# one of the three outcomes; this also reaches limits where not even a
# thread with the smallest stack can be made. A data limit does not count
# the program's code, so the tool starts under a lower one.
printf 'package p\n\nfunc F() {}\n' >small.go
for kind in "${limit_kinds[@]}"; do
  start=100
  while run "ulimit $kind $start" && [ "$status" -ne 1 ]; do
    start=$((start + 100))
    [ "$start" -gt 20000 ] && { fail "start under ulimit $kind" "status 1: usage"; break; }
  done
  for file in small.go nested.go deep.go; do
    described=$("$tool" "$file")
    outcomes=""
    for ((limit = start; limit <= start + 16000; limit += 400)); do
      run "ulimit $kind $limit" "$file"
      case "$status:$out:$err" in
        "0:$described:" | "2:$(enomem "$file"):" | "5:$(exhausted "$file"):") outcomes+=" $status" ;;
        *) fail "$file under ulimit $kind $limit" "status 0, 2 or 5 with its line" ;;
      esac
    done
    # Both ends are reached: nothing fits at the lowest limits, all at the
    # highest (deep.go needs a larger stack than these limits give).
    [ "$file" == deep.go ] && continue
    if [[ "$outcomes" == " "[25]*" 0" ]]; then
      pass
    else
      fail "$file under ulimit $kind: outcomes$outcomes" "2 or 5 first, 0 last"
    fi
  done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
