// The completion list bound to an editor, driven by real key and mouse
// events on offscreen windows: opening with the shortcut and by a trigger
// character after the timer, filtering while typing, moving, choosing,
// cancelling, undo, the wheel and clicks, placement on the screen, painted
// pixels, and editors that go away while the list is open.

#include <gtest/gtest.h>

#include <memory>

#include "editor/completion/CodeCompletionProposal.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PopupKeys.h"
#include "platform/gui/TestSupport.h"

using namespace guitest;

namespace {

const char* const kItems[] = {"array_keys", "array_map", "array_merge", "count", "explode", "implode",
                              "strlen",     "strpos",    "str_replace", "substr", "trim",    "ucfirst"};

struct Fixture {
  explicit Fixture(TCodeCompletionOptions options = DefaultProposalOptions, int left = 50, int top = 50) {
    form = new TForm(nullptr);
    form->SetBounds(left, top, 500, 300);
    ed = new TCodeEdit(form);
    ed->SetBorderStyle(bsNone);
    ed->SetScrollBars(ssNone);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 480, 280);
    proposal = new TCodeCompletionProposal(nullptr);
    proposal->SetOptions(options);
    for (const char* s : kItems) proposal->ItemList()->Add(s);
    proposal->SetEditor(ed);
    form->Show();
    SetCaretBlinking(false);
    ed->SetFocus();
    RunUntilIdle();
  }
  ~Fixture() {
    delete proposal;
    delete form;
    RunUntilIdle();
  }
  TCodeBaseCompletionProposalForm* Popup() const { return proposal->Form(); }
  HWND PopupHwnd() const { return Popup()->Handle(); }
  HWND Ed() const { return ed->Handle(); }
  bool Open() const { return Popup()->Visible() && IsWindowVisible(Popup()->Handle()); }
  void SetText(const AnsiString& text, int x, int y = 1) {
    ed->SetText(text);
    ed->SetCaretXY(BufferCoord(x, y));
    ed->ClearUndo();
    RunUntilIdle();
  }
  void CtrlSpace() {
    Key(Ed(), VK_SPACE, Ctrl);
    RunUntilIdle();
  }
  void Press(Word vk, unsigned mods = None) {
    Key(Ed(), vk, mods);
    RunUntilIdle();
  }
  void Typed(const AnsiString& s) {
    Type(Ed(), s);
    RunUntilIdle();
  }
  std::vector<AnsiString> Shown() const {
    std::vector<AnsiString> v;
    for (int i = 0; i < Popup()->AssignedList()->Count(); ++i) v.push_back(Popup()->AssignedList()->Strings(i));
    return v;
  }
  AnsiString Selected() const {
    int p = Popup()->Position();
    return p >= 0 && p < Popup()->AssignedList()->Count() ? Popup()->AssignedList()->Strings(p) : AnsiString("<none>");
  }
  TForm* form;
  TCodeEdit* ed;
  TCodeCompletionProposal* proposal;
};

}  // namespace

TEST(Completion, ShortcutOpensUnderTheCaretAndTheEditorKeepsTheFocus) {
  Fixture f;
  f.SetText("x = str", 8);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"strlen", "strpos", "str_replace"}));
  EXPECT_EQ(f.Selected(), "strlen");
  // The blank of Ctrl+Space does not reach the text.
  EXPECT_EQ(f.ed->Text(), "x = str");
  EXPECT_FALSE(f.proposal->NoNextKey());
  // Under the caret: left at the caret, top one line below it.
  TPoint caret = f.ed->ClientToScreen(f.ed->RowColumnToPixels(f.ed->DisplayXY()));
  TRect r;
  GetWindowRect(f.PopupHwnd(), &r);
  EXPECT_EQ(r.Left, caret.X);
  EXPECT_EQ(r.Top, caret.Y + f.ed->LineHeight());
  EXPECT_EQ(r.Width(), 260);
  // A frameless top-level window that never took activation: the editor
  // keeps the focus, its form stays active and the caret is still drawn.
  EXPECT_EQ(GetParent(f.PopupHwnd()), nullptr);
  EXPECT_NE(GetWindowLong(f.PopupHwnd(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
  EXPECT_EQ(GetFocus(), f.Ed());
  EXPECT_EQ(GetActiveWindow(), f.form->Handle());
  EXPECT_EQ(PopupTakingKeys(f.Ed()), f.PopupHwnd());
  Pixels px = ClientPixels(f.Ed());
  TPoint cp = f.ed->RowColumnToPixels(f.ed->DisplayXY());
  EXPECT_GT(px.CountNot(TRect{cp.X - 1, cp.Y, cp.X + 2, cp.Y + f.ed->LineHeight()}, ColorToRGB(f.ed->Color())), 0);
}

TEST(Completion, TypingFiltersAndEditsTheText) {
  Fixture f;
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Shown().size(), std::size(kItems));
  f.Typed("ar");
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"array_keys", "array_map", "array_merge"}));
  EXPECT_EQ(f.ed->Text(), "ar");
  f.Typed("ray_m");
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"array_map", "array_merge"}));
  f.Press(VK_BACK);
  f.Press(VK_BACK);
  EXPECT_EQ(f.Popup()->CurrentString(), "array");
  EXPECT_EQ(f.Shown().size(), 3u);
  EXPECT_EQ(f.ed->Text(), "array");
  // Shift+Backspace is not the popup's.
  f.Press(VK_BACK, Shift);
  EXPECT_EQ(f.ed->Text(), "array");
  // Left drops a character of the filter and moves the caret.
  f.Press(VK_LEFT);
  EXPECT_EQ(f.Popup()->CurrentString(), "arra");
  EXPECT_EQ(f.ed->CaretX(), 5);
  // Right takes it back.
  f.Press(VK_RIGHT);
  EXPECT_EQ(f.Popup()->CurrentString(), "array");
  EXPECT_EQ(f.ed->CaretX(), 6);
  // A character nothing matches empties the list but keeps it open.
  f.Typed("z");
  EXPECT_TRUE(f.Shown().empty());
  EXPECT_TRUE(f.Open());
}

