#!/usr/bin/env bash
# tables_current.sh SOURCE_DIR: syntax/unicode_tables.cpp must be exactly what
# tools/gen/unicode_tables.py writes from Debian's unicode-data, licence line
# included. Skipped (status 77) where that data is not installed.
set -u
source=$1
data=/usr/share/unicode/UnicodeData.txt
[ -f "$data" ] || { echo "SKIP: $data is missing (Debian package unicode-data)"; exit 77; }
/usr/bin/python3 "$source/tools/gen/unicode_tables.py" "$data" | cmp - "$source/syntax/unicode_tables.cpp" ||
  { echo "FAIL syntax/unicode_tables.cpp differs from what the generator writes"; exit 1; }
echo "syntax/unicode_tables.cpp is current"
