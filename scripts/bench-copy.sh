#!/usr/bin/env bash
# Benchmark of a column copy: a table of ROWS rows (default 1,000,000) whose
# VARCHAR column becomes INTEGER through the upgrade's copy, next to a plain
# UPDATE of the same column on the same server; prints both times.
#
#   scripts/bench-copy.sh [ROWS]
#   BUILD_DIR=build-x scripts/bench-copy.sh 200000
# Runs on the server the environment names (VANTIRO_TEST_FB_*), else on a
# throwaway one of its own, stopped at the end.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROWS=${1:-1000000}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

OWN_RUN=""
finish() {
  if [ -n "$OWN_RUN" ]; then
    bash "$ROOT/scripts/servers/firebird.sh" stop || true
    rm -rf "$OWN_RUN"
  fi
}
trap finish EXIT
if [ -z "${VANTIRO_TEST_FB_HOST:-}" ]; then
  OWN_RUN=$(mktemp -d /tmp/bench-copy.XXXXXX)
  export VANTIRO_TEST_RUN=$OWN_RUN
  eval "$(bash "$ROOT/scripts/servers/firebird.sh" start)"
fi
export ISC_USER=$VANTIRO_TEST_FB_USER ISC_PASSWORD=$VANTIRO_TEST_FB_PASSWORD
FB=$VANTIRO_TEST_FB_HOST${VANTIRO_TEST_FB_PORT:+/$VANTIRO_TEST_FB_PORT}

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DVANTIRO_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target bench_copy_column -j2 >/dev/null
BENCH=$(find "$BUILD_DIR" -name bench_copy_column -type f -perm -u+x | head -1)
"$BENCH" "$FB" "$VANTIRO_TEST_FB_DIR" "$ROWS"
