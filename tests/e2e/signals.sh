#!/bin/bash
# kill -TERM, -HUP and -INT at different points: the terminal is put back
# every time and the program ends with 128 + the signal. The same for
# signals that end the process by their default action (a fault, quit, an
# unused user signal): it still dies by them, the terminal back first.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy
for case in "TERM:title:15" "HUP:form:1" "INT:credits:2" "SEGV:title:11" "QUIT:form:3" "USR1:title:10" \
    "ALRM:form:14"; do
  sig=${case%%:*}; rest=${case#*:}; where=${rest%%:*}; num=${rest#*:}
  RUN=$(mktemp -d)
  E2E_SESSION="qvx-sig-$sig-$$"
  e2e_start "$RUN" "'$BUILD/qvxapp'"
  wait_for "the wren pilots application generator"
  [ "$where" != title ] && to_form
  if [ "$where" = credits ]; then
    for i in $(seq 12); do press Enter; done
    wait_for "zip this up" 10
  fi
  pid=$(program_pid qvxapp) || fail "no process to signal"
  kill -"$sig" "$pid" || fail "no process to signal"
  code=$(wait_exit "$RUN" 10)
  [ "$code" = $((128 + num)) ] || fail "SIG$sig at $where: exit code $code"
  cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "SIG$sig at $where: terminal settings not restored"
  e2e_stop
  rm -rf "$RUN"
done
echo "PASS"
