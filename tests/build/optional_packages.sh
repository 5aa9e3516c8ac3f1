#!/usr/bin/env bash
# optional_packages.sh SOURCE_DIR: the release preset on a machine without
# Google Benchmark (libbenchmark-dev) or GoogleTest (libgtest-dev), in a
# scratch build directory. CMAKE_DISABLE_FIND_PACKAGE_* makes find_package
# fail as it would without them. Configuring must warn once for each,
# naming its Debian package, and building must make the tools and the
# measuring programs that need neither, and nothing that needs them.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../support/shell_helpers.sh
source "$(dirname "$0")/../support/shell_helpers.sh"

build=$work/build
(cd "$source" && run_logged "$work/configure.log" cmake --preset release -B "$build" \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) ||
  { echo "FAIL configure"; exit 1; }
[ "$(grep -c '^CMake Warning' "$work/configure.log")" -eq 2 ] ||
  fail "configuring does not warn exactly twice: $(cat "$work/configure.log")"
# CMake wraps a warning's text.
warnings=$(tr -s ' \n' '  ' <"$work/configure.log")
for package in libbenchmark-dev libgtest-dev; do
  grep -q "install $package to build" <<<"$warnings" || fail "no warning names $package"
done
run_logged "$work/build.log" cmake --build "$build" -j 4 || { echo "FAIL build"; exit 1; }

for program in tools/declsift/declsift tools/declsift-batch/declsift-batch bench/declsift_peak_memory \
    bench/declsift_read_only bench/declsift_library_time; do
  [ -x "$build/$program" ] || fail "$program was not built"
done
for program in bench/declsift_bench tests/declsift_tests; do
  [ -e "$build/$program" ] && fail "$program was built without its package"
done
(cd "$source/examples" && "$build/tools/declsift/declsift" geo.go) | cmp -s - "$source/tests/golden/output/geo.out" ||
  fail "the tool does not print geo.go's golden output"

[ "$failed" -eq 0 ] && echo "the release preset builds without Google Benchmark and GoogleTest"
[ "$failed" -eq 0 ]
