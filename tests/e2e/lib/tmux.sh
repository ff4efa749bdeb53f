# Helpers for end-to-end tests: the real program in a tmux session of 80x25.
# Sourced by the test scripts; not a test itself.

E2E_SESSION="qvx-e2e-$$"
E2E_SOCKET="qvx-e2e-$$"

tm() { tmux -L "$E2E_SOCKET" "$@"; }

# e2e_start DIR COMMAND: runs COMMAND in DIR inside a fresh 80x25 session; the
# exit code lands in DIR/.exit and the terminal's settings before and after
# in DIR/.stty-before and DIR/.stty-after (written before .exit, so both are
# there once .exit is). DIR is the run's state folder too (XDG_STATE_HOME),
# so the audio log stays out of the user's own.
E2E_STARTS=0
e2e_start() {
  dir="$1"; shift
  # A server of its own each time: a server just told to quit may still
  # answer on its socket for a moment, and a new session sent there dies
  # with it ("server exited unexpectedly").
  E2E_STARTS=$((E2E_STARTS + 1))
  E2E_SOCKET="qvx-e2e-$$-$E2E_STARTS"
  export XDG_STATE_HOME="$dir"
  # The pane takes 24-bit colour (tmux keeps it as sent); tests of the
  # 256-colour fallback say so on their command line.
  tm -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd '$dir' && export COLORTERM=truecolor && stty -g > .stty-before; $*; code=\$?; stty -g > .stty-after; echo \$code > .exit; sleep 600"
  tm set-option -t "$E2E_SESSION" status off >/dev/null
  trap e2e_stop EXIT
}

e2e_stop() { tm kill-server 2>/dev/null || true; }

screen() { tm capture-pane -p -t "$E2E_SESSION"; }
screen_colour() { tm capture-pane -e -p -t "$E2E_SESSION"; }

# wait_for TEXT [SECONDS]: waits until TEXT is on the screen.
wait_for() {
  text="$1"; limit="${2:-20}"; i=0
  while [ $i -lt $((limit * 10)) ]; do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1; i=$((i + 1))
  done
  echo "FAIL: timed out waiting for: $text" >&2
  screen >&2
  exit 1
}

# wait_exit DIR [SECONDS]: waits for the program to end; prints its exit code.
wait_exit() {
  dir="$1"; limit="${2:-20}"; i=0
  while [ $i -lt $((limit * 10)) ]; do
    [ -s "$dir/.exit" ] && { cat "$dir/.exit"; return 0; }
    sleep 0.1; i=$((i + 1))
  done
  echo "FAIL: the program did not end" >&2
  screen >&2
  exit 1
}

keys() { tm send-keys -t "$E2E_SESSION" "$@"; }

# What the program shows: the screen's text and the cursor's place.
state() { screen; tm display-message -p -t "$E2E_SESSION" '#{cursor_x},#{cursor_y}'; }

# wait_cursor X,Y [SECONDS]: waits until the cursor stands at column X, row
# Y (from 0): e.g. 8,17 in the form's first box once its editor takes keys.
wait_cursor() {
  local want="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(tm display-message -p -t "$E2E_SESSION" '#{cursor_x},#{cursor_y}')" = "$want" ] && return 0
    sleep 0.05
  done
  fail "timed out waiting for the cursor at $want (it is at $(tm display-message -p -t "$E2E_SESSION" '#{cursor_x},#{cursor_y}'))"
}

# wait_prompt ROW [SECONDS]: waits until the pause prompt on ROW (from 1)
# shows its word in white (24-bit or palette colour), when it waits for a key.
wait_prompt() {
  local row="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 20; i++)); do
    screen_colour | sed -n "${row}p" | grep -qE "38;(2;255;255;255|5;231)mpause" && return 0
    sleep 0.05
  done
  fail "timed out waiting for the pause prompt on row $row"
}

# press KEY...: sends a key (tmux's names, or -l TEXT) and waits until what
# the program shows changed, so the editor has taken it before the next
# one (the BIOS buffer holds 15 keys, and the editor throws away keys typed
# ahead of an editing key).
press() {
  local before i
  before=$(state)
  keys "$@"
  for ((i = 0; i < 400; i++)); do
    [ "$(state)" != "$before" ] && return 0
    sleep 0.025
  done
  fail "the program showed nothing of the key $*"
}

# type_keys TEXT: TEXT a character at a time, each taken before the next.
type_keys() {
  local text="$1" i
  for ((i = 0; i < ${#text}; i++)); do press -l -- "${text:i:1}"; done
}

# to_form: from the title's prompt into the form's first box.
to_form() {
  wait_prompt 23
  keys Space
  wait_cursor 8,17
}

# program_pid NAME: the pid of the program NAME that the session's shell
# runs (this test's own, not one of a test running beside it).
program_pid() {
  local shell_pid pid i
  shell_pid=$(tm list-panes -t "$E2E_SESSION" -F '#{pane_pid}')
  for ((i = 0; i < 100; i++)); do
    pid=$(pgrep -P "$shell_pid" -x "$1") && { echo "$pid"; return 0; }
    sleep 0.05
  done
  return 1
}

fail() { echo "FAIL: $*" >&2; screen >&2; exit 1; }

# row N: line N (1-based) of the screen.
row() { screen | sed -n "${1}p"; }
