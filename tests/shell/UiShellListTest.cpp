// The shell list over a temporary tree: the fill with folders first, the
// texts read on request, filters, header clicks, opening folders, links and
// files, Backspace, refreshing after outside changes, renaming, keys with
// the shell's verbs, a failing fill, a folder deleted from outside, device
// changes and the linked tree.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Cp1251.h"
#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/shell/Dbt.h"
#include "platform/shell/ShellClipboard.h"
#include "shell/UiShellList.h"
#include "tests/platform/gui/MenuWindows.h"
#include "ShellTestTree.h"

namespace {

namespace fs = std::filesystem;

// A shell list that notes the texts it gives its window when the window
// asks for them (as it paints a row).
class AnsweringList : public TUiShellList {
public:
  using TUiShellList::TUiShellList;
  std::map<std::pair<int, int>, AnsiString> answers;  // (row, sub-item) -> text

protected:
  void CNNotify(TMessage& m) override {
    TUiShellList::CNNotify(m);
    auto* di = reinterpret_cast<NMLVDISPINFO*>(m.LParam);
    if (di->hdr.code == LVN_GETDISPINFO && (di->item.mask & LVIF_TEXT) && di->item.pszText)
      answers[{di->item.iItem, di->item.iSubItem}] = di->item.pszText;
  }
};

class ShellList : public shelltests::TempTree {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    TempTree::SetUp();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    fs::create_directories(P("w/zeta"));
    fs::create_directories(P("w/Alpha"));
    MakeFile("w/index.php", "<?php\n");
    MakeFile("w/b.txt", std::string(3000, 'b'));
    MakeFile("w/a.css");
    MakeFile("w/.hidden.php");
    MakeFile("w/zeta/inner.txt");
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 600, 500);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    TempTree::TearDown();
  }
  TUiShellList* Make(const std::string& rel = "w", const AnsiString& filter = "") {
    list = new AnsweringList(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 560, 400);
    list->SetViewStyle(TViewStyle::vsReport);
    list->SetFileFilter(filter);
    form->Show();
    GoTo(rel);
    return list;
  }
  void GoTo(const std::string& rel) {
    LPITEMIDLIST l = nullptr;
    ASSERT_EQ(PathToIdList(FromNativePath(P(rel)), l), S_OK);
    list->Folder()->SetIdList(l);
    ShellMemFree(l);
    guitest::RunUntilIdle();
  }
  // The captions as the window shows them (asked through the window).
  std::vector<AnsiString> Shown(int sub = 0) {
    std::vector<AnsiString> v;
    const int n = static_cast<int>(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // Asked as the window asks when it paints.
      char buf[300] = {};
      NMLVDISPINFO di{};
      di.hdr.hwndFrom = list->Handle();
      di.hdr.code = LVN_GETDISPINFO;
      di.item.mask = LVIF_TEXT;
      di.item.iItem = i;
      di.item.iSubItem = sub;
      di.item.lParam = reinterpret_cast<LPARAM>(list->Items()->Item(i));
      di.item.pszText = buf;
      di.item.cchTextMax = sizeof buf;
      list->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&di));
      v.push_back(buf);
    }
    return v;
  }
  int IndexOf(const AnsiString& name) {
    auto v = Shown();
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == name) return static_cast<int>(i);
    return -1;
  }
  void SelectOnly(const AnsiString& name) {
    const int i = IndexOf(name);
    ASSERT_GE(i, 0) << name;
    TRect r = list->Items()->Item(i)->DisplayRect(TDisplayCode::drLabel);
    guitest::Click(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  }
  AnsiString FolderPath() { return list->Folder()->PathName(); }
  // The texts of a column as the window paints them, row by row.
  std::vector<AnsiString> Painted(int sub) {
    list->answers.clear();
    list->Invalidate();
    guitest::RunUntilIdle();
    std::vector<AnsiString> v;
    for (int i = 0; i < list->Items()->Count(); ++i) {
      auto f = list->answers.find({i, sub});
      v.push_back(f == list->answers.end() ? AnsiString("<not asked>") : f->second);
    }
    return v;
  }
  void SetTime(const std::string& rel, time_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, P(rel).c_str(), times, 0), 0) << rel;
  }
  void ClickHeader(int column) {
    TRect r{};
    SendMessage(list->HeaderHandle(), HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    guitest::RunFor(600);  // never a double click
    guitest::Click(list->HeaderHandle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
  }

  TForm* form = nullptr;
  AnsweringList* list = nullptr;
};

TEST_F(ShellList, FillsFoldersFirstWithTextsOnRequest) {
  Make();
  EXPECT_EQ(Shown(), (std::vector<AnsiString>{"Alpha", "zeta", ".hidden.php", "a.css", "b.txt", "index.php"}));
  // The icon views keep their icons arranged; room is made 256 items at a
  // time.
  EXPECT_NE(GetWindowLong(list->Handle(), GWL_STYLE) & LVS_AUTOARRANGE, 0);
  EXPECT_EQ(list->AllocBy(), 256);
  ASSERT_EQ(list->Columns()->Count(), 4);
  // The folder's own columns (name, size, type, modified), at 7 pixels a
  // character of the width it gives.
  ASSERT_NE(list->ShellDetails(), nullptr);
  EXPECT_EQ(list->Columns()->Item(0)->Caption(), "\xC8\xEC\xFF");
  EXPECT_EQ(list->Columns()->Item(1)->Caption(), "\xD0\xE0\xE7\xEC\xE5\xF0");
  EXPECT_EQ(list->Columns()->Item(1)->Alignment(), taRightJustify);
  SHELLDETAILS sd;
  ASSERT_EQ(list->ShellDetails()->GetDetailsOf(nullptr, 2, &sd), S_OK);
  EXPECT_EQ(list->Columns()->Item(2)->Width(), sd.cxChar * 7);
  // The size in kilobytes rounded up; folders have none.
  const auto sizes = Shown(1);
  EXPECT_EQ(sizes[static_cast<size_t>(IndexOf("b.txt"))], "3 \xCA\xC1");
  EXPECT_EQ(sizes[static_cast<size_t>(IndexOf("Alpha"))], "");
  // The first item has the focus; items hold their records.
  EXPECT_TRUE(list->Items()->Item(0)->Focused());
  EXPECT_NE(list->GetItemData(0), nullptr);
  EXPECT_EQ(list->GetItemData(0)->GetPathName(), FromNativePath(P("w/Alpha")));
  EXPECT_EQ(list->WatchedPath(), FromNativePath(P("w")));
  // Column 0 is the caption: the record has no text of its own for it.
  TUiShellListData* b = list->GetItemData(IndexOf("b.txt"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetColumnText(0), "");
  EXPECT_EQ(b->GetColumnText(1), "3 \xCA\xC1");
}

// The size, type and date of each row reach the window as it paints the
// row, and a click on each of those columns sorts by it (folders first,
// equal values by name), a second click the other way round.
TEST_F(ShellList, DetailsArePaintedOnRequestAndEachColumnSorts) {
  MakeFile("w/c.txt");
  const std::pair<const char*, time_t> times[] = {{"w/b.txt", 1000000000}, {"w/c.txt", 1050000000},
                                                  {"w/a.css", 1100000000}, {"w/.hidden.php", 1150000000},
                                                  {"w/index.php", 1200000000}, {"w/Alpha", 1300000000},
                                                  {"w/zeta", 900000000}};
  for (auto [rel, t] : times) SetTime(rel, t);
  Make();
  std::vector<AnsiString> names = Painted(0);
  ASSERT_EQ(names, (std::vector<AnsiString>{"Alpha", "zeta", ".hidden.php", "a.css", "b.txt", "c.txt", "index.php"}));
  auto row = [&](const char* name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::vector<AnsiString> sizes = Painted(1), types = Painted(2), dates = Painted(3);
  EXPECT_EQ(sizes[row("b.txt")], "3 \xCA\xC1");
  EXPECT_EQ(sizes[row("c.txt")], "1 \xCA\xC1");
  EXPECT_EQ(sizes[row("a.css")], "1 \xCA\xC1");
  EXPECT_EQ(sizes[row("Alpha")], "");
  EXPECT_FALSE(types[row("b.txt")].empty());
  EXPECT_EQ(types[row("b.txt")], types[row("c.txt")]);
  EXPECT_NE(types[row("b.txt")], types[row("a.css")]);
  EXPECT_EQ(types[row("Alpha")], types[row("zeta")]);
  EXPECT_NE(types[row("Alpha")], types[row("b.txt")]);
  for (auto [rel, t] : times) {
    struct tm lt;
    localtime_r(&t, &lt);
    char want[64];
    std::snprintf(want, sizeof want, "%02d.%02d.%04d %02d:%02d", lt.tm_mday, lt.tm_mon + 1, lt.tm_year + 1900,
                  lt.tm_hour, lt.tm_min);
    EXPECT_EQ(dates[row(rel + 2)], want) << rel;
  }
  // The type column in the order of the type texts shown, then the names.
  std::vector<AnsiString> byType(names.begin() + 2, names.end());
  std::stable_sort(byType.begin(), byType.end(), [&](const AnsiString& a, const AnsiString& b) {
    const int r = cp1251::CompareText(types[row(a.c_str())], types[row(b.c_str())]);
    return r != 0 ? r < 0 : cp1251::CompareText(a, b) < 0;
  });
  byType.insert(byType.begin(), {"Alpha", "zeta"});
  struct Case {
    int column;
    std::vector<AnsiString> up;
  } const cases[] = {
      {1, {"Alpha", "zeta", ".hidden.php", "a.css", "c.txt", "index.php", "b.txt"}},
      {2, byType},
      {3, {"zeta", "Alpha", "b.txt", "c.txt", "a.css", ".hidden.php", "index.php"}},
  };
  for (const Case& c : cases) {
    ClickHeader(c.column);
    EXPECT_EQ(list->SortColumn(), c.column + 1);
    EXPECT_EQ(Painted(0), c.up) << c.column;
    ClickHeader(c.column);
    EXPECT_EQ(Painted(0), std::vector<AnsiString>(c.up.rbegin(), c.up.rend())) << c.column;
    // Filled afresh, the items come in the same order.
    list->FillList();
    EXPECT_EQ(Painted(0), std::vector<AnsiString>(c.up.rbegin(), c.up.rend())) << c.column;
  }
  // A file made later is shown with its details after a refresh.
  MakeFile("w/d.txt", std::string(5000, 'd'));
  list->Refresh();
  names = Painted(0);
  ASSERT_EQ(names.back(), "d.txt");
  EXPECT_EQ(Painted(1).back(), "5 \xCA\xC1");
  EXPECT_EQ(Painted(2).back(), types[row("b.txt")]);
}

TEST_F(ShellList, HiddenItemsFollowTheOption) {
  Make();
  EXPECT_GE(IndexOf(".hidden.php"), 0);
  EXPECT_TRUE(list->Items()->Item(IndexOf(".hidden.php"))->Cut());
  list->SetOptions(list->Options() - TUiShellListOption::sloShowHidden);
  guitest::RunUntilIdle();
  EXPECT_EQ(IndexOf(".hidden.php"), -1);
}

TEST_F(ShellList, FiltersShowMatchingFilesAndEveryFolder) {
  struct Case {
    const char* filter;
    std::vector<AnsiString> names;
  } const cases[] = {
      {"*", {"Alpha", "zeta", ".hidden.php", "a.css", "b.txt", "index.php"}},
      {"*.*", {"Alpha", "zeta", ".hidden.php", "a.css", "b.txt", "index.php"}},
      {"*.php;*.css", {"Alpha", "zeta", ".hidden.php", "a.css", "index.php"}},
      {"INDEX.PHP", {"Alpha", "zeta", "index.php"}},
      {"*.none", {"Alpha", "zeta"}},
      {";;*.txt;", {"Alpha", "zeta", "b.txt"}},
  };
  Make();
  for (const Case& c : cases) {
    list->SetFileFilter(c.filter);
    guitest::RunUntilIdle();
    EXPECT_EQ(Shown(), c.names) << c.filter;
  }
}

TEST_F(ShellList, HeaderClicksToggleTheDirection) {
  Make();
  HWND header = list->HeaderHandle();
  ASSERT_NE(header, nullptr);
  TRect r{};
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  const std::vector<AnsiString> up{"Alpha", "zeta", ".hidden.php", "a.css", "b.txt", "index.php"};
  const std::vector<AnsiString> down(up.rbegin(), up.rend());
  guitest::Click(header, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->SortColumn(), -1);
  EXPECT_TRUE(list->HeaderSortDescending());
  EXPECT_EQ(Shown(), down);
  // Filled afresh, the items come in the same order.
  list->FillList();
  guitest::RunUntilIdle();
  EXPECT_EQ(Shown(), down);
  guitest::RunFor(600);  // not a double click
  guitest::Click(header, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->SortColumn(), 1);
  EXPECT_EQ(Shown(), up);
  guitest::RunFor(600);
  guitest::Click(header, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(Shown(), down);
}

TEST_F(ShellList, EnterAndLinksOpenFoldersBackspaceGoesUp) {
  MakeLink(P("w/zeta"), "w/to-zeta");
  Make();
  SelectOnly("to-zeta");
  guitest::Key(list->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  // The link is entered as the folder it names.
  EXPECT_EQ(FolderPath(), FromNativePath(P("w/to-zeta")));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"inner.txt"});
  guitest::Key(list->Handle(), VK_BACK);
  guitest::RunUntilIdle();
  EXPECT_EQ(FolderPath(), FromNativePath(P("w")));
  SelectOnly("Alpha");
  guitest::Key(list->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(FolderPath(), FromNativePath(P("w/Alpha")));
  // Backspace at the desktop stays there.
  list->Folder()->SetIdList(nullptr);
  guitest::RunUntilIdle();
  guitest::Key(list->Handle(), VK_BACK);
  guitest::RunUntilIdle();
  EXPECT_EQ(list->Folder()->IdList(), nullptr);
}

TEST_F(ShellList, OpeningAFileAsksTheHandlerThenRunsTheDefaultCommand) {
  fs::create_directories(P("bin"));
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (P("bin") + ":" + saved).c_str(), 1);
  {
    std::ofstream out(P("bin/xdg-open"));
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << P("opened") << "'\n";
  }
  ::chmod(P("bin/xdg-open").c_str(), 0755);
  Make();
  bool handle = true;
  int asked = 0;
  list->OnDblClickOpen = [&](TObject*, bool& Handled) {
    ++asked;
    Handled = handle;
  };
  SelectOnly("index.php");
  guitest::Key(list->Handle(), VK_RETURN);
  guitest::RunFor(300);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(fs::exists(P("opened")));
  handle = false;
  const int i = IndexOf("index.php");
  TRect r = list->Items()->Item(i)->DisplayRect(TDisplayCode::drLabel);
  guitest::DoubleClick(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2);
  guitest::RunUntil([&] { return fs::exists(P("opened")) && fs::file_size(P("opened")) > 0; });
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(asked, 2);
  std::ifstream in(P("opened"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "file://" + P("w/index.php"));
}

TEST_F(ShellList, OutsideChangesAppearAfterTheDelayAndAreAppended) {
  Make();
  ASSERT_NE(list->ChangeThread(), nullptr);
  list->SetFocus();
  guitest::RunUntilIdle();
  MakeFile("w/0new.txt");
  // The change is heard (the timer runs) and then shown after the delay.
  ASSERT_TRUE(guitest::RunUntil([&] { return list->ChangeTimer()->Enabled() || IndexOf("0new.txt") >= 0; }));
  EXPECT_EQ(list->ChangeTimer()->Interval(), 400u);
  ASSERT_TRUE(guitest::RunUntil([&] { return IndexOf("0new.txt") >= 0; }));
  // Appended at the end, not sorted in.
  EXPECT_EQ(Shown().back(), "0new.txt");
  // Without the focus the delay is longer.
  form->ActiveControl() ? form->SetActiveControl(nullptr) : void();
  fs::remove(P("w/a.css"));
  guitest::RunUntil([&] { return list->ChangeTimer()->Enabled() || IndexOf("a.css") < 0; });
  if (!list->Focused()) {
    EXPECT_EQ(list->ChangeTimer()->Interval(), 2000u);
  }
}

TEST_F(ShellList, RenameOntoAnExistingNameIsRefused) {
  Make();
  SelectOnly("b.txt");
  guitest::Key(list->Handle(), VK_F2);
  guitest::RunUntilIdle();
  HWND edit = list->EditHandle();
  ASSERT_NE(edit, nullptr);
  guitest::Key(edit, 'A', guitest::Ctrl);
  guitest::Type(edit, "a.css");
  guitest::Key(edit, VK_RETURN);
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_FALSE(seen.text.empty());
  EXPECT_TRUE(fs::exists(P("w/b.txt")));
  std::string kept;
  std::getline(*std::make_unique<std::ifstream>(P("w/a.css")), kept);
  EXPECT_EQ(kept, "x");  // the taken name's file untouched
  EXPECT_FALSE(list->IgnoreNextChange());
  // A free name is taken (b.txt is still selected).
  EXPECT_FALSE(list->IsEditing());
  guitest::Key(list->Handle(), VK_F2);
  guitest::RunUntilIdle();
  edit = list->EditHandle();
  ASSERT_NE(edit, nullptr);
  guitest::Key(edit, 'A', guitest::Ctrl);
  guitest::Type(edit, "c.txt");
  guitest::Key(edit, VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::exists(P("w/c.txt")));
  EXPECT_GE(IndexOf("c.txt"), 0);
}

// F2 on a name that is not UTF-8 edits its characters: each raw byte is one
// character to the keys, and the bytes of what is not edited stay.
TEST_F(ShellList, ARenameEditsANameThatIsNotUtf8CharacterByCharacter) {
  MakeFile("w/bad\xFF\xFE.txt");
  Make();
  SelectOnly(FromNativePath("bad\xFF\xFE.txt"));
  guitest::Key(list->Handle(), VK_F2);
  guitest::RunUntilIdle();
  const HWND edit = list->EditHandle();
  ASSERT_NE(edit, nullptr);
  guitest::Key(edit, VK_END);
  for (int i = 0; i < 5; ++i) guitest::Key(edit, VK_LEFT);
  guitest::Key(edit, VK_BACK);
  guitest::Type(edit, "-");
  guitest::Key(edit, VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::exists(P("w/bad-\xFE.txt")));
  EXPECT_FALSE(fs::exists(P("w/bad\xFF\xFE.txt")));
}

TEST_F(ShellList, DelAsksAndTrashes) {
  Make();
  SelectOnly("a.css");
  // No (Escape) leaves it.
  guitest::ShownBox asked;
  guitest::Key(list->Handle(), VK_DELETE);
  guitest::AnswerBox(VK_ESCAPE, &asked);
  guitest::RunUntilIdle();
  EXPECT_NE(asked.text.find(Utf8ToAnsi("«a.css»")), AnsiString::npos) << asked.text;
  EXPECT_TRUE(fs::exists(P("w/a.css")));
  EXPECT_GE(IndexOf("a.css"), 0);
  guitest::Key(list->Handle(), VK_DELETE);
  guitest::AnswerBox(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_FALSE(fs::exists(P("w/a.css")));
  EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/a.css"));
  EXPECT_EQ(IndexOf("a.css"), -1);

}

TEST_F(ShellList, ADeletedFolderGoesToItsNearestAncestor) {
  fs::create_directories(P("w/zeta/deep/er"));
  Make("w/zeta/deep/er");
  EXPECT_EQ(FolderPath(), FromNativePath(P("w/zeta/deep/er")));
  fs::remove_all(P("w/zeta/deep"));
  list->Refresh();
  guitest::RunUntilIdle();
  EXPECT_EQ(FolderPath(), FromNativePath(P("w/zeta")));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"inner.txt"});
  // A folder gone before it is shown.
  GoTo("w");
  fs::create_directories(P("w/gone"));
  LPITEMIDLIST l = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("w/gone")), l), S_OK);
  fs::remove(P("w/gone"));
  list->Folder()->SetIdList(l);
  ShellMemFree(l);
  guitest::RunUntilIdle();
  EXPECT_EQ(FolderPath(), FromNativePath(P("w")));
  EXPECT_GE(IndexOf("index.php"), 0);
}

