# End-to-end scenarios of HTML work, templates and the settings dialog,
# sourced by scenarios.sh (its routines and variables are at hand here).
#
#   html-colours   an HTML file with style, script and PHP blocks: each part
#                  painted in its highlighter's colours
#   html-toolbar   bold, an image cell, colours and a heading through the HTML
#                  toolbar's buttons and what they open
#   templates      a new document from a template, the templates dialog, a
#                  default template across a restart
#   settings       editor colours and the right edge in a new document; a
#                  PHP colour live, Cancel, OK across a restart; the .php
#                  association in mimeapps.list and out again

# The editor's rows in the main window's image at the first start's layout:
# the first row's top and the height of a row.
html_row_top=121
html_row_height=15

# html_count IMAGE ROW COLOUR: how many pixels of the text of editor row ROW
# (from 1) are COLOUR (#RRGGBB) or within a tenth of the colour space of it
# (antialiasing leaves few strokes of a thin glyph in the pen's own colour).
html_count() {
  convert "$1" -crop "440x$((html_row_height - 2))+240+$((html_row_top + ($2 - 1) * html_row_height))" +repage \
    -alpha off -fuzz 10% -fill white +opaque "$3" -fill black -opaque "$3" -negate \
    -format "%[fx:round(mean*w*h)]" info:
}

# html_has IMAGE ROW COLOUR...: "yes" for each colour that stands in the
# row's text, else "no".
html_has() {
  local img=$1 row=$2 said=() c
  shift 2
  for c in "$@"; do
    [ "$(html_count "$img" "$row" "$c")" -ge 8 ] && said+=(yes) || said+=(no)
  done
  echo "${said[*]}"
}

html-colours() {
  say "An HTML file with style, script and PHP blocks: the colours"
  local docs="$work/html-colours"
  mkdir -p "$docs"
  # One part to a row: 1 an HTML tag with a value, 3 CSS, 6 JavaScript,
  # 8 PHP; 9 HTML again after the PHP block.
  printf '%s\n' '<body align="center">' '<style>' 'p { width: 10px; }' '</style>' \
    '<script language="javascript">' 'var s = "abc";' '</script>' '<?php // a comment of PHP ?>' \
    '<p align="left">' >"$docs/page.html"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" page.html
  wait_window || return
  # Away from the first row: the active line's colour stays off the rows
  # looked at.
  xdotool key --clearmodifiers ctrl+End
  sleep 0.3
  shot html-colours
  local img="$work/html-colours.png"
  import -window "$win" "$img"
  # The colours the highlighters paint with by default (each attribute's
  # own or the one the program gives it): HTML tags violet #8000FF, values
  # #0080FF, brackets navy; CSS selectors and symbols navy, numbers
  # fuchsia; JavaScript key words purple, identifiers teal, strings blue,
  # symbols green; PHP comments orange #FF8000.
  check "HTML row 1: tag, value, bracket" "yes yes yes" "$(html_has "$img" 1 '#8000FF' '#0080FF' '#000080')"
  check "CSS row 3: selector and braces, number; no HTML tag colour" "yes yes no" \
    "$(html_has "$img" 3 '#000080' '#FF00FF' '#8000FF')"
  check "JavaScript row 6: key word, identifier, string, symbols" "yes yes yes yes" \
    "$(html_has "$img" 6 '#800080' '#008080' '#0000FF' '#008000')"
  check "PHP row 8: the comment; no JavaScript or HTML colours" "yes no no" \
    "$(html_has "$img" 8 '#FF8000' '#800080' '#8000FF')"
  check "HTML row 9 after the PHP block: tag, value; no PHP colour" "yes yes no" \
    "$(html_has "$img" 9 '#8000FF' '#0080FF' '#FF8000')"
  close_program
}

# Places in the main window: the HTML toolbar's "<b>", "Вставка", "Цвет"
# and "Заголовок"; in what they drop down, the "img" cell of "Основные",
# the red cell (third row, first column) and "Другие цвета...".
html_bold=(221 57)
html_insert=(425 57)
html_colour=(490 57)
html_heading=(560 57)
html_img_cell=(426 95)
html_red_cell=(496 130)
html_more_colours=(528 193)

# Clicks at a place of the main window given as an array's name.
html_click() {
  local -n at=$1
  xdotool mousemove --window "$win" "${at[0]}" "${at[1]}" click 1
}