TEST(Completion, KeysMoveTheSelection) {
  Fixture f;
  f.proposal->SetNbLinesInWindow(5);
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  const int last = static_cast<int>(std::size(kItems)) - 1;
  struct Step {
    Word vk;
    unsigned mods;
    int pos;
    int top;
  } steps[] = {
      {VK_DOWN, None, 1, 0},  {VK_DOWN, None, 2, 0},     {VK_NEXT, None, 7, 3},  {VK_NEXT, None, last, 7},
      {VK_UP, None, last - 1, 7}, {VK_HOME, None, 0, 0}, {VK_END, None, last, 7}, {VK_PRIOR, None, last - 5, 6},
      {VK_UP, Ctrl, 0, 0},    {VK_UP, None, 0, 0},       {VK_DOWN, Ctrl, last, 7}, {VK_DOWN, None, last, 7},
  };
  for (const auto& s : steps) {
    f.Press(s.vk, s.mods);
    EXPECT_EQ(f.Popup()->Position(), s.pos) << "key " << s.vk;
    EXPECT_EQ(f.Popup()->ScrollBar()->Position(), s.top) << "key " << s.vk;
  }
  EXPECT_EQ(f.ed->Text(), "");
  EXPECT_EQ(f.ed->CaretXY(), BufferCoord(1, 1));
}

TEST(Completion, EnterAndTabInsertAsOneUndoStep) {
  for (Word vk : {VK_RETURN, VK_TAB}) {
    Fixture f;
    f.SetText("n = str;", 8);
    f.CtrlSpace();
    f.Press(VK_DOWN);
    EXPECT_EQ(f.Selected(), "strpos");
    f.Press(vk);
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(PopupTakingKeys(f.Ed()), nullptr);
    EXPECT_EQ(f.ed->Text(), "n = strpos;") << vk;
    EXPECT_EQ(f.ed->CaretXY(), BufferCoord(11, 1));
    EXPECT_FALSE(f.ed->SelAvail());
    f.ed->Undo();
    EXPECT_EQ(f.ed->Text(), "n = str;");
    EXPECT_FALSE(f.ed->CanUndo());
  }
}

TEST(Completion, ALineLongerThanTheListWidensItForThatShowingOnly) {
  Fixture f;
  const AnsiString longLine = "array_multisort(array &$array, mixed $array1_sort_order = SORT_ASC, mixed ...$rest): bool";
  f.proposal->ItemList()->Add(longLine);
  f.SetText("array_mu", 9);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  ASSERT_EQ(f.Shown(), std::vector<AnsiString>{longLine});
  // The whole line fits left of the scroll bar.
  TCanvas* c = f.Popup()->Canvas();
  c->Font()->Assign(f.Popup()->ListFont());
  const int room = f.Popup()->ClientWidth() - f.Popup()->ScrollBar()->Width() - f.proposal->Margin();
  EXPECT_GE(room, c->TextWidth(longLine));
  // Closed, the list keeps the width it was given.
  f.Press(VK_ESCAPE);
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.proposal->Width(), 260);
  f.SetText("str", 4);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Popup()->Width(), 260);
}

