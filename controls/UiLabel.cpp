/*
 * Draws a caption straight, turned or along an arc, inside up to two frame layers and a ring, and
 * builds a clickable link on top of it. Most property changes end in Changed, which refits the
 * bounds when the label sizes itself and then asks for a repaint. Measuring adds the border widths
 * that painting takes off again, so the two must stay in step. The text is drawn in textColor_,
 * which follows the font's colour except while the label blinks. Turning needs a TrueType font;
 * that check waits until a form has finished loading.
 */
#include "controls/UiLabel.h"

#include <cmath>
#include <numbers>

#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Menus.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellMenu.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Halves go away from zero on both sides (2.5 gives 3, -2.5 gives -3), so offsets to the left and
// right of a centre mirror each other.
int Round(double v) { return static_cast<int>(std::lround(v)); }

// What one frame layer takes off each chosen side when measuring.
int LayerWidth(TFrameStyle style, int bevelWidth) {
  // These widths must agree with what Paint draws: one pixel for fsFlat, the bevel width for
  // fsPopup and fsStatus. If they drift apart, the text runs into the frame or leaves a gap.
  switch (style) {
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    case fsGroove:
    case fsBump:
    case fsLowered:
    case fsButtonDown:
    case fsRaised:
    case fsButtonUp: return 2;
    default: return 0;
  }
}

// Grows (or with a negative amount shrinks) a rectangle on the chosen sides.
void GrowSides(TRect& r, TSides sides, int amount) {
  if (sides.Contains(sdLeft)) r.Left -= amount;
  if (sides.Contains(sdTop)) r.Top -= amount;
  if (sides.Contains(sdRight)) r.Right += amount;
  if (sides.Contains(sdBottom)) r.Bottom += amount;
}

// The hand the link labels show: a pointing hand in black and white, its
// hot spot at the fingertip.
HCURSOR HandCursor() {
  static const char* kName = "UICOMMON_HANDCURSOR";
  // Once the cursor is registered under its name this lookup finds it, and the drawing below is
  // skipped.
  if (HCURSOR c = LoadCursor(HInstance, kName)) return c;
  TBitmap pic;
  pic.SetSize(32, 32);
  TCanvas* cv = pic.Canvas();
  // The ground gets a colour the hand itself does not use; the same colour is handed to the
  // registration below.
  cv->Brush()->SetColor(clFuchsia);
  cv->FillRect(Rect(0, 0, 32, 32));
  cv->Pen()->SetColor(clBlack);
  cv->Brush()->SetColor(clWhite);
  // The raised forefinger, the three folded fingers and the palm with the
  // thumb at its side.
  cv->Polygon({{5, 1}, {7, 0}, {9, 1}, {9, 8}, {11, 7}, {13, 8}, {13, 9}, {15, 8}, {17, 9}, {17, 10},
               {19, 9}, {21, 10}, {21, 17}, {19, 21}, {19, 23}, {8, 23}, {8, 21}, {2, 14}, {1, 12}, {2, 11},
               {4, 11}, {5, 13}, {5, 1}});
  cv->MoveTo(9, 8);
  cv->LineTo(9, 15);
  cv->MoveTo(13, 9);
  cv->LineTo(13, 15);
  cv->MoveTo(17, 10);
  cv->LineTo(17, 15);
  // The hot spot (7, 0) is the topmost point of the polygon above. Move both together if the shape
  // changes.
  RegisterCursorResource(kName, pic.Handle(), static_cast<COLORREF>(ColorToRGB(clFuchsia)), 7, 0);
  return LoadCursor(HInstance, kName);
}

}  // namespace

// ---------------------------------------------------------------------------
// TUiLabel

TUiLabel::TUiLabel(TComponent* AOwner) : TCustomLabel(AOwner) {
  savedColor_ = textColor_ = Font()->Color();
  // A label joins the list whether it blinks or not; Dispatch answers CM_QUERYBLINKING from
  // blinking_.
  AddBlinkingControl(this);
}

