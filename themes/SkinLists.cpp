// Themed lists: the scroll bar drawn on the list's window, the list items
// and their viewer (rows, hit test, keys, mouse with automatic scrolling,
// the wheel).

#include "themes/SkinLists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "themes/SkinUtils.h"
#include "toolbars/BarCommon.h"

namespace {

// Rounded half away from zero, in 64 bits.
int RoundDiv(long long num, long long den) {
  // Guards the callers that divide by the range or by range minus page, either of which can be 0.
  if (den == 0) return 0;
  const bool negative = (num < 0) != (den < 0);
  const long long a = std::llabs(num), b = std::llabs(den);
  // Adds half the divisor in whole numbers: 7 / 2 becomes (14 + 2) / 4 = 4, and the sign is put
  // back afterwards, so -7 / 2 gives -4.
  const long long q = (2 * a + b) / (2 * b);
  return static_cast<int>(negative ? -q : q);
}

}  // namespace

// ---------------------------------------------------------------------------
// The scroll bar

TSkinScrollBar::TSkinScrollBar() = default;

TSkinScrollBar::~TSkinScrollBar() {
  // The timers run on this window and end with it, so none can call back into a destroyed bar.
  if (util_) DeallocateHWnd(util_);
}

HWND TSkinScrollBar::UtilWindow() {
  // Created on first use, so a bar that is never pressed or auto-scrolled needs no window. It
  // exists only to receive WM_TIMER.
  if (!util_) util_ = AllocateHWnd([this](TMessage& m) { TimerMessage(m); });
  return util_;
}

void TSkinScrollBar::SetBounds(const TRect& R) { bounds_ = R; }

void TSkinScrollBar::SetKind(int V) { kind_ = V; }

void TSkinScrollBar::SetRange(int V) {
  range_ = std::max(V, 0);
  // Setting the same position again clamps it to the new range. With a page of 5 and position 15,
  // shrinking the range from 20 to 12 moves it to 7 and raises OnChange.
  SetPosition(position_);
}

void TSkinScrollBar::SetPageSize(int V) {
  pageSize_ = std::max(V, 0);
  SetPosition(position_);
}

void TSkinScrollBar::SetPosition(int V) {
  // The highest position is range minus page, where the last page is in view. When everything
  // fits, it is 0.
  V = std::clamp(V, 0, std::max(range_ - pageSize_, 0));
  if (V == position_) return;
  position_ = V;
  Redraw();
  // A handler may set the position itself, as the list viewer does through SetTopIndex. Such a
  // nested call still moves and redraws the bar but raises no second OnChange.
  if (updating_) return;
  updating_ = true;
  ScopeGuard done([this] { updating_ = false; });
  if (OnChange) OnChange(this);
}

TSkinScrollBar::Layout TSkinScrollBar::ComputeLayout() const {
  Layout l;
  const int thick = kind_ == 1 ? bounds_.Width() : bounds_.Height();
  const int length = Length();
  l.button = thick;
  // In a bar too short for two square buttons they share the length, less 2. A length of 30 and a
  // thickness of 17 give buttons of 14 and a track of 2.
  if (length - 2 <= 2 * thick) l.button = std::max((length - 2) / 2, 0);
  l.track = std::max(length - 2 * l.button, 0);
  // A disabled bar or a track under 13 pixels gets no thumb. A thumb of 0 is how the other methods
  // recognise this.
  if (Enabled() && l.track >= 13) {
    // With a track of 166, range 20, page 5 and position 10, the thumb is 41.5 rounded to 42 and
    // its offset 83. With range 1000 the natural size would be 1, so the thumb is 8 and the offset
    // is spread over the remaining 158 pixels, which lets the last position reach the end exactly.
    const int natural = RoundDiv(static_cast<long long>(l.track) * pageSize_, range_);
    l.minimum = natural < 8;
    l.thumb = std::max(natural, 8);
    l.offset = l.minimum ? RoundDiv(static_cast<long long>(position_) * (l.track - 8), range_ - pageSize_)
                         : RoundDiv(static_cast<long long>(position_) * l.track, range_);
    // Thumb and offset are rounded separately and may together pass the track's end by a pixel.
    l.offset = std::clamp(l.offset, 0, l.track - l.thumb);
  }
  return l;
}

