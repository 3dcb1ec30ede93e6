#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the project's .clang-format.
# Run scripts/format.sh to mend what it lists.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --style=file --dry-run -Werror
