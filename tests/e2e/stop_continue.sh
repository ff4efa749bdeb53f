#!/bin/bash
# Job control in an interactive shell: kill -TSTP stops the program with the
# terminal put back (the shell's line editing and echo work while it is
# stopped); `fg` continues it with the terminal taken again and the whole
# screen drawn anew, and keys reach the program again. Twice, at the title
# and in the form, then Ctrl-C ends the run with the terminal as it was.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
RUN=$(mktemp -d)
trap 'e2e_stop; rm -rf "$RUN"' EXIT
# An interactive shell of its own (no rc files), so that it does job control.
tm -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
  "cd '$RUN' && env -i PATH=\"$PATH\" HOME='$RUN' HISTFILE=/dev/null TERM=screen COLORTERM=truecolor SDL_AUDIODRIVER=dummy PS1='shell\$ ' bash --norc --noprofile -i"
tm set-option -t "$E2E_SESSION" status off >/dev/null
wait_for 'shell$'
keys -l "stty -g > .stty-before; '$BUILD/qvxapp'"; keys Enter
wait_for "the wren pilots application generator"
shell_pid=$(tm list-panes -t "$E2E_SESSION" -F '#{pane_pid}')
pid=""
for i in $(seq 50); do pid=$(pgrep -P "$shell_pid" -x qvxapp) && break; sleep 0.1; done
[ -n "$pid" ] || fail "no qvxapp under the shell"

stop_and_check() {  # WHERE
  kill -TSTP "$pid"
  wait_for "Stopped" 5
  # The shell has the terminal in its own settings: what is typed is echoed.
  keys -l "stty -a | grep -o ' icanon\\| -icanon\\| echo \\| -echo ' | tr -d ' ' | tr '\\n' ,"; keys Enter
  wait_for "icanon,echo," 5
  keys -l "clear"; keys Enter
  for ((i = 0; i < 200; i++)); do screen | grep -q "wren pilots" || break; sleep 0.05; done
  screen | grep -q "wren pilots" && fail "$1: the screen was not cleared by the shell"
  keys -l "fg"; keys Enter
}

wait_prompt 23
stop_and_check title
wait_for "the wren pilots application generator" 5
wait_for ".. pause .." 5
# The whole title screen is back, not only what changed after the stop.
[ "$(screen | grep -c '▀\|█')" -ge 10 ] || fail "the title picture was not drawn again"
keys Space
wait_for "Handle:" 5
wait_cursor 8,17
type_keys "Ab"
stop_and_check form
wait_for "Handle: Ab" 5
screen | grep -q "Two Letter Abbreviation:" || fail "the form was not drawn again"
type_keys "c"
wait_for "Handle: Abc" 5  # keys reach the program after fg
keys C-c
# A list that a stop broke off does not go on after fg: the shell reports
# the job's exit code as fg's own.
wait_for 'shell$' 10
keys -l 'echo exit=$?; stty -g > .stty-after'; keys Enter
wait_for "exit=255" 10
for ((i = 0; i < 100; i++)); do [ -s "$RUN/.stty-after" ] && break; sleep 0.05; done
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "terminal settings not restored at the end"
echo "PASS"
