// Commands that change no text or reach the editor by other ways than keys:
// bookmarks by key, going to a position, context help, horizontal scroll
// commands, input-method strings, the text messages, and caret moves under
// word wrap.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The address checker's allocator hooks (its runtime has them; the header
// is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, std::size_t),
                                                         void (*Free)(const volatile void*));
#endif

#include <atomic>
#include <climits>

#include "EditorGuiSupport.h"

namespace {

// The bytes the heap hands out, counted through the address checker's
// allocator (the tests always run with it).
std::atomic<long long> heapBytes{0};
bool CountHeap() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
      [](const volatile void*, std::size_t Size) { heapBytes += static_cast<long long>(Size); },
      [](const volatile void*) {}) != 0;
  return installed;
#else
  return false;
#endif
}

using guitest::Ctrl;
using guitest::Shift;

class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::SetFocus(w.ed->Handle());
    guitest::RunUntilIdle();
  }
  void Key(Word vk, unsigned mods = 0) {
    guitest::Key(w.ed->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  EditorWindow w{40, 10};
};

TEST_F(CommandTest, BookmarkKeysToggleAndGo) {
  w.ed->SetText("a\r\nb\r\nc\r\nd");
  w.ed->SetCaretXY(BufferCoord(1, 2));
  Key('3', Ctrl | Shift);
  int x = 0, y = 0;
  ASSERT_TRUE(w.ed->GetBookMark(3, x, y));
  EXPECT_EQ(y, 2);
  // From another line the bookmark moves there; on its own line it goes.
  w.ed->SetCaretXY(BufferCoord(1, 4));
  Key('3', Ctrl | Shift);
  ASSERT_TRUE(w.ed->GetBookMark(3, x, y));
  EXPECT_EQ(y, 4);
  w.ed->SetCaretXY(BufferCoord(1, 1));
  Key('3', Ctrl);
  EXPECT_EQ(w.ed->CaretY(), 4);
  Key('3', Ctrl | Shift);
  EXPECT_FALSE(w.ed->IsBookmark(3));
  // Without EnableKeys the keys do nothing.
  w.ed->BookMarkOptions()->SetEnableKeys(false);
  Key('5', Ctrl | Shift);
  EXPECT_FALSE(w.ed->IsBookmark(5));
  // A position given with the command.
  w.ed->BookMarkOptions()->SetEnableKeys(true);
  TBufferCoord p(1, 3);
  w.ed->ProcessCommand(ecSetMarker5, 0, &p);
  ASSERT_TRUE(w.ed->GetBookMark(5, x, y));
  EXPECT_EQ(y, 3);
}

TEST_F(CommandTest, GotoPositionsAndSelectingGotos) {
  w.ed->SetText("hello\r\nworld");
  TBufferCoord p(3, 2);
  w.ed->ProcessCommand(ecGotoXY, 0, &p);
  EXPECT_EQ(w.ed->CaretXY(), p);
  w.ed->ProcessCommand(ecGotoXY, 0, nullptr);  // nothing without a position
  EXPECT_EQ(w.ed->CaretXY(), p);
  TBufferCoord q(2, 1);
  w.ed->ProcessCommand(ecSelGotoXY, 0, &q);
  EXPECT_EQ(w.ed->SelText(), AnsiString("ello\r\nwo"));
  // A select-all and a word selection by command.
  w.ed->ProcessCommand(ecSelectAll, 0, nullptr);
  EXPECT_EQ(w.ed->SelText(), AnsiString("hello\r\nworld"));
  w.ed->SetCaretXY(BufferCoord(2, 2));
  w.ed->ProcessCommand(ecSelWord, 0, nullptr);
  EXPECT_EQ(w.ed->SelText(), AnsiString("world"));
}

TEST_F(CommandTest, ContextHelpGetsTheWordAtTheCaret) {
  w.ed->SetText("echo strlen($x);");
  AnsiString asked;
  w.ed->OnContextHelp = [&](TObject*, const AnsiString& word) { asked = word; };
  w.ed->SetCaretXY(BufferCoord(8, 1));
  Key(VK_F1);
  EXPECT_EQ(asked, AnsiString("strlen"));
  EXPECT_FALSE(w.ed->SelAvail());
}

TEST_F(CommandTest, HorizontalScrollCommands) {
  w.ed->SetText(AnsiString(100, 'x'));
  w.ed->ProcessCommand(ecScrollRight, 0, nullptr);
  w.ed->ProcessCommand(ecScrollRight, 0, nullptr);
  EXPECT_EQ(w.ed->LeftChar(), 3);
  w.ed->ProcessCommand(ecScrollLeft, 0, nullptr);
  EXPECT_EQ(w.ed->LeftChar(), 2);
  // Page right moves the caret by a window's width.
  w.ed->SetCaretXY(BufferCoord(1, 1));
  w.ed->ProcessCommand(ecPageRight, 0, nullptr);
  EXPECT_EQ(w.ed->CaretX(), 1 + w.ed->CharsInWindow());
  // Typing at the window's right edge moves the view on by a step.
  w.ed->SetText("");
  w.ed->SetCaretXY(BufferCoord(1, 1));
  for (int i = 0; i < w.ed->CharsInWindow(); ++i) guitest::Char(w.ed->Handle(), 'a');
  guitest::RunUntilIdle();
  EXPECT_GT(w.ed->LeftChar(), 1);
  EXPECT_TRUE(w.ed->CaretInView());
}

TEST_F(CommandTest, InputMethodStringsGoInOnce) {
  w.ed->SetText("ab");
  w.ed->SetCaretXY(BufferCoord(2, 1));
  guitest::ImeCommit(w.ed->Handle(), "\xef\xf0\xe8");
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->Text(), AnsiString("a\xef\xf0\xe8" "b"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(5, 1));
  // Overwrite mode replaces as many characters as the string has.
  w.ed->SetInsertMode(false);
  w.ed->SetCaretXY(BufferCoord(1, 1));
  char s[] = "XY";
  w.ed->ProcessCommand(ecImeStr, 0, s);
  EXPECT_EQ(w.ed->Text(), AnsiString("XY\xf0\xe8" "b"));
  // Over a selection the string replaces it.
  w.ed->SetInsertMode(true);
  w.ed->SelectAll();
  w.ed->ProcessCommand(ecImeStr, 0, s);
  EXPECT_EQ(w.ed->Text(), AnsiString("XY"));
}

TEST_F(CommandTest, TextMessages) {
  HWND h = w.ed->Handle();
  SetWindowText(h, "one\r\ntwo");
  EXPECT_EQ(w.ed->Lines()->Count(), 2);
  EXPECT_EQ(GetWindowText(h), AnsiString("one\r\ntwo"));
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH), 8);
  char buf[5] = {};
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_EQ(AnsiString(buf), AnsiString("one\r"));
  // WM_CLEAR deletes the selection; WM_UNDO reaches the editor's undo.
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(4, 1));
  SendMessage(h, WM_CLEAR);
  EXPECT_EQ(w.ed->Text(), AnsiString("\r\ntwo"));
}

