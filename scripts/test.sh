#!/usr/bin/env bash
# Runs every test on a fresh machine: installs what is missing, builds, starts
# the test servers on loopback, runs all suites, stops the servers again, then
# runs the unit tests once more under AddressSanitizer and UBSan, then the
# Windows build's unit tests under Wine (scripts/build-windows.sh). The
# builds treat warnings as errors; the format of the sources is checked first.
# Exits non-zero on any failure.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
JOBS=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
bash scripts/check-format.sh || status_format=1

# The test run's folder: the servers' data and everything the tests write.
# Removed at the end when this script made it.
OWN_RUN=""
if [ -z "${VANTIRO_TEST_RUN:-}" ]; then
  OWN_RUN=$(mktemp -d /tmp/vantiro-test.XXXXXX)
  export VANTIRO_TEST_RUN=$OWN_RUN
fi
export VANTIRO_REQUIRE_SERVERS=1
status=${status_format:-0}
remove_run() { [ -z "$OWN_RUN" ] || rm -rf "$OWN_RUN"; }
trap remove_run EXIT

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIRO_WERROR=ON
cmake --build build -j "$JOBS"

# Each script in scripts/servers/ starts one server; what it prints on
# standard output are the variables the tests read to find it.
started=()
stop_servers() {
  for ((i=${#started[@]}-1; i>=0; i--)); do
    bash "${started[$i]}" stop || true
  done
}
trap 'stop_servers; remove_run' EXIT
for s in scripts/servers/*.sh; do
  [ -e "$s" ] || continue
  [ "${s##*/}" != common.sh ] || continue  # their shared helpers
  env_lines=$(bash "$s" start)
  started+=("$s")
  eval "$env_lines"
done

export QT_QPA_PLATFORM=offscreen
# The embedded Firebird engine of the tests keeps its lock files in the run.
export FIREBIRD_LOCK=$VANTIRO_TEST_RUN/firebird-lock
mkdir -p "$FIREBIRD_LOCK"
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=1

stop_servers
started=()
trap remove_run EXIT

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTIRO_SANITIZE=ON -DVANTIRO_WERROR=ON \
  -DVANTIRO_GUI=OFF -DVANTIRO_BENCH=OFF
# Only the unit programs run here: the integration suites are not built twice.
cmake --build build-asan -j "$JOBS" --target unit_model unit_script unit_compare unit_exec unit_app unit_cli
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$ROOT/scripts/lsan.supp" \
  ctest --output-on-failure -j "$JOBS" -L unit --timeout 600) || status=1

# The Windows build: cross-built with MinGW-w64, its unit tests and program
# checks run under Wine (it compares with the Linux program built above).
BUILD_DIR=build-windows LINUX_CLI="$ROOT/build/src/cli/vantiro-update" bash scripts/build-windows.sh || status=1

if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh || status=1
fi

exit $status
