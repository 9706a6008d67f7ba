#!/usr/bin/env bash
# Installs every Debian package Vellumar needs to build, run and test.
# Idempotent and quiet when everything is present; refreshes the package
# lists only when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # the program (cfitsio for image forms beyond a primary array, wcslib for
  # plate solutions beyond TAN with CD or CDELT and CROTA)
  qt6-base-dev libcurl4-openssl-dev libcfitsio-dev wcslib-dev
  # zlib, for checking the gzip-compressed tiles of compressed images
  zlib1g-dev
  # the factor plot (Qt Charts needs the OpenGL development files)
  qt6-charts-dev libqt6opengl6-dev
  # SExtractor, started by the SExtractor methods
  source-extractor
  # plate solving: astrometry.net's solve-field (and build-astrometry-index,
  # which the tests build their fields' own indexes with), and Debian's
  # Tycho-2 index files for fields of 1 to 33 degrees (22 MB; the package
  # astrometry-data-tycho2 adds the smaller scales, 170 MB more)
  astrometry.net astrometry-data-tycho2-10-19
  # the install tree and the Debian package: icons drawn from the SVG,
  # dpkg-shlibdeps for the Depends, the checks of the desktop files and of
  # the package (lintian)
  librsvg2-bin dpkg-dev desktop-file-utils appstream man-db lintian
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev
  python3 python3-numpy python3-astropy
  # the fault tests read vellumar-cli's peak memory from GNU time
  time
  xvfb xauth openbox x11-utils
  # the window tests build a decimal-comma locale of their own (localedef)
  locales
  # fuzzing
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
