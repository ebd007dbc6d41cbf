// The main window's documents: opening, saving, closing with the save
// question, the recent files, the status panes, the transient marks, and
// the window's first showing and closing. Message boxes are answered with
// real keys.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/DocPage.h"
#include "app/FTPDlg.h"
#include "app/NoteForm.h"
#include "controls/FlatMenus.h"
#include "controls/UiStatus.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "tabs/DocTabSet.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MainFormFixture.h"
#include "themes/Skin.h"
#include "themes/SkinDkPanels.h"
#include "themes/SkinExtItems.h"

namespace {

std::string ReadAll(const AnsiString& name) {
  std::ifstream in(ToNativePath(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const AnsiString& name, const std::string& bytes) {
  std::ofstream out(ToNativePath(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

AnsiString U(const char* utf8) { return Utf8ToAnsi(utf8); }

// "No" in a box whose default button is "Yes": Tab moves the focus (and the
// default) to it, Enter presses it.
void AnswerNo(guitest::ShownBox* seen) {
  guitest::AnswerBox(VK_TAB, seen);
  guitest::AnswerBox(VK_RETURN);
}

TEST(DocRules, SyntaxByExtension) {
  const struct {
    const char* path;
    int syntax;
  } cases[] = {{"x.HTML", 0}, {"x.h", 2},       {"x.inc", 9}, {"x.p", 1},   {"noext", 0},
               {"a.php", 9},  {"/d.php/x", 0},  {"s.css", 4}, {"q.xslt", 8}, {"p.cgi", 10}};
  for (const auto& c : cases) EXPECT_EQ(SyntaxOfFile(c.path), c.syntax) << c.path;
}

TEST(DocRules, SaveAsAppendsTheFiltersExtensionOnlyToANameWithout) {
  const struct {
    const char* name;
    int filter;
    const char* result;
  } cases[] = {{"/d/a.php", 2, "/d/a.php"}, {"/d/a", 2, "/d/a.php"}, {"/d/a", 1, "/d/a"},
               {"/d/a", 4, "/d/a.html"},    {"/d/a", 9, "/d/a"},     {"/d/a", 10, "/d/a"},
               {"/d.x/a", 5, "/d.x/a.css"}, {"/d/a.txt", 6, "/d/a.txt"}};
  for (const auto& c : cases) EXPECT_EQ(SaveAsFileName(c.name, c.filter), c.result) << c.name;
}

TEST(DocRules, AutoOpenEntriesAreCutAtTheLastComma) {
  const struct {
    const char* entry;
    const char* path;
    int line;
  } cases[] = {{"/d/a,b.php,12", "/d/a,b.php", 12}, {"/d/a.php,zz", "/d/a.php", 1},
               {"/d/a.php", "/d/a.php", 1},         {"/d/a.php,-4", "/d/a.php", 1}};
  for (const auto& c : cases) {
    AnsiString path;
    int line = 0;
    EXPECT_TRUE(ParseAutoOpenEntry(c.entry, path, line));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(line, c.line) << c.entry;
  }
  AnsiString path;
  int line = 0;
  EXPECT_FALSE(ParseAutoOpenEntry(",3", path, line));
  EXPECT_EQ(MenuCaptionOfPath("/d/R&D & more"), "/d/R&&D && more");
}

// A main window over folders of the test's own, created as the entry
// creates it.
class NoteFormTest : public MainFormTest {
protected:
  void Close() {
    form->FormClose();
    delete form;
    form = nullptr;
  }
  AnsiString Doc(const char* name, const std::string& bytes) {
    const AnsiString path = tmp.Dir() + "docs/" + name;
    WriteAll(path, bytes);
    return path;
  }
  AnsiString Pane(TUiStatusPane* p) { return p->Caption(); }
  void Type(const AnsiString& s) {
    CurrentEditor->SetFocus();
    guitest::Type(CurrentEditor->Handle(), s);
    guitest::RunUntilIdle();
  }
};

TEST_F(NoteFormTest, OpeningSetsTabSyntaxPanesAndHistory) {
  Make();
  const AnsiString a = Doc("a.php", "<?php\r\necho 1;\r\n");
  ASSERT_TRUE(form->OpenDocument(a));
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentPage, form->Page(0));
  EXPECT_EQ(CurrentPage->Syntax, 9);
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " a");
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->ImageIndex(), 30);
  // The editor's text: three lines (the last one empty) with CR LF between.
  EXPECT_EQ(Pane(form->StatusPane2), " 16 " + U("байт"));
  EXPECT_EQ(Pane(form->StatusPane3), " Default");
  EXPECT_EQ(Pane(form->StatusPane4), a);
  EXPECT_EQ(Pane(form->StatusPane1), U(" Строк  1 : 3  Позиция  1  Выделено  0"));
  EXPECT_TRUE(form->SkinSMSyntax->Enabled());
  EXPECT_EQ(form->HistoryCount(), 1);

  Type("x");
  EXPECT_EQ(Pane(form->StatusPane2), " 17 " + U("байт"));
  EXPECT_EQ(Pane(form->StatusPane3), U(" Изменен"));
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->ImageIndex(), 19);
  EXPECT_TRUE(form->SaveItem->Enabled());
  EXPECT_TRUE(CurrentPage->Modified());

  // The syntax submenu shows and sets the page's syntax.
  form->SkinSMSyntaxPopup();
  EXPECT_TRUE(form->SkinSMSyntax->Items(10)->Checked());
  form->SkinSMSyntax->Items(5)->Click();  // "CSS Style"
  EXPECT_EQ(CurrentPage->Syntax, 4);
}

TEST_F(NoteFormTest, HistoryHoldsFiveNewestFirstAndKeepsPathsWithAmpersands) {
  Make();
  std::vector<AnsiString> paths;
  for (const char* n : {"1.txt", "2.txt", "R&D.txt", "4.txt", "5.txt", "6.txt"}) paths.push_back(Doc(n, "x"));
  for (const AnsiString& p : paths) ASSERT_TRUE(form->OpenDocument(p));
  ASSERT_EQ(form->HistoryCount(), 5);
  EXPECT_EQ(form->HistoryItem(0), paths[5]);
  EXPECT_EQ(form->HistoryItem(4), paths[1]);
  // Opening a listed file does not move it.
  ASSERT_TRUE(form->OpenDocument(paths[2]));
  EXPECT_EQ(form->HistoryItem(3), paths[2]);
  EXPECT_EQ(form->HistoryMenu->Items(3)->Caption(), MenuCaptionOfPath(paths[2]));
  // A click on the item shows that very file, in the tab it has already.
  const int before = form->PageCount();
  form->HistoryMenu->Items(3)->Click();
  ASSERT_EQ(form->PageCount(), before);
  EXPECT_EQ(CurrentPage->FileName, paths[2]);
  EXPECT_EQ(form->Tab->TabIndex(), 2);
  // The menus are flat, items 20 pixels high, new history items too.
  EXPECT_TRUE(form->MainMenu1->OwnerDraw());
  EXPECT_TRUE(form->PopupMenu1->OwnerDraw());
  EXPECT_EQ(FlatMenu()->ItemHeight(), 20);
  for (int i = 0; i < form->HistoryCount(); ++i) EXPECT_TRUE(form->HistoryMenu->Items(i)->OnMeasureItem) << i;
}

TEST_F(NoteFormTest, LineBreaksRoundTripByteForByteThroughOpenEditSave) {
  Make();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"crlf.php", "<?php\r\n$a = 1;\r\n"}, {"lf.php", "<?php\n$a = 1;\n"},
               {"cr.php", "<?php\r$a = 1;\r"},      {"open.txt", "no final break\nlast"},
               {"nul.bin", std::string("a\0b\r\n\xff\x01", 7)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnsiString path = Doc(c.name, c.bytes);
    ASSERT_TRUE(form->OpenDocument(path));
    Type("z");
    // The size shown is the size of the file the document is saved as.
    EXPECT_EQ(Pane(form->StatusPane2),
              AnsiString(" ").append(IntToStr(static_cast<int>(c.bytes.size()) + 1)).append(Ru(" байт")));
    form->ToolButton3Click(form);
    EXPECT_EQ(ReadAll(path), "z" + c.bytes);
    EXPECT_FALSE(CurrentPage->Modified());
    EXPECT_EQ(form->Tab->DocTabs()->Items(form->CurrentIndex())->ImageIndex(), 30);
    EXPECT_EQ(Pane(form->StatusPane3), " Default");
  }
}

TEST_F(NoteFormTest, TheNumberColumnWidensForLineNumbersOfMoreDigits) {
  Make();
  ASSERT_TRUE(form->OpenDocument(Doc("small.txt", "a\nb")));
  const int narrow = CurrentEditor->GutterWidth();
  ASSERT_TRUE(form->OpenDocument(Doc("large.txt", std::string(268845, '\n'))));
  ASSERT_EQ(CurrentEditor->Lines()->Count(), 268846);
  EXPECT_EQ(CurrentEditor->Gutter()->AutoSizeDigits(), 6);
  EXPECT_GT(CurrentEditor->GutterWidth(), narrow);
}

TEST_F(NoteFormTest, QuittingAsksFromTheLastTabAndCancelKeepsEverything) {
  Make();
  std::vector<AnsiString> paths;
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
    paths.push_back(Doc(n, "old"));
    ASSERT_TRUE(form->OpenDocument(paths.back()));
    Type("new ");
  }
  guitest::ShownBox first, second;
  guitest::AnswerBox(VK_RETURN, &first);   // Yes for c.txt
  guitest::AnswerBox(VK_ESCAPE, &second);  // Cancel for b.txt
  bool canClose = true;
  form->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(first.text, U("Сохранить изменения в") + " \"" + paths[2] + "\"");
  EXPECT_EQ(first.caption, "Vellumar 2007");
  EXPECT_EQ(first.buttons.size(), 3u);
  EXPECT_EQ(second.text, U("Сохранить изменения в") + " \"" + paths[1] + "\"");
  EXPECT_EQ(ReadAll(paths[2]), "new old");
  EXPECT_EQ(ReadAll(paths[1]), "old");
  EXPECT_EQ(ReadAll(paths[0]), "old");
  EXPECT_EQ(form->PageCount(), 3);
  EXPECT_TRUE(form->Page(1)->CodeEdit->Modified());
}

