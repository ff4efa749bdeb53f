#!/bin/bash
# The form in a real terminal: twelve answers typed with editing keys on the
# way give the expected XY-QVX.APP and exit code 0; when the application file
# cannot be created (here a directory of that name) the run ends with the
# run-time error report and its exit code, no credits, the terminal put
# back. Every other refusal (a read-only file kept, symbolic links never
# followed, faults of each kind) is the unit tests' (AppFileTest).
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
. "$SRC/tests/e2e/lib/applicant.sh"
export SDL_AUDIODRIVER=dummy

# Ins shows nothing: it is given time to be taken before the next key.
insert_key() { keys IC; sleep 0.5; }

fill_form() {
  type_keys "Zedd"; press BSpace; type_keys "x"
  row 18 | grep -q "^Handle: Zedx" || fail "Handle box does not show Zedx"
  press Enter
  type_keys "Jon Doe"; press Home; insert_key; type_keys "R"; press Enter
  type_keys "QVX"; press Enter
  type_keys "555-0100"; press Enter
  type_keys "Pit of ANSIx"; press BSpace; press Enter
  type_keys "555-0199"; press Enter
  type_keys "xy"; press Enter
  type_keys "junk"; press C-y; type_keys "zed@example.com"; press Enter
  type_keys "aa cat"; press Home; press DC; press Enter
  type_keys "Mom"; press Enter
  type_keys "n/a"; press Escape  # Esc: the answer stays empty
  type_keys "B+ (80%)"
  row 23 | grep -q "Second Grade Average: B+ (80%)" || fail "last box does not show B+ (80%)"
  press Enter
}

# --- a full run ---
RUN=$(mktemp -d)
E2E_SESSION="qvx-form-$$"
e2e_start "$RUN" "'$BUILD/qvxapp'"
to_form
fill_form
wait_for "zip this up" 10
wait_prompt 24
keys Space
code=$(wait_exit "$RUN" 15)
[ "$code" = 0 ] || fail "full run: exit code $code"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "full run: terminal settings not restored"
expected_application "$RUN/expected.APP"
[ -f "$RUN/XY-QVX.APP" ] || fail "XY-QVX.APP not written"
cmp "$RUN/expected.APP" "$RUN/XY-QVX.APP" >&2 || { od -c "$RUN/XY-QVX.APP" | head -40 >&2; fail "XY-QVX.APP differs"; }
e2e_stop
rm -rf "$RUN"

# --- the file cannot be created: access denied (DOS error 5) ---
# Every field left as it stands: the file is -QVX.APP.
RUN=$(mktemp -d)
mkdir "$RUN/-QVX.APP"
E2E_SESSION="qvx-form-refused-$$"
e2e_start "$RUN" "'$BUILD/qvxapp'"
to_form
for i in $(seq 12); do press Enter; done
code=$(wait_exit "$RUN" 15)
[ "$code" = 5 ] || fail "a directory of that name: exit code $code, not 5"
wait_for "Runtime error 005 at TextCreate -QVX.APP." 5
screen | grep -qF "zip this up" && fail "a directory of that name: the credits screen was shown"
cmp -s "$RUN/.stty-before" "$RUN/.stty-after" || fail "a directory of that name: terminal settings not restored"
e2e_stop
rm -rf "$RUN"
echo "PASS"
