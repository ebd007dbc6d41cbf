// The HTML toolbar: tag items that wrap the selection, the palettes of
// snippets, frames, entities and colours, the headings and the font list,
// each writing its text at the caret of the current editor.

#include <cstdio>
#include <string>

#include "app/FTPDlg.h"
#include "app/FormParts.h"
#include "app/NoteForm.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "themes/Skin.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinToolPals.h"

namespace {

// A cell's text and how many columns the caret goes back after it.
struct THtmlSnippet {
  // Line breaks are written as a carriage return alone; HtmlCellHint relies on that to find the
  // end of the first line.
  const char* Text;
  // Counted on the last line of the text, as InsertTag moves the caret only sideways. Zero leaves
  // it behind the text.
  int Back;
  const char* Label;  // drawn in the cell
};

// In the first cell, 37 characters follow the opening quote of src, so the caret lands between
// those quotes. In the "ro" and "@" cells, 4 is the length of the closing anchor tag, which puts
// the caret just before it.
constexpr THtmlSnippet kHtmlMain[] = {
    {"<img src=\"\" width=\"\" height=\"\" alt=\"\" border=0>", 37, "img"},
    {"<A onmouseover='document.image1.src=\"\"'\r   onmouseout='document.image1.src=\"\"'\r"
     "   href=\"\"><IMG src=\"\" name=image1></A>",
     4, "ro"},
    {"<table width=\"\" border=\"\">\r <tr>\r  <td>&nbsp;</td>\r </tr>\r</table>", 0, "tbl"},
    {"<a href=\"mailto:\"></a>", 4, "@"},
};
// A 2 steps over the final quote and bracket, into the empty value. The 11 and 7 are the lengths
// of the closing textarea and form tags, so the caret stands inside the element.
constexpr THtmlSnippet kHtmlForms[] = {
    {"<input type=\"button\" name=\"\" value=\"\">", 2, "btn"},
    {"<textarea name=\"\" cols=\"\" rows=\"\"></textarea>", 11, "txa"},
    {"<input type=\"text\" name=\"\" value=\"\">", 2, "txt"},
    {"<input type=\"radio\" name=\"\" value=\"\">", 2, "(o)"},
    {"<input type=\"checkbox\" name=\"\" value=\"\">", 2, "[x]"},
    {"<form name=\"form1\" method=\"post\" action=\"\"></form>", 7, "frm"},
};
// For the comment cell, 4 steps over one space and the end mark, leaving the caret between the two
// spaces. For the "#" cell, 6 steps over the quote, the bracket and the closing tag, into the
// name.
constexpr THtmlSnippet kHtmlHidden[] = {
    {"<!--  -->", 4, "<!>"}, {"<script language=\"JavaScript\">\r\r</script>", 0, "js"},
    {"<a name=\"\"></a>", 6, "#"}, {"<br>", 0, "br"},
    {"&nbsp;", 0, "sp"},     {"<input type=\"hidden\" name=\"\">", 2, "hid"},
};
constexpr THtmlSnippet kHtmlHead[] = {
    {"<meta http-equiv=\"refresh\" content=\"\";URL=\"\">", 2, "ref"},
    {"<meta name=\"\" content=\"\">", 2, "meta"},
    {"<meta name=\"keywords\" content=\"\">", 2, "key"},
    {"<meta name=\"description\" content=\"\">", 2, "dsc"},
};
// The labels tell the side of the 80-pixel frame. The last two cells nest one frameset in another:
// in "TL" the top frame spans the full width, in "LT" the left frame spans the full height.
constexpr THtmlSnippet kHtmlFrames[] = {
    {"<frameset rows=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "  <frame src=\"Content.html\" name=\"topFrame\" scrolling=\"NO\" noresize>\r"
     "  <frame src=\"\" name=\"mainFrame\">\r"
     "</frameset>",
     0, "T"},
    {"<frameset rows=\"*,80\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "  <frame src=\"\" name=\"mainFrame\">\r"
     "  <frame src=\"Content.html\" name=\"topFrame\" scrolling=\"NO\" noresize>\r"
     "</frameset>",
     0, "B"},
    {"<frameset cols=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "  <frame src=\"Content.html\" name=\"leftFrame\" scrolling=\"NO\" noresize>\r"
     "  <frame src=\"\" name=\"mainFrame\">\r"
     "</frameset>",
     0, "L"},
    {"<frameset cols=\"*,80\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "  <frame src=\"\" name=\"mainFrame\">\r"
     "  <frame src=\"Content.html\" name=\"leftFrame\" scrolling=\"NO\" noresize>\r"
     "</frameset>",
     0, "R"},
    {"<frameset rows=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "  <frame src=\"Content.html\" name=\"topFrame\" scrolling=\"NO\" noresize>\r"
     "  <frameset cols=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "    <frame src=\"Content.html\" name=\"leftFrame\" scrolling=\"NO\" noresize>\r"
     "    <frame src=\"\" name=\"mainFrame\">\r"
     "  </frameset>\r"
     "</frameset>",
     0, "TL"},
    {"<frameset cols=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "  <frame src=\"Content.html\" name=\"leftFrame\" scrolling=\"NO\" noresize>\r"
     "  <frameset rows=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r"
     "    <frame src=\"Content.html\" name=\"topFrame\" scrolling=\"NO\" noresize>\r"
     "    <frame src=\"\" name=\"mainFrame\">\r"
     "  </frameset>\r"
     "</frameset>",
     0, "LT"},
};
// The entities of "Символы", row by row (six to a row).
constexpr THtmlSnippet kHtmlSymbols[] = {
    {"&copy;", 0, "(c)"}, {"&reg;", 0, "(R)"}, {"&#153;", 0, "TM"},  {"&pound;", 0, "L"}, {"&yen;", 0, "Y"},
    {"&euro;", 0, "E"},   {"&#147;", 0, "``"}, {"&#148;", 0, "''"}, {"&#151;", 0, "--"},
};

// One labelled group of the insert menu. Cells points to a table whose length the pointer no
// longer carries.
struct THtmlPalette {
  const char* Caption;
  const THtmlSnippet* Cells;
  // Must not exceed the table's length: HtmlCellOf checks its index against this number alone.
  int Count;
};

// The position here is the palette number which the handlers capture and InsertPalettes is indexed
// by. The counts are written by hand, so adding a cell to a table means raising its count as well;
// otherwise the new cell stays hidden. A seventh palette also needs the limits of 6 in HtmlCellOf
// and BuildHtmlToolbar changed.
constexpr THtmlPalette kHtmlPalettes[6] = {
    {"Основные", kHtmlMain, 4},       {"Формы", kHtmlForms, 6},    {"Невидимые", kHtmlHidden, 6},
    {"Заголовок", kHtmlHead, 4},      {"Фреймы", kHtmlFrames, 6},  {"Символы", kHtmlSymbols, 9},
};

constexpr int kHtmlPaletteCols = 6;

// The colour palette's texts, row by row (eight to a row).
constexpr const char* kHtmlColours[40] = {
    "#000000", "#993300", "#333300", "#003300", "#003366", "#000080", "#333399", "#333333",
    "#800000", "#FF6600", "#808000", "#008000", "#008080", "#0000FF", "#666699", "#808080",
    "#FF0000", "#FF9900", "#99CC00", "#339966", "#33CCCC", "#3366FF", "#800080", "#969696",
    "#FF00FF", "#FFCC00", "#FFFF00", "#00FF00", "#00FFFF", "#00CCFF", "#993366", "#C0C0C0",
    "#FF99CC", "#FFCC99", "#FFFF99", "#CCFFCC", "#CCFFFF", "#99CCFF", "#CC99FF", "#FFFFFF",
};

// Maps a grid position to its snippet, row by row, or to null where the grid has no cell.
// Visibility, hint, drawing and click all ask here, so they agree on which cells exist. In the
// nine symbols, column 2 of row 1 is index 8, the last entry; column 3 gives 9 and so null.
const THtmlSnippet* HtmlCellOf(int Palette, int ACol, int ARow) {
  if (Palette < 0 || Palette >= 6 || ACol < 0 || ACol >= kHtmlPaletteCols || ARow < 0) return nullptr;
  const int index = ARow * kHtmlPaletteCols + ACol;
  // This also bounds ARow from above, which the check before it does not.
  return index < kHtmlPalettes[Palette].Count ? &kHtmlPalettes[Palette].Cells[index] : nullptr;
}

// The first line of a cell's text, as its hint.
WideString HtmlCellHint(const THtmlSnippet& Cell) {
  std::string text = Cell.Text;
  const auto cr = text.find('\r');
  if (cr != std::string::npos) text = text.substr(0, cr) + " ...";
  return Utf8ToWide(text);
}

}  // namespace

