// The editor and the desktop clipboard: blocks keep their selection mode
// between editors through the private block, foreign text pastes as text,
// Cyrillic survives, and a broken or failing paste leaves no harm behind.

#include <gtest/gtest.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
// The address checker's allocator hooks and sizes (its runtime has them;
// the header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, std::size_t),
                                                         void (*Free)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

#include "EditorGuiSupport.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Clipbrd.h"

namespace {

using guitest::Ctrl;
using guitest::Shift;
using namespace std::string_literals;

// The heap's bytes in use and their highest mark since it was last set,
// counted through the address checker's allocator (the tests always run
// with it).
std::atomic<long long> heapLive{0};
std::atomic<long long> heapPeak{0};
bool CountHeapPeak() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
      [](const volatile void*, std::size_t Size) {
        const long long now = heapLive += static_cast<long long>(Size);
        long long peak = heapPeak.load();
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
        }
      },
      [](const volatile void* P) { heapLive -= static_cast<long long>(__sanitizer_get_allocated_size(P)); }) != 0;
  return installed;
#else
  return false;
#endif
}

// The private block as it stands on the clipboard.
std::string PrivateBlock() { return Clipboard()->GetBuffer(CodeEditClipboardFormat()); }

class ClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    a.ed->SetWantTabs(true);
    b.ed->SetWantTabs(true);
    Clipboard()->Clear();
  }
  void Focus(EditorWindow& w) {
    ::SetFocus(w.ed->Handle());
    guitest::RunUntilIdle();
  }
  void Key(EditorWindow& w, Word vk, unsigned mods = 0) {
    guitest::Key(w.ed->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  // Lines as they are, NUL bytes and all (as a file loads them).
  void SetLines(EditorWindow& w, std::initializer_list<AnsiString> lines) {
    w.ed->Lines()->Clear();
    for (const AnsiString& l : lines) w.ed->Lines()->Add(l);
  }
  EditorWindow a{40, 10};
  EditorWindow b{40, 10};
};

TEST_F(ClipboardTest, AColumnBlockPastesAsAColumnInAnotherEditor) {
  a.ed->SetText("abcdef\r\nab\r\nabcdefgh");
  a.ed->SetCaretXY(BufferCoord(2, 1));
  Focus(a);
  Key(a, 'C', Ctrl | Shift);  // column selection
  for (int i = 0; i < 3; ++i) Key(a, VK_RIGHT, Shift);
  Key(a, VK_DOWN, Shift);
  Key(a, VK_DOWN, Shift);
  Key(a, 'C', Ctrl);
  // The desktop's programs get LF breaks; the private block keeps its bytes.
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("bcd\nb  \nbcd"));
  std::string block = PrivateBlock();
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block[0], 2);
  EXPECT_EQ(block.substr(1), std::string("bcd\r\nb  \r\nbcd") + '\0');

  b.ed->SetText("1234\r\n1234");
  b.ed->SetCaretXY(BufferCoord(3, 1));
  Focus(b);
  Key(b, 'V', Ctrl);
  // Rows go under each other at column 3; below the last line new lines
  // are made with spaces up to the column.
  EXPECT_EQ(b.ed->Text(), AnsiString("12bcd34\r\n12b  34\r\n  bcd"));
  EXPECT_EQ(b.ed->CaretXY(), BufferCoord(6, 3));
  // The receiving editor's own mode is untouched.
  EXPECT_EQ(b.ed->SelectionMode(), smNormal);
}

TEST_F(ClipboardTest, AColumnStartedDownwardsKeepsItsAnchor) {
  // Down first: the block has no width yet, and the next step widens it.
  a.ed->SetText("abcdef\r\nabcdef\r\nabcdef");
  a.ed->SetCaretXY(BufferCoord(2, 1));
  Focus(a);
  Key(a, 'C', Ctrl | Shift);
  Key(a, VK_DOWN, Shift);
  Key(a, VK_DOWN, Shift);
  EXPECT_FALSE(a.ed->SelAvail());
  Key(a, VK_RIGHT, Shift);
  EXPECT_EQ(a.ed->BlockBegin(), BufferCoord(2, 1));
  EXPECT_EQ(a.ed->BlockEnd(), BufferCoord(3, 3));
  Key(a, 'C', Ctrl);
  EXPECT_EQ(PrivateBlock().substr(1), std::string("b\r\nb\r\nb") + '\0');
  // A plain move still drops the anchor.
  Key(a, VK_LEFT);
  Key(a, VK_UP, Shift);
  Key(a, VK_RIGHT, Shift);
  EXPECT_EQ(a.ed->SelText(), AnsiString("b\r\nb"));
}

