#!/bin/bash
# Colour where 24-bit colour is missing: with COLORTERM unset and a TERM
# whose terminfo entry has 256 colours the title is drawn in palette codes
# (white text as code 231, no 24-bit sequence at all); --colors=256 asks for
# them anywhere, --colors=24bit for 24-bit colour against the terminfo entry.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy

# run_title NAME ENV... -- ARGS...: the title screen after its fade-in, as
# the pane's colours, in $RUN/NAME.txt.
run_title() {
  local name="$1"; shift
  local envs=() args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  RUN=$(mktemp -d)
  E2E_SESSION="qvx-colours-$name-$$"
  e2e_start "$RUN" "env -u COLORTERM ${envs[*]} '$BUILD/qvxapp' ${args[*]:-} $*"
  wait_prompt 23  # after the fade-in
  screen_colour > "$OUT/$name.txt"
  keys C-c
  wait_exit "$RUN" 10 > /dev/null
  cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "$name: terminal settings not restored"
  e2e_stop
  rm -rf "$RUN"
}
OUT=$(mktemp -d)
trap 'e2e_stop; rm -rf "$OUT"' EXIT

run_title detected TERM=xterm-256color --
run_title forced COLORTERM=truecolor TERM=xterm-256color -- --colors=256
run_title rgb TERM=xterm-256color -- --colors=24bit
for name in detected forced; do
  grep -q "38;5;231" "$OUT/$name.txt" || fail "$name: the white title text is not palette code 231"
  grep -q "38;2;" "$OUT/$name.txt" && fail "$name: 24-bit colour sent to a 256-colour terminal"
done
sed -n 21p "$OUT/rgb.txt" | grep -q "38;2;255;255;255" || fail "--colors=24bit: the title text is not 24-bit white"
echo "PASS"
