// The settings dialog: the pages by their tree, the values in and out, the
// colours edited in place and given back on Cancel, the tab page's preview,
// file associations, templates and corrections written as they are edited.
// Driven with real clicks and keys.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "app/OptionsDlg.h"
#include "app/ParamDlg.h"
#include "controls/ToolPanel.h"
#include "editor/CodeEditHighlighter.h"
#include "editor/addons/CodeAutoCorrect.h"
#include "editor/addons/CodeEditAutoComplete.h"
#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/core/Registry.h"
#include "platform/core/XdgAssociations.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/ColorBox.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Spin.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/StdCtrlsListBox.h"
#include "tabs/DocTabSet.h"
#include "tests/platform/core/FileTestSupport.h"
#include "tests/app/MainFormFixture.h"

namespace {

// An environment variable set for a test and given back afterwards.
class EnvVar {
public:
  // Keeps the old value as a copy, because setenv may invalidate the pointer that getenv returned.
  // had_ tells a variable that was unset from one that was set to an empty string.
  EnvVar(const char* Name, const std::string& Value) : name_(Name) {
    if (const char* old = std::getenv(Name)) old_ = old, had_ = true;
    ::setenv(Name, Value.c_str(), 1);
  }
  // Puts back the exact earlier state: a variable that was set but empty becomes empty again, and
  // one that did not exist is removed rather than left empty.
  ~EnvVar() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the object. The fixture passes string
  // literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Gives each test its own registry store and desktop folders, and drives the dialog by input
// events. The usual order is Open, Page, the click and type helpers, then Close. Controls are
// clicked at their place on screen, so their page has to be in front first.
class OptionsDlgTest : public MainFormTest {
protected:
  using Step = std::function<void()>;
  // The variables are redirected before a test body can make the main window or the dialog, so
  // neither starts out with the user's real registry or desktop lists. Patterns is made here
  // because several tests write template or correction files straight into it.
  OptionsDlgTest()
      : registry_("VELLUMAR_REGISTRY", ToNativePath(tmp / "registry.dat")),
        xdgConfig_("XDG_CONFIG_HOME", ToNativePath(tmp / "xdg-config")),
        xdgData_("XDG_DATA_HOME", ToNativePath(tmp / "xdg-data")) {
    ForceDirectories(tmp / "prog/Patterns");
  }
  // Takes away a dialog the test left open, for instance after a failed ASSERT. The body runs
  // before the EnvVar members are destroyed, so the dialog goes while the paths are still
  // redirected. After Close() dlg is null and the delete does nothing.
  ~OptionsDlgTest() override {
    delete dlg;
    guitest::RunUntilIdle();
  }
  // The main window, then the dialog shown beside it (modeless, so that
  // each step can be looked at).
  void Open() {
    // The main window is made only if there is none yet. A test can therefore call Make() first
    // and prepare documents, or open the dialog a second time over the same window.
    if (!form) Make();
    dlg = new TOptionsDlg(form);
    dlg->Show();
    guitest::RunUntilIdle();
  }
  // OK or Cancel, then the dialog goes as the modal run ends it.
  void Close(bool Ok, const Step& Then = {}) {
    // Then is called after the click but before the message loop runs, so an answer it scripts is
    // waiting when OK brings up a box. Without it the modal box would stay open with nobody to
    // close it.
    guitest::Click((Ok ? dlg->Button1 : dlg->Button2)->Handle(), 20, 10);
    if (Then) Then();
    guitest::RunUntilIdle();
    // The dialog is shown modeless, so the closing step is called by hand. It comes after the loop
    // has handled the button, and dlg is cleared after the delete so that the destructor does not
    // free it twice.
    dlg->FormClose();
    delete dlg;
    dlg = nullptr;
    guitest::RunUntilIdle();
  }
  // Index counts the tree's items from 0 and is the page number too. The click lands 4 pixels
  // inside the node's text, halfway down its line.
  void Page(int Index) {
    TTreeNode* node = dlg->TreeView1->Items()->Item(Index);
    const TRect r = node->DisplayRect(true);
    guitest::Click(dlg->TreeView1->Handle(), r.Left + 4, r.Top + r.Height() / 2);
    guitest::RunUntilIdle();
  }
  // A click; Then scripts what answers the box or dialog it brings up.
  static void ClickControl(TWinControl* C, const Step& Then = {}) {
    guitest::Click(C->Handle(), 6, 6);
    if (Then) Then();
    guitest::RunUntilIdle();
  }
  // A button without a window of its own: clicked through its parent.
  static void ClickControl(TSpeedButton* B, const Step& Then = {}) {
    // The point is the middle of the button in its parent's client coordinates, since there is no
    // handle to send the click to.
    guitest::Click(B->Parent()->Handle(), B->Left() + B->Width() / 2, B->Top() + B->Height() / 2);
    if (Then) Then();
    guitest::RunUntilIdle();
  }
  // Empties the edit, then types into it.
  static void TypeInto(TEdit* Edit, const AnsiString& Text) {
    // Clearing first makes the result exactly Text, wherever the click puts the caret. The click
    // gives the edit the focus before the keys arrive.
    Edit->SetText("");
    guitest::Click(Edit->Handle(), 4, 6);
    guitest::Type(Edit->Handle(), Text);
    guitest::RunUntilIdle();
  }
  // Drops a combo or colour box's list and clicks entry Item.
  static void Choose(TCustomComboBox* Box, int Item) {
    // Clicks 8 pixels in from the right edge, where the drop button is. A failed ASSERT in this
    // helper leaves only the helper; the calling test goes on.
    guitest::Click(Box->Handle(), Box->Width() - 8, Box->Height() / 2);
    guitest::RunUntilIdle();
    ASSERT_TRUE(Box->DroppedDown());
    // An entry far down the list has to be scrolled into view before it can be clicked. Its
    // rectangle is asked for only afterwards, because an entry near the end cannot reach the top
    // row and may settle anywhere in the list.
    SendMessage(Box->ListHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(Item), 0);
    TRect r;
    SendMessage(Box->ListHandle(), LB_GETITEMRECT, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&r));
    guitest::Click(Box->ListHandle(), r.Left + 30, r.Top + r.Height() / 2);
    guitest::RunUntilIdle();
  }
  // Finds the entry by its colour value rather than its position, so the tests do not depend on
  // the order of the list. The first match is taken, and a colour that is not listed fails the
  // test.
  static void ChooseColor(TColorBox* Box, TColor Color) {
    for (int i = 0; i < Box->Items()->Count(); ++i)
      if (Box->Colors(i) == Color) return Choose(Box, i);
    FAIL() << "no entry for " << Color;
  }
  // OnBox aims at the middle of the check box and may be used only with a TCheckListBox, as the
  // cast is not checked. Otherwise the click falls 60 pixels into the row, on its text, to select
  // it.
  static void ClickRow(TCustomListBox* List, int Index, bool OnBox = false) {
    const TRect r = OnBox ? static_cast<TCheckListBox*>(List)->CheckRect(Index) : List->ItemRect(Index);
    guitest::Click(List->Handle(), OnBox ? r.Left + r.Width() / 2 : r.Left + 60, r.Top + r.Height() / 2);
    guitest::RunUntilIdle();
  }
  void ClickCorrection(int Index) {
    const TRect r = dlg->lvCorrect->Items()->Item(Index)->DisplayRect(TDisplayCode::drLabel);
    guitest::Click(dlg->lvCorrect->Handle(), r.Left + 4, r.Top + r.Height() / 2);
    guitest::RunUntilIdle();
  }
  // Leaving an edited template brings up a question, so this helper takes a Then step as well.
  void ClickTemplate(int Index, const Step& Then = {}) {
    const TRect r = dlg->tvComplete->Items()->Item(Index)->DisplayRect(true);
    guitest::Click(dlg->tvComplete->Handle(), r.Left + 4, r.Top + r.Height() / 2);
    if (Then) Then();
    guitest::RunUntilIdle();
  }
  // Answers the pair dialog that comes up with two texts and OK (or Cancel).
  static void AnswerPair(const AnsiString& Word, const AnsiString& Correction, bool Ok = true) {
    // The script runs later, when the pair dialog is up, so it copies its arguments instead of
    // referring to them. The dialog is found by its type among the open forms. If there is none
    // the script just returns, and the caller's checks on the rows show the failure. Both edits
    // are emptied first because an existing pair may already fill them.
    guitest::Then([=] {
      TParamDlg* d = nullptr;
      for (int i = 0; i < Screen->FormCount() && !d; ++i) d = dynamic_cast<TParamDlg*>(Screen->Forms(i));
      if (!d) return;
      d->Edit1->SetText("");
      d->Edit2->SetText("");
      guitest::Click(d->Edit1->Handle(), 4, 6);
      guitest::Type(d->Edit1->Handle(), Word);
      guitest::Click(d->Edit2->Handle(), 4, 6);
      guitest::Type(d->Edit2->Handle(), Correction);
      guitest::Click((Ok ? d->Button1 : d->Button2)->Handle(), 20, 10);
    });
  }
  // Gives null for an unknown name. The callers use the result straight away, so the name must be
  // one the PHP highlighter has.
  TCodeHighlighterAttributes* PhpAttr(const char* Name) const {
    for (int i = 0; i < Data->php->GetAttributeCount(); ++i)
      if (Data->php->GetAttribute(i)->Name() == Name) return Data->php->GetAttribute(i);
    return nullptr;
  }
  // The result is used as a row number in LBAttr, which relies on the list showing the attributes
  // in the highlighter's own order.
  static int AttrIndex(TCodeCustomHighlighter* H, const char* Name) {
    for (int i = 0; i < H->GetAttributeCount(); ++i)
      if (H->GetAttribute(i)->Name() == Name) return i;
    return -1;
  }

