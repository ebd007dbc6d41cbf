#pragma once
// The parameter hint of PHP calls: a small always-on-top window over the
// caret's line with the function's signature and description, the
// parameter under the caret in bold. The main window opens it after a
// typed "(" and on F2 (TNoteForm::ParamsExecute) and updates or closes it
// on every status change of the editor.

#include <memory>
#include <vector>

#include "platform/gui/Controls.h"

class TCustomCodeEdit;
class TRichEdit;
class TStringList;

// --- the text rules ---------------------------------------------------------

// Characters of a function name: digits, Latin letters, "_" and the
// letters of the 1251 page.
bool IsHintNameChar(char C);
// The name of the call whose "(" lies left of the caret (1-based column,
// clamped to the line's end): walking left from the character before the
// caret to the first "(", then over the name characters right before it.
// Empty when there is none.
AnsiString HintNameBeforeCaret(const AnsiString& Line, int CaretX);
// The parameters of a hint text: what lies between its first "(" and its
// first ")", without the square brackets of optional parameters, cut at
// every ","; each after the first keeps its leading blank. An empty list
// gives none.
std::vector<AnsiString> HintParams(const AnsiString& Hint);
// The number of "," between the call's "(" and the caret, or -1 when a ")"
// comes first or no "(" is left of the caret.
int HintParamIndex(const AnsiString& Line, int CaretX);

// --- the window ---------------------------------------------------------------

// The gradient strip on the hint's left with its pointer.
class TBar : public TGraphicControl {
public:
  explicit TBar(TComponent* AOwner);

protected:
  void Paint() override;
};

class TParamWindow : public THintWindow {
public:
  // Owned by and standing over Owner's window.
  explicit TParamWindow(TWinControl* Owner);
  ~TParamWindow() override;

  // Fills and places the window for a hint text at the screen position
  // X, Y (its left top), kept 40 pixels clear of the screen's right edge.
  void ShowParams(const AnsiString& Hint, int X, int Y);
  // Sets the parameter under the editor's caret in bold, or closes the
  // window when the caret left the call.
  void UpdateParams(TCustomCodeEdit* Editor);
  // Hides the window and lets go of it as ParamWindow; it is freed once
  // the present message is handled.
  void FreeLater();

  TRichEdit* Memo;
  std::unique_ptr<TStringList> Params;
  TBar* Bar;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override {}

private:
  TWinControl* owner_;
  // The timer that frees the window after FreeLater.
  UINT_PTR freeTimer_ = 0;
  bool freeing_ = false;
  // The parameter set in bold (memo positions), none while the length is 0.
  int boldStart_ = 0, boldLength_ = 0;
};

// The one hint window, or none; the window clears it when it goes.
extern TParamWindow* ParamWindow;
// Closes the hint window, if any (FreeLater).
void CloseParamWindow();
