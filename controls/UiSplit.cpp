// The splitter with its panes and the halftone drag line.

#include "controls/UiSplit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"

namespace {

// Percent conversions round to the nearest integer, ties to even.
int RoundEven(double v) {
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range tests must come before
  // the cast, since converting a double that int cannot hold is undefined.
  double r = std::nearbyint(v);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// Callers add and subtract in 64 bits and come here last, so an extreme position saturates instead
// of overflowing. The lower bound is spelled as a subtraction because 2147483648 does not fit an
// int.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -2147483647 - 1, 2147483647)); }

// How many splitters are inside Loaded; none of them aligns meanwhile.
int g_splittersLoading = 0;

// A cursor picture of 32 x 32 pixels: a double arrow across a split line
// (with a notch for the hot spot), black on white, fuchsia around it.
void DrawCursorPicture(std::uint32_t* pixels, bool vertical, bool hot) {
  // Pixels left fuchsia are the background; SplitterCursor passes the same colour along when it
  // registers the picture, so the two must stay equal.
  constexpr std::uint32_t kFuchsia = 0xFFFF00FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
  std::fill(pixels, pixels + 32 * 32, kFuchsia);
  // Pixels x0..x1 by y0..y1, both ends included; turned for the vertical one.
  auto fill = [&](int x0, int y0, int x1, int y1, std::uint32_t colour) {
    // Swapping x with y in both corners mirrors the picture on its diagonal, so one set of
    // coordinates serves both cursors.
    if (vertical) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    // The + 1 turns the inclusive x1 into the past-the-end pointer that std::fill expects. Nothing
    // checks the coordinates, so callers must stay within 0 to 31; the widest shape here reaches
    // from 4 to 27.
    for (int y = y0; y <= y1; ++y) std::fill(pixels + y * 32 + x0, pixels + y * 32 + x1 + 1, colour);
  };
  // Two bars across the middle and arrows left and right, outlined white.
  for (int pass = 0; pass < 2; ++pass) {
    // The white pass draws each shape one pixel larger, and the black pass then covers all but
    // that rim, which remains as the outline.
    std::uint32_t colour = pass == 0 ? kWhite : kBlack;
    int grow = pass == 0 ? 1 : 0;
    fill(14 - grow, 8 - grow, 17 + grow, 24 + grow, colour);
    // The bar is four pixels wide, 14 to 17. Clearing 15 and 16 splits it into two lines for the
    // plain cursor, while the hot spot cursor keeps it solid. The shaft is drawn afterwards so
    // that it crosses the gap.
    if (pass == 1) fill(15, 8, 16, 24, hot ? kBlack : kFuchsia);
    fill(5 - grow, 15 - grow, 26 + grow, 16 + grow, colour);
    // Each step is one column of an arrow head, two pixels taller than the last: i = 1 covers rows
    // 15 to 16 and i = 4 covers 12 to 19. At i = 0 the span 16 to 15 is empty, and turned round it
    // gives std::fill equal ends, so nothing is drawn either way.
    for (int i = 0; i <= 4 + grow; ++i) {
      fill(5 + i - grow, 16 - i, 5 + i - grow, 15 + i, colour);
      fill(26 - i + grow, 16 - i, 26 - i + grow, 15 + i, colour);
    }
  }
}

// A bar filled with the colour and, in the groove and bump styles, two
// framed grip lines three pixels thick either side of its centre line.
void DrawBar(TCanvas* c, const TRect& bar, bool barIsVertical, TSplitterStyle style, TColor colour) {
  if (IsRectEmpty(bar)) return;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(colour);
  c->Pen()->SetStyle(psClear);
  // With a clear pen, GDI leaves out the right and bottom pixel of a rectangle, so it is asked for
  // one more each way.
  c->Rectangle(Rect(bar.Left, bar.Top, bar.Right + 1, bar.Bottom + 1));
  // The solid pen is put back before the early return, so the standard style leaves the canvas in
  // the same state as the others.
  c->Pen()->SetStyle(psSolid);
  if (style == TSplitterStyle::ssStandard) return;
  TFrameStyle frame = style == TSplitterStyle::ssGroove ? fsStatus : fsPopup;
  TRect first;
  if (barIsVertical) {
    // A bar from 100 to 106 has its centre at 103, giving strips 100 to 103 and 103 to 106. They
    // fill a bar of six pixels exactly, which is why the style setters widen a thinner bar to 6.
    int centre = bar.Left + bar.Width() / 2;
    first = Rect(centre - 3, bar.Top, centre, bar.Bottom);
  } else {
    int centre = bar.Top + bar.Height() / 2;
    first = Rect(bar.Left, centre - 3, bar.Right, centre);
  }
  TRect second = first;
  OffsetRect(second, barIsVertical ? 3 : 0, barIsVertical ? 0 : 3);
  DrawStyledBorderAll(c, first, frame);
  DrawStyledBorderAll(c, second, frame);
}

} // namespace

HCURSOR SplitterCursor(const char* Name) {
  // A name that already loads is returned straight away, so the picture is drawn and registered
  // just for a name not found yet. That makes it cheap enough to call on each cursor message.
  if (HCURSOR c = LoadCursor(HInstance, Name)) return c;
  AnsiString name = AnsiUpperCase(Name);
  // The picture is chosen from parts of the name: UISPLIT_VERTHOTSPOT contains both words and
  // gives the vertical picture with the solid bar.
  bool vertical = name.find("VERT") != AnsiString::npos;
  bool hot = name.find("HOTSPOT") != AnsiString::npos;
  // Drawn straight into the bitmap's pixels.
  BITMAPINFO info;
  info.bmiHeader.biWidth = 32;
  // A negative height makes the bitmap top-down, so row 0 comes first in memory, as the y * 32
  // addressing in DrawCursorPicture assumes.
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP pic = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Without a bitmap the caller gets a null cursor.
  if (!pic) return nullptr;
  DrawCursorPicture(static_cast<std::uint32_t*>(bits), vertical, hot);
  // Point 15, 15 lies where the shaft crosses the bar, in the middle of the 32 pixel picture.
  RegisterCursorResource(name, pic, static_cast<COLORREF>(ColorToRGB(clFuchsia)), 15, 15);
  DeleteObject(pic);
  return LoadCursor(HInstance, Name);
}

// ---------------------------------------------------------------------------
// THalftoneBrush

THalftoneBrush::THalftoneBrush() {
  // Builds a checkerboard: pixels with an even x + y are white and the others black. Inverting
  // through it flips every second pixel, which gives the grey drag line.
  pattern_ = CreateBitmap(8, 8);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP old = SelectObject(dc, pattern_);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      SetPixel(dc, x, y, (x + y) % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
  // The bitmap is taken out of the device context before that is deleted and before the brush is
  // made from it.
  SelectObject(dc, old);
  DeleteDC(dc);
  brush_ = CreatePatternBrush(pattern_);
}

THalftoneBrush::~THalftoneBrush() {
  // The object owns both handles and frees them in the reverse order of creation.
  DeleteObject(brush_);
  DeleteObject(pattern_);
}

// PATINVERT combines the pattern with the screen by exclusive or, so a second call with the same
// rectangle restores what was there. Callers rely on this to erase a line, and so must pair their
// calls with exactly equal rectangles.
void THalftoneBrush::InvertOnScreen(const TRect& r) const {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  // The guard is set up after this test, so a context that was never obtained is not released.
  if (!dc) return;
  ScopeGuard release([&] { ReleaseDC(desktop, dc); });
  HBRUSH old = SelectObject(dc, brush_);
  PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
  SelectObject(dc, old);
}

// ---------------------------------------------------------------------------
// TUiSplitterPane

TUiSplitterPane::TUiSplitterPane(TComponent* AOwner) : TUiCustomPanel(AOwner) {
  SetBorderOuter(fsNone);
  SetTabStop(false);
  ControlStyle().Include(csAcceptsControls);
  ControlStyle().Include(csDisplayDragImage);
  SetColor(clBtnFace);
  SetParentColor(false);
  // Null when the owner is not a splitter, hence the tests before each use. The cast also works
  // when the splitter's constructor creates the pane, since the object already counts as a
  // TUiSplitter in the constructor's body.
  splitter_ = dynamic_cast<TUiSplitter*>(AOwner);
}

void TUiSplitterPane::SetPaneVisible(bool v) {
  // The splitter lays the panes out again on the change.
  SetVisible(v);
}

void TUiSplitterPane::Dispatch(TMessage& m) {
  // The base class handles the message first; the splitter then lays out by the pane's visibility.
  // Any change of visibility that sends this message therefore updates the layout, not just
  // SetPaneVisible.
  TUiCustomPanel::Dispatch(m);
  if (m.Msg == CM_VISIBLECHANGED && splitter_) splitter_->UpdatePanes();
}

void TUiSplitterPane::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  // Without a handler the rectangle and CanDock stay as the caller passed them.
  if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

void TUiSplitterPane::DockOver(TControl* Client, int X, int Y, bool& Accept) {
  if (OnDockOver) OnDockOver(this, Client, X, Y, Accept);
}

void TUiSplitterPane::DockDropped(TControl* Client) {
  if (OnDockDrop) OnDockDrop(this, Client);
}

bool TUiSplitterPane::UnDocking(TControl* Client) {
  // A client may leave unless a handler says otherwise.
  bool allow = true;
  if (OnUnDock) OnUnDock(this, Client, allow);
  return allow;
}

void TUiSplitterPane::Paint() {
  TUiCustomPanel::Paint();
  if (!ComponentState().Contains(TComponentStateE::csDesigning) || BorderInner() != fsNone || BorderOuter() != fsNone)
    return;
  // At design time a frameless pane shows where it lies.
  TCanvas* c = Canvas();
  bool vertical = splitter_ && splitter_->Orientation() == orVertical;
  c->Brush()->SetColor(clGray);
  c->Brush()->SetStyle(vertical ? bsBDiagonal : bsFDiagonal);
  // The clear pen gives hatching with no outline. Pen and brush go back to solid below for
  // whatever is drawn on this canvas next.
  c->Pen()->SetStyle(psClear);
  c->Rectangle(ClientRect());
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------
// TUiPaneData

void TUiPaneData::Assign(const TUiPaneData& s) {
  SetBorderColor(s.BorderColor());
  SetBorderInner(s.BorderInner());
  SetBorderOuter(s.BorderOuter());
  SetBorderWidth(s.BorderWidth());
  SetColor(s.Color());
  SetFlatColor(s.FlatColor());
  SetDockSite(s.DockSite());
  SetShowDockClientCaptions(s.ShowDockClientCaptions());
  SetVisible(s.Visible());
}

void TUiPaneData::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The last argument decides whether the value is written, so each setting is stored just when it
  // differs from its default. Those defaults must match what a new pane starts with, such as
  // clBtnFace and fsNone from its constructor; otherwise a value left out of the form comes back
  // changed.
  Filer->DefineProperty(
      "Visible", [this](TReader& r) { SetVisible(r.ReadBoolean()); }, [this](TWriter& w) { w.WriteBoolean(Visible()); },
      !Visible());
  Filer->DefineProperty(
      "Color", [this](TReader& r) { SetColor(static_cast<TColor>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(Color()); }, Color() != clBtnFace);
  Filer->DefineProperty(
      "BorderWidth", [this](TReader& r) { SetBorderWidth(static_cast<int>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(BorderWidth()); }, BorderWidth() != 0);
  Filer->DefineProperty(
      "BorderInner", [this](TReader& r) { SetBorderInner(static_cast<TFrameStyle>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(static_cast<int>(BorderInner())); }, BorderInner() != fsNone);
  Filer->DefineProperty(
      "BorderOuter", [this](TReader& r) { SetBorderOuter(static_cast<TFrameStyle>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(static_cast<int>(BorderOuter())); }, BorderOuter() != fsNone);
}

// ---------------------------------------------------------------------------
// TUiSplitter

TUiSplitter::TUiSplitter(TComponent* AOwner) : TUiCustomPanel(AOwner) {
  SetBorderOuter(fsNone);
  ControlStyle().Include(csCaptureMouse);
  ControlStyle().Include(csOpaque);
  ControlStyle().Include(csDisplayDragImage);
  // Controls belong in the panes, which do accept them, and not on the splitter itself.
  ControlStyle().Exclude(csAcceptsControls);
  // The qualified call skips this class's SetBounds, so Resized does not run before the panes
  // exist.
  TUiCustomPanel::SetBounds(Left(), Top(), 200, 100);
  cursorHorz_ = SplitterCursor("UISPLIT_HORZ");
  cursorHorzHot_ = SplitterCursor("UISPLIT_HORZHOTSPOT");
  cursorVert_ = SplitterCursor("UISPLIT_VERT");
  cursorVertHot_ = SplitterCursor("UISPLIT_VERTHOTSPOT");
  names1_ = std::make_unique<TStringList>();
  names2_ = std::make_unique<TStringList>();
  // The splitter is the owner of both panes and so frees them; pane1_ and pane2_ are plain
  // pointers. The data objects below take a pane each and must be made after them.
  pane1_ = new TUiSplitterPane(this);
  pane2_ = new TUiSplitterPane(this);
  pane1_->SetParent(this);
  pane2_->SetParent(this);
  data1_ = std::make_unique<TUiPaneData>(pane1_);
  data2_ = std::make_unique<TUiPaneData>(pane2_);
  // The lambdas hold a pointer to the event member, not the handler in it, so a handler assigned
  // to the splitter later is still found. They also replace the pane with the splitter as the
  // sender.
  auto forwardDrop = [this](TPaneDockDropEvent TUiSplitter::*event) {
    return [this, event](TObject*, TControl* client) {
      if (this->*event) (this->*event)(this, client);
    };
  };
  auto forwardUnDock = [this](TPaneUnDockEvent TUiSplitter::*event) {
    return [this, event](TObject*, TControl* client, bool& allow) {
      if (this->*event) (this->*event)(this, client, allow);
    };
  };
  auto forwardSiteInfo = [this](TPaneGetSiteInfoEvent TUiSplitter::*event) {
    return [this, event](TObject*, TControl* client, TRect& influence, TPoint mouse, bool& canDock) {
      if (this->*event) (this->*event)(this, client, influence, mouse, canDock);
    };
  };
  auto forwardOver = [this](TPaneDockOverEvent TUiSplitter::*event) {
    return [this, event](TObject*, TControl* client, int x, int y, bool& accept) {
      if (this->*event) (this->*event)(this, client, x, y, accept);
    };
  };
  pane1_->OnGetSiteInfo = forwardSiteInfo(&TUiSplitter::OnULGetSiteInfo);
  pane2_->OnGetSiteInfo = forwardSiteInfo(&TUiSplitter::OnLRGetSiteInfo);
  pane1_->OnDockOver = forwardOver(&TUiSplitter::OnULDockOver);
  pane2_->OnDockOver = forwardOver(&TUiSplitter::OnLRDockOver);
  pane1_->OnDockDrop = forwardDrop(&TUiSplitter::OnULDockDrop);
  pane2_->OnDockDrop = forwardDrop(&TUiSplitter::OnLRDockDrop);
  pane1_->OnUnDock = forwardUnDock(&TUiSplitter::OnULUnDock);
  pane2_->OnUnDock = forwardUnDock(&TUiSplitter::OnLRUnDock);
  // Both extents are measured from the starting position, so the first Resized has something to
  // work from.
  StoreRestoreExtent(position_);
  StoreFixedExtent();
  UpdatePanes();
}

TUiSplitter::~TUiSplitter() {
  // Marks the splitter as being destroyed, which makes Resized return early. The data objects
  // refer to the panes and go before the base class frees those.
  Destroying();
  data1_.reset();
  data2_.reset();
}

// The extent along which the bar moves: orHorizontal means panes side by side with an upright bar.
int TUiSplitter::Size() const { return orientation_ == orHorizontal ? Width() : Height(); }

// Percentages are taken of the size less half the bar: 200 pixels with a bar of 4 leave 198, so 50
// percent is position 99.
int TUiSplitter::Usable() const { return Size() - static_cast<int>(splitterWidth_ / 2u); }

int TUiSplitter::PercentToPosition(int p) const { return RoundEven(p / 100.0 * Usable()); }

int TUiSplitter::PositionLimit() const {
  // The largest position that keeps the whole bar inside the frame: 200 wide with a bar of 4 and
  // no frame gives 196. A splitter smaller than its bar gives 0, so the range 0 to limit stays
  // valid for std::clamp. The cast is needed because GetFrameWidth is not const.
  int64_t fw = const_cast<TUiSplitter*>(this)->GetFrameWidth();
  return ClampToInt(std::max<int64_t>(0, int64_t{Size()} - splitterWidth_ - 2 * fw));
}

int TUiSplitter::GetFrameWidth() {
  auto layer = [&](TFrameStyle s) {
    switch (s) {
    case fsFlat: return 1;
    case fsGroove:
    case fsBump:
    case fsLowered:
    case fsButtonDown:
    case fsRaised:
    case fsButtonUp: return 2;
    case fsStatus:
    case fsPopup: return BevelWidth();
    default: return 0;
    }
  };
  // The count is 0, 1 or 2, from the left and top sides alone, and multiplies both layers. With
  // both sides on, a border width of 1 and an outer fsLowered give 1 + 2 * 2 = 5, which ClientRect
  // takes off every edge.
  int sides = (BorderSides().Contains(sdLeft) ? 1 : 0) + (BorderSides().Contains(sdTop) ? 1 : 0);
  return BorderWidth() + sides * layer(BorderOuter()) + sides * layer(BorderInner());
}

TRect TUiSplitter::ClientRect() {
  int f = GetFrameWidth();
  TRect r = Rect(0, 0, Width(), Height());
  InflateRect(r, -f, -f);
  // A frame thicker than the control gives an empty rectangle rather than one with negative width.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TUiSplitter::AdjustClientRect(TRect& R) { R = ClientRect(); }

void TUiSplitter::AlignControls(TControl* AControl, TRect& R) {
  // During loading the stored bounds must stand, and the counter extends this to every splitter
  // while any one of them is inside Loaded.
  if (ComponentState().Contains(TComponentStateE::csLoading) || g_splittersLoading > 0) return;
  TUiCustomPanel::AlignControls(AControl, R);
}

void TUiSplitter::CreateParams(TCreateParams& Params) {
  TUiCustomPanel::CreateParams(Params);
  // Keeps the splitter's own painting off its child windows, so drawing the bar and background
  // does not run over the panes.
  Params.Style |= WS_CLIPCHILDREN;
}

void TUiSplitter::AdjustPosition(int& Pos) {
  // With a pane hidden there is no bar to keep within margins, and the position passes through
  // unchanged.
  if (!(pane1_->Visible() && pane2_->Visible())) return;
  // A closed hot spot may push the bar past the margins to the very edge. The flag must therefore
  // be set before SetPosition is called for closing and cleared before it is called for opening.
  bool ignore = hotSpotClosed_ && hotSpotIgnoreMargins_;
  int64_t lo = ignore ? 0 : marginMin_;
  int64_t hi = ignore ? 0 : marginMax_;
  int64_t p = Pos;
  if (p < lo) p = lo;
  // With size 200, a bar of 4, no frame and margins of 30, positions run from 30 to 166. The upper
  // limit is applied last and wins when the margins cross; it can be negative, so callers clamp to
  // 0 and PositionLimit afterwards.
  int64_t upper = int64_t{Size()} - hi - splitterWidth_ - 2 * int64_t{GetFrameWidth()};
  if (p > upper) p = upper;
  Pos = ClampToInt(p);
}

void TUiSplitter::SetPositionUnchecked(int v) {
  // Whatever the limits said, the bar stays inside the splitter.
  position_ = std::clamp(v, 0, PositionLimit());
  // The inverse of PercentToPosition: 99 of 198 gives 50. Both directions round, so a trip through
  // the position can change the percent.
  int u = Usable();
  percent_ = u > 0 ? RoundEven(static_cast<double>(position_) / u * 100.0) : 0;
}

void TUiSplitter::SetPosition(int v) {
  // An equal position is ignored, except during a resize, where the panes need new bounds although
  // the bar has not moved.
  if (v == position_ && !inResize_) return;
  AdjustPosition(v);
  v = std::clamp(v, 0, PositionLimit());
  // The handler sees the position after all limits, and a refusal leaves every field and the
  // layout as they were.
  if (!DoChanging(v)) return;
  SetPositionUnchecked(v);
  // OnChange fires at the end, when the panes and the fixed extent already match the new position.
  UpdatePanes();
  StoreFixedExtent();
  DoChange();
}

void TUiSplitter::SetPositionAndRestore(int v) {
  if (v == position_) return;
  SetPosition(v);
  // Stores the position reached after the limits, not the one asked for. Plain SetPosition leaves
  // the restore extent alone, which lets Resized come back to it.
  StoreRestoreExtent(position_);
}

bool TUiSplitter::DoChanging(int NewPos) {
  bool allow = true;
  if (OnChanging) OnChanging(this, NewPos, allow);
  return allow;
}

void TUiSplitter::DoChange() {
  if (OnChange) OnChange(this);
}

void TUiSplitter::DoHotSpotClick() {
  if (OnHotSpotClick) OnHotSpotClick(this);
}

void TUiSplitter::StoreFixedExtent() {
  // The extent to hold when the splitter is resized. For the lower right pane it is measured from
  // the far end and includes the bar: size 200 and position 150 give 50, so at size 300 Resized
  // puts the bar at 250.
  fixedExtent_ = fixedPane_ == TFixedPane::fpUpperLeft ? position_ : Size() - position_;
}

void TUiSplitter::StoreRestoreExtent(int Pos) {
  restoreExtent_ = fixedPane_ == TFixedPane::fpUpperLeft ? Pos : ClampToInt(int64_t{Size()} - Pos);
}

void TUiSplitter::UpdatePanes() {
  // The constructor can cause calls before both panes exist, and while loading the final sizes are
  // not known; Loaded lays out once at the end.
  if (ComponentState().Contains(TComponentStateE::csLoading) || !pane1_ || !pane2_) return;
  TRect c = ClientRect();
  int L = c.Left, T = c.Top, w = c.Width(), h = c.Height();
  bool v1 = pane1_->Visible(), v2 = pane2_->Visible();
  bool both = v1 && v2;
  // The clamp affects this layout alone; position_ keeps its value.
  int pos = both ? std::clamp(position_, 0, PositionLimit()) : position_;
  int sw = splitterWidth_;
  // Holds back alignment while the bounds change one by one. The guard turns it on again even if
  // an exception leaves the block.
  DisableAlign();
  {
    ScopeGuard enable([this] { EnableAlign(); });
    if (orientation_ == orHorizontal) {
      // With width 200, position 99 and a bar of 4, the first pane gets 0 to 99, the bar 99 to 103
      // and the second pane the remaining 97. A pane showing alone takes everything, and the bar
      // becomes empty, so it can be neither hit nor drawn.
      pane1_->SetBounds(L, T, both ? pos : v1 ? w : 0, h);
      barRect_ = both ? Bounds(L + pos, T, sw, h) : Bounds(L, T, 0, h);
      // Must follow the new barRect_, from which the hot spot is computed.
      CalcHotSpotRect();
      if (both)
        pane2_->SetBounds(L + pos + sw, T, std::max(0, w - pos - sw), h);
      else
        pane2_->SetBounds(L, T, v2 ? w : 0, h);
    } else {
      pane1_->SetBounds(L, T, w, both ? pos : v1 ? h : 0);
      barRect_ = both ? Bounds(L, T + pos, w, sw) : Bounds(L, T, w, 0);
      CalcHotSpotRect();
      if (both)
        pane2_->SetBounds(L, T + pos + sw, w, std::max(0, h - pos - sw));
      else
        pane2_->SetBounds(L, T, w, v2 ? h : 0);
    }
    // Splitters lying directly in a pane are laid out again too, and through the same call those
    // nested further down.
    for (TUiSplitterPane* pane : {pane1_, pane2_})
      for (int i = 0; i < pane->ControlCount(); ++i)
        if (auto* nested = dynamic_cast<TUiSplitter*>(pane->Controls(i))) nested->UpdatePanes();
  }
  // Update paints at once instead of waiting for the message queue, so the panes keep up with the
  // mouse.
  if (realTimeDrag_) {
    pane1_->Update();
    pane2_->Update();
  }
  // Drawing needs a window handle, which a splitter does not have before it is shown for the first
  // time.
  if (HandleAllocated()) {
    Invalidate();
    DrawSplitterBar();
  }
}

void TUiSplitter::CalcHotSpotRect() {
  const TRect& b = barRect_;
  // The stored percentage is not limited by its setter, so it is here.
  double percent = std::clamp(hotSpotSizePercent_, 0, 100) / 100.0;
  if (orientation_ == orHorizontal) {
    int c = b.Top + (b.Bottom - b.Top) / 2;
    // A bar 100 long at 50 percent gives a half of 25 and a spot from 25 to 75. Halving drops a
    // remainder: a length of 35 becomes 17 on each side of the centre. Across the bar the spot
    // takes the full width.
    int half = RoundEven(percent * (b.Bottom - b.Top)) / 2;
    hotSpotRect_ = Rect(b.Left, c - half, b.Right, c + half);
  } else {
    int c = b.Left + (b.Right - b.Left) / 2;
    int half = RoundEven(percent * (b.Right - b.Left)) / 2;
    hotSpotRect_ = Rect(c - half, b.Top, c + half, b.Bottom);
  }
}

void TUiSplitter::Resized() {
  // SetBounds can get here during construction, when there are no panes yet, or during
  // destruction.
  if (ComponentState().Contains(TComponentStateE::csWriting) ||
      ComponentState().Contains(TComponentStateE::csDestroying) || !pane1_)
    return;
  // Makes SetPosition lay out even when the position stays the same. The guard clears the flag on
  // every way out.
  inResize_ = true;
  ScopeGuard clear([this] { inResize_ = false; });
  int size = Size();
  if (fixedPane_ == TFixedPane::fpLowerRight) {
    // Keeps the lower right pane at its extent, so the upper left pane takes up the change in
    // size.
    SetPosition(ClampToInt(int64_t{size} - fixedExtent_));
    int64_t restore = int64_t{size} - restoreExtent_;
    if (int64_t{restoreExtent_} > position_ && !hotSpotClosed_) SetPosition(ClampToInt(restore));
    // The bar stays closed, but the position to reopen at moves with the far edge: size 300 and a
    // restore extent of 50 give 250.
    if (hotSpotClosed_) hotSpotPosition_ = ClampToInt(restore);
  } else if (usePercent_) {
    int u = Usable();
    // The pixel margins follow the new size. The upper one is counted from the far end: with 198
    // usable and PercentMax 80 it is 198 - 158 = 40.
    marginMin_ = RoundEven(percentMin_ / 100.0 * u);
    marginMax_ = u - RoundEven(percentMax_ / 100.0 * u);
    // Closed to the maximum asks for the whole usable size, and SetPosition brings that down to
    // what fits.
    int pos = !hotSpotClosed_ ? PercentToPosition(percent_) : hotSpotClosedToMax_ ? u : 0;
    // SetPosition recomputes percent_ from a rounded position, which would make the share drift
    // with each resize: 50 percent of 5 usable pixels is position 2, which reads back as 40.
    int keep = percent_;
    SetPosition(pos);
    if (!hotSpotClosed_) percent_ = keep; // the share stays what the user set
  } else {
    // Fits the current position into the new size. If shrinking from 200 to 100 pushed the bar
    // from 150 to 96, the step below takes it back to 150 once there is room, since restoreExtent_
    // still holds 150.
    SetPosition(position_);
    if (restoreExtent_ > position_ && !hotSpotClosed_) SetPosition(restoreExtent_);
  }
}

void TUiSplitter::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The old size is read before the base class changes it, so that a mere move does not lead to
  // Resized.
  int oldW = Width(), oldH = Height();
  TUiCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (Width() != oldW || Height() != oldH) Resized();
}

void TUiSplitter::SetOrientation(TOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  if (usePercent_) {
    SetPosition(PercentToPosition(percent_));
    int u = Usable();
    marginMin_ = RoundEven(percentMin_ / 100.0 * u);
    marginMax_ = u - RoundEven(percentMax_ / 100.0 * u);
  } else {
    // Without percentages the position stays the same number of pixels, now measured along the
    // other axis.
    UpdatePanes();
  }
  DrawSplitterBar();
}

void TUiSplitter::SetPercent(int v) {
  if (v == percent_) return;
  percent_ = v;
  // While loading just the number is kept; percent mode is not switched on by reading a form.
  if (ComponentState().Contains(TComponentStateE::csLoading)) return;
  usePercent_ = true;
  // The position is rounded and limited, and percent_ is then computed from it, so Percent can end
  // up different from v.
  SetPosition(PercentToPosition(v));
}

void TUiSplitter::SetPercentMin(int v) {
  percentMin_ = std::max(v, 0);
  // The pixel margin is derived in percent mode alone; otherwise the percentage waits until
  // SetUsePercent calls this setter again.
  if (!ComponentState().Contains(TComponentStateE::csLoading) && usePercent_)
    marginMin_ = RoundEven(percentMin_ / 100.0 * Usable());
}

void TUiSplitter::SetPercentMax(int v) {
  percentMax_ = std::min(v, 100);
  if (!ComponentState().Contains(TComponentStateE::csLoading) && usePercent_)
    marginMax_ = Usable() - RoundEven(percentMax_ / 100.0 * Usable());
}

void TUiSplitter::SetMarginMin(int v) {
  marginMin_ = std::max(v, 0);
  // The margin being set gives way, not the other: at size 200 with MarginMax 150, asking for 80
  // stores 50. The sum is taken in 64 bits so that large margins do not overflow.
  if (int64_t{marginMin_} + marginMax_ > Size()) marginMin_ = std::max(0, Size() - marginMax_);
}

void TUiSplitter::SetMarginMax(int v) {
  marginMax_ = std::max(v, 0);
  if (int64_t{marginMin_} + marginMax_ > Size()) marginMax_ = std::max(0, Size() - marginMin_);
}

void TUiSplitter::SetUsePercent(bool v) {
  if (v == usePercent_) return;
  usePercent_ = v;
  if (v) {
    // Percent mode and a fixed lower right pane exclude each other: this line drops the second,
    // and SetFixedPane drops the first. The percentages set earlier are turned into pixel margins
    // here.
    fixedPane_ = TFixedPane::fpUpperLeft;
    SetPercentMin(percentMin_);
    SetPercentMax(percentMax_);
  }
  SetPosition(position_);
}

void TUiSplitter::SetFixedPane(TFixedPane v) {
  if (v == fixedPane_) return;
  fixedPane_ = v;
  if (v == TFixedPane::fpLowerRight) usePercent_ = false;
  // Both extents are measured from the fixed side, so they have to be taken again when that side
  // changes.
  StoreRestoreExtent(position_);
  StoreFixedExtent();
}

void TUiSplitter::SetSplitterWidth(Word v) {
  if (v == splitterWidth_) return;
  splitterWidth_ = v;
  // UpdatePanes leaves barRect_ alone while loading, so the far edge of the bar is moved here as
  // well.
  if (orientation_ == orHorizontal)
    barRect_.Right = barRect_.Left + v;
  else
    barRect_.Bottom = barRect_.Top + v;
  UpdatePanes();
  Invalidate();
}

void TUiSplitter::SetSplitterStyle(TSplitterStyle v) {
  if (v == splitterStyle_) return;
  splitterStyle_ = v;
  // Two grip strips of three pixels need a bar of 6. Going back to the standard style does not
  // narrow it again.
  if (v != TSplitterStyle::ssStandard && splitterWidth_ < 6) SetSplitterWidth(6);
  Invalidate();
}

void TUiSplitter::SetHotSpotVisible(bool v) {
  if (v == hotSpotVisible_) return;
  hotSpotVisible_ = v;
  // The hot spot needs a bar of at least 7; hiding it keeps the wider bar.
  if (v && splitterWidth_ < 7) SetSplitterWidth(7);
  Invalidate();
}

void TUiSplitter::SetHotSpotHighlight(TColor v) {
  hotSpotHighlight_ = v;
  Invalidate();
}

void TUiSplitter::SetHotSpotDirection(THotSpotDirection v) {
  hotSpotDirection_ = v;
  Invalidate();
}

void TUiSplitter::SetHotSpotSizePercent(int v) {
  hotSpotSizePercent_ = v;
  CalcHotSpotRect();
  Invalidate();
}

// This and the three setters below change what GetFrameWidth returns. The base class has to store
// the new value first, because UpdatePanes reads it through ClientRect.
void TUiSplitter::SetBorderInner(TFrameStyle v) {
  if (v == BorderInner()) return;
  TUiCustomPanel::SetBorderInner(v);
  UpdatePanes();
}

void TUiSplitter::SetBorderOuter(TFrameStyle v) {
  if (v == BorderOuter()) return;
  TUiCustomPanel::SetBorderOuter(v);
  UpdatePanes();
}

void TUiSplitter::SetBorderSides(TSides v) {
  if (v == BorderSides()) return;
  TUiCustomPanel::SetBorderSides(v);
  UpdatePanes();
}

void TUiSplitter::SetBorderWidth(int v) {
  if (v == BorderWidth()) return;
  TUiCustomPanel::SetBorderWidth(v);
  UpdatePanes();
}

// Index 1 is the upper or left pane; any other number gives the second one.
TUiPaneData* TUiSplitter::GetPaneData(int Index) const { return Index == 1 ? data1_.get() : data2_.get(); }

void TUiSplitter::SetPaneData(int Index, const TUiPaneData& Value) { GetPaneData(Index)->Assign(Value); }

// ---------------------------------------------------------------------------
// The hot spot

void TUiSplitter::CloseHotSpot(bool ToMinimum) {
  // A second call must not go on, or the closed position would overwrite the one to return to.
  if (hotSpotClosed_) return;
  hotSpotClosed_ = true;
  hotSpotPosition_ = position_;
  hotSpotClosedToMin_ = ToMinimum;
  hotSpotClosedToMax_ = !ToMinimum;
  // The target is limited by SetPosition. The flags are already set, so AdjustPosition leaves out
  // the margins if HotSpotIgnoreMargins asks for that.
  SetPosition(ToMinimum ? 0 : kClosedToMax);
}

void TUiSplitter::ToggleHotSpot() { CloseHotSpot(hotSpotDirection_ == THotSpotDirection::hsdMin); }

void TUiSplitter::RestoreHotSpot() {
  if (!hotSpotClosed_) return;
  // Cleared before the move, so the margins apply again to the position the bar returns to.
  hotSpotClosed_ = hotSpotClosedToMin_ = hotSpotClosedToMax_ = false;
  SetPosition(hotSpotPosition_);
  StoreRestoreExtent(position_);
}

// Forgets the closed state without moving the bar.
void TUiSplitter::ResetHotSpot() { hotSpotClosed_ = hotSpotClosedToMin_ = hotSpotClosedToMax_ = false; }

// ---------------------------------------------------------------------------
// Dragging

void TUiSplitter::DrawDragBar(int Pos) {
  // Draws or erases the line, depending on whether it is already at Pos. With real-time dragging
  // the panes themselves move and there is no line.
  if (realTimeDrag_) return;
  int f = GetFrameWidth();
  // Positions count from inside the frame, while the line is drawn on the screen, hence the frame
  // width and the conversion.
  TPoint at = ClientToScreen(orientation_ == orHorizontal ? TPoint{f + Pos, f} : TPoint{f, f + Pos});
  halftone_.InvertOnScreen(Bounds(at.X, at.Y, barRect_.Width(), barRect_.Height()));
}

void TUiSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TUiCustomPanel::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !PtInRect(barRect_, {X, Y})) return;
  bool inHot = hotSpotVisible_ && PtInRect(hotSpotRect_, {X, Y});
  // A locked bar cannot be dragged, but its hot spot can still be clicked.
  if (!inHot && lockBar_) return;
  SetMouseCapture(true);
  // A press on the hot spot starts a drag as well; whether it ends as a click depends on whether
  // the bar moves before the button is released.
  dragging_ = true;
  hotSpotPressed_ = inHot;
  // Kept relative to the centre, which MouseMove subtracts in the same way, so the travel is the
  // distance from the point of the press.
  dragOffset_ = orientation_ == orHorizontal ? X - Width() / 2 : Y - Height() / 2;
  dragStartPos_ = position_;
  DrawDragBar(position_);
  lastDrawn_ = position_;
}

void TUiSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TUiCustomPanel::MouseMove(Shift, X, Y);
  if (hotSpotPressed_ && lockBar_) return;
  if (!dragging_) return;
  int64_t travel =
      orientation_ == orHorizontal ? int64_t{X} - Width() / 2 - dragOffset_ : int64_t{Y} - Height() / 2 - dragOffset_;
  // At width 200, a press at 101 with the bar at 99 stores an offset of 1. With the mouse at 121
  // the travel is 20 and the bar goes to 119.
  int pos = std::clamp(ClampToInt(int64_t{dragStartPos_} + travel), 0, PositionLimit());
  AdjustPosition(pos);
  // After a refusal the line stays at the last allowed position, which is also where MouseUp will
  // put the bar.
  if (!DoChanging(pos)) return;
  if (pos != lastDrawn_) {
    // The first real movement turns the press into a drag: the click is cancelled and the bar no
    // longer counts as closed.
    hotSpotClosed_ = hotSpotClosedToMin_ = hotSpotClosedToMax_ = false;
    hotSpotPressed_ = false;
    // The old line is erased before the new one is drawn; each call inverts, so lastDrawn_ must be
    // exactly where the line stands.
    DrawDragBar(lastDrawn_);
    DrawDragBar(pos);
    if (realTimeDrag_) {
      SetPosition(pos);
      restoreExtent_ = fixedPane_ == TFixedPane::fpLowerRight ? Size() - pos : pos;
    }
  }
  lastDrawn_ = pos;
}

void TUiSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TUiCustomPanel::MouseUp(Button, Shift, X, Y);
  if (!((dragging_ && Button == TMouseButton::mbLeft) || hotSpotPressed_)) return;
  bool wasDragging = dragging_;
  dragging_ = false;
  SetMouseCapture(false);
  if (!realTimeDrag_ && wasDragging) {
    // The line is erased before the panes move, since inverting over changed pixels would leave
    // traces.
    DrawDragBar(lastDrawn_);
    SetPosition(lastDrawn_);
    StoreRestoreExtent(lastDrawn_);
  }
  // Still set here just when the bar did not move, so what follows is a click.
  if (!hotSpotPressed_) return;
  hotSpotPressed_ = false;
  // Releasing the button outside the hot spot cancels the click.
  if (!PtInRect(hotSpotRect_, {X, Y})) return;
  if (!hotSpotClosed_) {
    // With hsdBoth the half that was clicked picks the side: the upper or left half closes to the
    // minimum. DrawHotSpot splits at the same middle when it highlights a half.
    bool firstHalf = orientation_ == orHorizontal ? Y < hotSpotRect_.Top + hotSpotRect_.Height() / 2
                                                  : X < hotSpotRect_.Left + hotSpotRect_.Width() / 2;
    bool toMin = hotSpotDirection_ == THotSpotDirection::hsdMin ||
                 (hotSpotDirection_ == THotSpotDirection::hsdBoth && firstHalf);
    CloseHotSpot(toMin);
  } else {
    // The same steps as RestoreHotSpot, with the flags cleared before the move.
    hotSpotClosed_ = hotSpotClosedToMin_ = hotSpotClosedToMax_ = false;
    SetPosition(hotSpotPosition_);
    StoreRestoreExtent(position_);
  }
  // Fired when the bar has already moved, so a handler sees the new state.
  DoHotSpotClick();
}

void TUiSplitter::ShowControl(TControl* AControl) {
  if ((AControl == pane1_ || AControl == pane2_) && !ComponentState().Contains(TComponentStateE::csLoading)) {
    if (TCustomForm* form = GetParentForm(this)) {
      // Walks up from the focused control; if it lies inside this splitter, the splitter itself
      // becomes the active control before the pane is shown.
      for (TControl* c = form->ActiveControl(); c; c = c->Parent())
        if (c == this) {
          form->SetActiveControl(this);
          break;
        }
    }
    // The cast is sound because the pointer was just found equal to one of the panes. The layout
    // follows from the visibility message.
    static_cast<TUiSplitterPane*>(AControl)->SetPaneVisible(true);
    return;
  }
  AControl->SetVisible(true);
}

// ---------------------------------------------------------------------------
// Painting

void TUiSplitter::Paint() {
  TUiCustomPanel::Paint();
  // Drawn after the base class, whose background would cover it.
  DrawSplitterBar();
}

void TUiSplitter::DrawSplitterBar() {
  if (!HandleAllocated()) return;
  TCanvas* c = Canvas();
  // The standard style has no drawing of its own, and the panel's background shows as the bar.
  if (splitterStyle_ != TSplitterStyle::ssStandard)
    DrawBar(c, barRect_, orientation_ == orHorizontal, splitterStyle_, Color());
  if (hotSpotVisible_) DrawHotSpot(false, {-1, -1});
}

void TUiSplitter::DrawHotSpot(bool Highlighted, TPoint MousePoint) {
  if (!HandleAllocated() || IsRectEmpty(hotSpotRect_)) return;
  TCanvas* c = Canvas();
  const TRect r = hotSpotRect_;
  const bool horz = orientation_ == orHorizontal; // the hot spot runs down a vertical bar
  // All four sides are drawn in the shadow colour first; left and top are drawn over in the
  // highlight colour after the fill, which makes the spot look raised.
  DrawSides(c, r, clBtnShadow, clBtnShadow, AllSides);
  TRect inside = r;
  InflateRect(inside, -1, -1);
  c->Brush()->SetStyle(bsSolid);
  // Along the hot spot: a = along, b = across.
  const int aStart = horz ? r.Top : r.Left, aEnd = horz ? r.Bottom : r.Right;
  const int bStart = horz ? r.Left : r.Top, bEnd = horz ? r.Right : r.Bottom;
  const int mid = aStart + (aEnd - aStart) / 2;
  // The drawing below is written once, in distances along and across the spot; this turns them
  // into x and y for either orientation.
  auto at = [&](int a, int b) { return horz ? TPoint{b, a} : TPoint{a, b}; };
  const bool both = hotSpotDirection_ == THotSpotDirection::hsdBoth;
  if (both) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(inside);
    if (Highlighted) {
      c->Brush()->SetColor(hotSpotHighlight_);
      // Once closed, a click anywhere on the spot reopens the bar, so all of it lights up. While
      // open, just the half under the mouse does, since that half decides the direction.
      if (hotSpotClosed_) {
        c->FillRect(inside);
      } else {
        int mouseA = horz ? MousePoint.Y : MousePoint.X;
        TRect half = inside;
        if (mouseA < mid)
          (horz ? half.Bottom : half.Right) = mid;
        else
          (horz ? half.Top : half.Left) = mid;
        c->FillRect(half);
      }
    }
  } else {
    c->Brush()->SetColor(Highlighted ? hotSpotHighlight_ : clBtnFace);
    c->FillRect(inside);
  }
  DrawSides(c, r, clBtnHighlight, clBtnHighlight, TSides{sdLeft, sdTop});
  // A dark and a light line next to each other make a groove between the two halves.
  if (both && !hotSpotClosed_) {
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(at(mid, bStart + 1).X, at(mid, bStart + 1).Y);
    c->LineTo(at(mid, bEnd - 1).X, at(mid, bEnd - 1).Y);
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(at(mid + 1, bStart + 1).X, at(mid + 1, bStart + 1).Y);
    c->LineTo(at(mid + 1, bEnd - 1).X, at(mid + 1, bEnd - 1).Y);
  }
  // Arrows: true points towards the maximum (right or down).
  const int across = bStart + (bEnd - bStart) / 2;
  auto arrow = [&](int a, bool towardsMax) {
    // A small triangle three pixels long, with its base reaching two pixels either side of a.
    int tip = towardsMax ? across + 1 : across - 1;
    int back = towardsMax ? across - 1 : across + 1;
    std::vector<TPoint> pts{horz ? TPoint{tip, a} : TPoint{a, tip}, horz ? TPoint{back, a - 2} : TPoint{a - 2, back},
                            horz ? TPoint{back, a + 2} : TPoint{a + 2, back}};
    c->Pen()->SetColor(clHighlight);
    c->Brush()->SetColor(clHighlight);
    c->Polygon(pts);
  };
  bool nearStartMax, nearEndMax;
  // Arrows point the way a click would move the bar, so they turn round when it is closed. With
  // hsdBoth and an open bar each half has its own direction; closed, both point away from the side
  // it was closed to.
  switch (hotSpotDirection_) {
  case THotSpotDirection::hsdMin: nearStartMax = nearEndMax = hotSpotClosed_; break;
  case THotSpotDirection::hsdMax: nearStartMax = nearEndMax = !hotSpotClosed_; break;
  default:
    if (!hotSpotClosed_) {
      nearStartMax = false;
      nearEndMax = true;
    } else {
      nearStartMax = nearEndMax = hotSpotClosedToMin_;
    }
    break;
  }
  // The end is exclusive, so 8 from the start and 9 from the end leave the same eight pixels
  // outside each arrow.
  arrow(aStart + 8, nearStartMax);
  arrow(aEnd - 9, nearEndMax);
  // Grip dots.
  int count = (aEnd - aStart - 32) / 3 + 1;
  // A spot 100 long gets (100 - 32) / 3 + 1 = 23 dots, at 15 to 81 from its start, clear of the
  // arrow centred at 91. At length 20 the count is negative and the loop does not run.
  for (int i = 0, a = aStart + 15; i < count; ++i, a += 3) {
    // Leaves room around the groove between the halves.
    if (both && !hotSpotClosed_ && std::abs(a - mid) <= 4) continue;
    TPoint p = at(a, across);
    c->SetPixels(p.X, p.Y, clHighlightText);
    TPoint q = at(a + 1, across + 1);
    c->SetPixels(q.X, q.Y, clHighlight);
  }
}

void TUiSplitter::UpdateHotSpotHover(bool AllowBothHalves) {
  if (!hotSpotVisible_ || !HandleAllocated()) return;
  TPoint p = GetClientCursorPos();
  bool inside = PtInRect(hotSpotRect_, p);
  if (inside) {
    // Normally redrawn on entry alone, to avoid flicker. With two halves it is redrawn on each
    // cursor message, since the mouse may have crossed from one half to the other.
    if (mouseOutsideHotSpot_ || (AllowBothHalves && hotSpotDirection_ == THotSpotDirection::hsdBoth))
      DrawHotSpot(true, p);
    mouseOutsideHotSpot_ = false;
  } else if (!mouseOutsideHotSpot_) {
    DrawHotSpot(false, p);
    mouseOutsideHotSpot_ = true;
  }
}

void TUiSplitter::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_SETCURSOR: {
    UpdateHotSpotHover(true);
    TPoint p = GetClientCursorPos();
    // A locked bar keeps the normal cursor, even over a hot spot that can be clicked.
    if (PtInRect(barRect_, p) && !lockBar_) {
      bool hot = hotSpotVisible_ && PtInRect(hotSpotRect_, p);
      HCURSOR cur =
          orientation_ == orHorizontal ? (hot ? cursorHorzHot_ : cursorHorz_) : (hot ? cursorVertHot_ : cursorVert_);
      ::SetCursor(cur);
      // A result of 1 tells Windows that the cursor is set. The base class is skipped, so it
      // cannot put its own back.
      m.Result = 1;
      return;
    }
    break;
  }
  case CM_MOUSELEAVE:
    TUiCustomPanel::Dispatch(m);
    UpdateHotSpotHover(false);
    return;
  case WM_SHOWWINDOW:
    TUiCustomPanel::Dispatch(m);
    if (!ComponentState().Contains(TComponentStateE::csDestroying)) {
      pane1_->Invalidate();
      pane2_->Invalidate();
    }
    return;
  }
  TUiCustomPanel::Dispatch(m);
}

