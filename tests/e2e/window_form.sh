#!/bin/bash
# The program in a window under a virtual X server, started the way a
# desktop launcher starts it (standard input not a terminal, no --window):
# the whole applicant's path typed as key events with editing keys writes
# the exact XY-QVX.APP; at the form, the X server's own picture of the
# window is our renderer's frame, doubled, dot for dot; after the closing
# line the window stays up until a key, then the exit code is 0.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/window.sh"
. "$SRC/tests/e2e/lib/applicant.sh"
window_run
# The credits' prompt waiting, as the virtual clock shows it.
reference credits 12 "2: " "4.5:<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"

app_start "$DIR" --square-pixels
wait_picture title
key space
wait_picture form
wait_ready

# The X server's picture of the window against our renderer's picture of
# the same screen (the form's references, one per cursor phase: the window
# may show the next phase before its frame is dumped, and a busy machine
# makes that likely), doubled, dot for dot.
same=no
for ((i = 0; i < 20; i++)); do
  xwd -id "$WID" -silent > "$DIR/x.xwd" || fail "no X picture of the window"
  convert "xwd:$DIR/x.xwd" "png:$DIR/x.png" || fail "cannot convert the X picture"
  if "$BUILD/pngdiff" --scale 2 "$REF/form.a.png" "$DIR/x.png" "$DIR/x.diff.png" > "$DIR/x.diff.txt" ||
     "$BUILD/pngdiff" --scale 2 "$REF/form.b.png" "$DIR/x.png" > /dev/null; then
    same=yes; break
  fi
done
[ "$same" = yes ] || { cat "$DIR/x.diff.txt" >&2; fail "the window's picture is not the frame doubled"; }

step_text "Zedd"; step_key BackSpace "<Backspace>"; step_text "x"; step_key Return "<Enter>"
step_text "Jon Doe"; step_key Home "<Home>"; step_key Insert "<Ins>"
step_text "R"; step_key Return "<Enter>"
step_text "QVX"; step_key Return "<Enter>"
step_text "555-0100"; step_key Return "<Enter>"
step_text "Pit of ANSIx"; step_key BackSpace "<Backspace>"; step_key Return "<Enter>"
step_text "555-0199"; step_key Return "<Enter>"
step_text "xy"; step_key Return "<Enter>"
step_text "junk"; step_key ctrl+y "<Ctrl-Y>"; step_text "zed@example.com"; step_key Return "<Enter>"
step_text "aa cat"; step_key Home "<Home>"; step_key Delete "<Del>"; step_key Return "<Enter>"
step_text "Mom"; step_key Return "<Enter>"
step_text "n/a"; step_key Escape "<Esc>"  # Esc: the answer stays empty
step_text "B+ (80%)"; key Return
wait_picture credits
key space
# The closing line, and the window still up on it.
wait_log "ended 0" 60
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "the window closed by itself after the closing line"
[ -s "$DIR/.exit" ] && fail "the program ended without a key after the closing line"
xdotool key space  # the program ends on it: no release to wait for
code=$(app_exit "$DIR" 10)
[ "$code" = 0 ] || fail "exit code $code"

expected_application "$DIR/expected.APP"
[ -f "$DIR/XY-QVX.APP" ] || fail "XY-QVX.APP not written"
cmp "$DIR/expected.APP" "$DIR/XY-QVX.APP" >&2 || { od -c "$DIR/XY-QVX.APP" | head -40 >&2; fail "XY-QVX.APP differs"; }
x_stop
rm -rf "$DIR"
echo "PASS"
