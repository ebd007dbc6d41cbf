// Status panes: frame and caption, AutoSize, blinking, the shared polling
// timer, and the key pane with toggled keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/UiPanel.h"
#include "controls/UiStatus.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class UiStatusPaneTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiStatusBar* bar = nullptr;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 400, 100);
    bar = new TUiStatusBar(form);
    bar->SetParent(form);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  template <typename T>
  T* Pane(int width) {
    auto* p = new T(form);
    p->SetParent(bar);
    p->SetWidth(width);
    p->SetAlign(alLeft);
    return p;
  }
  guitest::Pixels Shot() {
    form->Show();
    guitest::RunUntilIdle();
    return guitest::ClientPixels(bar->Handle());
  }
};

TEST_F(UiStatusPaneTest, FrameFillAndCaption) {
  auto* p = Pane<TUiStatusPane>(120);
  p->SetFillColor(clWhite);
  p->SetCaption("Line 12");
  auto px = Shot();
  int x0 = p->Left();  // -1: the bar aligns its panes from one pixel left
  EXPECT_EQ(px.At(x0 + 119, 10), Ref(AdjustColor(clBtnShadow, 30)));  // fsFlat
  EXPECT_EQ(px.At(x0 + 118, 10), Ref(clWhite));
  // Left-justified: the text from x 1 + 1 + 2 + 1 of the pane.
  int first = -1;
  for (int x = x0; x < x0 + 120 && first < 0; ++x)
    if (px.CountNot(Rect(x, 3, x + 1, 17), Ref(clWhite)) > 0 && x > x0) first = x - x0;
  EXPECT_GE(first, 5);
  EXPECT_LE(first, 6);
  p->SetAutoSize(true);
  TSize ext;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CachedFontHandle(LogFontOfFont(*p->Font())));
  GetTextExtentPoint32(dc, "Line 12", 7, &ext);
  DeleteDC(dc);
  EXPECT_EQ(p->Width(), ext.cx + 2 + 2 + 6);
  p->SetCaption("");
  EXPECT_EQ(p->Width(), 40);
}

// A bar that counts its paints.
class CountingBar : public TUiStatusBar {
public:
  using TUiStatusBar::TUiStatusBar;
  int paints = 0;

protected:
  void Paint() override {
    ++paints;
    TUiStatusBar::Paint();
  }
};

TEST_F(UiStatusPaneTest, NewCaptionsOfSeveralPanesArePaintedInOnePaintOfTheBar) {
  // What a key does to the main window's panes: two captions changed, both
  // shown by one paint of the bar when the loop paints.
  delete bar;
  auto* counting = new CountingBar(form);
  counting->SetParent(form);
  bar = counting;
  auto* first = Pane<TUiStatusPane>(120);
  auto* second = Pane<TUiStatusPane>(120);
  for (auto* p : {first, second}) p->SetFillColor(clWhite);
  Shot();
  counting->paints = 0;
  first->SetCaption("Line 12");
  second->SetCaption("Column 3");
  guitest::RunUntilIdle();
  EXPECT_EQ(counting->paints, 1);
  auto px = guitest::ClientPixels(bar->Handle());
  for (auto* p : {first, second})
    EXPECT_GT(px.CountNot(Rect(p->Left() + 3, 3, p->Left() + 100, 17), Ref(clWhite)), 0);
}

