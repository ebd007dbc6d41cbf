/*
 * Plays the decoded commands on an editor that all inputs share, then walks its undo list down to
 * the bottom and back up, comparing the text at both ends. Because the editor outlives an input,
 * options, modes, text, clipboard and trace are set anew before the first command. A failed check
 * ends in Fault, which prints the commands played so far and aborts.
 */
#include "tests/editor_gui/fuzz/EditUndoFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/gui/Clipbrd.h"
#include "tests/editor_gui/fuzz/FuzzEditor.h"

namespace {

std::string trace;

[[noreturn]] void Fault(const char* what, const AnsiString& expected, const AnsiString& got) {
  std::fprintf(stderr, "edit-undo fuzz fault: %s\n  commands: %s\n  expected: \"%s\"\n  got:      \"%s\"\n", what,
               trace.c_str(), expected.c_str(), got.c_str());
  std::abort();
}

// One byte can map to two characters: 2 becomes CR LF, fails the length test and is typed as a
// blank.
char MapChar(std::uint8_t b) {
  const AnsiString t = fuzz_editor::Text(&b, 1, false);
  return t.size() == 1 ? t[0] : ' ';
}

// The command byte is taken modulo the size of this list, so a repeated entry is picked more
// often. Adding or moving an entry changes what a stored input does.
const TCodeEditorCommand kCommands[] = {
    ecLeft, ecRight, ecUp, ecDown, ecWordLeft, ecWordRight, ecLineStart, ecLineEnd, ecEditorTop,
    ecEditorBottom, ecSelLeft, ecSelRight, ecSelUp, ecSelDown, ecSelWordLeft, ecSelWordRight,
    ecSelLineStart, ecSelLineEnd, ecSelWord, ecSelectAll, ecNormalSelect, ecColumnSelect,
    ecLineSelect, ecDeleteLastChar, ecDeleteChar, ecDeleteWord, ecDeleteLastWord, ecDeleteBOL,
    ecDeleteEOL, ecDeleteLine, ecLineBreak, ecInsertLine, ecChar, ecChar, ecChar, ecChar, ecChar,
    ecBlockIndent, ecBlockUnindent, ecTab, ecShiftTab, ecUpperCase, ecLowerCase, ecToggleCase,
    ecTitleCase, ecUpperCaseBlock, ecToggleCaseBlock, ecCut, ecCopy, ecPaste, ecPaste, ecUndo,
    ecUndo, ecRedo, ecToggleMode, ecGotoXY, ecSelGotoXY,
};

void CheckInside(TCustomCodeEdit* ed) {
  if (const char* what = fuzz_editor::OutsideTheText(ed)) Fault(what, AnsiString(), ed->Text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2 || Size > 1200) return 0;
  const std::uint8_t flags = Data[0];
  // Clamped to what is there: with Size 10 and a length byte of 200 the text takes all 8 bytes and
  // no command is left.
  const std::size_t textSize = std::min<std::size_t>(Data[1], Size - 2);
  const std::uint8_t* commands = Data + 2 + textSize;
  const std::size_t commandBytes = Size - 2 - textSize;

  TCodeEdit* ed = fuzz_editor::Editor(1000000);  // every step stays undoable
  TCodeEditorOptions options = CodeEditDefaultOptions;
  if (flags & 0x04) options.Exclude(eoScrollPastEol);
  if (flags & 0x08) options.Include(eoTrimTrailingSpaces);
  if (flags & 0x40) options.Exclude(eoGroupUndo);
  if (flags & 0x80) options.Exclude(eoAutoIndent);
  ed->SetOptions(options);
  ed->SetWordWrap((flags & 0x10) != 0);
  ed->SetInsertMode((flags & 0x20) == 0);
  ed->SetSelectionMode(static_cast<TCodeSelectionMode>((flags & 3) % 3));
  ed->SetText(fuzz_editor::Text(Data + 2, textSize, false));
  // The undo loop below has to stop at this text, so no older step may stay in the list.
  ed->ClearUndo();
  ed->SetCaretXY(BufferCoord(1, 1));
  Clipboard()->SetAsText("pasted\r\n two");
  const AnsiString first = ed->Text();

  trace.clear();
  for (std::size_t i = 0; i + 1 < commandBytes; i += 2) {
    const TCodeEditorCommand cmd = kCommands[commands[i] % std::size(kCommands)];
    const std::uint8_t arg = commands[i + 1];
    trace += std::to_string(cmd) + ":" + std::to_string(arg) + " ";
    if (cmd == ecGotoXY || cmd == ecSelGotoXY) {
      TBufferCoord p((arg & 0x0F) * 2 + 1, (arg >> 4) + 1);
      ed->ProcessCommand(cmd, 0, &p);
    } else {
      ed->ProcessCommand(cmd, MapChar(arg == 0 ? 'a' : arg), nullptr);
    }
    CheckInside(ed);
  }
  while (ed->CanRedo()) ed->Redo();
  // The commands may have ended on an undo; with those steps redone above, this is the text at the
  // top of the list.
  const AnsiString newest = ed->Text();
  while (ed->CanUndo()) {
    ed->Undo();
    CheckInside(ed);
  }
  if (ed->Text() != first) Fault("undoing everything", first, ed->Text());
  while (ed->CanRedo()) {
    ed->Redo();
    CheckInside(ed);
  }
  if (ed->Text() != newest) Fault("redoing everything", newest, ed->Text());
  return 0;
}
