#!/usr/bin/env bash
# Builds the .deb, unpacks it into a throw-away root and uses what it installs: the companion
# and the window, each started from an empty folder, find the installed data files through the
# XDG data folders; the window is closed as a user would close it.
#   usage: package-test.sh BUILD_DIR SOURCE_DIR BINDIR DATADIR MANDIR
# (the last three absolute, as the build's install prefix places them)
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
bindir=$3
datadir=$4
mandir=$5
work=$(mktemp -d /tmp/skellmar-package.XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack"
deb=$(ls "$work"/*.deb)
info=$(dpkg-deb -I "$deb")
grep -q 'Depends:.*libqt6' <<<"$info" || fail "the package names no Qt libraries it needs"
root=$work/root
dpkg-deb -x "$deb" "$root"

bin=$root$bindir
share=$root$datadir
[ -x "$bin/skellmar" ] || fail "no installed skellmar"
[ -x "$bin/skellmar-cipher" ] || fail "no installed skellmar-cipher"
data=$share/skellmar
for f in LorenzMachineConfig.xml typewriter.wav; do [ -f "$data/$f" ] || fail "no $f"; done
for n in 16 24 32 48 256; do
    [ -f "$share/icons/hicolor/${n}x${n}/apps/skellmar.png" ] || fail "no ${n} px icon"
done
[ -f "$share/icons/hicolor/scalable/apps/skellmar.svg" ] || fail "no scalable icon"
[ -f "$root$mandir/man1/skellmar-cipher.1" ] || fail "no manual page"
[ -x "$bin/skellmar-break" ] || fail "no installed skellmar-break"
[ -f "$root$mandir/man1/skellmar-break.1" ] || fail "no manual page of skellmar-break"
[ -f "$root$mandir/man1/skellmar.1" ] || fail "no manual page of skellmar"
# The three pages format without a warning and name each other under SEE ALSO.
pages=(skellmar skellmar-cipher skellmar-break)
for page in "${pages[@]}"; do
    file=$root$mandir/man1/$page.1
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$file" 2>&1)
    [ -z "$warnings" ] || fail "$page.1 formats with warnings: $warnings"
    see_also=$(awk '/^\.SH/ { on = ($0 == ".SH SEE ALSO"); next } on' "$file")
    for other in "${pages[@]}"; do
        [ "$other" = "$page" ] && continue
        grep -q "^\.BR ${other//-/\\\\-} (1)" <<<"$see_also" \
            || fail "$page.1 does not name $other(1) under SEE ALSO"
    done
done

desktop-file-validate "$share/applications/skellmar.desktop" || fail "desktop entry"
# The desk's own menu entry starts the installed program with --desk, under an icon of its own
# at every size the simulator's has.
desk_entry=$share/applications/skellmar-desk.desktop
desktop-file-validate "$desk_entry" || fail "desktop entry of the desk"
grep -qx 'Exec=skellmar --desk' "$desk_entry" || fail "the desk's entry does not start skellmar --desk"
icon=$(sed -n 's/^Icon=//p' "$desk_entry")
[ "$icon" != skellmar ] || fail "the desk's entry shows the simulator's icon"
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon for the desk's entry"
for n in 16 24 32 48 256; do
    [ -f "$share/icons/hicolor/${n}x${n}/apps/$icon.png" ] || fail "no ${n} px icon of the desk"
done
appstreamcli validate --no-net "$share/metainfo/"*.metainfo.xml >/dev/null || fail "metainfo"

# The licence: Debian's machine-readable copyright file, naming the licence that the metainfo
# names (Expat is Debian's name for MIT) with the text of LICENSE.
copyright=$share/doc/skellmar/copyright
[ -f "$copyright" ] || fail "no copyright file"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not name the Expat licence"
grep -q '<project_license>MIT</project_license>' "$share/metainfo/"*.metainfo.xml \
    || fail "the metainfo does not name the MIT licence"
awk '/^License: Expat$/ { text = ""; next } { text = text $0 "\n" } END { printf "%s", text }' \
    "$copyright" | sed 's/^ //; s/^\.$//' | cmp -s - <(sed -n '/^Permission/,$p' "$src/LICENSE") \
    || fail "the copyright file's licence text differs from LICENSE"

# Both programs run from an empty folder, as after installing, with the package's data folder
# as the only XDG data folder: no file elsewhere on this machine can be read instead.
empty=$work/empty
mkdir "$empty" "$work/data-home"
export XDG_DATA_HOME=$work/data-home XDG_DATA_DIRS=$share

text='Lorem ipsum dolor sit amet, consectetur adipiscing elit.'
expected='lorem ipsum dolor sit amet, consectetur adipiscing elit.'
once=$(cd "$empty" && printf '%s' "$text" | "$bin/skellmar-cipher") \
    || fail "the companion did not run from an empty folder"
[ "$once" != "$text" ] && [ "${#once}" -eq "${#text}" ] || fail "the companion did not encipher"
twice=$(cd "$empty" && printf '%s' "$once" | "$bin/skellmar-cipher")
[ "$twice" = "$expected" ] || fail "round trip gave '$twice'"
missing=$(cd "$empty" && XDG_DATA_DIRS=$empty "$bin/skellmar-cipher" </dev/null 2>&1) \
    && fail "the companion ran without a configuration"
grep -qF "$empty/skellmar/LorenzMachineConfig.xml" <<<"$missing" \
    || fail "the error does not name every place looked in: $missing"

# The setting tool with its picture: an empty text is refused, and the runs are drawn.
"$bin/skellmar-cipher" --generate-wheels --seed 7 > "$work/wheels.txt"
status=0
"$bin/skellmar-break" --model sz40 --wheels "$work/wheels.txt" --in bletchley --out ita2 \
    --plot "$work/runs.svg" < /dev/null > "$work/break.out" 2> "$work/break.err" || status=$?
[ "$status" -eq 1 ] && [ ! -s "$work/break.out" ] && grep -q 'no letters' "$work/break.err" \
    || fail "skellmar-break on an empty text: status $status, $(cat "$work/break.err")"
grep -q '<svg' "$work/runs.svg" || fail "skellmar-break drew no picture"

# The window: shown, then closed through the window manager's request; it must exit 0.
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 0700 "$XDG_RUNTIME_DIR"
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
timeout 20 bash -c "until xdpyinfo >/dev/null 2>&1 || xdotool getmouselocation >/dev/null 2>&1; do sleep 0.1; done" \
    || fail "Xvfb did not start"
unset QT_QPA_PLATFORM
(cd "$empty" && exec "$bin/skellmar") > "$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Skellmar$' | head -n 1) \
    || fail "the window did not appear: $(cat "$work/app.log")"
# An error box at start has the same title; the window is taller than any box.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$HEIGHT" -ge 427 ] || fail "a box of $WIDTH x $HEIGHT opened in place of the window"
/usr/bin/python3 "$(dirname "$0")/close-window.py" "$window"
status=0
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the window did not close"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the window exited with status $status: $(cat "$work/app.log")"

# The desk from its menu entry's command line, closed the same way.
(cd "$empty" && exec "$bin/skellmar" --desk) > "$work/desk.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Skellmar Codebreaking$' | head -n 1) \
    || fail "the desk did not appear: $(cat "$work/desk.log")"
/usr/bin/python3 "$(dirname "$0")/close-window.py" "$window"
status=0
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the desk did not close"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the desk exited with status $status: $(cat "$work/desk.log")"

# A refused option with no terminal to read standard error, as from the menu: a message box as
# well, and status 2 once it is closed.
(cd "$empty" && exec "$bin/skellmar" --modle sz40) > "$work/refused.out" 2> "$work/refused.err" &
app_pid=$!
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Skellmar$' | head -n 1) \
    || fail "no message box for a refused option: $(cat "$work/refused.err")"
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$HEIGHT" -lt 427 ] || fail "a window of $WIDTH x $HEIGHT opened for a refused option"
/usr/bin/python3 "$(dirname "$0")/close-window.py" "$box"
status=0
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the message box did not close"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 2 ] || fail "a refused option exited with status $status"
grep -qx "skellmar: Unknown option 'modle'." "$work/refused.err" \
    || fail "the refusal is not on standard error: $(cat "$work/refused.err")"
[ ! -s "$work/refused.out" ] || fail "a refused option wrote to standard output"
echo "package test passed: $(basename "$deb")"
