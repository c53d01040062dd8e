#!/usr/bin/env bash
# The Debian package: `cpack -G DEB`, its contents and declared dependencies, then the
# game run headless to the titles from the unpacked package with a received file and a
# user folder under a temporary HOME, writing nothing outside it. Then the package is
# installed with apt into a minimal Debian 12 root made by mmdebstrap from the configured
# mirror, so that its dependencies are really resolved, and the game is run there the
# same way (a few minutes; CV_DEB_CLEAN_ROOT=0 leaves it out).
#   check_deb.sh BUILD_DIR RECEIVED_DIR   (RECEIVED_DIR holds challenge.cvdft)
set -euo pipefail
build=$(realpath "$1")
received=$(realpath "$2")
work=$(mktemp -d /tmp/tiltmatch-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail cpack; }
deb=$(ls "$work"/pkg/tiltmatch_*.deb)
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KB"

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents.txt"
for f in ./usr/bin/tiltmatch ./usr/bin/tiltmatch-herald ./usr/share/corvane-tiltmatch/brc/console.brc \
         ./usr/share/corvane-tiltmatch/gfx/banner/default.mng \
         ./usr/share/applications/example.corvane.Tiltmatch.desktop \
         ./usr/share/mime/packages/example.corvane.Tiltmatch.xml \
         ./usr/share/metainfo/example.corvane.Tiltmatch.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/example.corvane.Tiltmatch.svg \
         ./usr/share/man/man6/tiltmatch.6.gz; do
  grep -qxF "$f" "$work/contents.txt" || fail "not in the package: $f"
done
! grep -q "advert.mng\|Tiltmatch.log\|profiles.cfg" "$work/contents.txt" ||
  fail "a build-tree run's files are in the package"
echo "$(wc -l <"$work/contents.txt") entries"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 libxmp libcurl libgmime-3.0 libsqlite3 libpng; do
  echo "$depends" | grep -q "$lib" || fail "no dependency on $lib"
done

# Through the splash to the titles.
cat >"$work/titles.txt" <<'SCRIPT'
wait 160
click left 100 150
wait 25
quit
wait 2
SCRIPT

echo "== unpacked and run"
root="$work/root"
dpkg-deb -x "$deb" "$root"
home="$work/home"
mkdir -p "$home"
touch "$work/before"
sleep 1
env -i PATH=/usr/bin:/bin HOME="$home" "$root/usr/bin/tiltmatch" --headless \
  --script "$work/titles.txt" "$received/challenge.cvdft" >"$work/run.out" 2>"$work/run.err" ||
  { tail -20 "$work/run.err" >&2; fail "headless run"; }
grep -q "state: 18 -> 1" "$work/run.err" || fail "the titles were not reached"
grep -q "Detected normal Tiltmatch file" "$work/run.err" || fail "the received file was not read"
[ -z "$(find "$root" -newer "$work/before")" ] || fail "written into the unpacked package"
[ -f "$home/.local/share/corvane-tiltmatch/Tiltmatch.log" ] || fail "no log in the user folder"
echo "unpacked package: splash -> titles"

if [ "${CV_DEB_CLEAN_ROOT:-1}" = 1 ]; then
  command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (CV_DEB_CLEAN_ROOT=0 skips the clean root)"
  echo "== apt-get install into a clean Debian 12 root"
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  clean="$work/clean"
  cp "$deb" "$work/tiltmatch.deb"
  cp "$received/challenge.cvdft" "$work/challenge.cvdft"
  mmdebstrap --variant=apt --quiet \
    --customize-hook="copy-in $work/tiltmatch.deb $work/titles.txt $work/challenge.cvdft /tmp" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/tiltmatch.deb' \
    --customize-hook='chroot "$1" sh -c "mkdir /tmp/home && touch /tmp/before && sleep 1 && env -i PATH=/usr/bin:/bin HOME=/tmp/home tiltmatch --headless --script /tmp/titles.txt /tmp/challenge.cvdft 2>/tmp/run.err; echo \$? >/tmp/run.rc; find / -xdev -newer /tmp/before -type f ! -path \"/tmp/*\" ! -path \"/proc/*\" >/tmp/written.txt || true"' \
    --customize-hook="copy-out /tmp/run.err /tmp/run.rc /tmp/written.txt $work" \
    bookworm "$clean" ${mirror:+"$mirror"} >"$work/mmdebstrap.log" 2>&1 ||
    { tail -30 "$work/mmdebstrap.log" >&2; fail "installing into a clean root"; }
  [ "$(cat "$work/run.rc")" = 0 ] || { tail -20 "$work/run.err" >&2; fail "headless run in the clean root"; }
  grep -q "state: 18 -> 1" "$work/run.err" || fail "the clean root's game did not reach the titles"
  grep -q "Detected normal Tiltmatch file" "$work/run.err" || fail "the clean root's game did not read the file"
  [ ! -s "$work/written.txt" ] || fail "written outside HOME in the clean root: $(cat "$work/written.txt")"
  echo "clean root: apt-get install, splash -> titles"
  rm -rf "$clean"
fi
echo "package checked"
