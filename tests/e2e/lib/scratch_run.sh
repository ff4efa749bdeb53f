#!/bin/sh
# scratch_run.sh FOLDER COMMAND...: runs one end-to-end or page test with
# FOLDER (under the build tree) as its whole world: temporary files (TMPDIR,
# so mktemp -d, tmux's sockets and chromium's temporary folders), HOME and
# the XDG folders (the audio log, chromium's and Mesa's caches) are all in
# there, so the test touches nothing of the user's and nothing of a test
# running beside it. The folder is removed when the test passes, and kept
# and named when it fails: that verdict is the last line.
set -u
dir="$1"; shift
rm -rf "$dir"
mkdir -p "$dir/tmp" "$dir/home/.config" "$dir/home/.cache" "$dir/home/.local/state" "$dir/home/.local/share" \
  "$dir/runtime" || exit 1
chmod 700 "$dir/runtime"
# A Unix socket's path has room for 107 bytes, and chromium makes one 45
# bytes down in its temporary folder: below a deep build folder the
# temporary files go to a short folder in /tmp instead, removed and kept
# with the rest.
tmp="$dir/tmp"
if [ ${#tmp} -gt 60 ]; then
  tmp=$(mktemp -d /tmp/qvx-test.XXXXXX) || exit 1
  rmdir "$dir/tmp" && ln -s "$tmp" "$dir/tmp"
fi
export QVX_TEST_SCRATCH="$dir" TMPDIR="$tmp" TMUX_TMPDIR="$tmp" HOME="$dir/home" \
  XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" XDG_STATE_HOME="$dir/home/.local/state" \
  XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/runtime" PYTHONDONTWRITEBYTECODE=1
# Nothing of the desktop the tests were started from: each window test
# starts its own X server.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
"$@"
code=$?
if [ "$code" = 0 ]; then
  chmod -R u+w "$dir" "$tmp" 2>/dev/null
  rm -rf "$tmp" "$dir"
else
  [ "$tmp" = "$dir/tmp" ] || dir="$dir (temporary files: $tmp)"
  echo "FAIL: exit code $code; the test's files are kept in $dir"
fi
exit "$code"
