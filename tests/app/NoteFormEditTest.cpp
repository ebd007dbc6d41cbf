// The main window's edit, bookmark and view commands, the find bar, go to
// line and the parameter hint, driven with real keys and clicks.

#include <gtest/gtest.h>

#include <string>

#include "app/CodePages.h"
#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "app/ParamHints.h"
#include "controls/UiEdit.h"
#include "editor/completion/CodeCompletionProposal.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"

namespace {

using guitest::Ctrl;
using guitest::Shift;

AnsiString Cp(const char* utf8) { return Utf8ToAnsi(utf8); }

TLocalTime FixedClock() { return TLocalTime{2026, 3, 2, 3, 9, 5, 7}; }

// Hints of two functions, written where the program reads its patterns.
const char* const kHints =
    "strlen=int strlen(string $string) - Function of the Core extension returning int.\r\n"
    "substr=string substr(string $string, int $offset [, ?int $length = NULL]) - Function of the standard "
    "extension returning string.\r\n";

class NoteFormEditTest : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }

  NoteFormEditTest() {
    // A quit message another test's closing left behind would keep the
    // loop from running timers.
    MSG m;
    while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", true);
    ForceDirectories(tmp / "prog/Patterns");
    TStringList hints;
    hints.SetText(kHints);
    hints.SaveToFile(tmp / "prog/Patterns/phphints.dat");
    TIniFile(SettingsFileName()).WriteBool("Options", "NewDocument", false);
    SetCommandLine(1, const_cast<char**>(argv));
    Data = new TData(nullptr);
    Data->AfterConstruction();
    SetClockForTesting(FixedClock);
  }
  ~NoteFormEditTest() override {
    SetClockForTesting(nullptr);
    if (form) {
      form->FormClose();
      delete form;
    }
    delete Data;
    Data = nullptr;
    ResetDataRootsForTesting();
  }
  // The window with one new document holding Text, the caret at its start.
  void Make(const AnsiString& Text = "") {
    form = new TNoteForm(nullptr);
    form->AfterConstruction();
    form->Show();
    guitest::RunUntilIdle();
    // The lists are read by a timer once the window shows; a test that
    // changes them must find them read, whenever that timer comes.
    form->ReadCompletionLists();
    if (Text == "-") return;
    form->N7Click(form);
    CurrentEditor->SetText(Text);
    CurrentEditor->SetFocus();
    guitest::RunUntilIdle();
  }
  HWND Ed() const { return CurrentEditor->Handle(); }
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(Ed(), vk, mods);
    guitest::RunUntilIdle();
  }
  void Type(const AnsiString& s) {
    guitest::Type(Ed(), s);
    guitest::RunUntilIdle();
  }
  // Selects from a 1-based column to another on the caret line.
  void Select(int Line, int From, int To) {
    CurrentEditor->SetCaretXY(BufferCoord(From, Line));
    CurrentEditor->SetBlockBegin(BufferCoord(From, Line));
    CurrentEditor->SetBlockEnd(BufferCoord(To, Line));
  }
  // The text of the find bar's edits, as typed into them.
  static void SetFind(TSkinEditItem* E, const char* Text) { E->SetText(Utf8ToWide(Text)); }

  const char* argv[1] = {"vellumar"};
  TempFolder tmp;
  TNoteForm* form = nullptr;
};

TEST_F(NoteFormEditTest, CaseDateTimeAndFileNameGoInAtTheCaret) {
  Make(Cp("привет ёж Ґанок іїєў ђ"));
  Select(1, 1, 23);
  Key('U', Ctrl);
  EXPECT_EQ(CurrentEditor->Lines()->Strings(0), Cp("ПРИВЕТ ЁЖ ҐАНОК ІЇЄЎ Ђ"));
  Select(1, 1, 23);
  // Ctrl+L on the key of a Cyrillic layout ("д" sits on L).
  guitest::LayoutKey(Ed(), U'д', 38, "", Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Lines()->Strings(0), Cp("привет ёж ґанок іїєў ђ"));

  CurrentEditor->SetText("");
  Key('D', Ctrl);
  Type(" ");
  Key('T', Ctrl);
  EXPECT_EQ(CurrentEditor->Lines()->Strings(0), "03:03:2026 09:05:07");

  // The file name from the open dialog, in place of the selection.
  const AnsiString picked = tmp / "docs/picked.php";
  ForceDirectories(tmp / "docs");
  TStringList().SaveToFile(picked);
  CurrentEditor->SetText("a<x>b");
  Select(1, 2, 5);
  guitest::Key(Ed(), VK_INSERT, Ctrl);
  guitest::AnswerFileDialog(picked);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Lines()->Strings(0), "a" + picked + "b");
}

