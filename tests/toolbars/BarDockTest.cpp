// The dock: rows, positions, wrapping and shrinking of docked windows (over
// stub windows of fixed sizes), the dock's thickness, bound lines, a shared
// background, membership and its notices, and the bad settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WindowPrint.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarToolbar.h"

namespace {

// A dockable window whose contents have a fixed size. A wrapping one
// doubles its thickness when shrunk.
class StubBar : public TBarCustomDockableWindow {
public:
  StubBar(TComponent* Owner, TPoint Base, TBarShrinkMode Mode = bsmNone, int MinLen = 0)
      : TBarCustomDockableWindow(Owner), base(Base), mode(Mode), minLen(MinLen) {}
  TPoint ArrangeControls(TBarDockType) override {
    ++arranges;
    if (mode == bsmWrap && CurrentSize() != 0) return TPoint{CurrentSize() - 4, base.Y * 2};
    return base;
  }
  void GetBaseSize(TPoint& Size) override { Size = base; }
  void GetMinShrinkSize(int& MinSize) override { MinSize = minLen; }
  TBarShrinkMode GetShrinkMode() override { return mode; }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_DIALOGKEY && answerKeys) {
      Message.Result = 7;
      return;
    }
    TBarCustomDockableWindow::Dispatch(Message);
  }

  TPoint base;
  TBarShrinkMode mode;
  int minLen;
  int arranges = 0;
  bool answerKeys = false;
};

COLORREF Sys(int index) { return static_cast<COLORREF>(GetSysColor(index)); }

constexpr int kLimit = 400;  // the dock's length
constexpr int kThick = 24;   // a row: contents 20 across plus the 4-pixel frame

class BarDockTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 600, 400);
    form->SetClientWidth(kLimit);
    form->SetClientHeight(300);
    dock = new TBarDock(form);
    dock->SetParent(form);
    dock->SetAllowDrag(false);  // no drag handle: the frame is 4 by 4
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override { delete form; }

  // A window of full length `len` (frame included) docked at row and pos.
  StubBar* Add(int len, int row, int pos, TBarShrinkMode mode = bsmNone, int minLen = 0, TBarDock* to = nullptr) {
    auto* bar = new StubBar(form, TPoint{len - 4, kThick - 4}, mode, minLen);
    bar->SetDockRow(row);
    bar->SetDockPos(pos);
    bar->SetParent(to ? to : dock);
    return bar;
  }

  TForm* form = nullptr;
  TBarDock* dock = nullptr;
};

// A dock in the designer.
class DesignedDock : public TBarDock {
public:
  explicit DesignedDock(TComponent* Owner) : TBarDock(Owner) { IncludeState(TComponentStateE::csDesigning); }
};

struct BarSpec {
  int len, row, pos;
  TBarShrinkMode mode = bsmNone;
  int minLen = 0;
  bool fullSize = false, stretch = false, dragged = false;
};
struct Place {
  int row, pos, len;
  bool operator==(const Place&) const = default;
};
struct ArrangeCase {
  const char* name;
  bool oneRow;
  std::vector<BarSpec> bars;
  std::vector<Place> expected;
};

