// Key scripts on a real editor window: keys go in as real key events, the
// exact bytes of the text, the caret and the selection come out. One table
// per group of commands.

#include <gtest/gtest.h>

#include <cstring>

#include "EditorGuiSupport.h"
#include "platform/core/Cp1251.h"

namespace {

using guitest::Alt;
using guitest::Ctrl;
using guitest::Shift;

struct KeyName {
  const char* name;
  Word vk;
};
// Names a script may use in braces. A longer name that is missing here leaves vk at 0 and fails
// the assertion in Play.
constexpr KeyName kKeys[] = {
    {"Left", VK_LEFT},   {"Right", VK_RIGHT}, {"Up", VK_UP},       {"Down", VK_DOWN},
    {"Home", VK_HOME},   {"End", VK_END},     {"PgUp", VK_PRIOR},  {"PgDn", VK_NEXT},
    {"Enter", VK_RETURN}, {"Tab", VK_TAB},    {"Back", VK_BACK},   {"Del", VK_DELETE},
    {"Ins", VK_INSERT},  {"F1", VK_F1},
};

// Plays a script: plain characters are typed; "{C-S-Left}" presses a key
// with modifiers (C- Ctrl, S- Shift, A- Alt); a key may be a letter or digit.
void Play(HWND h, const AnsiString& script) {
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      guitest::Char(h, script[i]);
      continue;
    }
    // Each opening brace needs its closing one. Moving i onto the closing brace lets the loop's
    // own step go on with the character after it. A literal opening brace cannot be typed by a
    // script.
    std::size_t close = script.find('}', i);
    AnsiString token = script.substr(i + 1, close - i - 1);
    i = close;
    unsigned mods = 0;
    // One modifier is taken off per pass: "C-S-Left" sets Ctrl and becomes "S-Left", which sets
    // Shift and becomes "Left". The flags add up in mods.
    while (token.size() > 2 && token[1] == '-') {
      if (token[0] == 'C') mods |= Ctrl;
      if (token[0] == 'S') mods |= Shift;
      if (token[0] == 'A') mods |= Alt;
      token = token.substr(2);
    }
    Word vk = 0;
    for (const KeyName& k : kKeys)
      if (token == k.name) vk = k.vk;
    // Virtual key codes of letters are those of the capitals, so "{C-a}" and "{C-A}" press the
    // same key. Names from the table have been tried first.
    if (vk == 0 && token.size() == 1) vk = static_cast<Word>(cp1251::ToUpper(token[0]));
    // A failed assertion leaves Play alone; the test that called it goes on to its own checks.
    ASSERT_NE(vk, 0) << token;
    guitest::Key(h, vk, mods);
  }
  // The loop is drained once after the whole script, so the caller's checks see the state after
  // the last key.
  guitest::RunUntilIdle();
}

class KeyScript : public ::testing::Test {
protected:
  void SetUp() override {
    // With WantTabs off the form would take Tab and move the focus away, and the Tab scripts would
    // not reach the editor.
    w.ed->SetWantTabs(true);
    ::SetFocus(w.ed->Handle());
    guitest::RunUntilIdle();
  }
  // Text, caret at (x, y), then the script.
  void Start(const AnsiString& text, int x, int y) {
    // The text goes in before the caret, because the position refers to lines of the new text.
    w.ed->SetText(text);
    w.ed->SetCaretXY(BufferCoord(x, y));
  }
  void Run(const AnsiString& script) { Play(w.ed->Handle(), script); }
  TBufferCoord Caret() const { return w.ed->CaretXY(); }

  EditorWindow w{40, 10};
};

// One row of a table: the state before, the keys, the state after. Coordinates are 1-based and
// count characters, not screen columns, so a line holding one tab has its end at x = 2.
struct Case {
  const char* what;
  const char* text;
  int x, y;
  const char* script;
  const char* expect;  // the whole text afterwards
  int cx, cy;          // the caret afterwards
};

// Plays the rows one after another in the same window. Options, text and caret are set anew for
// each row, but the tab width and the insert or overwrite mode carry over, so a row that changes
// the mode has to change it back. A failed check does not stop the later rows, and the trace names
// the row it belongs to.
void RunTable(KeyScript& t, EditorWindow& w, const std::vector<Case>& cases,
              TCodeEditorOptions opts = CodeEditDefaultOptions) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Options come before the caret, since they decide whether it may stand past a line's end.
    w.ed->SetOptions(opts);
    w.ed->SetText(c.text);
    w.ed->SetCaretXY(BufferCoord(c.x, c.y));
    Play(w.ed->Handle(), c.script);
    EXPECT_EQ(w.ed->Text(), AnsiString(c.expect));
    EXPECT_EQ(w.ed->CaretXY(), BufferCoord(c.cx, c.cy));
  }
  (void)t;
}

// ---------------------------------------------------------------------------
// Caret moves

