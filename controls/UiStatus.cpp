// Status panes, the shared polling timer and the key pane.

#include "controls/UiStatus.h"

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"

// ---------------------------------------------------------------------------
// TUiCustomStatusPane

TUiCustomStatusPane::TUiCustomStatusPane(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(Left(), Top(), 100, 20);
  SetParentColor(true);
  // textColor_ is the colour PaintFrameAndCaption draws an enabled caption in. The blink messages
  // swap it, so it is a copy of the font's colour that Loaded and FontChanged must refresh.
  textColor_ = Font()->Color();
  // The pane is on the blinking list for its whole life, blinking or not. Its answer to
  // CM_QUERYBLINKING in Dispatch tells whether it blinks now, and the destructor must take it off
  // the list again.
  AddBlinkingControl(this);
}

TUiCustomStatusPane::~TUiCustomStatusPane() {
  RemoveBlinkingControl(this);
  // Notification sets frameController_ to null when the controller is removed first, so this call
  // is made only while the link still stands.
  if (frameController_) frameController_->RemoveControl(this);
}

void TUiCustomStatusPane::SetAlignment(TAlignment v) { Store(alignment_, v); }
void TUiCustomStatusPane::SetCaptionOffset(int v) {
  Store(captionOffset_, v);
  // The offset is part of the width AdjustSize works out, so the new value has to be stored before
  // the call.
  AdjustSize();
}
void TUiCustomStatusPane::SetBorderWidth(int v) {
  Store(borderWidth_, v);
  AdjustSize();
}
void TUiCustomStatusPane::SetDefaultWidth(int v) {
  Store(defaultWidth_, v);
  AdjustSize();
}
void TUiCustomStatusPane::SetFrameStyle(TFrameStyle v) { Store(frameStyle_, v); }
void TUiCustomStatusPane::SetFillColor(TColor v) { Store(fillColor_, v); }
void TUiCustomStatusPane::SetFlatColor(TColor v) { Store(flatColor_, v); }
void TUiCustomStatusPane::SetFlatColorAdjustment(int v) { Store(flatColorAdjustment_, v); }
void TUiCustomStatusPane::SetBlinkColor(TColor v) { Store(blinkColor_, v); }

void TUiCustomStatusPane::SetBlinking(bool v) {
  if (v == blinking_) return;
  blinking_ = v;
  // Blinking may be switched off while the caption stands in blinkColor_. Without this the caption
  // would keep that colour, as no later phase need put it back.
  if (!v) textColor_ = Font()->Color();
  Repaint();
}

void TUiCustomStatusPane::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  // Switching AutoSize off leaves the pane at its present width, since AdjustSize then returns at
  // once.
  AdjustSize();
}

void TUiCustomStatusPane::SetText(const AnsiString& v) {
  // The same text again (a pane set on every key) changes nothing to show.
  if (v == GetText()) return;
  // Both are taken before the text changes: InvalidateCaptionChange compares them with what the
  // pane shows afterwards. PaintCaption is virtual, so this is the string drawn, which need not be
  // the Caption.
  const AnsiString shown = PaintCaption();
  const int width = Width();
  TGraphicControl::SetText(v);
  AdjustSize();
  // Painted with the bar's next paint, in the same frame as what changed
  // it (the editor's rows on a key), not in a paint of its own.
  InvalidateCaptionChange(shown, width);
}

