#pragma once
// Message dialogs of the class library over the layer's message boxes:
// ShowMessage titled with the application's title and MessageDlg with
// Russian captions and buttons answering the mr* values.

#include "platform/gui/Forms.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll };
using enum TMsgDlgBtn;
using TMsgDlgButtons = Set<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// A box with the text and an OK button, titled Application->Title() (the
// program's name when the title is empty).
void ShowMessage(const AnsiString& Msg);
// A box with the type's caption and icon and the buttons in the set's
// order; Enter answers OK (or Yes), Escape Cancel (or No, or OK). Answers
// the mr* value of the button pressed.
TModalResult MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