TEST_F(NoteFormTest, ClosingTheLastTabLeavesTheHiddenEditorAndEmptyPanes) {
  Make();
  ASSERT_TRUE(form->OpenDocument(Doc("a.css", "p{}")));
  form->Tab->CloseActiveTab();
  guitest::RunUntilIdle();
  EXPECT_EQ(form->PageCount(), 0);
  EXPECT_EQ(CurrentEditor, form->CodeEdit1);
  EXPECT_EQ(CurrentPage, nullptr);
  for (TUiStatusPane* p : {form->StatusPane1, form->StatusPane2, form->StatusPane3, form->StatusPane4})
    EXPECT_EQ(p->Caption(), "");
  EXPECT_FALSE(form->SkinSMSyntax->Enabled());
  EXPECT_FALSE(form->SaveItem->Enabled());
  // Commands that need a document do nothing now.
  form->ToolButton3Click(form);
  form->N81Click(form);
}

TEST_F(NoteFormTest, AfterClosingTheFirstTabSavingWritesTheCurrentDocumentToItsOwnTab) {
  Make();
  std::vector<AnsiString> paths;
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
    paths.push_back(Doc(n, n));
    ASSERT_TRUE(form->OpenDocument(paths.back()));
  }
  form->Tab->SetTabIndex(0);
  form->Tab->CloseActiveTab();
  guitest::RunUntilIdle();
  ASSERT_EQ(form->PageCount(), 2);
  ASSERT_NE(CurrentPage, nullptr);
  const int current = form->CurrentIndex();
  ASSERT_EQ(form->Tab->TabIndex(), current);
  const AnsiString path = CurrentPage->FileName;
  Type("q");
  EXPECT_EQ(form->Tab->DocTabs()->Items(current)->ImageIndex(), 19);
  form->ToolButton3Click(form);
  // (Appended: GCC 12 at -O3 sees a bound past any object in the inlined
  // literal + string.)
  EXPECT_EQ(ReadAll(path), std::string("q").append(FileNamePart(path)));
  EXPECT_EQ(form->Tab->DocTabs()->Items(current)->ImageIndex(), 30);
}

TEST_F(NoteFormTest, SaveAsKeepsAnExtensionAndConfirmsTheNameItWrites) {
  Make();
  form->N7Click(form);
  Type("text");
  const AnsiString target = tmp.Dir() + "docs/a.php";
  EXPECT_TRUE(form->FileSaveAs1SaveDialogCanClose(target, 2));
  EXPECT_EQ(ReadAll(target), "text");
  EXPECT_FALSE(FileExists(target + ".php"));
  EXPECT_EQ(CurrentPage->FileName, target);
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " a");
  EXPECT_EQ(Pane(form->StatusPane4), target);

  // Another document saved over an existing file is asked about that name.
  form->N7Click(form);
  Type("other");
  guitest::ShownBox seen;
  AnswerNo(&seen);
  EXPECT_FALSE(form->FileSaveAs1SaveDialogCanClose(tmp.Dir() + "docs/a", 2));
  EXPECT_NE(seen.text.find(target), AnsiString::npos);
  EXPECT_EQ(ReadAll(target), "text");
  EXPECT_TRUE(CurrentPage->Untitled());
}