void TUiCustomStatusPane::InvalidateCaptionChange(const AnsiString& Before, int WidthBefore) {
  // A left-justified caption that keeps its start at the same width is
  // painted again from its first changed character on (one before it, for
  // a glyph reaching into the next one's cell); where its end stays too,
  // at the same place, only up to the first unchanged character after the
  // change (one after it): on a key the line pane changes a digit or two.
  const AnsiString now = PaintCaption();
  std::size_t same = 0;
  while (same < Before.size() && same < now.size() && Before[same] == now[same]) ++same;
  // Measured byte by byte, a part of a caption that cuts a character kept
  // as an escape (a folder's name, say) is not the part drawn.
  const bool plain = now.find_first_of("\t&") == AnsiString::npos && !HasNameEscape(now) && !HasNameEscape(Before);
  // With fewer than two shared characters there is no start worth sparing, and with none same - 1
  // would wrap around. The parent's handle is needed because the strip is invalidated in the
  // parent's window.
  if (same < 2 || !plain || alignment_ != taLeftJustify || Width() != WidthBefore || !Visible() || !Parent() ||
      !Parent()->HandleAllocated()) {
    Invalidate();
    return;
  }
  // The end both share, not reaching into the start they share.
  std::size_t tail = 0;
  // Both bounds stop the tail at the shared start, so no byte counts twice. From "Col 11" to "Col
  // 111" all 6 old bytes are in the start, and tail stays 0 although the last digits match.
  while (tail < Before.size() - same && tail < now.size() - same &&
         Before[Before.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  // A memory DC with the pane's font is enough for measuring, and nothing is drawn on it.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font())));
  auto extent = [&](const AnsiString& text, std::size_t count) {
    TSize size{};
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(count), &size);
    return size.cx;
  };
  // The width of the shared start less its last character, which is where the repainted strip
  // begins.
  const int kept = extent(now, same - 1);
  // Where the shared end starts, before and now, and one character into it.
  int to = -1;
  // The shared end is spared only if it starts at the same x in both captions. If the changed
  // characters differ in width, it has moved, to stays -1 and the strip runs to the pane's right
  // edge.
  if (tail >= 1 && extent(Before, Before.size() - tail) == extent(now, now.size() - tail))
    to = extent(now, now.size() - tail + 1);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The same sum as the left-justified x in PaintFrameAndCaption. The two must change together, or
  // the strip would miss the changed characters.
  const int origin = CaptionArea().Left + captionOffset_ + 1;
  TRect r = BoundsRect();
  const int right = r.Right;
  // r is in the parent's coordinates, while origin and kept count from the pane's left edge. One
  // extra pixel is taken on each side, without leaving the pane.
  r.Left += std::max(0, origin + kept - 1);
  if (to >= 0) r.Right = std::min(right, BoundsRect().Left + origin + to + 1);
  // The change lies wholly beyond the pane's right edge, so nothing visible differs.
  if (r.Left >= r.Right) return;
  InvalidateRect(Parent()->Handle(), &r, !ControlStyle().Contains(csOpaque));
}

void TUiCustomStatusPane::AdjustSize() {
  // While the form loads, the caption, font and offsets may still be incomplete. Loaded calls this
  // again once they are read.
  if (!autoSize_ || ComponentState().Contains(TComponentStateE::csLoading)) return;
  AnsiString text = PaintCaption();
  int w = defaultWidth_;
  if (!text.empty()) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font())));
    TRect r;
    // DT_CALCRECT draws nothing and only sets r to the size of the text. DT_NOPREFIX makes an
    // ampersand count as a character of its own.
    DrawText(dc, text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    // With the default border of 1 and offset of 2, a caption 30 pixels wide gives 30 + 2 + 2 + 6
    // = 40.
    w = r.Width() + 2 * borderWidth_ + captionOffset_ + 6;
  }
  SetWidth(w);
}

void TUiCustomStatusPane::SetFrameController(TUiFrameController* v) { LinkFrameController(this, frameController_, v); }

void TUiCustomStatusPane::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == frameController_) frameController_ = nullptr;
}

void TUiCustomStatusPane::FrameControllerChanged(TUiFrameController* fc, TFrameChangeKind) {
  // As the panel takes it: the frame and colours while the frame is shown.
  if (!fc || !fc->FrameVisible()) return;
  // The frame fields are written directly and not through their setters, each of which would
  // repaint. The one Invalidate at the end covers them together.
  frameStyle_ = fc->FrameStyle();
  flatColor_ = fc->FrameColor();
  flatColorAdjustment_ = 0;
  SetColor(fc->Color());
  SetParentColor(fc->ParentColor());
  Invalidate();
}

