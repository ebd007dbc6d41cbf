// Templates: the submenu of new documents from templates, a template
// opened as a new document, the new-template dialog refusing names, and
// the templates dialog's default mark. Dialogs are answered with real keys.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/DocPage.h"
#include "app/TemplatesDlg.h"
#include "editor/control/CodeEdit.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/shell/ShellAPI.h"
#include "shell/UiShellUtils.h"
#include "tests/app/MainFormFixture.h"

namespace {

TEST(TemplateNames, CaptionsAndRefusedNames) {
  EXPECT_EQ(TemplateCaption("index.php"), "index");
  EXPECT_EQ(TemplateCaption("a.b.c"), "a");
  EXPECT_EQ(TemplateCaption("noext"), "noext");
  EXPECT_EQ(TemplateCaption(".hidden"), "");
  for (const char* bad : {"", ".", "..", "a/b.php", "..\\x.php", "/abs"}) EXPECT_NE(TemplateNameFault(bad), "") << bad;
  for (const AnsiString& good : {AnsiString("a.php"), AnsiString("..x"), Ru("Скрипт.php")})
    EXPECT_EQ(TemplateNameFault(good), "") << good;
}

class TemplatesTest : public MainFormTest {
protected:
  TemplatesTest() {
    ForceDirectories(tmp / "prog/Templates");
    WriteBytes(tmp / "prog/Templates/index.php", "<p>\r\n|</p>|");
    WriteBytes(tmp / "prog/Templates/b.txt", "plain");
    WriteBytes(tmp / "prog/Templates/c.css", "a {}");
    // Hidden files are no templates, in either folder.
    WriteBytes(tmp / "prog/Templates/.directory", "[Desktop Entry]");
    ForceDirectories(tmp / "user/Templates");
    WriteBytes(tmp / "user/Templates/.index.php.swp", "x");
  }
  TMenuItem* Menu() const { return form->TemplatesMenu; }
  // Types Name into the new-template dialog that comes up and clicks OK.
  static TNewTempDlg* NewTempDialog() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* d = dynamic_cast<TNewTempDlg*>(Screen->Forms(i))) return d;
    return nullptr;
  }
  // Types Name into the new-template dialog that comes up and clicks OK;
  // with Seen, answers the warning that follows and cancels the dialog.
  void AnswerName(const AnsiString& Name, guitest::ShownBox* Seen = nullptr) {
    guitest::Then([Name, Seen] {
      TNewTempDlg* d = NewTempDialog();
      if (!d) return;
      guitest::Type(d->EditName->Handle(), Name);
      guitest::Click(d->BtnOk->Handle(), 10, 10);
      if (!Seen) return;
      guitest::AnswerBox(VK_RETURN, Seen);
      guitest::Then([d] { guitest::Click(d->BtnCancel->Handle(), 10, 10); });
    });
  }
};

TEST_F(TemplatesTest, TheMenuListsTemplatesInReverseAndOpensThemWithTheCaretAtTheBar) {
  Make();
  ASSERT_EQ(Menu()->Count(), 5);
  const char* captions[] = {"index", "c", "b", "-"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Menu()->Items(i)->Caption(), captions[i]) << i;
  EXPECT_EQ(Menu()->Items(4)->Caption(), Ru("Редактировать шаблоны "));
  EXPECT_EQ(form->TemplateFiles->Strings(0), tmp / "prog/Templates/index.php");

  Menu()->Items(0)->Click();
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentPage->Syntax, 9);
  // Only the first "|" goes; the caret stands where it was.
  EXPECT_EQ(CurrentEditor->Text(), "<p>\r\n</p>|");
  EXPECT_EQ(CurrentEditor->SelStart(), 5);
  EXPECT_EQ(CurrentEditor->CaretY(), 2);
  EXPECT_EQ(CurrentEditor->CaretX(), 1);

  Menu()->Items(2)->Click();
  ASSERT_EQ(form->PageCount(), 2);
  EXPECT_EQ(CurrentEditor->Text(), "plain");
  EXPECT_EQ(CurrentEditor->SelStart(), 0);
  EXPECT_EQ(CurrentPage->Syntax, 0);
}

