/*
 * Turns the standard edit commands into window messages for the focused edit. HandlesTarget
 * accepts a target only if it is a TCustomEdit with the focus; the other methods rely on that
 * check and cast without one of their own. ExecuteTarget sends the message and leaves the work to
 * the edit's window, while UpdateTarget enables the action from the edit's present state, such as
 * its selection or read-only flag.
 */
#include "platform/gui/StdActns.h"

#include "platform/gui/Clipbrd.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/StdCtrls.h"

bool TEditAction::HandlesTarget(TObject* Target) {
  auto* edit = dynamic_cast<TCustomEdit*>(Target);
  return edit && edit->Focused();
}

TCustomEdit* TEditAction::Edit(TObject* Target) { return static_cast<TCustomEdit*>(Target); }

namespace {

LRESULT Send(TObject* Target, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
  return SendMessage(static_cast<TCustomEdit*>(Target)->Handle(), Msg, WParam, LParam);
}

bool HasSelection(TObject* Target) { return static_cast<TCustomEdit*>(Target)->SelLength() > 0; }

}  // namespace

void TEditCut::ExecuteTarget(TObject* Target) { Send(Target, WM_CUT); }
void TEditCut::UpdateTarget(TObject* Target) { SetEnabled(HasSelection(Target) && !Edit(Target)->ReadOnly()); }

void TEditCopy::ExecuteTarget(TObject* Target) { Send(Target, WM_COPY); }
void TEditCopy::UpdateTarget(TObject* Target) { SetEnabled(HasSelection(Target)); }

void TEditPaste::ExecuteTarget(TObject* Target) { Send(Target, WM_PASTE); }
void TEditPaste::UpdateTarget(TObject* Target) {
  SetEnabled(!Edit(Target)->ReadOnly() && IsClipboardFormatAvailable(CF_TEXT));
}

void TEditDelete::ExecuteTarget(TObject* Target) { Send(Target, WM_CLEAR); }
void TEditDelete::UpdateTarget(TObject* Target) { SetEnabled(HasSelection(Target) && !Edit(Target)->ReadOnly()); }

void TEditUndo::ExecuteTarget(TObject* Target) { Send(Target, WM_UNDO); }
// The window keeps the undo state, so it is asked instead of the control.
void TEditUndo::UpdateTarget(TObject* Target) { SetEnabled(Send(Target, EM_CANUNDO) != 0); }

// A start of 0 with an end of -1 selects the whole text.
void TEditSelectAll::ExecuteTarget(TObject* Target) { Send(Target, EM_SETSEL, 0, static_cast<LPARAM>(-1)); }
void TEditSelectAll::UpdateTarget(TObject* Target) { SetEnabled(Edit(Target)->Text().length() > 0); }