  EnvVar registry_, xdgConfig_, xdgData_;
  TOptionsDlg* dlg = nullptr;
};

TEST_F(OptionsDlgTest, TheTreeBringsEachPageWithItsHeaderAndTheValuesComeFromTheSettings) {
  // The values are written before Open(), so they are in the file whenever the main window or the
  // dialog comes to read it.
  TIniFile ini(SettingsFileName());
  ini.WriteInteger("Options", "RightEdge", 95);
  ini.WriteBool("Options", "ShowNumber", true);
  ini.WriteString("Options", "PhpPath", "/usr/bin/php");
  ini.WriteString("Options", "Associations", ".php,.inc");
  Open();
  const char* headers[8] = {"Настройки редактора", "Настроки синтаксиса", "Настройки вкладок",
                            "Настройки программы", "Завершение кода",     "Корректировка кода",
                            "Отладка",             "Документация"};
  EXPECT_EQ(dlg->Caption(), Ru("Настройки"));
  EXPECT_EQ(dlg->PageIndex(), 0);
  // Goes backwards because the dialog starts on page 0: the first click, on 7, is then a real
  // change, and so is each one down to 0.
  for (int i = 7; i >= 0; --i) {
    Page(i);
    EXPECT_EQ(dlg->PageIndex(), i);
    EXPECT_EQ(dlg->Headers[i]->Caption(), Ru(headers[i])) << i;
  }
  EXPECT_EQ(dlg->SpinEdit1->Value(), 95);
  EXPECT_TRUE(dlg->CbLine->Checked());
  EXPECT_EQ(dlg->ePhpPath->Text(), "/usr/bin/php");
  ASSERT_EQ(dlg->CheckListBox1->Items()->Count(), 2);
  EXPECT_EQ(dlg->CheckListBox1->Items()->Strings(1), ".inc");
  // The extension is in the settings, but the fresh registry store holds no key for it. The check
  // mark shows the association, not the presence in the list.
  EXPECT_FALSE(dlg->CheckListBox1->Checked(0));
  EXPECT_FALSE(dlg->CBAutoSave->Visible());

  // OK writes what the controls hold back into the settings and the file.
  Page(0);
  // The starting value is read, not assumed, so the test holds whichever way the default is set.
  const bool gradient = Options->Gradient;
  ClickControl(dlg->CbGradient);
  ChooseColor(dlg->ColorBox8, clYellow);
  Page(6);
  TypeInto(dlg->ePhpPath, "/opt/no/such/php");
  Close(true);
  EXPECT_EQ(Options->Gradient, !gradient);
  EXPECT_EQ(Options->Color, clYellow);
  EXPECT_EQ(Options->PhpPath, "/opt/no/such/php");
  TIniFile after(SettingsFileName());
  // The old value is passed as the default, so a key that was never written reads as the old value
  // and fails the check.
  EXPECT_EQ(after.ReadBool("Options", "Gradient", gradient), !gradient);
  EXPECT_EQ(after.ReadString("Options", "PhpPath", ""), "/opt/no/such/php");
  EXPECT_EQ(after.ReadString("Options", "Associations", ""), ".php,.inc");
}

TEST_F(OptionsDlgTest, CancelLeavesTheSettingsAsTheyWere) {
  Open();
  const bool numbers = Options->ShowNumber;
  ClickControl(dlg->CbLine);
  EXPECT_NE(dlg->CbLine->Checked(), numbers);
  Close(false);
  EXPECT_EQ(Options->ShowNumber, numbers);
  // Looks for the key and not its value: a Cancel that wrote the old value back would pass a
  // comparison but leave the key behind.
  EXPECT_FALSE(TIniFile(SettingsFileName()).ValueExists("Options", "ShowNumber"));
}

TEST_F(OptionsDlgTest, TheTabPagePreviewsTheColoursAndCaptionsAndOkAppliesThemToTheMainWindow) {
  Make();
  form->N7Click(form);
  // Gives the document a name of its own. After OK its caption has to be made from that name,
  // while the preview's captions are the dialog's samples.
  CurrentPage->FileName = tmp / "docs/a.php";
  Open();
  Page(2);
  ChooseColor(dlg->ColorBox9, clRed);
  EXPECT_EQ(dlg->Tab->SelectedColor(), clRed);
  ChooseColor(dlg->ColorBox10, clLime);
  // One colour box sets both the fill and the border of a tab under the mouse.
  EXPECT_EQ(dlg->Tab->TabHoverColor(), clLime);
  EXPECT_EQ(dlg->Tab->TabHoverBorder(), clLime);
  ChooseColor(dlg->ColorBox11, clNone);
  EXPECT_EQ(dlg->Tab->SelectedColorTo(), clNone);
  // The selected preview tab is painted red (a flat fill without its second
  // colour).
  guitest::Pixels shown = guitest::ClientPixels(dlg->Tab->Handle());
  // Counts pixels of exactly pure red over the whole bar. A blend towards a second colour would
  // leave few of them, which is why clNone was chosen first. The limit of 100 leaves room for the
  // caption and borders.
  EXPECT_GT(shown.Count(TRect{0, 0, dlg->Tab->Width(), dlg->Tab->Height()}, RGB(255, 0, 0)), 100);
  EXPECT_EQ(dlg->Tab->DocTabs()->Items(0)->Caption(), Ru(" Безымянный"));
  ClickControl(dlg->CheckBox6);
  EXPECT_EQ(dlg->Tab->DocTabs()->Items(0)->Caption(), Ru(" Безымянный.txt"));
  EXPECT_EQ(dlg->Tab->DocTabs()->Items(1)->Caption(), Ru(" Безымянный.txt"));
  // The main window's bar is untouched until OK.
  EXPECT_NE(form->Tab->SelectedColor(), clRed);
  Close(true);
  EXPECT_EQ(form->Tab->SelectedColor(), clRed);
  EXPECT_EQ(form->Tab->SelectedColorTo(), clNone);
  EXPECT_EQ(form->Tab->TabHoverBorder(), clLime);
  EXPECT_TRUE(Options->Expansion);
  // The extension is shown because CheckBox6 turned Expansion on, and the folder is left out.
  EXPECT_EQ(form->Tab->DocTabs()->Items(0)->Caption(), " a.php");
}

// ---------------------------------------------------------------------------
// Colours

class OptionsColorTest : public OptionsDlgTest, public testing::WithParamInterface<bool> {};

// Runs once without colour files and once with them. Without files, Cancel has nothing on disk to
// restore from. With them, the saved teal has to come back, and not the built-in colour.
TEST_P(OptionsColorTest, EditsShowInEveryDocumentAtOnceAndCancelGivesThemBack) {
  const bool files = GetParam();
  Make();
  if (files) {
    ForceDirectories(tmp / "prog/Syntax");
    PhpAttr("Comment")->SetForeground(clTeal);
    Data->SaveSyntax();
  }
  // Taken after the files are written, so in the second run the colour kept as the one before is
  // clTeal. The same pointer is read after Cancel, which relies on the attributes being changed in
  // place and not replaced.
  TCodeHighlighterAttributes* comment = PhpAttr("Comment");
  const TColor before = comment->Foreground();
  const int beforeStyle = comment->GetStyleAsInteger();
  // Two PHP documents share the highlighter.
  for (int i = 0; i < 2; ++i) {
    // Each document gets one line of comment text, which gives the red background enough area to
    // be counted.
    form->N7Click(form);
    CurrentEditor->SetText("<?php\r\n// comment comment comment\r\n?>");
    form->SetPageSyntax(9);
  }
  ASSERT_EQ(form->Page(0)->CodeEdit->Highlighter(), form->Page(1)->CodeEdit->Highlighter());
  Open();
  Page(1);
  // Entry 9 is PHP, as the next check confirms.
  Choose(dlg->ComboBox1, 9);
  EXPECT_EQ(dlg->ShownHighlighter(), Data->php);
  EXPECT_EQ(dlg->SETest->Text(), Data->php->GetSampleSource());
  ASSERT_EQ(dlg->LBAttr->Items()->Count(), Data->php->GetAttributeCount());
  const int index = AttrIndex(Data->php, "Comment");
  ClickRow(dlg->LBAttr, index);
  ChooseColor(dlg->ColorBox1, clBlue);
  ChooseColor(dlg->ColorBox2, clRed);
  ClickControl(dlg->CheckBox1);
  EXPECT_EQ(comment->Foreground(), clBlue);
  EXPECT_EQ(comment->Background(), clRed);
  EXPECT_TRUE(comment->Style().Contains(TFontStyle::fsBold));
  // Both documents are painted with it at once: the one in front, then the
  // other brought to the front.
  auto redPixels = [] {
    // Lets pending painting finish before the pixels are read. CurrentEditor is looked up at each
    // call, so the same lambda measures whichever document is in front.
    guitest::RunUntilIdle();
    guitest::Pixels doc = guitest::ClientPixels(CurrentEditor->Handle());
    return doc.Count(TRect{0, 0, CurrentEditor->Width(), CurrentEditor->Height()}, RGB(255, 0, 0));
  };
  EXPECT_GT(redPixels(), 200);
  // The document made last is in front, so the first one has to be brought forward to be measured.
  form->Tab->SetTabIndex(0);
  ASSERT_EQ(CurrentEditor, form->Page(0)->CodeEdit);
  EXPECT_GT(redPixels(), 200);
  Close(false);
  EXPECT_EQ(comment->Foreground(), before);
  EXPECT_EQ(comment->GetStyleAsInteger(), beforeStyle);
  EXPECT_NE(comment->Background(), clRed);
  // Exactly zero: Cancel must repaint the open document as well as restore the attribute, or the
  // old red would still be on screen.
  EXPECT_EQ(redPixels(), 0);
}

// Bool() yields false and true, which GetParam() returns as the choice of running without or with
// colour files.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutColourFiles, OptionsColorTest, testing::Bool());

TEST_F(OptionsDlgTest, OkKeepsTheColoursAndWritesThemAndNoneThenOkWritesEveryFileUnchanged) {
  Open();
  Page(1);
  Choose(dlg->ComboBox1, 9);
  ClickRow(dlg->LBAttr, AttrIndex(Data->php, "Comment"));
  ChooseColor(dlg->ColorBox2, clYellow);
  Close(true);
  EXPECT_EQ(PhpAttr("Comment")->Background(), clYellow);
  EXPECT_EQ(TIniFile(tmp / "prog/Syntax/php.ini").ReadInteger("Comment", "Background", 0), clYellow);

  // "(none)": no preview, nothing to edit; OK writes the files as they are.
  DeleteFile(tmp / "prog/Syntax/php.ini");
  // php.ini was deleted just before, so finding it again at the end proves that the second OK
  // wrote it, with the yellow coming from memory.
  Open();
  Page(1);
  // Another highlighter is shown first, so that "(none)" has a sample text and a list of
  // attributes to clear away.
  Choose(dlg->ComboBox1, 2);
  Choose(dlg->ComboBox1, 0);
  EXPECT_EQ(dlg->ShownHighlighter(), nullptr);
  EXPECT_EQ(dlg->SETest->Text(), "");
  EXPECT_EQ(dlg->LBAttr->Items()->Count(), 0);
  EXPECT_FALSE(dlg->CheckBox1->Enabled());
  EXPECT_FALSE(dlg->ColorBox1->Enabled());
  EXPECT_EQ(dlg->ColorBox1->Selected(), clNone);
  Close(true);
  // The names are spelled as the files are, since on a case-sensitive file system php.ini and
  // Php.ini are different files.
  for (const char* name : {"Pas", "Cpp", "Html", "Css", "Ini", "Js", "Vb", "Xml", "php", "perl"})
    EXPECT_TRUE(FileExists(tmp / ("prog/Syntax/" + AnsiString(name) + ".ini").c_str())) << name;
  EXPECT_EQ(TIniFile(tmp / "prog/Syntax/php.ini").ReadInteger("Comment", "Background", 0), clYellow);
}

TEST_F(OptionsDlgTest, AColourFileThatCannotBeWrittenIsReportedAndTheOldFileStays) {
  // As an ordinary user (root writes into any folder): as root, the test
  // runs again as one in a new process.
  if (unprivileged::RanAsOrdinaryUser()) return;
  // The folder and its files are made while they can still be written; the permissions are taken
  // away only after the old contents have been read.
  ForceDirectories(tmp / "prog/Syntax");
  Make();
  Data->SaveSyntax();
  const std::string old = ReadFileBytes(tmp / "prog/Syntax/Cpp.ini");
  // Neither the folder nor the file can be written (a file that can is
  // written in place, the safe way).
  ::chmod(ToNativePath(tmp / "prog/Syntax/Cpp.ini").c_str(), 0444);
  ::chmod(ToNativePath(tmp / "prog/Syntax").c_str(), 0500);
  // If the file could still be written, the save would succeed and the rest of the test would
  // prove nothing, so it stops here.
  ASSERT_NE(::access(ToNativePath(tmp / "prog/Syntax/Cpp.ini").c_str(), W_OK), 0);
  Open();
  Page(1);
  Choose(dlg->ComboBox1, 2);
  ChooseColor(dlg->ColorBox1, clRed);
  guitest::ShownBox seen;
  Close(true, [&] { guitest::AnswerBox(VK_RETURN, &seen); });
  ::chmod(ToNativePath(tmp / "prog/Syntax").c_str(), 0700);
  // The folder is made writable again before the checks, so a failed one cannot leave it locked
  // for the clean-up.
  EXPECT_FALSE(seen.text.empty());
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Syntax/Cpp.ini"), old);
}

// ---------------------------------------------------------------------------
// Associations

TEST(AssociationItems, ExtensionsAreLowerCasedDottedAndRefusedWithBlanksOrPaths) {
  // The result is the stored form, with one leading dot: "PHP" and ".php" both give ".php". An
  // empty result means refused.
  EXPECT_EQ(AssociationItem("PHP"), ".php");
  EXPECT_EQ(AssociationItem(".Inc"), ".inc");
  EXPECT_EQ(AssociationItem("c++"), ".c++");
  EXPECT_EQ(AssociationItem("tar_gz-1"), ".tar_gz-1");
  for (const char* bad : {"", ".", "a b", "x/y", "..php", "a\\b", "p\thp"}) EXPECT_EQ(AssociationItem(bad), "") << bad;
  EXPECT_EQ(AssociationKey(".php"), "phpfile\\shell\\Vellumar");
}

// What xdg-mime answers as the default application of a MIME type.
std::string XdgMimeDefault(const AnsiString& Type) {
  // Runs the desktop's own tool, which inherits the redirected XDG variables from this process.
  // The line end is trimmed so the answer can be compared whole. A tool that cannot be run gives
  // an empty string.
  std::string out;
  if (FILE* p = ::popen(("xdg-mime query default '" + Type + "' 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST_F(OptionsDlgTest, AnExtensionIsAddedOnceAndAnAssociationMadeAndTakenAway) {
  // Another program's lines in the desktop's list stay as they are.
  const std::string others = "# mine\r\n[Default Applications]\r\ntext/x-foo=other.desktop\r\n";
  ForceDirectories(tmp / "xdg-config");
  WriteBytes(tmp / "xdg-config/mimeapps.list", others);
  Open();
  Page(3);
  TypeInto(dlg->Edit1, "PHP");
  ClickControl(dlg->SButtonAdd);
  TypeInto(dlg->Edit1, ".php");
  ClickControl(dlg->SButtonAdd);
  // Both spellings come to ".php", so the second Add finds it already listed and the count stays
  // 1.
  ASSERT_EQ(dlg->CheckListBox1->Items()->Count(), 1);
  EXPECT_EQ(dlg->CheckListBox1->Items()->Strings(0), ".php");
  EXPECT_FALSE(dlg->CheckListBox1->Checked(0));
  // Blanks and paths are refused with a word.
  guitest::ShownBox seen;
  TypeInto(dlg->Edit1, "a/b");
  ClickControl(dlg->SButtonAdd, [&] { guitest::AnswerBox(VK_RETURN, &seen); });
  EXPECT_NE(seen.text.find(Ru("Недопустимое расширение")), AnsiString::npos);
  EXPECT_EQ(dlg->CheckListBox1->Items()->Count(), 1);

  ClickRow(dlg->CheckListBox1, 0, true);
  EXPECT_TRUE(dlg->CheckListBox1->Checked(0));
  EXPECT_TRUE(dlg->AssociationsTouched());
  Close(true);
  EXPECT_EQ(Options->Associations, ".php");
  {
    // Kept in a block so that this registry object is closed before the dialog opens again and
    // changes the store.
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("phpfile\\shell\\Vellumar\\Command", false));
    EXPECT_EQ(reg.ReadString(""), "\"" + Application->ExeName() + "\" \"%1\"");
    // The leading backslash makes the path count from the root key. Without it the path would be
    // looked up below the Command key opened just before. An empty name reads a key's default
    // value.
    ASSERT_TRUE(reg.OpenKey("\\phpfile\\shell\\Vellumar", false));
    EXPECT_EQ(reg.ReadString(""), Ru("Открыть в Vellumar"));
  }
  // The type is asked for, not written down, because it depends on the MIME database of the
  // machine.
  const AnsiString type = DesktopMimeTypeOfExtension("php");
  ASSERT_FALSE(type.empty());
  std::string list = ReadFileBytes(tmp / "xdg-config/mimeapps.list");
  // rfind at position 0 tests for a prefix: the old text must still open the file, with the new
  // line somewhere after it.
  EXPECT_EQ(list.rfind("# mine\r\n[Default Applications]\r\ntext/x-foo=other.desktop\r\n", 0), 0u) << list;
  EXPECT_NE(list.find(type + "=vellumar.desktop"), std::string::npos) << list;
  EXPECT_NE(ReadFileBytes(tmp / "xdg-data/applications/vellumar.desktop").find("Exec="), std::string::npos);
  EXPECT_EQ(XdgMimeDefault(type), "vellumar.desktop");

  // Checked when it opens again; unchecked and confirmed, the key goes.
  Open();
  ASSERT_EQ(dlg->CheckListBox1->Items()->Count(), 1);
  EXPECT_TRUE(dlg->CheckListBox1->Checked(0));
  Page(3);
  ClickRow(dlg->CheckListBox1, 0, true);
  Close(true);
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(reg.KeyExists("phpfile\\shell\\Vellumar"));
  list = ReadFileBytes(tmp / "xdg-config/mimeapps.list");
  EXPECT_EQ(list.find("vellumar.desktop"), std::string::npos) << list;
  EXPECT_NE(list.find("text/x-foo=other.desktop\r\n"), std::string::npos) << list;
}

TEST_F(OptionsDlgTest, TheCodeTemplatesHintShowsEveryLineItWrapsInto) {
  Open();
  Page(4);
  TPanel* page = dlg->Pages[4];
  TLabel* hint = nullptr;
  // The hint is found by its caption among the page's controls, which here only need to include
  // one label that mentions Ctrl+J.
  for (int i = 0; i < page->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(page->Controls(i)); l && l->Caption().find("Ctrl+J") != AnsiString::npos) hint = l;
  ASSERT_NE(hint, nullptr);
  // The height its lines take at its width, and all of it on the page.
  dlg->Canvas()->Font()->Assign(hint->Font());
  // With DT_CALCRECT and DT_WORDBREAK, DrawText draws nothing: it keeps the given width and moves
  // the bottom down to fit the wrapped lines. The hint's font must be on the canvas first, or the
  // lines would be measured in another size.
  TRect need = Rect(0, 0, hint->Width(), 0);
  DrawText(dlg->Canvas()->Handle(), hint->Caption().data(), static_cast<int>(hint->Caption().size()), &need,
           DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_GE(hint->Height(), need.Height());
  // Across the page beside the list, not a word a line.
  EXPECT_EQ(hint->Left() + hint->Width(), dlg->seComplete->Left() + dlg->seComplete->Width());
  EXPECT_LE(hint->Top() + hint->Height(), page->ClientHeight());
  EXPECT_LE(dlg->seComplete->Top() + dlg->seComplete->Height(), hint->Top());
  Close(false);
}

TEST_F(OptionsDlgTest, DeletingAnExtensionAsksAndLeavesTheAssociationAlone) {
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // Writes the association straight into the store, so it exists before the dialog first opens.
    // The true creates the missing keys.
    ASSERT_TRUE(reg.OpenKey("incfile\\shell\\Vellumar\\Command", true));
    reg.WriteString("", "\"" + Application->ExeName() + "\" \"%1\"");
  }
  TIniFile(SettingsFileName()).WriteString("Options", "Associations", ".inc,.txt");
  Open();
  Page(3);
  EXPECT_TRUE(dlg->CheckListBox1->Checked(0));
  // Nothing selected: nothing to ask about.
  ClickControl(dlg->SButtonDel);
  EXPECT_EQ(dlg->CheckListBox1->Items()->Count(), 2);
  ClickRow(dlg->CheckListBox1, 0);
  // Selecting a row copies its extension into the edit. That is what lets the Add further down put
  // .inc back without typing.
  EXPECT_EQ(dlg->Edit1->Text(), ".inc");
  guitest::ShownBox seen;
  ClickControl(dlg->SButtonDel, [&] { guitest::AnswerBox(VK_RETURN, &seen); });
  EXPECT_EQ(seen.text, Ru("Удалить выделенное расширение из списка? Ассоциации останутся неизмененными."));
  EXPECT_EQ(seen.caption, "Vellumar 2007");
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONQUESTION));
  // Kept above the dialog it asks for, which stays above the main window.
  EXPECT_EQ(seen.owner, dlg->Handle());
  ASSERT_EQ(dlg->CheckListBox1->Items()->Count(), 1);
  EXPECT_EQ(dlg->CheckListBox1->Items()->Strings(0), ".txt");
  // Added again, it shows as the association it still is.
  ASSERT_EQ(dlg->Edit1->Text(), ".inc");
  ClickControl(dlg->SButtonAdd);
  ASSERT_EQ(dlg->CheckListBox1->Items()->Count(), 2);
  EXPECT_EQ(dlg->CheckListBox1->Items()->Strings(1), ".inc");
  EXPECT_TRUE(dlg->CheckListBox1->Checked(1));
  EXPECT_FALSE(dlg->CheckListBox1->Checked(0));
  Close(true);
  // .inc now comes second because it was added again at the end of the list.
  EXPECT_EQ(Options->Associations, ".txt,.inc");
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_TRUE(reg.KeyExists("incfile\\shell\\Vellumar"));
}

TEST_F(OptionsDlgTest, AnAssociationThatCannotBeWrittenIsReported) {
  // A store file that is not a store is never overwritten: writes fail.
  WriteBytes(tmp / "registry.dat", "not a registry store");
  TIniFile(SettingsFileName()).WriteString("Options", "Associations", ".php");
  Open();
  Page(3);
  ClickRow(dlg->CheckListBox1, 0, true);
  guitest::ShownBox seen;
  // The failure comes up on OK, not on the click: the check mark is only carried into the registry
  // when the dialog is accepted.
  Close(true, [&] { guitest::AnswerBox(VK_RETURN, &seen); });
  EXPECT_NE(seen.text.find(Ru("Не удалось изменить ассоциации файлов:")), AnsiString::npos);
  EXPECT_NE(seen.text.find(".php"), AnsiString::npos);
  EXPECT_EQ(ReadFileBytes(tmp / "registry.dat"), "not a registry store");
}

// ---------------------------------------------------------------------------
// Templates

TEST_F(OptionsDlgTest, TemplatesAreShownEditedAppliedAndANewOneStaysInMemoryUntilTheNextSave) {
  // The last line has no line end, while a saved file ends with one. Comparing the bytes therefore
  // shows whether the file was written at all, even if the templates are the same.
  WriteBytes(tmp / "prog/Patterns/AComplete.dci", "[if | if block]\r\nif (|) {\r\n}\r\n[fe | foreach]\r\nforeach");
  Open();
  Page(4);
  ASSERT_EQ(dlg->tvComplete->Items()->Count(), 2);
  ClickTemplate(1);
  EXPECT_EQ(dlg->Edit4->Text(), "fe");
  EXPECT_EQ(dlg->Edit2->Text(), "foreach");
  EXPECT_EQ(dlg->seComplete->Text(), "foreach");
  // Filling the edits from the chosen template must not count as an edit, or each change of
  // template would ask to save.
  EXPECT_FALSE(dlg->TemplateTouched());

  // A new template reaches the file only with the next save.
  ClickControl(dlg->BtnAdd);
  ASSERT_EQ(dlg->tvComplete->Items()->Count(), 3);
  EXPECT_EQ(dlg->tvComplete->Selected()->Text(), "New");
  EXPECT_EQ(dlg->Edit2->Text(), Ru("Новый шаблон"));
  Close(true);
  EXPECT_EQ(form->AutoComplete->TemplateNames()->Count(), 3);
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/AComplete.dci"),
            "[if | if block]\r\nif (|) {\r\n}\r\n[fe | foreach]\r\nforeach");

