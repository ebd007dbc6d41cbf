// Themed lists and their scroll bar: sizes by row count, keys, clicks, the
// wheel and dragging in a real popup, the scroll bar's parts and formulas,
// its repeat and the automatic scroll run by the loop's timers, and the
// pixels of hovered rows and the bar.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinLists.h"
#include "themes/SkinThemes.h"
#include "themes/SkinUtils.h"
#include "tests/themes/SkinTestBar.h"
#include "toolbars/BarToolbar.h"

namespace {

class SkinListsTest : public SkinTestBar {
protected:
  void SetUp() override {
    Start("Stripes");
    menu = new TSkinSubmenuItem(form);
    menu->SetCaption(u"Menu");
    menu->SetAlwaysSelectFirst(true);  // the list takes the keys
    bar->Items()->Add(menu);
    list = new TSkinStringList(form);
    menu->Add(list);
    Show();
  }
  void Fill(int n) {
    list->Lines()->BeginUpdate();
    list->Lines()->Clear();
    for (int i = 0; i < n; ++i) list->Lines()->Add(AnsiToWide("Line " + std::to_string(i)));
    list->Lines()->EndUpdate();
  }
  // Opens the menu with the list, runs the step inside the menu loop with
  // the list's viewer and the popup window, then closes the menu.
  void InPopup(const std::function<void(TSkinCustomListViewer*, HWND)>& step, bool close = true) {
    guitest::RunUntilIdle();
    const TRect r = bar->View()->Find(menu)->BoundsRect;
    guitest::Click(bar->Handle(), r.Left + 3, r.Top + 3);
    guitest::Then([=, this] {
      TBarView* popup = bar->View()->OpenViewerView;
      ASSERT_NE(popup, nullptr);
      auto* v = dynamic_cast<TSkinCustomListViewer*>(popup->Find(list));
      ASSERT_NE(v, nullptr);
      step(v, popup->Window()->Handle());
      if (!close) return;
      guitest::Then([this] {
        if (TBarView* p = bar->View()->OpenViewerView) guitest::Key(p->Window()->Handle(), VK_ESCAPE);
        guitest::Key(bar->Handle(), VK_ESCAPE);
      });
    });
    guitest::RunUntilIdle();
  }
  int RowHeight() {
    TBitmap b;
    b.Canvas()->Font()->Assign(bar->View()->GetFont());
    TSize q{};
    GetTextExtentPoint32(b.Canvas()->Handle(), "Q", 1, &q);
    return q.cy + 2;
  }
  TSkinSubmenuItem* menu = nullptr;
  TSkinStringList* list = nullptr;
};

TEST_F(SkinListsTest, RowsAndWidthByCount) {
  struct Case {
    int lines;
    int rows;
    bool scrollBar;
  };
  const int h = RowHeight();
  TBitmap b;
  b.Canvas()->Font()->Assign(bar->View()->GetFont());
  const int widest = SkinUtils::GetTextWidthW(b.Canvas()->Handle(), u"Line 10") + 4 + 8;
  for (const Case c : {Case{3, 3, false}, Case{20, 8, true}, Case{0, 1, false}, Case{8, 8, false}}) {
    Fill(c.lines);
    TSize size{};
    bool hasBar = false;
    InPopup([&](TSkinCustomListViewer* v, HWND) {
      size = TSize{v->BoundsRect.Width(), v->BoundsRect.Height()};
      hasBar = v->ScrollBar() != nullptr;
    });
    EXPECT_EQ(size.cy, c.rows * h) << c.lines;
    EXPECT_EQ(hasBar, c.scrollBar) << c.lines;
    if (c.lines == 20) {
      EXPECT_EQ(size.cx, widest + GetSystemMetrics(SM_CXVSCROLL));
    }
    if (c.lines == 0) {
      EXPECT_EQ(size.cx, 32);  // MinWidth
    }
  }
  // A row height measured as 0 is taken as 1 (the hit test divides by it).
  Fill(5);
  list->OnMeasureHeight = [](TObject*, TCanvas*, int& height) { height = 0; };
  InPopup([&](TSkinCustomListViewer* v, HWND) {
    EXPECT_EQ(v->ItemHeight(), 1);
    EXPECT_EQ(v->ItemAt(3, 2), 2);
    EXPECT_EQ(v->ItemAt(3, 5), -1);
  });
}

TEST_F(SkinListsTest, KeysMoveTheSelection) {
  Fill(20);
  struct Case {
    int start;
    Word key;
    int expected;
    int top;  // the first row shown
  };
  const Case cases[] = {
      {0, VK_END, 19, 12},  {19, VK_HOME, 0, 0},     {0, VK_NEXT, 8, 1},  {8, VK_PRIOR, 0, 0},
      {5, VK_DOWN, 6, 0},   {0, VK_UP, 0, 0},        {19, VK_DOWN, 19, 12}, {15, VK_NEXT, 19, 12},
  };
  for (const Case& c : cases) {
    list->SetItemIndex(c.start);
    int index = -2, top = -2;
    InPopup([&](TSkinCustomListViewer* v, HWND popup) {
      guitest::Key(popup, c.key);
      guitest::Then([&, v] {
        index = list->ItemIndex();
        top = v->TopIndex();
      });
    });
    EXPECT_EQ(index, c.expected) << c.start << " key " << c.key;
    EXPECT_EQ(top, c.top) << c.start << " key " << c.key;
  }
  // Keys on an empty list store nothing.
  Fill(0);
  list->SetItemIndex(-1);
  InPopup([&](TSkinCustomListViewer*, HWND popup) {
    guitest::Key(popup, VK_END);
    guitest::Key(popup, VK_DOWN);
  });
  EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(SkinListsTest, ClickChoosesARowAndClosesTheMenu) {
  Fill(5);
  int clicks = 0;
  struct Counter {
    int* n;
    void Run(TObject*) { ++*n; }
  } counter{&clicks};
  list->OnClick = MakeMethod<&Counter::Run>(&counter);
  int changes = 0;
  list->OnChange = [&](TObject*) { ++changes; };
  InPopup(
      [&](TSkinCustomListViewer* v, HWND popup) {
        const TRect b = v->BoundsRect;
        const int y = b.Top + 2 * v->ItemHeight() + v->ItemHeight() / 2;
        guitest::MouseMove(popup, b.Left + 5, y);
        guitest::Click(popup, b.Left + 5, y);
      },
      false);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(bar->View()->OpenViewerWindow, nullptr);
}

TEST_F(SkinListsTest, WheelScrollsByWholeTurns) {
  Fill(20);
  list->SetItemIndex(19);  // opens scrolled to the end: rows 12 to 19
  std::vector<int> tops;
  // The list's first row shown while the popup is open (-1 once it is gone).
  auto top = [this] {
    TBarView* popup = bar->View()->OpenViewerView;
    auto* v = popup ? dynamic_cast<TSkinCustomListViewer*>(popup->Find(list)) : nullptr;
    return v ? v->TopIndex() : -1;
  };
  InPopup([&](TSkinCustomListViewer* v, HWND popup) {
    const TRect b = v->BoundsRect;
    const TPoint p{b.Left + 5, b.Top + 5};
    guitest::MouseMove(popup, p.X, p.Y);
    guitest::Then([&, popup, p] {
      tops.push_back(top());
      guitest::Wheel(popup, p.X, p.Y, 240);
      guitest::Then([&] { tops.push_back(top()); });
    });
  });
  EXPECT_EQ(tops, (std::vector<int>{12, 10}));
  // Part turns add up (+60 twice is one row); a long turn down stops at
  // the end.
  InPopup([&](TSkinCustomListViewer* v, HWND) {
    for (int delta : {60, 60, -120, -120 * 30}) {
      v->MouseWheel(delta, 5, 5);
      tops.push_back(v->TopIndex());
    }
  });
  EXPECT_EQ(tops, (std::vector<int>{12, 10, 12, 11, 12, 12}));
}

TEST_F(SkinListsTest, HoverRedrawsTwoRowsInTheirColours) {
  Fill(6);
  list->SetItemIndex(1);
  std::set<int> cleared;
  list->OnClearItem = [&](TObject*, TCanvas*, const TRect&, int index, int, bool&) { cleared.insert(index); };
  COLORREF hotRow = 0, oldRow = 0, otherRow = 0;
  InPopup([&](TSkinCustomListViewer* v, HWND popup) {
    const TRect b = v->BoundsRect;
    const int h = v->ItemHeight();
    guitest::RunUntilIdle();
    cleared.clear();
    guitest::MouseMove(popup, b.Left + 30, b.Top + 4 * h + h / 2);
    guitest::Then([&, popup, b, h] {
      const guitest::Pixels px = guitest::ClientPixels(popup);
      hotRow = px.At(b.Right - 3, b.Top + 4 * h + h / 2);
      oldRow = px.At(b.Right - 3, b.Top + 1 * h + h / 2);
      otherRow = px.At(b.Right - 3, b.Top + 2 * h + h / 2);
    });
  });
  EXPECT_EQ(cleared, (std::set<int>{1, 4}));
  EXPECT_EQ(hotRow, static_cast<COLORREF>(ColorToRGB(clHighlight)));
  EXPECT_EQ(oldRow, static_cast<COLORREF>(ColorToRGB(clWindow)));
  EXPECT_EQ(otherRow, static_cast<COLORREF>(ColorToRGB(clWindow)));
}

TEST_F(SkinListsTest, IndexBeyondTheCountSelectsAndPaintsNothingPast) {
  Fill(3);
  list->SetItemIndex(50);
  EXPECT_EQ(list->ItemIndex(), 50);
  int highest = -1;
  list->OnDrawItem = [&](TObject*, TCanvas*, const TRect&, int index, int, bool&) {
    highest = std::max(highest, index);
  };
  int hover = 0;
  InPopup([&](TSkinCustomListViewer* v, HWND) { hover = v->HoverIndex(); });
  EXPECT_EQ(hover, -1);
  EXPECT_EQ(highest, 2);
  list->SetItemIndex(-7);
  EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(SkinListsTest, DraggingPastTheEdgeScrollsByDistance) {
  Fill(40);
  struct Case {
    int below;  // pixels below the rows
    int step;
    int interval;
  };
  for (const Case c : {Case{5, 1, 150}, Case{20, 1, 100}, Case{40, 2, 100}, Case{70, 4, 100}}) {
    list->SetItemIndex(0);
    int step = 0, interval = 0, topAfter = 0;
    bool stopped = false;
    InPopup([&](TSkinCustomListViewer* v, HWND popup) {
      const TRect b = v->BoundsRect;
      const int x = b.Left + 10;
      const int bottom = b.Top + v->VisibleCount() * v->ItemHeight();
      guitest::MouseDown(popup, x, b.Top + 3);
      guitest::MouseMove(popup, x, bottom - 2, guitest::None, true);
      guitest::MouseMove(popup, x, bottom + c.below - 1, guitest::None, true);
      guitest::Then([&, v, popup, x, b] {
        step = v->ScrollBar()->AutoScrollStep();
        interval = v->ScrollBar()->AutoScrollInterval();
        guitest::RunFor(450);
        topAfter = v->TopIndex();
        guitest::MouseUp(popup, x, b.Top + 3);
        guitest::Then([&, v] { stopped = !v->ScrollBar()->AutoScrolling(); });
      });
    });
    EXPECT_EQ(step, c.step) << c.below;
    EXPECT_EQ(interval, c.interval) << c.below;
    // One step at once, more from the timer.
    EXPECT_GT(topAfter, c.step) << c.below;
    EXPECT_TRUE(stopped) << c.below;
  }
}

// ---------------------------------------------------------------------------
// The scroll bar alone

TEST(SkinScrollBarTest, PartsFollowTheFormulas) {
  struct Case {
    int height, range, page, position;
    int button, thumbTop, thumbLength;  // thumbLength 0: none
  };
  const Case cases[] = {
      {100, 20, 8, 0, 16, 16, 27},    // track 68: 68 x 8 / 20 = 27.2
      {100, 20, 8, 12, 16, 57, 27},   // offset round(12 x 68 / 20) = 41
      {100, 1000, 8, 992, 16, 76, 8}, // at least 8: round(992 x 60 / 992) = 60
      {100, 1000, 8, 496, 16, 46, 8}, // round(496 x 60 / 992) = 30
      {44, 20, 8, 0, 16, 16, 0},      // track 12: too short for a thumb
      {20, 20, 8, 0, 9, 0, 0},        // length - 2 <= 32: buttons of 9
      {100, 8, 8, 0, 16, 0, 0},       // range = page: nothing to scroll
      {100, 0, 0, 0, 16, 0, 0},
  };
  for (const Case& c : cases) {
    TSkinScrollBar sb;
    sb.SetBounds(TRect{0, 0, 16, c.height});
    sb.SetRange(c.range);
    sb.SetPageSize(c.page);
    sb.SetPosition(c.position);
    EXPECT_EQ(sb.PartRect(TSkinScrollBar::sbpLineBack).Height(), c.button) << c.height << " " << c.range;
    EXPECT_EQ(sb.PartRect(TSkinScrollBar::sbpLineForward).Bottom, c.height);
    const TRect thumb = sb.PartRect(TSkinScrollBar::sbpThumb);
    EXPECT_EQ(thumb.Height(), c.thumbLength) << c.height << " " << c.range << " " << c.position;
    if (c.thumbLength) {
      EXPECT_EQ(thumb.Top, c.thumbTop) << c.height << " " << c.range << " " << c.position;
      // The page areas fill the track before and after the thumb.
      const TRect back = sb.PartRect(TSkinScrollBar::sbpPageBack);
      const TRect forward = sb.PartRect(TSkinScrollBar::sbpPageForward);
      EXPECT_EQ(IsRectEmpty(back) ? c.button : back.Bottom, thumb.Top);
      EXPECT_EQ(IsRectEmpty(forward) ? c.height - c.button : forward.Top, thumb.Bottom);
    }
  }
}

TEST(SkinScrollBarTest, ClicksDragsAndPositionLimits) {
  TSkinScrollBar sb;
  sb.SetBounds(TRect{0, 0, 16, 100});
  sb.SetRange(20);
  sb.SetPageSize(8);
  int changes = 0;
  sb.OnChange = [&](TSkinScrollBar*) { ++changes; };
  sb.SetPosition(50);
  EXPECT_EQ(sb.Position(), 12);
  sb.SetPosition(-3);
  EXPECT_EQ(sb.Position(), 0);
  EXPECT_EQ(changes, 2);
  struct Case {
    int start, y, expected;
  };
  // Line buttons by one, page areas by a page.
  for (const Case c : {Case{5, 3, 4}, Case{5, 97, 6}, Case{0, 60, 8}, Case{12, 20, 4}}) {
    sb.SetPosition(c.start);
    sb.MouseDown(5, c.y);
    sb.MouseUp(5, c.y);
    EXPECT_EQ(sb.Position(), c.expected) << c.start << " at " << c.y;
  }
  // The thumb: position at press + round(d x range / track).
  sb.SetPosition(0);
  const TRect thumb = sb.PartRect(TSkinScrollBar::sbpThumb);
  sb.MouseDown(5, thumb.Top + 2);
  EXPECT_EQ(sb.PressedPart(), TSkinScrollBar::sbpThumb);
  sb.MouseMove(5, thumb.Top + 2 + 17);  // 17 x 20 / 68 = 5
  EXPECT_EQ(sb.Position(), 5);
  sb.MouseMove(5, thumb.Top + 2 + 500);
  EXPECT_EQ(sb.Position(), 12);
  sb.MouseUp(5, 0);
  // With the least thumb: round(d x (range - page) / (track - 8)).
  sb.SetRange(1000);
  sb.SetPosition(0);
  const TRect small = sb.PartRect(TSkinScrollBar::sbpThumb);
  sb.MouseDown(5, small.Top + 1);
  sb.MouseMove(5, small.Top + 1 + 6);  // 6 x 992 / 60 = 99.2
  EXPECT_EQ(sb.Position(), 99);
  sb.MouseUp(5, 0);
}

TEST(SkinScrollBarTest, HeldButtonsRepeatAfterAPause) {
  Application->Initialize();
  TSkinScrollBar sb;
  sb.SetBounds(TRect{0, 0, 16, 100});
  sb.SetRange(200);
  sb.SetPageSize(8);
  sb.MouseDown(5, 97);  // the line-forward button
  EXPECT_EQ(sb.Position(), 1);
  guitest::RunFor(300);
  EXPECT_EQ(sb.Position(), 1);  // nothing before 500 ms
  guitest::RunFor(600);
  const int held = sb.Position();
  EXPECT_GE(held, 3);  // then every 100 ms
  sb.MouseUp(5, 97);
  guitest::RunFor(250);
  EXPECT_EQ(sb.Position(), held);

  // A page area repeats only while the mouse stays over it.
  sb.SetPosition(100);
  const TRect page = sb.PartRect(TSkinScrollBar::sbpPageForward);
  sb.MouseDown(5, page.Bottom - 1);
  EXPECT_EQ(sb.Position(), 108);
  sb.MouseMove(5, 3);
  guitest::RunFor(800);
  EXPECT_EQ(sb.Position(), 108);
  sb.MouseUp(5, 3);

  // Automatic scrolling: a step at once, then one per interval.
  sb.SetPosition(0);
  sb.StartAutoScroll(2, 100);
  EXPECT_EQ(sb.Position(), 2);
  // Asked again while running (each mouse move asks): no step but the timer's.
  sb.StartAutoScroll(2, 100);
  sb.StartAutoScroll(2, 150);
  sb.StartAutoScroll(2, 100);
  EXPECT_EQ(sb.Position(), 2);
  guitest::RunFor(450);
  sb.StopAutoScroll();
  const int scrolled = sb.Position();
  EXPECT_GE(scrolled, 6);
  guitest::RunFor(250);
  EXPECT_EQ(sb.Position(), scrolled);
}

TEST(SkinScrollBarTest, ClassicPainting) {
  Application->Initialize();
  TBitmap b;
  b.SetSize(16, 100);
  HDC dc = b.Canvas()->Handle();
  SkinUtils::FillRectEx(dc, TRect{0, 0, 16, 100}, clLime);
  TSkinScrollBar sb;
  sb.SetBounds(TRect{0, 0, 16, 100});
  sb.SetRange(20);
  sb.SetPageSize(8);
  sb.SetPosition(6);
  sb.Paint(dc);
  const TRect thumb = sb.PartRect(TSkinScrollBar::sbpThumb);
  // The thumb: a raised edge round the button face.
  EXPECT_EQ(GetPixel(dc, 8, (thumb.Top + thumb.Bottom) / 2), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  EXPECT_EQ(GetPixel(dc, 1, thumb.Top + 3), static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));  // inner light edge
  EXPECT_EQ(GetPixel(dc, 15, thumb.Top + 3), static_cast<COLORREF>(ColorToRGB(cl3DDkShadow)));
  // The page areas: a dither of the highlight and the scroll-bar colours.
  const TRect page = sb.PartRect(TSkinScrollBar::sbpPageBack);
  std::set<COLORREF> seen;
  for (int x = 0; x < 16; ++x) seen.insert(GetPixel(dc, x, page.Top + 2));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.count(static_cast<COLORREF>(ColorToRGB(clBtnHighlight))), 1u);
  // Nothing outside its bounds, nothing lime inside.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_NE(GetPixel(dc, x, y), static_cast<COLORREF>(ColorToRGB(clLime))) << x << "," << y;
  // A pressed page area: solid dark shadow.
  sb.SetPosition(12);
  sb.MouseDown(5, 20);
  sb.Paint(dc);
  const TRect pressed = sb.PartRect(TSkinScrollBar::sbpPageBack);
  EXPECT_EQ(GetPixel(dc, 7, pressed.Top + 1), static_cast<COLORREF>(ColorToRGB(cl3DDkShadow)));
  sb.MouseUp(5, 20);
}

}  // namespace
