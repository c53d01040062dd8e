#!/usr/bin/env bash
# The herald's load run and fault runs; see herald_load.py for what it does and checks.
#   tests/bench/herald_load.sh [--herald EXE] [--loadgen EXE] [options of herald_load.py]
# Without --herald and --loadgen it takes them from the build folder build/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
args=("$@")
case " $* " in *" --herald "*) ;; *) args+=(--herald "$root/build/game/tiltmatch-herald") ;; esac
case " $* " in *" --loadgen "*) ;; *) args+=(--loadgen "$root/build/bin/herald_loadgen") ;; esac
py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" "$here/herald_load.py" "${args[@]}"
