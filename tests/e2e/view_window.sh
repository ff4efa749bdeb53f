#!/bin/bash
# qvxapp --view: a fixture's PNG equals its golden picture; a missing file,
# two files for one PNG and no display are refused; in a window
# under Xvfb the art shows a screenful at a time and scrolls by the keys
# (Down, Page Down, End, Home), Right goes on to the next file, and Esc
# ends with exit code 0. Each screen the window shows is checked against
# the whole art's PNG, cut out at the rows it should show.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/window.sh"
export SDL_AUDIODRIVER=dummy
ART="$SRC/tests/fixtures/ansi"
DIR=$(mktemp -d); REF="$DIR/ref"; mkdir "$REF"

"$BUILD/qvxapp" --view "$ART/wren.ans" --screenshot-at 0 "$DIR/wren.png" || fail "--screenshot-at of wren.ans"
"$BUILD/pngdiff" "$SRC/tests/golden/wren.png" "$DIR/wren.png" >&2 || fail "wren.ans differs from its golden picture"
code=0; "$BUILD/qvxapp" --view "$DIR/missing.ans" --screenshot-at 0 "$DIR/x.png" 2> "$DIR/err" || code=$?
[ "$code" = 1 ] && grep -q "cannot open .*missing.ans" "$DIR/err" || fail "a missing file: exit code $code"
code=0; "$BUILD/qvxapp" --view "$ART/wren.ans" "$ART/ice.ans" --screenshot-at 0 "$DIR/x.png" 2> "$DIR/err" || code=$?
[ "$code" = 2 ] && grep -q "takes one FILE" "$DIR/err" || fail "two files for one PNG: exit code $code"
code=0; env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/qvxapp" --view "$ART/wren.ans" < /dev/null 2> "$DIR/err" || code=$?
[ "$code" = 1 ] && grep -q "cannot open a window" "$DIR/err" || fail "no display: exit code $code"

# The references: the tower (61 rows) at the tops 0, 1, 25, 35 and 36
# (its last screenful); the wren (24 rows) with the black row below, in both
# phases of its blinking star.
"$BUILD/qvxapp" --view "$ART/tower.ans" --screenshot-at 0 "$REF/tower.png" || fail "--screenshot-at of tower.ans"
for top in 0 1 25 35 36; do
  convert "$REF/tower.png" -crop 720x400+0+$((top * 16)) +repage "$REF/tower$top.a.png"
  cp "$REF/tower$top.a.png" "$REF/tower$top.b.png"
done
"$BUILD/qvxapp" --view "$ART/wren.ans" --screenshot-at 0.25 "$REF/wren-hidden.png" || fail "--screenshot-at 0.25"
convert "$DIR/wren.png" -background black -extent 720x400 "$REF/wren.a.png"
convert "$REF/wren-hidden.png" -background black -extent 720x400 "$REF/wren.b.png"

x_start "$DIR"
rm -f "$DIR/.exit"
( cd "$DIR" && "$BUILD/qvxapp-test" --view "$ART/tower.ans" "$ART/wren.ans" --frame-dump "$DIR/frame.png" \
    < /dev/null > "$DIR/.out" 2>&1; echo $? > "$DIR/.exit" ) &
WID=$(timeout 20 xdotool search --sync --name "qvxapp --view" | head -1)
[ -n "$WID" ] || fail "no window"
xdotool mousemove --window "$WID" 50 50
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool search --name "Signal Tower by Ann Vole" > /dev/null || fail "the title does not name the art"

# A key, then the picture it should bring (the viewer keeps no key log).
view_key() { xdotool key "$1"; wait_picture "$2" 20; }
wait_picture tower0 20
view_key Down tower1
view_key Page_Up tower0
view_key Page_Down tower25
view_key End tower36
xdotool key Page_Down               # at the end: stays
view_key Up tower35
view_key Home tower0
view_key Right wren
xdotool key Escape
code=$(app_exit "$DIR" 10)
[ "$code" = 0 ] || fail "Esc: exit code $code"
x_stop
rm -rf "$DIR"
echo "PASS"