TEST_F(NoteFormTest, TheCloseQuestionSavesThePageItAskedAbout) {
  Make();
  form->N7Click(form);
  Type("first");
  form->N7Click(form);
  Type("second");
  ASSERT_EQ(form->CurrentIndex(), 1);
  const AnsiString target = tmp.Dir() + "docs/first.txt";
  guitest::AnswerBox(VK_RETURN);  // yes
  guitest::ShownFileDialog dialog;
  guitest::AnswerFileDialog(target, 1, &dialog);
  bool canClose = true;
  form->TabCanClose(0, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(dialog.saving);
  EXPECT_EQ(dialog.fileName, UntitledName());
  EXPECT_EQ(dialog.filters.size(), 10u);
  EXPECT_EQ(ReadAll(target), "first");
  EXPECT_EQ(form->Page(0)->FileName, target);
  EXPECT_FALSE(form->Page(0)->CodeEdit->Modified());
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->ImageIndex(), 30);
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " first");
  EXPECT_TRUE(form->Page(1)->Untitled());
  EXPECT_TRUE(form->Page(1)->CodeEdit->Modified());
  EXPECT_EQ(form->Tab->DocTabs()->Items(1)->ImageIndex(), 19);
}

TEST_F(NoteFormTest, SaveAsOntoAFileAnotherTabHoldsClosesThatTabFirst) {
  // One file, one tab: the tab holding the file goes before the file is
  // replaced, its own edits asked about; kept, nothing is written.
  Make();
  const struct {
    const char* name;
    std::vector<Word> keys;  // to the replace question, then to the other tab's edits
    bool saved;
    const char* file;  // afterwards
  } cases[] = {
      {"kept.txt", {VK_TAB, VK_RETURN}, false, "held"},
      {"cancelled.txt", {VK_RETURN, VK_ESCAPE}, false, "held"},
      {"discarded.txt", {VK_RETURN, VK_TAB, VK_RETURN}, true, "mine"},
      {"settled.txt", {VK_RETURN, VK_RETURN}, true, "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnsiString path = Doc(c.name, "held");
    ASSERT_TRUE(form->OpenDocument(path));
    Type("edit ");
    form->N7Click(form);
    Type("mine");
    TDocPage* const mine = CurrentPage;
    const int pages = form->PageCount();
    guitest::ShownBox seen;
    for (std::size_t i = 0; i < c.keys.size(); ++i) guitest::AnswerBox(c.keys[i], i == 0 ? &seen : nullptr);
    EXPECT_EQ(form->FileSaveAs1SaveDialogCanClose(path, 1), c.saved);
    EXPECT_EQ(seen.text, path + U(" открыт в другой вкладке.\nЗаменить его? Та вкладка будет закрыта."));
    EXPECT_EQ(ReadAll(path), c.file);
    EXPECT_EQ(form->PageCount(), c.saved ? pages - 1 : pages);
    EXPECT_EQ(form->Tab->DocTabs()->Count(), form->PageCount());
    EXPECT_EQ(CurrentPage, mine);
    EXPECT_EQ(mine->Untitled(), !c.saved);
    int holding = 0;
    for (int i = 0; i < form->PageCount(); ++i) holding += form->Page(i)->FileName == path;
    EXPECT_EQ(holding, 1);
  }
}

// Through the dialog, Save As asks once before a file is replaced: about
// the file, or, where another tab holds it, about the file and that tab.
TEST_F(NoteFormTest, SaveAsAsksOnceBeforeAFileIsReplaced) {
  Make();
  const AnsiString held = Doc("held.txt", "held");
  const AnsiString other = Doc("other.txt", "other");
  ASSERT_TRUE(form->OpenDocument(held));
  form->N7Click(form);
  Type("mine");
  TDocPage* const mine = CurrentPage;
  // A file no tab holds: No keeps the dialog open for another name.
  guitest::ShownBox fileAsked, tabAsked, more;
  guitest::AnswerFileDialog(other, 1);
  guitest::ClickBoxButton(1, &fileAsked);
  guitest::AnswerFileDialog(held, 1);
  guitest::AnswerBox(VK_RETURN, &tabAsked);
  // (A question more would be answered No, and the dialog then cancelled.)
  guitest::ClickBoxButton(1, &more);
  guitest::AnswerFileDialog("");
  form->ToolButton3Click(form);
  EXPECT_EQ(fileAsked.text, other + U(" уже существует.\nЗаменить его?"));
  EXPECT_EQ(fileAsked.buttons, (std::vector<AnsiString>{U("Да"), U("Нет")}));
  EXPECT_EQ(ReadAll(other), "other");
  EXPECT_EQ(tabAsked.text, held + U(" открыт в другой вкладке.\nЗаменить его? Та вкладка будет закрыта."));
  EXPECT_EQ(more.text, "");
  EXPECT_EQ(ReadAll(held), "mine");
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentPage, mine);
  EXPECT_EQ(mine->FileName, held);
}

TEST_F(NoteFormTest, ClosingATabWhoseSaveClosedAnotherClosesItsOwnPage) {
  // The close question of an untitled tab saves it over the file of the tab
  // before it: both go, and the tab bar and the pages still agree.
  Make();
  const AnsiString path = Doc("held.txt", "held");
  ASSERT_TRUE(form->OpenDocument(path));
  form->N7Click(form);
  Type("mine");
  guitest::AnswerBox(VK_RETURN);  // save the changes
  guitest::AnswerFileDialog(path, 1);
  guitest::AnswerBox(VK_RETURN);  // replace the file, closing the tab holding it
  form->Tab->CloseActiveTab();
  guitest::RunUntilIdle();
  EXPECT_EQ(ReadAll(path), "mine");
  EXPECT_EQ(form->PageCount(), 0);
  EXPECT_EQ(form->Tab->DocTabs()->Count(), 0);
  EXPECT_EQ(CurrentPage, nullptr);
}

TEST_F(NoteFormTest, UnreadableAndMissingFilesAreReportedAndLeaveNoPage) {
  Make();
  const AnsiString fifo = tmp.Dir() + "docs/pipe.php";
  ASSERT_EQ(::mkfifo(ToNativePath(fifo).c_str(), 0600), 0);
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_FALSE(form->OpenDocument(fifo));
  EXPECT_NE(seen.text.find("pipe.php"), AnsiString::npos);
  EXPECT_EQ(form->PageCount(), 0);
  EXPECT_EQ(form->Tab->DocTabs()->Count(), 0);
  EXPECT_EQ(CurrentEditor, form->CodeEdit1);

  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_FALSE(form->OpenDocument(tmp.Dir() + "docs/gone.php"));
  EXPECT_NE(seen.text.find("gone.php"), AnsiString::npos);
  EXPECT_EQ(form->PageCount(), 0);
}