TEST_F(ClipboardTest, ALineBlockPastesAsWholeLines) {
  a.ed->SetText("one\r\ntwo\r\nthree");
  a.ed->SetCaretXY(BufferCoord(2, 1));
  a.ed->SetSelectionMode(smLine);
  a.ed->SetBlockBegin(BufferCoord(2, 1));
  a.ed->SetBlockEnd(BufferCoord(2, 2));
  a.ed->CopyToClipboard();
  EXPECT_EQ(PrivateBlock()[0], 1);
  b.ed->SetText("x\r\ny");
  b.ed->SetCaretXY(BufferCoord(1, 2));
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), AnsiString("x\r\none\r\ntwo\r\ny"));
  EXPECT_EQ(b.ed->CaretXY(), BufferCoord(1, 4));
}

TEST_F(ClipboardTest, ForeignTextPastesInTheActiveMode) {
  Clipboard()->SetAsText("x\ny");  // another program's text: CF_TEXT only
  EXPECT_TRUE(PrivateBlock().empty());
  b.ed->SetText("abcd");
  b.ed->SetCaretXY(BufferCoord(3, 1));
  Focus(b);
  EXPECT_TRUE(b.ed->CanPaste());
  Key(b, 'V', Ctrl);
  EXPECT_EQ(b.ed->Text(), AnsiString("abx\r\nycd"));
  EXPECT_EQ(b.ed->CaretXY(), BufferCoord(2, 2));
  // In column mode the same text goes in as a column.
  b.ed->SetText("abcd\r\nabcd");
  b.ed->SetSelectionMode(smColumn);
  b.ed->SetCaretXY(BufferCoord(2, 1));
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), AnsiString("axbcd\r\naybcd"));
}

TEST_F(ClipboardTest, CyrillicSurvivesTheRoundTrip) {
  const AnsiString text = "Привет, мир\r\nЁлка ёж"_a;
  a.ed->SetText(text);
  a.ed->SelectAll();
  a.ed->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "Привет, мир\nЁлка ёж"_a);
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), text);
}

TEST_F(ClipboardTest, NulBytesSurviveCutAndPasteWithinTheProgram) {
  // Every byte comes back, in every selection mode; the desktop's plain
  // text stops at the first NUL.
  const AnsiString text = "<?php\0\0x = 1;\r\n\0a\0b\r\nend\0"s;
  for (TCodeSelectionMode mode : {smNormal, smLine}) {
    SCOPED_TRACE(static_cast<int>(mode));
    SetLines(a, {"<?php\0\0x = 1;"s, "\0a\0b"s, "end\0"s});
    ASSERT_EQ(a.ed->Text(), text);
    a.ed->SetSelectionMode(mode);
    Focus(a);
    Key(a, 'A', Ctrl);
    Key(a, 'X', Ctrl);
    EXPECT_EQ(a.ed->Text(), AnsiString());
    EXPECT_EQ(Clipboard()->AsText(), AnsiString("<?php"));
    EXPECT_EQ(PrivateBlock().size(), text.size() + 2);
    Key(a, 'V', Ctrl);
    EXPECT_EQ(a.ed->Text(), text);
  }
  // A column block with NULs keeps them too.
  SetLines(a, {"a\0b"s, "c\0d"s});
  a.ed->SetSelectionMode(smColumn);
  a.ed->SetBlockBegin(BufferCoord(2, 1));
  a.ed->SetBlockEnd(BufferCoord(4, 2));
  a.ed->CopyToClipboard();
  b.ed->SetText("12\r\n34");
  b.ed->SetCaretXY(BufferCoord(2, 1));
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), "1\0b2\r\n3\0d4"s);
}

TEST_F(ClipboardTest, TheDesktopGetsLfBreaksAndEveryBreakStylePastes) {
  // An LF file copied: no CR reaches the desktop.
  a.ed->Lines()->SetLineBreakFormat(TCodeLineBreakFormat::lbLF);
  a.ed->SetText("one\ntwo\nthree");
  a.ed->SelectAll();
  a.ed->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("one\ntwo\nthree"));
  EXPECT_EQ(PrivateBlock().substr(1), std::string("one\r\ntwo\r\nthree") + '\0');
  // Another program's text with any break style goes in as lines.
  for (const char* foreign : {"x\ny\nz", "x\r\ny\r\nz", "x\ry\rz"}) {
    SCOPED_TRACE(foreign);
    Clipboard()->SetAsText(foreign);
    b.ed->SetText("ab");
    b.ed->SetCaretXY(BufferCoord(2, 1));
    b.ed->PasteFromClipboard();
    EXPECT_EQ(b.ed->Text(), AnsiString("ax\r\ny\r\nzb"));
  }
}

