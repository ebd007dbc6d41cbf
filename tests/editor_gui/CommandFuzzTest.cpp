// Random runs of commands over random text under every selection mode and a
// few option sets: nothing may read or write outside the text, caret and
// block stay inside it, and undoing everything gives back the text exactly
// (redoing everything the final one).

#include <gtest/gtest.h>

#include <random>

#include "EditorGuiSupport.h"
#include "platform/gui/Clipbrd.h"

namespace {

const TCodeEditorCommand kCommands[] = {
    ecLeft, ecRight, ecUp, ecDown, ecWordLeft, ecWordRight, ecLineStart, ecLineEnd, ecPageUp,
    ecPageDown, ecEditorTop, ecEditorBottom, ecSelLeft, ecSelRight, ecSelUp, ecSelDown,
    ecSelWordLeft, ecSelWordRight, ecSelLineStart, ecSelLineEnd, ecSelEditorTop, ecSelEditorBottom,
    ecSelWord, ecSelectAll, ecScrollUp, ecScrollDown, ecScrollLeft, ecScrollRight, ecToggleMode,
    ecNormalSelect, ecColumnSelect, ecLineSelect, ecMatchBracket, ecDeleteLastChar, ecDeleteChar,
    ecDeleteWord, ecDeleteLastWord, ecDeleteBOL, ecDeleteEOL, ecDeleteLine, ecLineBreak,
    ecInsertLine, ecChar, ecChar, ecChar, ecChar, ecBlockIndent, ecBlockUnindent, ecTab,
    ecShiftTab, ecUpperCase, ecLowerCase, ecToggleCase, ecTitleCase, ecUpperCaseBlock,
    ecLowerCaseBlock, ecToggleCaseBlock, ecCut, ecPaste, ecCopy,
};

void CheckInvariants(TCustomCodeEdit* ed) {
  int n = std::max(1, ed->Lines()->Count());
  ASSERT_GE(ed->CaretY(), 1);
  ASSERT_LE(ed->CaretY(), n);
  ASSERT_GE(ed->CaretX(), 1);
  TBufferCoord bb = ed->BlockBegin(), be = ed->BlockEnd();
  ASSERT_GE(bb.Line, 1);
  ASSERT_LE(be.Line, n);
  ASSERT_GE(bb.Char, 1);
  ASSERT_GE(ed->TopLine(), 1);
  ASSERT_GE(ed->LeftChar(), 1);
  // Reading the selection never fails.
  (void)ed->SelText();
}

// Puts what another program or another editor might have left on the
// clipboard: plain text with any line breaks, or a private block of any
// mode, empty ones too.
void RandomClipboard(std::mt19937& rng, const char* alphabet, std::size_t n) {
  AnsiString t;
  std::size_t len = rng() % 4 == 0 ? 0 : rng() % 12;
  for (std::size_t i = 0; i < len; ++i) {
    switch (rng() % 8) {
      case 0: t += "\r\n"; break;
      case 1: t += '\n'; break;
      default: t += alphabet[rng() % n];
    }
  }
  if (rng() % 2) {
    Clipboard()->SetAsText(t);
  } else {
    Clipboard()->Open();
    Clipboard()->Clear();
    Clipboard()->SetBuffer(CodeEditClipboardFormat(), std::string(1, static_cast<char>(rng() % 3)) + t);
    Clipboard()->Close();
  }
}

TEST(CommandFuzz, RandomCommandsKeepEverythingInsideTheText) {
  EditorWindow w{30, 8};
  w.ed->SetMaxUndo(1000000);  // every step stays undoable
  std::mt19937 rng(20261212);
  const char alphabet[] = "ab (){}\t  xyz\xe0\xc0;_1";
  std::vector<TCodeEditorOptions> optionSets = {
      CodeEditDefaultOptions,
      CodeEditDefaultOptions - TCodeEditorOptions{eoScrollPastEol, eoTabsToSpaces},
      CodeEditDefaultOptions + TCodeEditorOptions{eoTrimTrailingSpaces, eoTabIndent,
                                                  eoEnhanceHomeKey, eoKeepCaretX},
      CodeEditDefaultOptions - TCodeEditorOptions{eoAutoIndent, eoSmartTabs, eoSmartTabDelete},
  };
  for (std::size_t set = 0; set < optionSets.size(); ++set) {
    SCOPED_TRACE(set);
    w.ed->SetOptions(optionSets[set]);
    w.ed->SetTabWidth(set % 2 ? 4 : 3);
    w.ed->SetWordWrap(set == 3);
    AnsiString text;
    for (int i = 0; i < 200; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    for (char& c : text)
      if (rng() % 7 == 0) c = '\n';
    w.ed->SetText(text);
    w.ed->ClearUndo();
    const AnsiString first = w.ed->Text();
    for (int step = 0; step < 2500; ++step) {
      TCodeEditorCommand cmd = kCommands[rng() % std::size(kCommands)];
      char ch = alphabet[rng() % (sizeof alphabet - 1)];
      if (rng() % 30 == 0) RandomClipboard(rng, alphabet, sizeof alphabet - 1);
      if (rng() % 40 == 0) {
        TBufferCoord p(static_cast<int>(rng() % 40) + 1, static_cast<int>(rng() % 40) + 1);
        w.ed->ProcessCommand(rng() % 2 ? ecGotoXY : ecSelGotoXY, 0, &p);
      } else {
        w.ed->ProcessCommand(cmd, ch, nullptr);
      }
      ASSERT_NO_FATAL_FAILURE(CheckInvariants(w.ed)) << "step " << step << " command " << cmd;
    }
    const AnsiString last = w.ed->Text();
    while (w.ed->CanUndo()) w.ed->Undo();
    ASSERT_EQ(w.ed->Text(), first);
    while (w.ed->CanRedo()) w.ed->Redo();
    ASSERT_EQ(w.ed->Text(), last);
  }
}

}  // namespace
