// The shell tree over a temporary tree: the fill options, buttons of
// folders, a deep selection, the linked list's hand-over, refreshing after
// outside changes, keys, renaming, the veto, drops onto nodes with the
// hover that opens them, and device changes.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WinMenus.h"
#include "platform/shell/Dbt.h"
#include "shell/UiShellDataObjects.h"
#include "shell/UiShellTree.h"
#include "ShellTestTree.h"

namespace {

namespace fs = std::filesystem;

struct CountingList : IUiShellTreeLink {
  int told = 0;
  AnsiString last;
  void TreeFolderSelected(LPCITEMIDLIST AbsIdList) override {
    ++told;
    last = IdListToPath(AbsIdList);
  }
  bool HideFoldersWhenLinkedToTree() const override { return false; }
  void TreeLinked(TUiCustomShellTree*) override {}
  void TreeUnlinked() override {}
};

class ShellTree : public shelltests::TempTree {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    TempTree::SetUp();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    Dirs("w/alpha");
    Dirs("w/beta/gamma/delta");
    Dirs("w/.hidden");
    Dirs("w/empty");
    MakeFile("w/file.txt");
    MakeFile("w/beta/only.txt");
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 400, 500);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    TempTree::TearDown();
  }
  // A tree on the folder w with options changed from the defaults.
  TUiShellTree* Make(TUiShellTreeOptions options = TUiShellTreeOptions::FromMask(ShellTreeDefaultOptions)) {
    tree = new TUiShellTree(form);
    tree->SetOptions(options);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 300, 400);
    form->Show();
    SetBaseFolder(tree, "w");
    guitest::RunUntilIdle();
    return tree;
  }
  void Dirs(const std::string& rel) { fs::create_directories(P(rel)); }
  TTreeNode* Root() { return tree->Items()->GetFirstNode(); }
  static TTreeNode* Child(TTreeNode* n, const AnsiString& text) {
    for (TTreeNode* c = n ? n->GetFirstChild() : nullptr; c; c = c->getNextSibling())
      if (c->Text() == text) return c;
    return nullptr;
  }
  static std::vector<AnsiString> Texts(TTreeNode* n) {
    std::vector<AnsiString> v;
    for (TTreeNode* c = n ? n->GetFirstChild() : nullptr; c; c = c->getNextSibling()) v.push_back(c->Text());
    return v;
  }
  void Select(const std::string& rel) {
    LPITEMIDLIST l = nullptr;
    ASSERT_EQ(PathToIdList(FromNativePath(P(rel)), l), S_OK);
    tree->SelectedFolder()->SetIdList(l);
    ShellMemFree(l);
    guitest::RunUntilIdle();
  }
  TPoint Centre(TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

  TForm* form = nullptr;
  TUiShellTree* tree = nullptr;
};

TEST_F(ShellTree, FillOptionsAndButtons) {
  using O = TUiShellTreeOption;
  Make();
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->Text(), "w");
  EXPECT_TRUE(Root()->Expanded());
  // Folders only, hidden ones shown dimmed, sorted.
  EXPECT_EQ(Texts(Root()), (std::vector<AnsiString>{".hidden", "alpha", "beta", "empty"}));
  EXPECT_TRUE(Child(Root(), ".hidden")->Cut());
  EXPECT_FALSE(Child(Root(), "beta")->Cut());
  // Only a folder with folders inside has a button.
  EXPECT_TRUE(Child(Root(), "beta")->HasChildren());
  EXPECT_FALSE(Child(Root(), "empty")->HasChildren());
  EXPECT_EQ(Child(Root(), "beta")->Count(), 0);  // filled when opened
  Child(Root(), "beta")->Expand(false);
  EXPECT_EQ(Texts(Child(Root(), "beta")), std::vector<AnsiString>{"gamma"});

  // Without hidden items; with files.
  tree->SetOptions(tree->Options() - O::stoShowHidden + O::stoIncludeNonFolders);
  EXPECT_EQ(Texts(Root()), (std::vector<AnsiString>{"alpha", "beta", "empty", "file.txt"}));
  // Every folder may hold files: it has a button until it is opened empty.
  TTreeNode* empty = Child(Root(), "empty");
  EXPECT_TRUE(empty->HasChildren());
  empty->Expand(false);
  EXPECT_FALSE(empty->HasChildren());

  // An unreadable folder keeps its button (not for root, who reads anyway).
  if (geteuid() != 0) {
    Dirs("w/closed/x");
    ::chmod(P("w/closed").c_str(), 0);
    tree->Refresh();
    TTreeNode* closed = Child(Root(), "closed");
    ASSERT_NE(closed, nullptr);
    closed->Expand(false);
    EXPECT_TRUE(closed->HasChildren());
  }
}

