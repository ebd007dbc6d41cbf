// Random runs of commands over random text under every selection mode and a
// few option sets: nothing may read or write outside the text, and caret
// and block stay inside it.

#include <gtest/gtest.h>

#include <random>

#include "EditorGuiSupport.h"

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

TEST(CommandFuzz, RandomCommandsKeepEverythingInsideTheText) {
  EditorWindow w{30, 8};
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
    for (int step = 0; step < 2500; ++step) {
      TCodeEditorCommand cmd = kCommands[rng() % std::size(kCommands)];
      char ch = alphabet[rng() % (sizeof alphabet - 1)];
      if (rng() % 40 == 0) {
        TBufferCoord p(static_cast<int>(rng() % 40) + 1, static_cast<int>(rng() % 40) + 1);
        w.ed->ProcessCommand(rng() % 2 ? ecGotoXY : ecSelGotoXY, 0, &p);
      } else {
        w.ed->ProcessCommand(cmd, ch, nullptr);
      }
      ASSERT_NO_FATAL_FAILURE(CheckInvariants(w.ed)) << "step " << step << " command " << cmd;
    }
  }
}

}  // namespace