TEST_F(KeyScript, CaretMoves) {
  // The lines have 7, 7, 16 and 3 characters, so their ends are at x = 8, 8, 17 and 4. The rows
  // keep pointers into this string, which therefore has to stay unchanged while the table is in
  // use.
  const AnsiString text = "abc def\r\n    xyz\r\nlonger line here\r\nend";
  std::vector<Case> cases = {
      {"right and left", text.c_str(), 1, 1, "{Right}{Right}{Left}", text.c_str(), 2, 1},
      {"right passes the end with past-eol", text.c_str(), 7, 1, "{Right}{Right}{Right}", text.c_str(), 10, 1},
      {"down keeps the column", text.c_str(), 6, 1, "{Down}{Down}", text.c_str(), 6, 3},
      {"up at the top stays", text.c_str(), 3, 1, "{Up}", text.c_str(), 3, 1},
      {"down at the bottom stays", text.c_str(), 2, 4, "{Down}", text.c_str(), 2, 4},
      {"home goes to 1", text.c_str(), 7, 2, "{Home}", text.c_str(), 1, 2},
      {"end after trailing text", text.c_str(), 1, 1, "{End}", text.c_str(), 8, 1},
      {"word right", text.c_str(), 1, 1, "{C-Right}", text.c_str(), 5, 1},
      {"word right in the last word goes to the line end", text.c_str(), 5, 1, "{C-Right}", text.c_str(), 8, 1},
      {"word right at the last character goes to the next line", text.c_str(), 7, 1, "{C-Right}", text.c_str(), 5, 2},
      {"word left", text.c_str(), 8, 1, "{C-Left}", text.c_str(), 5, 1},
      {"word left at 1 goes to the previous line end", text.c_str(), 1, 2, "{C-Left}", text.c_str(), 8, 1},
      {"editor bottom", text.c_str(), 1, 1, "{C-End}", text.c_str(), 4, 4},
      {"editor top", text.c_str(), 3, 3, "{C-Home}", text.c_str(), 1, 1},
  };
  RunTable(*this, w, cases);
  EXPECT_FALSE(w.ed->SelAvail());
}

TEST_F(KeyScript, MovesWithoutScrollPastEolWrapAtLineEnds) {
  // Without this option the caret goes no further than one past the last character: Down from x =
  // 6 onto "ab" lands at 3. With the default options the same kind of move keeps its column, as
  // the table above shows.
  TCodeEditorOptions opts = CodeEditDefaultOptions - TCodeEditorOptions{eoScrollPastEol};
  std::vector<Case> cases = {
      {"right at the end goes to the next line", "ab\r\ncd", 3, 1, "{Right}", "ab\r\ncd", 1, 2},
      {"left at 1 goes to the previous end", "ab\r\ncd", 1, 2, "{Left}", "ab\r\ncd", 3, 1},
      {"down to a shorter line is clamped", "abcdef\r\nab", 6, 1, "{Down}", "abcdef\r\nab", 3, 2},
      {"right at the very end stays", "ab", 3, 1, "{Right}", "ab", 3, 1},
  };
  RunTable(*this, w, cases, opts);
}

TEST_F(KeyScript, EnhancedHomeAndEndKeys) {
  // The enhanced Home key switches between two stops. After four spaces the text starts at x = 5,
  // so three presses from 7 give 5, 1 and 5 again.
  w.ed->SetOptions(CodeEditDefaultOptions + TCodeEditorOptions{eoEnhanceHomeKey});
  Start("    abc", 7, 1);
  Run("{Home}");
  EXPECT_EQ(Caret(), BufferCoord(5, 1));
  Run("{Home}");
  EXPECT_EQ(Caret(), BufferCoord(1, 1));
  Run("{Home}");
  EXPECT_EQ(Caret(), BufferCoord(5, 1));
  // End stops after the text first, then at the real end.
  Start("ab  \t", 1, 1);
  Run("{End}");
  EXPECT_EQ(Caret(), BufferCoord(3, 1));
  Run("{End}");
  EXPECT_EQ(Caret(), BufferCoord(6, 1));
}

// Gives head followed by tail. The full length is reserved first, so neither append has to grow
// the string.
AnsiString Joined(const AnsiString& head, const char* tail) {
  AnsiString s;
  s.reserve(head.size() + std::strlen(tail));
  s.append(head);
  s.append(tail);
  return s;
}

TEST_F(KeyScript, LinesLongerThanTheScrollWidthAreEditedWhereTheCaretIs) {
  // The documents' scroll width; a minified line far beyond it.
  ASSERT_EQ(w.ed->MaxScrollWidth(), 1024);
  // (The lines are built by appending to a string made whole first: GCC 12
  // at -O3 reads the inlined string + literal as a copy out of bounds.)
  const AnsiString as(3000, 'a');
  const AnsiString longLine = Joined(as, "XYZ");
  Start(longLine + "\r\nshort", 1, 1);
  // 3000 letters and "XYZ" make 3003 characters, and setting the text has to widen the room at
  // least to that.
  EXPECT_GE(w.ed->MaxScrollWidth(), 3003);
  Run("{End}");
  EXPECT_EQ(Caret(), BufferCoord(3004, 1));
  Run("b");
  EXPECT_EQ(w.ed->Lines()->Strings(0), Joined(longLine, "b"));
  // The first Back takes the "b" just typed, the second the "Z". That leaves 3002 characters and
  // the caret at 3003.
  Run("{Back}{Back}");
  EXPECT_EQ(w.ed->Lines()->Strings(0), Joined(as, "XY"));
  EXPECT_EQ(Caret(), BufferCoord(3003, 1));
  // In the middle, past the old limit.
  w.ed->SetCaretXY(BufferCoord(2000, 1));
  Run("-");
  // A character typed at x = 2000 has index 1999, so the four characters from index 1997 show it
  // in third place.
  EXPECT_EQ(w.ed->Lines()->Strings(0).substr(1997, 4), "aa-a");
  // The view follows the caret to the end of the line.
  Run("{End}");
  // The line has 3003 characters again. A left column above 3003 minus the window's width means
  // the last character is in view.
  EXPECT_GT(w.ed->LeftChar(), 3003 - w.ed->CharsInWindow());
  // A long line arriving later widens the room as well.
  w.ed->Lines()->Add(AnsiString(5000, 'c'));
  EXPECT_GE(w.ed->MaxScrollWidth(), 5000);
  w.ed->SetCaretXY(BufferCoord(1, 3));
  Run("{End}");
  EXPECT_EQ(Caret(), BufferCoord(5001, 3));
  // Past a short line's end the room is still limited by the scroll width:
  // typing there fills with spaces up to the caret, never beyond.
  Start("short", 1, 1);
  w.ed->SetMaxScrollWidth(20);
  w.ed->SetCaretXY(BufferCoord(30, 1));
  // A width of 20 lets the caret stand at 21 at most, one past the last column, so the 30 asked
  // for is cut to that.
  EXPECT_EQ(Caret(), BufferCoord(21, 1));
  Run("x");
  // Column 21 lies outside the 20 columns of room, so the "x" is refused and no padding is left
  // behind either.
  EXPECT_EQ(w.ed->Text(), AnsiString("short"));
}

