// Dialog actions.

#include "platform/gui/DialogActions.h"

TCommonDialogAction::TCommonDialogAction(TComponent* AOwner) : TCustomAction(AOwner) {
  SetDisableIfNoHandler(false);
}

bool TCommonDialogAction::Execute() {
  if (TCustomAction::Execute()) return true;
  // A disabled action stops here, before BeforeExecute or the dialog runs.
  if (!Enabled()) return false;
  if (BeforeExecute) BeforeExecute(this);
  if (CommonDialog()->Execute()) {
    if (OnAccept) OnAccept(this);
  } else if (OnCancel) {
    OnCancel(this);
  }
  // A cancelled dialog gives true as well; only OnAccept and OnCancel tell the outcomes apart.
  return true;
}
