// The tab bar's layout and painting: measuring, fitting, the scroller's
// place, and drawing every tab into the off-screen buffer.

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "tabs/DocTabSet.h"

using namespace doctabs;

namespace {

// Lays the shown tabs out in slots and draws them into an off-screen bitmap, which is then copied
// to the window in one step. A paint sizes the bitmap, fits the tabs from firstIndex_ on, places
// the scroller and then draws tab by tab; a selected tab with its own background picture comes
// last, over its neighbours. The layout stays in slots_, spanEnd_ and visibleTabs_ after the
// paint, and mouse handling and scrolling work from it until the next one.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)) & 0xFFFFFF; }

// The handle comes from a cache, so callers select it but do not delete it.
HFONT FontHandle(TFont* f) { return CachedFontHandle(LogFontOfFont(*f)); }

// Leaves the pen at the end point, so further LineTo calls continue the outline. GDI does not draw
// the end pixel itself.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A solid pen selected for the lifetime of the object, with no brush.
class PenOf {
public:
  PenOf(HDC dc, TColor c) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, Ref(c))) {
    old_ = SelectObject(dc, pen_);
    oldBrush_ = SelectObject(dc, GetStockBrush(NULL_BRUSH));
  }
  // A copy would delete the same pen twice.
  PenOf(const PenOf&) = delete;
  PenOf& operator=(const PenOf&) = delete;
  ~PenOf() {
    // The old pen goes back first, because a pen still selected must not be deleted.
    SelectObject(dc_, old_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
  }

private:
  HDC dc_;
  HPEN pen_;
  HPEN old_;
  HBRUSH oldBrush_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Measuring and fitting

int TDocTabSet::TextWidthOf(TFont* F, const AnsiString& Text) {
  HFONT old = SelectObject(measureDC_, FontHandle(F));
  TSize size;
  GetTextExtentPoint32(measureDC_, Text.data(), static_cast<int>(Text.size()), &size);
  SelectObject(measureDC_, old);
  return size.cx;
}

// Gives a tab's length along the bar from its list text, which includes the room for the close
// box. With text 40, right margin 8 and left margin 2 it is 40 + 8 + 2 - 4 = 46, and an image 16
// wide makes it 64.
int TDocTabSet::TabLength(int Position) {
  TTabCollectionItem* item = ItemAt(Position);
  int len = TextWidthOf(Font(), tabList_->Strings(Position)) + tabMargin_->RightMargin() +
            (Side() ? tabMargin_->TopMargin() : tabMargin_->LeftMargin()) - 4;
  // The painter draws the caption with the blanks the list entry is trimmed
  // of, and leaves 2 pixels after an image: the tab holds both, so the text
  // keeps clear of the tab's right edge.
  const AnsiString& caption = item->caption_;
  len += TextWidthOf(Font(), caption) - TextWidthOf(Font(), Trim(caption));
  if (images_ && item->imageIndex_ >= 0) len += (Side() ? ImageHeight() : ImageWidth()) + 2;
  // The host has the last word and may replace the computed length.
  MeasureTab(Position, len);
  return len;
}

void TDocTabSet::MeasureTab(int Index, int& TabWidth) {
  if (OnMeasureTab) OnMeasureTab(this, Index, TabWidth);
}

void TDocTabSet::DrawTab(int Index, const TRect& Rect, bool Selected) {
  if (OnDrawTab) OnDrawTab(this, Index, Rect, Selected);
}

int TDocTabSet::SpanEnd() {
  int end = BarLength() - endMargin_;
  // Room for a permanent scroller is taken here; an automatic one is allowed for later, when the
  // tabs turn out not to fit. A bar of 300 with no end margin, overlap 3, ssAlways and the bar's
  // close button on a horizontal bar ends at 300 - 27 - 14 = 259.
  if (showScroller_ == ssAlways) end -= 24 + tabOverlap_;
  if (closeButtonAt_ == cbTabSet) end -= Side() ? 15 : 14;
  return end;
}

void TDocTabSet::Fit(int end) {
  // Kept for the painter, which cuts off a clipped tab at this point.
  spanEnd_ = end;
  slots_ = FitSlots(firstIndex_, ShownCount(), SpanStart(), end, [this](int p) { return TabLength(p); });
  visibleTabs_ = static_cast<int>(slots_.size());
}

TRect TDocTabSet::SlotRect(int Slot) const {
  return TabRect(tabPosition_, slots_[static_cast<size_t>(Slot)], extent_);
}

void TDocTabSet::LayoutForPaint() {
  auto place = [this]() {
    int end = SpanEnd();
    Fit(end);
    // Makes the scroller's click handler ignore events caused by the writes below.
    placingScroller_ = true;
    if (Side())
      scroller_->SetBounds(3, Height() - scroller_->Height() - (closeButtonAt_ == cbTabSet ? 15 : 2),
                           scroller_->Width(), scroller_->Height());
    else
      scroller_->SetBounds(Width() - scroller_->Width() - (closeButtonAt_ == cbTabSet ? 16 : 2), 3,
                           scroller_->Width(), scroller_->Height());
    if (autoScroll_ && (showScroller_ == ssAlways || ShownCount() > visibleTabs_)) {
      // The first fit assumed no scroller. Now that one is needed, the tabs are fitted again into
      // the shorter span.
      if (showScroller_ == ssAuto) Fit(end - (ScrollerLength() + tabOverlap_));
      // With 10 tabs and 6 in view the range is 0 to 4, so the last position still fills the bar.
      scroller_->SetMax(ShownCount() - visibleTabs_);
      scroller_->SetMin(0);
      scroller_->SetPosition(firstIndex_);
      scroller_->SetVisible(true);
    } else if (showScroller_ == ssAuto) {
      scroller_->SetVisible(false);
    }
    placingScroller_ = false;
  };
  place();
  // ScrollInView needs the number of visible tabs at the new size, which the first placing has
  // just worked out. It may change firstIndex_, hence the second placing.
  if (resized_) {
    resized_ = false;
    ScrollInView();
    place();
  }
}

void TDocTabSet::ScrollInView() {
  if (ShownCount() == 0 || !HandleAllocated()) return;
  int room = BarLength() - endMargin_;
  // Uses the count from the last layout to decide whether to leave room for the scroller.
  if (autoScroll_ && ShownCount() - 1 > visibleTabs_) {
    room -= ScrollerLength() + 4 + tabOverlap_;
    if (closeButtonAt_ == cbTabSet) room -= Side() ? 13 : 14;
  }
  firstIndex_ = ScrollIntoView(tabIndex_, firstIndex_, visibleTabs_, SpanStart(), room,
                               [this](int p) { return TabLength(p); });
}

void TDocTabSet::Resize() {
  TCustomControl::Resize();
  // Repeated calls with an unchanged size must not move the first tab.
  if (Width() == lastWidth_ && Height() == lastHeight_) return;
  lastWidth_ = Width();
  lastHeight_ = Height();
  int count = ShownCount();
  if (count > 1) {
    int n = CountFitting(count, SpanStart(), BarLength() - endMargin_, [this](int p) { return TabLength(p); });
    // When the bar has grown, earlier tabs are brought back into view: with 10 tabs, 7 fitting and
    // 5 visible, the first becomes 3. If all fit, it becomes 0.
    if (n > visibleTabs_ || n == count) firstIndex_ = count - n;
  }
  // Scrolling the selected tab into view is left to the next paint.
  resized_ = true;
  Changed();
}

void TDocTabSet::SetFirstIndex(int v) {
  if (v < 0 || v >= ShownCount()) return;
  firstIndex_ = v;
  Changed();
}

// ---------------------------------------------------------------------------
// Painting

void TDocTabSet::SizeBuffer(int W, int H) {
  // Keeps the bitmap at least one pixel each way, even for a bar of no size.
  W = std::max(W, 1);
  H = std::max(H, 1);
  if (bufferBitmap_ && W == bufferWidth_ && H == bufferHeight_) return;
  HBITMAP bm = CreateBitmap(W, H);
  // The new bitmap is selected before the old one is deleted, since GDI will not delete a selected
  // one. The very first call keeps the context's original bitmap for the destructor to put back.
  HBITMAP old = SelectObject(bufferDC_, bm);
  if (bufferBitmap_) DeleteObject(bufferBitmap_);
  else bufferOld_ = old;
  bufferBitmap_ = bm;
  bufferWidth_ = W;
  bufferHeight_ = H;
}

Glyph TDocTabSet::GlyphOf(TBitmap* b) {
  if (!b || b->Empty()) return {};
  return Glyph{b->Canvas()->Handle(), b->Width(), b->Height(), Ref(b->TransparentColor())};
}

int TDocTabSet::ImageWidth() const { return images_ ? images_->Width() : 0; }
int TDocTabSet::ImageHeight() const { return images_ ? images_->Height() : 0; }

bool TDocTabSet::SelectedHasClose() const {
  return tabIndex_ >= 0 && tabIndex_ < ShownCount() && ItemAt(tabIndex_)->showClose_;
}

int TDocTabSet::SelectedSlot() const {
  // A selected tab that is scrolled out of view has no slot and gives -1.
  int s = tabIndex_ - firstIndex_;
  return (tabIndex_ >= 0 && s >= 0 && s < static_cast<int>(slots_.size())) ? s : -1;
}

void TDocTabSet::Paint() {
  if (!HandleAllocated() || Destroying()) return;
  int W = Width(), H = Height();
  // The buffer is at least 5 pixels thicker than the tab row, so tabs can be drawn whole on a
  // thinner bar; the copy to the window takes just the bar's own size.
  if (Side()) SizeBuffer(std::max(W, extent_ + 5), H);
  else SizeBuffer(W, std::max(H, extent_ + 5));
  LayoutForPaint();
  HDC dc = bufferDC_;
  HBRUSH back = CreateSolidBrush(Ref(backgroundColor_));
  TRect all = Rect(0, 0, bufferWidth_, bufferHeight_);
  FillRect(dc, &all, back);
  DeleteObject(back);
  int putAside = -1;
  for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
    if (!PaintTab(dc, i)) putAside = i;
  // Background pictures replace the base line.
  if (putAside < 0 && tabBackGround_->Empty() && tabBackGroundSelected_->Empty()) DrawBaseLine(dc);
  if (putAside >= 0) PaintPutAside(dc, putAside);
  // The paint shows every close box and the bar's button in the normal state.
  closeHot_ = false;
  barButtonPressed_ = false;
  HDC screen = Canvas()->Handle();
  BitBlt(screen, 0, 0, W, H, dc, 0, 0, SRCCOPY);
  // Goes onto the window after the copy, because the buffer does not contain the button.
  if (closeButtonAt_ == cbTabSet) DrawBarButtonOn(screen, false, SelectedHasClose());
}

bool TDocTabSet::PaintTab(HDC dc, int Slot) {
  const doctabs::Slot& slot = slots_[static_cast<size_t>(Slot)];
  int p = firstIndex_ + Slot;
  bool selected = p == tabIndex_;
  bool last = Slot == visibleTabs_ - 1;
  bool beforeSelected = p + 1 == tabIndex_;
  TTabCollectionItem* item = ItemAt(p);
  TRect R = SlotRect(Slot);

  // Tells Paint to draw this tab after the others. Nothing has been saved or drawn yet, so there
  // is nothing to undo.
  if (!tabBackGround_->Empty() && selected && !tabBackGroundSelected_->Empty()) return false;

  int saved = SaveDC(dc);
  if (slot.clipped) {
    // A tab longer than the whole span ends where the span ends.
    if (Side()) IntersectClipRect(dc, 0, 0, bufferWidth_, spanEnd_);
    else IntersectClipRect(dc, 0, 0, spanEnd_, bufferHeight_);
  }

  TColor from, to;
  TGradientDirection dir;
  if (selected) {
    from = selectedColor_;
    to = selectedColorTo_;
    dir = item->tabGradientDirection_;
  } else if (p == hoverIndex_ && !(tabHoverColor_ == clNone && tabHoverColorTo_ == clNone)) {
    from = tabHoverColor_;
    to = tabHoverColorTo_;
    dir = item->hoverGradientDirection_;
  } else {
    from = item->tabColor_;
    to = item->tabColorTo_;
    dir = item->tabGradientDirection_;
  }

  if (!tabBackGround_->Empty()) {
    // A slot's length leaves out 10 pixels and the overlap that the drawn tab also covers: a
    // length of 46 with overlap 3 is drawn 59 long.
    DrawThreeSliced(dc, GlyphOf(tabBackGround_.get()), R.Left, R.Top, slot.length + 10 + tabOverlap_, Side());
  } else {
    TRect F = R;
    if (tabStyle_ == tsDotNet && !Side() && selected) F.Bottom += 1;
    // A second colour means a gradient; without one the first colour fills evenly, and with
    // neither the bar's background shows through.
    if (to != clNone) {
      TRect G = F;
      if (dir == gdHorizontal) G.Right -= 1;
      else G.Bottom -= 1;
      FillGradient(dc, from, to, 16, G, dir);
    } else if (from != clNone) {
      HBRUSH b = CreateSolidBrush(Ref(from));
      FillRect(dc, &F, b);
      DeleteObject(b);
    }
    // Outline
    PenOf pen(dc, tabBorderColor_);
    int L = R.Left, T = R.Top, Rr = R.Right, B = R.Bottom;
    if (tabStyle_ == tsClassic) {
      Rectangle(dc, L, T, Rr, B);
    } else {
      int r = last ? Rr - 1 : Rr - 2;
      int b = last ? B : B - 2;
      bool separators = !selected && !beforeSelected;
      switch (tabPosition_) {
        case pTop:
          // The selected tab is outlined on three sides and left open towards the page. The others
          // get just their stretch of the base line, and the other positions follow the same
          // pattern, turned.
          if (selected) {
            Line(dc, L, B, L, T);
            LineTo(dc, r, T);
            LineTo(dc, r, B + 1);
          } else {
            Line(dc, L, B, Rr, B);
          }
          break;
        case pBottom:
          if (selected) {
            Line(dc, L, T, L, B);
            LineTo(dc, r, B);
            LineTo(dc, r, T - 1);
          } else {
            Line(dc, L, T, Rr, T);
          }
          break;
        case pLeft:
          if (selected) {
            Line(dc, Rr, T, L, T);
            LineTo(dc, L, b);
            LineTo(dc, Rr, b);
          } else {
            Line(dc, Rr, T, Rr, B);
          }
          break;
        case pRight:
          if (selected) {
            Line(dc, L, T, Rr, T);
            LineTo(dc, Rr, b);
            LineTo(dc, L, b);
          } else {
            Line(dc, L, T, L, B);
          }
          break;
      }
      // Neighbouring tabs are parted by two adjoining lines. The selected tab and the one before
      // it have none, as the selected tab's outline parts them.
      if (separators) {
        PenOf sep(dc, selectedColor_);
        if (Side()) {
          Line(dc, Rr - 3, B - 2, L + 2, B - 2);
          Line(dc, Rr - 3, B - 3, L + 2, B - 3);
        } else {
          Line(dc, Rr - 2, B - 3, Rr - 2, T + 2);
          Line(dc, Rr - 3, B - 3, Rr - 3, T + 2);
        }
      }
    }
  }
  DrawTabContent(dc, p, R, selected);
  if (showFocus_ && selected && !Designing()) DrawDottedFrame(dc, Rect(R.Left + 5, R.Top + 3, R.Right - 5, R.Bottom - 3));
  // Also removes the clipping, which would otherwise cut the tabs drawn next.
  RestoreDC(dc, saved);
  return true;
}

void TDocTabSet::PaintPutAside(HDC dc, int Slot) {
  const doctabs::Slot& slot = slots_[static_cast<size_t>(Slot)];
  int p = firstIndex_ + Slot;
  TRect R = SlotRect(Slot);
  int saved = SaveDC(dc);
  if (slot.clipped) {
    if (Side()) IntersectClipRect(dc, 0, 0, bufferWidth_, spanEnd_);
    else IntersectClipRect(dc, 0, 0, spanEnd_, bufferHeight_);
  }
  // The picture moves by one pixel at most, however large lowerSelected_ is; the text moves by the
  // full amount.
  int shift = lowerSelected_ > 0 ? 1 : 0;
  DrawThreeSliced(dc, GlyphOf(tabBackGroundSelected_.get()), R.Left + (Side() ? shift : 0),
                  R.Top + (Side() ? 0 : shift), slot.length + 10 + tabOverlap_, Side());
  DrawTabContent(dc, p, R, true);
  if (showFocus_ && !Designing()) DrawDottedFrame(dc, Rect(R.Left + 5, R.Top + 3, R.Right - 7, R.Bottom - 3));
  RestoreDC(dc, saved);
}

void TDocTabSet::DrawCloseBoxAt(HDC dc, const TRect& R, TCloseBoxState State, bool Lowered) {
  int leftExtra = (tabPosition_ == pLeft && !tabBackGroundSelected_->Empty()) ? tabOverlap_ : 0;
  TPoint o = CloseBoxOrigin(tabPosition_, R, tabMargin_->LeftMargin(), tabMargin_->TopMargin(),
                            Lowered ? lowerSelected_ : 0, leftExtra);
  DrawCloseBox(dc, tabPosition_, o, State, GlyphOf(closeGlyph_.get()));
}

void TDocTabSet::DrawTabContent(HDC dc, int Position, const TRect& R, bool Selected) {
  TTabCollectionItem* item = ItemAt(Position);
  int lm = tabMargin_->LeftMargin(), tm = tabMargin_->TopMargin();
  bool closeBox = closeButtonAt_ == cbTabs && item->showClose_;
  if (closeBox) DrawCloseBoxAt(dc, R, TCloseBoxState::Normal, Selected);

  int x, y;
  // Finds where image and text begin. On a left bar the text runs upwards, so y starts at the
  // bottom and shrinks. On a horizontal bar with R.Left 30, left margin 2 and a close box, x is 30
  // + 2 + 17 = 49.
  switch (tabPosition_) {
    case pRight:
      x = R.Left + lm + 2 - (Selected ? lowerSelected_ : 0);
      y = R.Top + tm + (closeBox ? 16 : 0);
      break;
    case pLeft:
      x = R.Left + lm + (Selected ? lowerSelected_ : 0);
      y = R.Bottom - tm - (closeBox ? 16 : 0);
      break;
    default:
      x = R.Left + lm + (closeBox ? 17 : 0);
      y = R.Top + tm + (Selected ? lowerSelected_ : 0);
      break;
  }

  if (images_ && item->imageIndex_ >= 0) {
    switch (tabPosition_) {
      case pRight:
        images_->Draw(dc, x, y, item->imageIndex_, true);
        y += images_->Height() + 2;
        break;
      case pLeft:
        images_->Draw(dc, x, y - images_->Height(), item->imageIndex_, true);
        y -= images_->Height() + 2;
        break;
      default:
        images_->Draw(dc, x, y, item->imageIndex_, true);
        x += images_->Width() + 2;
        break;
    }
  }

  TFont* font = Selected ? activeFont_.get() : Font();
  HFONT old = SelectObject(dc, FontHandle(font));
  TColor color = Selected ? activeFont_->Color() : item->textColor_;
  // Grey overrides both the active and the tab's own colour.
  if (!item->enable_) color = 0x808080;
  ::SetTextColor(dc, Ref(color));
  SetBkMode(dc, TRANSPARENT);
  // The caption itself is drawn, not the list entry, whose trailing blanks serve measuring.
  const AnsiString& text = item->caption_;
  switch (tabPosition_) {
    case pRight: {
      TSize t;
      // One letter is enough here, as just the height of a line is wanted to shift the turned
      // text.
      GetTextExtentPoint32(dc, "T", 1, &t);
      QuarterTurnTextOut(dc, x + t.cy, y, text, true);
      break;
    }
    case pLeft:
      QuarterTurnTextOut(dc, x, y, text, false);
      break;
    default: {
      TRect tr = Rect(x, y, R.Right, R.Bottom);
      // Ampersands are left to DrawText, which underlines the key letter that the dialog key
      // search in WndProc looks for.
      DrawText(dc, text.data(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
      break;
    }
  }
  SelectObject(dc, old);
}

void TDocTabSet::DrawBaseLine(HDC dc) {
  if (slots_.empty()) return;
  // Any slot would do, since only its edge towards the page is used.
  TRect R = SlotRect(static_cast<int>(slots_.size()) - 1);
  int length = Side() ? bufferHeight_ : bufferWidth_;
  bool classic = tabStyle_ == tsClassic;
  PenOf pen(dc, tabBorderColor_);
  auto run = [&](int from, int to) {
    if (from >= to) return;
    switch (tabPosition_) {
      case pTop: Line(dc, from, classic ? R.Bottom - 1 : R.Bottom, to, classic ? R.Bottom - 1 : R.Bottom); break;
      case pBottom: Line(dc, from, R.Top, to, R.Top); break;
      case pLeft: Line(dc, classic ? R.Right - 1 : R.Right, from, classic ? R.Right - 1 : R.Right, to); break;
      case pRight: Line(dc, R.Left, from, R.Left, to); break;
    }
  };
  if (classic) {
    run(0, length);
    return;
  }
  // Dot-net: the line stops under the run of tabs.
  int first = slots_.front().start, end = 0;
  for (const doctabs::Slot& s : slots_) {
    first = std::min(first, s.start);
    end = std::max(end, s.start + s.length + 10);
  }
  run(0, first);
  run(end, length);
}

void TDocTabSet::DrawBarButtonOn(HDC dc, bool Pressed, bool Bold) {
  DrawBarButton(dc, tabPosition_, ClientWidth(), ClientHeight(), Pressed, Bold, backgroundColor_,
                GlyphOf(closeGlyph_.get()), GlyphOf(greyGlyph_.get()));
}

void TDocTabSet::DrawSelectedCloseBox(TCloseBoxState State) {
  int s = SelectedSlot();
  // Nothing is drawn while the selected tab is out of view or there is no window.
  if (s < 0 || !HandleAllocated()) return;
  HDC dc = Canvas()->Handle();
  DrawCloseBoxAt(dc, SlotRect(s), State, true);
}