TEST_F(KeyScript, PageKeysMoveByTheWindow) {
  AnsiString text;
  for (int i = 1; i <= 50; ++i) text += Format("line %d\r\n", {i});
  Start(text, 1, 1);
  Run("{PgDn}");
  // The window has 10 rows, so a page takes both the caret and the top line from 1 to 11.
  EXPECT_EQ(Caret(), BufferCoord(1, 11));
  EXPECT_EQ(w.ed->TopLine(), 11);
  Run("{PgUp}");
  EXPECT_EQ(Caret(), BufferCoord(1, 1));
  EXPECT_EQ(w.ed->TopLine(), 1);
  // Ctrl+PgDn: the last row of the window, the caret's column kept.
  Start(text, 3, 2);
  Run("{C-PgDn}");
  EXPECT_EQ(Caret(), BufferCoord(3, 10));
  // Ctrl+Down scrolls the view; the caret stays inside it.
  Start(text, 1, 1);
  Run("{C-Down}{C-Down}");
  EXPECT_EQ(w.ed->TopLine(), 3);
  EXPECT_EQ(Caret(), BufferCoord(1, 3));
  // With the caret outside the window (scrolled away with the bar) the view
  // still moves one row, and the caret comes into the window's nearest row.
  struct Outside {
    const char* what;
    int caretLine, top;
    const char* keys;
    int expectTop, expectLine;
  } cases[] = {
      {"down, caret above", 2, 20, "{C-Down}", 21, 21},
      {"up, caret above", 2, 20, "{C-Up}", 19, 19},
      {"up, caret below", 40, 20, "{C-Up}", 19, 28},
      {"down, caret below", 40, 20, "{C-Down}", 21, 30},
  };
  for (const Outside& c : cases) {
    SCOPED_TRACE(c.what);
    Start(text, 3, c.caretLine);
    // The top line is set after the caret, so that placing the caret cannot move the view away
    // from the row's starting state.
    w.ed->SetTopLine(c.top);
    Run(c.keys);
    EXPECT_EQ(w.ed->TopLine(), c.expectTop);
    EXPECT_EQ(Caret(), BufferCoord(3, c.expectLine));
  }
}

TEST_F(KeyScript, PageStepsFollowTheirOptions) {
  AnsiString text;
  for (int i = 1; i <= 60; ++i) text += Format("line %d\r\n", {i});
  int page = w.ed->LinesInWindow();
  ASSERT_EQ(page, 10);
  struct C {
    TCodeEditorOptions add;
    int step;
  };
  // With 10 rows a full page is 10 lines, a half page 5 and one less than a page 9. Both options
  // together halve first and then take one off, which gives 4.
  for (C c : {C{{}, 10}, C{{eoHalfPageScroll}, 5}, C{{eoScrollByOneLess}, 9},
              C{{eoHalfPageScroll, eoScrollByOneLess}, 4}}) {
    SCOPED_TRACE(c.step);
    w.ed->SetOptions(CodeEditDefaultOptions + c.add);
    Start(text, 1, 3);
    w.ed->SetTopLine(1);
    Run("{PgDn}");
    EXPECT_EQ(w.ed->TopLine(), 1 + c.step);
    EXPECT_EQ(Caret(), BufferCoord(1, 3 + c.step));
    Run("{S-PgUp}");
    EXPECT_EQ(Caret(), BufferCoord(1, 3));
    EXPECT_EQ(w.ed->SelText().empty(), false);
  }
  // Past the end of the file the top line may go beyond the last window.
  w.ed->SetOptions(CodeEditDefaultOptions + TCodeEditorOptions{eoScrollPastEof});
  Start(text, 1, 55);
  Run("{PgDn}");
  // With 60 lines and a page of 10, the last top line that still fills the window is 60 - 10 + 1 =
  // 51. This option lets the view go beyond it.
  EXPECT_GT(w.ed->TopLine(), w.ed->Lines()->Count() - page + 1);
  w.ed->SetOptions(CodeEditDefaultOptions);
  Start(text, 1, 55);
  Run("{PgDn}");
  EXPECT_EQ(w.ed->TopLine(), w.ed->Lines()->Count() - page + 1);
  EXPECT_EQ(Caret(), BufferCoord(1, 60));
}

// ---------------------------------------------------------------------------
// Selections in three modes

TEST_F(KeyScript, SelectionInNormalMode) {
  Start("hello world\r\nsecond line", 3, 1);
  // The anchor stays at (3, 1) while the caret goes to (5, 1) and then down to (5, 2). BlockEnd is
  // the position after the last selected character, so "seco" ends at x = 5.
  Run("{S-Right}{S-Right}{S-Down}");
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(3, 1));
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(5, 2));
  EXPECT_EQ(w.ed->SelText(), AnsiString("llo world\r\nseco"));
  // Selecting back across the anchor.
  Run("{S-Up}{S-Left}{S-Left}{S-Left}");
  // Up brings the caret to (5, 1) and three steps left to (2, 1), before the anchor at 3. The
  // block is now the single character between them.
  EXPECT_EQ(w.ed->SelText(), AnsiString("e"));
  EXPECT_EQ(Caret(), BufferCoord(2, 1));
  // A plain move ends the selection.
  Run("{Right}");
  EXPECT_FALSE(w.ed->SelAvail());
  Run("{C-a}");
  EXPECT_EQ(w.ed->SelText(), w.ed->Text());
  // Select all leaves the caret at the end of the text, after the 11 characters of "second line".
  EXPECT_EQ(Caret(), BufferCoord(12, 2));
}