void TUiCustomStatusPane::Loaded() {
  TGraphicControl::Loaded();
  textColor_ = Font()->Color();
  AdjustSize();
}

void TUiCustomStatusPane::FontChanged() {
  TGraphicControl::FontChanged();
  // A blinking pane also falls back to the font's colour here, until the next CM_BLINK sets its
  // phase again.
  textColor_ = Font()->Color();
  AdjustSize();
}

void TUiCustomStatusPane::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_QUERYBLINKING:
      m.Result = blinking_ ? 1 : 0;
      return;
    case CM_BLINK:
      // A non-zero WParam is the phase in the font's colour, zero the one in blinkColor_.
      textColor_ = m.WParam ? Font()->Color() : blinkColor_;
      Repaint();
      return;
    case CM_ENABLEDCHANGED:
      TGraphicControl::Dispatch(m);
      // An enabled and a disabled caption are drawn differently, so the change has to be painted.
      Invalidate();
      return;
    case CM_MOUSEENTER:
      TGraphicControl::Dispatch(m);
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      TGraphicControl::Dispatch(m);
      if (OnMouseLeave) OnMouseLeave(this);
      return;
  }
  TGraphicControl::Dispatch(m);
}

TRect TUiCustomStatusPane::TextArea() {
  TRect r = Rect(0, 0, Width(), Height());
  int inset = borderWidth_;
  // The frame's thickness: one pixel for the thin styles, nothing for fsNone and fsFlatBold, two
  // for the rest. With fsFlat and a border of 1, a 100 x 20 pane leaves (2, 2, 98, 18).
  // TUiCustomGlyphStatus::Paint repeats this choice and has to agree with it.
  switch (frameStyle_) {
    case fsFlat:
    case fsStatus:
    case fsPopup: inset += 1; break;
    case fsNone:
    case fsFlatBold: break;
    default: inset += 2; break;
  }
  InflateRect(r, -inset, -inset);
  return r;
}

void TUiCustomStatusPane::PaintFrameAndCaption(const TRect& Area) {
  TCanvas* c = Canvas();
  TFrameLayerColors colours{clBtnHighlight, clBtnShadow, flatColor_, flatColorAdjustment_, 1};
  // The frame and the fill cover the whole pane whatever Area is, as Area bounds the caption
  // alone. Anything a derived pane adds has to be painted after this method, or the fill would
  // wipe it out.
  TRect inside = DrawFrameLayer(c, Rect(0, 0, Width(), Height()), frameStyle_, AllSides, colours, true);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(fillColor_);
  c->FillRect(inside);
  AnsiString text = PaintCaption();
  if (text.empty()) return;
  c->SetFont(Font());
  HDC dc = c->Handle();
  UINT align = alignment_ == taLeftJustify ? TA_LEFT : alignment_ == taRightJustify ? TA_RIGHT : TA_CENTER;
  // With the text alignment set on the DC, x below means the left edge, the right edge or the
  // centre of the text. The old alignment is put back at the end, or later text on this DC would
  // be shifted.
  UINT oldAlign = SetTextAlign(dc, align | TA_TOP);
  int x = alignment_ == taLeftJustify    ? Area.Left + captionOffset_ + 1
          : alignment_ == taRightJustify ? Area.Right - captionOffset_ - 1
                                         : Area.Left + (Area.Width()) / 2;
  // The height of a fixed sample is used, so the baseline stays put whichever letters the caption
  // holds.
  int y = Area.Top + (Area.Height() - c->TextHeight("Pp")) / 2;
  // A clear brush leaves the background alone. With a solid one, the second pass of a disabled
  // caption would erase the highlight of the first.
  c->Brush()->SetStyle(bsClear);
  auto draw = [&](int dx, TColor colour) {
    c->Font()->SetColor(colour);
    c->TextRect(Area, x + dx, y + dx, text);
  };
  if (!Enabled()) {
    // The highlight goes one pixel down and right, with the shadow colour over it, which gives the
    // engraved look. textColor_ is not used here, so blinking does not show on a disabled pane.
    draw(1, clBtnHighlight);
    draw(0, clBtnShadow);
  } else {
    draw(0, textColor_);
  }
  c->Font()->SetColor(Font()->Color());
  SetTextAlign(c->Handle(), oldAlign);
  c->Brush()->SetStyle(bsSolid);
}

