#!/bin/bash
# The whole program in a real terminal: title, form, credits and closing
# screens with their texts and colours, exit code 0, the terminal put back.
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
RUN=$(mktemp -d)
cp "$BUILD/run/zedov.RAD" "$RUN/" 2>/dev/null || true
export SDL_AUDIODRIVER=dummy
e2e_start "$RUN" "'$BUILD/qvxapp'"

wait_for "the wren pilots application generator"
# After the fade-in (64 frames, about 0.9 s) the title text is white; the
# prompt waits after it.
wait_prompt 23
screen_colour | sed -n 21p | grep -q "38;2;255;255;255" || fail "title text not white after the fade-in"
row 23 | grep -q "^.. pause .." || fail "pause prompt not on row 23"
keys Space
wait_cursor 8,17
screen | grep -q "Two Letter Abbreviation:" || fail "form labels missing"
for i in $(seq 12); do press Enter; done
wait_for "zip this up with three of your best ansis and give it to brassfang" 10
wait_prompt 24
row 24 | grep -q "^.. pause .." || fail "pause prompt not on row 24"
keys Space
wait_for "QVX application generator coded by quinbrel[QVX] veravevovozu" 10
code=$(wait_exit "$RUN" 10)
[ "$code" = 0 ] || fail "exit code $code"
row 1 | grep -q "^QVX application generator coded by quinbrel\[QVX\] veravevovozu" || fail "closing line not on row 1"
# The light-grey tag among white text.
screen_colour | sed -n 1p | grep -q "38;2;170;170;170m\?QVX" || screen_colour | sed -n 1p | grep -q "170;170;170" || fail "tag not light grey"
[ -z "$(row 2)$(row 3)" ] || fail "rows 2 and 3 not empty"
# The shell's prompt follows at column 1 of row 4.
pos=$(tm display-message -p -t "$E2E_SESSION" '#{cursor_x},#{cursor_y}')
[ "$pos" = "0,3" ] || fail "cursor at $pos after the end, not at column 1 of row 4"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "terminal settings not restored"
[ -f "$RUN/-QVX.APP" ] || fail "application file -QVX.APP missing"
rm -rf "$RUN"
echo "PASS"
