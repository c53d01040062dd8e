#!/usr/bin/env bash
# The whole road soaked: two players and the herald play match after match by mail.
#   bash tests/hardening/soak.sh --road [--minutes N | SECONDS]      (default an hour)
# BUILD_DIR (default build) is the build soaked; with a sanitizer build (build-asan) the
# games and every herald run are checked by AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer.
#
# An SMTP server on 127.0.0.1 is every address's mail host (a Maildir each). The two
# games run headless for the whole time, one process each: they create their profiles,
# then take turns to challenge the other by address. The challenger chooses equipment,
# a pass plan, a cry and a forfeit and sends; the herald relays the challenge; the other
# game takes it from its inbox, accepts and answers; the herald decides and mails both
# the result, which each game takes and plays through to the titles. The moves differ
# from match to match. The herald runs as a mail host's fetcher would run it, one
# `maildir` pass after another.
#
# Checks: every run ends with code 0 and no sanitizer report; each game's resident size
# (sampled every 10 s; a sanitizer build's swings by a tenth from one sample to the next)
# averaged over the last quarter of the time is within 10 % of the average over the
# quarter after the settling time (3 minutes; soaks under 10 minutes are too short to
# tell); no herald run's peak resident size is more than 10 % above the highest of the
# runs in that time; in the herald's store every match is decided, each has one result
# for each player, and their points, levels and matches are those the games saved.
# Output in OUT (default BUILD_DIR/soak-road): soak.log with the figures, and per
# process its standard error and resident-size samples.
set -euo pipefail
cd "$(dirname "$0")/../.."
secs="${1:-3600}"
build="$(realpath "${BUILD_DIR:-build}")"
out="${OUT:-$build/soak-road}"
game="$build/game/tiltmatch"
herald="$build/game/tiltmatch-herald"
for exe in "$game" "$herald"; do
  [ -x "$exe" ] || { echo "soak: no $exe; build first" >&2; exit 2; }
done
rm -rf "$out"
mkdir -p "$out/san" "$out/mailhost" "$out/herald"
log="$out/soak.log"
say() { echo "$*" | tee -a "$log"; }

# Reports go to files of their own (one per process), so that none is lost in a game's
# long standard error; a small quarantine keeps the resident size a measure of the
# programs' own memory.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:quarantine_size_mb=16:log_path=$out/san/asan:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$out/san/ubsan:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/hardening/lsan.supp:${LSAN_OPTIONS:-}"

heraldAddress=herald@soak.test
players=(anna@north.test bert@south.test)
aliases=(Anna Bert)

# The mail host; it stops when its standard input closes.
# The system's python3 has aiosmtpd (as for the mail tests), another one on PATH may not.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
coproc SMTP { exec "$python" tests/mailer/smtp_store.py "$out/mailhost" --maildirs 2>"$out/smtp.err"; }
read -r port <&"${SMTP[0]}" || { echo "soak: the SMTP server did not start:" >&2; cat "$out/smtp.err" >&2; exit 2; }
url="smtp://127.0.0.1:$port"
for address in "$heraldAddress" "${players[@]}"; do mkdir -p "$out/mailhost/$address"/{new,cur,tmp}; done

printf '[herald]\nAddress = %s\nStateDir = %s/herald/state\n[mail]\nTransport = smtp\nSmtpUrl = %s\n' \
  "$heraldAddress" "$out" "$url" >"$out/herald/herald.ini"

# --- the scripts ---

# Keys pressed one a tick, as a player types.
type_into() { printf 'press %s\nwait 5\ntype %s\nwait 2\nkey RETURN\nwait 4\n' "$1" "$2"; }

# Launch, click-to-start, and the profile form filled in and created.
opening() {
  printf 'wait 160\nclick left 100 150\nwait 25\n'
  printf 'press buttonOne\nwait 10\n'
  type_into emailText "$1"
  type_into aliasText "$2"
  printf 'press playerNext\nwait 6\npress playerNext\nwait 6\n'
  printf 'press countryText\nwait 6\ntype g\nwait 2\npress countryText\nwait 6\n'
  printf 'press ageText\nwait 6\nkey DOWN\nwait 4\nkey DOWN\nwait 4\npress ageText\nwait 6\n'
  printf 'press genderFemale\nwait 6\npress buttonTwo\nwait 10\n'
}

