#!/usr/bin/env bash
# opt_in_test.sh: debian_test.sh installs a system package only when
# DECLSIFT_TEST_DEBIAN_PACKAGE is 1. For every other value, unset among
# them, it must skip (status 77) and say so. It runs with a PATH that holds
# none of the commands it needs, so that a test without the check would
# skip for another reason instead of installing anything.
set -u
test_script=$(dirname "$0")/debian_test.sh
failed=0
for value in unset "" 0 yes; do
  if [ "$value" = unset ]; then
    output=$(env -u DECLSIFT_TEST_DEBIAN_PACKAGE PATH=/nonexistent /bin/bash "$test_script" /nonexistent)
  else
    output=$(env DECLSIFT_TEST_DEBIAN_PACKAGE="$value" PATH=/nonexistent /bin/bash "$test_script" /nonexistent)
  fi
  status=$?
  expected="SKIP: it installs and purges a system package; set DECLSIFT_TEST_DEBIAN_PACKAGE=1 to run it"
  if [ "$status" -ne 77 ] || [ "$output" != "$expected" ]; then
    echo "FAIL DECLSIFT_TEST_DEBIAN_PACKAGE=$value: status $status, output: $output"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "the Debian package's test runs only with DECLSIFT_TEST_DEBIAN_PACKAGE=1"
[ "$failed" -eq 0 ]
