#!/usr/bin/env bash
# Builds the Debian package from the project's tracked files in a fresh build
# tree, unpacks it into a scratch root and checks what a user installing it
# gets: lintian's verdict (no errors), the Depends and Recommends, the
# desktop entry, the AppStream file, the icons and manual pages, the
# copyright file and changelog, one release date in the AppStream file, the
# manual pages and the changelog, vellumar-cli --help, and SExtractor
# calibrations (of
# the demo field and of a field of wide stars, whose width a first pass
# measures) by the installed vellumar-cli run by a user who cannot write its
# folder, which keeps its settings and working files in the user's own folders.
#
#   tests/package/check_package.sh SOURCE_DIR WORK_DIR [RELEASE_TREE]
#
# With RELEASE_TREE (a built Release tree of these sources, as the test run
# has) that tree is packaged; without, a fresh tree is configured and built
# in WORK_DIR from the files git tracks, as a clean clone has them.
set -euo pipefail
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR WORK_DIR [RELEASE_TREE]" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
work=$2
tree=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ -z "$tree" ]; then
  # --- the sources as a clean clone has them: the tracked files only
  step "sources"
  mkdir -p "$work/src"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z | while IFS= read -r -d '' f; do
      [ -e "$f" ] && printf '%s\0' "$f"
    done | tar --null -T - -cf -) | tar -xf - -C "$work/src"
  else
    (cd "$source_dir" && tar --exclude=./build -cf - .) | tar -xf - -C "$work/src"
  fi
  step "build"
  jobs=${VELLUMAR_PACKAGE_JOBS:-$(nproc)}
  tree=$work/build
  cmake -S "$work/src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELLUMAR_BUILD_TESTS=OFF -DVELLUMAR_BUILD_BENCH=OFF >"$work/configure.log"
  cmake --build "$tree" -j "$jobs" >"$work/build.log" || { tail -n 30 "$work/build.log"; fail "build"; }
fi
tree=$(cd "$tree" && pwd)

# --- the package, made in WORK_DIR
step "cpack"
(cd "$tree" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/cpack/vellumar_*.deb)
[ -f "$deb" ] || fail "no .deb in $work/cpack"
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# --- Debian's own check of the package: no errors (warnings are shown)
step "lintian"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
status=0
lintian --tag-display-limit 0 --fail-on error "$deb" >"$work/lintian.out" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.out" || true
[ "$status" = 0 ] || fail "lintian finds errors in $(basename "$deb")"

# --- its relations: every shared library the programs link comes from a
# package named in Depends; SExtractor and astrometry.net (with its Tycho-2
# index files) are recommended
step "relations"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
grep -qw source-extractor <<<"$recommends, $depends" || fail "source-extractor is neither recommended nor a dependency"
for solver in astrometry.net astrometry-data-tycho2; do
  tr ',' '\n' <<<"$recommends" | tr -d ' ' | grep -qx "$solver" || fail "$solver is not recommended"
done
root=$(mktemp -d /tmp/vellumar-root.XXXXXX)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
dpkg -x "$deb" "$root"
# The package names of Depends, one a line (versions and alternatives apart).
depend_names=$(sed -e 's/([^)]*)//g' -e 's/|/,/g' <<<"$depends" | tr ',' '\n' | tr -d ' ')
# The linker's cache read once; each library's owner asked once (the two
# programs link mostly the same ones).
linker_cache=$(ldconfig -p)
declare -A owners
for program in vellumar vellumar-cli; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || fail "usr/bin/$program is missing"
  for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # The first 64-bit entry of the linker's cache.
    path=$(awk -v l="$library" '$1 == l && /x86-64/ && !p { p = $NF } END { print p }' <<<"$linker_cache")
    [ -n "$path" ] || fail "$program needs $library, which is not installed"
    if [ -z "${owners[$path]:-}" ]; then
      owners[$path]=$( { dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true; } |
        awk -F: 'NR == 1 { print $1 }')
    fi
    owner=${owners[$path]}
    [ -n "$owner" ] || fail "no package holds $path"
    grep -qxF "$owner" <<<"$depend_names" || fail "$program links $library of $owner, not in Depends"
  done
done
for needed in libqt6widgets6 libcurl4; do
  grep -qxF "$needed" <<<"$depend_names" || fail "Depends lacks $needed"
done

