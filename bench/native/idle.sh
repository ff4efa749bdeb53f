#!/bin/bash
# idle.sh BUILD [SECONDS] [WINDOWS]
# What waiting costs, the terminal and the window side by side: both run
# the program at the same time (music playing, SDL's dummy audio driver
# unless SDL_AUDIODRIVER says otherwise) and wait at the title's pause
# prompt; each one's CPU time is taken over WINDOWS spans of SECONDS
# (default 6 of 10 s) and the median printed as a share of one core, and
# over all the spans each one's threads apart (the program's own and the
# sound thread, which renders the chip's samples). Then
# the window's memory (RSS) and threads while it waits, and the time from
# its start to its first frame shown (median of 5 starts; needs the tests'
# build, BUILD/qvxapp-test, whose --screen-text says when a frame is
# shown). A measurement, not a test: nothing here passes or fails.
set -u
BUILD=$(cd "$1" && pwd); SPAN="${2:-10}"; SPANS="${3:-6}"
DIR=$(mktemp -d)
SESSION="qvx-idle-$$"
TERM_PID=""; WIN_PID=""; XPID=""
cleanup() {
  tmux -L "$SESSION" kill-server 2>/dev/null
  [ -n "$WIN_PID" ] && kill "$WIN_PID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mkdir -p "$DIR/term" "$DIR/win"
for d in term win; do cp "$BUILD/run/zedov.RAD" "$DIR/$d/" 2>/dev/null || echo "no zedov.RAD: measuring without music" >&2; done

# The terminal: tmux, 80x25.
tmux -L "$SESSION" -f /dev/null new-session -d -s idle -x 80 -y 25 \
  "cd '$DIR/term' && COLORTERM=truecolor exec '$BUILD/qvxapp'"
for ((i = 0; i < 100; i++)); do
  TERM_PID=$(tmux -L "$SESSION" list-panes -t idle -F '#{pane_pid}' 2>/dev/null) && [ -n "$TERM_PID" ] && break
  sleep 0.05
done

# The window: a virtual X server of its own.
Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9> "$DIR/display" 2>/dev/null &
XPID=$!
for ((i = 0; i < 100; i++)); do [ -s "$DIR/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$DIR/display")"
(cd "$DIR/win" && exec "$BUILD/qvxapp" --window < /dev/null > /dev/null 2>&1) &
WIN_PID=$!
sleep 5  # the title faded in; the prompt waits, the music plays

# The process's CPU time so far in nanoseconds: every thread's (schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'; }
# Each thread's CPU time so far: "name nanoseconds" a line.
thread_ns() { for t in /proc/"$1"/task/*; do echo "$(cat "$t/comm" 2>/dev/null) $(awk '{ print $1 }' "$t/schedstat" 2>/dev/null)"; done; }
thread_shares() {  # PID NS_BEFORE_FILE SPAN_NS: "name x.xxx%" for each thread
  thread_ns "$1" | awk -v d="$3" 'NR == FNR { before[$1] += $2; next } { now[$1] += $2 }
    END { for (n in now) { printf "%s%s %.3f%%", sep, n, 100 * (now[n] - before[n]) / d; sep = ", " } }' "$2" -
}
thread_ns "$TERM_PID" > "$DIR/term.threads"; thread_ns "$WIN_PID" > "$DIR/win.threads"; all0=$(date +%s%N)
term_shares=(); win_shares=()
for ((s = 0; s < SPANS; s++)); do
  t0=$(cpu_ns "$TERM_PID"); w0=$(cpu_ns "$WIN_PID"); s0=$(date +%s%N)
  sleep "$SPAN"
  t1=$(cpu_ns "$TERM_PID"); w1=$(cpu_ns "$WIN_PID"); s1=$(date +%s%N)
  term_shares+=("$(awk -v t=$((t1 - t0)) -v d=$((s1 - s0)) 'BEGIN { printf "%.3f", 100 * t / d }')")
  win_shares+=("$(awk -v t=$((w1 - w0)) -v d=$((s1 - s0)) 'BEGIN { printf "%.3f", 100 * t / d }')")
done
all1=$(date +%s%N)
term_threads=$(thread_shares "$TERM_PID" "$DIR/term.threads" $((all1 - all0)))
win_threads=$(thread_shares "$WIN_PID" "$DIR/win.threads" $((all1 - all0)))
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "waiting at the title's prompt with music, median of $SPANS spans of ${SPAN} s:"
echo "  terminal: $(median "${term_shares[@]}")% of one core (spans: ${term_shares[*]})"
echo "  window:   $(median "${win_shares[@]}")% of one core (spans: ${win_shares[*]})"
echo "  by thread over all spans: terminal: $term_threads"
echo "                            window:   $win_threads"
echo "  window: RSS $(awk '/VmRSS/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$WIN_PID/status"), $(ls "/proc/$WIN_PID/task" | wc -l) threads"
kill "$WIN_PID"; wait "$WIN_PID" 2>/dev/null; WIN_PID=""

if [ -x "$BUILD/qvxapp-test" ]; then
  firsts=()
  for ((k = 0; k < 5; k++)); do
    rm -f "$DIR/screen.txt"
    start=${EPOCHREALTIME/./}  # microseconds, without starting a process
    (cd "$DIR/win" && exec "$BUILD/qvxapp-test" --window --screen-text "$DIR/screen.txt" < /dev/null > /dev/null 2>&1) &
    WIN_PID=$!
    # Looked for without a sleep in between (starting one would cost more
    # than the wait measured); given up after 5 s.
    while [ ! -e "$DIR/screen.txt" ] && [ $((${EPOCHREALTIME/./} - start)) -lt 5000000 ]; do :; done
    firsts+=("$(( (${EPOCHREALTIME/./} - start) / 1000 ))")
    kill "$WIN_PID"; wait "$WIN_PID" 2>/dev/null; WIN_PID=""
  done
  echo "  window: first frame $(median "${firsts[@]}") ms after the start (starts: ${firsts[*]} ms)"
else
  echo "  window: first frame not measured (no $BUILD/qvxapp-test: make test builds it)"
fi
