#!/usr/bin/env bash
# Vellumar's main job. Installs what is missing and builds, then:
#  - with arguments: runs vellumar-cli with them (see README);
#  - without, and without a display: generates a synthetic field with known
#    colour factors, serves its NOMAD and Gaia DR3 answers from the local
#    catalogue server on loopback, and calibrates it headless with each
#    catalogue, printing the results;
#  - without, on a display: prepares the same field and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_BUILD_TESTS=OFF \
  -DVELLUMAR_BUILD_BENCH=OFF >/dev/null
targets=(vellumar-cli vellumar-synthetic-sky)
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && targets+=(vellumar_program)  # bin/vellumar, the window
cmake --build "$build" --target "${targets[@]}" >/dev/null
bin=$PWD/$build/bin

if [ $# -gt 0 ]; then
  exec "$bin/vellumar-cli" "$@"
fi

work=$(mktemp -d /tmp/vellumar-demo.XXXXXX)
server_pid=
window_settings=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  # The window's own settings file comes back as it was before the demo.
  if [ -n "$window_settings" ]; then
    rm -f "$window_settings"
    [ -f "$work/VellNOMAD.ini.saved" ] && mv "$work/VellNOMAD.ini.saved" "$window_settings"
  fi
  true
}
trap cleanup EXIT

echo "Generating a synthetic field in $work/images (true factors: green 1.25, blue 1.60) ..."
"$bin/vellumar-synthetic-sky" --out "$work/images" --gaia >/dev/null
"$bin/vellumar-catalogue-server" --answer "$work/images/field_nomad.tsv" \
  --gaia-answer "$work/images/field_gaia.csv" --port 0 \
  --port-file "$work/port" --log "$work/requests.log" >"$work/server.out" &
server_pid=$!
for _ in $(seq 100); do [ "$(wc -l <"$work/server.out")" -ge 2 ] && break; sleep 0.1; done
mirror=$(head -n 1 "$work/server.out")
tap=$(sed -n 2p "$work/server.out")
echo "Local catalogue server: $mirror (VizieR), $tap (TAP)"

write_settings() {  # the mirrors, the TAP services and the maker's site point at the local server
  local ini=$1/VellNOMAD.ini
  {
    echo "[Vellumar]"
    for i in 2 3 4 5 6 7 8 9; do echo "serverAddress$i=$mirror"; done
    echo "gaiaTapService1=$tap"
    echo "gaiaTapService2="
    echo "gaiaTapService3="
    echo "webSite=${mirror%%/viz-bin/*}"
  } >"$ini"
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  window_settings=$bin/VellNOMAD.ini
  [ -f "$window_settings" ] && cp "$window_settings" "$work/VellNOMAD.ini.saved"
  write_settings "$bin"
  cat <<TXT
Opening the window. To calibrate the demo field, double-click the four file
fields and choose:
  Red    $work/images/field_red.fit
  Green  $work/images/field_green.fit
  Blue   $work/images/field_blue.fit
  WCS    $work/images/field_wcs.fit
then press "Calibrate Image" (expected: green 1.16, blue 1.41 with the NOMAD constants).
Choose "Gaia DR3 synthetic photometry" in the Catalogue menu and calibrate again
(expected: green 1.25, blue 1.60, the measured factors).
TXT
  "$bin/vellumar"
  exit 0
fi

mkdir -p "$work/program"
write_settings "$work/program"
status=0
# calibrate CATALOGUE RESULT-FILE: one Vellumar Classic run with that catalogue.
calibrate() {
  "$bin/vellumar-cli" --folder "$work/program" --catalogue "$1" \
    --red "$work/images/field_red.fit" --green "$work/images/field_green.fit" \
    --blue "$work/images/field_blue.fit" --wcs "$work/images/field_wcs.fit" \
    --calibrate >"$2" || status=$?
  grep -E '^message:|^(Label33|rFact|gFact|bFact|gStdDev|bStdDev|gRMS|bRMS|starsUsed|catalogueLabel): ' "$2" || true
}
echo "Calibrating with vellumar-cli (Vellumar Classic, NOMAD) ..."
calibrate nomad "$work/result.txt"
echo "Expected: gFact 1.16 (1.25 x 0.93), bFact 1.41 (1.60 x 0.88)."
echo "Calibrating with vellumar-cli (Vellumar Classic, Gaia DR3 synthetic photometry) ..."
calibrate gaia "$work/result-gaia.txt"
echo "Expected: gFact 1.25, bFact 1.60 (the measured factors: no NOMAD constants)."
echo "The whole window, the state and the star table: $work/result.txt, $work/result-gaia.txt"
exit $status
