#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, and runs
# the command-line program.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vantiro-update
./build/src/cli/vantiro-update --help
