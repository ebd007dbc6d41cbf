// A dialog with every standard control of the GUI layer. Tab and Shift+Tab
// walk the controls, Alt with an underlined letter jumps, the arrows move
// among the radio buttons, Enter presses "OK" and Escape "Отмена"; the
// speed buttons on the tool panel form a group of which one stays down.
// Closing the dialog shows what it was closed with in a message box.
// The right column holds a list box (Shift and Ctrl select ranges), a check
// list and a combo box of each style (drop-down list, drop-down, owner-drawn
// colours, simple).
// The menu bar holds submenus, shortcuts, check and radio items, a bold
// default item, a disabled item, recent files added at run time and
// owner-drawn items; a chosen item's caption shows in the window title.
// The far column holds a tree of folders filled when first opened (images
// asked for as they are painted, a hidden folder ghosted, a shared one with
// an overlay mark) and a report list with check boxes whose column headers
// sort it, the sort column marked.
// The bottom row opens each common dialog (open, save, font, colour,
// printer set-up; the answer shows in the window title) and holds two
// colour boxes, the second with the no-colour entry and a custom entry
// that runs the colour dialog.
//
//   example_controls [--disabled]   (the right column disabled)

#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ColorBox.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/Spin.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/StdCtrlsListBox.h"

namespace {

// Builds a single modal dialog from top to bottom in main, with one helper that creates and places
// a control and another that paints small glyphs. Behaviour lives in lambdas attached to the
// controls; they capture pointers to the dialog and to controls that stay alive until ShowModal
// has returned. The order of the steps matters in places: the tree's fill handler must exist
// before its first node is expanded, and rows are marked by index before the first sort. The sort
// column and direction are static variables shared by the comparison, the header marks and the
// column click.
template <typename T>
T* Put(TWinControl* parent, int left, int top, int width, int height, const char* utf8Caption) {
  // The parent is also the owner, so it frees the control and callers keep only plain pointers.
  auto* c = new T(parent);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  // The operator is called by name because the _a suffix can be attached only to a literal, while
  // this text arrives through a pointer.
  c->SetCaption(operator""_a(utf8Caption, std::strlen(utf8Caption)));
  return c;
}

// A 16 x 16 picture in one colour with a transparent (fuchsia) corner.
void PaintGlyph(TBitmap* b, TColor colour, int shape) {
  b->SetSize(16, 16);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, 16, 16));
  c->Brush()->SetColor(colour);
  c->Pen()->SetColor(clBlack);
  // Each shape stays clear of the bitmap's corners, which therefore keep the fuchsia that is
  // masked out when the picture enters an image list. Any shape other than 0 and 1 draws the
  // triangle.
  if (shape == 0) c->Rectangle(2, 2, 14, 14);
  else if (shape == 1) c->Ellipse(2, 2, 14, 14);
  else c->Polygon({{8, 1}, {15, 14}, {1, 14}});
}

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  Application->SetTitle("Vellumar 2007");
  // Recognised only as the first argument.
  bool disabled = argc > 1 && std::strcmp(argv[1], "--disabled") == 0;

  TForm* dlg = Application->CreateForm<TForm>();
  dlg->SetBorderStyle(bsDialog);
  dlg->SetCaption("Controls");
  dlg->SetColor(clBtnFace);
  dlg->SetBounds(10, 60, 1260, 500);

  // The menu bar.
  auto* bar = new TMainMenu(dlg);
  // Creates an item owned by the dialog, appends it to the parent and gives it a handler that
  // reports its caption. The item is returned so that the caller can adjust it or replace the
  // handler.
  auto add = [dlg](TMenuItem* parent, const char* caption, TShortCut sc = 0) {
    auto* it = new TMenuItem(dlg);
    it->SetCaption(Utf8ToAnsi(caption));
    it->SetShortCut(sc);
    it->OnClick = [dlg, it](TObject*) { dlg->SetCaption("Controls: " + it->Caption()); };
    parent->Add(it);
    return it;
  };
  const TShiftState ctrl{TShiftStateE::ssCtrl};
  TMenuItem* file = add(bar->Items(), "&Файл");
  // Headings that only open a submenu lose the default handler, so that opening one is not
  // reported as a choice.
  file->OnClick = nullptr;
  add(file, "&Новый", ShortCut('N', ctrl))->SetDefault(true);
  add(file, "&Открыть...", ShortCut('O', ctrl));
  TMenuItem* recent = add(file, "&Последние");
  recent->OnClick = nullptr;
  for (const char* f : {"index.php", "style.css", "main.js"}) add(recent, f);
  // A caption of a single hyphen makes a separator line.
  add(file, "-");
  add(file, "&Сохранить всё", ShortCut('3', TShiftState{TShiftStateE::ssShift, TShiftStateE::ssCtrl}));
  add(file, "Печать")->SetEnabled(false);
  add(file, "-");
  TMenuItem* more = add(file, "Добавить последний файл");
  // The add lambda is captured by copy; it holds only the dialog pointer, so the handler does not
  // depend on a local of main.
  more->OnClick = [recent, add](TObject*) {
    TMenuItem* it = add(recent, "new.html");
    // The helper appends at the end, so the item is detached and put back at position 0: the
    // newest file heads the list. Detaching comes first because an item can sit in one menu only
    // once.
    recent->Remove(it);
    recent->Insert(0, it);
  };
  TMenuItem* view = add(bar->Items(), "&Вид");
  view->OnClick = nullptr;
  TMenuItem* panel = add(view, "&Панель инструментов");
  panel->SetAutoCheck(true);
  panel->SetChecked(true);
  add(view, "-");
  for (const char* size : {"&Крупно", "&Средне", "&Мелко"}) {
    TMenuItem* it = add(view, size);
    it->SetRadioItem(true);
    // Items of one group with the radio mark exclude each other; AutoCheck moves the mark on a
    // click without a handler doing it.
    it->SetGroupIndex(1);
    it->SetAutoCheck(true);
  }
  // Position 3 counts the separator: panel 0, separator 1, large 2, medium 3. Inserting an item
  // above shifts this index.
  view->Items(3)->SetChecked(true);
  TMenuItem* drawn = add(bar->Items(), "&Цвета");
  drawn->OnClick = nullptr;
  for (TColor c : {clRed, clGreen, clBlue}) {
    TMenuItem* it = add(drawn, c == clRed ? "Красный" : c == clGreen ? "Зелёный" : "Синий");
    // Fixes the size that the drawing below relies on: at a height of 24 the swatch is 24 wide and
    // 16 high, with 4 pixels free above and below.
    it->OnMeasureItem = [](TObject*, TCanvas*, int& w, int& h) {
      w = 140;
      h = 24;
    };
    // The whole rectangle is filled first, in the highlight or menu colour, as the handler alone
    // is responsible for the background.
    it->OnAdvancedDrawItem = [c, it](TObject*, TCanvas* canvas, const TRect& r, TOwnerDrawState s) {
      canvas->Brush()->SetColor(s.Contains(odSelected) ? clHighlight : clMenu);
      canvas->FillRect(r);
      canvas->Brush()->SetColor(c);
      canvas->Rectangle(r.Left + 4, r.Top + 4, r.Left + 28, r.Bottom - 4);
      // A clear brush keeps the text from painting a box in the swatch colour behind itself.
      canvas->Brush()->SetStyle(bsClear);
      canvas->Font()->SetColor(s.Contains(odSelected) ? clHighlightText : clMenuText);
      canvas->TextOut(r.Left + 36, r.Top + 5, it->Caption());
    };
  }
  add(bar->Items(), "&Справка")->OnClick = nullptr;
  bar->SetOwnerDraw(true);  // the items without handlers draw the classic look
  dlg->SetMenu(bar);

  // The tool panel with a group of speed buttons.
  auto* tools = Put<TPanel>(dlg, 0, 0, 830, 34, "");
  // Top alignment stretches the panel across the dialog, so the width of 830 given above does not
  // last. The height of 34 does, and the controls below start at 44.
  tools->SetAlign(alTop);
  tools->SetBevelOuter(bvRaised);
  TColor colours[] = {clRed, clGreen, clBlue};
  for (int i = 0; i < 3; ++i) {
    // A step of 26 for buttons 25 wide leaves one pixel between them: they start at 4, 30 and 56.
    auto* b = Put<TSpeedButton>(tools, 4 + i * 26, 4, 25, 25, "");
    TBitmap glyph;
    PaintGlyph(&glyph, colours[i], i);
    b->SetGlyph(&glyph);
    b->SetFlat(true);
    // The shared group number makes the three exclusive, and the first one starts pressed.
    b->SetGroupIndex(1);
    b->SetDown(i == 0);
  }
  auto* bold = Put<TSpeedButton>(tools, 90, 4, 60, 25, "&Bold");
  bold->SetGroupIndex(2);
  // The button is alone in group 2, so without this it could never be released again once pressed.
  bold->SetAllowAllUp(true);

  // Left: a labelled name and options.
  auto* nameLabel = Put<TLabel>(dlg, 12, 46, 80, 17, "&Имя файла:");
  auto* name = Put<TEdit>(dlg, 100, 44, 160, 21, "");
  name->SetText("index.php");
  // A label cannot take the focus itself; its Alt letter passes it to the control named here. The
  // other labelled fields work the same way.
  nameLabel->SetFocusControl(name);

  auto* options = Put<TGroupBox>(dlg, 12, 78, 248, 110, "&Параметры");
  auto* wrap = Put<TCheckBox>(options, 12, 22, 220, 17, "Перенос &строк");
  wrap->SetChecked(true);
  auto* tabs = Put<TCheckBox>(options, 12, 44, 220, 17, "&Табуляция пробелами");
  // Lets clicks reach the third, grayed state as well, which is also the initial one.
  tabs->SetAllowGrayed(true);
  tabs->SetState(cbGrayed);
  auto* readOnly = Put<TCheckBox>(options, 12, 66, 220, 17, "Только чтение");
  readOnly->SetEnabled(false);

  // Right: a group of radio buttons and a panel with a caption.
  auto* codePage = Put<TGroupBox>(dlg, 272, 46, 232, 110, "&Кодировка");
  auto* win = Put<TRadioButton>(codePage, 12, 22, 200, 17, "Windows-1251");
  Put<TRadioButton>(codePage, 12, 44, 200, 17, "DOS-866");
  Put<TRadioButton>(codePage, 12, 66, 200, 17, "KOI8-R");
  win->SetChecked(true);
  auto* info = Put<TPanel>(dlg, 272, 166, 232, 40, "Панель с рамкой");
  info->SetBevelInner(bvLowered);
  info->SetBorderWidth(2);
  if (disabled) {
    codePage->SetEnabled(false);
    // A disabled parent already blocks input to its children, but they would still be painted as
    // enabled. Disabling each of them grays them too.
    for (int i = 0; i < codePage->ControlCount(); ++i) codePage->Controls(i)->SetEnabled(false);
    info->SetEnabled(false);
  }

  auto* hint = Put<TLabel>(dlg, 12, 214, 492, 40,
                           "Tab walks the controls, Alt+letter jumps, Enter presses OK and Escape Cancel.");
  // With automatic sizing off, the label keeps its 492 by 40 pixels and the text wraps inside
  // them.
  hint->SetAutoSize(false);
  hint->SetWordWrap(true);
  auto* hover = Put<TLabel>(dlg, 12, 256, 200, 17, "Point at this label");
  hover->OnMouseEnter = [hover](TObject*) { hover->Font()->SetColor(clHighlight); };
  hover->OnMouseLeave = [hover](TObject*) { hover->Font()->SetColor(clWindowText); };

  // A memo, a spin edit and a rich edit with bold runs.
  auto* notesLabel = Put<TLabel>(dlg, 12, 282, 120, 17, "&Заметки:");
  auto* notes = Put<TMemo>(dlg, 12, 300, 248, 92, "");
  notes->SetScrollBars(ssVertical);
  for (const char* line : {"Первая строка заметок", "A second line long enough to be wrapped at the memo's width",
                           "Третья"})
    notes->Lines()->Add(operator""_a(line, std::strlen(line)));
  notesLabel->SetFocusControl(notes);
  auto* tabLabel = Put<TLabel>(dlg, 272, 282, 140, 17, "Размер &табуляции:");
  auto* tabSize = Put<TSpinEdit>(dlg, 420, 278, 84, 21, "");
  // The allowed range is 1 to 16, both ends included.
  tabSize->SetMinValue(1);
  tabSize->SetMaxValue(16);
  tabSize->SetValue(4);
  tabLabel->SetFocusControl(tabSize);
  auto* hintText = Put<TRichEdit>(dlg, 272, 308, 232, 84, "");
  hintText->SetReadOnly(true);
  hintText->SetColor(clInfoBk);
  hintText->SetText("strlen(string $str)\rDescription: returns the length of the string");
  // Selections count characters from 0. "strlen(" takes 7, so the 11 characters from 7 on are the
  // parameter "string $str".
  hintText->SetSelStart(7);
  hintText->SetSelLength(11);
  hintText->SelAttributes()->SetStyle({fsBold});
  // The closing bracket is character 18 and the paragraph break counts as one, at 19.
  // "Description:" thus starts at 20 and is 12 long. Changing the text means recounting both
  // selections.
  hintText->SetSelStart(20);
  hintText->SetSelLength(12);
  hintText->SelAttributes()->SetStyle({fsBold});

  // The lists and the combo boxes.
  auto* filesLabel = Put<TLabel>(dlg, 520, 46, 140, 17, "&Файлы:");
  auto* files = Put<TListBox>(dlg, 520, 64, 140, 104, "");
  files->SetMultiSelect(true);
  for (const char* f : {"index.php", "about.html", "style.css", "main.js", "config.ini", "feed.xml", "lib.php",
                        "print.css", "readme.txt"})
    files->Items()->Add(f);
  filesLabel->SetFocusControl(files);
  auto* extLabel = Put<TLabel>(dlg, 670, 46, 140, 17, "&Расширения:");
  auto* exts = Put<TCheckListBox>(dlg, 670, 64, 140, 104, "");
  exts->SetAllowGrayed(true);
  for (const char* e : {"php", "html", "css", "js", "xml", "ini"}) exts->Items()->Add(e);
  exts->SetChecked(0, true);
  exts->SetChecked(2, true);
  // Entry 4, "xml", starts in the third state, next to the checked "php" at 0 and "css" at 2.
  exts->SetState(4, cbGrayed);
  extLabel->SetFocusControl(exts);

  auto* schemeLabel = Put<TLabel>(dlg, 520, 180, 90, 17, "&Схема:");
  auto* scheme = Put<TComboBox>(dlg, 610, 178, 200, 21, "");
  scheme->SetStyle(csDropDownList);
  for (const char* h : {"(none)", "PHP", "HTML", "CSS", "JavaScript", "VBScript", "XML", "INI", "Perl", "C++",
                        "Pascal"})
    scheme->Items()->Add(h);
  // Selects "PHP"; entry 0 is "(none)".
  scheme->SetItemIndex(1);
  schemeLabel->SetFocusControl(scheme);
  auto* whereLabel = Put<TLabel>(dlg, 520, 210, 90, 17, "&Найти в:");
  auto* where = Put<TComboBox>(dlg, 610, 208, 200, 21, "");
  for (const char* h : {"Текущий документ", "Папка..."}) where->Items()->Add(operator""_a(h, std::strlen(h)));
  where->SetText(where->Items()->Strings(0));
  whereLabel->SetFocusControl(where);
  auto* colourLabel = Put<TLabel>(dlg, 520, 240, 90, 17, "&Цвет:");
  auto* colour = Put<TComboBox>(dlg, 610, 238, 200, 21, "");
  // In this style the control draws no item text itself: the OnDrawItem handler below paints each
  // entry, 18 pixels high.
  colour->SetStyle(csOwnerDrawFixed);
  colour->SetItemHeight(18);
  const std::pair<const char*, TColor> named[] = {{"Чёрный", clBlack}, {"Бордовый", clMaroon}, {"Зелёный", clGreen},
                                                  {"Синий", clNavy},   {"Красный", clRed},     {"Голубой", clAqua},
                                                  {"Жёлтый", clYellow}};
  // The colour value itself travels in the object slot, cast to a pointer. It points to nothing
  // and must never be dereferenced or freed; the draw handler casts it back. Black is 0 and so
  // becomes a null pointer, which is a valid entry here.
  for (auto [n, c] : named)
    colour->Items()->AddObject(operator""_a(n, std::strlen(n)), reinterpret_cast<TObject*>(static_cast<std::intptr_t>(c)));
  colour->SetItemIndex(4);
  colour->OnDrawItem = [colour](TWinControl*, int index, TRect r, TOwnerDrawState) {
    TCanvas* c = colour->Canvas();
    c->FillRect(r);
    // A negative index means there is no item to draw. The background has been cleared by then, so
    // the field comes out blank and the lists are not read out of range.
    if (index < 0) return;
    TColor swatch = static_cast<TColor>(reinterpret_cast<std::intptr_t>(colour->Items()->Objects(index)));
    TColor text = c->Font()->Color();
    c->Brush()->SetColor(swatch);
    c->Pen()->SetColor(clBlack);
    c->Rectangle(r.Left + 2, r.Top + 2, r.Left + 30, r.Bottom - 2);
    // The brush still holds the swatch colour, so it is cleared before the text is written.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(text);
    c->TextOut(r.Left + 36, r.Top + 2, colour->Items()->Strings(index));
  };
  colourLabel->SetFocusControl(colour);
  auto* nameListLabel = Put<TLabel>(dlg, 520, 270, 90, 17, "&Шаблон:");
  auto* nameList = Put<TComboBox>(dlg, 610, 268, 200, 124, "");
  // In this style the list is permanently open under the edit field, hence the height of 124 where
  // the other combo boxes have 21.
  nameList->SetStyle(csSimple);
  for (const char* t : {"class", "function", "foreach", "if else", "switch", "try catch", "while"})
    nameList->Items()->Add(t);
  nameListLabel->SetFocusControl(nameList);

  // A lazy tree and a sortable report list.
  auto* glyphs = new TImageList(dlg);
  glyphs->SetSize(16, 16);
  // The order fixes the image numbers used below: 0 a closed folder, 1 an open folder, 2 and 3 the
  // document pictures.
  for (auto [colour, shape] : {std::pair{clYellow, 0}, std::pair{clOlive, 0}, std::pair{clBlue, 1}, std::pair{clRed, 2}}) {
    TBitmap b;
    PaintGlyph(&b, colour, shape);
    glyphs->AddMasked(&b, clFuchsia);
  }
  {
    // Overlay 0: a small red mark in the lower left corner.
    TBitmap b;
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(clFuchsia);
    b.Canvas()->FillRect(Rect(0, 0, 16, 16));
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(0, 10, 6, 16));
    // The mark is added as an ordinary image, number 4, and that number is then registered as
    // overlay 0, which the tree nodes refer to.
    glyphs->Overlay(glyphs->AddMasked(&b, clFuchsia), 0);
  }
  auto* treeLabel = Put<TLabel>(dlg, 830, 46, 190, 17, "&Папки:");
  auto* tree = Put<TTreeView>(dlg, 830, 64, 200, 328, "");
  tree->SetImages(glyphs);
  // Keeps the selected folder visible while the focus is elsewhere.
  tree->SetHideSelection(false);
  // The nodes are still empty. Claiming children gives them an expand button, and using it
  // triggers the handler that fills them.
  for (const char* d : {"Диск C:", "Диск D:", "Сеть"}) tree->Items()->Add(nullptr, operator""_a(d, std::strlen(d)))->SetHasChildren(true);
  tree->OnExpanding = [tree](TObject*, TTreeNode* n, bool&) {
    // Already filled: without this test, closing and reopening a folder would add the four
    // children again.
    if (n->Count() > 0) return;
    for (int i = 1; i <= 4; ++i) {
      TTreeNode* c = tree->Items()->AddChild(n, Format("%s %d", {"Папка"_a, i}));
      // Limits the depth. Expanding a node of level 0 or 1 gives children that can be opened in
      // turn; those of a level 2 node, at level 3, are leaves.
      c->SetHasChildren(n->Level() < 2);
      if (i == 3) c->SetCut(true);  // hidden
      if (i == 2) c->SetOverlayIndex(0);  // shared
    }
  };
  // Images are asked for when a node is painted: folders open when expanded.
  tree->OnGetImageIndex = [](TObject*, TTreeNode* n) { n->SetImageIndex(n->Expanded() ? 1 : 0); };
  tree->OnGetSelectedIndex = [](TObject*, TTreeNode* n) { n->SetSelectedIndex(1); };
  // Expanding runs the fill handler, so this has to follow its assignment. The next line relies on
  // the child created here.
  tree->Items()->GetFirstNode()->Expand(false);
  tree->Items()->GetFirstNode()->GetFirstChild()->SetSelected(true);
  treeLabel->SetFocusControl(tree);

  auto* listLabel = Put<TLabel>(dlg, 1040, 46, 200, 17, "&Документы:");
  auto* docs = Put<TListView>(dlg, 1040, 64, 206, 328, "");
  docs->SetViewStyle(TViewStyle::vsReport);
  docs->SetSmallImages(glyphs);
  docs->SetCheckboxes(true);
  // A click selects the whole row, not just the first column.
  docs->SetRowSelect(true);
  docs->SetGridLines(true);
  for (auto [caption, width] : {std::pair{"Имя", 90}, std::pair{"Размер", 50}, std::pair{"Тип", 40}}) {
    TListColumn* c = docs->Columns()->Add();
    c->SetCaption(operator""_a(caption, std::strlen(caption)));
    c->SetWidth(width);
  }
  docs->Columns()->Item(1)->SetAlignment(taRightJustify);
  const std::tuple<const char*, int, const char*> rows[] = {{"index.php", 5210, "php"}, {"about.html", 880, "html"},
                                                           {"style.css", 1733, "css"},  {"main.js", 12400, "js"},
                                                           {"feed.xml", 409, "xml"},    {"config.ini", 96, "ini"}};
  for (auto [name, size, type] : rows) {
    TListItem* it = docs->Items()->Add();
    it->SetCaption(name);
    // Subitem 0 is the size and 1 the type, one less than their column numbers. The sort below
    // reads them by these positions.
    it->SubItems()->Add(Format("%d", {size}));
    it->SubItems()->Add(type);
    it->SetImageIndex(std::strcmp(type, "php") == 0 ? 2 : 3);
  }
  // Positions still follow the table above, so this checks index.php and the next line ghosts
  // main.js. After the sort, position 0 would be about.html and 3 index.php.
  docs->Items()->Item(0)->SetChecked(true);
  docs->Items()->Item(3)->SetCut(true);
  // A header click sorts by that column; a second click turns the order round.
  static int sortColumn = 0;
  // Static, like the column, because the comparison below captures nothing and can still read
  // them.
  static bool descending = false;
  auto mark = [docs] {
    HWND header = docs->HeaderHandle();
    for (int c = 0; c < docs->Columns()->Count(); ++c) {
      HDITEM hd;
      hd.mask = HDI_FORMAT;
      // The current format is read first and only the two arrow bits are changed, so the alignment
      // of the column, such as the right-aligned size, survives.
      SendMessage(header, HDM_GETITEM, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hd));
      hd.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
      // Only the sort column gets an arrow; the line above has removed it from the others,
      // including the column sorted before.
      if (c == sortColumn) hd.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
      SendMessage(header, HDM_SETITEM, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hd));
    }
  };
  auto sort = [docs, mark] {
    docs->CustomSort(
        [](LPARAM a, LPARAM b, LPARAM) {
          // The list passes each row's item pointer as the first two parameters.
          auto* x = reinterpret_cast<TListItem*>(a);
          auto* y = reinterpret_cast<TListItem*>(b);
          // Sizes are compared as numbers, since as text "12400" would come before "880". The
          // difference cannot overflow with values this small. Names and types compare without
          // regard to case.
          int r = sortColumn == 0 ? AnsiCompareText(x->Caption(), y->Caption())
                  : sortColumn == 1 ? StrToInt(x->SubItems()->Strings(0)) - StrToInt(y->SubItems()->Strings(0))
                                    : AnsiCompareText(x->SubItems()->Strings(1), y->SubItems()->Strings(1));
          // Turning the sign round reverses the order, while equal rows still give 0.
          return descending ? -r : r;
        },
        0);
    mark();
  };
  docs->OnColumnClick = [sort](TObject*, TListColumn* c) {
    // Must be computed before the column is stored, as it compares with the previous one. Starting
    // from column 0 ascending, a click on 0 gives descending, a second one ascending again, and a
    // click on another column always begins ascending.
    descending = c->Index() == sortColumn && !descending;
    sortColumn = c->Index();
    sort();
  };
  // Sorts by name once at the start, so rows and arrow agree before the first click.
  sort();
  listLabel->SetFocusControl(docs);

  // The common dialogs; each answer goes into the title.
  auto* fileOpen = Put<TButton>(dlg, 12, 412, 96, 25, "Открыть...");
  fileOpen->OnClick = [dlg](TObject*) {
    TOpenDialog d(nullptr);
    // The filter alternates between a description and its patterns, with semicolons between
    // patterns. The index shown in the title counts these pairs from 1.
    d.SetFilter("PHP файлы (*.php;*.inc)|*.php;*.inc|Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"_a);
    d.SetOptions({TOpenOption::ofFileMustExist, TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing});
    if (d.Execute()) dlg->SetCaption("Controls: " + d.FileName() + " #" + IntToStr(d.FilterIndex()));
  };
  auto* fileSave = Put<TButton>(dlg, 112, 412, 96, 25, "Сохранить...");
  fileSave->OnClick = [dlg](TObject*) {
    TSaveDialog d(nullptr);
    d.SetFilter("PHP файлы (*.php)|*.php|Все файлы (*.*)|*.*"_a);
    // Added to a name typed without an extension.
    d.SetDefaultExt("php");
    d.SetOptions({TOpenOption::ofOverwritePrompt, TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing});
    if (d.Execute()) dlg->SetCaption("Controls: " + d.FileName());
  };
  auto* font = Put<TButton>(dlg, 212, 412, 96, 25, "Шрифт...");
  font->OnClick = [dlg](TObject*) {
    TFontDialog d(nullptr);
    // The dialog starts from the form's font. The answer is only reported; the form keeps its own
    // font.
    d.SetFont(dlg->Font());
    if (d.Execute()) dlg->SetCaption("Controls: " + d.Font()->Name() + " " + IntToStr(d.Font()->Size()));
  };
  auto* colourDialog = Put<TButton>(dlg, 312, 412, 96, 25, "Цвет...");
  colourDialog->OnClick = [dlg](TObject*) {
    TColorDialog d(nullptr);
    d.SetOptions({TColorDialogOption::cdFullOpen});
    if (d.Execute()) dlg->SetCaption("Controls: " + ColorToString(d.Color()));
  };
  auto* printerSetup = Put<TButton>(dlg, 412, 412, 96, 25, "Принтер...");
  printerSetup->OnClick = [dlg](TObject*) {
    TPrinterSetupDialog d(nullptr);
    if (d.Execute()) dlg->SetCaption("Controls: printer set up"_a);
  };
  // OK and Cancel are not in this list, so the dialog can still be closed by button when started
  // disabled.
  for (TButton* b : {fileOpen, fileSave, font, colourDialog, printerSetup}) b->SetEnabled(!disabled);

  // Colour boxes.
  auto* colourBox = new TColorBox(dlg);
  colourBox->SetParent(dlg);
  colourBox->SetBounds(830, 414, 200, 22);
  colourBox->SetSelected(clBtnFace);
  auto* noColour = new TColorBox(dlg);
  noColour->SetParent(dlg);
  noColour->SetBounds(1040, 414, 206, 22);
  // The style is set before the selection because the entry for clNone exists only with
  // cbIncludeNone.
  noColour->SetStyle({TColorBoxStyles::cbCustomColor, TColorBoxStyles::cbIncludeNone, TColorBoxStyles::cbStandardColors,
                      TColorBoxStyles::cbExtendedColors, TColorBoxStyles::cbPrettyNames});
  noColour->SetSelected(clNone);
  for (TColorBox* box : {colourBox, noColour}) {
    box->SetEnabled(!disabled);
    box->OnSelect = [dlg, box](TObject*) { dlg->SetCaption("Controls: " + ColorToString(box->Selected())); };
  }

  auto* ok = Put<TButton>(dlg, 574, 412, 75, 25, "OK");
  // Enter presses this button; its modal result is what ends ShowModal and becomes the return
  // value.
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* cancel = Put<TButton>(dlg, 656, 412, 75, 25, "Отмена");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  auto* about = Put<TButton>(dlg, 738, 412, 75, 25, "&О программе");
  about->SetEnabled(!disabled);
  about->OnClick = [](TObject*) {
    MessageDlg("Vellumar 2007\n\rStandard controls example"_a, mtInformation, {mbOK});
  };
  wrap->SetFocus();

  // ShowModal runs its own message loop, so Application->Run is not needed. Any result other than
  // mrOk, such as closing by the title bar, is shown as a cancel.
  TModalResult r = dlg->ShowModal();
  MessageBox(nullptr, r == mrOk ? "OK"_a : "Отмена"_a, "Vellumar 2007", MB_OK | MB_ICONINFORMATION);
  return 0;
}
