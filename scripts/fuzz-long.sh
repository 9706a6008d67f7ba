#!/usr/bin/env bash
# Long fuzz runs of every target, not part of CI. Builds the clang tree of
# the fuzz targets (build/fuzz, or $VELLUMAR_FUZZ_BUILD; AddressSanitizer and
# UBSan at -O2), then runs every named target at once for a number of
# executions or a time, whichever ends first, each with its own growing
# corpus in build/fuzz-long/<target>.
#
#   scripts/fuzz-long.sh [--runs N] [--seconds S] [--no-build] [--summary FILE] [target[:workers]...]
#
# A target may be given several worker processes ("http_answer:6"): they
# share its corpus and split its executions between them. Defaults: 10
# million executions per target, 8 hours, every target with one worker.
# The fuzzing processes keep their program folders in /dev/shm when it
# exists ($VELLUMAR_FUZZ_TMPDIR overrides), so that the settings file's
# flush to disk does not set the pace. Crashing inputs land in
# build/fuzz-long/<target>/artifacts/; a summary line per target (executions
# of all its workers, seconds, worst exit status) ends the run and is kept in
# build/fuzz-long.summary (or FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10000000
seconds=28800
build_tree=yes
summary=
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --no-build) build_tree=no; shift ;;
    --summary) summary=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(fits_header plate_solution pixel_loading image_selection calibration nomad_parser gaia_answer sextractor_catalog
           settings_file http_answer)
fi

build=${VELLUMAR_FUZZ_BUILD:-build/fuzz}
out=${VELLUMAR_FUZZ_LONG_OUT:-build/fuzz-long}
summary=${summary:-$out.summary}
if [[ -z ${VELLUMAR_FUZZ_TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then VELLUMAR_FUZZ_TMPDIR=/dev/shm; fi
if [[ $build_tree == yes ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DVELLUMAR_SANITIZE_OPTIMIZATION=-O2 \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVELLUMAR_BUILD_UI=OFF -DVELLUMAR_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target vellumar_fuzz
fi

dictionary() {
  case "$1" in
    fits_header|plate_solution|pixel_loading|image_selection|calibration) echo tests/fuzz/fits.dict ;;
    nomad_parser|sextractor_catalog) echo tests/fuzz/nomad.dict ;;
    gaia_answer) echo tests/fuzz/gaia.dict ;;
    settings_file) echo tests/fuzz/ini.dict ;;
    http_answer) echo tests/fuzz/http.dict ;;
  esac
}

# One target with its workers; prints the summary line.
run_one() {
  local target=${1%%:*}
  local workers=1
  [[ $1 == *:* ]] && workers=${1#*:}
  local work=$out/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  local share=$(((runs + workers - 1) / workers))
  local start=$SECONDS
  local pids=()
  for ((w = 1; w <= workers; ++w)); do
    TMPDIR=${VELLUMAR_FUZZ_TMPDIR:-${TMPDIR:-/tmp}} "$build/bin/fuzz_$target" -runs="$share" \
      -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=65536 -reload=60 \
      -dict="$(dictionary "$target")" -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
      "$work/corpus" "$build/tests/fuzz/corpus/$target" >"$work/log.$w.txt" 2>&1 &
    pids+=($!)
  done
  local status=0 one
  for pid in "${pids[@]}"; do
    one=0
    wait "$pid" || one=$?
    ((one > status)) && status=$one
  done
  local executed=0 count
  for ((w = 1; w <= workers; ++w)); do
    count=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log.$w.txt" | awk '{print $2}' | tail -1)
    executed=$((executed + ${count:-0}))
  done
  echo "$target executions=$executed workers=$workers seconds=$((SECONDS - start)) status=$status"
}

export -f run_one dictionary
export build out runs seconds VELLUMAR_FUZZ_TMPDIR
printf '%s\n' "${targets[@]}" | xargs -P "${#targets[@]}" -I{} bash -c 'run_one {}' | tee "$summary"
! grep -q 'status=[1-9]' "$summary"