  // Editing the first and leaving it: Yes saves it, the new one with it.
  Open();
  Page(4);
  ClickTemplate(0);
  TypeInto(dlg->Edit4, "iff");
  EXPECT_TRUE(dlg->TemplateTouched());
  guitest::ShownBox seen;
  // Clicking another node is what raises the question; button 0 is Yes.
  ClickTemplate(1, [&] { guitest::ClickBoxButton(0, &seen); });
  EXPECT_EQ(seen.text, Ru("Шаблон был изменен сохранить изменения ?"));
  EXPECT_EQ(dlg->tvComplete->Items()->Item(0)->Text(), "iff");
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/AComplete.dci"),
            Ru("[iff | if block]\r\nif (|) {\r\n}\r\n[fe | foreach]\r\nforeach\r\n[New | Новый шаблон]\r\n"));

  // Apply without a template chosen does nothing.
  dlg->tvComplete->SetSelected(nullptr);
  guitest::RunUntilIdle();
  // Puts in contents that no save would produce, so any write by Apply would show.
  WriteBytes(tmp / "prog/Patterns/AComplete.dci", "untouched");
  ClickControl(dlg->BtnApply);
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/AComplete.dci"), "untouched");

  // Delete asks, then writes the rest.
  ClickTemplate(2);
  ClickControl(dlg->BtnDel, [&] { guitest::ClickBoxButton(0, &seen); });
  EXPECT_EQ(seen.text, Ru("Вы уверенны что хотите удалить выделенный пункт ?"));
  EXPECT_EQ(dlg->tvComplete->Items()->Count(), 2);
  // The file is written whole from the templates in memory, so nothing of "untouched" remains and
  // only the two others are left.
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/AComplete.dci"),
            "[iff | if block]\r\nif (|) {\r\n}\r\n[fe | foreach]\r\nforeach\r\n");
  Close(false);
}