TEST_F(NoteFormTest, SavingAsksBeforeOverwritingAnotherProgramsChange) {
  Make();
  const AnsiString path = Doc("a.txt", "mine");
  ASSERT_TRUE(form->OpenDocument(path));
  Type("1");
  WriteAll(path, "theirs, longer");
  guitest::ShownBox seen;
  AnswerNo(&seen);
  form->ToolButton3Click(form);
  EXPECT_EQ(seen.text, U("Файл был изменен другой программой. Перезаписать?"));
  EXPECT_EQ(ReadAll(path), "theirs, longer");
  EXPECT_TRUE(CurrentPage->CodeEdit->Modified());
  guitest::AnswerBox(VK_RETURN);  // yes
  form->ToolButton3Click(form);
  EXPECT_EQ(ReadAll(path), "1mine");
  // Once saved, a further save asks nothing.
  Type("2");
  form->ToolButton3Click(form);
  EXPECT_EQ(ReadAll(path), "12mine");
}

TEST_F(NoteFormTest, SavingAsksWhenTheNameNowReachesAnotherFile) {
  // Another file put in the document's place with the old size and time,
  // as a link to it or renamed over it, is not written unasked either.
  Make();
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "link" : "renamed");
    const AnsiString path = Doc(link ? "linked.txt" : "renamed.txt", "mine");
    const AnsiString other = Doc(link ? "theirs1.txt" : "theirs2.txt", "them");
    ASSERT_TRUE(form->OpenDocument(path));
    Type("1");
    struct stat was {};
    ASSERT_EQ(::stat(ToNativePath(path).c_str(), &was), 0);
    const timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, ToNativePath(other).c_str(), times, 0), 0);
    if (link) {
      ASSERT_EQ(::unlink(ToNativePath(path).c_str()), 0);
      ASSERT_EQ(::symlink(ToNativePath(other).c_str(), ToNativePath(path).c_str()), 0);
    } else {
      ASSERT_EQ(::rename(ToNativePath(other).c_str(), ToNativePath(path).c_str()), 0);
    }
    guitest::ShownBox seen;
    AnswerNo(&seen);
    form->ToolButton3Click(form);
    EXPECT_EQ(seen.text, U("Файл был изменен другой программой. Перезаписать?"));
    EXPECT_EQ(ReadAll(path), "them");
    EXPECT_TRUE(CurrentPage->CodeEdit->Modified());
    guitest::AnswerBox(VK_RETURN);  // yes
    form->ToolButton3Click(form);
    EXPECT_EQ(ReadAll(path), "1mine");
    EXPECT_FALSE(CurrentPage->CodeEdit->Modified());
  }
}

TEST_F(NoteFormTest, AutoOpenSkipsADeletedFileAndOpensTheOthersAtTheirLines) {
  const AnsiString a = Doc("a.txt", "1\n2\n3\n4\n");
  const AnsiString c = Doc("c,d.txt", "1\n2\n3\n");
  {
    TIniFile ini(SettingsFileName());
    ini.WriteInteger("AutoOpen", "Count", 4);
    ini.WriteString("AutoOpen", "0", tmp.Dir() + "docs/deleted.txt,2");
    ini.WriteString("AutoOpen", "1", a + ",3");
    ini.WriteString("AutoOpen", "2", c + ",x");
    ini.WriteString("AutoOpen", "3", c + ",2");
  }
  // The deleted file is passed over without a word (a message box would
  // wait here for an answer nobody gives); a file listed twice has one tab,
  // at the line listed last.
  Make();
  ASSERT_EQ(form->PageCount(), 2);
  EXPECT_EQ(form->Page(0)->FileName, a);
  EXPECT_EQ(form->Page(0)->CodeEdit->CaretY(), 3);
  EXPECT_EQ(form->Page(1)->FileName, c);
  EXPECT_EQ(form->Page(1)->CodeEdit->CaretY(), 2);
  // Closing writes the open files back with their caret lines, each once.
  Close();
  TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("AutoOpen", "Count", 0), 2);
  EXPECT_EQ(ini.ReadString("AutoOpen", "0", ""), a + ",3");
  EXPECT_EQ(ini.ReadString("AutoOpen", "1", ""), c + ",2");
}

TEST_F(NoteFormTest, ShowingStartsAnUntitledDocumentWhenAsked) {
  TIniFile(SettingsFileName()).WriteBool("Options", "NewDocument", true);
  Make();
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_TRUE(CurrentPage->Untitled());
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " " + UntitledName());
  EXPECT_EQ(Pane(form->StatusPane4), "");
  EXPECT_EQ(form->Caption(), "Vellumar 2007");
  // Saving it runs the save dialog; cancelled, the document stays untitled.
  Type("x");
  guitest::AnswerFileDialog("");
  form->ToolButton3Click(form);
  EXPECT_TRUE(CurrentPage->Untitled());
  EXPECT_TRUE(CurrentPage->Modified());
  // Confirmed with the PHP entry, the name gets its extension.
  guitest::AnswerFileDialog(tmp.Dir() + "docs/new", 2);
  form->ToolButton3Click(form);
  EXPECT_EQ(CurrentPage->FileName, tmp.Dir() + "docs/new.php");
  EXPECT_EQ(ReadAll(tmp.Dir() + "docs/new.php"), "x");
}

TEST_F(NoteFormTest, WhatTheStartCannotReadIsSaidOnceInTheMessagesPanel) {
  // A clean start says nothing.
  Make();
  EXPECT_FALSE(form->Debug_Panel->Visible());
  Close();
  // A damaged settings file, no "Patterns" folder and a "Templates" that is
  // no folder.
  WriteAll(SettingsFileName(), "[Form]\r\nWidth=abc\r\ngarbage\r\n[Options]\r\nNewDocument=0\r\n");
  RemoveDir(tmp / "prog/Patterns");
  WriteAll(tmp / "prog/Templates", "");
  Make();
  EXPECT_TRUE(form->Debug_Panel->Visible());
  EXPECT_EQ(form->Width(), 700);
  const AnsiString text = form->seDebug->Text();
  for (const AnsiString& part : {Ru("При запуске не удалось прочитать:"), SettingsFileName(),
                                 AnsiString("[Form] Width=abc"), Ru("не разобраны строки 3"),
                                 Ru("Нет папки данных: ") + tmp / "prog/Patterns",
                                 Ru("Папка данных не прочитана: ") + tmp / "prog/Templates"})
    EXPECT_NE(text.find(part), AnsiString::npos) << part << " in " << text;
  // The panel's close box hides it; nothing brings it back unasked.
  form->Debug_Panel->SetVisible(false);
  guitest::RunUntilIdle();
  EXPECT_FALSE(form->Debug_Panel->Visible());
}