TEST_F(ShellList, AWatchedFolderDeletedOrMovedFromOutsideGivesWay) {
  fs::create_directories(P("w/zeta/deep"));
  Make("w/zeta/deep");
  list->SetFocus();
  guitest::RunUntilIdle();
  fs::rename(P("w/zeta/deep"), P("w/moved"));
  guitest::RunUntil([&] { return FolderPath() == FromNativePath(P("w/zeta")); });
  EXPECT_EQ(FolderPath(), FromNativePath(P("w/zeta")));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"inner.txt"});
  GoTo("w/moved");
  list->SetFocus();
  guitest::RunUntilIdle();
  fs::remove_all(P("w/moved"));
  guitest::RunUntil([&] { return FolderPath() == FromNativePath(P("w")); });
  EXPECT_EQ(FolderPath(), FromNativePath(P("w")));
}

TEST_F(ShellList, AFolderChangeDuringAnEditFillsTheNewFolderAfterIt) {
  Make();
  SelectOnly("b.txt");
  guitest::Key(list->Handle(), VK_F2);
  guitest::RunUntilIdle();
  HWND edit = list->EditHandle();
  ASSERT_NE(edit, nullptr);
  LPITEMIDLIST l = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("w/zeta")), l), S_OK);
  list->Folder()->SetIdList(l);
  ShellMemFree(l);
  EXPECT_TRUE(list->RefreshPending());
  EXPECT_GE(IndexOf("b.txt"), 0);
  guitest::Key(edit, VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_FALSE(list->RefreshPending());
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"inner.txt"});
  EXPECT_EQ(IdListToPath(list->FolderIdList()), FromNativePath(P("w/zeta")));
}

