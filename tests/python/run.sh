#!/usr/bin/env bash
# run.sh SOURCE_DIR WORK_DIR DECLSIFT DECLSIFT_BATCH: runs the pytest suite
# with the venv that package.sh made, against the installed package,
# comparing it with the programs. Exits 77 (skipped) when there is no such
# venv.
set -euo pipefail
source_dir=$1
work=$2
if [ ! -x "$work/venv/bin/python" ]; then
  echo "skipped: no venv at $work/venv (the python.package test makes it)"
  exit 77
fi
cd "$work"
DECLSIFT_CLI=$3 DECLSIFT_BATCH=$4 exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source_dir/tests/python"
