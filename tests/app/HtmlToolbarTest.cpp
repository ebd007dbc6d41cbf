// The HTML toolbar's items, palettes, colours, headings and font list, and
// the window's options in "Сервис" (the toolbars' own close buttons, Esc,
// F4, recent files, the least size, what a restart keeps), driven with real
// clicks and keys where a user would use them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "controls/UiPanel.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinToolPals.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarToolbar.h"

namespace {

AnsiString Cp(const char* utf8) { return Utf8ToAnsi(utf8); }

// Runs the real main window against a throwaway folder. The constructor redirects the data roots
// and creates Data before any window exists; a test then calls Make to build the window and works
// on it through form and CurrentEditor. Close followed by a second Make acts as a restart, because
// the settings file outlives the window. Make does not dispose of an earlier window, so Close has
// to come first.
class HtmlToolbarTest : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }

  HtmlToolbarTest() {
    // The roots come first: the settings file written below and the Data object made after it must
    // already see the temporary folders.
    SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", true);
    ForceDirectories(tmp / "prog/Patterns");  // its lack is reported at the start
    // With this off the window starts with no document, so Make alone decides whether there is one
    // and Make(false) leaves the window empty.
    TIniFile(SettingsFileName()).WriteBool("Options", "NewDocument", false);
    // A count of 1 passes just the program name, so there is no file argument to open at the
    // start.
    SetCommandLine(1, const_cast<char**>(argv));
    // Creation takes two steps here: AfterConstruction is called by hand once the object is
    // complete. Make does the same for the window.
    Data = new TData(nullptr);
    Data->AfterConstruction();
  }
  // Teardown reverses the setup: the window goes while Data still exists, then Data, and the roots
  // are put back last. The tmp member is destroyed after this body, so the folder outlives both
  // objects.
  ~HtmlToolbarTest() override {
    if (form) Close();
    if (Application->MainForm() == form) Application->SetMainForm(nullptr);
    delete Data;
    Data = nullptr;
    ResetDataRootsForTesting();
  }
  void Make(bool WithDocument = true) {
    form = new TNoteForm(nullptr);
    form->AfterConstruction();
    form->Show();
    guitest::RunUntilIdle();
    if (WithDocument) form->N7Click(form);
  }
  void Close() {
    // FormClose is called directly because deleting the form is not the same as closing it: the
    // tests that read the settings or make a second window rely on what closing writes.
    form->FormClose();
    delete form;
    // Cleared so that the destructor does not close the window a second time.
    form = nullptr;
  }
  // The current editor holding "x" + Selected + "z", the middle selected
  // (the caret after "x" when nothing is).
  void Prepare(const AnsiString& Selected) {
    // Columns count from 1 and "x" takes the first, so the selection starts at column 2. For "sel"
    // it ends at 2 + 3 = 5, the column of "z", which is itself not selected. An empty string makes
    // both ends 2: a bare caret.
    CurrentEditor->SetText("x" + Selected + "z");
    CurrentEditor->SetCaretXY(TBufferCoord{2, 1});
    CurrentEditor->SetBlockBegin(TBufferCoord{2, 1});
    CurrentEditor->SetBlockEnd(TBufferCoord{2 + static_cast<int>(Selected.size()), 1});
  }
  // A click in the middle of an item of a toolbar.
  void ClickItem(TSkinToolbar* Bar, TBarCustomItem* Item) {
    TBarItemViewer* v = Bar->View()->Find(Item);
    // A fatal assertion leaves this helper, not the test that called it; the test goes on and
    // fails again at its own checks.
    ASSERT_NE(v, nullptr);
    const TRect r = v->BoundsRect;
    guitest::MouseMove(Bar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::Click(Bar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  }
  TBarCustomItem* HtmlItem(const char* Caption) {
    // Items are found by caption, which for the tag buttons is the opening tag itself, such as
    // "<b>". An unknown caption records a failure and gives null, but does not stop the test.
    TBarCustomItem* items = form->HtmlToolbar->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Caption() == Utf8ToWide(Caption)) return items->Items(i);
    ADD_FAILURE() << Caption;
    return nullptr;
  }
  TBufferCoord Caret() const { return CurrentEditor->CaretXY(); }

  // A member rather than a local of the constructor, so the array handed to SetCommandLine lives
  // as long as the fixture.
  const char* argv[1] = {"vellumar"};
  TempFolder tmp;
  TNoteForm* form = nullptr;
};

