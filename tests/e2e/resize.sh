#!/bin/bash
# The terminal resized while the program waits at the title's prompt with the
# music playing: smaller than the screen, the notice asks for 80x25 and says
# the size now; each further resize updates it; back at 80x25 the whole title
# is drawn again, and a key still reaches the program.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy
RUN=$(mktemp -d)
e2e_start "$RUN" "'$BUILD/qvxapp'"
wait_prompt 23

for size in 70x20 79x25 80x24; do
  tm resize-window -t "$E2E_SESSION" -x "${size%x*}" -y "${size#*x}"
  wait_for "Please make this terminal at least 80x25 (now $size)" 5
done
tm resize-window -t "$E2E_SESSION" -x 80 -y 25
wait_for ".. pause .." 5
for ((i = 0; i < 100; i++)); do
  [ "$(screen | grep -c '▀\|█')" -ge 10 ] && break
  sleep 0.05
done
[ "$(screen | grep -c '▀\|█')" -ge 10 ] || fail "the title picture was not drawn again"
screen | grep -q "Please make" && fail "the notice stayed after the resize back"
keys Space
wait_for "Handle:" 5
keys C-c
code=$(wait_exit "$RUN" 10)
[ "$code" = 255 ] || fail "exit code $code after Ctrl-C"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "terminal settings not restored"
rm -rf "$RUN"
echo "PASS"
