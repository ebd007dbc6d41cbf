// The editor control: keys become commands, typed characters and input-
// method strings reach ProcessCommand, and the window messages for text,
// the clipboard, scrolling and dropped files are answered.

#include <cstring>

#include "editor/control/CodeEdit.h"
#include "platform/gui/Clipbrd.h"

namespace {
// Only the modifier keys take part in key bindings.
TShiftState KeyShift(TShiftState Shift) {
  // A key pressed while a mouse button is held carries that button in Shift. Left in, the set
  // would no longer equal the plain modifier combination.
  TShiftState s;
  if (Shift.Contains(TShiftStateE::ssShift)) s += TShiftStateE::ssShift;
  if (Shift.Contains(TShiftStateE::ssAlt)) s += TShiftStateE::ssAlt;
  if (Shift.Contains(TShiftStateE::ssCtrl)) s += TShiftStateE::ssCtrl;
  return s;
}
}  // namespace

void TCustomCodeEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The base class and the chained handlers run before the translation, so a key they alter is
  // looked up as altered.
  kbdHandler_->ExecuteKeyDown(this, Key, Shift);
  void* data = nullptr;
  char c = 0;
  TCodeEditorCommand cmd = TranslateKeyCode(Key, KeyShift(Shift), data);
  if (cmd != ecNone) {
    Key = 0;
    // The character message belonging to this key may still follow; the flag makes KeyPress drop
    // it, so a command key does not also type. It is set before the command runs.
    IncludeStateFlag(sfIgnoreNextChar);
    ProcessCommand(cmd, c, data);
  } else {
    // Clears a flag left by a command key that produced no character, which would otherwise
    // swallow the character typed now.
    ExcludeStateFlag(sfIgnoreNextChar);
  }
}

void TCustomCodeEdit::KeyPress(char& Key) {
  // Counts down the characters that repeat an input-method string already inserted by ecImeStr: a
  // four-byte string drops four calls. It comes before the flag test so that these do not use up
  // sfIgnoreNextChar.
  if (imeCount_ > 0) {
    --imeCount_;
    Key = 0;
    return;
  }
  if (HasState(sfIgnoreNextChar)) {
    ExcludeStateFlag(sfIgnoreNextChar);
    return;
  }
  TCustomControl::KeyPress(Key);
  kbdHandler_->ExecuteKeyPress(this, Key);
  ProcessCommand(ecChar, Key, nullptr);
}

void TCustomCodeEdit::KeyUp(Word& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  kbdHandler_->ExecuteKeyUp(this, Key, Shift);
}

// Returns true when the message is fully answered here, and false when other handling should still
// follow, as for the focus messages.
bool TCustomCodeEdit::EditingWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      ProcessCommand(ecGotFocus, 0, nullptr);
      return false;
    case WM_KILLFOCUS:
      ProcessCommand(ecLostFocus, 0, nullptr);
      return false;
    case WM_GETTEXT: {
      AnsiString t = Text();
      auto size = static_cast<std::size_t>(Message.WParam);
      char* buf = reinterpret_cast<char*>(Message.LParam);
      std::size_t n = 0;
      if (buf && size > 0) {
        // The size given includes the terminator: with size 5 and a text of seven bytes, four are
        // copied and the result is 4. A size of 0 writes nothing, which also keeps size - 1 from
        // wrapping round.
        n = std::min(t.size(), size - 1);
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
      }
      Message.Result = static_cast<LRESULT>(n);
      return true;
    }
    case WM_GETTEXTLENGTH:
      Message.Result = ControlState().Contains(csDocking) ? 0 : static_cast<LRESULT>(Text().size());
      return true;
    case WM_SETTEXT: {
      const char* s = reinterpret_cast<const char*>(Message.LParam);
      // A null pointer sets an empty text.
      SetText(s ? AnsiString(s) : AnsiString());
      Message.Result = 1;
      return true;
    }
    case WM_CUT:
      // A read-only editor still answers the message; it only leaves the text alone.
      if (!ReadOnly()) CutToClipboard();
      Message.Result = 1;
      return true;
    case WM_COPY:
      CopyToClipboard();
      Message.Result = 1;
      return true;
    case WM_PASTE:
      if (!ReadOnly()) PasteFromClipboard();
      Message.Result = 1;
      return true;
    case WM_CLEAR:
      if (!ReadOnly()) SetSelText(AnsiString());
      return true;
    case WM_UNDO:
      Undo();
      return true;
    case WM_HSCROLL:
      WMHScroll(Message);
      return true;
    case WM_VSCROLL:
      WMVScroll(Message);
      return true;
    case WM_DROPFILES:
      WMDropFiles(Message);
      return true;
    case WM_IME_COMPOSITION:
      // Only a finished string is inserted; other composition changes pass straight to the default
      // handling.
      if (Message.LParam & GCS_RESULTSTR) {
        AnsiString s = ImmGetResultString(Handle());
        // The default handling sends the string again as characters; the
        // key-press handler swallows them.
        imeCount_ = static_cast<int>(s.size());
        ProcessCommand(ecImeStr, 0, s.data());
      }
      return false;
    case WM_CAPTURECHANGED:
      // Once the capture is gone the editor may not see the button released, so the scrolling is
      // stopped here as well as in MouseUp.
      scrollTimer_->SetEnabled(false);
      return false;
    case WM_CANCELMODE:
      return true;
    default:
      return false;
  }
}

void TCustomCodeEdit::WMDropFiles(TMessage& Message) {
  HDROP drop = reinterpret_cast<HDROP>(Message.WParam);
  // Runs on each way out, even if OnDropFiles throws, because DragFinish frees the memory behind
  // the handle. All queries on drop must therefore happen before the scope ends.
  ScopeGuard finish([&] {
    DragFinish(drop);
    Message.Result = 0;
  });
  if (OnDropFiles) {
    TPoint pt;
    DragQueryPoint(drop, &pt);
    // This special index asks for the number of files instead of a name.
    UINT n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    TStringList files;
    // Every name whole, however long.
    for (UINT i = 0; i < n; ++i) files.Add(DragQueryFileName(drop, i));
    // The list lives only for this call, so a handler that needs the names later must copy them.
    OnDropFiles(this, pt.X, pt.Y, &files);
  }
}
