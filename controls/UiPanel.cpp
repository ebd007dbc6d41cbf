// The framed panel and its dock manager.

#include "controls/UiPanel.h"

#include "controls/UiGrafx.h"
#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"

// ---------------------------------------------------------------------------
// TUiCustomPanel

TUiCustomPanel::TUiCustomPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  // With csSetCaption left in, the caption would follow the component's name, which DrawCaption
  // would then paint. csOpaque holds because Paint fills the whole inside; SetTransparent takes it
  // out again.
  ControlStyle().Exclude(csSetCaption);
  ControlStyle().Exclude(csParentBackground);
  ControlStyle().Include(csOpaque);
  // The frame layers take the place of the bevels.
  SetBevelOuter(bvNone);
}

// The dock manager is let go in the body because its own destructor writes the saved WindowProc
// back into this panel, so the panel must still be usable at that point.
TUiCustomPanel::~TUiCustomPanel() {
  if (frameController_) frameController_->RemoveControl(this);
  dockManager_.reset();
}

// Each generated setter returns early on an equal value, so setting the same look again costs no
// repaint. Pass true for realign when the property changes the room left for children, as the
// frames and their sides do; colours and grid settings need only a repaint.
#define UI_PANEL_SETTER(Name, Type, field, realign) \
  void TUiCustomPanel::Set##Name(Type v) {           \
    if (v == field) return;                         \
    field = v;                                      \
    if (realign) Realign();                         \
    Invalidate();                                   \
  }

UI_PANEL_SETTER(BorderInner, TFrameStyle, borderInner_, true)
UI_PANEL_SETTER(BorderOuter, TFrameStyle, borderOuter_, true)
UI_PANEL_SETTER(BorderSides, TSides, borderSides_, true)
UI_PANEL_SETTER(BorderColor, TColor, borderColor_, false)
UI_PANEL_SETTER(BorderHighlight, TColor, borderHighlight_, false)
UI_PANEL_SETTER(BorderShadow, TColor, borderShadow_, false)
UI_PANEL_SETTER(FlatColor, TColor, flatColor_, false)
UI_PANEL_SETTER(FlatColorAdjustment, int, flatColorAdjustment_, false)
UI_PANEL_SETTER(GridColor, TColor, gridColor_, false)
UI_PANEL_SETTER(GridStyle, Byte, gridStyle_, false)
UI_PANEL_SETTER(GridXSize, Word, gridXSize_, false)
UI_PANEL_SETTER(GridYSize, Word, gridYSize_, false)
UI_PANEL_SETTER(ShowGrid, bool, showGrid_, false)
UI_PANEL_SETTER(ShowDockClientCaptions, bool, showDockClientCaptions_, false)
UI_PANEL_SETTER(ThemeAware, bool, themeAware_, false)
UI_PANEL_SETTER(VerticalAlignment, TAlignmentVertical, verticalAlignment_, false)
#undef UI_PANEL_SETTER

void TUiCustomPanel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  // The style flag has to follow transparent_: an opaque control promises to cover its whole area,
  // which Paint no longer does once the fill is skipped.
  if (v) ControlStyle().Exclude(csOpaque);
  else ControlStyle().Include(csOpaque);
  Invalidate();
  // Children are invalidated as well, so that those showing the panel's background pick up the
  // change.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
}

void TUiCustomPanel::SetFrameController(TUiFrameController* v) { LinkFrameController(this, frameController_, v); }

void TUiCustomPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Clearing the pointer here keeps the destructor and ApplyFrameController from calling into a
  // controller that has been freed.
  if (AComponent == frameController_) frameController_ = nullptr;
  // A child being destroyed is a TControl no longer: find it by address.
  std::erase_if(childStates_, [AComponent](const auto& e) { return static_cast<TComponent*>(e.first) == AComponent; });
}

void TUiCustomPanel::SetDockSite(bool v) {
  if (v == dockSite_) return;
  dockSite_ = v;
  UpdateDockManager();
}

void TUiCustomPanel::SetUseDockManager(bool v) {
  if (v == useDockManager_) return;
  useDockManager_ = v;
  UpdateDockManager();
}

// Keeps one rule: a manager exists only while both flags are set. An existing manager is kept, so
// its docked layout is not rebuilt. As useDockManager_ starts true, setting DockSite alone is
// enough to create one.
void TUiCustomPanel::UpdateDockManager() {
  if (!(dockSite_ && useDockManager_)) {
    dockManager_.reset();
  } else if (!dockManager_) {
    dockManager_ = CreateDockManager();
  }
  if (dockManager_) SetDoubleBuffered(true);
  // AdjustClientRect takes the frames off only for a dock site, so a change of the flag can move
  // the children.
  Realign();
  Invalidate();
}

