#!/usr/bin/env bash
# Installs what is missing, builds the host with its module and libraries,
# and starts it on its demo database (made in the user's data folder on the
# first run). Arguments go to qlhost: --db FILE, --user NAME, --set-password USER, --help, ...
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target qlhost
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # What needs no screen runs on the offscreen platform.
  for arg in "$@"; do
    case "$arg" in
      --help|-h|--screenshot|--screenshot=*|--set-password|--set-password=*) export QT_QPA_PLATFORM=offscreen ;;
    esac
  done
fi
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-host.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
  echo "To check the host without one:" >&2
  echo "  QT_QPA_PLATFORM=offscreen $build/bin/qlhost --screenshot kmsxwh.png" >&2
  exit 1
fi
exec "$build/bin/qlhost" "$@"