TEST_F(BarDockTest, ArrangesRowsPositionsAndLengths) {
  ASSERT_EQ(dock->ClientWidth(), kLimit);
  const ArrangeCase cases[] = {
      {"rows 0, 3, 7 become 0, 1, 2", false,
       {{100, 0, -1}, {100, 3, -1}, {100, 7, -1}},
       {{0, 0, 100}, {1, 0, 100}, {2, 0, 100}}},
      {"a FullSize window gets its row alone and the dock's length", false,
       {{100, 0, -1, bsmNone, 0, true}, {100, 0, 100}},
       {{0, 0, kLimit}, {1, 100, 100}}},
      {"windows keep their positions with gaps between them", false,
       {{100, 0, 50}, {100, 0, 250}},
       {{0, 50, 100}, {0, 250, 100}}},
      {"the window that no longer fits wraps to a new row", false,
       {{150, 0, -1}, {150, 0, -1}, {150, 0, -1}},
       {{0, 0, 150}, {0, 150, 150}, {1, 0, 150}}},
      {"one row: chevron windows give up their overlaps, gaps vanish", true,
       {{200, 0, -1, bsmChevron, 50}, {150, 0, 10}, {200, 2, 300, bsmChevron, 50}},
       {{0, 0, 50}, {0, 50, 150}, {0, 200, 200}}},
      {"one row: then shrinkable windows from the end", true,
       {{300, 0, -1}, {200, 0, -1, bsmChevron, 40}},
       {{0, 0, 300}, {0, 300, 100}}},
      {"a wrapping window shrinks only alone in its row", true,
       {{300, 0, -1}, {200, 0, -1, bsmWrap, 40}},
       {{0, 0, 300}, {0, 300, 200}}},
      {"a Stretch window last in its row reaches the far edge", false,
       {{100, 0, -1}, {100, 0, -1, bsmNone, 0, false, true}},
       {{0, 0, 100}, {0, 100, kLimit - 100}}},
      {"a Stretch window takes the next window's gap", false,
       {{100, 0, -1, bsmNone, 0, false, true}, {100, 0, 250}},
       {{0, 0, 250}, {0, 250, 100}}},
      {"without a drag a window behind the one before it moves on", false,
       {{100, 0, 0}, {100, 0, 150}, {50, 0, 220}, {50, 0, 300}},
       {{0, 0, 100}, {0, 150, 100}, {0, 250, 50}, {0, 300, 50}}},
      {"the dragged window reaches its place, the gap moves behind it", false,
       {{100, 0, 0}, {100, 0, 150}, {50, 0, 220, bsmNone, 0, false, false, true}, {50, 0, 300}},
       {{0, 0, 100}, {0, 120, 100}, {0, 220, 50}, {0, 300, 50}}},
      {"bad rows and positions, a window longer than the dock", false,
       {{100, -5, -1000}, {100, 1000000000, INT_MAX}, {600, 5, -1}},
       {{0, 0, 100}, {2, kLimit - 100, 100}, {1, 0, 600}}},
      {"equal rows and positions keep their order", false,
       {{100, 0, 10}, {100, 0, 10}, {100, 0, 10}},
       {{0, 10, 100}, {0, 110, 100}, {0, 210, 100}}},
  };
  for (const ArrangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    dock->SetLimitToOneRow(c.oneRow);
    dock->BeginUpdate();
    std::vector<StubBar*> bars;
    for (const BarSpec& s : c.bars) {
      StubBar* b = Add(s.len, s.row, s.pos, s.mode, s.minLen);
      b->SetFullSize(s.fullSize);
      b->SetStretch(s.stretch);
      b->SetDragFlags(s.dragged, false, false);
      bars.push_back(b);
    }
    dock->EndUpdate();
    // Twice: a second arrange changes nothing.
    for (int round = 0; round < 2; ++round) {
      int rows = 0;
      for (std::size_t i = 0; i < bars.size(); ++i) {
        StubBar* b = bars[i];
        const int across = b->mode == bsmWrap && b->CurrentSize() != 0 ? 2 * (kThick - 4) + 4 : kThick;
        EXPECT_EQ((Place{b->EffectiveDockRow(), b->EffectiveDockPos(), b->Width()}), c.expected[i]) << i;
        EXPECT_EQ(b->Left(), b->EffectiveDockPos()) << i;
        EXPECT_EQ(b->Height(), across) << i;
        EXPECT_EQ(b->CurrentSize(), b->Width() < c.bars[i].len ? b->Width() : 0) << i;
        rows = std::max(rows, b->EffectiveDockRow() + 1);
      }
      if (c.bars.back().mode != bsmWrap) {
        EXPECT_EQ(dock->Height(), rows * kThick);
        for (StubBar* b : bars) EXPECT_EQ(b->Top(), b->EffectiveDockRow() * kThick);
      }
      dock->ArrangeToolbars();
    }
    for (StubBar* b : bars) delete b;
    EXPECT_EQ(dock->ToolbarCount(), 0);
  }
}