# --- the files a desktop reads
step "desktop files"
share=$root/usr/share
for f in vellumar/default.nnw applications/com.vellumar.vellumar.desktop metainfo/com.vellumar.vellumar.metainfo.xml \
  icons/hicolor/scalable/apps/vellumar.svg man/man1/vellumar.1.gz man/man1/vellumar-cli.1.gz \
  doc/vellumar/copyright doc/vellumar/changelog.gz; do
  [ -f "$share/$f" ] || fail "usr/share/$f is missing"
done
# Every file shipped for SExtractor, as the build tree has them.
for f in "$source_dir"/src/sextractor/shipped/*; do
  [ -f "$share/vellumar/$(basename "$f")" ] || fail "usr/share/vellumar/$(basename "$f") is missing"
done
[ -x "$share/vellumar/extract" ] || fail "the SExtractor launcher may not be run"
desktop-file-validate "$share/applications/com.vellumar.vellumar.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$share/metainfo/com.vellumar.vellumar.metainfo.xml" ||
  fail "AppStream metainfo"
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/vellumar.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # The width and height in the PNG header, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done
for page in vellumar vellumar-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
done

# One release: the AppStream file's date is the changelog's and the manual
# pages' (the about window takes the same, cmake/VellumarRelease.cmake).
release=$(sed -n 's/.*<release version="[^"]*" date="\([0-9-]*\)".*/\1/p' "$share/metainfo/com.vellumar.vellumar.metainfo.xml")
[ -n "$release" ] || fail "the AppStream file names no release date"
changelog_date=$(zcat "$share/doc/vellumar/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n 1)
[ "$(date -u -d "$changelog_date" +%F)" = "$release" ] || fail "the changelog's date $changelog_date is not $release"
for page in vellumar vellumar-cli; do
  month=$(zcat "$share/man/man1/$page.1.gz" | sed -n '1s/^\.TH [^ ]* 1 "\([^"]*\)".*/\1/p')
  [ "$month" = "$(LC_ALL=C date -u -d "$release" '+%B %Y')" ] || fail "manual page $page is dated $month, not $release"
done
echo "release: $release"

# --- the installed command
step "vellumar-cli --help"
status=0
"$root/usr/bin/vellumar-cli" --help >"$work/help.out" 2>"$work/help.err" || status=$?
[ "$status" = 0 ] || fail "vellumar-cli --help exits $status: $(cat "$work/help.err")"
grep -q "usage: vellumar-cli" "$work/help.out" || fail "vellumar-cli --help prints no usage"

# --- the installed program run by a user who cannot write its folder
step "per-user folders"
user=$(mktemp -d /tmp/vellumar-user.XXXXXX)
trap 'rm -rf "$root" "$user"' EXIT
chmod 755 "$user"
mkdir -p "$user/home" "$user/config" "$user/cache" "$user/fields"
bin=$tree/bin
"$bin/vellumar-synthetic-sky" --out "$user/fields" --name field >/dev/null
# Stars of 7 pixels: SExtractor scores them as stars only when it is told
# their width, which its first pass measures.
"$bin/vellumar-synthetic-sky" --out "$user/fields" --name wide --fwhm 7 >/dev/null
answer=$user/answer.tsv
cp "$user/fields/field_nomad.tsv" "$answer"
"$bin/vellumar-catalogue-server" --answer "$answer" --port 0 >"$user/server.out" 2>"$user/server.log" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$root" "$user"' EXIT
for _ in $(seq 100); do [ -s "$user/server.out" ] && break; sleep 0.1; done
mirror=$(head -n 1 "$user/server.out")
[ -n "$mirror" ] || fail "the catalogue server did not start"
{
  echo "[Vellumar]"
  for i in 2 3 4 5 6 7 8 9; do echo "serverAddress$i=$mirror"; done
} >"$user/config/vellumar-seed.ini"
mkdir -p "$user/config/vellumar"
cp "$user/config/vellumar-seed.ini" "$user/config/vellumar/VellNOMAD.ini"
# A user's own SExtractor configuration stays as it is.
mkdir -p "$user/cache/vellumar"
{ echo "# the user's own parameters"; cat "$share/vellumar/default.param"; } >"$user/cache/vellumar/default.param"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$user/home" "$user/config" "$user/cache"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod a-w "$root/usr/bin"
fi
run_installed() {
  env -i PATH=/usr/bin:/bin HOME="$user/home" XDG_CONFIG_HOME="$user/config" XDG_CACHE_HOME="$user/cache" \
    "${as_user[@]}" "$root/usr/bin/vellumar-cli" "$@"
}
f=$user/fields/field
status=0
run_installed --method sextractor --set edMinMag=16.0 --set edMaxMag=19.0 --set minStar=50 \
  --red "${f}_red.fit" --green "${f}_green.fit" --blue "${f}_blue.fit" --wcs "${f}_wcs.fit" \
  --mirror 3 --calibrate --save-settings >"$work/calibration.out" 2>"$work/calibration.err" || status=$?
[ "$status" = 0 ] || { cat "$work/calibration.out" "$work/calibration.err"; fail "the installed calibration exits $status"; }
grep -q "star(s) used." "$work/calibration.out" || fail "the installed calibration shows no result"
ini=$user/config/vellumar/VellNOMAD.ini
grep -qx "serverLoc=3" "$ini" || fail "the settings were not kept in $ini"
grep -qx "calibrationMethod=2" "$ini" || fail "the method was not kept in $ini"
for kept in vizier.tsv default.sex default.param seeing.param extract; do
  [ -e "$user/cache/vellumar/$kept" ] || fail "$kept is not in the user's cache folder"
done
# SExtractor's catalogues lay in the run's private folder there, removed at the end.
[ -z "$(find "$user/cache/vellumar" -maxdepth 1 -name 'sextractor-*')" ] ||
  fail "the run's private folder of SExtractor's catalogues was left behind"
[ "$(head -n 1 "$user/cache/vellumar/default.param")" = "# the user's own parameters" ] ||
  fail "the user's own default.param was replaced"
# --- a SExtractor calibration of the wide stars by the installed program
step "wide stars"
cp "$user/fields/wide_nomad.tsv" "$answer"
f=$user/fields/wide
status=0
run_installed --method sextractor --set edMinMag=16.0 --set edMaxMag=19.0 --set minStar=50 \
  --red "${f}_red.fit" --green "${f}_green.fit" --blue "${f}_blue.fit" --wcs "${f}_wcs.fit" \
  --calibrate >"$work/wide.out" 2>"$work/wide.err" || status=$?
[ "$status" = 0 ] || { cat "$work/wide.out" "$work/wide.err"; fail "the installed calibration of wide stars exits $status"; }
! grep -q "^message:" "$work/wide.out" || { grep "^message:" "$work/wide.out"; fail "the wide stars' calibration showed a message"; }
used=$(sed -n 's/^starsUsed: "\([0-9]*\) star(s) used.*/\1/p' "$work/wide.out")
[ -n "$used" ] && [ "$used" -ge 30 ] || fail "the wide stars' calibration used ${used:-no} stars, not 30 or more"
echo "wide stars: $used star(s) used"

# --- a plate solve by the installed program: astrometry.net run in a folder
# of the user's cache folder (removed at the end), the solution kept there,
# the index files from the folder the settings name
step "plate solve"
"$bin/vellumar-synthetic-sky" --out "$user/fields" --name nosol --no-solution --star-table --header-hints >/dev/null
mkdir -p "$user/index"
for preset in 0 1 2 3 4 5 6; do
  build-astrometry-index -i "$user/fields/nosol_stars.fits" -o "$user/index/index-$preset.fits" -P "$preset" \
    -S MAG -E -I "$((9000 + preset))" -t "$user/index" >/dev/null 2>&1 || fail "build-astrometry-index failed"
done
echo "astrometryIndexFolder=$user/index" >>"$ini"
cp "$user/fields/nosol_nomad.tsv" "$answer"
f=$user/fields/nosol
status=0
run_installed --red "${f}_red.fit" --green "${f}_green.fit" --blue "${f}_blue.fit" --solve --calibrate \
  >"$work/solve.out" 2>"$work/solve.err" || status=$?
[ "$status" = 0 ] || { cat "$work/solve.out" "$work/solve.err"; fail "the installed plate solve exits $status"; }
grep -q "Plate solve: Solved with index" "$work/solve.out" || { cat "$work/solve.out"; fail "the installed plate solve did not solve"; }
grep -q "star(s) used." "$work/solve.out" || fail "the calibration with the solved plate shows no result"
[ -z "$(ls -A "$user/cache/vellumar/plate-solve" 2>/dev/null)" ] || fail "the solve's run folder was left behind"
ls "$user/cache/vellumar/plate-solutions/"*.wcs >/dev/null 2>&1 || fail "the solution is not kept in the user's cache folder"
echo "plate solve: $(sed -n 's/^starsUsed: "\(.*\)"$/\1/p' "$work/solve.out")"

leftovers=$(find "$root/usr/bin" -mindepth 1 ! -name vellumar ! -name vellumar-cli)
[ -z "$leftovers" ] || fail "the program wrote into its own folder: $leftovers"
echo "settings: $ini"
echo "package check passed"