TEST_F(NoteFormTest, TheOpenDialogOpensTheChosenFile) {
  Make();
  const AnsiString path = Doc("chosen.css", "a{}");
  guitest::ShownFileDialog dialog;
  guitest::AnswerFileDialog(path, 0, &dialog);
  form->FileOpen1->Execute();
  EXPECT_FALSE(dialog.saving);
  ASSERT_EQ(dialog.filters.size(), 10u);
  EXPECT_EQ(dialog.filters[0].substr(0, 11), U("Все форматы"));
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentPage->FileName, path);
  EXPECT_EQ(CurrentPage->Syntax, 4);

  // The next time the dialog offers the last name, and a name typed
  // replaces it.
  const AnsiString page = Doc("page.html", "<p>");
  guitest::TypeInFileDialog("page.html", &dialog);
  guitest::AnswerBox(VK_RETURN);  // (would tell of a name not found)
  form->FileOpen1->Execute();
  EXPECT_EQ(dialog.fileName, "chosen.css");
  ASSERT_EQ(form->PageCount(), 2);
  EXPECT_EQ(CurrentPage->FileName, page);
}

TEST_F(NoteFormTest, HandedOverAndDroppedFilesOpen) {
  Make();
  const AnsiString a = Doc("a.js", "var a;");
  const AnsiString b = Doc("b;c.css", "p{}");
  form->buf->SetText(a + ";");
  guitest::RunUntilIdle();
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(form->Page(0)->Syntax, 6);
  EXPECT_EQ(form->buf->Text(), "");
  form->buf->SetText(HandOverText({b}));
  guitest::RunUntilIdle();
  ASSERT_EQ(form->PageCount(), 2);
  EXPECT_EQ(form->Page(1)->FileName, b);
  // Files open already are shown in their tabs, not opened again.
  guitest::DropFiles(form->Handle(), 100, 100, {b, a});
  guitest::RunUntilIdle();
  ASSERT_EQ(form->PageCount(), 2);
  EXPECT_EQ(CurrentPage, form->Page(0));
  EXPECT_EQ(form->Tab->TabIndex(), 0);
}

TEST_F(NoteFormTest, TheHandOverIsTakenBeforeItsFilesOpen) {
  Make();
  const AnsiString a = Doc("a.php", "<?php");
  const AnsiString missing = tmp.Dir() + "docs/missing.php";
  // The edit takes the text at once; what opening says comes after.
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  form->buf->SetText(HandOverText({missing, a}));
  EXPECT_EQ(seen.text, "");
  EXPECT_EQ(form->PageCount(), 0);
  guitest::RunUntilIdle();
  EXPECT_NE(seen.text.find(U("Файл не найден")), AnsiString::npos) << seen.text;
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(form->Page(0)->FileName, a);
}

// A file handed over while a question is up, over the main window or over
// the FTP browser, or while the About box is up, is shown and takes the
// keys once the question (and the browser) or the box is gone: the keys go
// to the document shown, none to the one it hides.
TEST_F(NoteFormTest, AFileHandedOverUnderAQuestionTakesTheKeysAfterIt) {
  enum class Under { Question, QuestionOverBrowser, AboutBox };
  for (const Under under : {Under::Question, Under::QuestionOverBrowser, Under::AboutBox}) {
    const bool browser = under == Under::QuestionOverBrowser;
    SCOPED_TRACE(browser                     ? "a question over the FTP browser"
                 : under == Under::AboutBox ? "the About box"
                                            : "a question over the main window");
    if (form) Close();
    Make();
    const AnsiString shown = Doc("h1.txt", "hello"), handed = Doc("h3.txt", "three");
    ASSERT_TRUE(form->OpenDocument(shown));
    CurrentEditor->SetFocus();
    guitest::RunUntilIdle();
    // The program's main window owns the browser: the browser gone, the
    // main window is active again.
    Application->SetMainForm(form);
    ScopeGuard notMain([] { Application->SetMainForm(nullptr); });
    if (browser) {
      form->HtmlToolbar->Items()->Items(0)->Click();
      guitest::RunUntilIdle();
      ASSERT_NE(FTPDlg, nullptr);
    }
    guitest::Then([&] { form->buf->SetText(HandOverText({handed})); });
    if (under == Under::AboutBox) {
      // Closed by Enter on its default button.
      guitest::Then([&] { guitest::Key(GetActiveWindow(), VK_RETURN); });
      form->N17Click();
    } else {
      guitest::ShownBox seen;
      AnswerNo(&seen);
      EXPECT_EQ(Application->MessageBox(U("Удалить файл x с сервера?"), "Vellumar 2007", MB_YESNO | MB_ICONQUESTION),
                IDNO);
      EXPECT_EQ(seen.buttons.size(), 2u);
    }
    guitest::RunUntilIdle();
    if (browser) {
      FTPDlg->Close();
      guitest::RunUntilIdle();
      ASSERT_EQ(FTPDlg, nullptr);
    }
    ASSERT_EQ(form->PageCount(), 2);
    EXPECT_EQ(CurrentPage, form->Page(1));
    guitest::Type(form->Handle(), "XY");
    guitest::RunUntilIdle();
    EXPECT_EQ(GetFocus(), form->Page(1)->CodeEdit->Handle());
    EXPECT_EQ(form->Page(1)->CodeEdit->Lines()->Text().substr(0, 7), "XYthree");
    EXPECT_EQ(form->Page(0)->CodeEdit->Lines()->Text().substr(0, 5), "hello");
    EXPECT_FALSE(form->Page(0)->Modified());
  }
}

TEST_F(NoteFormTest, AFileOpenAlreadyHasOneTabWhicheverNameReachesIt) {
  Make();
  const AnsiString a = Doc("a.php", "<?php");
  const AnsiString b = Doc("b.php", "<?php");
  ASSERT_EQ(::symlink(ToNativePath(a).c_str(), ToNativePath(tmp.Dir() + "docs/link.php").c_str()), 0);
  ASSERT_TRUE(form->OpenDocument(a));
  ASSERT_TRUE(form->OpenDocument(b));
  Type("typed");
  for (const AnsiString& again : {a, tmp.Dir() + "docs/../docs/a.php", tmp.Dir() + "docs/link.php"}) {
    ASSERT_TRUE(form->OpenDocument(again));
    EXPECT_EQ(form->PageCount(), 2) << again;
    EXPECT_EQ(CurrentPage, form->Page(0)) << again;
    form->Tab->SetTabIndex(1);
  }
  // The edits of the page already open are untouched.
  EXPECT_TRUE(form->Page(1)->CodeEdit->Modified());
  EXPECT_EQ(form->Page(1)->CodeEdit->Lines()->Text().substr(0, 5), "typed");
}

