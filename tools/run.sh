#!/usr/bin/env bash
# Starts the local community and the client logged in to it: installs what the project needs,
# builds the client, the fake login and room server, the media relay and the run folder, starts
# the three servers and the web fixture in the background on loopback, runs the client in the
# foreground from its run folder and stops the servers however the client ends.
#
#   bash tools/run.sh [--no-build] [--fresh] [client arguments...]
#   bash tools/run.sh --second [--fresh] [client arguments...]
#
#   --no-build  skips the package installation and the build (what is built is used as it is);
#               without it their output goes to build/run-build.log
#   --fresh     deletes the run folder's settings, saved accounts, local database and downloaded
#               files first, as on a first start
#   --second    starts a second client beside the first, against the community a first run
#               command has started and is still running: it builds nothing, runs from its own
#               folder (build/run-second, with its own settings and saved account) and saves the
#               second local member on its first start (account demo2, password demo456)
#
# Ports (loopback): login 17001, room 17002, video relay 17003/udp, audio relay 17004/udp, web
# 17080; each can be set with ORMA_LOGIN_PORT, ORMA_ROOM_PORT, ORMA_MEDIA_PORT, ORMA_AUDIO_PORT
# and ORMA_WEB_PORT. The servers' logs are
# in build/run/community/. The exit status is the client's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build=1
fresh=0
second=0
client_args=()
for a in "$@"; do
  case $a in
    --no-build) build=0 ;;
    --fresh) fresh=1 ;;
    --second) second=1 ;;
    *) client_args+=("$a") ;;
  esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: try xvfb-run -a bash tools/run.sh" >&2
  exit 1
fi
# Chromium's sandbox refuses to run as root.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# A machine without a camera shows the synthetic one, so the members on a microphone are seen.
if [ -z "${ORMA_CAMERA:-}" ] && ! compgen -G "/dev/video*" >/dev/null; then export ORMA_CAMERA=synthetic; fi
# A session without a login manager has no runtime folder: the client gets the private one Qt
# would make itself, without its warning.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=/tmp/runtime-$(id -un)
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

host=127.0.0.1
login_port=${ORMA_LOGIN_PORT:-17001}
room_port=${ORMA_ROOM_PORT:-17002}
media_port=${ORMA_MEDIA_PORT:-17003}
audio_port=${ORMA_AUDIO_PORT:-17004}
web_port=${ORMA_WEB_PORT:-17080}
ports=("login tcp $login_port ORMA_LOGIN_PORT" "room tcp $room_port ORMA_ROOM_PORT"
       "media udp $media_port ORMA_MEDIA_PORT" "audio udp $audio_port ORMA_AUDIO_PORT"
       "web tcp $web_port ORMA_WEB_PORT")

# The settings, saved accounts, local database and downloads of a run folder: what a member's
# own start leaves behind.
member_files=(usersetting.ini user.dat omlocal.db OMupdate.exe webnavigate.xml skins/ui/loginlogo.gif
  skins/ui/loginlogo.htm)

if [ "$second" = 1 ]; then
  run=$top/build/run
  second_run=$top/build/run-second
  if [ ! -x "$run/orma" ] || [ ! -e "$run/fake_community.conf" ]; then
    echo "no first run: start the community with bash tools/run.sh first" >&2
    exit 1
  fi
  if ! python3 -c 'import socket,sys; socket.create_connection((sys.argv[1], int(sys.argv[2])), 1)' \
      "$host" "$login_port" 2>/dev/null; then
    echo "the community is not running (nothing answers on $host:$login_port): start bash tools/run.sh first" >&2
    exit 1
  fi
  # Hard links: the program finds its folder from its own path, so the second folder needs the
  # program and its files as files of its own, but not copies of them. The first client's
  # settings and account stay out; the second keeps its own across starts.
  if [ "$fresh" = 1 ]; then rm -rf "$second_run"; fi
  if [ ! -d "$second_run" ]; then
    cp -al "$run" "$second_run"
    rm -rf "$second_run/community"
    for f in "${member_files[@]}"; do rm -f "$second_run/$f"; done
    python3 tools/gen_skin.py --out "$second_run" >/dev/null
  fi
  # The pack pointed at the running community, as the first run command wrote its own.
  python3 tools/gen_respack.py --out "$second_run" --community "$run/fake_community.conf"
  if [ ! -e "$second_run/user.dat" ]; then
    python3 tests/fixtures/userdat/userdat.py demo "$second_run/user.dat" demo2 demo456
    echo "first start of the second client: account demo2, password demo456 (remembered in user.dat)"
  fi
  cd "$second_run"
  exec ./orma "${client_args[@]+"${client_args[@]}"}"
fi