TEST_F(ShellList, CopyAndPasteBetweenTwoLists) {
  Make();
  auto* other = new TUiShellList(form);
  other->SetParent(form);
  other->SetBounds(10, 420, 560, 70);
  LPITEMIDLIST l = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("w/Alpha")), l), S_OK);
  other->Folder()->SetIdList(l);
  ShellMemFree(l);
  guitest::RunUntilIdle();
  SelectOnly("b.txt");
  guitest::Key(list->Handle(), 'C', guitest::Ctrl);
  guitest::RunUntilIdle();
  std::vector<std::string> held;
  bool cut = true;
  ASSERT_TRUE(shellops::GetFileClipboard(&held, &cut));
  EXPECT_EQ(held, std::vector<std::string>{P("w/b.txt")});
  EXPECT_FALSE(cut);
  other->SetFocus();
  guitest::RunUntilIdle();
  guitest::Key(other->Handle(), 'V', guitest::Ctrl);
  guitest::RunUntil([&] { return fs::exists(P("w/Alpha/b.txt")); });
  EXPECT_TRUE(fs::exists(P("w/Alpha/b.txt")));
  EXPECT_TRUE(fs::exists(P("w/b.txt")));
  other->Refresh();
  EXPECT_EQ(other->Items()->Count(), 1);
  // Into the root of the namespace, the desktop: its folder on disk.
  other->Folder()->SetIdList(nullptr);
  guitest::RunUntilIdle();
  ASSERT_EQ(IdListSize(other->FolderIdList()), 2u);
  other->SetFocus();
  guitest::RunUntilIdle();
  guitest::Key(other->Handle(), 'V', guitest::Ctrl);
  guitest::RunUntil([&] { return fs::exists(desktop + "/b.txt"); });
  EXPECT_TRUE(fs::exists(desktop + "/b.txt"));
}