// Called on demand from UpdateDockManager and not from the constructor, so a subclass's override
// is the one that runs.
std::unique_ptr<TUiPanelDockManager> TUiCustomPanel::CreateDockManager() {
  return std::make_unique<TUiPanelDockManager>(this);
}

// The frames come off inside AdjustClientRect, and only while dockSite_ is set.
TRect TUiCustomPanel::DockClientRect() {
  TRect r = ClientRect();
  AdjustClientRect(r);
  return r;
}

TPoint TUiCustomPanel::GetClientCursorPos() {
  TPoint p;
  GetCursorPos(&p);
  return ScreenToClient(p);
}

namespace {

// Moves only the listed sides inwards by n; the others stay where they are.
void Shrink(TRect& r, TSides sides, int n) {
  if (sides.Contains(sdLeft)) r.Left += n;
  if (sides.Contains(sdTop)) r.Top += n;
  if (sides.Contains(sdRight)) r.Right -= n;
  if (sides.Contains(sdBottom)) r.Bottom -= n;
}

}  // namespace

// Must take off the same amounts that Paint draws: the frame layers only on borderSides_, the
// border band on all four sides. For example, with a band of 3, layers of 2 and 1 and only sdTop
// set, a 100 by 50 rectangle becomes left 3, top 6, right 97, bottom 47.
void TUiCustomPanel::AdjustRectForBorders(TRect& R, bool IncludeBorderWidth) {
  if (IncludeBorderWidth) InflateRect(R, -BorderWidth(), -BorderWidth());
  Shrink(R, borderSides_, FrameLayerWidth(borderOuter_, BevelWidth(), 2));
  Shrink(R, borderSides_, FrameLayerWidth(borderInner_, BevelWidth(), 2));
}

TRect TUiCustomPanel::GetControlRect() { return Rect(0, 0, Width(), Height()); }

void TUiCustomPanel::ApplyFrameController() {
  // Without a controller, or with one whose frame is hidden, the panel keeps the look it has.
  if (!frameController_ || !frameController_->FrameVisible()) return;
  TUiFrameController* fc = frameController_;
  SetBorderOuter(fc->FrameStyle());
  SetBorderSides(fc->FrameSides());
  SetFlatColor(fc->FrameColor());
  SetFlatColorAdjustment(0);
  SetColor(fc->Color());
  SetParentColor(fc->ParentColor());
  // The two shades are derived from Color(), so they come after both SetColor and SetParentColor,
  // either of which may change it.
  SetBorderHighlight(LightenColor(Color(), 100));
  SetBorderShadow(DarkenColor(Color(), 50));
  Invalidate();
}

// Which setting changed is ignored: all of them are read again, and the setters skip those that
// are equal.
void TUiCustomPanel::FrameControllerChanged(TUiFrameController*, TFrameChangeKind) { ApplyFrameController(); }

TRect TUiCustomPanel::DrawFrameLayer(const TRect& R, TFrameStyle Style) {
  TFrameLayerColors colours{borderHighlight_, borderShadow_, flatColor_, flatColorAdjustment_, BevelWidth()};
  return ::DrawFrameLayer(Canvas(), R, Style, borderSides_, colours, true);
}

// Works from the outside in: each frame call answers the rectangle left inside it, which the next
// step takes over. The later steps draw on top of the earlier ones, so the grid lies over the
// fill, the caption over the grid, and an OnPaint handler has the last word.
void TUiCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = GetControlRect();
  r = DrawFrameLayer(r, borderOuter_);
  if (BorderWidth() > 0) r = DrawSidesRepeated(c, r, borderColor_, borderColor_, BorderWidth(), AllSides);
  r = DrawFrameLayer(r, borderInner_);
  if (!transparent_) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  if (showGrid_) DrawGrid(r);
  // The clear brush keeps the caption from filling its background over the grid; it is set back to
  // solid for what draws next.
  c->Brush()->SetStyle(bsClear);
  DrawCaption(r);
  c->Brush()->SetStyle(bsSolid);
  if (dockManager_) dockManager_->PaintSite(c->Handle());
  if (OnPaint) OnPaint(this);
}