# Binding the port (as the servers will) is the one sure test that it is free.
check_ports() {
  local entry name proto port var
  for entry in "${ports[@]}"; do
    read -r name proto port var <<<"$entry"
    if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
      echo "$var=$port is not a port number (1-65535)" >&2
      exit 1
    fi
    if ! python3 - "$host" "$proto" "$port" <<'EOF'
import socket, sys
host, proto, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM if proto == "tcp" else socket.SOCK_DGRAM)
if proto == "tcp":
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind((host, port))
except OSError:
    sys.exit(1)
EOF
    then
      echo "port $port ($name, $proto) is in use: set $var to a free port" >&2
      exit 1
    fi
  done
}
check_ports

if [ "$build" = 1 ]; then
  # The packages' installation, the configuration and the compilation write to one log; a step
  # that fails shows its end.
  mkdir -p build
  build_log=$top/build/run-build.log
  : >"$build_log"
  step() {
    local what=$1
    shift
    echo "$what"
    if ! "$@" >>"$build_log" 2>&1; then
      echo "$what failed; the end of $build_log:" >&2
      tail -n 40 "$build_log" >&2
      exit 1
    fi
  }
  echo "building (output in $build_log)"
  step "checking the Debian packages" bash tools/install-deps.sh
  step "configuring" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  step "compiling the client, the fake servers and the run folder" \
    cmake --build build -j "$(nproc)" --target orma orma_fake_server orma_media_relay orma_skin orma_respack orma_icon
  check_ports  # the build took a while
fi

run=$top/build/run
logs=$run/community
for program in orma orma_fake_server orma_media_relay; do
  if [ ! -x "$run/$program" ]; then
    echo "$run/$program is missing: run without --no-build" >&2
    exit 1
  fi
done
mkdir -p "$logs"

if [ "$fresh" = 1 ]; then
  for f in "${member_files[@]}"; do rm -f "$run/$f"; done
  # The generated defaults of what the client downloads over them.
  python3 tools/gen_skin.py --out "$run" >/dev/null
  echo "fresh start: settings, saved accounts, local database and downloads deleted"
fi

# The one community file, with the ports of this run: the servers, the web fixture and the
# resource pack all read it.
community=$run/fake_community.conf
python3 tests/fixtures/fake_servers/community_file.py for-run tests/fixtures/fake_servers/community.conf \
  "$community" "$host" "$login_port" "$room_port" "$media_port" "$audio_port" "$web_port"

started=()
pack_written=0
stop_all() {
  trap - EXIT INT TERM HUP
  local pid i alive
  for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for i in $(seq 50); do
    alive=0
    for pid in "${started[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The build's own pack again: between runs the run folder holds the pack the build made.
  if [ "$pack_written" = 1 ]; then python3 "$top/tools/gen_respack.py" --out "$run" >/dev/null 2>&1 || true; fi
  [ "${#started[@]}" = 0 ] || echo "community logs: $logs"
}
trap stop_all EXIT
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM
trap 'stop_all; exit 129' HUP

pack_written=1
python3 tools/gen_respack.py --out "$run" --community "$community"

# start NAME READY-PATTERN COMMAND...: in the background, output in NAME.log.
start() {
  local name=$1 pattern=$2
  shift 2
  "$@" </dev/null >"$logs/$name.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  echo "started $name (pid $pid)"
  local i
  for i in $(seq 100); do
    if grep -q -- "$pattern" "$logs/$name.log" 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "$name did not start (no \"$pattern\" within 10 s); the end of $logs/$name.log:" >&2
  tail -n 20 "$logs/$name.log" >&2 || true
  exit 1
}

# A community runs its video and its sound on separate servers: one relay each.
start media_relay "^PORT " "$run/orma_media_relay" --bind "$host" --port "$media_port" --log "$logs/media_relay_events.log"
start audio_relay "^PORT " "$run/orma_media_relay" --bind "$host" --port "$audio_port" --log "$logs/audio_relay_events.log"
start fake_server "^ready" "$run/orma_fake_server" --config "$community" --host "$host" --login-port "$login_port" \
  --room-port "$room_port" --log "$logs/fake_server_frames.log" --no-stdin
start community_web "^ready" python3 tests/fixtures/community_web/community_web.py --community "$community" \
  --port "$web_port" --log "$logs/web_requests.log"

if [ ! -e "$run/user.dat" ]; then
  python3 tests/fixtures/userdat/userdat.py demo "$run/user.dat" demo demo123
  echo "first start: account demo, password demo123 (remembered in user.dat)"
fi

echo "community: login $host:$login_port, room $host:$room_port, video relay $host:$media_port/udp, audio relay $host:$audio_port/udp, web http://$host:$web_port/"
cd "$run"
# In the background and waited for, so that a signal to this script is handled at once. What the
# web engine and Qt say (its start-up report, its note that the sandbox is off as root) goes to
# the client's debugger output, shown with ORMA_DEBUG_OUTPUT=1.
"$run/orma" "${client_args[@]+"${client_args[@]}"}" &
client_pid=$!
started+=("$client_pid")
status=0
wait "$client_pid" || status=$?
exit "$status"
