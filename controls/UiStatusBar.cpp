// The status bar: size grip, simple mode, proportional panes.

#include <cmath>

#include "controls/UiPanel.h"
#include "platform/gui/Forms.h"

namespace {
// WM_SYSCOMMAND: size the window from its lower-right corner (SC_SIZE with
// WMSZ_BOTTOMRIGHT).
constexpr WPARAM kSizeFromBottomRight = 0xF008;
}  // namespace

TUiStatusBar::TUiStatusBar(TComponent* AOwner)
    : TUiCustomPanel(AOwner), gripCanvas_(std::make_unique<TControlCanvas>(this)) {
  SetAlign(alBottom);
  SetParentColor(false);
  ApplyAutoStyle();
}

TUiStatusBar::~TUiStatusBar() = default;

void TUiStatusBar::ApplyAutoStyle() {
  // The border setters below clear autoStyle_ whenever they change something. The flag is kept
  // aside, so applying the automatic style does not count as a change made by hand.
  bool keep = autoStyle_;
  SetBorderInner(fsNone);
  SetBorderOuter(fsNone);
  SetBorderSides(AllSides);
  SetHeight(19);
  SetBorderWidth(0);
  autoStyle_ = keep;
}

void TUiStatusBar::SetBorderInner(TFrameStyle v) {
  // Setting the value already in force returns before the flag is cleared, so the automatic style
  // lasts until a border setting really changes.
  if (v == BorderInner()) return;
  TUiCustomPanel::SetBorderInner(v);
  autoStyle_ = false;
}

void TUiStatusBar::SetBorderOuter(TFrameStyle v) {
  if (v == BorderOuter()) return;
  TUiCustomPanel::SetBorderOuter(v);
  autoStyle_ = false;
}

void TUiStatusBar::SetBorderSides(TSides v) {
  if (v == BorderSides()) return;
  TUiCustomPanel::SetBorderSides(v);
  autoStyle_ = false;
}

void TUiStatusBar::SetShowSizeGrip(bool v) {
  if (v == showSizeGrip_) return;
  showSizeGrip_ = v;
  UpdateGripAllowed();
  Invalidate();
}

void TUiStatusBar::SetSimpleCaption(const AnsiString& v) {
  if (v == simpleCaption_) return;
  simpleCaption_ = v;
  Invalidate();
}

void TUiStatusBar::SetSimpleFrameStyle(TFrameStyle v) {
  if (v == simpleFrameStyle_) return;
  simpleFrameStyle_ = v;
  Invalidate();
}

void TUiStatusBar::SetSimpleStatus(bool v) {
  if (v == simpleStatus_) return;
  simpleStatus_ = v;
  // Alignment is held while the panes are hidden or shown, so the bar is laid out once and not for
  // each of them.
  DisableAlign();
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetVisible(!v);
  EnableAlign();
  Invalidate();
}

void TUiStatusBar::Loaded() {
  TUiCustomPanel::Loaded();
  // Properties read from the form may have changed the height and border width, so the automatic
  // look is applied again after loading.
  if (autoStyle_) ApplyAutoStyle();
}

void TUiStatusBar::CreateWnd() {
  UpdateGripAllowed();
  TUiCustomPanel::CreateWnd();
}

void TUiStatusBar::UpdateGripAllowed() {
  TCustomForm* form = GetParentForm(this);
  // A maximised window or one without a sizing border cannot be dragged larger by its corner. The
  // answer is kept for the mouse and cursor handlers, and PaintGrip works it out anew because the
  // window state may have changed.
  gripAllowed_ = form && (form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin) &&
                 form->WindowState() != TWindowState::wsMaximized;
}

TRect TUiStatusBar::ClientRect() {
  // No visual styles here: the classic adjustments.
  TRect r = TUiCustomPanel::ClientRect();
  // The bottom lies one pixel too low on purpose of layout, so the painting code takes that pixel
  // off again. From a base of (0, 0, 200, 19) the panes get (-1, 1, 201, 20), and simple mode gets
  // (0, 2, 200, 20).
  r.Bottom += 1;
  if (!simpleStatus_) {
    r.Top = 1;
    r.Left -= 1;
    r.Right += 1;
  } else {
    r.Top = 2;
  }
  return r;
}

void TUiStatusBar::DrawSimpleFrame(TRect R) {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(R);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  if (simpleFrameStyle_ == fsFlat) {
    c->Pen()->SetColor(AdjustColor(FlatColor(), FlatColorAdjustment()));
    // The corner pixels stay open.
    c->MoveTo(R.Left, R.Top + 1);
    // LineTo leaves out its end point. With a top of 2 and a bottom of 19 this paints rows 3 to
    // 17, so the corners at rows 2 and 18 keep the background.
    c->LineTo(R.Left, R.Bottom - 1);
    c->MoveTo(R.Left + 1, R.Top);
    c->LineTo(R.Right - 1, R.Top);
    c->MoveTo(R.Right - 1, R.Top + 1);
    c->LineTo(R.Right - 1, R.Bottom - 1);
    c->MoveTo(R.Left + 1, R.Bottom - 1);
    c->LineTo(R.Right - 1, R.Bottom - 1);
  } else {
    DrawStyledBorderAll(c, R, simpleFrameStyle_);
  }
}

