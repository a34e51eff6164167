#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer + ASan + UBSan) and runs each one briefly from its
# seed corpus. Usage: tools/fuzz.sh [--configure-only | --build-only | --no-build] [seconds per
# target, default 15]
# (tools/test.sh builds them in the background while other tests run, then runs them.)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=1
run=1
configure_only=0
case ${1:-} in
  --configure-only) configure_only=1; run=0; shift ;;
  --build-only) run=0; shift ;;
  --no-build) build=0; shift ;;
esac
seconds=${1:-15}

# Optimised, as fuzzing is: an unoptimised build with the sanitizers runs three times fewer inputs
# in the same seconds.
# A tree configured before (tools/test.sh configures it ahead) is built as it is: the build
# itself runs cmake again when a CMakeLists file has changed.
if [ "$build" = 1 ]; then
  if [ "$configure_only" = 1 ] || [ ! -e build-fuzz/build.ninja ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DORMA_BUILD_FUZZ=ON -DORMA_SANITIZE=address,undefined -DORMA_BUILD_BENCH=OFF -DORMA_DEBUG_LINES_ONLY=ON >/dev/null
  fi
  if [ "$configure_only" = 1 ]; then exit 0; fi
  cmake --build build-fuzz -j "$(nproc)" --target orma_fuzzers
fi
if [ "$run" = 0 ]; then exit 0; fi

shopt -s nullglob
# The targets run side by side, one a core: each is one process, so the stage takes a few times
# `seconds` instead of their sum. Their results are printed in name order once all have ended.
logs=$(mktemp -d)
run_one() {
  local fuzzer=$1 name work
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  if "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" \
      >"$logs/$name.log" 2>&1; then
    touch "$logs/$name.ok"
  fi
  rm -rf "$work"
}
names=()
for fuzzer in build-fuzz/fuzzers/*; do
  [ -x "$fuzzer" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run_one "$fuzzer" &
  names+=("$(basename "$fuzzer")")
done
wait
status=0
for name in "${names[@]}"; do
  if [ -e "$logs/$name.ok" ]; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$logs/$name.log"; status=1
  fi
done
rm -rf "$logs"
exit $status
