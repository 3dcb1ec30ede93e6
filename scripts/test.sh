#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# CI also holds the sources to the project's .clang-format (scripts/format.sh mends them).
[ "${CI:-}" = "true" ] && bash scripts/check-format.sh
# No source includes from a layer it may not use (docs/ARCHITECTURE.md).
bash scripts/check-layers.sh
cmake -S . -B "$build" -G Ninja -DQL_WERROR=$werror >/dev/null
cmake --build "$build" -j "$(nproc)"

# The tests of the PostgreSQL service run against a throwaway cluster that
# pg_virtualenv makes for the run and drops after it (as root it runs the
# server as the postgres user); its libpq environment (PGHOST, PGPORT,
# PGUSER, PGPASSWORD) reaches the tests. Without it they skip, except in CI.
# -t keeps the cluster in a temporary folder even as root, so that a cluster
# left by a run that was killed, or another run at the same time, is no
# obstacle.
in_pg() {
  if command -v pg_virtualenv >/dev/null; then
    pg_virtualenv -t -v 15 "$@"
  else
    [ "${CI:-}" = "true" ] && { echo "pg_virtualenv is missing" >&2; exit 1; }
    "$@"
  fi
}
in_pg env QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 120 -j "$(nproc)"

# The same tests under the address and undefined-behaviour sanitizers (clang,
# with the fuzz harnesses, which CTest also runs over their corpora), then
# each harness fuzzed for a short time. Benchmarks are left out of this build.
# QL_SKIP_SANITIZE=1 skips it for a quick local run.
[ "${QL_SKIP_SANITIZE:-}" = "1" ] && exit 0
san=${SAN_BUILD_DIR:-build-san}
CC=clang CXX=clang++ cmake -S . -B "$san" -G Ninja -DQL_WERROR=$werror -DQL_SANITIZE=ON -DQL_FUZZ=ON \
  -DQL_BUILD_BENCH=OFF >/dev/null
cmake --build "$san" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
in_pg env QT_QPA_PLATFORM=offscreen ctest --test-dir "$san" --output-on-failure --timeout 300 -j "$(nproc)"
bash scripts/fuzz.sh -b "$san" "${QL_FUZZ_SECONDS:-30}"
