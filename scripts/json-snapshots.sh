#!/usr/bin/env bash
# Regression snapshots: runs a fixed set of vellumar-cli calibrations (every
# pixel format, both plate-solution forms, the flip, the three methods, the
# edits after a run, the usual failures) against the local catalogue server
# and writes each run's --json report, one file a case, into OUT.
#
#   scripts/json-snapshots.sh BIN_DIR OUT_DIR
#
# BIN_DIR holds vellumar-cli, vellumar-synthetic-sky and
# vellumar-catalogue-server (a build's bin/). The fields and program folders
# live in a scratch folder of their own; inside the reports its path is
# replaced by SCRATCH and the server's port by PORT, so that two builds' reports
# compare line for line.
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
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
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

# All fields share one answer: the server serves the catalogue of "plain"
# unless a case says otherwise, so every field is generated with the same
# stars (same seed and options where it matters) or queried against its own.
answer=$scratch/answer.tsv
cp "$scratch/fields/plain_nomad.tsv" "$answer"
"$bin/vellumar-catalogue-server" --answer "$answer" --port 0 --log "$scratch/requests.log" \
  >"$scratch/server.out" &
server_pid=$!
for _ in $(seq 100); do [ -s "$scratch/server.out" ] && break; sleep 0.1; done
mirror=$(head -n 1 "$scratch/server.out")
[ -n "$mirror" ] || { echo "the catalogue server did not start" >&2; exit 1; }

# run CASE FIELD CLI-ARGUMENTS...: one calibration, its report in OUT/CASE.json.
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
  } >"$program/VellNOMAD.ini"
  cp "$scratch/fields/${f}_nomad.tsv" "$answer"
  local files=(--red "$scratch/fields/${f}_red.fit" --green "$scratch/fields/${f}_green.fit"
    --blue "$scratch/fields/${f}_blue.fit" --wcs "$scratch/fields/${f}_wcs.fit")
  [ "${NO_FILES:-}" = 1 ] && files=()
  local status=0
  "$bin/vellumar-cli" --folder "$program" "${files[@]}" "$@" --json \
    >"$scratch/out.json" 2>"$scratch/err.txt" || status=$?
  {
    sed -E -e 's/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/g' -e "s#$scratch#SCRATCH#g" "$scratch/out.json"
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
run sextractor-outliers outliers --method sextractor "${limits[@]}" --calibrate
run relaxed-outliers-twice outliers --method relaxed "${limits[@]}" --calibrate --calibrate
