#!/usr/bin/env bash
# Builds every benchmark and runs them one after the other (the programs under bench/, then the
# end-to-end benchmarks of bench/e2e on the journeys' driver), then prints every figure with its
# goal from bench/goals.txt and whether it holds.
#   tools/bench.sh [--soak-minutes N]   (the soak's length, 60 minutes by default)
# Figures measure time: a machine busy with other work gives slower ones. Each benchmark's
# stderr goes to build/bench/logs/<name>.log, all figures to build/bench/figures.txt. Exits 1
# when a benchmark failed or a goal is missed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

soak_minutes=""
while [ $# -gt 0 ]; do
  case $1 in
    --soak-minutes) soak_minutes=${2:?--soak-minutes needs a number}; shift 2 ;;
    *) echo "usage: tools/bench.sh [--soak-minutes N]" >&2; exit 2 ;;
  esac
done

bash tools/install-deps.sh
source tools/test-env.sh
if [ -f tools/start-pulse.sh ]; then bash tools/start-pulse.sh; fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMA_DEBUG_LINES_ONLY=ON -DORMA_BUILD_BENCH=ON >/dev/null \
  || exit 1
cmake --build build -j "$(nproc)" --target orma_benches || exit 1

out=build/bench
mkdir -p "$out/logs"
figures=$out/figures.txt
: >"$figures"
failed=()

# run <name> <seconds allowed> <command...>: its `name value` lines join the figures.
run() {
  local name=$1 limit=$2
  shift 2
  echo "== $name" >&2
  local lines
  lines=$(timeout --kill-after=30 "$limit" "$@" 2>"$out/logs/$name.log")
  local status=$?
  printf '%s\n' "$lines" | grep -E '^[A-Za-z0-9_]+ [-+0-9.eEinfa]+$' | tee -a "$figures" >&2
  if [ $status -ne 0 ] || ! printf '%s\n' "$lines" | grep -qE '^[A-Za-z0-9_]+ [-+0-9.]'; then
    echo "$name failed (status $status): see $out/logs/$name.log" >&2
    failed+=("$name")
  fi
}

while IFS=$'\t' read -r name program; do
  [ -n "$name" ] || continue
  # Each program runs from its own folder: those in the tests' folder, beside its skin and pack,
  # expect it.
  run "$name" 1800 bash -c 'cd "$(dirname "$1")" && exec "$1"' _ "$program"
done <"$out/programs.txt"

# The end-to-end benchmarks: each takes the tests' folder (laid out as the run folder) and starts
# its own X server and community.
for script in bench/e2e/*.py; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .py)
  args=(build/test-run)
  limit=1800
  if [ "$name" = room_soak ]; then
    if [ -n "$soak_minutes" ]; then args+=(--minutes "$soak_minutes"); fi
    limit=$(( (${soak_minutes:-60} + 30) * 60 ))
  fi
  run "$name" "$limit" env ORMA_SCREENSHOT_DIR="$top/$out/screenshots" python3 "$script" "${args[@]}"
done

echo
echo "load: $(uptime)"
python3 tools/bench_table.py bench/goals.txt "$figures" "${failed[@]}"
