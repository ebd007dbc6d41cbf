// Tool and colour palettes: the default colours and their names, the grid
// at the popup indent's edge and stretched, real keys with their wraps,
// clicks choosing cells (or not), entering from above and below, per-cell
// hints with the cell as their area, swatch pixels, and colour sets freed
// or resized under their palettes.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinStripesTheme.h"
#include "themes/SkinThemes.h"
#include "themes/SkinToolPals.h"
#include "themes/SkinUtils.h"
#include "tests/themes/SkinTestBar.h"
#include "toolbars/BarToolbar.h"

namespace {

// Shared by the tests below and filled by whichever view paints buttons through the theme. A test
// that counts entries clears it right before its own Paint call, so earlier repaints of the bar
// don't add to the count.
std::vector<TSkinItemInfo> g_buttons;

// Records the item info of a painted button, then lets the stripes theme draw it, so the pixel
// checks still see real output.
class ButtonRecorder : public TSkinStripesTheme {
public:
  using TSkinStripesTheme::TSkinStripesTheme;
  void PaintButton(HDC DC, const TRect& R, const TSkinItemInfo& I) override {
    g_buttons.push_back(I);
    TSkinStripesTheme::PaintButton(DC, R, I);
  }
};

TEST(SkinColorSetTest, DefaultColoursAndTheirNames) {
  struct Case {
    TColor color;
    const char16_t* text;
  };
  // The red byte is the lowest in a TColor, while the text puts red first: 0x123456 has red 0x56,
  // green 0x34 and blue 0x12, giving "#563412". Colours with a name give the name instead.
  const Case cases[] = {
      {0x0000FF, u"Red"},    {0x123456, u"#563412"}, {clNone, u"None"},  {0xFFFFFF, u"White"},
      {0x800000, u"Dark blue"}, {0x000000, u"Black"}, {0xC0C0C1, u"#C1C0C0"},
  };
  for (const Case& c : cases) EXPECT_EQ(SkinColorToString(c.color), WideString(c.text)) << c.color;
  // A system colour is resolved first.
  EXPECT_EQ(SkinColorToString(clWindow), SkinColorToString(ColorToRGB(clWindow)));
  TSkinCustomColorSet* set = DefaultColorSet();
  EXPECT_EQ(set->ColCount(), 8);
  EXPECT_EQ(set->RowCount(), 5);
  TColor color;
  WideString name;
  set->GetColorInfo(7, 4, color, name);
  EXPECT_EQ(color, 0xFFFFFF);
  EXPECT_EQ(name, WideString(u"White"));
  set->GetColorInfo(3, 1, color, name);
  EXPECT_EQ(name, WideString(u"Green"));
  // Columns run from 0 to 7, so 8 is one past the end. Both variables still hold the answer for
  // "Green" here, so the checks also show that the call overwrites them with clNone and an empty
  // name.
  set->GetColorInfo(8, 0, color, name);
  EXPECT_EQ(color, clNone);
  EXPECT_TRUE(name.empty());
}

// Puts a colour palette in a submenu between two plain items, so that the keyboard can enter it
// from either side. The form owns the items, and TearDown of the base deletes the form.
class SkinToolPalsTest : public SkinTestBar {
protected:
  // Start has to come first because it makes the form and the toolbar used here; Show comes last,
  // once the items are in place.
  void SetUp() override {
    Start("ButtonRecorder", CreateSkinTheme<ButtonRecorder>);
    menu = new TSkinSubmenuItem(form);
    menu->SetCaption(u"Colours");
    bar->Items()->Add(menu);
    above = new TSkinItem(form);
    above->SetCaption(u"Above");
    menu->Add(above);
    colors = new TSkinColorPalette(form);
    menu->Add(colors);
    below = new TSkinItem(form);
    below->SetCaption(u"Below");
    menu->Add(below);
    Show();
  }
  // Opens the menu and runs the step in its loop with the palette's viewer.
  void InPopup(const std::function<void(TSkinToolViewer*, HWND)>& step, bool close = true) {
    const TRect r = bar->View()->Find(menu)->BoundsRect;
    guitest::Click(bar->Handle(), r.Left + 3, r.Top + 3);
    // The closure captures by value, so it keeps its own copies of step and close until it is run.
    guitest::Then([=, this] {
      TBarView* popup = bar->View()->OpenViewerView;
      ASSERT_NE(popup, nullptr);
      auto* v = dynamic_cast<TSkinToolViewer*>(popup->Find(colors));
      ASSERT_NE(v, nullptr);
      step(v, popup->Window()->Handle());
      // Steps that choose a cell pass false, since the choice itself is meant to close the menu
      // and an Escape would hide a failure to do so.
      if (!close) return;
      // Queued only after step has returned, behind whatever step queued directly. The popup and
      // the bar's modal state are looked up afresh and separately, because either may have ended
      // by then.
      guitest::Then([this] {
        if (TBarView* p = bar->View()->OpenViewerView) guitest::Key(p->Window()->Handle(), VK_ESCAPE);
        if (bar->View()->State.Contains(vsModal)) guitest::Key(bar->Handle(), VK_ESCAPE);
      });
    });
    // Callers read locals that their steps captured by reference as soon as InPopup returns, so
    // the queued work has to be run here.
    guitest::RunUntilIdle();
  }
  TSkinSubmenuItem* menu = nullptr;
  TSkinItem* above = nullptr;
  TSkinColorPalette* colors = nullptr;
  TSkinItem* below = nullptr;
};

TEST_F(SkinToolPalsTest, GridAtTheIndentsEdgeAndStretched) {
  InPopup([&](TSkinToolViewer* v, HWND) {
    const int indent = v->Indent();
    TSkinTheme* t = CurrentTheme;
    // The indent lines the grid up with the text of the other menu items, so it is computed from
    // the theme's metrics and the popup margin rather than fixed.
    EXPECT_EQ(indent, t->GetIntegerMetrics(32) + GetPopupMargin(v) + t->GetIntegerMetrics(33) - 3);
    EXPECT_GT(indent, 0);
    const TSize cell = v->GetCellSize();
    EXPECT_EQ(cell.cx, 18);  // 12 + 6
    EXPECT_EQ(cell.cy, 18);
    EXPECT_EQ(v->BoundsRect.Height(), 5 * 18);
    struct Case {
      int x, y;
      TSkinCell expected;
    };
    // A column is (x - indent) / 18. The last pixel inside gives 143 / 18 = 7 across and 89 / 18 =
    // 4 down. One pixel left of the grid is -1, which integer division would turn into column 0,
    // so that side needs its own test.
    const Case cases[] = {
        {indent - 1, 5, TSkinCell{}},          // the image column: no cell
        {indent - 18, 5, TSkinCell{}},         // a whole cell to the left
        {indent, 5, TSkinCell{0, 0}},          // the grid's first pixel
        {indent + 17, 17, TSkinCell{0, 0}},
        {indent + 18, 18, TSkinCell{1, 1}},
        {indent + 8 * 18 - 1, 5 * 18 - 1, TSkinCell{7, 4}},
        {indent + 8 * 18, 5, TSkinCell{}},     // right of the grid
        {indent + 5, -1, TSkinCell{}},         // above it
        {indent + 5, 5 * 18, TSkinCell{}},     // below it
    };
    for (const Case& c : cases) {
      const TSkinCell got = v->CellAt(c.x, c.y);
      EXPECT_EQ(got.Col, c.expected.Col) << c.x << "," << c.y;
      EXPECT_EQ(got.Row, c.expected.Row) << c.x << "," << c.y;
    }
    // Stretched: the width less the indent is divided, cells meet exactly.
    colors->SetStretch(true);
    const int width = v->BoundsRect.Width();
    // Holds the right edge of the previous cell. Each cell must start exactly there and the last
    // must end at the full width, so rounding may leave neither a gap nor an overlap.
    int right = indent;
    for (int col = 0; col < 8; ++col) {
      const TRect r = v->GetCellRect(col, 0);
      EXPECT_EQ(r.Left, right) << col;
      right = r.Right;
    }
    EXPECT_EQ(right, width);
    EXPECT_EQ(v->CellAt(indent - 1, 3).Col, -1);
    EXPECT_EQ(v->CellAt(width - 1, 3).Col, 7);
    // A stretched grid without width has no cells (and divides by nothing).
    const TRect saved = v->BoundsRect;
    // The first case leaves a width of 0 for the cells, the second a negative one of -indent. The
    // bounds are put back afterwards because the popup is still open and uses them.
    v->BoundsRect.Right = v->BoundsRect.Left + indent;
    EXPECT_EQ(v->CellAt(indent, 3).Col, -1);
    v->BoundsRect.Right = v->BoundsRect.Left;
    EXPECT_EQ(v->CellAt(0, 0).Col, -1);
    v->BoundsRect = saved;
    colors->SetStretch(false);
  });
}

TEST_F(SkinToolPalsTest, KeysMoveTheHotCellWithTheirWraps) {
  struct Case {
    TSkinCell start;
    Word key;
    TSkinCell expected;
  };
  // Left and Right move as if the cells were numbered row * 8 + column: from {0, 2}, number 16,
  // Left goes to 15, which is {7, 1}; from {7, 2}, number 23, Right goes to 24, which is {0, 3}.
  // Number 39 is the last and stays. Up, Down, Page Up and Page Down keep the column.
  const Case cases[] = {
      {{3, 2}, VK_LEFT, {2, 2}},  {{0, 2}, VK_LEFT, {7, 1}},  {{7, 2}, VK_RIGHT, {0, 3}},
      {{7, 4}, VK_RIGHT, {7, 4}},  // past the last cell: nothing
      {{3, 2}, VK_HOME, {0, 2}},  {{3, 2}, VK_END, {7, 2}},   {{3, 2}, VK_PRIOR, {3, 0}},
      {{3, 2}, VK_NEXT, {3, 4}},  {{3, 2}, VK_UP, {3, 1}},    {{3, 4}, VK_DOWN, {3, 4}},
      // No hot or selected cell: every key lands on the first cell.
      {{}, VK_DOWN, {0, 0}},      {{}, VK_UP, {0, 0}},        {{}, VK_LEFT, {0, 0}},
      {{}, VK_END, {0, 0}},
  };
  for (const Case& c : cases) {
    TSkinCell hot;
    InPopup([&](TSkinToolViewer* v, HWND popup) {
      // Select first, then set the hot cell: entering the viewer resets HotCell, so the other
      // order would lose the start position.
      v->View()->SetSelected(v);
      v->HotCell = c.start;
      guitest::Key(popup, c.key);
      // The result is read in a later step, after the popup's loop has had the key.
      guitest::Then([&, v] { hot = v->HotCell; });
    });
    EXPECT_EQ(hot.Col, c.expected.Col) << c.start.Col << "," << c.start.Row << " key " << c.key;
    EXPECT_EQ(hot.Row, c.expected.Row) << c.start.Col << "," << c.start.Row << " key " << c.key;
  }
  // Enter chooses the hot cell and closes the menu.
  InPopup(
      [&](TSkinToolViewer* v, HWND popup) {
        v->View()->SetSelected(v);
        v->HotCell = TSkinCell{0, 2};
        guitest::Key(popup, VK_RETURN);
      },
      false);
  guitest::RunUntilIdle();
  EXPECT_EQ(colors->Color(), 0x0000FF);
  EXPECT_EQ(bar->View()->OpenViewerWindow, nullptr);
}

TEST_F(SkinToolPalsTest, EnteringFromAboveAndBelow) {
  TSkinCell fromAbove, fromBelow;
  InPopup([&](TSkinToolViewer* v, HWND popup) {
    // Down from the item above must land on the first cell, and Up from the item below on the
    // last, so the selection passes through the grid in reading order.
    TBarView* view = v->View();
    view->SetSelected(view->Find(above));
    guitest::Key(popup, VK_DOWN);
    guitest::Then([&, v, view, popup] {
      fromAbove = v->HotCell;
      view->SetSelected(view->Find(below));
      guitest::Key(popup, VK_UP);
      guitest::Then([&, v] { fromBelow = v->HotCell; });
    });
  });
  EXPECT_EQ(fromAbove, (TSkinCell{0, 0}));
  EXPECT_EQ(fromBelow, (TSkinCell{7, 4}));
  // Entered with nothing selected before: no hot cell is left over.
  TSkinCell fromElsewhere{5, 5};
  // A stale hot cell is planted, then the selection is cleared so that the next SetSelected counts
  // as an entry from nowhere. The {5, 5} set beforehand is a real cell value, so the check fails
  // if the step never runs.
  InPopup([&](TSkinToolViewer* v, HWND) {
    v->HotCell = TSkinCell{3, 2};
    v->View()->SetSelected(nullptr);
    v->View()->SetSelected(v);
    fromElsewhere = v->HotCell;
  });
  EXPECT_TRUE(fromElsewhere.None());
}

TEST_F(SkinToolPalsTest, ClicksChooseCellsUnlessRefused) {
  std::vector<std::pair<int, int>> clicked;
  int changes = 0;
  colors->OnCellClick = [&](TObject*, int col, int row, bool&) { clicked.push_back({col, row}); };
  colors->OnChange = [&](TObject*) { ++changes; };
  auto clickCell = [&](int col, int row) {
    InPopup(
        [&, col, row](TSkinToolViewer* v, HWND popup) {
          // Cell rectangles are relative to the viewer, mouse positions to the popup window, hence
          // the added BoundsRect. For row 3 with 18-pixel cells the centre is (54 + 72) / 2 = 63
          // below the viewer's top.
          const TRect r = v->GetCellRect(col, row);
          const int x = v->BoundsRect.Left + (r.Left + r.Right) / 2, y = v->BoundsRect.Top + (r.Top + r.Bottom) / 2;
          guitest::MouseMove(popup, x, y);
          guitest::Click(popup, x, y);
        },
        false);
    guitest::RunUntilIdle();
  };
  clickCell(2, 3);  // "Yellow"
  EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(colors->SelectedCell, (TSkinCell{2, 3}));
  EXPECT_EQ(colors->Color(), 0x00FFFF);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bar->View()->OpenViewerWindow, nullptr);
  // Refused by the event, or with tpoNoAutoSelect: reported, not chosen.
  colors->OnCellClick = [&](TObject*, int col, int row, bool& allow) {
    clicked.push_back({col, row});
    allow = false;
  };
  clickCell(0, 0);
  EXPECT_EQ(colors->SelectedCell, (TSkinCell{2, 3}));
  // This handler leaves the allow flag as it was passed, so only the palette option can stop the
  // selection in the next click.
  colors->OnCellClick = [&](TObject*, int col, int row, bool&) { clicked.push_back({col, row}); };
  colors->SetPaletteOptions(colors->PaletteOptions() + TSkinToolPaletteOption::tpoNoAutoSelect);
  clickCell(1, 0);
  // The three clicks were all reported, but only the first changed the selection, so OnChange
  // stays at one call.
  EXPECT_EQ(clicked.size(), 3u);
  EXPECT_EQ(colors->SelectedCell, (TSkinCell{2, 3}));
  EXPECT_EQ(changes, 1);
}