// ---------------------------------------------------------------------------
// Stored form data

namespace {

void WriteNames(TWriter& w, TUiSplitterPane* pane, TComponent* owner) {
  w.WriteListBegin();
  for (int i = 0; i < pane->ControlCount(); ++i) {
    TControl* c = pane->Controls(i);
    // Names are looked up through the owner in Loaded, so controls without a name or with another
    // owner could not be found again.
    if (c->Owner() == owner && !c->Name().empty()) w.WriteIdent(c->Name());
  }
  w.WriteListEnd();
}

void ReadNames(TReader& r, TStringList* names) {
  names->Clear();
  r.ReadListBegin();
  // The names are just collected here, because the controls may not have been read yet; Loaded
  // puts them into their panes.
  while (!r.EndOfList())
    names->Add(r.ReadIdent());
  r.ReadListEnd();
}

} // namespace

void TUiSplitter::DefineProperties(TFiler* Filer) {
  TUiCustomPanel::DefineProperties(Filer);
  Filer->DefineProperty(
      "BarSize",
      [this](TReader& r) {
        r.ReadListBegin();
        int v[4] = {0, 0, 0, 0};
        for (int& x : v)
          x = static_cast<int>(r.ReadInteger());
        // Further values in the list are skipped, so that a longer list does not upset the reading
        // that follows.
        while (!r.EndOfList())
          r.SkipValue();
        r.ReadListEnd();
        barRect_ = Rect(v[0], v[1], v[2], v[3]);
        CalcHotSpotRect();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        // Must keep the order left, top, right, bottom, in which the reader fills its array.
        for (int x : {barRect_.Left, barRect_.Top, barRect_.Right, barRect_.Bottom})
          w.WriteInteger(x);
        w.WriteListEnd();
      },
      Filer->Ancestor() == nullptr);
  // All three flags are written whenever the hot spot is closed, and none of them when it is open,
  // so the stored state is complete or absent.
  auto flag = [&](const char* name, bool TUiSplitter::*field) {
    Filer->DefineProperty(
        name, [this, field](TReader& r) { this->*field = r.ReadBoolean(); },
        [this, field](TWriter& w) { w.WriteBoolean(this->*field); }, hotSpotClosed_);
  };
  flag("HotSpotClosed", &TUiSplitter::hotSpotClosed_);
  flag("HotSpotClosedToMin", &TUiSplitter::hotSpotClosedToMin_);
  flag("HotSpotClosedToMax", &TUiSplitter::hotSpotClosedToMax_);
  Filer->DefineProperty(
      "HotSpotPosition", [this](TReader& r) { hotSpotPosition_ = static_cast<int>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(hotSpotPosition_); }, hotSpotClosed_);
  Filer->DefineProperty(
      "UpperLeftControls", [this](TReader& r) { ReadNames(r, names1_.get()); },
      [this](TWriter& w) { WriteNames(w, pane1_, Owner()); }, true);
  Filer->DefineProperty(
      "LowerRightControls", [this](TReader& r) { ReadNames(r, names2_.get()); },
      [this](TWriter& w) { WriteNames(w, pane2_, Owner()); }, true);
  // Older forms kept limits of their own; they are read and dropped.
  for (const char* old : {"PositionMin", "PositionMax"})
    Filer->DefineProperty(
        old, [](TReader& r) { r.ReadInteger(); }, nullptr, false);
  // The settings the splitter keeps in fields of its own.
  Filer->DefineProperty(
      "Position", [this](TReader& r) { position_ = static_cast<int>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(position_); }, true);
  Filer->DefineProperty(
      "Orientation", [this](TReader& r) { orientation_ = r.ReadInteger() ? orVertical : orHorizontal; },
      [this](TWriter& w) { w.WriteInteger(orientation_ == orVertical ? 1 : 0); }, orientation_ != orHorizontal);
  Filer->DefineProperty(
      "SplitterWidth", [this](TReader& r) { splitterWidth_ = static_cast<Word>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(splitterWidth_); }, splitterWidth_ != 4);
  Filer->DefineProperty(
      "HotSpotVisible", [this](TReader& r) { hotSpotVisible_ = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(hotSpotVisible_); }, hotSpotVisible_);
  // The other settings here go straight into their fields; this one uses the setter, which stores
  // the number and stops while the form is loading.
  Filer->DefineProperty(
      "Percent", [this](TReader& r) { SetPercent(static_cast<int>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(percent_); }, percent_ != 50);
}

void TUiSplitter::Loaded() {
  // The counter is shared, so splitters inside one another do not align each other while names and
  // bounds are being settled. The guard lowers it on every way out.
  ++g_splittersLoading;
  ScopeGuard leave([] { --g_splittersLoading; });
  // Comes before the layout, because UpdatePanes returns while csLoading is still set.
  TUiCustomPanel::Loaded();
  TCustomForm* form = GetParentForm(this);
  // Moving controls to another parent can take the focus away, so the active control is remembered
  // and set again at the end.
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  // Taken from the stored position before the next line clamps it, so a later enlargement can
  // still bring that position back.
  StoreRestoreExtent(position_);
  // A loaded position skips the margins and the OnChanging event and is just kept inside the
  // splitter.
  SetPositionUnchecked(position_);
  UpdatePanes();
  DisableAlign();
  {
    ScopeGuard enable([this] { EnableAlign(); });
    if (TComponent* owner = Owner()) {
      for (auto [pane, names] : {std::pair{pane1_, names1_.get()}, std::pair{pane2_, names2_.get()}}) {
        // Names that no longer match a control are passed over. The list is emptied afterwards, so
        // another call does not move the controls again.
        for (int i = 0; i < names->Count(); ++i)
          if (auto* c = dynamic_cast<TControl*>(owner->FindComponent(names->Strings(i)))) c->SetParent(pane);
        names->Clear();
      }
    }
  }
  if (form && active && form->ActiveControl() != active) form->SetActiveControl(active);
}

// ---------------------------------------------------------------------------
// TUiCustomSizePanel

TUiCustomSizePanel::TUiCustomSizePanel(TComponent* AOwner) : TUiCustomPanel(AOwner) {
  SetBorderOuter(fsNone);
  // Called for their effect: each call makes sure the picture is registered. Dispatch fetches the
  // cursors by name later.
  SplitterCursor("UISPLIT_HORZ");
  SplitterCursor("UISPLIT_HORZHOTSPOT");
  SplitterCursor("UISPLIT_VERT");
  SplitterCursor("UISPLIT_VERTHOTSPOT");
  TUiCustomPanel::SetAlign(alLeft);
}

TUiCustomSizePanel::~TUiCustomSizePanel() = default;

// True when the bar lies flat along the bottom or top edge, so that the height is what gets sized.
bool TUiCustomSizePanel::Horizontal() const { return Align() == alTop || Align() == alBottom; }

// The bar sits on the edge facing the rest of the parent: right for a left panel, bottom for a top
// one. There the panel grows as the coordinate grows; otherwise it is the reverse.
bool TUiCustomSizePanel::BarAtFarEdge() const { return Align() == alTop || Align() == alLeft; }

int TUiCustomSizePanel::PanelExtent() const { return Horizontal() ? Height() : Width(); }

TRect TUiCustomSizePanel::SizeBarRect() const {
  // A dock site gets one pixel more. A left panel 200 wide with a bar of 4 has its bar at 196 to
  // 200, and as a dock site at 195 to 200. Other alignments give an empty rectangle, which turns
  // off hits and drawing.
  int w = Width(), h = Height(), d = DockSite() ? 1 : 0;
  switch (Align()) {
  case alTop: return Rect(0, h - sizeBarWidth_ - d, w, h);
  case alBottom: return Rect(0, 0, w, sizeBarWidth_ + d);
  case alLeft: return Rect(w - sizeBarWidth_ - d, 0, w, h);
  case alRight: return Rect(0, 0, sizeBarWidth_ + d, h);
  default: return Rect(0, 0, 0, 0);
  }
}

TRect TUiCustomSizePanel::HotSpotRect() const {
  TRect b = SizeBarRect();
  if (IsRectEmpty(b)) return b;
  double percent = std::clamp(hotSpotSizePercent_, 0, 100) / 100.0;
  if (Horizontal()) {
    int len = RoundEven(b.Width() * percent);
    // At a height of 101 and 50 percent, 50.5 rounds to 50 and the spot runs from 25 to 75.
    int start = b.Left + (b.Width() - len) / 2;
    return Rect(start, b.Top, start + len, b.Bottom);
  }
  int len = RoundEven(b.Height() * percent);
  int start = b.Top + (b.Height() - len) / 2;
  return Rect(b.Left, start, b.Right, start + len);
}

TRect TUiCustomSizePanel::ClientRect() {
  TRect r = TUiCustomPanel::ClientRect();
  // One pixel more than the bar. ClampSize and the closed size in MouseUp add the same pixel, so
  // the three must change together.
  int cut = sizeBarWidth_ + 1;
  switch (Align()) {
  case alTop: r.Bottom -= cut; break;
  case alBottom: r.Top += cut; break;
  case alLeft: r.Right -= cut; break;
  case alRight: r.Left += cut; break;
  default: break;
  }
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

int TUiCustomSizePanel::AvailableExtent() const {
  TWinControl* parent = Parent();
  // Callers test Parent first, because without one there is nothing to measure.
  if (!parent) throw Exception("No parent specified");
  TRect r = parent->ClientRect();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // The panel itself is left out, so the result is the largest extent it could take: a client
    // width of 600 with a visible right panel of 150 gives 450.
    if (c == this || !c->Visible()) continue;
    switch (c->Align()) {
    case alTop: r.Top += c->Height(); break;
    case alBottom: r.Bottom -= c->Height(); break;
    case alLeft: r.Left += c->Width(); break;
    case alRight: r.Right -= c->Width(); break;
    default: break;
    }
  }
  return std::max(0, Horizontal() ? r.Height() : r.Width());
}

void TUiCustomSizePanel::ClampMargins() {
  if (!Parent()) return;
  int avail = AvailableExtent();
  // MarginMin gives way first and MarginMax just if that is not enough. With 50 available, 60 and
  // 70 become 0 and 50.
  if (int64_t{marginMin_} + marginMax_ > avail) marginMin_ = std::max(0, avail - marginMax_);
  if (int64_t{marginMin_} + marginMax_ > avail) marginMax_ = std::max(0, avail - marginMin_);
}

void TUiCustomSizePanel::SetMarginMin(int v) {
  marginMin_ = std::max(v, 0);
  // Before the panel has a parent the margins wait for one.
  if (!Parent()) return;
  int avail = AvailableExtent();
  // Unlike ClampMargins, each setter shrinks the margin it was given and leaves the other alone.
  if (int64_t{marginMin_} + marginMax_ > avail) marginMin_ = std::max(0, avail - marginMax_);
}

void TUiCustomSizePanel::SetMarginMax(int v) {
  marginMax_ = std::max(v, 0);
  if (!Parent()) return;
  int avail = AvailableExtent();
  if (int64_t{marginMin_} + marginMax_ > avail) marginMax_ = std::max(0, avail - marginMin_);
}

void TUiCustomSizePanel::SetParent(TWinControl* AParent) {
  TUiCustomPanel::SetParent(AParent);
  // Margins set before there was a parent are fitted now; with a null parent this does nothing.
  ClampMargins();
}

void TUiCustomSizePanel::SetSizeBarWidth(int v) {
  v = std::max(v, 1);
  if (v == sizeBarWidth_) return;
  sizeBarWidth_ = v;
  // ClientRect depends on the bar's width, so the children have to be aligned again.
  Realign();
  Invalidate();
}

void TUiCustomSizePanel::SetSizeBarStyle(TSplitterStyle v) {
  if (v == sizeBarStyle_) return;
  sizeBarStyle_ = v;
  if (v != TSplitterStyle::ssStandard && sizeBarWidth_ < 6) SetSizeBarWidth(6);
  Invalidate();
}

void TUiCustomSizePanel::SetHotSpotVisible(bool v) {
  if (v == hotSpotVisible_) return;
  hotSpotVisible_ = v;
  if (v && sizeBarWidth_ < 7) SetSizeBarWidth(7);
  // Without a hot spot there would be no way to click the panel open, so it stops counting as
  // closed; its size is not changed.
  if (!v) hotSpotClosed_ = false;
  Invalidate();
}

void TUiCustomSizePanel::SetHotSpotHighlight(TColor v) {
  hotSpotHighlight_ = v;
  Invalidate();
}

void TUiCustomSizePanel::SetHotSpotSizePercent(int v) {
  hotSpotSizePercent_ = v;
  Invalidate();
}

void TUiCustomSizePanel::SetAlign(TAlign v) {
  TUiCustomPanel::SetAlign(v);
  Realign();
  Invalidate();
}

int TUiCustomSizePanel::ClampSize(int64_t size) const {
  // At least the margin and the bar; at most what the parent leaves free
  // beside the other edge-aligned controls, less MarginMax.
  int64_t lo = int64_t{marginMin_} + sizeBarWidth_ + 1;
  // With a margin of 20 and a bar of 4 the minimum is 25; with 450 available and MarginMax 50 the
  // maximum is 400. If the two cross, the minimum wins, and without a parent the result is the
  // minimum.
  int64_t hi = Parent() ? int64_t{AvailableExtent()} - marginMax_ : lo;
  return static_cast<int>(std::max(lo, std::min(size, std::max(lo, hi))));
}

void TUiCustomSizePanel::DrawDragLine(int Travel) {
  TRect b = SizeBarRect();
  if (Horizontal())
    OffsetRect(b, 0, Travel);
  else
    OffsetRect(b, Travel, 0);
  // Calling again with the same travel erases the line, provided the panel has neither moved nor
  // changed its size in between.
  TPoint at = ClientToScreen({b.Left, b.Top});
  halftone_.InvertOnScreen(Bounds(at.X, at.Y, b.Width(), b.Height()));
}

void TUiCustomSizePanel::ApplySize(int size) {
  if (Horizontal())
    SetHeight(size);
  else
    SetWidth(size);
}

void TUiCustomSizePanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TUiCustomPanel::MouseDown(Button, Shift, X, Y);
  // The second press of a double click does not start a drag.
  if (Button != TMouseButton::mbLeft || Shift.Contains(TShiftStateE::ssDouble) || !PtInRect(SizeBarRect(), {X, Y}))
    return;
  bool inHot = hotSpotVisible_ && PtInRect(HotSpotRect(), {X, Y});
  if (!inHot && lockBar_) return;
  hotSpotPressed_ = inHot;
  SetMouseCapture(true);
  dragging_ = true;
  // Sizes during the drag are worked out from this starting point, not step by step, so rounding
  // and clamping do not add up.
  dragStartMouse_ = Horizontal() ? Y : X;
  startSize_ = PanelExtent();
  lastTravel_ = 0;
  if (!realTimeDrag_) {
    // lineShown_ records that a line is on the screen and must be erased in MouseUp.
    DrawDragLine(0);
    lineShown_ = true;
  }
}

