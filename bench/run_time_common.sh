# What the whole-process benches share, sourced after their options are read:
# a scratch folder removed at exit (with the catalogue server it started),
# the taskset pinning, a clock, the median, the local catalogue server and a
# program folder whose mirrors all point at it.
#
# Expects: bin (a build's bin/), cpus (empty or a taskset list), keep (empty
# or a folder for the generated fields), bench_name (the scratch folder's
# name). Sets: scratch, fields, pin, server_pid.

scratch=$(mktemp -d "/tmp/vellumar-$bench_name.XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fields=${keep:-$scratch/fields}
mkdir -p "$fields"

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# Seconds since the epoch with nanoseconds.
now() { date +%s.%N; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# start_server ANSWER: the catalogue server on a free loopback port, giving
# ANSWER to every request (a server started before is stopped first).
start_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -f "$scratch/port"
  "$bin/vellumar-catalogue-server" --answer "$1" --port 0 --port-file "$scratch/port" \
    --log "$scratch/requests.log" >/dev/null &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.1; done
  [ -s "$scratch/port" ] || { echo "the catalogue server did not start" >&2; exit 1; }
}

# program_folder DIR [LINE...]: a fresh program folder whose mirrors all point
# at the server; each LINE is added to its settings file.
program_folder() {
  local folder=$1
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  local mirror="http://127.0.0.1:$(cat "$scratch/port")/viz-bin/asu-tsv?"
  {
    echo "[Vellumar]"
    for i in 2 3 4 5 6 7 8 9; do echo "serverAddress$i=$mirror"; done
    echo "webSite=http://127.0.0.1:$(cat "$scratch/port")"
    for line in "$@"; do echo "$line"; done
  } >"$folder/VellNOMAD.ini"
}