TEST_F(NoteFormEditTest, EachConversionIsOneUndoableChangeOfTheWholeText) {
  Make(std::string("ab\xC1\xC2\r\n\xE1", 7));
  const AnsiString before = CurrentEditor->Text();
  form->Koi81Click();
  EXPECT_EQ(CurrentEditor->Text(), std::string("ab\xE0\xE1\r\n\xC0", 7));
  EXPECT_TRUE(CurrentEditor->Modified());
  Key('Z', Ctrl);
  EXPECT_EQ(CurrentEditor->Text(), before);

  CurrentEditor->SetText(std::string("\x80\xA0\xE0\xF1", 4));
  Key('W', Ctrl | Shift);
  EXPECT_EQ(CurrentEditor->Text(), std::string("\xC0\xE0\xF0\xB8", 4));
  Key('D', Ctrl | Shift);
  EXPECT_EQ(CurrentEditor->Text(), std::string("\x80\xA0\xE0\xF1", 4));
  Key('Z', Ctrl);
  EXPECT_EQ(CurrentEditor->Text(), std::string("\xC0\xE0\xF0\xB8", 4));
}

TEST_F(NoteFormEditTest, BookmarksToggleGoAndClearWhateverTheLayout) {
  Make("one\r\ntwo\r\nthree\r\nfour");
  CurrentEditor->SetCaretXY(BufferCoord(3, 2));
  Key('3', Ctrl | Shift);
  int x = 0, y = 0;
  ASSERT_TRUE(CurrentEditor->GetBookMark(3, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
  // The same keys again clear it.
  Key('3', Ctrl | Shift);
  EXPECT_FALSE(CurrentEditor->IsBookmark(3));

  // Shift+3 types "№" in the Russian layout: the key's place counts.
  CurrentEditor->SetCaretXY(BufferCoord(2, 3));
  guitest::LayoutKey(Ed(), U'№', 4, "", Ctrl | Shift);
  guitest::RunUntilIdle();
  ASSERT_TRUE(CurrentEditor->GetBookMark(3, x, y));
  EXPECT_EQ(y, 3);
  CurrentEditor->SetCaretXY(BufferCoord(1, 1));
  Key('3', Ctrl);
  EXPECT_EQ(CurrentEditor->CaretY(), 3);
  EXPECT_EQ(CurrentEditor->CaretX(), 2);
  // The menu's item at position n is bookmark n.
  form->SetMarkMenu->Items(7)->Click();
  EXPECT_TRUE(CurrentEditor->IsBookmark(7));
  form->N97Click();
  for (int n = 0; n <= 9; ++n) EXPECT_FALSE(CurrentEditor->IsBookmark(n)) << n;
}

TEST_F(NoteFormEditTest, BookmarksAreDrawnFromTheWindowsBookmarkImages) {
  Make("one\r\ntwo\r\nthree");
  CurrentEditor->SetCaretXY(BufferCoord(1, 2));
  Key('3', Ctrl | Shift);
  ASSERT_TRUE(CurrentEditor->IsBookmark(3));
  const int h = CurrentEditor->LineHeight();
  const guitest::Pixels p = guitest::ClientPixels(Ed());
  const COLORREF ribbon = static_cast<COLORREF>(TNoteForm::kBookRibbon);
  // The ribbon stands in the gutter on the bookmark's line only.
  EXPECT_GT(p.Count(TRect{0, h, CurrentEditor->GutterWidth(), 2 * h}, ribbon), 60);
  EXPECT_EQ(p.Count(TRect{0, 0, CurrentEditor->GutterWidth(), h}, ribbon), 0);
  EXPECT_EQ(p.Count(TRect{0, 2 * h, CurrentEditor->GutterWidth(), 3 * h}, ribbon), 0);
}

TEST_F(NoteFormEditTest, CommandsNeedingADocumentDoNothingWithoutOne) {
  Make("-");
  ASSERT_FALSE(form->HasDocuments());
  form->SetMarkMenu->Items(3)->Click();
  EXPECT_FALSE(form->CodeEdit1->IsBookmark(3));
  form->N01Click(3);
  form->N97Click();
  form->N70Click();
  form->ToolButton15Click();
  form->B_Find_backClick(form);
  form->B_Replace_backClick(form);
  form->ItemHintClick();
  EXPECT_EQ(ParamWindow, nullptr);
}

TEST_F(NoteFormEditTest, FindBarFindsForwardAndBackAndTellsWhatItMisses) {
  Make("alpha beta\r\nBeta gamma beta");
  // F3 with an empty find bar asks for a text.
  guitest::ShownBox seen;
  guitest::Key(Ed(), VK_F3);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Cp("Введите текст для поиска") );
  EXPECT_EQ(seen.caption, "Vellumar 2007");
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONEXCLAMATION));

  SetFind(form->E_Find, "beta");
  CurrentEditor->SetFocus();
  Key(VK_F3);
  EXPECT_EQ(CurrentEditor->SelText(), "beta");
  EXPECT_EQ(CurrentEditor->BlockBegin().Line, 1);
  Key(VK_F3);
  EXPECT_EQ(CurrentEditor->BlockBegin().Line, 2);
  EXPECT_EQ(CurrentEditor->BlockBegin().Char, 1);  // case does not count
  form->B_Register->Click();
  ASSERT_TRUE(form->B_Register->Checked());
  Key(VK_F3);
  EXPECT_EQ(CurrentEditor->BlockBegin().Char, 12);
  // Backwards from there, with case.
  CurrentEditor->SetCaretXY(BufferCoord(12, 2));
  form->B_Find_back->Click();
  EXPECT_EQ(CurrentEditor->BlockBegin().Line, 1);
  EXPECT_EQ(CurrentEditor->BlockBegin().Char, 7);

  SetFind(form->E_Find, "delta");
  guitest::AnswerBox(VK_RETURN, &seen);
  form->B_Find_Forward->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Cp("По запросу ничего не найдено") );
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(NoteFormEditTest, FindBarReplacesOneOrAllAndCountsThem) {
  Make("cat dog cat\r\ncat");
  SetFind(form->E_Find, "cat");
  SetFind(form->E_Replace, "cow");
  form->B_Replace_Forward->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Text(), "cow dog cat\r\ncat");

  form->B_Replace_All->Click();
  ASSERT_TRUE(form->B_Replace_All->Checked());
  CurrentEditor->SetCaretXY(BufferCoord(1, 1));
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  form->B_Replace_Forward->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Text(), "cow dog cow\r\ncow");
  EXPECT_EQ(seen.text, Cp("Готово. 2 cовпадений заменено в 1 документах") );
  // The "c" of the second word is the Latin one.
  EXPECT_NE(seen.text.find(" c\xEE\xE2\xEF"), AnsiString::npos);

  guitest::AnswerBox(VK_RETURN, &seen);
  form->B_Replace_Forward->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Cp("Нет строк для замены") );
}

