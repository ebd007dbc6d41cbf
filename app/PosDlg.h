#pragma once
// The go-to-line dialog "Переход": the caret line of the current editor,
// changed to the number typed.

#include "platform/gui/Forms.h"

class TButton;
class TCustomCodeEdit;
class TLabel;
class TUiNumericEdit;

class TPosDlg : public TForm {
public:
  // Centred on the main form; works on Editor (the current editor).
  TPosDlg(TComponent* AOwner, TCustomCodeEdit* Editor);

  TLabel* Label1;
  TUiNumericEdit* Edit1;
  TButton* OkButton;
  TButton* CancelButton;

  void FormShow();
  // Sets the caret line from Edit1's number as it shows it (a text that is
  // no number keeps the line, a number beyond the text goes to the last
  // line) and closes.
  void OkClick();

private:
  TCustomCodeEdit* editor_;
};

// The line a typed value names in a text of LineCount lines: clamped to
// 1..LineCount; one that is no number gives Current.
int LineOfValue(const AnsiString& Value, int LineCount, int Current);
