#!/usr/bin/env bash
# A real drag gesture under Xvfb: the editor tests' drag case that moves the
# X server's pointer with xdotool (press on a selection, move, release) and
# checks where the text landed.
# Usage: tests/editor_gui/xvfb_drag.sh BUILD_DIR
set -euo pipefail
BUILD=${1:?build directory}
TESTS="$BUILD/tests/editor_gui/editor_gui_tests"
WORK=$(mktemp -d)
trap 'kill "$XPID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
Xvfb -displayfd 3 -screen 0 1280x900x24 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XPID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"
QT_QPA_PLATFORM=xcb VELLUMAR_XDOTOOL_DRAG=1 ASAN_OPTIONS=detect_leaks=0 \
  "$TESTS" --gtest_filter='RealDragUnderX.*'
