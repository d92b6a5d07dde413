#!/usr/bin/env bash
# Benchmark of reading schema scripts. On a generated script of TABLES tables
# (with procedures, triggers, views and grants) it prints, per build:
#   - the parse alone (bench_script_parse): MB/s, and the time of ten times the input;
#   - vantiro-update extract --script (read the file, parse, write the creation
#     script): MB/s for the script and for ten times the script (cpu time of
#     the process by perf's task-clock where perf runs, else /usr/bin/time);
#   - instructions per script byte of both (callgrind; the machine has no
#     hardware counters);
#   - peak resident memory of extract --script on the x10 script, and its ratio
#     to the script's size;
#   - for a build linked with jemalloc, the same again on 4 KB pages
#     (MALLOC_CONF=thp:default).
# With BASE_BUILD (builds of older commits, with this bench source, separated
# by blanks), the same figures for each in the same run, and whether each
# writes the same creation script as this build.
#
# Every time is the median of REPEAT runs (default 5), each a process of its
# own, with the range beside it: one run swings by a third on this machine.
#
#   scripts/bench-read.sh [TABLES]
#   BUILD_DIR=build BASE_BUILD=/path/to/old/build REPEAT=5 scripts/bench-read.sh 3000
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TABLES=${1:-3000}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
BASE_BUILD=${BASE_BUILD:-}
REPEAT=${REPEAT:-5}
TMP=$(mktemp -d /tmp/bench-read.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

cli_of() { find "$1" -name vantiro-update -type f -perm -u+x | head -1; }
bench_of() { echo "$1/bench/bench_script_parse"; }

for b in "$BUILD_DIR" $BASE_BUILD; do
  [ -x "$(bench_of "$b")" ] && [ -n "$(cli_of "$b")" ] || {
    echo "bench-read: $b needs bench_script_parse and vantiro-update (configure with -DVANTIRO_BENCH=ON)" >&2
    exit 2
  }
done

"$(bench_of "$BUILD_DIR")" "$TABLES" --write "$TMP/x1.sql" >/dev/null
"$(bench_of "$BUILD_DIR")" $((TABLES * 10)) --write "$TMP/x10.sql" >/dev/null
"$(bench_of "$BUILD_DIR")" $((TABLES / 10)) --write "$TMP/small.sql" >/dev/null
X1=$(stat -c %s "$TMP/x1.sql")
X10=$(stat -c %s "$TMP/x10.sql")
SMALL=$(stat -c %s "$TMP/small.sql")
[ "$SMALL" -gt 0 ] || { echo "bench-read: TABLES must be at least 10" >&2; exit 2; }
printf 'scripts: %.1f MB (%s tables), %.1f MB (x10)\n' "$(echo "$X1 / 1000000" | bc -l)" "$TABLES" \
  "$(echo "$X10 / 1000000" | bc -l)"

# perf's task-clock times a command to the microsecond; /usr/bin/time only
# to 10 ms, too coarse for a run of a few tens of ms.
PERF=""
if command -v perf >/dev/null && perf stat -x, -e task-clock -o /dev/null true 2>/dev/null; then PERF=1; fi

# "cpu-seconds peak-kB" of one command
measure() {
  local timer=()
  [ -z "$PERF" ] || timer=(perf stat -x, -e task-clock -o "$TMP/perf" --)
  "${timer[@]}" /usr/bin/time -f '%U %S %M' -o "$TMP/time" "$@" >/dev/null 2>"$TMP/err" || {
    echo "bench-read: failed: $*" >&2
    cat "$TMP/err" >&2
    exit 1
  }
  if [ -n "$PERF" ]; then
    awk -F, '$3 == "task-clock" { ms = $1 } END { printf "%.4f ", ms / 1000 }' "$TMP/perf"
    awk '{ printf "%d\n", $3 }' "$TMP/time"
  else
    awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$TMP/time"
  fi
}

# "median min max" of numbers, one per line on stdin
median() {
  sort -g | awk '{ v[NR] = $1 } END { printf "%.4f %.4f %.4f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# cpu seconds of bench_script_parse on one size (1 or 10), REPEAT runs: "median min max"
parse_cpu() {
  local bench=$1 only=$2
  for _ in $(seq "$REPEAT"); do
    "$bench" "$TABLES" --only "$only" | sed -n 's/.*cpu \([0-9.]*\) s:.*/\1/p'
  done | median
}

# instructions per byte of a command under callgrind (collecting only in the
# functions named by the pattern, if given)
per_byte() {
  local bytes=$1 pattern=$2
  shift 2
  local opt=()
  [ -z "$pattern" ] || opt=(--toggle-collect="$pattern")
  valgrind --tool=callgrind --callgrind-out-file="$TMP/cg.out" "${opt[@]}" "$@" >/dev/null 2>"$TMP/cg.err"
  local ir
  ir=$(awk '/Collected :/ { print $NF }' "$TMP/cg.err" | tail -1)
  echo "$ir / $bytes" | bc -l | xargs printf '%.0f'
}

report() {
  local label=$1 b=$2 cli
  cli=$(cli_of "$b")
  echo "== $label ($b)"
  echo "-- parse alone (bench_script_parse $TABLES --only 1|10, median of $REPEAT runs each):"
  read -r p1 p1lo p1hi < <(parse_cpu "$(bench_of "$b")" 1)
  read -r p10 p10lo p10hi < <(parse_cpu "$(bench_of "$b")" 10)
  printf '   script: cpu %.4f s (%.4f-%.4f), %.1f MB/s\n' "$p1" "$p1lo" "$p1hi" "$(echo "$X1 / 1000000 / $p1" | bc -l)"
  printf '   x10:    cpu %.4f s (%.4f-%.4f), %.1f MB/s; time ratio x10/x1 %.2f\n' "$p10" "$p10lo" "$p10hi" \
    "$(echo "$X10 / 1000000 / $p10" | bc -l)" "$(echo "$p10 / $p1" | bc -l)"
  printf '   instructions per byte: %s (callgrind, %s tables)\n' \
    "$(per_byte "$SMALL" 'dbc::TIBScriptExtract::ExtractDatabase()' "$(bench_of "$b")" $((TABLES / 10)) --only 1)" \
    $((TABLES / 10))
  echo "-- vantiro-update extract --script (median of $REPEAT runs each):"
  local c1s=() c10s=() m10=0 c m
  for _ in $(seq "$REPEAT"); do
    read -r c m < <(measure "$cli" extract --script "$TMP/x1.sql" -o "$TMP/$label.x1.out")
    c1s+=("$c")
    read -r c m < <(measure "$cli" extract --script "$TMP/x10.sql" -o "$TMP/$label.x10.out")
    c10s+=("$c")
    [ "$m" -gt "$m10" ] && m10=$m
  done
  read -r c1 c1lo c1hi < <(printf '%s\n' "${c1s[@]}" | median)
  read -r c10 c10lo c10hi < <(printf '%s\n' "${c10s[@]}" | median)
  printf '   script: cpu %.4f s (%.4f-%.4f), %.1f MB/s\n' "$c1" "$c1lo" "$c1hi" "$(echo "$X1 / 1000000 / $c1" | bc -l)"
  printf '   x10:    cpu %.4f s (%.4f-%.4f), %.1f MB/s; time ratio x10/x1 %.2f\n' "$c10" "$c10lo" "$c10hi" \
    "$(echo "$X10 / 1000000 / $c10" | bc -l)" "$(echo "$c10 / $c1" | bc -l)"
  printf '   peak resident on x10 (highest of the runs): %.0f MB, %.1f times the script\n' \
    "$(echo "$m10 / 1024" | bc -l)" "$(echo "$m10 * 1024 / $X10" | bc -l)"
  printf '   instructions per byte: %s (callgrind, %s tables, the whole process)\n' \
    "$(per_byte "$X1" '' "$cli" extract --script "$TMP/x1.sql" -o "$TMP/cg.sql")" "$TABLES"
}

report now "$BUILD_DIR"
if ldd "$(cli_of "$BUILD_DIR")" | grep -q jemalloc; then
  # the same build on 4 KB pages: what the huge pages give
  export MALLOC_CONF=thp:default
  report now-4k-pages "$BUILD_DIR"
  unset MALLOC_CONF
fi
# one older build is "base", several are base1, base2, ...
bases=$(echo $BASE_BUILD | wc -w)
n=0
for base in $BASE_BUILD; do
  n=$((n + 1))
  label=base
  [ "$bases" -eq 1 ] || label=base$n
  report "$label" "$base"
  if cmp -s "$TMP/now.x1.out" "$TMP/$label.x1.out" && cmp -s "$TMP/now.x10.out" "$TMP/$label.x10.out"; then
    echo "creation scripts of now and $label: identical"
  else
    echo "creation scripts of now and $label: DIFFERENT"
  fi
done
