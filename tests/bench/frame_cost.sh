#!/usr/bin/env bash
# What a frame costs, in one run, side by side:
#  - the game on its animated titles and on a still screen ("Leave the lists?"), in a
#    window at scale 2, 30 frames a second;
#  - minimal_sdl, a bare SDL2 program that presents one 700 x 300 background (and again
#    with 10 moving colour-keyed sprites), at the same scale and rate;
#  - the game headless and unpaced through the titles, in ticks a second.
# CPU is the share of one core (user + system, from /proc/PID/stat) over SECONDS.
# Without a DISPLAY the windows open on a private Xvfb server.
#
#   bash tests/bench/frame_cost.sh [BUILD_DIR]     (default: build)
# Environment: SECONDS_MEASURED (20), WARMUP (8 s before each measurement),
# TICKS (20000 headless ticks), SHOTS_DIR (keeps window pictures taken on the way).
set -euo pipefail
cd "$(dirname "$0")/../.."

build="$(realpath "${1:-build}")"
game="$build/game/tiltmatch"
minimal="$build/bin/minimal_sdl"
seconds="${SECONDS_MEASURED:-20}"
warmup="${WARMUP:-8}"
ticks="${TICKS:-20000}"
xwin="python3 $(pwd)/tests/bench/xwin.py"
title="Corvane Tiltmatch!"
for f in "$game" "$minimal"; do
  [ -x "$f" ] || { echo "frame_cost: $f is missing (build with -DCV_BENCHMARKS=ON)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/frame_cost.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
# No sound card needed, and no music: the frame is what is measured.
export SDL_AUDIODRIVER=dummy

clk=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Share of one core the process used over the next $seconds, in percent.
measure() {
  local pid=$1 a b t0 t1
  a=$(cpu_ticks "$pid")
  t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cpu_ticks "$pid")
  t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v hz="$clk" \
    'BEGIN { printf "%.2f", (b - a) / hz / (t1 - t0) * 100 }'
}
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
shot() {
  if [ -n "${SHOTS_DIR:-}" ]; then
    mkdir -p "$SHOTS_DIR"
    $xwin shot "$title" "$SHOTS_DIR/$1.png" || true
  fi
}

user="$work/user/"
mkdir -p "$user"
cat >"$work/settings.ini" <<EOF
[Corvane Tiltmatch!]
InstallDir = $build/game
UserDir = $user
Music = 0
Scale = 2
EOF

# The game on the titles, then on the quit screen: a click opens the titles' menu, a
# second one hits its Quit button (576, 239 of the 700 x 300 picture).
"$game" --settings "$work/settings.ini" >"$work/game.log" 2>&1 &
gpid=$!
pids+=($gpid)
$xwin wait "$title" 20
sleep "$warmup"
shot titles
game_titles=$(measure $gpid)
$xwin click "$title" $((576 * 2)) $((239 * 2))
sleep 2
$xwin click "$title" $((576 * 2)) $((239 * 2))
sleep "$warmup"
shot still
game_still=$(measure $gpid)
if [ -n "${SHOTS_DIR:-}" ]; then
  $xwin expose "$title"
  sleep 1
  shot still-after-expose
fi
stop $gpid

"$minimal" --scale 2 >"$work/minimal.log" 2>&1 &
mpid=$!
pids+=($mpid)
sleep "$warmup"
minimal_bg=$(measure $mpid)
stop $mpid

"$minimal" --scale 2 --sprites 10 >"$work/minimal10.log" 2>&1 &
mpid=$!
pids+=($mpid)
sleep "$warmup"
minimal_sprites=$(measure $mpid)
stop $mpid

# Headless and unpaced: the difference of a long and a short run, so start-up and
# loading are left out; counted per second of the game's own CPU time (user + system),
# so a busy machine does not slow the figure, and per second of the clock beside it.
run_ticks() {
  printf 'wait %s\n' "$1" >"$work/ticks.txt"
  (
    t0=$(date +%s.%N)
    "$game" --headless --no-audio --settings "$work/settings.ini" --script "$work/ticks.txt" \
      >/dev/null 2>&1
    t1=$(date +%s.%N)
    # The second line of times: this subshell's children, user and system (written
    # to a file: in a pipe, times would speak for a subshell of its own).
    times >"$work/times.txt"
    tail -1 "$work/times.txt" | awk -v a="$t0" -v b="$t1" '{
      split($1, u, "m"); split($2, s, "m")
      printf "%.4f %.4f", u[1] * 60 + u[2] + s[1] * 60 + s[2], b - a }'
  )
}
read -r short_cpu short_wall <<<"$(run_ticks 100)"
read -r long_cpu long_wall <<<"$(run_ticks $((ticks + 100)))"
tps=$(awk -v s="$short_cpu" -v l="$long_cpu" -v n="$ticks" 'BEGIN { printf "%.0f", n / (l - s) }')
tps_wall=$(awk -v s="$short_wall" -v l="$long_wall" -v n="$ticks" \
  'BEGIN { printf "%.0f", n / (l - s) }')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "frame cost (scale 2, 30 frames a second, $seconds s each, % of one core):"
printf '  %-44s %6s %%\n' "game, animated titles" "$game_titles"
printf '  %-44s %6s %%\n' "game, still screen (Leave the lists?)" "$game_still"
printf '  %-44s %6s %%\n' "minimal SDL2, background only" "$minimal_bg"
printf '  %-44s %6s %%\n' "minimal SDL2, background + 10 keyed sprites" "$minimal_sprites"
printf '  %-44s %6s\n' "ratio titles / minimal background" "$(ratio "$game_titles" "$minimal_bg")"
printf '  %-44s %6s\n' "ratio titles / minimal 10 sprites" "$(ratio "$game_titles" "$minimal_sprites")"
printf '  %-44s %6s\n' "ratio still / minimal background" "$(ratio "$game_still" "$minimal_bg")"
echo "headless, unpaced, through the titles:"
printf '  %-44s %6s\n' "ticks a second of CPU time ($ticks ticks)" "$tps"
printf '  %-44s %6s\n' "ticks a second of the clock" "$tps_wall"