void TUiCustomStatusPane::Paint() { PaintFrameAndCaption(CaptionArea()); }

// ---------------------------------------------------------------------------
// The glyph pane

TUiCustomGlyphStatus::TUiCustomGlyphStatus(TComponent* AOwner)
    : TUiCustomStatusPane(AOwner), glyph_(std::make_unique<TBitmap>()), imageLink_(std::make_unique<TChangeLink>()) {
  glyph_->OnChange = [this](TObject*) { Repaint(); };
  imageLink_->OnChange = [this](TObject*) { Repaint(); };
}

TUiCustomGlyphStatus::~TUiCustomGlyphStatus() {
  // The list holds a pointer to imageLink_, which dies with this object, so it has to be
  // unregistered first.
  if (images_) images_->UnRegisterChanges(imageLink_.get());
}

void TUiCustomGlyphStatus::SetGlyph(TBitmap* v) {
  // The bitmap is copied, so v stays the caller's. Null shrinks the pane's own bitmap to nothing,
  // and GlyphShown is then false unless an image list supplies the glyph.
  if (v) glyph_->Assign(v);
  else glyph_->SetSize(0, 0);
  Repaint();
}

// GlyphSize divides by this count, so values below 1 are stored as 1.
void TUiCustomGlyphStatus::SetNumGlyphs(int v) { Store(numGlyphs_, v < 1 ? 1 : v); }
void TUiCustomGlyphStatus::SetGlyphAlignment(TGlyphAlignment v) { Store(glyphAlignment_, v); }
void TUiCustomGlyphStatus::SetImageIndex(int v) { Store(imageIndex_, v); }
void TUiCustomGlyphStatus::SetDisabledIndex(int v) { Store(disabledIndex_, v); }

void TUiCustomGlyphStatus::SetGlyphOffset(int v) {
  Store(glyphOffset_, v);
  AdjustSize();
}

void TUiCustomGlyphStatus::SetShowGlyph(bool v) {
  Store(showGlyph_, v);
  AdjustSize();
}

void TUiCustomGlyphStatus::SetImages(TCustomImageList* v) {
  if (v == images_) return;
  if (images_) {
    // The old list must let go of both the link and the notification before images_ changes, or it
    // would go on reporting to this pane.
    images_->UnRegisterChanges(imageLink_.get());
    images_->RemoveFreeNotification(this);
  }
  images_ = v;
  if (v) {
    v->RegisterChanges(imageLink_.get());
    v->FreeNotification(this);
  }
  Repaint();
}

void TUiCustomGlyphStatus::Notification(TComponent* AComponent, TOperation Operation) {
  TUiCustomStatusPane::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == images_) images_ = nullptr;
}

TSize TUiCustomGlyphStatus::GlyphSize() const {
  // An image list with an index of 0 or more wins over the bitmap. Otherwise the size is that of
  // one cell: a 32 x 16 bitmap with 2 glyphs gives 16 x 16.
  if (images_ && imageIndex_ >= 0) return TSize{images_->Width(), images_->Height()};
  if (glyph_->Empty()) return TSize{0, 0};
  return TSize{glyph_->Width() / numGlyphs_, glyph_->Height()};
}

bool TUiCustomGlyphStatus::GlyphShown() const {
  const TSize g = GlyphSize();
  return showGlyph_ && g.cx > 0 && g.cy > 0;
}

TRect TUiCustomGlyphStatus::CaptionArea() {
  // The caption beside the glyph.
  TRect area = TextArea();
  if (!GlyphShown()) return area;
  const TSize g = GlyphSize();
  // With a 16-pixel glyph, an offset of 2 and a text area from 2 to 98, the caption gets 20 to 98
  // with the glyph on the left, or 2 to 80 with it on the right.
  if (glyphAlignment_ == gaLeft) area.Left += g.cx + glyphOffset_;
  else area.Right -= g.cx + glyphOffset_;
  return area;
}