TEST_F(OptionsDlgTest, AClickPastALinesEndInATemplatePutsTheCaretAtThatEnd) {
  WriteBytes(tmp / "prog/Patterns/AComplete.dci", "[h | heading]\r\n[p | para]\r\nab");
  Open();
  Page(4);
  // An empty body, then a line of two characters: typed after a click far
  // to the right, the text follows what is there, with no blanks before it.
  struct Case {
    int node;
    const char* typed;
    const char* body;
  };
  // A caret left beyond the line's end would pad the gap with blanks: for the body "ab", typing
  // "c" would give "ab", some spaces, then "c" instead of "abc".
  for (const Case& c : {Case{0, "<h1>", "<h1>"}, Case{1, "c", "abc"}}) {
    // Leaving the edited body: No keeps the file as it is.
    ClickTemplate(c.node, [&] {
      // Looked at before the click on the node is handled, so it tells whether that click will
      // ask. The first round has no edit behind it and scripts no answer, since one left over
      // could go to a later box.
      if (dlg->TemplateTouched()) guitest::ClickBoxButton(1);
    });
    guitest::Click(dlg->seComplete->Handle(), dlg->seComplete->ClientWidth() - 20, 6);
    guitest::Type(dlg->seComplete->Handle(), c.typed);
    guitest::RunUntilIdle();
    EXPECT_EQ(dlg->seComplete->Text(), c.body) << c.typed;
  }
  Close(false);
}

