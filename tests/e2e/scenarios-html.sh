# End-to-end scenarios of HTML work, templates and the settings dialog,
# sourced by scenarios.sh (its routines and variables are at hand here).
#
#   html-work  in one start: an HTML file with style, script and PHP blocks
#              painted in each highlighter's colours; bold, an image cell,
#              colours and a heading through the HTML toolbar; a new document
#              from a template and the templates dialog making a template
#              the default; a PHP colour live, Cancel, OK; the .php
#              association in mimeapps.list and out again; editor colours
#              and the right edge in a new document. Then a restart: the
#              first document holds the default template, in the PHP colour
#              kept.
#
# (One group of two starts: a start of the sanitizer build costs seconds.)

# The editor's rows in the main window's image at the first start's layout:
# the first row's top and the height of a row.
html_row_top=121
html_row_height=15

# html_has IMAGE ROW COLOUR...: for each colour (#RRGGBB) "yes" when a few
# pixels of the text of editor row ROW (from 1) are of it, else "no". A
# pixel within a tenth of the colour space counts (antialiasing leaves few
# strokes of a thin glyph in the pen's own colour).
html_has() {
  local img=$1 row=$2
  shift 2
  convert "$img" -crop "440x$((html_row_height - 2))+240+$((html_row_top + (row - 1) * html_row_height))" +repage \
    -depth 8 txt:- | awk -v colours="$*" '
    function hex(h) { return index("0123456789ABCDEF", substr(h, 1, 1)) * 16 + index("0123456789ABCDEF", substr(h, 2, 1)) - 17 }
    BEGIN { n = split(toupper(colours), want, " ") }
    NR > 1 && match($0, /#[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]/) {
      p = substr($0, RSTART + 1, 6)
      for (i = 1; i <= n; i++) {
        dr = hex(substr(p, 1, 2)) - hex(substr(want[i], 2, 2))
        dg = hex(substr(p, 3, 2)) - hex(substr(want[i], 4, 2))
        db = hex(substr(p, 5, 2)) - hex(substr(want[i], 6, 2))
        if ((dr * dr + dg * dg + db * db) / 3 <= 25.5 * 25.5) count[i]++
      }
    }
    END { for (i = 1; i <= n; i++) printf "%s%s", (i > 1 ? " " : ""), (count[i] >= 8 ? "yes" : "no"); print "" }'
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

# The number of windows the program shows (its menus and drop-down lists
# are windows of their own).
html_windows() { xdotool search --onlyvisible --pid "$pid" "" 2>/dev/null | wc -l; }
# html_popup COMMAND...: runs the command (a click or keys that drop
# something down) and waits up to 30 s for one more window to show.
html_popup() {
  local before
  before=$(html_windows)
  "$@"
  within 30 html_more_windows "$before"
}
html_more_windows() { [ "$(html_windows)" -gt "$1" ]; }

# Clicks at a place of the main window given as an array's name.
html_click() {
  local -n at=$1
  xdotool mousemove --window "$win" "${at[0]}" "${at[1]}" click 1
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
  html_popup xdotool mousemove --window "$win" 18 9 click 1
  html_popup xdotool key --clearmodifiers Down Down Right
  sleep 0.1
}

html_php_name="Скрипт PHP.php"

# The x of each pixel of the window image's row Y, from the text's left
# edge to the scroll bar, whose colour is ($2 == "=") or is not ("!=")
# COLOUR.
html_xs() {
  convert "$1" -crop "430x1+240+$2" +repage -depth 8 txt:- |
    awk -v c="$4" -v op="$3" -F'[,: ]+' 'NR > 1 { hit = (index($0, " " c " ") > 0); if ((op == "=") == hit) print $1 + 240 }'
}

# "Сервис", "Настройки": the settings dialog, its id in $dlg (the caller's).
html_settings() {
  html_popup xdotool mousemove --window "$win" 201 9 click 1
  sleep 0.1
  xdotool mousemove --window "$win" 235 162 click 1
  dlg=""
  [ "$(active_name)" == "Настройки" ] && dlg=$(xdotool getactivewindow)
  [ -n "$dlg" ] || fail "no settings dialog"
  [ -n "$dlg" ]
}
# Moves the value of the dialog's list box at X Y by COUNT entries (Up or
# Down): the box opened with a click and closed, then the arrow keys.
html_pick() {
  local closed
  closed=$(html_windows)
  html_popup xdotool mousemove --window "$dlg" "$1" "$2" click 1
  xdotool key --clearmodifiers Escape
  wait_for "$closed" html_windows >/dev/null
  local keys=()
  for _ in $(seq "$4"); do keys+=("$3"); done
  xdotool key --clearmodifiers --delay 40 "${keys[@]}"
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
# The PHP scheme (the tenth entry) chosen and its first element, comments,
# given the colour COUNT entries below "Custom..." (10: Red).
html_php_comment_colour() {
  html_at 38 33
  sleep 0.3
  html_pick 340 48 Down 9
  sleep 0.3
  html_pick 413 93 Down "$1"
  sleep 0.3
}
# html_has for the colours given in the third row of the current document
# (a comment's of the PHP template) as the window shows it now; for red and
# orange by default.
html_comment_pens() {
  import -window "$win" "$work/comment.png"
  if [ $# -eq 0 ]; then set -- '#FF0000' '#FF8000'; fi
  html_has "$work/comment.png" 3 "$@"
}
# The Exec and MimeType lines of the program's desktop entry.
html_entry() {
  grep -E '^(Exec|MimeType)=' "$HOME/.local/share/applications/vellumar.desktop" | paste -sd '|'
}
# The lines of mimeapps.list naming the program.
html_mimeapps() {
  grep -n 'vellumar' "$HOME/.config/mimeapps.list" 2>/dev/null | paste -sd '|'
}
# The places of the tabs' captions when the group starts: page.html, then
# tb.html; and the first tab's close box.
html_page_tab=(52 106)
html_tb_tab=(116 106)
html_first_close=(10 107)

html_colours_part() {
  say "An HTML file with style, script and PHP blocks: the colours"
  html_click html_page_tab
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
}

html_toolbar_part() {
  say "The HTML toolbar: bold on a selection, an image cell, colours, a heading"
  local docs=$1
  html_click html_tb_tab
  sleep 0.3
  # "word" selected and made bold; the caret stands before "</b>".
  xdotool key --clearmodifiers ctrl+Home shift+End
  html_click html_bold
  sleep 0.2
  xdotool type X
  # On the empty second line the image cell: the caret between the quotes
  # of src.
  xdotool key --clearmodifiers ctrl+End
  html_popup html_click html_insert
  sleep 0.1
  shot html-toolbar-insert
  html_click html_img_cell
  sleep 0.2
  xdotool type a.png
  # A colour of the palette, then one typed into the colour dialog.
  xdotool key --clearmodifiers End Return
  html_popup html_click html_colour
  sleep 0.1
  shot html-toolbar-colour
  html_click html_red_cell
  sleep 0.2
  html_popup html_click html_colour
  sleep 0.1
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
  html_popup html_click html_heading
  sleep 0.1
  xdotool key --clearmodifiers Down Down Return
  sleep 0.2
  xdotool type '!'
  sleep 0.2
  shot html-toolbar
  xdotool key --clearmodifiers ctrl+s
  local want='<b>wordX</b>|<img src="a.png" width="" height="" alt="" border=0>|#FF0000#1a2b3c|<h2>Title!</h2>'
  check "the document's text after the toolbar's commands" "$want" \
    "$(wait_for "$want" sh -c "paste -sd '|' '$docs/tb.html'")"
}

html_templates_part() {
  say "A new document from a template, the templates dialog making a template the default"
  local docs=$1
  # The submenu lists the templates by name from the last: "Таблица стилей
  # CSS", "Сценарий JavaScript", "Страница HTML", "Страница HTML с PHP",
  # "Скрипт PHP", "Документ XML", then "Редактировать шаблоны ".
  html_templates_menu
  shot templates-menu
  xdotool key --clearmodifiers Down Down Down Down Return
  sleep 0.4
  # The caret stands where the template's "|" stood. (A new document's
  # text ends with its last line: the template's final line break is not
  # kept.)
  xdotool type 'echo 1;'
  xdotool key --clearmodifiers ctrl+s
  html_saved_template "the new document" "$docs/new" 's/|/echo 1;/' \
    "the new document from \"Скрипт PHP\" with the text typed at its mark"
  # The templates dialog: "Скрипт PHP" chosen, a line added to it and made
  # the default.
  html_templates_menu
  xdotool key --clearmodifiers Up Return
  check "the templates dialog" "Редактор шаблонов" "$(active_name)"
  local tdlg
  tdlg=$(xdotool getactivewindow)
  xdotool key --clearmodifiers Home Down Down Down Down
  sleep 0.3
  xdotool mousemove --window "$tdlg" 300 200 click 1
  xdotool key --clearmodifiers ctrl+Home End
  xdotool type ' // mine'
  xdotool mousemove --window "$tdlg" 184 346 click 1
  sleep 0.2
  shot templates-dialog
  xdotool mousemove --window "$tdlg" 393 378 click 1
  # Its other bytes kept, the final line break too.
  want=$(sed '1s/\r$/ \/\/ mine\r/' "$(html_template_original "$html_php_name")" | md5sum)
  check "the template's file: the first line changed, every other byte kept" "$want" \
    "$(wait_for "$want" sh -c "md5sum <'$(html_template "$html_php_name")'")"
  check "the default template in the settings" "$html_php_name" "$(wait_for "$html_php_name" sh -c "
    awk '{ sub(/\\r\$/, \"\") } /^\\[/ { o = (\$0 == \"[Options]\") } o && /^Default=/ { print substr(\$0, 9) }' '$ini' |
    iconv -f CP1251 -t UTF-8")"
}

# html_saved_template WHOSE NAME SED CHECK: the save dialog (asked for by the
# caller) takes NAME.php; the file saved must be the PHP template with SED
# applied (and without its final line break).
html_saved_template() {
  check "the save dialog of $1" "Сохранить как" "$(active_name)"
  save_as_php "$2"
  local want
  want=$(sed "$3" "$(html_template "$html_php_name")" | html_unended | md5sum)
  check "$4" "$want" "$(wait_for "$want" bash -c "html_unended <'$2.php' | md5sum")"
}

html_settings_part() {
  say "Settings: a PHP colour live and Cancel; the PHP colour, the editor's colours and right edge, the .php association and a new document at the start with OK"
  local docs=$1 dlg
  # The user's associations as a first start finds them (an earlier scenario
  # may have made the program the default through the desktop's own tool).
  rm -f "$HOME/.config/mimeapps.list"
  # new.php, the PHP template's document, is current: its comment red while
  # the dialog shows the colour (the dialog moved off the text), orange again
  # after Cancel.
  check "the PHP comment's colour before" "no yes" "$(html_comment_pens)"
  html_settings || return
  xdotool windowmove "$dlg" 600 150
  html_php_comment_colour 10
  shot settings-php-live
  check "the PHP comment red while the dialog is open" "yes no" "$(wait_for "yes no" html_comment_pens)"
  html_cancel
  check "Cancel gives the comment its colour back" "no yes" "$(wait_for "no yes" html_comment_pens)"
  # The program's file replaced while it runs, as an upgrade does: the
  # association still names the program's path.
  rm -f "$prog/vellumar"
  ln "$program" "$prog/vellumar" 2>/dev/null || cp "$program" "$prog/vellumar"
  # Again, and on the other pages: the editor's right edge at 40, its
  # background White -> Yellow (four up), the selection Navy -> Red (five
  # down); ".php" added and checked, "Новый документ" checked. Then OK.
  html_settings || return
  html_php_comment_colour 10
  html_at 38 17
  sleep 0.2
  html_at 436 88
  xdotool key --clearmodifiers ctrl+a
  xdotool type 40
  html_pick 444 173 Up 4
  html_pick 444 269 Down 5
  sleep 0.2
  shot settings-editor
  html_at 38 65
  sleep 0.2
  html_at 278 72
  xdotool type php
  html_at 396 74
  sleep 0.2
  html_at 187 97
  html_at 194 298
  sleep 0.2
  shot settings-association
  html_ok
  check "OK keeps the comment red" "yes no" "$(wait_for "yes no" html_comment_pens)"
  check "the PHP scheme's comment colour written" "Foreground=255" \
    "$(awk '{ sub(/\r$/, "") } /^\[/ { c = ($0 == "[Comment]") } c && /^Foreground=/' "$prog/Syntax/php.ini")"
  check "the settings file: right edge, colours, extensions, a new document at the start" "40 65535 255 .php 1" \
    "$(ini_value Options RightEdge) $(ini_value Options Color) $(ini_value Options SCBackground) $(ini_value Options Associations) $(ini_value Options NewDocument)"
  local want="2:application/x-php=vellumar.desktop;|5:application/x-php=vellumar.desktop;"
  check "mimeapps.list makes the program the default for PHP files" "$want" "$(wait_for "$want" html_mimeapps)"
  check "the list's groups" "[Default Applications]|[Added Associations]" \
    "$(grep '^\[' "$HOME/.config/mimeapps.list" | paste -sd '|')"
  check "the desktop entry starts this program for PHP files" "Exec=$prog/vellumar %F|MimeType=application/x-php;" \
    "$(html_entry)"
  # A new document: forty letters typed and selected.
  xdotool key --clearmodifiers ctrl+n
  sleep 0.3
  xdotool type --delay 5 "$(printf 'a%.0s' $(seq 40))"
  xdotool key --clearmodifiers shift+Home
  xdotool mousemove --window "$win" 600 450
  sleep 0.3
  shot settings-new-document
  local img="$work/settings-new.png"
  import -window "$win" "$img"
  check "the new document's background" "#FFFF00" \
    "$(convert "$img" -crop 1x1+260+350 +repage -depth 8 txt:- | awk 'NR == 2 { print $3 }')"
  local edge sel_end
  edge=$(html_xs "$img" 350 "!=" '#FFFF00' | paste -sd ' ')
  edge="${edge%% *}-${edge##* }"
  sel_end=$(html_xs "$img" $((html_row_top + 6)) "=" '#FF0000' | tail -n 1)
  say "the right edge at x $edge, the selection of forty letters ends at x $sel_end"
  if [ -n "$sel_end" ] && [ "$edge" != "-" ] && [ "${edge%-*}" -ge $((sel_end - 1)) ] && [ "${edge#*-}" -le $((sel_end + 3)) ]; then
    say "ok: the right edge stands after the fortieth column, the selection red"
  else
    fail "the right edge [$edge] is not after the fortieth column (the red selection ends at [$sel_end])"
  fi
  xdotool key --clearmodifiers ctrl+shift+s
  check "the save dialog" "Сохранить как" "$(active_name)"
  save_as_php "$docs/edge"
  # The association taken back.
  html_settings || return
  html_at 38 65
  sleep 0.2
  html_at 187 97
  sleep 0.2
  html_ok
  check "the association taken out of mimeapps.list" "" "$(wait_for "" html_mimeapps)"
  check "and out of the desktop entry's types" "Exec=$prog/vellumar %F|MimeType=" "$(html_entry)"
  check "the new document saved" 40 "$(wait_for 40 stat -c %s "$docs/edge.php")"
}

html-work() {
  say "HTML work, templates and settings (two starts)"
  local docs="$work/html-work"
  mkdir -p "$docs"
  # One part to a row: 1 an HTML tag with a value, 3 CSS, 6 JavaScript,
  # 8 PHP; 9 HTML again after the PHP block.
  printf '%s\n' '<body align="center">' '<style>' 'p { width: 10px; }' '</style>' \
    '<script language="javascript">' 'var s = "abc";' '</script>' '<?php // a comment of PHP ?>' \
    '<p align="left">' >"$docs/page.html"
  printf 'word\n' >"$docs/tb.html"
  # The selection's background navy to start with (a colour of the list).
  printf '[Options]\r\nNewDocument=0\r\nSCBackground=8388608\r\n' >"$ini"
  start "$docs" page.html tb.html
  if wait_window; then
    html_colours_part
    html_toolbar_part "$docs"
    html_templates_part "$docs"
    html_settings_part "$docs"
    # Every document closed by its tab's close box (each saved): the next
    # start has none to reopen.
    local _i
    for _i in 1 2 3 4; do
      html_click html_first_close
      sleep 0.2
    done
    close_program
    check "no document left to reopen" 0 "$(ini_value AutoOpen Count)"
    # The restart: the first document holds the default template, its
    # comment in the colour kept.
    start "$docs"
    if wait_window; then
      sleep 0.3
      shot html-work-restart
      # (Red only: between red strokes and the yellow background the
      # antialiasing passes through orange.)
      check "the comment red after a restart" "yes" "$(wait_for "yes" html_comment_pens '#FF0000')"
      xdotool key --clearmodifiers ctrl+shift+s
      html_saved_template "the first document" "$docs/default" 's/|//' \
        "the first document holds the default template"
      close_program
    fi
  fi
  # The program's folder as it was.
  cp "$(html_template_original "$html_php_name")" "$(html_template "$html_php_name")"
  rm -rf "$prog/Syntax"
  cp -r "$(dirname "$program")/Syntax" "$prog/"
}

more_scenarios+=(html-work)
