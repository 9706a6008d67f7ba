#!/usr/bin/env bash
# Long fuzz runs of every target, not part of CI. Builds the clang tree of
# the fuzz targets (build/fuzz, or $VELLUMAR_FUZZ_BUILD), then runs each
# target for a number of executions or a time, whichever ends first, one
# target per core, each with its own growing corpus in build/fuzz-long/<target>.
#
#   scripts/fuzz-long.sh [--runs N] [--seconds S] [--jobs J] [target...]
#
# Defaults: 10 million executions, 8 hours, as many targets at once as
# cores. Crashing inputs land in build/fuzz-long/<target>/artifacts/; a
# summary line per target (executions, seconds, result) ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10000000
seconds=28800
jobs=$(nproc)
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(fits_header pixel_loading image_selection calibration nomad_parser sextractor_catalog
           settings_file http_answer)
fi

build=${VELLUMAR_FUZZ_BUILD:-build/fuzz}
out=${VELLUMAR_FUZZ_LONG_OUT:-build/fuzz-long}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER=clang -DVELLUMAR_BUILD_UI=OFF -DVELLUMAR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target vellumar_fuzz

dictionary() {
  case "$1" in
    fits_header|pixel_loading|image_selection|calibration) echo tests/fuzz/fits.dict ;;
    nomad_parser|sextractor_catalog) echo tests/fuzz/nomad.dict ;;
    settings_file) echo tests/fuzz/ini.dict ;;
    http_answer) echo tests/fuzz/http.dict ;;
  esac
}

run_one() {
  local target=$1
  local work=$out/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  local start=$SECONDS
  local status=0
  "$build/bin/fuzz_$target" -runs="$runs" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -max_len=65536 -dict="$(dictionary "$target")" -artifact_prefix="$work/artifacts/" \
    -print_final_stats=1 "$work/corpus" "$build/tests/fuzz/corpus/$target" >"$work/log.txt" 2>&1 || status=$?
  local executed
  executed=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log.txt" | awk '{print $2}' | tail -1)
  echo "$target executions=${executed:-?} seconds=$((SECONDS - start)) status=$status"
}

export -f run_one dictionary
export build out runs seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' | tee "$out.summary"
! grep -q 'status=[1-9]' "$out.summary"