void TUiStatusBar::Paint() {
  TUiCustomPanel::Paint();
  TRect r = ClientRect();
  r.Bottom -= 1;
  if (!simpleStatus_) return;
  DrawSimpleFrame(r);
  // One pixel less on each side keeps the caption's background fill off the frame just drawn.
  InflateRect(r, -1, -1);
  if (simpleCaption_.empty()) return;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  int h = c->TextHeight("Pp");
  c->TextRect(r, r.Left + 2, r.Top + (r.Bottom - r.Top - h) / 2, simpleCaption_);
}

namespace {
// What the grip's dots cover, for the bar's client rectangle `r` (its
// bottom already one short): two passes of six 2 x 2 dots, the second one
// pixel up and left.
TRect GripDots(const TRect& r) {
  // These are the extremes of the dots in PaintGrip: right - 12 and b - 12 less the one-pixel
  // shift, up to right - 4 + 2 and b - 4 + 2. If the dots move, this must follow, or WM_PAINT
  // would misjudge whether they were touched.
  const int right = r.Right - 1, b = r.Bottom;
  return Rect(right - 13, b - 13, right - 2, b - 2);
}
}  // namespace

void TUiStatusBar::PaintGrip() {
  TRect r = ClientRect();
  r.Bottom -= 1;
  UpdateGripAllowed();
  if (!showSizeGrip_ || !gripAllowed_) return;
  // The panel's own painting is over when this runs, so the grip has a canvas of its own on the
  // bar, released at the end.
  TCanvas* c = gripCanvas_.get();
  int right = r.Right - 1, b = r.Bottom;
  // A triangle in the corner: three dots in the right column, two in the next and one in the last,
  // 4 pixels apart.
  const TPoint dots[] = {{right - 4, b - 12}, {right - 4, b - 8}, {right - 4, b - 4},
                         {right - 8, b - 8},  {right - 8, b - 4}, {right - 12, b - 4}};
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsSolid);
  // The highlight goes first. The shadow pass, shifted up and left, overlaps it and leaves a light
  // edge at the lower right of each dot.
  for (int pass = 0; pass < 2; ++pass) {
    TColor colour = pass == 0 ? clBtnHighlight : clBtnShadow;
    c->Pen()->SetColor(colour);
    c->Brush()->SetColor(colour);
    for (TPoint p : dots) c->Rectangle(p.X - pass, p.Y - pass, p.X - pass + 2, p.Y - pass + 2);
  }
  gripCanvas_->FreeHandle();
}

void TUiStatusBar::ScalePanes() {
  if (firstResize_) {
    // The first size has nothing to be compared with, so it is only recorded and no pane is
    // scaled.
    widthChange_ = 0;
    previousWidth_ = Width();
    firstResize_ = false;
  } else {
    widthChange_ = Width() - previousWidth_;
  }
  // A bar first sized from nothing (narrower than its size grip) has no
  // proportion to keep.
  if (autoScalePanes_ && ControlCount() > 0 && widthChange_ != 0 && previousWidth_ >= GripRect().Width()) {
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      // Each pane keeps its share of the bar. From 400 to 500 pixels a pane 80 wide has a share of
      // 0.2 and grows by 20 to 100. Each is rounded by itself, so the sum may differ from the
      // bar's change by a few pixels.
      float ratio = static_cast<float>(c->Width()) / static_cast<float>(previousWidth_);
      int w = c->Width() + static_cast<int>(std::nearbyint(widthChange_ * ratio));
      c->SetWidth(std::max(w, 0));
    }
    EnableAlign();
  }
  // Updated after the loop, which divides by the old width, and also when nothing was scaled, so
  // the next change counts from this size.
  previousWidth_ = Width();
}

void TUiStatusBar::WndProc(TMessage& m) {
  // Before the panes see the press: a pane or progress bar lying under the
  // grip lets it work through.
  if (m.Msg == WM_LBUTTONDOWN && gripAllowed_ && showSizeGrip_ && PtInRect(GripRect(), {m.XPos(), m.YPos()})) {
    if (TCustomForm* form = GetParentForm(this)) {
      // The button press may have given the mouse capture to a control. It is released so that the
      // window's own sizing loop can take the mouse.
      ReleaseCapture();
      SendMessage(form->Handle(), WM_SYSCOMMAND, kSizeFromBottomRight, 0);
    }
    return;
  }
  TUiCustomPanel::WndProc(m);
}

void TUiStatusBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_SETCURSOR:
      if (showSizeGrip_ && gripAllowed_) {
        TPoint p = GetClientCursorPos();
        if (PtInRect(GripRect(), p)) {
          ::SetCursor(CursorHandle(crSizeNWSE));
          // A non-zero result tells Windows the cursor is set, so it is not replaced by the
          // default one.
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_PAINT: {
      // A paint that leaves the grip's pixels alone (a pane's new text)
      // does not draw it again.
      TRect dirty;
      // The update region has to be looked at before the inherited handler paints, since painting
      // validates it.
      TRect dots = GripDots([this] {
        TRect r = ClientRect();
        r.Bottom -= 1;
        return r;
      }());
      // With no update rectangle there is nothing to judge by, and the grip is drawn.
      const bool gripTouched = !GetUpdateRect(Handle(), &dirty, false) || IntersectRect(dirty, dirty, dots);
      TUiCustomPanel::Dispatch(m);
      // A DC passed in WParam means the painting is meant for that DC, while PaintGrip draws on
      // the bar's window.
      if (!m.WParam && gripTouched) PaintGrip();
      return;
    }
    case WM_SIZE:
      TUiCustomPanel::Dispatch(m);
      // The inherited handler goes first, so ScalePanes finds the new width.
      ScalePanes();
      return;
  }
  TUiCustomPanel::Dispatch(m);
}
