// Labels, push buttons, check boxes, radio buttons and group boxes with real
// clicks and keys, read back from their state and their pixels.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Sys(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

// Text is smoothed: its pixels are counted by brightness.
int Brightness(COLORREF c) { return std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}); }
int CountDark(const guitest::Pixels& px, TRect r, int below = 0x80) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += Brightness(px.At(x, y)) < below;
  return n;
}

class StdCtrlsTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  static void SetUpTestSuite() {
    Application->Initialize();
    guitest::SetCaretBlinking(false);
  }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  template <typename T>
  T* Add(int l, int t, int w, int h, const AnsiString& caption = "", TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    c->SetBounds(l, t, w, h);
    c->SetCaption(caption);
    return c;
  }
  void ShowForm() {
    form->Show();
    guitest::RunUntilIdle();
  }
  // A window's own pixels (children have windows of their own).
  guitest::Pixels Shot(TWinControl* c = nullptr) {
    guitest::RunUntilIdle();
    return guitest::ClientPixels(c ? c->Handle() : form->Handle());
  }
};

TEST_F(StdCtrlsTest, AButtonClicksOnReleaseInsideAndOnSpaceShowingItsPressedLook) {
  auto* b = Add<TButton>(10, 10, 80, 26, "OK");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  guitest::MouseDown(b->Handle(), 20, 10);
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->Focused());  // a pressed button takes the focus
  // Pressed and focused (so it has the dark frame): a shadow line inside.
  EXPECT_EQ(Shot(b).At(1, 1), Sys(clBtnShadow));
  guitest::MouseUp(b->Handle(), 20, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Shot(b).At(1, 1), Sys(clBtnHighlight));  // raised again
  // Released outside: no click.
  guitest::MouseDown(b->Handle(), 20, 10);
  guitest::MouseMove(b->Handle(), 200, 10, guitest::None, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(Shot(b).At(1, 1), Sys(clBtnHighlight));  // up while the pointer is away
  guitest::MouseUp(b->Handle(), 200, 10);
  guitest::Key(b->Handle(), VK_SPACE);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, TheActiveButtonHasADarkFrameAndTheFocusedOneAFocusRectangle) {
  auto* ok = Add<TButton>(10, 10, 80, 26, "OK");
  auto* other = Add<TButton>(100, 10, 80, 26, "Other");
  auto* off = Add<TButton>(190, 10, 80, 26, "Off");
  ok->SetDefault(true);
  off->SetEnabled(false);
  ShowForm();
  EXPECT_EQ(Shot(ok).At(0, 0), Sys(clWindowFrame));     // Default: framed
  EXPECT_EQ(Shot(ok).At(1, 1), Sys(clBtnHighlight));    // then the raised edge
  EXPECT_EQ(Shot(other).At(0, 0), Sys(clBtnHighlight));  // others are not framed
  EXPECT_TRUE(ok->Active());
  other->SetFocus();
  EXPECT_FALSE(ok->Active());
  EXPECT_TRUE(other->Active());
  EXPECT_EQ(Shot(ok).At(0, 0), Sys(clBtnHighlight));  // the focused button took the frame
  auto px = Shot(other);
  EXPECT_EQ(px.At(0, 0), Sys(clWindowFrame));
  // The focus rectangle: dotted, 4 pixels in.
  int dots = 0;
  for (int x = 4; x < 76; ++x) dots += px.At(x, 4) != Sys(clBtnFace);
  EXPECT_GT(dots, 20);
  EXPECT_LT(dots, 60);
  // A disabled caption is etched: grey, never dark, with a light copy.
  px = Shot(off);
  TRect caption = Rect(3, 3, 76, 22);
  EXPECT_GT(CountDark(px, caption, 0xC0), 5);
  EXPECT_EQ(CountDark(px, caption, 0x60), 0);
  EXPECT_GT(px.Count(caption, Sys(clBtnHighlight)), 2);
}

TEST_F(StdCtrlsTest, ModalResultOfAButtonEndsShowModal) {
  TForm dlg(nullptr);
  dlg.SetBorderStyle(bsNone);
  dlg.SetBounds(100, 100, 200, 100);
  auto* ok = new TButton(&dlg);
  ok->SetParent(&dlg);
  ok->SetBounds(10, 10, 75, 25);
  ok->SetModalResult(mrOk);
  guitest::Click(ok->Handle(), 5, 5);
  EXPECT_EQ(dlg.ShowModal(), mrOk);
}