// Where the caret stands after Text was written at column 2 of line 1 and
// moved Back columns left.
TBufferCoord CaretAfter(const std::string& Text, int Back) {
  const auto cr = Text.rfind('\r');
  int lines = 0;
  for (char c : Text) lines += c == '\r';
  if (cr == std::string::npos) return TBufferCoord{2 + static_cast<int>(Text.size()) - Back, 1};
  return TBufferCoord{static_cast<int>(Text.size() - cr) - Back, 1 + lines};
}

// The editor's text: lines with CR LF between.
AnsiString AsLines(std::string Text) {
  // The input must hold bare CRs, as the case tables do; a CR LF pair would come out with a second
  // LF.
  std::string out;
  for (char c : Text) out += c == '\r' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct TCellCase {
  // Palette indexes InsertPalettes; Col and Row count from 0.
  int Palette, Col, Row;
  // Line breaks are written as a bare CR, the form CaretAfter counts and AsLines expands.
  const char* Text;
  // How many columns the caret moves left from the end of the text, to the place to be filled in.
  // For the mailto link it is 4, the length of "</a>"; for the textarea 11, the length of
  // "</textarea>"; 0 leaves the caret at the end.
  int Back;
};

// Palette 5 is the one with a second row, and that row has three cells; palette 0 has four cells
// in one row. The test of cells past the end relies on both facts.
const TCellCase kCells[] = {
    {0, 0, 0, "<img src=\"\" width=\"\" height=\"\" alt=\"\" border=0>", 37},
    {0, 1, 0,
     "<A onmouseover='document.image1.src=\"\"'\r   onmouseout='document.image1.src=\"\"'\r   href=\"\"><IMG "
     "src=\"\" name=image1></A>",
     4},
    {0, 2, 0, "<table width=\"\" border=\"\">\r <tr>\r  <td>&nbsp;</td>\r </tr>\r</table>", 0},
    {0, 3, 0, "<a href=\"mailto:\"></a>", 4},
    {1, 0, 0, "<input type=\"button\" name=\"\" value=\"\">", 2},
    {1, 1, 0, "<textarea name=\"\" cols=\"\" rows=\"\"></textarea>", 11},
    {1, 2, 0, "<input type=\"text\" name=\"\" value=\"\">", 2},
    {1, 3, 0, "<input type=\"radio\" name=\"\" value=\"\">", 2},
    {1, 4, 0, "<input type=\"checkbox\" name=\"\" value=\"\">", 2},
    {1, 5, 0, "<form name=\"form1\" method=\"post\" action=\"\"></form>", 7},
    {2, 0, 0, "<!--  -->", 4},
    {2, 1, 0, "<script language=\"JavaScript\">\r\r</script>", 0},
    {2, 2, 0, "<a name=\"\"></a>", 6},
    {2, 3, 0, "<br>", 0},
    {2, 4, 0, "&nbsp;", 0},
    {2, 5, 0, "<input type=\"hidden\" name=\"\">", 2},
    {3, 0, 0, "<meta http-equiv=\"refresh\" content=\"\";URL=\"\">", 2},
    {3, 1, 0, "<meta name=\"\" content=\"\">", 2},
    {3, 2, 0, "<meta name=\"keywords\" content=\"\">", 2},
    {3, 3, 0, "<meta name=\"description\" content=\"\">", 2},
    {4, 0, 0,
     "<frameset rows=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r  <frame src=\"Content.html\" "
     "name=\"topFrame\" scrolling=\"NO\" noresize>\r  <frame src=\"\" name=\"mainFrame\">\r</frameset>",
     0},
    {4, 1, 0,
     "<frameset rows=\"*,80\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r  <frame src=\"\" "
     "name=\"mainFrame\">\r  <frame src=\"Content.html\" name=\"topFrame\" scrolling=\"NO\" noresize>\r</frameset>",
     0},
    {4, 2, 0,
     "<frameset cols=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r  <frame src=\"Content.html\" "
     "name=\"leftFrame\" scrolling=\"NO\" noresize>\r  <frame src=\"\" name=\"mainFrame\">\r</frameset>",
     0},
    {4, 3, 0,
     "<frameset cols=\"*,80\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r  <frame src=\"\" "
     "name=\"mainFrame\">\r  <frame src=\"Content.html\" name=\"leftFrame\" scrolling=\"NO\" noresize>\r</frameset>",
     0},
    {4, 4, 0,
     "<frameset rows=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r  <frame src=\"Content.html\" "
     "name=\"topFrame\" scrolling=\"NO\" noresize>\r  <frameset cols=\"80,*\" frameborder=\"NO\" border=\"0\" "
     "framespacing=\"0\">\r    <frame src=\"Content.html\" name=\"leftFrame\" scrolling=\"NO\" noresize>\r    "
     "<frame src=\"\" name=\"mainFrame\">\r  </frameset>\r</frameset>",
     0},
    {4, 5, 0,
     "<frameset cols=\"80,*\" frameborder=\"NO\" border=\"0\" framespacing=\"0\">\r  <frame src=\"Content.html\" "
     "name=\"leftFrame\" scrolling=\"NO\" noresize>\r  <frameset rows=\"80,*\" frameborder=\"NO\" border=\"0\" "
     "framespacing=\"0\">\r    <frame src=\"Content.html\" name=\"topFrame\" scrolling=\"NO\" noresize>\r    "
     "<frame src=\"\" name=\"mainFrame\">\r  </frameset>\r</frameset>",
     0},
    {5, 0, 0, "&copy;", 0},
    {5, 1, 0, "&reg;", 0},
    {5, 2, 0, "&#153;", 0},
    {5, 3, 0, "&pound;", 0},
    {5, 4, 0, "&yen;", 0},
    {5, 5, 0, "&euro;", 0},
    {5, 0, 1, "&#147;", 0},
    {5, 1, 1, "&#148;", 0},
    {5, 2, 1, "&#151;", 0},
};

TEST_F(HtmlToolbarTest, TheToolbarsDrawFromTheThemedImageListOfTheWindow) {
  Make(false);
  // One themed list for the window's toolbars; its strip holds every glyph
  // drawn, the run toolbar's included.
  for (TSkinToolbar* bar : {form->Toolbar, form->HtmlToolbar, form->RunToolbar}) {
    // The cast proves that the list is of the themed kind; the comparison after it proves that the
    // toolbars share one list and not equal copies.
    auto* images = dynamic_cast<TSkinImageList*>(bar->Images());
    ASSERT_NE(images, nullptr) << WideToAnsi(bar->Caption());
    EXPECT_EQ(images, form->BarImages);
  }
  // Checked first, because two empty lists would also have equal counts.
  ASSERT_GT(form->BarGlyphs->Count(), 0);
  EXPECT_EQ(form->BarImages->Count(), form->BarGlyphs->Count());
  EXPECT_EQ(form->BarImages->DIBList()->Count(), form->BarGlyphs->Count());
  // The glyph of New (a white page framed in ink) is on the toolbar, from
  // the strip: transparent around the page.
  TDIB32 strip(16, 16);
  // Opaque green is a colour the glyph is not expected to have at its corner, so a corner still
  // green after drawing shows that the background was left alone. The comparisons mask off the top
  // byte and look at the colour alone.
  strip.Fill(0xFF00FF00);
  form->BarImages->Draw(strip.DC(), 0, 0, TNoteForm::biNew, true);
  EXPECT_EQ(strip.Scanline(0)[0] & 0xFFFFFF, 0x00FF00u);
  int page = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) page += (strip.Scanline(y)[x] & 0xFFFFFF) == 0xFFFFFF;
  // A threshold and not an exact count of the 256 pixels, so small changes to the drawing do not
  // break the test.
  EXPECT_GT(page, 20);
}

