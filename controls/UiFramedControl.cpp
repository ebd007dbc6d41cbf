// The colour and frame state of the framed tree view, list view and combo
// box.

#include "controls/UiFramedControl.h"

#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/Windows.h"

// The window colour is set through TBase, past this class's own SetColor, so construction neither
// records it as a new normal colour nor repaints a frame. ParentColor goes off first so that the
// control keeps a colour of its own.
template <class TBase>
TUiFramedControl<TBase>::TUiFramedControl(TComponent* AOwner) : TBase(AOwner) {
  this->SetTabStop(true);
  this->SetParentColor(false);
  TBase::SetColor(clWindow);
}

// Leaves the controller's list so that no later push reaches a destroyed control. If the
// controller went first, Notification has already cleared the pointer.
template <class TBase>
TUiFramedControl<TBase>::~TUiFramedControl() {
  if (frameController_) frameController_->RemoveControl(this);
}

template <class TBase>
void TUiFramedControl<TBase>::SetColor(TColor NewColor) {
  if (NewColor == TBase::Color()) return;
  TBase::SetColor(NewColor);
  // Called from UpdateColors, this changes only the colour shown. Called from elsewhere, it sets
  // the normal colour, and the focus colour follows if the two were equal: white and white become
  // yellow and yellow, while white and blue become yellow and blue.
  if (!updatingColors_) {
    if (focusColor_ == normalColor_) focusColor_ = NewColor;
    normalColor_ = NewColor;
  }
  // The frame is drawn using the control's colour, so it has to be painted again.
  if (nonClientFrame_ && frameVisible_ && !UseThemes()) RepaintFrame();
}

// Disabled wins over focused, and focused over normal. The flag keeps SetColor from taking the
// result for a new normal colour, and the guard clears it even on an exception. Nothing happens
// while loading; Loaded catches up.
template <class TBase>
void TUiFramedControl<TBase>::UpdateColors() {
  if (Loading()) return;
  updatingColors_ = true;
  ScopeGuard done([this] { updatingColors_ = false; });
  SetColor(!this->Enabled() ? disabledColor_ : (this->Focused() ? focusColor_ : normalColor_));
}

template <class TBase>
void TUiFramedControl<TBase>::SetDisabledColor(TColor v) {
  disabledColor_ = v;
  // Applied at once only when it is the colour on show; otherwise it waits for the next
  // UpdateColors.
  if (!this->Enabled()) UpdateColors();
}

template <class TBase>
void TUiFramedControl<TBase>::SetFocusColor(TColor v) {
  focusColor_ = v;
  if (this->Focused()) UpdateColors();
}

// A linked controller supplies the colour, so it need not be stored with each control.
template <class TBase>
bool TUiFramedControl<TBase>::ColorStored() const {
  // The normal colour is written, so a disabled control stores it as well.
  return !frameController_;
}

template <class TBase>
bool TUiFramedControl<TBase>::FocusColorStored() const {
  // Compared as RGB, so a system colour and a fixed colour that look the same count as equal.
  return !frameController_ && ColorToRGB(focusColor_) != ColorToRGB(normalColor_);
}

template <class TBase>
void TUiFramedControl<TBase>::CreateWnd() {
  TBase::CreateWnd();
  // Posted rather than sent, so the frame is painted after window creation has finished.
  if (nonClientFrame_ && frameVisible_ && !UseThemes()) PostMessage(this->Handle(), WM_NCPAINT, 1, 0);
}

// Colours and frame change before the base runs on entry and after it on exit, so what the base
// calls sees the focused look both times. If the base throws on exit, that look stays.
template <class TBase>
void TUiFramedControl<TBase>::DoEnter() {
  UpdateFrame(false, true);
  TBase::DoEnter();
}

template <class TBase>
void TUiFramedControl<TBase>::DoExit() {
  TBase::DoExit();
  UpdateFrame(false, false);
}

// InFrame counts only for mouse changes. Focus changes leave mouseInControl_ alone, so a control
// that loses focus under the mouse still knows the mouse is there. Without hot tracking the frame
// looks the same either way and is not repainted.
template <class TBase>
void TUiFramedControl<TBase>::UpdateFrame(bool ViaMouse, bool InFrame) {
  if (ViaMouse) mouseInControl_ = InFrame;
  if (frameHotTrack_) RepaintFrame();
  UpdateColors();
}

