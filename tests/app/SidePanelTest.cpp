// The side panel: docked on the left with its two tabs, shown and hidden
// by F4 and kept across a restart; the snippet library's tree, insertion by
// a double click and by a drag onto the editor, adding, editing and
// deleting through the dialog with the file written at once; the outline
// and its jump; the file browser's shell controls made on first use, its
// filters, views and roots, and files opened by a double click; the panel
// making room for a preview and coming back after it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/SidePanel.h"
#include "app/SnippetLibrary.h"
#include "app/SymbolsDlg.h"
#include "app/ScriptRun.h"
#include "controls/ToolPanel.h"
#include "controls/UiCmboBx.h"
#include "controls/UiSplit.h"
#include "controls/UiTreeVw.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "shell/UiShellList.h"
#include "shell/UiShellTree.h"
#include "shell/UiShellUtils.h"
#include "tabs/DocTabSet.h"
#include "tests/app/MainFormFixture.h"
#include "themes/SkinDkPanels.h"

namespace {

std::string ReadBytes(const AnsiString& name) {
  std::ifstream in(ToNativePath(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SidePanelTest : public MainFormTest {
protected:
  SidePanelTest() {
    ForceDirectories(tmp / "prog/Patterns");
    WriteBytes(Lib(), "HTML=\r\nBold=<b>|</b>\r\nBr=<br>\r\nPHP=\r\nEcho=echo \"|\";\r\n");
  }
  AnsiString Lib() const { return tmp / "prog/Patterns/Test.lbr"; }
  TFL_Panel* P() const { return form->FL_Panel; }
  // The node of the library tree with this caption.
  TTreeNode* Node(const char* Caption) const {
    TTreeNodes* items = P()->TVInsert->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Item(i)->Text() == Ru(Caption)) return items->Item(i);
    return nullptr;
  }
  // The tree as "Group(child,child) top".
  std::string TreeText(TUiCustomTreeView* tree) const {
    std::string s;
    TTreeNodes* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TTreeNode* n = items->Item(i);
      if (n->Level() != 0) continue;
      if (!s.empty()) s += ' ';
      s += n->Text();
      if (n->Count() == 0) continue;
      s += '(';
      for (int j = 0; j < n->Count(); ++j) {
        if (j) s += ',';
        s += n->Item(j)->Text();
      }
      s += ')';
    }
    return s;
  }
  void SelectLibrary(const char* Name) {
    const int i = P()->CBFiles->Items()->IndexOf(Name);
    ASSERT_GE(i, 0) << Name;
    P()->CBFiles->SetItemIndex(i);
    P()->CBFilesChange();
  }
  // Points a shell locator at a folder.
  static void Locate(TUiShellLocator& Where, const AnsiString& Path) {
    LPITEMIDLIST id = nullptr;
    ASSERT_EQ(PathToIdList(Path, id), S_OK) << Path;
    Where.SetIdList(id);
    ShellMemFree(id);
  }
  TPoint NodeCentre(TTreeNode* Node) const {
    Node->MakeVisible();
    const TRect r = Node->DisplayRect(true);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Answers the snippet dialog with a name and a text (the text only
  // where it can be typed).
  void AnswerDialog(const char* Name, const char* Text) {
    guitest::Then([=] {
      auto* dlg = dynamic_cast<TSymbolsDlg*>(Screen->ActiveForm());
      ASSERT_NE(dlg, nullptr);
      dlg->EditName->SetText(Ru(Name));
      if (dlg->EditText->Enabled()) dlg->EditText->SetText(Ru(Text));
      guitest::Key(dlg->EditName->Handle(), VK_RETURN);
    });
  }
};

TEST_F(SidePanelTest, ThePanelIsDockedLeftWithTwoTabsAndF4AndItsStateLastAcrossARestart) {
  Make();
  TSkinDockablePanel* panel = form->Tool_Panel;
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->Visible());
  EXPECT_EQ(panel->CurrentDock(), form->LeftMultiDock);
  EXPECT_EQ(panel->Caption(), u"Tools");
  EXPECT_EQ(panel->DockedWidth(), 193);
  EXPECT_EQ(panel->MinClientWidth(), 100);
  EXPECT_GT(form->LeftMultiDock->Width(), 100);
  // Left of the editors, below the tab bar's row.
  EXPECT_LE(form->LeftMultiDock->BoundsRect().Right, form->Panel2->BoundsRect().Left);
  EXPECT_EQ(P()->Parent(), panel);
  EXPECT_EQ(form->Tool_Tab->Parent(), panel);
  EXPECT_EQ(form->Tool_Tab->BoundsRect().Bottom, panel->ClientHeight());
  // Two tabs with images and no captions; the library's in front at first.
  ASSERT_EQ(form->Tool_Tab->DocTabs()->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(form->Tool_Tab->DocTabs()->Items(i)->Caption(), "");
    EXPECT_GE(form->Tool_Tab->DocTabs()->Items(i)->ImageIndex(), 0);
  }
  EXPECT_EQ(form->Tool_Tab->TabIndex(), 1);
  EXPECT_EQ(P()->ToolPanel2->Caption(), Ru("Инспектор кода"));
  EXPECT_EQ(P()->ToolPanel1->Caption(), Ru("Обзор файлов"));
  EXPECT_TRUE(P()->LF_Panel2->Visible());
  EXPECT_EQ(P()->ShellTree, nullptr);  // no shell controls before the browser is asked for

  // F4 hides and shows it (the editors take the room), the hidden item shows it.
  form->N7Click(form);
  guitest::RunUntilIdle();
  guitest::Key(CurrentEditor->Handle(), VK_F4);
  guitest::RunUntilIdle();
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(form->LeftMultiDock->Width(), 0);
  EXPECT_EQ(form->Panel2->BoundsRect().Left, 0);
  form->SkinItem9Click();
  guitest::RunUntilIdle();
  EXPECT_TRUE(panel->Visible());
  guitest::Key(CurrentEditor->Handle(), VK_F4);
  guitest::RunUntilIdle();
  EXPECT_FALSE(panel->Visible());

  // Hidden, on the browser tab: both come back with the next window.
  form->Tool_Tab->SetTabIndex(0);
  guitest::RunUntilIdle();
  ASSERT_NE(P()->ShellTree, nullptr);
  form->FormClose();
  delete form;
  form = nullptr;
  TIniFile ini(SettingsFileName());
  EXPECT_FALSE(ini.ReadBool("Form", "Left_P", true));
  EXPECT_EQ(ini.ReadInteger("Form", "TabIndex", 1), 0);
  Make();
  EXPECT_FALSE(form->Tool_Panel->Visible());
  EXPECT_EQ(form->Tool_Tab->TabIndex(), 0);
  EXPECT_NE(P()->ShellTree, nullptr);
  form->SkinItem2Click();
  form->Tool_Tab->SetTabIndex(1);
  form->Tool_Panel->SetDockedWidth(240);
  guitest::RunUntilIdle();
  form->FormClose();
  delete form;
  form = nullptr;
  Make();
  EXPECT_TRUE(form->Tool_Panel->Visible());
  EXPECT_EQ(form->Tool_Tab->TabIndex(), 1);
  EXPECT_EQ(form->Tool_Panel->DockedWidth(), 240);
}

// Saved panel sizes past the window (the largest number there is) leave
// the editors their least room: the side panel is as wide as the window
// allows beside them, the messages panel as high, the size written back is
// the one shown, and a window made narrower takes the side panel with it.
TEST_F(SidePanelTest, SavedPanelSizesLeaveTheEditorsTheirLeastRoom) {
  {
    TIniFile ini(SettingsFileName());
    ini.WriteInteger("Form", "Width", 800);
    ini.WriteInteger("Form", "Height", 600);
    const struct {
      const char* panel;
      const char* dock;
      const char* key;
    } saved[] = {{"Tool_Panel", "LeftMultiDock", "DPDockedWidth"}, {"Debug_Panel", "BottomMultiDock", "DPDockedHeight"}};
    for (const auto& p : saved) {
      ini.WriteInteger(p.panel, "Rev", 2000);
      ini.WriteInteger(p.panel, "Visible", 1);
      ini.WriteString(p.panel, "DockedTo", p.dock);
      ini.WriteInteger(p.panel, p.key, 2147483647);
    }
  }
  Make();
  form->Debug_Panel->SetVisible(true);
  guitest::RunUntilIdle();
  const auto editorsAcross = [this] { return form->ClientWidth() - form->LeftMultiDock->Width(); };
  EXPECT_GE(editorsAcross(), TNoteForm::kEditorLeastWidth);
  // The panel takes what is left, no less.
  EXPECT_LT(editorsAcross(), TNoteForm::kEditorLeastWidth + 40);
  EXPECT_LE(form->BottomMultiDock->Height(), form->ClientHeight() - TNoteForm::kEditorLeastHeight);
  EXPECT_GT(form->Tool_Panel->DockedWidth(), 100);
  // The panel's close box stays in the window: its right edge does.
  EXPECT_LE(form->LeftMultiDock->Left() + form->LeftMultiDock->Width(), form->ClientWidth());
  form->SetWidth(600);
  guitest::RunUntilIdle();
  EXPECT_GE(editorsAcross(), TNoteForm::kEditorLeastWidth);
  const int width = form->Tool_Panel->DockedWidth(), height = form->Debug_Panel->DockedHeight();
  form->FormClose();
  delete form;
  form = nullptr;
  TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Tool_Panel", "DPDockedWidth", 0), width);
  EXPECT_EQ(ini.ReadInteger("Debug_Panel", "DPDockedHeight", 0), height);
  EXPECT_LT(width, 600 - TNoteForm::kEditorLeastWidth);
  EXPECT_LT(height, 600 - TNoteForm::kEditorLeastHeight);
}

TEST_F(SidePanelTest, LibrariesAreListedAndASnippetGoesInByDoubleClickWithTheCaretAtTheBar) {
  WriteBytes(tmp / "prog/Patterns/Another.lbr", "G=\r\nx=y\r\n");
  WriteBytes(tmp / "prog/Patterns/notes.txt", "not a library");
  Make();
  // The names up to the first ".", and the first one loaded.
  ASSERT_EQ(P()->CBFiles->Items()->Count(), 2);
  EXPECT_EQ(P()->CBFiles->Items()->Strings(0), "Another");
  EXPECT_EQ(P()->CBFiles->Items()->Strings(1), "Test");
  EXPECT_EQ(TreeText(P()->TVInsert), "G(x)");
  SelectLibrary("Test");
  EXPECT_EQ(TreeText(P()->TVInsert), "HTML(Bold,Br) PHP(Echo)");
  TTreeNode* html = Node("HTML");
  EXPECT_EQ(html->ImageIndex(), TFL_Panel::imGroupClosed);
  html->Expand(false);
  EXPECT_EQ(html->ImageIndex(), TFL_Panel::imGroupOpen);
  html->Collapse(false);
  EXPECT_EQ(html->ImageIndex(), TFL_Panel::imGroupClosed);

  // Without a document nothing happens.
  Node("Bold")->SetSelected(true);
  P()->TVInsertDblClick();

  form->N7Click(form);
  CurrentEditor->SetText("ab");
  CurrentEditor->SetCaretXY(BufferCoord(2, 1));
  guitest::RunUntilIdle();
  // A real double click on "Bold".
  TTreeNode* bold = Node("Bold");
  const TPoint at = NodeCentre(bold);
  guitest::DoubleClick(P()->TVInsert->Handle(), at.X, at.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->LineText(), "a<b></b>b");
  EXPECT_EQ(CurrentEditor->CaretX(), 5);
  EXPECT_TRUE(CurrentEditor->Focused());

  // Over a selection, without a bar; a group inserts nothing.
  CurrentEditor->SetText("one two");
  CurrentEditor->SetBlockBegin(BufferCoord(5, 1));
  CurrentEditor->SetBlockEnd(BufferCoord(8, 1));
  Node("Br")->SetSelected(true);
  P()->TVInsertDblClick();
  EXPECT_EQ(CurrentEditor->LineText(), "one <br>");
  EXPECT_EQ(CurrentEditor->CaretX(), 9);
  Node("PHP")->SetSelected(true);
  P()->TVInsertDblClick();
  EXPECT_EQ(CurrentEditor->LineText(), "one <br>");
}

TEST_F(SidePanelTest, ASnippetDraggedOntoTheEditorLandsWhereItIsDropped) {
  Make();
  SelectLibrary("Test");
  form->N7Click(form);
  CurrentEditor->SetText("first line\r\nsecond line\r\nthird");
  CurrentEditor->SetCaretXY(BufferCoord(1, 1));
  guitest::RunUntilIdle();
  Node("HTML")->Expand(false);
  guitest::RunUntilIdle();
  const TPoint from = NodeCentre(Node("Bold"));
  // Between "second" and " line": the point of row 2, column 7 in the
  // editor, given in the tree's own coordinates.
  TPoint target = CurrentEditor->RowColumnToPixels(TDisplayCoord{7, 2});
  target.Y += 3;
  TPoint to = target;
  ClientToScreen(CurrentEditor->Handle(), &to);
  ScreenToClient(P()->TVInsert->Handle(), &to);
  guitest::Drag(P()->TVInsert->Handle(), from, to, 8);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->Lines()->Strings(1), "second<b></b> line");
  EXPECT_EQ(CurrentEditor->CaretY(), 2);
  EXPECT_EQ(CurrentEditor->CaretX(), 10);
  EXPECT_EQ(CurrentEditor->Lines()->Strings(0), "first line");
  EXPECT_FALSE(P()->SnippetDragging());

  // Text dragged from elsewhere (another control) is not taken.
  bool accept = true;
  form->CodeEdit1DragOver(CurrentEditor, P()->CBFiles, 5, 5, accept);
  EXPECT_FALSE(accept);
}

TEST_F(SidePanelTest, AddEditAndDeleteGoThroughTheDialogAndAreWrittenAtOnce) {
  Make();
  SelectLibrary("Test");
  // A snippet before "Br" in its group.
  Node("Br")->SetSelected(true);
  AnswerDialog("Italic", "<i>|</i>");
  P()->BtnAdd1Click();
  EXPECT_EQ(ReadBytes(Lib()), "HTML=\r\nBold=<b>|</b>\r\nItalic=<i>|</i>\r\nBr=<br>\r\nPHP=\r\nEcho=echo \"|\";\r\n");
  EXPECT_EQ(TreeText(P()->TVInsert), "HTML(Bold,Italic,Br) PHP(Echo)");
  ASSERT_NE(P()->TVInsert->Selected(), nullptr);
  EXPECT_EQ(P()->TVInsert->Selected()->Text(), "Italic");
  // A group before "PHP": its text edit is off, its placeholder comes along.
  Node("PHP")->SetSelected(true);
  bool textOff = false;
  guitest::Then([&] {
    auto* dlg = dynamic_cast<TSymbolsDlg*>(Screen->ActiveForm());
    ASSERT_NE(dlg, nullptr);
    textOff = !dlg->EditText->Enabled();
  });
  AnswerDialog("CSS", "");
  P()->BtnAdd1Click();
  EXPECT_TRUE(textOff);
  EXPECT_EQ(ReadBytes(Lib()),
            "HTML=\r\nBold=<b>|</b>\r\nItalic=<i>|</i>\r\nBr=<br>\r\nCSS=\r\nnone=none\r\nPHP=\r\nEcho=echo \"|\";\r\n");
  EXPECT_EQ(TreeText(P()->TVInsert), "HTML(Bold,Italic,Br) CSS(none) PHP(Echo)");
  // Editing shows the entry and writes it back.
  Node("Echo")->SetSelected(true);
  AnsiString shownName, shownText;
  guitest::Then([&] {
    auto* dlg = dynamic_cast<TSymbolsDlg*>(Screen->ActiveForm());
    ASSERT_NE(dlg, nullptr);
    shownName = dlg->EditName->Text();
    shownText = dlg->EditText->Text();
  });
  AnswerDialog("Print", "print \"|\";");
  P()->BtnEdit1Click();
  EXPECT_EQ(shownName, "Echo");
  EXPECT_EQ(shownText, "echo \"|\";");
  EXPECT_EQ(TreeText(P()->TVInsert), "HTML(Bold,Italic,Br) CSS(none) PHP(Print)");
  // Cancel changes nothing.
  const std::string before = ReadBytes(Lib());
  Node("Bold")->SetSelected(true);
  guitest::Then([] { guitest::Key(Screen->ActiveForm()->Handle(), VK_ESCAPE); });
  P()->BtnEdit1Click();
  EXPECT_EQ(ReadBytes(Lib()), before);

  // A group with children is not deleted, and nothing is asked.
  Node("CSS")->SetSelected(true);
  P()->BtnDel1Click();
  EXPECT_EQ(ReadBytes(Lib()), before);
  // Its placeholder is, after the question (No keeps it); the Delete key
  // asks the same.
  Node("none")->SetSelected(true);
  P()->TVInsert->SetFocus();
  guitest::ShownBox asked;
  guitest::Key(P()->TVInsert->Handle(), VK_DELETE);
  guitest::ClickBoxButton(1, &asked);  // No
  guitest::RunUntilIdle();
  // (the box shows the question without its closing tab)
  EXPECT_EQ(asked.text, Ru("Вы уверенны что хотите удалить выделенный пункт ?"));
  EXPECT_EQ(asked.caption, "Vellumar 2007");
  EXPECT_EQ(ReadBytes(Lib()), before);
  guitest::AnswerBox(VK_RETURN);  // Yes
  P()->BtnDel1Click();
  // Then the empty group itself.
  Node("CSS")->SetSelected(true);
  guitest::AnswerBox(VK_RETURN);
  P()->BtnDel1Click();
  EXPECT_EQ(ReadBytes(Lib()), "HTML=\r\nBold=<b>|</b>\r\nItalic=<i>|</i>\r\nBr=<br>\r\nPHP=\r\nPrint=print \"|\";\r\n");
  EXPECT_EQ(TreeText(P()->TVInsert), "HTML(Bold,Italic,Br) PHP(Print)");
}

TEST_F(SidePanelTest, SnippetsOfOneNameEachInsertAndDeleteTheirOwnLine) {
  WriteBytes(Lib(), "A=\r\nTag=<one>\r\nB=\r\nTag=<two>\r\n");
  Make();
  SelectLibrary("Test");
  form->N7Click(form);
  TTreeNodes* items = P()->TVInsert->Items();
  TTreeNode* second = items->Item(3);
  ASSERT_EQ(second->Text(), "Tag");
  second->SetSelected(true);
  P()->TVInsertDblClick();
  EXPECT_EQ(CurrentEditor->LineText(), "<two>");
  guitest::AnswerBox(VK_RETURN);
  P()->BtnDel1Click();
  EXPECT_EQ(ReadBytes(Lib()), "A=\r\nTag=<one>\r\nB=\r\n");
}

TEST_F(SidePanelTest, BadLibrariesNeitherCrashNorLoseAnything) {
  // Junk lines, an empty library, and one that cannot be written.
  WriteBytes(Lib(), "junk without equals\r\n=no name\r\nTop=<top>\r\nG=\r\n\r\nx=1\r\n");
  WriteBytes(tmp / "prog/Patterns/Empty.lbr", "");
  Make();
  SelectLibrary("Empty");
  EXPECT_EQ(TreeText(P()->TVInsert), "");
  // An empty library takes its first group.
  AnswerDialog("First", "");
  P()->BtnAdd1Click();
  EXPECT_EQ(ReadBytes(tmp / "prog/Patterns/Empty.lbr"), "First=\r\nnone=none\r\n");

  SelectLibrary("Test");
  EXPECT_EQ(TreeText(P()->TVInsert), "junk without equals(Top) G(x)");
  // Nowhere to write (the program's folder closed, the user's impossible):
  // the change is reported, the file and the tree stay as they were.
  const std::string before = ReadBytes(Lib());
  SetDataRootsForTesting(tmp / "prog/", "/proc/vellumar-none/", tmp / "config/", false);
  Node("x")->SetSelected(true);
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN);  // the question
  guitest::AnswerBox(VK_RETURN, &seen);
  P()->BtnDel1Click();
  guitest::RunUntilIdle();
  EXPECT_NE(seen.text.find("vellumar-none"), std::string::npos) << seen.text;
  EXPECT_EQ(ReadBytes(Lib()), before);
  EXPECT_EQ(TreeText(P()->TVInsert), "junk without equals(Top) G(x)");

  // A library that is a link to a kernel file that never ends: read only
  // as far as a data file may be, said once, and the tree stays.
  const AnsiString endless = tmp / "prog/Patterns/Endless.lbr";
  ASSERT_EQ(::symlink("/proc/self/pagemap", ToNativePath(endless).c_str()), 0);
  P()->CBFiles->Items()->Add("Endless");
  guitest::AnswerBox(VK_RETURN, &seen);
  SelectLibrary("Endless");
  EXPECT_NE(seen.text.find("Endless.lbr\". The file is too large"), std::string::npos) << seen.text;
  EXPECT_EQ(TreeText(P()->TVInsert), "junk without equals(Top) G(x)");
}

TEST_F(SidePanelTest, TheOutlineListsTheDocumentAndJumpsToALine) {
  Make();
  EXPECT_FALSE(P()->SizePanel2->Visible());
  form->N7Click(form);
  CurrentEditor->SetText(
      "<?php\r\ninclude('a.php');\r\n// function hidden()\r\nfunction ShowTitle($x) {\r\n"
      "  echo $this->title;\r\n}\r\nclass Page {\r\n}\r\n");
  guitest::RunUntilIdle();
  form->SkinItem3Click();
  guitest::RunUntilIdle();
  EXPECT_TRUE(P()->SizePanel2->Visible());
  EXPECT_EQ(TreeText(P()->tvCode), "Includes('a.php') Functions(showtitle) Variables(x,this->title) Classes(page )");
  TTreeNodes* items = P()->tvCode->Items();
  const int images[4] = {6, 8, 9, 7};
  int root = 0;
  for (int i = 0; i < items->Count(); ++i)
    if (items->Item(i)->Level() == 0) {
      EXPECT_EQ(items->Item(i)->ImageIndex(), images[root++]);
    }
  // A double click on the function puts the caret on its line.
  TTreeNode* fn = nullptr;
  for (int i = 0; i < items->Count(); ++i)
    if (items->Item(i)->Text() == "showtitle") fn = items->Item(i);
  ASSERT_NE(fn, nullptr);
  fn->Parent()->Expand(false);
  guitest::RunUntilIdle();
  const TPoint at = NodeCentre(fn);
  guitest::DoubleClick(P()->tvCode->Handle(), at.X, at.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->CaretY(), 4);
  EXPECT_EQ(CurrentEditor->CaretX(), 1);
  EXPECT_TRUE(CurrentEditor->Focused());
  // A picture of the screen to look at, when asked for (run on a display).
  if (const char* dir = std::getenv("VELLUMAR_SHOT_DIR")) {
    for (int i = 0; i < items->Count(); ++i) items->Item(i)->Expand(false);
    guitest::RunFor(500);
    EXPECT_EQ(std::system(("import -window root " + std::string(dir) + "/outline.png").c_str()), 0);
  }
}

TEST_F(SidePanelTest, TheBrowserMakesItsShellControlsOnceAndOpensFilesOnly) {
  ForceDirectories(tmp / "docs/sub");
  WriteBytes(tmp / "docs/page.php", "<?php echo 1;\r\n");
  WriteBytes(tmp / "docs/style.css", "b {}\r\n");
  Make();
  form->Tool_Tab->SetTabIndex(0);
  guitest::RunUntilIdle();
  TUiShellTree* tree = P()->ShellTree;
  TUiShellList* list = P()->ShellList;
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(P()->LF_Panel1->Visible());
  EXPECT_EQ(tree->Parent(), P()->SizePanel1);
  EXPECT_FALSE(tree->Options().Contains(TUiShellTreeOption::stoContextMenus));
  EXPECT_FALSE(tree->Options().Contains(TUiShellTreeOption::stoDynamicRefresh));
  EXPECT_TRUE(tree->Options().Contains(TUiShellTreeOption::stoAutoFill));
  EXPECT_EQ(list->ShellTree(), tree);
  EXPECT_EQ(list->ViewStyle(), TViewStyle::vsReport);
  EXPECT_TRUE(list->GridLines());
  // The same controls after the library and back.
  form->Tool_Tab->SetTabIndex(1);
  form->Tool_Tab->SetTabIndex(0);
  EXPECT_EQ(P()->ShellTree, tree);

  // Eight filters and their masks.
  ASSERT_EQ(P()->cbFIlter->Items()->Count(), 8);
  const char* masks[8] = {"*.*", "*.php;*.php3;*.php4;*.phtml", "*.pl;*.cgi", "*.htm;*.html;*.xhtml",
                          "*.css", "*.js", "*.txt", "*.xml;*.xsl"};
  for (int i = 0; i < 8; ++i) {
    P()->cbFIlter->SetItemIndex(i);
    P()->cbFIlterSelect();
    EXPECT_EQ(list->FileFilter(), masks[i]);
  }
  EXPECT_EQ(P()->cbFIlter->Items()->Strings(7), "XML files (*.xml; *.xsl)");
  // Three views, radio items.
  const TViewStyle views[3] = {TViewStyle::vsList, TViewStyle::vsIcon, TViewStyle::vsReport};
  for (int i = 0; i < 3; ++i) {
    P()->ViewItems[i]->Click();
    EXPECT_EQ(list->ViewStyle(), views[i]);
    EXPECT_TRUE(P()->ViewItems[i]->Checked());
  }
  // The roots; the list follows to the new root.
  P()->RootItems[2]->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->BaseFolder()->CSIDL(), CSIDL_DRIVES);
  EXPECT_EQ(list->Folder()->PathName(), "");  // the computer has no path of its own
  P()->RootItems[0]->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->BaseFolder()->CSIDL(), CSIDL_DESKTOP);
  EXPECT_FALSE(list->Folder()->PathName().empty());
  EXPECT_EQ(list->Folder()->PathName(), tree->BaseFolder()->PathName());
  P()->RootItems[1]->Click();
  EXPECT_EQ(tree->BaseFolder()->CSIDL(), CSIDL_PERSONAL);

  // The docs folder in the list: a folder's double click stays, a file's opens it.
  P()->cbFIlter->SetItemIndex(0);
  P()->cbFIlterSelect();
  TUiShellLocator where;
  Locate(where, tmp / "docs");
  list->SetFolder(&where);
  auto rowOf = [&](const char* name) -> TListItem* {
    for (int i = 0; i < list->Items()->Count(); ++i)
      if (list->Items()->Item(i)->Caption() == name) return list->Items()->Item(i);
    return nullptr;
  };
  auto rows = [&] {
    std::string s = list->Folder()->PathName() + ":";
    for (int i = 0; i < list->Items()->Count(); ++i) {
      s += ' ';
      s += list->Items()->Item(i)->Caption();
    }
    return s;
  };
  ASSERT_TRUE(guitest::RunUntil([&] { return rowOf("sub") && rowOf("page.php"); })) << rows();
  TListItem* sub = rowOf("sub");
  auto doubleClick = [&](TListItem* row) {
    list->SetSelected(row);
    const TRect r = row->DisplayRect(TDisplayCode::drLabel);
    guitest::DoubleClick(list->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  };
  // A folder opens no document (the list itself goes into it).
  doubleClick(sub);
  EXPECT_EQ(form->PageCount(), 0);
  list->SetFolder(&where);
  ASSERT_TRUE(guitest::RunUntil([&] { return rowOf("page.php") != nullptr; })) << rows();
  doubleClick(rowOf("page.php"));
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentPage->FileName, tmp / "docs/page.php");
  EXPECT_EQ(CurrentEditor->LineText(), "<?php echo 1;");
  // A name outside the code page: listed, and opened by a double click.
  {
    std::ofstream(std::filesystem::path(ToNativePath(tmp / "docs")) / "\u65e5\u672c.php") << "x";
    list->Refresh();
    guitest::RunUntilIdle();
    TListItem* odd = nullptr;
    for (int i = 0; i < list->Items()->Count(); ++i)
      if (list->Items()->Item(i)->Caption().find(".php") != AnsiString::npos &&
          list->Items()->Item(i)->Caption() != "page.php")
        odd = list->Items()->Item(i);
    ASSERT_NE(odd, nullptr);
    const int pages = form->PageCount();
    doubleClick(odd);
    ASSERT_EQ(form->PageCount(), pages + 1);
    EXPECT_EQ(CurrentEditor->LineText(), "x");
    EXPECT_TRUE(FileExists(CurrentPage->FileName));
  }
  // The PHP filter leaves the style sheet out.
  P()->cbFIlter->SetItemIndex(1);
  P()->cbFIlterSelect();
  guitest::RunUntilIdle();
  EXPECT_EQ(rowOf("style.css"), nullptr);
  EXPECT_NE(rowOf("page.php"), nullptr);
}

