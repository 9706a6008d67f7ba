#!/usr/bin/env bash
# Whole-process time of a Classic calibration beside a plain read of the same
# files. For each field size it generates an unsigned 16-bit field with
# 5000 catalogue stars (grid 10, Auto aperture, local background), serves its
# answer from the local catalogue server, and then, in interleaved rounds,
# times `vellumar-cli --calibrate` (download, parse, load, grid, location,
# photometry, statistics, exit) and `cat` of the red, green and blue files to
# /dev/null (warm page cache for both). Prints the median of each, their
# ratio, the median of the ratios round by round, and the run's peak memory
# against the three channels' 32-bit pixel arrays. With more than two sizes
# it also fits the exponent of time against pixels.
#
#   bench/classic_run_time.sh [options] BIN_DIR
#     --rounds N        timed rounds per size (default 9)
#     --sizes WxH,...   field sizes (default 6000x4000,12000x8000)
#     --stars N         catalogue stars (default 5000)
#     --cpus LIST       run both commands under taskset -c LIST
#     --keep DIR        generate the fields into DIR and keep them (re-used
#                       when present), instead of a scratch folder
#
# BIN_DIR is a build's bin/ (a Release build: vellumar-cli,
# vellumar-synthetic-sky, vellumar-catalogue-server). Not part of the test
# run.
set -euo pipefail

rounds=9
sizes=6000x4000,12000x8000
stars=5000
cpus=
keep=
while [ $# -gt 1 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --stars) stars=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 1 ] || { sed -n '13,20p' "$0" >&2; exit 2; }
bin=$(cd "$1" && pwd)

bench_name=classic-time
# shellcheck source=bench/run_time_common.sh
source "$(dirname "$0")/run_time_common.sh"

printf '%s, %d cores%s; %d rounds, medians; times in seconds\n' "$(uname -m)" "$(nproc)" \
  "${cpus:+ (taskset -c $cpus)}" "$rounds"
printf '%-12s %6s %9s %9s %7s %7s %9s %7s\n' field Mpx run read ratio "r/r" "peak MB" "/int32"

fit_points=()
IFS=, read -ra size_list <<<"$sizes"
for size in "${size_list[@]}"; do
  w=${size%x*}
  h=${size#*x}
  name=f${w}x${h}s$stars
  if [ ! -f "$fields/${name}_nomad.tsv" ]; then
    # The benchmark field's mix of stars (80 % solar, the rest of every kind
    # the run refuses), scaled to the number asked for.
    "$bin/vellumar-synthetic-sky" --benchmark --out "$fields" --name "$name" --width "$w" --height "$h" \
      --solar "$((stars * 80 / 100))" --border "$((stars * 3 / 100))" --off-image "$((stars * 2 / 100))" \
      --off-colour "$((stars * 8 / 100))" --off-magnitude "$((stars * 5 / 100))" \
      --crowded "$((stars * 2 / 100))" >/dev/null
  fi
  start_server "$fields/${name}_nomad.tsv"
  files=("$fields/${name}_red.fit" "$fields/${name}_green.fit" "$fields/${name}_blue.fit")
  program=$scratch/program
  run_cli() {
    "${pin[@]}" "$bin/vellumar-cli" --folder "$program" --red "${files[0]}" --green "${files[1]}" \
      --blue "${files[2]}" --wcs "$fields/${name}_wcs.fit" --grid 10 --aperture auto --calibrate \
      >"$scratch/out.txt" 2>&1
  }
  # Warm-up: page cache, a first run that must succeed.
  cat "${files[@]}" >/dev/null
  program_folder "$program"
  run_cli || { echo "the calibration of $name failed:" >&2; cat "$scratch/out.txt" >&2; exit 1; }
  runs=()
  reads=()
  ratios=()
  for ((r = 0; r < rounds; r++)); do
    # Alternate the order so that neither always follows the other.
    for which in $((r % 2)) $((1 - r % 2)); do
      if [ "$which" = 0 ]; then
        program_folder "$program"
        t0=$(now)
        run_cli
        t1=$(now)
        run=$(echo "$t1 - $t0" | bc -l)
      else
        t0=$(now)
        "${pin[@]}" cat "${files[@]}" >/dev/null
        t1=$(now)
        read=$(echo "$t1 - $t0" | bc -l)
      fi
    done
    runs+=("$run")
    reads+=("$read")
    ratios+=("$(echo "$run / $read" | bc -l)")
  done
  run_median=$(printf '%s\n' "${runs[@]}" | median)
  read_median=$(printf '%s\n' "${reads[@]}" | median)
  ratio_median=$(printf '%s\n' "${ratios[@]}" | median)
  peak=-
  share=-
  if [ -x /usr/bin/time ]; then
    program_folder "$program"
    /usr/bin/time -f %M -o "$scratch/peak" "${pin[@]}" "$bin/vellumar-cli" --folder "$program" \
      --red "${files[0]}" --green "${files[1]}" --blue "${files[2]}" --wcs "$fields/${name}_wcs.fit" \
      --grid 10 --aperture auto --calibrate >"$scratch/out.txt" 2>&1
    peak_kb=$(tail -n 1 "$scratch/peak")
    peak=$(echo "$peak_kb * 1024 / 1000000" | bc -l)
    share=$(echo "$peak_kb * 1024 / (3 * $w * $h * 4)" | bc -l)
  fi
  mpx=$(echo "$w * $h / 1000000" | bc -l)
  printf '%-12s %6.1f %9.3f %9.3f %7.2f %7.2f %9s %7s\n' "${w}x$h" "$mpx" "$run_median" "$read_median" \
    "$(echo "$run_median / $read_median" | bc -l)" "$ratio_median" \
    "$([ "$peak" = - ] && echo - || printf '%.0f' "$peak")" "$([ "$share" = - ] && echo - || printf '%.2f' "$share")"
  fit_points+=("$mpx $run_median")
done

if [ "${#fit_points[@]}" -gt 2 ]; then
  printf '%s\n' "${fit_points[@]}" | awk '
    { x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
    END { b = (n * sxy - sx * sy) / (n * sxx - sx * sx); printf "time ~ pixels^%.2f (least squares over %d sizes)\n", b, n }'
fi
