# End-to-end scenarios of the tools around the documents: running and
# checking a script, the find dialog over a folder, printing to a PDF file,
# and the side panel's snippets and file browser. Sourced by scenarios.sh,
# whose routines these use (start, wait_window, check, shot, ...).

# The browser pane's first page remakes the main window (its X window,
# not the program's): $win follows to the new one once the old has gone.
same_window() {
  xwininfo -id "$win" >/dev/null 2>&1 && return
  local found=""
  within 30 main_window_shown && found=$win
  win=$found
}
# The text form (txt:) of the rectangle W H X Y of the main window, cut
# from the screen's picture (a picture of the window itself waits for it to
# be wholly visible, which it is not while the browser pane starts).
window_pixels() {
  local info x y
  same_window
  info=$(xwininfo -id "$win" 2>/dev/null)
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${1}x$2+$((x + $3))+$((y + $4))" +repage txt:-
}
# The colour of the pixel at X Y of the main window, as #RRGGBB.
pixel() { window_pixels 1 1 "$1" "$2" | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
# How many pixels of the rectangle W H X Y of the main window are black,
# and how many are of colour $5, as "BLACK COLOURED".
pixel_counts() {
  local txt
  txt=$(window_pixels "$1" "$2" "$3" "$4")
  echo "$(grep -c '#000000' <<<"$txt") $(grep -c "$5" <<<"$txt")"
}
# "yes" once the preview's page shows its heading: black pixels in the
# heading's row, only the page's colour in the rows under it.
heading_drawn() {
  local heading below
  heading=$(pixel_counts 300 30 0 126 '#20C040')
  below=$(pixel_counts 300 10 0 170 '#20C040')
  [ "${heading%% *}" -gt 100 ] && [ "$below" == "0 3000" ] && echo yes || echo "no: $heading / $below"
}
# The interpreter's temporary files in folder $1 (script and output), by name.
temp_files() {
  (cd "$1" && ls) | grep -E '^(Debug_)?php_[0-9]+\.tmp$' | LC_ALL=C sort | tr '\n' ' '
}
# "yes" when the X window $1 is minimised (iconic), else "no".
iconic() {
  xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' && echo yes || echo no
}

run-script() {
  say "F9 shows the script's output in the browser pane, Stop removes both temporary files, the check marks the parse error's line"
  local docs="$work/run"
  mkdir -p "$docs"
  # The page's colour and heading are made by the script (printf and
  # str_repeat): neither stands in its source as such.
  cat >"$docs/run.php" <<'EOF'
<?php
printf('<body bgcolor="#%02X%02X%02X" style="margin:0"><h1>%s</h1>', 0x20, 0xC0, 0x40, str_repeat('ok', 3));
EOF
  printf '<?php\n$a = 1;\n$b = 2;\n$c = ;\necho $a;\n' >"$docs/bad.php"
  printf '[Options]\r\nNewDocument=0\r\nPhpPath=%s\r\n' "$(command -v php)" >"$ini"
  # The web engine's library deletes one of its objects through a pointer
  # of another size at its end, which the address sanitizer would report
  # as the program's failure on closing.
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:new_delete_type_mismatch=0" start "$docs" run.php bad.php
  wait_window || return
  # bad.php (given last) is current: "Проверка синтаксиса" on the run
  # toolbar. Its fourth line (at Y 173) turns white on red.
  xdotool mousemove --window "$win" 520 84 click 1
  check "the parse error's line marked" "#FF0000" "$(wait_for "#FF0000" pixel 300 173)"
  shot run-check
  check "no temporary file left by the check" "" "$(temp_files "$docs")"
  # The caret stands at the start of that line.
  xdotool type Z
  xdotool key --clearmodifiers ctrl+s
  check "the caret on the parse error's line" 'Z$c = ;' "$(wait_for 'Z$c = ;' sed -n 4p "$docs/bad.php")"
  # run.php: F9 writes the script and its output beside it and shows the
  # output over the editors.
  xdotool mousemove --window "$win" 42 106 click 1
  sleep 0.3
  xdotool key --clearmodifiers F9
  check "the browser pane shows the script's page colour" "#20C040" "$(wait_for "#20C040" pixel 300 300)"
  same_window
  local files
  files=$(temp_files "$docs")
  case "$files" in
    "Debug_php_"[0-9]*".tmp php_"[0-9]*".tmp ") say "ok: the script and its output beside the document ($files)" ;;
    *) fail "the temporary files of the preview: [$files]" ;;
  esac
  local output
  output=$(cat "$docs"/Debug_php_*.tmp 2>/dev/null)
  case "$output" in
    *"<h1>okokok</h1>"*) say "ok: the output file holds the script's output" ;;
    *) fail "the output file: [$output]" ;;
  esac
  # The heading in black on the page's green: its row holds black pixels,
  # the rows under it green ones only.
  check "the page's heading drawn over its colour" yes "$(wait_for yes heading_drawn)"
  shot run-preview
  # "Остановка скрипта": the editor again, both files gone.
  xdotool mousemove --window "$win" 498 84 click 1
  check "Stop removes both temporary files" "" "$(wait_for "" temp_files "$docs")"
  check "the editor shows again after Stop" "#FFFFFF" "$(wait_for "#FFFFFF" pixel 300 300)"
  shot run-stopped
  close_program
  check "the documents' folder after the run" "bad.php run.php" "$(cd "$docs" && echo *)"
}

