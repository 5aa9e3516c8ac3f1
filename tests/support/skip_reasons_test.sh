#!/usr/bin/env bash
# skip_reasons_test.sh SOURCE_DIR: a scratch project with skip_reasons.cmake
# and four tests: one skipped by its exit status, one skipped GoogleTest
# test, one that passes and prints a line like a skip's, one that fails.
# Run by ctest with the results file where the test presets put it, each
# skipped test's reason must follow the run, and nothing for the others.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=shell_helpers.sh
source "$(dirname "$0")/shell_helpers.sh"

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
include($source/tests/support/skip_reasons.cmake)
file(WRITE \${CMAKE_BINARY_DIR}/results-path \${DECLSIFT_TEST_RESULTS})
add_test(NAME by_status COMMAND sh -c "echo checking; echo 'SKIP: frob is missing (Debian package frob)'; exit 77")
set_tests_properties(by_status PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME by_gtest COMMAND sh -c "printf '[ RUN      ] A.B\\\\nx_test.cpp:9: Skipped\\\\nno limit under a sanitizer\\\\n\\\\n[  SKIPPED ] A.B (0 ms)\\\\n'")
set_tests_properties(by_gtest PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(NAME passes COMMAND sh -c "echo 'skipped: an example that is not run'")
add_test(NAME fails COMMAND sh -c "echo 'SKIP: not really'; exit 1")
CMAKE
run_logged "$work/configure.log" cmake -S "$work/project" -B "$work/build" || { echo "FAIL configure"; exit 1; }
(cd "$work/build" && ctest --output-junit "$(cat results-path)") >"$work/out" 2>&1
cat "$work/out"

grep -q '^Why the skipped tests did not run:$' "$work/out" || fail "no list of reasons"
for reason in 'by_status: frob is missing (Debian package frob)' 'by_gtest: no limit under a sanitizer'; do
  grep -qxF "	  $reason" "$work/out" || fail "no line '$reason'"
done
grep -E '^	  (passes|fails):' "$work/out" && fail "a test that ran has a reason"
[ "$failed" -eq 0 ]
