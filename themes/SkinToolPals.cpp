// Tool and colour palettes: the grid's geometry, cells painted as theme
// buttons, the mouse, the keys and per-cell hints; colour sets and the
// default one with its names.

#include "themes/SkinToolPals.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "themes/SkinUtils.h"

namespace {

TSkinTheme* Theme() { return CurrentTheme; }
// Yields 0 when no theme is current, so the layout code can add metrics without its own null
// check.
int Metric(int Index) { return Theme() ? Theme()->GetIntegerMetrics(Index) : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The palette item

TSkinCustomToolPalette::TSkinCustomToolPalette(TComponent* AOwner) : TSkinCustomItem(AOwner) {}

void TSkinCustomToolPalette::SetColCount(int V) {
  // Clamped before the comparison, so an out-of-range value that lands on the current count causes
  // no change. With 100 columns, setting 250 gives 100 and returns at once.
  V = std::clamp(V, 1, 100);
  if (V == colCount_) return;
  colCount_ = V;
  Change(true);
}

void TSkinCustomToolPalette::SetRowCount(int V) {
  V = std::clamp(V, 1, 100);
  if (V == rowCount_) return;
  rowCount_ = V;
  Change(true);
}

void TSkinCustomToolPalette::SetPaletteOptions(TSkinToolPaletteOptions V) {
  if (V == paletteOptions_) return;
  paletteOptions_ = V;
  Change(true);
}

// The viewer passes in the cell size it has worked out, image plus border. An override may alter
// it; this base version leaves it as it is.
void TSkinCustomToolPalette::DoCalcCellSize(TCanvas*, int&, int&) {}

void TSkinCustomToolPalette::DoCalcImageSize(TCanvas* ACanvas, int& AWidth, int& AHeight) {
  if (OnCalcImageSize) OnCalcImageSize(this, ACanvas, AWidth, AHeight);
}

bool TSkinCustomToolPalette::DoCellClick(int ACol, int ARow) {
  // Preset to true, so a palette without a handler accepts every click and a handler has to clear
  // the flag to refuse one.
  bool allow = true;
  if (OnCellClick) OnCellClick(this, ACol, ARow, allow);
  return allow;
}

void TSkinCustomToolPalette::DoChange() {
  if (OnChange) OnChange(this);
}

void TSkinCustomToolPalette::DoDrawCellImage(TCanvas* ACanvas, const TRect& ARect, int ACol, int ARow, bool Selected,
                                             bool Hot, bool Enabled) {
  if (OnDrawCellImage) OnDrawCellImage(this, ACanvas, ARect, ACol, ARow, Selected, Hot, Enabled);
}

bool TSkinCustomToolPalette::DoGetCellVisible(int ACol, int ARow) {
  bool visible = true;
  if (OnGetCellVisible) OnGetCellVisible(this, ACol, ARow, visible);
  return visible;
}

WideString TSkinCustomToolPalette::DoGetCellHint(int ACol, int ARow) {
  WideString hint;
  if (OnGetCellHint) OnGetCellHint(this, ACol, ARow, hint);
  return hint;
}

void TSkinCustomToolPalette::HandleClickCell(int ACol, int ARow) {
  // The click event runs first and in every case. With tpoNoAutoSelect it still fires, but the
  // selection stays as it was and DoChange is not called.
  if (!DoCellClick(ACol, ARow) || paletteOptions_.Contains(TSkinToolPaletteOption::tpoNoAutoSelect)) return;
  // Must be stored before DoChange: the colour palette's override reads SelectedCell to work out
  // its current colour.
  SelectedCell = TSkinCell{ACol, ARow};
  Change(false);
  DoChange();
}

TBarItemViewerClass TSkinCustomToolPalette::GetViewerClass() { return ViewerClassOf<TSkinToolViewer>(); }

// ---------------------------------------------------------------------------
// The viewer

TSkinToolViewer::TSkinToolViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel)
    : TSkinItemViewer(AView, AItem, AGroupLevel) {
  colCount_ = Palette()->ColCount();
  rowCount_ = Palette()->RowCount();
}

TSize TSkinToolViewer::GetImageSize() {
  TCustomImageList* images = GetImageList();
  // The size starts from the image list, or 16 by 16 without one, and the palette then has the
  // last word. The scratch bitmap only supplies a canvas to measure with, since callers such as
  // CellAt's geometry have none to hand over.
  int w = images ? images->Width() : 16;
  int h = images ? images->Height() : 16;
  TBitmap scratch;
  Palette()->DoCalcImageSize(scratch.Canvas(), w, h);
  return TSize{w, h};
}

TSize TSkinToolViewer::GetCellSize() {
  const TSize image = GetImageSize();
  // Leaves 3 pixels on each side, because DrawCellImage centres the image in the cell. A 12 by 12
  // colour swatch gives a cell of 18 by 18 unless DoCalcCellSize alters it.
  int w = image.cx + 6, h = image.cy + 6;
  TBitmap scratch;
  Palette()->DoCalcCellSize(scratch.Canvas(), w, h);
  return TSize{w, h};
}

// Refreshes the cached counts, cell size and indent that GetCellRect, CellAt and IsCellVisible
// work from. Sizing, painting, entering and key handling call it first; the mouse methods use the
// values left by the last such call.
void TSkinToolViewer::UpdateGeometry() {
  colCount_ = Palette()->ColCount();
  rowCount_ = Palette()->RowCount();
  cell_ = GetCellSize();
  // In a toolbar the grid starts at the left edge. In a popup it starts after the image column,
  // whose width comes from the theme's metrics and the popup margin.
  indent_ = IsToolbarStyle() ? 0 : Metric(32) + GetPopupMargin(this) + Metric(33) - 3;
}

void TSkinToolViewer::CalcSize(TCanvas*, int& Width, int& Height) {
  UpdateGeometry();
  Width = cell_.cx * colCount_ + indent_;
  if (!IsToolbarStyle()) Width += Metric(34);
  Height = cell_.cy * rowCount_;
  // Keeps the item at least 8 pixels each way, even if a size handler returns zero or less.
  Width = std::max(Width, 8);
  Height = std::max(Height, 8);
}

TRect TSkinToolViewer::GetCellRect(int ACol, int ARow) {
  if (!Palette()->Stretch()) {
    const int left = indent_ + ACol * cell_.cx, top = ARow * cell_.cy;
    return TRect{left, top, left + cell_.cx, top + cell_.cy};
  }
  // The width less the indent is divided: cells never overlap.
  const int w = BoundsRect.Width() - indent_, h = BoundsRect.Height();
  // Multiplying before dividing spreads the rounding, and one cell's right edge is the same
  // expression as the next one's left. A width of 100 over 3 columns gives edges at 0, 33, 66 and
  // 100, so the whole width is used.
  return TRect{indent_ + w * ACol / colCount_, h * ARow / rowCount_, indent_ + w * (ACol + 1) / colCount_,
               h * (ARow + 1) / rowCount_};
}

// The single test that painting, hit testing and the keys go through. The range check comes first,
// so none, with its column of -1, is rejected before any event sees it.
bool TSkinToolViewer::IsCellVisible(int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) return false;
  if (!Palette()->PaletteOptions().Contains(TSkinToolPaletteOption::tpoCustomImages)) {
    TCustomImageList* images = GetImageList();
    // Images fill the grid row by row. With 4 columns the cell at column 1, row 2 needs image 2 *
    // 4 + 1 = 9, so it shows only if the list holds at least 10.
    if (!images || ARow * colCount_ + ACol >= images->Count()) return false;
  }
  return Palette()->DoGetCellVisible(ACol, ARow);
}