void TUiCustomPanel::DrawCaption(TRect R) {
  AnsiString text = Caption();
  if (text.empty()) return;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  R.Left += 1;
  UINT horz = Alignment() == taLeftJustify ? DT_LEFT : Alignment() == taRightJustify ? DT_RIGHT : DT_CENTER;
  // DT_CALCRECT alters the rectangle it is given, so the measuring works on a copy and R keeps the
  // full width for the alignment.
  TRect calc = R;
  HDC dc = c->Handle();
  int h = DrawText(dc, text.data(), static_cast<int>(text.size()), &calc,
                   DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | horz);
  switch (verticalAlignment_) {
    case avCenter:
      // With R from 0 to 40 and a text height of 14, the top becomes 13 and the bottom 27.
      R.Top = (R.Top + R.Bottom - h) / 2;
      R.Bottom = R.Top + h;
      break;
    case avBottom: R.Top = R.Bottom - h - 1; break;
    case avTop: break;
  }
  UINT flags = DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | horz;
  auto draw = [&](TRect at, TColor colour) {
    c->Font()->SetColor(colour);
    // The handle is fetched again after the font colour changes, and the text colour and
    // background mode are set after that, since selecting the font into the device context may set
    // them anew.
    HDC d = c->Handle();
    SetTextColor(d, static_cast<COLORREF>(ColorToRGB(colour)));
    SetBkMode(d, TRANSPARENT);
    DrawText(d, text.data(), static_cast<int>(text.size()), &at, flags);
  };
  if (!Enabled()) {
    // The etched look of a disabled caption: a light copy one pixel down and right, then the dark
    // one over it. The order matters, as the dark text must stay on top.
    TRect etched = R;
    OffsetRect(etched, 1, 1);
    draw(etched, clBtnHighlight);
    draw(R, clBtnShadow);
  } else {
    draw(R, Font()->Color());
  }
}

void TUiCustomPanel::DrawGrid(const TRect& R) {
  TCanvas* c = Canvas();
  // A size of 0 gives no lines in that direction and avoids a division by zero. A width of 100
  // with a size of 8 gives 12 columns.
  int cols = gridXSize_ >= 1 ? R.Width() / gridXSize_ : 0;
  int rows = gridYSize_ > 0 ? R.Height() / gridYSize_ : 0;
  c->Pen()->SetColor(gridColor_);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // Lines lie on the last pixel of each cell: with a size of 8 the first is at R.Left + 7 and the
  // twelfth at R.Left + 95.
  auto colX = [&](int i) { return R.Left - 1 + gridXSize_ * i; };
  auto rowY = [&](int j) { return R.Top - 1 + gridYSize_ * j; };
  switch (gridStyle_) {
    case 0:
      // Dots need both directions, so a zero size in either one draws nothing; the two line styles
      // still draw the other direction.
      for (int i = 1; i <= cols; ++i)
        for (int j = 1; j <= rows; ++j) c->SetPixels(colX(i), rowY(j), gridColor_);
      break;
    case 1:
      // Every second pixel is set, starting one in from the edge.
      for (int i = 1; i <= cols; ++i)
        for (int y = R.Top + 1; y < R.Bottom; y += 2) c->SetPixels(colX(i), y, gridColor_);
      for (int j = 1; j <= rows; ++j)
        for (int x = R.Left + 1; x < R.Right; x += 2) c->SetPixels(x, rowY(j), gridColor_);
      break;
    case 2:
      for (int i = 1; i <= cols; ++i) {
        c->MoveTo(colX(i), R.Top);
        // LineTo leaves out its end point, so the line stops at the last pixel inside R.
        c->LineTo(colX(i), R.Bottom);
      }
      for (int j = 1; j <= rows; ++j) {
        c->MoveTo(R.Left, rowY(j));
        c->LineTo(R.Right, rowY(j));
      }
      break;
    default: break;
  }
}

void TUiCustomPanel::AlignControls(TControl* AControl, TRect& R) {
  // The frames come off before the base class aligns, so aligned children never cover them. The
  // dock manager follows last, once the new layout is known.
  AdjustRectForBorders(R, false);
  TCustomPanel::AlignControls(AControl, R);
  if (dockManager_) dockManager_->ResetBounds();
}

void TUiCustomPanel::AdjustClientRect(TRect& R) {
  TCustomPanel::AdjustClientRect(R);
  if (dockSite_) AdjustRectForBorders(R, false);
}

void TUiCustomPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Bottom- and right-aligned panels grow towards the inside.
  if (Align() == alBottom && AHeight != Height()) ATop = Top() - (AHeight - Height());
  // The right edge stays put: at left 100 and width 20, a new width of 30 moves the left to 90.
  // The ALeft passed in is replaced in that case.
  if (Align() == alRight && AWidth != Width()) ALeft = Left() - (AWidth - Width());
  int oldW = Width(), oldH = Height();
  TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  // The sizes are read back from the control instead of taken from the arguments, as the base
  // class may have limited them. A pure move needs no repaint here.
  if (!HandleAllocated() || (Width() == oldW && Height() == oldH)) return;
  // A caption is placed by the panel's size, so with one the whole panel has to be drawn again.
  if (!FullRepaint() && Caption().empty()) {
    // Only the strips where the right or bottom frame was.
    TRect inner = Rect(0, 0, oldW, oldH);
    AdjustRectForBorders(inner, true);
    if (Width() != oldW) {
      // When the panel grows, its old right frame lies inside it and would remain visible. With an
      // old width of 100 and 2 pixels taken on the right, the strip runs from 97 to 100.
      TRect strip = Rect(inner.Right - 1, 0, oldW, oldH);
      InvalidateRect(Handle(), &strip, true);
    }
    if (Height() != oldH) {
      TRect strip = Rect(0, inner.Bottom - 1, oldW, oldH);
      InvalidateRect(Handle(), &strip, true);
    }
  } else {
    Invalidate();
  }
}

void TUiCustomPanel::EnabledChanged() {
  Repaint();
  if (!Enabled()) {
    // All states are recorded before the first child is disabled, so the map holds what was in
    // force beforehand. FreeNotification makes Notification drop the entry of a child freed in the
    // meantime.
    childStates_.clear();
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      childStates_[c] = c->Enabled();
      c->FreeNotification(this);
    }
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(false);
  } else {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      auto it = childStates_.find(c);
      // A child without an entry was added while the panel was disabled and is enabled; one
      // recorded as disabled stays so.
      if (it == childStates_.end() || it->second) c->SetEnabled(true);
    }
    childStates_.clear();
  }
}

void TUiCustomPanel::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TUiCustomPanel::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TUiCustomPanel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_ENABLEDCHANGED:
      // The base class handles the change first, then the children are brought into line.
      TCustomPanel::Dispatch(m);
      EnabledChanged();
      return;
    case WM_MOUSEMOVE:
      // mouseInside_ is false only until the first move has been handled: the CM_MOUSEENTER
      // performed here sets it, and later moves go straight to the base class.
      if (!mouseInside_) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = Handle();
        TrackMouseEvent(&tme);
        Perform(CM_MOUSEENTER);
      }
      break;
    case WM_MOUSELEAVE:
      Perform(CM_MOUSELEAVE);
      break;
    case CM_MOUSEENTER:
      TCustomPanel::Dispatch(m);
      // The flag lets repeated enter messages fire the event only once per stay.
      if (!mouseInside_) {
        mouseInside_ = true;
        if (!ComponentState().Contains(TComponentStateE::csDesigning)) DoMouseEnter();
      }
      return;
    case CM_MOUSELEAVE:
      TCustomPanel::Dispatch(m);
      if (mouseInside_) {
        mouseInside_ = false;
        DoMouseLeave();
      }
      return;
    case WM_ERASEBKGND:
      if (transparent_) {
        PaintParentBackground(this, reinterpret_cast<HDC>(m.WParam), false);
        // A nonzero result tells Windows that the background has been erased; returning here keeps
        // the base class from painting over the parent's picture.
        m.Result = 1;
        return;
      }
      break;
  }
  TCustomPanel::Dispatch(m);
}

// The old property is read and thrown away so that such forms still load. With no writer and false
// for stored data, it is gone after the next save.
void TUiCustomPanel::DefineProperties(TFiler* Filer) {
  TCustomPanel::DefineProperties(Filer);
  // Older forms stored the sides as a list of names.
  Filer->DefineProperty("FrameSides", [](TReader& r) { ReadAndDiscardStrings(r); }, nullptr, false);
}

// ---------------------------------------------------------------------------
// TUiPanelDockManager

namespace {
// Shared by the base class's layout and PaintDockFrame, so the strip drawn is as wide as the room
// reserved for it.
constexpr int kGrabber = 14;
}