// ---------------------------------------------------------------------------
// Corrections

TEST_F(OptionsDlgTest, CorrectionsAreSplitAtTheFirstSeparatorAndAddedEditedAndDeletedIntoTheirFile) {
  // The first line has two separators: it must split into "a" and "b=c", not at the last one.
  WriteBytes(tmp / "prog/Patterns/ACorrect.dci", "a=b=c\r\nteh=the\r\n");
  Open();
  Page(5);
  ASSERT_EQ(dlg->lvCorrect->Items()->Count(), 2);
  EXPECT_EQ(dlg->lvCorrect->Items()->Item(0)->Caption(), "a");
  EXPECT_EQ(dlg->lvCorrect->Items()->Item(0)->SubItems()->Strings(0), "b=c");

  // Edit and delete without a row chosen do nothing.
  ClickControl(dlg->BtnEditCorrect);
  ClickControl(dlg->BtnDelCorrect);
  EXPECT_EQ(dlg->lvCorrect->Items()->Count(), 2);

  ClickControl(dlg->BtnAddCorrect, [&] { AnswerPair("recieve", "receive"); });
  ASSERT_EQ(dlg->lvCorrect->Items()->Count(), 3);
  EXPECT_EQ(dlg->lvCorrect->Items()->Item(2)->Caption(), "recieve");
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/ACorrect.dci"), "a=b=c\r\nteh=the\r\nrecieve=receive\r\n");

  // Cancel takes the new row away again.
  ClickControl(dlg->BtnAddCorrect, [&] { AnswerPair("x", "y", false); });
  EXPECT_EQ(dlg->lvCorrect->Items()->Count(), 3);

  ClickCorrection(1);
  ClickControl(dlg->BtnEditCorrect, [&] { AnswerPair("hte", "the"); });
  EXPECT_EQ(dlg->lvCorrect->Items()->Item(1)->Caption(), "hte");
  // The main window's own list changes as soon as the pair is accepted, without waiting for OK.
  EXPECT_EQ(form->AutoCorrect->Items()->Strings(1), "hte=the");

  ClickCorrection(0);
  ClickControl(dlg->BtnDelCorrect, [&] { guitest::ClickBoxButton(0); });
  EXPECT_EQ(dlg->lvCorrect->Items()->Count(), 2);
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/ACorrect.dci"), "hte=the\r\nrecieve=receive\r\n");
  // Cancel does not take back what was written.
  Close(false);
  EXPECT_EQ(form->AutoCorrect->Items()->Count(), 2);
}