TEST_F(KeyScript, SelectionInLineMode) {
  Start("one\r\ntwo\r\nthree\r\nfour", 2, 2);
  // Line mode takes whole lines although the anchor is at x = 2. The break after the last selected
  // line belongs to the block as long as another line follows.
  Run("{C-S-l}{S-Down}");
  EXPECT_EQ(w.ed->SelectionMode(), smLine);
  EXPECT_EQ(w.ed->SelText(), AnsiString("two\r\nthree\r\n"));
  // The last line of the buffer has no break after it.
  Run("{S-Down}");
  EXPECT_EQ(w.ed->SelText(), AnsiString("two\r\nthree\r\nfour"));
  // Deleting a line block that ends on the last line leaves an empty line.
  Run("{Del}");
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\n"));
  EXPECT_EQ(w.ed->Lines()->Count(), 2);
}

TEST_F(KeyScript, SelectionInColumnMode) {
  Start("abcdef\r\nab\r\nabcdefgh", 2, 1);
  // Three steps right from x = 2 give a block over columns 2 to 4, and two steps down carry it
  // over three rows. The second row is shorter than the caret's column, yet the block keeps its
  // width.
  Run("{C-S-c}{S-Right}{S-Right}{S-Right}{S-Down}{S-Down}");
  EXPECT_EQ(w.ed->SelectionMode(), smColumn);
  // Short rows are padded to the block's width.
  EXPECT_EQ(w.ed->SelText(), AnsiString("bcd\r\nb  \r\nbcd"));
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoTrimTrailingSpaces});
  // With this option the padding of short rows is left out, so the middle row gives "b" instead of
  // "b" and two spaces.
  EXPECT_EQ(w.ed->SelText(), AnsiString("bcd\r\nb\r\nbcd"));
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoTrimTrailingSpaces});
  Run("{Del}");
  // Columns 2 to 4 go from each row. The short row loses just the "b" it has there.
  EXPECT_EQ(w.ed->Text(), AnsiString("aef\r\na\r\naefgh"));
  // A zero-width column is no selection.
  w.ed->SetBlockBegin(BufferCoord(3, 1));
  // The mode is still column mode, so two corners at x = 3 on different rows enclose nothing. In
  // normal mode the same corners would span text.
  w.ed->SetBlockEnd(BufferCoord(3, 3));
  EXPECT_FALSE(w.ed->SelAvail());
  Run("{C-S-n}");
  EXPECT_EQ(w.ed->SelectionMode(), smNormal);
}

// ---------------------------------------------------------------------------
// Typing

TEST_F(KeyScript, Typing) {
  // In the overwrite row X and Y replace b and c; the second Ins returns to inserting, so z goes
  // in before d. The padded row fills columns 4 to 9 with six spaces and puts x at 10. The
  // Cyrillic row is six single bytes, which leaves the caret at 7.
  std::vector<Case> cases = {
      {"plain", "", 1, 1, "abc", "abc", 4, 1},
      {"in the middle", "ad", 2, 1, "bc", "abcd", 4, 1},
      {"overwrite", "abcd", 2, 1, "{Ins}XY{Ins}z", "aXYzd", 5, 1},
      {"overwrite past the end appends", "ab", 2, 1, "{Ins}xyz{Ins}", "axyz", 5, 1},
      {"beyond the end pads with spaces", "abc", 10, 1, "x", "abc      x", 11, 1},
      {"on an empty line beyond the end", "", 3, 1, "x", "  x", 4, 1},
      {"over a selection", "hello", 1, 1, "{S-Right}{S-Right}J", "Jllo", 2, 1},
      {"cyrillic", "", 1, 1, "\xcf\xf0\xe8\xe2\xe5\xf2", "\xcf\xf0\xe8\xe2\xe5\xf2", 7, 1},
  };
  RunTable(*this, w, cases);
}

TEST_F(KeyScript, TypingBeyondTheEndIsOneUndoStepWithItsPadding) {
  Start("abc", 10, 1);
  // Emptying the list here makes the count below that of the typed character alone.
  w.ed->UndoList()->Clear();
  Run("x");
  ASSERT_EQ(w.ed->UndoList()->ItemCount(), 2);
  TCodeEditUndoItem* top = w.ed->UndoList()->PeekItem();
  EXPECT_EQ(top->Reason(), TCodeUndoReason::crInsert);
  EXPECT_EQ(top->StartPos(), BufferCoord(10, 1));
  EXPECT_EQ(top->EndPos(), BufferCoord(11, 1));
  // The popped record is the insertion of the "x", in spite of the variable's name. Popping it
  // uncovers the padding record beneath, which was made first.
  auto pad = w.ed->UndoList()->PopItem();
  auto first = w.ed->UndoList()->PeekItem();
  EXPECT_EQ(first->Reason(), TCodeUndoReason::crPadSpaces);
  EXPECT_EQ(first->StartPos(), BufferCoord(4, 1));
  EXPECT_EQ(first->EndPos(), BufferCoord(10, 1));
  // The shared change number is what ties the two records into one undo step.
  EXPECT_EQ(first->ChangeNumber(), pad->ChangeNumber());
}

TEST_F(KeyScript, TrimmedBlanksAreNotStored) {
  w.ed->SetOptions(CodeEditDefaultOptions + TCodeEditorOptions{eoTrimTrailingSpaces});
  Start("", 1, 1);
  Run("   ");
  EXPECT_EQ(w.ed->Text(), AnsiString(""));
  // The blanks move the caret though the line stays empty. They enter the text when the "a" is
  // typed after them, while the blank after "b" stays out again.
  EXPECT_EQ(Caret(), BufferCoord(4, 1));
  Run("a b ");
  EXPECT_EQ(w.ed->Text(), AnsiString("   a b"));
}

