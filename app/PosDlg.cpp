// The go-to-line dialog.

#include "app/PosDlg.h"

#include <algorithm>

#include "controls/UiEdit.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/StdCtrls.h"

// Moves an editor's caret to the line number typed into a small modal form. FormShow puts the
// caret's line in the field and selects it, so typing replaces it. The OK button and Enter both
// lead to OkClick, which runs the field's text through LineOfValue, sets the caret and closes the
// form. LineOfValue reads the text as displayed, so it has to accept what the display format adds:
// with 2000 lines "1,234" gives 1234, "(5)" gives 1 and "12a" keeps the current line.
int LineOfValue(const AnsiString& Value, int LineCount, int Current) {
  // Group separators of the shown number do not count; a negative number
  // is shown in brackets.
  AnsiString digits;
  bool negative = false;
  for (char c : Trim(Value)) {
    if (c == ' ' || c == ',' || c == '\xA0') continue;
    // A sign counts once and only before the first digit; in "5-3" the "-" falls through to the
    // digit test and Current is returned.
    if ((c == '-' || c == '(') && digits.empty() && !negative) {
      negative = true;
      continue;
    }
    if (c == ')' && negative) continue;
    if (c < '0' || c > '9') return Current;
    digits += c;
  }
  if (digits.empty()) return Current;
  // An empty text counts as one line, which keeps the clamp's upper bound from falling below its
  // lower one.
  const int last = std::max(1, LineCount);
  if (negative) return 1;
  // Beyond any count of lines: the last line.
  if (digits.size() > 9) return last;
  return std::clamp(std::stoi(digits), 1, last);
}

TPosDlg::TPosDlg(TComponent* AOwner, TCustomCodeEdit* Editor) : TForm(AOwner), editor_(Editor) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(Utf8ToAnsi("Переход"));
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(233);
  SetClientHeight(92);
  // Lets the form's OnKeyPress see Enter before the focused field does.
  SetKeyPreview(true);

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetCaption(Utf8ToAnsi("Строка:"));
  Label1->SetBounds(16, 18, 60, 13);

  Edit1 = new TUiNumericEdit(this);
  Edit1->SetParent(this);
  Edit1->SetBounds(72, 14, 145, 21);
  Edit1->SetDisplayFormat(",0;(,0)");

  OkButton = new TButton(this);
  OkButton->SetParent(this);
  OkButton->SetCaption("OK");
  OkButton->SetBounds(56, 54, 75, 25);
  OkButton->OnClick = [this](TObject*) { OkClick(); };

  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetCaption(Utf8ToAnsi("Отмена"));
  CancelButton->SetBounds(142, 54, 75, 25);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);

  OnShow = [this](TObject*) { FormShow(); };
  // Enter is the OK button's, and goes no further.
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == '\r') {
      Key = 0;
      OkClick();
    }
  };
}

void TPosDlg::FormShow() {
  if (editor_) Edit1->SetIntValue(editor_->CaretY());
  SetActiveControl(Edit1);
  Edit1->SelectAll();
}

void TPosDlg::OkClick() {
  if (editor_) {
    const int line = LineOfValue(Edit1->Text(), editor_->Lines()->Count(), editor_->CaretY());
    editor_->SetCaretY(line);
    editor_->EnsureCursorPosVisible();
  }
  SetModalResult(mrOk);
}
