#!/usr/bin/env bash
# Saves of calibrated images killed half way: calibrates the benchmark field
# (6000 x 4000, 24 Mpx) and saves its four images over an older set, killing
# vellumar-cli with SIGKILL at a random moment of the save, RUNS times.
# After each kill it reads the four files at their names: none may be torn
# (each is, byte for byte, a whole file of a save: the older set's or the
# new one's, told apart by the set identifier in its history), and a set
# mixed of two saves must show two identifiers. The fresh files the killed
# save left are made ten minutes old, so that the next save removes them.
# Prints one line per run and the counts.
#
#   bench/save_kill_check.sh BIN_DIR [RUNS]      (RUNS default 100)
#
# Not part of the test run: it takes a few seconds a run. Needs
# /usr/bin/python3 (for the file checks) and about 3 GB of disk.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BIN_DIR [RUNS]" >&2; exit 2; }
bin=$(cd "$1" && pwd)
runs=${2:-100}
cpus=
keep=
bench_name=save-kill
source "$(dirname "$0")/run_time_common.sh"

"$bin/vellumar-synthetic-sky" --out "$fields" --benchmark --name field >/dev/null
start_server "$fields/field_nomad.tsv"
program=$scratch/program
out=$scratch/out
mkdir -p "$out"
program_folder "$program"
names=(field_red_calibrated_rgb.fits field_red_calibrated_red.fits field_red_calibrated_green.fits
  field_red_calibrated_blue.fits)
args=(--folder "$program" --red "$fields/field_red.fit" --green "$fields/field_green.fit"
  --blue "$fields/field_blue.fit" --wcs "$fields/field_wcs.fit" --calibrate)

# The file of one complete save, set identifier aside, for each name: every
# save of the field writes these bytes but for its identifier.
t0=$(now)
"$bin/vellumar-cli" "${args[@]}" >/dev/null
t1=$(now)
"$bin/vellumar-cli" "${args[@]}" --save-calibrated "$out" >/dev/null
t2=$(now)
save_seconds=$(echo "($t2 - $t1) - ($t1 - $t0)" | bc -l)
mkdir -p "$scratch/reference"
for n in "${names[@]}"; do cp "$out/$n" "$scratch/reference/$n"; done
echo "a calibration takes $(printf %.2f "$(echo "$t1 - $t0" | bc -l)") s, its save about $(printf %.2f "$save_seconds") s"

# check.py OUT REFERENCE NAME...: per name "whole <set>" or "torn"; a file
# is whole when it equals its reference with the identifier put back.
cat >"$scratch/check.py" <<'PY'
import sys, re
out, ref, names = sys.argv[1], sys.argv[2], sys.argv[3:]
for n in names:
    try:
        data = open(f"{out}/{n}", "rb").read()
    except OSError:
        print(n, "missing"); continue
    want = open(f"{ref}/{n}", "rb").read()
    m = re.search(rb"HISTORY Set ([0-9a-f]{16})", data)
    r = re.search(rb"HISTORY Set ([0-9a-f]{16})", want)
    whole = m is not None and len(data) == len(want) and data.replace(m.group(1), r.group(1)) == want
    print(n, ("whole " + m.group(1).decode()) if whole else "torn")
PY

torn=0 mixed=0 old_sets=0 new_sets=0 killed_before=0
for run in $(seq "$runs"); do
  before=$(grep -ao "HISTORY Set [0-9a-f]\{16\}" "$out/${names[0]}" | head -n 1 | cut -c13-)
  "$bin/vellumar-cli" "${args[@]}" --answer yes --save-calibrated "$out" >/dev/null 2>&1 &
  pid=$!
  # The save has begun once its first fresh file is there; then a random
  # moment within its length (and a little past it).
  while kill -0 "$pid" 2>/dev/null && ! ls "$out" | grep -q '\.tmp-'; do sleep 0.005; done
  delay=$(echo "$save_seconds * 1.2 * $RANDOM / 32767" | bc -l)
  sleep "$delay"
  if kill -9 "$pid" 2>/dev/null; then killed_before=$((killed_before + 1)); fi
  wait "$pid" 2>/dev/null || true
  report=$(/usr/bin/python3 "$scratch/check.py" "$out" "$scratch/reference" "${names[@]}")
  sets=$(echo "$report" | awk '$2 == "whole" { print $3 }' | sort -u | wc -l)
  if echo "$report" | grep -qv " whole "; then torn=$((torn + 1)); fi
  # A mixed set stays until a save completes: counted once, by the kill that made it.
  if [ "$sets" -gt 1 ] && [ "$report" != "${last_report:-}" ]; then mixed=$((mixed + 1)); fi
  last_report=$report
  now_set=$(echo "$report" | awk 'NR == 1 { print $3 }')
  if [ "$sets" -eq 1 ]; then
    if [ "$now_set" = "$before" ]; then old_sets=$((old_sets + 1)); else new_sets=$((new_sets + 1)); fi
  fi
  printf 'run %3d: killed after %.3f s; %s\n' "$run" "$delay" "$(echo "$report" | awk '{ printf "%s ", $2 == "whole" ? substr($3, 1, 6) : $2 }')"
  # What the killed save left behind, made old: the next save removes it.
  find "$out" -name '*.tmp-*' -exec touch -d '10 minutes ago' {} +
done
left=$(find "$out" -name '*.tmp-*' | wc -l)
"$bin/vellumar-cli" "${args[@]}" --answer yes --save-calibrated "$out" >/dev/null
after=$(find "$out" -name '*.tmp-*' | wc -l)
echo "$runs runs, $killed_before killed during the save: $torn with a torn file, $mixed kills left a mixed set" \
  "(each recognised by its two identifiers), $old_sets older sets kept whole, $new_sets new sets whole;" \
  "$left fresh files left by the last kill, $after after the next save"