TEST(Completion, EscapeClosesAndLeavesTheText) {
  Fixture f;
  f.SetText("tr", 3);
  int closed = 0, cancelled = 0;
  f.proposal->OnClose = [&](TObject*) { ++closed; };
  f.proposal->OnCancelled = [&](TObject*) { ++cancelled; };
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"trim"}));
  f.Press(VK_ESCAPE);
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(f.ed->Text(), "tr");
  EXPECT_EQ(GetFocus(), f.Ed());
  f.Press(VK_RETURN);
  EXPECT_EQ(f.ed->Text(), "tr\r\n");
}

TEST(Completion, CaretInAWordReplacesTheWholeWordAndUndoRestoresIt) {
  Fixture f;
  f.SetText("a(strxyz)", 5);  // caret after "st"
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Popup()->CurrentString(), "st");
  EXPECT_EQ(f.proposal->CompletionStart(), 3);
  f.Press(VK_RETURN);
  EXPECT_EQ(f.ed->Text(), "a(strlen)");
  f.ed->Undo();
  EXPECT_EQ(f.ed->Text(), "a(strxyz)");
  EXPECT_FALSE(f.ed->CanUndo());
}

TEST(Completion, EndOfTokenCharacterAcceptsAndFollows) {
  Fixture f;
  f.SetText("", 1);
  f.CtrlSpace();
  f.Typed("cou");
  ASSERT_EQ(f.Selected(), "count");
  f.Typed("(");
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.ed->Text(), "count(");
  EXPECT_EQ(f.ed->CaretX(), 7);
  // Without end-character completion the typed text stays as it is.
  Fixture g(DefaultProposalOptions - scoEndCharCompletion);
  g.SetText("", 1);
  g.CtrlSpace();
  g.Typed("cou(");
  EXPECT_EQ(g.ed->Text(), "cou(");
}

TEST(Completion, WheelAndClicks) {
  Fixture f;
  f.proposal->SetNbLinesInWindow(4);
  f.proposal->SetTitle("Functions");
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  HWND p = f.PopupHwnd();
  int h = f.Popup()->EffectiveItemHeight();
  int th = f.Popup()->TitleHeight();
  ASSERT_GT(th, 0);
  UINT lines = 3;
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  Wheel(p, 20, th + 5, -WHEEL_DELTA);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 3);
  // Half notches add up.
  Wheel(p, 20, th + 5, -60);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 3);
  Wheel(p, 20, th + 5, -60);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 6);
  // Past the top the first line stays selected (never none).
  Wheel(p, 20, th + 5, 3 * WHEEL_DELTA);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 0);
  // The "page" setting scrolls a window of lines.
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
  Wheel(p, 20, th + 5, -WHEEL_DELTA);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 4);
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0);
  // A click selects the line under it.
  f.Press(VK_HOME);
  Click(p, 20, th + 2 * h + 1);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 2);
  EXPECT_EQ(GetFocus(), f.Ed());
  // A click in the title strip selects the first visible line, not none.
  Click(p, 20, 1);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 0);
  // Scrolled, a click in the title strip just above the first visible line
  // selects that line, not the one above it.
  f.Press(VK_NEXT);
  f.Press(VK_NEXT);
  const int top = f.Popup()->ScrollBar()->Position();
  ASSERT_GT(top, 0);
  Click(p, 20, th - 2);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), top);
  f.Press(VK_HOME);
  f.Press(VK_RETURN);
  EXPECT_EQ(f.ed->Text(), "array_keys");
  // A click in the blank area below a short list selects nothing new.
  f.SetText("", 1);
  f.CtrlSpace();
  f.Typed("str");
  ASSERT_EQ(f.Shown().size(), 3u);
  f.Press(VK_DOWN);
  ASSERT_EQ(f.Popup()->Position(), 1);
  Click(p, 20, th + 3 * h + 2);
  RunUntilIdle();
  EXPECT_EQ(f.Popup()->Position(), 1);
  f.Press(VK_ESCAPE);
  // A double click inserts.
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  DoubleClick(p, 20, th + h + 1);
  RunUntilIdle();
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.ed->Text(), "array_map");
}

