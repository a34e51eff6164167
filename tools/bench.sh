#!/usr/bin/env bash
# Builds every benchmark and runs them one after the other (the programs under bench/, then the
# end-to-end benchmarks of bench/e2e on the journeys' driver), then prints every goal of
# bench/goals.txt with the figures that answer it and whether it holds.
#   tools/bench.sh [--soak-minutes N]   (the soak's length, 60 minutes by default, 3 at least)
# Figures measure time: a machine busy with other work gives slower ones. Each benchmark's
# stderr goes to build/bench/logs/<name>.log, all figures (and the benchmarks' notes, the lines
# starting with "# ") to build/bench/figures.txt. Every benchmark has a bound of time; one that
# fails, or runs past its bound, prints no figure it did not measure, and the table shows those as
# "not measured". Exits 1 when a benchmark failed or a goal is missed or not measured.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
began=$(date +%s)

soak_minutes=""
while [ $# -gt 0 ]; do
  case $1 in
    --soak-minutes) soak_minutes=${2:?--soak-minutes needs a number}; shift 2 ;;
    *) echo "usage: tools/bench.sh [--soak-minutes N]" >&2; exit 2 ;;
  esac
done
if [ -n "$soak_minutes" ] && ! [[ $soak_minutes =~ ^[0-9]+$ && $soak_minutes -ge 3 ]]; then
  echo "tools/bench.sh: --soak-minutes takes a whole number of minutes, 3 at least" >&2
  exit 2
fi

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

# run <name> <seconds allowed> <command...>: its `name value` lines join the figures, its notes
# ("# ...") are shown with them.
run() {
  local name=$1 limit=$2
  shift 2
  echo "== $name" >&2
  local started lines status
  started=$(date +%s)
  lines=$(timeout --kill-after=30 "$limit" "$@" 2>"$out/logs/$name.log")
  status=$?
  printf '%s\n' "$lines" | grep -E '^([A-Za-z0-9_]+ [-+0-9.eEinfa]+|# .*)$' | tee -a "$figures" >&2
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "$name ran past its bound of $limit s and was stopped: see $out/logs/$name.log" >&2
    failed+=("$name")
  elif [ $status -ne 0 ] || ! printf '%s\n' "$lines" | grep -qE '^[A-Za-z0-9_]+ [-+0-9.]'; then
    echo "$name failed (status $status): see $out/logs/$name.log" >&2
    tail -n 5 "$out/logs/$name.log" | sed 's/^/  /' >&2
    failed+=("$name")
  fi
  echo "   ($(( $(date +%s) - started )) s)" >&2
}

while IFS=$'\t' read -r name program; do
  [ -n "$name" ] || continue
  # Each program runs from its own folder: those in the tests' folder, beside its skin and pack,
  # expect it.
  run "$name" 900 bash -c 'cd "$(dirname "$1")" && exec "$1"' _ "$program"
done <"$out/programs.txt"

# The end-to-end benchmarks (the scripts of bench/e2e; a module without a main is their helper):
# each takes the tests' folder (laid out as the run folder) and starts its own X server and
# community.
for script in bench/e2e/*.py; do
  grep -q '^if __name__ == "__main__":' "$script" || continue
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
echo "the bench command took $(( ($(date +%s) - began + 30) / 60 )) minutes"
echo
python3 tools/bench_table.py bench/goals.txt "$figures" "${failed[@]}"