// The list was given a plain pointer to this label, so the label must leave it before it is gone.
TUiLabel::~TUiLabel() { RemoveBlinkingControl(this); }

void TUiLabel::Changed() {
  AdjustBounds();
  Invalidate();
}

void TUiLabel::EnsureTurnableFont() {
  // During loading the font may still be about to be read, so nothing is replaced yet; Loaded
  // calls this again.
  if (ComponentState().Contains(TComponentStateE::csLoading) || FontIsTrueType(Font())) return;
  // Renaming the font can come back through FontChanged. The flag keeps that call from treating it
  // as a font chosen by the user, and the guard clears it even if SetName throws.
  settingFont_ = true;
  ScopeGuard done([this] { settingFont_ = false; });
  Font()->SetName("Verdana");
}

void TUiLabel::SetAngle(int Value) {
  while (Value < 0) Value += 360;
  // The remainder of a negative number is negative in C++, which is why the loop above lifts the
  // value to zero or more first.
  Value %= 360;
  if (Value != 0) EnsureTurnableFont();
  angle_ = Value;
  // A turned label needs a rotation mode, so an angle alone switches roNone to roFlat. Going back
  // to angle 0 leaves the mode as it is.
  if (angle_ != 0 && rotation_ == TRotation::roNone) rotation_ = TRotation::roFlat;
  Changed();
}

void TUiLabel::SetRotation(TRotation Value) {
  if (Value == rotation_) return;
  if (Value != TRotation::roNone) EnsureTurnableFont();
  rotation_ = Value;
  // Leaving or entering a mode other than roCurve drops the angle, so code that changes both must
  // set the rotation first and the angle after it.
  if (Value != TRotation::roCurve) angle_ = 0;
  if (Value == TRotation::roFlat) centerPoint_ = TCenterPoint::cpCenter;
  Changed();
}

void TUiLabel::Loaded() {
  TCustomLabel::Loaded();
  // Makes up for whatever the loading order left undone: an angle without a mode becomes roFlat,
  // and the font check skipped while loading is done now.
  if (rotation_ == TRotation::roNone && angle_ != 0) rotation_ = TRotation::roFlat;
  if (rotation_ != TRotation::roNone) EnsureTurnableFont();
  savedColor_ = textColor_ = Font()->Color();
}

void TUiLabel::DefineProperties(TFiler* Filer) {
  TCustomLabel::DefineProperties(Filer);
  // There is a reader but no writer, so old forms still load and the property is not stored again.
  Filer->DefineProperty("FrameSides", [](TReader& r) { ReadAndDiscardStrings(r); }, nullptr, false);
}

void TUiLabel::FontChanged() {
  if (!settingFont_ && !ComponentState().Contains(TComponentStateE::csLoading)) {
    // While the label blinks, Blink switches textColor_ between two colours, so a font change must
    // not overwrite them here.
    if (!blinking_) savedColor_ = textColor_ = Font()->Color();
    // A font that cannot be turned resets the angle instead of being replaced; EnsureTurnableFont
    // replaces it only when a rotation is asked for.
    if (!FontIsTrueType(Font())) angle_ = 0;
  }
  TCustomLabel::FontChanged();
}

// An equal value costs nothing; any other one refits and repaints, even for a plain colour. A new
// BlinkColor shows in the text from the next Blink(true) on.
#define UI_LABEL_SETTER(Name, Type, field) \
  void TUiLabel::Set##Name(Type Value) {   \
    if (field == Value) return;            \
    field = Value;                         \
    Changed();                             \
  }
