#!/usr/bin/env bash
# Saves that must fail without losing anything, in the editor example under
# Xvfb, driven with xdotool:
#   1. under `ulimit -f 8` the text grows past 8 KB and Ctrl+S: a message
#      box names the file and the reason, the program still runs, the old
#      file is whole and no temporary file is left;
#   2. a file that cannot be read (write-only, opened as an ordinary user):
#      the load fails with a message, and Ctrl+S then writes nothing over it.
# A screenshot of the first message box is left in $SHOT (default
# /tmp/xvfb_save_failures.png).
# Usage: tests/editor_gui/xvfb_save_failures.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "${1:?build directory}" && pwd)
APP="$BUILD/examples/editor/editor-example"
SHOT=${SHOT:-/tmp/xvfb_save_failures.png}
WORK=$(mktemp -d)
chmod 755 "$WORK"
XPID=
APID=
cleanup() {
  [ -n "$APID" ] && kill "$APID" 2>/dev/null || true
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x900x24 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XPID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"

wait_window() {  # NAME, or "" for any window of the program
  WID=
  for _ in $(seq 100); do
    if [ -n "$1" ]; then
      WID=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    else
      WID=$(xdotool search --onlyvisible --pid "$APID" 2>/dev/null | head -1 || true)
    fi
    [ -n "$WID" ] && break
    sleep 0.1
  done
  [ -n "$WID" ] || { echo "no window \"$1\""; cat "$WORK/app.log"; exit 1; }
  sleep 0.5
  xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || true
  sleep 0.3
}

status=0

# 1. The file size limit.
mkdir "$WORK/limit"
for i in $(seq 60); do echo "<?php echo 'line $i of the old file, kept whole'; ?>"; done >"$WORK/limit/page.php"
cp "$WORK/limit/page.php" "$WORK/old.php"
(ulimit -f 8; exec env ASAN_OPTIONS=detect_leaks=0 "$APP" "$WORK/limit/page.php") >"$WORK/app.log" 2>&1 &
APID=$!
wait_window "Editor example"
# Select all, copy, and paste it three times more: about 12 KB.
xdotool key ctrl+a; sleep 0.3
xdotool key ctrl+c; sleep 0.3
xdotool key ctrl+End; sleep 0.2
for _ in 1 2 3; do xdotool key ctrl+v; sleep 0.4; done
xdotool type --delay 30 'typed at the end'
sleep 0.3
xdotool key ctrl+s
sleep 1.5
import -window root "$SHOT"
if kill -0 "$APID" 2>/dev/null; then echo "size limit: the program still runs"; else
  echo "size limit: the program ended"; status=1; fi
if cmp -s "$WORK/limit/page.php" "$WORK/old.php"; then echo "size limit: the old file is whole"; else
  echo "size limit: the old file changed"; status=1; fi
left=$(ls -A "$WORK/limit" | wc -l)
if [ "$left" = 1 ]; then echo "size limit: no temporary file"; else
  echo "size limit: $left entries in the folder"; ls -A "$WORK/limit"; status=1; fi
xdotool key Return; sleep 0.3   # close the message box
kill "$APID" 2>/dev/null || true
wait "$APID" 2>/dev/null || true
APID=

# 2. A file the user may write but not read.
mkdir "$WORK/user"
printf 'secret the editor cannot read\n' >"$WORK/user/wo.php"
chmod 200 "$WORK/user/wo.php"
RUN=(env ASAN_OPTIONS=detect_leaks=0)
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$WORK/user"
  RUN=(setpriv --reuid=65534 --regid=65534 --clear-groups "${RUN[@]}")
fi
"${RUN[@]}" "$APP" "$WORK/user/wo.php" >"$WORK/app.log" 2>&1 &
APID=$!
wait_window ""                  # the load error's message box, before the form
xdotool key Return; sleep 0.5
wait_window "Editor example"
xdotool type --delay 30 'new'
xdotool key ctrl+s
sleep 1
if [ "$(cat "$WORK/user/wo.php")" = "secret the editor cannot read" ]; then
  echo "unreadable file: nothing written over it"; else
  echo "unreadable file: overwritten"; status=1; fi
kill "$APID" 2>/dev/null || true
wait "$APID" 2>/dev/null || true
APID=

exit $status
