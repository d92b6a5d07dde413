#!/usr/bin/env bash
# The main job on a fresh machine, with no server to set up: installs what is
# missing, builds the command-line program, creates a demo database with the
# embedded Firebird engine from the EMPLOYEE example script, and reads both
# schemas: the script's and the live database's. Results go to out/demo/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/install-deps.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vantiro-update >&2
CLI=$ROOT/build/src/cli/vantiro-update

OUT=$ROOT/out/demo
rm -rf "$OUT"
mkdir -p "$OUT"
EXAMPLE=$(dpkg -L firebird3.0-examples | grep '/employee\.sql\.gz$')
EXAMPLE=${EXAMPLE%%$'\n'*}
# The example creates 'employee.fdb' in the current folder: run it from OUT.
zcat "$EXAMPLE" >"$OUT/employee.sql"

# Embedded engine: a plain path, no server, no password.
export ISC_USER=SYSDBA
unset ISC_PASSWORD
(cd "$OUT" && isql-fb -q -i employee.sql >isql.log 2>&1) || { cat "$OUT/isql.log" >&2; exit 1; }

echo "== Schema read from the script: $OUT/from-script.sql" >&2
"$CLI" extract --script "$OUT/employee.sql" -o "$OUT/from-script.sql"
echo "== Schema read from the database: $OUT/from-database.sql" >&2
"$CLI" extract --database "$OUT/employee.fdb" --user SYSDBA -o "$OUT/from-database.sql"
echo "== Differences between the two creation scripts:" >&2
diff -u "$OUT/from-script.sql" "$OUT/from-database.sql" >"$OUT/script-vs-database.diff" && echo "(none)" >&2 ||
  echo "see $OUT/script-vs-database.diff ($(grep -c '^[-+][^-+]' "$OUT/script-vs-database.diff") lines differ)" >&2
cat "$OUT/from-database.sql"
