#!/usr/bin/env bash
# run.sh: checks every golden output document (tests/golden/*/*.out that
# begins with "[") against docs/declsift-output.schema.json.
# run.sh DECLSIFT_BATCH: checks instead the lines that declsift-batch prints
# for the golden fixtures and a few failures against
# docs/declsift-batch-line.schema.json.
# run.sh --rich DECLSIFT_BATCH: checks the lines of declsift-batch --form rich
# for the rich fixtures, the golden fixtures, a sample of the Go tree (GO_SRC,
# default /usr/share/go-1.19/src, where present) and a few failures against
# the batch line schema, and their files against
# docs/declsift-rich.schema.json. The validator,
# ajv, is a test tool only: it is installed into tests/schema/.cache on first
# use, and the test is skipped (status 77) when node, npm or the network is
# not available.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=$here/.cache
modules=$cache/node_modules

skip() {
  echo "SKIP: $*"
  exit 77
}

command -v node >/dev/null || skip "node is not installed"
if [ ! -f "$modules/ajv/package.json" ]; then
  command -v npm >/dev/null || skip "npm is not installed"
  mkdir -p "$cache"
  # Install beside the cache and move into place, so that a failed or
  # concurrent install never leaves a half-filled cache behind.
  staging=$(mktemp -d "$cache/staging.XXXXXX")
  trap 'rm -rf "$staging"' EXIT
  if ! npm install --prefix "$staging" --no-audit --no-fund --no-save \
      --fetch-retries=1 --fetch-timeout=60000 ajv@8 >"$staging/npm.log" 2>&1; then
    tail -n 5 "$staging/npm.log"
    skip "ajv could not be installed (no network?)"
  fi
  mv -T "$staging/node_modules" "$modules" 2>/dev/null || [ -f "$modules/ajv/package.json" ] ||
    { echo "could not move ajv into $modules"; exit 1; }
  rm -rf "$staging"
  trap - EXIT
fi

if [ "${1:-}" = --rich ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  printf 'package p\n\nfunc (\n' >"$work/broken.go"
  go_src=${GO_SRC:-/usr/share/go-1.19/src}
  sample=()
  for dir in io net/http go/ast sort strings sync/atomic encoding/json runtime/internal/atomic; do
    [ -d "$go_src/$dir" ] && sample+=("$go_src/$dir")
  done
  "$2" --form rich --all "$root/tests/rich/fixtures" "$root/tests/golden" "${sample[@]}" \
    "$work/broken.go" "$work/missing.go" >"$work/lines"
  node "$here/validate_rich.mjs" "$modules" "$root/docs/declsift-output.schema.json" \
    "$root/docs/declsift-rich.schema.json" "$root/docs/declsift-batch-line.schema.json" "$work/lines"
  exit
fi

if [ $# -ge 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # A missing file, a directory named *.go and a name that is not UTF-8.
  mkdir "$work/dir.go"
  printf 'package p\n' >"$work/b$(printf '\377').go"
  "$1" --all "$root/tests/golden" "$work/missing.go" "$work" >"$work/lines"
  node "$here/validate_lines.mjs" "$modules" "$root/docs/declsift-output.schema.json" \
    "$root/docs/declsift-rich.schema.json" "$root/docs/declsift-batch-line.schema.json" "$work/lines"
  exit
fi

shopt -s nullglob
exec node "$here/validate.mjs" "$modules" "$root/docs/declsift-output.schema.json" \
  "$root"/tests/golden/*/*.out