TEST(Completion, TriggerCharacterOpensAfterTheTimer) {
  Fixture f(DefaultProposalOptions + scoUseBuiltInTimer);
  f.proposal->SetTimerInterval(100);
  ASSERT_NE(f.proposal->Timer(), nullptr);
  f.SetText("", 1);
  f.Typed("$a.");
  EXPECT_FALSE(f.Open());
  EXPECT_TRUE(f.proposal->Timer()->Enabled());
  RunFor(300);
  ASSERT_TRUE(f.Open());
  // The token after the trigger is empty: the whole list is offered.
  EXPECT_EQ(f.Shown().size(), std::size(kItems));
  EXPECT_EQ(f.proposal->CompletionStart(), 4);
  f.Typed("ex");
  f.Press(VK_TAB);
  EXPECT_EQ(f.ed->Text(), "$a.explode");
  // Another character before the timer fires stops it.
  f.Typed(".q");
  EXPECT_FALSE(f.proposal->Timer()->Enabled());
  RunFor(250);
  EXPECT_FALSE(f.Open());
  // Without the option there is no timer.
  f.proposal->SetOptions(DefaultProposalOptions);
  EXPECT_EQ(f.proposal->Timer(), nullptr);
}

TEST(Completion, ATriggerThatIsNoEndOfTokenCharacterOpensTheWholeList) {
  // As the application binds it: "~" with the timer, limited to matches.
  Fixture f(DefaultProposalOptions + scoUseBuiltInTimer + scoLimitToMatchedText);
  f.proposal->SetTriggerChars("~");
  f.proposal->SetTimerInterval(100);
  f.SetText("x = ", 5);
  f.Typed("~");
  RunFor(300);
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Shown().size(), std::size(kItems));
  EXPECT_EQ(f.proposal->CompletionStart(), 6);
  f.Typed("str");
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"strlen", "strpos", "str_replace"}));
  f.Press(VK_RETURN);
  // The trigger only opened the list: the proposal takes its place, and
  // one Undo gives back what was typed.
  EXPECT_EQ(f.ed->Text(), "x = strlen");
  f.ed->Undo();
  EXPECT_EQ(f.ed->Text(), "x = ~str");
  // Ctrl+Space after the trigger completes the word that follows it and
  // keeps the "~", which the person typed as code there.
  f.SetText("~tri", 5);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Shown(), std::vector<AnsiString>{"trim"});
  EXPECT_EQ(f.proposal->CompletionStart(), 2);
  f.Press(VK_RETURN);
  EXPECT_EQ(f.ed->Text(), "~trim");
}

TEST(Completion, ReadOnlyEditorNeverOpensAList) {
  Fixture f;
  f.SetText("st", 3);
  f.ed->SetReadOnly(true);
  f.CtrlSpace();
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.ed->Text(), "st");
}

TEST(Completion, CaretBeyondTheEndOfTheLineOffersEverything) {
  Fixture f;
  f.ed->SetOptions(f.ed->Options() + eoScrollPastEol);
  f.SetText("abc", 7);
  ASSERT_EQ(f.ed->CaretX(), 7);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.Popup()->CurrentString(), "");
  EXPECT_EQ(f.Shown().size(), std::size(kItems));
  EXPECT_EQ(f.proposal->CompletionStart(), 7);
}

TEST(Completion, InsertListIsMatchedAndInserted) {
  Fixture f(DefaultProposalOptions + scoUseInsertList + scoUsePrettyText);
  f.proposal->ItemList()->Clear();
  f.proposal->ItemList()->Add("\\image{0}\\style{+B}strlen\\style{-B}\\column{}(string $s)");
  f.proposal->ItemList()->Add("\\style{+B}strpos\\style{-B}\\column{}(string $h, $n)");
  f.proposal->InsertList()->Add("strlen");
  f.proposal->InsertList()->Add("strpos");
  f.SetText("", 1);
  f.CtrlSpace();
  f.Typed("strp");
  ASSERT_EQ(f.Shown().size(), 1u);
  EXPECT_EQ(f.Popup()->LogicalToPhysicalIndex(0), 1);
  int index = -1;
  AnsiString after;
  f.proposal->OnCodeCompletion = [&](TObject*, AnsiString& v, TShiftState, int i, char) {
    index = i;
    v += "(";
  };
  f.proposal->OnAfterCodeCompletion = [&](TObject*, const AnsiString& v, TShiftState, int, char) { after = v; };
  f.Press(VK_RETURN);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(after, "strpos(");
  EXPECT_EQ(f.ed->Text(), "strpos(");
}

