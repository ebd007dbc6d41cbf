#pragma once
// A graphic control drawing an outer border, a ring of border width and an
// inner border; and a level meter built on it showing a value between a
// minimum and a maximum as a bar, a bar with a 3-D edge or LED segments in
// three colour groups, in a rectangle or a trapezoid.

#include <array>
#include <memory>

#include "controls/UiGrafx.h"

class TUiBorder : public TGraphicControl {
public:
  explicit TUiBorder(TComponent* AOwner);

  int BevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(int v);
  TColor BorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor v);
  TColor BorderHighlight() const { return borderHighlight_; }
  virtual void SetBorderHighlight(TColor v);
  TColor BorderShadow() const { return borderShadow_; }
  virtual void SetBorderShadow(TColor v);
  TFrameStyle BorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyle v);
  TFrameStyle BorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyle v);
  TSides BorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides v);
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor v);
  // A signed lightness amount for AdjustColor.
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(int v);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  // Without the borders.
  TRect ClientRect() override;
  virtual void AdjustClientRect(TRect& Rect);
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  // The three layers on (0, 0, Width, Height).
  void PaintBorders();

private:
  TRect DrawLayer(const TRect& R, TFrameStyle Style);
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  TFrameStyle borderInner_ = fsNone;
  TFrameStyle borderOuter_ = fsGroove;
  TSides borderSides_ = AllSides;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
};

enum class TUiMeterType { mtNormal, mtBar3D, mtLED };
using enum TUiMeterType;
enum class TUiMeterShape { msRectangular, msTrapezoidal };
using enum TUiMeterShape;

class TUiMeter : public TUiBorder {
public:
  explicit TUiMeter(TComponent* AOwner);
  ~TUiMeter() override;

  int Min() const { return min_; }
  virtual void SetMin(int v);
  int Max() const { return max_; }
  virtual void SetMax(int v);
  int Value() const { return value_; }
  // Clamped into Min..Max.
  virtual void SetValue(int v);
  // The direction in which the bar grows.
  TDirection Direction() const { return direction_; }
  virtual void SetDirection(TDirection v);
  TUiMeterType MeterType() const { return meterType_; }
  virtual void SetMeterType(TUiMeterType v);
  TUiMeterShape MeterShape() const { return meterShape_; }
  virtual void SetMeterShape(TUiMeterShape v);
  TColor BarColor() const { return barColor_; }
  virtual void SetBarColor(TColor v);
  TColor BackColor() const { return backColor_; }
  virtual void SetBackColor(TColor v);
  // Tiled over the bar instead of a brush when not empty.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  virtual void SetBitmap(TBitmap* v);
  TBrushStyle BrushStyle() const { return brushStyle_; }
  virtual void SetBrushStyle(TBrushStyle v);
  bool ShowPercent() const { return showPercent_; }
  virtual void SetShowPercent(bool v);
  // 0..100: 0 while Max is not above Min.
  virtual int GetPercent() const;
  Byte SegSpacing() const { return segSpacing_; }
  virtual void SetSegSpacing(Byte v);
  TColor SegOffColor() const { return segOffColor_; }
  virtual void SetSegOffColor(TColor v);
  // Groups 1..3.
  virtual TPositiveByte GetSegCount(int Index) const;
  virtual void SetSegCount(int Index, TPositiveByte v);
  virtual TColor GetSegColor(int Index) const;
  virtual void SetSegColor(int Index, TColor v);
  TTrapDirect TrapezoidDir() const { return trapezoidDir_; }
  virtual void SetTrapezoidDir(TTrapDirect v);
  TTrapShape TrapezoidShape() const { return trapezoidShape_; }
  virtual void SetTrapezoidShape(TTrapShape v);
  // The short side.
  int TrapezoidMin() const { return trapezoidMin_; }
  virtual void SetTrapezoidMin(int v);

  // The segments lit now.
  int LitSegments() const;

protected:
  void Paint() override;

private:
  void DrawBar(TCanvas* C, TRect work, const TTrapezoid* trap);
  void DrawLeds(TCanvas* C, TRect work, const TTrapezoid* trap);
  template <typename T>
  void Store(T& field, T v) {
    if (field == v) return;
    field = v;
    Repaint();
  }
  int min_ = 0, max_ = 100, value_ = 0;
  TDirection direction_ = dirRight;
  TUiMeterType meterType_ = mtLED;
  TUiMeterShape meterShape_ = msRectangular;
  TColor barColor_ = clRed;
  TColor backColor_ = clBlack;
  std::unique_ptr<TBitmap> bitmap_;
  TBrushStyle brushStyle_ = bsSolid;
  bool showPercent_ = true;
  Byte segSpacing_ = 2;
  TColor segOffColor_ = clBlack;
  std::array<TPositiveByte, 3> segCounts_{5, 3, 2};
  std::array<TColor, 3> segColors_{clGreen, clYellow, clRed};
  TTrapDirect trapezoidDir_ = tdLargeToSmall;
  int trapezoidMin_ = 6;
  TTrapShape trapezoidShape_ = tsCenter;
};
