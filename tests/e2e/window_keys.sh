#!/bin/bash
# Keys in the window are the physical keys' own make and break codes, when
# they happen: the title's pause prompt ends while the key is still held,
# and its release reaches port 0x60 when the key comes up, seconds later,
# not a fixed time after the press. Alt+Enter asks for full screen and back.
# Ctrl+C ends the program as Ctrl-Break
# does (exit code 255) and closes the window at once. Without a display and
# a terminal the program refuses to start, as before.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/window.sh"
window_run
out=$(cd "$DIR" && DISPLAY= WAYLAND_DISPLAY= "$BUILD/qvxapp" < /dev/null 2>&1)
code=$?
[ "$code" = 2 ] || fail "without terminal or display: exit code $code"
echo "$out" | grep -q "must be a terminal" || fail "without terminal or display: $out"

app_start "$DIR" --window
wait_picture title
# Space held: the prompt ends on its press (the title fades out and the
# form in while the key log has no release yet), and the release comes when
# the key comes up, seconds after the press.
xdotool keydown space
wait_log "down 39"
wait_picture form
grep -q " up 39 " "$DIR/keys.log" && fail "the release reached the machine while the key was held"
xdotool keyup space
wait_log "up 39"
grep -q "down 39 port60=39" "$DIR/keys.log" || fail "the make code is not at port 0x60 on the press"
grep -q "up 39 port60=B9" "$DIR/keys.log" || fail "the break code is not at port 0x60 on the release"

# Alt+Enter: full screen and back (the window system's part needs a window
# manager, which this X server has not; the window asks for it).
key alt+Return
wait_log "fullscreen on" 5
key alt+Return
wait_log "fullscreen off" 5
type_text "Zed"
xdotool key ctrl+c  # the program ends on it: no release to wait for
code=$(app_exit "$DIR" 10)
[ "$code" = 255 ] || fail "Ctrl+C: exit code $code"
ls "$DIR"/*.APP > /dev/null 2>&1 && fail "Ctrl+C: an application file was written"
x_stop
rm -rf "$DIR"
echo "PASS"
