#!/usr/bin/env bash
# Regression snapshots: runs a fixed set of vellumar-cli calibrations (every
# pixel format, both plate-solution forms, the flip, the three methods, the
# edits after a run, the usual failures, and the real-image forms: colour
# images, header-only solutions, further plate forms, frames, formats; the
# Gaia DR3 catalogue chosen; and plate solving: the fit check's warnings,
# solves with astrometry.net) against the local catalogue server's VizieR and
# TAP endpoints, and writes each run's --json report, one file a case, into
# OUT.
#
#   scripts/json-snapshots.sh BIN_DIR OUT_DIR
#
# BIN_DIR holds vellumar-cli, vellumar-synthetic-sky and
# vellumar-catalogue-server (a build's bin/). The fields and program folders
# live in a scratch folder of their own; inside the reports its path is
# replaced by SCRATCH, the server's port by PORT and the key naming a plate
# solution made here (16 hex digits, from the images' identities) by KEY, so
# that two builds' reports compare line for line.
# Compare two builds with:  diff -r OUT_A OUT_B
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BIN_DIR OUT_DIR" >&2; exit 2; }
bin=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d /tmp/vellumar-snapshots.XXXXXX)
mkdir -p "$scratch/fields"

server_pid=
failing_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$failing_pid" ] && kill "$failing_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# field NAME GENERATOR-OPTIONS...: a generated field in $scratch/fields/NAME_*.
field() {
  local name=$1
  shift
  "$bin/vellumar-synthetic-sky" --out "$scratch/fields" --name "$name" "$@" >/dev/null
}

field plain
field u16b --format u16-32767
field s16 --format s16
field i32 --format i32
field f32 --format f32
field pix --format pixinsight
field cd --plate cd
field mirrored --mirror
field rotated --rotation 30 --east-right
field unsolved --unsolved-colours
field scatter --scatter 0.05 --seed 7
field clipped --ref-flux 100000 --seed 5
field allclip --ref-flux 100000 --clip 9000 --seed 5
field wide --fwhm 7
field outliers --scatter 0.03 --outliers 5 --ref-flux 3000 --noise 10 --seed 5
# Real images: one-file colour images, header-only solutions, plate forms
# beyond TAN with CD or CDELT and CROTA, other frames, further formats and
# image forms. (They have the stars of "plain" where their options allow.)
field cube --cube
field solution --solution-only sized
field unsized --solution-only unsized
field pc --plate pc --rotation 20
field cdeltonly --plate cdelt-only
field sip --plate cd --sip 30
field sin --projection SIN
field zea --projection ZEA
field galactic --frame galactic
field b1950 --frame b1950
field offcentre --crpix1 -800 --crpix2 2500
field u8 --format u8 --gain 0.0093
field s16scaled --format s16-scaled
field u32 --format u32
field i64 --format i64
field f64 --format f64
field f32n --format f32-normalised
field f64n --format f64-normalised
field extension --layout extension
field compressed --layout compressed
field picd --format pixinsight --plate cd --cube
# Blank (NaN) pixels, normalised data a little outside 0..1.
field f32blank --format f32 --blank-border 30 --blank-strip 20
field f32nout --format f32-normalised --outside-unit 0.001
# Fields with a Gaia DR3 answer too (the stars of "plain"; catalogue errors;
# stars that move, seen in 2031).
field gplain --gaia
field gerrors --gaia --catalogue-errors --seed 3
field gmoving --gaia --date-obs 2031-06-15T22:30:00 --proper-motion 5000

# Plate solving: the plate-solved image and answer of another field (other
# stars elsewhere on the sky) for the colour images of "plain"; a field
# without any plate solution, with a capture program's hints and an index of
# its own stars built by astrometry.net's build-astrometry-index.
field other --ra 200 --dec -10 --seed 9
field nosolution --no-solution --star-table --header-hints
mkdir -p "$scratch/index"
for preset in 0 1 2 3 4 5 6; do
  build-astrometry-index -i "$scratch/fields/nosolution_stars.fits" -o "$scratch/index/index-$preset.fits" \
    -P "$preset" -S MAG -E -I "$((9000 + preset))" -t "$scratch/index" >/dev/null 2>&1
