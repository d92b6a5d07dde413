#!/usr/bin/env bash
# Benchmark of reading a live database's schema: builds a database with
# thousands of tables, tens of thousands of columns, hundreds of procedures,
# triggers and views on the test Firebird server, then prints the wall time of
#   vantiro-update extract --database   and   isql-fb -x
# on it, and their ratio (best of RUNS runs each).
#
#   scripts/bench-extract.sh [TABLES] [COLUMNS_PER_TABLE] [ROUTINES]
#   BUILD_DIR=build-x RUNS=3 scripts/bench-extract.sh 3000 10 300
# With BASE_BUILD (a build of an older commit), its time and ratio too, on the
# same database in the same run.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TABLES=${1:-3000}
COLUMNS=${2:-10}
ROUTINES=${3:-300}
RUNS=${RUNS:-3}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

SQL=$(mktemp /tmp/bench-extract.XXXXXX.sql)
OUT=$(mktemp /tmp/bench-extract.XXXXXX.out)
DB=""
# The server the environment names (VANTIRO_TEST_FB_*), else a throwaway one
# of this run, stopped at the end. KEEP_DB=1 keeps the database (its name is
# printed) for bench_extract_database, and a throwaway server with it.
OWN_RUN=""
finish() {
  rm -f "$SQL" "$OUT"
  [ -n "${KEEP_DB:-}" ] && return 0
  [ -z "$DB" ] || rm -f "$DB"
  if [ -n "$OWN_RUN" ]; then
    bash "$ROOT/scripts/servers/firebird.sh" stop || true
    rm -rf "$OWN_RUN"
  fi
}
trap finish EXIT
if [ -z "${VANTIRO_TEST_FB_HOST:-}" ]; then
  OWN_RUN=$(mktemp -d /tmp/bench-extract.XXXXXX)
  export VANTIRO_TEST_RUN=$OWN_RUN
  eval "$(bash "$ROOT/scripts/servers/firebird.sh" start)"
fi
export ISC_USER=$VANTIRO_TEST_FB_USER ISC_PASSWORD=$VANTIRO_TEST_FB_PASSWORD
# host/port when the server has a port of its own
FB=$VANTIRO_TEST_FB_HOST${VANTIRO_TEST_FB_PORT:+/$VANTIRO_TEST_FB_PORT}