TEST(Completion, StaysInsideTheAvailableAreaNearItsEdges) {
  TRect wa = Screen->WorkAreaRect();
  // The editor's form sits in the bottom-right corner of the area.
  Fixture f(DefaultProposalOptions, wa.Right - 300, wa.Bottom - 120);
  f.SetText("\r\n\r\n          s", 12, 3);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  TRect r;
  GetWindowRect(f.PopupHwnd(), &r);
  TPoint caret = f.ed->ClientToScreen(f.ed->RowColumnToPixels(f.ed->DisplayXY()));
  EXPECT_LE(r.Right, wa.Right);
  EXPECT_GE(r.Left, wa.Left);
  EXPECT_GE(r.Top, wa.Top);
  EXPECT_LE(r.Bottom, wa.Bottom);
  // Above the caret line rather than over it.
  EXPECT_EQ(r.Bottom, caret.Y - 2);
  EXPECT_EQ(r.Right, wa.Right - 5);
  f.Press(VK_ESCAPE);

  // A replaced work area (another screen) is honoured too.
  f.proposal->WorkArea = [](TPoint) { return TRect{0, 0, 300, 200}; };
  f.proposal->Execute("", 250, 150, ctCode);
  GetWindowRect(f.PopupHwnd(), &r);
  EXPECT_EQ(r.Left, 300 - 260 - 5);
  EXPECT_EQ(r.Top, std::max(150 - r.Height() - f.ed->LineHeight() - 2, 0));
}

TEST(Completion, PaintsTitleSelectionAndFormattedColumns) {
  Fixture f(DefaultProposalOptions + scoUsePrettyText + scoUseInsertList);
  f.proposal->ItemList()->Clear();
  f.proposal->InsertList()->Clear();
  for (int i = 0; i < 6; ++i) {
    f.proposal->ItemList()->Add("\\color{clRed}func\\column{}\\color{clBlue}\\style{+B}name" + IntToStr(i));
    f.proposal->InsertList()->Add("name" + IntToStr(i));
  }
  f.proposal->Columns()->Add()->SetBiggestWord("function");
  f.proposal->SetTitle("Functions");
  f.proposal->SetClSelect(clLime);
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  RunUntilIdle();
  Pixels px = ClientPixels(f.PopupHwnd());
  int th = f.Popup()->TitleHeight(), h = f.Popup()->EffectiveItemHeight();
  int sbw = f.Popup()->ScrollBar()->Width();
  int w = px.width - sbw;
  auto count = [&](TRect r, auto pred) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (pred(px.At(x, y))) ++n;
    return n;
  };
  auto red = [](COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 90 && GetBValue(c) < 90; };
  auto blue = [](COLORREF c) { return GetBValue(c) > 180 && GetRValue(c) < 90 && GetGValue(c) < 90; };
  // The title strip in the title colour, the selected line in lime.
  EXPECT_GT(px.Count(TRect{0, 0, w, th - 1}, ColorToRGB(clBtnFace)), w * (th - 1) / 2);
  EXPECT_GT(px.Count(TRect{0, th, w, th + h}, ColorToRGB(clLime)), w * h / 2);
  // The selected line keeps the selection's text colour (no red, no blue);
  // the other lines show red in the first column and blue after the stop.
  EXPECT_EQ(count(TRect{0, th, w, th + h}, red), 0);
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(f.proposal->Font());
  int stop = f.Popup()->Margin() + probe.Canvas()->TextWidth("function ");
  TRect second{0, th + h, w, th + 2 * h};
  EXPECT_GT(count(TRect{0, second.Top, stop, second.Bottom}, red), 0);
  EXPECT_EQ(count(TRect{0, second.Top, stop, second.Bottom}, blue), 0);
  EXPECT_EQ(count(TRect{stop, second.Top, w, second.Bottom}, red), 0);
  int boldInk = count(TRect{stop, second.Top, w, second.Bottom}, blue);
  EXPECT_GT(boldInk, 0);
  // Bold: the same name drawn plain has less ink.
  TBitmap plain;
  plain.SetSize(200, h);
  plain.Canvas()->Brush()->SetColor(clWhite);
  plain.Canvas()->FillRect(TRect{0, 0, 200, h});
  plain.Canvas()->Font()->Assign(f.proposal->Font());
  DrawPrettyText(plain.Canvas(), TRect{0, 0, 200, h}, "\\color{clBlue}name1", false, nullptr, nullptr);
  int plainInk = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 200; ++x) plainInk += blue(ColorToRGB(plain.Canvas()->Pixels(x, y))) ? 1 : 0;
  EXPECT_GT(boldInk, plainInk);
}

