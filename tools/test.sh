#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test, then runs the fuzz targets
# briefly and the tests of the libraries again under ThreadSanitizer and ASan + UBSan. The one
# command behind the README's test line and CI.
#
# The stages overlap: while the plain tests run (they wait on windows, pages and sockets much of
# the time, and leave about half of the processors idle), the three other trees build in the
# background at the idle scheduling class, which takes only the processor time nothing else
# wants; each later stage's tests start once its tree is built, while the next tree builds. A
# stage that fails still stops the command: its build's output is shown, and the builds still
# running are ended.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash tools/install-deps.sh

jobs=$(nproc)
source tools/test-env.sh
# Sound tests play into a PulseAudio null sink: machines here have no sound card.
if [ -f tools/start-pulse.sh ]; then bash tools/start-pulse.sh; fi

stage_logs=$top/build-stage-logs
rm -rf "$stage_logs"
mkdir -p "$stage_logs"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMA_DEBUG_LINES_ONLY=ON
cmake --build build -j "$jobs"

# A sanitizer stage builds the libraries, tools and data (the default target of a build
# configured with -DORMA_TEST_PROGRAMS_IN_ALL=OFF) and only the test programs its ctest selections
# run. test_programs <build dir> <ctest selection...> names them from ctest's own listing: a
# program not built yet is listed as <program>_NOT_BUILT carrying its labels, a built one by the
# command of each of its cases, a test started through another program (xvfb-run) by the path in
# its command, and a test whose command is a program's target name by the build tree's
# orma_test_programs.txt (orma_test_program()). A selected test whose program is missing when
# ctest runs fails, so a selection and what is built for it cannot drift apart.
test_programs() {
  local dir=$1
  shift
  (cd "$dir" && ctest --show-only=json-v1 "$@") | python3 -c '
import json, os, sys
build = os.path.realpath(sys.argv[1])
programs = set()
with open(os.path.join(build, "orma_targets.txt"), encoding="utf-8") as targets:
    for line in targets:
        fields = line.split("\t")
        if len(fields) > 1 and fields[1] == "EXECUTABLE":
            programs.add(fields[0])
named = {}
with open(os.path.join(build, "orma_test_programs.txt"), encoding="utf-8") as lines:
    for line in lines:
        test, program = line.rstrip("\n").split("\t")
        named[test] = program
found = set()
for test in json.load(sys.stdin)["tests"]:
    name = test["name"]
    if name.endswith("_NOT_BUILT") and name[: -len("_NOT_BUILT")] in programs:
        found.add(name[: -len("_NOT_BUILT")])
        continue
    command = test.get("command")
    if not command and name in named:
        found.add(named[name])
        continue
    if not command:
        sys.exit("test_programs: the test " + name + " names no program; "
                 "declare it with orma_test_program()")
    for arg in command:
        if os.path.isabs(arg) and os.path.basename(arg) in programs and \
                os.path.realpath(arg).startswith(build + os.sep):
            found.add(os.path.basename(arg))
print("\n".join(sorted(found)))
' "$dir"
}

# Threads meet in the message layer, the socket library, the session and the media threads: a
# ThreadSanitizer build runs their tests, with the hand-off of decoded pictures to their windows
# (app, which needs no windows). The windows' tests stay out (Qt's own threads are not built
# for it), and so do the tests that record, play or set volumes through PulseAudio, whose
# client library is not either (its own locks look like races to the sanitizer).
tsan_tests=(-L 'platform|foundation|session|media|app' -LE gui -E '^(PulseAudio|MediaGraphPulse|MixerPulseTest)[.]')
# The sanitizer trees are built with clang (which the fuzz stage needs anyway): it compiles them
# faster than gcc (the ASan tree's test programs in about four fifths of the time), and these
# builds are what the later stages wait for. The plain tree, the product's, stays with gcc.
# (Named on the command line, not through CC and CXX, so that a tree an earlier run configured
# with gcc is configured anew.)
sanitizer_compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
configure_tsan() {
  cmake -S . -B build-tsan -G Ninja "${sanitizer_compilers[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMA_SANITIZE=thread -DORMA_DEBUG_LINES_ONLY=ON \
    -DORMA_BUILD_BENCH=OFF -DORMA_ONLY="platform;foundation;session;media;app" -DORMA_TEST_PROGRAMS_IN_ALL=OFF
}
build_tsan() {
  local programs
  programs=$(test_programs build-tsan "${tsan_tests[@]}") || return
  # shellcheck disable=SC2086 # one target a word
  cmake --build build-tsan -j "$jobs" --target all $programs
}