UI_LABEL_SETTER(CenterPoint, TCenterPoint, centerPoint_)
UI_LABEL_SETTER(TextStyle, TTextStyle, textStyle_)
UI_LABEL_SETTER(LightTextStyle, bool, lightTextStyle_)
UI_LABEL_SETTER(HighlightColor, TColor, highlightColor_)
UI_LABEL_SETTER(ShadowColor, TColor, shadowColor_)
UI_LABEL_SETTER(ShadowDepth, int, shadowDepth_)
UI_LABEL_SETTER(BlinkColor, TColor, blinkColor_)
UI_LABEL_SETTER(FlyByColor, TColor, flyByColor_)
UI_LABEL_SETTER(BorderOuter, TFrameStyle, borderOuter_)
UI_LABEL_SETTER(BorderInner, TFrameStyle, borderInner_)
UI_LABEL_SETTER(BorderSides, TSides, borderSides_)
UI_LABEL_SETTER(BorderColor, TColor, borderColor_)
UI_LABEL_SETTER(BorderHighlight, TColor, borderHighlight_)
UI_LABEL_SETTER(BorderShadow, TColor, borderShadow_)
UI_LABEL_SETTER(BorderWidth, int, borderWidth_)
UI_LABEL_SETTER(BevelWidth, int, bevelWidth_)
UI_LABEL_SETTER(FlatColor, TColor, flatColor_)
#undef UI_LABEL_SETTER

void TUiLabel::SetBlinking(bool Value) {
  if (blinking_ == Value) return;
  blinking_ = Value;
  if (!Value) {
    // Once blinking_ is false CM_BLINK is ignored, so the normal colour has to be put back here or
    // the label could stay in its blink colour. Switching on waits for the next CM_BLINK.
    textColor_ = savedColor_;
    blinkPhase_ = false;
    Invalidate();
  }
}

void TUiLabel::Blink(bool State) {
  if (State) {
    textColor_ = blinkColor_;
    blinkPhase_ = false;
  } else {
    textColor_ = savedColor_;
    blinkPhase_ = true;
  }
  Repaint();
}

void TUiLabel::SetFlyByEnabled(bool Value) {
  if (flyByEnabled_ == Value) return;
  flyByEnabled_ = Value;
  // Switched off under the mouse, the label gets its colour back at once; clearing flyingBy_ keeps
  // the later CM_MOUSELEAVE from restoring it a second time.
  if (!Value && flyingBy_) {
    flyingBy_ = false;
    Font()->SetColor(flyBySaved_);
  }
}

void TUiLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_QUERYBLINKING:
      // The two blinking messages are answered here and go no further, while the mouse messages
      // also reach the base class.
      m.Result = blinking_ ? 1 : 0;
      return;
    case CM_BLINK:
      if (blinking_) Blink(m.WParam != 0);
      return;
    case CM_MOUSEENTER:
      // Testing flyingBy_ matters: a second enter without a leave would save the fly-by colour as
      // the one to restore.
      if (flyByEnabled_ && !flyingBy_ && !ComponentState().Contains(TComponentStateE::csDesigning)) {
        flyBySaved_ = Font()->Color();
        flyingBy_ = true;
        Font()->SetColor(flyByColor_);
      }
      break;
    case CM_MOUSELEAVE:
      if (flyingBy_) {
        flyingBy_ = false;
        Font()->SetColor(flyBySaved_);
      }
      break;
  }
  TCustomLabel::Dispatch(m);
}

void TUiLabel::ShrinkByBorders(TRect& Rect, bool IncludeBorderWidth) {
  // With fsFlat outside (1), a ring of 3 and fsRaised inside (2), each chosen side moves in by 6,
  // or by 3 without the ring.
  GrowSides(Rect, borderSides_, -LayerWidth(borderOuter_, bevelWidth_));
  if (IncludeBorderWidth) GrowSides(Rect, borderSides_, -borderWidth_);
  GrowSides(Rect, borderSides_, -LayerWidth(borderInner_, bevelWidth_));
}