TEST(Completion, ResizingTheFrameSnapsToWholeLines) {
  Fixture f;
  f.proposal->SetNbLinesInWindow(6);
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  HWND p = f.PopupHwnd();
  int h = f.Popup()->EffectiveItemHeight();
  TRect r;
  GetWindowRect(p, &r);
  int b = GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(r.Height(), 6 * h + 2 * b);
  // Drag the bottom frame down by two and a half lines (client
  // coordinates: the frame lies below the client area).
  TPoint from{r.Width() / 2 - b, 6 * h + b / 2};
  Drag(p, from, TPoint{from.X, from.Y + 2 * h + h / 2}, 4);
  RunUntilIdle();
  GetWindowRect(p, &r);
  // The lines are counted from the dragged height, frame included, and the
  // height snaps to them.
  int lines = (6 * h + 2 * b + 2 * h + h / 2) / h;
  EXPECT_EQ(r.Height(), lines * h + 2 * b);
  EXPECT_EQ(f.Popup()->NbLinesInWindow(), lines);
  // A height between two lines snaps down.
  Drag(p, TPoint{from.X, lines * h + b / 2}, TPoint{from.X, lines * h + b / 2 - h / 3}, 2);
  RunUntilIdle();
  GetWindowRect(p, &r);
  EXPECT_EQ(r.Height(), ((lines * h + 2 * b - h / 3) / h) * h + 2 * b);
  int final = f.Popup()->NbLinesInWindow();
  // Closing hands the size to the component for the next time.
  f.Press(VK_ESCAPE);
  EXPECT_EQ(f.proposal->NbLinesInWindow(), final);
  f.CtrlSpace();
  GetWindowRect(p, &r);
  EXPECT_EQ(r.Height(), final * h + 2 * b);
}

TEST(Completion, EditorFreedWhileTheListIsOpen) {
  auto f = std::make_unique<Fixture>();
  f->SetText("s", 2);
  f->CtrlSpace();
  ASSERT_TRUE(f->Open());
  HWND popup = f->PopupHwnd();
  delete f->form;  // the document goes away with its editor
  f->form = nullptr;
  RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_EQ(f->proposal->EditorsCount(), 0);
  EXPECT_EQ(f->proposal->Editor(), nullptr);
  EXPECT_EQ(f->Popup()->CurrentEditor(), nullptr);
  delete f->proposal;
  f->proposal = nullptr;
  f.reset();
}

TEST(Completion, EditorFreedWhilePendingMessagesRunInsideATypedCharacter) {
  Fixture f;
  // A queued close of the document, posted whenever the text changes.
  TForm* doomed = f.form;
  bool armed = false;
  WNDCLASS wc;
  wc.lpszClassName = "CompletionTestCloser";
  RegisterClass(wc);
  HWND closer = CreateWindowWithProc(0, "CompletionTestCloser", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                       if (m == WM_APP + 1 && doomed) {
                                         delete doomed;
                                         doomed = nullptr;
                                         return 0;
                                       }
                                       return DefWindowProc(h, m, w, l);
                                     });
  ASSERT_NE(closer, nullptr);
  f.ed->OnChange = [&](TObject*) {
    if (armed) PostMessage(closer, WM_APP + 1);
  };
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  armed = true;
  // "." ends the token (the selection is inserted and the list closes) and
  // is a trigger character: once the pending messages have run, the list
  // would open again for the editor, which is gone by then.
  Char(f.Ed(), '.');
  RunUntilIdle();
  EXPECT_EQ(doomed, nullptr);
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.proposal->EditorsCount(), 0);
  EXPECT_EQ(f.Popup()->CurrentEditor(), nullptr);
  f.form = nullptr;
  DestroyWindow(closer);
}

TEST(Completion, OptionsAndExecuteRules) {
  Fixture f;
  auto* form = f.Popup();
  EXPECT_TRUE(form->MatchText());
  EXPECT_TRUE(form->CompleteWithEnter());
  EXPECT_FALSE(form->AnsiStrings());
  // Writing the same set leaves flags changed through the form alone.
  form->SetMatchText(false);
  f.proposal->SetOptions(f.proposal->Options());
  EXPECT_FALSE(form->MatchText());
  f.proposal->SetOptions(f.proposal->Options() + scoCaseSensitive);
  EXPECT_TRUE(form->MatchText());
  EXPECT_TRUE(form->CaseSensitive());

  // OnExecute may refuse.
  f.proposal->OnExecute = [](TCodeCompletionType, TObject*, AnsiString&, int&, int&, bool& can) { can = false; };
  f.SetText("s", 2);
  f.CtrlSpace();
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.ed->Text(), "s");
  f.proposal->OnExecute = nullptr;
  // An empty list never shows; a ctParams execute then hides a shown hint.
  f.proposal->ItemList()->Clear();
  f.CtrlSpace();
  EXPECT_FALSE(f.Open());
}