if [ ! -d "$BUILD_DIR" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DVANTIRO_GUI=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" --target vantiro-update -j2 >/dev/null
CLI=$(find "$BUILD_DIR" -name vantiro-update -type f -perm -u+x | head -1)

DB=$VANTIRO_TEST_FB_DIR/bench_extract_$$.fdb

python3 - "$TABLES" "$COLUMNS" "$ROUTINES" "$FB:$DB" >"$SQL" <<'EOF'
import sys
tables, columns, routines, db = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
w = sys.stdout.write
w(f"create database '{db}' page_size 8192 default character set WIN1252;\n")
w("set autoddl off;\n")
w("create domain D_CODE as integer not null check (value > 0);\n")
w("create domain D_NAME as varchar(60) default '' ;\n")
w("create domain D_MONEY as numeric(15,2) default 0;\n")
w("create generator G_ID;\ncreate exception E_BAD 'bad value';\ncommit;\n")
types = ["integer", "varchar(40)", "numeric(18,2)", "date", "timestamp", "D_NAME", "D_MONEY",
         "char(10) character set ISO8859_1", "blob sub_type 1", "smallint", "double precision", "bigint"]
for t in range(tables):
    cols = [f"ID D_CODE", "REF_ID integer"]
    for c in range(2, columns):
        cols.append(f"C{c} {types[(t + c) % len(types)]}")
    w(f"create table T{t:05d} ({', '.join(cols)}, constraint PK_T{t:05d} primary key (ID));\n")
    if t > 0 and t % 3 == 0:
        w(f"alter table T{t:05d} add constraint FK_T{t:05d} foreign key (REF_ID) references T{t-1:05d} (ID);\n")
    if t % 2 == 0:
        c = next(c for c in range(2, columns) if not types[(t + c) % len(types)].startswith("blob"))
        w(f"create index IX_T{t:05d} on T{t:05d} (C{c});\n")
    if t % 200 == 199:
        w("commit;\n")
w("commit;\n")
for r in range(min(routines, tables)):
    t = f"T{r:05d}"
    w(f"create view V{r:05d} as select ID, REF_ID, C2 from {t} where ID > {r};\n")
w("commit;\nset term ^ ;\n")
for r in range(min(routines, tables)):
    t = f"T{r:05d}"
    w(f"create procedure P{r:05d} (A integer, B varchar(20)) returns (R integer, S numeric(15,2)) as\n"
      f"declare variable x integer;\nbegin\n  select count(*) from {t} where ID > :A into :x;\n"
      f"  if (x < 0) then exception E_BAD;\n  R = gen_id(G_ID, 1);\n  S = x;\n  suspend;\nend^\n")
    w(f"create trigger TR{r:05d} for {t} active before insert position 0 as\n"
      f"begin\n  if (new.ID is null) then new.ID = gen_id(G_ID, 1);\nend^\n")
w("set term ; ^\ncommit;\n")
EOF

echo "bench-extract: creating the database ($TABLES tables x $COLUMNS columns, $ROUTINES procedures/triggers/views)..." >&2
isql-fb -q -b -i "$SQL" >/dev/null

objs=$(isql-fb -q "$FB:$DB" <<'EOF' | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}' | paste -sd' '
select count(*) from rdb$relations where rdb$system_flag = 0;
select count(*) from rdb$relation_fields f join rdb$relations r on r.rdb$relation_name = f.rdb$relation_name where r.rdb$system_flag = 0;
select count(*) from rdb$procedures where rdb$system_flag = 0;
select count(*) from rdb$triggers where rdb$system_flag = 0;
EOF
)
echo "database: relations, columns, procedures, triggers = $objs"
if [ -n "${KEEP_DB:-}" ]; then
  echo "database kept: $FB:$DB"
  [ -z "$OWN_RUN" ] || echo "server left running: VANTIRO_TEST_RUN=$OWN_RUN scripts/servers/firebird.sh stop"
fi

best() {  # best wall time in seconds of RUNS runs of the command
  local b=""
  for ((i = 0; i < RUNS; i++)); do
    local s e t
    s=$(date +%s.%N)
    "$@" >"$OUT" 2>/dev/null || { echo "bench-extract: failed: $*" >&2; exit 1; }
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  printf '%.3f' "$b"
}

ours=$(best "$CLI" extract --database "$FB:$DB" --user "$ISC_USER" --password "$ISC_PASSWORD")
ours_lines=$(wc -l <"$OUT")
theirs=$(best isql-fb -x "$FB:$DB")
theirs_lines=$(wc -l <"$OUT")
ratio=$(echo "$ours / $theirs" | bc -l)
printf 'vantiro-update extract --database: %ss (%s lines)\n' "$ours" "$ours_lines"
printf 'isql-fb -x:                        %ss (%s lines)\n' "$theirs" "$theirs_lines"
printf 'ratio (ours / isql):               %.2f\n' "$ratio"
if [ -n "${BASE_BUILD:-}" ]; then
  BASE_CLI=$(find "$BASE_BUILD" -name vantiro-update -type f -perm -u+x | head -1)
  base=$(best "$BASE_CLI" extract --database "$FB:$DB" --user "$ISC_USER" --password "$ISC_PASSWORD")
  printf 'base build extract --database:     %ss (%s)\n' "$base" "$BASE_BUILD"
  printf 'base ratio (base / isql):          %.2f\n' "$(echo "$base / $theirs" | bc -l)"
fi
