#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan and runs the
# whole test suite, then builds an optimised Release tree and runs the suite
# again there (all but the fuzz pass, which has its own clang tree): the
# optimiser must not change a number the tests compare. Each run ends with
# CTest's summary; the script fails when either run fails.
#
#   VELLUMAR_TEST_BUILD          the Sanitize tree (build/sanitize)
#   VELLUMAR_RELEASE_TEST_BUILD  the Release tree (build/release-tests)
#   VELLUMAR_TEST_RELEASE=0      skip the Release run
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
sanitize=${VELLUMAR_TEST_BUILD:-build/sanitize}
release=${VELLUMAR_RELEASE_TEST_BUILD:-build/release-tests}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# suite TREE BUILD-TYPE [CTEST-OPTIONS...]: configures, builds and tests one tree.
suite() {
  local tree=$1 type=$2
  shift 2
  echo "== $type build in $tree"
  # Chained: errexit does not hold inside a function called with ||.
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVELLUMAR_BUILD_TESTS=ON \
    -DVELLUMAR_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$tree" &&
    (cd "$tree" && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")
}

# The long plate-solving set (label platesolve-matrix) is run by
# scripts/solve-matrix.sh, not here.
status=0
suite "$sanitize" Sanitize -LE platesolve-matrix || status=1
if [ "${VELLUMAR_TEST_RELEASE:-1}" != 0 ]; then
  suite "$release" Release -LE 'fuzz|platesolve-matrix' || status=1
fi
exit $status