done

# All fields share one answer: the server serves the catalogue of "plain"
# unless a case says otherwise, so every field is generated with the same
# stars (same seed and options where it matters) or queried against its own.
answer=$scratch/answer.tsv
gaia_answer=$scratch/gaia.csv
cp "$scratch/fields/plain_nomad.tsv" "$answer"
cp "$scratch/fields/gplain_gaia.csv" "$gaia_answer"
"$bin/vellumar-catalogue-server" --answer "$answer" --gaia-answer "$gaia_answer" --port 0 \
  --log "$scratch/requests.log" >"$scratch/server.out" &
server_pid=$!
# A second TAP service that answers every query with a TAP error document.
"$bin/vellumar-catalogue-server" --answer "$answer" --tap-error "Query timed out" --port 0 \
  --log "$scratch/failing.log" >"$scratch/failing.out" &
failing_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$scratch/server.out")" -ge 2 ] && [ "$(wc -l <"$scratch/failing.out")" -ge 2 ] && break
  sleep 0.1
done
mirror=$(head -n 1 "$scratch/server.out")
tap=$(sed -n 2p "$scratch/server.out")
failing_tap=$(sed -n 2p "$scratch/failing.out")
[ -n "$mirror" ] && [ -n "$tap" ] && [ -n "$failing_tap" ] || { echo "the catalogue servers did not start" >&2; exit 1; }

# run CASE FIELD CLI-ARGUMENTS...: one calibration, its report in OUT/CASE.json;
# SETTINGS, when set, is one more line of the settings file; TAP and TAP2,
# when set, the first and second TAP services (by default the server's, and
# none).
run() {
  local case=$1 f=$2
  shift 2
  local program=$scratch/program/$case
  rm -rf "$program"
  mkdir -p "$program"
  {
    echo "[Vellumar]"
    for i in 2 3 4 5 6 7 8 9; do echo "serverAddress$i=$mirror"; done
    echo "webSite=${mirror%%/viz-bin/*}"
    echo "gaiaTapService1=${TAP:-$tap}"
    echo "gaiaTapService2=${TAP2:-}"
    echo "gaiaTapService3="
    [ -z "${SETTINGS:-}" ] || echo "$SETTINGS"
  } >"$program/VellNOMAD.ini"
  cp "$scratch/fields/${f}_nomad.tsv" "$answer"
  [ ! -e "$scratch/fields/${f}_gaia.csv" ] || cp "$scratch/fields/${f}_gaia.csv" "$gaia_answer"
  local ext=fit
  [ -e "$scratch/fields/${f}_red.fits.fz" ] && ext=fits.fz
  local files=(--red "$scratch/fields/${f}_red.$ext" --green "$scratch/fields/${f}_green.$ext"
    --blue "$scratch/fields/${f}_blue.$ext" --wcs "$scratch/fields/${f}_wcs.$ext")
  [ "${NO_FILES:-}" = 1 ] && files=()
  local status=0
  "$bin/vellumar-cli" --folder "$program" "${files[@]}" "$@" --json \
    >"$scratch/out.json" 2>"$scratch/err.txt" || status=$?
  {
    sed -E -e 's/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/g' -e "s#$scratch#SCRATCH#g" \
      -e 's#plate-solutions/[0-9a-f]{16}\.wcs#plate-solutions/KEY.wcs#g' "$scratch/out.json"
    echo "exit $status"
  } >"$out/$case.json"
  echo "$case: exit $status"
}

for f in plain u16b s16 i32 f32 pix cd rotated unsolved scatter; do
  run "classic-$f" "$f" --calibrate