void TNoteForm::BuildHtmlToolbar() {
  HtmlToolbar = new TSkinToolbar(this);
  HtmlToolbar->SetName("HtmlToolbar");
  HtmlToolbar->SetCaption(u"HTML");
  HtmlToolbar->SetImages(BarImages);
  HtmlToolbar->SetDockRow(1);
  TBarCustomItem* html = HtmlToolbar->Items();
  // The items are laid out once, when all are in, not once an item.
  HtmlToolbar->BeginUpdate();
  // Acts only if building throws; at the end it is dismissed and EndUpdate is called directly,
  // before the bar is docked.
  ScopeGuard laidOut([this] { HtmlToolbar->EndUpdate(); });
  TToolbarBuildOrder order(HtmlToolbar);
  // The FTP browser, made once and shown beside the window.
  AddBarItem(html, "FTP", biFtp, [this] { TFTPDlg::Open(this); });
  auto* fontLabel = new TSkinLabelItem(this);
  fontLabel->SetCaption(Utf8ToWide(" Шрифт: "));
  html->Add(fontLabel);
  lstFonts = new TSkinComboBoxItem(this);
  lstFonts->SetEditWidth(128);
  lstFonts->SetMaxVisibleItems(16);
  lstFonts->OnItemClick = [this](TObject*) { lstFontsItemClick(); };
  html->Add(lstFonts);
  AddBarSeparator(html);
  AddBarItem(html, "<b>", biBold, [this] { SkinItem61Click(); });
  AddBarItem(html, "<i>", biItalic, [this] { SkinItem62Click(); });
  AddBarSeparator(html);
  AddBarItem(html, "<ol>", biOrdered, [this] { ListClick("ol"); });
  AddBarItem(html, "<ul>", biUnordered, [this] { ListClick("ul"); });
  AddBarSeparator(html);
  AddBarItem(html, "<div align=\"left\">", biLeft, [this] { AlignClick("left"); });
  AddBarItem(html, "<div align=\"center\">", biCentre, [this] { AlignClick("center"); });
  AddBarItem(html, "<div align=\"right\">", biRight, [this] { AlignClick("right"); });
  AddBarSeparator(html);
  // Adds a captioned drop-down to Parent and returns it to be filled. The hint repeats the
  // caption, so the caption has to be set first.
  auto submenu = [this](TBarCustomItem* Parent, const char* Caption, int Image) {
    auto* s = new TSkinSubmenuItem(this);
    s->SetCaption(Utf8ToWide(Caption));
    s->SetHint(s->Caption());
    s->SetImageIndex(Image);
    s->SetDisplayMode(TBarItemDisplayMode::nbdmImageAndText);
    Parent->Add(s);
    return s;
  };
  auto label = [this](TBarCustomItem* Parent, const char* Caption) {
    auto* l = new TSkinLabelItem(this);
    l->SetCaption(Utf8ToWide(Caption));
    Parent->Add(l);
  };

  // "Вставка": a labelled palette of six columns for each table. The cells
  // show a short label of their text and hint its first line; a click
  // inserts and selects nothing.
  TSkinSubmenuItem* insert = submenu(html, "Вставка", biInsert);
  // The handlers below capture p by value, because they run long after the loop has ended.
  for (int p = 0; p < 6; ++p) {
    label(insert, kHtmlPalettes[p].Caption);
    auto* pal = new TSkinToolPalette(this);
    pal->SetColCount(kHtmlPaletteCols);
    // Division rounded up, so a part-filled last row still counts: 9 cells give 14 / 6 = 2 rows, 6
    // cells give 11 / 6 = 1.
    pal->SetRowCount((kHtmlPalettes[p].Count + kHtmlPaletteCols - 1) / kHtmlPaletteCols);
    pal->SetPaletteOptions(TSkinToolPaletteOptions{TSkinToolPaletteOption::tpoCustomImages,
                                                   TSkinToolPaletteOption::tpoNoAutoSelect});
    pal->SetOptions(pal->Options() + boShowHint);
    pal->OnCalcImageSize = [](TObject*, TCanvas*, int& W, int& H) {
      W = 22;
      H = 16;
    };
    // Hides the rest of a part-filled row, such as the last three places of the symbols.
    pal->OnGetCellVisible = [p](TObject*, int ACol, int ARow, bool& Visible) {
      Visible = HtmlCellOf(p, ACol, ARow) != nullptr;
    };
    pal->OnGetCellHint = [p](TObject*, int ACol, int ARow, WideString& Hint) {
      if (const THtmlSnippet* cell = HtmlCellOf(p, ACol, ARow)) Hint = HtmlCellHint(*cell);
    };
    pal->OnDrawCellImage = [p](TObject*, TCanvas* C, const TRect& R, int ACol, int ARow, bool, bool, bool Enabled) {
      const THtmlSnippet* cell = HtmlCellOf(p, ACol, ARow);
      if (!cell) return;
      C->Brush()->SetStyle(bsClear);
      C->Font()->SetName("Sans");
      C->Font()->SetHeight(-9);
      // A TColor keeps red in its low byte and blue in its third, so 0x803000 is red 0, green
      // 0x30, blue 0x80: a dark blue.
      C->Font()->SetColor(Enabled ? static_cast<TColor>(0x803000) : clGrayText);
      const TSize size = C->TextExtent(cell->Label);
      // Centres the label both ways: a text 10 pixels wide in a 22-pixel cell starts 6 pixels from
      // the left.
      C->TextOut(R.Left + (R.Width() - size.cx) / 2, R.Top + (R.Height() - size.cy) / 2, cell->Label);
    };
    pal->OnCellClick = [this, p](TObject*, int ACol, int ARow, bool&) { ToolPaletteCellClick(p, ACol, ARow); };
    InsertPalettes[p] = pal;
    insert->Add(pal);
  }
  AddBarSeparator(html);

  // "Цвет": the 40 colours and the colour dialog.
  TSkinSubmenuItem* colour = submenu(html, "Цвет", biColour);
  label(colour, "Выбор цвета");
  SkinColor = new TSkinColorPalette(this);
  SkinColor->SetPaletteOptions(SkinColor->PaletteOptions() + TSkinToolPaletteOption::tpoNoAutoSelect);
  // The click passes on a grid position, not a colour; SkinColorCellClick looks up the text for
  // it.
  SkinColor->OnCellClick = [this](TObject*, int ACol, int ARow, bool&) { SkinColorCellClick(ACol, ARow); };
  colour->Add(SkinColor);
  AddBarSeparator(colour);
  SkinItem39 = AddBarItem(colour, "Другие цвета...", -1, [this] { SkinItem39Click(); });
  // Made once and owned by the form; each click on the item above opens this same dialog.
  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetOptions(TColorDialogOptions{TColorDialogOption::cdFullOpen});
  AddBarSeparator(html);

  TSkinSubmenuItem* heading = submenu(html, "Заголовок", biHeading);
  // The heading level counts from 1 and the array from 0, hence n - 1. The level is captured by
  // value for the click and also kept as the item's tag.
  for (int n = 1; n <= 5; ++n) {
    const std::string caption = "Заголовок" + std::to_string(n);
    HeadingItems[n - 1] = AddBarItem(heading, caption.c_str(), -1, [this, n] { SkinItem46Click(n); });
    HeadingItems[n - 1]->SetTag(n);
  }
  laidOut.Dismiss();
  HtmlToolbar->EndUpdate();
  HtmlToolbar->SetParent(TopDock);
}

