// TCustomEdit, TEdit and TCustomMaskEdit over the layer's edit window.

#include <algorithm>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/StdCtrls.h"

// Wraps a native edit window as a control, then builds on it a masked edit that checks its text on
// leaving and a memo whose text is also a list of lines. Properties are kept in members: some
// become style bits in CreateParams and need a new window to change, others are sent as messages.
// DestroyWnd saves text, selection and modified flag, and CreateWnd puts the last two back. The
// memo's line list works on the live window through edit messages, or on the stored text while
// there is none.
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  classProc_ = EditWindowProc;
  ControlStyle() = {csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
  AdjustHeight();
}

TCustomEdit::~TCustomEdit() {
  // The window goes before the brush it may still ask for.
  DestroyHandle();
  if (brush_) DeleteObject(brush_);
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= DWORD{WS_TABSTOP} | DWORD{ES_AUTOHSCROLL};
  // The sunken edge and the flat line exclude each other, and without bsSingle neither is set.
  // AdjustHeight allows for the same three cases.
  if (borderStyle_ == bsSingle) {
    if (ctl3D_) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
  if (readOnly_) p.Style |= ES_READONLY;
  // The native flag has the opposite sense: it keeps the selection visible when the focus is
  // elsewhere.
  if (!hideSelection_) p.Style |= ES_NOHIDESEL;
  if (charCase_ == TEditCharCase::ecUpperCase) p.Style |= ES_UPPERCASE;
  else if (charCase_ == TEditCharCase::ecLowerCase) p.Style |= ES_LOWERCASE;
  if (passwordChar_) p.Style |= ES_PASSWORD;
  p.WindowClass.style = CS_DBLCLKS;
  p.WindowClass.hCursor = LoadCursor(IDC_IBEAM);
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = handle_;
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 0);
  SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  // The window wants a Unicode character, so the CP1251 byte is converted. The cast to unsigned
  // char keeps bytes from 0x80 up from turning negative where char is signed.
  if (passwordChar_) SendMessage(h, EM_SETPASSWORDCHAR, static_cast<WPARAM>(cp1251::ToUnicode(static_cast<unsigned char>(passwordChar_))), 0);
  SendMessage(h, EM_SETMARGINS, EC_USEFONTINFO, 0);
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(savedSelStart_), savedSelEnd_);
  // Comes last, so the flag ends at its saved value whatever the messages above did to it.
  SendMessage(h, EM_SETMODIFY, savedModified_ ? 1 : 0, 0);
}

void TCustomEdit::DestroyWnd() {
  // Read while handle_ is still set; GetText would otherwise just return the old text_.
  if (handle_) {
    // The text, the selection and the modified flag outlive the window.
    text_ = GetText();
    DWORD a = 0, b = 0;
    SendMessage(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    savedSelStart_ = static_cast<int>(a);
    savedSelEnd_ = static_cast<int>(b);
    savedModified_ = SendMessage(handle_, EM_GETMODIFY) != 0;
  }
  TWinControl::DestroyWnd();
}

void TCustomEdit::DefaultHandler(TMessage& m) {
  // Without a window there is no edit procedure to run, so the base class answers.
  if (!handle_) {
    TWinControl::DefaultHandler(m);
    return;
  }
  m.Result = EditWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

AnsiString TCustomEdit::GetText() const {
  if (!handle_) return text_;
  return GetWindowText(handle_);
}

// An equal text is ignored, so setting the same value twice sends CM_TEXTCHANGED once. With a
// window Dispatch stops that message, and Change comes from the edit's EN_CHANGE instead.
void TCustomEdit::SetText(const AnsiString& v) {
  if (!handle_) {
    if (text_ == v) return;
    text_ = v;
    Perform(CM_TEXTCHANGED);
    return;
  }
  if (GetText() == v) return;
  ::SetWindowText(handle_, v);
  Perform(CM_TEXTCHANGED);
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      // Other notifications are swallowed here as well and don't reach the base class.
      if (HIWORD(m.WParam) == EN_CHANGE) Change();
      return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      // A disabled control shows its text in grey whatever its font's colour is.
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Enabled() ? Font()->Color() : clGrayText)));
      SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(Color())));
      // The brush is made on first use and kept, since this message comes with every repaint. The
      // control still owns it after handing it out: ColorChanged and the destructor delete it.
      if (!brush_) brush_ = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
      m.Result = reinterpret_cast<LRESULT>(brush_);
      return;
    }
    case CM_TEXTCHANGED:
      // The window has the text already.
      if (handle_) return;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // The edit places the caret and selects first; then the mouse events.
      DefaultHandler(m);
      break;
    default: break;
  }
  TWinControl::Dispatch(m);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// The multi-line test reads the live window's style, so a memo keeps its caret even if autoSelect_