TEST_F(NoteFormTest, SettingsThatCannotBeWrittenAreSaidOnceWithWhereAndWhy) {
  // The program's folder closed for writing and the user's configuration
  // folder beneath a file: nowhere to write, also for root.
  WriteBytes(tmp / "blocker", "x");
  SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "blocker/config/", false);
  Make();
  // One box (a second would wait for an answer nobody gives).
  guitest::ShownBox first;
  guitest::AnswerBox(VK_RETURN, &first);
  Close();
  const AnsiString file = tmp / "blocker/config/app_tests.ini";
  EXPECT_EQ(first.text, Ru("Настройки не сохранены: не удалось записать файл ") + file +
                            Ru(" (на пути к файлу стоит файл, а не папка).\nПапка программы ") + tmp / "prog" +
                            Ru(" закрыта для записи."));
}

TEST_F(NoteFormTest, BracketMarksAreRedAndPositionsPastTheLineEndHoldNoBracket) {
  Make();
  ASSERT_TRUE(form->OpenDocument(Doc("b.txt", "x(ab)\n")));
  Options->Bracket = true;
  TCustomCodeEdit* e = CurrentEditor;
  guitest::SetCaretBlinking(false);
  auto redPixels = [&](int caretX) {
    e->SetCaretXY(BufferCoord(caretX, 1));
    e->Invalidate();
    guitest::RunUntilIdle();
    const guitest::Pixels px = guitest::ClientPixels(e->Handle());
    // Text is smoothed: count the clearly red pixels of the first row.
    int red = 0;
    for (int y = 0; y < e->LineHeight() && y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) {
        const std::uint32_t c = px.rgb[static_cast<std::size_t>(y * px.width + x)];
        if ((c >> 16 & 0xFF) > 160 && (c >> 8 & 0xFF) < 90 && (c & 0xFF) < 90) ++red;
      }
    return red;
  };
  EXPECT_GT(redPixels(2), 0);   // "(" right of the caret
  EXPECT_GT(redPixels(6), 0);   // ")" left of the caret
  EXPECT_EQ(redPixels(4), 0);   // inside, no bracket beside
  EXPECT_EQ(redPixels(9), 0);   // past the end: nothing there
  Options->Bracket = false;
  EXPECT_EQ(redPixels(2), 0);
}

// The pixels of the editor as shown that a whole repaint of it draws
// otherwise (-1 when the sizes differ); Whole is what that repaint shows.
int DifferingFromAWholeRepaint(TCustomCodeEdit* e, guitest::Pixels& Whole) {
  const guitest::Pixels shown = guitest::ClientPixels(e->Handle());
  e->Invalidate();
  guitest::RunUntilIdle();
  Whole = guitest::ClientPixels(e->Handle());
  if (shown.rgb.size() != Whole.rgb.size()) return -1;
  int differing = 0;
  for (std::size_t i = 0; i < shown.rgb.size(); ++i) differing += shown.rgb[i] != Whole.rgb[i];
  return differing;
}

// After each key the editor shows what a whole repaint of it shows: the
// dotted lines above and below the caret's row and the red bracket marks
// where they are now and nowhere they were, whether the key moved them,
// moved them within a row, or left them where they stand.
TEST_F(NoteFormTest, AfterEachKeyTheMarksAreWhereAWholeRepaintDrawsThem) {
  Make();
  ASSERT_TRUE(form->OpenDocument(Doc("m.php", "<?php\nf(a,\n  b);\n{ x }\nend\n")));
  Options->Bracket = true;
  guitest::SetCaretBlinking(false);
  TCustomCodeEdit* e = CurrentEditor;
  e->SetFocus();
  guitest::RunUntilIdle();
  struct Step {
    Word key;  // 0: type `ch`
    char ch;
    unsigned mods;
  } steps[] = {
      {VK_HOME, 0, guitest::Ctrl},
      {0, 'x', 0}, {0, 'y', 0}, {VK_BACK, 0, 0},           // along a row without brackets
      {VK_DOWN, 0, 0}, {VK_HOME, 0, 0}, {VK_RIGHT, 0, 0},  // beside "(": marks on two rows
      {0, 'z', 0},                                         // no bracket beside: marks gone
      {VK_LEFT, 0, 0},                                     // beside "(" again
      {VK_DOWN, 0, 0}, {VK_END, 0, 0}, {VK_LEFT, 0, 0},   // beside ")", the pair two rows
      {VK_DOWN, 0, 0}, {VK_HOME, 0, 0},                    // "{" and "}" on one row
      {0, ' ', 0},                                         // both move along the row
      {0, 'w', 0}, {VK_BACK, 0, 0},                        // marks stay where they are
      {VK_RETURN, 0, 0}, {VK_UP, 0, 0}, {VK_DOWN, 0, 0}, {VK_END, 0, 0},
  };
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << step++);
    if (s.key) guitest::Key(e->Handle(), s.key, s.mods);
    else guitest::Char(e->Handle(), s.ch);
    guitest::RunUntilIdle();
    guitest::Pixels whole;
    EXPECT_EQ(DifferingFromAWholeRepaint(e, whole), 0);
    // The caret's row has its dotted line drawn.
    const int top = e->RowColumnToPixels(e->DisplayXY()).Y;
    EXPECT_GT(whole.Count(Rect(0, top, whole.width, top + 1), 0x808080), 20);
  }
  EXPECT_EQ(e->Lines()->Strings(0), "x<?php");
}

TEST_F(NoteFormTest, ReopenReloadsOnlyAModifiedDocumentAfterAsking) {
  Make();
  const AnsiString path = Doc("r.txt", "disk");
  ASSERT_TRUE(form->OpenDocument(path));
  form->N81Click(form);  // unmodified: nothing asked, nothing done
  Type("edit ");
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_ESCAPE, &seen);  // Cancel
  form->N81Click(form);
  EXPECT_EQ(seen.text, U("Файл был изменен, вы хотите открыть его заного ?") + "\n" +
                           U("Внимание при этом все несохраннные данные будут потерянны"));
  EXPECT_EQ(seen.buttons.size(), 2u);
  EXPECT_EQ(CurrentEditor->Lines()->Text(), "edit disk");
  guitest::AnswerBox(VK_RETURN);  // OK
  form->N81Click(form);
  EXPECT_EQ(CurrentEditor->Lines()->Text(), "disk");
  EXPECT_FALSE(CurrentPage->Modified());
  EXPECT_EQ(Pane(form->StatusPane3), " Default");
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->ImageIndex(), 30);
}

TEST_F(NoteFormTest, CaptionsFollowTheExpansionSetting) {
  Make();
  ASSERT_TRUE(form->OpenDocument(Doc("page.html", "<p>")));
  form->N7Click(form);
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " page");
  Options->Expansion = true;
  form->RefreshTabCaptions();
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " page.html");
  EXPECT_EQ(form->Tab->DocTabs()->Items(1)->Caption(), " " + UntitledName());
}