// Copies the screen's font names into a wide-character list, the form handed to the combo, whose
// former lines are replaced.
void TNoteForm::FillFontList() {
  TStringListW names;
  names.Assign(Screen->Fonts());
  lstFonts->SetLines(&names);
}

// The common end of the toolbar's insertions. Text replaces the selection, so a caller that wants
// to wrap it must already have put SelText() into Text. Callers that read the selection check
// HasDocuments() themselves, since that reading comes before the check here.
void TNoteForm::InsertTag(const AnsiString& Text, int Back) {
  if (!HasDocuments()) return;
  CurrentEditor->SetSelText(Text);
  // Moves along the current line only, so Back must not reach beyond the last line of Text.
  if (Back != 0) CurrentEditor->SetCaretX(CurrentEditor->CaretX() - Back);
  // The click went to the toolbar; this lets the user type on in the document.
  CurrentEditor->SetFocus();
}

void TNoteForm::SkinItem61Click() {
  // Four is the length of the closing tag, so the caret ends up inside it, right after the wrapped
  // text. With nothing selected it stands between the two tags.
  if (HasDocuments()) InsertTag("<b>" + CurrentEditor->SelText() + "</b>", 4);
}

void TNoteForm::SkinItem62Click() {
  if (HasDocuments()) InsertTag("<i>" + CurrentEditor->SelText() + "</i>", 4);
}