html-toolbar() {
  say "The HTML toolbar: bold on a selection, an image cell, colours, a heading"
  local docs="$work/html-toolbar"
  mkdir -p "$docs"
  printf 'word\n' >"$docs/tb.html"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs" tb.html
  wait_window || return
  # "word" selected and made bold; the caret stands before "</b>".
  xdotool key --clearmodifiers ctrl+Home shift+End
  html_click html_bold
  sleep 0.3
  xdotool type X
  # On the empty second line the image cell: the caret between the quotes
  # of src.
  xdotool key --clearmodifiers ctrl+End
  html_click html_insert
  sleep 0.6
  shot html-toolbar-insert
  html_click html_img_cell
  sleep 0.3
  xdotool type a.png
  # A colour of the palette, then one typed into the colour dialog.
  xdotool key --clearmodifiers End Return
  html_click html_colour
  sleep 0.6
  shot html-toolbar-colour
  html_click html_red_cell
  sleep 0.3
  html_click html_colour
  sleep 0.6
  html_click html_more_colours
  check "the colour dialog" "Цвет" "$(active_name)"
  xdotool key --clearmodifiers alt+h ctrl+a
  xdotool type '#1a2b3c'
  sleep 0.2
  shot html-toolbar-colour-dialog
  xdotool key --clearmodifiers Return
  wait_for "Vellumar 2007" xdotool getactivewindow getwindowname >/dev/null
  # A line typed and selected, "Заголовок2" chosen with the keys: the caret
  # stands before "</h2>".
  xdotool key --clearmodifiers End Return
  xdotool type Title
  xdotool key --clearmodifiers shift+Home
  html_click html_heading
  sleep 0.6
  xdotool key --clearmodifiers Down Down Return
  sleep 0.3
  xdotool type '!'
  sleep 0.2
  shot html-toolbar
  xdotool key --clearmodifiers ctrl+s
  local want='<b>wordX</b>|<img src="a.png" width="" height="" alt="" border=0>|#FF0000#1a2b3c|<h2>Title!</h2>'
  check "the document's text after the toolbar's commands" "$want" \
    "$(wait_for "$want" sh -c "paste -sd '|' '$docs/tb.html'")"
  close_program
}

# The program's templates folder and the original of a template in the
# build the program belongs to (put back after the scenario changed it).
html_template() { printf '%s' "$prog/Templates/$1"; }
html_template_original() { printf '%s' "$(dirname "$program")/Templates/$1"; }

# The bytes of the input without a final line break (CR LF, LF or CR).
html_unended() { perl -0777 -pe 's/(\r\n|\n|\r)\z//'; }
export -f html_unended

# "Файл", "Новый из шаблонов...": the submenu open with its first item lit.
html_templates_menu() {
  xdotool mousemove --window "$win" 18 9 click 1
  sleep 0.6
  xdotool key --clearmodifiers Down Down Right
  sleep 0.4
}

templates() {
  say "A new document from a template, the templates dialog, a default template across a restart"
  local docs="$work/templates"
  mkdir -p "$docs"
  local php_name html_name
  php_name="Скрипт PHP.php"
  html_name="Страница HTML.html"
  printf '[Options]\r\nNewDocument=0\r\n' >"$ini"
  start "$docs"
  wait_window || return
  # The submenu lists the templates by name from the last: "Таблица стилей
  # CSS", "Сценарий JavaScript", "Страница HTML", "Страница HTML с PHP",
  # "Скрипт PHP", "Документ XML", then "Редактировать шаблоны ".
  html_templates_menu
  shot templates-menu
  xdotool key --clearmodifiers Down Down Down Down Return
  sleep 0.5
  # The caret stands where the template's "|" stood.
  xdotool type 'echo 1;'
  xdotool key --clearmodifiers ctrl+s
  check "the save dialog of the new document" "Сохранить как" "$(active_name)"
  save_as_php "$docs/new"
  # (A new document's text ends with its last line: the template's final
  # line break is not kept.)
  local want
  want=$(sed 's/|/echo 1;/' "$(html_template "$php_name")" | html_unended | md5sum)
  check "the new document from \"Скрипт PHP\" with the text typed at its mark" "$want" \
    "$(wait_for "$want" bash -c "html_unended <'$docs/new.php' | md5sum")"
  # The templates dialog: "Страница HTML" chosen, a line added to it and made
  # the default.
  html_templates_menu
  xdotool key --clearmodifiers Up Return
  check "the templates dialog" "Редактор шаблонов" "$(active_name)"
  local dlg
  dlg=$(xdotool getactivewindow)
  xdotool key --clearmodifiers Home Down Down
  sleep 0.3
  xdotool mousemove --window "$dlg" 300 200 click 1
  xdotool key --clearmodifiers ctrl+End
  xdotool type '<!-- mine -->'
  xdotool mousemove --window "$dlg" 184 346 click 1
  sleep 0.3
  shot templates-dialog
  xdotool mousemove --window "$dlg" 393 378 click 1
  check "the template's file holds the line added" 1 \
    "$(wait_for 1 grep -c -- '<!-- mine -->' "$(html_template "$html_name")")"
  check "the default template in the settings" "$html_name" "$(wait_for "$html_name" sh -c "
    awk '{ sub(/\\r\$/, \"\") } /^\\[/ { o = (\$0 == \"[Options]\") } o && /^Default=/ { print substr(\$0, 9) }' '$ini' |
    iconv -f CP1251 -t UTF-8")"
  # The new document's tab closed by its close box; the next start makes a
  # new document, which takes the default template.
  xdotool mousemove --window "$win" 10 107 click 1
  sleep 0.3
  close_program
  local listed
  listed=$(awk '{ sub(/\r$/, "") } /^\[AutoOpen\]/ { a = 1; next } /^\[/ { a = 0 } a' "$ini" | tr '\n' ' ')
  check "no document left to reopen" "Count=0 " "$listed"
  sed -i 's/^NewDocument=0/NewDocument=1/' "$ini"
  start "$docs"
  wait_window || return
  shot templates-default
  xdotool key --clearmodifiers ctrl+shift+s
  check "the save dialog of the first document" "Сохранить как" "$(active_name)"
  save_as_php "$docs/default"
  want=$(sed 's/|//' "$(html_template "$html_name")" | html_unended | md5sum)
  check "the first document holds the default template" "$want" \
    "$(wait_for "$want" bash -c "html_unended <'$docs/default.php' | md5sum")"
  close_program
  cp "$(html_template_original "$html_name")" "$(html_template "$html_name")"
}

