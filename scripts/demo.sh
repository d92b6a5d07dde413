#!/usr/bin/env bash
# The main job on a fresh machine, with no server to set up: installs what is
# missing, builds the command-line program, creates a demo database of the
# older ERP schema with rows using the embedded Firebird engine, and upgrades
# it to the newer ERP schema with `vantiro-update upgrade`. Results go to
# out/demo/: the database, the upgrade script and the run log.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/install-deps.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vantiro-update >&2
CLI=$ROOT/build/src/cli/vantiro-update

CORPUS=${VANTIRO_CORPUS:-$ROOT/../shared/corpus}
OLDER=$CORPUS/01-mtek-erp-final.sql
NEWER=$CORPUS/02-mtek-banco-de-dados.sql
for f in "$OLDER" "$NEWER"; do
  [ -r "$f" ] || { echo "demo.sh: cannot read $f (set VANTIRO_CORPUS to the corpus folder)" >&2; exit 2; }
done

OUT=$ROOT/out/demo
rm -rf "$OUT"
mkdir -p "$OUT"
DB=$OUT/erp.fdb

# The older schema, its CREATE DATABASE pointed at the demo database, and the
# rows every change of the upgrade can carry.
python3 - "$OLDER" "$ROOT/tests/data/erp_rows_fit.sql" "$DB" >"$OUT/older.sql" <<'PY'
import re, sys
older = open(sys.argv[1], 'rb').read()
rows = open(sys.argv[2], 'rb').read()
db = sys.argv[3].encode()
older = re.sub(rb"CREATE\s+DATABASE\s+'[^']*'[^;]*;",
               b"CREATE DATABASE '" + db + b"' PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE;",
               older, count=1, flags=re.I)
sys.stdout.buffer.write(older + b"\n" + rows + b"\nCOMMIT;\n")
PY

# Embedded engine: a plain path, no server, no password.
export ISC_USER=SYSDBA
unset ISC_PASSWORD
echo "== Creating the older ERP database with rows: $DB" >&2
isql-fb -q -b -i "$OUT/older.sql" >"$OUT/isql.log" 2>&1 || { cat "$OUT/isql.log" >&2; exit 1; }

echo "== Upgrading it to $(basename "$NEWER")" >&2
status=0
"$CLI" upgrade --script "$NEWER" --database "$DB" --log "$OUT/upgrade.log" || status=$?
echo "== Upgrade script: $OUT/upgrade.sql" >&2
echo "== Run log:        $OUT/upgrade.log" >&2
exit $status