TSkinCell TSkinToolViewer::CellAt(int X, int Y) {
  // Left of the grid (the popup's image column) or above it: no cell.
  if (X < indent_ || Y < 0) return TSkinCell{};
  TSkinCell c;
  if (!Palette()->Stretch()) {
    if (cell_.cx <= 0 || cell_.cy <= 0) return TSkinCell{};
    c = TSkinCell{(X - indent_) / cell_.cx, Y / cell_.cy};
  } else {
    const int w = BoundsRect.Width() - indent_, h = BoundsRect.Height();
    if (w <= 0 || h <= 0) return TSkinCell{};
    c = TSkinCell{(X - indent_) * colCount_ / w, Y * rowCount_ / h};
  }
  // A hidden cell is reported as none, so it can't become hot, be clicked or give a hint through
  // the mouse.
  return IsCellVisible(c.Col, c.Row) ? c : TSkinCell{};
}

void TSkinToolViewer::DrawCellImage(TCanvas* Canvas, const TRect& ARect, int ACol, int ARow,
                                    const TSkinItemInfo& Info) {
  const TSize image = GetImageSize();
  const int left = ARect.Left + (ARect.Width() - image.cx) / 2;
  const int top = ARect.Top + (ARect.Height() - image.cy) / 2;
  const TRect ir{left, top, left + image.cx, top + image.cy};
  // With tpoCustomImages the image list is skipped and only the palette's hook draws. Without it
  // the hook still runs, after the image, so it can paint on top.
  if (!Palette()->PaletteOptions().Contains(TSkinToolPaletteOption::tpoCustomImages))
    if (TCustomImageList* images = GetImageList())
      Theme()->PaintImage(Canvas->Handle(), ir, Info, images, ARow * colCount_ + ACol);
  Palette()->DoDrawCellImage(Canvas, ir, ACol, ARow, Info.Selected, Info.HoverKind != 0, Info.Enabled);
}

void TSkinToolViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool, bool) {
  if (!Theme()) return;
  UpdateGeometry();
  TSkinItemInfo info;
  info.ViewType = ViewType();
  const bool toolbar = IsToolbarStyle();
  if (toolbar) info.ItemOptions |= sioToolbarStyle;
  if (Item()->ComponentState().Contains(TComponentStateE::csDesigning)) info.ItemOptions |= sioDesigning;
  // While the view is being customized, a disabled item is painted as enabled.
  info.Enabled = Item()->Enabled() || View()->Customizing();
  HDC dc = Canvas->Handle();
  if (!toolbar) {
    info.PopupMargin = GetPopupMargin(this);
    Theme()->PaintImageBackground(
        dc, TRect{ClientAreaRect.Left, ClientAreaRect.Top, ClientAreaRect.Left + info.PopupMargin, ClientAreaRect.Bottom},
        info);
  }
  const TSkinCell selected = Palette()->SelectedCell;
  for (int row = 0; row < rowCount_; ++row)
    for (int col = 0; col < colCount_; ++col) {
      // A hidden cell leaves a gap; the cells after it keep their places.
      if (!IsCellVisible(col, row)) continue;
      // Each cell works on a copy, so the hot, pushed and selected state of one doesn't carry over
      // to the next.
      TSkinItemInfo cell = info;
      const bool hot = IsSelected && HotCell == TSkinCell{col, row};
      if (hot) {
        cell.HoverKind = info.Enabled ? 2 : 1;
        cell.Pushed = pressed_;
      }
      cell.Selected = selected == TSkinCell{col, row};
      TRect r = GetCellRect(col, row);
      // GetCellRect answers in the viewer's coordinates, while the canvas needs them shifted to
      // where the item is being drawn.
      OffsetRect(r, ClientAreaRect.Left, ClientAreaRect.Top);
      Theme()->PaintButton(Canvas->Handle(), r, cell);
      DrawCellImage(Canvas, r, col, row, cell);
    }
}

