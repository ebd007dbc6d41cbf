/*
 * Splits an input into a 13-byte header, a text and clipboard bytes, then runs up to three rounds
 * of select, paste, undo and redo on an editor shared by all runs. The undo list's item count
 * before and after a paste tells whether it was recorded, which decides the checks that follow.
 * The text after each recorded paste is kept, so that the last walk through the undo list can be
 * compared with the first and the last of them.
 */
#include "tests/editor_gui/fuzz/PasteUndoFuzz.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "tests/editor_gui/fuzz/FuzzEditor.h"

namespace {

// What the current round did, for the fault report.
std::string roundTrace;

[[noreturn]] void Fault(const char* what, const AnsiString& expected, const AnsiString& got) {
  std::fprintf(stderr, "paste-undo fuzz fault: %s\n  %s\n  expected: \"%s\"\n  got:      \"%s\"\n", what,
               roundTrace.c_str(), expected.c_str(), got.c_str());
  std::abort();
}

[[noreturn]] void Fault(const char* what) { Fault(what, AnsiString(), AnsiString()); }

// The limit of 1000 steps takes effect only in the call that makes the editor.
TCodeEdit* Editor() { return fuzz_editor::Editor(1000); }

AnsiString MapText(const std::uint8_t* p, std::size_t n, bool keepZero) { return fuzz_editor::Text(p, n, keepZero); }

// Form 0: the text as another program's; 1: a private block whose mode
// byte is the first byte, whatever it holds; 2: one of a known mode.
void SetClipboard(int form, const std::uint8_t* clip, std::size_t size) {
  if (form == 0) {
    Clipboard()->SetAsText(MapText(clip, size, false));
    return;
  }
  // With no clipboard bytes the block stays empty, without even a mode byte.
  std::string block;
  if (size > 0) {
    block = std::string(1, static_cast<char>(form == 1 ? clip[0] : clip[0] % 3));
    block += MapText(clip + 1, size - 1, true);
  }
  Clipboard()->Open();
  // Drops what an earlier round or run put there, so a paste can't fall back on old plain text.
  Clipboard()->Clear();
  Clipboard()->SetBuffer(CodeEditClipboardFormat(), block);
  Clipboard()->Close();
}

void CheckInside(TCustomCodeEdit* ed) {
  if (const char* what = fuzz_editor::OutsideTheText(ed)) Fault(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  constexpr std::size_t kHeader = 13;
  std::uint8_t head[kHeader] = {};
  std::copy_n(Data, std::min(Size, kHeader), head);
  const std::uint8_t* rest = Data + std::min(Size, kHeader);
  const std::size_t restSize = Size - std::min(Size, kHeader);
  const std::uint8_t* zero = std::find(rest, rest + restSize, std::uint8_t{0});
  const std::size_t textSize = static_cast<std::size_t>(zero - rest);
  // Only the first zero byte separates; later ones belong to the clipboard. Without one the
  // clipboard is empty.
  const std::uint8_t* clip = zero == rest + restSize ? zero : zero + 1;
  const std::size_t clipSize = static_cast<std::size_t>(rest + restSize - clip);
  if (textSize > 2000 || clipSize > 2000) return 0;  // longer texts only slow the search

  TCodeEdit* ed = Editor();
  const std::uint8_t flags = head[0];
  TCodeEditorOptions options = CodeEditDefaultOptions;
  if (flags & 0x04) options.Exclude(eoScrollPastEol);
  if (flags & 0x08) options.Include(eoTrimTrailingSpaces);
  if (flags & 0x40) options.Exclude(eoGroupUndo);
  ed->SetOptions(options);
  ed->SetWordWrap((flags & 0x10) != 0);
  ed->SetInsertMode((flags & 0x20) == 0);
  // Folds the fourth value of the two bits onto mode 0.
  ed->SetSelectionMode(static_cast<TCodeSelectionMode>((flags & 3) % 3));
  ed->SetText(MapText(rest, textSize, false));
  ed->ClearUndo();

  const AnsiString rawClip(reinterpret_cast<const char*>(clip), clipSize);
  std::vector<AnsiString> texts{ed->Text()};
  for (int round = 0; round < 3; ++round) {
    const std::uint8_t* r = head + 1 + 4 * round;
    const int form = r[3] >> 6;
    if (form == 3) break;
    const int lines = ed->Lines()->Count() + 2;
    if ((r[1] >> 6) != 3) ed->SetSelectionMode(static_cast<TCodeSelectionMode>(r[1] >> 6));
    TBufferCoord from = BufferCoord((r[1] & 0x3F) + 1, (r[0] & 0x7F) % lines + 1);
    TBufferCoord to = BufferCoord((r[3] & 0x3F) + 1, (r[2] & 0x7F) % lines + 1);
    ed->ProcessCommand(ecGotoXY, 0, &from);
    if (!(r[0] & 0x80)) ed->ProcessCommand(ecSelGotoXY, 0, &to);
    SetClipboard(form, clip, clipSize);

    // A private block's text is all after its mode byte but one closing
    // zero byte; another program's text is all of it.
    const bool emptyClip = form == 0 ? clipSize == 0 : clipSize < 2 || (clipSize == 2 && clip[1] == 0);
    const AnsiString before = ed->Text();
    const bool selected = ed->SelAvail();
    char trace[200];
    std::snprintf(trace, sizeof trace, "round %d: mode %d, caret %d:%d, block %d:%d-%d:%d, clipboard form %d, options %02x",
                  round + 1, static_cast<int>(ed->SelectionMode()), ed->CaretY(), ed->CaretX(),
                  ed->BlockBegin().Line, ed->BlockBegin().Char, ed->BlockEnd().Line, ed->BlockEnd().Char, form,
                  static_cast<unsigned>(flags));
    // Set before the paste, so a fault in any check of this round can report it. The clipboard
    // bytes are appended to the string and are not cut at the buffer's 200 characters.
    roundTrace = trace;
    roundTrace += ", clipboard \"" + rawClip + "\"";
    const int items = ed->UndoList()->ItemCount();
    ed->ProcessCommand(ecPaste, 0, nullptr);
    CheckInside(ed);
    const AnsiString after = ed->Text();
    if (ed->UndoList()->ItemCount() == items) {
      if (after != before) Fault("a paste changed the text and recorded nothing", before, after);
      // There is no step of this round to take back; an undo here would hit an earlier paste.
      continue;
    }
    // With a selection an empty paste may still be recorded, since it can delete the selected
    // text.
    if (!selected && emptyClip) Fault("a paste of nothing over nothing was recorded");
    ed->Undo();
    CheckInside(ed);
    if (ed->Text() != before) Fault("undoing a paste", before, ed->Text());
    ed->Redo();
    CheckInside(ed);
    if (ed->Text() != after) Fault("redoing a paste", after, ed->Text());
    // The redo has put the pasted text back, so the next round builds on it.
    texts.push_back(after);
  }

  while (ed->CanUndo()) ed->Undo();
  // If no paste was recorded, front and back are the same entry, the first text.
  if (ed->Text() != texts.front()) Fault("undoing every paste", texts.front(), ed->Text());
  while (ed->CanRedo()) ed->Redo();
  if (ed->Text() != texts.back()) Fault("redoing every paste", texts.back(), ed->Text());
  return 0;
}

// A later run may follow: the next call of Editor makes a new one.
void PasteUndoFuzzRelease() { fuzz_editor::Release(); }