// A FullSize toolbar has a dock row to itself and the dock's whole length,
// whichever row it asks for and also on a dock that keeps one row; across
// it is as thick as its own items, not as the thicker toolbar whose row it
// asked for (no other window ever shares its row, so none lends it a
// thickness).
TEST_F(BarDockTest, AFullSizeToolbarHasARowToItselfAndTheDocksLength) {
  auto* tall = new TBarToolbar(form);
  auto* block = new TPanel(form);
  block->SetParent(tall);
  block->SetBounds(0, 0, 30, 40);
  tall->SetParent(dock);
  auto* full = new TBarToolbar(form);
  for (const char16_t* caption : {u"One", u"Two"}) {
    auto* item = new TBarCustomItem(form);
    item->SetCaption(caption);
    full->Items()->Add(item);
  }
  full->SetParent(dock);
  guitest::RunUntilIdle();
  ASSERT_GE(tall->BaseSize().Y, 40);
  for (bool oneRow : {false, true}) {
    SCOPED_TRACE(oneRow ? "one row" : "rows");
    dock->SetLimitToOneRow(oneRow);
    full->SetFullSize(false);
    full->SetDockRow(tall->DockRow());
    full->SetDockPos(0);
    full->SetFullSize(true);
    guitest::RunUntilIdle();
    EXPECT_NE(full->EffectiveDockRow(), tall->EffectiveDockRow());
    EXPECT_EQ(full->Left(), 0);
    EXPECT_EQ(full->Width(), dock->ClientWidth());
    EXPECT_EQ(full->Height(), full->BaseSize().Y + 4);
    EXPECT_LT(full->Height(), tall->Height());
    EXPECT_EQ(dock->Height(), full->Height() + tall->Height());
  }
}

TEST_F(BarDockTest, ShrinkingRearrangesTheContentsOnlyWhenTheLengthChanges) {
  // Alone in its row, a wrapping window longer than the dock shrinks to it
  // and takes the thickness its wrapped contents need.
  StubBar* b = Add(500, 0, -1, bsmWrap, 40);
  EXPECT_EQ(b->CurrentSize(), kLimit);
  EXPECT_EQ(b->Width(), kLimit);
  EXPECT_EQ(b->Height(), 2 * (kThick - 4) + 4);
  EXPECT_EQ(dock->Height(), b->Height());
  const int arranges = b->arranges;
  dock->ArrangeToolbars();
  EXPECT_EQ(b->arranges, arranges);
  // Room again: full length, the contents laid out once more.
  b->base.X = 296;
  dock->ArrangeToolbars();
  EXPECT_EQ(b->CurrentSize(), 0);
  EXPECT_EQ(b->Width(), 300);
  EXPECT_EQ(b->Height(), kThick);
  EXPECT_GT(b->arranges, arranges);
}

TEST_F(BarDockTest, CommittingWritesTheEffectivePlacesBack) {
  StubBar* a = Add(100, 4, 70);
  StubBar* b = Add(100, 9, 5000);
  dock->SetCommitPositions(true);
  dock->ArrangeToolbars();
  EXPECT_EQ((std::vector<int>{a->DockRow(), a->DockPos(), b->DockRow(), b->DockPos()}),
            (std::vector<int>{0, 70, 1, kLimit - 100}));
  // Only once: a later arrange leaves them.
  b->SetDockPos(10);
  EXPECT_EQ(b->DockPos(), 10);
}

TEST_F(BarDockTest, AnEmptyDockIsThinAndADockKeepsItsAlignedEdge) {
  EXPECT_EQ(dock->Height(), 0);
  dock->SetFixAlign(true);
  EXPECT_EQ(dock->Height(), 1);
  auto* designed = new DesignedDock(form);
  designed->SetParent(form);
  designed->ArrangeToolbars();
  EXPECT_EQ(designed->Height(), 9);
  delete designed;

  auto* bottom = new TBarDock(form);
  bottom->SetPosition(dpBottom);
  bottom->SetParent(form);
  Add(100, 0, -1, bsmNone, 0, bottom);
  Add(100, 1, -1, bsmNone, 0, bottom);
  guitest::RunUntilIdle();
  EXPECT_EQ(bottom->Height(), 2 * kThick);
  EXPECT_EQ(bottom->Top() + bottom->Height(), form->ClientHeight());

  auto* left = new TBarDock(form);
  left->SetPosition(dpLeft);
  left->SetParent(form);
  StubBar* v = Add(100, 0, -1, bsmNone, 0, left);
  guitest::RunUntilIdle();
  // Across a vertical dock the contents' width counts; the length runs down.
  EXPECT_EQ(left->Width(), v->base.X + 4);
  EXPECT_EQ(v->Width(), v->base.X + 4);
  EXPECT_EQ(v->Height(), v->base.Y + 4 + 6);  // the drag handle runs across the top
}

