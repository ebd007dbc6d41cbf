# The program beside other programs, sourced by scenarios.sh: fifteen files
# with a tab hovered, files dragged in from another program's window, and the
# FTP browser against a server on the loopback interface. The three share one
# start of the program when they run one after the other.
#
# The program files are dragged out of is named by VELLUMAR_E2E_DRAG_SOURCE
# (set by the test entry); the FTP server is the one of the FTP tests
# (tests/platform/net/FtpServer.py, pyftpdlib).

net_docs="$work/net"
net_pid=""

# Starts the program on fifteen files unless the previous scenario of this
# file left it running; its window in $win, its id in $pid.
net_start() {
  if [ -n "$net_pid" ] && kill -0 "$net_pid" 2>/dev/null; then
    pid=$net_pid
    xdotool windowactivate --sync "$win" 2>/dev/null
    return 0
  fi
  mkdir -p "$net_docs"
  local i names=()
  for i in $(seq -w 1 15); do
    printf '<?php // %s\n' "$i" >"$net_docs/f$i.php"
    names+=("f$i.php")
  done
  # Hovered tabs yellow (no hover colour by default).
  printf '[Options]\r\nNewDocument=0\r\nTabHoverColor=65535\r\nTabHoverColorTo=65535\r\n' >"$ini"
  start "$net_docs" "${names[@]}"
  net_pid=$pid
  net_after_close=()
  wait_window
}

# Closes the program unless the next scenario to run is one of this file's
# (it goes on in the same window); then runs the checks left for after the
# close (the settings file is written then).
net_finish() {
  local i next=""
  for i in "${!scenarios[@]}"; do
    [ "${scenarios[$i]}" == "${FUNCNAME[1]}" ] && next=${scenarios[$((i + 1))]:-}
  done
  case "$next" in tabs-hover | drop-from-outside | ftp-browser) return ;; esac
  [ -n "$net_pid" ] || return
  pid=$net_pid
  close_program
  net_pid=""
  local c
  for c in "${net_after_close[@]}"; do eval "$c"; done
  net_after_close=()
}

# The AutoOpen section of the settings file, one line per entry.
net_auto_open() {
  awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$ini"
}

# The id of the first window shown named $1, once it shows (up to 30 s).
net_window_shown() {
  got=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$got" ]
}
net_window_named() {
  local got
  within 30 net_window_shown "$1" && echo "$got"
}

# The pixels of the window's rectangle W x H at X,Y as a checksum.
net_pixels() {
  import -window "$win" "$work/net.png"
  convert "$work/net.png" -crop "$3x$4+$1+$2" +repage rgb:- | md5sum
}

# Polls the command $3... for up to $2 seconds until its output is $1
# ("!X": until it is not X); prints the last output. Bounded by the clock:
# a command reading the screen takes a while on a loaded machine.
net_poll() {
  local want=$1 end got
  end=$(($(date +%s%N) + $2 * 1000000000))
  shift 2
  while :; do
    got=$("$@" 2>/dev/null)
    if [ "${want:0:1}" == "!" ]; then [ "$got" != "${want:1}" ] && break; else [ "$got" == "$want" ] && break; fi
    [ "$(date +%s%N)" -lt "$end" ] || break
    sleep 0.05
  done
  printf '%s' "$got"
}

# The number of pixels of colour $5 (#RRGGBB) in the window's rectangle
# W x H at X,Y ($3 x $4 at $1,$2).
net_colour_count() {
  import -window "$win" "$work/net.png"
  convert "$work/net.png" -crop "$3x$4+$1+$2" +repage txt:- | grep -ci "$5"
}

