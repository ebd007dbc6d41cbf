// Dockable tool panels and the multi dock.

#include "themes/SkinDkPanels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WindowPrint.h"
#include "platform/gui/Windows.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarHint.h"

namespace {

bool IsDesigning(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csDesigning); }
bool IsLoading(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csLoading); }
bool IsDestroying(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csDestroying); }

// Left and right docks count as vertical: panels stack from top to bottom, so a panel's length
// along the dock is its height and its thickness across is its width. Top and bottom docks swap
// the two.
bool VerticalDock(const TBarDock* Dock) { return Dock->Position() == dpLeft || Dock->Position() == dpRight; }

// The thickness of the caption strip, whether it lies along the top of a panel or stands at its
// left side.
int CaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

// The desktop's work area: the largest size a panel read from a file may
// take.
TRect WorkArea() {
  TRect r{};
  // When the query fails or gives an empty rectangle, the whole screen stands in, so the limits
  // taken from it stay usable.
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0) || r.Width() <= 0 || r.Height() <= 0)
    r = TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return r;
}

// A size read from a file: no larger than the client limit (when there is
// one) and the work area.
int BoundReadSize(int Value, int MaxClient, int WorkExtent) {
  // A MaxClient of 0 or less means no client limit, so the work area alone bounds the value: 5000
  // on a work area 1920 wide comes out as 1920. Small or negative values pass through; the panel's
  // setters raise them.
  if (MaxClient > 0) Value = std::min(Value, MaxClient);
  return std::min(Value, std::max(WorkExtent, 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes along a multi dock

TSkinSplitSize SkinBoundSplitSize(int Size, int Min, int Max, int Length) {
  // Makes limits that std::clamp can take, with 0 <= Min <= Max. A Max below Min, as the 0 of a
  // panel without a limit, becomes the dock's length: Size 300, Min 50, Max 0, Length 200 gives
  // Max 200 and Size 200. If the length itself is below Min, Max is raised to Min.
  TSkinSplitSize r;
  r.Min = std::max(Min, 0);
  r.Max = Max < r.Min ? Length : Max;
  r.Max = std::max(r.Max, r.Min);
  r.Size = std::clamp(Size, r.Min, r.Max);
  return r;
}

// Fits the wished sizes to Length by giving each panel that can still move an equal share of the
// difference, pass after pass. Sizes 100, 100, 100 with Length 330 and a third Max of 105 first
// become 110, 110, 105; the 5 left over then go to the first two, giving 113, 112, 105.
std::vector<int> SkinSpreadSizes(const std::vector<TSkinSplitSize>& Sizes, int Length) {
  std::vector<int> s;
  long long total = 0, mins = 0, maxes = 0;
  for (const TSkinSplitSize& z : Sizes) {
    s.push_back(z.Size);
    total += z.Size;
    mins += z.Min;
    maxes += z.Max;
  }
  if (total == Length || s.empty()) return s;
  // Even the smallest sizes fill the length, so all panels go to Min and the row may run past the
  // end of the dock.
  if (mins >= Length) {
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = Sizes[i].Min;
    return s;
  }
  // Even the largest sizes don't overfill the length, so all go to Max and a gap may stay at the
  // end.
  if (maxes <= Length) {
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = Sizes[i].Max;
    return s;
  }
  // Each pass either spreads all that is left or takes at least one panel
  // to its bound, which then drops out: it ends within a pass per panel.
  std::vector<bool> out(s.size(), false);
  for (std::size_t pass = 0; pass <= s.size(); ++pass) {
    // Measured afresh from the sizes, so whatever the clamped panels could not take in the last
    // pass is shared out again. Positive means the panels must grow, negative that they must
    // shrink.
    const long long d = Length - std::accumulate(s.begin(), s.end(), 0LL);
    if (d == 0) break;
    // Candidates are the panels not yet dropped that have room in the direction of d.
    std::vector<std::size_t> movable;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (!out[i] && (d > 0 ? s[i] < Sizes[i].Max : s[i] > Sizes[i].Min)) movable.push_back(i);
    if (movable.empty()) break;
    // The running total is rounded, not each share, so the whole pixels handed out add up to d.
    // For d = 10 and three panels the totals 3.33, 6.67 and 10 round to 3, 7 and 10, and the
    // panels get 3, 4 and 3.
    const double share = static_cast<double>(d) / static_cast<double>(movable.size());
    double running = 0;
    long long rounded = 0;
    for (std::size_t i : movable) {
      running += share;
      const long long next = std::llround(running);
      const long long grown = s[i] + (next - rounded);
      rounded = next;
      // A panel passing its bound stops there and takes no further share.
      if (grown <= Sizes[i].Min || grown >= Sizes[i].Max) out[i] = true;
      s[i] = static_cast<int>(std::clamp<long long>(grown, Sizes[i].Min, Sizes[i].Max));
    }
  }
  return s;
}

// Moves the border between panels Split and Split + 1 by D pixels, positive towards the end, and
// keeps the total. The nearest panel on each side gives or takes first and the rest goes on
// outwards. Sizes 100, 100, 100 with Min 50 and wide maxima, Split 0 and D 80 give 180, 50, 70.
std::vector<int> SkinSplitSizes(const std::vector<TSkinSplitSize>& Start, int Split, int D) {
  std::vector<int> s;
  for (const TSkinSplitSize& z : Start) s.push_back(z.Size);
  const int n = static_cast<int>(s.size());
  // The last panel has no border after it, so Split must be at most n - 2; otherwise the starting
  // sizes come back unchanged.
  if (Split < 0 || Split >= n - 1 || D == 0) return s;
  // Changes panels from First towards Last by Amount; answers what their
  // limits left over.
  auto pass = [&](int first, int last, long long amount) {
    const int step = first <= last ? 1 : -1;
    for (int i = first; amount != 0; i += step) {
      // The sum is 64 bits wide so that a large amount cannot overflow before it is clamped.
      const long long want = s[i] + amount;
      const long long got = std::clamp<long long>(want, Start[i].Min, Start[i].Max);
      s[i] = static_cast<int>(got);
      amount = want - got;
      // Tested before the step, so the same loop can run downwards to 0 as well as upwards to the
      // last panel.
      if (i == last) break;
    }
    return amount;
  };
  long long d = D;
  // The side before the split goes first; d shrinks to what its limits really took, and the other
  // side is then asked for just that much.
  d -= pass(Split, 0, d);
  const long long rest = pass(Split + 1, n - 1, -d);
  // The far side ran into its limits, and the leftover has the opposite sign to d. With sizes 100,
  // 100, 100, Min 50 and D 120, the far side gives up 100 and leaves -20, so d becomes 100. The
  // near side is put back to its start and redone with the smaller amount, which ends in 200, 50,
  // 50.
  if (rest != 0) {
    d += rest;
    for (int i = 0; i <= Split; ++i) s[i] = Start[i].Size;
    pass(Split, 0, d);
  }
  return s;
}

// ---------------------------------------------------------------------------
// TSkinDockablePanel

TSkinDockablePanel::TSkinDockablePanel(TComponent* AOwner) : TBarCustomDockableWindow(AOwner) {
  SetDblClickUndock(false);
  SetCloseButtonWhenDocked(true);
  // Goes through SetOwnBounds so that the starting size is not recorded as one the user chose.
  SetOwnBounds(Left(), Top(), 128, 128);
  SetFullSize(true);
  SetParentColor(false);
  UpdateThemeColor();
  AddThemeNotification(this);
}

// Undoes the registration made in the constructor, so that theme notices are no longer sent to a
// panel that is gone.
TSkinDockablePanel::~TSkinDockablePanel() { RemoveThemeNotification(this); }

// Null when the panel floats or sits in a plain dock.
TSkinMultiDock* TSkinDockablePanel::MultiDock() {
  return Docked() ? dynamic_cast<TSkinMultiDock*>(CurrentDock()) : nullptr;
}

// True implies a current dock, which is why the split setters use CurrentDock() after it without a
// test of their own.
bool TSkinDockablePanel::InMultiDock(bool Vertical) {
  TSkinMultiDock* md = MultiDock();
  return md && VerticalDock(md) == Vertical;
}

// Sets bounds that come from the panel's own code. While ownSize_ is above 0, SetBounds does not
// pass the size on to SizeChanging, so the stored docked and floating sizes stay as they are. It
// is a counter because such calls can nest, and the guard lowers it even when SetBounds throws.
void TSkinDockablePanel::SetOwnBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ++ownSize_;
  ScopeGuard done([this] { --ownSize_; });
  SetBounds(ALeft, ATop, AWidth, AHeight);
}

// The floor of 8 keeps a client area that can still be seen. The present size is left alone; the
// new minimum counts when sizes are next worked out.
void TSkinDockablePanel::SetMinClientWidth(int Value) { minClientWidth_ = std::max(Value, 8); }
void TSkinDockablePanel::SetMinClientHeight(int Value) { minClientHeight_ = std::max(Value, 8); }

// Value is a client width. It is stored in any state but applied at once only on a left or right
// dock, where width is the thickness: 200 with a frame of 4 makes the window 204 wide. The bounds
// are set before the dock arranges, since a multi dock reads the panel's real width during a
// resize.
void TSkinDockablePanel::SetDockedWidth(int Value) {
  dockedWidth_ = std::max(Value, minClientWidth_);
  if (!Docked() || !CurrentDock() || !VerticalDock(CurrentDock())) return;
  TPoint nc;
  GetDockedNCAreaSize(nc);
  SetOwnBounds(Left(), Top(), nc.X + dockedWidth_, Height());
  CurrentDock()->ArrangeToolbars();
}

// The counterpart for top and bottom docks, where height is the thickness.
void TSkinDockablePanel::SetDockedHeight(int Value) {
  dockedHeight_ = std::max(Value, minClientHeight_);
  if (!Docked() || !CurrentDock() || VerticalDock(CurrentDock())) return;
  TPoint nc;
  GetDockedNCAreaSize(nc);
  SetOwnBounds(Left(), Top(), Width(), nc.Y + dockedHeight_);
  CurrentDock()->ArrangeToolbars();
}

// While docked, 0 may be stored and means "not chosen yet": GetBaseSize fills it in when the panel
// first floats. A panel that is not docked is held to its minimum at once.
void TSkinDockablePanel::SetFloatingWidth(int Value) {
  floatingWidth_ = std::max(Value, 0);
  if (!Docked()) floatingWidth_ = std::max(floatingWidth_, minClientWidth_);
  if (Floating()) Arrange();
}

void TSkinDockablePanel::SetFloatingHeight(int Value) {
  floatingHeight_ = std::max(Value, 0);
  if (!Docked()) floatingHeight_ = std::max(floatingHeight_, minClientHeight_);
  if (Floating()) Arrange();
}

// The wished length along a top or bottom multi dock. The dock may give the panel another length
// when it shares out its space; in other places the value is just kept.
void TSkinDockablePanel::SetSplitWidth(int Value) {
  splitWidth_ = std::max(Value, 0);
  if (InMultiDock(false)) CurrentDock()->ArrangeToolbars();
}

void TSkinDockablePanel::SetSplitHeight(int Value) {
  splitHeight_ = std::max(Value, 0);
  if (InMultiDock(true)) CurrentDock()->ArrangeToolbars();
}

void TSkinDockablePanel::SetBorderSize(int Value) {
  Value = std::max(Value, 0);
  if (Value == borderSize_) return;
  borderSize_ = Value;
  Realign();
}

void TSkinDockablePanel::AlignControls(TControl* AControl, TRect& Rect) {
  // The inset can be larger than the panel. With a width of 10 and a border of 8, Left becomes 8
  // and Right 2; raising Right to 8 gives the children an empty rectangle instead of an inverted
  // one.
  InflateRect(Rect, -borderSize_, -borderSize_);
  Rect.Right = std::max(Rect.Right, Rect.Left);
  Rect.Bottom = std::max(Rect.Bottom, Rect.Top);
  TBarCustomDockableWindow::AlignControls(AControl, Rect);
}

// Makes the window work out its client area again after the frame's thickness has changed:
// SWP_FRAMECHANGED brings on WM_NCCALCSIZE, while the other flags leave place, size and order
// alone. The dock arranges afterwards, because a thicker or thinner frame changes the room the
// panel needs.
void TSkinDockablePanel::FrameChanged() {
  if (!Docked() || !HandleAllocated()) return;
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (CurrentDock()) CurrentDock()->ArrangeToolbars();
}

void TSkinDockablePanel::SetCaptionRotation(TDPCaptionRotation Value) {
  if (Value == captionRotation_) return;
  captionRotation_ = Value;
  FrameChanged();
}

void TSkinDockablePanel::SetShowCaptionWhenDocked(bool Value) {
  if (Value == showCaptionWhenDocked_) return;
  showCaptionWhenDocked_ = Value;
  FrameChanged();
}

void TSkinDockablePanel::SetUseThemeColor(bool Value) {
  if (ChangeThemeColorUse(*this, useThemeColor_, Value)) UpdateThemeColor();
}

void TSkinDockablePanel::UpdateThemeColor() { ApplyThemeColor(*this, useThemeColor_, settingColor_, ViewType()); }

// Combines flags for the theme's queries; the same value answers SKM_GETVIEWTYPE.
TSkinViewType TSkinDockablePanel::ViewType() {
  TSkinViewType v = svtPanel;
  if (Floating()) v |= svtFloating;
  if (Resizable()) v |= svtResizable;
  return v;
}

// Unless the rotation is forced, the caption runs across the dock's direction: at the left side of
// a panel in a top or bottom dock, on top in a left or right dock. A floating panel answers false.
bool TSkinDockablePanel::VerticalCaption() {
  if (!Docked() || !CurrentDock()) return false;
  switch (captionRotation_) {
    case TDPCaptionRotation::dpcrAlwaysVert: return true;
    case TDPCaptionRotation::dpcrAlwaysHorz: return false;
    default: return !VerticalDock(CurrentDock());
  }
}

// The total the frame adds to the client size, for a dock passed in, so that a dock can ask about
// itself. The choice of caption side must agree with VerticalCaption, or the measured and drawn
// frames differ. With a border of 2 and a caption of 20, an unrotated panel gets 24 by 4 in a top
// dock and 4 by 24 in a left one.
void TSkinDockablePanel::GetDockedNCAreaSizeFor(TBarDock* Dock, TPoint& Size) {
  TPoint border{2, 2};
  if (CurrentTheme) CurrentTheme->GetViewBorder(svtPanel | (Resizable() ? svtResizable : 0), border);
  Size = TPoint{2 * border.X, 2 * border.Y};
  if (!showCaptionWhenDocked_ || !Dock) return;
  bool vertical = !VerticalDock(Dock);
  if (captionRotation_ == TDPCaptionRotation::dpcrAlwaysVert) vertical = true;
  if (captionRotation_ == TDPCaptionRotation::dpcrAlwaysHorz) vertical = false;
  if (vertical) Size.X += CaptionHeight();
  else Size.Y += CaptionHeight();
}

void TSkinDockablePanel::GetDockedNCAreaSize(TPoint& Size) {
  // Not docked, the answer is zero, so the limits in ConstrainedResize are then plain client
  // sizes.
  if (!Docked() || !CurrentDock()) {
    Size = TPoint{0, 0};
    return;
  }
  GetDockedNCAreaSizeFor(CurrentDock(), Size);
}

// Turns the client limits into outer ones by adding the frame. A limit of 0 leaves the caller's
// value untouched; the layout code passes 0 in, and SkinBoundSplitSize then reads a maximum of 0
// as no limit.
void TSkinDockablePanel::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
  TPoint nc;
  GetDockedNCAreaSize(nc);
  if (minClientWidth_ > 0) MinWidth = minClientWidth_ + nc.X;
  if (minClientHeight_ > 0) MinHeight = minClientHeight_ + nc.Y;
  if (maxClientWidth_ > 0) MaxWidth = maxClientWidth_ + nc.X;
  if (maxClientHeight_ > 0) MaxHeight = maxClientHeight_ + nc.Y;
}

void TSkinDockablePanel::GetMinMaxSize(TPoint& AMinClientSize, TPoint& AMaxClientSize) {
  AMinClientSize = TPoint{minClientWidth_, minClientHeight_};
  AMaxClientSize = TPoint{maxClientWidth_, maxClientHeight_};
}

// The client size the panel wants. Docked, it is the panel's own size across the dock and the
// dock's client length less the frame along it; floating, it is the stored floating size.
void TSkinDockablePanel::GetBaseSize(TPoint& Size) {
  TBarDock* dock = Docked() ? CurrentDock() : nullptr;
  if (dock) {
    TPoint nc;
    GetDockedNCAreaSizeFor(dock, nc);
    if (VerticalDock(dock))
      Size = TPoint{dockedWidth_, std::max(0, dock->ClientHeight() - nc.Y)};
    else
      Size = TPoint{std::max(0, dock->ClientWidth() - nc.X), dockedHeight_};
    return;
  }
  // First time afloat: the width is taken over from a horizontal dock, where the panel was
  // stretched along it, and otherwise from the docked width. The result is stored, so later calls
  // keep to it. The height works the same way with a vertical dock.
  if (floatingWidth_ == 0) {
    TBarDock* last = LastDock();
    floatingWidth_ = last && !VerticalDock(last) && Width() > 0 ? Width() : dockedWidth_;
  }
  if (floatingHeight_ == 0) {
    TBarDock* last = LastDock();
    floatingHeight_ = last && VerticalDock(last) && Height() > 0 ? Height() : dockedHeight_;
  }
  Size = TPoint{floatingWidth_, floatingHeight_};
}

TPoint TSkinDockablePanel::ArrangeControls(TBarDockType) {
  TPoint size;
  GetBaseSize(size);
  return size;
}

// The base's refusal stands; after it, the kind of dock must be among the supported ones.
bool TSkinDockablePanel::CanDockTo(TBarDock* Dock) {
  if (!TBarCustomDockableWindow::CanDockTo(Dock)) return false;
  return supportedDocks_.Contains(dynamic_cast<TSkinMultiDock*>(Dock) ? TDockKind::dkMultiDock
                                                                      : TDockKind::dkStandard);
}

// Records a size given from outside. Docked, just the thickness is kept, as a client size and not
// below the minimum; the length along the dock belongs to the dock. Floating, the size is stored
// as it comes.
void TSkinDockablePanel::SizeChanging(int AWidth, int AHeight) {
  if (ownSize_ > 0) return;
  TPoint nc;
  GetDockedNCAreaSize(nc);
  if (Docked() && CurrentDock()) {
    if (VerticalDock(CurrentDock())) dockedWidth_ = std::max(AWidth - nc.X, minClientWidth_);
    else dockedHeight_ = std::max(AHeight - nc.Y, minClientHeight_);
  } else if (Floating()) {
    floatingWidth_ = std::max(AWidth, 0);
    floatingHeight_ = std::max(AHeight, 0);
  }
}

void TSkinDockablePanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the base call, since Width() and Height() change in it. SizeChanging then gets
  // the size the window really took, which may differ from the one asked for.
  const bool resized = AWidth != Width() || AHeight != Height();
  TBarCustomDockableWindow::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (resized && ownSize_ == 0 && !UpdatingBounds()) SizeChanging(Width(), Height());
}