void TSkinToolViewer::SetHotCell(TSkinCell Cell) {
  // Without this check every mouse move within one cell would repaint the item.
  if (Cell == HotCell) return;
  HotCell = Cell;
  Invalidate();
}

void TSkinToolViewer::MouseDown(TShiftState, int X, int Y, bool&) {
  pressed_ = true;
  View()->Captured = true;
  MouseMove(X, Y);
  // MouseMove repaints only when the hot cell changes. Pressing on a cell that is already hot
  // changes just pressed_, so the repaint has to be asked for here.
  Invalidate();
}

void TSkinToolViewer::MouseMove(int X, int Y) { SetHotCell(CellAt(X, Y)); }

void TSkinToolViewer::MouseUp(int X, int Y, bool MouseWasDownOnMenu) {
  pressed_ = false;
  // The cell under the pointer at release counts, not the one where the button went down. Sliding
  // to another cell before letting go picks that one, and releasing outside the visible cells
  // picks none.
  const TSkinCell c = CellAt(X, Y);
  // Done before the inherited MouseUp, so the selection is already up to date when the base class
  // handles the release.
  if (!c.None()) Palette()->HandleClickCell(c.Col, c.Row);
  Invalidate();
  TSkinItemViewer::MouseUp(X, Y, MouseWasDownOnMenu);
}

bool TSkinToolViewer::GetHintAt(TPoint P, TRect& Area, WideString& Text) {
  // The point comes in the view's coordinates and CellAt wants the viewer's, so the origin of
  // BoundsRect is taken off here and added back to the area below.
  const TSkinCell c = CellAt(P.X - BoundsRect.Left, P.Y - BoundsRect.Top);
  if (c.None()) return false;
  Area = GetCellRect(c.Col, c.Row);
  OffsetRect(Area, BoundsRect.Left, BoundsRect.Top);
  Text = Palette()->DoGetCellHint(c.Col, c.Row);
  // An empty text counts as no hint, even though the area has been filled in by then.
  return !Text.empty();
}

void TSkinToolViewer::Entering(TBarItemViewer* OldSelected) {
  TSkinItemViewer::Entering(OldSelected);
  // Entered from elsewhere: no cell is hot until the pointer or a key
  // makes one.
  if (!View()->IsPopup() || !OldSelected) {
    SetHotCell(TSkinCell{});
    return;
  }
  UpdateGeometry();
  // A higher index means the previous item lies after this one, so the selection is moving upward
  // and enters the grid at its bottom row.
  if (OldSelected->GetIndex() > GetIndex()) {
    // From below: the last row, its last visible cell.
    for (int col = colCount_ - 1; col >= 0; --col)
      if (IsCellVisible(col, rowCount_ - 1)) {
        SetHotCell(TSkinCell{col, rowCount_ - 1});
        return;
      }
    SetHotCell(TSkinCell{});
  } else {
    SetHotCell(TSkinCell{0, 0});
  }
}

