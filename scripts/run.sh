#!/usr/bin/env bash
# Vellumar's main job. Installs what is missing and builds, then:
#  - with arguments: runs vellumar-cli with them (see README);
#  - without, and without a display: generates a synthetic field with known
#    colour factors, serves its NOMAD answer from the local catalogue server on
#    loopback, and calibrates it headless, printing the result;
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
"$bin/vellumar-synthetic-sky" --out "$work/images" >/dev/null
"$bin/vellumar-catalogue-server" --answer "$work/images/field_nomad.tsv" --port 0 \
  --port-file "$work/port" --log "$work/requests.log" >"$work/server.out" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/server.out" ] && break; sleep 0.1; done
mirror=$(head -n 1 "$work/server.out")
echo "Local catalogue server: $mirror"

write_settings() {  # the mirrors and the maker's site of a program folder point at the local server
  local ini=$1/VellNOMAD.ini
  {
    echo "[Vellumar]"
    for i in 2 3 4 5 6 7 8 9; do echo "serverAddress$i=$mirror"; done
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
TXT
  "$bin/vellumar"
  exit 0
fi

mkdir -p "$work/program"
write_settings "$work/program"
echo "Calibrating with vellumar-cli (Vellumar Classic) ..."
"$bin/vellumar-cli" --folder "$work/program" \
  --red "$work/images/field_red.fit" --green "$work/images/field_green.fit" \
  --blue "$work/images/field_blue.fit" --wcs "$work/images/field_wcs.fit" \
  --calibrate >"$work/result.txt" && status=0 || status=$?
grep -E '^message:|^(Label33|rFact|gFact|bFact|gStdDev|bStdDev|gRMS|bRMS|starsUsed): ' "$work/result.txt" || true
echo "Expected: gFact 1.16 (1.25 x 0.93), bFact 1.41 (1.60 x 0.88)."
echo "The whole window, the state and the star table: $work/result.txt"
exit $status