TEST_F(BarDockTest, ResizeHandlersOfTheDockAndItsWindowsRunAndDraggingIsLaidOutAtOnce) {
  // Handlers set on the dock and on a window hear their size changes.
  std::vector<TObject*> resized;
  dock->OnResize = [&](TObject* Sender) { resized.push_back(Sender); };
  StubBar* a = Add(100, 0, 0);
  a->OnResize = [&](TObject* Sender) { resized.push_back(Sender); };
  guitest::RunUntilIdle();
  ASSERT_EQ(dock->Height(), kThick);
  EXPECT_NE(std::find(resized.begin(), resized.end(), dock), resized.end());
  resized.clear();
  a->base.X += 30;
  dock->ArrangeToolbars();
  EXPECT_EQ(a->Width(), 130);
  EXPECT_NE(std::find(resized.begin(), resized.end(), a), resized.end());

  // Allowing drags gives the docked windows their handles (6 pixels of
  // the single style) at once, and taking it back takes them away.
  StubBar* b = Add(100, 0, 200);
  ASSERT_EQ(b->Width(), 100);
  dock->SetAllowDrag(true);
  EXPECT_EQ(a->Width(), 136);
  EXPECT_EQ(b->Width(), 106);
  TRect wr;
  GetWindowRect(b->Handle(), &wr);
  EXPECT_EQ(b->ClientOrigin().X - wr.Left, 2 + 6);
  dock->SetAllowDrag(false);
  EXPECT_EQ(b->Width(), 100);
  GetWindowRect(b->Handle(), &wr);
  EXPECT_EQ(b->ClientOrigin().X - wr.Left, 2);
}

TEST_F(BarDockTest, RowsByOffsetAndThickness) {
  Add(100, 0, -1);
  Add(100, 1, -1);
  bool fullSize = true;
  EXPECT_EQ(dock->RowThickness(1, fullSize), kThick);
  EXPECT_FALSE(fullSize);
  EXPECT_EQ(dock->RowThickness(5, fullSize), 0);
  EXPECT_EQ(dock->HighestRow(true), 1);
  const std::pair<int, int> offsets[] = {{0, 0}, {kThick - 1, 0}, {kThick, 1}, {2 * kThick, 2}, {1000, 2}};
  for (auto [offset, row] : offsets) EXPECT_EQ(dock->RowAtOffset(offset), row) << offset;
}

TEST_F(BarDockTest, MembershipAndItsNotices) {
  std::vector<std::pair<bool, TBarCustomDockableWindow*>> notices;
  dock->OnInsertRemoveBar = [&](TObject* Sender, bool Inserting, TBarCustomDockableWindow* Bar) {
    EXPECT_EQ(Sender, dock);
    notices.emplace_back(Inserting, Bar);
  };
  StubBar* a = Add(100, 0, -1);
  EXPECT_EQ(a->CurrentDock(), dock);
  EXPECT_EQ(a->LastDock(), dock);
  EXPECT_TRUE(a->Docked());
  a->Hide();
  EXPECT_EQ(dock->ToolbarCount(), 0);
  EXPECT_EQ(dock->Height(), 0);
  a->Show();
  EXPECT_EQ(dock->ToolbarCount(), 1);
  // Away from the dock, still its last dock: in its list, not shown on it.
  a->SetParent(form);
  EXPECT_FALSE(a->Docked());
  EXPECT_EQ(a->LastDock(), dock);
  EXPECT_EQ(dock->DockList().size(), 1u);
  EXPECT_EQ(dock->ToolbarCount(), 0);
  a->SetUseLastDock(false);
  EXPECT_TRUE(dock->DockList().empty());
  EXPECT_EQ(notices, (std::vector<std::pair<bool, TBarCustomDockableWindow*>>{
                         {true, a}, {false, a}, {true, a}, {false, a}}));
  // A dock that goes first is forgotten by the windows away from it; the
  // ones inside go with it.
  a->SetUseLastDock(true);
  a->SetLastDock(dock);
  EXPECT_EQ(dock->DockList().size(), 1u);
  Add(100, 0, -1);
  delete dock;
  dock = nullptr;
  EXPECT_EQ(a->LastDock(), nullptr);
}

TEST_F(BarDockTest, BadSettingsRaiseTheirTexts) {
  Add(100, 0, -1);
  try {
    dock->SetPosition(dpLeft);
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Cannot change Position of a TBarDock if it already contains controls");
  }
  EXPECT_EQ(dock->Position(), dpTop);
  auto* inner = new TBarDock(form);
  auto* bar = new StubBar(form, TPoint{10, 10});
  for (TWinControl* parent : std::vector<TWinControl*>{dock, bar}) {
    try {
      inner->SetParent(parent);
      FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
      EXPECT_STREQ(e.what(), "A TBarDock control cannot be placed inside a tool window or another TBarDock");
    }
    EXPECT_EQ(inner->Parent(), nullptr);
  }
}

