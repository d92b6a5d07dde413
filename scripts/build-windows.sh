#!/usr/bin/env bash
# Cross-builds the engine, vantiro-update.exe (its engine commands) and the
# unit test programs for 64-bit Windows with MinGW-w64, then runs them under
# Wine: every unit test program, and the checks of the program itself (the
# same creation script as the Linux program's, the message without
# fbclient.dll, no DLL of the MinGW runtime). Exits non-zero when one fails.
#
#   BUILD_DIR        the Windows build (default build-windows)
#   LINUX_CLI        the Linux vantiro-update to compare with (default
#                    build/src/cli/vantiro-update; built into BUILD_DIR/linux
#                    when missing)
#   JOBS             parallel jobs (default: the machine's cores)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BUILD_DIR=${BUILD_DIR:-build-windows}
JOBS=${JOBS:-$(nproc)}
mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)

# The cross compiler, Wine, GoogleTest's sources and the Linux headers the
# Windows build copies (fmt, CLI11, SimpleIni, ibase.h), and employee.sql.
PACKAGES=(g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build
  libfmt-dev libcli11-dev libsimpleini-dev firebird-dev firebird3.0-examples)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

WINE=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$WINE" ] || { echo "build-windows: no wine" >&2; exit 1; }
export WINEPREFIX=$BUILD_DIR/wineprefix WINEDEBUG=-all

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVANTIRO_WINE="$WINE" -DVANTIRO_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

EXE=$BUILD_DIR/src/cli/vantiro-update.exe
status=0
fail() {
  echo "build-windows: FAILED: $*" >&2
  status=1
}

# The prefix is made once, before programs run side by side in it.
"$WINE" cmd /c exit >/dev/null 2>&1 || true

# The unit test programs, one CTest test each, under Wine.
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" --timeout 900) || fail "unit tests under Wine"

# Linked statically: no DLL of the MinGW runtime beside the program.
dlls=$(x86_64-w64-mingw32-objdump -p "$EXE" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for d in $dlls; do
  case $d in
    libstdc++*|libgcc*|libwinpthread*|fbclient.dll) fail "vantiro-update.exe imports $d" ;;
  esac
done

CHECK=$BUILD_DIR/check
rm -rf "$CHECK" && mkdir -p "$CHECK/run"
EMPLOYEE=$BUILD_DIR/employee.sql

# Runs the program in the check folder: sets rc and err (its standard error).
run_exe() {
  set +e
  err=$(cd "$CHECK/run" && "$WINE" "$1" "${@:2}" 2>&1 >/dev/null)
  rc=$?
  set -e
}

# Without a Firebird client a command that names a database exits 2 and says
# which library it looked for, and where.
DB=127.0.0.1:/x.fdb
for args in "extract --database $DB" "diff --script $EMPLOYEE --database $DB" \
  "upgrade --script $EMPLOYEE --database $DB --dry-run" "upgrade --script $EMPLOYEE --database $DB --check" \
  "upgrade --script $EMPLOYEE --database $DB --backup $CHECK/run"; do
  # shellcheck disable=SC2086
  run_exe "$EXE" $args
  [ $rc -eq 2 ] || fail "$args without fbclient.dll exited $rc, not 2"
  grep -q "fbclient.dll" <<<"$err" || fail "$args: no fbclient.dll in: $err"
  grep -q "program's folder" <<<"$err" && grep -qF "$(dirname "$EXE" | tr / '\\')\\" <<<"$err" ||
    fail "$args: the program's folder is not named in: $err"
  grep -q "search path" <<<"$err" || fail "$args: the system's search path is not named in: $err"
done
# A library beside the program that cannot be loaded is reported, not passed over.
mkdir -p "$CHECK/prog"
cp "$EXE" "$CHECK/prog/"
echo "not a library" >"$CHECK/prog/fbclient.dll"
run_exe "$CHECK/prog/vantiro-update.exe" extract --database $DB
[ $rc -eq 2 ] || fail "extract with a broken fbclient.dll exited $rc, not 2"
grep -qF 'prog\fbclient.dll' <<<"$err" || fail "the broken fbclient.dll is not named in: $err"

# The same creation script as the Linux program's, byte for byte (CR LF in
# both), through standard output and through -o.
LINUX_CLI=${LINUX_CLI:-$ROOT/build/src/cli/vantiro-update}
if [ ! -x "$LINUX_CLI" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTIRO_GUI=OFF -DVANTIRO_TESTS=OFF \
    -DVANTIRO_BENCH=OFF
  cmake --build "$BUILD_DIR/linux" -j "$JOBS" --target vantiro-update
  LINUX_CLI=$BUILD_DIR/linux/src/cli/vantiro-update
fi
"$LINUX_CLI" extract --script "$EMPLOYEE" >"$CHECK/linux.sql" || fail "the Linux program's extract"
"$WINE" "$EXE" extract --script "$EMPLOYEE" >"$CHECK/windows.sql" || fail "vantiro-update.exe extract"
"$WINE" "$EXE" extract --script "$EMPLOYEE" -o "$CHECK/windows-o.sql" || fail "vantiro-update.exe extract -o"
grep -q $'\r$' "$CHECK/linux.sql" || fail "the Linux script has no CR LF"
cmp "$CHECK/linux.sql" "$CHECK/windows.sql" || fail "extract --script differs from the Linux program's (standard output)"
cmp "$CHECK/linux.sql" "$CHECK/windows-o.sql" || fail "extract --script differs from the Linux program's (-o)"

# A command the Windows build leaves out refuses with a message.
run_exe "$EXE" install
[ $rc -eq 2 ] && grep -q "Windows build" <<<"$err" || fail "install in the Windows build: exit $rc, $err"

if [ $status -eq 0 ]; then
  echo "build-windows: unit tests and program checks passed under Wine"
fi
exit $status