TEST_F(UiStatusPaneTest, ANewCaptionIsPaintedFromItsFirstChangeOnAsAWholePaintShowsIt) {
  struct Case {
    const char* before;
    const char* after;
    bool enabled;
    TAlignment alignment;
    bool fromTheChange;  // only the part from the change on painted again
    bool toTheChange;    // and only up to where the same end starts
  } cases[] = {
      {"Line 12 : 300  Col 7", "Line 12 : 300  Col 8", true, taLeftJustify, true, false},
      {"Line 12 : 300  Col 7", "Line 12 : 300  Col 10", true, taLeftJustify, true, false},
      {"Line 12 : 300  Col 10", "Line 12 : 300  Col 9", true, taLeftJustify, true, false},
      {"Line 12 : 300  Col 10", "Line 12 : 300", true, taLeftJustify, true, false},
      {"Line 12", "Mine 12", true, taLeftJustify, false, false},
      {"Line 12 : 300  Col 7", "Line 12 : 300  Col 8", false, taLeftJustify, true, false},
      {"Line 12 : 300  Col 7", "Line 12 : 300  Col 8", true, taCenter, false, false},
      {"Line 12 : 300  Col 7", "Line 12 : 300  Col 8", true, taRightJustify, false, false},
      // The end after the change stays where it was.
      {"Line 12 : 300  Col 7  Sel 0", "Line 12 : 300  Col 8  Sel 0", true, taLeftJustify, true, true},
      {"Line 12 : 300  Col 7  Sel 0", "Line 12 : 300  Col 8  Sel 0", false, taLeftJustify, true, true},
      {" 104922000 bytes", " 104922001 bytes", true, taLeftJustify, true, true},
      // It moves: a wider or a longer middle.
      {"Line 12 : 300  Col 1  Sel 0", "Line 12 : 300  Col W  Sel 0", true, taLeftJustify, true, false},
      {"Line 12 : 300  Col 9  Sel 0", "Line 12 : 300  Col 10  Sel 0", true, taLeftJustify, true, false},
      {"Line 12 : 300  Col 10  Sel 0", "Line 12 : 300  Col 9  Sel 0", true, taLeftJustify, true, false},
      // Characters kept as escapes (a folder's name): their bytes are no
      // measure of where the change is drawn.
      {"/\x98" "0076EE\x98" "005F55", "/\x98" "0076EE\x98" "005F55/abc", true, taLeftJustify, false, false},
      {"/\x98" "0076EE\x98" "005F55", "/\x98" "0076EE\x98" "005F55/\x98" "005B50\x98" "0076EE\x98" "005F55", true,
       taLeftJustify, false, false},
  };
  auto* p = Pane<TUiStatusPane>(220);
  p->SetFillColor(clWhite);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    p->SetAlignment(c.alignment);
    p->SetEnabled(c.enabled);
    p->SetCaption(c.before);
    Shot();
    p->SetCaption(c.after);
    TRect dirty;
    ASSERT_TRUE(GetUpdateRect(bar->Handle(), &dirty, false));
    if (c.fromTheChange) EXPECT_GT(dirty.Left, p->Left() + 40);
    else EXPECT_LE(dirty.Left, std::max(p->Left(), 0));
    if (c.toTheChange) EXPECT_LT(dirty.Width(), 40);
    else EXPECT_EQ(dirty.Right, p->BoundsRect().Right);
    guitest::RunUntilIdle();
    const auto changed = guitest::ClientPixels(bar->Handle());
    p->Invalidate();
    guitest::RunUntilIdle();
    const auto whole = guitest::ClientPixels(bar->Handle());
    EXPECT_TRUE(changed.rgb == whole.rgb);
    EXPECT_GT(whole.CountNot(Rect(p->Left() + 3, 3, p->Left() + 215, 17), Ref(clWhite)), 0);
  }
}

TEST_F(UiStatusPaneTest, GlyphCellsBesideTheCaption) {
  auto* p = Pane<TUiGlyphStatus>(120);
  p->SetFillColor(clWhite);
  // Two 8 x 8 cells: lime (enabled) and gray (disabled), fuchsia corners
  // left transparent.
  TBitmap glyph;
  glyph.SetSize(16, 8);
  glyph.Canvas()->Brush()->SetColor(clLime);
  glyph.Canvas()->FillRect(Rect(0, 0, 8, 8));
  glyph.Canvas()->Brush()->SetColor(clGray);
  glyph.Canvas()->FillRect(Rect(8, 0, 16, 8));
  glyph.Canvas()->SetPixels(0, 7, clFuchsia);
  glyph.Canvas()->SetPixels(8, 7, clFuchsia);
  glyph.SetTransparentColor(clFuchsia);
  p->SetGlyph(&glyph);
  p->SetNumGlyphs(2);
  EXPECT_EQ(p->GlyphSize().cx, 8);
  auto px = Shot();
  // x = GlyphOffset 2 + BorderWidth 1 + 1 for fsFlat; centred in 19 rows.
  int x0 = p->Left() + 4, y0 = p->Top() + (p->Height() - 8) / 2;
  EXPECT_EQ(px.At(x0 + 3, y0 + 3), Ref(clLime));
  EXPECT_EQ(px.At(x0, y0 + 7), Ref(clWhite));  // the transparent corner shows the fill
  EXPECT_EQ(px.At(x0 + 8, y0 + 3), Ref(clWhite));
  p->SetEnabled(false);
  px = Shot();
  EXPECT_EQ(px.At(x0 + 3, y0 + 3), Ref(clGray));
  p->SetGlyphAlignment(gaRight);
  p->SetEnabled(true);
  px = Shot();
  int xr = p->Left() + 120 - (2 + 8 + 1 + 2) + 1;
  EXPECT_EQ(px.At(xr + 3, y0 + 3), Ref(clLime));
  p->SetShowGlyph(false);
  px = Shot();
  EXPECT_EQ(px.Count(Rect(p->Left(), 0, p->Left() + 120, 19), Ref(clLime)), 0);
}