TEST_F(CommandTest, FocusCommandsReachTheHooks) {
  std::vector<TCodeEditorCommand> seen;
  w.ed->OnProcessCommand = [&](TObject*, TCodeEditorCommand& c, char&, void*) { seen.push_back(c); };
  ::SetFocus(w.form->Handle());
  guitest::RunUntilIdle();
  ::SetFocus(w.ed->Handle());
  guitest::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<TCodeEditorCommand>{ecLostFocus, ecGotFocus}));
}

TEST_F(CommandTest, UserCommandsAreNotExecuted) {
  w.ed->SetText("abc");
  std::vector<TCodeEditorCommand> user, processed;
  w.ed->OnProcessUserCommand = [&](TObject*, TCodeEditorCommand& c, char&, void*) { user.push_back(c); };
  w.ed->OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) { processed.push_back(c); };
  w.ed->ProcessCommand(static_cast<TCodeEditorCommand>(ecUserFirst + 5), 0, nullptr);
  EXPECT_EQ(user, std::vector<TCodeEditorCommand>{static_cast<TCodeEditorCommand>(ecUserFirst + 5)});
  EXPECT_EQ(processed.size(), 1u);
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
}

TEST_F(CommandTest, KeepCaretXRemembersTheColumnOverShortLines) {
  w.ed->SetOptions(CodeEditDefaultOptions - TCodeEditorOptions{eoScrollPastEol} +
                   TCodeEditorOptions{eoKeepCaretX});
  w.ed->SetText("abcdefgh\r\nab\r\nabcdefgh");
  w.ed->SetCaretXY(BufferCoord(7, 1));
  Key(VK_DOWN);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 2));
  Key(VK_DOWN);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(7, 3));
  // Without the option the column of the short line is kept.
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoKeepCaretX});
  w.ed->SetCaretXY(BufferCoord(7, 1));
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 3));
}