TEST_F(NoteFormEditTest, GoToLineTakesTheTypedLineAndClampsIt) {
  Make("1\r\n2\r\n3\r\n4\r\n5");
  CurrentEditor->SetCaretXY(BufferCoord(1, 2));
  const struct {
    const char* typed;
    int line;
  } cases[] = {{"4", 4}, {"abc", 4}, {"999", 5}, {"0", 1}};
  for (const auto& c : cases) {
    AnsiString shown;
    const int before = CurrentEditor->CaretY();
    CurrentEditor->SetFocus();
    guitest::Key(Ed(), 'G', Ctrl);
    guitest::Then([&] {
      auto* dlg = dynamic_cast<TForm*>(Screen->ActiveForm());
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->Caption(), Cp("Переход"));
      EXPECT_EQ(dlg->ClientWidth(), 233);
      EXPECT_EQ(dlg->ClientHeight(), 92);
      HWND focus = GetFocus();
      // The framed numeric edit, showing the caret line.
      EXPECT_NE(dynamic_cast<TUiNumericEdit*>(FindControl(focus)), nullptr);
      shown = GetWindowText(focus);
      guitest::Key(focus, 'A', Ctrl);
      guitest::Type(focus, c.typed);
      guitest::Key(focus, VK_RETURN);
    });
    guitest::RunUntilIdle();
    EXPECT_EQ(shown, IntToStr(before)) << c.typed;
    EXPECT_EQ(CurrentEditor->CaretY(), c.line) << c.typed;
  }
  // Escape leaves the line.
  CurrentEditor->SetFocus();
  guitest::Key(Ed(), 'G', Ctrl);
  guitest::Then([] { guitest::Key(GetFocus(), VK_ESCAPE); });
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->CaretY(), 1);
}

