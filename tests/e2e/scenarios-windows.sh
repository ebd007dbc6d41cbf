# End-to-end scenarios of the main window's own window: "Поверх остальных
# окон" and "Режим прозрачности" (Сервис) keep the window where it is, shown,
# with its text and its keys. Sourced by scenarios.sh, whose routines these
# use (start, wait_window, check, shot, ...).

# The main window's place and size on the screen as "X Y W H", its X
# window looked for again (a remade one has another id).
window_geometry() {
  local info
  win=$(xdotool search --onlyvisible --name '^Vellumar 2007$' 2>/dev/null | head -n 1)
  [ -n "$win" ] || { echo "no window"; return; }
  info=$(xwininfo -id "$win" 2>/dev/null)
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
       "$(sed -n 's/.*Width: *//p' <<<"$info") $(sed -n 's/.*Height: *//p' <<<"$info")"
}
# "yes" when the window manager keeps the main window above the others.
kept_above() {
  xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_ABOVE' && echo yes || echo no
}
# Clicks the item at Y (window coordinates) of the menu "Сервис".
service_item() {
  open_menu 200 9 || return
  xdotool mousemove --window "$win" 270 "$1" click 1
  sleep 0.5
}

window-remade() {
  say "Сервис: on top of the other windows and the transparency mode, each on and off, keep the window shown where it was with its unsaved text, and keys go on into it"
  local docs="$work/remade" place
  mkdir -p "$docs"
  printf 'first line\n' >"$docs/w.txt"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" w.txt
  wait_window || return
  # Unsaved text, typed at the start of the document.
  xdotool mousemove --window "$win" 400 200 click 1
  xdotool key --clearmodifiers ctrl+Home
  xdotool type --delay 20 "A"
  place=$(window_geometry)
  # "Поверх остальных окон": the window stays, kept above the others.
  service_item 97
  check "on top: the window shown where it was" "$place" "$(wait_for "$place" window_geometry)"
  check "on top: kept above the other windows" yes "$(wait_for yes kept_above)"
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool type --delay 20 "B"
  shot remade-on-top
  # And back: still there, no longer above.
  service_item 97
  check "on top no more: the window shown where it was" "$place" "$(wait_for "$place" window_geometry)"
  check "on top no more: not kept above" no "$(wait_for no kept_above)"
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool type --delay 20 "C"
  # "Режим прозрачности" on and off.
  service_item 117
  check "transparent: the window shown where it was" "$place" "$(wait_for "$place" window_geometry)"
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool type --delay 20 "D"
  shot remade-transparent
  service_item 117
  check "opaque again: the window shown where it was" "$place" "$(wait_for "$place" window_geometry)"
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool type --delay 20 "E"
  # Every key landed in the document, which saves whole.
  xdotool key --clearmodifiers ctrl+s
  check "the text typed through every change saved" "ABCDEfirst line" "$(wait_for "ABCDEfirst line" head -n 1 "$docs/w.txt")"
  # On top once more, then the program closes as usual and says so in its
  # settings; the next start comes back on top, shown.
  service_item 97
  check "on top again" yes "$(wait_for yes kept_above)"
  close_program
  check "the setting stored" 1 "$(ini_value Form Popup)"
  start "$docs"
  wait_window || return
  check "the next start shows the window on top" yes "$(wait_for yes kept_above)"
  shot remade-next-start
  service_item 97
  check "and takes it off again" no "$(wait_for no kept_above)"
  close_program
}

more_scenarios+=(window-remade)