TEST_F(SkinToolPalsTest, ColourSelectionAndSets) {
  colors->SetColor(0x0000FF);
  EXPECT_EQ(colors->SelectedCell, (TSkinCell{0, 2}));
  // A colour that is in no cell clears the selection yet remains the palette's colour.
  colors->SetColor(0x123456);
  EXPECT_TRUE(colors->SelectedCell.None());
  EXPECT_EQ(colors->Color(), 0x123456);
  // A set of its own, resized and freed.
  auto* set = new TSkinCustomColorSet(nullptr);
  // Only the first three cells of row 0 are filled, with 0x10, 0x20 and 0x30; for other cells the
  // arguments are left as they came. Hence 0x20 is found in column 1.
  set->OnGetColorInfo = [](TObject*, int col, int row, TColor& c, WideString& name) {
    if (row == 0 && col < 3) {
      c = 0x10 * (col + 1);
      name = u"Mine";
    }
  };
  colors->SetColorSet(set);
  // The size is changed after the set was assigned, so the palette must follow the set's later
  // changes and not just read the size once.
  set->SetSize(3, 1);
  EXPECT_EQ(colors->ColCount(), 3);
  EXPECT_EQ(colors->RowCount(), 1);
  colors->SetColor(0x20);
  EXPECT_EQ(colors->SelectedCell, (TSkinCell{1, 0}));
  EXPECT_EQ(set->ColorToString(0x30), WideString(u"Mine"));
  // The set is freed while the palette still uses it. The palette must drop its pointer, or the
  // next colour lookup would read freed memory.
  delete set;
  EXPECT_EQ(colors->ColorSet(), nullptr);
  EXPECT_EQ(colors->GetCellColor(0, 0), 0x000000);  // the default set again
}

