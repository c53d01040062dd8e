#!/usr/bin/env bash
# The installed game, checked as a desktop sees it: `cmake --install` into a staging
# folder, the desktop's own validators on what it put there, the MIME type of a received
# file (also renamed) from a private MIME database, both man pages, --check-gui on the
# installed data, and a headless run of the installed program to the titles with a
# received file and a saved mail from outside the build tree. The installed tree must
# stay exactly as installed: every file the game writes goes under the temporary HOME.
#   check_installed.sh BUILD_DIR RECEIVED_DIR   (RECEIVED_DIR holds challenge.cvdft and
#                                               challenge.eml)
set -euo pipefail
build=$(realpath "$1")
received=$(realpath "$2")
work=$(mktemp -d /tmp/tiltmatch-installed.XXXXXX)
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
usr="$stage/usr"
data="$usr/share/corvane-tiltmatch"
app=example.corvane.Tiltmatch

echo "== layout"
for f in bin/tiltmatch bin/tiltmatch-herald share/corvane-tiltmatch/player.bch \
         share/corvane-tiltmatch/catalogue.txt share/corvane-tiltmatch/gfx/banner/default.mng \
         share/corvane-tiltmatch/brc/console.brc share/applications/$app.desktop \
         share/mime/packages/$app.xml share/metainfo/$app.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
         share/icons/hicolor/256x256/apps/$app.png \
         share/icons/hicolor/48x48/mimetypes/application-x-cvdf.png \
         share/man/man6/tiltmatch.6.gz share/man/man6/tiltmatch-herald.6.gz; do
  [ -f "$usr/$f" ] || fail "not installed: /usr/$f"
done
# Nothing a build-tree run writes is installed.
for f in gfx/banner/advert.mng Tiltmatch.log profiles.cfg challenge.cvdft mail frames; do
  [ ! -e "$data/$f" ] || fail "installed by mistake: $f"
done
[ -z "$(find "$data" -type f -perm /111)" ] || fail "executable files in the data folder"
[ -z "$(find "$data" -perm /022)" ] || fail "data that others than its owner may write"
for size in 16 48 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/$app.png"
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

echo "== validators"
desktop-file-validate "$usr/share/applications/$app.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml"

echo "== MIME type of a received file"
xdg="$work/xdg"
mkdir -p "$xdg/mime/packages" "$xdg/applications"
cp "$usr/share/mime/packages/$app.xml" "$xdg/mime/packages/"
cp "$usr/share/applications/$app.desktop" "$xdg/applications/"
XDG_DATA_HOME="$xdg" XDG_DATA_DIRS="$xdg" update-mime-database "$xdg/mime"
update-desktop-database "$xdg/applications"
cp "$received/challenge.cvdft" "$work/challenge.cvdft"
cp "$received/challenge.cvdft" "$work/renamed.bin"
for f in challenge.cvdft renamed.bin; do
  got=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME="$xdg" \
        XDG_DATA_DIRS="$xdg" xdg-mime query filetype "$work/$f")
  echo "$f: $got"
  [ "$got" = application/x-cvdf ] || fail "$f is $got, not application/x-cvdf"
done
got=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME="$xdg" XDG_DATA_DIRS="$xdg" \
      xdg-mime query default application/x-cvdf)
echo "opened by: $got"
[ "$got" = "$app.desktop" ] || fail "a received file is opened by '$got'"

echo "== man pages"
for page in tiltmatch tiltmatch-herald; do
  out=$(MANWIDTH=80 man -l "$usr/share/man/man6/$page.6.gz" 2>&1 | col -b)
  echo "$out" | grep -q "^NAME" || fail "man page $page does not render"
  echo "$out" | sed -n 1,4p
done

echo "== installed runs (data untouched, user files under HOME)"
home="$work/home"
mkdir -p "$home"
touch "$work/before"
sleep 1  # so that a file written during the runs is newer than the mark
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" "$usr/bin/tiltmatch" "$@"
}
run --check-gui >"$work/check.txt" || { cat "$work/check.txt" >&2; fail "--check-gui"; }
tail -1 "$work/check.txt"
grep -q "0 unresolved, 0 warnings" "$work/check.txt" || fail "--check-gui found problems"

cat >"$work/titles.txt" <<'SCRIPT'
wait 160
click left 100 150
wait 25
dump-gui
quit
wait 2
SCRIPT
for received_file in "$received/challenge.cvdft" "$received/challenge.eml"; do
  run --headless --script "$work/titles.txt" --clock "2026-06-01 12:00" "$received_file" \
    >"$work/run.out" 2>"$work/run.err" || { tail -20 "$work/run.err" >&2; fail "headless run"; }
  grep -q "state: 18 -> 1" "$work/run.err" || fail "$received_file: the titles were not reached"
  grep -q "Detected normal Tiltmatch file" "$work/run.err" ||
    fail "$received_file: the received file was not read"
  grep -q "Using installed data: /.*/usr/share/corvane-tiltmatch/" "$work/run.err" ||
    fail "the installed data was not found"
  ! grep -q "Load Error" "$work/run.err" || fail "$received_file was refused"
  echo "$(basename "$received_file"): splash -> titles, $(grep -c '^gui: ' "$work/run.err") elements"
done
user="$home/.local/share/corvane-tiltmatch"
for f in Tiltmatch.log gfx/banner/advert.mng; do
  [ -f "$user/$f" ] || fail "not written to the user folder: $f"
done
cmp -s "$user/gfx/banner/advert.mng" "$data/gfx/banner/default.mng" || fail "advert is not the default banner"
changed=$(find "$stage" -newer "$work/before")
[ -z "$changed" ] || fail "written into the installation: $changed"
outside=$(find "$home" -newer "$work/before" -type f | grep -v "^$home/.local/share/corvane-tiltmatch/" || true)
[ -z "$outside" ] || fail "written outside the user folder: $outside"
echo "installed tree checked"