// A cell's text as the editor holds it between the "x" and "z" around the
// selection. (Built by appending: GCC 12 at -O3 sees a bound past any object
// in a literal + string + literal it inlines.)
std::string Between(const char* text) {
  std::string s("x");
  s.append(text);
  s.push_back('z');
  return s;
}

TEST_F(HtmlToolbarTest, EveryPaletteCellWritesItsTextOverTheSelectionAndMovesTheCaretBack) {
  Make();
  for (const TCellCase& c : kCells) {
    // The expected text is the same for both: the cell's text replaces a selection and does not
    // wrap it.
    for (const char* selected : {"", "sel"}) {
      Prepare(selected);
      // The cell handler is called directly, so neither the popup nor its layout takes part.
      form->InsertPalettes[c.Palette]->HandleClickCell(c.Col, c.Row);
      // Names the failing case, for example "1:2,0 'sel'" for palette 1, column 2, row 0 with a
      // selection.
      const std::string where = std::to_string(c.Palette) + ":" + std::to_string(c.Col) + "," +
                                std::to_string(c.Row) + " '" + selected + "'";
      EXPECT_EQ(CurrentEditor->Text(), AsLines(Between(c.Text))) << where;
      EXPECT_EQ(Caret(), CaretAfter(c.Text, c.Back)) << where;
    }
  }
  // Cells past a table's end are hidden and write nothing.
  Prepare("");
  // Starts as true, so the handler has to clear it for the check to pass.
  bool visible = true;
  form->InsertPalettes[5]->OnGetCellVisible(form->InsertPalettes[5], 3, 1, visible);
  EXPECT_FALSE(visible);
  // Column 3 of the second row follows the last cell of palette 5, and column 4 follows the last
  // of palette 0. The text must stay the "xz" that Prepare left.
  form->InsertPalettes[5]->HandleClickCell(3, 1);
  form->InsertPalettes[0]->HandleClickCell(4, 0);
  EXPECT_EQ(CurrentEditor->Text(), "xz");
  // No cell stays selected.
  for (TSkinToolPalette* p : form->InsertPalettes) EXPECT_TRUE(p->SelectedCell.None());
}