TEST_F(SkinToolPalsTest, SwatchPixelsAndSelectionInsideTheGrid) {
  auto* palette = new TSkinColorPalette(form);
  // This palette sits directly on the toolbar, not in a popup, so there is no image column and the
  // indent is 0.
  bar->Items()->Add(palette);
  palette->SetColor(0x00FFFF);  // (2, 3)
  guitest::RunUntilIdle();
  auto* v = dynamic_cast<TSkinToolViewer*>(bar->View()->Find(palette));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Indent(), 0);
  const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
  const TRect cell = v->GetCellRect(0, 2);  // "Red"
  const int cx = v->BoundsRect.Left + (cell.Left + cell.Right) / 2, cy = v->BoundsRect.Top + (cell.Top + cell.Bottom) / 2;
  // The snapshot covers the whole bar, so positions in it need the viewer's offset. The 12-pixel
  // swatch in an 18-pixel cell starts (18 - 12) / 2 = 3 pixels in, which is where the frame is
  // probed next.
  EXPECT_EQ(px.At(cx, cy), static_cast<COLORREF>(0x0000FF));
  // The swatch's frame: 12 by 12 centred, in the shadow colour.
  EXPECT_EQ(px.At(v->BoundsRect.Left + cell.Left + 3, cy), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
  // A selected cell outside a shrunk grid is not drawn.
  palette->SetColor(0xFFFFFF);  // (7, 4)
  palette->SetColCount(4);
  palette->SetRowCount(3);
  guitest::RunUntilIdle();
  // The bar may have repainted while idling, so the list is emptied before the viewer is painted
  // once into a bitmap. The 4 by 3 grid then gives 12 buttons, none selected, as {7, 4} lies
  // outside it.
  g_buttons.clear();
  TBitmap b;
  b.SetSize(v->BoundsRect.Width(), v->BoundsRect.Height());
  v->Paint(b.Canvas(), TRect{0, 0, v->BoundsRect.Width(), v->BoundsRect.Height()}, false, false, false);
  EXPECT_EQ(g_buttons.size(), 12u);
  for (const TSkinItemInfo& i : g_buttons) EXPECT_FALSE(i.Selected);
  // Disabled: frames only.
  palette->SetColCount(8);
  palette->SetEnabled(false);
  guitest::RunUntilIdle();
  const guitest::Pixels grey = guitest::ClientPixels(bar->Handle());
  // The grid still has three rows, so the red cell (0, 2) still exists; its centre must no longer
  // show the colour.
  EXPECT_NE(grey.At(cx, cy), static_cast<COLORREF>(0x0000FF));
}

