// The find and replace dialog over the main window: find next, find all in
// the document and in a folder, the jump to a match, replacing, and a
// folder search that is closed while it runs. Keys, clicks and message
// boxes are real.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/DocPage.h"
#include "app/FindReplaceDlg.h"
#include "app/NoteForm.h"
#include "controls/UiBorder.h"
#include "controls/UiSplit.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/TestSupport.h"
#include "shell/UiShellDialogs.h"
#include "tabs/DocTabSet.h"
#include "tests/app/MainFormFixture.h"
#include "tests/platform/core/FileTestSupport.h"

namespace {

TEST(FindMatches, WholeWordsEndAtTheTextsEdgesLineBreaksAndDelimiters) {
  const struct {
    const char* text;
    const char* find;
    bool whole;
    std::vector<int> positions;
  } cases[] = {
      {"foo", "foo", true, {1}},                      // the whole text
      {"foo bar\r\nfoo", "foo", true, {1, 10}},       // line start and text end
      {"xfoo foo_ (foo)", "foo", true, {12}},         // inside words it is no word
      {"a.foo,b", "foo", true, {3}},                  // punctuation
      {"foofoo", "foo", false, {1, 4}},               // no overlaps
      {"aaa", "aa", false, {1}},
      {"foo\nfoo", "foo", true, {1, 5}},
      {"", "x", false, {}},
      {"abc", "", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> seen;
    const int n = ListMatches(c.text, c.find, c.whole, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, c.positions) << c.text;
    EXPECT_EQ(n, static_cast<int>(c.positions.size()));
  }
}

// The folder search scans each file as read: it compares through the case
// table and counts positions as with CR LF breaks. It must list what the
// plain rule lists over the text unified and lower-cased beforehand.
TEST(FindMatches, ScanningWithoutCaseAndBreaksAsCrLfListsAsOverTheUnifiedLowerCasedText) {
  // Latin and Cyrillic letters in both cases (Ё/ё among them), delimiters
  // and every kind of break.
  const std::string alphabet = "aAbB" + std::string(Utf8ToAnsi("бБёЁяЯ")) + " .\r\n\r\n";
  std::mt19937 random(20261213);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto randomText = [&](std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[pick(alphabet.size())];
    return s;
  };
  int listed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string find = randomText(1 + pick(4));
    // Most needles without breaks (the mapped scan), some with them.
    if (round % 4 != 0) std::erase_if(find, [](char c) { return c == '\r' || c == '\n'; });
    if (find.empty()) find = "a";
    std::string text = randomText(pick(40));
    // Matches at the edges: the needle in another case at the start and end.
    if (round % 3 == 0) text = AnsiUpperCase(find) + text;
    if (round % 5 == 0) text += AnsiUpperCase(find);
    for (int rule = 0; rule < 8; ++rule) {
      const TMatchRule r{(rule & 1) != 0, (rule & 2) != 0, (rule & 4) != 0};
      std::string plainText = r.BreaksAsCrLf ? UnifyLineBreaks(text, "\r\n") : text;
      std::string plainFind = find;
      if (!r.MatchCase) {
        plainText = AnsiLowerCase(plainText);
        plainFind = AnsiLowerCase(plainFind);
      }
      std::vector<int> expected, seen;
      ListMatches(plainText, plainFind, r.WholeWord, [&](int p) { expected.push_back(p); });
      const int n = ListMatches(std::string_view(text), find, r, [&](int p) { seen.push_back(p); });
      ASSERT_EQ(seen, expected) << "rule " << rule << " find \"" << find << "\" in \"" << text << "\"";
      ASSERT_EQ(n, static_cast<int>(expected.size()));
      listed += n;
    }
  }
  // The texts hold enough matches for the comparison to mean something.
  EXPECT_GT(listed, 10000);
}

class FindDlgTest : public MainFormTest {
protected:
  FindDlgTest() { Make(); }
  // A document holding Text, and the dialog opened over it with Find typed
  // (by the replace command with Replace).
  TFindReplaceDlg* Open(const std::string& Text, const AnsiString& Find, bool Replace = false) {
    form->N7Click(form);
    CurrentEditor->SetText(Text);
    CurrentEditor->SetSelStart(0);
    form->ToolButton12Click(Replace);
    guitest::RunUntilIdle();
    TFindReplaceDlg* d = form->FindReplaceDlg;
    if (!Find.empty()) {
      guitest::Type(d->E_Find->Handle(), Find);
      guitest::RunUntilIdle();
    }
    return d;
  }
  // Clicks the button; with Seen, answers the message box it shows with
  // Enter and keeps what the box showed.
  void Press(TButton* b, guitest::ShownBox* Seen = nullptr) {
    guitest::Click(b->Handle(), b->Width() / 2, b->Height() / 2);
    if (Seen) guitest::AnswerBox(VK_RETURN, Seen);
    guitest::RunUntilIdle();
  }
  void Check(TCheckBox* c) {
    guitest::Click(c->Handle(), 6, c->Height() / 2);
    guitest::RunUntilIdle();
  }
  // Chooses the folder scope with the keyboard and the folder through the
  // folder button: the chooser, over the folder's parent, takes a click on
  // the folder and one on OK.
  void ChooseFolder(TFindReplaceDlg* d, const AnsiString& Folder) {
    d->cbxDocument->SetFocus();
    guitest::Key(d->cbxDocument->Handle(), VK_DOWN);
    guitest::RunUntilIdle();
    LPITEMIDLIST parent = nullptr;
    ASSERT_EQ(PathToIdList(ExtractFileDir(Folder), parent), S_OK);
    d->FolderDialog->BaseFolder()->SetIdList(parent);
    ShellMemFree(parent);
    ClickOpen(d);
    guitest::Then([d, Folder] {
      TUiSelectFolderForm* chooser = d->FolderDialog->Form();
      ASSERT_NE(chooser, nullptr);
      TTreeNode* node = chooser->ShellTree->Items()->GetFirstNode()->GetFirstChild();
      while (node && node->Text() != ExtractFileName(Folder)) node = node->getNextSibling();
      if (node) {
        const TRect r = node->DisplayRect(true);
        guitest::Click(chooser->ShellTree->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2);
      }
      guitest::Then([chooser] {
        guitest::Click(chooser->OkBtn->Handle(), 10, 10);
      });
    });
    guitest::RunUntilIdle();
  }
  // The folder "folder" holding the file Name with Bytes, opened in a tab;
  // answers the folder.
  AnsiString OpenFolderFile(const AnsiString& Name, const std::string& Bytes) {
    const AnsiString dir = tmp.Dir() + "folder";
    ForceDirectories(dir);
    WriteBytes(dir + "/" + Name, Bytes);
    EXPECT_TRUE(form->OpenDocument(dir + "/" + Name));
    return dir;
  }
  void ClickOpen(TFindReplaceDlg* d) {
    guitest::Click(d->BtnOpen->Parent()->Handle(), d->BtnOpen->Left() + 5, d->BtnOpen->Top() + 5);
  }
};

TEST_F(FindDlgTest, TheCommandNeedsADocument) {
  ASSERT_FALSE(form->HasDocuments());
  guitest::Key(form->Handle(), 'F', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->FindReplaceDlg, nullptr);
  form->N7Click(form);
  guitest::Key(CurrentEditor->Handle(), 'F', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_NE(form->FindReplaceDlg, nullptr);
}

// Ctrl+F finds: the replace section is hidden, its label's place shows the
// face. The replace command shows the section in the same dialog, label
// painted; Ctrl+F hides it again with the automatic close off.
TEST_F(FindDlgTest, FindingHidesTheReplaceSectionAndTheReplaceCommandShowsIt) {
  form->N7Click(form);
  CurrentEditor->SetText("cat");
  TFindReplaceDlg* d = nullptr;
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  for (const bool replace : {false, true, false}) {
    if (d) {
      form->ToolButton12Click(replace);  // the dialog has the keys now
    } else {
      guitest::Key(CurrentEditor->Handle(), 'F', guitest::Ctrl);
    }
    guitest::RunUntilIdle();
    ASSERT_NE(form->FindReplaceDlg, nullptr);
    if (d) {
      EXPECT_EQ(form->FindReplaceDlg, d);  // one dialog
    }
    d = form->FindReplaceDlg;
    EXPECT_EQ(d->ReplaceMode(), replace);
    for (TControl* c : {static_cast<TControl*>(d->Label3), static_cast<TControl*>(d->E_Replace),
                        static_cast<TControl*>(d->BtnReplace), static_cast<TControl*>(d->BtnReplaceAll),
                        static_cast<TControl*>(d->cbxAutoClose)})
      EXPECT_EQ(c->Visible(), replace) << replace;
    for (TWinControl* c : {static_cast<TWinControl*>(d->E_Replace), static_cast<TWinControl*>(d->BtnReplace),
                           static_cast<TWinControl*>(d->BtnReplaceAll), static_cast<TWinControl*>(d->cbxAutoClose)})
      EXPECT_EQ(IsWindowVisible(c->Handle()), replace) << replace;
    // The find controls stay in both.
    for (TWinControl* c : {static_cast<TWinControl*>(d->E_Find), static_cast<TWinControl*>(d->BtnFind),
                           static_cast<TWinControl*>(d->BtnFindAll), static_cast<TWinControl*>(d->BtnClose),
                           static_cast<TWinControl*>(d->cbxEntirely), static_cast<TWinControl*>(d->cbxSelected)})
      EXPECT_TRUE(IsWindowVisible(c->Handle())) << replace;
    // "Заменить на:" painted on the dialog, or nothing where it stands.
    const guitest::Pixels px = guitest::ClientPixels(d->Handle());
    const TRect label = d->Label3->BoundsRect();
    if (replace) {
      EXPECT_GT(px.CountNot(label, face), 20);
    } else {
      EXPECT_EQ(px.CountNot(label, face), 0);
    }
    if (replace) d->cbxAutoClose->SetChecked(true);
  }
  EXPECT_FALSE(d->cbxAutoClose->Checked());
}

TEST_F(FindDlgTest, TheControlsFollowTheDialogsSizeAndTheChecksHoldTheirCaptions) {
  TFindReplaceDlg* d = Open("x", "x", true);
  for (TCheckBox* c : {d->cbxEntirely, d->cbxRegister, d->cbxBack, d->cbxSelected, d->cbxAutoClose}) {
    d->Canvas()->Font()->Assign(c->Font());
    EXPECT_GE(c->Width(), d->Canvas()->TextWidth(c->Caption()) + 20) << c->Caption();
  }
  const int right = d->ClientWidth() - (d->BtnFind->Left() + d->BtnFind->Width());
  const int find = d->E_Find->Width(), list = d->lvFind->Width();
  d->SetBounds(d->Left(), d->Top(), d->Width() + 200, d->Height() + 300);
  guitest::RunUntilIdle();
  for (TButton* b : {d->BtnFind, d->BtnFindAll, d->BtnReplaceAll, d->BtnClose})
    EXPECT_EQ(d->ClientWidth() - (b->Left() + b->Width()), right);
  EXPECT_EQ(d->E_Find->Width(), find + 200);
  EXPECT_EQ(d->eDir->Left() + d->eDir->Width() + 4, d->BtnOpen->Left());
  EXPECT_EQ(d->lvFind->Width(), list + 200);
  // The result area reaches the bottom; the status line stays under the list.
  EXPECT_EQ(d->SizePanel->Top() + d->SizePanel->Height(), d->ClientHeight());
  EXPECT_GT(d->Label4->Top(), d->lvFind->Top() + d->lvFind->Height());
  EXPECT_LE(d->Progress->Top() + d->Progress->Height(), d->SizePanel->LowerRightPane()->ClientHeight());
  // With the results shown, sized up and back, or maximised and restored:
  // the splitter's bar and the list are where they were.
  d->SetBounds(d->Left(), d->Top(), d->Width() - 200, d->Height() - 300);
  guitest::ShownBox seen;
  Press(d->BtnFindAll, &seen);
  ASSERT_FALSE(d->SizePanel->HotSpotClosed());
  const int bar = d->SizePanel->Position(), rows = d->lvFind->Height();
  EXPECT_GT(rows, 80);
  for (const int grow : {300, 0}) {
    d->SetBounds(d->Left(), d->Top(), d->Width(), TFindReplaceDlg::kHeightOpen + grow);
    guitest::RunUntilIdle();
    EXPECT_EQ(d->SizePanel->Position(), bar) << grow;
    EXPECT_EQ(d->lvFind->Height(), rows + grow) << grow;
  }
  ShowWindow(d->Handle(), SW_SHOWMAXIMIZED);
  guitest::RunUntilIdle();
  ShowWindow(d->Handle(), SW_RESTORE);
  guitest::RunUntilIdle();
  EXPECT_EQ(d->Height(), TFindReplaceDlg::kHeightOpen);
  EXPECT_EQ(d->SizePanel->Position(), bar);
  EXPECT_EQ(d->lvFind->Height(), rows);
}

// The folder search's meter: the part not yet filled is the dialog's face,
// not black.
TEST_F(FindDlgTest, TheMetersUnfilledPartIsTheFace) {
  TFindReplaceDlg* d = Open("x", "x");
  // The result area open, as a search opens it.
  d->SizePanel->RestoreHotSpot();
  d->SetHeight(TFindReplaceDlg::kHeightOpen);
  guitest::RunUntilIdle();
  d->Progress->SetMax(100);
  d->Progress->SetValue(10);
  d->Progress->SetVisible(true);
  guitest::RunUntilIdle();
  d->Progress->Repaint();
  const guitest::Pixels px = guitest::ClientPixels(d->SizePanel->LowerRightPane()->Handle());
  const TRect meter = d->Progress->BoundsRect();
  ASSERT_GT(meter.Height(), 8);
  ASSERT_LE(meter.Bottom, px.height);
  const int y = (meter.Top + meter.Bottom) / 2;
  EXPECT_EQ(px.At(meter.Right - 8, y), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  EXPECT_EQ(px.At(meter.Right - (meter.Right - meter.Left) / 4, y), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  d->Progress->SetVisible(false);
}

TEST_F(FindDlgTest, AnEmptyFindTextWarnsWithoutMovingTheEditor) {
  TFindReplaceDlg* d = Open("abc abc", "");
  EXPECT_EQ(d->Caption(), Ru("Расширенный поиск"));
  EXPECT_EQ(d->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(d->ClientHeight(), 243);
  CurrentEditor->SetSelStart(2);
  guitest::ShownBox seen;
  Press(d->BtnFind, &seen);
  EXPECT_EQ(seen.text, Ru("Введите текст для поиска"));
  EXPECT_EQ(seen.caption, "Vellumar 2007");
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(CurrentEditor->SelStart(), 2);
  EXPECT_EQ(CurrentEditor->SelLength(), 0);
}

TEST_F(FindDlgTest, FindNextGoesBackwardsFromTheCaretAndSaysWhenNothingIsLeft) {
  TFindReplaceDlg* d = Open("ab x ab x ab", "ab");
  Check(d->cbxBack);
  ASSERT_TRUE(d->cbxBack->Checked());
  CurrentEditor->SetSelStart(9);  // before the third "ab"
  Press(d->BtnFind);
  EXPECT_EQ(CurrentEditor->SelStart(), 5);
  EXPECT_EQ(CurrentEditor->SelLength(), 2);
  Press(d->BtnFind);
  EXPECT_EQ(CurrentEditor->SelStart(), 0);
  guitest::ShownBox seen;
  Press(d->BtnFind, &seen);
  EXPECT_EQ(seen.text, Ru("По запросу ничего не найдено"));
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONINFORMATION));
  // Enter in the find text searches too (forward now).
  Check(d->cbxBack);
  CurrentEditor->SetSelStart(1);
  d->E_Find->SetFocus();
  guitest::Key(d->E_Find->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->SelStart(), 5);
  EXPECT_EQ(d->E_Find->Text(), "ab");
  // And in the result list, a row clicked first, in the folder scope too
  // (where the find button is off).
  d->cbxDocument->SetFocus();
  guitest::Key(d->cbxDocument->Handle(), VK_DOWN);
  guitest::RunUntilIdle();
  ASSERT_FALSE(d->BtnFind->Enabled());
  Press(d->BtnFindAll, &seen);
  ASSERT_EQ(d->lvFind->Items()->Count(), 3);
  const TRect row = d->lvFind->Items()->Item(0)->DisplayRect(TDisplayCode::drBounds);
  guitest::Click(d->lvFind->Handle(), row.Left + 10, (row.Top + row.Bottom) / 2);
  guitest::RunUntilIdle();
  ASSERT_TRUE(d->lvFind->Focused());
  EXPECT_EQ(CurrentEditor->SelStart(), 5);
  guitest::Key(d->lvFind->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->SelStart(), 10);
  EXPECT_EQ(CurrentEditor->SelLength(), 2);
}

// The result area starts folded: the first click on the splitter's hot
// spot opens it, the second folds it again.
TEST_F(FindDlgTest, TheResultAreaStartsFoldedAndItsHotSpotOpensAndFoldsIt) {
  TFindReplaceDlg* d = Open("x", "x");
  EXPECT_TRUE(d->SizePanel->HotSpotClosed());
  const TRect hot = d->SizePanel->HotSpotRect();
  ASSERT_FALSE(IsRectEmpty(hot));
  for (const int height : {TFindReplaceDlg::kHeightOpen, TFindReplaceDlg::kHeightFolded}) {
    guitest::Click(d->SizePanel->Handle(), (hot.Left + hot.Right) / 2, (hot.Top + hot.Bottom) / 2);
    guitest::RunUntilIdle();
    EXPECT_EQ(d->Height(), height);
    EXPECT_EQ(d->SizePanel->HotSpotClosed(), height == TFindReplaceDlg::kHeightFolded);
  }
}

TEST_F(FindDlgTest, FindAllListsWholeWordsAtLineStartsAndCyrillicInAnyCase) {
  TFindReplaceDlg* d = Open(Ru("Слово, слово\r\nСЛОВО словой\r\n(слово)"), Ru("слово"));
  Check(d->cbxEntirely);
  guitest::ShownBox seen;
  Press(d->BtnFindAll, &seen);
  EXPECT_EQ(seen.text, Ru("Готово. 4 cовпадений найдено в 1 документах"));
  ASSERT_EQ(d->lvFind->Items()->Count(), 4);
  const int positions[] = {1, 8, 15, 30};
  for (int i = 0; i < 4; ++i) {
    TListItem* it = d->lvFind->Items()->Item(i);
    EXPECT_EQ(it->Caption(), Ru("[Текущий документ]"));
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(it->Data()), positions[i]) << i;
    EXPECT_EQ(it->SubItems()->Strings(0), Ru("слово"));
  }
  EXPECT_EQ(d->Height(), TFindReplaceDlg::kHeightOpen);
  EXPECT_EQ(d->Label4->Caption(), Ru("Готово. 4 cовпадений найдено в 1 документах\t"));

  // With case only the exact spelling counts.
  Check(d->cbxRegister);
  Press(d->BtnFindAll, &seen);
  EXPECT_EQ(d->lvFind->Items()->Count(), 2);

  // Typing in the find text clears the list and folds the form.
  d->E_Find->SetFocus();
  guitest::Type(d->E_Find->Handle(), "x");
  guitest::RunUntilIdle();
  EXPECT_EQ(d->lvFind->Items()->Count(), 0);
  EXPECT_EQ(d->Height(), TFindReplaceDlg::kHeightFolded);
  EXPECT_EQ(d->Label4->Caption(), "");
}

TEST_F(FindDlgTest, AFolderOfThreeFilesIsFourDocumentsAndAnUnreadableOneIsSkipped) {
  const AnsiString dir = tmp.Dir() + "folder";
  ForceDirectories(dir);
  WriteBytes(dir + "/a.php", "needle\nneedle");
  WriteBytes(dir + "/b.txt", "no");
  WriteBytes(dir + "/c", std::string("bin\0needle\xff", 11));
  ForceDirectories(dir + "/sub");
  WriteBytes(dir + "/sub/d.txt", "needle");
  WriteBytes(dir + "/.hidden.php", "needle");  // hidden: not searched
  TFindReplaceDlg* d = Open("needle", "needle");
  ChooseFolder(d, dir);
  EXPECT_EQ(d->eDir->Text(), dir);
  EXPECT_FALSE(d->BtnFind->Enabled());
  EXPECT_FALSE(d->cbxBack->Enabled());
  guitest::ShownBox seen;
  Press(d->BtnFindAll, &seen);
  EXPECT_EQ(seen.text, Ru("Готово. 4 cовпадений найдено в 4 документах"));
  EXPECT_EQ(d->Files->Count(), 3);
  EXPECT_FALSE(d->Progress->Visible());
  EXPECT_TRUE(d->BtnFindAll->Enabled());
  // Line breaks count as two characters as in the editor.
  bool second = false;
  for (int i = 0; i < d->lvFind->Items()->Count(); ++i) {
    TListItem* it = d->lvFind->Items()->Item(i);
    if (it->Caption() == "a.php" && reinterpret_cast<std::intptr_t>(it->Data()) == 9) second = true;
  }
  EXPECT_TRUE(second);

  // A file that cannot be read (a pipe here; without permission when the
  // tests do not run as root) is skipped and counted; the others are searched.
  ASSERT_EQ(::mkfifo(ToNativePath(dir + "/pipe").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (!root) ::chmod(ToNativePath(dir + "/a.php").c_str(), 0);
  Press(d->BtnFindAll, &seen);
  if (root) {
    EXPECT_EQ(seen.text, Ru("Готово. 4 cовпадений найдено в 4 документах. Пропущено файлов: 1."));
  } else {
    EXPECT_EQ(seen.text, Ru("Готово. 2 cовпадений найдено в 3 документах. Пропущено файлов: 2."));
  }
  ::chmod(ToNativePath(dir + "/a.php").c_str(), 0644);
  ::unlink(ToNativePath(dir + "/pipe").c_str());
  // A folder that does not exist adds nothing.
  d->eDir->SetText(dir + "/none");
  Press(d->BtnFindAll, &seen);
  EXPECT_EQ(seen.text, Ru("Готово. 1 cовпадений найдено в 1 документах"));
}

TEST_F(FindDlgTest, ALargeFolderFileIsReadWithTheWindowServedNamingItAndTheMeterMoving) {
  const AnsiString dir = tmp.Dir() + "large";
  ForceDirectories(dir);
  WriteBytes(dir + "/big.txt", std::string(3 * TFindReplaceDlg::kServedPiece, 'a') + " needle");
  TFindReplaceDlg* d = Open("needle", "needle");
  ChooseFolder(d, dir);
  // What the window shows whenever it is served during the search.
  std::vector<int> values;
  AnsiString named;
  SetTimer(d->Handle(), 77, 1, [&](HWND, UINT, UINT_PTR, DWORD) {
    if (!d->Searching()) return;
    values.push_back(d->Progress->Value());
    named = d->Label4->Caption();
  });
  guitest::ShownBox seen;
  Press(d->BtnFindAll, &seen);
  KillTimer(d->Handle(), 77);
  EXPECT_EQ(seen.text, Ru("Готово. 2 cовпадений найдено в 2 документах"));
  EXPECT_EQ(named, Ru("Поиск в: big.txt"));
  ASSERT_FALSE(values.empty());
  EXPECT_GT(*std::max_element(values.begin(), values.end()), 0);
}

TEST_F(FindDlgTest, ADoubleClickSwitchesToTheOpenFileSelectsTheMatchAndMinimises) {
  const AnsiString dir = OpenFolderFile("a.txt", "one\r\ntwo needle");
  TDocPage* page = CurrentPage;
  TFindReplaceDlg* d = Open("other", "needle");
  ChooseFolder(d, dir);
  guitest::ShownBox seen;
  Press(d->BtnFindAll, &seen);
  ASSERT_EQ(d->lvFind->Items()->Count(), 1);
  const int pages = form->PageCount();
  const TRect r = d->lvFind->Items()->Item(0)->DisplayRect(TDisplayCode::drBounds);
  guitest::DoubleClick(d->lvFind->Handle(), r.Left + 10, (r.Top + r.Bottom) / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->PageCount(), pages);
  EXPECT_EQ(CurrentPage, page);
  EXPECT_EQ(CurrentEditor->SelText(), "needle");
  EXPECT_EQ(CurrentEditor->SelStart(), 9);
  EXPECT_TRUE(::IsIconic(d->Handle()));
}

// A folder file open in a tab is searched as the tab holds it, its
// changes not yet saved included, and its rows select what they found.
TEST_F(FindDlgTest, AFolderFileOpenInATabIsSearchedAsTheTabHoldsIt) {
  const AnsiString dir = OpenFolderFile("funcs.php", "<?php\r\nfunction needle() {}\r\n");
  TDocPage* page = CurrentPage;
  HWND ed = CurrentEditor->Handle();
  guitest::Key(ed, VK_HOME, guitest::Ctrl);
  guitest::Type(ed, "// needle");
  guitest::Key(ed, VK_RETURN);
  guitest::RunUntilIdle();
  ASSERT_TRUE(CurrentEditor->Modified());
  TFindReplaceDlg* d = Open("other", "needle");
  ChooseFolder(d, dir);
  guitest::ShownBox seen;
  Press(d->BtnFindAll, &seen);
  EXPECT_EQ(seen.text, Ru("Готово. 2 cовпадений найдено в 2 документах"));
  ASSERT_EQ(d->lvFind->Items()->Count(), 2);
  const TBufferCoord places[] = {BufferCoord(4, 1), BufferCoord(10, 3)};
  for (int row = 0; row < 2; ++row) {
    ShowWindow(d->Handle(), SW_SHOWNORMAL);
    guitest::RunUntilIdle();
    const TRect r = d->lvFind->Items()->Item(row)->DisplayRect(TDisplayCode::drBounds);
    guitest::DoubleClick(d->lvFind->Handle(), r.Left + 10, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
    EXPECT_EQ(CurrentPage, page);
    EXPECT_EQ(CurrentEditor->SelText(), "needle") << row;
    EXPECT_EQ(CurrentEditor->BlockBegin(), places[row]) << row;
  }
  EXPECT_TRUE(page->CodeEdit->Modified());
}

TEST_F(FindDlgTest, AMatchGoesToItsOwnDocumentAndOnceThatIsClosedToItsFileOrSaysSo) {
  auto doubleClickFirst = [](TFindReplaceDlg* d) {
    const TRect r = d->lvFind->Items()->Item(0)->DisplayRect(TDisplayCode::drBounds);
    guitest::DoubleClick(d->lvFind->Handle(), r.Left + 10, (r.Top + r.Bottom) / 2);
  };
  guitest::ShownBox seen;
  // An untitled document's match, with another document current.
  TFindReplaceDlg* d = Open("one needle", "needle");
  TDocPage* searched = CurrentPage;
  Press(d->BtnFindAll, &seen);
  ASSERT_EQ(d->lvFind->Items()->Count(), 1);
  form->N7Click(form);
  TDocPage* other = CurrentPage;
  other->CodeEdit->SetText("0123456789abcdef");
  other->CodeEdit->SetSelStart(0);
  doubleClickFirst(d);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentPage, searched);
  EXPECT_EQ(searched->CodeEdit->SelText(), "needle");
  EXPECT_EQ(other->CodeEdit->SelLength(), 0);
  // Closed: the match says so and touches no other document.
  searched->CodeEdit->SetModified(false);
  form->Tab->CloseActiveTab();
  guitest::RunUntilIdle();
  ASSERT_EQ(CurrentPage, other);
  ShowWindow(d->Handle(), SW_SHOWNORMAL);
  doubleClickFirst(d);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Ru("Документ, в котором найдено совпадение, закрыт"));
  EXPECT_EQ(CurrentPage, other);
  EXPECT_EQ(other->CodeEdit->SelLength(), 0);
  EXPECT_EQ(other->CodeEdit->Text(), "0123456789abcdef");
  // A saved file's match opens the file again at the match.
  const AnsiString path = tmp / "docs/a.php";
  WriteBytes(path, "<?php\r\n$needle = 1;");
  ASSERT_TRUE(form->OpenDocument(path));
  Press(d->BtnFindAll, &seen);
  ASSERT_EQ(d->lvFind->Items()->Count(), 1);
  form->Tab->CloseActiveTab();
  guitest::RunUntilIdle();
  const int pages = form->PageCount();
  ShowWindow(d->Handle(), SW_SHOWNORMAL);
  doubleClickFirst(d);
  guitest::RunUntilIdle();
  ASSERT_EQ(form->PageCount(), pages + 1);
  EXPECT_EQ(CurrentPage->FileName, path);
  EXPECT_EQ(CurrentEditor->SelText(), "needle");
  EXPECT_EQ(CurrentEditor->SelStart(), 8);
}

// The listed matches move with the lines typed in and taken out above
// them, as bookmarks do; a match whose text was edited away selects
// nothing and says so, so that the next key changes nothing it should not.
TEST_F(FindDlgTest, AListedMatchFollowsTheEditsOfItsDocument) {
  const AnsiString dir = tmp.Dir() + "folder";
  ForceDirectories(dir);
  WriteBytes(dir + "/b.php",
             "<?php\r\nfunction a() { return 1; }\r\nfunction b() { return 2; }\r\nfunction c() { return 3; }\r\n");
  guitest::ShownBox seen;
  auto doubleClick = [](TFindReplaceDlg* d, int Row) {
    ShowWindow(d->Handle(), SW_SHOWNORMAL);
    guitest::RunUntilIdle();
    const TRect r = d->lvFind->Items()->Item(Row)->DisplayRect(TDisplayCode::drBounds);
    guitest::DoubleClick(d->lvFind->Handle(), r.Left + 10, (r.Top + r.Bottom) / 2);
  };
  // Typed as the user types: the editor clicked first, away from the dialog.
  auto typeLineAtTop = [](const AnsiString& Line) {
    HWND ed = CurrentEditor->Handle();
    guitest::Click(ed, 60, 5);
    guitest::RunUntilIdle();
    guitest::Key(ed, VK_HOME, guitest::Ctrl);
    guitest::Type(ed, Line);
    guitest::Key(ed, VK_RETURN);
    guitest::RunUntilIdle();
  };
  // A folder file: opened by its first match, then edited.
  TFindReplaceDlg* d = Open("other", "function");
  ChooseFolder(d, dir);
  Press(d->BtnFindAll, &seen);
  ASSERT_EQ(d->lvFind->Items()->Count(), 3);
  doubleClick(d, 0);
  guitest::RunUntilIdle();
  ASSERT_EQ(CurrentPage->FileName, dir + "/b.php");
  EXPECT_EQ(CurrentEditor->CaretY(), 2);
  typeLineAtTop("// top");
  ASSERT_EQ(CurrentEditor->Lines()->Strings(1), "<?php");
  doubleClick(d, 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->SelText(), "function");
  EXPECT_EQ(CurrentEditor->BlockBegin(), BufferCoord(1, 5));
  // The top line taken out again: back where it was found.
  HWND ed = CurrentEditor->Handle();
  guitest::Key(ed, VK_HOME, guitest::Ctrl);
  guitest::Key(ed, VK_DOWN, guitest::Shift);
  guitest::Key(ed, VK_DELETE);
  guitest::RunUntilIdle();
  doubleClick(d, 1);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->SelText(), "function");
  EXPECT_EQ(CurrentEditor->BlockBegin(), BufferCoord(1, 3));
  // Its text edited away: nothing selected, said, and the next key goes
  // where the caret is.
  guitest::Key(ed, VK_HOME, guitest::Ctrl);
  guitest::Key(ed, VK_DOWN);
  guitest::Key(ed, VK_DELETE);
  guitest::RunUntilIdle();
  const AnsiString before = CurrentEditor->Text();
  doubleClick(d, 0);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Ru("Найденного текста больше нет на прежнем месте документа"));
  EXPECT_EQ(CurrentEditor->SelLength(), 0);
  EXPECT_EQ(CurrentEditor->Text(), before);

  // The searched document itself, edited after its find all.
  ShowWindow(d->Handle(), SW_SHOWNORMAL);
  d->cbxDocument->SetFocus();
  guitest::Key(d->cbxDocument->Handle(), VK_UP);
  guitest::RunUntilIdle();
  form->N7Click(form);
  CurrentEditor->SetText("x\r\nfunction\r\ny function");
  CurrentEditor->SetSelStart(0);
  Press(d->BtnFindAll, &seen);
  ASSERT_EQ(d->lvFind->Items()->Count(), 2);
  typeLineAtTop("one");
  typeLineAtTop("two");
  doubleClick(d, 1);
  guitest::RunUntilIdle();
  EXPECT_EQ(CurrentEditor->SelText(), "function");
  EXPECT_EQ(CurrentEditor->BlockBegin(), BufferCoord(3, 5));
}

// A folder search stopped, by Escape or by the main window's close that is
// then called off, says it was stopped, with what it found so far.
TEST_F(FindDlgTest, AStoppedFolderSearchSaysSo) {
  const AnsiString dir = tmp.Dir() + "many";
  ForceDirectories(dir);
  for (int i = 0; i < 400; ++i) WriteBytes(dir + "/f" + IntToStr(i) + ".txt", std::string(4000, 'a') + "needle");
  TFindReplaceDlg* d = Open("needle", "needle");
  // A document with changes: closing asks about it.
  CurrentEditor->SetModified(true);
  ChooseFolder(d, dir);
  const AnsiString stopped = Ru("Поиск прерван. 1 совпадений найдено в 1 документах\t");
  // Escape (the search stops before its first file).
  guitest::ShownBox seen;
  guitest::Click(d->BtnFindAll->Handle(), 5, 5);
  guitest::Then([&] { d->CancelSearch(); });
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text + "\t", stopped);
  EXPECT_EQ(d->Label4->Caption(), stopped);
  // The main window's close, its question about the document answered
  // with Cancel: both windows stay, the dialog with its partial list.
  guitest::ShownBox asked;
  guitest::Click(d->BtnFindAll->Handle(), 5, 5);
  guitest::Then([&] {
    PostMessage(form->Handle(), WM_CLOSE, 0, 0);
    guitest::AnswerBox(VK_ESCAPE, &asked);
  });
  guitest::RunUntilIdle();
  EXPECT_FALSE(asked.buttons.empty());
  ASSERT_EQ(form->FindReplaceDlg, d);
  EXPECT_FALSE(d->Searching());
  EXPECT_EQ(d->Label4->Caption(), stopped);
  EXPECT_EQ(d->lvFind->Items()->Count(), 1);
  EXPECT_NE(Options, nullptr);
}

