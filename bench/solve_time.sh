#!/usr/bin/env bash
# The table of plate-solve times: the program's whole solve (the colour
# channels summed and written, solve-field run and read, the solution kept)
# beside solve-field run by hand with the same argument vector on the same
# image, hinted and blind, for a 1200 x 900 field at 1.5" a pixel and a
# 6000 x 4000 (24 Mpx) field at 0.5" a pixel, each time the median of three
# runs. The measurement is SolveTimes in the long plate-solving set
# (tests/platesolve/matrix/solve_times_test.cpp); it fails when the
# program's own part exceeds 10 % of the solve by hand or the hinted 24 Mpx
# solve takes more than 5 seconds. Run it on a quiet machine: other load
# lengthens both columns, the own part most.
#
#   bench/solve_time.sh [--rounds N] [--cpus LIST] [BUILD_TREE]
#     --rounds N   run the table N times (default 1)
#     --cpus LIST  run under taskset -c LIST
#   BUILD_TREE     a Release tree (default build/release); the test binary is
#                  built there first. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=1
cpus=
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
tree=${1:-build/release}
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_BUILD_TESTS=ON >/dev/null
cmake --build "$tree" --target test_platesolve_matrix >/dev/null
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
printf '%s, %d cores%s; load average %s\n' "$(uname -m)" "$(nproc)" "${cpus:+ (taskset -c $cpus)}" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for ((r = 1; r <= rounds; r++)); do
  [ "$rounds" -gt 1 ] && echo "round $r"
  out=$("${pin[@]}" "$tree/bin/test_platesolve_matrix" --gtest_filter='SolveTimes.*' 2>&1) || status=1
  grep -E '^(field|[0-9]+ x [0-9]+)|Failure|Expected|actual' <<<"$out" || true
done
exit $status