// is on. The selection is made before the base class's DoEnter, so whatever that runs finds it in
// place and can change it.
void TCustomEdit::DoEnter() {
  // Tab or a focus call selects the whole line; a click places the caret.
  if (autoSelect_ && handle_ && !ControlState().Contains(csLButtonDown) &&
      !(GetWindowLong(handle_, GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::FontChanged() {
  TWinControl::FontChanged();
  if (handle_) SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 1);
  // The margins are derived from the font, so they must be asked for again after each change of
  // font.
  if (handle_) SendMessage(handle_, EM_SETMARGINS, EC_USEFONTINFO, 0);
  AdjustHeight();
}

void TCustomEdit::ColorChanged() {
  // Dropping the brush makes the next colour request build one in the new colour.
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  TWinControl::ColorChanged();
  if (handle_) InvalidateRect(handle_, nullptr, true);
}

// Fits the height to one line of the font. It measures on a screen device context, so it works
// before the window exists, and if none can be had the height stays.
void TCustomEdit::AdjustHeight() {
  if (!autoSize_) return;
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font())));
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(dc, &tm);
  // The earlier font goes back in before the context is released, as a context must not be
  // returned with a foreign font selected.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Room for border and padding: a font 13 high gives 21 with the sunken edge, 19 with the flat
  // line and 15 with no border.
  int extra = borderStyle_ == bsSingle ? (ctl3D_ ? 8 : 6) : 2;
  SetHeight(tm.tmHeight + extra);
}

void TCustomEdit::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  AdjustHeight();
}

