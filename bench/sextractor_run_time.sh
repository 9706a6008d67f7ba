#!/usr/bin/env bash
# Whole-process time of a SExtractor calibration beside the SExtractor runs
# it makes. Generates an unsigned 16-bit field (5000 catalogue stars), serves
# its answer from the local catalogue server, and in interleaved rounds times
# `vellumar-cli --method sextractor --calibrate` (each process runs
# SExtractor anew: no catalogues are kept between processes) and, one by one,
# the runs it starts, from a program folder with the shipped launcher and
# configuration: the seeing pass on the detection image
# (`extract <wcs> -CATALOG_NAME seeing.txt ... -PARAMETERS_NAME seeing.param`),
# which the program makes only when the image has too few stars for its own
# measure of their width, and the three channel runs
# (`extract <wcs>,<channel> -CATALOG_NAME r.txt`). Prints the medians, the
# slowest channel run's median and the ratio of the whole run to it, and the
# ratio to the seeing pass and the slowest channel run together, the least
# a run that starts the channel runs at once after the seeing pass can take.
# With --seeing the settings file gives the stars' width (`seeingFwhm`): the
# program makes no seeing pass, and the single channel runs are timed with
# the same `-PIXEL_SCALE 1 -SEEING_FWHM` as the program's.
#
#   bench/sextractor_run_time.sh [options] BIN_DIR
#     --rounds N      timed rounds (default 5)
#     --size WxH      field size (default 6000x4000)
#     --method M      sextractor or relaxed (default sextractor)
#     --cpus LIST     run everything under taskset -c LIST
#     --keep DIR      generate the field into DIR and keep it (re-used when
#                     present), instead of a scratch folder
#     --seeing FWHM   seeingFwhm=FWHM in the settings file (pixels)
#
# BIN_DIR is a build's bin/ (a Release build: vellumar-cli,
# vellumar-synthetic-sky, vellumar-catalogue-server and the shipped extract,
# default.sex, default.param, default.conv, default.nnw, seeing.param). Not
# part of the test run.
set -euo pipefail

rounds=5
size=6000x4000
method=sextractor
cpus=
keep=
seeing_fwhm=
while [ $# -gt 1 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --method) method=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --seeing) seeing_fwhm=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 1 ] || { sed -n '20,28p' "$0" >&2; exit 2; }
bin=$(cd "$1" && pwd)

bench_name=sextractor-time
# shellcheck source=bench/run_time_common.sh
source "$(dirname "$0")/run_time_common.sh"

w=${size%x*}
h=${size#*x}
name=f${w}x${h}s5000
if [ ! -f "$fields/${name}_nomad.tsv" ]; then
  "$bin/vellumar-synthetic-sky" --benchmark --out "$fields" --name "$name" --width "$w" --height "$h" >/dev/null
fi
start_server "$fields/${name}_nomad.tsv"

program=$scratch/program
settings_lines=()
[ -z "$seeing_fwhm" ] || settings_lines=("seeingFwhm=$seeing_fwhm")
red=$fields/${name}_red.fit
green=$fields/${name}_green.fit
blue=$fields/${name}_blue.fit
wcs=$fields/${name}_wcs.fit
run_cli() {
  # The SExtractor family's magnitude and flux limits start empty.
  "${pin[@]}" "$bin/vellumar-cli" --folder "$program" --method "$method" --set edMinMag=10 --set edMaxMag=19 \
    --set minStar=50 --red "$red" --green "$green" --blue "$blue" --wcs "$wcs" --calibrate \
    >"$scratch/out.txt" 2>&1
}

# The single runs, from a folder that holds what the program ships.
single=$scratch/single
mkdir -p "$single"
for f in extract default.sex default.param default.conv default.nnw seeing.param; do cp -p "$bin/$f" "$single/"; done
given_seeing=()
[ -z "$seeing_fwhm" ] || given_seeing=(-PIXEL_SCALE 1 -SEEING_FWHM "$seeing_fwhm")
run_single() {
  (cd "$single" && "${pin[@]}" ./extract "$wcs,$1" -CATALOG_NAME "$2" "${given_seeing[@]}" >/dev/null 2>&1)
}
run_seeing() {
  (cd "$single" && "${pin[@]}" ./extract "$wcs" -CATALOG_NAME seeing.txt -CATALOG_TYPE ASCII_HEAD \
    -PARAMETERS_NAME seeing.param -SATUR_LEVEL 65535 >/dev/null 2>&1)
}

program_folder "$program" "${settings_lines[@]}"
run_cli || { echo "the $method calibration failed:" >&2; cat "$scratch/out.txt" >&2; exit 1; }
run_single "$red" r.txt

wholes=()
slowest=()
seeings=()
ratios=()
for ((r = 0; r < rounds; r++)); do
  for which in $((r % 2)) $((1 - r % 2)); do
    if [ "$which" = 0 ]; then
      program_folder "$program" "${settings_lines[@]}"
      t0=$(now)
      run_cli
      t1=$(now)
      whole=$(echo "$t1 - $t0" | bc -l)
    else
      t0=$(now)
      run_seeing
      t1=$(now)
      seeing=$(echo "$t1 - $t0" | bc -l)
      most=0
      for pair in "$red r.txt" "$green g.txt" "$blue b.txt"; do
        set -- $pair
        t0=$(now)
        run_single "$1" "$2"
        t1=$(now)
        t=$(echo "$t1 - $t0" | bc -l)
        most=$(echo "if ($t > $most) $t else $most" | bc -l)
      done
    fi
  done
  wholes+=("$whole")
  slowest+=("$most")
  seeings+=("$seeing")
  ratios+=("$(echo "$whole / $most" | bc -l)")
done
whole_median=$(printf '%s\n' "${wholes[@]}" | median)
slowest_median=$(printf '%s\n' "${slowest[@]}" | median)
seeing_median=$(printf '%s\n' "${seeings[@]}" | median)
ratio_median=$(printf '%s\n' "${ratios[@]}" | median)
printf '%s, %d cores%s; %s %s%s, %d rounds, medians in seconds\n' "$(uname -m)" "$(nproc)" \
  "${cpus:+ (taskset -c $cpus)}" "$method" "$size" "${seeing_fwhm:+, seeingFwhm=$seeing_fwhm}" "$rounds"
printf '%-34s %9.3f\n' "whole run" "$whole_median" "seeing pass" "$seeing_median" \
  "slowest single channel run" "$slowest_median"
printf '%-34s %9.2f (round by round %.2f)\n' "ratio to the slowest channel run" \
  "$(echo "$whole_median / $slowest_median" | bc -l)" "$ratio_median"
printf '%-34s %9.2f\n' "ratio to seeing pass + slowest run" \
  "$(echo "$whole_median / ($seeing_median + $slowest_median)" | bc -l)"
