#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a sanitized build (QL_FUZZ=ON), each for a
# given time, several at once.
#
#   scripts/fuzz.sh [-b BUILD_DIR] [-o OUT_DIR] SECONDS [HARNESS...]
#
# Each harness starts from its seed corpus fuzz/corpus/NAME (read, never
# written) and its dictionary fuzz/NAME.dict when there is one; what it finds
# goes to OUT_DIR/NAME/ (new inputs in corpus/, a crashing input as crash-*).
# Put a crashing input into fuzz/corpus/NAME/ once the fault is fixed: every
# test run then replays it (CTest's NAME.corpus tests).
# QL_FUZZ_JOBS sets how many run at once (default: half the cores).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-san
out=
while getopts "b:o:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    o) out=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?usage: scripts/fuzz.sh [-b BUILD_DIR] [-o OUT_DIR] SECONDS [HARNESS...]}
shift
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do harnesses+=("$(basename "$dir")"); done
fi
out=${out:-$build/fuzz-out}
jobs=${QL_FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -lt 1 ] && jobs=1
repo=$(pwd)

run_one() {
  local name=$1 dir="$out/$1"
  rm -rf "$dir" && mkdir -p "$dir/corpus"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
    -print_final_stats=1 -artifact_prefix="$dir/")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="$repo/fuzz/$name.dict")
  if QT_QPA_PLATFORM=offscreen "$build/bin/$name" "${args[@]}" "$dir/corpus" "fuzz/corpus/$name" \
      >"$dir/log" 2>&1; then
    echo "$name: $(grep -m1 'stat::number_of_executed_units' "$dir/log" | awk '{print $2}') runs, no crash"
  else
    echo "$name: FAILED, see $dir/log; the input: $(ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* 2>/dev/null | head -1)"
    return 1
  fi
}
export -f run_one
export build out seconds repo

mkdir -p "$out"
status=0
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' >"$out/summary" || status=1
sort "$out/summary"
passed=$(grep -c "no crash" "$out/summary" || true)
failed=$(( ${#harnesses[@]} - passed ))
echo "fuzz: $passed passed, $failed failed"
exit $status
