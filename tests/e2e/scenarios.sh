#!/usr/bin/env bash
# End-to-end scenarios: the real program on an X server of its own (Xvfb)
# with a window manager (openbox), driven by xdotool as a person would; each
# scenario checks the files the program reads and writes and leaves a
# screenshot in OUTDIR.
#
#   tests/e2e/scenarios.sh PROGRAM OUTDIR [SCENARIO...]
#
# PROGRAM is the built program; it runs from a folder of the scenario's own
# (a link to it beside copies of its data folders), so its settings file is
# that folder's. Scenarios: first-start, line-ends, second-start, save-as,
# edit-commands, find-bar, completion, history, fifteen-tabs, quit-three,
# bad-start, kill-during-save, open-from-desktop (the last installs the build
# PROGRAM belongs to into a prefix of its own), then those of the files
# scenarios-*.sh beside this one; all by default. Scenarios of one group
# (edit-commands, find-bar and completion; history and fifteen-tabs) go on
# in one running program when they run one after the other. Exit
# status 0 when every check held. VELLUMAR_E2E_SECOND_START_MS sets how long
# a second start may take (1000 ms by default). VELLUMAR_E2E_LANES=2 runs
# all scenarios in two lanes side by side (when none are named).
set -uo pipefail

program=$(readlink -f "$1")
out=$2
shift 2
scenarios=("$@")
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d /tmp/vellumar-e2e-XXXXXX)
failures=0
started=()

