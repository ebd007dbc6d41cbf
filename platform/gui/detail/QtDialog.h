#pragma once
// Private to platform/gui: a Qt dialog of the layer shown application-modal
// and run in our loop (never Qt's), as the message boxes and the common
// dialogs are.

class QDialog;

namespace layer {

// Ends modes such as mouse capture, disables our shown top-level windows,
// shows the dialog and runs our loop until it finishes; a WM_QUIT taken
// meanwhile closes the dialog as cancelled and is posted again. Answers the
// dialog's result.
int RunQtDialog(QDialog& dialog);

}  // namespace layer