bool TSkinScrollBar::HasThumb() const { return ComputeLayout().thumb > 0; }

TRect TSkinScrollBar::Span(int From, int To) const {
  // Gives an empty rectangle for an empty stretch, which neither contains a point nor gets
  // painted.
  if (To <= From) return TRect{0, 0, 0, 0};
  if (kind_ == 1) return TRect{bounds_.Left, bounds_.Top + From, bounds_.Right, bounds_.Top + To};
  return TRect{bounds_.Left + From, bounds_.Top, bounds_.Left + To, bounds_.Bottom};
}

TRect TSkinScrollBar::PartRect(int Part) const {
  // All parts come from one layout, so they meet without gaps. For a vertical bar 200 long and 17
  // wide, with the thumb 42 at offset 83, the borders are at 17, 100, 142 and 183.
  const Layout l = ComputeLayout();
  const int length = Length();
  const int trackStart = l.button;
  switch (Part) {
    case sbpLineBack: return Span(0, l.button);
    case sbpLineForward: return Span(length - l.button, length);
    case sbpPageBack: return l.thumb ? Span(trackStart, trackStart + l.offset) : TRect{0, 0, 0, 0};
    case sbpThumb: return l.thumb ? Span(trackStart + l.offset, trackStart + l.offset + l.thumb) : TRect{0, 0, 0, 0};
    case sbpPageForward:
      return l.thumb ? Span(trackStart + l.offset + l.thumb, trackStart + l.track) : TRect{0, 0, 0, 0};
    default: return TRect{0, 0, 0, 0};
  }
}

int TSkinScrollBar::PartAt(TPoint P) const {
  // Relies on the part constants following one another from sbpLineBack to sbpLineForward.
  for (int part = sbpLineBack; part <= sbpLineForward; ++part)
    if (PtInRect(PartRect(part), P)) return part;
  return sbpNone;
}

void TSkinScrollBar::Step(int Part) {
  // SetPosition does the clamping, so a step near either end is simply shorter.
  switch (Part) {
    case sbpLineBack: SetPosition(position_ - increment_); break;
    case sbpPageBack: SetPosition(position_ - pageSize_); break;
    case sbpPageForward: SetPosition(position_ + pageSize_); break;
    case sbpLineForward: SetPosition(position_ + increment_); break;
    default: break;
  }
}

void TSkinScrollBar::MouseDown(int X, int Y) {
  const TPoint p{X, Y};
  pressedPart_ = PartAt(p);
  pressPoint_ = p;
  mousePoint_ = p;
  // Dragging is always reckoned from this position and pressPoint_, so rounding errors do not add
  // up from one mouse move to the next.
  pressPosition_ = position_;
  if (pressedPart_ == sbpNone) return;
  if (pressedPart_ != sbpThumb) {
    // The first step comes at once. The timer then waits 500 ms, and TimerMessage shortens the
    // interval to 100 ms from its first tick on.
    Step(pressedPart_);
    repeating_ = false;
    SetTimer(UtilWindow(), kRepeatTimer, 500);
  }
  Redraw();
}

void TSkinScrollBar::MouseMove(int X, int Y) {
  // Stored for every part and not just the thumb, because the repeat timer checks whether the
  // mouse is still over a page area.
  mousePoint_ = TPoint{X, Y};
  if (pressedPart_ != sbpThumb) return;
  const Layout l = ComputeLayout();
  if (!l.thumb) return;
  const int d = Along(X, Y) - Along(pressPoint_.X, pressPoint_.Y);
  // Reverses the offset formula of ComputeLayout, so both must use the same case. With range 20
  // and a track of 166, dragging by 42 pixels gives 5.06, so 5 positions.
  const int moved = l.minimum ? RoundDiv(static_cast<long long>(d) * (range_ - pageSize_), l.track - 8)
                              : RoundDiv(static_cast<long long>(d) * range_, l.track);
  SetPosition(pressPosition_ + moved);
}

void TSkinScrollBar::MouseUp(int, int) {
  // The utility window may not exist yet, as pressing the thumb starts no timer.
  if (util_) KillTimer(util_, kRepeatTimer);
  const bool was = pressedPart_ != sbpNone;
  pressedPart_ = sbpNone;
  if (was) Redraw();
}