TEST_F(TemplatesTest, ATemplateThatNeverEndsIsReadOnlyToItsLimitAndSaidOnce) {
  // A link to a kernel file that tells no size and never ends.
  ASSERT_EQ(::symlink("/proc/self/pagemap", ToNativePath(tmp / "prog/Templates/endless.php").c_str()), 0);
  Make();
  const int index = form->TemplateFiles->IndexOf(tmp / "prog/Templates/endless.php");
  ASSERT_GE(index, 0);
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  Menu()->Items(index)->Click();
  EXPECT_NE(seen.text.find("endless.php\". The file is too large"), AnsiString::npos) << seen.text;
  EXPECT_EQ(CurrentEditor->Text(), "");
}

TEST_F(TemplatesTest, EachTemplateItemShowsTheIconOfItsFilesType) {
  Make();
  // The submenu opened with the keys: Alt, down into "Файл" to its second
  // item, right into the templates.
  guitest::KeyDown(form->Handle(), VK_MENU);
  guitest::KeyUp(form->Handle(), VK_MENU, guitest::Alt);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RIGHT);
  std::vector<int> imagesWhileOpen;
  guitest::Then([&] {
    for (int i = 0; i < 3; ++i) imagesWhileOpen.push_back(Menu()->Items(i)->ImageIndex());
  });
  for (int i = 0; i < 3; ++i) guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  ASSERT_EQ(imagesWhileOpen.size(), 3u);
  for (int image : imagesWhileOpen) EXPECT_GE(image, 0);
  TCustomImageList* images = Menu()->SubMenuImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->BkColor(), clBtnFace);
  HIMAGELIST system = SystemImageList(TUiIconSize::isSmall);
  int w = 0, h = 0;
  ASSERT_TRUE(ImageList_GetIconSize(system, &w, &h));
  auto pixels = [&](HIMAGELIST list, int index) {
    std::vector<std::uint32_t> p(static_cast<size_t>(w * h));
    EXPECT_TRUE(ImageList_GetArgb(list, index, p.data())) << index;
    return p;
  };
  std::vector<std::vector<std::uint32_t>> shown;
  for (int i = 0; i < 3; ++i) {
    LPITEMIDLIST idList = nullptr;
    ASSERT_EQ(PathToIdList(form->TemplateFiles->Strings(i), idList), S_OK);
    const int icon = GetIconIndex(idList, SHGFI_SMALLICON);
    ShellMemFree(idList);
    const int image = Menu()->Items(i)->ImageIndex();
    ASSERT_GE(image, 0) << i;
    shown.push_back(pixels(images->Handle(), image));
    EXPECT_EQ(shown.back(), pixels(system, icon)) << i;
  }
  // The templates dialog shows the same icons.
  guitest::Then([&] {
    ASSERT_NE(TemplatesDlg, nullptr);
    EXPECT_EQ(TemplatesDlg->TreeView1->Images(), images);
    TTreeNode* first = TemplatesDlg->TreeView1->Items()->GetFirstNode();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ImageIndex(), Menu()->Items(0)->ImageIndex());
    guitest::Click(TemplatesDlg->BtnCancel->Handle(), 10, 10);
  });
  form->N95Click();
  EXPECT_EQ(TemplatesDlg, nullptr);
}

TEST_F(TemplatesTest, SaveAsTemplateRefusesANameOnDiskAndBadNamesAndKeepsTheFile) {
  Make();
  form->N7Click(form);
  CurrentEditor->SetText("body {}");
  // Not listed (made after the start), differing in case only.
  WriteBytes(tmp / "prog/Templates/New.css", "keep me");

  guitest::ShownBox seen;
  AnswerName("new.css", &seen);
  form->ItemSaveAsTmpClick();
  EXPECT_EQ(seen.text, Ru("Внимание! шаблон с таким именем уже существует."));
  EXPECT_EQ(seen.caption, "Stelvane");
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Templates/New.css"), "keep me");
  EXPECT_EQ(form->TemplateFiles->Count(), 3);

  // A path in the name is refused too.
  AnswerName("../evil.css", &seen);
  form->ItemSaveAsTmpClick();
  EXPECT_NE(seen.text.find(Ru("Недопустимое имя шаблона")), AnsiString::npos);
  EXPECT_FALSE(FileExists(tmp / "prog/evil.css"));

  // A new name is written with the document and joins the menu before its
  // last two items.
  AnswerName("style.css");
  form->ItemSaveAsTmpClick();
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Templates/style.css"), "body {}");
  ASSERT_EQ(form->TemplateFiles->Count(), 4);
  EXPECT_EQ(Menu()->Items(3)->Caption(), "style");
  EXPECT_EQ(Menu()->Items(4)->Caption(), "-");
}

