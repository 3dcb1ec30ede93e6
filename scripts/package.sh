#!/usr/bin/env bash
# Builds the Debian package of the program: installs what is missing, builds
# what the package holds (not the tests) and makes build/packages/qlhost_*.deb
# with CPack. An argument names another folder for the package.
#
#   usage: scripts/package.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/packages}")
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target qlhost_installable
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/qlhost_*.deb