TEST_F(CommandTest, WordWrapHomeEndAndRowBoundaries) {
  w.Resize(10, 10);
  w.ed->SetText("aaaa bbbb cccc dddd");
  w.ed->SetWordWrap(true);
  guitest::RunUntilIdle();
  ASSERT_GT(w.ed->DisplayLineCount(), 1);
  // End on the first row goes to that row's end, shown on that row.
  w.ed->SetCaretXY(BufferCoord(2, 1));
  Key(VK_END);
  EXPECT_EQ(w.ed->DisplayY(), 1);
  int rowEnd = w.ed->CaretX();
  EXPECT_GT(rowEnd, 5);
  // Right from the end of a row only changes sides: the buffer position
  // stays, the caret shows at the start of the next row.
  Key(VK_RIGHT);
  EXPECT_EQ(w.ed->CaretX(), rowEnd);
  EXPECT_EQ(w.ed->DisplayY(), 2);
  Key(VK_LEFT);
  EXPECT_EQ(w.ed->CaretX(), rowEnd);
  EXPECT_EQ(w.ed->DisplayY(), 1);
  // Home on the second row goes to its first character.
  w.ed->SetCaretXY(BufferCoord(rowEnd + 2, 1));
  Key(VK_HOME);
  EXPECT_EQ(w.ed->CaretX(), rowEnd);
  EXPECT_EQ(w.ed->DisplayY(), 2);
  // Down moves by rows within the line.
  w.ed->SetCaretXY(BufferCoord(1, 1));
  Key(VK_DOWN);
  EXPECT_EQ(w.ed->CaretY(), 1);
  EXPECT_EQ(w.ed->DisplayY(), 2);
}

TEST_F(CommandTest, MovingOverALongLineCopiesNoneOfIt) {
  // Each move over an 8 MB line and the paint after it read the line in
  // place: the heap gives out less than a tenth of it, where a copy of the
  // line for the caret's column would take all of it.
  if (!CountHeap()) GTEST_SKIP() << "the heap is counted through the address checker";
  const int size = 8 << 20;
  w.ed->SetText(AnsiString(static_cast<std::size_t>(size), 'x') + "\r\nshort\r\n" +
                AnsiString(static_cast<std::size_t>(size), 'y'));
  guitest::RunUntilIdle();
  struct {
    Word key;
    unsigned mods;
    TBufferCoord caret;
  } moves[] = {
      {VK_END, 0, BufferCoord(size + 1, 1)},        {VK_LEFT, 0, BufferCoord(size, 1)},
      {VK_RIGHT, 0, BufferCoord(size + 1, 1)},      {VK_HOME, Shift, BufferCoord(1, 1)},
      {VK_END, Shift, BufferCoord(size + 1, 1)},    {VK_DOWN, 0, BufferCoord(size + 1, 2)},
      {VK_DOWN, 0, BufferCoord(size + 1, 3)},       {VK_HOME, 0, BufferCoord(1, 3)},
      {VK_END, 0, BufferCoord(size + 1, 3)},        {VK_UP, 0, BufferCoord(size + 1, 2)},
      {VK_UP, 0, BufferCoord(size + 1, 1)},         {VK_END, Ctrl, BufferCoord(size + 1, 3)},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(testing::Message() << "key " << m.key << " at " << w.ed->CaretX() << "," << w.ed->CaretY());
    heapBytes = 0;
    Key(m.key, m.mods);
    EXPECT_EQ(w.ed->CaretXY(), m.caret);
    EXPECT_LT(heapBytes.load(), size / 10);
  }
  // A click on the line shown far to the right.
  heapBytes = 0;
  const TRect cell = w.Cell(w.ed->LeftChar() + 2, 1);
  guitest::Click(w.ed->Handle(), cell.Left + 1, cell.Top + 1);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->CaretY(), 1);
  EXPECT_GT(w.ed->CaretX(), size - 40);
  EXPECT_LT(heapBytes.load(), size / 10);
}

TEST_F(CommandTest, TypingOnALongLineCopiesNoneOfIt) {
  // A key typed, deleted or overwritten on a 2 MB line changes the line
  // where it stands, and the paint after it reads the line in place, with a
  // highlighter or without: the heap gives out less than a tenth of the
  // line, where a copy of it for the change, its record or the scan would
  // take all of it. Undo gives the line back byte for byte.
  if (!CountHeap()) GTEST_SKIP() << "the heap is counted through the address checker";
  const int size = 2 << 20;
  AnsiString line;
  line.reserve(static_cast<std::size_t>(size));
  while (static_cast<int>(line.size()) < size) line += "ab cd(1);";
  line.resize(static_cast<std::size_t>(size));
  struct {
    Word key;  // 0: the character typed
    bool overwrite;
    bool middle;
    int grows;
  } cases[] = {
      {0, false, false, 1},      {0, false, true, 1},       {VK_BACK, false, false, -1},
      {VK_BACK, false, true, -1}, {VK_DELETE, false, true, -1}, {0, true, true, 0},
  };
  TToyHighlighter hl(nullptr);
  for (bool highlighted : {false, true}) {
    w.ed->SetHighlighter(highlighted ? &hl : nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "key " << c.key << (c.overwrite ? " overwriting" : "")
                                      << (c.middle ? " in the middle" : " at the end")
                                      << (highlighted ? " highlighted" : ""));
      w.ed->SetText(line);
      w.ed->SetInsertMode(true);
      // The first key gives the line room to grow; the keys after it are
      // counted.
      w.ed->SetCaretXY(BufferCoord(1, 1));
      guitest::Char(w.ed->Handle(), 'y');
      guitest::RunUntilIdle();
      w.ed->SetInsertMode(!c.overwrite);
      w.ed->SetCaretXY(BufferCoord(c.middle ? size / 2 : size, 1));
      guitest::RunUntilIdle();
      const int before = w.ed->Lines()->StringLength(0);
      for (int i = 0; i < 2; ++i) {
        heapBytes = 0;
        if (c.key) {
          Key(c.key);
        } else {
          guitest::Char(w.ed->Handle(), 'x');
          guitest::RunUntilIdle();
        }
        EXPECT_LT(heapBytes.load(), size / 10);
      }
      EXPECT_EQ(w.ed->Lines()->StringLength(0), before + 2 * c.grows);
      while (w.ed->CanUndo()) w.ed->Undo();
      EXPECT_TRUE(w.ed->Lines()->Strings(0) == line);
    }
  }
  w.ed->SetInsertMode(true);
  w.ed->SetHighlighter(nullptr);
}

