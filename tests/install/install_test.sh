#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR CXX GENERATOR CXX_FLAGS LINKER_FLAGS
# Installs the build in BUILD_DIR into a scratch prefix, moves the prefix
# (an installed copy must not depend on where it was installed), and checks
# it as a user would: the installed tool runs, the manual page renders, and
# examples/embed, an outside project, finds the package with
# CMAKE_PREFIX_PATH, builds with the same compiler and flags as BUILD_DIR
# (sanitizer builds need them at link time) and prints what it should; the
# same program built with nothing but what pkg-config says prints the same.
# Neither sets a C++ standard of its own: the package must ask for the one
# that its headers need.
set -u
build=$1 source=$2 cxx=$3 generator=$4 cxx_flags=$5 linker_flags=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../support/shell_helpers.sh
source "$(dirname "$0")/../support/shell_helpers.sh"

run_logged "$work/install.log" cmake --install "$build" --prefix "$work/staged" ||
  { echo "FAIL cmake --install"; exit 1; }
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
cd "$prefix" || exit 1

for file in bin/declsift share/man/man1/declsift.1 share/declsift/declsift-output.schema.json \
    bin/declsift-batch share/man/man1/declsift-batch.1 share/declsift/declsift-batch-line.schema.json \
    share/declsift/declsift-rich.schema.json \
    include/declsift/batch/walk.h include/declsift/batch/ordered_run.h include/declsift/batch/json_lines.h \
    include/declsift/declsift.h include/declsift/extract/describe.h \
    include/declsift/extract/go_decl.h include/declsift/extract/json_writer.h \
    share/doc/declsift/LICENSE share/doc/declsift/LICENSE-UNICODE; do
  [ -f "$file" ] || fail "not installed: $file"
done
for file in declsiftConfig.cmake declsiftConfigVersion.cmake declsiftTargets.cmake declsift.pc \
    libdeclsift_source.a libdeclsift_syntax.a libdeclsift_extract.a libdeclsift_batch.a; do
  [ -n "$(find . -path "./lib*/$file" -o -path "./lib*/cmake/declsift/$file" \
      -o -path "./lib*/pkgconfig/$file")" ] ||
    fail "not installed: $file"
done

# The installed tool, on the example of the manual page.
expected_geo='[{"name":"package","type":"package","doc_comment":"Package geo has \"shapes\" \u0026 \u003clines\u003e.","start_line":1,"end_line":1},{"name":"Box","type":"struct","fields":["Size \"unit\"","Count \"unit\"","*Base"],"doc_comment":"Box is a place.","start_line":5,"end_line":8},{"name":"Grow","type":"method","receiver":"*Box","full_name":"(*Box).Grow","doc_comment":"Grow makes b larger.\nIt returns nothing.","start_line":12,"end_line":12}]'
actual_geo=$(cd "$source/examples" && "$prefix/bin/declsift" geo.go)
[ "$actual_geo" == "$expected_geo" ] || fail "installed declsift geo.go printed: $actual_geo"

# The outside project. The package registry stays out of the search, so the
# package can only come from the moved prefix.
if run_logged "$work/configure.log" cmake -S "$source/examples/embed" -B "$work/embed" -G "$generator" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$cxx_flags -Werror" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF; then
  found=$(sed -n 's/^declsift_DIR:PATH=//p' "$work/embed/CMakeCache.txt")
  case $found in
    "$prefix"/*) ;;
    *) fail "examples/embed found declsift in '$found', not under $prefix" ;;
  esac
  if run_logged "$work/build.log" cmake --build "$work/embed"; then
    "$work/embed/embed" >"$work/embed.out" 2>"$work/embed.err"
    status=$?
    [ "$status" -eq 0 ] || fail "embed exited with status $status"
    [ -s "$work/embed.err" ] && fail "embed wrote to standard error: $(head -c 300 "$work/embed.err")"
    diff "$source/tests/install/embed.expected" "$work/embed.out" || fail "embed output differs (< expected, > actual)"
  else
    fail "examples/embed does not build against the installed package"
  fi
else
  fail "examples/embed does not configure against the installed package"
fi

# The same program without CMake. pkg-config looks only in the moved prefix,
# and the command line holds nothing but its answer (and, as above, the
# flags that a sanitizer build needs).
if command -v pkg-config >/dev/null; then
  pc_dir=$(dirname "$(find "$prefix" -path '*/pkgconfig/declsift.pc' | head -n 1)")
  # shellcheck disable=SC2086 # the flags are split on purpose
  if flags=$(PKG_CONFIG_LIBDIR=$pc_dir pkg-config --cflags --libs declsift) &&
      run_logged "$work/pkg-config-build.log" \
        "$cxx" $cxx_flags -Werror -o "$work/embed-pc" "$source/examples/embed/main.cpp" $flags $linker_flags; then
    "$work/embed-pc" >"$work/embed-pc.out" 2>&1 || fail "embed built with pkg-config exited with status $?"
    diff "$source/tests/install/embed.expected" "$work/embed-pc.out" ||
      fail "embed built with pkg-config: output differs (< expected, > actual)"
  else
    fail "examples/embed/main.cpp does not build with pkg-config --cflags --libs declsift (${flags:-no flags})"
  fi
else
  echo "pkg-config is not installed: the pkg-config file not checked"
fi

# The batch layer from outside: examples/batch walks the examples.
if run_logged "$work/batch-configure.log" cmake -S "$source/examples/batch" -B "$work/batch" -G "$generator" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$cxx_flags -Werror" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF &&
    run_logged "$work/batch-build.log" cmake --build "$work/batch"; then
  actual_batch=$(cd "$source" && "$work/batch/batch_count" examples examples/missing.go 2>&1)
  expected_batch=$'examples/geo.go: 1 functions\nexamples/missing.go: open examples/missing.go: no such file or directory'
  [ "$actual_batch" == "$expected_batch" ] || fail "examples/batch printed: $actual_batch"
else
  fail "examples/batch does not build against the installed package"
fi
actual_line=$(cd "$source/examples" && "$prefix/bin/declsift-batch" geo.go)
[ "$actual_line" == "{\"path\":\"geo.go\",\"status\":0,\"records\":$expected_geo}" ] ||
  fail "installed declsift-batch geo.go printed: $actual_line"

# The manual page must render without a warning from the formatter, with
# all of its warnings enabled (-ww).
if command -v man >/dev/null; then
  LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-ww man -l share/man/man1/declsift.1 >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l exited with status $?"
  [ -s "$work/man.err" ] && fail "man -l warned: $(head -c 300 "$work/man.err")"
  for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES NOTES; do
    grep -q "^$heading" "$work/man.txt" || fail "manual page has no $heading section"
  done
  LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-ww man -l share/man/man1/declsift-batch.1 >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l declsift-batch.1 exited with status $?"
  [ -s "$work/man.err" ] && fail "man -l declsift-batch.1 warned: $(head -c 300 "$work/man.err")"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" EXAMPLES; do
    grep -q "^$heading" "$work/man.txt" || fail "declsift-batch.1 has no $heading section"
  done
else
  echo "man is not installed: manual page rendering not checked"
fi

[ "$failed" -eq 0 ] && echo "installed copy works"
[ "$failed" -eq 0 ]
