#!/bin/bash
# radtool render as a person runs it in a terminal: a render that takes more
# than a second says how far it is on standard error, on one line that is
# cleared at the end, leaving only the result; with standard error going to
# a file, no progress is written at all.
set -u
BUILD="$1"
. "$(dirname "$0")/lib/tmux.sh"
TMP=$(mktemp -d)
cleanup() { e2e_stop; rm -rf "$TMP"; }
trap cleanup EXIT
SONG="$BUILD/run/zedov.RAD"

# Long enough to take well over a second even on a fast machine: about 3 s
# of an optimised build; a debug build with the sanitizers is some 15 times
# slower and renders less.
LENGTH=1200
grep -q '^CMAKE_BUILD_TYPE:STRING=Debug' "$BUILD/CMakeCache.txt" 2>/dev/null && LENGTH=240
e2e_start "$TMP" "'$BUILD/radtool' render '$SONG' -o long.wav --seconds $LENGTH"
trap cleanup EXIT
wait_for "s of $LENGTH s rendered" 60
code=$(wait_exit "$TMP" 300)
[ "$code" = 0 ] || fail "render exited $code"
screen | grep -q "rendered" && fail "the progress line was left on the screen"
screen | grep -qF "long.wav: $LENGTH.00 s, 49716 Hz" || fail "no result line"

"$BUILD/radtool" render "$SONG" -o "$TMP/b.wav" --seconds $LENGTH >"$TMP/out" 2>"$TMP/err"
[ -s "$TMP/err" ] && fail "progress written to a file: $(head -c 200 "$TMP/err")"
grep -qF "$LENGTH.00 s" "$TMP/out" || fail "no result line on standard output"
echo "PASS"
