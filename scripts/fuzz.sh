#!/usr/bin/env bash
# Builds the libFuzzer target over the script reader (clang, address
# sanitizer) and runs it for about a minute. Exits non-zero on a crash, a
# hang (an input taking more than 10 s) or a memory blow-up.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${VANTIRO_FUZZ_DIR:-$ROOT/build-fuzz}
SECONDS_TO_RUN=${VANTIRO_FUZZ_SECONDS:-60}
CXX=${FUZZ_CXX:-clang++}
mkdir -p "$OUT"

if ! command -v "$CXX" >/dev/null; then
  echo "fuzz.sh: $CXX not found (scripts/install-deps.sh installs clang)" >&2
  exit 1
fi

SRC=(src/engine/model/*.cpp src/engine/script/*.cpp fuzz/script_fuzz.cpp)
BIN=$OUT/script_fuzz
# Rebuild when any source is newer than the binary.
if [ ! -x "$BIN" ] || [ -n "$(find src/engine/model src/engine/script fuzz -newer "$BIN" -name '*.[ch]*' | head -1)" ]; then
  echo "fuzz.sh: building $BIN"
  "$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc/engine/model -Isrc/engine/script "${SRC[@]}" -lfmt -o "$BIN"
fi

# Seeds: the small test scripts, the EMPLOYEE example and the corpus (read in
# place, never copied into the repository).
CORPUS=$OUT/corpus
mkdir -p "$CORPUS"
seed() {  # seed MODE-BYTE FILE
  local name
  name=$(basename "$2")
  { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$CORPUS/seed_$1_$name"
}
for f in tests/data/script_*.sql; do [ -f "$f" ] && seed 0 "$f"; done
for f in tests/data/script_body_*.txt; do [ -f "$f" ] && seed 1 "$f"; done
for f in ../shared/corpus/*.sql; do [ -f "$f" ] && seed 0 "$f"; done
EMP=/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz
if [ -f "$EMP" ]; then
  { printf '\x00'; gzip -dc "$EMP"; } > "$CORPUS/seed_0_employee.sql"
fi

echo "fuzz.sh: running for ${SECONDS_TO_RUN}s"
cd "$OUT"
set +e
ASAN_OPTIONS=detect_leaks=1 "$BIN" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 "$CORPUS" > "$OUT/fuzz.log" 2>&1
status=$?
set -e
tail -25 "$OUT/fuzz.log"
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the fuzzer found a failure (exit $status); see crash-* / timeout-* / oom-* in $OUT" >&2
  exit "$status"
fi
echo "fuzz.sh: no failure"