TUiPanelDockManager::TUiPanelDockManager(TUiCustomPanel* Panel)
    : TDockTree(Panel), panel_(Panel), captionFont_(std::make_unique<TFont>()) {
  SetGrabberSize(kGrabber);
  captionFont_->SetName("Verdana");
  captionFont_->SetSize(8);
  // Takes a place in front of the panel's window procedure. Commands and mouse activation may move
  // the focus, on which the caption colours depend, so both cause a repaint before the message
  // goes on. The lambda holds this, so the hook must not outlive the manager.
  oldWndProc_ = panel_->WindowProc;
  panel_->WindowProc = [this](TMessage& m) {
    if (m.Msg == WM_COMMAND || m.Msg == WM_MOUSEACTIVATE) panel_->Invalidate();
    oldWndProc_(m);
  };
}

// Puts the saved procedure back whatever is installed by then, so a hook set later than this one
// must be removed before the manager goes.
TUiPanelDockManager::~TUiPanelDockManager() { panel_->WindowProc = oldWndProc_; }

TRect TUiPanelDockManager::DockArea() { return panel_->DockClientRect(); }

void TUiPanelDockManager::AdjustDockRect(TControl* Control, TRect& ARect) { TDockTree::AdjustDockRect(Control, ARect); }

void TUiPanelDockManager::PaintSite(HDC DC) { TDockTree::PaintSite(DC); }

void TUiPanelDockManager::DrawCloseCross(TCanvas* Canvas, const TRect& R) {
  // Seven pixels across, two thick, in the middle of R.
  int cx = R.Left + R.Width() / 2, cy = R.Top + R.Height() / 2;
  TPen* pen = Canvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  pen->SetColor(Canvas->Font()->Color());
  // LineTo leaves out its end point, so ending at cx + 4 covers cx - 3 to cx + 3. The second pass
  // repeats both strokes one pixel to the right for the thickness. Callers set the canvas's font
  // colour beforehand, since the pen takes it.
  for (int d = 0; d < 2; ++d) {
    Canvas->MoveTo(cx - 3 + d, cy - 3);
    Canvas->LineTo(cx + 4 + d, cy + 4);
    Canvas->MoveTo(cx + 3 + d, cy - 3);
    Canvas->LineTo(cx - 4 + d, cy + 4);
  }
}

void TUiPanelDockManager::PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) {
  if (!panel_->ShowDockClientCaptions()) {
    TDockTree::PaintDockFrame(Canvas, Control, ARect);
    return;
  }
  AnsiString text = Control->Caption();
  auto* win = dynamic_cast<TWinControl*>(Control);
  // A docked control that is not a window cannot hold the focus and is shown with the active
  // colours.
  bool inactive = win && !win->Focused();
  TColor brush = inactive ? clInactiveCaption : clActiveCaption;
  TColor textColour = inactive ? clInactiveCaptionText : clCaptionText;
  Canvas->SetFont(captionFont_.get());
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(brush);
  HDC dc = Canvas->Handle();
  TRect cross;
  if (!GrabbersOnLeft()) {
    TRect strip = Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + kGrabber);
    Canvas->Font()->SetColor(textColour);
    Canvas->TextRect(strip, ARect.Left + 2, ARect.Top, text);
    // For a frame 200 wide at the origin the cross gets 185 to 198 across and 1 to 12 down.
    cross = Rect(ARect.Right - kGrabber - 1, ARect.Top + 1, ARect.Right - 2, ARect.Top + 12);
  } else {
    TRect strip = Rect(ARect.Left, ARect.Top, ARect.Left + kGrabber, ARect.Bottom);
    Canvas->Font()->SetColor(textColour);
    Canvas->FillRect(strip);
    // The text is turned by 90 degrees and reads upwards, so it starts near the bottom of the
    // strip with its baseline near the right edge. The font is selected only after FillRect,
    // because canvas drawing may select the canvas's own font again.
    HFONT rotated = CreateRotatedFont(captionFont_.get(), 90);
    HFONT old = SelectObject(dc, rotated);
    UINT oldAlign = SetTextAlign(dc, TA_BASELINE);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(textColour)));
    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, strip.Right - 2, strip.Bottom - 3, ETO_CLIPPED, &strip, text.data(), static_cast<int>(text.size()),
               nullptr);
    SetTextAlign(dc, oldAlign);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(rotated);
    // The device context was changed behind the canvas's back; Refresh makes the canvas select its
    // own objects again before the cross is drawn.
    Canvas->Refresh();
    cross = Rect(ARect.Left + 1, ARect.Top + 1, ARect.Left + kGrabber - 2, ARect.Top + 12);
  }
  DrawCloseCross(Canvas, cross);
}