tabs-hover() {
  say "Fifteen open files: the tab and the close box under the mouse"
  net_start || return
  # f14's tab (before the current f15) stands at 490..548 in the tab row;
  # the settings give hovered tabs a yellow face.
  xdotool mousemove --window "$win" 400 300
  sleep 0.3
  check "no yellow tab without the mouse over the tabs" 0 "$(net_colour_count 490 97 58 20 '#FFFF00')"
  xdotool mousemove --window "$win" 520 104
  local yellow
  yellow=$(net_poll "!0" 3 net_colour_count 490 97 58 20 '#FFFF00')
  [ "$yellow" -gt 300 ] && say "ok: the tab under the mouse is drawn in the hover colour ($yellow pixels)" ||
    fail "the tab under the mouse is not drawn in the hover colour ($yellow pixels)"
  shot tabs-hover
  # The current tab's close box turns grey under the mouse.
  local box
  box=$(net_pixels 553 100 12 13)
  # (Entering the current tab repaints the bar, which shows its box plain
  # until the mouse moves on within the box: a second move.)
  xdotool mousemove --window "$win" 558 107
  sleep 0.2
  xdotool mousemove --window "$win" 559 107
  [ "$(net_poll "!$box" 3 net_pixels 553 100 12 13)" != "$box" ] && say "ok: the close box under the mouse changes" ||
    fail "the close box under the mouse looks as it does without it"
  shot tabs-hover-close-box
  xdotool mousemove --window "$win" 400 300
  check "the tabs plain again once the mouse has left" 0 "$(net_poll 0 6 net_colour_count 490 97 58 20 '#FFFF00')"
  net_finish
}

drop-from-outside() {
  say "Files dragged in from another program's window open in new tabs"
  local source=${VELLUMAR_E2E_DRAG_SOURCE:-}
  [ -x "$source" ] || { fail "no program to drag from (VELLUMAR_E2E_DRAG_SOURCE=$source)"; net_finish; return; }
  net_start || return
  local one="$net_docs/dropped one.php" two="$net_docs/второй.php"
  printf '<?php echo "one";\n' >"$one"
  printf '<?php echo "two";\n' >"$two"
  : >"$work/drag.out"
  "$source" "$one" "$two" >"$work/drag.out" 2>>"$work/program.log" &
  local source_pid=$!
  started+=("$source_pid")
  local src
  src=$(net_window_named 'drag source')
  [ -n "$src" ] || { fail "the window to drag from did not show"; net_finish; return; }
  # Beside the program's window, not over it.
  xdotool windowmove --sync "$src" 960 560 2>/dev/null
  sleep 0.3
  # Pressed on the label, carried over the editor in steps (each answered
  # by the target before the next), released there.
  xdotool mousemove --window "$src" 110 45 mousedown 1
  sleep 0.3
  local step
  for step in 700,500 500,400 400,300 380,310; do
    xdotool mousemove --window "$win" "${step%,*}" "${step#*,}"
    sleep 0.25
  done
  local before
  before=$(tab_strip)
  xdotool mouseup 1
  # The other program says what the target did, and serves the data for
  # two seconds more.
  check "the drag ends with the files taken (the other program's view)" copy "$(net_poll copy 6 cat "$work/drag.out")"
  # The two files in tabs of their own after the fifteen, the last current
  # (the status bar names its path).
  [ "$(net_poll "!$before" 3 tab_strip)" != "$before" ] && say "ok: the tab bar changed after the drop" ||
    fail "the tab bar did not change after the drop"
  sleep 0.3
  shot drop-from-outside
  net_after_close+=('net_check_dropped')
  net_finish
}

net_check_dropped() {
  local listed
  listed=$(net_auto_open | iconv -f CP1251 -t UTF-8)
  check "documents open after the drop" 17 "$(ini_value AutoOpen Count)"
  case "$listed" in *"$net_docs/dropped one.php,"*) say "ok: the dropped file with a blank in its name opened" ;;
    *) fail "\"dropped one.php\" not open: $listed" ;; esac
  case "$listed" in *"$net_docs/второй.php,"*) say "ok: the dropped file with a Cyrillic name opened" ;;
    *) fail "\"второй.php\" not open: $listed" ;; esac
}

