#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# The list is kept here and nowhere else; packages already present are skipped.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ lld pkg-config python3
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6opengl6-dev
  # the keyboard library Qt's CMake files look for (without it every configure warns)
  libxkbcommon-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libx264-dev libfaad-dev libasound2-dev
  # the mixer's PulseAudio backend
  libpulse-dev
  libcurl4-openssl-dev libsqlite3-dev libxcb1-dev
  # tests, benchmarks and fuzzing
  libssl-dev libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libpugixml-dev libx11-dev libxext-dev libxtst-dev
  clang-14 libclang-rt-14-dev
  # test tools (x11-utils: xwininfo; the two font packages: the faces tests/fixtures/fonts/fonts.conf
  # offers)
  xvfb xauth x11-utils fonts-noto-cjk fonts-dejavu-core ffmpeg pulseaudio alsa-utils libasound2-plugins sqlite3 file
  lldb
  # a tray host and pointer clicks for the tray icon tests under Xvfb
  trayer xdotool
  # the window managers the journeys and the window layer's tests run under (openbox; xfwm4,
  # which reads its settings from xfconf's daemon over a session bus; icewm, with its task bar),
  # and their command line (moves, sizes and states asked from outside)
  openbox xfwm4 xfconf dbus-daemon icewm wmctrl
  # the clipboard as another X client reads it
  xclip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
