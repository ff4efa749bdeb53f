# Helpers for end-to-end tests of the window: a virtual X server of our own
# (Xvfb on a display number it picks itself), the program in a window there,
# synthetic keys (xdotool), pictures of what the window shows.
# Sourced by the test scripts; not a test itself.

X_PID=""
APP_PID=""

x_stop() {
  [ -n "$APP_PID" ] && kill -9 "$APP_PID" 2>/dev/null
  [ -n "$X_PID" ] && kill "$X_PID" 2>/dev/null
  wait 2>/dev/null
  APP_PID=""; X_PID=""
}

# x_start DIR: a 1920x1080 virtual screen; DISPLAY set to it.
x_start() {
  local dir="$1" i
  rm -f "$dir/.display"
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9> "$dir/.display" 2> "$dir/.xvfb.log" &
  X_PID=$!
  trap x_stop EXIT
  for ((i = 0; i < 100; i++)); do
    [ -s "$dir/.display" ] && break
    sleep 0.05
  done
  [ -s "$dir/.display" ] || { cat "$dir/.xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$dir/.display")"
  # It names its display once it listens there; it answers a moment later.
  for ((i = 0; i < 200; i++)); do
    xdotool getdisplaygeometry > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  cat "$dir/.xvfb.log" >&2; echo "FAIL: Xvfb on $DISPLAY does not answer" >&2; exit 1
}

# window_run: a fresh folder DIR for the run (REF in it for the reference
# pictures), the X server started, and the two screens every window test
# passes through as the virtual clock shows them: the title's prompt
# waiting (title) and the form waiting in its first box (form).
window_run() {
  export SDL_AUDIODRIVER=dummy
  DIR=$(mktemp -d); REF="$DIR/ref"; mkdir "$REF"
  x_start "$DIR"
  reference title 2.5
  reference form 6 "2: "
}

# app_start DIR ARGS...: qvxapp in DIR with standard input not a terminal,
# (the tests' build, qvxapp-test) every frame shown dumped to DIR/frame.png,
# the timer's state at the end in DIR/end.log, the key events logged in
# DIR/keys.log; its exit code lands in DIR/.exit. WID is the window.
app_start() {
  local dir="$1"; shift
  rm -f "$dir/.exit" "$dir/.pid"
  ( cd "$dir" || exit
    "$BUILD/qvxapp-test" --frame-dump "$dir/frame.png" --end-log "$dir/end.log" --key-log "$dir/keys.log" "$@" < /dev/null > "$dir/.out" 2>&1 &
    echo $! > "$dir/.pid"
    wait $!
    echo $? > "$dir/.exit" ) &
  local i
  for ((i = 0; i < 50; i++)); do [ -s "$dir/.pid" ] && break; sleep 0.05; done
  APP_PID=$(cat "$dir/.pid")
  # A search walks the X server's window tree, and a window that goes away
  # during the walk (SDL makes and drops a few at its start) fails that
  # search: search again until the window is there.
  WID=""
  for ((i = 0; i < 400; i++)); do
    WID=$(xdotool search --name "QVX application generator" 2>/dev/null | head -1)
    [ -n "$WID" ] && break
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window showed"
    sleep 0.05
  done
  [ -n "$WID" ] || fail "no window"
  # No window manager here: the keyboard goes to the window under the pointer.
  xdotool mousemove --window "$WID" 50 50
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
}

