// The hint window of toolbar items (wide hints carried as UTF-8) and the
// window routines the dock and dockable windows share.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarHint.h"

namespace {

// The size of a wide text in the hint's font.
TSize Extent(TBarHintWindow* hint, const WideString& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CachedFontHandle(LogFontOfFont(*hint->Font())));
  const TSize size = GetTextExtentW(dc, text);
  DeleteDC(dc);
  return size;
}

// Cyrillic and a snowman, which 1251 cannot hold.
const WideString kHint = u"\u041F\u043E\u0434\u0441\u043A\u0430\u0437\u043A\u0430 \u2603";

TEST(BarHintWindow, MeasuresTheDecodedWideText) {
  TBarHintWindow hint(nullptr);
  const TSize size = Extent(&hint, kHint);
  TRect r = hint.CalcHintRect(1000, WideToUtf8(kHint));
  EXPECT_EQ(r, Rect(0, 0, size.cx + 6, size.cy + 2));
  // Bytes that are not UTF-8 are shown as replacement characters.
  r = hint.CalcHintRect(1000, "a\xFF" "b");
  const TSize bad = Extent(&hint, u"a\uFFFDb");
  EXPECT_EQ(r, Rect(0, 0, bad.cx + 6, bad.cy + 2));
}

TEST(BarHintWindow, WrapsAtWordsWithinTheMaximumWidth) {
  TBarHintWindow hint(nullptr);
  const int line = Extent(&hint, u"\u0416").cy;
  WideString text;
  for (int i = 0; i < 12; ++i) text += u"\u0441\u043B\u043E\u0432\u043E \u2603 ";
  const TRect r = hint.CalcHintRect(120, WideToUtf8(text));
  EXPECT_LE(r.Right, 126);
  EXPECT_GT(r.Right, 60);
  EXPECT_GE(r.Bottom, 4 * line + 2);
  EXPECT_EQ((r.Bottom - 2) % line, 0);
}

TEST(BarHintWindow, ANewTextSizesTheWindowExceptWhileShowing) {
  auto* hint = new TBarHintWindow(nullptr);
  hint->SetBounds(10, 20, 5, 5);
  hint->SetCaption(WideToUtf8(kHint));
  const TSize size = Extent(hint, kHint);
  EXPECT_EQ(hint->BoundsRect(), Bounds(10, 20, size.cx + 6, size.cy + 4));
  hint->ActivateHint(Rect(50, 60, 250, 90), WideToUtf8(u"\u2603"));
  EXPECT_EQ(hint->BoundsRect(), Rect(50, 60, 250, 90));
  delete hint;
}

TEST(BarHintWindow, RefusesOtherSizesWhileTheInheritedTextChangeRuns) {
  auto* hint = new TBarHintWindow(nullptr);
  hint->HandleNeeded();
  hint->SetBounds(10, 20, 5, 5);
  // The inherited handling passes the text on to the window; a resize made
  // from there stands for any size the base class would give the text.
  std::vector<TRect> seen;
  const TWndMethod inherited = hint->WindowProc;
  hint->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_SETTEXT) {
      hint->SetBounds(hint->Left(), hint->Top(), 300, 200);
      seen.push_back(hint->BoundsRect());
    }
    inherited(m);
  };
  hint->SetCaption(WideToUtf8(kHint));
  const TSize size = Extent(hint, kHint);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), Bounds(10, 20, 5, 5));
  EXPECT_EQ(hint->BoundsRect(), Bounds(10, 20, size.cx + 6, size.cy + 4));
  // Outside the text change sizes are taken.
  hint->WindowProc = inherited;
  hint->SetBounds(10, 20, 300, 200);
  EXPECT_EQ(hint->BoundsRect(), Bounds(10, 20, 300, 200));
  delete hint;
}

TEST(BarHintWindow, PaintsTheTextInTheHintFontsColourFromTwoPixelsIn) {
  const TColor oldColor = Screen->HintFont()->Color();
  Screen->HintFont()->SetColor(clRed);
  auto* hint = new TBarHintWindow(nullptr);
  hint->ActivateHint(Rect(50, 60, 250, 90), WideToUtf8(kHint));
  guitest::RunUntilIdle();
  const guitest::Pixels px = guitest::ClientPixels(hint->Handle());
  const COLORREF back = px.At(px.width - 1, px.height - 1);
  int red = 0, outside = 0;
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      const COLORREF c = px.At(x, y);
      if ((x < 2 || y < 2) && c != back) ++outside;
      if (GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90) ++red;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(outside, 0);
  delete hint;
  Screen->HintFont()->SetColor(oldColor);
}

