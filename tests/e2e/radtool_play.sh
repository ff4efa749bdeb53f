#!/bin/bash
# radtool play in a terminal: radtool (which links no audio library) runs
# radtool-play, whose status line shows the song going on and whose audio
# device (SDL's disk driver here) gets the music; a key ends it with the
# terminal put back.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
if ldd "$BUILD/radtool" | grep -qi sdl; then
  echo "FAIL: radtool links SDL" >&2
  exit 1
fi
RUN=$(mktemp -d)
e2e_start "$RUN" "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$RUN/out.raw' '$BUILD/radtool' play '$BUILD/run/zedov.RAD'"
wait_for "zedov.RAD  ord 0/" || { echo "FAIL: no status line"; screen; exit 1; }
sleep 1
tm send-keys -t "$E2E_SESSION" q
i=0
while [ ! -s "$RUN/.exit" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$RUN/.exit" 2>/dev/null)" = 0 ] || { echo "FAIL: exit code $(cat "$RUN/.exit" 2>/dev/null)" >&2; exit 1; }
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || { echo "FAIL: terminal settings not restored" >&2; exit 1; }
heard=$(tr -d '\000' < "$RUN/out.raw" | wc -c)
[ "$heard" -gt 1000 ] || { echo "FAIL: the device got silence ($heard non-zero bytes)" >&2; exit 1; }
grep -q "playing: driver disk" "$RUN/qvxapp-audio.log" || { echo "FAIL: no audio log in XDG_STATE_HOME" >&2; exit 1; }
rm -rf "$RUN"
echo "PASS"