TEST_F(OptionsDlgTest, APairWithTheSeparatorInItIsRefused) {
  Open();
  Page(5);
  const int before = form->AutoCorrect->Items()->Count();
  // One pair is carried through two windows: OK brings up the refusal, Return answers it, and the
  // pair dialog is still there to be cancelled. The inner step copies d because the outer step's
  // local is gone by the time it runs.
  ClickControl(dlg->BtnAddCorrect, [] {
    guitest::Then([] {
      TParamDlg* d = nullptr;
      for (int i = 0; i < Screen->FormCount() && !d; ++i) d = dynamic_cast<TParamDlg*>(Screen->Forms(i));
      if (!d) return;
      guitest::Click(d->Edit1->Handle(), 4, 6);
      guitest::Type(d->Edit1->Handle(), "a=b");
      guitest::Click(d->Button1->Handle(), 20, 10);
      guitest::AnswerBox(VK_RETURN);
      guitest::Then([d] { guitest::Click(d->Button2->Handle(), 20, 10); });
    });
  });
  EXPECT_EQ(form->AutoCorrect->Items()->Count(), before);
}

TEST_F(OptionsDlgTest, AMissingPatternsFolderIsMadeAndAReadOnlyProgramFolderGivesTheUserCopy) {
  // Removes the folder the fixture's constructor made, so the save has to create it.
  std::filesystem::remove_all(ToNativePath(tmp / "prog/Patterns"));
  Open();
  Page(5);
  ClickControl(dlg->BtnAddCorrect, [&] { AnswerPair("qq", "QQ"); });
  EXPECT_NE(ReadFileBytes(tmp / "prog/Patterns/ACorrect.dci").find("qq=QQ\r\n"), std::string::npos);
  // The dialog is dropped without OK or Cancel, and dlg is cleared so that the pointer is never
  // left dangling. The main window stays and serves the second Open().
  delete dlg;
  dlg = nullptr;

  SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", false);
  Open();
  Page(4);
  ClickControl(dlg->BtnAdd);
  // Add alone keeps the template in memory; Apply is the save that picks the folder to write to.
  ClickControl(dlg->BtnApply);
  EXPECT_EQ(ReadFileBytes(tmp / "user/Patterns/AComplete.dci"), Ru("[New | Новый шаблон]\r\n"));
  EXPECT_FALSE(FileExists(tmp / "prog/Patterns/AComplete.dci"));
}