TEST_F(KeyScript, ControlCharactersAndDeleteAreNotTyped) {
  Start("ab", 3, 1);
  // The command is given straight to the editor, without key events, so the refusal checked is
  // that of ecChar itself.
  w.ed->ProcessCommand(ecChar, '\t', nullptr);
  w.ed->ProcessCommand(ecChar, '\r', nullptr);
  w.ed->ProcessCommand(ecChar, 127, nullptr);
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
}

// ---------------------------------------------------------------------------
// Line breaks and auto-indent

TEST_F(KeyScript, LineBreaksWithAutoIndent) {
  // In the first row the break falls before "def": the blank at x = 8 stays above, and four copied
  // spaces put the caret at 5. Beyond the end nothing is padded before the break. On an empty line
  // the indentation comes from the line above it, and it sets the caret's column without storing
  // any spaces.
  std::vector<Case> cases = {
      {"split keeps the indentation", "    abc def", 9, 1, "{Enter}", "    abc \r\n    def", 5, 2},
      {"at the end copies the indentation", "  if (x)", 9, 1, "{Enter}y", "  if (x)\r\n  y", 4, 2},
      {"beyond the end", "\tab", 10, 1, "{Enter}", "\tab\r\n\t", 2, 2},
      {"at character 1 moves the line down", "abc", 1, 1, "{Enter}", "\r\nabc", 1, 2},
      {"on an empty line under an indented one", "    x\r\n\r\n", 1, 2, "{Enter}", "    x\r\n\r\n", 5, 3},
      {"in an empty buffer", "", 1, 1, "{Enter}", "\r\n", 1, 2},
      {"insert line leaves the caret", "abc", 2, 1, "{C-n}", "a\r\nbc", 2, 1},
      {"over a selection", "abcdef", 2, 1, "{S-Right}{S-Right}{Enter}", "a\r\ndef", 1, 2},
  };
  RunTable(*this, w, cases);
}

TEST_F(KeyScript, LineBreakIndentUsesTabsWithoutTabsToSpaces) {
  w.ed->SetTabWidth(4);
  w.ed->SetOptions(CodeEditDefaultOptions - TCodeEditorOptions{eoTabsToSpaces});
  Start("\t  ab cd", 6, 1);
  Run("{Enter}");
  // Width 6: one tab and two spaces.
  EXPECT_EQ(w.ed->Text(), AnsiString("\t  ab\r\n\t   cd"));
  // The tab and two spaces are three characters, hence x = 4. The third space in the new line is
  // the one that stood before "cd".
  EXPECT_EQ(Caret(), BufferCoord(4, 2));
  w.ed->SetOptions(CodeEditDefaultOptions - TCodeEditorOptions{eoAutoIndent});
  Start("    ab", 5, 1);
  Run("{End}{Enter}");
  EXPECT_EQ(w.ed->Text(), AnsiString("    ab\r\n"));
  // Without auto-indent the new line starts at character 1, though the line above has four spaces.
  EXPECT_EQ(Caret(), BufferCoord(1, 2));
}

// ---------------------------------------------------------------------------
// Deletions

TEST_F(KeyScript, Deletions) {
  // Some rows depend on the default options. Smart backspace goes from x = 7 to 3, below the start
  // of "a". Delete at x = 5 behind "ab" first pads to the caret and then joins, giving "ab  cd".
  // Deleting a word also takes the blanks after it, and deleting the last line keeps the break
  // before it.
  std::vector<Case> cases = {
      {"backspace", "abc", 3, 1, "{Back}", "ac", 2, 1},
      {"backspace joins lines", "ab\r\ncd", 1, 2, "{Back}", "abcd", 3, 1},
      {"backspace at 1,1 does nothing", "ab", 1, 1, "{Back}", "ab", 1, 1},
      {"backspace beyond the end goes to the end", "ab", 7, 1, "{Back}", "ab", 3, 1},
      {"smart backspace to the indentation above", "  a\r\n      b", 7, 2, "{Back}", "  a\r\n  b", 3, 2},
      {"delete", "abc", 2, 1, "{Del}", "ac", 2, 1},
      {"delete at the end joins the next line", "ab\r\ncd", 3, 1, "{Del}", "abcd", 3, 1},
      {"delete beyond the end pads and joins", "ab\r\ncd", 5, 1, "{Del}", "ab  cd", 5, 1},
      {"delete at the very end does nothing", "ab", 3, 1, "{Del}", "ab", 3, 1},
      {"delete word", "foo bar baz", 5, 1, "{C-t}", "foo baz", 5, 1},
      {"delete word at a line end joins the spaces of the next line", "foo\r\n   bar", 4, 1, "{C-t}", "foobar", 4, 1},
      {"delete last word", "foo bar", 8, 1, "{C-Back}", "foo ", 5, 1},
      {"delete to the line end", "foo bar", 3, 1, "{C-S-y}", "fo", 3, 1},
      {"delete line", "one\r\ntwo\r\nthree", 2, 2, "{C-y}", "one\r\nthree", 1, 2},
      {"delete the last line empties it", "one\r\ntwo", 2, 2, "{C-y}", "one\r\n", 1, 2},
      {"selection", "abcdef", 2, 1, "{S-Right}{S-Right}{Back}", "adef", 2, 1},
  };
  RunTable(*this, w, cases);
}