void TSkinToolViewer::KeyDown(Word& Key, TShiftState Shift) {
  UpdateGeometry();
  TSkinCell current;
  // Movement starts from the hot cell, or from the selected one when no visible cell is hot. If
  // neither is visible, current stays none.
  if (IsCellVisible(HotCell.Col, HotCell.Row)) current = HotCell;
  else if (IsCellVisible(Palette()->SelectedCell.Col, Palette()->SelectedCell.Row)) current = Palette()->SelectedCell;
  TSkinCell next = current;
  switch (Key) {
    case VK_RETURN:
      // Without a visible hot cell the key is left as it is, and the selected cell is not used in
      // its place.
      if (IsCellVisible(HotCell.Col, HotCell.Row)) {
        Key = 0;
        Palette()->HandleClickCell(HotCell.Col, HotCell.Row);
        // The choice is made: the item is clicked and the menu closes.
        Execute(true);
      }
      return;
    case VK_PRIOR: next.Row = 0; break;
    case VK_NEXT: next.Row = rowCount_ - 1; break;
    case VK_HOME: next.Col = 0; break;
    case VK_END: next.Col = colCount_ - 1; break;
    case VK_LEFT:
      // Steps to the end of the row above, as VK_RIGHT steps to the start of the row below. With 8
      // columns, left from column 0 of row 2 goes to column 7 of row 1. From row 0 it gives row
      // -1, which the visibility test below turns away.
      if (next.Col == 0) next = TSkinCell{colCount_ - 1, next.Row - 1};
      else --next.Col;
      break;
    case VK_RIGHT:
      if (next.Col >= colCount_ - 1) next = TSkinCell{0, next.Row + 1};
      else ++next.Col;
      break;
    case VK_UP: --next.Row; break;
    case VK_DOWN: ++next.Row; break;
    default: TSkinItemViewer::KeyDown(Key, Shift); return;
  }
  // Without a current cell any of these keys lands on the first one.
  if (current.None()) next = TSkinCell{0, 0};
  // Returns with Key unchanged when there is nowhere to go, such as up from the top row, so the
  // caller can tell the key was not used. A move onto a hidden cell is refused too, not skipped
  // over.
  if (next == current || !IsCellVisible(next.Col, next.Row)) return;
  Key = 0;
  SetHotCell(next);
  if (View()->Selected() != this) View()->SetSelected(this);
}

// ---------------------------------------------------------------------------
// Colour sets

TSkinCustomColorSet::TSkinCustomColorSet(TComponent* AOwner) : TComponent(AOwner) {}

TSkinCustomColorSet::~TSkinCustomColorSet() {
  // Goes through a copy because SetColorSet(nullptr) erases the palette from palettes_, which
  // would invalidate the iterators of a loop over the list itself.
  for (TSkinColorPalette* p : std::vector<TSkinColorPalette*>(palettes_)) p->SetColorSet(nullptr);
}

void TSkinCustomColorSet::SetSize(int ACols, int ARows) {
  colCount_ = ACols;
  rowCount_ = ARows;
  for (TSkinColorPalette* p : palettes_) {
    p->SetColCount(ACols);
    p->SetRowCount(ARows);
  }
}

void TSkinCustomColorSet::GetColorInfo(int ACol, int ARow, TColor& Color, WideString& Name) {
  Name.clear();
  // Both results are set before the event, so a handler that leaves them alone yields a cell
  // without a colour, which the colour palette hides.
  Color = clNone;
  if (OnGetColorInfo) OnGetColorInfo(this, ACol, ARow, Color, Name);
}

WideString TSkinCustomColorSet::ColorToString(TColor AColor) {
  if (AColor == clNone) return u"None";
  // Resolves system colours to real ones and drops the top byte, so the comparison is on red,
  // green and blue alone.
  const TColor rgb = ColorToRGB(AColor) & 0xFFFFFF;
  WideString found;
  bool match = false;
  for (int row = 0; row < rowCount_ && !match; ++row)
    for (int col = 0; col < colCount_ && !match; ++col) {
      TColor c;
      WideString name;
      GetColorInfo(col, row, c, name);
      if (c == clNone || (ColorToRGB(c) & 0xFFFFFF) != rgb) continue;
      // The search ends at the first cell of this colour even if it has no name. The result is
      // then the hex form, not the name of a later cell with the same colour.
      match = true;
      found = name;
    }
  if (match && !found.empty()) return found;
  // Exactly fits "#", six digits and the terminating zero.
  char hex[8];
  // TColor keeps red in the low byte, so the bytes are taken from the bottom up to get the usual
  // order: 0x0066FF is written as "#FF6600".
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", static_cast<unsigned>(rgb & 0xFF),
                static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>((rgb >> 16) & 0xFF));
  return AnsiToWide(hex);
}

