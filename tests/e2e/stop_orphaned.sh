#!/bin/bash
# kill -TSTP when no shell does job control for the program (started
# directly by tmux, as by `xterm -e` or `bash -c`): the kernel does not stop
# such a process group, so the terminal must not stay given back. After the
# signal the process runs on, the terminal is still raw (no echo, no line
# editing), the screen is whole again, and the form takes keys.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy
RUN=$(mktemp -d)
e2e_start "$RUN" "'$BUILD/qvxapp'"
wait_for "the wren pilots application generator"
pid=$(program_pid qvxapp)  # this test's own, not one of a test beside it
[ -n "$pid" ] || fail "no qvxapp"
tty=$(tm display-message -p -t "$E2E_SESSION" '#{pane_tty}')
sleep 1.2
for where in title form; do
  kill -TSTP "$pid"
  sleep 0.5
  state=$(awk '{ print $3 }' "/proc/$pid/stat")
  [ "$state" != T ] || fail "$where: the process stopped"
  settings=$(stty -a -F "$tty")
  echo "$settings" | grep -q -- "-icanon" || fail "$where: the terminal is in line mode after the signal"
  echo "$settings" | grep -q -- "-echo " || fail "$where: the terminal echoes after the signal"
  if [ "$where" = title ]; then
    wait_for ".. pause .." 5
    keys Space
    wait_for "Handle:" 5
    sleep 1.5
  fi
done
keys -l "Ab"
wait_for "Handle: Ab" 5
screen | grep -q "Two Letter Abbreviation:" || fail "the form is not whole on the screen"
keys C-c
code=$(wait_exit "$RUN" 10)
[ "$code" = 255 ] || fail "Ctrl-C: exit code $code"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "terminal settings not restored at the end"
e2e_stop
rm -rf "$RUN"
echo "PASS"