// ---------------------------------------------------------------------------
// Browsing

TEST_F(OptionsDlgTest, TheInterpreterIsChosenAmongTheFilesThatCanRunAndHelpAmongHelpFiles) {
  ForceDirectories(tmp / "bin");
  WriteBytes(tmp / "bin/php8", "#!/bin/sh\n");
  // Named like a program but without the execute permission, so the list of files shows which of
  // the two the dialog goes by.
  WriteBytes(tmp / "bin/php.exe", "not runnable here");
  WriteBytes(tmp / "bin/manual.chm", "");
  ::chmod(ToNativePath(tmp / "bin/php8").c_str(), 0755);
  // The path names no file but lies in the test's folder, whose contents the file dialog is
  // expected to list.
  TIniFile(SettingsFileName()).WriteString("Options", "PhpPath", tmp / "bin/none");
  Open();
  Page(6);
  guitest::ShownFileDialog seen;
  ClickControl(dlg->BtnPhpPath, [&] { guitest::AnswerFileDialog(tmp / "bin/php8", 0, &seen); });
  EXPECT_EQ(dlg->ePhpPath->Text(), tmp / "bin/php8");
  ASSERT_EQ(seen.filters.size(), 1u);
  EXPECT_EQ(seen.filters[0], Ru("Исполняемые файлы"));
  // Only php8 has the execute permission, so php.exe and manual.chm must both be missing.
  EXPECT_EQ(seen.files, std::vector<AnsiString>{"php8"});

  Page(7);
  TypeInto(dlg->EditPhp, tmp / "bin/old.chm");
  ClickControl(dlg->BtnPhpHelp, [&] { guitest::AnswerFileDialog(tmp / "bin/manual.chm", 0, &seen); });
  EXPECT_EQ(dlg->EditPhp->Text(), tmp / "bin/manual.chm");
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[0], Ru("Файлы справок (*.chm;*.hlp)"));
  EXPECT_EQ(seen.files, std::vector<AnsiString>{"manual.chm"});
  // Escape keeps what was there.
  ClickControl(dlg->BtnHtmHelp, [&] { guitest::AnswerFileDialog(""); });
  EXPECT_EQ(dlg->EditHtm->Text(), "");
}

