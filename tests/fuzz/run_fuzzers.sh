#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60) on its seed
# corpus and its saved cases (tests/hardening/cases/<target>/). New corpus entries stay
# in the build folder; an input that finds a fault lands in BUILD/artifacts/<target>/ and
# fails the run: minimise it (-minimize_crash=1), fix the cause and add it to the cases.
#   bash tests/fuzz/run_fuzzers.sh [SECONDS] [TARGET...]
# FUZZ_RUNS=N also ends each target after N inputs, whichever comes first. The targets'
# scratch files go to CV_FUZZ_TMP (default /dev/shm where there is one: several targets
# save files on every input, and a disk's flushes would be most of their time).
set -euo pipefail
if [ -z "${CV_FUZZ_TMP:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export CV_FUZZ_TMP=/dev/shm; fi
cd "$(dirname "$0")/../.."
secs="${1:-60}"; shift || true
build="${FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCV_FUZZ=ON -DCV_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "${f%.cpp}")"); done
fi
cmake --build "$build" --target fuzz_seeds "${targets[@]}"
"$build/bin/fuzz_seeds" "$build/seeds"
passed=0; failed=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"; artifacts="$build/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  dirs=()
  for d in "$build/seeds/$t" "tests/hardening/cases/$t"; do [ -d "$d" ] && dirs+=("$d"); done
  echo "== $t: ${secs}s"
  if "$build/bin/$t" -max_total_time="$secs" ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
       -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "${dirs[@]}" \
       >"$build/$t.log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "!! $t found a fault; see $build/$t.log and $artifacts"; failed=$((failed + 1))
  fi
  grep -E "stat::number_of_executed_units|cov:" "$build/$t.log" | tail -2 || true
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