void TUiCustomGlyphStatus::Paint() {
  TSize g = GlyphSize();
  if (!GlyphShown()) {
    TUiCustomStatusPane::Paint();
    return;
  }
  int frame = 0;
  switch (FrameStyle()) {
    case fsFlat:
    case fsStatus:
    case fsPopup: frame = 1; break;
    case fsNone:
    case fsFlatBold: break;
    default: frame = 2; break;
  }
  // For a 100-pixel fsFlat pane with the default border and offset and a 16-pixel glyph, x ends up
  // as 2 + 1 + 1 = 4 on the left, or 100 - 21 + 1 = 80 on the right. Either way the glyph stays
  // clear of CaptionArea.
  int x = glyphAlignment_ == gaLeft ? glyphOffset_ + BorderWidth() : Width() - (glyphOffset_ + g.cx + BorderWidth() + 2);
  x += frame;
  int y = (Height() - g.cy) / 2;
  PaintFrameAndCaption(CaptionArea());
  TCanvas* c = Canvas();
  if (images_ && imageIndex_ >= 0) {
    // A disabled pane takes the image at disabledIndex_ when one is set. Failing that, the normal
    // image is drawn with its enabled argument false.
    if (Enabled()) images_->Draw(c, x, y, imageIndex_, true);
    else if (disabledIndex_ >= 0) images_->Draw(c, x, y, disabledIndex_, true);
    else images_->Draw(c, x, y, imageIndex_, false);
    return;
  }
  int cell = (!Enabled() && numGlyphs_ > 1) ? 1 : 0;
  // BrushCopy puts the brush colour where the glyph has its transparent colour. As that is the
  // pane's fill colour, the finished cell can be drawn opaquely and still blend in.
  TBitmap off;
  off.SetSize(g.cx, g.cy);
  off.Canvas()->Brush()->SetColor(FillColor());
  off.Canvas()->FillRect(Rect(0, 0, g.cx, g.cy));
  off.Canvas()->BrushCopy(Rect(0, 0, g.cx, g.cy), glyph_.get(), Bounds(cell * g.cx, 0, g.cx, g.cy),
                          glyph_->TransparentColor());
  c->Draw(x, y, &off);
}

// ---------------------------------------------------------------------------
// The shared polling timer

namespace {

struct PollingList {
  TTimer timer{nullptr};
  std::vector<TUiPollingStatus*> panes;
  PollingList() {
    timer.SetInterval(500);
    timer.OnTimer = [this](TObject*) {
      // The pass runs over a copy because a handler may create or destroy panes. The search in
      // panes skips one destroyed earlier in this tick, and a new pane waits for the next.
      std::vector<TUiPollingStatus*> list = panes;
      for (TUiPollingStatus* p : list)
        if (std::find(panes.begin(), panes.end(), p) != panes.end() && p->Visible()) p->TimerExpired();
    };
    timer.SetEnabled(true);
  }
};

std::unique_ptr<PollingList>& Polling() {
  // Null before the first polling pane and again after the last is gone.
  static std::unique_ptr<PollingList> list;
  return list;
}

}  // namespace

bool PollingListExists() { return Polling() != nullptr; }

TUiPollingStatus::TUiPollingStatus(TComponent* AOwner) : TUiCustomStatusPane(AOwner) {
  // A list made here starts enabled at 500 ms. An interval or a stop set earlier is lost once the
  // last pane has gone and a new one is created.
  if (!Polling()) Polling() = std::make_unique<PollingList>();
  Polling()->panes.push_back(this);
}

TUiPollingStatus::~TUiPollingStatus() {
  auto& list = Polling();
  if (!list) return;
  std::erase(list->panes, this);
  if (list->panes.empty()) list.reset();
}

// The list is there for as long as a polling pane is, this one included, so it is used without a
// check for null.
bool TUiPollingStatus::Active() const { return Polling()->timer.Enabled(); }

