#!/usr/bin/env bash
# Fails when a C++ file of the repository is not as clang-format (.clang-format)
# writes it, or when the keyword header is not what its list gives.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1
python3 scripts/gen-keywords.py --check || status=1
[ $status -eq 0 ] && echo "check-format.sh: every file as clang-format writes it"
exit $status
