#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60) on its seed
# corpus. New corpus entries stay in the build folder; crashes land in
# BUILD/artifacts/<target>/ and fail the run.
#   bash tests/fuzz/run_fuzzers.sh [SECONDS] [TARGET...]
set -euo pipefail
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
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"; artifacts="$build/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  seeds="$build/seeds/$t"; [ -d "$seeds" ] || seeds=""
  echo "== $t: ${secs}s"
  if ! "$build/bin/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" $seeds 2>"$build/$t.log"; then
    echo "!! $t found a fault; see $build/$t.log and $artifacts"; status=1
  fi
  grep -E "stat::number_of_executed_units|cov:" "$build/$t.log" | tail -2 || true
done
exit $status