# The FTP browser's remote list, row by row from the top: "d" for a row
# with the folder glyph, "f" for one with the file glyph, up to the first
# row with neither.
net_ftp_rows() {
  import -window "$net_ftp" "$work/ftp.png"
  convert "$work/ftp.png" -crop 18x187+2+46 +repage txt:- | awk '
    match($0, /#[0-9A-F]+/) {
      c = substr($0, RSTART, 7); split($1, p, /[,:]/); r = int(p[2] / 17)
      # The glyphs of the selected row are mixed half and half with the
      # highlight colour (#308CC6).
      if (c == "#F0C040" || c == "#90A683") d[r]++; else if (c == "#606060" || c == "#487693") f[r]++
    }
    END { for (r = 0; r < 11; r++) { if (d[r] > 20) s = s "d"; else if (f[r] > 10) s = s "f"; else break }; print s }'
}

# Waits (up to 30 s) for a window other than the FTP browser to be active
# (a question box or a message).
net_ftp_box_active() {
  local id
  id=$(xdotool getactivewindow 2>/dev/null)
  [ -n "$id" ] && [ "$id" != "$net_ftp" ] && [ "$id" != "$win" ]
}
net_ftp_box() { within 30 net_ftp_box_active; }

# "yes" once the server has been asked for a listing after the command $1
# (the browser lists the folder again after each change); then a moment
# for the list to take it.
net_ftp_listed() {
  awk -v c="$1" '$0 == c { seen = 1; m = 0 } seen && $0 == "MLSD" { m = 1 }
                 END { print (seen && m) ? "yes" : "no" }' "$work/ftp.log"
}
net_ftp_wait_listed() {
  [ "$(net_poll yes 6 net_ftp_listed "$1")" == yes ] || fail "no listing after $1"
  sleep 0.3
}

# The net_entries of a folder of the server's, as the disk holds them.
net_entries() { (cd "$1" && LC_ALL=C ls -A | paste -sd '|'); }