void TSkinScrollBar::StartAutoScroll(int Step, int Interval) {
  const bool starting = !autoScrolling_;
  // The viewer calls this on each mouse move outside the rows. SetTimer starts the wait afresh, so
  // calling it every time would hold back the ticks while the mouse moves; a new step alone needs
  // no restart.
  const bool restart = starting || Interval != autoInterval_;
  autoStep_ = Step;
  autoInterval_ = Interval;
  autoScrolling_ = true;
  // One step at once when it starts; after that only the timer steps, while
  // the mouse moves or not.
  if (starting) SetPosition(position_ + Step);
  if (restart) SetTimer(UtilWindow(), kAutoScrollTimer, static_cast<UINT>(Interval));
}

void TSkinScrollBar::StopAutoScroll() {
  if (!autoScrolling_) return;
  autoScrolling_ = false;
  if (util_) KillTimer(util_, kAutoScrollTimer);
}

void TSkinScrollBar::TimerMessage(TMessage& Message) {
  if (Message.Msg != WM_TIMER) {
    // This is the window's message procedure, so everything but timer messages needs the default
    // handling.
    Message.Result = DefWindowProc(util_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  if (Message.WParam == kRepeatTimer) {
    // A tick already in the queue can still arrive after MouseUp has killed the timer; it must not
    // scroll any more.
    if (pressedPart_ == sbpNone || pressedPart_ == sbpThumb) {
      KillTimer(util_, kRepeatTimer);
      return;
    }
    if (!repeating_) {
      repeating_ = true;
      SetTimer(util_, kRepeatTimer, 100);
    }
    // The page areas repeat only while the mouse stays over the part.
    const bool page = pressedPart_ == sbpPageBack || pressedPart_ == sbpPageForward;
    // Each page step moves the thumb towards the mouse and shrinks the pressed area. Once the
    // thumb reaches the pointer this test fails, and paging stops there.
    if (!page || PtInRect(PartRect(pressedPart_), mousePoint_)) Step(pressedPart_);
  } else if (Message.WParam == kAutoScrollTimer) {
    // At the end there is nothing more to scroll.
    const int before = position_;
    if (autoScrolling_) SetPosition(position_ + autoStep_);
    // SetPosition clamps, so an unchanged position means the end is reached, and the timer is
    // stopped.
    if (position_ == before) StopAutoScroll();
  }
}

void TSkinScrollBar::Redraw() {
  // This draws outside the normal painting, so it needs a live window. Until the owner has set
  // PaintWindow and the bounds, changes just take effect without drawing.
  if (!PaintWindow || !IsWindow(PaintWindow) || IsRectEmpty(bounds_)) return;
  HDC dc = GetDC(PaintWindow);
  if (!dc) return;
  ScopeGuard release([&] { ReleaseDC(PaintWindow, dc); });
  // Bounds and mouse points are relative to the bar's owner; shifting the origin lets Paint use
  // them unchanged in window coordinates.
  OffsetViewportOrgEx(dc, PaintOrigin.X, PaintOrigin.Y, nullptr);
  Paint(dc);
}

void TSkinScrollBar::Paint(HDC DC) {
  if (IsRectEmpty(bounds_)) return;
  const bool enabled = Enabled();
  const bool vertical = kind_ == 1;
  auto arrow = [&](int part, UINT kind) {
    TRect r = PartRect(part);
    if (IsRectEmpty(r)) return;
    UINT state = kind;
    if (!enabled) state |= DFCS_INACTIVE;
    if (pressedPart_ == part) state |= DFCS_PUSHED | DFCS_FLAT;
    DrawFrameControl(DC, &r, DFC_SCROLL, state);
  };
  arrow(sbpLineBack, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  arrow(sbpLineForward, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  const Layout l = ComputeLayout();
  // Without a thumb there are no page areas either, so the track is filled as one piece.
  if (!l.thumb) {
    const TRect track = Span(l.button, l.button + l.track);
    if (!IsRectEmpty(track)) SkinUtils::DitherRect(DC, track, clBtnHighlight, clScrollBar);
    return;
  }
  for (int part : {sbpPageBack, sbpPageForward}) {
    const TRect r = PartRect(part);
    if (IsRectEmpty(r)) continue;
    if (pressedPart_ == part) SkinUtils::FillRectEx(DC, r, cl3DDkShadow);
    else SkinUtils::DitherRect(DC, r, clBtnHighlight, clScrollBar);
  }
  TRect thumb = PartRect(sbpThumb);
  // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill below does not cover
  // the edge.
  DrawEdge(DC, &thumb, EDGE_RAISED, BF_RECT | BF_ADJUST);
  SkinUtils::FillRectEx(DC, thumb, clBtnFace);
}

// ---------------------------------------------------------------------------
// The list items

TSkinCustomList::TSkinCustomList(TComponent* AOwner) : TSkinCustomItem(AOwner) {
  SetMinWidth(32);
  // The rows show the hover themselves: the viewer is not redrawn whole
  // when it is selected or the mouse comes over it.
  SetItemStyle(ItemStyle() - isRedrawOnSelChange - isRedrawOnMouseOverChange);
}

TSkinCustomList::~TSkinCustomList() {
  // Open viewers outlive no list: they forget it.
  viewers_.clear();
}

TBarItemViewerClass TSkinCustomList::GetViewerClass() { return ViewerClassOf<TSkinCustomListViewer>(); }

void TSkinCustomList::SetItemIndex(int V) {
  // All negative values mean "no item". There is no upper check here, because each viewer tests
  // the index against its own count in TakeItemIndex.
  if (V < 0) V = -1;
  if (V == itemIndex_) return;
  itemIndex_ = V;
  // Loops over a copy, so a viewer that comes or goes during the calls does not upset the loop.
  // OnChange follows, when the viewers already show the new index.
  for (TSkinCustomListViewer* v : std::vector<TSkinCustomListViewer*>(viewers_)) v->TakeItemIndex();
  DoChange();
}

void TSkinCustomList::SetMaxWidth(int V) {
  if (V == maxWidth_) return;
  maxWidth_ = V;
  Change(true);
}

void TSkinCustomList::SetMaxVisibleItems(int V) {
  if (V == maxVisibleItems_) return;
  maxVisibleItems_ = V;
  Change(true);
}

void TSkinCustomList::SetShowImages(bool V) {
  if (V == showImages_) return;
  showImages_ = V;
  Change(true);
}

bool TSkinCustomList::DoClearItem(TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex) {
  // The handler can clear the flag to take over the background; without a handler the default
  // painting stays on. DoDrawItem works the same way for the row's content.
  bool drawDefault = true;
  if (OnClearItem) OnClearItem(this, ACanvas, ARect, AIndex, AHoverIndex, drawDefault);
  return drawDefault;
}

bool TSkinCustomList::DoDrawItem(TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex) {
  bool drawDefault = true;
  if (OnDrawItem) OnDrawItem(this, ACanvas, ARect, AIndex, AHoverIndex, drawDefault);
  return drawDefault;
}

void TSkinCustomList::DoMeasureHeight(TCanvas* ACanvas, int& AHeight) {
  if (OnMeasureHeight) OnMeasureHeight(this, ACanvas, AHeight);
}

void TSkinCustomList::DoMeasureWidth(TCanvas* ACanvas, int AIndex, int& AWidth) {
  if (OnMeasureWidth) OnMeasureWidth(this, ACanvas, AIndex, AWidth);
}

int TSkinCustomList::GetImageIndex(int AIndex) {
  // By default row n uses image n; a handler can map it to another image or to -1 for none.
  int index = AIndex;
  if (OnAdjustImageIndex) OnAdjustImageIndex(this, AIndex, index);
  return index;
}

WideString TSkinCustomList::GetItemText(int) { return WideString(); }

void TSkinCustomList::DoChange() {
  if (OnChange) OnChange(this);
}

void TSkinCustomList::DrawItem(TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex) {
  HDC dc = ACanvas->Handle();
  const bool hot = AIndex == AHoverIndex;
  // Brush and font colours are set before the handlers run, so custom drawing starts out with the
  // row's colours. The highlight follows the hovered row, not the list's ItemIndex.
  ACanvas->Brush()->SetColor(hot ? clHighlight : clWindow);
  if (DoClearItem(ACanvas, ARect, AIndex, AHoverIndex)) SkinUtils::FillRectEx(dc, ARect, hot ? clHighlight : clWindow);
  ACanvas->Font()->SetColor(hot ? clHighlightText : clWindowText);
  if (!DoDrawItem(ACanvas, ARect, AIndex, AHoverIndex)) return;
  TRect r{ARect.Left + 4, ARect.Top + 1, ARect.Right - 4, ARect.Bottom - 1};
  TCustomImageList* images = Images();
  if (showImages_ && images) {
    const int index = GetImageIndex(AIndex);
    if (index >= 0 && index < images->Count()) {
      const int y = (r.Top + r.Bottom - images->Height()) / 2;
      images->Draw(ACanvas, r.Left, y, index, Enabled());
    }
    // The space is left free even when the row has no valid image, so that all texts line up.
    r.Left += images->Width() + 4;
  }
  dc = ACanvas->Handle();
  SkinUtils::DrawTextW(dc, GetItemText(AIndex), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                       hot ? clHighlightText : clWindowText);
}

TSkinStringList::TSkinStringList(TComponent* AOwner)
    : TSkinCustomList(AOwner), lines_(std::make_unique<TStringListW>()) {}

TSkinStringList::~TSkinStringList() = default;

void TSkinStringList::SetLines(TStringListW* V) {
  // The text is assigned into the list's own object, and V stays with the caller. Null empties the
  // list.
  if (V) lines_->Assign(V);
  else lines_->Clear();
}

WideString TSkinStringList::GetItemText(int AIndex) {
  // Viewers keep the count from their last measuring, so a row may be asked for after lines were
  // removed; it is then blank.
  if (AIndex < 0 || AIndex >= lines_->Count()) return WideString();
  return lines_->Get(AIndex);
}

// ---------------------------------------------------------------------------
// The viewer

TSkinCustomListViewer::TSkinCustomListViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel)
    : TSkinItemViewer(AView, AItem, AGroupLevel) {
  // Registers with the list so that SetItemIndex can reach the open viewers. The destructor takes
  // the entry out again, or the list would call a viewer that is gone.
  if (auto* list = dynamic_cast<TSkinCustomList*>(AItem)) list->viewers_.push_back(this);
}

TSkinCustomListViewer::~TSkinCustomListViewer() {
  if (auto* list = dynamic_cast<TSkinCustomList*>(Item())) {
    auto& v = list->viewers_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

TFont* TSkinCustomListViewer::ViewFont() { return View()->GetFont(); }

int TSkinCustomListViewer::GetItemHeight(TCanvas* Canvas) {
  TSize q{0, 0};
  // One height serves all rows, taken from a sample letter and the images and then open to the
  // handler.
  GetTextExtentPoint32(Canvas->Handle(), "Q", 1, &q);
  int h = q.cy + 2;
  TCustomImageList* images = List()->Images();
  if (List()->ShowImages() && images) h = std::max(h, images->Height() + 2);
  List()->DoMeasureHeight(Canvas, h);
  // Never below 1, whatever the handler returns, because ItemAt divides by the row height.
  return std::max(h, 1);
}

int TSkinCustomListViewer::GetItemWidth(TCanvas* Canvas, int AIndex) {
  const WideString text = List()->GetItemText(AIndex);
  int w = text.empty() ? 0 : SkinUtils::GetTextWidthW(Canvas->Handle(), text) + 4;
  TCustomImageList* images = List()->Images();
  if (List()->ShowImages() && images) w += images->Width();
  // The 8 matches the inset of 4 on each side in DrawItem. A text 50 wide with an image of 16
  // gives 54 + 16 + 8 = 78.
  w += 8;
  List()->DoMeasureWidth(Canvas, AIndex, w);
  return w;
}

void TSkinCustomListViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  if (TFont* f = ViewFont()) Canvas->Font()->Assign(f);
  TSkinCustomList* list = List();
  // The count, row height and visible count are stored here and used by painting, hit testing and
  // keys until the next measuring.
  itemCount_ = std::max(list->GetCount(), 0);
  itemHeight_ = GetItemHeight(Canvas);
  // At least one row is shown, so an empty list keeps the height of one row. 20 items with a limit
  // of 8 and rows 15 high give a height of 120 and a scroll bar.
  visibleCount_ = std::max(std::min(itemCount_, list->MaxVisibleItems()), 1);
  Height = visibleCount_ * itemHeight_;
  int widest = 0;
  for (int i = 0; i < itemCount_; ++i) widest = std::max(widest, GetItemWidth(Canvas, i));
  scrollBarWidth_ = itemCount_ > visibleCount_ ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  Width = widest + scrollBarWidth_;
  Width = std::max(Width, list->MinWidth());
  // A maximum that is not above the minimum means no limit, so it can never contradict the
  // minimum.
  if (list->MaxWidth() > list->MinWidth()) Width = std::min(Width, list->MaxWidth());
  if (!measured_) {
    // Opening: the list's index hovered and in view.
    measured_ = true;
    TakeItemIndex();
  } else {
    // On later measurings the scroll position is kept and only brought back into the range of the
    // new count.
    SetTopIndex(topIndex_);
  }
  // The bar beside the rows when they do not all fit.
  if (!scrollBarWidth_) scrollBar_.reset();
  else if (!scrollBar_) UpdateScrollBar();
}

void TSkinCustomListViewer::TakeItemIndex() {
  const int index = List()->ItemIndex();
  const int old = hoverIndex_;
  // An index beyond this viewer's count shows as no hover. Unlike SetHoverIndex, this does not
  // call DoHover, as the change comes from the list itself.
  hoverIndex_ = index >= 0 && index < itemCount_ ? index : -1;
  if (hoverIndex_ >= 0) ScrollIntoView(hoverIndex_);
  if (old != hoverIndex_) DrawRows({old, hoverIndex_});
}

int TSkinCustomListViewer::ScrollBarLeft() const { return BoundsRect.Width() - scrollBarWidth_; }

TRect TSkinCustomListViewer::RowRect(int Index) const {
  // Relative to the viewer's corner: with top row 3 and rows 15 high, row 5 lies from 30 to 45.
  // Rows scrolled out above get a negative top.
  const int top = (Index - topIndex_) * itemHeight_;
  return TRect{0, top, ScrollBarLeft(), top + itemHeight_};
}

int TSkinCustomListViewer::ItemAt(int X, int Y) const {
  if (X < 0 || X >= ScrollBarLeft() || Y < 0) return -1;
  const int row = Y / itemHeight_;
  // A viewer taller than its rows has spare space at the bottom that belongs to no item.
  if (row >= visibleCount_) return -1;
  const int index = topIndex_ + row;
  return index < itemCount_ ? index : -1;
}

void TSkinCustomListViewer::SetTopIndex(int Index) {
  Index = std::clamp(Index, 0, std::max(itemCount_ - visibleCount_, 0));
  if (Index == topIndex_) return;
  // Stored before the bar is moved: the bar's OnChange calls back into this method, finds the same
  // index and returns.
  topIndex_ = Index;
  if (scrollBar_) scrollBar_->SetPosition(topIndex_);
  Invalidate();
}

void TSkinCustomListViewer::ScrollIntoView(int Index) {
  if (Index < 0) return;
  // Scrolls no further than needed. With 8 visible rows from 0, index 10 makes row 3 the top one,
  // and row 10 appears last.
  if (Index < topIndex_) SetTopIndex(Index);
  else if (Index >= topIndex_ + visibleCount_) SetTopIndex(Index - visibleCount_ + 1);
}

void TSkinCustomListViewer::SetHoverIndex(int Index) {
  if (Index >= itemCount_) Index = -1;
  if (Index == hoverIndex_) return;
  const int old = hoverIndex_;
  // Remembered to tell whether ScrollIntoView scrolled: SetTopIndex then invalidates the whole
  // viewer, and drawing the two rows separately would be wasted.
  const int oldTop = topIndex_;
  hoverIndex_ = Index;
  ScrollIntoView(Index);
  // A scroll repaints everything; otherwise only the two rows.
  if (topIndex_ == oldTop) DrawRows({old, hoverIndex_});
  List()->DoHover(hoverIndex_);
}

void TSkinCustomListViewer::DrawRows(const std::vector<int>& Rows) {
  TWinControl* w = View()->Window();
  // This draws straight to the window, so it must be visible and the view's positions valid;
  // BoundsRect could not be relied on otherwise. A skipped row is drawn by the next normal Paint.
  if (!Show || !w || !w->HandleAllocated() || !IsWindowVisible(w->Handle()) || !View()->ValidatedPositions()) return;
  HDC dc = GetDC(w->Handle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  ScopeGuard release([&] {
    // The canvas lets go of the handle before it is released, so it never holds a released one.
    canvas.SetHandle(nullptr);
    ReleaseDC(w->Handle(), dc);
  });
  const TRect b = BoundsRect;
  // The clip is given in window coordinates and so must be set before the origin is shifted.
  IntersectClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
  OffsetViewportOrgEx(dc, b.Left, b.Top, nullptr);
  if (TFont* f = ViewFont()) canvas.Font()->Assign(f);
  for (int index : Rows) {
    // Also skips -1, the value for "no row", since topIndex_ is never negative.
    if (index < topIndex_ || index >= topIndex_ + visibleCount_ || index >= itemCount_) continue;
    List()->DrawItem(&canvas, RowRect(index), index, hoverIndex_);
  }
}

void TSkinCustomListViewer::UpdateScrollBar() {
  if (itemCount_ <= visibleCount_) {
    scrollBar_.reset();
    return;
  }
  if (!scrollBar_) {
    scrollBar_ = std::make_unique<TSkinScrollBar>();
    scrollBar_->SetKind(1);
    scrollBar_->OnChange = [this](TSkinScrollBar* sb) { SetTopIndex(sb->Position()); };
  }
  // Runs on each Paint as well, because the viewer's place and size may be settled only after
  // CalcSize. The position comes last, since the bar clamps it to the range and page set before
  // it.
  scrollBar_->SetBounds(TRect{ScrollBarLeft(), 0, BoundsRect.Width(), BoundsRect.Height()});
  scrollBar_->SetRange(itemCount_);
  scrollBar_->SetPageSize(visibleCount_);
  scrollBar_->SetPosition(topIndex_);
  TWinControl* w = View()->Window();
  // Without a window handle the bar gets null, and its Redraw then does nothing.
  scrollBar_->PaintWindow = w && w->HandleAllocated() ? w->Handle() : nullptr;
  scrollBar_->PaintOrigin = BoundsRect.TopLeft();
}

void TSkinCustomListViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool, bool, bool) {
  if (TFont* f = ViewFont()) Canvas->Font()->Assign(f);
  const int last = std::min(itemCount_, topIndex_ + visibleCount_);
  for (int i = topIndex_; i < last; ++i) {
    TRect r = RowRect(i);
    OffsetRect(r, ClientAreaRect.Left, ClientAreaRect.Top);
    List()->DrawItem(Canvas, r, i, hoverIndex_);
  }
  // Below the last row (an empty list): the window colour.
  const int bottom = ClientAreaRect.Top + (last - topIndex_) * itemHeight_;
  if (bottom < ClientAreaRect.Bottom)
    SkinUtils::FillRectEx(Canvas->Handle(),
                          TRect{ClientAreaRect.Left, bottom, ClientAreaRect.Left + ScrollBarLeft(), ClientAreaRect.Bottom},
                          clWindow);
  UpdateScrollBar();
  if (scrollBar_) {
    // The origin is shifted for the bar only; the saved state keeps the shift from reaching
    // whatever is drawn next.
    TSavedDC saved(Canvas->Handle());
    OffsetViewportOrgEx(Canvas->Handle(), ClientAreaRect.Left, ClientAreaRect.Top, nullptr);
    scrollBar_->Paint(Canvas->Handle());
  }
}

void TSkinCustomListViewer::KeyDown(Word& Key, TShiftState Shift) {
  int target;
  switch (Key) {
    case VK_RETURN:
      // With no hovered row, Key is left as it is, so Enter stays unhandled here.
      if (hoverIndex_ >= 0) {
        List()->SetItemIndex(hoverIndex_);
        Key = 0;
        // The choice is made: the item is clicked and the menu closes.
        Execute(true);
      }
      return;
    // Targets may fall outside the list and are clamped below. With 20 items, 8 visible and row 17
    // hovered, Page Down aims at 25 and lands on 19; with nothing hovered, Down goes to row 0.
    case VK_PRIOR: target = hoverIndex_ - visibleCount_; break;
    case VK_NEXT: target = hoverIndex_ + visibleCount_; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = itemCount_ - 1; break;
    case VK_UP: target = hoverIndex_ - 1; break;
    case VK_DOWN: target = hoverIndex_ + 1; break;
    default: TSkinItemViewer::KeyDown(Key, Shift); return;
  }
  Key = 0;
  // Nothing to move to in an empty list.
  if (itemCount_ <= 0) return;
  target = std::clamp(target, 0, itemCount_ - 1);
  // The hover moves first, so when SetItemIndex calls back into TakeItemIndex the row is already
  // current and is not drawn twice. Keys change the list's index at once, while the mouse does so
  // only on release.
  SetHoverIndex(target);
  List()->SetItemIndex(target);
}

void TSkinCustomListViewer::MouseDown(TShiftState, int X, int Y, bool&) {
  // A press on the bar is kept apart from one on the rows: scrollBarPressed_ sends all later moves
  // and the release to the bar, even when the mouse has left it.
  if (scrollBar_ && PtInRect(scrollBar_->BoundsRect(), TPoint{X, Y})) {
    scrollBarPressed_ = true;
    View()->Captured = true;
    scrollBar_->MouseDown(X, Y);
    return;
  }
  pressed_ = true;
  View()->Captured = true;
  const int index = ItemAt(X, Y);
  if (index >= 0) SetHoverIndex(index);
}

void TSkinCustomListViewer::AutoScroll(int Y) {
  if (!scrollBar_) return;
  const int height = visibleCount_ * itemHeight_;
  int d = 0;
  // d is the distance outside the rows, starting at 1: with rows 120 high, Y 120 gives 1 and Y -12
  // gives 12.
  if (Y < 0) d = -Y;
  else if (Y >= height) d = Y - height + 1;
  const int direction = Y < 0 ? -1 : 1;
  const bool canScroll = direction < 0 ? topIndex_ > 0 : topIndex_ < itemCount_ - visibleCount_;
  if (d == 0 || !canScroll) {
    scrollBar_->StopAutoScroll();
    return;
  }
  // The further out the mouse is, the faster it scrolls. At Y 155 below 120 pixels of rows d is
  // 36, which means 2 rows every 100 ms; under 10 pixels it is 1 row every 150 ms.
  const int step = d < 30 ? 1 : d < 51 ? 2 : 4;
  scrollBar_->StartAutoScroll(direction * step, d < 10 ? 150 : 100);
}

void TSkinCustomListViewer::MouseMove(int X, int Y) {
  if (scrollBarPressed_ && scrollBar_) {
    scrollBar_->MouseMove(X, Y);
    return;
  }
  // Catches a button that was pressed elsewhere and dragged into the list, for which this viewer
  // got no MouseDown.
  if (GetKeyState(VK_LBUTTON) < 0) pressed_ = true;
  const int index = ItemAt(X, Y);
  // Off the rows the last hovered row stays as it is; scrolling by the timer goes on without
  // changing it.
  if (index >= 0) SetHoverIndex(index);
  if (pressed_) AutoScroll(Y);
}

void TSkinCustomListViewer::MouseUp(int X, int Y, bool MouseWasDownOnMenu) {
  if (scrollBar_) scrollBar_->StopAutoScroll();
  if (scrollBarPressed_) {
    scrollBarPressed_ = false;
    View()->Captured = false;
    if (scrollBar_) scrollBar_->MouseUp(X, Y);
    return;
  }
  pressed_ = false;
  // Releasing the button outside the rows chooses nothing: the index stays, and the base class
  // does not get the click.
  if (ItemAt(X, Y) < 0) {
    View()->Captured = false;
    return;
  }
  // Stored before the base class handles the release, so code run by the click already finds the
  // new ItemIndex.
  List()->SetItemIndex(hoverIndex_);
  TSkinItemViewer::MouseUp(X, Y, MouseWasDownOnMenu);
}

void TSkinCustomListViewer::MouseWheel(int WheelDelta, int, int) {
  // Fine-grained wheels send less than a full notch of 120 at a time, and the rest is carried
  // over. Three deltas of 50 scroll one row up and leave 30.
  wheelAccumulator_ += WheelDelta;
  while (std::abs(wheelAccumulator_) >= 120) {
    const int sign = wheelAccumulator_ > 0 ? 1 : -1;
    wheelAccumulator_ -= sign * 120;
    SetTopIndex(topIndex_ - sign);
  }
}
