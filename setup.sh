#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the game and its data, then runs it or its tests.
#   bash setup.sh run     build and start the game on its built-in defaults
#   bash setup.sh test    build and run every test
#   bash setup.sh build   only build
# Environment: BUILD_DIR (default build), CV_SANITIZE=1 for an ASan+UBSan build.
# test also runs the tests again in an ASan+UBSan build (BUILD_DIR-asan) and each fuzz
# target for CV_FUZZ_SECONDS (default 5) in BUILD_DIR-fuzz; CV_HARDENING=0 skips both.
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-run}"
shift || true

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libpng-dev libxmp-dev libcurl4-openssl-dev libgmime-3.0-dev libsqlite3-dev libpq-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev
  libcairo2-dev librsvg2-dev librsvg2-bin libfreetype-dev
  fonts-gotico-antiqua fonts-blankenburg fonts-goudybookletter fonts-ebgaramond fonts-junicode
  xvfb xauth x11-utils libxtst6 python3 python3-aiosmtpd dovecot-imapd sox clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream xdg-utils libfile-mimeinfo-perl shared-mime-info
  man-db mmdebstrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir="${BUILD_DIR:-build}"
cmake_args=(-S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${CV_SANITIZE:-0}" = 1 ]; then cmake_args+=(-DCV_SANITIZE=ON); fi
cmake "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir"

case "$mode" in
  run)
    exec "$build_dir/game/tiltmatch" "$@"
    ;;
  test)
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
    if [ "${CV_SANITIZE:-0}" != 1 ] && [ "${CV_HARDENING:-1}" = 1 ]; then
      # The same tests under ASan+UBSan with leak checking, on the data the first build
      # made; then every fuzz target for a few seconds on its seeds and saved cases.
      asan_dir="${build_dir}-asan"
      echo "== Sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer, leak checks): $asan_dir"
      cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV_SANITIZE=ON \
        -DCV_BENCHMARKS=OFF -DCV_DATA_FROM="$(realpath "$build_dir")/game" >/dev/null
      cmake --build "$asan_dir"
      ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
        LSAN_OPTIONS="suppressions=$(pwd)/tests/hardening/lsan.supp:${LSAN_OPTIONS:-}" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
        ctest --test-dir "$asan_dir" --output-on-failure -j "$(nproc)" "$@"
      echo "== Fuzz targets, ${CV_FUZZ_SECONDS:-5} s each"
      FUZZ_BUILD_DIR="${build_dir}-fuzz" bash tests/fuzz/run_fuzzers.sh "${CV_FUZZ_SECONDS:-5}"
    fi
    ;;
  build)
    ;;
  *)
    echo "usage: bash setup.sh run|test|build" >&2
    exit 2
    ;;
esac