TEST_F(NoteFormTest, NamesOutside1251OpenAndSaveUnderTheirOwnNames) {
  Make();
  const std::string native = ToNativePath(tmp.Dir()) + "docs/\xE6\x97\xA5\xE6\x9C\xAC.php";  // two CJK letters
  { std::ofstream(native, std::ios::binary) << "<?php"; }
  const AnsiString path = FromNativePath(native);
  ASSERT_TRUE(form->OpenDocument(path));
  EXPECT_EQ(CurrentPage->Syntax, 9);
  Type("x");
  form->ToolButton3Click(form);
  std::ifstream in(native, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "x<?php");
  EXPECT_FALSE(CurrentPage->Modified());
}

TEST_F(NoteFormTest, AFailedSaveIsReportedAndTheDocumentStaysAsItWas) {
  Make();
  const AnsiString file = Doc("plain.txt", "a file, not a folder");
  form->N7Click(form);
  Type("unsaved");
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_FALSE(form->FileSaveAs1SaveDialogCanClose(file + "/inside.php", 1));
  EXPECT_NE(seen.text.find("inside.php"), AnsiString::npos);
  EXPECT_TRUE(CurrentPage->Untitled());
  EXPECT_TRUE(CurrentPage->CodeEdit->Modified());
  EXPECT_EQ(ReadAll(file), "a file, not a folder");
}

TEST_F(NoteFormTest, TheCaretRowLinesFollowTheCaretAndLeaveNothingBehind) {
  Make();
  ASSERT_TRUE(form->OpenDocument(Doc("rows.txt", "1\n2\n3\n4\n5")));
  TCustomCodeEdit* e = CurrentEditor;
  const int h = e->LineHeight();
  auto greyIn = [&](int y) {
    const guitest::Pixels px = guitest::ClientPixels(e->Handle());
    return px.Count(TRect{60, y, px.width, y + 1}, 0x808080);
  };
  e->SetCaretXY(BufferCoord(1, 5));
  guitest::RunUntilIdle();
  EXPECT_GT(greyIn(4 * h), 0);
  EXPECT_GT(greyIn(5 * h), 0);  // below the last line
  e->SetCaretXY(BufferCoord(1, 1));
  guitest::RunUntilIdle();
  EXPECT_GT(greyIn(0), 0);
  EXPECT_GT(greyIn(h), 0);
  EXPECT_EQ(greyIn(4 * h), 0);
  EXPECT_EQ(greyIn(5 * h), 0);
}

// The caret's row lines drawn while the editor's line height or width
// changed behind the marks' back, then left by the caret in its several
// ways: every row they were drawn over is drawn again.
TEST_F(NoteFormTest, TheCaretRowLinesLeaveNothingWhereTheyWereLastDrawn) {
  Make();
  struct {
    const char* what;
    std::function<void(TCustomCodeEdit*)> change;
  } changes[] = {
      {"a larger font", [](TCustomCodeEdit* e) { e->Font()->SetSize(e->Font()->Size() + 7); }},
      {"a smaller font", [](TCustomCodeEdit* e) { e->Font()->SetSize(e->Font()->Size() - 3); }},
      {"a wider window", [this](TCustomCodeEdit*) { form->SetWidth(form->Width() + 150); }},
  };
  struct {
    const char* what;
    std::function<void(TCustomCodeEdit*)> leave;
  } leaves[] = {
      {"keys", [](TCustomCodeEdit* e) { for (int i = 0; i < 3; ++i) guitest::Key(e->Handle(), VK_DOWN); }},
      {"a click", [](TCustomCodeEdit* e) {
         const TPoint p = e->RowColumnToPixels(DisplayCoord(2, 4));
         guitest::Click(e->Handle(), p.X + 2, p.Y + 2);
       }},
      {"new text", [](TCustomCodeEdit* e) {
         e->SetText("1\n2\n3\n4\n5\n6");
         e->SetCaretXY(BufferCoord(1, 5));
       }},
      {"undo", [](TCustomCodeEdit* e) {
         for (int i = 0; i < 4; ++i) guitest::Key(e->Handle(), VK_DOWN);
         guitest::Char(e->Handle(), 'x');
         for (int i = 0; i < 4; ++i) guitest::Key(e->Handle(), VK_UP);
         guitest::RunUntilIdle();
         guitest::Key(e->Handle(), 'Z', guitest::Ctrl);
       }},
  };
  guitest::SetCaretBlinking(false);
  for (const auto& c : changes)
    for (const auto& l : leaves) {
      SCOPED_TRACE(testing::Message() << c.what << ", then " << l.what);
      ASSERT_TRUE(form->OpenDocument(Doc((std::string(c.what) + l.what + ".txt").c_str(), "one\ntwo\nthree\nfour\nfive\nsix")));
      TCustomCodeEdit* e = CurrentEditor;
      e->SetFocus();
      guitest::RunUntilIdle();
      c.change(e);
      guitest::RunUntilIdle();
      l.leave(e);
      guitest::RunUntilIdle();
      ASSERT_GT(e->CaretY(), 2);
      guitest::Pixels whole;
      EXPECT_EQ(DifferingFromAWholeRepaint(e, whole), 0);
    }
}

}  // namespace

