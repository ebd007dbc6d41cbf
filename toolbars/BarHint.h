#pragma once
// The hint window of toolbar items and the window routines that the dock
// and the dockable windows share. Item hints are wide text; they travel
// through the class library's hint string as UTF-8, and the hint window
// decodes, measures and draws them with the wide-character text calls.

#include <functional>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

class TBarHintWindow : public THintWindow {
public:
  explicit TBarHintWindow(TComponent* AOwner);

  // The UTF-8 hint measured word-wrapped within MaxWidth, plus 6 across and
  // 2 down.
  TRect CalcHintRect(int MaxWidth, const AnsiString& AHint) override;
  void ActivateHint(TRect Rect, const AnsiString& AHint) override;
  // Refuses while the inherited text-changed handling runs, so that only
  // the wide measurement sizes the window.
  bool CanResize(int& NewWidth, int& NewHeight) override;

  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;

private:
  bool activating_ = false;
  bool textChanging_ = false;
};

// GetSystemMetrics(SM_CYSMCAPTION).
int GetSmallCaptionHeight();

// For an MDI child form, the MDI parent form (of the screen's forms) that
// holds it; otherwise the form itself; null for null.
TCustomForm* GetMDIParentOf(TCustomForm* Form);
// The outermost form among the control's parents; for a floating parent,
// the form that owns it. Null when there is none.
TCustomForm* GetToolWindowParentForm(TControl* Control);
// The same, raising EInvalidOperation "Control '%s' has no parent window"
// when there is none.
TCustomForm* ValidToolWindowParentForm(TControl* Control);
// The first visible, enabled window of the calling thread other than Wnd
// and the application's window, preferring windows that are not topmost;
// null when there is none.
HWND FindTopLevelWindowToActivate(HWND Wnd);
// True when Child is Parent or has it among its ancestors.
bool IsAncestorWindow(HWND Parent, HWND Child);
// Makes a control with a window recalculate its frame.
void RecalcNCArea(TWinControl* Control);
// Invalidates a control with a window whole, frame included, children not.
void InvalidateAll(TWinControl* Control);

// Tracks a pressed button (a close button) until the left button is
// released: StateProc hears whether the cursor is over the button (a
// rectangle in window coordinates) at the start, at every move and False
// at the end. True only when the release is over the button. A press, a
// failed GetMessage or WM_QUIT (posted again) ends it without a click; keys
// and the other buttons are swallowed.
using TBarTrackButtonStateProc = std::function<void(bool Pushed)>;
bool TrackButton(HWND Wnd, const TRect& ButtonRect, const TBarTrackButtonStateProc& StateProc);
