#!/bin/bash
# Keys as a user's terminal sends them: a paste longer than the BIOS buffer
# arrives whole in its field; Alt+letter (Esc and the letter) is a refused
# extended key that neither ends the field nor loses its answer, while a lone
# Esc still ends it; a paste that runs past Enter behaves as fast typing
# would (the next field throws away what was typed ahead of it).
set -u
BUILD="$1"; SRC="$2"
. "$SRC/tests/e2e/lib/tmux.sh"
export SDL_AUDIODRIVER=dummy

# A paste comes in as fast as the terminal takes it: the rows are read once
# the program has had a moment with all of it.
paste() { tm set-buffer -- "$1"; tm paste-buffer -t "$E2E_SESSION"; sleep 0.5; }

RUN=$(mktemp -d)
trap 'e2e_stop; rm -rf "$RUN"' EXIT
e2e_start "$RUN" "'$BUILD/qvxapp'"
to_form

# 25 characters at once: the box's whole length, ten more than the buffer holds.
paste "The Quick Brown Fox Jumps"
row 18 | grep -q "^Handle: The Quick Brown Fox Jumps" || fail "the pasted handle is cut short: $(row 18)"
press Enter

# Alt+b between typed letters: refused, the field goes on.
# Alt+b shows nothing: it is given time to be taken before the next key.
type_keys "ab"
keys M-b; sleep 0.5
type_keys "c"
row 19 | grep -q "^Real Name: abc" || fail "Alt+b ended the field or lost its text: $(row 19)"
press Enter

# A paste past Enter: the rest (more than the buffer holds) was typed ahead
# of the next field and is dropped by it.
paste "QVX
this text was typed ahead of the phone box"
row 20 | grep -q "^Affiliations: QVX  *What pets" || fail "affiliations: $(row 20)"
row 21 | grep -q "^Phone Number:  *Moms Name:" || fail "the phone box took keys typed ahead of it: $(row 21)"
type_keys "555"
row 21 | grep -q "^Phone Number: 555" || fail "phone box: $(row 21)"
press Enter
# A lone Esc ends a field with its answer as it was (empty here).
type_keys "lost"
press Escape
for i in 1 2 3 4 5 6 7; do press Enter; done
wait_for "zip this up" 10
wait_prompt 24
keys Space
code=$(wait_exit "$RUN" 15)
[ "$code" = 0 ] || fail "exit code $code"
app="$RUN/-QVX.APP"
[ -f "$app" ] || fail "no application file: $(ls "$RUN")"
for line in "handel/alias  :  The Quick Brown Fox Jumps" "real.name  :  abc" "affiliations  :  QVX" \
            "phone number  :  555" "board name  :  "; do
  tr -d '\r' < "$app" | grep -qxF -- "$line" || fail "the file lacks the line '$line': $(cat "$app")"
done
echo "PASS"