done
run classic-pix-force pix --check forcePixInsight=on --calibrate
run classic-mirrored-flip mirrored --check flipForPixInsight=on --calibrate
run classic-mirrored-noflip mirrored --calibrate
run classic-grid14-ap5 plain --grid 14 --aperture 5 --calibrate
run classic-centers plain --photometry centers --calibrate
run classic-edits scatter --calibrate --remove-outliers --nomad --reference green --toggle 2 --sort 3
run classic-limits plain --set edMinMag=14 --set bvMin=0.5 --set deadZone=40 --calibrate
run classic-twice plain --calibrate --calibrate
limits=(--set edMinMag=16.0 --set edMaxMag=19.0 --set minStar=50)
for m in sextractor relaxed; do
  run "$m-plain" plain --method "$m" "${limits[@]}" --calibrate
  run "$m-i32" i32 --method "$m" "${limits[@]}" --calibrate
  run "$m-pix" pix --method "$m" "${limits[@]}" --calibrate
  run "$m-scatter" scatter --method "$m" "${limits[@]}" --calibrate --remove-outliers
  run "$m-flip" mirrored --method "$m" "${limits[@]}" --check flipForPixInsight=on --calibrate
done
run sextractor-no-limits plain --method sextractor --calibrate
run relaxed-twice plain --method relaxed "${limits[@]}" --calibrate --calibrate
run rgb-mode plain --rgb "$scratch/fields/plain_red.fit" "$scratch/fields/plain_green.fit" \
  "$scratch/fields/plain_blue.fit" --calibrate
NO_FILES=1 run only-wcs plain --wcs "$scratch/fields/plain_wcs.fit" --calibrate
NO_FILES=1 run mixed-formats plain --red "$scratch/fields/plain_red.fit" \
  --green "$scratch/fields/s16_green.fit" --blue "$scratch/fields/plain_blue.fit" \
  --wcs "$scratch/fields/plain_wcs.fit" --calibrate
NO_FILES=1 run no-calibration plain
# Saturated stars, wide stars and a field whose channels keep different
# detections (scatter, outliers, faint stars near SExtractor's error limit).
run classic-clipped clipped --calibrate
run sextractor-clipped clipped --method sextractor "${limits[@]}" --calibrate
run classic-all-clipped allclip --calibrate
run sextractor-wide wide --method sextractor "${limits[@]}" --calibrate
# The stars' width given in the settings file: no first pass.
SETTINGS=seeingFwhm=7 run sextractor-wide-seeing wide --method sextractor "${limits[@]}" --calibrate
run sextractor-outliers outliers --method sextractor "${limits[@]}" --calibrate
run relaxed-outliers-twice outliers --method relaxed "${limits[@]}" --calibrate --calibrate

# Real images.
for f in pc cdeltonly sip sin zea galactic b1950 offcentre s16scaled u32 i64 f64 f32n f64n extension compressed; do
  run "real-classic-$f" "$f" --calibrate
done
run real-classic-u8 u8 --set minStar=5 --calibrate
run real-classic-u8-defaults u8 --calibrate
run real-classic-f32blank f32blank --set deadZone=10 --calibrate
run real-classic-f32nout f32nout --calibrate
for m in sextractor relaxed; do
  run "real-$m-f32blank" f32blank --method "$m" "${limits[@]}" --calibrate
done
run real-sextractor-f32nout f32nout --method sextractor "${limits[@]}" --calibrate
NO_FILES=1 run real-cube-red cube --red "$scratch/fields/cube_rgb.fit" --calibrate
NO_FILES=1 run real-cube-rgb cube --rgb "$scratch/fields/cube_rgb.fit" --calibrate
NO_FILES=1 run real-solution-sized solution --red "$scratch/fields/solution_red.fit" \
  --green "$scratch/fields/solution_green.fit" --blue "$scratch/fields/solution_blue.fit" \
  --wcs "$scratch/fields/solution_solution.wcs" --calibrate
NO_FILES=1 run real-solution-unsized-first unsized --wcs "$scratch/fields/unsized_solution.wcs" \
  --red "$scratch/fields/unsized_red.fit" --green "$scratch/fields/unsized_green.fit" \
  --blue "$scratch/fields/unsized_blue.fit" --calibrate