TEST_F(ShellList, AFailingFillKeepsOneFolderTogether) {
  Make();
  list->OnAddItem = [](TObject*, IShellFolder*, LPCITEMIDLIST, LPCITEMIDLIST, SFGAOF, bool&) {
    throw Exception("refused");
  };
  LPITEMIDLIST l = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("w/zeta")), l), S_OK);
  EXPECT_THROW(list->Folder()->SetIdList(l), Exception);
  EXPECT_EQ(CompareAbsIdLists(list->FolderIdList(), l), 0);
  ShellMemFree(l);
  EXPECT_EQ(list->Items()->Count(), 0);
}

TEST_F(ShellList, DeviceChangesRefillOnlyComputer) {
  Make();
  int fills = 0;
  list->OnFillStart = [&](TObject*) { ++fills; };
  TMessage m{WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, 0};
  list->DeviceChange(m);
  EXPECT_EQ(fills, 0);
  list->Folder()->SetCSIDL(CSIDL_DRIVES);
  guitest::RunUntilIdle();
  fills = 0;
  list->DeviceChange(m);
  EXPECT_EQ(fills, 1);
  m.WParam = 0x8001;  // a query, not an arrival or a removal
  list->DeviceChange(m);
  EXPECT_EQ(fills, 1);
}

TEST_F(ShellList, FollowsALinkedTreeAndHidesItsFolders) {
  // Linked from either side, the two know each other.
  for (bool byTree : {false, true}) {
    SCOPED_TRACE(byTree ? "linked by the tree" : "linked by the list");
    Make();
    auto* tree = new TUiShellTree(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 150, 300);
    SetBaseFolder(tree, "w");
    guitest::RunUntilIdle();
    list->SetOptions(list->Options() + TUiShellListOption::sloHideFoldersWhenLinkedToTree);
    if (byTree) tree->SetShellList(list);
    else list->SetShellTree(tree);
    guitest::RunUntilIdle();
    EXPECT_EQ(list->ShellTree(), tree);
    EXPECT_EQ(tree->ShellList(), list);
    EXPECT_EQ(FolderPath(), FromNativePath(P("w")));
    EXPECT_EQ(IndexOf("zeta"), -1);
    EXPECT_GE(IndexOf("index.php"), 0);
    // The list's folder moves the tree.
    GoTo("w/zeta");
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Text(), "zeta");
    EXPECT_EQ(Shown(), std::vector<AnsiString>{"inner.txt"});
    // Backspace goes up through the tree.
    list->SetFocus();
    guitest::RunUntilIdle();
    guitest::Key(list->Handle(), VK_BACK);
    guitest::RunUntilIdle();
    EXPECT_EQ(tree->Selected()->Text(), "w");
    EXPECT_EQ(FolderPath(), FromNativePath(P("w")));
    delete tree;
    EXPECT_EQ(list->ShellTree(), nullptr);
    delete list;
    list = nullptr;
  }
}