void TCustomEdit::SetMaxLength(int v) {
  // A negative limit is stored as 0, which the edit takes as its largest allowed length.
  maxLength_ = std::max(0, v);
  if (handle_) SendMessage(handle_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetReadOnly(bool v) {
  readOnly_ = v;
  // Read-only can be switched on a live window by message; CreateParams sets it as a style for the
  // next one.
  if (handle_) SendMessage(handle_, EM_SETREADONLY, v ? 1 : 0, 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // The border is fixed when a window is created, hence the new one; the height then follows
  // because the border's share of it has changed.
  RecreateWnd();
  AdjustHeight();
}

void TCustomEdit::SetCtl3D(bool v) {
  if (ctl3D_ == v) return;
  ctl3D_ = v;
  RecreateWnd();
  AdjustHeight();
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (charCase_ == v) return;
  charCase_ = v;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool v) {
  if (hideSelection_ == v) return;
  hideSelection_ = v;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char v) {
  if (passwordChar_ == v) return;
  passwordChar_ = v;
  // A zero character makes the edit show the text as typed.
  if (handle_) SendMessage(handle_, EM_SETPASSWORDCHAR, static_cast<WPARAM>(cp1251::ToUnicode(static_cast<unsigned char>(v))), 0);
}

int TCustomEdit::SelStart() {
  DWORD a = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
  return static_cast<int>(a);
}

// Start and end are the same, so any selection collapses to the caret at v; a negative v means 0.
void TCustomEdit::SetSelStart(int v) { SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(std::max(0, v)), std::max(0, v)); }

int TCustomEdit::SelLength() {
  DWORD a = 0, b = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(b - a);
}

void TCustomEdit::SetSelLength(int v) {
  int start = SelStart();
  // The message takes an end position: start 2 and v 3 select 2 to 5, and a negative v selects
  // nothing.
  SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + std::max(0, v));
}

AnsiString TCustomEdit::SelText() {
  DWORD a = 0, b = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  // substr takes a count, so a selection from 2 to 5 is read as 3 characters from 2.
  return GetText().substr(a, b - a);
}

void TCustomEdit::SetSelText(const AnsiString& v) {
  // With nothing selected the text is inserted at the caret. The 0 means the edit can't undo it.
  SendMessage(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

// From 0 to -1 is the edit's way of saying the whole text.
void TCustomEdit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, -1); }
void TCustomEdit::ClearSelection() { SendMessage(Handle(), WM_CLEAR); }
void TCustomEdit::CopyToClipboard() { SendMessage(Handle(), WM_COPY); }
void TCustomEdit::CutToClipboard() { SendMessage(Handle(), WM_CUT); }
void TCustomEdit::PasteFromClipboard() { SendMessage(Handle(), WM_PASTE); }
void TCustomEdit::Undo() { SendMessage(Handle(), WM_UNDO); }
bool TCustomEdit::CanUndo() { return SendMessage(Handle(), EM_CANUNDO) != 0; }
void TCustomEdit::ClearUndo() { SendMessage(Handle(), EM_EMPTYUNDOBUFFER); }
// Without a window the answer is the saved flag, which CreateWnd hands to the next one.
bool TCustomEdit::Modified() { return handle_ ? SendMessage(handle_, EM_GETMODIFY) != 0 : savedModified_; }

void TCustomEdit::SetModified(bool v) {
  if (handle_) SendMessage(handle_, EM_SETMODIFY, v ? 1 : 0, 0);
  else savedModified_ = v;
}

// ---------------------------------------------------------------------------

void TCustomMaskEdit::ValidateEdit() {
  // ValidateError throws, so a normal return from here means that the text is valid.
  if (!IsValid()) ValidateError();
}

void TCustomMaskEdit::ValidateError() {
  MessageBeep(0);
  throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

// On bad text the focus is taken back and the exception goes on to the caller. The base class's
// DoExit is then skipped, so the control doesn't count as left.
void TCustomMaskEdit::DoExit() {
  try {
    ValidateEdit();
  } catch (...) {
    // The text stays to be mended.
    SetFocus();
    throw;
  }
  TCustomEdit::DoExit();
}

// ---------------------------------------------------------------------------
// The memo's lines: its window's rows, read and changed through the edit
// messages; before the window exists, the text kept for it.

namespace {

// Each operation has two ways: by messages if the window exists, else by Split, a change to the
// vector and Join. The memo owns this object through lines_, so memo_ is a plain pointer back.
class TMemoStrings : public TStrings {
public:
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}

  void Clear() override { memo_->SetText(""); }

  void Delete(int Index) override {
    int n = GetCount();
    // An index out of range is ignored here, whereas Insert throws for one.
    if (Index < 0 || Index >= n) return;
    if (!memo_->HandleAllocated()) {
      auto v = Split();
      v.erase(v.begin() + Index);
      Join(v);
      return;
    }
    HWND h = memo_->Handle();
    LRESULT from = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index));
    LRESULT to = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index + 1));
    if (to < 0) {
      // The last line: the break before it goes with it.
      to = SendMessage(h, WM_GETTEXTLENGTH);
      if (Index > 0) from -= 2;
    }
    SendMessage(h, EM_SETSEL, static_cast<WPARAM>(from), to);
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
  }

  void Insert(int Index, const AnsiString& S) override {
    int n = GetCount();
    // An Index equal to the count is allowed and appends.
    if (Index < 0 || Index > n) throw EListError(Format("List index out of bounds (%d)", {Index}));
    if (!memo_->HandleAllocated()) {
      auto v = Split();
      v.insert(v.begin() + Index, S);
      Join(v);
      return;
    }
    HWND h = memo_->Handle();
    LRESULT at = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index));
    AnsiString s;
    if (at >= 0) {
      s = S + "\r\n";
    } else {
      // After the last line, which has no break of its own.
      at = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index - 1));
      if (at < 0) return;
      // EM_LINELENGTH wants a character position within the line, not a line number. For "a\r\nb"
      // and Index 2, at is 3, and adding the length 1 gives 4, the end of the text.
      at += SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(at));
      s = "\r\n" + S;
    }
    // An empty selection makes the replacement below a pure insertion.
    SendMessage(h, EM_SETSEL, static_cast<WPARAM>(at), at);
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }

