#!/bin/bash
# The window and its display: none (neither DISPLAY nor WAYLAND_DISPLAY)
# or one that does not answer gives the message and exit code 2 at once,
# instead of a run no one can see. The X server going away under the window
# is a hang-up: exit code 129, the timer put back and the music stopped by
# the program's own exit hooks, no Xlib exit and (in the sanitizer build) no
# report of a thread touching freed memory; five times, at different moments
# of the title's fade and wait. And a window made larger than the display
# is made as large as the display again.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/window.sh"
export SDL_AUDIODRIVER=dummy
DIR=$(mktemp -d)

# refused NAME ENV...: qvxapp --window with the environment changed as given
# ends with 2 within a second, saying why.
refused() {
  local name="$1"; shift
  local start end ms code
  start=$(date +%s%N)
  (cd "$DIR" && env -u SDL_VIDEODRIVER "$@" timeout 10 "$BUILD/qvxapp" --window < /dev/null > "$DIR/out" 2>&1)
  code=$?
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  [ "$code" = 2 ] || fail "$name: exit code $code ($(cat "$DIR/out"))"
  grep -q "cannot open a window" "$DIR/out" || fail "$name: no message ($(cat "$DIR/out"))"
  [ "$ms" -le 1000 ] || fail "$name: refused only after $ms ms"
  echo "$name: $(head -1 "$DIR/out") ($ms ms)"
}
refused "no display" -u DISPLAY -u WAYLAND_DISPLAY
# A display number no X server has here (no socket of that number).
n=57; while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
refused "a display that does not answer" -u WAYLAND_DISPLAY DISPLAY=":$n"

for after in 0.3 0.8 1.5 2.5 4; do
  x_start "$DIR"
  rm -f "$DIR/frame.png" "$DIR/end.log"
  app_start "$DIR" --window
  for ((i = 0; i < 200; i++)); do [ -s "$DIR/frame.png" ] && break; sleep 0.05; done
  sleep "$after"
  kill "$X_PID"; wait "$X_PID" 2>/dev/null; X_PID=""
  code=$(app_exit "$DIR" 20)
  [ "$code" = 129 ] || fail "X server gone ${after}s after the first frame: exit code $code"
  grep -qE "Sanitizer|runtime error|XIO|fatal IO" "$DIR/.out" && fail "X server gone ${after}s after the first frame: $(head -5 "$DIR/.out")"
  grep -q "timer-vector=bios divisor=65536 music=stopped" "$DIR/end.log" ||
    fail "X server gone ${after}s after the first frame: at the end $(cat "$DIR/end.log" 2>/dev/null)"
done
# A window made far larger than any display (16000x16000 dots would be a
# surface of 1 GB) is made as large as the display again.
x_start "$DIR"
app_start "$DIR" --window
for ((i = 0; i < 200; i++)); do [ -s "$DIR/frame.png" ] && break; sleep 0.05; done
geometry() { xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: //p'; }
before=$(geometry)
xdotool windowsize "$WID" 16000 16000
# The window takes the size asked, then the program makes it smaller again.
for ((i = 0; i < 200; i++)); do
  geometry=$(geometry)
  [ "$geometry" != "$before" ] && [ "${geometry%x*}" -le 1920 ] && [ "${geometry#*x}" -le 1080 ] && break
  sleep 0.1
done
[ "$geometry" != "$before" ] && [ "${geometry%x*}" -le 1920 ] && [ "${geometry#*x}" -le 1080 ] ||
  fail "a 16000x16000 window stays $geometry (it was $before)"
rss=$(awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$APP_PID/status")
[ "$rss" -lt 200 ] || fail "a 16000x16000 window takes $rss MiB"
echo "a 16000x16000 window: made $geometry, $rss MiB"
x_stop
rm -rf "$DIR"
echo "PASS"
