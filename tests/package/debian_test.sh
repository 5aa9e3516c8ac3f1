#!/usr/bin/env bash
# debian_test.sh SOURCE_DIR: builds the Debian package as the README says
# (the package presets, in a scratch build directory), checks it with
# lintian where that is installed, installs it with apt-get, runs the
# installed tool, then purges it and checks that none of its files is left
# and that the machine's package list is what it was. It changes the
# machine, so it runs only when DECLSIFT_TEST_DEBIAN_PACKAGE is 1 (.ci/run
# sets it); skipped (status 77) otherwise, where it is not run as root, or
# where a declsift package is installed.
set -u
source=$1

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "${DECLSIFT_TEST_DEBIAN_PACKAGE:-}" = 1 ] ||
  skip "it installs and purges a system package; set DECLSIFT_TEST_DEBIAN_PACKAGE=1 to run it"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root; run as root to test the Debian package"
for command in apt-get dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$command" >/dev/null || skip "$command is not installed"
done
installed() {
  dpkg-query -W -f='${db:Status-Status}' declsift 2>/dev/null | grep -qv '^not-installed$'
}
installed && skip "a declsift package is installed already; it is left alone"

work=$(mktemp -d)
# apt-get reads the package as the user _apt where it can.
chmod 755 "$work"
we_installed=0
cleanup() {
  [ "$we_installed" -eq 1 ] && installed &&
    apt-get purge -y -q -o DPkg::Lock::Timeout=600 declsift >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../support/shell_helpers.sh
source "$(dirname "$0")/../support/shell_helpers.sh"

build=$work/build
(cd "$source" && run_logged "$work/configure.log" cmake --preset package -B "$build") ||
  { echo "FAIL configure"; exit 1; }
run_logged "$work/build.log" cmake --build "$build" -j 4 || { echo "FAIL build"; exit 1; }
(cd "$build" && run_logged "$work/cpack.log" cpack -G DEB) || { echo "FAIL cpack"; exit 1; }
shopt -s nullglob
debs=("$build"/declsift_*_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL cpack made ${#debs[@]} packages named declsift_VERSION_ARCH.deb"; exit 1; }
deb=${debs[0]}
echo "built $(basename "$deb")"

# What the package must hold, wherever the library directory is.
dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
for pattern in /usr/bin/declsift /usr/share/man/man1/declsift.1.gz \
    /usr/bin/declsift-batch /usr/share/man/man1/declsift-batch.1.gz \
    /usr/include/declsift/declsift.h /usr/include/declsift/extract/describe.h \
    /usr/include/declsift/batch/ordered_run.h '/usr/lib/.*libdeclsift_batch\.a' \
    '/usr/lib/.*libdeclsift_extract\.a' '/usr/lib/.*cmake/declsift/declsiftConfig\.cmake' \
    '/usr/lib/.*pkgconfig/declsift\.pc' /usr/share/declsift/declsift-output.schema.json \
    /usr/share/declsift/declsift-batch-line.schema.json /usr/share/declsift/declsift-rich.schema.json \
    /usr/share/bash-completion/completions/declsift-batch \
    /usr/share/doc/declsift/copyright /usr/share/doc/declsift/changelog.gz; do
  grep -qx "$pattern" "$work/contents" || fail "the package holds no $pattern"
done
grep -x '/usr/share/man/.*[^z]' "$work/contents" | grep -v '/$' && fail "uncompressed manual pages"
control=$(dpkg-deb --field "$deb" Package Version Section Maintainer Depends Description)
for field in "Package: declsift" "Section: devel" "Maintainer: " "Description: "; do
  grep -q "^$field" <<<"$control" || fail "the control file has no '$field'"
done
echo "$control" | grep '^Depends:'

if command -v lintian >/dev/null; then
  # Errors fail the test; warnings and notes are shown.
  lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges'
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"
else
  echo "lintian is not installed: the package is not checked by it"
fi

# The machine's packages before, to check that nothing else stays behind.
dpkg-query -W -f='${Package} ${Version} ${db:Status-Status}\n' | sort >"$work/before"
if run_logged "$work/install.log" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q -o DPkg::Lock::Timeout=600 "$deb"; then
  we_installed=1
  dpkg -L declsift >"$work/files"
  # The bundled example is also a golden fixture, with its exact output.
  (cd "$source/examples" && /usr/bin/declsift geo.go >"$work/geo.out" 2>"$work/err")
  cmp -s "$work/geo.out" "$source/tests/golden/output/geo.out" ||
    fail "/usr/bin/declsift geo.go printed: $(head -c 600 "$work/geo.out")"
  [ -s "$work/err" ] && fail "/usr/bin/declsift wrote to standard error: $(cat "$work/err")"
  # declsift-batch's line for the same file holds the same document.
  batch_line=$(cd "$source/examples" && /usr/bin/declsift-batch geo.go 2>&1)
  [ "$batch_line" == "{\"path\":\"geo.go\",\"status\":0,\"records\":$(cat "$work/geo.out")}" ] ||
    fail "/usr/bin/declsift-batch geo.go printed: $(head -c 600 <<<"$batch_line")"
  [ "$(pkg-config --modversion declsift 2>&1)" == "$(dpkg-deb --field "$deb" Version)" ] ||
    fail "pkg-config does not find the installed declsift.pc"
  if command -v man >/dev/null; then
    for page in declsift declsift-batch; do
      man -w "$page" >/dev/null 2>&1 || fail "man does not find the installed manual page of $page"
    done
  fi

  if run_logged "$work/purge.log" apt-get purge -y -q -o DPkg::Lock::Timeout=600 declsift; then
    installed && fail "declsift is still installed after apt-get purge"
    while read -r path; do
      [ -d "$path" ] && continue
      [ -e "$path" ] || [ -L "$path" ] && fail "left behind after purge: $path"
    done <"$work/files"
    dpkg-query -W -f='${Package} ${Version} ${db:Status-Status}\n' | sort >"$work/after"
    diff "$work/before" "$work/after" || fail "the package list differs after purge (< before, > after)"
  else
    fail "apt-get purge declsift"
  fi
else
  fail "apt-get install $(basename "$deb")"
fi

[ "$failed" -eq 0 ] && echo "the package installs, works and purges cleanly"
[ "$failed" -eq 0 ]