# The x of each pixel of the window image's row Y, from the text's left
# edge to the scroll bar, whose colour is ($2 == "=") or is not ("!=")
# COLOUR.
html_xs() {
  convert "$1" -crop "430x1+240+$2" +repage -depth 8 txt:- |
    awk -v c="$4" -v op="$3" -F'[,: ]+' 'NR > 1 { hit = (index($0, " " c " ") > 0); if ((op == "=") == hit) print $1 + 240 }'
}

# "Сервис", "Настройки": the settings dialog, its id in $dlg.
html_settings() {
  xdotool mousemove --window "$win" 201 9 click 1
  sleep 0.6
  xdotool mousemove --window "$win" 235 162 click 1
  dlg=""
  [ "$(active_name)" == "Настройки" ] && dlg=$(xdotool getactivewindow)
  [ -n "$dlg" ] || fail "no settings dialog"
  [ -n "$dlg" ]
}
# Moves the value of the dialog's list box at X Y by COUNT entries (Up or
# Down): the box opened with a click and closed, then the arrow keys.
html_pick() {
  xdotool mousemove --window "$dlg" "$1" "$2" click 1
  sleep 0.4
  xdotool key --clearmodifiers Escape
  sleep 0.2
  local _i
  for _i in $(seq "$4"); do
    xdotool key --clearmodifiers "$3"
    sleep 0.05
  done
}
# Clicks at X Y of the dialog.
html_at() { xdotool mousemove --window "$dlg" "$1" "$2" click 1; }
# Clicks the dialog's OK (or Cancel) and waits for the main window to be
# active again.
html_ok() {
  html_at 486 415
  wait_for "Vellumar 2007" xdotool getactivewindow getwindowname >/dev/null
  sleep 0.3
}
html_cancel() {
  html_at 567 415
  wait_for "Vellumar 2007" xdotool getactivewindow getwindowname >/dev/null
  sleep 0.3
}
# The PHP scheme's first element (comments) given COLOUR's place among the
# colours from "Custom..." (10: Red; the scheme is the tenth entry).
html_php_comment_colour() {
  html_at 38 33
  sleep 0.3
  html_pick 340 48 Down 9
  sleep 0.3
  html_pick 413 93 Down "$1"
  sleep 0.3
}
# "yes"/"no" for red and for orange in the first row of the PHP document.
html_comment_pens() {
  import -window "$win" "$work/comment.png"
  html_has "$work/comment.png" 1 '#FF0000' '#FF8000'
}
# The lines of mimeapps.list naming the program.
html_mimeapps() {
  grep -n 'vellumar' "$HOME/.config/mimeapps.list" 2>/dev/null | paste -sd '|'
}

