// The editor control and the desktop clipboard: the text as CF_TEXT and,
// beside it, a private block that keeps the selection mode, so that a
// column or line block pastes as one.

#include <algorithm>
#include <cstring>
#include <utility>

#include "editor/control/CodeEdit.h"
#include "platform/gui/Clipbrd.h"

using R = TCodeUndoReason;

UINT CodeEditClipboardFormat() {
  static const UINT format = RegisterClipboardFormat("CodeEdit Control Block Type");
  return format;
}

bool TCustomCodeEdit::CanPaste() const {
  return !ReadOnly() && (IsClipboardFormatAvailable(CF_TEXT) ||
                         IsClipboardFormatAvailable(CodeEditClipboardFormat()));
}

void TCustomCodeEdit::SetClipboardText(AnsiString Text) {
  if (Text.empty()) return;
  if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr))
    throw ECodeEditError("Clipboard copy operation failed");
  bool ok = false;
  EmptyClipboard();
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Text.size() + 1)) {
    if (char* p = static_cast<char*>(GlobalLock(mem))) {
      std::memcpy(p, Text.data(), Text.size());
      p[Text.size()] = 0;
      GlobalUnlock(mem);
      ok = SetClipboardData(CF_TEXT, mem) != nullptr;
    }
    if (!ok) GlobalFree(mem);
  }
  if (ok) {
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Text.size() + 2)) {
      bool set = false;
      if (char* p = static_cast<char*>(GlobalLock(mem))) {
        p[0] = static_cast<char>(activeSelectionMode_);
        std::memcpy(p + 1, Text.data(), Text.size());
        p[Text.size() + 1] = 0;
        GlobalUnlock(mem);
        set = SetClipboardData(CodeEditClipboardFormat(), mem) != nullptr;
      }
      if (!set) GlobalFree(mem);
    }
  }
  AnsiString().swap(Text);
  CloseClipboard();
  if (!ok) throw ECodeEditError("Clipboard copy operation failed");
}

void TCustomCodeEdit::CopyToClipboard() {
  if (!SelAvail()) return;
  // A column block keeps its trailing spaces, so that it pastes as the
  // rectangle it was.
  bool untrim = activeSelectionMode_ == smColumn && options_.Contains(eoTrimTrailingSpaces);
  AnsiString text;
  {
    if (untrim) options_.Exclude(eoTrimTrailingSpaces);
    ScopeGuard retrim([&] {
      if (untrim) options_.Include(eoTrimTrailingSpaces);
    });
    text = SelText();
  }
  SetClipboardText(std::move(text));
}

void TCustomCodeEdit::CutToClipboard() {
  auto group = EditGroup();
  if (ReadOnly() || !SelAvail()) return;
  CopyToClipboard();
  SetSelText(AnsiString());
}

namespace {

// The private block as read: the mode byte, then the text, which fills the
// block up to its closing NUL. The block's size carries the text's length,
// so a NUL within the text is kept. A block too small for its mode byte or
// with a mode byte beyond the known modes counts as normal text; one
// without its closing NUL gives all it holds.
bool ReadPrivateBlock(HWND owner, TCodeSelectionMode& Mode, AnsiString& Text) {
  if (!OpenClipboard(owner)) return false;
  bool ok = false;
  if (HGLOBAL mem = GetClipboardData(CodeEditClipboardFormat())) {
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
      std::size_t size = GlobalSize(mem);
      Mode = TCodeSelectionMode::smNormal;
      Text.clear();
      if (size >= 1) {
        auto b = static_cast<unsigned char>(p[0]);
        if (b <= static_cast<unsigned char>(TCodeSelectionMode::smColumn))
          Mode = static_cast<TCodeSelectionMode>(b);
        const char* t = p + 1;
        std::size_t n = size - 1;
        if (n > 0 && t[n - 1] == 0) --n;
        Text.assign(t, n);
      }
      GlobalUnlock(mem);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

}  // namespace

// A private block replaces the selection and goes in in its own mode.
void TCustomCodeEdit::PastePrivateBlock(TCodeSelectionMode Mode, const AnsiString& Text) {
  auto group = EditGroup();
  TBufferCoord start = CaretXY();
  if (SelAvail()) {
    // The selection goes first; the text goes in where the caret then
    // stands: at the start of a line block, at the left side of a column
    // block, within the caret's limits (a column block may start past a
    // line's end).
    TCodeEditInsert nothing;
    nothing.Mode = Mode;
    ReplaceSelection(R::crDelete, blockBegin_, blockEnd_, nothing);
    start = CaretXY();
    SetBlockPair(start, start, start, activeSelectionMode_);
  }
  // An empty block only took the selection away. A column insertion
  // records itself; pasted lines run from character 1 of the first line
  // to the caret, whole lines when the text ended with a line break.
  TCodeEditInsert insert;
  insert.Reason = R::crPaste;
  insert.Mode = Mode;
  insert.Text = Text;
  insert.RecordAt = Mode == smLine ? BufferCoord(1, start.Line) : start;
  const bool wholeLines = !Text.empty() && (Text.back() == '\r' || Text.back() == '\n');
  insert.RecordMode = Mode == smLine && wholeLines ? smLine : smNormal;
  ReplaceSelection(R::crNothing, blockBegin_, blockEnd_, insert);
}

// Another program's text goes in in the editor's selection mode.
void TCustomCodeEdit::PasteForeignText(const AnsiString& Text) {
  auto group = EditGroup();
  TBufferCoord start = CaretXY();
  const bool replacing = SelAvail();
  if (!replacing)
    SetActiveSelectionMode(selectionMode_);
  else
    start = BlockBegin();
  // Line mode puts the text in at character 1 of the line, wherever the
  // caret stands.
  if (activeSelectionMode_ == smLine) start.Char = 1;
  TCodeEditInsert insert = InsertOverSelection(R::crPaste, Text);
  insert.RecordAt = start;
  ReplaceSelection(replacing ? R::crDelete : R::crNothing, blockBegin_, blockEnd_, insert);
}

void TCustomCodeEdit::PasteFromClipboard() {
  auto group = EditGroup();
  if (!CanPaste()) return;
  DoOnPaintTransient(ttBefore);
  {
    // The bracket is closed on every path, so that a failing paste leaves
    // the undo list whole.
    bool pasteBegun = false;
    ScopeGuard closeBracket([&] {
      if (pasteBegun) document_->EndPaste(this);
    });
    HWND owner = HandleAllocated() ? Handle() : nullptr;
    TCodeSelectionMode mode = smNormal;
    AnsiString text;
    const bool privateBlock = IsClipboardFormatAvailable(CodeEditClipboardFormat());
    if (privateBlock) {
      if (!ReadPrivateBlock(owner, mode, text))
        throw ECodeEditError("Clipboard paste operation failed.");
    } else {
      text = Clipboard()->AsText();
    }
    // Nothing to put in and nothing to replace (an empty block or text):
    // the paste changes nothing and leaves nothing to undo.
    if (!text.empty() || SelAvail()) {
      pasteBegun = true;  // pushed before the list tells anyone
      document_->BeginPaste(this);
      if (privateBlock)
        PastePrivateBlock(mode, text);
      else
        PasteForeignText(text);
    }
  }
  if (options_.Contains(eoHideShowScrollbars)) {
    // At once, even inside a paint lock.
    int lock = std::exchange(paintLock_, 0);
    ScopeGuard relock([&] { paintLock_ = lock; });
    UpdateScrollBars();
  }
  EnsureCursorPosVisible();
  StatusChanged({scSelection});
  DoOnPaintTransient(ttAfter);
}