// Reaches a floating window that already exists; one made later gets the distance in
// CreateFloatingWindowParent.
void TSkinDockablePanel::SetSnapDistance(int Value) {
  snapDistance_ = std::max(Value, 0);
  if (auto* fp = dynamic_cast<TSkinFloatingWindowParent*>(FloatingParent())) fp->SetSnapDistance(snapDistance_);
}

TBarFloatingWindowParent* TSkinDockablePanel::CreateFloatingWindowParent() {
  auto* fp = new TSkinFloatingWindowParent(nullptr);
  fp->SetSnapDistance(snapDistance_);
  return fp;
}

void TSkinDockablePanel::GetFloatingBorderSize(TPoint& Size) {
  if (!CurrentTheme) {
    TBarCustomDockableWindow::GetFloatingBorderSize(Size);
    return;
  }
  CurrentTheme->GetViewBorder(svtPanel | svtFloating | (Resizable() ? svtResizable : 0), Size);
}

// ---------------------------------------------------------------------------
// The docked frame

TRect TSkinDockablePanel::DockedCaptionRect() {
  // In window coordinates, with 0, 0 at the corner of the frame, as DockedHitTest needs them. With
  // a width of 128 and a caption of 20, a horizontal caption is 2, 2, 126, 22. An empty rectangle
  // means no caption to hit.
  if (!Docked() || !showCaptionWhenDocked_ || IsDesigning(this)) return TRect{};
  const int h = CaptionHeight();
  if (VerticalCaption()) return TRect{2, 2, 2 + h, std::max(2, Height() - 2)};
  return TRect{2, 2, std::max(2, Width() - 2), 2 + h};
}