TEST_F(FindDlgTest, ReplaceAllIsOneUndoableEditOfTheCurrentDocument) {
  const std::string text = "cat dog cat\r\ncatalog cat";
  TFindReplaceDlg* d = Open(text, "cat", true);
  d->E_Replace->SetFocus();
  guitest::Type(d->E_Replace->Handle(), "cow");
  Check(d->cbxEntirely);
  guitest::ShownBox seen;
  Press(d->BtnReplaceAll, &seen);
  EXPECT_EQ(seen.text, Ru("Готово. 3 cовпадений заменено в 1 документах"));
  EXPECT_EQ(CurrentEditor->Text(), "cow dog cow\r\ncatalog cow");
  ASSERT_EQ(d->lvFind->Items()->Count(), 3);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(d->lvFind->Items()->Item(2)->Data()), 22);
  CurrentEditor->Undo();
  EXPECT_EQ(CurrentEditor->Text(), text);
  // Nothing to replace says so and leaves the text.
  d->E_Find->SetFocus();
  guitest::Type(d->E_Find->Handle(), "zz");
  Press(d->BtnReplaceAll, &seen);
  EXPECT_EQ(seen.text, Ru("Нет строк для замены"));
  EXPECT_EQ(CurrentEditor->Text(), text);
}

TEST_F(FindDlgTest, ReplaceAllOverAFolderAsksThenChangesEveryListedFileKeepingItsOtherBytes) {
  const AnsiString dir = tmp.Dir() + "folder";
  ForceDirectories(dir);
  // CR LF and 1251 text, LF, a file open in another tab, one too large to be
  // written under the limit set below, one without a match.
  const std::string crlf = std::string(Ru("кот cat\r\ncat кот\r\n")) + "\xff";
  WriteBytes(dir + "/a.txt", crlf);
  WriteBytes(dir + "/b.txt", "cat\nx cat\n");
  WriteBytes(dir + "/c.txt", "one cat");
  const std::string big = std::string(300, 'x') + " cat";
  WriteBytes(dir + "/big.txt", big);
  WriteBytes(dir + "/none.txt", "dog");
  ASSERT_TRUE(form->OpenDocument(dir + "/c.txt"));
  TDocPage* open = CurrentPage;
  TFindReplaceDlg* d = Open("cat here", "cat", true);
  TDocPage* current = CurrentPage;
  ChooseFolder(d, dir);
  d->E_Replace->SetText("co\r\nw");
  Check(d->cbxEntirely);

  auto unchanged = [&] {
    EXPECT_EQ(ReadFileBytes(dir + "/a.txt"), crlf);
    EXPECT_EQ(ReadFileBytes(dir + "/b.txt"), "cat\nx cat\n");
    EXPECT_EQ(ReadFileBytes(dir + "/c.txt"), "one cat");
    EXPECT_EQ(ReadFileBytes(dir + "/big.txt"), big);
    EXPECT_EQ(ReadFileBytes(dir + "/none.txt"), "dog");
  };
  // No: nothing changes, the matches stay listed.
  guitest::ShownBox question, result;
  guitest::Click(d->BtnReplaceAll->Handle(), 5, 5);
  guitest::ClickBoxButton(1, &question);
  guitest::RunUntilIdle();
  EXPECT_EQ(question.text, Ru("Эта операция не может быть отменена в документах, которые не открыты.\n"
                              "Вы уверены, что хотите заменить все?"));
  EXPECT_EQ(question.icon, static_cast<UINT>(MB_ICONWARNING));
  ASSERT_EQ(question.buttons.size(), 2u);
  EXPECT_EQ(d->lvFind->Items()->Count(), 7);
  EXPECT_EQ(current->CodeEdit->Text(), "cat here");
  EXPECT_EQ(open->CodeEdit->Text(), "one cat");
  unchanged();

  // Yes: every listed file, the open ones in their editors.
  {
    FileSizeLimit limit(200);
    guitest::Click(d->BtnReplaceAll->Handle(), 5, 5);
    guitest::ClickBoxButton(0);
    guitest::AnswerBox(VK_RETURN, &result);
    guitest::RunUntilIdle();
  }
  EXPECT_EQ(ReadFileBytes(dir + "/a.txt"), std::string(Ru("кот co\r\nw\r\nco\r\nw кот\r\n")) + "\xff");
  EXPECT_EQ(ReadFileBytes(dir + "/b.txt"), "co\nw\nx co\nw\n");
  EXPECT_EQ(ReadFileBytes(dir + "/c.txt"), "one cat");
  EXPECT_EQ(ReadFileBytes(dir + "/big.txt"), big);
  EXPECT_EQ(ReadFileBytes(dir + "/none.txt"), "dog");
  EXPECT_EQ(current->CodeEdit->Text(), "co\r\nw here");
  EXPECT_EQ(open->CodeEdit->Text(), "one co\r\nw");
  EXPECT_TRUE(open->Modified());
  EXPECT_EQ(result.icon, static_cast<UINT>(MB_ICONWARNING));
  const std::string said = result.text;
  EXPECT_EQ(said.rfind(Ru("Готово. 6 cовпадений заменено в 4 документах"), 0), 0u) << said;
  EXPECT_NE(said.find("big.txt"), std::string::npos) << said;
  EXPECT_EQ(said.find("a.txt"), std::string::npos) << said;
  // The list holds the replacements, at their places in the new texts.
  ASSERT_EQ(d->lvFind->Items()->Count(), 6);
  bool second = false;
  for (int i = 0; i < 6; ++i) {
    TListItem* it = d->lvFind->Items()->Item(i);
    EXPECT_EQ(it->SubItems()->Strings(0), "co\r\nw");
    if (it->Caption() == "b.txt" && reinterpret_cast<std::intptr_t>(it->Data()) == 10) second = true;
  }
  EXPECT_TRUE(second);
  // Each open document takes its change back in one undo.
  open->CodeEdit->Undo();
  EXPECT_EQ(open->CodeEdit->Text(), "one cat");
  current->CodeEdit->Undo();
  EXPECT_EQ(current->CodeEdit->Text(), "cat here");
}

