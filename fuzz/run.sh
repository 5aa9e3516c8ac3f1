#!/usr/bin/env bash
# fuzz/run.sh SECONDS: builds the fuzz preset and runs the pipeline fuzzer
# for SECONDS on a scratch copy of fuzz/corpus (the seeds stay untouched).
# Exits non-zero on any finding: a crash, a sanitizer report, a leak, a
# rejected result, an input slower than 10 s or one that runs out of memory.
# Reproducers go to build/fuzz/findings/; replay one with
#   build/fuzz/fuzz/pipeline_fuzzer build/fuzz/findings/crash-...
# FUZZ_FORKS=N runs N fuzzing processes side by side.
set -euo pipefail

if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
cd "$(dirname "$0")/.."

# A fresh machine may lack clang or its libFuzzer runtime.
packages=()
command -v clang++ >/dev/null || packages+=(clang)
clang_resource=$(clang++ -print-resource-dir 2>/dev/null || true)
[ -n "$clang_resource" ] && [ -e "$clang_resource/lib/linux/libclang_rt.fuzzer-x86_64.a" ] \
  || packages+=(libclang-rt-dev)
if [ ${#packages[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target pipeline_fuzzer

fuzzer=build/fuzz/fuzz/pipeline_fuzzer
findings=build/fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/*.go "$work/"

options=(
  -max_total_time="$seconds"
  -max_len=4096
  -timeout=10
  -rss_limit_mb=2048
  -dict=fuzz/go.dict
  -artifact_prefix="$findings/"
  -print_final_stats=1
)
forks=${FUZZ_FORKS:-1}
[ "$forks" -gt 1 ] && options+=(-fork="$forks")

before=$(find "$findings" -type f | wc -l)
status=0
"$fuzzer" "${options[@]}" "$work" || status=$?
after=$(find "$findings" -type f | wc -l)

if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
  echo "fuzz: FINDING (fuzzer exit status $status); reproducers in $findings:" >&2
  ls -l "$findings" >&2
  exit 1
fi
echo "fuzz: no finding in ${seconds} s"