TEST_F(SkinToolPalsTest, ToolPaletteShowsOnlyCellsWithImages) {
  auto* images = new TImageList(form);
  images->SetSize(16, 16);
  TBitmap one;
  one.SetSize(16, 16);
  // Seven images for ten cells: the five of row 0 and the first two of row 1 get one. The same
  // blank bitmap serves for them all because only the count matters.
  for (int i = 0; i < 7; ++i) images->Add(&one, nullptr);
  auto* tools = new TSkinToolPalette(form);
  tools->SetColCount(5);
  tools->SetRowCount(2);
  tools->SetImages(images);
  bar->Items()->Add(tools);
  guitest::RunUntilIdle();
  auto* v = dynamic_cast<TSkinToolViewer*>(bar->View()->Find(tools));
  ASSERT_NE(v, nullptr);
  int visible = 0;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 5; ++col) visible += v->IsCellVisible(col, row) ? 1 : 0;
  EXPECT_EQ(visible, 7);
  // A 16-pixel image plus the same 6 pixels that surround a swatch.
  EXPECT_EQ(v->GetCellSize().cx, 22);
  EXPECT_EQ(v->BoundsRect.Width(), 5 * 22);
  g_buttons.clear();
  TBitmap b;
  b.SetSize(v->BoundsRect.Width(), v->BoundsRect.Height());
  v->Paint(b.Canvas(), TRect{0, 0, v->BoundsRect.Width(), v->BoundsRect.Height()}, false, false, false);
  EXPECT_EQ(g_buttons.size(), 7u);
  // Each cell its own hint, with the cell as the hint's area.
  tools->OnGetCellHint = [](TObject*, int col, int row, WideString& hint) {
    // The number is the cell's index in reading order, so cell (1, 1) gives 1 * 5 + 1 = 6.
    hint = AnsiToWide("Tool " + std::to_string(row * 5 + col));
  };
  THintInfo info;
  const TRect cell = v->GetCellRect(1, 1);
  info.CursorPos = TPoint{v->BoundsRect.Left + cell.Left + 2, v->BoundsRect.Top + cell.Top + 2};
  // A result of 0 lets the hint show, and a non-zero one suppresses it. The cursor position and
  // the returned area are both in the bar's coordinates, not the viewer's.
  EXPECT_EQ(SendMessage(bar->Handle(), CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.HintStr, "Tool 6");
  EXPECT_EQ(info.CursorRect.Left, v->BoundsRect.Left + cell.Left);
  EXPECT_EQ(info.CursorRect.Width(), 22);
  // Over a cell without image: no hint.
  THintInfo none;
  // Cell (4, 1) has index 9, past the last image index of 6.
  const TRect empty = v->GetCellRect(4, 1);
  none.CursorPos = TPoint{v->BoundsRect.Left + empty.Left + 2, v->BoundsRect.Top + empty.Top + 2};
  EXPECT_NE(SendMessage(bar->Handle(), CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&none)), 0);
}

}  // namespace
