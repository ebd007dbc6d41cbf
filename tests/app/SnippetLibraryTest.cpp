// Snippet libraries: the tree read from the lines, a snippet's text with
// its caret mark, and the bytes of the file after adding, editing and
// deleting.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/SnippetLibrary.h"
#include "app/SymbolsDlg.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/core/FileTestSupport.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Each library test writes a file of exact bytes into its own temporary folder and loads it with
// TSnippetLibrary. Nodes found through Tree carry a Line, which SnippetText and Delete take to
// reach the snippet. Changes reach the disk with Save, after which the file is compared byte for
// byte. The dialog tests at the end queue their key presses first and then enter ShowModal, where
// the keys are played.
std::string LibraryBytes(const AnsiString& name) {
  std::ifstream in(ToNativePath(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on hand for the
// Load that follows.
void WriteLibrary(const AnsiString& name, const std::string& bytes) {
  std::ofstream out(ToNativePath(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(SnippetLibrary, AGroupWithBoldInsertsWithTheCaretBetweenTheTags) {
  TempFolder tmp;
  WriteLibrary(tmp / "a.lbr", "HTML=\r\nBold=<b>|</b>\r\n");
  TSnippetLibrary lib;
  lib.Load(tmp / "a.lbr");
  const auto tree = lib.Tree();
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].Name, "HTML");
  EXPECT_TRUE(tree[0].Group);
  ASSERT_EQ(tree[0].Children.size(), 1u);
  EXPECT_EQ(tree[0].Children[0].Name, "Bold");
  AnsiString text;
  int back = -1;
  lib.SnippetText(tree[0].Children[0].Line, text, back);
  EXPECT_EQ(text, "<b></b>");
  // The caret is given as a distance back from the end of the text: after the bar in "<b>|</b>"
  // come the four characters of "</b>".
  EXPECT_EQ(back, 4);
}

TEST(SnippetLibrary, JunkLinesAndLinesBeforeTheFirstGroup) {
  TempFolder tmp;
  // A line without "=", an empty line and one without a name; two lines
  // before any group; a text holding "=" and a second "|".
  WriteLibrary(tmp / "a.lbr", "loose=one|\r\nalone\r\n\r\n=nameless\r\nG=\r\nq=a=b|c|d\r\n");
  TSnippetLibrary lib;
  lib.Load(tmp / "a.lbr");
  const auto tree = lib.Tree();
  // Of the six lines, the empty one and "=nameless" give no node, and "q" goes under "G", which
  // leaves three at the top level.
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].Name, "loose");
  EXPECT_FALSE(tree[0].Group);
  EXPECT_EQ(tree[1].Name, "alone");  // no text: a group of its own
  EXPECT_TRUE(tree[1].Group);
  EXPECT_EQ(tree[2].Name, "G");
  ASSERT_EQ(tree[2].Children.size(), 1u);
  AnsiString text;
  int back = 0;
  lib.SnippetText(tree[2].Children[0].Line, text, back);
  // The name ends at the first "=", so the text is "a=b|c|d". Only its first bar is taken out, and
  // "c|d" after it gives the 3 below.
  EXPECT_EQ(text, "a=bc|d");
  EXPECT_EQ(back, 3);
  lib.SnippetText(tree[0].Line, text, back);
  EXPECT_EQ(text, "one");
  EXPECT_EQ(back, 0);

  WriteLibrary(tmp / "empty.lbr", "");
  lib.Load(tmp / "empty.lbr");
  EXPECT_TRUE(lib.Tree().empty());
  // A missing file raises and leaves the library as it was.
  EXPECT_ANY_THROW(lib.Load(tmp / "missing.lbr"));
  EXPECT_EQ(lib.Path(), tmp / "empty.lbr");
}

TEST(SnippetLibrary, TwoSnippetsOfOneNameKeepTheirOwnLines) {
  TempFolder tmp;
  WriteLibrary(tmp / "a.lbr", "G=\r\nx=first\r\nx=second\r\n");
  TSnippetLibrary lib;
  lib.Load(tmp / "a.lbr");
  auto tree = lib.Tree();
  ASSERT_EQ(tree[0].Children.size(), 2u);
  AnsiString text;
  int back = 0;
  lib.SnippetText(tree[0].Children[1].Line, text, back);
  EXPECT_EQ(text, "second");
  // Deleting goes by line, not by name, since both children are called "x".
  lib.Delete(tree[0].Children[1].Line);
  lib.Save();
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "G=\r\nx=first\r\n");
  lib.Load(tmp / "a.lbr");
  // The tree held here was taken before the deletion, so it is read again before its lines are
  // used.
  tree = lib.Tree();
  lib.Delete(tree[0].Children[0].Line);
  lib.Save();
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "G=\r\n");
}