# Equipment (one item swapped for the other on offer, or none), a pass plan, the cry
# (and on a challenge the forfeit), sent; back to the titles. Match n, player p.
moves_and_send() {
  local n=$1 p=$2 challenge=$3 items=(horse2 armour2 shield2 lance2 "")
  local item=${items[$(((n + p) % 5))]}
  printf 'wait 10\n'
  [ -n "$item" ] && printf 'press %s\nwait 6\n' "$item"
  printf 'press buttonTwo\nwait 8\n'
  for pass in 0 1 2 3; do
    printf 'press pass%d\nwait 6\npress lance%d\nwait 6\npress shield%d\nwait 6\n' "$pass" \
      $(((n * 7 + pass * 5 + p * 3) % 16)) $(((n * 5 + pass * 11 + p) % 16))
  done
  printf 'press stance%d\nwait 8\n' $(((n + p) % 3))
  printf 'press buttonTwo\nwait 8\n'
  type_into cryText "For the Raven $n"
  ((challenge)) && type_into stakeText "A roast goose $n"
  # Sent: "No" to another challenge, back to the titles.
  printf 'press buttonTwo\nwait 8\nawait-send\nwait 4\npress buttonTwo\nwait 10\n'
}

# On the titles, the result once it came: the challenged screen, the whole match, the
# victory and statistics (and the level-up message after some), on to play again.
watch_result() {
  printf 'inbox-wait-file\nwait 10\npress buttonOne\nwait 8\npress buttonTwo\nwait 3000\n'
  printf 'if-state 9 press buttonSkip\nwait 150\n'
  for _ in 1 2 3 4 5 6; do
    printf 'if-state 10 press buttonTwo\nif-state 11 press buttonTwo\nwait 100\n'
  done
}

# Player p's side of match n: challenger when n and p have the same parity. The first
# match starts on the titles, the others on the play-again screen of the one before.
match_side() {
  local n=$1 p=$2 other=$((1 - $2))
  if (((n % 2) == p)); then
    if ((n == 1)); then
      printf 'press buttonOne\nwait 8\n'  # New Challenge: the opponent screen
      printf 'press idEmail\nwait 5\n'
      type_into opponentText "${players[$other]}"
    else
      printf 'press buttonOne\nwait 8\n'  # Rematch: the opponent screen names him
    fi
    printf 'press buttonTwo\nwait 8\n'
    moves_and_send "$n" "$p" 1
  else
    # To the titles, where the challenge comes: opened at once when no file is open,
    # else counted as a new file and opened with the inbox button.
    ((n == 1)) || printf 'press buttonTwo\nwait 10\n'
    printf 'inbox-wait-file\nwait 10\n'
    ((n == 1)) || printf 'press inboxButton\nwait 10\n'
    # Respond: accepted and answered.
    printf 'press buttonOne\nwait 8\npress forfeitAccept\nwait 8\npress buttonTwo\nwait 8\n'
    moves_and_send "$n" "$p" 0
  fi
  watch_result
}

# Enough matches for the time at twice the quickest pace seen (3 s a match); the runs are ended when it is up.
matches=$((secs / 2 + 10))
for p in 0 1; do
  d="$out/player$p/"
  mkdir -p "$d"
  {
    printf '[Corvane Tiltmatch!]\nInstallDir = %s/game\nUserDir = %s\nSchedulerAddress = %s\n' \
      "$build" "$d" "$heraldAddress"
    printf '[mail]\nTransport = smtp\nSmtpUrl = %s\nInbox = %s/mailhost/%s/\nInboxPoll = 30\n' \
      "$url" "$out" "${players[$p]}"
  } >"$d/settings.ini"
  {
    opening "${players[$p]}" "${aliases[$p]}"
    for ((n = 1; n <= matches; n++)); do match_side "$n" "$p"; done
    printf 'press buttonTwo\nwait 10\nquit\nwait 5\n'
  } >"$d/script.txt"