TEST_F(NoteFormEditTest, FontSizeAndWordWrapFollowTheCurrentEditor) {
  Make("text");
  const int size = CurrentEditor->Font()->Size();
  form->ToolButton15Click();
  EXPECT_EQ(CurrentEditor->Font()->Size(), size + 1);
  EXPECT_EQ(Options->FontSize, size + 1);
  form->ToolButton16Click();
  form->ToolButton16Click();
  EXPECT_EQ(CurrentEditor->Font()->Size(), size - 1);
  EXPECT_EQ(Options->FontSize, size - 1);

  guitest::ShownFontDialog seen;
  guitest::AnswerFontDialog("DejaVu Sans Mono", 14, TFontStyles{}, &seen);
  form->FontEdit1->Execute();
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.size, size - 1);
  EXPECT_EQ(CurrentEditor->Font()->Size(), 14);
  EXPECT_EQ(Options->FontSize, 14);
  EXPECT_EQ(Options->FontName, CurrentEditor->Font()->Name());

  CurrentEditor->SetFocus();
  Key('W', Ctrl);
  EXPECT_TRUE(CurrentEditor->WordWrap());
  EXPECT_TRUE(form->N33->Checked());
  EXPECT_TRUE(form->ToolButton19->Checked());
  form->ToolButton19->Click();
  EXPECT_FALSE(CurrentEditor->WordWrap());
  EXPECT_FALSE(form->N33->Checked());
}

// --- the parameter hint ------------------------------------------------------------

// The memo's bold characters of the signature's line, as text.
AnsiString BoldText(TRichEdit* Memo) {
  AnsiString r;
  const AnsiString line = Memo->Lines()->Strings(0);
  for (int i = 0; i < static_cast<int>(line.size()); ++i)
    if (Memo->StyleAt(i).Contains(TFontStyle::fsBold)) r += line[static_cast<std::size_t>(i)];
  return r;
}

TEST_F(NoteFormEditTest, HintOpensAfterTheBracketFollowsTheCommasAndClosesOnTheEnd) {
  Make("");
  Type("$n = substr(");
  ASSERT_NE(ParamWindow, nullptr);
  TParamWindow* w = ParamWindow;
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Height(), 32);
  EXPECT_EQ(w->Memo->Lines()->Strings(0), "string substr(string $string, int $offset [, ?int $length = NULL])");
  EXPECT_EQ(w->Memo->Lines()->Strings(1), "Description: Function of the standard extension returning string.");
  EXPECT_EQ(w->Params->Count(), 3);
  EXPECT_EQ(BoldText(w->Memo), "string $string");
  // "Description:" is bold, what follows it is not.
  const int desc = static_cast<int>(w->Memo->Lines()->Strings(0).size()) + 1;
  EXPECT_TRUE(w->Memo->StyleAt(desc).Contains(TFontStyle::fsBold));
  EXPECT_TRUE(w->Memo->StyleAt(desc + 11).Contains(TFontStyle::fsBold));
  EXPECT_FALSE(w->Memo->StyleAt(desc + 13).Contains(TFontStyle::fsBold));

  Type("$s,");
  EXPECT_EQ(ParamWindow, w);
  EXPECT_EQ(BoldText(w->Memo), "int $offset");
  Type(" 1, ");
  EXPECT_EQ(BoldText(w->Memo), "?int $length = NULL");
  // Moving the caret back within the brackets moves the bold back.
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(BoldText(w->Memo), "int $offset");
  Key(VK_END);
  // A fourth parameter the signature lacks: nothing bold.
  Type("2,");
  EXPECT_EQ(BoldText(w->Memo), "");
  Type(")");
  EXPECT_EQ(ParamWindow, nullptr);
  guitest::RunUntilIdle();
}

