#pragma once
// The colour and frame state the framed tree view, list view, combo box and
// edit share: the colour shown by enabling and focus (FocusColor moving with
// the normal colour while the two were equal), the frame's properties and its
// hot state under the mouse or with the focus, the frame-controller link,
// mouse enter and leave events, the stored-colour rules and the readers of
// older stored frame properties. One template over the four base classes,
// made for each in UiFramedControl.cpp (the only bases it is made for).
//
// The tree, the list and the edit draw the frame over their window's border
// (WM_NCPAINT); the combo box, which has no border of its own, draws it
// over its client area and overrides RepaintFrame, UpdateFrame and
// SetFrameVisible.

#include "controls/UiCommon.h"
#include "platform/gui/Controls.h"

class TFiler;

template <class TBase>
class TUiFramedControl : public TBase, public IFrameControllerProperties {
public:
  explicit TUiFramedControl(TComponent* AOwner);
  ~TUiFramedControl() override;

  // The colour shown when enabled and not focused (the window's colour is
  // TBase::Color()).
  TColor Color() const { return normalColor_; }
  virtual void SetColor(TColor NewColor);
  TColor DisabledColor() const { return disabledColor_; }
  virtual void SetDisabledColor(TColor v);
  TColor FocusColor() const { return focusColor_; }
  virtual void SetFocusColor(TColor v);

  TColor FrameColor() const { return frameColor_; }
  virtual void SetFrameColor(TColor v);
  TColor FrameHotColor() const { return frameHotColor_; }
  virtual void SetFrameHotColor(TColor v);
  bool FrameHotTrack() const { return frameHotTrack_; }
  virtual void SetFrameHotTrack(bool v);
  TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
  virtual void SetFrameHotStyle(TFrameStyle v);
  TSides FrameSides() const { return frameSides_; }
  virtual void SetFrameSides(TSides v);
  TFrameStyle FrameStyle() const { return frameStyle_; }
  virtual void SetFrameStyle(TFrameStyle v);
  bool FrameVisible() const { return frameVisible_; }
  virtual void SetFrameVisible(bool v);
  TFramingPreference FramingPreference() const { return framingPreference_; }
  virtual void SetFramingPreference(TFramingPreference v);
  TUiFrameController* FrameController() const { return frameController_; }
  virtual void SetFrameController(TUiFrameController* v);
  // Visual styles are never active here: the classic frame is drawn.
  virtual bool UseThemes() const;

  // Color is stored only without a controller and while enabled; FocusColor
  // only without a controller and when it differs from Color.
  bool ColorStored() const;
  bool FocusColorStored() const;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  void Loaded() override;
  // Color and FocusColor by the rules above, and the older names
  // "FrameFlat", "FrameFocusStyle" and "FrameFlatStyle" (read only).
  void DefineProperties(TFiler* Filer) override;

  // What a frame controller sets.
  void PushParentColor(bool v) override { TBase::SetParentColor(v); }
  void PushColor(TColor v) override { SetColor(v); }
  void PushDisabledColor(TColor v) override { SetDisabledColor(v); }
  void PushFocusColor(TColor v) override { SetFocusColor(v); }
  void PushFrameColor(TColor v) override { SetFrameColor(v); }
  void PushFrameHotColor(TColor v) override { SetFrameHotColor(v); }
  void PushFrameHotTrack(bool v) override { SetFrameHotTrack(v); }
  void PushFrameHotStyle(TFrameStyle v) override { SetFrameHotStyle(v); }
  void PushFrameSides(TSides v) override { SetFrameSides(v); }
  void PushFrameStyle(TFrameStyle v) override { SetFrameStyle(v); }
  void PushFrameVisible(bool v) override { SetFrameVisible(v); }
  void PushFramingPreference(TFramingPreference v) override { SetFramingPreference(v); }

protected:
  virtual void UpdateColors();
  virtual void UpdateFrame(bool ViaMouse, bool InFrame);
  // The whole window drawn again, its border included.
  virtual void RepaintFrame();
  // A window made again for the frame shows it from its first painting.
  void CreateWnd() override;
  void DoEnter() override;
  void DoExit() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Under the mouse (what UpdateFrame(true, ...) last told).
  bool MouseInControl() const { return mouseInControl_; }
  // The hot frame shows: hot tracking with the focus or the mouse.
  bool FrameIsHot() const { return frameHotTrack_ && (this->Focused() || mouseInControl_); }
  bool Loading() const { return this->ComponentState().Contains(TComponentStateE::csLoading); }
  bool Designing() const { return this->ComponentState().Contains(TComponentStateE::csDesigning); }
  // The frame over the window's border, in its current state.
  void PaintNonClientFrame();
  // Set while the window is made again for FrameVisible.
  bool RecreatingForFrame() const { return recreatingForFrame_; }
  // False for a control drawing its frame in its client area itself.
  bool nonClientFrame_ = true;
  bool mouseInControl_ = false;
  // A context menu was shown for this right click: the window's own
  // request for one (WM_CONTEXTMENU) and the button's release show none.
  bool contextMenuHandled_ = false;

private:
  TColor normalColor_ = clWindow;
  TColor disabledColor_ = clBtnFace;
  TColor focusColor_ = clWindow;
  bool updatingColors_ = false;
  TColor frameColor_ = clBtnShadow;
  TColor frameHotColor_ = clBtnShadow;
  bool frameHotTrack_ = false;
  TFrameStyle frameHotStyle_ = TFrameStyle::fsFlatBold;
  TSides frameSides_ = AllSides;
  TFrameStyle frameStyle_ = TFrameStyle::fsFlat;
  bool frameVisible_ = false;
  TFramingPreference framingPreference_ = TFramingPreference::fpXPThemes;
  TUiFrameController* frameController_ = nullptr;
  bool recreatingForFrame_ = false;
};