TEST_F(HtmlToolbarTest, AClickOnTheFirstCellOfOsnovnyeLeavesTheCaretInsideSrc) {
  Make();
  CurrentEditor->SetText("");
  // The focus is taken off the editor first; otherwise the last check could not show that writing
  // a cell gives it back.
  form->HtmlToolbar->SetFocus();
  guitest::RunUntilIdle();
  form->InsertPalettes[0]->HandleClickCell(0, 0);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Text(), "<img src=\"\" width=\"\" height=\"\" alt=\"\" border=0>");
  // The text has 47 characters and starts at column 1 here, so moving back 37 gives 1 + 47 - 37 =
  // 11.
  EXPECT_EQ(Caret(), (TBufferCoord{11, 1}));  // between the quotes after src=
  EXPECT_EQ(CurrentEditor->Lines()->Strings(0).substr(0, 10), "<img src=\"");
  EXPECT_TRUE(CurrentEditor->Focused());
}

TEST_F(HtmlToolbarTest, EveryColourCellWritesItsName) {
  // Listed row by row, eight to a row, so index 10 is column 10 % 8 = 2 of row 10 / 8 = 1,
  // "#808000".
  const char* names[40] = {
      "#000000", "#993300", "#333300", "#003300", "#003366", "#000080", "#333399", "#333333",
      "#800000", "#FF6600", "#808000", "#008000", "#008080", "#0000FF", "#666699", "#808080",
      "#FF0000", "#FF9900", "#99CC00", "#339966", "#33CCCC", "#3366FF", "#800080", "#969696",
      "#FF00FF", "#FFCC00", "#FFFF00", "#00FF00", "#00FFFF", "#00CCFF", "#993366", "#C0C0C0",
      "#FF99CC", "#FFCC99", "#FFFF99", "#CCFFCC", "#CCFFFF", "#99CCFF", "#CC99FF", "#FFFFFF"};
  Make();
  for (int i = 0; i < 40; ++i) {
    Prepare("sel");
    form->SkinColor->HandleClickCell(i % 8, i / 8);
    EXPECT_EQ(CurrentEditor->Text(), Between(names[i])) << i;
    // A name has 7 characters, so from column 2 the caret ends at 9, right after it.
    EXPECT_EQ(Caret(), (TBufferCoord{9, 1})) << i;
  }
  EXPECT_TRUE(form->SkinColor->SelectedCell.None());
}

