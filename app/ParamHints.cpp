// The parameter hint window and its text rules, and the main window's
// command that opens it.

#include "app/ParamHints.h"

#include <algorithm>

#include "app/AppUtils.h"
#include "app/NoteForm.h"
#include "app/Options.h"
#include "controls/ToolPanel.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/SysInfo.h"

TParamWindow* ParamWindow = nullptr;

namespace {

constexpr int kHintHeight = 32;

// The character at a 1-based index, or 0 outside the line.
char At(const AnsiString& S, int I) { return I >= 1 && I <= static_cast<int>(S.size()) ? S[I - 1] : '\0'; }

}  // namespace

bool IsHintNameChar(char C) {
  const auto u = static_cast<unsigned char>(C);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '_' || (u >= 'a' && u <= 'z') ||
         (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || u >= 0xF8;
}

AnsiString HintNameBeforeCaret(const AnsiString& Line, int CaretX) {
  // A caret past the line's end starts at the line's last character. The
  // "(" is found first, then the name's start; the name is cut out once.
  int open = 0;
  for (int i = std::min(CaretX - 1, static_cast<int>(Line.size())); i > 1 && !open; --i)
    if (At(Line, i) == '(') open = i;
  if (!open) return AnsiString();
  int start = open;
  while (start > 1 && IsHintNameChar(At(Line, start - 1))) --start;
  return Line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(open - start));
}

std::vector<AnsiString> HintParams(const AnsiString& Hint) {
  std::vector<AnsiString> params;
  const auto open = Hint.find('(');
  if (open == AnsiString::npos) return params;
  const auto close = Hint.find(')');
  AnsiString list = close == AnsiString::npos || close < open ? Hint.substr(open + 1)
                                                               : Hint.substr(open + 1, close - open - 1);
  // The brackets go with the blank before a "[" and the blank after a
  // "]", in one pass however many a damaged line holds.
  AnsiString plain;
  plain.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '[') {
      if (!plain.empty() && plain.back() == ' ') plain.pop_back();
    } else if (c == ']') {
      if (i + 1 < list.size() && list[i + 1] == ' ') ++i;
    } else {
      plain += c;
    }
  }
  list = std::move(plain);
  if (list.find_first_not_of(' ') == AnsiString::npos) return params;
  std::size_t from = 0;
  for (;;) {
    const auto comma = list.find(',', from);
    params.push_back(list.substr(from, comma == AnsiString::npos ? AnsiString::npos : comma - from));
    if (comma == AnsiString::npos) break;
    from = comma + 1;
  }
  return params;
}

int HintParamIndex(const AnsiString& Line, int CaretX) {
  int commas = 0;
  for (int i = std::min(CaretX - 1, static_cast<int>(Line.size())); i >= 1; --i) {
    const char c = At(Line, i);
    if (c == ')') return -1;
    if (c == '(') return commas;
    if (c == ',') ++commas;
  }
  return -1;
}

// --- TBar ------------------------------------------------------------------------

