#pragma once
// A message box whose buttons carry the caller's own texts ("Заменить",
// "Пропустить" ...), run in our loop like MessageDlg and answered by test
// support the same way.

#include <vector>

#include "platform/gui/Dialogs.h"

// Answers the index of the button pressed; Enter presses DefaultIndex,
// Escape and closing the box answer EscapeIndex.
int ChoiceDlg(const AnsiString& Msg, TMsgDlgType DlgType, const std::vector<AnsiString>& Buttons, int DefaultIndex,
              int EscapeIndex);