# ASan + UBSan over the platform layer and the libraries that parse what arrives from outside
# (network frames, XML, skins, GIF files, resource packs), where memory faults hide best, the
# services below the windows (app) and the shell on top of them (the application object, the
# tray icon and the main frame, which link the media, lobby and room libraries). The crash tests
# and the journeys that kill the program stay out: the sanitizers' runtime owns the signal
# handlers. So do the tests that start the web engine (label webengine): its own library, which
# is not built for the sanitizers, deletes objects through a mismatched type (ASan aborts the
# first page load) and leaks at exit; they run in the plain stage above.
asan_tests=(-L 'platform|foundation|session|gifimage|skinui|app|shell' -LE webengine)
# The main frame's handlers own the records the session posts them, and their tests need a room
# window and so the web engine: its mismatched deletes are let pass (they are the engine's own, not
# the program's) and only the tests that count every record freed run, with leak checking on.
asan_freed_tests=(-R '^shell_(main_frame|room_admin|room_gifts|room_effects|user_events)_test$')
# The video windows: pictures and sound levels arrive from the media threads while windows are
# made and deleted, so their tests run here too (they need no web engine). Their cases are in the
# two programs the second half names, which is what the listing before the build sees.
asan_video_tests=(-L room -LE webengine -R '^(VideoWindow|(room_video_window|room_video_level_pulse)_test_NOT_BUILT$)')
configure_asan() {
  cmake -S . -B build-asan -G Ninja "${sanitizer_compilers[@]}" -DCMAKE_BUILD_TYPE=Debug -DORMA_SANITIZE=address,undefined -DORMA_DEBUG_LINES_ONLY=ON \
    -DORMA_BUILD_BENCH=OFF -DORMA_ONLY="platform;foundation;session;media;gifimage;skinui;chat;app;lobby;room;shell" \
    -DORMA_TESTS="platform;foundation;session;media;gifimage;skinui;app;lobby;room;shell" \
    -DORMA_TEST_PROGRAMS_IN_ALL=OFF
}
build_asan() {
  local programs more
  programs=$(test_programs build-asan "${asan_tests[@]}") || return
  more=$(test_programs build-asan "${asan_freed_tests[@]}") || return
  programs+=" $more"
  more=$(test_programs build-asan "${asan_video_tests[@]}") || return
  programs+=" $more"
  # shellcheck disable=SC2086 # one target a word
  cmake --build build-asan -j "$jobs" --target all $programs
}

# The background builder. It first configures the three trees side by side: configuring is mostly
# waiting on the compiler checks and helper programs it starts, not processor work, and done
# later it would hold up the stage waiting for that tree. Then it builds one tree after another
# (with the test programs its selections list), in the order their tests run, each leaving its
# exit status in <stage>.status (a failed configure's, when that failed). Its class is SCHED_IDLE
# (chrt --idle) where the system has it, else the lowest nice value; every compiler it starts
# inherits it. Its compilers, all clang, take their memory in huge pages where the system gives
# them on request (glibc's tunable; without it, nothing changes): clang's heap is a few hundred
# megabytes a source, and a fifth of the trees' compile time went to faulting it in page by page.
# (gcc, which builds the plain tree, keeps most of its heap outside malloc, and gained nothing.)
configure_stage() {
  local stage=$1
  shift
  local status=0
  ( "$@" ) >"$stage_logs/$stage.log" 2>&1 || status=$?
  echo "$status" >"$stage_logs/$stage.configured"
}
build_stage() {
  local stage=$1
  shift
  while [ ! -e "$stage_logs/$stage.configured" ]; do sleep 1; done
  local status
  status=$(cat "$stage_logs/$stage.configured")
  if [ "$status" = 0 ]; then
    ( "$@" ) >>"$stage_logs/$stage.log" 2>&1 || status=$?
  fi
  echo "$status" >"$stage_logs/$stage.status"
}
# The builder runs in a process group of its own (job control on while it starts), so that a
# stage that fails, or a Ctrl+C, ends the compilers too; inside it job control is off, so that
# its own background configures stay in that group.
set -m
(
  set +m
  chrt --idle -p 0 "$BASHPID" 2>/dev/null || renice -n 19 -p "$BASHPID" >/dev/null
  export GLIBC_TUNABLES=glibc.malloc.hugetlb=1
  configure_stage asan configure_asan &
  configure_stage fuzz bash tools/fuzz.sh --configure-only &
  configure_stage tsan configure_tsan
  build_stage tsan build_tsan
  build_stage asan build_asan
  build_stage fuzz bash tools/fuzz.sh --build-only
  wait
) &
builder=$!
set +m
trap 'kill -- -"$builder" 2>/dev/null || true' EXIT

# wait_for_stage <stage>: returns once the background builder has built that tree; a failed
# build shows the end of its output and ends the command.
wait_for_stage() {
  local stage=$1
  while [ ! -e "$stage_logs/$stage.status" ]; do
    if ! kill -0 "$builder" 2>/dev/null && [ ! -e "$stage_logs/$stage.status" ]; then
      echo "test: the $stage build ended without a status" >&2
      exit 1
    fi
    sleep 2
  done
  local status
  status=$(cat "$stage_logs/$stage.status")
  echo "test: the $stage tree is built (status $status; its output: $stage_logs/$stage.log)"
  if [ "$status" != 0 ]; then
    tail -n 60 "$stage_logs/$stage.log" >&2
    exit "$status"
  fi
}

(cd build && ctest -j "$jobs" --output-on-failure --timeout 300)

wait_for_stage tsan
(cd build-tsan && ctest -j "$jobs" --output-on-failure --timeout 600 "${tsan_tests[@]}")

wait_for_stage asan
(cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 600 "${asan_tests[@]}")
(cd build-asan && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0" GTEST_FILTER='*Freed*' \
  ctest -j "$jobs" --output-on-failure --timeout 600 "${asan_freed_tests[@]}")
(cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 600 "${asan_video_tests[@]}")

wait_for_stage fuzz
bash tools/fuzz.sh --no-build 10
