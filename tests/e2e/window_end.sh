#!/bin/bash
# The window's end. A run-time error (the application file's name taken by
# a folder: access denied) shows its report on the last screen, the picture
# the screenshot tool makes of the same run; the cursor goes on blinking
# there, two frames apart differing in the cursor's cell only; a key then
# ends the process with the error's code. And the end after the closing
# line gives exit code 0 every time: 20 whole runs, four at a time, each on
# an X server of its own.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/window.sh"
window_run
ANSWERS="<Enter><Enter><Enter><Enter><Enter><Enter>xy<Enter><Enter><Enter><Enter><Enter><Enter>"
mkdir "$REF/XY-QVX.APP"
reference report 25 "2: " "4.5:$ANSWERS"
reference credits 12 "2: " "4.5:<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
# The cell in which the two phases of the report's picture differ: the
# cursor's.
cursor_cell=$("$BUILD/pngdiff" "$REF/report.a.png" "$REF/report.b.png" | sed -n 's/^  row \([0-9]*\) col \([0-9]*\)$/\1:\2/p')
[ -n "$cursor_cell" ] || fail "the report's two cursor phases do not differ in one cell"

mkdir "$DIR/XY-QVX.APP"
app_start "$DIR" --window
wait_picture title
key space
wait_picture form
wait_ready
for ((f = 0; f < 6; f++)); do form_key Return; done
form_text xy
for ((f = 0; f < 5; f++)); do form_key Return; done
key Return
wait_log "ended 5" 30
wait_picture report 10
# Two frames that differ: the cursor's cell only.
cp "$DIR/frame.png" "$DIR/one.png"
for ((i = 0; i < 50; i++)); do
  sleep 0.05
  cp "$DIR/frame.png" "$DIR/two.png"
  cmp -s "$DIR/one.png" "$DIR/two.png" || break
done
diff=$("$BUILD/pngdiff" "$DIR/one.png" "$DIR/two.png")
[ -n "$diff" ] || fail "the cursor does not blink after the end"
cells=$(echo "$diff" | sed -n 's/^  row \([0-9]*\) col \([0-9]*\)$/\1:\2/p')
[ "$cells" = "$cursor_cell" ] || fail "frames after the end differ elsewhere than the cursor ($cursor_cell): $diff"
xdotool key space  # the program ends on it: no release to wait for
code=$(app_exit "$DIR" 10)
[ "$code" = 5 ] || fail "after the report: exit code $code"
grep -q "Runtime error 005" "$DIR/.out" || fail "the report is not on standard output too"
x_stop

# One whole run to its end on an X server of its own, its progress read
# from the screen's text (no picture written: four runs side by side stay
# light); its exit code in $1/.code.
wait_text() {  # TEXT
  local i
  for ((i = 0; i < 600; i++)); do
    grep -qF -- "$1" "$DIR/screen.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the screen never said: $1"
}
# until_seen PAUSE TEXT KEY: after PAUSE seconds, presses KEY until the
# screen's text (or the key log, for the program's end) says TEXT.
until_seen() {
  local tries i
  sleep "$1"
  for ((tries = 0; tries < 30; tries++)); do
    key "$3"
    for ((i = 0; i < 30; i++)); do
      grep -qF -- "$2" "$DIR/screen.txt" "$DIR/keys.log" 2>/dev/null && return 0
      sleep 0.1
    done
  done
  fail "the screen never said: $2"
}
whole_run() {
  local run="$1"
  (
    DIR="$run"
    x_start "$DIR"
    rm -f "$DIR/.exit" "$DIR/.pid"
    ( cd "$DIR" || exit
      "$BUILD/qvxapp-test" --window --screen-text "$DIR/screen.txt" --key-log "$DIR/keys.log" < /dev/null > "$DIR/.out" 2>&1 &
      echo $! > "$DIR/.pid"
      wait $!
      echo $? > "$DIR/.exit" ) &
    WID=$(timeout 20 xdotool search --sync --name "QVX application generator" | head -1)
    [ -n "$WID" ] || fail "no window"
    xdotool mousemove --window "$WID" 50 50
    APP_PID=$(cat "$DIR/.pid")
    wait_text ".. pause .."
    # A prompt takes keys once its screen has faded in, which a busy machine
    # makes slower: a key that came too early is pressed again.
    until_seen 2 "Handle:" space
    wait_ready  # the form's first box, after its fade-in
    for ((f = 0; f < 11; f++)); do form_key Return; done
    until_seen 0 "zip this up" Return
    until_seen 2.5 "ended 0" space
    xdotool key space
    app_exit "$DIR" 10 > "$DIR/.code"
    x_stop
  ) > "$run/.log" 2>&1
}
for ((round = 0; round < 5; round++)); do
  runs=()
  for ((k = 0; k < 4; k++)); do
    run=$(mktemp -d); runs+=("$run")
    whole_run "$run" &
  done
  wait
  for run in "${runs[@]}"; do
    code=$(cat "$run/.code" 2>/dev/null)
    [ "$code" = 0 ] || { cat "$run/.log" "$run/.out" >&2; fail "a whole run ended with exit code '${code:-none}'"; }
    rm -rf "$run"
  done
done
rm -rf "$DIR"
echo "PASS"