// A hint read right to left draws its line as a right-to-left paragraph:
// "(W." shows as ".W)" shows read left to right.
TEST(BarHintWindow, AHintReadRightToLeftDrawsInThatOrder) {
  auto shown = [](TBiDiMode mode, const WideString& text) {
    auto* hint = new TBarHintWindow(nullptr);
    hint->SetBiDiMode(mode);
    hint->ActivateHint(Rect(50, 60, 250, 90), WideToUtf8(text));
    guitest::RunUntilIdle();
    const guitest::Pixels px = guitest::ClientPixels(hint->Handle());
    delete hint;
    return px.rgb;
  };
  const auto mirrored = shown(bdLeftToRight, u".W)");
  EXPECT_EQ(shown(bdRightToLeft, u"(W."), mirrored);
  EXPECT_NE(shown(bdLeftToRight, u"(W."), mirrored);
  // Measured read right to left as well: the same size either way.
  TBarHintWindow hint(nullptr);
  const TRect ltr = hint.CalcHintRect(1000, "(W.");
  hint.SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(hint.CalcHintRect(1000, "(W."), ltr);
}

TEST(BarWindowRoutines, AncestorsFormsAndTheWindowToActivate) {
  auto* form = new TForm(nullptr);
  form->SetName("MainForm");
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* inner = new TPanel(form);
  inner->SetParent(panel);
  form->Show();
  guitest::RunUntilIdle();
  EXPECT_TRUE(IsAncestorWindow(form->Handle(), inner->Handle()));
  EXPECT_TRUE(IsAncestorWindow(inner->Handle(), inner->Handle()));
  EXPECT_FALSE(IsAncestorWindow(inner->Handle(), form->Handle()));

  EXPECT_EQ(GetToolWindowParentForm(inner), form);
  EXPECT_EQ(ValidToolWindowParentForm(inner), form);
  auto* lone = new TPanel(nullptr);
  lone->SetName("Lone");
  EXPECT_EQ(GetToolWindowParentForm(lone), nullptr);
  try {
    ValidToolWindowParentForm(lone);
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Control 'Lone' has no parent window");
  }
  // Inside a floating parent: the form that owns it.
  auto* floating = new TBarFloatingWindowParent(form);
  floating->SetParentForm(form);
  lone->SetParent(floating);
  EXPECT_EQ(GetToolWindowParentForm(lone), form);
  EXPECT_EQ(GetMDIParentOf(form), form);
  EXPECT_EQ(GetMDIParentOf(nullptr), nullptr);

  // The window to activate: visible and enabled, not the given one,
  // preferably not topmost.
  auto* other = new TForm(nullptr);
  other->SetFormStyle(fsStayOnTop);
  other->Show();
  guitest::RunUntilIdle();
  EXPECT_EQ(FindTopLevelWindowToActivate(other->Handle()), form->Handle());
  EXPECT_EQ(FindTopLevelWindowToActivate(form->Handle()), other->Handle());
  other->Hide();
  EXPECT_EQ(FindTopLevelWindowToActivate(form->Handle()), nullptr);
  delete other;
  delete lone;
  delete form;
}

// TrackButton with real input delivered while its loop runs.
class TrackButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 200, 150);
    form->Show();
    guitest::RunUntilIdle();
    TRect wr;
    GetWindowRect(form->Handle(), &wr);
    TPoint origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    // The client area's (10, 10, 40, 40) in window coordinates.
    button = Rect(origin.X - wr.Left + 10, origin.Y - wr.Top + 10, origin.X - wr.Left + 40, origin.Y - wr.Top + 40);
  }
  void TearDown() override { delete form; }

  // Moves to each client point with the button down, then releases at the
  // last, once the loop runs.
  void Input(std::vector<TPoint> path) {
    pending = std::move(path);
    SetTimer(form->Handle(), 77, 1, [this](HWND h, UINT, UINT_PTR id, DWORD) {
      KillTimer(h, id);
      for (TPoint p : pending) guitest::MouseMove(h, p.X, p.Y, guitest::None, true);
      guitest::MouseUp(h, pending.back().X, pending.back().Y);
    });
  }
  bool Track() {
    return TrackButton(form->Handle(), button, [this](bool pushed) { states.push_back(pushed); });
  }

  TForm* form = nullptr;
  TRect button;
  std::vector<TPoint> pending;
  std::vector<bool> states;
};

TEST_F(TrackButtonTest, AReleaseOverTheButtonClicks) {
  Input({{100, 100}, {20, 20}});
  EXPECT_TRUE(Track());
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(std::vector<bool>(states.end() - 3, states.end()), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackButtonTest, AReleaseOutsideTheButtonDoesNotClick) {
  Input({{20, 20}, {100, 100}});
  EXPECT_FALSE(Track());
  EXPECT_EQ(std::vector<bool>(states.end() - 3, states.end()), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackButtonTest, QuitEndsItAndIsPostedAgain) {
  PostQuitMessage(3);
  EXPECT_FALSE(Track());
  EXPECT_EQ(states.back(), false);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  Application->Initialize();  // the next loop starts afresh
}

}  // namespace