TEST_F(ShellTree, TheAddItemVeto) {
  tree = new TUiShellTree(form);
  tree->OnAddItem = [](TObject*, IShellFolder* folder, LPCITEMIDLIST, LPCITEMIDLIST item, SFGAOF attrs, bool& allow) {
    EXPECT_TRUE(attrs & SFGAO_FILESYSTEM);
    allow = GetDisplayNameOf(folder, item, TUiDisplayNameKind::dnkInFolder) != "alpha";
  };
  delete tree;
  tree = nullptr;
  Make();
  tree->OnAddItem = [](TObject*, IShellFolder* folder, LPCITEMIDLIST, LPCITEMIDLIST item, SFGAOF, bool& allow) {
    allow = GetDisplayNameOf(folder, item, TUiDisplayNameKind::dnkInFolder) != "alpha";
  };
  tree->FillTree();
  EXPECT_EQ(Texts(Root()), (std::vector<AnsiString>{".hidden", "beta", "empty"}));
}

TEST_F(ShellTree, DeepSelectionAndTheLinkedList) {
  Make();
  CountingList list;
  tree->SetShellList(&list);
  EXPECT_EQ(list.told, 1);
  Select("w/beta/gamma/delta");
  ASSERT_NE(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Selected()->Text(), "delta");
  EXPECT_TRUE(Child(Root(), "beta")->Expanded());
  EXPECT_EQ(tree->SelectedPathName(), FromNativePath(P("w/beta/gamma/delta")));

  // Keyboard moves settle for 500 ms before the list follows, once.
  tree->SetFocus();
  Select("w/alpha");
  const int before = list.told;
  // Timed from before the keys: the list may hear no sooner than 500 ms
  // from here (a loaded machine may take that long over the keys alone).
  const auto pressed = std::chrono::steady_clock::now();
  auto since = [](auto t) { return std::chrono::steady_clock::now() - t; };
  guitest::Key(tree->Handle(), VK_DOWN);
  guitest::Key(tree->Handle(), VK_DOWN);
  guitest::RunUntilIdle();
  if (list.told != before) {
    EXPECT_GE(since(pressed), std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(guitest::RunUntil([&] { return list.told != before; }));
  EXPECT_GE(since(pressed), std::chrono::milliseconds(500));
  guitest::RunUntilIdle();
  EXPECT_EQ(list.told, before + 1);
  EXPECT_EQ(list.last, tree->SelectedPathName());
  // A click hands over at once.
  TTreeNode* alpha = Child(Root(), "alpha");
  TPoint c = Centre(alpha);
  guitest::Click(tree->Handle(), c.X, c.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(list.told, before + 2);
  EXPECT_EQ(list.last, FromNativePath(P("w/alpha")));
  tree->SetShellList(nullptr);
}

TEST_F(ShellTree, OutsideChangesAreDiffed) {
  using O = TUiShellTreeOption;
  Make();
  CountingList list;
  tree->SetShellList(&list);
  Select("w/beta/gamma/delta");
  TTreeNode* beta = Child(Root(), "beta");
  TTreeNode* kept = Child(Root(), "alpha");
  fs::remove(P("w/beta/gamma/delta"));
  Dirs("w/zeta");
  tree->Refresh();
  EXPECT_EQ(Child(Root(), "alpha"), kept);  // the same node
  EXPECT_NE(Child(Root(), "zeta"), nullptr);
  EXPECT_TRUE(beta->Expanded());
  ASSERT_NE(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Selected()->Text(), "gamma");  // up from the deleted node
  EXPECT_EQ(tree->SelectedFolder()->PathName(), FromNativePath(P("w/beta/gamma")));
  // The list goes up with the selection, from a folder that is no more.
  EXPECT_EQ(list.last, FromNativePath(P("w/beta/gamma")));
  // A whole expanded folder removed from outside.
  fs::remove_all(P("w/beta"));
  tree->Refresh();
  EXPECT_EQ(Child(Root(), "beta"), nullptr);
  EXPECT_EQ(tree->Selected(), Root());
  EXPECT_EQ(list.last, FromNativePath(P("w")));
  // A refresh that leaves the selection where it was tells the list nothing.
  const int told = list.told;
  tree->Refresh();
  EXPECT_EQ(list.told, told);
  tree->SetShellList(nullptr);

  // Watching: the expanded folders, each on its own; a change comes as a
  // message and refreshes after 2000 ms unfocused.
  EXPECT_TRUE(tree->Options().Contains(O::stoDynamicRefresh));
  EXPECT_EQ(tree->WatchedPaths(), std::vector<AnsiString>{FromNativePath(P("w"))});
  const auto made = std::chrono::steady_clock::now();
  Dirs("w/eta");
  ASSERT_TRUE(guitest::RunUntil([&] { return tree->ChangeTimer()->Enabled() || Child(Root(), "eta"); }));
  EXPECT_EQ(tree->ChangeTimer()->Interval(), 2000u);
  if (Child(Root(), "eta")) {
    EXPECT_GE(std::chrono::steady_clock::now() - made, std::chrono::milliseconds(2000));
  }
  ASSERT_TRUE(guitest::RunUntil([&] { return Child(Root(), "eta") != nullptr; }));
  EXPECT_GE(std::chrono::steady_clock::now() - made, std::chrono::milliseconds(2000));
}

TEST_F(ShellTree, ARefreshDuringALabelEditRunsWhenItEnds) {
  Make();
  Select("w/alpha");
  TTreeNode* alpha = tree->Selected();
  ASSERT_TRUE(alpha->EditText());
  Dirs("w/theta");
  tree->Refresh();
  EXPECT_TRUE(tree->RefreshPending());
  EXPECT_EQ(Child(Root(), "theta"), nullptr);
  guitest::Key(tree->EditHandle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_FALSE(tree->RefreshPending());
  EXPECT_NE(Child(Root(), "theta"), nullptr);
  // A base folder changed meanwhile fills the tree from the new base.
  ASSERT_TRUE(Child(Root(), "alpha")->EditText());
  SetBaseFolder(tree, "w/beta");
  guitest::Key(tree->EditHandle(), VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_EQ(Root()->Text(), "beta");
}

// F2 on a folder named in 1251 bytes (not UTF-8) edits its characters:
// each byte is one character to the keys, and the bytes of what is not
// edited stay.
TEST_F(ShellTree, ARenameEditsANameThatIsNotUtf8CharacterByCharacter) {
  Dirs("w/\xE2\xE0\xE7\xE0");
  Make();
  Select("w/\xE2\xE0\xE7\xE0");
  tree->SetFocus();
  guitest::Key(tree->Handle(), VK_F2);
  guitest::RunUntilIdle();
  const HWND edit = tree->EditHandle();
  ASSERT_NE(edit, nullptr);
  guitest::Key(edit, VK_END);
  guitest::Key(edit, VK_LEFT);
  guitest::Key(edit, VK_BACK);
  guitest::Type(edit, "z");
  guitest::Key(edit, VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::is_directory(P("w/\xE2\xE0z\xE0")));
  EXPECT_FALSE(fs::exists(P("w/\xE2\xE0\xE7\xE0")));
}

TEST_F(ShellTree, KeysRenameAndDelete) {
  Make();
  Select("w/alpha");
  tree->SetFocus();
  // F2, a new name, Enter.
  guitest::Key(tree->Handle(), VK_F2);
  guitest::RunUntilIdle();
  ASSERT_TRUE(tree->IsEditing());
  SetWindowText(tree->EditHandle(), "omega");
  guitest::Key(tree->EditHandle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::is_directory(P("w/omega")));
  EXPECT_FALSE(fs::exists(P("w/alpha")));
  EXPECT_NE(Child(Root(), "omega"), nullptr);
  EXPECT_EQ(tree->SelectedFolder()->PathName(), FromNativePath(P("w/omega")));
  // The rename's own change is passed over once.
  EXPECT_TRUE(tree->IgnoreNextChange());
  EXPECT_TRUE(guitest::RunUntil([&] { return !tree->IgnoreNextChange(); }));
  // The top node is never renamed.
  tree->SetSelected(Root());
  EXPECT_FALSE(Root()->EditText());
  // Del asks, then sends it to the trash; the list shows the folder it
  // was in. No leaves it.
  CountingList list;
  tree->SetShellList(&list);
  Select("w/omega");
  EXPECT_EQ(list.last, FromNativePath(P("w/omega")));
  guitest::ShownBox asked;
  guitest::Key(tree->Handle(), VK_DELETE);
  guitest::AnswerBox(VK_ESCAPE, &asked);
  guitest::RunUntilIdle();
  EXPECT_NE(asked.text.find(Utf8ToAnsi("«omega»")), AnsiString::npos) << asked.text;
  EXPECT_TRUE(fs::is_directory(P("w/omega")));
  EXPECT_NE(Child(Root(), "omega"), nullptr);
  guitest::Key(tree->Handle(), VK_DELETE);
  guitest::AnswerBox(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_FALSE(fs::exists(P("w/omega")));
  EXPECT_TRUE(fs::is_directory(home + "/.local/share/Trash/files/omega"));
  EXPECT_EQ(Child(Root(), "omega"), nullptr);
  EXPECT_EQ(list.last, FromNativePath(P("w")));
  tree->SetShellList(nullptr);
}

// A new folder made in the selected one is opened to and its name edited,
// also where the folder had no subfolders (so its node had no button).
TEST_F(ShellTree, ANewFolderIsOpenedToAndItsNameEdited) {
  Make();
  for (const char* where : {"w/beta", "w/alpha"}) {
    SCOPED_TRACE(where);
    Select(where);
    TTreeNode* sel = tree->Selected();
    ASSERT_TRUE(tree->CreateNewFolder());
    guitest::RunUntilIdle();
    TTreeNode* made = Child(sel, "New Folder");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(sel->Expanded());
    ASSERT_TRUE(tree->IsEditing());
    EXPECT_EQ(GetWindowText(tree->EditHandle()), "New Folder");
    guitest::Key(tree->EditHandle(), VK_ESCAPE);
    guitest::RunUntilIdle();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_TRUE(fs::is_directory(P(std::string(where) + "/New Folder")));
  }
}

TEST_F(ShellTree, DropsOntoNodesAndTheHoverThatOpensThem) {
  Make();
  Dirs("src");
  MakeFile("src/a.txt", "alpha");
  MakeFile("src/b.txt", "beta");
  // A source window that drags a file when pressed.
  WNDCLASS wc;
  wc.lpszClassName = "X3TreeDragSource";
  RegisterClass(wc);
  std::string dragging = P("src/a.txt");
  HWND source = CreateWindowWithProc(0, "X3TreeDragSource", "", WS_POPUP | WS_VISIBLE, 500, 40, 100, 100, nullptr,
                                     nullptr, nullptr, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                       if (m != WM_LBUTTONDOWN) return DefWindowProc(w, m, wp, lp);
                                       TDataObject d;
                                       d.SetData(CF_HDROP, EncodeDropFiles({FromNativePath(dragging)}));
                                       IDataObject* o = CreateDataObject(d);
                                       auto* s = new TDropSource(TMouseButton::mbLeft);
                                       DWORD e = 0;
                                       DoDragDrop(o, s, DROPEFFECT_COPY | DROPEFFECT_MOVE, &e);
                                       s->Release();
                                       o->Release();
                                       return 0;
                                     });
  const HWND h = tree->Handle();
  // Ctrl held from the press to the drop copies onto the node there.
  auto copyOnto = [&](TPoint at) {
    guitest::MouseDown(source, 10, 10);
    guitest::MouseMove(h, at.X, at.Y, guitest::Ctrl, true);
    guitest::MouseMove(h, at.X + 1, at.Y, guitest::Ctrl, true);
    guitest::MouseUp(h, at.X + 1, at.Y, guitest::Button::Left, guitest::Ctrl);
    guitest::RunUntilIdle();
  };
  TPoint empty = Centre(Child(Root(), "empty"));
  // Ctrl copies onto the node under the pointer.
  copyOnto(empty);
  EXPECT_TRUE(fs::exists(P("w/empty/a.txt")));
  EXPECT_TRUE(fs::exists(P("src/a.txt")));
  EXPECT_EQ(tree->DropTarget(), nullptr);
  // A file below gives the closed node no button; a folder does.
  EXPECT_FALSE(Child(Root(), "empty")->HasChildren());
  Dirs("src/sub");
  dragging = P("src/sub");
  copyOnto(empty);
  ASSERT_TRUE(fs::is_directory(P("w/empty/sub")));
  TTreeNode* got = Child(Root(), "empty");
  EXPECT_FALSE(got->Expanded());
  EXPECT_TRUE(got->HasChildren());
  got->Expand(false);
  EXPECT_NE(Child(got, "sub"), nullptr);
  got->Collapse(false);
  guitest::RunUntilIdle();

  // Resting over a closed node for the hover time opens it.
  TTreeNode* beta = Child(Root(), "beta");
  TPoint b = Centre(beta);
  dragging = P("src/b.txt");
  // Timed from before the pointer comes: the node may open no sooner than
  // the hover time from here.
  const auto arrived = std::chrono::steady_clock::now();
  const auto hover = std::chrono::milliseconds(ShellHoverTime());
  guitest::MouseDown(source, 10, 10);
  guitest::MouseMove(h, b.X, b.Y, guitest::None, true);
  guitest::Then([&] {
    guitest::RunFor(200);
    if (beta->Expanded()) {
      EXPECT_GE(std::chrono::steady_clock::now() - arrived, hover);
    }
    EXPECT_TRUE(guitest::RunUntil([&] { return beta->Expanded(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - arrived, hover);
  });
  guitest::MouseMove(h, b.X + 1, b.Y, guitest::None, true);
  guitest::MouseUp(h, b.X + 1, b.Y);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::exists(P("w/beta/b.txt")));
  EXPECT_FALSE(fs::exists(P("src/b.txt")));  // moved on one file system

  // The top node is the base folder: a drop there goes into it.
  const TPoint top = Centre(Root());
  dragging = P("src/a.txt");
  copyOnto(top);
  EXPECT_TRUE(fs::exists(P("w/a.txt")));
  DestroyWindow(source);
}

TEST_F(ShellTree, ADeviceChangeRefreshes) {
  Make();
  Dirs("w/iota");
  TMessage m;
  m.Msg = WM_DEVICECHANGE;
  m.WParam = 0x0007;  // not an arrival: nothing
  tree->DeviceChange(m);
  EXPECT_EQ(Child(Root(), "iota"), nullptr);
  m.WParam = DBT_DEVICEARRIVAL;
  tree->DeviceChange(m);
  EXPECT_NE(Child(Root(), "iota"), nullptr);
}

TEST_F(ShellTree, TheShellMenuDefersChangesAndShowsHelp) {
  Make();
  Select("w/alpha");
  TTreeNode* alpha = Child(Root(), "alpha");
  std::vector<AnsiString> hints;
  tree->OnPopupHint = [&](TObject*, const AnsiString& h) { hints.push_back(h); };
  int ownMenuAsked = 0;
  tree->OnNodeContextMenu = [&](TObject*, TTreeNode* n, TPoint&, TPopupMenu*&) { ownMenuAsked += n == alpha; };
  bool inMenu = false, deferred = false;
  const TPoint c = Centre(alpha);
  guitest::Click(tree->Handle(), c.X, c.Y, guitest::Button::Right);
  guitest::Then([&] {
    inMenu = tree->InContextMenu() && tree->CurrentContextMenu();
    // Changes meanwhile: the message is passed over, a refresh waits.
    Dirs("w/theta");
    SendMessage(tree->Handle(), WM_SHELLFOLDERCHANGED, 0, 0);
    tree->Refresh();
    deferred = tree->RefreshPending() && !tree->ChangeTimer()->Enabled() && !Child(Root(), "theta");
  });
  guitest::DialogKey(VK_END);  // Свойства: its help in the hint
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  EXPECT_EQ(ownMenuAsked, 1);
  EXPECT_TRUE(inMenu);
  EXPECT_TRUE(deferred);
  EXPECT_FALSE(tree->InContextMenu());
  EXPECT_EQ(tree->CurrentContextMenu(), nullptr);
  // The refresh asked for during the menu ran when it closed.
  EXPECT_FALSE(tree->RefreshPending());
  EXPECT_NE(Child(Root(), "theta"), nullptr);
  ASSERT_FALSE(hints.empty());
  EXPECT_EQ(AnsiToUtf8(hints.front()), "Показывает свойства выбранных объектов");
  // Leaving the menu clears the hint.
  EXPECT_EQ(hints.back(), "");
}

TEST_F(ShellTree, TheShellMenuRenamesByItsVerbAndRunsCommands) {
  Make();
  Select("w/alpha");
  // Переименовать (above Свойства): the label is edited.
  TPoint c = Centre(Child(Root(), "alpha"));
  guitest::Click(tree->Handle(), c.X, c.Y, guitest::Button::Right);
  guitest::DialogKey(VK_END);
  guitest::DialogKey(VK_UP);
  guitest::DialogKey(VK_RETURN);
  guitest::RunUntilIdle();
  ASSERT_TRUE(tree->IsEditing());
  SetWindowText(tree->EditHandle(), "omega");
  guitest::Key(tree->EditHandle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fs::is_directory(P("w/omega")));
  EXPECT_NE(Child(Root(), "omega"), nullptr);
  // Удалить: asked, the folder goes to the trash and the tree follows.
  c = Centre(Child(Root(), "omega"));
  guitest::Click(tree->Handle(), c.X, c.Y, guitest::Button::Right);
  guitest::DialogKey(VK_END);
  guitest::DialogKey(VK_UP);
  guitest::DialogKey(VK_UP);
  guitest::DialogKey(VK_RETURN);
  guitest::AnswerBox(VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_FALSE(fs::exists(P("w/omega")));
  EXPECT_TRUE(fs::is_directory(home + "/.local/share/Trash/files/omega"));
  EXPECT_EQ(Child(Root(), "omega"), nullptr);
  // The top node's menu offers no rename; without stoContextMenus the
  // tree's own menu comes.
  tree->SetOptions(tree->Options() - TUiShellTreeOption::stoContextMenus);
  int asked = 0;
  tree->OnNodeContextMenu = [&](TObject*, TTreeNode*, TPoint&, TPopupMenu*&) { ++asked; };
  c = Centre(Root());
  guitest::Click(tree->Handle(), c.X, c.Y, guitest::Button::Right);
  guitest::RunUntilIdle();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(tree->InContextMenu());
}

TEST_F(ShellTree, RenamesThatTheFolderRefuses) {
  Make();
  Select("w/alpha");
  tree->SetFocus();
  struct Case {
    const char* name;
  } const cases[] = {{"beta"}, {"a/b"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    guitest::Key(tree->Handle(), VK_F2);
    guitest::RunUntilIdle();
    ASSERT_TRUE(tree->IsEditing());
    SetWindowText(tree->EditHandle(), k.name);
    guitest::Key(tree->EditHandle(), VK_RETURN);
    // The folder tells why in a box.
    guitest::ShownBox seen;
    guitest::AnswerBox(VK_RETURN, &seen);
    guitest::RunUntilIdle();
    EXPECT_FALSE(seen.text.empty());
    EXPECT_FALSE(tree->IsEditing());
    // Nothing renamed, the old text kept, and the next real change not
    // passed over.
    EXPECT_TRUE(fs::is_directory(P("w/alpha")));
    EXPECT_TRUE(fs::is_directory(P("w/beta/gamma")));
    EXPECT_NE(Child(Root(), "alpha"), nullptr);
    EXPECT_FALSE(tree->IgnoreNextChange());
  }
  guitest::RunUntilIdle();
}

TEST_F(ShellTree, FiveThousandChildren) {
  for (int i = 0; i < 5000; ++i) fs::create_directory(P("w/empty/d" + std::to_string(10000 + i)));
  Make();
  TTreeNode* many = Child(Root(), "empty");
  ASSERT_NE(many, nullptr);
  many->Expand(false);
  ASSERT_EQ(many->Count(), 5000);
  EXPECT_EQ(many->GetFirstChild()->Text(), "d10000");
  EXPECT_EQ(many->GetLastChild()->Text(), "d14999");
  // One gone, one new: the rest are the same nodes.
  TTreeNode* kept = Child(many, "d12500");
  fs::remove(P("w/empty/d10001"));
  fs::create_directory(P("w/empty/d20000"));
  tree->Refresh();
  EXPECT_EQ(many->Count(), 5000);
  EXPECT_EQ(Child(many, "d12500"), kept);
  EXPECT_EQ(Child(many, "d10001"), nullptr);
  EXPECT_EQ(many->GetLastChild()->Text(), "d20000");
  // A refresh after one change paints again the rows from the change down
  // only; one out of view paints none.
  tree->SetTopItem(Child(many, "d12490"));
  guitest::RunUntilIdle();
  std::vector<int> painted;
  const int h = kept->DisplayRect(false).Height();
  tree->OnGetImageIndex = [&](TObject*, TTreeNode* n) { painted.push_back(n->DisplayRect(false).Top / h); };
  tree->OnGetSelectedIndex = tree->OnGetImageIndex;
  fs::create_directory(P("w/empty/d12495a"));
  tree->Refresh();
  guitest::RunUntilIdle();
  TTreeNode* added = Child(many, "d12495a");
  ASSERT_NE(added, nullptr);
  const int at = added->DisplayRect(false).Top / h;
  const int inView = (tree->ClientHeight() + h - 1) / h;
  ASSERT_EQ(at, 6);  // below d12490 .. d12495
  std::sort(painted.begin(), painted.end());
  painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
  std::vector<int> expected;
  for (int r = at; r < inView; ++r) expected.push_back(r);
  EXPECT_EQ(painted, expected);
  painted.clear();
  fs::remove(P("w/empty/d14000"));
  tree->Refresh();
  guitest::RunUntilIdle();
  EXPECT_EQ(Child(many, "d14000"), nullptr);
  EXPECT_TRUE(painted.empty()) << painted.size();
  tree->OnGetImageIndex = nullptr;
  tree->OnGetSelectedIndex = nullptr;
  // Selecting a deep one and scrolling there paints without a stall.
  tree->SetSelected(Child(many, "d14999"));
  tree->Selected()->MakeVisible();
  guitest::RunUntilIdle();
  EXPECT_EQ(tree->Selected()->Text(), "d14999");
  // The form goes with the tree on it: its window takes the tree's along
  // before the tree itself is freed, and still every node's record goes.
  const int nodes = tree->Items()->Count();
  int freed = 0;
  tree->OnDeleteItem = [&](TObject*, TUiShellTreeData*) { ++freed; };
  delete form;
  form = nullptr;
  tree = nullptr;
  EXPECT_EQ(freed, nodes);
}

TEST_F(ShellTree, ARefreshDueDuringADragRunsAfterIt) {
  Make();
  const HWND h = tree->Handle();
  const TPoint from = Centre(Child(Root(), "alpha"));
  const TPoint to = Centre(Child(Root(), "empty"));
  bool deferred = false;
  guitest::MouseDown(h, from.X, from.Y);
  guitest::MouseMove(h, from.X + 6, from.Y + 2, guitest::None, true);
  guitest::MouseMove(h, from.X + 12, from.Y + 4, guitest::None, true);
  guitest::Then([&] {
    Dirs("w/zeta");
    tree->Refresh();
    deferred = tree->InContextMenu() && tree->RefreshPending() && !Child(Root(), "zeta");
  });
  guitest::MouseMove(h, to.X, to.Y, guitest::None, true);
  guitest::MouseMove(h, to.X + 1, to.Y, guitest::None, true);
  guitest::MouseUp(h, to.X + 1, to.Y);
  guitest::RunUntilIdle();
  EXPECT_TRUE(deferred);
  EXPECT_FALSE(tree->InContextMenu());
  EXPECT_FALSE(tree->RefreshPending());
  EXPECT_TRUE(fs::is_directory(P("w/empty/alpha")));  // moved on one file system
  EXPECT_EQ(Child(Root(), "alpha"), nullptr);
  EXPECT_NE(Child(Root(), "zeta"), nullptr);
}

}  // namespace
