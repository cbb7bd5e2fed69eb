#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what .clang-format gives.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "Unformatted sources: run 'git ls-files \"*.cpp\" \"*.h\" | xargs clang-format -i'." >&2
    exit 1
fi
