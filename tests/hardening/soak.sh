#!/usr/bin/env bash
# A long headless soak of the game, unpaced and scripted:
#   bash tests/hardening/soak.sh [--minutes N | SECONDS]           (default an hour)
#   bash tests/hardening/soak.sh --road [--minutes N | SECONDS]    the whole road by mail
# (--road: two games and the herald playing match after match, see soak_road.sh.)
# BUILD_DIR (default build) is the build soaked: its bin/fuzz_seeds writes the received
# files and its game/tiltmatch runs. A sanitizer build (BUILD_DIR=build-asan) has every
# run checked by AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
#
# Two runs last the whole time, one given a received challenge and one a received
# result; each goes from the splash to the titles and then round and round: titles,
# challenged screen (accept, decline, back), titles. Their resident size is sampled
# every 10 s; the last sample must be within 5 % of the first one after a minute.
# Beside them, short runs receive each kind of file in turn (none, a challenge, a
# result with profile updates and a banner, a tournament result, another game's file,
# a file without game data, a damaged file), from launch to quitting from the titles.
# Every run must end with code 0 and no sanitizer report. Output in OUT (default
# BUILD_DIR/soak): soak.log, and per run its standard error and resident-size samples.
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=3600
road=0
while (($#)); do
  case "$1" in
    --road) road=1 ;;
    --minutes) secs=$((${2:?--minutes needs a number} * 60)); shift ;;
    [0-9]*) secs=$1 ;;
    *) echo "usage: soak.sh [--road] [--minutes N | SECONDS]" >&2; exit 2 ;;
  esac
  shift
done
((road)) && exec bash tests/hardening/soak_road.sh "$secs"
build="$(realpath "${BUILD_DIR:-build}")"
out="${OUT:-$build/soak}"
game="$build/game/tiltmatch"
[ -x "$game" ] || { echo "soak: no $game; build first" >&2; exit 2; }
cmake --build "$build" --target fuzz_seeds >/dev/null
rm -rf "$out/seeds" "$out"/long-* "$out"/short* "$out/calibration" "$out/soak.log"
mkdir -p "$out"
"$build/bin/fuzz_seeds" "$out/seeds"
received="$out/seeds/fuzz_incoming"
# A challenge cut short in the middle of its records.
head -c 300 "$received/challenge" >"$received/damaged"
# The sanitizers stop at the first report; a small quarantine keeps the sanitizer
# build's resident size a measure of the game's own memory.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
log="$out/soak.log"
say() { echo "$*" | tee -a "$log"; }

# A user folder with the profiles the received files are addressed to.
user_dir() {
  local d="$out/$1/"
  mkdir -p "$d"
  cp "$out/seeds/received_profiles/profiles.cfg" "$d"
  printf '[Corvane Tiltmatch!]\nInstallDir = %s/game\nUserDir = %s\n' "$build" "$d" >"$d/settings.ini"
  echo "$d"
}

to_titles='wait 140
click left 100 150
wait 25
'
# Long stays on each screen keep the script short for the ticks it runs.
cycle='press buttonOne
wait 400
press forfeitAccept
wait 3
press forfeitDecline
wait 3
press buttonOne
wait 400
'

# A run's standard error must show no sanitizer report.
clean() { ! grep -qE "LeakSanitizer|AddressSanitizer|runtime error:" "$1"; }

cycles_of() {
  local n=$1
  printf '%s' "$to_titles"
  for ((i = 0; i < n; i++)); do printf '%s' "$cycle"; done
  printf 'quit\nwait 5\n'
}

# How many cycles fill the time: 20 timed, then half as many again as the rate gives.
d="$(user_dir calibration)"
cycles_of 20 >"$d/script.txt"
t0=$(date +%s%N)
"$game" --headless --settings "$d/settings.ini" --script "$d/script.txt" "$received/challenge" \
  >/dev/null 2>&1
t1=$(date +%s%N)
cycles=$(((secs * 1000000000 / ((t1 - t0) / 20 + 1)) * 3 / 2 + 20))

failures=0
# Long runs: ended by SIGTERM (an orderly quit) when the time is up.
declare -A pids
for kind in challenge result_updates_banner; do
  d="$(user_dir "long-$kind")"
  cycles_of "$cycles" >"$d/script.txt"
  "$game" --headless --settings "$d/settings.ini" --script "$d/script.txt" "$received/$kind" \
    >"$d/stdout.txt" 2>"$d/stderr.txt" &
  pids[$kind]=$!
done
start=$(date +%s)
say "soak: $secs s on $build, long runs of up to $cycles cycles"
# Resident sizes of the long runs every 10 s.
for kind in "${!pids[@]}"; do
  (
    pid=${pids[$kind]}
    while kill -0 "$pid" 2>/dev/null; do
      rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null) || true
      [ -n "$rss" ] && echo "$(($(date +%s) - start)) $rss" >>"$out/long-$kind/rss.txt"
      sleep 10
    done
  ) &
done

# Short runs until the time is up.
short=0
while (($(date +%s) - start < secs)); do
  for kind in none challenge result_updates_banner tournament_result wrong_game no_game_data damaged; do
    d="$(user_dir "short")"
    # Files that lead on to the challenged screen go there and back once.
    case "$kind" in
      challenge | *result*) cycles_of 1 ;;
      *) cycles_of 0 ;;
    esac >"$d/script.txt"
    file=()
    [ "$kind" = none ] || file=("$received/$kind")
    code=0
    "$game" --headless --settings "$d/settings.ini" --script "$d/script.txt" "${file[@]}" \
      >"$d/stdout.txt" 2>"$d/stderr.txt" || code=$?
    short=$((short + 1))
    if ((code != 0)) || ! clean "$d/stderr.txt"; then
      failures=$((failures + 1))
      cp "$d/stderr.txt" "$out/short-failure-$short-$kind.txt"
      say "soak: short run $short ($kind) ended $code; see short-failure-$short-$kind.txt"
    fi
  done
  now=$(($(date +%s) - start))
  if ((short % 70 == 0)); then say "soak: ${now}s, $short short runs"; fi
done

for kind in "${!pids[@]}"; do
  pid=${pids[$kind]}
  d="$out/long-$kind"
  if ! kill -0 "$pid" 2>/dev/null; then
    failures=$((failures + 1))
    say "soak: long run $kind ended before the time was up"
  fi
  kill -TERM "$pid" 2>/dev/null || true
  code=0
  wait "$pid" || code=$?
  cycles=$(grep -c "state: 2 -> 1" "$d/stderr.txt" || true)
  first=$(awk '$1 >= 60 {print $2; exit}' "$d/rss.txt")
  last=$(awk '{v = $2} END {print v}' "$d/rss.txt")
  peak=$(awk '$2 > m {m = $2} END {print m}' "$d/rss.txt")
  say "soak: long run $kind: exit $code, $cycles cycles, RSS after 1 min ${first:-?} kB," \
    "at the end ${last:-?} kB, peak ${peak:-?} kB"
  if ((code != 0)) || ! clean "$d/stderr.txt"; then
    failures=$((failures + 1))
    say "soak: long run $kind failed; see $d/stderr.txt"
  fi
  if [ -z "${first:-}" ] || [ -z "${last:-}" ] || ((last * 100 > first * 105)); then
    failures=$((failures + 1))
    say "soak: long run $kind: resident size not flat"
  fi
done
say "soak: $short short runs, $failures failures"
((failures == 0))
