#!/bin/bash
# terminal_only.sh BUILD SRC: a build configured with -DQVX_SDL=OFF (make
# terminal-only runs this in its scratch folder): no SDL linked, no test
# programs, no live player; --window is refused with the reason; the whole
# run in a terminal (every field left as it stands) writes -QVX.APP and ends
# with exit code 0, the terminal put back.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
for program in qvxapp radtool; do
  [ -x "$BUILD/$program" ] || fail "no $program built"
  ldd "$BUILD/$program" | grep -qi sdl && fail "$program links SDL"
done
for program in radtool-play qvx_tests qvx_device_tests; do
  [ -e "$BUILD/$program" ] && fail "$program built without SDL or tests"
done
out=$("$BUILD/qvxapp" --window < /dev/null 2>&1)
code=$?
[ "$code" = 2 ] || fail "--window: exit code $code"
echo "$out" | grep -q "built without SDL" || fail "--window says: $out"

RUN=$(mktemp -d)
cp "$BUILD/run/zedov.RAD" "$RUN/"
e2e_start "$RUN" "'$BUILD/qvxapp'"
to_form
for i in $(seq 12); do press Enter; done
wait_for "zip this up" 10
wait_prompt 24
keys Space
code=$(wait_exit "$RUN" 15)
[ "$code" = 0 ] || fail "exit code $code"
row 1 | grep -q "^QVX application generator coded by quinbrel\[QVX\] veravevovozu" || fail "no closing line"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "terminal settings not restored"
[ -f "$RUN/-QVX.APP" ] || fail "no application file -QVX.APP"
e2e_stop
echo "PASS: the terminal-only build"
