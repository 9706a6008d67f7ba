#!/usr/bin/env bash
# The long plate-solving set, not part of the CI run: every generated field
# combination solved with hints and blind (1200 x 900 and 6000 x 4000; 0.5,
# 1.5 and 5 arc seconds a pixel; rotated 0, 37 and 180 degrees; both
# parities; SIP distortion) and the table of solve times beside solve-field
# run by hand.
# Prints each case's RMS and time and the table; fails when a case fails.
#
#   scripts/solve-matrix.sh [BUILD_TREE]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
tree=${1:-build/release}
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_BUILD_TESTS=ON -DVELLUMAR_BUILD_BENCH=OFF >/dev/null
cmake --build "$tree" --target test_platesolve_matrix
# One solve at a time: the times are measured, and each solve-field run uses
# a core of its own.
log=$(mktemp)
status=0
"$tree/bin/test_platesolve_matrix" >"$log" 2>&1 || status=$?
grep -E '^(matrix|field|[0-9]+ x [0-9]+)|Failure|FAILED|PASSED' "$log" || true
rm -f "$log"
exit $status