# One start for the side panel, the find dialog and printing.
panel-find-print() {
  say "Side panel: a snippet inserted by double click and by a drag, the file browser opens a file; the find dialog over a folder of three files, a double click opens the match; the document printed to a PDF file"
  local docs="$work/side" found="$work/findin" pdfdir="$work/printed"
  mkdir -p "$docs" "$found" "$pdfdir" "$HOME/Desktop"
  printf '<p>Hello</p>\n' >"$docs/s.html"
  # The browser shows the desktop folder: this file beside the desktop's
  # places, fourth in its list.
  printf 'opened by the browser\n' >"$HOME/Desktop/browsed.txt"
  # The folder searched: three files, 150 numbered lines in the last with
  # the match on line 120.
  printf 'alpha\nneedle one\n' >"$found/a.txt"
  printf 'beta needle\n' >"$found/b.txt"
  local i
  for i in $(seq 1 150); do
    if [ "$i" -eq 120 ]; then echo 'needle'; else echo "// line $i"; fi
  done >"$found/c.php"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" s.html
  wait_window || return
  # The library page ("HTML"): the group "Текст" opened, "Жирный"
  # double-clicked at the end of the text, "X" typed where its caret mark
  # stood.
  xdotool key --clearmodifiers ctrl+End
  xdotool mousemove --window "$win" 13 203 click 1
  sleep 0.4
  xdotool mousemove --window "$win" 80 219 click --repeat 2 --delay 80 1
  sleep 0.3
  xdotool type X
  # "Курсив" dragged between "<p>" and "Hello" (line 1, column 4), "Y"
  # typed.
  xdotool mousemove --window "$win" 80 235 mousedown 1
  local step
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$win" $((80 + step * 23)) $((235 - step * 13))
    sleep 0.03
  done
  xdotool mousemove --window "$win" 264 128
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
  xdotool type Y
  xdotool key --clearmodifiers ctrl+s
  check "the snippets inserted at their places" "<p><i>Y</i>Hello</p>|<b>X</b>" \
    "$(wait_for "<p><i>Y</i>Hello</p>|<b>X</b>" eval "paste -sd '|' '$docs/s.html'")"
  shot side-snippets
  # The file browser's page, its list's fourth row double-clicked.
  xdotool mousemove --window "$win" 23 466 click 1
  sleep 1
  shot side-browser
  xdotool mousemove --window "$win" 40 430 click --repeat 2 --delay 80 1
  sleep 0.5
  # Opened in a tab of its own: typed into and saved.
  xdotool key --clearmodifiers ctrl+Home
  xdotool type B
  xdotool key --clearmodifiers ctrl+s
  check "the file double-clicked in the browser opened" "Bopened by the browser" \
    "$(wait_for "Bopened by the browser" cat "$HOME/Desktop/browsed.txt")"
  shot side-browser-opened
  xdotool key --clearmodifiers ctrl+f
  check "the find dialog" "Расширенный поиск" "$(active_name)"
  local dlg
  dlg=$(xdotool getactivewindow)
  # The text, "Папка..." in the scope box, the folder, "Найти все".
  xdotool type --delay 20 needle
  # (A click on the list's item: Enter in the box is the dialog's too.)
  xdotool mousemove --window "$dlg" 150 18 click 1
  sleep 0.5
  xdotool mousemove --window "$dlg" 110 47 click 1
  sleep 0.3
  # Tab: the folder's box, enabled by the choice.
  xdotool key --clearmodifiers Tab
  sleep 0.2
  xdotool type --delay 10 "$found"
  xdotool mousemove --window "$dlg" 434 76 click 1
  check "the message at the search's end" "Vellumar 2007" "$(wait_for "Vellumar 2007" active_name)"
  xdotool key --clearmodifiers Return
  check "the find dialog after the message" "Расширенный поиск" "$(wait_for "Расширенный поиск" active_name)"
  shot find-folder
  # Where the dialog stands over the main window: the middle of the part
  # it covers, in the main window's coordinates.
  local dinfo minfo covered_x covered_y
  dinfo=$(xwininfo -id "$dlg" 2>/dev/null)
  minfo=$(xwininfo -id "$win" 2>/dev/null)
  covered_x=$(( $(sed -n 's/.*Absolute upper-left X: *//p' <<<"$dinfo") + $(sed -n 's/.*Width: *//p' <<<"$dinfo") / 2
                - $(sed -n 's/.*Absolute upper-left X: *//p' <<<"$minfo") ))
  covered_y=$(( $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$dinfo") + 60
                - $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$minfo") ))
  # The third row (files in name order): c.php's match, double-clicked.
  xdotool mousemove --window "$dlg" 40 272 click --repeat 2 --delay 80 1
  check "the dialog minimised after the jump" yes "$(wait_for yes iconic "$dlg")"
  check "the main window active after the jump" "$win" "$(wait_for "$win" xdotool getactivewindow)"
  # The match is selected in c.php's new tab: typing replaces it.
  xdotool type FOUND
  xdotool key --clearmodifiers ctrl+s
  check "the match selected in the opened file" FOUND "$(wait_for FOUND sed -n 120p "$found/c.php")"
  shot find-opened
  # The minimised dialog covers nothing: a click where it stood lands in
  # the editor, and the keys after it too (typed, saved, taken back).
  xdotool mousemove --window "$win" "$covered_x" "$covered_y" click 1
  sleep 0.3
  xdotool type Q
  xdotool key --clearmodifiers ctrl+s
  check "a key after a click where the dialog stood lands in the editor" 1 \
    "$(wait_for 1 eval "grep -c Q '$found/c.php'")"
  check "the dialog still minimised" yes "$(iconic "$dlg")"
  shot find-covered-click
  xdotool key --clearmodifiers BackSpace ctrl+s
  check "the key taken back" 0 "$(wait_for 0 eval "grep -c Q '$found/c.php'")"
  # Printed: the title typed over the file's name, "Печать", and the PDF
  # file's name asked for (no printer here).
  xdotool key --clearmodifiers ctrl+p
  check "the print dialog" "Печать" "$(active_name)"
  xdotool type --delay 10 "Needle report"
  xdotool key --clearmodifiers Return
  check "the PDF file asked for" "Печать в файл PDF" "$(wait_for "Печать в файл PDF" active_name)"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$pdfdir/c.pdf"
  sleep 0.3
  xdotool key --clearmodifiers Return
  wait_for "$win" xdotool getactivewindow >/dev/null
  wait_for "Title: Needle report" eval "pdfinfo '$pdfdir/c.pdf' | grep -a '^Title:' | tr -s ' '" >/dev/null
  close_program
  check "the snippets' document untouched since" "<p><i>Y</i>Hello</p>|<b>X</b>" "$(paste -sd '|' "$docs/s.html")"
  check "the PDF's title" "Needle report" "$(pdfinfo "$pdfdir/c.pdf" 2>/dev/null | sed -n 's/^Title: *//p')"
  local pages
  pages=$(pdfinfo "$pdfdir/c.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
  [ "${pages:-0}" -ge 2 ] && say "ok: 150 lines printed on $pages pages" || fail "150 lines on [${pages}] pages"
  # Each page: the title at its head, "Страница N из M" at its foot; the
  # lines numbered and each printed once, in order.
  local p text said="" numbers=""
  for p in $(seq 1 "${pages:-0}"); do
    text=$(pdftotext -f "$p" -l "$p" -layout "$pdfdir/c.pdf" - 2>/dev/null)
    grep -q 'Needle report' <<<"$text" || said+=" no title on page $p;"
    grep -q "Страница $p из $pages" <<<"$text" || said+=" no page number on page $p;"
    numbers+=$(grep -oE '^ *[0-9]+:' <<<"$text" | tr -d ' :' | tr '\n' ' ')
  done
  check "the title and the page number on every page" "" "$said"
  # (The editor's line 151, empty after the last line break, too.)
  check "every line numbered once, in order" "$(seq 1 151 | tr '\n' ' ')" "$numbers"
  pdftotext -layout "$pdfdir/c.pdf" - 2>/dev/null | grep -q '^ *120: FOUND$' && say "ok: line 120 printed as saved" ||
    fail "line 120 not printed as saved"
  rm -rf "$HOME/Desktop"
}

more_scenarios+=(run-script panel-find-print)