void TUiLabel::AdjustTextRect(TRect& Rect) {
  GrowSides(Rect, borderSides_, LayerWidth(borderOuter_, bevelWidth_) + LayerWidth(borderInner_, bevelWidth_));
  GrowSides(Rect, borderSides_, borderWidth_);
  int w = Rect.Width(), h = Rect.Height();
  if (rotation_ == TRotation::roNone) {
    if (textStyle_ == tsShadow) {
      w += shadowDepth_;
      h += shadowDepth_;
    }
  } else if (rotation_ == TRotation::roFlat && angle_ != 0 && angle_ != 180) {
    if (textStyle_ == tsShadow) {
      w += shadowDepth_ / 2;
      h += shadowDepth_ / 2;
    }
    // The box around the turned text. At 30 degrees a 100 by 20 text needs 0.5 * 20 + 0.866 * 100
    // = 97 across and 0.866 * 20 + 0.5 * 100 = 67 down. At 90 and 270 the remainder is 0, so a
    // quarter turn is added and width and height simply change places.
    double theta = (angle_ % 90) * kPi / 180;
    if (angle_ == 90 || angle_ == 270) theta += kPi / 2;
    const int nw = Round(std::sin(theta) * h + std::cos(theta) * w);
    const int nh = Round(std::cos(theta) * h + std::sin(theta) * w);
    w = std::abs(nw);
    h = std::abs(nh);
  }
  Rect.Right = Rect.Left + w;
  Rect.Bottom = Rect.Top + h;
}

void TUiLabel::AdjustBounds() {
  if (!AutoSize() || ComponentState().Contains(TComponentStateE::csReading)) return;
  HDC dc = GetDC(nullptr);
  ScopeGuard release([&] { ReleaseDC(nullptr, dc); });
  TRect r{0, 0, Width(), 0};
  // Unwrapped text gets practically unlimited room; wrapped text is measured at the present width,
  // so only its height is free to follow.
  if (!WordWrap()) r.Right = 0x7FFF;
  AnsiString text = GetLabelText();
  // An empty caption, or a lone "&" taken as an accelerator mark, would measure as nothing and the
  // label would collapse.
  if (text.empty() || (ShowAccelChar() && text == "&")) text += ' ';
  HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font())));
  DrawText(dc, text.data(), static_cast<int>(text.size()), &r, TextFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  TRect box{0, 0, r.Width(), r.Height()};
  AdjustTextRect(box);
  int left = Left();
  // A right-justified label keeps its right edge: at left 10 and width 100, shrinking to 60 moves
  // it to left 50, and the edge stays at 110.
  if (Alignment() == taRightJustify) left += Width() - box.Width();
  SetBounds(left, Top(), box.Width(), box.Height());
}

void TUiLabel::DrawEffects(const std::function<void(int dx, int dy, TColor color)>& draw) {
  // The callback runs once per copy, back to front, so the copy at (0, 0) comes last and lies on
  // top. A disabled label ignores both the text style and textColor_.
  if (!Enabled()) {
    draw(1, 1, clBtnHighlight);
    draw(0, 0, clBtnShadow);
    return;
  }
  switch (textStyle_) {
    case tsRaised:
      if (!lightTextStyle_) draw(1, 1, shadowColor_);
      draw(-1, -1, highlightColor_);
      break;
    case tsRecessed:
      draw(1, 1, highlightColor_);
      if (!lightTextStyle_) draw(-1, -1, shadowColor_);
      break;
    case tsShadow: draw(shadowDepth_, shadowDepth_, shadowColor_); break;
    default: break;
  }
  draw(0, 0, textColor_);
}

void TUiLabel::Paint() {
  TCanvas* cv = Canvas();
  TRect r = ClientRect();
  // Each layer draws its frame and leaves r as the space inside it, so the order of outer frame,
  // ring and inner frame decides how they nest.
  auto layer = [&](TFrameStyle style) {
    switch (style) {
      case fsNone: break;
      case fsFlat: r = DrawSidesRepeated(cv, r, flatColor_, flatColor_, 1, borderSides_); break;
      case fsPopup: r = DrawSidesRepeated(cv, r, borderHighlight_, borderShadow_, bevelWidth_, borderSides_); break;
      case fsStatus: r = DrawSidesRepeated(cv, r, borderShadow_, borderHighlight_, bevelWidth_, borderSides_); break;
      default: r = DrawStyledBorder(cv, r, style, borderSides_); break;
    }
  };
  layer(borderOuter_);
  if (borderWidth_ > 0) r = DrawSidesRepeated(cv, r, borderColor_, borderColor_, borderWidth_, borderSides_);
  layer(borderInner_);
  if (!Transparent()) {
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(Color());
    cv->FillRect(r);
  }
  // A clear brush keeps the text from painting a box behind itself. The text painters get the
  // whole client rectangle, not r, because they allow for the borders themselves.
  cv->Brush()->SetStyle(bsClear);
  if (rotation_ == TRotation::roCurve)
    PaintCurve(ClientRect());
  else
    PaintFlat(ClientRect());
}

