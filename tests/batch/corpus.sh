#!/usr/bin/env bash
# corpus.sh DECLSIFT_BATCH DECLSIFT: runs declsift-batch over the Go source
# tree (GO_SRC, default /usr/share/go-1.19/src) with --all and checks that
# every line's status and records or error are what declsift prints for
# that file, and that the lines follow the walk. Skipped (77) without the
# tree or node.
set -u
batch=$1 declsift=$2
go_src=${GO_SRC:-/usr/share/go-1.19/src}
[ -d "$go_src" ] || { echo "SKIP: $go_src is missing (Debian package golang-1.19-src)"; exit 77; }
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$batch" --all -j 4 "$go_src" >"$work/lines"
status=$?
"$batch" --all --list -0 "$go_src" >"$work/list" || { echo "FAIL --list"; exit 1; }
exec node "$(dirname "$0")/compare_lines.mjs" "$declsift" "$work/lines" "$work/list" "$status"