settings() {
  say "Settings: editor colours and the right edge; a PHP colour live, Cancel, OK across a restart; the .php association"
  local docs="$work/settings"
  mkdir -p "$docs"
  printf '<?php // a comment of PHP\necho 1;\n' >"$docs/p.php"
  # The selection's background navy to start with (a colour of the list).
  printf '[Options]\r\nNewDocument=0\r\nSCBackground=8388608\r\n' >"$ini"
  start "$docs" p.php
  wait_window || return
  # The editor's page: the right edge at 40, the background White -> Yellow
  # (four up), the selection Navy -> Red (five down).
  html_settings || { close_program; return; }
  html_at 436 88
  xdotool key --clearmodifiers ctrl+a
  xdotool type 40
  html_pick 444 173 Up 4
  html_pick 444 269 Down 5
  sleep 0.3
  shot settings-editor
  html_ok
  check "the right edge and the colours in the settings file" "40 65535 255" \
    "$(ini_value Options RightEdge) $(ini_value Options Color) $(ini_value Options SCBackground)"
  # A new document: forty letters typed and selected.
  xdotool key --clearmodifiers ctrl+n
  sleep 0.3
  xdotool type --delay 5 "$(printf 'a%.0s' $(seq 40))"
  xdotool key --clearmodifiers shift+Home
  xdotool mousemove --window "$win" 600 450
  sleep 0.5
  shot settings-new-document
  local img="$work/settings-new.png"
  import -window "$win" "$img"
  check "the new document's background" "#FFFF00" \
    "$(convert "$img" -crop 1x1+260+350 +repage -depth 8 txt:- | awk 'NR == 2 { print $3 }')"
  local edge sel_end
  edge=$(html_xs "$img" 350 "!=" '#FFFF00' | paste -sd ' ')
  sel_end=$(html_xs "$img" $((html_row_top + 6)) "=" '#FF0000' | tail -n 1)
  say "the right edge at x $edge, the selection of forty letters ends at x $sel_end"
  if [ -n "$sel_end" ] && [ -n "$edge" ] && [ "${edge%% *}" -ge $((sel_end - 1)) ] && [ "${edge##* }" -le $((sel_end + 3)) ]; then
    say "ok: the right edge stands after the fortieth column, the selection red"
  else
    fail "the right edge [$edge] is not after the fortieth column (the red selection ends at [$sel_end])"
  fi
  xdotool key --clearmodifiers ctrl+shift+s
  check "the save dialog" "Сохранить как" "$(active_name)"
  save_as_php "$docs/edge"
  wait_for 40 stat -c %s "$docs/edge.php" >/dev/null
  # Back to p.php: its comment red while the dialog shows the colour (the
  # dialog moved off the text), orange again after Cancel.
  xdotool mousemove --window "$win" 36 106 click 1
  sleep 0.3
  check "the PHP comment's colour before" "no yes" "$(html_comment_pens)"
  html_settings || { close_program; return; }
  xdotool windowmove "$dlg" 600 150
  html_php_comment_colour 10
  shot settings-php-live
  check "the PHP comment red while the dialog is open" "yes no" "$(wait_for "yes no" html_comment_pens)"
  html_cancel
  check "Cancel gives the comment its colour back" "no yes" "$(wait_for "no yes" html_comment_pens)"
  html_settings || { close_program; return; }
  html_php_comment_colour 10
  html_ok
  check "OK keeps the comment red" "yes no" "$(wait_for "yes no" html_comment_pens)"
  check "the PHP scheme's comment colour written" "Foreground=255" \
    "$(awk '{ sub(/\r$/, "") } /^\[/ { c = ($0 == "[Comment]") } c && /^Foreground=/' "$prog/Syntax/php.ini")"
  # The association of ".php" made and taken back.
  html_settings || { close_program; return; }
  html_at 38 65
  sleep 0.3
  html_at 278 72
  xdotool type php
  html_at 396 74
  sleep 0.3
  html_at 187 97
  sleep 0.3
  shot settings-association
  html_ok
  check "mimeapps.list makes the program the default for PHP files" \
    "2:application/x-php=vellumar.desktop;|5:application/x-php=vellumar.desktop;" "$(wait_for \
    "2:application/x-php=vellumar.desktop;|5:application/x-php=vellumar.desktop;" html_mimeapps)"
  check "the list's groups" "[Default Applications]|[Added Associations]" \
    "$(grep '^\[' "$HOME/.config/mimeapps.list" | paste -sd '|')"
  html_settings || { close_program; return; }
  html_at 38 65
  sleep 0.3
  html_at 187 97
  sleep 0.3
  html_ok
  check "the association taken out of mimeapps.list" "" "$(wait_for "" html_mimeapps)"
  close_program
  check "the extension kept in the settings" ".php" "$(ini_value Options Associations)"
  # The next start: the comment still red.
  start "$docs"
  wait_window || return
  xdotool mousemove --window "$win" 36 106 click 1
  sleep 0.3
  shot settings-restart
  check "the comment red after a restart" "yes no" "$(wait_for "yes no" html_comment_pens)"
  close_program
  rm -rf "$prog/Syntax"
  cp -r "$(dirname "$program")/Syntax" "$prog/"
}

more_scenarios+=(html-colours html-toolbar templates settings)
