#!/usr/bin/env bash
# run_golden.sh DECLSIFT DIR: runs DECLSIFT on every DIR/NAME.go from inside
# DIR and compares its standard output with DIR/NAME.out byte for byte. The
# expected exit status follows from the output: 0 for a document, 3 for an
# ERR line. Standard error must stay empty.
set -u
tool=$1
cd "$2" || exit 2
failed=0
checked=0
for input in *.go; do
  [ -e "$input" ] || continue
  name=${input%.go}
  expected_file=$name.out
  if [ ! -f "$expected_file" ]; then
    echo "missing $expected_file"
    failed=$((failed + 1))
    continue
  fi
  case $(head -c 5 "$expected_file") in
    "ERR: ") expected_status=3 ;;
    *) expected_status=0 ;;
  esac
  actual=$(mktemp)
  errors=$(mktemp)
  "$tool" "$input" >"$actual" 2>"$errors"
  status=$?
  checked=$((checked + 1))
  if ! cmp -s "$actual" "$expected_file" || [ "$status" -ne "$expected_status" ] || [ -s "$errors" ]; then
    failed=$((failed + 1))
    echo "FAIL $name (status $status, expected $expected_status)"
    echo "  expected: $(head -c 600 "$expected_file")"
    echo "  actual:   $(head -c 600 "$actual")"
    [ -s "$errors" ] && echo "  stderr:   $(head -c 300 "$errors")"
  fi
  rm -f "$actual" "$errors"
done
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