TEST_F(HtmlToolbarTest, OtherColoursGoThroughTheColourDialogAndBlackIsAColour) {
  Make();
  // A TColor keeps red in its lowest byte, while HTML writes red first: 0x123456 has red 56, green
  // 34 and blue 12 and becomes "#563412". Black is the value 0, so a test for zero must not be
  // mistaken for the cancelled answer, clNone.
  const struct {
    TColor answer;
    const char* text;
  } cases[] = {{static_cast<TColor>(0x0000FF), "x#ff0000z"},
               {static_cast<TColor>(0x123456), "x#563412z"},
               {clBlack, "x#000000z"},
               {clNone, "xselz"}};  // cancelled: nothing
  for (const auto& c : cases) {
    Prepare("sel");
    guitest::ShownColorDialog seen;
    // The answer is arranged before the click, because the modal dialog opens inside Click and
    // would wait there.
    guitest::AnswerColorDialog(c.answer, &seen);
    form->SkinItem39->Click();
    guitest::RunUntilIdle();
    EXPECT_EQ(CurrentEditor->Text(), c.text) << c.text;
  }
  EXPECT_TRUE(form->ColorDialog1->Options().Contains(TColorDialogOption::cdFullOpen));
}

TEST_F(HtmlToolbarTest, TagItemsHeadingsAndFontsWrapTheSelection) {
  Make();
  const struct {
    const char* item;  // a toolbar item's caption, or a heading's number
    // The percent sign marks where the selected text goes.
    const char* text;
    TBufferCoord caretEmpty, caretSelected;
  } cases[] = {
      {"<b>", "<b>%</b>", {5, 1}, {8, 1}},
      {"<i>", "<i>%</i>", {5, 1}, {8, 1}},
      {"<div align=\"left\">", "<div align=\"left\">%</div>", {20, 1}, {23, 1}},
      {"<div align=\"center\">", "<div align=\"center\">%</div>", {22, 1}, {25, 1}},
      {"<div align=\"right\">", "<div align=\"right\">%</div>", {21, 1}, {24, 1}},
      {"<ol>", "<ol>\r  <li>%</li>\r</ol>", {7, 2}, {7, 2}},
      {"<ul>", "<ul>\r  <li>%</li>\r</ul>", {7, 2}, {7, 2}},
      {"1", "<h1>%</h1>", {6, 1}, {9, 1}},
      {"3", "<h3>%</h3>", {6, 1}, {9, 1}},
      {"5", "<h5>%</h5>", {6, 1}, {9, 1}},
  };
  for (const auto& c : cases) {
    for (const char* selected : {"", "abc"}) {
      Prepare(selected);
      // Captions begin with "<", headings with a digit: "3" gives HeadingItems[2].
      if (c.item[0] == '<') {
        ClickItem(form->HtmlToolbar, HtmlItem(c.item));
      } else {
        form->HeadingItems[c.item[0] - '1']->Click();
      }
      std::string want = c.text;
      want.replace(want.find('%'), 1, selected);
      EXPECT_EQ(CurrentEditor->Text(), AsLines("x" + want + "z")) << c.item << " '" << selected << "'";
      EXPECT_EQ(Caret(), *selected ? c.caretSelected : c.caretEmpty) << c.item << " '" << selected << "'";
    }
  }
  // The headings carry their numbers as tags.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(form->HeadingItems[n - 1]->Tag(), n);

  // The font list holds the screen's fonts; a choice wraps the selection.
  ASSERT_GT(form->lstFonts->Lines()->Count(), 0);
  EXPECT_EQ(form->lstFonts->Lines()->Count(), Screen->Fonts()->Count());
  EXPECT_EQ(form->lstFonts->EditWidth(), 128);
  Prepare("abc");
  // Setting the text stands for the choice, and the handler is then called by hand, as the list
  // would call it on a click.
  form->lstFonts->SetText(form->lstFonts->Lines()->Strings(0));
  form->lstFonts->OnItemClick(form->lstFonts);
  const AnsiString face = WideToAnsi(form->lstFonts->Lines()->Strings(0));
  EXPECT_EQ(CurrentEditor->Text(), "x<font face=\"" + face + "\">abc</font>z");
  // "x" is 1 character, the tag's opening part 12, its closing quote and bracket 2 and "abc" 3;
  // with the face that makes 18 + its length, and the caret is one column further.
  EXPECT_EQ(Caret(), (TBufferCoord{static_cast<int>(19 + face.size()), 1}));  // before "</font>"
  // A face outside the document's code page is written, not lost.
  Prepare("");
  // The first letter exists in code page 1251 and the second, a Chinese character, does not, so
  // the second arrives as "?".
  form->lstFonts->SetText(u"Ж\u4E2D");
  form->lstFonts->OnItemClick(form->lstFonts);
  EXPECT_EQ(CurrentEditor->Text(), "x<font face=\"" + Cp("Ж") + "?\"></font>z");
}