// A square one pixel smaller than the caption is high, at the right end of a horizontal caption or
// the bottom end of a vertical one. For the caption 2, 2, 126, 22 it is 107, 2, 126, 21.
TRect TSkinDockablePanel::DockedCloseButtonRect() {
  const TRect caption = DockedCaptionRect();
  if (IsRectEmpty(caption) || !CloseButtonWhenDocked()) return TRect{};
  const int side = CaptionHeight() - 1;
  if (VerticalCaption()) return TRect{caption.Left, caption.Bottom - side, caption.Left + side, caption.Bottom};
  return TRect{caption.Right - side, caption.Top, caption.Right, caption.Top + side};
}

// Takes P in window coordinates and tests from the outside in: the resize edge, the split edges,
// the caption with its button, the client area and last the plain border. The code returned
// decides in Dispatch which cursor shows and which loop a press starts.
int TSkinDockablePanel::DockedHitTest(TPoint P) {
  const int w = Width(), h = Height();
  if (P.X < 0 || P.Y < 0 || P.X >= w || P.Y >= h) return HTNOWHERE;
  TBarDock* dock = CurrentDock();
  if (!Docked() || !dock) return HTCLIENT;
  // The edge that resizes is the one turned away from the dock's side: the bottom edge in a top
  // dock, the left edge in a right dock.
  if (Resizable()) {
    switch (dock->Position()) {
      case dpTop: if (P.Y >= h - 2) return HTBOTTOM; break;
      case dpBottom: if (P.Y < 2) return HTTOP; break;
      case dpLeft: if (P.X >= w - 2) return HTRIGHT; break;
      case dpRight: if (P.X < 2) return HTLEFT; break;
    }
  }
  if (auto* md = dynamic_cast<TSkinMultiDock*>(dock)) {
    // A split edge needs a neighbour on that side, so the first panel has none before it and the
    // last none after it. An index still at -1 switches both off.
    int index = -1;
    for (int i = 0; i < md->ToolbarCount(); ++i)
      if (md->Toolbars(i) == this) index = i;
    const bool before = index > 0, after = index >= 0 && index + 1 < md->ToolbarCount();
    if (VerticalDock(md)) {
      if (P.Y < 2 && before) return HT_DP_SPLIT_TOP;
      if (P.Y >= h - 2 && after) return HT_DP_SPLIT_BOTTOM;
    } else {
      if (P.X < 2 && before) return HT_DP_SPLIT_LEFT;
      if (P.X >= w - 2 && after) return HT_DP_SPLIT_RIGHT;
    }
  }
  const TRect caption = DockedCaptionRect();
  if (PtInRect(caption, P)) return PtInRect(DockedCloseButtonRect(), P) ? HT_BAR_CLOSE : HT_BAR_DRAG;
  TRect client = ClientRect();
  TPoint origin{0, 0};
  // Moves the client rectangle from client to window coordinates by the distance between the
  // client origin and the window's corner, both taken on the screen.
  if (HandleAllocated()) {
    TRect wr;
    GetWindowRect(Handle(), &wr);
    ::ClientToScreen(Handle(), &origin);
    OffsetRect(client, origin.X - wr.Left, origin.Y - wr.Top);
  }
  return PtInRect(client, P) ? HTCLIENT : HTBORDER;
}

