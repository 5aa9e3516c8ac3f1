#!/usr/bin/env bash
# run.sh DECLSIFT_BATCH [WORK] [compare.py options...]: compares
# declsift-batch --form rich with the Go reference (reference/main.go, built
# here with Debian's Go 1.19) over the fixtures, the Go 1.19 sources and
# seeded damaged variants of them, member by member; fails when a figure is
# below its floor in floors.txt. WORK (default: a temporary directory) holds
# the reference's build, the damaged files and differences.txt. Skipped (77)
# when Go 1.19 (golang-1.19-go) or the corpus (golang-1.19-src) is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
batch=${1:?usage: run.sh DECLSIFT_BATCH [WORK] [compare.py options...]}
shift
case $batch in /*) ;; *) batch=$PWD/$batch ;; esac
[ -x "$batch" ] || { echo "run.sh: no declsift-batch at $batch"; exit 2; }
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  work=$1
  shift
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
go=${GO:-/usr/lib/go-1.19/bin/go}
corpus_roots=(/usr/share/go-1.19/src /usr/share/go-1.19/test)

[ -x "$go" ] || { echo "SKIP: $go is missing (Debian package golang-1.19-go)"; exit 77; }
[ -d "${corpus_roots[0]}" ] || { echo "SKIP: ${corpus_roots[0]} is missing (Debian package golang-1.19-src)"; exit 77; }

# A single file with the standard library only, built offline: no module,
# no network, caches inside WORK.
echo "building the reference with $("$go" version)"
(cd "$here/reference" &&
  GO111MODULE=off GOFLAGS= GOPROXY=off GOTOOLCHAIN=local GOENV=off \
  GOCACHE="$work/go-cache" GOPATH="$work/go-path" \
  "$go" build -o "$work/reference" main.go)

/usr/bin/python3 "$here/compare.py" --reference "$work/reference" --batch "$batch" \
  --floors "$here/floors.txt" --work "$work" "$@" "${corpus_roots[@]}"