void TUiCustomSizePanel::MouseMove(TShiftState Shift, int X, int Y) {
  TUiCustomPanel::MouseMove(Shift, X, Y);
  UpdateHover();
  if (!dragging_ || (hotSpotPressed_ && lockBar_)) return;
  // A panel aligned to the top or left grows with the mouse; one aligned to
  // the bottom or right against it.
  int64_t moved = int64_t{Horizontal() ? Y : X} - dragStartMouse_;
  if (realTimeDrag_) moved += startSize_ - PanelExtent(); // the panel moved under the mouse
  int sign = BarAtFarEdge() ? 1 : -1;
  int size = ClampSize(int64_t{startSize_} + sign * moved);
  // Travel is taken from the clamped size, so the line stops at the limit while the mouse goes on.
  // A right panel growing by 30 has a travel of -30.
  int travel = sign * (size - startSize_);
  if (travel == lastTravel_) return;
  // Once the bar has moved, the release no longer counts as a click on the hot spot.
  hotSpotPressed_ = false;
  if (realTimeDrag_) {
    ApplySize(size);
  } else {
    DrawDragLine(lastTravel_);
    DrawDragLine(travel);
  }
  lastTravel_ = travel;
}

void TUiCustomSizePanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TUiCustomPanel::MouseUp(Button, Shift, X, Y);
  if (!dragging_) return;
  dragging_ = false;
  SetMouseCapture(false);
  if (!realTimeDrag_) {
    // Erased before the size changes, since the line is placed from the current bar rectangle.
    if (lineShown_) DrawDragLine(lastTravel_);
    lineShown_ = false;
    // Undoes the sign from MouseMove: a right panel that started at 200 with a travel of -30
    // becomes 230.
    if (lastTravel_ != 0) ApplySize(startSize_ + (BarAtFarEdge() ? lastTravel_ : -lastTravel_));
  }
  if (!hotSpotPressed_) return;
  hotSpotPressed_ = false;
  if (!PtInRect(HotSpotRect(), {X, Y})) return;
  hotSpotClosed_ = !hotSpotClosed_;
  if (hotSpotClosed_) {
    // The size is saved before the panel shrinks, so that the next click can return to it.
    hotSpotPosition_ = PanelExtent();
    // What remains is the bar and its extra pixel, plus the margin unless that is to be ignored.
    ApplySize(sizeBarWidth_ + 1 + (hotSpotIgnoreMargins_ ? 0 : marginMin_));
  } else {
    ApplySize(BarAtFarEdge() && Parent() ? ClampSize(hotSpotPosition_) : hotSpotPosition_);
  }
  Invalidate();
  if (OnHotSpotClick) OnHotSpotClick(this);
}