TEST_F(NoteFormEditTest, HintStandsOverTheCaretLineAndKeepsClearOfTheRightEdge) {
  Make("");
  // The editor at the window's left edge: the side panel hidden.
  form->SetSidePanelVisible(false);
  guitest::RunUntilIdle();
  Type("strlen(");
  ASSERT_NE(ParamWindow, nullptr);
  TCustomCodeEdit* e = CurrentEditor;
  const TPoint caret = e->ClientToScreen(e->RowColumnToPixels(e->DisplayXY()));
  TRect r{};
  GetWindowRect(ParamWindow->Handle(), &r);
  EXPECT_EQ(r.Left, caret.X);
  EXPECT_EQ(r.Bottom, caret.Y + e->LineHeight());
  EXPECT_EQ(r.Height(), 32);
  EXPECT_EQ(GetForegroundWindow(), form->Handle());  // never activated

  // Shown near the right edge it moves left to keep 40 pixels clear.
  const int width = ParamWindow->Width();
  ParamWindow->ShowParams(form->Hints->Values("strlen"), Screen->Width() - 10, 100);
  EXPECT_EQ(ParamWindow->Left(), Screen->Width() - (width + 40));
  EXPECT_EQ(ParamWindow->Top(), 100);
}

TEST_F(NoteFormEditTest, HintIsSeeThroughOnlyWhereTheDesktopComposesAndPaintsItsBar) {
  Make("");
  for (bool composes : {true, false}) {
    guitest::SetFunctionPresent("SetLayeredWindowAttributes", composes);
    Type("strlen(");
    ASSERT_NE(ParamWindow, nullptr) << composes;
    const HWND h = ParamWindow->Handle();
    EXPECT_EQ((GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, composes);
    EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    if (composes) {
      Byte alpha = 0;
      DWORD flags = 0;
      ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
      EXPECT_EQ(alpha, 230);
      EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    }
    Type(")");
    guitest::ResetFunctionPresence("SetLayeredWindowAttributes");
  }
  // The bar: the gradient's light end at the top, its dark end at the
  // bottom, the black pointer near the bottom left.
  Type("strlen(");
  ASSERT_NE(ParamWindow, nullptr);
  ParamWindow->Repaint();
  const guitest::Pixels px = guitest::ClientPixels(ParamWindow->Handle());
  EXPECT_EQ(px.At(10, 0), static_cast<COLORREF>(0x8ED3FF));
  EXPECT_EQ(px.At(14, px.height - 1), static_cast<COLORREF>(0x4E91FE));
  EXPECT_EQ(px.At(4, px.height - 4), static_cast<COLORREF>(0));
  EXPECT_EQ(px.At(16, 3), static_cast<COLORREF>(ColorToRGB(ParamWindow->Memo->Color())));
}

TEST_F(NoteFormEditTest, DamagedHintLinesShowWhatTheyHoldWithoutHanging) {
  Make("");
  std::string huge = "huge=f(p";
  for (int i = 1; i < 5000; ++i) huge += " [, p]";
  huge += ") - d";
  for (const AnsiString& line : {AnsiString(huge), AnsiString("noequals"), AnsiString("open=x((((["),
                                 AnsiString("close=])) - x"), AnsiString("empty=")})
    form->Hints->Add(line);
  Type("huge(");
  ASSERT_NE(ParamWindow, nullptr);
  EXPECT_EQ(ParamWindow->Params->Count(), 5000);
  Type("x,");
  EXPECT_EQ(BoldText(ParamWindow->Memo), "p");
  for (const char* call : {"\r\nnoequals(", "\r\nopen(", "\r\nclose(", "\r\nempty("}) {
    Key(VK_RETURN);
    Type(call + 2);
  }
  // An empty list of hints: nothing.
  form->Hints->Clear();
  Key(VK_RETURN);
  Type("strlen(");
  EXPECT_EQ(ParamWindow, nullptr);
}

TEST_F(NoteFormEditTest, HintShowsNothingForUnknownNamesAndEmptyLines) {
  Make("");
  Type("nosuch(");
  EXPECT_EQ(ParamWindow, nullptr);
  CurrentEditor->SetText("");
  Key(VK_F2);
  EXPECT_EQ(ParamWindow, nullptr);
  // F2 with the caret past the line's end reads the line to its end.
  CurrentEditor->SetText("strlen(");
  CurrentEditor->SetCaretXY(BufferCoord(30, 1));
  form->ItemHintClick();
  ASSERT_NE(ParamWindow, nullptr);
  EXPECT_EQ(BoldText(ParamWindow->Memo), "string $string");
}

TEST_F(NoteFormEditTest, HintClosesOnScrollFocusLossAndAClickIntoIt) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\r\n";
  Make(text);
  CurrentEditor->SetCaretXY(BufferCoord(1, 1));
  Type("strlen(");
  ASSERT_NE(ParamWindow, nullptr);
  guitest::Wheel(Ed(), 20, 20, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(ParamWindow, nullptr);

  CurrentEditor->SetTopLine(1);
  Key(VK_F2);
  ASSERT_NE(ParamWindow, nullptr);
  form->buf->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(ParamWindow, nullptr);

  CurrentEditor->SetFocus();
  Key(VK_F2);
  ASSERT_NE(ParamWindow, nullptr);
  // A click into the memo: the window goes once the click is handled.
  HWND window = ParamWindow->Handle();
  guitest::Click(ParamWindow->Memo->Handle(), 30, 5);
  guitest::RunFor(50);
  // The window frees itself through a posted message, which a loaded
  // machine may not reach within the 50 ms.
  guitest::RunUntilIdle();
  EXPECT_EQ(ParamWindow, nullptr);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace

// The completion lists and the parameter hints are read once the window
// shows, not while it is made (its first paint comes sooner); Ctrl+Space
// pressed as soon as it shows lists them.
TEST_F(NoteFormEditTest, CompletionListsAreReadWhenTheWindowShowsNotWhileItIsMade) {
  TStringList items;
  items.Add("strlen");
  items.Add("substr");
  items.SaveToFile(tmp / "prog/Patterns/autocomp_full.dat");
  items.SaveToFile(tmp / "prog/Patterns/autocomp_lite.dat");
  form = new TNoteForm(nullptr);
  form->AfterConstruction();
  EXPECT_EQ(form->scpCode->ItemList()->Count(), 0);
  EXPECT_EQ(form->Hints->Count(), 0);
  form->Show();
  form->N7Click(form);
  CurrentEditor->SetText("s");
  CurrentEditor->SetCaretX(2);
  CurrentEditor->SetFocus();
  guitest::Key(Ed(), VK_SPACE, Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->scpCode->ItemList()->Count(), 2);
  EXPECT_EQ(form->Hints->Count(), 2);
  ASSERT_TRUE(form->scpCode->Form()->Visible());
  Key(VK_RETURN);
  EXPECT_EQ(CurrentEditor->Text(), "strlen");
}

TEST_F(NoteFormEditTest, CompletionListDrawsItsImagesAndTheTriggerGivesWayToTheProposal) {
  TStringList items;
  items.Add("\\image{0}\\style{+B}strlen\\style{-B}\\column{}\\color{clGray}(string $string): int");
  items.Add("\\image{0}\\style{+B}substr\\style{-B}\\column{}\\color{clGray}(string $string, int $offset): string");
  items.SaveToFile(tmp / "prog/Patterns/autocomp_full.dat");
  TStringList inserts;
  inserts.Add("strlen");
  inserts.Add("substr");
  inserts.SaveToFile(tmp / "prog/Patterns/autocomp_lite.dat");
  Make("");
  // Every line names image 0, the function glyph: its violet shows at the
  // start of the first row.
  Key(VK_SPACE, Ctrl);
  TCodeBaseCompletionProposalForm* popup = form->scpCode->Form();
  ASSERT_TRUE(popup->Visible());
  popup->Repaint();
  const guitest::Pixels px = guitest::ClientPixels(popup->Handle());
  const int y = popup->TitleHeight() + popup->EffectiveItemHeight() / 2;
  bool glyph = false;
  for (int x = 0; x < popup->Margin() + 14; ++x) glyph |= px.At(x, y) == static_cast<COLORREF>(RGB(0xA0, 0x60, 0xD0));
  EXPECT_TRUE(glyph);
  Key(VK_ESCAPE);
  // "~" only opens the list: the accepted proposal takes its place, and
  // one Undo gives back what was typed.
  Type("x = ~");
  guitest::RunFor(400);
  ASSERT_TRUE(popup->Visible());
  Type("str");
  Key(VK_RETURN);
  EXPECT_EQ(CurrentEditor->Text(), "x = strlen");
  CurrentEditor->Undo();
  EXPECT_EQ(CurrentEditor->Text(), "x = ~str");
}