TEST_F(KeyScript, BackspaceInIndentation) {
  w.ed->SetTabWidth(4);
  // The search goes upward for a line with less indentation: from width 6 past nothing to the "
  // a" of width 2, so x = 3. An empty line has width 0. In the last row the text comes out one
  // break shorter, because a break at the end of a loaded text starts no line of its own.
  std::vector<Case> smart = {
      {"to the nearest narrower line above", "x\r\n  a\r\n      b", 7, 3, "{Back}", "x\r\n  a\r\n  b", 3, 3},
      {"an empty line above counts as narrower", "  a\r\n\r\n    b", 5, 3, "{Back}", "  a\r\n\r\nb", 1, 3},
      {"beyond the end of an empty line", "    a\r\n\r\n", 9, 2, "{Back}", "    a\r\n", 5, 2},
  };
  RunTable(*this, w, smart);
  // With a tab width of 4 the stops are at widths 0, 4 and 8. Six spaces shrink to 4 and eight
  // also to 4. A tab before the caret goes as the one character it is.
  std::vector<Case> stops = {
      {"back to the previous tab stop", "      b", 7, 1, "{Back}", "    b", 5, 1},
      {"a whole tab stop", "        b", 9, 1, "{Back}", "    b", 5, 1},
      {"a tab alone", "  \tb", 4, 1, "{Back}", "  b", 3, 1},
      {"beyond the end one column", "ab", 6, 1, "{Back}", "ab", 5, 1},
  };
  RunTable(*this, w, stops, CodeEditDefaultOptions - TCodeEditorOptions{eoSmartTabDelete});
}

TEST_F(KeyScript, BackspaceUndoRecordsAreQuiet) {
  Start("ab\r\ncd", 1, 2);
  w.ed->UndoList()->Clear();
  Run("{Back}");
  TCodeEditUndoItem* top = w.ed->UndoList()->PeekItem();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Reason(), TCodeUndoReason::crQuietDelete);
  EXPECT_EQ(top->StartPos(), BufferCoord(3, 1));
  EXPECT_EQ(top->EndPos(), BufferCoord(1, 2));
  EXPECT_EQ(top->Text(), AnsiString("\r\n"));
  // Backspace at (1, 1) records nothing.
  w.ed->UndoList()->Clear();
  w.ed->SetCaretXY(BufferCoord(1, 1));
  Run("{Back}");
  EXPECT_EQ(w.ed->UndoList()->ItemCount(), 0);
}

// ---------------------------------------------------------------------------
// Tabs and block indent

TEST_F(KeyScript, Tabs) {
  w.ed->SetTabWidth(4);
  // From x = 3 the next stop of width 4 is x = 5, so two spaces go in and the "x" follows.
  // Shift+Tab from 7 goes back to 5. Smart tabs are off for these rows, as they would look at the
  // line above instead.
  std::vector<Case> cases = {
      {"tab to the next stop with spaces", "ab", 3, 1, "{Tab}x", "ab  x", 6, 1},
      {"shift-tab removes spaces back to the stop", "      x", 7, 1, "{S-Tab}", "    x", 5, 1},
      {"shift-tab removes a tab", "\tx", 2, 1, "{S-Tab}", "x", 1, 1},
      {"shift-tab leaves text alone", "abcdef", 5, 1, "{S-Tab}", "abcdef", 5, 1},
  };
  RunTable(*this, w, cases, CodeEditDefaultOptions - TCodeEditorOptions{eoSmartTabs});
  // "foo" and four spaces take seven columns, so "bar" starts at 8. Tab fills up to there and the
  // typed "x" moves the caret on to 9.
  std::vector<Case> smart = {
      {"smart tab to the next word above", "foo    bar\r\n\r\n", 1, 2, "{Tab}x", "foo    bar\r\n       x", 9, 2},
  };
  RunTable(*this, w, smart);
  std::vector<Case> tabs = {
      {"a tab character", "ab", 3, 1, "{Tab}", "ab\t", 4, 1},
  };
  // Both options have to go: smart tabs choose another target, and tabs-to-spaces would store
  // spaces. The tab is one character, so the caret moves from 3 to 4.
  RunTable(*this, w, tabs, CodeEditDefaultOptions - TCodeEditorOptions{eoTabsToSpaces, eoSmartTabs});
}

TEST_F(KeyScript, BlockIndentAndUnindent) {
  w.ed->SetTabWidth(4);
  Start("one\r\ntwo\r\nthree", 2, 1);
  Run("{S-Down}{S-Down}{C-S-i}");
  EXPECT_EQ(w.ed->Text(), AnsiString("    one\r\n    two\r\n    three"));
  // Both corners move with their text by the four inserted spaces, from x = 2 to 6, so the same
  // letters stay selected and unindenting can work on the same block.
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(6, 1));
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(6, 3));
  Run("{C-S-u}");
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\ntwo\r\nthree"));
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(2, 1));
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(2, 3));
  // A tab, two spaces and nothing: the tab and the spaces go, the third
  // line stays; one record holds both prefixes.
  Start("\ta\r\n  b\r\nc", 1, 1);
  Run("{S-Down}{S-Down}{S-End}");
  // Cleared after the selection is made, so that the one record counted below comes from the
  // unindent.
  w.ed->UndoList()->Clear();
  Run("{C-S-u}");
  EXPECT_EQ(w.ed->Text(), AnsiString("a\r\nb\r\nc"));
  ASSERT_EQ(w.ed->UndoList()->ItemCount(), 1);
  EXPECT_EQ(w.ed->UndoList()->PeekItem()->Reason(), TCodeUndoReason::crUnindent);
  // The removed prefixes are kept one per line, joined by breaks. The third line lost nothing, so
  // its entry is the empty rest after the second break.
  EXPECT_EQ(w.ed->UndoList()->PeekItem()->Text(), AnsiString("\t\r\n  \r\n"));
  // A block ending at character 1 leaves that line alone.
  Start("a\r\nb\r\nc", 1, 1);
  Run("{S-Down}{S-Down}{C-S-i}");
  EXPECT_EQ(w.ed->Text(), AnsiString("    a\r\n    b\r\nc"));
}