TEST_F(ShellList, TheShellMenuOfTheSelection) {
  Make();
  std::vector<AnsiString> hints;
  list->OnPopupHint = [&](TObject*, const AnsiString& h) { hints.push_back(h); };
  SelectOnly("b.txt");
  // A change meanwhile waits for the menu; Переименовать edits the caption.
  bool inMenu = false, deferred = false;
  TRect menuRect{-1, -1, -1, -1};
  TRect r = list->Items()->Item(IndexOf("b.txt"))->DisplayRect(TDisplayCode::drLabel);
  guitest::Click(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2, guitest::Button::Right);
  guitest::Then([&] {
    inMenu = list->InContextMenu() && list->CurrentContextMenu();
    MakeFile("w/new.txt");
    SendMessage(list->Handle(), WM_SHELLFOLDERCHANGED, 0, 0);
    list->Refresh();
    deferred = list->RefreshPending() && !list->ChangeTimer()->Enabled() && IndexOf("new.txt") < 0;
    const std::vector<HWND> menus = guitest::MenuWindows();
    if (!menus.empty()) GetWindowRect(menus.back(), &menuRect);
  });
  guitest::DialogKey(VK_END);
  guitest::DialogKey(VK_UP);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(inMenu);
  EXPECT_TRUE(deferred);
  // The menu opens at the point clicked, through the list's frame.
  const TPoint clicked = list->ClientToScreen(TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
  EXPECT_EQ((TPoint{menuRect.Left, menuRect.Top}), clicked)
      << menuRect.Left << "," << menuRect.Top << " for " << clicked.X << "," << clicked.Y;
  EXPECT_FALSE(list->InContextMenu());
  ASSERT_GE(hints.size(), 2u);
  EXPECT_EQ(AnsiToUtf8(hints[hints.size() - 2]), "Переименовывает выбранный объект");
  HWND edit = list->EditHandle();
  ASSERT_NE(edit, nullptr);
  guitest::Key(edit, 'A', guitest::Ctrl);
  guitest::Type(edit, "renamed.txt");
  guitest::Key(edit, VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::exists(P("w/renamed.txt")));
  EXPECT_GE(IndexOf("renamed.txt"), 0);
  // The refresh held back by the menu and the edit ran after them.
  EXPECT_FALSE(list->RefreshPending());
  EXPECT_GE(IndexOf("new.txt"), 0);

  // The rename's own change is passed over when it comes.
  guitest::RunUntil([&] { return !list->IgnoreNextChange(); });
  EXPECT_FALSE(list->IgnoreNextChange());
  // Two items: no rename offered, Удалить takes both to the trash once
  // asked about both.
  list->SetMultiSelect(true);
  SelectOnly("a.css");
  r = list->Items()->Item(IndexOf("index.php"))->DisplayRect(TDisplayCode::drLabel);
  guitest::Click(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2, guitest::Button::Left, guitest::Ctrl);
  guitest::Click(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2, guitest::Button::Right);
  guitest::DialogKey(VK_END);
  guitest::DialogKey(VK_UP);
  guitest::DialogKey(VK_RETURN);
  guitest::ShownBox asked;
  guitest::AnswerBox(VK_RETURN, &asked);
  guitest::RunUntilIdle();
  EXPECT_NE(asked.text.find("(2)"), AnsiString::npos) << asked.text;
  EXPECT_FALSE(fs::exists(P("w/a.css")));
  EXPECT_FALSE(fs::exists(P("w/index.php")));
  EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/a.css"));
  EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/index.php"));
  // A command from the menu leaves the refresh to the folder's watch.
  guitest::RunUntil([&] { return IndexOf("a.css") < 0; });
  EXPECT_EQ(IndexOf("a.css"), -1);
  EXPECT_EQ(IndexOf("index.php"), -1);
}

TEST_F(ShellList, OpeningSeveralItemsRunsTheDefaultCommandForEach) {
  fs::create_directories(P("bin"));
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (P("bin") + ":" + saved).c_str(), 1);
  {
    std::ofstream out(P("bin/xdg-open"));
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << P("opened") << "'\n";
  }
  ::chmod(P("bin/xdg-open").c_str(), 0755);
  Make();
  list->SetMultiSelect(true);
  SelectOnly("a.css");
  TRect r = list->Items()->Item(IndexOf("index.php"))->DisplayRect(TDisplayCode::drLabel);
  guitest::Click(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2, guitest::Button::Left, guitest::Ctrl);
  guitest::Key(list->Handle(), VK_RETURN);
  auto lines = [&] {
    std::ifstream in(P("opened"));
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  guitest::RunUntil([&] { return lines().size() >= 2; });
  ::setenv("PATH", saved.c_str(), 1);
  auto got = lines();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"file://" + P("w/a.css"), "file://" + P("w/index.php")}));
}

