#!/usr/bin/env bash
# run.sh [DECLSIFT] [run.mjs options...]: differential run of declsift against
# the reference Go parser over the Go 1.19 sources and damaged variants of them.
# Installs what is missing: the reference (npm, into REFPARSER_HOME, by default
# /opt/refparser when writable, else tests/conformance/.cache) and the corpus
# (Debian's golang-1.19-src). Exits non-zero when a figure is below its floor
# in floors.txt. "--ref-only" as first argument runs the reference side alone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
refparser_package=@wasm-fmt/gofmt@0.7.3
corpus_package=golang-1.19-src
corpus_roots=(/usr/share/go-1.19/src /usr/share/go-1.19/test)

if [ "${1:-}" = "--ref-only" ]; then
  tool=""
  shift
else
  tool=${1:-$repo/build/release/tools/declsift/declsift}
  [ $# -gt 0 ] && shift
  case $tool in /*) ;; *) tool=$PWD/$tool ;; esac
  if [ ! -x "$tool" ]; then
    echo "run.sh: no declsift binary at $tool (build it with: cmake --preset release && cmake --build build/release)"
    exit 2
  fi
fi

command -v node >/dev/null || { echo "run.sh: node is required"; exit 2; }

wasm_under() { [ -f "$1/node_modules/@wasm-fmt/gofmt/gofmt.wasm" ]; }
if [ -z "${REFPARSER_HOME:-}" ]; then
  if wasm_under /opt/refparser; then
    REFPARSER_HOME=/opt/refparser
  elif [ "$(id -u)" = 0 ]; then
    REFPARSER_HOME=/opt/refparser
  else
    REFPARSER_HOME=$here/.cache
  fi
fi
export REFPARSER_HOME
if ! wasm_under "$REFPARSER_HOME"; then
  echo "installing the reference parser into $REFPARSER_HOME"
  mkdir -p "$REFPARSER_HOME"
  (cd "$REFPARSER_HOME" && npm install --no-audit --no-fund --loglevel=error "$refparser_package")
fi

if [ ! -d "${corpus_roots[0]}" ]; then
  echo "installing the corpus ($corpus_package)"
  if [ "$(id -u)" != 0 ]; then
    echo "run.sh: $corpus_package is missing and installing it needs root"
    exit 2
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$corpus_package" >/dev/null
fi

if [ -n "$tool" ]; then
  exec node "$here/run.mjs" --declsift "$tool" "$@" "${corpus_roots[@]}"
else
  exec node "$here/run.mjs" --ref-only "$@" "${corpus_roots[@]}"
fi