TEST_F(HtmlToolbarTest, WithoutADocumentTheItemsWriteNothing) {
  Make(false);
  // CurrentEditor is still usable with no document open; the last check reads its empty text.
  ASSERT_FALSE(form->HasDocuments());
  form->InsertPalettes[0]->HandleClickCell(0, 0);
  form->SkinColor->HandleClickCell(0, 0);
  form->HeadingItems[0]->Click();
  // A real colour and not a cancel, so a missing check for a document would show up as inserted
  // text.
  guitest::AnswerColorDialog(clBlack);
  form->SkinItem39->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Text(), "");
}

TEST_F(HtmlToolbarTest, EscapeActsByTheCheckedItemAndF4TogglesTheSidePanel) {
  Make();
  // The minimise case works through Application, which needs to know its main window; the form was
  // made with new, so it is named here.
  Application->SetMainForm(form);
  HWND ed = CurrentEditor->Handle();
  // "Без действия": the window stays.
  form->EscapeItems[2]->Click();
  CurrentEditor->SetFocus();
  guitest::Key(ed, VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(IsIconic(form->Handle()));
  // "Свернуть": the application is minimised.
  form->EscapeItems[1]->Click();
  EXPECT_TRUE(form->EscapeItems[1]->Checked());
  EXPECT_FALSE(form->EscapeItems[2]->Checked());
  guitest::Key(ed, VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_TRUE(IsIconic(form->Handle()));
  // Brought back first, since the editor has to take the focus again for the F4 steps.
  Application->Restore();
  guitest::RunUntilIdle();
  // F4 (with the editor focused) shows and hides the side panel, once a
  // press.
  CurrentEditor->SetFocus();
  // The starting state is read and not assumed. Comparing after one press and again after two also
  // catches a key handled twice, which would leave the panel as it was.
  const bool before = form->SidePanelVisible();
  guitest::Key(ed, VK_F4);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->SidePanelVisible(), !before);
  guitest::Key(ed, VK_F4);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->SidePanelVisible(), before);
  // "Выйти": the window closes (hidden, as the main window would end the
  // program).
  Application->SetMainForm(nullptr);
  form->EscapeItems[0]->Click();
  CurrentEditor->SetFocus();
  guitest::Key(CurrentEditor->Handle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_FALSE(form->Visible());
}

TEST_F(HtmlToolbarTest, TheWindowKeepsItsLeastSize) {
  Make(false);
  EXPECT_TRUE(form->KeyPreview());
  // Both sizes are below the minimum, so width and height must each be raised.
  form->SetBounds(10, 10, 200, 100);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->Width(), 550);
  EXPECT_EQ(form->Height(), 435);
}

TEST_F(HtmlToolbarTest, InANarrowWindowTheToolbarsKeepTheirFirstItemsAndHideTheLast) {
  Make(false);
  form->SetBounds(10, 10, 200, 100);  // down to the least size
  guitest::RunUntilIdle();
  int hidden = 0;
  for (TSkinToolbar* bar : {form->Toolbar, form->HtmlToolbar}) {
    TBarView* view = bar->View();
    EXPECT_TRUE(view->Viewers(0)->Show) << bar->Name();
    // What goes behind the chevron is the end of the row.
    bool off = false;
    for (int i = 0; i < view->ViewerCount(); ++i) {
      TBarItemViewer* v = view->Viewers(i);
      // The chevron is passed over because it is shown exactly when items before it are hidden,
      // which would break the rule checked below.
      if (dynamic_cast<TBarChevronItem*>(v->Item())) continue;
      if (v->OffEdge) {
        off = true;
        ++hidden;
      } else {
        // After the first item pushed off the edge no later one may show. An item that is hidden
        // for another reason, neither OffEdge nor Show, is allowed anywhere in the row.
        EXPECT_FALSE(off && v->Show) << bar->Name() << " shows item " << i << " after a hidden one";
      }
    }
  }
  // Without at least one hidden item the order check above would have proved nothing.
  EXPECT_GT(hidden, 0);
}

