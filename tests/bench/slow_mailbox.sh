#!/bin/sh
# The titles against a slow mailbox: builds the game and the run, then plays the titles
# windowed on an Xvfb display while every answer of the IMAP server (a private dovecot)
# is held back 1 to 2 seconds, and prints the frames per second and the longest frame
# from the game's own log.
#
#   tests/bench/slow_mailbox.sh [BUILD-DIR] [SECONDS] [DELAY-MS-FROM] [DELAY-MS-TO]
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
shift || true
cmake --build "$build" --target tiltmatch cv_data bench_slow_mailbox
exec "$build/bin/bench_slow_mailbox" "$@"