TEST_F(UiStatusPaneTest, BlinkingSwitchesTheTextColour) {
  auto* p = Pane<TUiStatusPane>(120);
  p->Font()->SetColor(clBlack);
  p->SetBlinkColor(clRed);
  p->SetBlinking(true);
  p->SetBlinkIntervalOff(50);
  p->SetBlinkIntervalOn(50);
  // Sampled far more often than it blinks, so no switch is missed; waited
  // for, as a loaded machine runs the timer late.
  std::vector<TColor> seen{p->TextColor()};
  for (int waited = 0; waited < 5000 && seen.size() < 3; waited += 5) {
    guitest::RunFor(5);
    if (seen.back() != p->TextColor()) seen.push_back(p->TextColor());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE((seen[0] == clRed && seen[1] == clBlack) || (seen[0] == clBlack && seen[1] == clRed));
  EXPECT_EQ(seen[2], seen[0]);
}

TEST_F(UiStatusPaneTest, OneIntervalForEveryPollingPane) {
  EXPECT_FALSE(PollingListExists());
  auto* a = Pane<TUiPollingStatus>(60);
  auto* b = Pane<TUiPollingStatus>(60);
  int ticksA = 0, ticksB = 0;
  a->OnTimerExpired = [&](TObject*) { ++ticksA; };
  b->OnTimerExpired = [&](TObject*) { ++ticksB; };
  EXPECT_EQ(a->Interval(), 500);
  a->SetInterval(40);
  EXPECT_EQ(b->Interval(), 40);
  form->Show();
  // Both are told on the one interval; waited for (a loaded machine runs
  // the timer late), within a bound that still shows a stopped timer.
  for (int waited = 0; waited < 5000 && (ticksA < 3 || ticksB < 3); waited += 20) guitest::RunFor(20);
  EXPECT_GE(ticksA, 3);
  EXPECT_GE(ticksB, 3);
  b->SetVisible(false);
  int before = ticksB;
  guitest::RunFor(150);
  EXPECT_EQ(ticksB, before);  // hidden panes are not told
  b->SetActive(false);
  EXPECT_FALSE(a->Active());
  delete a;
  delete b;
  EXPECT_FALSE(PollingListExists());
  auto* c = Pane<TUiPollingStatus>(60);
  EXPECT_EQ(c->Interval(), 500);
  EXPECT_TRUE(c->Active());
}

TEST_F(UiStatusPaneTest, KeyPaneShowsToggledKeys) {
  auto* caps = Pane<TUiKeyStatus>(45);
  EXPECT_EQ(caps->Width(), 45);
  EXPECT_EQ(caps->Alignment(), taCenter);
  auto* ins = Pane<TUiKeyStatus>(80);
  ins->SetKey(tkInsert);
  ins->SetInsertState(isOverwrite);
  caps->SetInterval(30);
  form->Show();
  guitest::RunUntilIdle();
  bool capsWasOn = (GetKeyState(VK_CAPITAL) & 1) != 0;
  guitest::RunFor(100);
  EXPECT_EQ(caps->KeyOn(), capsWasOn);
  EXPECT_EQ(ins->InsertState(), isOverwrite);  // not flipped by the ticks
  guitest::RunFor(100);
  EXPECT_EQ(ins->InsertState(), isOverwrite);
  // The Insert key toggles the mode shown.
  guitest::Key(form->Handle(), VK_INSERT);
  EXPECT_TRUE(guitest::RunUntil([&] { return ins->InsertState() == isInsert; }));
  // A lock key shows its string while on and nothing while off; pressing
  // it toggles it.
  auto ink = [&] { return Shot().CountNot(Rect(caps->Left() + 2, 3, caps->Left() + 43, 17), Ref(clBtnFace)); };
  for (bool on : {true, false}) {
    guitest::SetKeyToggled(VK_CAPITAL, on);
    guitest::RunUntil([&] { return caps->KeyOn() == on; });
    guitest::RunFor(30);
    EXPECT_EQ(caps->KeyOn(), on);
    EXPECT_EQ(ink() > 0, on);
  }
  guitest::Key(form->Handle(), VK_CAPITAL);
  guitest::RunUntil([&] { return caps->KeyOn(); });
  guitest::RunFor(30);
  EXPECT_TRUE(caps->KeyOn());
  EXPECT_GT(ink(), 0);
  guitest::SetKeyToggled(VK_CAPITAL, false);
  guitest::Key(form->Handle(), VK_INSERT);
  EXPECT_TRUE(guitest::RunUntil([&] { return ins->InsertState() == isOverwrite; }));
  caps->KeyStrings()->SetCapsLock("ВЕРХ");
  EXPECT_EQ(caps->KeyStrings()->CapsLock(), "ВЕРХ");
}

}  // namespace