ftp-browser() {
  say "The FTP browser against a server on the loopback interface: connect, list, create, rename, delete"
  local root="$work/ftp-root"
  rm -rf "$root"
  mkdir -p "$root/folder a"
  printf 'b' >"$root/file b.txt"
  printf '1' >"$root/folder a/one.txt"
  printf '2' >"$root/folder a/two.txt"
  local python=python3
  [ -x /usr/bin/python3 ] && python=/usr/bin/python3
  rm -f "$work/ftp.port"
  "$python" "$here/../platform/net/FtpServer.py" "$root" "$work/ftp.port" "$work/ftp.log" 2>"$work/ftp.err" &
  started+=($!)
  local port
  port=$(net_poll yes 6 sh -c "[ -s '$work/ftp.port' ] && echo yes")
  [ "$port" == yes ] || { fail "the FTP server did not start: $(tail -n 3 "$work/ftp.err")"; net_finish; return; }
  port=$(cat "$work/ftp.port")
  net_start || return
  # The first button of the HTML toolbar opens the browser.
  xdotool mousemove --window "$win" 19 57 click 1
  net_ftp=$(net_window_named 'Ftp Клиент')
  [ -n "$net_ftp" ] || { fail "the FTP browser did not open"; net_finish; return; }
  sleep 0.3
  # The server typed into the toolbar's box; Enter connects and lists. A
  # wrong password first: the server's no is said, nothing listed.
  local password
  for password in wrong secret; do
    xdotool mousemove --window "$net_ftp" 200 12 click 1
    sleep 0.2
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 10 "ftp://user:$password@127.0.0.1:$port"
    xdotool key --clearmodifiers Return
    [ $password == secret ] && break
    if net_ftp_box; then
      shot ftp-refused
      xdotool key --clearmodifiers Return
    else
      fail "nothing said when the server refuses the password"
    fi
    check "nothing listed when the server refuses the password" "" "$(net_ftp_rows)"
  done
  check "the server's folder listed (a folder, then a file)" df "$(net_poll df 6 net_ftp_rows)"
  shot ftp-connected
  # A double click enters the folder: "..", then its two files;
  # Backspace goes back up.
  xdotool mousemove --window "$net_ftp" 60 54 click --repeat 2 --delay 80 1
  check "a folder entered by a double click" dff "$(net_poll dff 6 net_ftp_rows)"
  xdotool key --clearmodifiers BackSpace
  check "Backspace goes back up" df "$(net_poll df 6 net_ftp_rows)"
  # "Создать папку" on the toolbar: the folder "new" on the server, listed
  # between the other two and selected.
  xdotool mousemove --window "$net_ftp" 42 13 click 1
  check "the folder made on the server" "file b.txt|folder a|new" "$(net_poll "file b.txt|folder a|new" 6 net_entries "$root")"
  check "the new folder listed" ddf "$(net_poll ddf 6 net_ftp_rows)"
  net_ftp_wait_listed MKD
  # F2 on it, a name typed, Enter: renamed on the server.
  xdotool mousemove --window "$net_ftp" 250 71 click 1
  sleep 0.3
  xdotool key --clearmodifiers F2
  sleep 0.4
  xdotool type --delay 10 "renamed dir"
  xdotool key --clearmodifiers Return
  check "the folder renamed on the server" "file b.txt|folder a|renamed dir" \
    "$(net_poll "file b.txt|folder a|renamed dir" 6 net_entries "$root")"
  net_ftp_wait_listed RNTO
  shot ftp-renamed
  # Delete on it, the question answered "Да": gone from the server.
  sleep 0.3
  xdotool key --clearmodifiers Delete
  if net_ftp_box; then
    shot ftp-delete-question
    xdotool key --clearmodifiers Return
  else
    fail "no question before deleting"
  fi
  check "the folder deleted on the server" "file b.txt|folder a" "$(net_poll "file b.txt|folder a" 6 net_entries "$root")"
  check "the list after deleting the folder" df "$(net_poll df 6 net_ftp_rows)"
  net_ftp_wait_listed RMD
  # The file through the list's menu ("Удалить", the fourth item), "Нет"
  # first, then "Да".
  local answer want
  for answer in no yes; do
    xdotool mousemove --window "$net_ftp" 60 71 click 3
    sleep 0.5
    xdotool mousemove --window "$net_ftp" 113 129 click 1
    if net_ftp_box; then
      [ $answer == no ] && xdotool key --clearmodifiers Tab space || xdotool key --clearmodifiers Return
    else
      fail "no question before deleting the file"
    fi
    # (No gives no effect to wait for: a moment for one to show.)
    [ $answer == no ] && { want="file b.txt|folder a"; sleep 0.5; } || want="folder a"
    check "the server's folder after answering $answer" "$want" "$(net_poll "$want" 6 net_entries "$root")"
  done
  check "the list after deleting the file" d "$(net_poll d 6 net_ftp_rows)"
  shot ftp-deleted
  check "the commands the server was sent ended with a listing" MLSD "$(tail -n 1 "$work/ftp.log")"
  xdotool windowactivate --sync "$net_ftp" key --clearmodifiers alt+F4 2>/dev/null
  local gone=no
  within 30 not xdotool search --onlyvisible --name '^Ftp Клиент$' >/dev/null 2>&1 && gone=yes
  check "the FTP browser closes" yes "$gone"
  net_after_close+=("net_check_ftp $port")
  net_finish
}

# The server kept in the settings, without its password.
net_check_ftp() {
  check "the server kept in the settings without the password" "ftp://user@127.0.0.1:$1" "$(ini_value FTP Server0)"
}

more_scenarios+=(tabs-hover drop-from-outside ftp-browser)