void TUiCustomSizePanel::UpdateHover() {
  if (!hotSpotVisible_ || !HandleAllocated() || (hotSpotPressed_ && lockBar_)) return;
  bool inside = PtInRect(HotSpotRect(), GetClientCursorPos());
  // Redraws on entering and leaving alone; the spot has a single highlighted state here, so
  // movement inside it changes nothing.
  if (inside == hover_) return;
  hover_ = inside;
  DrawHotSpot(inside);
}

void TUiCustomSizePanel::DrawHotSpot(bool Highlighted) {
  TRect r = HotSpotRect();
  if (!HandleAllocated() || IsRectEmpty(r)) return;
  TCanvas* c = Canvas();
  DrawSides(c, r, clBtnShadow, clBtnShadow, AllSides);
  TRect inside = r;
  InflateRect(inside, -1, -1);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Highlighted ? hotSpotHighlight_ : clBtnFace);
  c->FillRect(inside);
  DrawSides(c, r, clBtnHighlight, clBtnHighlight, TSides{sdLeft, sdTop});
  // One arrow in the middle pointing the way a click moves the bar: the
  // panel closes towards its edge, or opens away from it.
  bool horz = Horizontal();
  // An open left panel gives dir -1 and an arrow to the left, a closed one +1 and an arrow to the
  // right. For right panels both are reversed.
  bool towardsEdge = !hotSpotClosed_;
  // Direction along the panel's axis in which the bar would move.
  int dir = (BarAtFarEdge() ? -1 : 1) * (towardsEdge ? 1 : -1);
  int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  std::vector<TPoint> pts;
  if (horz)
    pts = {{cx, cy + dir}, {cx - 2, cy - dir}, {cx + 2, cy - dir}};
  else
    pts = {{cx + dir, cy}, {cx - dir, cy - 2}, {cx - dir, cy + 2}};
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(clHighlight);
  c->Brush()->SetColor(clHighlight);
  c->Polygon(pts);
}