protected:
  AnsiString Get(int Index) const override {
    if (!memo_->HandleAllocated()) {
      auto v = Split();
      return Index >= 0 && Index < static_cast<int>(v.size()) ? v[static_cast<size_t>(Index)] : AnsiString();
    }
    HWND h = memo_->Handle();
    LRESULT at = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index));
    // A line that doesn't exist reads as an empty string; nothing is thrown.
    if (Index < 0 || at < 0) return {};
    LRESULT len = SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(at));
    // EM_GETLINE reads the buffer's size from its first 16-bit word, so even an empty or
    // one-character line needs 2 bytes. The final resize cuts the string to what was really
    // copied.
    AnsiString s(static_cast<size_t>(std::max<LRESULT>(len, 2)), '\0');
    Word room = static_cast<Word>(std::min<LRESULT>(len, 0xFFFF));
    if (len > 0xFFFF) {
      // Longer than a line buffer can say: straight from the text.
      return memo_->Text().substr(static_cast<size_t>(at), static_cast<size_t>(len));
    }
    std::memcpy(s.data(), &room, sizeof room);
    LRESULT got = SendMessage(h, EM_GETLINE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return s;
  }

  int GetCount() const override {
    if (!memo_->HandleAllocated()) return static_cast<int>(Split().size());
    HWND h = memo_->Handle();
    auto n = static_cast<int>(SendMessage(h, EM_GETLINECOUNT));
    // A last row with nothing on it (the text ends with a break) is no line.
    if (n > 0 && SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(n - 1)))) == 0)
      --n;
    return n;
  }

  AnsiString GetTextStr() const override { return memo_->Text(); }
  void SetTextStr(const AnsiString& Value) override { memo_->SetText(Value); }

private:
  // A break ends a line and doesn't start another: "a\r\n" gives one line, while "a\r\n\r\nb"
  // gives "a", an empty line and "b".
  std::vector<AnsiString> Split() const {
    std::vector<AnsiString> v;
    AnsiString t = memo_->Text();
    size_t start = 0;
    while (start < t.size()) {
      size_t br = t.find("\r\n", start);
      if (br == AnsiString::npos) {
        v.push_back(t.substr(start));
        break;
      }
      v.push_back(t.substr(start, br - start));
      start = br + 2;
    }
    return v;
  }
  void Join(const std::vector<AnsiString>& v) {
    AnsiString t;
    // Every line gets a break, the last one too, so that an empty last line is still there when
    // Split reads the text again.
    for (const auto& s : v) t += s + "\r\n";
    memo_->SetText(t);
  }

  TCustomMemo* memo_;
};

}  // namespace

// The edit's constructor has already fitted the height to one line; automatic sizing is switched
// off before the bounds are set, so that a later font change leaves the memo's height alone.
TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(std::make_unique<TMemoStrings>(this)) {
  SetAutoSize(false);
  SetAutoSelect(false);
  SetBounds(0, 0, 185, 89);
  ControlStyle() -= csFixedHeight;
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  p.Style |= DWORD{ES_MULTILINE} | DWORD{ES_AUTOVSCROLL};
  // The base class set this bit, so it can only be cleared after its call. A multi-line edit wraps
  // its lines only without it.
  if (wordWrap_) p.Style &= ~DWORD{ES_AUTOHSCROLL};
  if (wantReturns_) p.Style |= ES_WANTRETURN;
  if (alignment_ == taRightJustify) p.Style |= ES_RIGHT;
  else if (alignment_ == taCenter) p.Style |= ES_CENTER;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) p.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) p.Style |= WS_HSCROLL;
}

void TCustomMemo::Dispatch(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    TCustomEdit::Dispatch(m);
    // The edit answers first and its result is then adjusted. A multi-line edit asks for all keys,
    // so that claim is removed when Enter is to be left to the form.
    if (wantTabs_) m.Result |= DLGC_WANTTAB;
    else m.Result &= ~DLGC_WANTTAB;
    if (!wantReturns_) m.Result &= ~DLGC_WANTALLKEYS;
    return;
  }
  TCustomEdit::Dispatch(m);
}

void TCustomMemo::KeyPress(char& Key) {
  // The base class sees the key first; what it leaves is then filtered. Setting Key to 0 drops the
  // character, so no break or tab gets into the text.
  TCustomEdit::KeyPress(Key);
  if (Key == '\r' && !wantReturns_) Key = 0;
  if (Key == '\t' && !wantTabs_) Key = 0;
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (scrollBars_ == v) return;
  scrollBars_ = v;
  // Scroll bars, wrapping, Enter handling and alignment are all style bits from CreateParams, so
  // each of these setters needs a new window and skips that work when the value is the same.
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  RecreateWnd();
}

void TCustomMemo::SetWantReturns(bool v) {
  if (wantReturns_ == v) return;
  wantReturns_ = v;
  // Dispatch and KeyPress read wantReturns_ at every message; only the ES_WANTRETURN bit needs the
  // new window.
  RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  RecreateWnd();
}
