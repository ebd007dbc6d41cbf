#pragma once
// The timer component, panels and images.

#include "platform/core/Alignment.h"
#include "platform/core/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Windows.h"

// Fires OnTimer every Interval milliseconds while Enabled, through WM_TIMER
// messages of the loop.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned v);

  TNotifyEvent OnTimer;

protected:
  virtual void Timer();

private:
  friend struct TimerWindow;
  void Update();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  UINT_PTR id_ = 0;
};

// ---------------------------------------------------------------------------
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using enum TBevelCut;

// Draws Width lines round Rect, the top and left ones in TopColor, the
// bottom and right ones (with the two far corners) in BottomColor, and
// leaves Rect inside them.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// A container with an outer and an inner bevel, a border of its colour
// between them and a caption aligned in its middle line.
class TCustomPanel : public TCustomControl {
public:
  explicit TCustomPanel(TComponent* AOwner);

  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  // Off: a change of size repaints only what it uncovers.
  bool FullRepaint() const { return fullRepaint_; }
  void SetFullRepaint(bool v);

  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void Resize() override;

private:
  void Changed();
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  TAlignment alignment_ = taCenter;
  bool fullRepaint_ = true;
};

class TPanel : public TCustomPanel {
public:
  using TCustomPanel::TCustomPanel;
};

// A picture shown at its size from the top left, centred, or stretched
// over the control; with Transparent its transparent colour shows the
// parent through.
class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* v) { picture_->Assign(v); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  // On: the control takes the picture's size.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);

  // After the picture changed.
  TNotifyEvent OnChange;

protected:
  void Paint() override;
  // Where the picture goes in the client area.
  TRect DestRect();

private:
  void PictureChanged();
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool transparent_ = false;
  bool autoSize_ = false;
};
