#!/usr/bin/env bash
# completion.sh BUILD_DIR DECLSIFT_BATCH: the bash completion as installed
# (cmake --install into a scratch prefix), sourced by a bash without start-up
# files: it is registered for declsift-batch, and it offers every long
# option that --help names.
set -u
. "$(dirname "$0")/../support/shell_helpers.sh"
build=$(realpath "$1")
tool=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

run_logged install.log cmake --install "$build" --prefix "$work/prefix" || exit 1
script=$work/prefix/share/bash-completion/completions/declsift-batch
[ -f "$script" ] || { echo "FAIL not installed: $script"; exit 1; }

# complete WORD...: what the completion offers for the last word.
complete_words() {
  bash --norc --noprofile -c '. "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _declsift_batch 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' "$script" declsift-batch "$@"
}

registered=$(bash --norc --noprofile -c '. "$0"; complete -p declsift-batch' "$script")
[ "$registered" == "complete -o filenames -F _declsift_batch declsift-batch" ] ||
  fail "registered as [$registered]"

# Every long option of --help, with "=" where it takes a value.
help_options=$("$tool" --help | grep -oE '^  (-., |    )--[a-z-]+=?' | sed -E 's/^.* //' | sort)
offered=$(complete_words -- | sort)
[ "$offered" == "$help_options" ] || fail "-- offers [$offered], --help names [$help_options]"
[ "$(complete_words --exc)" == "--exclude=" ] || fail "--exc offers [$(complete_words --exc)]"
touch list.txt
[ "$(complete_words --files-from lis)" == "list.txt" ] || fail "--files-from lis"
[ "$(complete_words --files-from = lis)" == "list.txt" ] || fail "--files-from=lis"
[ "$(complete_words -j '' | head -1)" == 1 ] || fail "-j offers [$(complete_words -j '')]"

[ "$failed" -eq 0 ] && echo "completion checked"
[ "$failed" -eq 0 ]