namespace {

struct NamedColor {
  const char16_t* name;
  TColor color;
};
// Indexed by row, then column. The dimensions have to agree with the size set in the constructor
// and the bounds tested in GetColorInfo. Values are in TColor order, blue-green-red, so Red is
// 0x0000FF.
constexpr NamedColor kDefaultColors[5][8] = {
    {{u"Black", 0x000000}, {u"Brown", 0x003399}, {u"Olive Green", 0x003333}, {u"Dark Green", 0x003300},
     {u"Dark Teal", 0x663300}, {u"Dark blue", 0x800000}, {u"Indigo", 0x993333}, {u"Gray-80%", 0x333333}},
    {{u"Dark Red", 0x000080}, {u"Orange", 0x0066FF}, {u"Dark Yellow", 0x008080}, {u"Green", 0x008000},
     {u"Teal", 0x808000}, {u"Blue", 0xFF0000}, {u"Blue-Gray", 0x996666}, {u"Gray-50%", 0x808080}},
    {{u"Red", 0x0000FF}, {u"Light Orange", 0x0099FF}, {u"Lime", 0x00CC99}, {u"Sea Green", 0x669933},
     {u"Aqua", 0xCCCC33}, {u"Light Blue", 0xFF6633}, {u"Violet", 0x800080}, {u"Gray-40%", 0x969696}},
    {{u"Pink", 0xFF00FF}, {u"Gold", 0x00CCFF}, {u"Yellow", 0x00FFFF}, {u"Bright Green", 0x00FF00},
     {u"Turquoise", 0xFFFF00}, {u"Sky Blue", 0xFFCC00}, {u"Plum", 0x663399}, {u"Gray-25%", 0xC0C0C0}},
    {{u"Rose", 0xCC99FF}, {u"Tan", 0x99CCFF}, {u"Light Yellow", 0x99FFFF}, {u"Light Green", 0xCCFFCC},
     {u"Light Turquoise", 0xFFFFCC}, {u"Pale Blue", 0xFFCC99}, {u"Lavender", 0xFF99CC}, {u"White", 0xFFFFFF}},
};

}  // namespace

TSkinDefaultColorSet::TSkinDefaultColorSet(TComponent* AOwner) : TSkinCustomColorSet(AOwner) { SetSize(8, 5); }

void TSkinDefaultColorSet::GetColorInfo(int ACol, int ARow, TColor& Color, WideString& Name) {
  if (ACol >= 0 && ACol < 8 && ARow >= 0 && ARow < 5) {
    Color = kDefaultColors[ARow][ACol].color;
    Name = kDefaultColors[ARow][ACol].name;
  } else {
    Color = clNone;
    Name.clear();
  }
  // Runs last, also for cells outside the table, so a handler can replace a built-in colour or
  // name, or hide a cell by setting clNone.
  if (OnGetColorInfo) OnGetColorInfo(this, ACol, ARow, Color, Name);
}

TSkinCustomColorSet* DefaultColorSet() {
  // Created on first use and shared by all callers. It has no owner; the static pointer keeps it,
  // so callers must not delete it.
  static const std::unique_ptr<TSkinDefaultColorSet> set = std::make_unique<TSkinDefaultColorSet>(nullptr);
  return set.get();
}

WideString SkinColorToString(TColor AColor) { return DefaultColorSet()->ColorToString(AColor); }

// ---------------------------------------------------------------------------
// The colour palette

TSkinColorPalette::TSkinColorPalette(TComponent* AOwner) : TSkinCustomToolPalette(AOwner) {
  SetColCount(DefaultColorSet()->ColCount());
  SetRowCount(DefaultColorSet()->RowCount());
  SetOptions(Options() + boShowHint);
  // Swatches are drawn by DoDrawCellImage, not taken from an image list. Without this option
  // IsCellVisible would hide every cell of a palette that has no list.
  SetPaletteOptions(PaletteOptions() + TSkinToolPaletteOption::tpoCustomImages);
}