TEST_F(NoteFormTest, ToolbarsHoldTheirItemsInOrderAndAClickRunsTheCommand) {
  Make();
  EXPECT_EQ(GetCurrentThemeName(), "Stripes");
  ASSERT_EQ(form->Toolbar->Parent(), form->TopDock);
  ASSERT_EQ(form->HtmlToolbar->Parent(), form->TopDock);
  // The shown items by their hints, separators as "-".
  auto shown = [](TBarCustomItem* root) {
    std::vector<WideString> hints;
    for (int i = 0; i < root->Count(); ++i) {
      TBarCustomItem* it = root->Items(i);
      if (!it->Visible()) continue;
      hints.push_back(dynamic_cast<TBarSeparatorItem*>(it) ? u"-" : it->Hint());
    }
    return hints;
  };
  std::vector<WideString> expected;
  for (const char* h :
       {"Новый документ", "Открыть файл", "Сохранить", "-", "Отменить", "Повторить", "-",
        "Вырезать в буфер обмена", "Копировать в буфер обмена", "Вставить из буфера обмена", "-",
        "Показать, скрыть панель инструментов", "Расширенный поиск", "-", "Перенос слов", "-",
        "Увеличить шрифт", "Уменьшить шрифт", "-", "-", "Сдвинуть выделенный текст влево",
        "Сдвинуть выделенный текст вправо", "-", "Найти соответствующую скобку", "-",
        "Изменить подсветку синтаксиса"})
    expected.push_back(Utf8ToWide(h));
  EXPECT_EQ(shown(form->Toolbar->Items()), expected);
  EXPECT_EQ(form->Toolbar->Items()->Items(form->Toolbar->Items()->Count() - 2), form->SkinSMSyntax);
  EXPECT_EQ(form->SkinSMSyntax->Count(), 12);
  const std::vector<WideString> html = shown(form->HtmlToolbar->Items());
  ASSERT_EQ(html.size(), 19u);
  EXPECT_EQ(html[0], u"FTP");
  EXPECT_EQ(form->HtmlToolbar->Items()->Items(1)->Caption(), Utf8ToWide(" Шрифт: "));
  EXPECT_EQ(form->HtmlToolbar->Items()->Items(2), form->lstFonts);
  EXPECT_EQ(html[14], Utf8ToWide("Вставка"));
  EXPECT_EQ(html[18], Utf8ToWide("Заголовок"));

  auto clickItem = [&](TBarCustomItem* item) {
    TBarItemViewer* v = form->Toolbar->View()->Find(item);
    ASSERT_NE(v, nullptr);
    const TRect r = v->BoundsRect;
    guitest::Click(form->Toolbar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  };
  // "Новый документ" opens an untitled page.
  clickItem(form->Toolbar->Items()->Items(0));
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_FALSE(form->SkinItem16->Enabled());
  Type("x");
  EXPECT_TRUE(form->SkinItem16->Enabled());
  // Word wrap on, its menu item following.
  clickItem(form->ToolButton19);
  EXPECT_TRUE(CurrentEditor->WordWrap());
  EXPECT_TRUE(form->N33->Checked());
  EXPECT_TRUE(form->ToolButton19->Checked());
}

TEST_F(NoteFormTest, ThemedPopupsAreRaisedInTheButtonFace) {
  Make();
  EXPECT_EQ(GetCurrentThemeName(), "Stripes");
  // The form starts with flat menus off.
  EXPECT_EQ(GetSkinSysParam(1), 1);
  EXPECT_FALSE(SkinState.UseFlatMenus);
  EXPECT_EQ(SkinState.MenuColor, SkinState.ToolbarColor);
  // A popup's frame as the theme paints it: a dark line, then a raised edge
  // (white at the top and left) around the button face, not the flat menu
  // colour.
  ASSERT_NE(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_MENU));
  TBitmap frame;
  frame.SetSize(40, 30);
  TSkinPopupInfo info;
  info.ViewType = svtPopup;
  CurrentTheme->PaintPopupNCArea(frame.Canvas()->Handle(), Rect(0, 0, 40, 30), info);
  EXPECT_EQ(frame.Canvas()->Pixels(1, 15), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(frame.Canvas()->Pixels(20, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(frame.Canvas()->Pixels(38, 15), ColorToRGB(clBtnShadow));
  EXPECT_EQ(frame.Canvas()->Pixels(20, 15), ColorToRGB(clBtnFace));
}

TEST_F(NoteFormTest, CutCopyAndPasteActOnTheFocusedControl) {
  Make();
  form->N7Click(form);
  ASSERT_EQ(form->PageCount(), 1);
  Type("one two");
  // An edit of the window beside the editor.
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(300, 300, 120, 21);
  edit->SetText("abc");
  guitest::RunUntilIdle();

  auto clickItem = [&](const char* hint) {
    TBarCustomItem* item = nullptr;
    for (int i = 0; i < form->Toolbar->Items()->Count(); ++i)
      if (form->Toolbar->Items()->Items(i)->Hint() == Utf8ToWide(hint)) item = form->Toolbar->Items()->Items(i);
    ASSERT_NE(item, nullptr) << hint;
    TBarItemViewer* v = form->Toolbar->View()->Find(item);
    ASSERT_NE(v, nullptr);
    const TRect r = v->BoundsRect;
    guitest::Click(form->Toolbar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  };

  // The toolbar on the editor: copy the selection, cut it, paste it back.
  CurrentEditor->SetFocus();
  CurrentEditor->SetSelStart(4);
  CurrentEditor->SetSelLength(3);
  clickItem("Копировать в буфер обмена");
  EXPECT_EQ(Clipboard()->AsText(), "two");
  clickItem("Вырезать в буфер обмена");
  EXPECT_EQ(CurrentEditor->Text(), "one ");
  clickItem("Вставить из буфера обмена");
  EXPECT_EQ(CurrentEditor->Text(), "one two");

  // The same items on the focused edit leave the editor alone.
  guitest::Click(edit->Handle(), 5, 5);
  guitest::Key(edit->Handle(), VK_END);
  guitest::Key(edit->Handle(), VK_HOME, guitest::Shift);
  guitest::RunUntilIdle();
  ASSERT_EQ(edit->SelLength(), 3);
  clickItem("Вырезать в буфер обмена");
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(Clipboard()->AsText(), "abc");
  clickItem("Вставить из буфера обмена");
  clickItem("Вставить из буфера обмена");
  EXPECT_EQ(edit->Text(), "abcabc");
  EXPECT_EQ(CurrentEditor->Text(), "one two");

  // The editors' context menu by real keys: Undo, Cut, Copy, Paste, Select All.
  Clipboard()->SetAsText("zz");
  CurrentEditor->SetFocus();
  CurrentEditor->SetSelStart(0);
  CurrentEditor->SetSelLength(3);
  auto popupItem = [&](int downs) {
    const TPoint p = CurrentEditor->RowColumnToPixels(CurrentEditor->BufferToDisplayPos({2, 1}));
    guitest::Click(CurrentEditor->Handle(), p.X, p.Y + 2, guitest::Button::Right);
    for (int i = 0; i < downs; ++i) guitest::DialogKey(VK_DOWN);
    guitest::DialogKey(VK_RETURN);
    guitest::RunUntilIdle();
  };
  popupItem(3);  // "Копировать"
  EXPECT_EQ(Clipboard()->AsText(), "one");
  EXPECT_EQ(edit->Text(), "abcabc");
  popupItem(2);  // "Вырезать"
  EXPECT_EQ(CurrentEditor->Text(), " two");
  // Without a selection cut and copy are greyed as the menu opens; paste and
  // select all are not.
  const TPoint p = CurrentEditor->RowColumnToPixels(CurrentEditor->BufferToDisplayPos({2, 1}));
  guitest::Click(CurrentEditor->Handle(), p.X, p.Y + 2, guitest::Button::Right);
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  TMenuItem* pop = form->PopupMenu1->Items();
  EXPECT_FALSE(pop->Items(2)->Enabled());
  EXPECT_FALSE(pop->Items(3)->Enabled());
  EXPECT_TRUE(pop->Items(4)->Enabled());
  EXPECT_TRUE(pop->Items(6)->Enabled());
  popupItem(1);  // "Отменить"
  EXPECT_EQ(CurrentEditor->Text(), "one two");
}