void TUiCustomSizePanel::Paint() {
  TUiCustomPanel::Paint();
  TRect b = SizeBarRect();
  if (IsRectEmpty(b)) return;
  DrawBar(Canvas(), b, !Horizontal(), sizeBarStyle_, Color());
  // Uses the remembered hover state, so a repaint under the mouse keeps the highlight.
  if (hotSpotVisible_) DrawHotSpot(hover_);
}

void TUiCustomSizePanel::Dispatch(TMessage& m) {
  if (m.Msg == WM_SETCURSOR) {
    UpdateHover();
    TPoint p = GetClientCursorPos();
    if (PtInRect(SizeBarRect(), p) && !lockBar_) {
      bool hot = hotSpotVisible_ && PtInRect(HotSpotRect(), p);
      // The pictures are named after the direction of the drag: a top or bottom panel is sized up
      // and down and takes the VERT ones.
      const char* name = Horizontal() ? (hot ? "UISPLIT_VERTHOTSPOT" : "UISPLIT_VERT")
                                      : (hot ? "UISPLIT_HORZHOTSPOT" : "UISPLIT_HORZ");
      ::SetCursor(SplitterCursor(name));
      m.Result = 1;
      return;
    }
  } else if (m.Msg == CM_MOUSELEAVE) {
    TUiCustomPanel::Dispatch(m);
    UpdateHover();
    return;
  }
  TUiCustomPanel::Dispatch(m);
}