TEST_F(BarDockTest, DialogKeysGoToFloatingMenuBarsFirst) {
  StubBar* bar = Add(100, 0, -1);
  bar->answerKeys = true;
  auto* floating = new TBarFloatingWindowParent(form);
  floating->SetParentForm(form);
  floating->Show();
  bar->SetParent(floating);  // still in the dock's list as its last dock
  ASSERT_TRUE(bar->Floating());
  EXPECT_EQ(dock->Perform(CM_DIALOGKEY, VK_F10, 0), 0);  // not a menu bar
  bar->ControlStyle().Include(csMenuEvents);
  EXPECT_EQ(dock->Perform(CM_DIALOGKEY, VK_F10, 0), 7);
  bar->Hide();
  EXPECT_EQ(dock->Perform(CM_DIALOGKEY, VK_F10, 0), 0);
}

// Bound lines: shadow at the top and left, highlight at the bottom and
// right, each a pixel of the dock's own thickness, none on an empty dock.
TEST_F(BarDockTest, BoundLinesAreDrawnInsideTheEdgesOfADockWithWindows) {
  dock->SetFixAlign(true);
  dock->SetBoundLines({blTop, blBottom});
  guitest::RunUntilIdle();
  EXPECT_EQ(dock->Height(), 1);
  EXPECT_NE(guitest::WindowPixels(dock->Handle()).At(200, 0), Sys(COLOR_BTNSHADOW));

  StubBar* bar = Add(100, 0, -1);
  guitest::RunUntilIdle();
  EXPECT_EQ(dock->Height(), kThick + 2);
  EXPECT_EQ(bar->Top(), 0);  // in the client area, below the top line
  EXPECT_EQ(dock->ClientHeight(), kThick);
  guitest::Pixels px = guitest::WindowPixels(dock->Handle());
  EXPECT_EQ(px.At(200, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(px.At(200, kThick + 1), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(px.At(200, 1), Sys(COLOR_BTNFACE));

  // WM_PRINT draws them too, at the context's origin.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, kLimit, kThick + 2);
  HBITMAP old = SelectObject(mem, bmp);
  dock->Perform(WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(GetPixel(mem, 200, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(mem, 200, kThick + 1), Sys(COLOR_BTNHIGHLIGHT));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// Stripes five pixels apart in the parent's coordinates.
class StripeBackground : public TBarBasicBackground {
public:
  using TBarBasicBackground::TBarBasicBackground;
  void Draw(HDC DC, const TRect& R) override {
    for (int y = R.Top; y < R.Bottom; ++y) {
      HBRUSH b = CreateSolidBrush(y % 5 == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
      TRect line = Rect(R.Left, y, R.Right, y + 1);
      FillRect(DC, &line, b);
      DeleteObject(b);
    }
  }
  void RegisterChanges(const TNotifyEvent& Proc, TObject*) override { handlers.push_back(Proc); }
  void UnregisterChanges(TObject*) override { ++unregistered; }
  bool UsedAsBackground() const override { return true; }
  std::vector<TNotifyEvent> handlers;
  int unregistered = 0;
};

TEST_F(BarDockTest, ABackgroundContinuesAcrossNeighbouringDocks) {
  auto* second = new TBarDock(form);
  second->SetParent(form);
  second->SetAllowDrag(false);
  auto* bg = new StripeBackground(form);
  dock->SetBackground(bg);
  second->SetBackground(bg);
  EXPECT_EQ(bg->handlers.size(), 2u);
  Add(100, 0, -1);
  Add(100, 0, -1, bsmNone, 0, second);
  guitest::RunUntilIdle();
  ASSERT_EQ(second->Top(), kThick);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  guitest::Pixels first = guitest::ClientPixels(dock->Handle());
  guitest::Pixels next = guitest::ClientPixels(second->Handle());
  for (int y = 0; y < kThick; ++y) {
    EXPECT_EQ(first.At(300, y), y % 5 == 0 ? red : blue) << y;
    EXPECT_EQ(next.At(300, y), (kThick + y) % 5 == 0 ? red : blue) << y;
  }
  second->SetBackground(nullptr);
  EXPECT_EQ(bg->unregistered, 1);
}

}  // namespace