void TUiPollingStatus::SetActive(bool v) {
  if (Polling()->timer.Enabled() != v) Polling()->timer.SetEnabled(v);
}

// The cast loses nothing: the interval starts at 500 and SetInterval takes a Word.
Word TUiPollingStatus::Interval() const { return static_cast<Word>(Polling()->timer.Interval()); }

void TUiPollingStatus::SetInterval(Word v) {
  if (Polling()->timer.Interval() != v) Polling()->timer.SetInterval(v);
}

void TUiPollingStatus::TimerExpired() {
  if (OnTimerExpired) OnTimerExpired(this);
}

// ---------------------------------------------------------------------------
// The key pane

void TUiKeyStrings::Changed(AnsiString& field, const AnsiString& v) {
  if (field == v) return;
  field = v;
  // PaintCaption reads the strings at each paint, so a repaint picks up the new one.
  if (pane_) pane_->Repaint();
}

void TUiKeyStrings::SetCapsLock(const AnsiString& v) { Changed(caps_, v); }
void TUiKeyStrings::SetNumLock(const AnsiString& v) { Changed(num_, v); }
void TUiKeyStrings::SetScrollLock(const AnsiString& v) { Changed(scroll_, v); }
void TUiKeyStrings::SetInsert(const AnsiString& v) { Changed(insert_, v); }
void TUiKeyStrings::SetOverwrite(const AnsiString& v) { Changed(overwrite_, v); }

TUiKeyStatus::TUiKeyStatus(TComponent* AOwner)
    : TUiPollingStatus(AOwner), strings_(std::make_unique<TUiKeyStrings>(this)) {
  SetWidth(45);
  SetAlignment(taCenter);
  // The low bit of GetKeyState is the key's toggle. It only tells how often Insert was pressed,
  // not which mode applies, so its value now serves as the reference for TimerExpired.
  insertToggleAtStart_ = (GetKeyState(VK_INSERT) & 1) != 0;
}

TUiKeyStatus::~TUiKeyStatus() = default;

void TUiKeyStatus::SetKey(TUiToggleKey v) { Store(key_, v); }

void TUiKeyStatus::SetInsertState(TUiInsertState v) {
  // Both are set: the shown state changes at once, and the placed one is what the next tick works
  // from.
  placedInsert_ = v;
  Store(shownInsert_, v);
}

void TUiKeyStatus::TimerExpired() {
  switch (key_) {
    case tkCapsLock: keyOn_ = (GetKeyState(VK_CAPITAL) & 1) != 0; break;
    case tkNumLock: keyOn_ = (GetKeyState(VK_NUMLOCK) & 1) != 0; break;
    case tkScrollLock: keyOn_ = (GetKeyState(VK_SCROLL) & 1) != 0; break;
    case tkInsert: {
      // The state placed on the form, kept apart from the one shown, so
      // that it does not flip on every tick.
      bool same = ((GetKeyState(VK_INSERT) & 1) != 0) == insertToggleAtStart_;
      // Say the pane was placed with isInsert. One press of Insert makes the toggle differ from
      // the start, and isOverwrite is shown; a second press makes them equal again, and isInsert
      // comes back.
      shownInsert_ = same ? placedInsert_ : (placedInsert_ == isInsert ? isOverwrite : isInsert);
      break;
    }
  }
  Repaint();
  // The base raises OnTimerExpired. It comes last, so a handler already finds the new state in
  // KeyOn and InsertState.
  TUiPollingStatus::TimerExpired();
}

AnsiString TUiKeyStatus::PaintCaption() {
  switch (key_) {
    // For a lock key that is off the caption is empty, and PaintFrameAndCaption then stops after
    // the frame and the fill.
    case tkCapsLock: return keyOn_ ? strings_->CapsLock() : AnsiString();
    case tkNumLock: return keyOn_ ? strings_->NumLock() : AnsiString();
    case tkScrollLock: return keyOn_ ? strings_->ScrollLock() : AnsiString();
    case tkInsert: return shownInsert_ == isInsert ? strings_->Insert() : strings_->Overwrite();
  }
  return AnsiString();
}