void TUiCustomSizePanel::DefineProperties(TFiler* Filer) {
  TUiCustomPanel::DefineProperties(Filer);
  // Both values are stored just while the panel is closed; an open panel has no size to return to.
  Filer->DefineProperty(
      "HotSpotClosed", [this](TReader& r) { hotSpotClosed_ = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(hotSpotClosed_); }, hotSpotClosed_);
  Filer->DefineProperty(
      "HotSpotPosition", [this](TReader& r) { hotSpotPosition_ = static_cast<int>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(hotSpotPosition_); }, hotSpotClosed_);
}

std::unique_ptr<TUiPanelDockManager> TUiCustomSizePanel::CreateDockManager() {
  return std::make_unique<TUiSizePanelDockManager>(this);
}

// ---------------------------------------------------------------------------
// TUiSizePanelDockManager

TRect TUiSizePanelDockManager::DockArea() {
  // The panel's client area already leaves the bar out; the docked
  // clients keep off it by the bar's width besides.
  TRect r = TUiPanelDockManager::DockArea();
  // The area can only shrink here. For a left dock site 200 wide with a bar of 4, the clients end
  // at 195 at the latest, where the bar begins.
  switch (sizePanel_->Align()) {
  case alTop: r.Bottom = std::min(r.Bottom, sizePanel_->SizeBarRect().Top); break;
  case alBottom: r.Top = std::max(r.Top, sizePanel_->SizeBarRect().Bottom); break;
  case alLeft: r.Right = std::min(r.Right, sizePanel_->SizeBarRect().Left); break;
  case alRight: r.Left = std::max(r.Left, sizePanel_->SizeBarRect().Right); break;
  default: break;
  }
  return r;
}