TEST_F(ClipboardTest, CutIsOneUndoStepAndReadOnlyRefusesCutPasteAndClear) {
  a.ed->SetText("hello world");
  a.ed->SetBlockBegin(BufferCoord(1, 1));
  a.ed->SetBlockEnd(BufferCoord(7, 1));
  a.ed->UndoList()->Clear();
  a.ed->CutToClipboard();
  EXPECT_EQ(a.ed->Text(), AnsiString("world"));
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("hello "));
  ASSERT_EQ(a.ed->UndoList()->ItemCount(), 1);
  EXPECT_EQ(a.ed->UndoList()->PeekItem()->Reason(), TCodeUndoReason::crDelete);
  EXPECT_EQ(a.ed->UndoList()->BlockDepth(), 0);

  b.ed->SetText("read only");
  b.ed->SelectAll();
  b.ed->SetReadOnly(true);
  EXPECT_FALSE(b.ed->CanPaste());
  SendMessage(b.ed->Handle(), WM_CUT);
  SendMessage(b.ed->Handle(), WM_PASTE);
  SendMessage(b.ed->Handle(), WM_CLEAR);
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), AnsiString("read only"));
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("hello "));
  // Copying works on a read-only editor.
  EXPECT_EQ(SendMessage(b.ed->Handle(), WM_COPY), 1);
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("read only"));
}

TEST_F(ClipboardTest, PasteIsBracketedInTheUndoList) {
  Clipboard()->SetAsText("xy");
  b.ed->SetText("abc");
  b.ed->SetBlockBegin(BufferCoord(2, 1));
  b.ed->SetBlockEnd(BufferCoord(3, 1));
  b.ed->UndoList()->Clear();
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), AnsiString("axyc"));
  std::vector<TCodeUndoReason> reasons;
  while (auto item = b.ed->UndoList()->PopItem()) reasons.insert(reasons.begin(), item->Reason());
  using R = TCodeUndoReason;
  EXPECT_EQ(reasons, (std::vector<R>{R::crPasteBegin, R::crDelete, R::crPaste, R::crPasteEnd}));
}

TEST_F(ClipboardTest, NothingToPasteDoesNothing) {
  b.ed->SetText("abc");
  EXPECT_FALSE(b.ed->CanPaste());
  b.ed->UndoList()->Clear();
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), AnsiString("abc"));
  EXPECT_EQ(b.ed->UndoList()->ItemCount(), 0);
}

TEST_F(ClipboardTest, APrivateBlockIsNotTrusted) {
  // A mode byte beyond the known modes pastes as normal text, and the text
  // is read only within the block even when it has no closing NUL.
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetBuffer(CodeEditClipboardFormat(), std::string("\x07" "ab\r\ncd", 7));
  Clipboard()->Close();
  b.ed->SetText("1234\r\n1234");
  b.ed->SetCaretXY(BufferCoord(3, 1));
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), AnsiString("12ab\r\ncd34\r\n1234"));
  // The block's size bounds the text; a NUL inside it is text.
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetBuffer(CodeEditClipboardFormat(), std::string("\x02" "xy\0zz", 6));
  Clipboard()->Close();
  b.ed->SetText("1234");
  b.ed->SetCaretXY(BufferCoord(1, 1));
  b.ed->PasteFromClipboard();
  EXPECT_EQ(b.ed->Text(), "xy\0zz1234"s);
  b.ed->SetText("xy1234");
  // A block too short for its mode byte pastes nothing and closes all.
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetBuffer(CodeEditClipboardFormat(), std::string());
  Clipboard()->Close();
  b.ed->UndoList()->Clear();
  try {
    b.ed->PasteFromClipboard();
  } catch (const ECodeEditError& e) {
    EXPECT_EQ(AnsiString(e.what()), AnsiString("Clipboard paste operation failed."));
  }
  EXPECT_EQ(b.ed->Text(), AnsiString("xy1234"));
  EXPECT_EQ(b.ed->UndoList()->BlockDepth(), 0);
  // The clipboard was closed: it opens again.
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

TEST_F(ClipboardTest, AFailingPasteClosesTheClipboardAndTheUndoBlock) {
  // A hook that fails in the middle of the paste's insertion.
  Clipboard()->SetAsText("boom");
  b.ed->SetText("abc");
  b.ed->OnStatusChange = [](TObject*, TCodeStatusChanges) { throw Exception("status handler failed"); };
  b.ed->UndoList()->Clear();
  EXPECT_THROW(b.ed->PasteFromClipboard(), Exception);
  b.ed->OnStatusChange = nullptr;
  EXPECT_EQ(b.ed->UndoList()->BlockDepth(), 0);
  // The bracket is whole: its end follows its begin.
  ASSERT_GT(b.ed->UndoList()->ItemCount(), 0);
  EXPECT_EQ(b.ed->UndoList()->PeekItem()->Reason(), TCodeUndoReason::crPasteEnd);
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

TEST_F(ClipboardTest, CopyingAColumnKeepsTrailingSpacesWithTrimming) {
  a.ed->SetOptions(a.ed->Options() + TCodeEditorOptions{eoTrimTrailingSpaces});
  a.ed->SetText("abcd\r\na");
  a.ed->SetSelectionMode(smColumn);
  a.ed->SetBlockBegin(BufferCoord(2, 1));
  a.ed->SetBlockEnd(BufferCoord(4, 2));
  a.ed->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("bc\n  "));
  EXPECT_TRUE(a.ed->Options().Contains(eoTrimTrailingSpaces));
}