// Draws the docked frame into a DC whose origin is the window's corner. Both WM_NCPAINT and
// WM_PRINT come here, so a printed panel has the same frame as one on the screen.
void TSkinDockablePanel::PaintNCArea(HDC DC) {
  if (!CurrentTheme || !HandleAllocated()) return;
  TRect wr;
  GetWindowRect(Handle(), &wr);
  TRect cr = ClientRect();
  TPoint origin{0, 0};
  ::ClientToScreen(Handle(), &origin);
  OffsetRect(cr, origin.X - wr.Left, origin.Y - wr.Top);
  const TRect whole{0, 0, wr.Width(), wr.Height()};
  TSkinPanelInfo info;
  info.Wnd = Handle();
  info.ViewType = ViewType();
  info.IsVertical = VerticalCaption();
  info.AllowDrag = CurrentDock() && CurrentDock()->AllowDrag();
  info.BorderStyle = BorderStyle() == TFormBorderStyle::bsSingle ? TBorderStyle::bsSingle : TBorderStyle::bsNone;
  CurrentTheme->GetViewBorder(info.ViewType, info.BorderSize);
  info.ClientWidth = cr.Width();
  info.ClientHeight = cr.Height();
  info.ShowCaption = showCaptionWhenDocked_ && !IsDesigning(this);
  // clDefault goes to the theme in place of a colour when the panel follows it; otherwise the
  // panel's own colour does.
  info.EffectiveColor = useThemeColor_ ? TColor(clDefault) : Color();
  // Bit 1 says there is a button, 2 that the cursor is on it and 4 that it is pressed, so a
  // pressed button under the cursor gives 7. Without a button the state stays as the structure was
  // made.
  if (info.ShowCaption && CloseButtonWhenDocked()) info.CloseButtonState = 1 | (closeHot_ ? 2 : 0) | (closePushed_ ? 4 : 0);
  info.Caption = WideToAnsi(Caption());
  // The clipping set next cuts the client area out, so frame painting cannot touch the contents.
  // Restoring the saved state gives the DC back to its user without that clipping.
  const int saved = SaveDC(DC);
  ExcludeClipRect(DC, cr.Left, cr.Top, cr.Right, cr.Bottom);
  CurrentTheme->PaintDockPanelNCArea(DC, whole, info);
  if (IsDesigning(this)) {
    HPEN pen = CreatePen(PS_DOT, 1, ColorToRGB(clBtnShadow));
    HPEN oldPen = SelectObject(DC, pen);
    HBRUSH oldBrush = SelectObject(DC, GetStockBrush(NULL_BRUSH));
    Rectangle(DC, 0, 0, whole.Right, whole.Bottom);
    // The old brush and pen go back in first, because GDI must not delete a pen still selected in
    // a DC.
    SelectObject(DC, oldBrush);
    SelectObject(DC, oldPen);
    DeleteObject(pen);
  }
  RestoreDC(DC, saved);
}

void TSkinDockablePanel::PaintBackground(HDC DC) {
  const TRect client = ClientRect();
  TSkinMultiDock* md = MultiDock();
  if (md && CurrentTheme && md->ThemePaintsBackground() && md->HandleAllocated()) {
    // The dock's rectangle in this window's client coordinates.
    TPoint mine{0, 0}, dock{0, 0};
    ::ClientToScreen(Handle(), &mine);
    ::ClientToScreen(md->Handle(), &dock);
    // The theme gets the dock's whole rectangle seen from this panel, so a pattern runs on from
    // dock to panel without a seam. A dock starting at 100 on the screen and a panel client at 120
    // give an offset of -20.
    TRect outer = md->ClientRect();
    OffsetRect(outer, dock.X - mine.X, dock.Y - mine.Y);
    CurrentTheme->PaintDock(DC, client, outer, static_cast<int>(md->Position()) + 1);
    return;
  }
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(DC, &client, brush);
  DeleteObject(brush);
}

// Follows the mouse from a press on the close button and repaints the frame at once at each change
// between pushed and released.
void TSkinDockablePanel::TrackCloseButton() {
  const TRect button = DockedCloseButtonRect();
  const bool clicked = TrackButton(Handle(), button, [this](bool pushed) {
    closePushed_ = pushed;
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  });
  // The button's state is cleared and the frame redrawn before Close, which comes last so that
  // nothing here uses the panel after it.
  closePushed_ = false;
  closeHot_ = false;
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  if (clicked) Close();
}