// The typed text is matched against the lines themselves, against the plain
// text of display lines, or against the insert list's lines, under every
// rule; a line shorter than the typed text never matches.
TEST(CompletionFilter, MatchRules) {
  Fixture f;
  auto* form = f.Popup();
  struct Source {
    const char* what;
    bool prettyText, insertList;
    std::vector<AnsiString> items, inserts;
  } sources[] = {
      {"lines", false, false, {"abc", "Abd", "xab", "a"}, {}},
      {"display lines",
       true,
       false,
       {"\\style{+B}abc\\style{-B}", "\\style{+B}Abd\\style{-B}", "\\style{+B}xab\\style{-B}", "\\style{+B}a\\style{-B}"},
       {}},
      {"insert list", true, true, {"1", "2", "3", "4"}, {"abc", "Abd", "xab", "a"}},
  };
  struct Case {
    bool ansi, caseSensitive;
    std::vector<int> shown;
  } cases[] = {
      {true, false, {0, 1}},
      {true, true, {0}},
      {false, false, {0, 1}},
      {false, true, {0}},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    form->SetUsePrettyText(source.prettyText);
    form->SetUseInsertList(source.insertList);
    form->InsertList()->Clear();
    for (const AnsiString& s : source.inserts) form->InsertList()->Add(s);
    form->ItemList()->Clear();
    for (const AnsiString& s : source.items) form->ItemList()->Add(s);
    form->AssignedList()->Assign(form->ItemList());
    for (const auto& c : cases) {
      form->SetAnsiStrings(c.ansi);
      form->SetCaseSensitive(c.caseSensitive);
      form->SetCurrentString("ab");
      std::vector<AnsiString> shown;
      for (int i : c.shown) shown.push_back(source.items[static_cast<size_t>(i)]);
      EXPECT_EQ(f.Shown(), shown) << c.ansi << c.caseSensitive;
      EXPECT_EQ(form->Position(), 0);
    }
  }
  form->SetUsePrettyText(false);
  form->SetUseInsertList(false);
  form->ItemList()->Clear();
  for (const char* s : {"abc", "Abd", "xab"}) form->ItemList()->Add(s);
  // Without match text the selection jumps and the list stays whole.
  form->SetMatchText(false);
  form->SetCaseSensitive(false);
  form->AssignedList()->Assign(form->ItemList());
  form->SetCurrentString("x");
  EXPECT_EQ(f.Shown().size(), 3u);
  EXPECT_EQ(form->Position(), 2);
  form->SetCurrentString("q");
  EXPECT_EQ(form->Position(), 0);
  // Cyrillic letters fold with the locale comparison only.
  form->SetMatchText(true);
  form->ItemList()->Clear();
  form->ItemList()->Add("Привет"_a);
  form->SetAnsiStrings(true);
  form->SetCurrentString("при"_a);
  EXPECT_EQ(f.Shown().size(), 1u);
  form->SetAnsiStrings(false);
  form->SetCurrentString("при"_a);
  EXPECT_EQ(f.Shown().size(), 0u);
}

TEST(Completion, ParameterHintFollowsTheCaretWithoutTakingKeys) {
  Fixture f;
  f.proposal->SetDefaultType(ctParams);
  f.proposal->ItemList()->Clear();
  f.proposal->ItemList()->Add("string $haystack,string $needle,int $offset");
  f.SetText("strpos(", 8);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.proposal->DisplayType(), ctParams);
  // A hint takes no keys: typing goes on in the editor and the hint follows.
  EXPECT_EQ(PopupTakingKeys(f.Ed()), nullptr);
  EXPECT_EQ(GetWindowLong(f.PopupHwnd(), GWL_STYLE) & (WS_THICKFRAME | WS_BORDER), 0);
  // Wide enough for the widest form of the line (any parameter in bold).
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(f.proposal->Font());
  int widest = 0;
  for (int k = -1; k < 3; ++k)
    widest = std::max(widest, MeasurePrettyText(probe.Canvas(), FormatParameterList(f.proposal->ItemList()->Strings(0), k),
                                                nullptr, nullptr));
  EXPECT_EQ(f.Popup()->Width(), widest + 2 * f.proposal->Margin() + 2);
  TRect before;
  GetWindowRect(f.PopupHwnd(), &before);
  f.Typed("$h");
  EXPECT_TRUE(f.Open());
  EXPECT_EQ(f.ed->Text(), "strpos($h");
  TRect after;
  GetWindowRect(f.PopupHwnd(), &after);
  EXPECT_GT(after.Left, before.Left);
  // Losing the focus closes it.
  f.ed->ProcessCommand(ecLostFocus, '\0', nullptr);
  EXPECT_FALSE(f.Open());
  // With an empty list a ctParams execute hides a hint that is shown.
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  f.proposal->ItemList()->Clear();
  f.proposal->Execute("", 10, 10, ctParams);
  EXPECT_FALSE(f.Open());
}