TSkinColorPalette::~TSkinColorPalette() {
  // Takes the palette off the set's list, which would otherwise keep a dangling pointer for
  // SetSize and the set's destructor to follow. A palette on the default set is on no list, as
  // colorSet_ is then null.
  if (colorSet_) {
    auto& list = colorSet_->palettes_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TSkinColorPalette::SetColorSet(TSkinCustomColorSet* V) {
  if (V == colorSet_) return;
  if (colorSet_) {
    auto& list = colorSet_->palettes_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    colorSet_->RemoveFreeNotification(this);
  }
  colorSet_ = V;
  if (colorSet_) {
    colorSet_->palettes_.push_back(this);
    // Asks to be told when the set is destroyed, so that Notification can drop the pointer. It is
    // paired with RemoveFreeNotification above when the palette changes sets.
    colorSet_->FreeNotification(this);
  }
  Change(true);
}

void TSkinColorPalette::Notification(TComponent* AComponent, TOperation Operation) {
  TSkinCustomToolPalette::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == colorSet_) {
    // From here on Set() answers with the default set, so the palette goes on showing colours.
    colorSet_ = nullptr;
    Change(true);
  }
}

TColor TSkinColorPalette::GetCellColor(int ACol, int ARow) {
  TColor c;
  WideString name;
  Set()->GetColorInfo(ACol, ARow, c, name);
  return c;
}

void TSkinColorPalette::SetColor(TColor V) {
  // Kept even when no cell has this colour: Color() then returns it while SelectedCell is none.
  color_ = V;
  TSkinCell found;
  if (V != clNone) {
    const TColor rgb = ColorToRGB(V);
    for (int row = 0; row < RowCount() && found.None(); ++row)
      for (int col = 0; col < ColCount() && found.None(); ++col) {
        const TColor c = GetCellColor(col, row);
        // Both sides are resolved first, so a system colour finds the cell that holds the same
        // actual colour.
        if (c != clNone && ColorToRGB(c) == rgb) found = TSkinCell{col, row};
      }
  }
  SelectedCell = found;
  // DoChange is not called, so setting the colour from code doesn't fire OnChange; picking a cell
  // does.
  Change(false);
}

void TSkinColorPalette::DoCalcImageSize(TCanvas* ACanvas, int& AWidth, int& AHeight) {
  // Overwrites the size the viewer took from the image list; the inherited call then lets the
  // event adjust the 12 by 12.
  AWidth = 12;
  AHeight = 12;
  TSkinCustomToolPalette::DoCalcImageSize(ACanvas, AWidth, AHeight);
}

bool TSkinColorPalette::DoGetCellVisible(int ACol, int ARow) {
  // The colour is tested first, so OnGetCellVisible is asked only about cells that have one and
  // can't bring back a cell without.
  return GetCellColor(ACol, ARow) != clNone && TSkinCustomToolPalette::DoGetCellVisible(ACol, ARow);
}

WideString TSkinColorPalette::DoGetCellHint(int ACol, int ARow) {
  TColor c;
  WideString name;
  Set()->GetColorInfo(ACol, ARow, c, name);
  return name;
}

void TSkinColorPalette::DoChange() {
  // Updated before the inherited call fires OnChange, so a handler that reads Color() gets the new
  // colour.
  if (!SelectedCell.None()) color_ = GetCellColor(SelectedCell.Col, SelectedCell.Row);
  TSkinCustomToolPalette::DoChange();
}

void TSkinColorPalette::DoDrawCellImage(TCanvas* ACanvas, const TRect& ARect, int ACol, int ARow, bool Selected,
                                        bool Hot, bool Enabled) {
  HDC dc = ACanvas->Handle();
  TRect frame = ARect;
  SkinUtils::FrameRectEx(dc, frame, clBtnShadow, false);
  if (Enabled)
    SkinUtils::FillRectEx(dc, TRect{ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1},
                          GetCellColor(ACol, ARow));
  TSkinCustomToolPalette::DoDrawCellImage(ACanvas, ARect, ACol, ARow, Selected, Hot, Enabled);
}
