#pragma once
// Labels of the framed control library: TUiLabel draws its caption turned
// flat at any angle or character by character along an arc, raised,
// recessed or shadowed, in a fly-by colour under the mouse, blinking with
// the shared blinking list, inside up to two frames and a border ring;
// TUiURLLabel is a link that opens its URL through the desktop and
// remembers that it was visited.

#include "controls/UiCommon.h"
#include "platform/gui/StdCtrls.h"

enum class TRotation { roNone, roFlat, roCurve };
enum class TCenterPoint {
  cpUpperLeft, cpUpperCenter, cpUpperRight, cpLeftCenter, cpCenter, cpRightCenter, cpLowerLeft, cpLowerCenter,
  cpLowerRight
};

class TUiLabel : public TCustomLabel {
public:
  explicit TUiLabel(TComponent* AOwner);
  ~TUiLabel() override;

  // Degrees, kept as 0..359 (-90 is 270, 725 is 5).
  int Angle() const { return angle_; }
  virtual void SetAngle(int Value);
  TRotation Rotation() const { return rotation_; }
  virtual void SetRotation(TRotation Value);
  TCenterPoint CenterPoint() const { return centerPoint_; }
  virtual void SetCenterPoint(TCenterPoint Value);
  TTextStyle TextStyle() const { return textStyle_; }
  virtual void SetTextStyle(TTextStyle Value);
  // Raised and recessed text with one offset copy instead of two.
  bool LightTextStyle() const { return lightTextStyle_; }
  virtual void SetLightTextStyle(bool Value);
  TColor HighlightColor() const { return highlightColor_; }
  virtual void SetHighlightColor(TColor Value);
  TColor ShadowColor() const { return shadowColor_; }
  virtual void SetShadowColor(TColor Value);
  int ShadowDepth() const { return shadowDepth_; }
  virtual void SetShadowDepth(int Value);
  bool Blinking() const { return blinking_; }
  virtual void SetBlinking(bool Value);
  TColor BlinkColor() const { return blinkColor_; }
  virtual void SetBlinkColor(TColor Value);
  // The shared blinking list's phase lengths (every label and pane).
  virtual Word GetBlinkIntervalOn() { return BlinkIntervalOn(); }
  virtual void SetBlinkIntervalOn(Word Value) { ::SetBlinkIntervalOn(Value); }
  virtual Word GetBlinkIntervalOff() { return BlinkIntervalOff(); }
  virtual void SetBlinkIntervalOff(Word Value) { ::SetBlinkIntervalOff(Value); }
  bool FlyByEnabled() const { return flyByEnabled_; }
  virtual void SetFlyByEnabled(bool Value);
  TColor FlyByColor() const { return flyByColor_; }
  virtual void SetFlyByColor(TColor Value);
  TFrameStyle BorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyle Value);
  TFrameStyle BorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyle Value);
  TSides BorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides Value);
  TColor BorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor Value);
  TColor BorderHighlight() const { return borderHighlight_; }
  virtual void SetBorderHighlight(TColor Value);
  TColor BorderShadow() const { return borderShadow_; }
  virtual void SetBorderShadow(TColor Value);
  int BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(int Value);
  int BevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(int Value);
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor Value);
  virtual TTextLayout GetLayout() { return Layout(); }

  // The colour the text is drawn in now (the font's, or BlinkColor in the
  // blink phase).
  TColor TextColor() const { return textColor_; }

  void Dispatch(TMessage& Message) override;
  void Loaded() override;

protected:
  // Older forms stored FrameSides, which is read and dropped.
  void DefineProperties(TFiler* Filer) override;
  // True: the blink colour; false: the font's colour again.
  virtual void Blink(bool State);
  // Grows a measured text rectangle by the borders, the shadow and the turn.
  virtual void AdjustTextRect(TRect& Rect);
  virtual void ShrinkByBorders(TRect& Rect, bool IncludeBorderWidth);
  void Paint() override;
  void AdjustBounds() override;
  void FontChanged() override;

private:
  void Changed();
  // A font that cannot be turned is replaced by one that can.
  void EnsureTurnableFont();
  void PaintCurve(const TRect& Rect);
  void PaintFlat(TRect Rect);
  // Draws the text at a point or in a rectangle with the effects.
  void DrawEffects(const std::function<void(int dx, int dy, TColor color)>& draw);

  int angle_ = 0;
  TRotation rotation_ = TRotation::roNone;
  TCenterPoint centerPoint_ = TCenterPoint::cpCenter;
  TTextStyle textStyle_ = tsNormal;
  bool lightTextStyle_ = false;
  TColor highlightColor_ = clBtnHighlight;
  TColor shadowColor_ = clBtnShadow;
  int shadowDepth_ = 2;
  bool blinking_ = false;
  TColor blinkColor_ = clHighlight;
  bool blinkPhase_ = false;
  bool flyByEnabled_ = false;
  TColor flyByColor_ = clHighlight;
  bool flyingBy_ = false;
  TColor flyBySaved_ = clWindowText;
  TFrameStyle borderOuter_ = fsNone;
  TFrameStyle borderInner_ = fsNone;
  TSides borderSides_ = AllSides;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  int borderWidth_ = 0;
  int bevelWidth_ = 1;
  TColor flatColor_ = clBtnShadow;
  TColor savedColor_ = clWindowText;
  TColor textColor_ = clWindowText;
  bool settingFont_ = false;
};

// The cursor index of the link's hand.
constexpr TCursor crUiHand = 26000;

class TUiURLLabel : public TUiLabel {
public:
  explicit TUiURLLabel(TComponent* AOwner);

  const AnsiString& URL() const { return url_; }
  void SetURL(const AnsiString& Value) { url_ = Value; }
  bool Visited() const { return visited_; }
  virtual void SetVisited(bool Value);
  TColor UnvisitedColor() const { return unvisitedColor_; }
  virtual void SetUnvisitedColor(TColor Value);
  TColor VisitedColor() const { return visitedColor_; }
  virtual void SetVisitedColor(TColor Value);

  // Opens the trimmed URL (the trimmed caption when there is none); a
  // target the desktop took is visited. An ".htm" page the desktop could
  // not open offers, below the label, the programs that open such pages.
  void Click() override;

protected:
  virtual void UpdateURLColor();

private:
  void OfferOpeners(const AnsiString& Target);
  AnsiString url_;
  bool visited_ = false;
  TColor unvisitedColor_ = clHighlight;
  TColor visitedColor_ = static_cast<TColor>(0x800080);
};
