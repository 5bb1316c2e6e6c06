#!/usr/bin/env bash
# Builds the .deb, unpacks it into a throw-away root and uses what it installs: the companion
# on the installed configuration, and the window started from its installed data folder and
# closed as a user would close it.   usage: package-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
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

prefix=$root/usr
[ -x "$prefix/bin/skellmar" ] || fail "no installed skellmar"
[ -x "$prefix/bin/skellmar-cipher" ] || fail "no installed skellmar-cipher"
data=$prefix/share/skellmar
for f in LorenzMachineConfig.xml typewriter.wav; do [ -f "$data/$f" ] || fail "no $f"; done
for n in 16 24 32 48 256; do
    [ -f "$prefix/share/icons/hicolor/${n}x${n}/apps/skellmar.png" ] || fail "no ${n} px icon"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/skellmar.svg" ] || fail "no scalable icon"
[ -f "$prefix/share/man/man1/skellmar-cipher.1" ] || fail "no manual page"
[ -x "$prefix/bin/skellmar-break" ] || fail "no installed skellmar-break"
[ -f "$prefix/share/man/man1/skellmar-break.1" ] || fail "no manual page of skellmar-break"

desktop-file-validate "$prefix/share/applications/skellmar.desktop" || fail "desktop entry"
grep -qx 'Path=/usr/share/skellmar' "$prefix/share/applications/skellmar.desktop" \
    || fail "the desktop entry does not start in the data folder"
appstreamcli validate --no-net "$prefix/share/metainfo/"*.metainfo.xml >/dev/null \
    || fail "metainfo"

# The companion, on the installed configuration from its folder.
text='Lorem ipsum dolor sit amet, consectetur adipiscing elit.'
expected='lorem ipsum dolor sit amet, consectetur adipiscing elit.'
once=$(cd "$data" && printf '%s' "$text" | "$prefix/bin/skellmar-cipher")
[ "$once" != "$text" ] && [ "${#once}" -eq "${#text}" ] || fail "the companion did not encipher"
twice=$(cd "$data" && printf '%s' "$once" | "$prefix/bin/skellmar-cipher")
[ "$twice" = "$expected" ] || fail "round trip gave '$twice'"

# The setting tool with its picture: an empty text is refused, and the runs are drawn.
"$prefix/bin/skellmar-cipher" --generate-wheels --seed 7 > "$work/wheels.txt"
status=0
"$prefix/bin/skellmar-break" --model sz40 --wheels "$work/wheels.txt" --in bletchley --out ita2 \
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
(cd "$data" && exec "$prefix/bin/skellmar") > "$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Skellmar$' | head -n 1) \
    || fail "the window did not appear: $(cat "$work/app.log")"
/usr/bin/python3 "$(dirname "$0")/close-window.py" "$window"
status=0
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the window did not close"
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the window exited with status $status: $(cat "$work/app.log")"
echo "package test passed: $(basename "$deb")"