TEST(FindReplaceInFile, MatchesAndReplacementsTakeTheFilesOwnBreaks) {
  const struct {
    const char* text;
    const char* find;
    const char* replacement;
    const char* result;
    std::vector<int> positions;  // counted as with CR LF breaks
  } cases[] = {
      {"a\nb\na\nb", "a\r\nb", "x\r\ny", "x\ny\nx\ny", {1, 7}},
      {"a\r\nb a\r\nb", "a\r\nb", "z", "z z", {1, 3}},
      {"a\rb", "a\r\nb", "-", "-", {1}},
      {"a\nb\r\na\nb", "a\r\nb", "-", "a\nb\r\na\nb", {}},  // mixed: CR LF is sought, LF does not match
      {"q\nq", "q", "w\r\nw", "w\nw\nw\nw", {1, 7}},
  };
  for (const auto& c : cases) {
    AnsiString text = c.text;
    std::vector<int> positions;
    const int n = ReplaceInFileText(text, c.find, c.replacement, TMatchRule{}, positions);
    EXPECT_EQ(text, c.result) << c.text;
    EXPECT_EQ(positions, c.positions) << c.text;
    EXPECT_EQ(n, static_cast<int>(c.positions.size()));
  }
}

TEST_F(FindDlgTest, ClosingDuringAFolderSearchStopsItAndThenCloses) {
  const AnsiString dir = tmp.Dir() + "many";
  ForceDirectories(dir);
  for (int i = 0; i < 200; ++i) WriteBytes(dir + "/f" + IntToStr(i) + ".txt", "needle");
  TFindReplaceDlg* d = Open("x", "needle");
  ChooseFolder(d, dir);
  // The desktop's close of the dialog arrives while the search reads the
  // files (at the first time the search serves the window).
  bool during = false;
  guitest::Click(d->BtnFindAll->Handle(), 5, 5);
  guitest::Then([&] {
    during = d->Searching() && !d->BtnFindAll->Enabled();
    PostMessage(d->Handle(), WM_CLOSE, 0, 0);
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(during);
  EXPECT_EQ(form->FindReplaceDlg, nullptr);
  // A new dialog comes on the next command.
  form->ToolButton12Click();
  guitest::RunUntilIdle();
  ASSERT_NE(form->FindReplaceDlg, nullptr);
  EXPECT_EQ(form->FindReplaceDlg->lvFind->Items()->Count(), 0);
}

TEST_F(FindDlgTest, TheFolderButtonOpensTheChooserAtTheTypedFolder) {
  const AnsiString dir = tmp.Dir() + "site";
  ForceDirectories(dir + "/public");
  ForceDirectories(dir + "/src");
  TFindReplaceDlg* d = Open("x", "x");
  d->cbxDocument->SetFocus();
  guitest::Key(d->cbxDocument->Handle(), VK_DOWN);
  guitest::RunUntilIdle();
  ASSERT_TRUE(d->BtnOpen->Enabled());
  LPITEMIDLIST base = nullptr;
  ASSERT_EQ(PathToIdList(tmp.Dir(), base), S_OK);
  d->FolderDialog->BaseFolder()->SetIdList(base);
  ShellMemFree(base);
  d->eDir->SetFocus();
  guitest::Type(d->eDir->Handle(), dir);
  guitest::RunUntilIdle();

  // Escape leaves the typed folder.
  AnsiString shown;
  ClickOpen(d);
  guitest::Then([&] {
    TUiSelectFolderForm* chooser = d->FolderDialog->Form();
    ASSERT_NE(chooser, nullptr);
    shown = chooser->ShellTree->SelectedPathName();
    guitest::Key(chooser->ShellTree->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(shown, dir);
  EXPECT_EQ(d->eDir->Text(), dir);

  // Right opens the folder, Down goes to its first folder, Enter takes it.
  ClickOpen(d);
  guitest::Then([&] {
    HWND tree = d->FolderDialog->Form()->ShellTree->Handle();
    guitest::Key(tree, VK_RIGHT);
    guitest::Key(tree, VK_DOWN);
    guitest::Key(tree, VK_RETURN);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(d->eDir->Text(), dir + "/public");
  EXPECT_EQ(d->FolderDialog->Form(), nullptr);
}

TEST_F(FindDlgTest, TheMainWindowClosingDuringAFolderSearchWaitsForTheSearchToStop) {
  const AnsiString dir = tmp.Dir() + "many";
  ForceDirectories(dir);
  for (int i = 0; i < 400; ++i) WriteBytes(dir + "/f" + IntToStr(i) + ".txt", std::string(4000, 'a') + "needle");
  TFindReplaceDlg* d = Open("x", "needle");
  CurrentEditor->SetModified(false);
  ChooseFolder(d, dir);
  // The desktop's close arrives while the search reads the files; while
  // the loop runs the main window keeps everything it holds.
  bool during = false, whileStopping = false;
  guitest::Click(d->BtnFindAll->Handle(), 5, 5);
  guitest::Then([&] {
    during = d->Searching();
    PostMessage(form->Handle(), WM_CLOSE, 0, 0);
    guitest::Then([&] {
      whileStopping = Options != nullptr && form->PageCount() == 1 && form->FindReplaceDlg == d && d->Searching();
    });
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(during);
  EXPECT_TRUE(whileStopping);
  // The search stopped before its first file and the window closed after it.
  EXPECT_EQ(d->lvFind->Items()->Count(), 0);
  EXPECT_EQ(Options, nullptr);
  EXPECT_EQ(form->PageCount(), 0);
}

}  // namespace