for m in sextractor relaxed; do
  NO_FILES=1 run "real-$m-cube" cube --method "$m" "${limits[@]}" --red "$scratch/fields/cube_rgb.fit" --calibrate
  run "real-$m-sip" sip --method "$m" "${limits[@]}" --calibrate
  run "real-$m-f32n" f32n --method "$m" "${limits[@]}" --calibrate
  run "real-$m-compressed" compressed --method "$m" "${limits[@]}" --calibrate
done
run real-sextractor-pixinsight picd --method sextractor "${limits[@]}" --calibrate
NO_FILES=1 run real-classic-pixinsight-cube picd --red "$scratch/fields/picd_rgb.fit" --calibrate
NO_FILES=1 run real-solution-unsized-alone unsized --wcs "$scratch/fields/unsized_solution.wcs" --calibrate

# The Gaia DR3 catalogue chosen: the three methods, the edits after a run,
# catalogue errors beside NOMAD's, stars that move, narrower limits, the
# choice from the settings file and back and forth to NOMAD, a failing TAP
# service alone and with the other one after it, and a stored choice that is
# no catalogue.
gaia=(--catalogue gaia)
run gaia-classic gplain "${gaia[@]}" --calibrate
run gaia-sextractor gplain "${gaia[@]}" --method sextractor "${limits[@]}" --calibrate
run gaia-relaxed gplain "${gaia[@]}" --method relaxed "${limits[@]}" --calibrate
run gaia-edits gerrors "${gaia[@]}" --calibrate --remove-outliers --nomad --reference green --toggle 2 --sort 3
run gaia-errors gerrors "${gaia[@]}" --calibrate
run nomad-errors gerrors --calibrate
run gaia-moving gmoving "${gaia[@]}" --calibrate
run gaia-limits gplain "${gaia[@]}" --set edMinMag=17 --set edMaxMag=18.5 --calibrate
run gaia-then-nomad gplain "${gaia[@]}" --calibrate --catalogue nomad --calibrate
run nomad-then-gaia gplain --calibrate "${gaia[@]}" --calibrate
NO_FILES=1 run gaia-menu-only gplain "${gaia[@]}"
SETTINGS=catalogue=gaia run gaia-from-settings gplain --calibrate
SETTINGS=catalogue=tycho run catalogue-unknown plain --calibrate
TAP=$failing_tap run gaia-tap-error gplain "${gaia[@]}" --check TryOtherMirrors1=off --calibrate
TAP=$failing_tap TAP2=$tap run gaia-tap-failover gplain "${gaia[@]}" --calibrate

# Plate solving: the fit check's warnings (mirrored data with the flip off,
# another field's plate solution), solves of images without a plate solution
# (the colour images, the WCS File after a yes to the question), and a solve
# that finds no index files.
run sextractor-mirrored-noflip mirrored --method sextractor "${limits[@]}" --calibrate
run classic-other-field other --red "$scratch/fields/plain_red.fit" --green "$scratch/fields/plain_green.fit" \
  --blue "$scratch/fields/plain_blue.fit" --calibrate
nosolution=(--red "$scratch/fields/nosolution_red.fit" --green "$scratch/fields/nosolution_green.fit"
  --blue "$scratch/fields/nosolution_blue.fit")
SETTINGS="astrometryIndexFolder=$scratch/index" NO_FILES=1 run solve-classic nosolution "${nosolution[@]}" \
  --solve --calibrate
SETTINGS="astrometryIndexFolder=$scratch/index" NO_FILES=1 run solve-sextractor nosolution "${nosolution[@]}" \
  --method sextractor "${limits[@]}" --solve-scale 1.2 --solve --calibrate
SETTINGS="astrometryIndexFolder=$scratch/index" NO_FILES=1 run solve-question nosolution "${nosolution[@]}" \
  --answer yes --wcs "$scratch/fields/nosolution_wcs.fit" --calibrate
SETTINGS="astrometryIndexFolder=$scratch/none" NO_FILES=1 run solve-no-index nosolution "${nosolution[@]}" \
  --solve --calibrate