# app_exit DIR [SECONDS]: waits for the program to end; prints its exit code.
app_exit() {
  local dir="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 10; i++)); do
    [ -s "$dir/.exit" ] && { cat "$dir/.exit"; APP_PID=""; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}

# reference NAME SECONDS KEYS...: the picture of the same run on the virtual
# clock, and the same a cursor phase later (8 frames), as $REF/NAME.a.png
# and NAME.b.png: a steady screen shows one of the two.
reference() {
  local name="$1" at="$2"; shift 2
  local args=() k
  for k in "$@"; do args+=(--keys "$k"); done
  (cd "$REF" && "$BUILD/qvxapp" --screenshot-at "$at" "$name.a.png" "${args[@]}") || fail "reference $name"
  local later
  later=$(awk -v t="$at" 'BEGIN { printf "%.4f", t + 8 / 70 }')
  (cd "$REF" && "$BUILD/qvxapp" --screenshot-at "$later" "$name.b.png" "${args[@]}") || fail "reference $name"
}

# shows DIR NAME: the window's last frame is the reference NAME.
shows() {
  "$BUILD/pngdiff" "$REF/$1.a.png" "$DIR/frame.png" > /dev/null 2>&1 ||
    "$BUILD/pngdiff" "$REF/$1.b.png" "$DIR/frame.png" > /dev/null 2>&1
}

# wait_picture NAME [SECONDS]: waits until the window shows the reference
# (a run under the sanitizers, every frame written out, is slow: 60 s).
wait_picture() {
  local name="$1" limit="${2:-60}" i
  for ((i = 0; i < limit * 10; i++)); do
    shows "$name" && return 0
    sleep 0.1
  done
  "$BUILD/pngdiff" "$REF/$name.a.png" "$DIR/frame.png" "$DIR/$name.diff.png" >&2
  fail "the window never showed $name"
}

# wait_log TEXT [SECONDS]: waits until the key log has a line with TEXT.
wait_log() {
  local text="$1" limit="${2:-20}" i
  for ((i = 0; i < limit * 10; i++)); do
    grep -qF -- "$text" "$DIR/keys.log" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the key log never said: $text"
}

# key_mark: notes how far the key log is, before keys the next wait_taken
# waits for.
KEY_MARK=0
key_mark() { KEY_MARK=$(cat "$DIR/keys.log" 2>/dev/null | wc -l); }
# wait_taken PRESSES [SECONDS]: waits until the key log has PRESSES presses
# since the mark (Shift, Ctrl and Alt not counted), and then says the
# program waits with every key taken: it has handled them (an editor drops
# the keys typed ahead of an editing key, and a field those typed before its
# box: a key sent before that point is lost, however the screen looks).
wait_taken() {
  local n="$1" limit="${2:-60}" i
  for ((i = 0; i < limit * 10; i++)); do
    tail -n +"$((KEY_MARK + 1))" "$DIR/keys.log" 2>/dev/null | awk -v n="$n" '
      $2 == "down" && $3 !~ /^(2A|36|1D|38)$/ && !($3 == "E0" && $4 ~ /^(1D|38)$/) { presses++ }
      { last = $2 }
      END { exit !(presses >= n && last == "waits") }' && return 0
    sleep 0.1
  done
  fail "the program did not take $n key presses and wait for the next"
}
# wait_ready [SECONDS]: waits until the program waits for a key with every
# key before taken (after a prompt's key, the form's first box).
wait_ready() { key_mark; [ "$KEY_MARK" -gt 0 ] && KEY_MARK=$((KEY_MARK - 1)); wait_taken 0 "${1:-60}"; }

# The form typed a step at a time, each step waited for: the program took
# its keys and waits for the next (wait_taken), and the window shows what
# the same keys show on the virtual clock (--keys from 4.5 s on, 0.15 s
# apart, after the title's key at 2 s).
FORM_KEYS=""
# form_step NOTATION PRESSES COMMAND...: runs COMMAND (the step's key
# events: PRESSES key presses), the step being NOTATION in --keys' notation.
form_step() {
  local notation="$1" presses="$2" n at
  shift 2
  FORM_KEYS="$FORM_KEYS$notation"
  key_mark
  "$@"
  wait_taken "$presses"
  n=$(printf '%s' "$FORM_KEYS" | sed 's/<[^>]*>/k/g' | wc -c)
  at=$(awk -v n="$n" 'BEGIN { printf "%.2f", 4.5 + 0.15 * n + 1 }')
  reference step "$at" "2: " "4.5:$FORM_KEYS"
  wait_picture step
}
# step_text TEXT, step_key XDOTOOL-KEY NOTATION: a step of typed text, of one key.
step_text() { form_step "$1" "${#1}" xdotool type --delay 80 -- "$1"; }
step_key() { form_step "$2" 1 xdotool key "$1"; }
# form_text TEXT, form_key XDOTOOL-KEY: typed into the form, and taken
# (the program waits for the next key) before the next.
form_text() { key_mark; xdotool type --delay 80 -- "$1"; wait_taken "${#1}"; }
form_key() { key_mark; xdotool key "$1"; wait_taken 1; }

# type_text TEXT: one key at a time (the BIOS buffer holds 15 keys).
type_text() { xdotool type --delay 80 -- "$1"; sleep 0.2; }
# key KEYS: a key (or chord), and a wait until the program took its release
# (for a prompt's key: what it brings is waited for next).
releases() { local n; n=$(grep -c " up " "$DIR/keys.log" 2>/dev/null); echo "${n:-0}"; }
key() {
  local before i
  before=$(releases)
  xdotool key "$@"
  for ((i = 0; i < 50; i++)); do
    [ "$(releases)" -gt "$before" ] && break
    sleep 0.1
  done
  sleep 0.3
}

# On a failure the run's folder stays for a look: the last frame, the key
# log, and the threads' stacks of a program still running (where gdb is).
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${APP_PID:-}" ] && [ -n "${DIR:-}" ] && kill -0 "$APP_PID" 2>/dev/null && command -v gdb > /dev/null; then
    timeout 60 gdb -p "$APP_PID" -batch -ex "thread apply all bt" > "$DIR/stacks.txt" 2>&1 &&
      echo "the program's threads: $DIR/stacks.txt" >&2
  fi
  [ -s "${DIR:-/nonexistent}/.out" ] && cat "$DIR/.out" >&2
  [ -s "${DIR:-/nonexistent}/keys.log" ] && { echo "last key events:" >&2; tail -5 "$DIR/keys.log" >&2; }
  [ -n "${DIR:-}" ] && echo "kept: $DIR (frame.png is the last frame shown)" >&2
  trap - EXIT; x_stop
  exit 1
}