void TUiLabel::PaintCurve(const TRect& Rect) {
  const int W = Rect.Width(), H = Rect.Height(), B = borderWidth_;
  int cx = W / 2, cy = H / 2, rx = W / 2 - 2 * B, ry = H / 2 - 2 * B;
  // On an axis where the centre lies at an edge the radius spans the full length less two ring
  // widths; where it lies in the middle, half of that length. For a 200 by 100 label with a ring
  // of 5, cpUpperLeft gives centre (5, 5) and radii 190 and 90.
  switch (centerPoint_) {
    case TCenterPoint::cpUpperLeft: cx = B, cy = B, rx = W - 2 * B, ry = H - 2 * B; break;
    case TCenterPoint::cpUpperCenter: cx = W / 2, cy = B, rx = W / 2 - 2 * B, ry = H - 2 * B; break;
    case TCenterPoint::cpUpperRight: cx = W, cy = B, rx = W - 2 * B, ry = H - 2 * B; break;
    case TCenterPoint::cpLeftCenter: cx = B, cy = H / 2, rx = W - 2 * B, ry = H / 2 - 2 * B; break;
    case TCenterPoint::cpCenter: break;
    case TCenterPoint::cpRightCenter: cx = W - B, cy = H / 2, rx = W - 2 * B, ry = H / 2 - 2 * B; break;
    case TCenterPoint::cpLowerLeft: cx = B, cy = H - B, rx = W - 2 * B, ry = H - 2 * B; break;
    case TCenterPoint::cpLowerCenter: cx = W / 2, cy = H - B, rx = W / 2 - 2 * B, ry = H - 2 * B; break;
    case TCenterPoint::cpLowerRight: cx = W - B, cy = H - B, rx = W - 2 * B, ry = H - 2 * B; break;
  }
  // The step along the arc divides by the radius: a label too small for
  // its border has no arc to write on.
  if (rx <= 0 || ry <= 0) return;
  HDC dc = Canvas()->Handle();
  Canvas()->SetFont(Font());
  SetBkMode(dc, TRANSPARENT);
  // Each character is placed by the middle of its baseline, so it stands centred on its point of
  // the arc. The old alignment is put back on leaving.
  const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  ScopeGuard align([&] { SetTextAlign(dc, oldAlign); });
  TSize yy{}, w{};
  GetTextExtentPoint32(dc, "Yy", 2, &yy);
  GetTextExtentPoint32(dc, "w", 1, &w);
  const int th = yy.cy;
  double a = angle_ * kPi / 180;
  for (char ch : GetLabelText()) {
    // Angle 0 is the top of the arc and larger angles go to the left. In a 200 by 200 label
    // without a ring and with a line height of 16, the first character stands at (100, 16) for
    // angle 0 and at (16, 100) for angle 90.
    const int x = Rect.Left + cx - Round(std::sin(a) * (rx - th));
    const int y = Rect.Top + cy - Round(std::cos(a) * (ry - th));
    // The font's turn is given in tenths of a degree, so a right angle is 900.
    HFONT turned = CreateTurnedFont(Font(), Round(a * 1800 / kPi));
    HFONT old = SelectObject(dc, turned);
    DrawEffects([&](int dx, int dy, TColor color) {
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
      TextOut(dc, x + dx, y + dy, &ch, 1);
    });
    // GDI does not delete a font that is still selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(turned);
    // The step is the same for each character, whatever its own width: with a "w" 8 pixels wide
    // and a radius of 100 it is 0.1 radian, nearly 6 degrees clockwise.
    a -= static_cast<double>(w.cx + 2) / rx;
  }
}