TEST_F(KeyScript, TabIndentsAMultiLineSelection) {
  w.ed->SetTabWidth(2);
  w.ed->SetOptions(CodeEditDefaultOptions + TCodeEditorOptions{eoTabIndent});
  Start("a\r\nb", 1, 1);
  // Shift+End carries the block into the second line's text, so both lines are indented. The
  // selection outlives the Tab, which is why Shift+Tab can follow at once.
  Run("{S-Down}{S-End}{Tab}");
  EXPECT_EQ(w.ed->Text(), AnsiString("  a\r\n  b"));
  Run("{S-Tab}");
  EXPECT_EQ(w.ed->Text(), AnsiString("a\r\nb"));
}

// ---------------------------------------------------------------------------
// Case commands (bound to keys of their own here)

TEST_F(KeyScript, CaseCommands) {
  TShiftState ca{TShiftStateE::ssCtrl, TShiftStateE::ssAlt};
  w.ed->AddKey(ecUpperCase, 'U', ca);
  w.ed->AddKey(ecLowerCase, 'L', ca);
  w.ed->AddKey(ecToggleCase, 'T', ca);
  w.ed->AddKey(ecTitleCase, 'I', ca);
  w.ed->AddKey(ecUpperCaseBlock, 'B', ca);
  w.ed->AddKey(ecToggleCaseBlock, 'G', ca);
  struct C {
    const char* what;
    const char* text;
    int x;
    const char* script;
    const char* expect;
    int cx;
  };
  // The word commands leave the caret where it was, and a caret just after a word still belongs to
  // it. The block command without a selection changes "b" and steps on to 3. The check after the
  // loop reads the selection of the last row, so that row has to stay last.
  for (C c : std::vector<C>{
           {"upper word with the caret inside", "foo bar", 2, "{C-A-u}", "FOO bar", 2},
           {"upper word with the caret just after it", "foo bar", 8, "{C-A-u}", "foo BAR", 8},
           {"lower", "FOO BAR", 6, "{C-A-l}", "FOO bar", 6},
           {"toggle", "FoO", 1, "{C-A-t}", "fOo", 1},
           {"title", "hELLO", 3, "{C-A-i}", "Hello", 3},
           {"cyrillic", "\xe4\xee\xec", 1, "{C-A-u}", "\xc4\xce\xcc", 1},
           {"block without selection takes one character", "abc", 2, "{C-A-b}", "aBc", 3},
           {"block", "abcd", 1, "{S-Right}{S-Right}{C-A-g}", "ABcd", 3},
       }) {
    SCOPED_TRACE(c.what);
    Start(c.text, c.x, 1);
    Run(c.script);
    EXPECT_EQ(w.ed->Text(), AnsiString(c.expect));
    EXPECT_EQ(Caret(), BufferCoord(c.cx, 1));
  }
  // The block command keeps the selection.
  EXPECT_EQ(w.ed->SelText(), AnsiString("AB"));
  // Past a line's end a block command only moves on to the next line: the
  // text keeps its bytes and there is nothing to undo; past the last line's
  // end nothing happens at all.
  struct Past {
    // Where the caret starts and where it is expected. Positions (6, 1) and (4, 1) are both past
    // "abc" and lead to (1, 2); (7, 2) is past the last line and stays.
    int x, y;
    int cx, cy;
  };
  for (Past p : {Past{6, 1, 1, 2}, Past{4, 1, 1, 2}, Past{7, 2, 7, 2}}) {
    SCOPED_TRACE(p.x * 10 + p.y);
    Start("abc\r\ndef", p.x, p.y);
    // Emptied after the text is set, so that CanUndo answers for the block command alone.
    w.ed->ClearUndo();
    Run("{C-A-b}");
    EXPECT_EQ(w.ed->Text(), AnsiString("abc\r\ndef"));
    EXPECT_EQ(Caret(), BufferCoord(p.cx, p.cy));
    EXPECT_FALSE(w.ed->CanUndo());
  }
}

// ---------------------------------------------------------------------------
// Read-only

TEST_F(KeyScript, ReadOnlyRefusesEveryChangeButMovesAndCopies) {
  Start("abc\r\ndef", 2, 1);
  w.ed->SetReadOnly(true);
  w.ed->SetTabWidth(4);
  TShiftState ca{TShiftStateE::ssCtrl, TShiftStateE::ssAlt};
  w.ed->AddKey(ecUpperCase, 'U', ca);
  Run("x{Enter}{Back}{Del}{Tab}{S-Tab}{C-y}{C-t}{C-n}{C-A-u}{C-z}");
  EXPECT_EQ(w.ed->Text(), AnsiString("abc\r\ndef"));
  EXPECT_EQ(w.ed->UndoList()->ItemCount(), 0);
  Run("{Right}{Down}{S-Right}{C-c}");
  // The refused keys left the caret at (2, 1). Right, Down and Shift+Right then lead over (3, 1)
  // and (3, 2) to (4, 2), which selects the "f".
  EXPECT_EQ(Caret(), BufferCoord(4, 2));
  EXPECT_EQ(w.ed->SelText(), AnsiString("f"));
  // There is a selection now, so these keys would have something to cut or replace if the text
  // were not read-only.
  Run("{C-x}{C-v}{S-Del}");
  EXPECT_EQ(w.ed->Text(), AnsiString("abc\r\ndef"));
}

// ---------------------------------------------------------------------------
// The caret on the screen

TEST_F(KeyScript, TheCaretIsPaintedWhereTheKeysLeaveIt) {
  // A blinking caret could be in its hidden phase when the pixels are read.
  guitest::SetCaretBlinking(false);
  Start("", 1, 1);
  Run("abc{Enter}de{Left}");
  EXPECT_EQ(Caret(), BufferCoord(2, 2));
  auto px = w.Paint();
  COLORREF bg = static_cast<COLORREF>(ColorToRGB(w.ed->Color()));
  // The vertical bar of the insert caret straddles the cell's left edge.
  auto bar = [&](int col, int row) {
    TRect c = w.Cell(col, row);
    // Counts pixels other than the background in a strip two pixels wide, with two rows left off
    // at the top and at the bottom. px is captured by reference, so after the second Paint the
    // same function reads the new picture.
    return px.CountNot(TRect{c.Left - 1, c.Top + 2, c.Left + 1, c.Bottom - 2}, bg);
  };
  // The strip's height: one unbroken pixel column of the caret's bar already reaches this count.
  int h = w.ed->LineHeight() - 4;
  EXPECT_GE(bar(2, 2), h);
  // Where the caret is not, the cell edge shows the glyphs only.
  EXPECT_LT(bar(1, 1), h);
  Run("{Up}{End}");
  px = w.Paint();
  EXPECT_GE(bar(4, 1), h);
}

