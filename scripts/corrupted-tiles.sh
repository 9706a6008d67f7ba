#!/usr/bin/env bash
# Damaged tile-compressed files through vellumar-cli: generates small fields
# (unsigned 16-bit, 32-bit integer and 32-bit float), writes every form
# fpack writes of their red images with and without checksums, then COUNT
# damaged copies (vellumar-corrupted-tiles: tiles' codes, descriptors,
# table bytes and tile keywords changed, files cut short), and calibrates
# each copy chosen as all four images against the local catalogue server.
# Run it with a Sanitize build's bin/ to see every read outside a buffer.
#
#   scripts/corrupted-tiles.sh BIN_DIR OUT_DIR [COUNT] [SEED]
#
# OUT_DIR gets the files, one result line a copy in results.tsv (file,
# form, checksums, kind, exit status, outcome, first message) and the
# counts in summary.txt: outcomes with and without checksums, runs with a
# sanitizer report or a hang (either fails the script).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BIN_DIR OUT_DIR [COUNT] [SEED]" >&2; exit 2; }
bin=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
count=${3:-3000}
seed=${4:-1}
jobs=${VELLUMAR_JOBS:-8}

server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

rm -rf "$out/fields" "$out/set" "$out/runs"
mkdir -p "$out/fields" "$out/runs"
small=(--width 200 --height 150 --solar 12 --border 2 --off-image 2 --off-colour 3 --off-magnitude 2
  --crowded 2)
for format in u16 i32 f32; do
  "$bin/vellumar-synthetic-sky" --out "$out/fields" --name "$format" --format "$format" "${small[@]}" >/dev/null
done
"$bin/vellumar-corrupted-tiles" --out "$out/set" --count "$count" --seed "$seed" \
  "$out/fields/u16_red.fit" "$out/fields/i32_red.fit" "$out/fields/f32_red.fit"

"$bin/vellumar-catalogue-server" --answer "$out/fields/u16_nomad.tsv" --port 0 --log "$out/requests.log" \
  >"$out/server.out" &
server_pid=$!
for _ in $(seq 100); do [ -s "$out/server.out" ] && break; sleep 0.1; done
mirror=$(head -n 1 "$out/server.out")
[ -n "$mirror" ] || { echo "the catalogue server did not start" >&2; exit 1; }

# one FILE: a calibration with FILE for all four images; its exit status,
# outcome and first message on one line of runs/NAME.line.
one() {
  local file=$1 name
  name=$(basename "$file")
  local program
  program=$(mktemp -d "$out/runs/program.XXXXXX")
  {
    echo "[Vellumar]"
    for i in 2 3 4 5 6 7 8 9; do echo "serverAddress$i=$mirror"; done
  } >"$program/VellNOMAD.ini"
  local status=0
  timeout -s KILL 300 "$bin/vellumar-cli" --folder "$program" --red "$file" --green "$file" --blue "$file" \
    --wcs "$file" --calibrate --json >"$program/out.json" 2>"$program/err.txt" || status=$?
  local outcome message
  message=$(grep -m1 '"messages": \[' "$program/out.json" | sed -E 's/^ *"messages": \[("?)//; s/"(, "|\]).*$//; s/\],?$//' |
    cut -c1-300)
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$program/err.txt"; then
    outcome=sanitizer
    cp "$program/err.txt" "$out/runs/$name.sanitizer.txt"
  elif [ "$status" -eq 137 ]; then
    outcome=hang
  elif [ "$status" -eq 0 ]; then
    outcome=read
  elif [[ $message == "Cannot read the pixels of"* ]]; then
    outcome=refused-pixels
  elif [[ $message == "Cannot read part 2 of"* ]]; then
    outcome=refused-header
  else
    outcome=other-failure
  fi
  printf '%s\t%s\t%s\t%s\n' "$name" "$status" "$outcome" "$message" >"$out/runs/$name.line"
  rm -rf "$program"
}
export -f one
export out bin mirror
ls "$out/set/damaged" | sed "s#^#$out/set/damaged/#" | xargs -P "$jobs" -I{} bash -c 'one "$1"' _ {}

# The results in manifest order, the manifest's columns first.
{
  printf 'file\tform\tchecksums\tkind\tstatus\toutcome\tmessage\n'
  tail -n +2 "$out/set/manifest.tsv" | while IFS=$'\t' read -r file _ form sums kind _; do
    IFS=$'\t' read -r _ status outcome message <"$out/runs/$file.line"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "$form" "$sums" "$kind" "$status" "$outcome" "$message"
  done
} >"$out/results.tsv"
{
  echo "damaged files: $count"
  echo "outcomes (checksums: yes / no):"
  for o in refused-pixels refused-header other-failure read sanitizer hang; do
    y=$(awk -F'\t' -v o="$o" 'NR > 1 && $3 == "yes" && $6 == o' "$out/results.tsv" | wc -l)
    n=$(awk -F'\t' -v o="$o" 'NR > 1 && $3 == "no" && $6 == o' "$out/results.tsv" | wc -l)
    printf '  %-15s %6d / %6d\n' "$o" "$y" "$n"
  done
  echo "read, by kind of damage (checksums: yes / no):"
  for k in $(awk -F'\t' 'NR > 1 {print $4}' "$out/results.tsv" | sort -u); do
    y=$(awk -F'\t' -v k="$k" 'NR > 1 && $3 == "yes" && $4 == k && $6 == "read"' "$out/results.tsv" | wc -l)
    n=$(awk -F'\t' -v k="$k" 'NR > 1 && $3 == "no" && $4 == k && $6 == "read"' "$out/results.tsv" | wc -l)
    printf '  %-15s %6d / %6d\n' "$k" "$y" "$n"
  done
} >"$out/summary.txt"
cat "$out/summary.txt"
bad=$(awk -F'\t' 'NR > 1 && ($6 == "sanitizer" || $6 == "hang")' "$out/results.tsv" | wc -l)
[ "$bad" -eq 0 ]