done

# --- the run ---

start=$(date +%s)
declare -a pids
for p in 0 1; do
  d="$out/player$p"
  "$game" --headless --settings "$d/settings.ini" --script "$d/script.txt" \
    >/dev/null 2>"$d/stderr.txt" &
  pids[$p]=$!
done
say "soak: the road for $secs s on $build, SMTP on port $port"

# The herald, one maildir pass after another; each run's peak resident size and exit code.
(
  box="$out/mailhost/$heraldAddress/"
  while [ ! -e "$out/stop" ]; do
    code=0
    /usr/bin/time -f %M -o "$out/herald/time.txt" "$herald" --config "$out/herald/herald.ini" \
      maildir "$box" >>"$out/herald/stdout.txt" 2>>"$out/herald/stderr.txt" || code=$?
    echo "$(($(date +%s) - start)) $(tail -n 1 "$out/herald/time.txt") $code" >>"$out/herald/runs.txt"
    sleep 0.2
  done
) &
heraldLoop=$!

# Each game's resident size every 10 s.
for p in 0 1; do
  (
    pid=${pids[$p]}
    while kill -0 "$pid" 2>/dev/null; do
      rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null) || true
      [ -n "$rss" ] && echo "$(($(date +%s) - start)) $rss" >>"$out/player$p/rss.txt"
      sleep 10
    done
  ) &
done

failures=0
fail() {
  failures=$((failures + 1))
  say "soak: $*"
}
while (($(date +%s) - start < secs)); do
  sleep 5
  for p in 0 1; do kill -0 "${pids[$p]}" 2>/dev/null || break 2; done
  now=$(($(date +%s) - start))
  if ((now % 300 < 5)); then
    say "soak: ${now}s, $(grep -cE "state: [0-9]+ -> 12$" "$out/player0/stderr.txt" || true) matches seen by ${aliases[0]}"
  fi
done

# Time is up: both games quit in order (SIGTERM), the herald finishes what came.
for p in 0 1; do
  pid=${pids[$p]}
  if ! kill -0 "$pid" 2>/dev/null; then fail "${aliases[$p]}'s game ended before the time was up"; fi
  kill -TERM "$pid" 2>/dev/null || true
done
for p in 0 1; do
  code=0
  wait "${pids[$p]}" || code=$?
  ((code == 0)) || fail "${aliases[$p]}'s game ended with $code; see $out/player$p/stderr.txt"
done
sleep 2
touch "$out/stop"
wait "$heraldLoop" || true
exec {SMTP[1]}>&-
wait "$SMTP_PID" 2>/dev/null || true

# --- the figures ---

# The first after the settling time, the last and the peak of "SECONDS KB" lines.
settle=$((secs / 3 < 180 ? secs / 3 : 180))
rss_figures() {
  awk -v settle="$settle" '$1 >= settle && !f {f = $2} {l = $2} $2 > m {m = $2} END {print (f ? f : "?"), (l ? l : "?"), (m ? m : "?")}' "$1"
}
# The averages of "SECONDS KB" lines over the quarter after the settling time and over
# the last quarter.
rss_means() {
  awk -v a="$settle" -v b=$((settle + (secs - settle) / 4)) -v c=$((secs * 3 / 4)) '
    $1 >= a && $1 < b {e += $2; ne++} $1 >= c {l += $2; nl++}
    END {print (ne ? int(e / ne) : 0), (nl ? int(l / nl) : 0)}' "$1"
}
for p in 0 1; do
  read -r first last peak < <(rss_figures "$out/player$p/rss.txt")
  read -r early late < <(rss_means "$out/player$p/rss.txt")
  say "soak: ${aliases[$p]}'s game: RSS after $settle s $first kB, at the end $last kB, peak $peak kB;" \
    "averages $early kB after settling, $late kB in the last quarter"
  # A game's resident size swings with the screen it shows: a few minutes do not tell.
  if ((secs >= 600 && (early == 0 || late * 100 > early * 110))); then
    fail "${aliases[$p]}'s game: resident size not flat"
  fi
  if grep -q "script: .*line" "$out/player$p/stderr.txt"; then
    fail "${aliases[$p]}'s script failed: $(grep -m1 "script: .*line" "$out/player$p/stderr.txt")"
  fi