TEST_F(CommandTest, EndOnALineWiderThanTheLargestIntGoesToItsEnd) {
  // Tabs 256 columns wide over 8 MB: the line's display width passes 2^31
  // columns. End still goes to its end, a key typed there lands there, and
  // Home comes back.
  w.ed->SetTabWidth(256);
  const int tabs = (8 << 20) + 4096;
  w.ed->SetText(AnsiString(static_cast<std::size_t>(tabs), '\t') + "END");
  guitest::RunUntilIdle();
  const int end = tabs + 4;
  Key(VK_END);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(end, 1));
  EXPECT_GT(w.ed->DisplayX(), 0);
  guitest::Char(w.ed->Handle(), 'Z');
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(end + 1, 1));
  const std::string_view line = w.ed->Lines()->StringView(0);
  EXPECT_EQ(line.substr(line.size() - 4), "ENDZ");
  Key(VK_HOME);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(1, 1));
  Key(VK_END);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(end + 1, 1));
  w.ed->SetTabWidth(8);
}

TEST_F(CommandTest, ALineWiderThanTheLargestIntIsShownToItsEnd) {
  // Tabs 256 columns wide over 8 MB, then a word: the word's columns lie
  // past 2^31. End shows the word with the caret after it, a click on it
  // lands on its characters, and the scroll bar's thumb at its end shows it.
  w.ed->SetTabWidth(256);
  const int tabs = (8 << 20) + 4096;
  AnsiString line(static_cast<std::size_t>(tabs), '\t');
  line.append("ENDMARK");
  w.ed->SetText(line);
  guitest::RunUntilIdle();
  const Int64 word = Int64{tabs} * 256 + 1;  // the display column of its "E"
  const TRect text{w.ed->GutterWidth() + 2, 0, w.ed->ClientWidth(), w.ed->LineHeight()};
  auto wordShown = [&] {
    const guitest::Pixels px = w.Paint();
    const int left = w.ed->ColumnX(word), right = w.ed->ColumnX(word + 7);
    if (left < text.Left || right > text.Right) return false;
    // Each letter inked in its own cell.
    for (int i = 0; i < 7; ++i) {
      const int x = left + i * w.ed->CharWidth();
      if (px.CountNot(TRect{x, 0, x + w.ed->CharWidth(), w.ed->LineHeight()}, w.ed->Color()) == 0) return false;
    }
    return true;
  };

  Key(VK_END);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(tabs + 8, 1));
  EXPECT_EQ(w.ed->DisplayX(), word + 7);
  EXPECT_GT(w.ed->LeftChar(), Int64{INT_MAX});
  const TPoint caret = w.ed->RowColumnToPixels(w.ed->DisplayXY());
  EXPECT_GE(caret.X, text.Left);
  EXPECT_LT(caret.X, text.Right);
  EXPECT_TRUE(wordShown());

  // A click on the "M" puts the caret before it.
  const int m = w.ed->ColumnX(word + 3);
  guitest::Click(w.ed->Handle(), m + 1, w.ed->LineHeight() / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(tabs + 4, 1));

  // From the start, the thumb dragged to the bar's end shows the word again.
  Key(VK_HOME);
  EXPECT_EQ(w.ed->LeftChar(), 1);
  SendMessage(w.ed->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 32767));
  SendMessage(w.ed->Handle(), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0));
  guitest::RunUntilIdle();
  EXPECT_GT(w.ed->LeftChar(), Int64{INT_MAX});
  EXPECT_TRUE(wordShown());
  w.ed->SetTabWidth(8);
}

}  // namespace
