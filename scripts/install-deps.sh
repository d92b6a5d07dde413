#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and non-interactive.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev clang libclang-rt-14-dev
  firebird3.0-server firebird3.0-utils firebird-dev firebird3.0-examples
  # the Firebird 4 test server runs from Debian trixie's packages in a chroot
  debootstrap
  mariadb-server libmariadb-dev
  qt6-base-dev xvfb xauth
  # a face Qt takes as fixed pitch whatever other fonts come in (notes window)
  fonts-dejavu-core
  libcurl4-openssl-dev libssl-dev openssl libzip-dev libsimpleini-dev libcli11-dev libfmt-dev
  # the allocator the programs are linked with
  libjemalloc-dev
  # the tests' JSON parser (header-only), and the browser that renders the upgrade report
  nlohmann-json3-dev chromium
  python3
  # the format check of the sources (scripts/check-format.sh)
  clang-format
  # the Windows build (scripts/build-windows.sh): cross compiler, Wine, GoogleTest's sources
  g++-mingw-w64-x86-64-posix wine64 googletest
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The Firebird administrator password asked at install time; the test server
# has a security database of its own, so this only keeps the install
# non-interactive.
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${VANTIRO_FB_INSTALL_PASSWORD:-masterkey}" \
  | $SUDO debconf-set-selections
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections || true

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
