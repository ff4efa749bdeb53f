#!/bin/bash
# Both programs' command lines as a user meets them: --help and --version on
# standard output with exit code 0, --option=value and --option value alike,
# an unknown option or a bad value refused with the usage line on standard
# error and exit code 2, and file errors that name the system's reason.
set -u
BUILD="$1"; SRC="$2"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export XDG_STATE_HOME="$TMP"  # the audio log stays out of the user's own state folder
fail() { echo "FAIL: $*" >&2; exit 1; }
VERSION=$(sed -n 's/^project(qvxapp VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
[ -n "$VERSION" ] || fail "no version in CMakeLists.txt"

# expect CODE STDOUT-PATTERN STDERR-PATTERN COMMAND...: runs COMMAND, checks
# its exit code and that each stream matches its pattern ('' = empty).
expect() {
  code="$1"; out="$2"; err="$3"; shift 3
  "$@" >"$TMP/out" 2>"$TMP/err" </dev/null
  rc=$?
  [ "$rc" = "$code" ] || fail "$* exited $rc, not $code: $(cat "$TMP/err")"
  if [ -z "$out" ]; then [ ! -s "$TMP/out" ] || fail "$* wrote to stdout: $(cat "$TMP/out")"
  else grep -qE -- "$out" "$TMP/out" || fail "$*: stdout lacks /$out/: $(cat "$TMP/out")"; fi
  if [ -z "$err" ]; then [ ! -s "$TMP/err" ] || fail "$* wrote to stderr: $(cat "$TMP/err")"
  else grep -qE -- "$err" "$TMP/err" || fail "$*: stderr lacks /$err/: $(cat "$TMP/err")"; fi
}

Q="$BUILD/qvxapp"; R="$BUILD/radtool"; SONG="$BUILD/run/zedov.RAD"
expect 0 "^qvxapp $VERSION\$" "" "$Q" --version
expect 0 "^radtool $VERSION\$" "" "$R" --version
expect 0 "^Usage: qvxapp" "" "$Q" --help
expect 0 "--colors" "" "$Q" --help
expect 0 "render .*WAV" "" "$R" --help
expect 0 "^Usage: radtool render" "" "$R" render --help
expect 0 "--output" "" "$R" build --help
# Without a terminal qvxapp --help still answers and starts nothing.
expect 0 "^Usage: qvxapp" "" "$Q" -h

# Refusals: the reason, the usage line, exit 2.
expect 2 "" "^usage: qvxapp" "$Q" --frobnicate
expect 2 "" "--frobnicate" "$Q" --frobnicate
expect 2 "" "--colors: 16 not in" "$Q" --colors=16
expect 2 "" "^usage: radtool" "$R"
expect 2 "" "unknown command 'nope'" "$R" nope
expect 2 "" "^usage: radtool \[OPTIONS\]" "$R" --frobnicate
expect 2 "" "^usage: radtool info" "$R" info "$SONG" --frobnicate
expect 2 "" "--seconds: takes a number above 0 up to 3600, not 'abc'" "$R" render "$SONG" -o "$TMP/a.wav" --seconds=abc
expect 2 "" "--rate: takes a number from 8000 to 192000" "$R" render "$SONG" -o "$TMP/a.wav" --rate 100
expect 2 "" "--output is required" "$R" render "$SONG"
expect 2 "" "--output is required" "$R" vgm "$SONG"
expect 2 "" "--loops: takes a whole number from 1 to 100, not '1.5'" "$R" render "$SONG" -o "$TMP/a.wav" --loops 1.5
expect 2 "" "--seconds excludes --loops" "$R" render "$SONG" -o "$TMP/a.wav" --loops 2 --seconds 3

# Every number an option takes is a finite number in its range: NaN, the
# infinities and huge values are usage errors at once, never a run (a
# bound of 10 s turns a run that spins into a failure, exit 124).
for v in nan NaN -nan inf -inf infinity 1e999 1e300 0x1p99 99999999999999999999 -1; do
  expect 2 "" "--screenshot-at: SECONDS is a time from 0 to 86400, not $v\$" \
    timeout 10 "$Q" --screenshot-at "$v" "$TMP/s.png"
  expect 2 "" "--keys $v:a: a key script is SECONDS:KEYS, SECONDS from 0 to 86400" \
    timeout 10 "$Q" --screenshot-at 1 "$TMP/s.png" --keys "$v:a"
  [ ! -e "$TMP/s.png" ] || fail "--screenshot-at $v wrote a picture"
  for opt in "render --seconds:a number above 0 up to 3600" "render --rate:a number from 8000 to 192000" \
             "render --loops:a whole number from 1 to 100" "vgm --seconds:a number above 0 up to 3600" \
             "play --seconds:a number above 0 up to 86400"; do
    cmd=${opt%% *}; rest=${opt#* }; name=${rest%%:*}; range=${rest#*:}
    output=(-o "$TMP/out.$cmd"); [ "$cmd" = play ] && output=()
    expect 2 "" "^radtool $cmd: $name: takes $range, not '$v'\$" \
      timeout 10 "$R" $cmd "$SONG" "${output[@]}" "$name" "$v"
    [ ! -e "$TMP/out.$cmd" ] || fail "radtool $cmd $name $v wrote its output"
  done
done

# --option=value and --option value are the same.
expect 0 "1.00 s, 22050 Hz" "" "$R" render "$SONG" --output="$TMP/a.wav" --seconds=1 --rate=22050
expect 0 "1.00 s, 22050 Hz" "" "$R" render "$SONG" --output "$TMP/b.wav" --seconds 1 --rate 22050
cmp -s "$TMP/a.wav" "$TMP/b.wav" || fail "the two spellings rendered different files"

# File errors name the system's reason, in one wording for every command.
for cmd in info source play; do
  expect 1 "" "^radtool $cmd: cannot open $TMP/missing: No such file or directory\$" "$R" $cmd "$TMP/missing"
  expect 1 "" "^radtool $cmd: $TMP is a directory\$" "$R" $cmd "$TMP"
done
expect 1 "" "^radtool render: cannot open $TMP/missing: No such file or directory\$" "$R" render "$TMP/missing" -o "$TMP/c.wav"
expect 1 "" "^radtool vgm: cannot open $TMP/missing: No such file or directory\$" "$R" vgm "$TMP/missing" -o "$TMP/c.vgm" --seconds 1
expect 1 "" "^radtool build: cannot open $TMP/missing: No such file or directory\$" "$R" build "$TMP/missing" -o "$TMP/m.rad"
expect 1 "" "^radtool render: cannot create $TMP/none/c.wav: No such file or directory\$" "$R" render "$SONG" -o "$TMP/none/c.wav" --seconds 1
expect 1 "" "^radtool vgm: cannot create $TMP/none/c.vgm: No such file or directory\$" "$R" vgm "$SONG" -o "$TMP/none/c.vgm" --seconds 1
expect 1 "" "^radtool build: $TMP is a directory\$" "$R" build "$SRC/music/songs/zedov.radsrc" -o "$TMP"
# A picture that cannot be written: exit 1 with the reason, and what was at
# the path stays (a device node is written in place, never removed; an
# older picture is kept whole when the new one does not fit).
if mknod "$TMP/full" c 1 7 2>/dev/null && : > "$TMP/full" 2>/dev/null; then
  expect 1 "" "^qvxapp: cannot write $TMP/full: No space left on device\$" "$Q" --screenshot-at 0.5 "$TMP/full"
  [ -c "$TMP/full" ] || fail "the failed picture write removed the device node"
fi
printf 'an older picture' > "$TMP/old.png"
expect 1 "" "^qvxapp: cannot write $TMP/old.png: File too large\$" \
  bash -c 'ulimit -f 1; exec "$0" --screenshot-at 0.5 "$1"' "$Q" "$TMP/old.png"
[ "$(cat "$TMP/old.png")" = "an older picture" ] || fail "the failed picture write lost the older picture"
[ -z "$(ls -A "$TMP" | grep '^\.old')" ] || fail "a temporary picture was left behind"

echo "PASS"