TEST_F(TemplatesTest, TheDialogSetsAndClearsTheDefaultWhicheverTemplateItWas) {
  TIniFile(SettingsFileName()).WriteString("Options", "Default", "b.txt");
  Make();
  ASSERT_EQ(Options->Default, "b.txt");
  // Choose "c" (the second node), mark it the default, OK.
  guitest::Then([] {
    TTemplatesDlg* d = TemplatesDlg;
    d->TreeView1->SetSelected(d->TreeView1->Items()->Item(1));
    EXPECT_EQ(d->Edit1->Text(), "c.css");
    EXPECT_FALSE(d->cbxDefault->Checked());
    EXPECT_EQ(d->SETest->Text(), "a {}");
    guitest::Click(d->cbxDefault->Handle(), 6, 8);
    guitest::Then([d] { guitest::Click(d->BtnOk->Handle(), 10, 10); });
  });
  form->N95Click();
  EXPECT_EQ(Options->Default, "c.css");
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadString("Options", "Default", "?"), "c.css");

  // Unchecking it on another template's page clears the default too.
  guitest::Then([] {
    TTemplatesDlg* d = TemplatesDlg;
    d->TreeView1->SetSelected(d->TreeView1->Items()->Item(0));
    EXPECT_EQ(d->Edit1->Text(), "index.php");
    EXPECT_EQ(d->SETest->Text(), "<p>\r\n|</p>|");  // the preview keeps the bar
    guitest::Click(d->cbxDefault->Handle(), 6, 8);  // checked
    guitest::Click(d->cbxDefault->Handle(), 6, 8);  // unchecked again
    guitest::Then([d] { guitest::Click(d->BtnOk->Handle(), 10, 10); });
  });
  form->N95Click();
  EXPECT_EQ(Options->Default, "");
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadString("Options", "Default", "?"), "");
}

TEST_F(TemplatesTest, TheDialogKeepsATemplatesFinalLineBreak) {
  // A template that ends with a line break shows a last, empty line in the
  // dialog, as a file does in an editor, and is saved with its break after
  // a change anywhere.
  WriteBytes(tmp / "prog/Templates/e.html", "<p>\r\n</p>\r\n");
  Make();
  guitest::Then([] {
    TTemplatesDlg* d = TemplatesDlg;
    d->TreeView1->SetSelected(d->TreeView1->Items()->Item(1));
    EXPECT_EQ(d->Edit1->Text(), "e.html");
    EXPECT_EQ(d->SETest->Lines()->Count(), 3);
    d->SETest->SetFocus();
    guitest::Type(d->SETest->Handle(), "X");
    guitest::Then([d] { guitest::Click(d->BtnOk->Handle(), 10, 10); });
  });
  form->N95Click();
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Templates/e.html"), "X<p>\r\n</p>\r\n");
}

TEST_F(TemplatesTest, ADeletedDefaultTemplateLeavesTheFirstDocumentEmpty) {
  TIniFile ini(SettingsFileName());
  ini.WriteBool("Options", "NewDocument", true);
  ini.WriteString("Options", "Default", "gone.php");
  Make();
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentEditor->Text(), "");

  // The default present: the document starts from it.
  form->FormClose();
  delete form;
  form = nullptr;
  ini.WriteString("Options", "Default", "index.php");
  Make();
  ASSERT_EQ(form->PageCount(), 1);
  EXPECT_EQ(CurrentEditor->Text(), "<p>\r\n</p>|");
  EXPECT_EQ(CurrentPage->Syntax, 9);
}

}  // namespace