// Del in the browser's list and tree asks before anything goes to the
// trash; No (Escape) leaves it where it is.
TEST_F(SidePanelTest, DelInTheBrowserAsksBeforeMovingToTheTrash) {
  ForceDirectories(tmp / "docs/sub");
  WriteBytes(tmp / "docs/page.php", "<?php echo 1;\r\n");
  // A trash of the test's own.
  const char* const old = std::getenv("XDG_DATA_HOME");
  const std::string kept = old ? old : "";
  ::setenv("XDG_DATA_HOME", ToNativePath(tmp / "share").c_str(), 1);
  struct Restore {
    bool had;
    std::string value;
    ~Restore() { had ? ::setenv("XDG_DATA_HOME", value.c_str(), 1) : ::unsetenv("XDG_DATA_HOME"); }
  } restore{old != nullptr, kept};
  Make();
  form->Tool_Tab->SetTabIndex(0);
  guitest::RunUntilIdle();
  TUiShellTree* tree = P()->ShellTree;
  TUiShellList* list = P()->ShellList;
  ASSERT_NE(tree, nullptr);
  TUiShellLocator docs;
  Locate(docs, tmp / "docs");
  list->SetFolder(&docs);
  guitest::RunUntilIdle();
  TListItem* row = nullptr;
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->Items()->Item(i)->Caption() == "page.php") row = list->Items()->Item(i);
  ASSERT_NE(row, nullptr);
  list->SetSelected(row);
  TUiShellLocator sub;
  Locate(sub, tmp / "docs/sub");

  const struct {
    TWinControl* control;
    const char* name;
    std::function<void()> select;
  } cases[] = {{list, "page.php", [] {}}, {tree, "sub", [&] { tree->SetSelectedFolder(&sub); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.select();
    c.control->SetFocus();
    guitest::RunUntilIdle();
    const AnsiString path = tmp.Dir() + "docs/" + c.name;
    guitest::ShownBox asked;
    guitest::Key(c.control->Handle(), VK_DELETE);
    guitest::AnswerBox(VK_ESCAPE, &asked);
    guitest::RunUntilIdle();
    EXPECT_NE(asked.text.find(AnsiString("\xAB") + c.name + "\xBB"), AnsiString::npos) << asked.text;
    EXPECT_TRUE(FileExists(path) || DirectoryExists(path));
    guitest::Key(c.control->Handle(), VK_DELETE);
    guitest::AnswerBox(VK_RETURN, &asked);
    guitest::RunUntilIdle();
    EXPECT_FALSE(FileExists(path) || DirectoryExists(path));
    EXPECT_TRUE(std::filesystem::exists(ToNativePath(tmp.Dir() + "share/Trash/files/" + c.name)));
  }
}

TEST_F(SidePanelTest, ThePanelMakesRoomForAPreviewAndComesBackAfterIt) {
  Make();
  Options->PhpPath = "/usr/bin/php";
  const AnsiString path = tmp / "docs/p.php";
  WriteBytes(path, "<?php echo 'hi';\r\n");
  ASSERT_TRUE(form->OpenDocument(path));
  guitest::RunUntilIdle();
  ASSERT_TRUE(form->Tool_Panel->Visible());
  form->BtnRunClick(form);
  guitest::RunUntilIdle();
  ASSERT_TRUE(form->WebPanel->Visible());
  EXPECT_FALSE(form->Tool_Panel->Visible());
  EXPECT_TRUE(form->PanelWasVisible);
  form->BtnStopClick(form);
  guitest::RunUntilIdle();
  EXPECT_TRUE(form->Tool_Panel->Visible());
  // Hidden before: hidden after.
  form->SkinItem2Click();
  form->BtnRunClick(form);
  guitest::RunUntilIdle();
  EXPECT_FALSE(form->PanelWasVisible);
  form->BtnStopClick(form);
  EXPECT_FALSE(form->Tool_Panel->Visible());
  // A run stopped before its end brings no preview: the panel comes back
  // at once (it is hidden while the script runs).
  form->SkinItem2Click();
  CurrentEditor->SetText("<?php while (true) { }");
  bool hiddenMeanwhile = false;
  guitest::Then([&] {
    guitest::RunFor(300);
    hiddenMeanwhile = !form->Tool_Panel->Visible();
    form->BtnStopClick(form);
  });
  form->BtnRunClick(form);
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_FALSE(form->WebPanel->Visible());
  EXPECT_TRUE(form->Tool_Panel->Visible());
  // Closing the window during a preview keeps the panel shown for the next.
  CurrentEditor->SetText("<?php echo 'hi';");
  form->BtnRunClick(form);
  guitest::RunUntilIdle();
  ASSERT_TRUE(form->WebPanel->Visible());
  form->FormClose();
  delete form;
  form = nullptr;
  EXPECT_TRUE(TIniFile(SettingsFileName()).ReadBool("Form", "Left_P", false));
}

}  // namespace