TEST_F(HtmlToolbarTest, OptionsAndToolbarsClosedByTheirButtonsAreKeptAcrossARestart) {
  Make(false);
  // The toolbars' own close buttons uncheck their items.
  form->HtmlToolbar->Close();
  guitest::RunUntilIdle();
  EXPECT_FALSE(form->HtmlBarItem->Checked());
  EXPECT_FALSE(form->HtmlToolbar->Visible());
  form->HtmlBarItem->Click();  // and the item shows it again
  EXPECT_TRUE(form->HtmlBarItem->Checked());
  EXPECT_TRUE(form->HtmlToolbar->Visible());
  // This toolbar stays closed while the HTML one was opened again, so the restart has to bring
  // back two different states.
  form->Toolbar->Close();
  EXPECT_FALSE(form->ToolBarItem->Checked());
  // Each click flips an option away from its starting state, so defaults alone could not satisfy
  // the checks after the restart.
  form->StatusBarItem->Click();
  form->OnTopItem->Click();
  form->TransparentItem->Click();
  form->EscapeItems[1]->Click();
  EXPECT_FALSE(form->StatusBar1->Visible());
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(form->AlphaBlend());
  EXPECT_EQ(form->AlphaBlendValue(), 200);
  // Closing writes the settings; the second window reads them from the same temporary folder.
  Close();

  Make(false);
  EXPECT_FALSE(form->ToolBarItem->Checked());
  EXPECT_FALSE(form->Toolbar->Visible());
  EXPECT_TRUE(form->HtmlBarItem->Checked());
  EXPECT_TRUE(form->HtmlToolbar->Visible());
  EXPECT_FALSE(form->StatusBarItem->Checked());
  EXPECT_FALSE(form->StatusBar1->Visible());
  EXPECT_TRUE(form->OnTopItem->Checked());
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(form->TransparentItem->Checked());
  EXPECT_TRUE(form->AlphaBlend());
  EXPECT_TRUE(form->EscapeItems[1]->Checked());
}

TEST_F(HtmlToolbarTest, RecentFilesOffClearsTheMenuAndTheSettingsAndOnStaysEmpty) {
  Make(false);
  ForceDirectories(tmp / "docs");
  for (const char* n : {"a.txt", "b.txt"}) {
    TStringList l;
    // Saving an empty list is a short way to create an empty file to open.
    l.SaveToFile(tmp.Dir() + "docs/" + n);
    ASSERT_TRUE(form->OpenDocument(tmp.Dir() + "docs/" + n));
  }
  ASSERT_EQ(form->HistoryMenu->Count(), 2);
  Close();
  // Shows that the history really reached the settings file; without it the later checks for
  // missing keys could pass on a list that was never saved.
  ASSERT_NE(TIniFile(SettingsFileName()).ReadString("History", "0", ""), "");
  Make(false);
  ASSERT_EQ(form->HistoryMenu->Count(), 2);
  form->StoryItem->Click();
  EXPECT_FALSE(form->StoryItem->Checked());
  EXPECT_FALSE(form->HistoryMenu->Visible());
  EXPECT_EQ(form->HistoryMenu->Count(), 0);
  // Checked while the window is still open, so switching the option off must remove the entries
  // itself and not leave that to closing.
  for (const char* key : {"0", "1", "2", "3", "4"})
    EXPECT_FALSE(TIniFile(SettingsFileName()).ValueExists("History", key)) << key;
  form->StoryItem->Click();
  EXPECT_TRUE(form->StoryItem->Checked());
  EXPECT_TRUE(form->HistoryMenu->Visible());
  EXPECT_EQ(form->HistoryMenu->Count(), 0);
  // Nothing of the list comes back with the settings.
  Close();
  // Checked again because closing saves the settings once more and must not write the old entries
  // back.
  for (const char* key : {"0", "1", "2", "3", "4"})
    EXPECT_FALSE(TIniFile(SettingsFileName()).ValueExists("History", key)) << key;
  // The default is false, so this passes only if the option was actually saved as on.
  EXPECT_TRUE(TIniFile(SettingsFileName()).ReadBool("Form", "Story", false));
}

}  // namespace
