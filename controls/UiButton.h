#pragma once
// The toolbar's tool button: a windowless button, flat or raised, with
// images for its normal, hot, down and disabled looks, an optional caption,
// radio groups, and a drop-down style whose arrow part opens a popup menu;
// it follows its toolbar's button size, caption setting and glyph layout
// until given its own. And the control button: a small arrow or glyph
// button that repeats its click while held (the spin buttons are two).

#include <memory>

#include "controls/UiCommon.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"

// What a toolbar tells its buttons (component messages): its caption
// setting, its glyph layout, its button size changed.
enum : UINT { CM_TOOLBARSHOWCAPTION = 46058, CM_TOOLBARBUTTONLAYOUT = 46059, CM_TOOLBARBUTTONSIZE = 46060 };

enum class TUiToolStyle { tsButton, tsDropDown };

// The milliseconds clock the drop-down's reopen rule reads; tests put
// their own in its place (null gives the system's back).
using TUiTickCountFunc = DWORD (*)();
void SetUiTickCountFunc(TUiTickCountFunc func);
DWORD UiTickCount();

class TUiToolButton : public TGraphicControl {
public:
  explicit TUiToolButton(TComponent* AOwner);
  ~TUiToolButton() override;

  // By hand (not while loading) either one ends following the toolbar's size.
  void SetWidth(int v);
  void SetHeight(int v);
  bool UseToolbarButtonSize() const { return useToolbarButtonSize_; }
  void SetUseToolbarButtonSize(bool v);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  bool UseToolbarButtonLayout() const { return useToolbarButtonLayout_; }
  void SetUseToolbarButtonLayout(bool v);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);
  bool UseToolbarShowCaption() const { return useToolbarShowCaption_; }
  void SetUseToolbarShowCaption(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int HotIndex() const { return hotIndex_; }
  void SetHotIndex(int v);
  int DownIndex() const { return downIndex_; }
  void SetDownIndex(int v);
  int DisabledIndex() const { return disabledIndex_; }
  void SetDisabledIndex(int v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  TUiToolStyle ToolStyle() const { return toolStyle_; }
  void SetToolStyle(TUiToolStyle v);
  TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
  void SetDropDownMenu(TPopupMenu* v);

  // 0 up, 1 disabled, 2 down, 3 exclusive down, 4 drop-down pressed.
  Byte State() const { return state_; }
  bool MouseInControl() const { return mouseOver_; }
  // The image list drawn from: the button's own, else its toolbar's.
  TCustomImageList* CurrentImages() const;

  // What a form would store: Width and Height only where they are the
  // button's own, ShowCaption only when not the toolbar's, Down and
  // ImageIndex only when no action gives them.
  bool SizeStored() const;
  bool ShowCaptionStored() const { return !useToolbarShowCaption_; }
  bool DownStored() const;
  bool ImageIndexStored() const;

  // The toolbar's preset: size, caption display and layout at once; the
  // button goes on following the toolbar as before.
  void ApplyToolbarButtonSize(int W, int H, bool Captions, TButtonLayout L);

  // Shows the drop-down menu below the button, within the monitor's work
  // area, and returns once it has closed.
  virtual void DropDown();

  TNotifyEvent OnDropDown;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  void Click() override;
  void Loaded() override;
  void SetParent(TWinControl* AParent) override;
  void Dispatch(TMessage& Message) override;

protected:
  friend class TUiToolButtonActionLink;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  std::unique_ptr<TControlActionLink> CreateActionLink() override;
  void ActionChange(TBasicAction* Sender) override;

private:
  void ToolbarChanged(UINT Msg);
  void SendToolbarNotices();
  void UpdateExclusive();
  void RefreshHover(TPoint ClientPoint);
  void FitImages();
  void DrawDropDownPart(TCanvas* C);
  void DrawButtonFrame(TCanvas* C);
  void DrawImageAndCaption(TCanvas* C);
  bool SplitButton() const { return toolStyle_ == TUiToolStyle::tsDropDown && static_cast<bool>(OnClick); }
  bool ShownPressed() const;

  bool useToolbarButtonSize_ = true;
  bool useToolbarButtonLayout_ = true;
  bool useToolbarShowCaption_ = true;
  TButtonLayout layout_ = blGlyphLeft;
  bool showCaption_ = false;
  bool flat_ = true;
  bool transparent_ = true;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TChangeLink> imageChangeLink_;
  int imageIndex_ = -1, hotIndex_ = -1, downIndex_ = -1, disabledIndex_ = -1;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
  TUiToolStyle toolStyle_ = TUiToolStyle::tsButton;
  TPopupMenu* dropDownMenu_ = nullptr;
  Byte state_ = 0;
  bool tracking_ = false;
  bool mouseOver_ = false;
  DWORD lastDropDown_ = 0;
  bool clickFlag_ = true;
};

// Checked follows Down, ImageIndex the image index.
class TUiToolButtonActionLink : public TControlActionLink {
public:
  explicit TUiToolButtonActionLink(TUiToolButton* AClient) : TControlActionLink(AClient), button_(AClient) {}
  bool IsCheckedLinked() override;
  bool IsImageIndexLinked() override;
  void SetChecked(bool Value) override;
  void SetImageIndex(int Value) override;

private:
  TUiToolButton* button_;
};

enum class TUiControlButtonStyle { cbsNone, cbsLeft, cbsUp, cbsRight, cbsDown, cbsDropDown };

class TUiControlButton : public TGraphicControl {
public:
  explicit TUiControlButton(TComponent* AOwner);
  ~TUiControlButton() override;

  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* v);
  // Pictures side by side in Glyph: the first, and the second while
  // disabled; taken from the glyph's shape (width a whole multiple of its
  // height, at most 4).
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int v);
  // The size of one picture.
  TPoint GlyphSize() const;
  Word InitialDelay() const { return initialDelay_; }
  void SetInitialDelay(Word v) { initialDelay_ = v; }
  Word Delay() const { return delay_; }
  void SetDelay(Word v) { delay_ = v; }
  bool RepeatClicks() const { return repeatClicks_; }
  void SetRepeatClicks(bool v) { repeatClicks_ = v; }
  TUiControlButtonStyle Style() const { return style_; }
  void SetStyle(TUiControlButtonStyle v);
  bool Pressed() const { return pressed_; }
  bool MouseInControl() const { return mouseOver_; }
  // The repeat timer (null before the first press that repeats).
  TTimer* RepeatTimer() const { return timer_.get(); }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  void Click() override { TGraphicControl::Click(); }
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // A tick of the repeat timer.
  virtual void TimerExpired();

private:
  void GlyphChanged();
  void DrawFace(TCanvas* C, TRect& Face);
  bool flat_ = false;
  std::unique_ptr<TBitmap> glyph_;
  int numGlyphs_ = 1;
  Word initialDelay_ = 400;
  Word delay_ = 100;
  bool repeatClicks_ = false;
  TUiControlButtonStyle style_ = TUiControlButtonStyle::cbsNone;
  bool pressed_ = false;
  bool tracking_ = false;
  bool mouseOver_ = false;
  std::unique_ptr<TTimer> timer_;
};