// Writes the list on three lines, with the selection as its single item. Tag is the bare element
// name, "ol" or "ul", used for both the opening and the closing tag.
void TNoteForm::ListClick(const char* Tag) {
  if (!HasDocuments()) return;
  const AnsiString tag = Tag;
  InsertTag("<" + tag + ">\r  <li>" + CurrentEditor->SelText() + "</li>\r</" + tag + ">", 0);
  // The caret stands after "  <li>" on the line above the closing tag.
  CurrentEditor->SetCaretXY(TBufferCoord{7, CurrentEditor->CaretY() - 1});
}

void TNoteForm::AlignClick(const char* Align) {
  if (!HasDocuments()) return;
  // Six is the length of the closing div tag; the caret stays in front of it.
  InsertTag(AnsiString("<div align=\"") + Align + "\">" + CurrentEditor->SelText() + "</div>", 6);
}

void TNoteForm::ToolPaletteCellClick(int Palette, int ACol, int ARow) {
  // A position without a snippet inserts nothing. Unlike the tag buttons, a snippet does not wrap
  // the selection but replaces it.
  if (const THtmlSnippet* cell = HtmlCellOf(Palette, ACol, ARow)) InsertTag(cell->Text, cell->Back);
}

void TNoteForm::SkinColorCellClick(int ACol, int ARow) {
  // Eight columns by five rows match the 40 entries of kHtmlColours, so the index below stays
  // within 0 to 39. Column 1 of row 1 is entry 9, "#FF6600". The table's order has to follow the
  // palette's grid, as the text is taken from the table.
  if (ACol < 0 || ACol >= 8 || ARow < 0 || ARow >= 5) return;
  InsertTag(kHtmlColours[ARow * 8 + ACol], 0);
}