TBar::TBar(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TBar::Paint() {
  const int h = Height();
  DrawGradient(Canvas()->Handle(), TRect{0, 0, 15, h}, static_cast<TColor>(0x4E91FE), false,
               static_cast<TColor>(0x8ED3FF));
  static constexpr TPoint kShape[12] = {{0, 7}, {0, 1}, {1, 1}, {1, 4}, {5, 0}, {6, 0},
                                        {7, 1}, {7, 2}, {3, 6}, {6, 6}, {6, 7}, {0, 7}};
  std::vector<TPoint> points;
  for (const TPoint& p : kShape) points.push_back(TPoint{p.X + 4, h + p.Y - 10});
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(clBlack);
  Canvas()->Pen()->SetColor(clBlack);
  Canvas()->Polygon(points);
}

// --- TParamWindow ----------------------------------------------------------------

TParamWindow::TParamWindow(TWinControl* Owner) : THintWindow(Owner), owner_(Owner) {
  const TColor colour = Options ? Options->HintColor : clInfoBk;
  SetHeight(kHintHeight);
  SetColor(colour);
  Font()->SetName("Tahoma");
  Memo = new TRichEdit(this);
  Memo->SetParent(this);
  Memo->SetBorderStyle(bsNone);
  Memo->SetColor(colour);
  Memo->SetReadOnly(true);
  Memo->SetAlign(alClient);
  Memo->Font()->SetName("Tahoma");
  // A click closes the hint after the memo has handled it.
  Memo->OnClick = [this](TObject*) { FreeLater(); };
  Params = std::make_unique<TStringList>();
  Bar = new TBar(this);
  Bar->SetParent(this);
  Bar->SetAlign(alLeft);
  Bar->SetWidth(17);
}

TParamWindow::~TParamWindow() {
  if (freeTimer_) KillTimer(nullptr, freeTimer_);
  if (ParamWindow == this) ParamWindow = nullptr;
}

void TParamWindow::CreateParams(TCreateParams& P) {
  THintWindow::CreateParams(P);
  P.WndParent = owner_ && owner_->HandleAllocated() ? owner_->Handle() : nullptr;
  P.WindowClass.style = 0;
  // See-through only where the desktop composes windows; opaque elsewhere.
  if (IsFunctionPresent("SetLayeredWindowAttributes")) P.ExStyle |= WS_EX_LAYERED;
}

void TParamWindow::CreateWnd() {
  THintWindow::CreateWnd();
  if (GetWindowLong(Handle(), GWL_EXSTYLE) & WS_EX_LAYERED)
    SetLayeredWindowAttributes(Handle(), 0, 230, LWA_ALPHA);
}

void TParamWindow::FreeLater() {
  if (freeing_) return;
  freeing_ = true;
  // Gone at once for everyone else; freed when the message that asked
  // (a click into the memo, the editor's exit ...) is done with it.
  SetVisible(false);
  if (ParamWindow == this) ParamWindow = nullptr;
  // The loop's timer, not a message to a window that may be gone: freed
  // by its owner first, the window takes the timer with it.
  freeTimer_ = SetTimer(nullptr, 0, 0, [this](HWND, UINT, UINT_PTR, DWORD) { delete this; });
}

void TParamWindow::ShowParams(const AnsiString& Hint, int X, int Y) {
  // The signature and the description as the window measures them.
  const auto dash = Hint.find('-');
  const AnsiString head = Hint.substr(0, dash);
  const AnsiString tail = "Description: " + (dash == AnsiString::npos ? AnsiString() : Hint.substr(dash + 1));
  Canvas()->Font()->Assign(Font());
  const int width = Canvas()->TextWidth(head.size() >= tail.size() ? head : tail) + 57;
  int left = X;
  if (X + width + 40 > Screen->Width()) left = Screen->Width() - (width + 40);
  SetBounds(left, Y, width, kHintHeight);
  HandleNeeded();
  SetWindowPos(Handle(), HWND_TOPMOST, left, Y, width, kHintHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetVisible(true);

  AnsiString text = Hint;
  ReplaceFirst(text, " -", "\rDescription:");
  Memo->SetText(text);
  const auto brk = text.find('\r');
  if (brk != AnsiString::npos) {
    Memo->SetSelStart(static_cast<int>(brk) + 1);
    Memo->SetSelLength(12);
    Memo->SelAttributes()->SetStyle(TFontStyles{TFontStyle::fsBold});
    Memo->SetSelLength(0);
  }

  Params->Clear();
  for (const AnsiString& p : HintParams(Hint)) Params->Add(p);
}

void TParamWindow::UpdateParams(TCustomCodeEdit* Editor) {
  if (freeing_ || !Editor) return;
  const int n = HintParamIndex(Editor->LineText(), Editor->CaretX());
  if (n < 0) {
    FreeLater();
    return;
  }
  // The bold of the last parameter goes; the parameter under the caret,
  // without its leading blank, is set in bold in the signature's line.
  if (boldLength_ > 0) {
    Memo->SetSelStart(boldStart_);
    Memo->SetSelLength(boldLength_);
    Memo->SelAttributes()->SetStyle(TFontStyles{});
  }
  boldLength_ = 0;
  if (Params->Count() > n) {
    AnsiString param = Params->Strings(n);
    const bool blank = !param.empty() && param[0] == ' ';
    if (blank) param.erase(0, 1);
    const AnsiString text = Memo->Lines()->Count() > 0 ? Memo->Lines()->Strings(0) : AnsiString();
    const auto open = text.find('(');
    auto at = param.empty() ? AnsiString::npos : text.find(param, open == AnsiString::npos ? 0 : open);
    if (at != AnsiString::npos) {
      boldStart_ = static_cast<int>(at);
      boldLength_ = static_cast<int>(param.size());
      Memo->SetSelStart(boldStart_);
      Memo->SetSelLength(boldLength_);
      Memo->SelAttributes()->SetStyle(TFontStyles{TFontStyle::fsBold});
    }
  }
  Memo->SetSelLength(0);
}

void CloseParamWindow() {
  if (ParamWindow) ParamWindow->FreeLater();
}

// --- the main window's command -------------------------------------------------

void TNoteForm::ParamsExecute(bool Forced) {
  TCustomCodeEdit* e = CurrentEditor;
  ReadCompletionLists();
  if (!e || !Hints) return;
  const AnsiString name = HintNameBeforeCaret(e->LineText(), e->CaretX());
  CloseParamWindow();
  if (name.empty()) return;
  const AnsiString hint = Hints->Values(name);
  if (hint.empty()) return;
  const TPoint caret = e->ClientToScreen(e->RowColumnToPixels(e->DisplayXY()));
  const int x = caret.X;
  const int y = caret.Y + e->LineHeight() - kHintHeight;
  ParamWindow = new TParamWindow(this);
  ParamWindow->ShowParams(hint, x, y);
  if (Forced) ParamWindow->UpdateParams(e);
}