// RDW_FRAME makes the system send WM_NCPAINT, where the frame is drawn, and RDW_UPDATENOW has it
// done before the call returns. Without a window there is nothing to paint.
template <class TBase>
void TUiFramedControl<TBase>::RepaintFrame() {
  if (!this->HandleAllocated()) return;
  TRect r{0, 0, this->Width(), this->Height()};
  RedrawWindow(this->Handle(), &r, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}

template <class TBase>
bool TUiFramedControl<TBase>::UseThemes() const {
  // The desktop has no visual styles for these controls.
  return false;
}

// The values are used only when painting, so each generated setter stores a changed value and
// repaints the frame.
#define UI_FRAMED_SETTER(Name, Type, field)              \
  template <class TBase>                                 \
  void TUiFramedControl<TBase>::Set##Name(Type v) {      \
    if (v == field) return;                              \
    field = v;                                           \
    RepaintFrame();                                      \
  }
UI_FRAMED_SETTER(FrameColor, TColor, frameColor_)
UI_FRAMED_SETTER(FrameHotColor, TColor, frameHotColor_)
UI_FRAMED_SETTER(FrameHotStyle, TFrameStyle, frameHotStyle_)
UI_FRAMED_SETTER(FrameSides, TSides, frameSides_)
UI_FRAMED_SETTER(FrameStyle, TFrameStyle, frameStyle_)
#undef UI_FRAMED_SETTER

template <class TBase>
void TUiFramedControl<TBase>::SetFrameHotTrack(bool v) {
  frameHotTrack_ = v;
  if (v) {
    SetFrameVisible(true);
    // Assigned directly, because the repaint below covers it. While loading, the sides already
    // read are kept.
    if (!Loading()) frameSides_ = AllSides;
  }
  RepaintFrame();
  this->Invalidate();
}

template <class TBase>
void TUiFramedControl<TBase>::SetFrameVisible(bool v) {
  // There is no test for an unchanged value, so each call with an existing window recreates it.
  // Before the window exists only the flag is stored, and CreateWnd acts on it.
  frameVisible_ = v;
  if (!nonClientFrame_ || !this->HandleAllocated()) return;
  // The window is made again so that its border is built anew.
  recreatingForFrame_ = true;
  ScopeGuard done([this] { recreatingForFrame_ = false; });
  this->RecreateWnd();
}

template <class TBase>
void TUiFramedControl<TBase>::SetFramingPreference(TFramingPreference v) {
  framingPreference_ = v;
  if (v == TFramingPreference::fpCustomFraming) RepaintFrame();
}

template <class TBase>
void TUiFramedControl<TBase>::SetFrameController(TUiFrameController* v) {
  LinkFrameController(this, frameController_, v);
}

// Runs when the controller is destroyed first; without it the destructor would call into a dead
// object.
template <class TBase>
void TUiFramedControl<TBase>::Notification(TComponent* AComponent, TOperation Operation) {
  TBase::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == frameController_) frameController_ = nullptr;
}

template <class TBase>
void TUiFramedControl<TBase>::Loaded() {
  TBase::Loaded();
  // UpdateColors does nothing while loading, so the colours read from the stream are first applied
  // here.
  UpdateColors();
  UpdateFrame(false, false);
}