void TNoteForm::SkinItem39Click() {
  if (!ColorDialog1->Execute()) return;
  // Black is a colour like any other here: it inserts "#000000".
  const auto c = static_cast<unsigned>(ColorToRGB(ColorDialog1->Color()));
  // Exactly enough for "#", six digits and the closing zero.
  char text[8];
  // Red is the low byte of the value but comes first in HTML, so the bytes are written from low to
  // high: 0x803000 becomes "#003080".
  std::snprintf(text, sizeof text, "#%.2x%.2x%.2x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  InsertTag(text, 0);
}

void TNoteForm::SkinItem46Click(int Tag) {
  if (!HasDocuments()) return;
  const AnsiString n = std::to_string(Tag);
  // Five is the length of the closing tag with a one-digit level, which holds for the levels 1 to
  // 5 of the menu.
  InsertTag("<h" + n + ">" + CurrentEditor->SelText() + "</h" + n + ">", 5);
}

void TNoteForm::lstFontsItemClick() {
  if (!HasDocuments()) return;
  // The face as the combo shows it; characters outside the document's
  // code page become question marks.
  const WideString text = u"<font face=\"" + lstFonts->Text() + u"\">";
  // Only the opening tag needs converting, as the selection is already in the document's ANSI
  // form. Seven is the length of the closing font tag.
  InsertTag(WideToAnsi(text) + CurrentEditor->SelText() + "</font>", 7);
}
