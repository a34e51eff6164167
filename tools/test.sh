#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test, then runs the fuzz targets
# briefly and the tests of the libraries again under ThreadSanitizer and ASan + UBSan. The one
# command behind the README's test line and CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash tools/install-deps.sh

jobs=$(nproc)
source tools/test-env.sh
# Sound tests play into a PulseAudio null sink: machines here have no sound card.
if [ -f tools/start-pulse.sh ]; then bash tools/start-pulse.sh; fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 300)

bash tools/fuzz.sh 10

# Threads meet in the message layer, the socket library, the session and the media threads: a
# ThreadSanitizer build runs their tests, with the hand-off of decoded pictures to their windows
# (app, which needs no windows). The windows' tests stay out (Qt's own threads are not built
# for it), and so do the tests that record, play or set volumes through PulseAudio, whose
# client library is not either (its own locks look like races to the sanitizer).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMA_SANITIZE=thread \
  -DORMA_BUILD_BENCH=OFF -DORMA_ONLY="platform;foundation;session;media;app"
cmake --build build-tsan -j "$jobs"
(cd build-tsan && ctest -j "$jobs" --output-on-failure --timeout 600 -L 'platform|foundation|session|media|app' -LE gui \
  -E '^(PulseAudio|MediaGraphPulse|MixerPulseTest)[.]')

# ASan + UBSan over the platform layer and the libraries that parse what arrives from outside
# (network frames, XML, skins, GIF files, resource packs), where memory faults hide best, the
# services below the windows (app) and the shell on top of them (the application object, the
# tray icon and the main frame, which link the media, lobby and room libraries; only the tests
# of what runs here are built). The crash tests and the journeys that kill the program stay out:
# the sanitizers' runtime owns the signal handlers. So do the tests that start the web engine
# (label webengine): its own library, which is not built for the sanitizers, deletes objects
# through a mismatched type (ASan aborts the first page load) and leaks at exit; they run in the
# plain stage above.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORMA_SANITIZE=address,undefined \
  -DORMA_BUILD_BENCH=OFF -DORMA_ONLY="platform;foundation;session;media;gifimage;skinui;chat;app;lobby;room;shell" \
  -DORMA_TESTS="platform;foundation;session;media;gifimage;skinui;app;lobby;room;shell"
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 600 -L 'platform|foundation|session|gifimage|skinui|app|shell' \
  -LE webengine)
# The main frame's handlers own the records the session posts them, and their tests need a room
# window and so the web engine: its mismatched deletes are let pass (they are the engine's own, not
# the program's) and only the tests that count every record freed run, with leak checking on.
(cd build-asan && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0" GTEST_FILTER='*Freed*' \
  ctest -j "$jobs" --output-on-failure --timeout 600 -R '^shell_(main_frame|room_admin|room_gifts|room_effects|user_events)_test$')
# The video windows: pictures and sound levels arrive from the media threads while windows are
# made and deleted, so their tests run here too (they need no web engine).
(cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 600 -L room -LE webengine -R '^VideoWindow')
