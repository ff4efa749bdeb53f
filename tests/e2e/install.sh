#!/bin/bash
# cmake --install into a scratch prefix: the programs, radtool's live player
# (in libexec, not among the commands), the song and the man pages land
# under the usual folders, and the installed programs answer (radtool
# --version with the build's version, qvxapp --help, radtool play --help
# through the installed live player); man -l renders both pages without a
# warning; --strip installs the same programs without their debugging
# information. A plain configure of the sources is a build without tests:
# no GoogleTest looked for, no test program among its targets.
set -u
BUILD="$1"; SRC="$2"
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
VERSION=$(sed -n 's/^project(qvxapp VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")

cmake --install "$BUILD" --prefix "$PREFIX" > "$PREFIX.log" 2>&1 || { cat "$PREFIX.log" >&2; fail "cmake --install failed"; }
rm -f "$PREFIX.log"
for f in bin/qvxapp bin/radtool libexec/radtool-play share/qvxapp/zedov.RAD share/man/man1/qvxapp.1 share/man/man1/radtool.1; do
  [ -f "$PREFIX/$f" ] || fail "$f not installed"
done
[ -e "$PREFIX/bin/radtool-play" ] && fail "radtool-play installed among the commands"
# The window front-end's desktop entry, as this build has that front-end.
grep -qx "Exec=qvxapp --window" "$PREFIX/share/applications/qvxapp.desktop" 2>/dev/null || fail "no desktop entry"
"$PREFIX/bin/qvxapp" --help </dev/null | grep -q -- "--window" || fail "the installed qvxapp has no --window"
[ -x "$PREFIX/bin/qvxapp" ] && [ -x "$PREFIX/bin/radtool" ] || fail "the programs are not executable"
cmp -s "$BUILD/run/zedov.RAD" "$PREFIX/share/qvxapp/zedov.RAD" || fail "the installed song differs"

out=$("$PREFIX/bin/radtool" --version) || fail "installed radtool --version failed"
[ "$out" = "radtool $VERSION" ] || fail "radtool --version says '$out'"
out=$("$PREFIX/bin/qvxapp" --help </dev/null) || fail "installed qvxapp --help failed"
echo "$out" | grep -q "^Usage: qvxapp" || fail "qvxapp --help says: $out"
out=$("$PREFIX/bin/radtool" play --help) || fail "installed radtool play --help failed"
echo "$out" | grep -q "^Usage: radtool play" || fail "radtool play --help says: $out"
"$PREFIX/bin/radtool" info "$PREFIX/share/qvxapp/zedov.RAD" | grep -q "no problems" || fail "radtool info on the installed song"

for page in qvxapp radtool; do
  text=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/$page.1" 2>"$PREFIX/warnings") || fail "man -l $page.1 failed"
  [ ! -s "$PREFIX/warnings" ] || fail "man -l $page.1 warns: $(cat "$PREFIX/warnings")"
  echo "$text" | grep -q "qvxapp $VERSION" || fail "$page.1 does not name version $VERSION"
  echo "$text" | grep -q "EXIT STATUS" || fail "$page.1 has no EXIT STATUS"
done
# Stripped: the same programs, far smaller.
STRIPPED=$(mktemp -d)
cmake --install "$BUILD" --prefix "$STRIPPED" --strip > "$STRIPPED.log" 2>&1 || { cat "$STRIPPED.log" >&2; fail "cmake --install --strip failed"; }
rm -f "$STRIPPED.log"
for f in bin/qvxapp bin/radtool libexec/radtool-play; do
  full=$(stat -c %s "$PREFIX/$f"); small=$(stat -c %s "$STRIPPED/$f")
  [ "$small" -lt "$full" ] || fail "--strip: $f is $small bytes, unstripped $full"
  readelf -S "$STRIPPED/$f" | grep -q "\.debug_info" && fail "--strip: $f keeps its debugging information"
done
"$STRIPPED/bin/radtool" play --help | grep -q "^Usage: radtool play" || fail "the stripped radtool play --help"

# A plain configure: the programs without tests.
PLAIN=$(mktemp -d)
cmake -S "$SRC" -B "$PLAIN" > "$PLAIN/configure.log" 2>&1 || { cat "$PLAIN/configure.log" >&2; fail "a plain configure failed"; }
grep -q '^BUILD_TESTING:BOOL=OFF$' "$PLAIN/CMakeCache.txt" || fail "a plain configure builds the tests"
grep -q '^GTest_DIR' "$PLAIN/CMakeCache.txt" && fail "a plain configure looks for GoogleTest"
targets=$(cmake --build "$PLAIN" --target help)
for t in qvxapp radtool radtool-play; do echo "$targets" | grep -q "\.\.\. $t\$" || fail "a plain configure lacks $t"; done
for t in qvx_tests qvx_device_tests x_close web_audio_check; do
  echo "$targets" | grep -q "\.\.\. $t\$" && fail "a plain configure builds the test program $t"
done
echo "PASS"