cleanup() {
  local p
  for p in "${started[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

say() { echo "e2e: $*"; }
# within SECONDS COMMAND...: runs the command every 50 ms until it succeeds
# or SECONDS have passed, by the clock, however long each run of it takes
# on a loaded machine; answers whether it succeeded. Every wait of a
# scenario goes through it: a wait counted in tries stretches without
# bound as a busy machine slows each try.
within() {
  local end=$(( ${EPOCHREALTIME//[!0-9]/} + $1 * 1000000 ))
  shift
  while :; do
    "$@" && return 0
    (( ${EPOCHREALTIME//[!0-9]/} < end )) || return 1
    sleep 0.05
  done
}
# not COMMAND...: succeeds when the command fails.
not() { ! "$@"; }
fail() {
  echo "e2e: FAIL: $*"
  failures=$((failures + 1))
}
# check WHAT EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then say "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}
shot() { import -window root "$out/$1.png" && say "screenshot $out/$1.png"; }
bytes() { od -An -c "$1" | tr -s ' ' | tr -d '\n'; }

# --- the display and the window manager ------------------------------------
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
within 10 test -s "$work/display" || { echo "e2e: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
# Ready once it answers for the desktops it manages; one that could not
# reach the new server (seen when two lanes start their servers at once) is
# started again.
wm_ready() {
  xdotool get_desktop >/dev/null 2>&1 && return 0
  if ! kill -0 "$wm" 2>/dev/null; then
    openbox >>"$work/openbox.log" 2>&1 &
    wm=$!
  fi
  return 1
}
within 10 wm_ready

# --- the program's folder and the user's ------------------------------------
prog="$work/prog"
mkdir -p "$prog" "$work/home" "$work/rt"
chmod 700 "$work/rt"
ln "$program" "$prog/vellumar" 2>/dev/null || cp "$program" "$prog/vellumar"
for folder in Patterns Templates Syntax Help icons; do
  [ -d "$(dirname "$program")/$folder" ] && cp -r "$(dirname "$program")/$folder" "$prog/"
done
# A program takes its modules (the web engine's pane, printing) only from
# beside itself outside its build folder: they go with it.
for module in "$(dirname "$(dirname "$program")")"/platform/gui/*/libvellumar-*.so; do
  [ -f "$module" ] || continue
  ln "$module" "$prog/" 2>/dev/null || cp "$module" "$prog/"
done
# The address sanitizer's fill of each new block (the first 4 KiB with one
# byte, to make reads of what was never written show) costs a sanitizer
# build's start 0.4 s here; leaks are the unit tests' to find.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/rt" QT_QPA_PLATFORM=xcb \
       ASAN_OPTIONS=detect_leaks=0:max_malloc_fill_size=0
unset XDG_CONFIG_HOME XDG_DATA_HOME VELLUMAR_REGISTRY
ini="$prog/vellumar.ini"
# How long a second start may take: a second, for the release build; the
# sanitizer build starts slower (its test entry sets more).
second_start_ms=${VELLUMAR_E2E_SECOND_START_MS:-1000}

# start DIR ARGS...: starts the program in DIR; its id in $pid.
start() {
  local dir=$1
  shift
  started_at=$(date +%s%N)
  (cd "$dir" && exec "$prog/vellumar" "$@") >>"$work/program.log" 2>&1 &
  pid=$!
  started+=("$pid")
}
# Milliseconds since $1 (a time from date +%s%N).
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
# The main window's id in $win, once it shows.
# Looked for every 50 ms for up to 60 s (xdotool's own --sync looks every
# half second).
main_window_shown() {
  win=$(xdotool search --onlyvisible --name '^Vellumar 2007$' 2>/dev/null | head -n 1)
  [ -n "$win" ]
}
wait_window() {
  win=""
  within 60 main_window_shown || { fail "no main window"; tail -n 20 "$work/program.log"; return 1; }
  say "the main window shows $(ms_since "${started_at:-0}") ms after the start"
  xdotool windowactivate --sync "$win" 2>/dev/null
  sleep 0.3
}
# Waits up to $2 seconds (default 20) for process $1 to end; its status in $status.
ended() { ! kill -0 "$1" 2>/dev/null; }
wait_end() {
  if within "${2:-20}" ended "$1"; then
    { wait "$1"; } 2>/dev/null
    status=$?
    return 0
  fi
  status=timeout
  return 1
}
# Closes the main window as a person does (Alt+F4 through the window manager)
# and waits for the program to end.
close_program() {
  local closing
  closing=$(date +%s%N)
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 2>/dev/null
  wait_end "$pid" 20
  check "the program ends after its window closes ($(ms_since "$closing") ms)" 0 "$status"
  # One left running would stand in for the next scenario's window.
  [ "$status" == timeout ] && { kill -9 "$pid" 2>/dev/null; wait_end "$pid" 5; }
}
# Waits up to 60 s for the output of the command $2... to be $1 (a file
# written by the program, say); prints the last output.
output_is() {
  got=$("${@:2}" 2>/dev/null)
  [ "$got" == "$1" ]
}
wait_for() {
  local got
  within 60 output_is "$@"
  printf '%s' "$got"
}
# For each X given, "yes" when the image of the tab whose caption stands at
# X shows the red pen of a modified document, else "no" (one image of the
# window for all).
tab_pens() {
  import -window "$win" "$work/tab.png"
  local x red said=()
  for x in "$@"; do
    red=$(convert "$work/tab.png" -crop "14x17+$((x - 23))+99" txt:- | grep -ciE '#[C-F][0-9A-F][0-5][0-9A-F]')
    [ "$red" -gt 3 ] && said+=(yes) || said+=(no)
  done
  echo "${said[*]}"
}
# The value of KEY in [SECTION] of the settings file.
ini_value() {
  awk -v s="[$1]" -v k="$2" '
    { sub(/\r$/, "") }
    /^\[/ { in_s = ($0 == s); next }
    in_s && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$ini"
}

# The ids of the windows shown now, one a line.
shown_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
# Waits up to 30 s for a window that is not among $1 (what shown_windows
# printed before) to show: a menu, a list, a hint; then lets it paint.
new_window_shown() { [ -n "$(comm -13 <(printf '%s\n' "$1") <(shown_windows))" ]; }
wait_new_window() {
  within 30 new_window_shown "$1" && { sleep 0.1; return 0; }
  fail "${2:-a window} did not show"
  return 1
}
# Waits up to 30 s for the windows that are not among $1 (what shown_windows
# printed before) to go: a menu closed, a dialog gone.
wait_windows_gone() {
  within 30 not new_window_shown "$1" && return 0
  fail "${2:-a window} did not go"
  return 1
}
# Waits up to 30 s for the main window to be active again.
wait_main_active() {
  within 30 output_is "$win" xdotool getactivewindow && return 0
  fail "the main window is not active again"
  return 1
}
# Clicks at X Y in the main window and waits for the menu it opens.
open_menu() {
  local before
  before=$(shown_windows)
  xdotool mousemove --window "$win" "$1" "$2" click 1
  wait_new_window "$before" "the menu at $1,$2"
}

# --- scenarios sharing one start ----------------------------------------------
# The scenarios of a group go on in one running program when they run one
# after the other: the first of them starts it (group_start), and it is
# closed before a scenario of no group or of another runs, or at the end
# (group_end). Checks of the settings file the program writes on closing
# wait in group_after_close until then.
declare -A group_of=([edit-commands]=edit [find-bar]=edit [completion]=edit
                     [history]=fifteen [fifteen-tabs]=fifteen)
group=""
group_pid=""
group_after_close=()

# group_start GROUP DIR FILE...: the group's program, started in DIR on the
# files unless it runs already; its window in $win, its id in $pid.
group_start() {
  local name=$1 dir=$2
  shift 2
  if [ "$group" == "$name" ] && kill -0 "$group_pid" 2>/dev/null; then
    pid=$group_pid
    xdotool windowactivate --sync "$win" 2>/dev/null
    return 0
  fi
  group_end
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$dir" "$@"
  group=$name
  group_pid=$pid
  wait_window
}

# Closes the running group's program, then runs the checks left for then.
group_end() {
  [ -n "$group" ] || return 0
  pid=$group_pid
  group=""
  group_pid=""
  kill -0 "$pid" 2>/dev/null && close_program
  local c
  for c in "${group_after_close[@]}"; do eval "$c"; done
  group_after_close=()
}

# --- scenarios --------------------------------------------------------------
first-start() {
  say "First start with no INI"
  rm -f "$ini"
  start "$work"
  wait_window || return
  eval "$(xdotool getwindowgeometry --shell "$win")"
  check "the window's size at the first start" "700x500" "${WIDTH}x${HEIGHT}"
  # The web engine is loaded with the first page shown, not before.
  check "web engine libraries mapped before any page" 0 "$(grep -c 'libQt6WebEngine\|libvellumar-web' "/proc/$pid/maps")"
  # So is Qt's print support, with the first look at the printers.
  check "print support libraries mapped before any printing" 0 "$(grep -c 'libQt6PrintSupport\|libvellumar-print' "/proc/$pid/maps")"
  shot first-start
  close_program
  [ -f "$ini" ] && say "ok: the settings file is written on closing" || fail "no settings file after closing"
  check "the width kept in the settings" 700 "$(ini_value Form Width)"
  check "the height kept in the settings" 500 "$(ini_value Form Height)"
}

line-ends() {
  say "Files given on the command line in CR, LF and CRLF, edited and saved"
  local docs="$work/docs"
  mkdir -p "$docs"
  printf 'one\ntwo\n' >"$docs/lf.php"
  printf 'one\r\ntwo\r\n' >"$docs/crlf.php"
  printf 'one\rtwo\r' >"$docs/cr.php"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" lf.php crlf.php cr.php
  wait_window || return
  shot line-ends-opened
  # Each tab clicked (on its caption: the tabs stand in the order given, at
  # these places in the window) and a word typed at the document's start:
  # every modified document's tab shows the pen, whichever is current.
  local name x tab
  for tab in lf:42 crlf:99 cr:157; do
    name=${tab%%:*}
    x=${tab##*:}
    xdotool mousemove --window "$win" "$x" 106 click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 "X$name "
  done
  check "the modified tabs' images show the pen (lf crlf cr)" "yes yes yes" "$(wait_for "yes yes yes" tab_pens 42 99 157)"
  shot line-ends-typed
  # Each saved in turn; its tab's image is clean again, the others' not yet.
  local expected=("no yes yes" "no no yes" "no no no")
  local i=0
  for tab in lf:42 crlf:99 cr:157; do
    x=${tab##*:}
    xdotool mousemove --window "$win" "$x" 106 click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+s
    check "the tabs' images after saving ${tab%%:*}" "${expected[$i]}" "$(wait_for "${expected[$i]}" tab_pens 42 99 157)"
    i=$((i + 1))
  done
  xdotool mousemove --window "$win" 400 300
  sleep 0.2
  shot line-ends-saved
  close_program
  check "the LF file's bytes" "$(printf 'Xlf one\ntwo\n' | od -An -c | tr -s ' ' | tr -d '\n')" "$(bytes "$docs/lf.php")"
  check "the CRLF file's bytes" "$(printf 'Xcrlf one\r\ntwo\r\n' | od -An -c | tr -s ' ' | tr -d '\n')" "$(bytes "$docs/crlf.php")"
  check "the CR file's bytes" "$(printf 'Xcr one\rtwo\r' | od -An -c | tr -s ' ' | tr -d '\n')" "$(bytes "$docs/cr.php")"
}

second-start() {
  say "A second start from another folder with a relative path and a path with a blank"
  local there="$work/another folder"
  mkdir -p "$there/sub"
  printf '<?php\n' >"$there/sub/rel.php"
  printf '<p>\n' >"$work/with blank.html"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$work"
  local first=$pid
  wait_window || return
  local t0 t1
  t0=$(date +%s%N)
  start "$there" sub/rel.php "$work/with blank.html"
  wait_end "$pid" 5
  t1=$(date +%s%N)
  check "the second start ends at once with status 0" 0 "$status"
  local ms=$(( (t1 - t0) / 1000000 ))
  say "the second start took $ms ms"
  [ "$ms" -le "$second_start_ms" ] || fail "the second start took $ms ms (more than $second_start_ms ms)"
  sleep 0.5
  shot second-start
  pid=$first
  close_program
  check "documents open in the first window" 2 "$(ini_value AutoOpen Count)"
  local listed
  listed=$(awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$ini")
  case "$listed" in *"$there/sub/rel.php,"*) say "ok: the relative path opened" ;; *) fail "rel.php not open: $listed" ;; esac
  case "$listed" in *"$work/with blank.html,"*) say "ok: the path with a blank opened" ;; *) fail "with blank.html not open: $listed" ;; esac
}

bad-start() {
  local said="" clean
  say "A start with a corrupt INI, an unreadable data folder and no \"Patterns\" folder"
  printf '[Form]\r\nWidth=abc\r\nHeight=\r\nLeft=99999999999999999999\r\n[Options\r\nRightEdge=-5\r\nNewDocument=0\r\n\377\376\001 not a line of an INI file\r\n[Options]\r\nMaxUndo=x\r\nNewDocument=0\r\n' >"$ini"
  mv "$prog/Patterns" "$work/Patterns.away"
  # A "Templates" the program cannot list (a file in its place: the tests
  # may run as root, whom no mode keeps out).
  mv "$prog/Templates" "$work/Templates.away"
  printf 'not a folder' >"$prog/Templates"
  start "$work"
  if wait_window; then
    eval "$(xdotool getwindowgeometry --shell "$win")"
    check "the window's size when the settings cannot be read" "700x500" "${WIDTH}x${HEIGHT}"
    # The messages panel above the status bar says what was not read (the
    # strip there compared with a clean start's below).
    shot bad-start
    import -window "$win" "$work/bad.png"
    said=$(convert "$work/bad.png" -crop "400x70+250+$((HEIGHT - 95))" +repage rgb:- | md5sum)
    close_program
  fi
  rm -f "$prog/Templates"
  mv "$work/Templates.away" "$prog/Templates"
  mv "$work/Patterns.away" "$prog/Patterns"
  check "the window's width written on closing" 700 "$(ini_value Form Width)"
  # A clean start says nothing.
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$work"
  if wait_window; then
    shot clean-start
    import -window "$win" "$work/clean.png"
    clean=$(convert "$work/clean.png" -crop "400x70+250+$((HEIGHT - 95))" +repage rgb:- | md5sum)
    [ -n "$said" ] && [ "$said" != "$clean" ] && say "ok: the start said what it could not read" ||
      fail "the start with a damaged set-up looks like a clean one"
    close_program
  fi
}

kill-during-save() {
  say "The program killed in the middle of a save"
  local docs="$work/big"
  mkdir -p "$docs"
  yes 'echo "a line of a large script that takes a while to save";' | head -c 30000000 >"$docs/big.php"
  local old new
  old=$(md5sum <"$docs/big.php")
  new=$( (printf 'X'; cat "$docs/big.php") | md5sum)
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" big.php
  wait_window || return
  xdotool key --clearmodifiers ctrl+Home
  xdotool type "X"
  saving_in "$docs" && { fail "the program holds a file in the folder before the save"; return; }
  # While it saves, the program's syncs wait three seconds each: the new
  # contents, written and not yet made the file's, stay so long enough to
  # be caught on any machine, however the program writes them.
  strace -qq -f -p "$pid" -o /dev/null -e trace=fsync,fdatasync,sync_file_range \
    -e inject=fsync,fdatasync,sync_file_range:delay_enter=3000000 &
  local tracer=$!
  started+=("$tracer")
  if ! within 10 traced "$pid"; then
    fail "the program's syncs cannot be held back (strace)"
    kill -9 "$pid"
    wait_end "$pid" 10
    return
  fi
  local before seen=no
  before=$(stat -c '%i %s %y' "$docs/big.php")
  xdotool key --clearmodifiers ctrl+s
  # Killed at the first look that finds the save under way (up to a minute
  # for the key to be taken and the save to start).
  within 60 save_started "$docs" "$before"
  kill -9 "$pid"
  { wait "$tracer"; } 2>/dev/null
  check "the save was under way when the program was killed" yes "$seen"
  wait_end "$pid" 10
  local now
  now=$(md5sum <"$docs/big.php")
  if [ "$now" == "$old" ]; then
    say "ok: the file holds its old bytes"
  elif [ "$now" == "$new" ]; then
    say "ok: the file holds the new bytes"
  else
    fail "the file is neither the old nor the new bytes ($(stat -c %s "$docs/big.php") bytes)"
  fi
  check "nothing but the file is left in its folder" "big.php" "$(ls -A "$docs")"
  rm -f "$docs"/.big.php.*
}
# Whether the program ($pid) is writing in DIR: it has a file there open
# (one without a name, as a new file is until it is complete, or any
# other), or a file other than the document stands there.
saving_in() {
  ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "-> $1/" && return 0
  [ "$(ls -A "$1")" != big.php ]
}
# Whether the save in DIR has started (seen=yes) or, unseen, ended (the
# document no longer what stat said before, $2).
save_started() {
  if saving_in "$1"; then
    seen=yes
  elif [ "$(stat -c '%i %s %y' "$1/big.php")" != "$2" ]; then
    seen="no: the save was over before a look found it"
  else
    return 1
  fi
}
# Whether a process is being traced.
traced() { awk '/^TracerPid:/ { exit $2 == 0 }' "/proc/$1/status" 2>/dev/null; }

# Waits up to 30 s for a window other than the main one to be active (a
# question box); its id in $box.
other_window_active() {
  box=$(xdotool getactivewindow 2>/dev/null)
  [ -n "$box" ] && [ "$box" != "$win" ]
}
wait_box() {
  box=""
  within 30 other_window_active && return 0
  box=""
  return 1
}

# The name of the active window, once it is not the main window (up to 30 s).
active_name() {
  local box
  within 30 other_window_active && xdotool getwindowname "$box"
}
# In the open save dialog: the filter after "Все форматы" (PHP) chosen,
# then the name typed and confirmed (a second Enter when the first only
# closed the name box's completion list).
save_as_php() {
  sleep 0.3
  xdotool key --clearmodifiers Tab Home Down shift+Tab ctrl+a
  xdotool type --delay 10 "$1"
  sleep 0.5
  xdotool key --clearmodifiers Return
  # Up to three seconds for the dialog to go.
  within 3 not output_is "Сохранить как" xdotool getactivewindow getwindowname && return 0
  xdotool key --clearmodifiers Return
  sleep 0.2
}

save-as() {
  say "Save As \"a\" with the PHP filter: a.php, and the question over an existing file"
  local docs="$work/saveas"
  mkdir -p "$docs"
  printf 'old' >"$docs/a.php"
  printf '[Options]\r\nNewDocument=1\r\n' >"$ini"
  start "$docs"
  wait_window || return
  xdotool type "hello"
  xdotool key --clearmodifiers ctrl+shift+s
  check "the save dialog" "Сохранить как" "$(active_name)"
  save_as_php "$docs/b"
  check "a new name saved with the filter's extension" hello "$(wait_for hello cat "$docs/b.php")"
  xdotool key --clearmodifiers ctrl+shift+s
  check "the save dialog again" "Сохранить как" "$(active_name)"
  save_as_php "$docs/a"
  check "the question over an existing file" "Vellumar 2007" "$(wait_for "Vellumar 2007" active_name)"
  shot save-as-overwrite
  # "Нет": the dialog stays and the file keeps its bytes.
  xdotool key --clearmodifiers Tab space
  check "No keeps the save dialog" "Сохранить как" "$(wait_for "Сохранить как" active_name)"
  check "No keeps the existing file" old "$(cat "$docs/a.php")"
  xdotool key --clearmodifiers Return
  check "asked again" "Vellumar 2007" "$(wait_for "Vellumar 2007" active_name)"
  xdotool key --clearmodifiers Return
  check "Yes replaces the file" hello "$(wait_for hello cat "$docs/a.php")"
  shot save-as-saved
  close_program
  check "the files of the folder" "a.php b.php" "$(cd "$docs" && echo *)"
}

# The bytes of a file as UTF-8 from the code page the program writes.
cp1251() { iconv -f CP1251 -t UTF-8 "$1"; }

# The documents of the editing scenarios, in one program: e.txt, k.txt,
# f.txt and c.php, their tabs' captions at X 37, 89, 141 and 193.
edit_docs="$work/edit"
edit_start() {
  if [ "$group" != edit ]; then
    mkdir -p "$edit_docs"
    printf 'привет мир\nПРИВЕТ\nx3\nx4\nx5\nx6\n' | iconv -f UTF-8 -t CP1251 >"$edit_docs/e.txt"
    printf 'привет\n' | iconv -f UTF-8 -t KOI8-R >"$edit_docs/k.txt"
    printf 'one two one two one\n' >"$edit_docs/f.txt"
    printf '<?php\n' >"$edit_docs/c.php"
  fi
  group_start edit "$edit_docs" e.txt k.txt f.txt c.php
}
# Makes the document whose tab's caption stands at X $1 current.
edit_tab() {
  xdotool mousemove --window "$win" "$1" 106 click 1
  sleep 0.3
}

edit-commands() {
  say "Ctrl+G, a bookmark, Ctrl+U/Ctrl+L on Cyrillic, Ctrl+D, Ctrl+T; KOI8 => WIN and one Ctrl+Z"
  local docs="$edit_docs"
  edit_start || return
  local koi
  koi=$(md5sum "$docs/k.txt")
  # k.txt made current: "Файл", "Кодировка", its third item "KOI8 => WIN"
  # (each clicked where it shows once its menu is there).
  edit_tab 89
  local menus
  menus=$(shown_windows)
  open_menu 18 9
  open_menu 60 182
  xdotool mousemove --window "$win" 259 227
  sleep 0.3
  shot edit-koi8-menu
  xdotool click 1
  wait_windows_gone "$menus" "the menu"
  xdotool key --clearmodifiers ctrl+s
  check "KOI8 => WIN" "привет" "$(wait_for привет cp1251 "$docs/k.txt")"
  xdotool key --clearmodifiers ctrl+z ctrl+s
  check "one Ctrl+Z gives the KOI8 bytes back" "$koi" "$(wait_for "$koi" md5sum "$docs/k.txt")"
  # e.txt: Ctrl+G to line 4, bookmark 1 there, back from the start.
  edit_tab 37
  xdotool key --clearmodifiers ctrl+g
  active_name >/dev/null
  sleep 0.2
  xdotool type 4
  xdotool key --clearmodifiers Return
  wait_main_active
  xdotool key --clearmodifiers ctrl+shift+1 ctrl+Home ctrl+1
  xdotool type B
  # Upper case on line 1, lower case on line 2.
  xdotool key --clearmodifiers ctrl+Home shift+End ctrl+u Down Home shift+End ctrl+l
  # The date and the time on a line of their own at the end.
  xdotool key --clearmodifiers ctrl+End ctrl+d space ctrl+t
  xdotool mousemove --window "$win" 600 400
  sleep 0.3
  shot edit-commands
  xdotool key --clearmodifiers ctrl+s
  local text
  wait_for 7 grep -c "" "$docs/e.txt" >/dev/null
  text=$(cp1251 "$docs/e.txt")
  check "Ctrl+U, Ctrl+L and the bookmark's line" "ПРИВЕТ МИР|привет|x3|Bx4|x5|x6" "$(echo "$text" | head -n 6 | paste -sd '|')"
  local stamp
  stamp=$(echo "$text" | sed -n 7p)
  case "$stamp" in
    *"$(date +%Y)"*:*:*) say "ok: the date and the time inserted ($stamp)" ;;
    *) fail "no date and time on line 7: [$stamp]" ;;
  esac
}

# Types $2 into the find bar's box at X $1 (its text selected when the box
# opens) and takes it with Enter.
bar_text() {
  xdotool mousemove --window "$win" "$1" 82 click 1
  sleep 0.4
  xdotool type --delay 20 "$2"
  xdotool key --clearmodifiers Return
  sleep 0.2
}

find-bar() {
  say "The find bar: forward, back, not found, replace all"
  local docs="$edit_docs"
  edit_start || return
  edit_tab 141
  # The find text (a box of the bar takes its text with Enter or Tab; a
  # click elsewhere drops what was typed), then from the start: forward
  # twice, back twice (the first back press takes the match that ends at
  # the caret, the one just found; the second the first "two"), typed over.
  bar_text 136 two
  xdotool mousemove --window "$win" 500 200 click 1
  xdotool key --clearmodifiers ctrl+Home
  xdotool mousemove --window "$win" 220 82 click 1
  sleep 0.3
  xdotool click 1
  sleep 0.3
  shot find-bar-forward
  xdotool mousemove --window "$win" 54 82 click 1
  sleep 0.3
  xdotool click 1
  sleep 0.3
  xdotool type X
  sleep 0.2
  shot find-bar
  # Not found: the message, and the text stays.
  bar_text 136 zzz
  xdotool mousemove --window "$win" 220 82 click 1
  check "the message when nothing is found" "Vellumar 2007" "$(active_name)"
  shot find-bar-not-found
  xdotool key --clearmodifiers Return
  wait_main_active
  # Replace all "one" by "1".
  bar_text 136 one
  bar_text 347 1
  # From the start of the text.
  xdotool mousemove --window "$win" 500 200 click 1
  xdotool key --clearmodifiers ctrl+Home
  xdotool mousemove --window "$win" 446 82 click 1
  sleep 0.2
  xdotool mousemove --window "$win" 431 82 click 1
  check "the message after replacing all" "Vellumar 2007" "$(active_name)"
  shot find-bar-replaced
  xdotool key --clearmodifiers Return
  wait_main_active
  xdotool key --clearmodifiers ctrl+s
  check "the text after the finds and replace all" "1 X 1 two 1" "$(wait_for "1 X 1 two 1" cat "$docs/f.txt")"
}

completion() {
  say "Ctrl+J after \"for\" expands the template; Ctrl+Space \"str\" Enter completes; \"strlen(\" shows the hint"
  local docs="$edit_docs"
  edit_start || return
  edit_tab 193
  xdotool key --clearmodifiers ctrl+End
  xdotool type for
  xdotool key --clearmodifiers ctrl+j
  sleep 0.3
  # The caret stands where the template marks it.
  xdotool type 10
  xdotool key --clearmodifiers ctrl+End Return
  xdotool type str
  local before
  before=$(shown_windows)
  xdotool key --clearmodifiers ctrl+space
  wait_new_window "$before" "the completion list"
  shot completion-list
  xdotool key --clearmodifiers Return
  wait_windows_gone "$before" "the completion list"
  xdotool key --clearmodifiers Return
  xdotool type 'strlen('
  wait_new_window "$before" "the parameter hint"
  shot completion-hint
  # The closing bracket ends the hint.
  xdotool type ')'
  xdotool key --clearmodifiers ctrl+s
  wait_for 1 grep -c 'strlen()' "$docs/c.php" >/dev/null
  check "the template expanded at its mark" 'for ($i = 0; $i < 10; $i++) {' "$(sed -n 2p "$docs/c.php")"
  case "$(grep -a '^str' "$docs/c.php" | head -n 1)" in
    str?*) say "ok: a completion inserted ($(grep -a '^str' "$docs/c.php" | head -n 1))" ;;
    *) fail "no completion inserted: $(cat "$docs/c.php")" ;;
  esac
}

# The numbers of the documents t1..t3.php in $1 that hold an X.
saved_of() {
  local x saved=""
  for x in 1 2 3; do grep -q X "$1/t$x.php" && saved+=$x; done
  echo "$saved"
}

quit-three() {
  say "Quit with three modified documents, Cancel, then saving each; AutoOpen at their lines"
  local docs="$work/three"
  mkdir -p "$docs"
  local i
  for i in 1 2 3; do printf 'a\nb\nc\nd\ne\n' >"$docs/t$i.php"; done
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" t1.php t2.php t3.php
  wait_window || return
  # Document i edited at line i + 1.
  local x
  i=1
  for x in 37 89 141; do
    xdotool mousemove --window "$win" "$x" 106 click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+Home
    xdotool key --clearmodifiers --repeat "$i" Down
    xdotool type "X"
    i=$((i + 1))
  done
  sleep 0.3
  xdotool key --clearmodifiers alt+F4
  if wait_box; then
    shot quit-three-question
    xdotool key --clearmodifiers Escape
    sleep 0.5
  else
    fail "no question on closing with modified documents"
  fi
  kill -0 "$pid" 2>/dev/null && say "ok: Cancel keeps the window" || { fail "the program ended on Cancel"; return; }
  check "nothing saved after Cancel" "a a a" "$(head -c1 "$docs/t1.php") $(head -c1 "$docs/t2.php") $(head -c1 "$docs/t3.php")"
  # Closing again, each question answered Yes: the last tab's document is
  # asked about (and saved) first.
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 2>/dev/null
  local order="" want
  for want in 3 23 123; do
    wait_box || { fail "a question did not come"; break; }
    xdotool key --clearmodifiers Return
    order+="$(wait_for "$want" saved_of "$docs") "
    sleep 0.2
  done
  check "the documents saved by the questions, last tab first" "3 23 123 " "$order"
  wait_end "$pid" 20
  check "the program ends after the questions" 0 "$status"
  local listed
  listed=$(awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$ini" | LC_ALL=C sort | tr '\n' ' ')
  check "AutoOpen holds each document at its line" "0=$docs/t1.php,2 1=$docs/t2.php,3 2=$docs/t3.php,4 Count=3 " "$listed"
  # The restart reopens them at those lines and keeps them there.
  start "$work"
  wait_window || return
  shot quit-three-reopened
  close_program
  listed=$(awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$ini" | LC_ALL=C sort | tr '\n' ' ')
  check "the restart reopened each document at its line" "0=$docs/t1.php,2 1=$docs/t2.php,3 2=$docs/t3.php,4 Count=3 " "$listed"
  check "the saved bytes" "$(printf 'a\nXb\nc\nd\ne\n' | od -An -c | tr -s ' ' | tr -d '\n')" "$(bytes "$docs/t1.php")"
}

# Fifteen files f01.php .. f15.php given on the command line, in one program
# for the history and the tabs.
fifteen_docs="$work/fifteen"
fifteen_start() {
  local i names=()
  for i in $(seq -w 1 15); do names+=("f$i.php"); done
  if [ "$group" != fifteen ]; then
    mkdir -p "$fifteen_docs"
    for i in $(seq -w 1 15); do printf '<?php // %s\n' "$i" >"$fifteen_docs/f$i.php"; done
  fi
  group_start fifteen "$fifteen_docs" "${names[@]}"
}

# The history's items in the settings file, separated by ";".
history_listed() {
  local i listed=""
  for i in 0 1 2 3 4 5; do listed+="$(ini_value History "$i");"; done
  echo "$listed"
}

history() {
  say "Fifteen files opened: the history holds the last five"
  local docs="$fifteen_docs"
  fifteen_start || return
  # "Файл", then "История" (places in the window).
  local menus before
  menus=$(shown_windows)
  open_menu 18 9
  before=$(shown_windows)
  xdotool mousemove --window "$win" 60 277
  wait_new_window "$before" "the history"
  shot history
  # Each Escape closes one menu, once the one before has gone.
  xdotool key Escape
  wait_windows_gone "$before" "the history"
  xdotool key Escape
  wait_windows_gone "$menus" "the menu"
  group_after_close+=("check 'the history in the settings, newest first' \
    '$docs/f15.php;$docs/f14.php;$docs/f13.php;$docs/f12.php;$docs/f11.php;;' \"\$(history_listed)\"")
}

# An image of the tab bar's strip (the window's row of tabs) as a checksum.
tab_strip() {
  import -window "$win" "$work/strip.png"
  convert "$work/strip.png" -crop 670x22+0+96 +repage rgb:- | md5sum
}

# The AutoOpen section of the settings file.
auto_open_listed() { awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$ini"; }
# Whether the settings file lists f15.php as open.
f15_open() { case "$(auto_open_listed)" in *f15.php*) echo yes ;; *) echo no ;; esac; }

fifteen-tabs() {
  say "Fifteen open files: the tab scroller and the close boxes"
  fifteen_start || return
  shot fifteen-tabs
  # The close box of the active tab (the last, at the bar's right end).
  xdotool mousemove --window "$win" 559 107 click 1
  sleep 0.5
  local before after
  before=$(tab_strip)
  # The scroller's left arrow, twice.
  xdotool mousemove --window "$win" 681 106 click 1
  sleep 0.3
  xdotool click 1
  sleep 0.3
  xdotool mousemove --window "$win" 120 106
  sleep 0.5
  after=$(tab_strip)
  [ "$before" != "$after" ] && say "ok: the scroller moves the tabs" || fail "the tabs did not move"
  shot fifteen-tabs-scrolled
  group_after_close+=('check "documents left open after one close box" 14 "$(ini_value AutoOpen Count)"'
                      'check "the closed tab'"'"'s file is no longer open" no "$(f15_open)"')
}

open-from-desktop() {
  say "Installed, made the default for PHP files, and started by the desktop on a file"
  local prefix="$work/prefix"
  local build
  build=$(dirname "$(dirname "$program")")
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { fail "cmake --install"; tail "$work/install.log"; return; }
  local installed_ini="$prefix/lib/vellumar/vellumar.ini"
  printf '[Options]\r\nNewDocument=0\r\n' >"$installed_ini"
  printf '<?php echo "opened";\n' >"$work/opened.php"
  (
    export XDG_DATA_DIRS="$prefix/share:/usr/local/share:/usr/share"
    xdg-mime default vellumar.desktop "$(xdg-mime query filetype "$work/opened.php")"
    check "the desktop's default for the file" vellumar.desktop \
      "$(xdg-mime query default "$(xdg-mime query filetype "$work/opened.php")")"
    xdg-open "$work/opened.php" >>"$work/program.log" 2>&1 &
  )
  wait_window || return
  shot open-from-desktop
  # Not a child of ours (the desktop started it): its end is watched, its
  # status cannot be.
  local desktop_pid
  desktop_pid=$(xdotool getwindowpid "$win")
  started+=("$desktop_pid")
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 2>/dev/null
  local ended=no
  within 20 ended "$desktop_pid" && ended=yes
  check "the program ends after its window closes" yes "$ended"
  case "$(awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$installed_ini")" in
    *"$work/opened.php,"*) say "ok: the installed program opened the file" ;;
    *) fail "the file is not open in the installed program" ;;
  esac
}

# More scenarios stand in files of their own beside this one
# (scenarios-*.sh): each defines its scenarios with the routines above and
# adds their names to more_scenarios, run after the ones here by default.
more_scenarios=()
for f in "$here"/scenarios-*.sh; do
  [ -e "$f" ] || continue
  # shellcheck source=/dev/null
  source "$f"
done
own_scenarios=(first-start line-ends second-start save-as edit-commands find-bar completion history
               fifteen-tabs quit-three bad-start kill-during-save open-from-desktop)
if [ ${#scenarios[@]} -eq 0 ] && [ "${VELLUMAR_E2E_LANES:-1}" -gt 1 ]; then
  # Two lanes side by side, each this script on a display, a program folder
  # and a home of its own: the scenarios here in one, those of the other
  # files in the other. Most of a scenario's time is spent waiting for the
  # program, so two lanes share two cores well.
  lanes_t0=$(date +%s%N)
  run_lane() {
    local name=$1
    shift
    ( VELLUMAR_E2E_LANES=1 "${BASH_SOURCE[0]}" "$program" "$out/$name" "$@"
      echo $? >"$work/lane-$name.status" ) 2>&1 | sed -u "s/^/[$name] /"
  }
  run_lane own "${own_scenarios[@]}" &
  lane_own=$!
  run_lane more "${more_scenarios[@]}" &
  lane_more=$!
  wait "$lane_own" "$lane_more"
  lane_status=0
  for name in own more; do
    [ "$(cat "$work/lane-$name.status" 2>/dev/null)" == 0 ] || { say "the lane \"$name\" failed"; lane_status=1; }
  done
  say "both lanes took $(ms_since "$lanes_t0") ms"
  exit "$lane_status"
fi
[ ${#scenarios[@]} -gt 0 ] || scenarios=("${own_scenarios[@]}" "${more_scenarios[@]}")

all_t0=$(date +%s%N)
for scenario in "${scenarios[@]}"; do
  # A group's program goes before a scenario of no group or of another.
  [ -n "$group" ] && [ "${group_of[$scenario]:-}" != "$group" ] && group_end
  scenario_t0=$(date +%s%N)
  "$scenario"
  say "$scenario took $(ms_since "$scenario_t0") ms"
done
group_end
say "all scenarios took $(ms_since "$all_t0") ms"
if [ "$failures" -ne 0 ]; then
  say "$failures check(s) failed; the program's output:"
  tail -n 40 "$work/program.log"
  exit 1
fi
say "all scenarios passed"
