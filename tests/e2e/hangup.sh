#!/bin/bash
# The terminal goes away under a program for which it is not the controlling
# terminal, so no SIGHUP comes: the hang-up on its input still ends the run
# (exit code 129, as for SIGHUP) instead of leaving it spinning on a dead
# terminal.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy
RUN=$(mktemp -d)
e2e_start "$RUN" "setsid -w sh -c 'echo \$\$ > .pid; \"$BUILD/qvxapp\"; echo \$? > .code'"
wait_for "the wren pilots application generator"
sleep 0.5
tm kill-session -t "$E2E_SESSION"
i=0
while [ ! -s "$RUN/.code" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -s "$RUN/.code" ]; then
  pkill -KILL -P "$(cat "$RUN/.pid")" -x qvxapp
  echo "FAIL: the program did not end after its terminal hung up" >&2
  exit 1
fi
code=$(cat "$RUN/.code")
[ "$code" = 129 ] || { echo "FAIL: exit code $code after the hang-up" >&2; exit 1; }
rm -rf "$RUN"
echo "PASS"