// Handles the end of a theme change. The client size of a floating panel was noted at notice 1,
// because the frame may have a different thickness by now.
void TSkinDockablePanel::ThemeChanged() {
  UpdateThemeColor();
  TBarFloatingWindowParent* fp = FloatingParent();
  if (Floating() && fp && Parent() == fp && floatingClientBefore_.cx > 0) {
    // The floating window keeps its client size and its centre; the frame
    // round it is the new theme's.
    const TBarFloatingFrame frame = fp->Frame();
    const TRect client = BarFloatingClientRect(frame);
    // Window less client is the thickness of the present frame, to which the old client size is
    // added. If the frame takes 6 and the client was 200, the window becomes 206; had it been 210
    // wide, dx is -4 and Left moves 2 to the right, which keeps the centre.
    const int w = frame.WindowSize.cx - client.Width() + floatingClientBefore_.cx;
    const int h = frame.WindowSize.cy - client.Height() + floatingClientBefore_.cy;
    const int dx = w - fp->Width(), dy = h - fp->Height();
    fp->SetBounds(fp->Left() - dx / 2, fp->Top() - dy / 2, w, h);
    SetOwnBounds(0, 0, floatingClientBefore_.cx, floatingClientBefore_.cy);
    RecalcNCArea(fp);
    if (fp->HandleAllocated()) RedrawWindow(fp->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  // Cleared so that a later notice 3 without a notice 1 before it cannot bring back an outdated
  // size.
  floatingClientBefore_ = TSize{0, 0};
  if (Docked()) {
    FrameChanged();
    if (HandleAllocated())
      RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

// Takes over the frame's messages while the panel is docked; those it leaves with break go on to
// the base, as do the frame messages of a floating panel.
void TSkinDockablePanel::Dispatch(TMessage& Message) {
  const bool docked = Docked() && CurrentDock() != nullptr;
  switch (Message.Msg) {
    case SKM_GETVIEWTYPE:
      Message.Result = ViewType();
      return;
    case SKM_THEMECHANGE:
      if (Message.WParam == 1)
        floatingClientBefore_ = Floating() ? TSize{Width(), Height()} : TSize{0, 0};
      else if (Message.WParam == 3)
        ThemeChanged();
      return;
    case CM_COLORCHANGED:
      // A colour change while settingColor_ is 0 did not come from applying the theme's colour, so
      // the panel's own colour wins and it stops following the theme.
      if (settingColor_ == 0) useThemeColor_ = false;
      break;
    case WM_NCCALCSIZE:
      if (!docked || !Message.LParam) break;
      {
        // On entry the rectangle is the whole window, on return the client area. The cast also
        // serves when LParam points to a plain rectangle, since rgrc[0] lies at the start of the
        // structure. The insets must match GetDockedNCAreaSizeFor, or docked client sizes come out
        // wrong.
        TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
        TPoint border{2, 2};
        if (CurrentTheme) CurrentTheme->GetViewBorder(ViewType(), border);
        const int caption = showCaptionWhenDocked_ ? CaptionHeight() : 0;
        const bool vertical = VerticalCaption();
        r.Left += border.X + (vertical ? caption : 0);
        r.Top += border.Y + (vertical ? 0 : caption);
        r.Right -= border.X;
        r.Bottom -= border.Y;
        // A window smaller than its frame gets an empty client area, not an inverted one.
        r.Right = std::max(r.Right, r.Left);
        r.Bottom = std::max(r.Bottom, r.Top);
        Message.Result = 0;
      }
      return;
    case WM_NCHITTEST:
      if (!docked) break;
      {
        TRect wr;
        GetWindowRect(Handle(), &wr);
        // The message holds screen coordinates. The cast to short keeps their sign, which matters
        // on a monitor to the left of or above the main one.
        Message.Result = DockedHitTest(TPoint{static_cast<short>(LOWORD(Message.LParam)) - wr.Left,
                                              static_cast<short>(HIWORD(Message.LParam)) - wr.Top});
      }
      return;
    case WM_NCPAINT:
      if (!docked || !CurrentTheme) break;
      {
        HDC dc = GetWindowDC(Handle());
        SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
        PaintNCArea(dc);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_PRINT:
      if (!docked || !CurrentTheme) break;
      Message.Result = HandleWMPrint(
          Handle(), Message, [this](HWND, HDC DC, void*) { PaintNCArea(DC); }, nullptr);
      return;
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(Message.WParam));
      // A result of 1 tells Windows that the background is done.
      Message.Result = 1;
      return;
    case WM_NCMOUSEMOVE:
      if (docked) {
        // For this message WParam is the hit code, so the button is hot just while the cursor is
        // over it. The frame is redrawn when that changes, not at each move.
        const bool hot = Message.WParam == static_cast<WPARAM>(HT_BAR_CLOSE);
        if (hot != closeHot_) {
          closeHot_ = hot;
          RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        }
        if (hot) {
          TRACKMOUSEEVENT tme{};
          // TME_NONCLIENT is needed because the button lies outside the client area. Without the
          // leave message the button would stay hot after the cursor left the window. A request is
          // used up when it fires, hence a new one with each move.
          tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
          tme.hwndTrack = Handle();
          TrackMouseEvent(&tme);
        }
      }
      break;
    case WM_NCMOUSELEAVE:
      if (closeHot_) {
        closeHot_ = false;
        if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      }
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (!docked) break;
      // A quick second press on an edge starts its loop as the first did.
      if (Message.Msg == WM_NCLBUTTONDBLCLK && static_cast<int>(Message.WParam) >= HT_BAR_DRAG) break;
      switch (static_cast<int>(Message.WParam)) {
        case HTLEFT: case HTTOP: case HTRIGHT: case HTBOTTOM:
          DockedResizeLoop(static_cast<int>(Message.WParam));
          return;
        case HT_DP_SPLIT_LEFT: case HT_DP_SPLIT_RIGHT: case HT_DP_SPLIT_TOP: case HT_DP_SPLIT_BOTTOM:
          SplitResizeLoop(static_cast<int>(Message.WParam));
          return;
        case HT_BAR_CLOSE:
          TrackCloseButton();
          return;
        case HT_BAR_DRAG:
          // Just the cursor is set here; the break hands the press to the base.
          if (CanDrag()) ::SetCursor(LoadCursor(IDC_SIZEALL));
          break;
        default: break;
      }
      break;
    case WM_SETCURSOR:
      if (docked && CurrentDock()->AllowsDrag()) {
        // Stays 0 for the other hit codes, and the base then chooses the cursor.
        int cursor = 0;
        switch (LOWORD(Message.LParam)) {
          case HT_BAR_DRAG: case HT_BAR_CLOSE: cursor = IDC_ARROW; break;
          case HTLEFT: case HTRIGHT: case HT_DP_SPLIT_LEFT: case HT_DP_SPLIT_RIGHT: cursor = IDC_SIZEWE; break;
          case HTTOP: case HTBOTTOM: case HT_DP_SPLIT_TOP: case HT_DP_SPLIT_BOTTOM: cursor = IDC_SIZENS; break;
          default: break;
        }
        if (cursor) {
          ::SetCursor(LoadCursor(cursor));
          Message.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TBarCustomDockableWindow::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// The two resize loops

namespace {

// What ends either loop, what it swallows and what goes on; a quit is
// posted again.
enum class LoopStep { Move, End, Swallow, Dispatch };

// Sorts messages for the loops. A left button event or Escape ends them alike, and the size
// reached so far is kept in both cases. Other keys and the right and middle buttons are dropped so
// that they start nothing during a drag; paints, timers and the rest are dispatched as usual.
LoopStep Classify(const MSG& Msg) {
  switch (Msg.message) {
    case WM_MOUSEMOVE: return LoopStep::Move;
    case WM_LBUTTONUP: case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: return LoopStep::End;
    case WM_KEYDOWN: case WM_KEYUP: return Msg.wParam == VK_ESCAPE ? LoopStep::End : LoopStep::Swallow;
    default: break;
  }
  if (Msg.message >= WM_RBUTTONDOWN && Msg.message <= WM_MBUTTONDBLCLK) return LoopStep::Swallow;
  return LoopStep::Dispatch;
}

// Runs the loop while Wnd holds the capture; OnMove gets each new cursor
// position.
template <class F>
void RunResizeLoop(HWND Wnd, TPoint Start, F OnMove) {
  // Starts at the point of the press, so a move message without real movement, which Windows may
  // send, does not call OnMove.
  TPoint last = Start;
  MSG msg;
  // Losing the capture, for instance to another window, ends the loop too.
  while (GetCapture() == Wnd) {
    const int got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // WM_QUIT has been taken from the queue here, so it is posted again for the application's
      // main loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    const LoopStep step = Classify(msg);
    if (step == LoopStep::End) break;
    if (step == LoopStep::Swallow) continue;
    if (step == LoopStep::Move) {
      const TPoint p = GetMessagePos();
      if (p.X == last.X && p.Y == last.Y) continue;
      last = p;
      OnMove(p);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

// Changes the thickness of a docked panel by its free edge. Each size is worked out from the
// rectangle and cursor position at the press, so rounding and limits don't add up over many moves.
// With smoothDockedResize_ the panel follows the mouse; otherwise a bar shows the new edge and the
// size is applied at the end.
void TSkinDockablePanel::DockedResizeLoop(int Edge) {
  TBarDock* dock = Docked() ? CurrentDock() : nullptr;
  if (!dock || !HandleAllocated()) return;
  const bool height = Edge == HTTOP || Edge == HTBOTTOM;
  // Moving right or down enlarges the panel at its right and bottom edges but shrinks it at its
  // left and top ones.
  const bool grows = Edge == HTBOTTOM || Edge == HTRIGHT;
  HWND const wnd = Handle();
  TRect start;
  GetWindowRect(wnd, &start);
  TPoint pressed;
  GetCursorPos(&pressed);
  TPoint nc;
  GetDockedNCAreaSize(nc);
  const int ncAlong = height ? nc.Y : nc.X;
  const int minClient = height ? minClientHeight_ : minClientWidth_;
  const int maxClient = height ? maxClientHeight_ : maxClientWidth_;
  const int startSize = height ? start.Height() : start.Width();

  // Lets the event's handler change the size or refuse it. Without a handler everything is
  // allowed.
  auto ask = [this, height](int& size, TSkinResizingStage stage) {
    bool allow = true;
    if (OnDockedResizing) OnDockedResizing(this, height, size, stage, allow);
    return allow;
  };
  auto apply = [&](int size) {
    // The update lock puts off the arranging that the setter asks for until the size is stored.
    // The setters take client sizes, so the frame is subtracted.
    dock->BeginUpdate();
    ScopeGuard resume([dock] { dock->EndUpdate(); });
    if (height) SetDockedHeight(size - ncAlong);
    else SetDockedWidth(size - ncAlong);
  };
  // The bar over the screen at the edge a size puts it.
  auto barAt = [&](int size) {
    // The edge opposite the dragged one stays put. With the panel's top at 100, a size of 60 at
    // the bottom edge gives a bar from 159 to 161.
    if (height) {
      const int edge = Edge == HTBOTTOM ? start.Top + size : start.Bottom - size;
      return TRect{start.Left, edge - 1, start.Right, edge + 1};
    }
    const int edge = Edge == HTRIGHT ? start.Left + size : start.Right - size;
    return TRect{edge - 1, start.Top, edge + 1, start.Bottom};
  };

  int first = startSize;
  // At this stage the handler is just told: neither its answer nor a changed size is used.
  ask(first, TSkinResizingStage::rsBeginResizing);
  const bool smooth = smoothDockedResize_;
  // Makes a multi dock take this panel's thickness for all its panels while the loop runs.
  resizingAcross_ = true;
  SetCapture(wnd);
  HDC screen = smooth ? nullptr : GetDC(nullptr);
  TRect bar{};
  bool barShown = false;
  const TSize barSize{3, 2};
  int reached = startSize;
  {
    // Runs at the end of the block, also after an exception, and so before the last question to
    // the handler. The bar is inverted pixels, which drawing it once more removes.
    ScopeGuard cleanUp([&] {
      if (screen) {
        if (barShown) DrawHalftoneInvertRect(screen, nullptr, &bar, barSize, barSize);
        ReleaseDC(nullptr, screen);
      }
      if (GetCapture() == wnd) ReleaseCapture();
      resizingAcross_ = false;
    });
    RunResizeLoop(wnd, pressed, [&](TPoint p) {
      const int d = height ? p.Y - pressed.Y : p.X - pressed.X;
      // Limits apply to the client part. From 104 with a frame of 4 and a minimum of 50, a drag of
      // -80 gives 24, a client of 20 raised to 50 and thus a size of 54. A maximum not above the
      // minimum is ignored.
      int size = startSize + (grows ? d : -d);
      int client = std::max(size - ncAlong, minClient);
      if (maxClient > minClient) client = std::min(client, maxClient);
      size = client + ncAlong;
      // A refused size leaves the last accepted one in reached, and an unchanged one needs no
      // redraw.
      if (!ask(size, TSkinResizingStage::rsResizing) || size == reached) return;
      reached = size;
      if (smooth) {
        apply(size);
      } else {
        const TRect next = barAt(size);
        // Takes the new bar and the one now showing in a single call, so the old one goes as the
        // new one comes.
        DrawHalftoneInvertRect(screen, &next, barShown ? &bar : nullptr, barSize, barSize);
        bar = next;
        barShown = true;
      }
    });
  }
  int final = reached;
  // The handler has the last word on the size. A panel that already has it, as after a smooth
  // drag, is not arranged again.
  if (ask(final, TSkinResizingStage::rsEndResizing) && final != (height ? Height() : Width())) apply(final);
}

// Moves the border between two panels of a multi dock. Limits and sizes are gathered once at the
// press; every move then runs SkinSplitSizes on those starting sizes, so dragging back restores
// panels that had been squeezed.
void TSkinDockablePanel::SplitResizeLoop(int Edge) {
  TSkinMultiDock* md = MultiDock();
  if (!md || !HandleAllocated()) return;
  std::vector<TSkinDockablePanel*> panels;
  for (int i = 0; i < md->ToolbarCount(); ++i) {
    auto* p = dynamic_cast<TSkinDockablePanel*>(md->Toolbars(i));
    if (!p) return;
    panels.push_back(p);
  }
  const bool vertical = VerticalDock(md);
  const int length = md->InnerLength();
  std::vector<TSkinSplitSize> start;
  long long mins = 0, maxes = 0;
  int index = -1;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    TSkinDockablePanel* p = panels[i];
    if (p == this) index = static_cast<int>(i);
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    // The limits start at 0 because ConstrainedResize leaves unset ones alone.
    p->ConstrainedResize(minW, minH, maxW, maxH);
    start.push_back(SkinBoundSplitSize(vertical ? p->Height() : p->Width(), vertical ? minH : minW,
                                       vertical ? maxH : maxW, length));
    mins += start.back().Min;
    maxes += start.back().Max;
  }
  // If the panels cannot fill the dock's length within their limits, no split can keep the total,
  // so the drag does not start.
  if (index < 0 || mins > length || maxes < length) return;
  // A split is numbered by the panel before it, so a top or left edge belongs to the previous
  // panel's split.
  const int split = Edge == HT_DP_SPLIT_TOP || Edge == HT_DP_SPLIT_LEFT ? index - 1 : index;
  if (split < 0 || split + 1 >= static_cast<int>(panels.size())) return;
  // One panel without smooth resizing is enough to make the whole drag use the bar.
  const bool live = std::all_of(panels.begin(), panels.end(), [](TSkinDockablePanel* p) { return p->smoothDockedResize_; });
  std::vector<int> cross;
  for (TSkinDockablePanel* p : panels) cross.push_back(vertical ? p->Width() : p->Height());

  auto apply = [&](const std::vector<int>& sizes) {
    md->BeginUpdate();
    // Raised for all panels at once, so none records these bounds as its own docked size. The dock
    // is locked as well, since each SetSplitHeight or SetSplitWidth asks for arranging, which has
    // to wait until all the new lengths are stored.
    for (TSkinDockablePanel* p : panels) ++p->ownSize_;
    ScopeGuard resume([&] {
      for (TSkinDockablePanel* p : panels) --p->ownSize_;
      md->EndUpdate();
    });
    int pos = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
      TSkinDockablePanel* p = panels[i];
      if (vertical) {
        p->SetSplitHeight(sizes[i]);
        p->SetBounds(0, pos, cross[i], sizes[i]);
      } else {
        p->SetSplitWidth(sizes[i]);
        p->SetBounds(pos, 0, sizes[i], cross[i]);
      }
      if (IsDesigning(p) && p->HandleAllocated()) MoveWindow(p->Handle(), p->Left(), p->Top(), p->Width(), p->Height(), true);
      pos += sizes[i];
    }
  };
  // The bar spans the dock's client area across, two pixels along, one
  // pixel before the panel after the split.
  TPoint dockOrigin{0, 0};
  ::ClientToScreen(md->Handle(), &dockOrigin);
  const TRect dockClient = md->ClientRect();
  auto barAt = [&](const std::vector<int>& sizes) {
    // The border lies at the sum of the sizes up to the split: with 100 before it and the dock
    // starting at 50 on the screen, the bar runs from 149 to 151.
    int pos = 0;
    for (int i = 0; i <= split; ++i) pos += sizes[static_cast<std::size_t>(i)];
    if (vertical)
      return TRect{dockOrigin.X, dockOrigin.Y + pos - 1, dockOrigin.X + dockClient.Width(), dockOrigin.Y + pos + 1};
    return TRect{dockOrigin.X + pos - 1, dockOrigin.Y, dockOrigin.X + pos + 1, dockOrigin.Y + dockClient.Height()};
  };

  HWND const wnd = Handle();
  TPoint pressed;
  GetCursorPos(&pressed);
  std::vector<int> sizes;
  for (const TSkinSplitSize& z : start) sizes.push_back(z.Size);
  bool moved = false;
  SetCapture(wnd);
  HDC screen = GetDC(nullptr);
  const TSize barSize{3, 2};
  TRect bar{};
  bool barShown = false;
  {
    ScopeGuard cleanUp([&] {
      if (barShown) DrawHalftoneInvertRect(screen, nullptr, &bar, barSize, barSize);
      ReleaseDC(nullptr, screen);
      if (GetCapture() == wnd) ReleaseCapture();
    });
    // The bar shows from the press on, at the border as it is now.
    if (!live) {
      TRect first;
      GetWindowRect(panels[static_cast<std::size_t>(split)]->Handle(), &first);
      if (vertical) first = TRect{first.Left, first.Bottom - 1, first.Right, first.Bottom + 1};
      else first = TRect{first.Right - 1, first.Top, first.Right + 1, first.Bottom};
      DrawHalftoneInvertRect(screen, &first, nullptr, barSize, barSize);
      bar = first;
      barShown = true;
    }
    RunResizeLoop(wnd, pressed, [&](TPoint p) {
      const int d = vertical ? p.Y - pressed.Y : p.X - pressed.X;
      if (d == 0) return;
      sizes = SkinSplitSizes(start, split, d);
      moved = true;
      if (live) {
        apply(sizes);
      } else {
        const TRect next = barAt(sizes);
        DrawHalftoneInvertRect(screen, &next, barShown ? &bar : nullptr, barSize, barSize);
        bar = next;
        barShown = true;
      }
    });
  }
  // Comes after the block, when the bar has been erased and the capture released. A press without
  // movement changes nothing.
  if (!live && moved) apply(sizes);
}

// ---------------------------------------------------------------------------
// Position saving

namespace {
// Ties a saved name to the getter and setter of one size. Width tells which client limit and which
// side of the work area bound the value read.
struct PanelKey {
  const char* Name;
  int (TSkinDockablePanel::*Get)() const;
  void (TSkinDockablePanel::*Set)(int);
  bool Width;
};
// Reading and writing share the table, so the names agree. Changing one makes sizes saved under
// the old name unreadable.
constexpr PanelKey kPanelKeys[] = {
    {"DPDockedWidth", &TSkinDockablePanel::DockedWidth, &TSkinDockablePanel::SetDockedWidth, true},
    {"DPDockedHeight", &TSkinDockablePanel::DockedHeight, &TSkinDockablePanel::SetDockedHeight, false},
    {"DPFloatingWidth", &TSkinDockablePanel::FloatingWidth, &TSkinDockablePanel::SetFloatingWidth, true},
    {"DPFloatingHeight", &TSkinDockablePanel::FloatingHeight, &TSkinDockablePanel::SetFloatingHeight, false},
    {"DPSplitWidth", &TSkinDockablePanel::SplitWidth, &TSkinDockablePanel::SetSplitWidth, true},
    {"DPSplitHeight", &TSkinDockablePanel::SplitHeight, &TSkinDockablePanel::SetSplitHeight, false},
};
}  // namespace

void TSkinDockablePanel::ReadPositionData(const TPositionHookData& Data) {
  if (!Data.ReadIntProc) return;
  const TRect work = WorkArea();
  for (const PanelKey& k : kPanelKeys) {
    // The present value goes along as the default for a missing entry. What comes back is cut to
    // the upper limits here, and the setter applies the lower ones.
    const int value = Data.ReadIntProc(Name(), k.Name, (this->*k.Get)(), Data.ExtraData);
    (this->*k.Set)(BoundReadSize(value, k.Width ? maxClientWidth_ : maxClientHeight_,
                                 k.Width ? work.Width() : work.Height()));
  }
}

void TSkinDockablePanel::WritePositionData(const TPositionHookData& Data) {
  if (!Data.WriteIntProc) return;
  for (const PanelKey& k : kPanelKeys) Data.WriteIntProc(Name(), k.Name, (this->*k.Get)(), Data.ExtraData);
}

// ---------------------------------------------------------------------------
// TSkinMultiDock

TSkinMultiDock::TSkinMultiDock(TComponent* AOwner) : TBarDock(AOwner) {
  UpdateThemeColor();
  AddThemeNotification(this);
}

TSkinMultiDock::~TSkinMultiDock() { RemoveThemeNotification(this); }

// Refuses other controls before the base takes them in, because the layout and the split loop work
// on TSkinDockablePanel.
void TSkinMultiDock::ValidateInsert(TControl* AControl) {
  if (!dynamic_cast<TSkinDockablePanel*>(AControl))
    throw EInvalidOperation(Format("Cannot insert %s into TSkinMultiDock", {AControl->ClassName()}));
  TBarDock::ValidateInsert(AControl);
}

// The length the panels share, not below 0. Arranging and splitting both use it, so a finished
// split fits when the dock is arranged again.
int TSkinMultiDock::InnerLength() {
  const bool vertical = VerticalDock(this);
  return std::max(0, vertical ? ClientHeight() - ExtraHeight() : ClientWidth() - ExtraWidth());
}

void TSkinMultiDock::SetUseParentBackground(bool Value) {
  if (Value == useParentBackground_) return;
  useParentBackground_ = Value;
  RepaintBackgrounds();
}

void TSkinMultiDock::SetUseThemeColor(bool Value) {
  if (ChangeThemeColorUse(*this, useThemeColor_, Value)) UpdateThemeColor();
}

void TSkinMultiDock::UpdateThemeColor() { ApplyThemeColor(*this, useThemeColor_, settingColor_, svtMultiDock); }

// True also guarantees that CurrentTheme is set, so DrawBackground can use it straight away. The
// dock's own background or colour takes precedence over the theme.
bool TSkinMultiDock::ThemePaintsBackground() {
  return !Background() && useThemeColor_ && CurrentTheme && CurrentTheme->GetBooleanMetrics(5);
}

bool TSkinMultiDock::UsingBackground() {
  return useParentBackground_ || ThemePaintsBackground() || TBarDock::UsingBackground();
}

void TSkinMultiDock::DrawBackground(HDC DC, const TRect& DrawRect) {
  if (useParentBackground_) {
    // DrawRect lies in the parent's coordinates here.
    TWinControl* parent = Parent();
    // The parent paints its background into the DC handed in, so the dock looks transparent.
    if (parent && parent->HandleAllocated()) parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    return;
  }
  if (ThemePaintsBackground()) {
    CurrentTheme->PaintDock(DC, DrawRect, DrawRect, static_cast<int>(Position()) + 1);
    return;
  }
  TBarDock::DrawBackground(DC, DrawRect);
}

void TSkinMultiDock::Paint() {
  TBarDock::Paint();
  if (!IsDesigning(this) || HasVisibleToolbars() || !HandleAllocated()) return;
  HDC dc = Canvas()->Handle();
  const TRect r = ClientRect();
  HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, ColorToRGB(clBtnHighlight));
  // In transparent mode the gaps between the hatch lines leave the background as it was. The old
  // mode is put back because the canvas lives on.
  const int mode = SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &r, hatch);
  SetBkMode(dc, mode);
  DeleteObject(hatch);
}

// Docked bars draw a part of the dock's background themselves, so they must be repainted with
// their frames and children when it changes. Without such a background there is nothing to do.
void TSkinMultiDock::RedrawDocked() {
  if (!UsingBackground() || !HandleAllocated()) return;
  for (int i = 0; i < ToolbarCount(); ++i) {
    TBarCustomDockableWindow* bar = Toolbars(i);
    if (auto* tb = dynamic_cast<TBarToolbar*>(bar)) tb->View()->InvalidatePositions();
    if (bar->HandleAllocated())
      RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

void TSkinMultiDock::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case SKM_GETVIEWTYPE:
      Message.Result = svtMultiDock;
      return;
    case SKM_THEMECHANGE:
      if (Message.WParam == 3) {
        UpdateThemeColor();
        Invalidate();
        RedrawDocked();
      }
      return;
    case CM_COLORCHANGED:
      if (settingColor_ == 0) useThemeColor_ = false;
      break;
    case WM_MOVE:
    case WM_SIZE:
      // The base handles the message first, so the redraw sees the new place and size. The part of
      // the background behind each panel shifts with them.
      TBarDock::Dispatch(Message);
      if (useParentBackground_ || ThemePaintsBackground()) RedrawDocked();
      return;
    default: break;
  }
  TBarDock::Dispatch(Message);
}

// Lays out all panels in one row: orders them, shares the length, finds a common thickness, then
// sets bounds and the dock's own size. Panel setters call it freely; while arranging is locked the
// call is noted as pending.
void TSkinMultiDock::ArrangeToolbars() {
  // 1. Held off while locked or loading; no re-entry.
  if (ArrangeLocked() || IsLoading(this)) {
    SetArrangePending(true);
    return;
  }
  BeginUpdate();
  ScopeGuard unlock([this] {
    // Requests noted during the pass come from its own changes and are dropped before the lock is
    // released.
    SetArrangePending(false);
    SetCommitPositions(false);
    EndUpdate();
  });
  const bool vertical = VerticalDock(this);
  const bool designing = IsDesigning(this);
  // In the designer 16 pixels stay free at the end of the dock.
  const int length = std::max(0, InnerLength() - (designing ? 16 : 0));

  // 2. Nothing visible: a thin dock.
  if (!HasVisibleToolbars()) {
    ChangeSize(designing ? 7 : FixAlign() ? 1 : 0);
    return;
  }

  // 3. Panels on their way out leave; one row for all.
  std::vector<TBarCustomDockableWindow*>& dockList = DockListRef();
  // Panels being destroyed leave both lists before anything below calls them.
  std::erase_if(dockList, [](TBarCustomDockableWindow* b) { return IsDestroying(b); });
  std::erase_if(VisibleListRef(), [](TBarCustomDockableWindow* b) { return IsDestroying(b); });
  for (TBarCustomDockableWindow* bar : dockList) bar->SetDockRow(0);

  // 4. Sorted by DockPos; a panel dragged along the dock keeps its index.
  std::vector<TBarCustomDockableWindow*> list = dockList;
  auto key = [](TBarCustomDockableWindow* b) {
    // A panel still loading without a position sorts behind all others: INT_MAX + 1 as a 64-bit
    // number is above any int position.
    return IsLoading(b) && b->DockPos() < 0 ? static_cast<long long>(INT_MAX) + 1 : b->DockPos();
  };
  // Stable, so panels with equal positions keep their present order.
  std::stable_sort(list.begin(), list.end(),
                   [&](TBarCustomDockableWindow* a, TBarCustomDockableWindow* b) { return key(a) < key(b); });
  for (std::size_t i = 0; i < dockList.size(); ++i) {
    TBarCustomDockableWindow* b = dockList[i];
    if (b->DragMode() && b->DragSplitting()) {
      // Taken out first and then inserted at its old index, which is still valid because the list
      // is just one shorter.
      std::erase(list, b);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), b);
      break;
    }
  }

  // 5. Records of the visible panels.
  std::vector<TSkinDockablePanel*> panels;
  std::vector<TSkinSplitSize> sizes;
  for (TBarCustomDockableWindow* b : list) {
    auto* p = dynamic_cast<TSkinDockablePanel*>(b);
    // Hidden panels keep their place in the order but get no share of the length.
    if (!p || !ToolbarVisibleOnDock(p)) continue;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    p->ConstrainedResize(minW, minH, maxW, maxH);
    panels.push_back(p);
    sizes.push_back(SkinBoundSplitSize(vertical ? p->SplitHeight() : p->SplitWidth(), vertical ? minH : minW,
                                       vertical ? maxH : maxW, length));
  }

  // 6. The length shared out.
  const std::vector<int> along = SkinSpreadSizes(sizes, length);

  // 7. Positions.
  std::vector<int> positions;
  // Each panel starts where the one before it ends: lengths 100, 50, 70 give positions 0, 100,
  // 150.
  int pos = 0;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    positions.push_back(pos);
    pos += along[i];
  }
  const bool orderChanged = list != dockList;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    panels[i]->SetDockRow(0);
    // The real pixel positions replace the wished ones, so the next sort finds the same order.
    panels[i]->SetDockPos(positions[i]);
  }
  if (orderChanged) dockList = list;
  std::vector<TBarCustomDockableWindow*>& visible = VisibleListRef();
  // Brings the visible list into the same order; a bar missing from the sorted list goes to the
  // end.
  std::stable_sort(visible.begin(), visible.end(), [&](TBarCustomDockableWindow* a, TBarCustomDockableWindow* b) {
    return std::find(list.begin(), list.end(), a) < std::find(list.begin(), list.end(), b);
  });

  // 8. One thickness for all.
  int thickness = 0;
  TSkinDockablePanel* resizing = nullptr;
  for (TSkinDockablePanel* p : panels)
    if (p->ResizingAcross()) resizing = p;
  // During a thickness drag the dragged panel decides, but the result stays at or above the
  // largest minimum of the panels.
  if (resizing) {
    thickness = vertical ? resizing->Width() : resizing->Height();
    for (TSkinDockablePanel* p : panels) {
      int minW = 0, minH = 0, maxW = 0, maxH = 0;
      p->ConstrainedResize(minW, minH, maxW, maxH);
      thickness = std::max(thickness, vertical ? minW : minH);
    }
  } else {
    for (TSkinDockablePanel* p : panels) {
      // A panel being dragged does not alter the thickness once one is known. If that leaves
      // nothing to measure, the last thickness is used again.
      if (p->DragMode() && thickness_ > 0) continue;
      TPoint base, nc;
      p->GetBaseSize(base);
      p->GetDockedNCAreaSizeFor(this, nc);
      // Client size plus frame is the outer size, and the thickest panel decides for all.
      thickness = std::max(thickness, vertical ? base.X + nc.X : base.Y + nc.Y);
    }
    if (thickness == 0) thickness = thickness_;
  }
  if (thickness > 0) thickness_ = thickness;

  // 9. Bounds. The shared thickness is the dock's: each panel keeps its
  // own docked size for when it stands alone or the others leave.
  for (TSkinDockablePanel* p : panels) ++p->ownSize_;
  ScopeGuard ownSizes([&] {
    for (TSkinDockablePanel* p : panels) --p->ownSize_;
  });
  for (std::size_t i = 0; i < panels.size(); ++i) {
    TSkinDockablePanel* p = panels[i];
    p->SetEffectivePlace(0, positions[i], thickness);
    if (vertical) p->SetBounds(0, positions[i], thickness, along[i]);
    else p->SetBounds(positions[i], 0, along[i], thickness);
    if (designing && p->HandleAllocated())
      MoveWindow(p->Handle(), p->Left(), p->Top(), p->Width(), p->Height(), true);
  }
  // The dock's own size across follows last, from the panels' thickness and its own extra.
  ChangeSize((vertical ? ExtraWidth() : ExtraHeight()) + thickness);
}

bool TSkinMultiDock::AllowsDrag() { return TBarDock::AllowsDrag(); }