TEST_F(StdCtrlsTest, ACheckBoxCyclesItsStatesAndClicksOnEveryChange) {
  auto* cb = Add<TCheckBox>(10, 10, 120, 17, "&Wrap");
  std::vector<TCheckBoxState> seen;
  cb->OnClick = [&](TObject*) { seen.push_back(cb->State()); };
  ShowForm();
  guitest::Click(cb->Handle(), 5, 8);
  guitest::RunUntilIdle();
  EXPECT_TRUE(cb->Checked());
  // The mark in the 13-pixel box at the left, vertically centred.
  auto px = Shot(cb);
  EXPECT_EQ(px.At(3, 2 + 5), Sys(clWindowText));
  EXPECT_EQ(px.At(3, 2 + 3), Sys(clWindow));
  guitest::Key(cb->Handle(), VK_SPACE);
  guitest::RunUntilIdle();
  EXPECT_EQ(cb->State(), cbUnchecked);
  cb->SetAllowGrayed(true);
  cb->SetChecked(true);  // a change made in code clicks too
  guitest::Click(cb->Handle(), 5, 8);
  guitest::RunUntilIdle();
  EXPECT_EQ(cb->State(), cbGrayed);
  cb->SetState(cbGrayed);  // no change, no click
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked, cbGrayed}));
  EXPECT_EQ(Shot(cb).At(3, 2 + 5), Sys(clBtnShadow));  // a grey mark
}