template <class TBase>
void TUiFramedControl<TBase>::DefineProperties(TFiler* Filer) {
  TBase::DefineProperties(Filer);
  // The normal colour is written, not the one on show, so saving a focused or disabled control
  // does not make its temporary colour permanent. Color is defined before FocusColor because
  // reading it may carry the focus colour along, and the stored focus colour then overrides that.
  Filer->DefineProperty(
      "Color", [this](TReader& r) { SetColor(static_cast<TColor>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(static_cast<Int64>(normalColor_)); }, ColorStored());
  Filer->DefineProperty(
      "FocusColor", [this](TReader& r) { SetFocusColor(static_cast<TColor>(r.ReadInteger())); },
      [this](TWriter& w) { w.WriteInteger(static_cast<Int64>(focusColor_)); }, FocusColorStored());
  Filer->DefineProperty(
      "FrameFlat",
      [this](TReader& r) {
        if (ReadBooleanValue(r)) {
          SetFrameHotTrack(true);
          SetFrameStyle(TFrameStyle::fsStatus);
          SetFrameHotStyle(TFrameStyle::fsLowered);
        } else {
          SetFrameHotTrack(false);
        }
      },
      nullptr, false);
  Filer->DefineProperty(
      "FrameFocusStyle",
      [this](TReader& r) {
        TFrameStyle s;
        // A name that is not a frame style changes nothing.
        if (IdentToFrameStyle(r.ReadIdent(), s)) SetFrameHotStyle(s);
      },
      nullptr, false);
  Filer->DefineProperty("FrameFlatStyle", [](TReader& r) { ReadAndDiscardIdent(r); }, nullptr, false);
}

// Draws over the border through a window DC, since a client DC cannot reach it. Whether the frame
// is hot is decided once, so colour and style always match.
template <class TBase>
void TUiFramedControl<TBase>::PaintNonClientFrame() {
  HDC dc = GetWindowDC(this->Handle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  bool hot = FrameIsHot();
  DrawControlFrame(&canvas, this->Width(), this->Height(), false, frameSides_, hot ? frameHotColor_ : frameColor_,
                   TBase::Color(), hot ? frameHotStyle_ : frameStyle_);
  canvas.SetHandle(nullptr);
  ReleaseDC(this->Handle(), dc);
}

template <class TBase>
void TUiFramedControl<TBase>::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
      TBase::WndProc(Message);
      UpdateColors();
      return;
    case WM_NCPAINT:
      // The base paints the normal border first, and the frame then covers it.
      TBase::WndProc(Message);
      if (nonClientFrame_ && frameVisible_ && !UseThemes()) {
        PaintNonClientFrame();
        Message.Result = 0;
      }
      return;
    case WM_SIZE:
      TBase::WndProc(Message);
      if (frameVisible_ && !UseThemes()) {
        // The frame follows the control's edges, so a new size needs a new frame. One drawn in the
        // border is repainted there; otherwise the client area is invalidated.
        if (nonClientFrame_) RepaintFrame();
        else this->Invalidate();
      }
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TBase::WndProc(Message);
      // At design time the frame does not turn hot and the mouse events stay silent.
      if (Designing()) return;
      bool enter = Message.Msg == CM_MOUSEENTER;
      UpdateFrame(true, enter);
      // The handler is copied before the call, so it may replace or clear its own event while
      // running.
      if (TNotifyEvent handler = enter ? OnMouseEnter : OnMouseLeave) handler(this);
      return;
    }
    case WM_RBUTTONUP: {
      // The window tells of the click and asks for a menu while it handles
      // the release.
      TPopupMenu* popup = this->PopupMenu();
      bool autoPopup = popup && popup->AutoPopup();
      // When the menu has already been dealt with, automatic popup is switched off for the length
      // of the release so that no second menu opens. The guard restores it only if the same menu
      // is still attached, since a handler may have replaced it, and clears the flag for the next
      // click.
      if (contextMenuHandled_ && popup) popup->SetAutoPopup(false);
      ScopeGuard restore([&] {
        if (popup && this->PopupMenu() == popup) popup->SetAutoPopup(autoPopup);
        contextMenuHandled_ = false;
      });
      TBase::WndProc(Message);
      return;
    }
    case WM_CONTEXTMENU: {
      TPopupMenu* popup = this->PopupMenu();
      // Covers a flag raised during the release itself, after WM_RBUTTONUP had looked at it. If
      // popup is already off, or nothing was handled, the message passes straight through. The
      // flag is left for WM_RBUTTONUP to clear.
      if (!contextMenuHandled_ || !popup || !popup->AutoPopup()) {
        TBase::WndProc(Message);
        return;
      }
      popup->SetAutoPopup(false);
      ScopeGuard restore([&] {
        if (this->PopupMenu() == popup) popup->SetAutoPopup(true);
      });
      TBase::WndProc(Message);
      return;
    }
    // System colours have the top bit set and so are negative as an int. Their number stays the
    // same while the colour behind it changes, hence the explicit CM_COLORCHANGED. Fixed colours
    // are not affected.
    case CM_SYSCOLORCHANGE:
      TBase::WndProc(Message);
      // A system colour may have changed under the control's own.
      if (static_cast<int>(TBase::Color()) < 0) this->Perform(CM_COLORCHANGED, Message.WParam, Message.LParam);
      return;
    default: TBase::WndProc(Message);
  }
}

// The member definitions are in this source file, so each base class in use has to be instantiated
// here. A further base needs its own line, or its users will not link.
template class TUiFramedControl<TCustomTreeView>;
template class TUiFramedControl<TCustomListView>;
template class TUiFramedControl<TCustomComboBox>;
template class TUiFramedControl<TCustomMaskEdit>;