TEST_F(ShellList, DropsOnAFolderItemAndOnTheBackground) {
  fs::create_directories(P("src"));
  MakeFile("src/one.txt", "1");
  MakeFile("src/two.txt", "2");
  Make();
  // Onto the folder item "zeta": into it (Ctrl copies).
  TRect r = list->Items()->Item(IndexOf("zeta"))->DisplayRect(TDisplayCode::drLabel);
  DWORD taken = 0xFF;
  guitest::DesktopDrop(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2, "text/uri-list",
                       EncodeUriList({P("src/one.txt")}), DROPEFFECT_COPY | DROPEFFECT_MOVE, guitest::Ctrl, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(taken, DROPEFFECT_COPY);
  EXPECT_TRUE(fs::exists(P("w/zeta/one.txt")));
  EXPECT_TRUE(fs::exists(P("src/one.txt")));
  // Onto a file or below the items: into the shown folder, which shows it.
  r = list->Items()->Item(IndexOf("b.txt"))->DisplayRect(TDisplayCode::drLabel);
  guitest::DesktopDrop(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2, "text/uri-list",
                       EncodeUriList({P("src/two.txt")}), DROPEFFECT_COPY | DROPEFFECT_MOVE, guitest::Shift, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(taken, DROPEFFECT_MOVE);
  EXPECT_TRUE(fs::exists(P("w/two.txt")));
  EXPECT_FALSE(fs::exists(P("src/two.txt")));
  EXPECT_GE(IndexOf("two.txt"), 0);
  guitest::DesktopDrop(list->Handle(), 200, 380, "text/uri-list", EncodeUriList({P("src/one.txt")}),
                       DROPEFFECT_COPY, guitest::None, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(taken, DROPEFFECT_COPY);
  EXPECT_TRUE(fs::exists(P("w/one.txt")));
  // Data without files is refused.
  guitest::DesktopDrop(list->Handle(), 200, 380, "text/plain", "hello", DROPEFFECT_COPY, guitest::None, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(taken, 0u);
  // No item is left highlighted.
  for (int i = 0; i < list->Items()->Count(); ++i) EXPECT_FALSE(list->Items()->Item(i)->DropTarget());
}

TEST_F(ShellList, AnItemDraggedOntoAFolderMovesIntoIt) {
  Make();
  const TRect from = list->Items()->Item(IndexOf("b.txt"))->DisplayRect(TDisplayCode::drLabel);
  const TRect to = list->Items()->Item(IndexOf("zeta"))->DisplayRect(TDisplayCode::drLabel);
  const int x = from.Left + 4, y0 = (from.Top + from.Bottom) / 2, y1 = (to.Top + to.Bottom) / 2;
  guitest::MouseDown(list->Handle(), x, y0);
  for (int i = 1; i <= 6; ++i) guitest::MouseMove(list->Handle(), x + i, y0 + (y1 - y0) * i / 6, guitest::None, true);
  guitest::MouseUp(list->Handle(), x + 6, y1);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::exists(P("w/zeta/b.txt")));
  EXPECT_FALSE(fs::exists(P("w/b.txt")));
  EXPECT_EQ(IndexOf("b.txt"), -1);
  EXPECT_FALSE(list->InContextMenu());
}

// An item dragged out of a list narrower than its columns, through its
// right edge onto another window: the list does not scroll sideways, and
// its scroll bar shows where it is, then and after another folder.
TEST_F(ShellList, ADragOutThroughTheEdgeDoesNotScrollSideways) {
  Make();
  // Its names' column wider than the list.
  auto narrow = [&] {
    list->SetBounds(10, 10, 200, 300);
    list->Columns()->Item(0)->SetWidth(320);
    guitest::RunUntilIdle();
  };
  narrow();
  // How far the rows and the header are scrolled sideways, and what the
  // scroll bar says.
  auto scrolled = [&] {
    TPoint header{0, 0};
    MapWindowPoints(list->HeaderHandle(), list->Handle(), &header, 1);
    return -header.X;
  };
  auto bar = [&] {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    return GetScrollInfo(list->Handle(), SB_HORZ, &si) ? si.nPos : -1;
  };
  const TRect from = list->Items()->Item(IndexOf("b.txt"))->DisplayRect(TDisplayCode::drLabel);
  const int y = (from.Top + from.Bottom) / 2;
  guitest::MouseDown(list->Handle(), from.Left + 4, y);
  for (int x = from.Left + 10; x < list->ClientWidth(); x += 6)
    guitest::MouseMove(list->Handle(), x, y, guitest::None, true);
  guitest::MouseMove(form->Handle(), 400, 100, guitest::None, true);
  guitest::MouseUp(form->Handle(), 400, 100);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::exists(P("w/b.txt")));
  EXPECT_EQ(scrolled(), 0);
  EXPECT_EQ(bar(), 0);
  GoTo("w/zeta");
  EXPECT_EQ(scrolled(), 0);
  EXPECT_EQ(bar(), 0);
  // Scrolled by the keys, then widened past its columns: nothing is left
  // to scroll, so nothing stays scrolled.
  GoTo("w");
  narrow();
  list->SetFocus();
  guitest::Key(list->Handle(), VK_RIGHT);
  guitest::RunUntilIdle();
  ASSERT_GT(scrolled(), 0);
  EXPECT_EQ(bar(), scrolled());
  int columns = 0;
  for (int i = 0; i < list->Columns()->Count(); ++i) columns += list->Columns()->Item(i)->Width();
  list->SetBounds(10, 10, columns + 40, 300);
  guitest::RunUntilIdle();
  EXPECT_EQ(scrolled(), 0);
  EXPECT_EQ(bar(), 0);
}

TEST_F(ShellList, FixedColumnsTakeTheirWidthsFromDirectoryCols) {
  const std::string store = P("registry.dat");
  const char* old = std::getenv("VELLUMAR_REGISTRY");
  const std::string saved = old ? old : "";
  ::setenv("VELLUMAR_REGISTRY", store.c_str(), 1);
  auto write = [](const std::string& bytes) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", true));
    reg.WriteBinaryData("DirectoryCols", bytes.data(), static_cast<int>(bytes.size()));
  };
  auto widths = [&] {
    std::vector<int> v;
    for (int i = 0; i < list->Columns()->Count(); ++i) v.push_back(list->Columns()->Item(i)->Width());
    return v;
  };
  // 111, 55, 99, 123 as 16-bit words, then more bytes up to 22.
  write(std::string("\x6F\x00\x37\x00\x63\x00\x7B\x00", 8) + std::string(14, '\x01'));
  Make();
  list->Folder()->SetCSIDL(CSIDL_NETWORK);
  guitest::RunUntilIdle();
  ASSERT_EQ(list->Columns()->Count(), 4);
  EXPECT_EQ(widths(), (std::vector<int>{111, 55, 99, 123}));
  // The value unchanged: the user's last widths are kept.
  list->Columns()->Item(0)->SetWidth(150);
  list->FillList();
  EXPECT_EQ(widths(), (std::vector<int>{150, 55, 99, 123}));
  // A changed value counts again; one over 22 bytes is passed over.
  write(std::string("\x50\x00\x28\x00\x46\x00\x5A\x00", 8));
  list->FillList();
  EXPECT_EQ(widths(), (std::vector<int>{80, 40, 70, 90}));
  write(std::string(23, '\x05'));
  list->FillList();
  EXPECT_EQ(widths(), (std::vector<int>{200, 60, 100, 120}));
  if (old) ::setenv("VELLUMAR_REGISTRY", saved.c_str(), 1);
  else ::unsetenv("VELLUMAR_REGISTRY");
}

}  // namespace