void TUiLabel::PaintFlat(TRect Rect) {
  ShrinkByBorders(Rect, true);
  UINT flags = TextFlags();
  const AnsiString text = GetLabelText();
  if (rotation_ == TRotation::roNone) {
    Canvas()->SetFont(Font());
    if (Layout() != tlTop) {
      // DrawText places only single lines vertically, so the text is measured first and the
      // rectangle moved. In a borderless label 60 high, text 16 high leaves 44: tlBottom moves it
      // by 44, tlCenter by 22.
      TRect calc = Rect;
      DrawText(Canvas()->Handle(), text.data(), static_cast<int>(text.size()), &calc, flags | DT_CALCRECT);
      const int free = Height() - borderWidth_ - calc.Height();
      OffsetRect(Rect, 0, Layout() == tlBottom ? free : free / 2);
    }
    // The shadow falls to the right and below, so text against those edges steps back by its depth
    // to keep the shadow inside.
    if (textStyle_ == tsShadow) {
      if (Alignment() == taRightJustify) Rect.Right -= shadowDepth_;
      if (Layout() == tlBottom) OffsetRect(Rect, 0, -shadowDepth_);
    }
    DrawEffects([&](int dx, int dy, TColor color) {
      // A fresh copy for each pass, or the offsets would add up.
      TRect r = Rect;
      OffsetRect(r, dx, dy);
      Canvas()->Font()->SetColor(color);
      DrawText(Canvas()->Handle(), text.data(), static_cast<int>(text.size()), &r, flags);
    });
    Canvas()->Font()->SetColor(Font()->Color());
    return;
  }
  // Turned flat: one line from a start point that keeps it inside.
  HDC dc = Canvas()->Handle();
  Canvas()->SetFont(Font());
  SetBkMode(dc, TRANSPARENT);
  TSize pp{}, ext{};
  GetTextExtentPoint32(dc, "Pp", 2, &pp);
  // Measured before the turned font is selected: tw is the length along the line, whichever way it
  // will run.
  GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &ext);
  const int tw = ext.cx;
  const int th = pp.cy + (textStyle_ == tsShadow ? shadowDepth_ / 2 : 0);
  HFONT turned = CreateRotatedFont(Font(), angle_);
  HFONT old = SelectObject(dc, turned);
  ScopeGuard restore([&] {
    SelectObject(dc, old);
    DeleteObject(turned);
  });
  UINT align = TA_LEFT | TA_TOP;
  int x = Rect.Left, y = Rect.Top;
  // Alignment works along the reading direction and Layout across it; the right-angle cases below
  // map these onto x and y.
  auto along = [&](int from, int to, int length) {
    // The start along an edge of the given span by the alignment.
    switch (Alignment()) {
      case taRightJustify: return to - length;
      case taCenter: return from + (to - from - length) / 2;
      default: return from;
    }
  };
  auto across = [&](int from, int to, int length) {
    switch (Layout()) {
      case tlBottom: return to - length;
      case tlCenter: return from + (to - from - length) / 2;
      default: return from;
    }
  };
  switch (angle_) {
    case 0:
      x = along(Rect.Left, Rect.Right, tw);
      y = across(Rect.Top, Rect.Bottom, th);
      break;
    case 90:  // reads upwards from the bottom edge
      x = across(Rect.Left, Rect.Right, th);
      // In a rectangle 100 high, centred text 60 long gives 20 from along, so it starts at 80 and
      // reads up to 20.
      y = Rect.Bottom - along(0, Rect.Height(), tw);
      break;
    case 180:  // upside down from the right edge
      x = Rect.Right - along(0, Rect.Width(), tw);
      y = Rect.Bottom - across(0, Rect.Height(), th);
      break;
    case 270:  // reads downwards from the top edge
      x = Rect.Right - across(0, Rect.Width(), th);
      y = Rect.Top + along(0, Rect.Height(), tw);
      break;
    default: {
      // At other angles Alignment and Layout play no part and the line is centred in the
      // rectangle. At 45 degrees with a height of 16 the baseline point moves 3 pixels right and 3
      // down from the middle.
      align = TA_CENTER | TA_BASELINE;
      const double b = angle_ * kPi / 180 + kPi / 2;
      // The baseline lies a quarter of the line's height below the middle
      // of the turned line (screen y grows downwards).
      x = Rect.Left + Rect.Width() / 2 - Round(std::cos(b) * th / 4);
      y = Rect.Top + Rect.Height() / 2 + Round(std::sin(b) * th / 4);
      break;
    }
  }
  const UINT oldAlign = SetTextAlign(dc, align);
  ScopeGuard alignBack([&] { SetTextAlign(dc, oldAlign); });
  DrawEffects([&](int dx, int dy, TColor color) {
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
    TextOut(dc, x + dx, y + dy, text.data(), static_cast<int>(text.size()));
  });
}