done
runs=$(wc -l <"$out/herald/runs.txt")
failed=$(awk '$3 != 0' "$out/herald/runs.txt" | wc -l)
read -r first last peak < <(awk '{print $1, $2}' "$out/herald/runs.txt" | rss_figures /dev/stdin)
early=$(awk -v settle="$settle" '$1 < settle && $2 > m {m = $2} END {print m + 0}' "$out/herald/runs.txt")
say "soak: herald: $runs maildir runs ($failed failed), peak RSS of a run: highest in the first $settle s $early kB," \
  "first after it $first kB, last $last kB, highest $peak kB"
((failed == 0)) || fail "herald runs failed; see $out/herald/stderr.txt"
((peak * 100 <= early * 110)) || fail "herald: resident size grew"

# The store: every match decided, one result for each player, the points the games saved.
db="$out/herald/state/herald.sqlite"
q() { sqlite3 -batch -noheader "$db" "$1"; }
decided=$(q "SELECT count(*) FROM matches WHERE state = 'decided'")
undecided=$(q "SELECT count(*) FROM matches WHERE state <> 'decided'")
twice=$(q "SELECT count(*) FROM (SELECT reference, recipient FROM outgoing WHERE kind = 'result'
  GROUP BY reference, recipient HAVING count(*) <> 1)")
missing=$(q "SELECT count(*) FROM matches m WHERE m.state = 'decided' AND
  (SELECT count(DISTINCT recipient) FROM outgoing o WHERE o.kind = 'result' AND o.reference = m.reference) <> 2")
unsent=$(q "SELECT count(*) FROM outgoing WHERE sent_at IS NULL")
say "soak: herald's store: $decided matches decided, $undecided open (the one the time cut)," \
  "$twice results sent more than once, $missing matches without a result for each, $unsent mails unsent"
((undecided <= 1)) || fail "$undecided matches not decided"
((twice == 0 && missing == 0)) || fail "a match not decided once"
for p in 0 1; do
  seen=$(grep -cE "state: [0-9]+ -> 12$" "$out/player$p/stderr.txt" || true)
  played=$(q "SELECT played FROM players WHERE email = '${players[$p]}'")
  # played, won, points and level as the game saved them and as the store has them
  saved=$("$python" -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
print(*struct.unpack_from("<III", d, 8 + 728), d[8 + 712])' "$out/player$p/profiles.cfg")
  stored=$(q "SELECT played, won, points, level FROM players WHERE email = '${players[$p]}'" | tr '|' ' ')
  say "soak: ${aliases[$p]}: $seen results played through; played, won, points, level" \
    "saved $saved, in the store $stored"
  read -r played _ <<<"$stored"
  # The match the time cut may be decided and not yet taken.
  if [ "$saved" != "$stored" ] && ((${saved%% *} + 1 != played)); then
    fail "${aliases[$p]}'s profile is not the herald's"
  fi
  ((seen == played || seen + 1 == played)) || fail "${aliases[$p]} saw $seen results of $played"
done

reports=$(find "$out/san" -type f | wc -l)
for f in "$out"/player*/stderr.txt "$out/herald/stderr.txt"; do
  if grep -qE "LeakSanitizer|AddressSanitizer|runtime error:" "$f"; then reports=$((reports + 1)); fi
done
say "soak: sanitizer reports: $reports"
((reports == 0)) || fail "sanitizer reports in $out/san"
say "soak: $decided matches in $(($(date +%s) - start)) s, $failures failures"
((failures == 0))
