#!/usr/bin/env bash
# Types into the editor example under Xvfb with xdotool and compares the
# saved file's bytes:
#   1. a PHP snippet with auto-indent and a smart backspace, saved with Ctrl+S;
#   2. Cyrillic letters, then Ctrl with the Cyrillic letters that a Russian
#      layout puts on the A, C, V, Z and S keys (select all, copy, paste,
#      undo, paste, save).
# Usage: tests/editor_gui/xvfb_typing.sh BUILD_DIR
set -euo pipefail
BUILD=${1:?build directory}
APP="$BUILD/examples/editor/editor-example"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

start_x() {
  Xvfb -displayfd 3 -screen 0 1280x900x24 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XPID=$!
  for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$WORK/display")"
}

run_app() {  # FILE
  ASAN_OPTIONS=detect_leaks=0 "$APP" "$1" >"$WORK/app.log" 2>&1 &
  APID=$!
  for _ in $(seq 100); do
    WID=$(xdotool search --name "Editor example" 2>/dev/null | head -1 || true)
    [ -n "$WID" ] && break
    sleep 0.1
  done
  sleep 0.5
  xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$WID" >/dev/null 2>&1 || true
  sleep 0.3
}

stop_app() {
  kill "$APID" 2>/dev/null || true
  wait "$APID" 2>/dev/null || true
}

status=0
start_x

# 1. A PHP snippet.
: >"$WORK/a.php"
run_app "$WORK/a.php"
xdotool type --delay 30 '<?php'
xdotool key Return
xdotool type --delay 30 'function f($a) {'
xdotool key Return
xdotool type --delay 30 '    return $a * 2;'
xdotool key Return BackSpace
xdotool type --delay 30 '}'
xdotool key Return
xdotool type --delay 30 'echo f(21);'
sleep 0.3
xdotool key ctrl+s
sleep 0.8
stop_app
printf '<?php\r\nfunction f($a) {\r\n    return $a * 2;\r\n}\r\necho f(21);' >"$WORK/a.expect"
if cmp -s "$WORK/a.php" "$WORK/a.expect"; then echo "PHP snippet: bytes match"; else
  echo "PHP snippet: bytes differ"; od -c "$WORK/a.php" | head; status=1; fi

# 2. Cyrillic letters and Ctrl with the letters of a Russian layout.
printf 'abc' >"$WORK/c.php"
run_app "$WORK/c.php"
xdotool key End
for k in Cyrillic_pe Cyrillic_er Cyrillic_i Cyrillic_ve Cyrillic_ie Cyrillic_te; do
  xdotool key "$k"; sleep 0.1
done
xdotool key ctrl+Cyrillic_ef; sleep 0.6    # the A key: select all
xdotool key ctrl+Cyrillic_es; sleep 0.6    # the C key: copy
xdotool key ctrl+End Return; sleep 0.6
xdotool key ctrl+Cyrillic_em; sleep 0.6    # the V key: paste
xdotool key ctrl+Cyrillic_ya; sleep 0.6    # the Z key: undo the paste
xdotool key ctrl+Cyrillic_em; sleep 0.6    # paste again: one copy only
xdotool key ctrl+Cyrillic_yeru; sleep 0.8  # the S key: save
stop_app
printf 'abc\xef\xf0\xe8\xe2\xe5\xf2\r\nabc\xef\xf0\xe8\xe2\xe5\xf2' >"$WORK/c.expect"
if cmp -s "$WORK/c.php" "$WORK/c.expect"; then echo "Cyrillic keys: bytes match"; else
  echo "Cyrillic keys: bytes differ"; od -c "$WORK/c.php" | head; status=1; fi

kill "$XPID" 2>/dev/null || true
wait "$XPID" 2>/dev/null || true
exit $status