// ---------------------------------------------------------------------------
// Brackets, word selection, chords and hooks

TEST_F(KeyScript, MatchingBracket) {
  Start("f(a[1], (b))\r\n{\r\n  x\r\n}", 2, 1);
  Run("{C-S-b}");
  // The pairs inside are passed over: the "(" at 9 closes at 11, so the one at 2 belongs to the
  // ")" at 12. A second press goes back the same way.
  EXPECT_EQ(Caret(), BufferCoord(12, 1));
  Run("{C-S-b}");
  EXPECT_EQ(Caret(), BufferCoord(2, 1));
  w.ed->SetCaretXY(BufferCoord(1, 4));
  Run("{C-S-b}");
  EXPECT_EQ(Caret(), BufferCoord(1, 2));
  // No bracket under the caret: the caret stays.
  w.ed->SetCaretXY(BufferCoord(3, 3));
  Run("{C-S-b}");
  EXPECT_EQ(Caret(), BufferCoord(3, 3));
  // An unmatched bracket has no partner.
  EXPECT_EQ(w.ed->GetMatchingBracketAt(BufferCoord(1, 2)).Char, 1);
  w.ed->SetText("(()");
  // The last character closes the inner bracket and nothing is left for the outer one. (0, 0) lies
  // outside the 1-based positions and means that no partner was found.
  EXPECT_EQ(w.ed->GetMatchingBracketAt(BufferCoord(1, 1)), BufferCoord(0, 0));
}

TEST_F(KeyScript, BracketsInCommentsDoNotCount) {
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  Start("( /* ) */ )", 1, 1);
  // The ")" at 6 is inside the comment and is skipped, so the one at 11 matches.
  EXPECT_EQ(w.ed->GetMatchingBracket(), BufferCoord(11, 1));
  // Shows the plain match without a highlighter, and also detaches hl, a local object that ends
  // before the fixture's editor does.
  w.ed->SetHighlighter(nullptr);
  EXPECT_EQ(w.ed->GetMatchingBracket(), BufferCoord(6, 1));
}

TEST_F(KeyScript, TwoKeyChords) {
  TShiftState ctrl{TShiftStateE::ssCtrl};
  // Binds Ctrl+K followed by Ctrl+E to the command that moves to the end of the text, here (3, 2).
  TCodeEditKeyStroke* k = w.ed->Keystrokes()->Add();
  k->SetKey('K');
  k->SetShift(ctrl);
  k->SetKey2('E');
  k->SetShift2(ctrl);
  k->SetCommand(ecEditorBottom);
  Start("ab\r\ncd", 1, 1);
  Run("{C-k}{C-e}");
  EXPECT_EQ(Caret(), BufferCoord(3, 2));
  // Another key between the two chords breaks the chord.
  w.ed->SetCaretXY(BufferCoord(1, 1));
  Run("{C-k}{Right}{C-e}");
  // The caret has moved by the Right key alone; Ctrl+E no longer completes the chord.
  EXPECT_EQ(Caret(), BufferCoord(2, 1));
}

TEST_F(KeyScript, HooksSeeCommandsAndMayCancelThem) {
  struct Recorder {
    std::vector<std::pair<bool, TCodeEditorCommand>> seen;
    bool cancelChars = false;
    void Hook(TObject*, bool After, bool& Handled, TCodeEditorCommand& Cmd, char&, void*, void*) {
      // The hook is called before a command with After false and again once it has run with After
      // true. Setting Handled in the first call cancels the command.
      seen.push_back({After, Cmd});
      if (cancelChars && Cmd == ecChar && !After) Handled = true;
    }
  } rec;
  auto hook = MakeMethod<&Recorder::Hook>(&rec);
  w.ed->RegisterCommandHandler(hook, nullptr);
  w.ed->RegisterCommandHandler(hook, nullptr);  // once only
  std::vector<TCodeEditorCommand> processed;
  w.ed->OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) {
    processed.push_back(c);
  };
  Start("", 1, 1);
  Run("a");
  // Two entries are the before and after calls of one hook. Had the second registration counted,
  // there would be four.
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0], std::make_pair(false, ecChar));
  EXPECT_EQ(rec.seen[1], std::make_pair(true, ecChar));
  rec.cancelChars = true;
  rec.seen.clear();
  Run("b");
  EXPECT_EQ(w.ed->Text(), AnsiString("a"));
  // A cancelled command gets no second call.
  EXPECT_EQ(rec.seen.size(), 1u);
  // The processed event still comes after a cancelled command, with the command replaced by
  // ecNone.
  EXPECT_EQ(processed.back(), ecNone);
  w.ed->UnregisterCommandHandler(hook);
  Run("c");
  // cancelChars is still set, so the "c" arrives because the hook is gone.
  EXPECT_EQ(w.ed->Text(), AnsiString("ac"));
  // The process-command event may change a command.
  w.ed->OnProcessCommand = [](TObject*, TCodeEditorCommand& c, char& ch, void*) {
    // The character comes by reference, so changing it here changes what is typed: "d" becomes
    // "D".
    if (c == ecChar) ch = cp1251::ToUpper(ch);
  };
  Run("d");
  EXPECT_EQ(w.ed->Text(), AnsiString("acD"));
}

}  // namespace
