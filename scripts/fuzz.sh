#!/usr/bin/env bash
# Builds the libFuzzer targets over the script reader and the PE version
# reader (clang, address sanitizer) and runs them, about a minute and half a
# minute. Exits non-zero on a crash, a hang (an input taking more than 10 s)
# or a memory blow-up in either.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${VANTIRO_FUZZ_DIR:-$ROOT/build-fuzz}
SECONDS_TO_RUN=${VANTIRO_FUZZ_SECONDS:-60}
PE_SECONDS_TO_RUN=${VANTIRO_FUZZ_PE_SECONDS:-30}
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
    -Isrc "${SRC[@]}" -lfmt -o "$BIN"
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

# The PE version reader: its own source only.
PE_BIN=$OUT/pe_version_fuzz
if [ ! -x "$PE_BIN" ] || [ -n "$(find src/app/PEVersionReader.* fuzz/pe_version_fuzz.cpp -newer "$PE_BIN" | head -1)" ]; then
  echo "fuzz.sh: building $PE_BIN"
  "$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc src/app/PEVersionReader.cpp fuzz/pe_version_fuzz.cpp -o "$PE_BIN"
fi
PE_CORPUS=$OUT/pe_corpus
mkdir -p "$PE_CORPUS"
for f in tests/data/*.exe; do
  [ -f "$f" ] && { printf '\x00'; cat "$f"; } > "$PE_CORPUS/seed_$(basename "$f")"
done

# run NAME BINARY CORPUS SECONDS: one target; its status is kept.
status=0
run() {
  echo "fuzz.sh: running $1 for ${4}s"
  local rc
  set +e
  (cd "$OUT" && ASAN_OPTIONS=detect_leaks=1 "$2" -max_total_time="$4" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 "$3" > "$OUT/$1.log" 2>&1)
  rc=$?
  set -e
  tail -25 "$OUT/$1.log"
  if [ "$rc" -ne 0 ]; then
    echo "fuzz.sh: $1 found a failure (exit $rc); see crash-* / timeout-* / oom-* in $OUT" >&2
    status=$rc
  fi
}
run script_fuzz "$BIN" "$CORPUS" "$SECONDS_TO_RUN"
run pe_version_fuzz "$PE_BIN" "$PE_CORPUS" "$PE_SECONDS_TO_RUN"
[ "$status" -eq 0 ] || exit "$status"
echo "fuzz.sh: no failure"