TEST(Completion, ClickingTheEditorOrLeavingItClosesTheList) {
  Fixture f;
  f.SetText("abc s", 6);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  Click(f.Ed(), f.ed->TextOffset() + 1, 1);
  RunUntilIdle();
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(f.ed->CaretXY(), BufferCoord(1, 1));
  EXPECT_EQ(f.ed->Text(), "abc s");
  // The keys are the editor's again.
  f.Typed("x");
  EXPECT_EQ(f.ed->Text(), "xabc s");

  TCodeEdit* other = new TCodeEdit(f.form);
  other->SetParent(f.form);
  other->SetBounds(0, 280, 100, 20);
  RunUntilIdle();
  f.ed->SetFocus();
  f.SetText("abc s", 6);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  other->SetFocus();
  RunUntilIdle();
  EXPECT_FALSE(f.Open());
}

TEST(Completion, ScrollBarArrowsScrollTheList) {
  Fixture f;
  f.proposal->SetNbLinesInWindow(4);
  f.SetText("", 1);
  f.CtrlSpace();
  ASSERT_TRUE(f.Open());
  TProposalScrollBar* sb = f.Popup()->ScrollBar();
  ASSERT_TRUE(sb->Enabled());
  EXPECT_EQ(sb->Max(), static_cast<int>(std::size(kItems)) - 4);
  HWND h = sb->Handle();
  TRect r;
  GetWindowRect(h, &r);
  // The bar is the whole child window: its lower arrow at the bottom.
  Click(h, r.Width() / 2, r.Height() - 3);
  RunUntilIdle();
  EXPECT_EQ(sb->Position(), 1);
  // The selection moves into view with the lines.
  EXPECT_EQ(f.Popup()->Position(), 1);
  EXPECT_EQ(GetFocus(), f.Ed());
  Click(h, r.Width() / 2, 3);
  RunUntilIdle();
  EXPECT_EQ(sb->Position(), 0);
  EXPECT_EQ(f.Popup()->Position(), 1);
  // Keys still go to the list.
  f.Press(VK_RETURN);
  EXPECT_EQ(f.ed->Text(), "array_map");
}

TEST(CompletionFilter, FormattedLinesAreMatchedOnTheirTextAfterEveryChange) {
  Fixture f;
  auto* form = f.Popup();
  form->SetUsePrettyText(true);
  form->ItemList()->Clear();
  form->ItemList()->Add("\\style{+B}alpha\\style{-B}\\column{}()");
  form->ItemList()->Add("\\image{1}beta");
  form->SetCurrentString("b");
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"\\image{1}beta"}));
  form->ItemList()->SetStrings(0, "\\color{clRed}bravo");
  form->SetCurrentString("br");
  EXPECT_EQ(f.Shown(), (std::vector<AnsiString>{"\\color{clRed}bravo"}));
  form->ItemList()->Add("brown");
  form->SetCurrentString("br");
  EXPECT_EQ(f.Shown().size(), 2u);
  EXPECT_EQ(form->LogicalToPhysicalIndex(1), 2);
}

TEST(Completion, HintShowsAllLinesAndAnyCommandClosesIt) {
  Fixture f;
  f.proposal->SetDefaultType(ctHint);
  f.proposal->ItemList()->Clear();
  f.proposal->ItemList()->Add("\\style{+B}strlen\\style{-B}(string $s): int");
  f.proposal->ItemList()->Add("Returns the length of a string");
  f.proposal->Execute("", 100, 100, ctHint);
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(PopupTakingKeys(f.Ed()), nullptr);
  EXPECT_EQ(GetFocus(), f.Ed());
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(f.proposal->Font());
  int widest = std::max(MeasurePrettyText(probe.Canvas(), f.proposal->ItemList()->Strings(0), nullptr, nullptr),
                        MeasurePrettyText(probe.Canvas(), f.proposal->ItemList()->Strings(1), nullptr, nullptr));
  int h = f.Popup()->EffectiveItemHeight(), m = f.proposal->Margin();
  EXPECT_EQ(f.Popup()->Width(), widest + 2 * m + 2);
  EXPECT_EQ(f.Popup()->Height(), 2 * h + 2 + 2 * m);
  RunUntilIdle();
  // Both lines are painted (ink on each line).
  Pixels px = ClientPixels(f.PopupHwnd());
  COLORREF bg = ColorToRGB(f.proposal->ClBackground());
  EXPECT_GT(px.CountNot(TRect{2, m + 1, px.width - 2, m + h}, bg), 0);
  EXPECT_GT(px.CountNot(TRect{2, m + h + 1, px.width - 2, m + 2 * h}, bg), 0);
  // Any editor command closes a hint.
  f.Press(VK_RIGHT);
  EXPECT_FALSE(f.Open());
}
