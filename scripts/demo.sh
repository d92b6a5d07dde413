#!/usr/bin/env bash
# The main job on a fresh machine, with no server to set up: installs what is
# missing, builds the command-line program, creates a demo database of an
# older schema with rows using the embedded Firebird engine, counts the rows
# the upgrade would lose (`upgrade --check --dry-run`, which changes nothing),
# then upgrades the database to the newer schema with `upgrade --backup`.
#
# The pair: Firebird's EMPLOYEE example (employee.sql of Debian's
# firebird3.0-examples, rows and all) plus the rows of demo/employee-rows.sql,
# upgraded to demo/employee-newer.sql. With VANTIRO_CORPUS naming the corpus
# folder: its ERP pair (01-mtek-erp-final.sql to 02-mtek-banco-de-dados.sql)
# with the rows of tests/data/erp_rows_fit.sql. VANTIRO_CLI names a program
# already built (nothing is built then).
#
# Results go to out/demo/: the database, the backup, the upgrade script and
# the run log. Exit status: that of the upgrade, 0 when it converged.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/install-deps.sh >&2
if [ -n "${VANTIRO_CLI:-}" ]; then
  CLI=$VANTIRO_CLI
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target vantiro-update >&2
  CLI=$ROOT/build/src/cli/vantiro-update
fi

if [ -n "${VANTIRO_CORPUS:-}" ]; then
  OLDER=$VANTIRO_CORPUS/01-mtek-erp-final.sql
  NEWER=$VANTIRO_CORPUS/02-mtek-banco-de-dados.sql
  ROWS=$ROOT/tests/data/erp_rows_fit.sql
  NAME=erp
  WHAT="the older ERP schema ($OLDER)"
else
  OLDER=$(dpkg -L firebird3.0-examples 2>/dev/null | grep '/employee\.sql\.gz$' | head -n 1 || true)
  OLDER=${OLDER:-/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz}
  NEWER=$ROOT/demo/employee-newer.sql
  ROWS=$ROOT/demo/employee-rows.sql
  NAME=employee
  WHAT="Firebird's EMPLOYEE example ($OLDER)"
fi
for f in "$OLDER" "$NEWER" "$ROWS"; do
  [ -r "$f" ] || { echo "demo.sh: cannot read $f" >&2; exit 2; }
done

OUT=$ROOT/out/demo
rm -rf "$OUT"
mkdir -p "$OUT"
DB=$OUT/$NAME.fdb

# The older script split in two: its CREATE DATABASE pointed at the demo
# database, and the rest (connected to it instead) followed by the rows.
python3 - "$OLDER" "$ROWS" "$DB" "$OUT/create.sql" "$OUT/older.sql" <<'PY'
import gzip, re, sys
older_path, rows_path, db, create_path, older_out = sys.argv[1:]
opener = gzip.open if older_path.endswith('.gz') else open
with opener(older_path, 'rb') as f:
    older = f.read()
rows = open(rows_path, 'rb').read()
create = re.compile(rb"CREATE\s+DATABASE\s+'[^']*'[^;]*;", re.I)
if not create.search(older):
    sys.exit('demo.sh: no CREATE DATABASE in ' + older_path)
quoted = db.replace("'", "''").encode()
open(create_path, 'wb').write(
    b"CREATE DATABASE '" + quoted + b"' PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE;\n")
older = create.sub(lambda m: b"CONNECT '" + quoted + b"';", older, count=1)
open(older_out, 'wb').write(older + b"\n" + rows + b"\nCOMMIT;\n")
PY

# Embedded engine: a plain path, no server, no password; its lock files in
# out/demo/ unless FIREBIRD_LOCK says otherwise (a user other than root
# cannot write the default folder). Forced writes are off while the rows go
# in (the flush of every page takes seconds), and on again for the upgrade,
# as on a customer's database.
export ISC_USER=SYSDBA
unset ISC_PASSWORD
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$OUT/firebird-lock}
mkdir -p "$FIREBIRD_LOCK"
echo "== Older database: $WHAT with the rows of ${ROWS#"$ROOT"/}"
echo "   $DB (embedded engine, no server)"
{
  isql-fb -q -b -i "$OUT/create.sql" &&
    gfix -write async "$DB" &&
    isql-fb -q -b -i "$OUT/older.sql" &&
    gfix -write sync "$DB"
} >"$OUT/isql.log" 2>&1 || { cat "$OUT/isql.log" >&2; exit 1; }

# What the upgrade would lose or fail on, counted in the database; nothing runs.
echo "== Data check: upgrade --check --dry-run to ${NEWER#"$ROOT"/}"
status=0
"$CLI" upgrade --check --dry-run --script "$NEWER" --database "$DB" --log "$OUT/check.log" \
  >"$OUT/check.out" 2>"$OUT/check.err" || status=$?
if [ "$status" -ge 2 ]; then
  cat "$OUT/check.err" "$OUT/check.out" >&2
  exit "$status"
fi
if grep -q '^check: ' "$OUT/check.out"; then
  sed -n 's/^check: /   /p' "$OUT/check.out"
  echo "   (the demo upgrades all the same: the backup keeps the rows as they were)"
else
  echo "   no rows would fail or lose data"
fi

echo "== Upgrade: upgrade --backup ${OUT#"$ROOT"/}/backup"
status=0
"$CLI" upgrade --backup "$OUT/backup" --script "$NEWER" --database "$DB" --log "$OUT/upgrade.log" \
  >"$OUT/upgrade.out" 2>"$OUT/upgrade.err" || status=$?
# The copies through a temporary column; the rows at risk that the check above
# showed already (the upgrade counts them again before it runs, and warns) are
# in the log; everything else the program said (errors, what still differs)
# as it stands.
sed -n 's/^copy: /   copy: /p' "$OUT/upgrade.out"
grep -v '^vantiro-update: warning: Data check: ' "$OUT/upgrade.err" >&2 || true
# The summary line, then the backup (from the log, unless the program named
# it already) beside the script and the log.
grep -v '^copy: ' "$OUT/upgrade.out" >"$OUT/upgrade.summary" || true
sed -n '1p' "$OUT/upgrade.summary"
grep -q '^Backup: ' "$OUT/upgrade.summary" || grep -a '^Backup: ' "$OUT/upgrade.log" | tr -d '\r' || true
sed -n '2,$p' "$OUT/upgrade.summary"
exit "$status"