TEST_F(StdCtrlsTest, OneRadioButtonPerParentIsCheckedAndArrowsMoveTheCheck) {
  auto* a = Add<TRadioButton>(10, 10, 100, 17, "A");
  auto* b = Add<TRadioButton>(10, 30, 100, 17, "B");
  auto* c = Add<TRadioButton>(10, 50, 100, 17, "C");
  auto* box = Add<TGroupBox>(150, 10, 200, 100, "Other");
  auto* d = Add<TRadioButton>(10, 20, 100, 17, "D", box);
  d->SetChecked(true);
  int clicks = 0;
  a->OnClick = b->OnClick = c->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  guitest::Click(b->Handle(), 5, 8);
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(d->Checked());  // another parent, another group
  EXPECT_EQ(clicks, 1);
  guitest::Click(b->Handle(), 5, 8);  // checked already: no click
  guitest::Key(b->Handle(), VK_DOWN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(c->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_TRUE(c->Focused());
  guitest::Key(c->Handle(), VK_DOWN);  // wraps round
  guitest::RunUntilIdle();
  EXPECT_TRUE(a->Checked());
  guitest::Key(a->Handle(), VK_UP);
  guitest::RunUntilIdle();
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(clicks, 4);
  EXPECT_TRUE(c->TabStop());
  EXPECT_FALSE(a->TabStop());
  // The dot of the checked one, in the circle at the left.
  EXPECT_EQ(Shot(c).At(5, 2 + 5), Sys(clWindowText));
  EXPECT_EQ(Shot(b).At(5, 2 + 5), Sys(clWindow));
}

TEST_F(StdCtrlsTest, LabelsSizeThemselvesAndLayTheirTextOut) {
  auto* l = Add<TLabel>(10, 10, 10, 10, "Hello");
  EXPECT_GT(l->Width(), 20);   // AutoSize: the text's size
  EXPECT_LT(l->Width(), 60);
  EXPECT_GT(l->Height(), 10);
  int w = l->Width();
  l->SetCaption("Hello, world");
  EXPECT_GT(l->Width(), w);
  auto* right = Add<TLabel>(100, 10, 100, 10, "");
  right->SetAlignment(taRightJustify);
  right->SetCaption("Right");
  EXPECT_EQ(right->Left() + right->Width(), 200);  // the right edge stays
  auto* fixed = Add<TLabel>(10, 100, 120, 60, "");
  fixed->SetAutoSize(false);
  fixed->SetCaption("Mid");
  fixed->SetAlignment(taCenter);
  fixed->SetLayout(tlCenter);
  fixed->SetTransparent(false);
  fixed->SetColor(clWhite);
  auto* off = Add<TLabel>(200, 100, 10, 10, "Off");
  off->SetEnabled(false);
  ShowForm();
  auto px = Shot();
  // The centred text: ink only in the middle band, both ways.
  auto ink = [&](TRect r) { return CountDark(px, r); };
  EXPECT_GT(ink(Rect(50, 120, 90, 140)), 10);
  EXPECT_EQ(ink(Rect(10, 100, 40, 160)), 0);
  EXPECT_EQ(ink(Rect(10, 100, 130, 115)), 0);
  EXPECT_EQ(ink(Rect(10, 145, 130, 160)), 0);
  EXPECT_EQ(px.At(12, 102), Sys(clWhite));  // opaque in its colour
  // Disabled: etched.
  TRect offRect = off->BoundsRect();
  EXPECT_GT(CountDark(px, offRect, 0xC0), 5);
  EXPECT_EQ(CountDark(px, offRect, 0x60), 0);
  EXPECT_GT(px.Count(offRect, Sys(clBtnHighlight)), 2);
  fixed->SetLayout(tlBottom);
  px = Shot();
  EXPECT_GT(ink(Rect(50, 145, 90, 160)), 10);
  EXPECT_EQ(ink(Rect(10, 100, 130, 130)), 0);
}

// A word-wrapped label that sizes itself keeps its width, the box its text
// wraps in, and takes the height of the lines: it does not narrow to its
// text (an empty caption would leave it one blank wide, and every text
// after that a word a line), however often it is measured.
TEST_F(StdCtrlsTest, AWordWrappedLabelSizedToItsTextKeepsItsWidth) {
  const AnsiString text = "Type the start of a phrase, then press Ctrl+J to complete the code";
  auto* l = Add<TLabel>(10, 10, 300, 20, "");
  l->SetWordWrap(true);
  l->SetCaption(text);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, CachedFontHandle(LogFontOfFont(*l->Font())));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  TRect lines = Rect(0, 0, 300, 0);
  DrawText(dc, text.data(), static_cast<int>(text.size()), &lines, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  EXPECT_EQ(l->Width(), 300);
  EXPECT_EQ(l->Height(), lines.Height());
  EXPECT_GE(lines.Height(), 2 * tm.tmHeight);  // more than one line
  for (int i = 0; i < 3; ++i) {
    l->SetCaption("");
    l->SetCaption(text);
  }
  EXPECT_EQ(l->Width(), 300);
  EXPECT_EQ(l->Height(), lines.Height());
  // Measured into a box exactly as wide as a line, the line is kept whole:
  // the blank it breaks at takes no room.
  TRect one = Rect(0, 0, 0, 0);
  DrawText(dc, "Alpha beta", -1, &one, DT_CALCRECT | DT_SINGLELINE);
  TRect r = Rect(0, 0, one.Width(), 0);
  DrawText(dc, "Alpha beta gamma", -1, &r, DT_CALCRECT | DT_WORDBREAK);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(r.Height(), 2 * tm.tmHeight);
  EXPECT_EQ(r.Width(), one.Width());
}

TEST_F(StdCtrlsTest, AltWithTheMarkedLetterFocusesOrClicks) {
  auto* label = Add<TLabel>(10, 10, 60, 17, "&Name");
  auto* target = Add<TCheckBox>(80, 10, 100, 17, "Target");
  auto* button = Add<TButton>(10, 40, 75, 25, "&Go");
  auto* hidden = Add<TButton>(100, 40, 75, 25, "&Hide");
  auto* box = Add<TGroupBox>(10, 80, 200, 100, "&Options");
  auto* inner = Add<TCheckBox>(10, 20, 100, 17, "Inner", box);
  auto* check = Add<TCheckBox>(200, 10, 100, 17, "&Wrap");
  hidden->SetVisible(false);
  label->SetFocusControl(target);
  int goClicks = 0, hiddenClicks = 0;
  button->OnClick = [&](TObject*) { ++goClicks; };
  hidden->OnClick = [&](TObject*) { ++hiddenClicks; };
  ShowForm();
  button->SetFocus();
  guitest::Key(form->Handle(), 'N', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_TRUE(target->Focused());
  guitest::Key(form->Handle(), 'G', guitest::Alt);
  guitest::Key(form->Handle(), 'H', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(goClicks, 1);
  EXPECT_EQ(hiddenClicks, 0);  // hidden controls have no accelerator
  guitest::Key(form->Handle(), 'O', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_TRUE(inner->Focused());
  guitest::Key(form->Handle(), 'W', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_TRUE(check->Focused());
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(IsAccel('n', "&Name"));
  EXPECT_FALSE(IsAccel('n', "&&Name"));
  EXPECT_TRUE(IsAccel('b', "A && &b"));
  EXPECT_TRUE(IsAccel("ф"_a[0], "&Файл"_a));
}

TEST_F(StdCtrlsTest, ALabelReportsTheMouseComingAndGoing) {
  auto* l = Add<TLabel>(10, 10, 60, 17, "Hover");
  std::vector<std::string> seen;
  l->OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
  l->OnMouseLeave = [&](TObject*) { seen.push_back("leave"); };
  ShowForm();
  guitest::MouseMove(form->Handle(), 15, 15);
  guitest::MouseMove(form->Handle(), 20, 15);
  guitest::MouseMove(form->Handle(), 200, 200);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
}

}  // namespace