TEST(SnippetLibrary, AddEditAndDeleteWriteTheFile) {
  TempFolder tmp;
  WriteLibrary(tmp / "a.lbr", "G=\r\nb=<b>|</b>\r\n");
  TSnippetLibrary lib;
  lib.Load(tmp / "a.lbr");
  // A snippet before "b", a group before "G" with its placeholder.
  EXPECT_EQ(lib.Insert(1, "i", "<i>|</i>", false), 1);
  lib.Save();
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "G=\r\ni=<i>|</i>\r\nb=<b>|</b>\r\n");
  // A group takes no text of its own: "ignored" is dropped and a "none=none" line is written
  // beneath the name.
  EXPECT_EQ(lib.Insert(0, "New", "ignored", true), 0);
  lib.Save();
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "New=\r\nnone=none\r\nG=\r\ni=<i>|</i>\r\nb=<b>|</b>\r\n");
  lib.Edit(3, "em", "<em>|</em>");
  lib.Save();
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "New=\r\nnone=none\r\nG=\r\nem=<em>|</em>\r\nb=<b>|</b>\r\n");
  lib.Delete(1);
  lib.Save();
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "New=\r\nG=\r\nem=<em>|</em>\r\nb=<b>|</b>\r\n");

  EXPECT_TRUE(TSnippetLibrary::ValidName("Bold"));
  // Such a name would not survive a reload, as the line is split at its first "=".
  EXPECT_FALSE(TSnippetLibrary::ValidName("a=b"));
  EXPECT_FALSE(TSnippetLibrary::ValidName(""));
}

TEST(SnippetLibrary, AFileThatCannotBeWrittenIsReportedAndKeptWhole) {
  TempFolder tmp;
  WriteLibrary(tmp / "a.lbr", "G=\r\nb=x\r\n");
  TSnippetLibrary lib;
  lib.Load(tmp / "a.lbr");
  // This changes only the library in memory; the file still has both lines when Save fails.
  lib.Delete(1);
  ::chmod(ToNativePath(tmp / "a.lbr").c_str(), 0444);
  // As an ordinary user (root writes anything): the user's own file.
  unprivileged::Run(unprivileged::Tree(ToNativePath(tmp.Dir())), [&] {
    EXPECT_ANY_THROW(lib.Save());
    EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "G=\r\nb=x\r\n");
  });
  EXPECT_EQ(LibraryBytes(tmp / "a.lbr"), "G=\r\nb=x\r\n");
}

class SymbolsDlgTest : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

TEST_F(SymbolsDlgTest, ANameWithAnEqualsSignOrASnippetWithoutTextIsRefused) {
  TSymbolsDlg dlg(nullptr, TSymbolsDlg::TMode::Add, false);
  EXPECT_EQ(dlg.Caption(), Utf8ToAnsi("Редактирование Элемента"));
  EXPECT_TRUE(dlg.EditText->Enabled());
  // Sized beforehand because the queued steps hold pointers to its elements.
  std::vector<guitest::ShownBox> boxes(2);
  // Queued before ShowModal, which returns only once the dialog closes. Each later step is queued
  // from inside the one before it, so the warning is answered before the dialog is looked at
  // again.
  guitest::Then([&] {
    guitest::Type(dlg.EditName->Handle(), "a=b");
    guitest::Key(dlg.EditName->Handle(), VK_RETURN);  // OK: refused
    guitest::AnswerBox(VK_RETURN, &boxes[0]);
    guitest::Then([&] {
      EXPECT_TRUE(dlg.Visible());
      dlg.EditName->SetText("Bold");
      guitest::Key(dlg.EditName->Handle(), VK_RETURN);  // no text: refused
      guitest::AnswerBox(VK_RETURN, &boxes[1]);
      guitest::Then([&] {
        EXPECT_TRUE(dlg.Visible());
        dlg.EditText->SetFocus();
        guitest::Type(dlg.EditText->Handle(), "<b>|</b>");
        guitest::Key(dlg.EditText->Handle(), VK_RETURN);
      });
    });
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(dlg.EditName->Text(), "Bold");
  EXPECT_EQ(dlg.EditText->Text(), "<b>|</b>");
  EXPECT_NE(boxes[0].text.find('='), AnsiString::npos);
  EXPECT_FALSE(boxes[1].text.empty());

  // A group has no text: its edit is off and button-coloured.
  TSymbolsDlg group(nullptr, TSymbolsDlg::TMode::Edit, true);
  EXPECT_FALSE(group.EditText->Enabled());
  EXPECT_EQ(group.EditText->Color(), clBtnFace);
  guitest::Then([&] {
    guitest::Type(group.EditName->Handle(), "Tags");
    // Enter is accepted with the text empty, which for a snippet was refused above.
    guitest::Key(group.EditName->Handle(), VK_RETURN);
  });
  EXPECT_EQ(group.ShowModal(), mrOk);
  EXPECT_EQ(group.EditName->Text(), "Tags");
  // Escape cancels.
  TSymbolsDlg cancelled(nullptr, TSymbolsDlg::TMode::Add, false);
  guitest::Then([&] { guitest::Key(cancelled.EditName->Handle(), VK_ESCAPE); });
  EXPECT_EQ(cancelled.ShowModal(), mrCancel);
}

}  // namespace
