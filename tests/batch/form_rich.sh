#!/usr/bin/env bash
# form_rich.sh DECLSIFT_BATCH: --form chooses the records of each line; the
# rich form's lines carry "file", with exact bytes, and combine with the
# other options; failure lines and statuses stay the default form's.
set -u
tool=$(realpath "$1")
work=$(mktemp -d)
. "$(dirname "$0")/expect.sh"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

mkdir -p tree/a
printf 'package p\n\n// F does.\nfunc F() {}\n' >tree/a/f.go
printf 'package p\nvar = 1\n' >tree/a/bad.go
printf 'package q\n' >"tree/b$(printf '\377').go"


file_f='{"package":"p","decls":[{"name":"F","kind":"func","exported":true,"signature":"func F()","pos":[4,6,27],"span":[[4,1,22],[4,12,33]],"body_span":[[4,10,31],[4,12,33]],"doc":"F does."}]}'
line_f='{"path":"tree/a/f.go","status":0,"file":'$file_f'}'
line_bad='{"path":"tree/a/bad.go","status":3,"error":"tree/a/bad.go:2:5: expected '\''IDENT'\'', found '\''='\''"}'
line_b='{"path":"tree/b\ufffd.go","path_bytes":"dHJlZS9i/y5nbw==","status":0,"file":{"package":"q"}}'
rich_lines=$line_bad$'\n'$line_f$'\n'$line_b

run "--form rich" 3 "$rich_lines" "" -- --form rich tree
run "--form=rich, one job" 3 "$rich_lines" "" -- --form=rich -j 1 tree
run "--form rich, many jobs, --all" 3 "$rich_lines" "" -- -j 4 --all --form rich tree
printf 'tree/a/f.go\0missing.go\0' >list.nul
run "--form rich --files-from - with -0" 2 \
  "$line_f"$'\n''{"path":"missing.go","status":2,"error":"open missing.go: no such file or directory"}' "" \
  -- --form rich -0 --files-from - <list.nul
run "--form rich --list lists" 0 "tree/a/bad.go"$'\n'"tree/a/f.go" "" -- --form rich --list tree/a

# --form basic is the default, byte for byte.
"$tool" tree >basic.default 2>&1
"$tool" --form basic tree >basic.named 2>&1
cmp -s basic.default basic.named && grep -q '"records":' basic.named && pass ||
  fail "--form basic differs from the default"

for bad in xml "" Rich; do
  run "usage: --form '$bad'" 1 "" \
    "declsift-batch: invalid form for --form: '$bad' (basic or rich) (see --help)" -- "--form=$bad" tree
done
run "usage: --form without a value" 1 "" "declsift-batch: option '--form' needs a value (see --help)" \
  -- tree --form

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
