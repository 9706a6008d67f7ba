#!/usr/bin/env bash
# Whole-process time of Save Calibrated Images beside `dd conv=fsync` of the
# same bytes. Calibrates the benchmark field (6000 x 4000, 24 Mpx, unsigned
# 16-bit) and, in interleaved rounds, times three commands: vellumar-cli
# --calibrate alone, the same followed by --save-calibrated over the files of
# the round before (the four files, 576 MB), and dd of those four files'
# bytes, concatenated, with conv=fsync into the same folder (warm page cache
# for all). The save's time is the median of the second less the median of
# the first. Prints the medians and the save's ratio to dd.
#
#   bench/save_time.sh [options] BIN_DIR
#     --rounds N        timed rounds (default 9)
#     --cpus LIST       run the commands under taskset -c LIST
#     --keep DIR        generate the field into DIR and keep it (re-used
#                       when present), instead of a scratch folder
#
# BIN_DIR is a build's bin/ (a Release build). Not part of the test run; it
# needs about 2 GB of disk beside the field.
set -euo pipefail

rounds=9
cpus=
keep=
while [ $# -gt 1 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 1 ] || { sed -n '11,19p' "$0" >&2; exit 2; }
bin=$(cd "$1" && pwd)

bench_name=save-time
# shellcheck source=bench/run_time_common.sh
source "$(dirname "$0")/run_time_common.sh"

[ -f "$fields/field_nomad.tsv" ] || "$bin/vellumar-synthetic-sky" --out "$fields" --benchmark --name field >/dev/null
start_server "$fields/field_nomad.tsv"
program=$scratch/program
out=$scratch/out
mkdir -p "$out"
program_folder "$program"
args=(--folder "$program" --red "$fields/field_red.fit" --green "$fields/field_green.fit"
  --blue "$fields/field_blue.fit" --wcs "$fields/field_wcs.fit" --calibrate)
calibrate() { "${pin[@]}" "$bin/vellumar-cli" "${args[@]}" >"$scratch/out.txt" 2>&1; }
save() { "${pin[@]}" "$bin/vellumar-cli" "${args[@]}" --answer yes --save-calibrated "$out" >"$scratch/out.txt" 2>&1; }
copy() { "${pin[@]}" dd if="$scratch/same.bin" of="$out/dd.bin" bs=4M conv=fsync status=none; }

# Warm-up: a save that must succeed, whose files give dd its bytes.
save || { echo "the save failed:" >&2; cat "$scratch/out.txt" >&2; exit 1; }
cat "$out"/field_red_calibrated_*.fits >"$scratch/same.bin"
bytes=$(stat -c %s "$scratch/same.bin")

calibrations=() saves=() copies=()
for ((r = 0; r < rounds; r++)); do
  # The three in a turning order, so that none always follows another.
  for k in 0 1 2; do
    case $(((k + r) % 3)) in
      0) t0=$(now); calibrate; t1=$(now); calibrations+=("$(echo "$t1 - $t0" | bc -l)") ;;
      1) t0=$(now); save; t1=$(now); saves+=("$(echo "$t1 - $t0" | bc -l)") ;;
      2) t0=$(now); copy; t1=$(now); copies+=("$(echo "$t1 - $t0" | bc -l)") ;;
    esac
  done
done
calibration=$(printf '%s\n' "${calibrations[@]}" | median)
with_save=$(printf '%s\n' "${saves[@]}" | median)
copy_median=$(printf '%s\n' "${copies[@]}" | median)
save_seconds=$(echo "$with_save - $calibration" | bc -l)
printf '%s, %d cores%s, load %s; %d rounds, medians; %d bytes\n' "$(uname -m)" "$(nproc)" \
  "${cpus:+ (taskset -c $cpus)}" "$(cut -d' ' -f1 /proc/loadavg)" "$rounds" "$bytes"
printf 'calibrate %.3f s, calibrate and save %.3f s: the save %.3f s; dd conv=fsync %.3f s; save / dd %.2f\n' \
  "$calibration" "$with_save" "$save_seconds" "$copy_median" "$(echo "$save_seconds / $copy_median" | bc -l)"
