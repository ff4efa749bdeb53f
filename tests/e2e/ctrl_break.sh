#!/bin/bash
# Ctrl-C in the form acts as Ctrl-Break: "^C" at the cursor, exit code 255,
# no application file, the terminal put back.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy
RUN=$(mktemp -d)
e2e_start "$RUN" "'$BUILD/qvxapp'"
to_form
type_keys "neo"
keys C-c
code=$(wait_exit "$RUN" 10)
[ "$code" = 255 ] || fail "exit code $code after Ctrl-C"
row 18 | grep -q "^Handle: neo^C" || fail "no ^C after the typed text on row 18"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "terminal settings not restored"
ls "$RUN"/*.APP >/dev/null 2>&1 && fail "an application file was written"
rm -rf "$RUN"
echo "PASS"