// ---------------------------------------------------------------------------
// Opened by the main window

TEST_F(OptionsDlgTest, TheMenuAndAMissingInterpreterOpenTheDialogModally) {
  Make();
  // -2 is no page number, so if the script never gets to the dialog the checks below fail.
  int page = -2;
  guitest::Then([&page] {
    if (!OptionsDlg) return;
    page = OptionsDlg->PageIndex();
    guitest::Click(OptionsDlg->Button2->Handle(), 20, 10);
  });
  // Does not return until the dialog is closed, so the script that presses Cancel has to be queued
  // beforehand.
  form->N44Click();
  EXPECT_EQ(page, 0);
  EXPECT_EQ(OptionsDlg, nullptr);

  TIniFile(SettingsFileName()).WriteString("Options", "PhpPath", "");
  Options->PhpPath = tmp / "none/php";
  guitest::ShownBox seen;
  // The answers are queued in the order the windows come up: first the warning, then the dialog it
  // leads to.
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::Then([&page] {
    if (!OptionsDlg) return;
    page = OptionsDlg->PageIndex();
    guitest::Click(OptionsDlg->Button2->Handle(), 20, 10);
  });
  EXPECT_FALSE(form->CheckPhpPath());
  EXPECT_NE(seen.text.find(Ru("Внимание файл интерпретатора не найден!")), AnsiString::npos);
  // Page 6 holds the interpreter's path, so the user lands where it can be corrected.
  EXPECT_EQ(page, 6);
}

}  // namespace