TEST_F(ClipboardTest, AColumnBlockOverTabsCopiesCutsAndShowsTheSameCharacters) {
  // A tab belongs to the block when it starts inside it: it is shown
  // selected whole, copied and cut with the block; a tab begun left of the
  // block stays. Undo gives back every byte.
  struct {
    const char* text;
    int tabWidth;
    TBufferCoord begin, end;
    const char* copied;
    const char* left;  // the text after the cut
    // The cells (1..12) of each line shown selected before the cut.
    std::vector<const char*> shown;
  } cases[] = {
      {"abcdef\r\n\t\txyz\r\nghijkl", 8, BufferCoord(1, 1), BufferCoord(4, 3), "abc\r\n\t\r\nghi", "def\r\n\txyz\r\njkl",
       {"xxx.........", "xxxxxxxx....", "xxx........."}},
      {"abcdefghij\r\nab\tcdefg\r\nabcdefghij", 4, BufferCoord(4, 1), BufferCoord(7, 3), "def\r\ncd\r\ndef",
       "abcghij\r\nab\tefg\r\nabcghij", {"...xxx......", "....xx......", "...xxx......"}},
      // Drawn from the bottom right; a line ending inside the block is padded
      // with blanks in the copy.
      {"abcdef\r\n\tx\r\nabcdef", 4, BufferCoord(7, 3), BufferCoord(3, 1), "cdef\r\nx \r\ncdef", "ab\r\n\t\r\nab",
       {"..xxxx......", "....xx......", "..xxxx......"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    a.ed->SetTabWidth(c.tabWidth);
    a.ed->SetText(c.text);
    a.ed->UndoList()->Clear();
    a.ed->SetSelectionMode(smColumn);
    a.ed->SetCaretAndSelection(c.end, c.begin, c.end);
    Focus(a);
    const guitest::Pixels px = a.Paint();
    for (int line = 1; line <= static_cast<int>(c.shown.size()); ++line) {
      std::string cells;
      for (int col = 1; col <= 12; ++col) {
        const TRect r = a.Cell(col, line);
        const int all = (r.Right - r.Left) * (r.Bottom - r.Top);
        cells += px.Count(r, static_cast<COLORREF>(ColorToRGB(a.ed->SelectedColor()->Background()))) * 2 > all
                     ? 'x'
                     : '.';
      }
      EXPECT_EQ(cells, c.shown[static_cast<std::size_t>(line - 1)]) << "line " << line;
    }
    Key(a, 'C', Ctrl);
    const std::string copied = PrivateBlock();
    EXPECT_EQ(copied, "\x02"s + c.copied + '\0');
    Key(a, 'X', Ctrl);
    EXPECT_EQ(PrivateBlock(), copied);
    EXPECT_EQ(a.ed->Text(), AnsiString(c.left));
    Key(a, 'Z', Ctrl);
    EXPECT_EQ(a.ed->Text(), AnsiString(c.text));
  }
}

// A copy of a large selection holds the text about three times on its way
// to the desktop (the selection's text, the private block and the desktop's
// own copy), not once for every conversion it passes.
TEST_F(ClipboardTest, CopyingALargeSelectionHoldsItAboutThreeTimes) {
  if (!CountHeapPeak()) GTEST_SKIP() << "the heap is counted through the address checker";
  const long long size = 8 << 20;
  AnsiString line;
  while (static_cast<long long>(line.size()) < size / 2) line += "var total=\xE0+1;\t";
  a.ed->SetText(line + "\r\n" + line);
  Focus(a);
  Key(a, 'A', Ctrl);
  const long long text = static_cast<long long>(a.ed->SelText().size());
  heapPeak = heapLive.load();
  const long long before = heapLive.load();
  Key(a, 'C', Ctrl);
  // A Cyrillic letter takes two bytes in the desktop's UTF-8.
  EXPECT_LT(heapPeak.load() - before, 3 * text + text / 5);
  EXPECT_EQ(Clipboard()->AsText(), line + "\n" + line);
}

}  // namespace
