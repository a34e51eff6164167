#!/usr/bin/env bash
# Starts a PulseAudio daemon with a null sink on a machine without a sound card, so that the
# audio tests play through ALSA's "default"/"pulse" device into the sink and record from its
# monitor in real time. Safe to call again: a daemon that already answers is left as it is.
#
# The daemon runs in user mode (also as root, where CI runs), with an anonymous unix socket in
# the default runtime folder, so clients started later with the same HOME find it without any
# environment of their own. ALSA's pulse hook (libasound2-plugins) makes "default" reach it
# while it runs; for systems without that hook a ~/.asoundrc routing "default" to "pulse" is
# written, unless the user already has one.
set -u

log=${PULSE_LOG:-${TMPDIR:-/tmp}/orma-pulse-$(id -u).log}

reachable() { pactl info >/dev/null 2>&1; }

configure() {
  # The null sink plays into nothing at the pace of a real device; its monitor is the microphone.
  pactl set-default-sink null >/dev/null 2>&1 || true
  pactl set-default-source null.monitor >/dev/null 2>&1 || true
}

ensure_asoundrc() {
  local rc="$HOME/.asoundrc"
  if [ -e "$rc" ]; then return; fi
  if [ -e /etc/alsa/conf.d/99-pulse.conf ] || [ -e /usr/share/alsa/alsa.conf.d/99-pulse.conf ]; then
    return
  fi
  cat >"$rc" <<'EOF'
# Written by tools/start-pulse.sh: ALSA's default device goes to the PulseAudio daemon.
pcm.!default { type pulse }
ctl.!default { type pulse }
EOF
}

if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "start-pulse: pulseaudio is not installed" >&2
  exit 1
fi

ensure_asoundrc

if reachable; then
  configure
  exit 0
fi

# A daemon left behind by a crash keeps its pid file; --kill clears a live one that does not
# answer, and the start below replaces a stale file.
pulseaudio --kill >/dev/null 2>&1 || true

# Sound goes over the socket, not through shared memory: with many clients at once, the daemon
# (16.1) loses track of blocks its clients share through memfd ("Cannot send block reference
# with non-registered memfd ID") and then aborts on an assertion, leaving every later client
# without sound.
pulseaudio --daemonize=yes --system=false -n \
  --exit-idle-time=-1 --disallow-exit=yes --disallow-module-loading=no \
  --realtime=no --high-priority=no --use-pid-file=yes \
  --disable-shm=yes --enable-memfd=no \
  --log-target="file:$log" \
  --load="module-null-sink sink_name=null rate=22050 channels=2" \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-always-sink" >/dev/null 2>&1

# The daemon forks before its socket is ready; wait for it to answer (at most about 10 s).
for _ in $(seq 1 100); do
  if reachable; then
    configure
    exit 0
  fi
  sleep 0.1
done

echo "start-pulse: PulseAudio did not come up (log: $log)" >&2
exit 1