// ---------------------------------------------------------------------------
// TUiURLLabel

TUiURLLabel::TUiURLLabel(TComponent* AOwner) : TUiLabel(AOwner) {
  // The cursor is registered before SetCursor names it; Screen may be null, in which case only the
  // index is set.
  if (Screen) Screen->SetCursors(crUiHand, HandCursor());
  SetCursor(crUiHand);
  TFontStyles st = Font()->Style();
  st += fsUnderline;
  Font()->SetStyle(st);
  UpdateURLColor();
}

// The colour goes to the font, and FontChanged carries a font colour on to textColor_. Called from
// the constructor, this version runs even when a derived class overrides it.
void TUiURLLabel::UpdateURLColor() { Font()->SetColor(visited_ ? visitedColor_ : unvisitedColor_); }

void TUiURLLabel::SetVisited(bool Value) {
  if (visited_ == Value) return;
  visited_ = Value;
  UpdateURLColor();
  Invalidate();
}

void TUiURLLabel::SetUnvisitedColor(TColor Value) {
  if (unvisitedColor_ == Value) return;
  unvisitedColor_ = Value;
  UpdateURLColor();
  Invalidate();
}

void TUiURLLabel::SetVisitedColor(TColor Value) {
  if (visitedColor_ == Value) return;
  visitedColor_ = Value;
  UpdateURLColor();
  Invalidate();
}

void TUiURLLabel::Click() {
  TUiLabel::Click();
  // Read after the inherited click, so a URL set by a handler that runs there is the one opened.
  AnsiString target = Trim(url_);
  if (target.empty()) target = Trim(Caption());
  if (target.empty()) return;
  SHELLEXECUTEINFO info;
  // The shell shows no error box of its own, which leaves a failure to the fallback below.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "Open";
  info.lpFile = target;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteEx(&info)) {
    SetVisited(true);
    return;
  }
  // A target nobody could open stays unvisited; for an ".htm" page the user
  // may choose the program to open it with.
  if (UpperCase(ExtractFileExt(target)) == ".HTM") OfferOpeners(target);
}

void TUiURLLabel::OfferOpeners(const AnsiString& Target) {
  // The page name is made up; only its ending matters for finding the type.
  const std::vector<shellmenu::TDesktopApp> apps = shellmenu::ApplicationsFor(shellmenu::MimeTypeOf("page.htm"));
  if (apps.empty()) return;
  TPopupMenu menu(nullptr);
  const std::string path = ToNativePath(Target);
  for (const shellmenu::TDesktopApp& app : apps) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(app.Name);
    // The program and the path are captured by value, so the handler does not depend on the loop's
    // variables.
    item->OnClick = [app, path](TObject*) {
      std::string error;
      shellmenu::LaunchApplication(app, {path}, &error);
    };
    menu.Items()->Add(item);
  }
  TPoint at = ClientToScreen(TPoint{0, Height()});
  menu.Popup(at.X, at.Y);
}
