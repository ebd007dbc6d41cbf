// The folder-selection dialog over a temporary tree: shortening the status
// line's path, Execute driven by clicks and keys (OK, Cancel, the two
// re-entry errors), the options on the form, the buttons' enabling, new and
// deleted folders, the remembered size and state and their stored form.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/TestSupport.h"
#include "shell/UiShellDialogs.h"
#include "ShellTestTree.h"

namespace {

namespace fs = std::filesystem;
using O = TUiSelectFolderDialogOption;
using T = TUiShellTreeOption;

TEST(ShortenPath, OneStepOfTheFolderPart) {
  // One step replaces the first folder by the mark "...", or lets an existing mark swallow the
  // next folder: "/.../a/b/" gives "/.../b/". A step can make the text longer, as "/a/" to "/.../"
  // does, so a caller has to go on until the path fits or the folder part is empty.
  const struct {
    const char* dir;
    const char* shorter;
  } cases[] = {
      {"/", ""},
      {"/home/user/", "/.../user/"},
      {"/.../user/", "/.../"},
      {".../", ""},
      {"home/user/", ".../user/"},
      {"/.hidden/x/", "/.../x/"},  // a folder named with a leading "." is no mark
      {"/a/", "/.../"},
      {"/.../a/b/", "/.../b/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenDirPart(c.dir), c.shorter) << c.dir;
}

TEST(ShortenPath, MinimizePathFitsTheWidth) {
  // The bitmap is there only for its canvas, which can measure text without a window. Its own size
  // plays no part in the widths.
  TBitmap bitmap;
  bitmap.SetWidth(10);
  bitmap.SetHeight(10);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetName("MS Sans Serif");
  canvas->Font()->SetSize(8);
  const AnsiString path = "/home/user/projects/site/public";
  auto w = [&](const AnsiString& s) { return canvas->TextWidth(s); };
  // The widths are measured with the same canvas and font that MinimizePath uses, so the table
  // does not depend on the font installed. An exact fit counts as fitting, and one pixel less
  // forces the next step. The last name is never cut, even at a width of 0 or below.
  const struct {
    int width;
    const char* shown;
  } cases[] = {
      {w(path), "/home/user/projects/site/public"},
      {w(path) - 1, "/.../user/projects/site/public"},
      {w("/.../projects/site/public"), "/.../projects/site/public"},
      {w("/.../site/public"), "/.../site/public"},
      {w("/.../public"), "/.../public"},
      {w("/.../public") - 1, ".../public"},
      {w(".../public") - 1, "public"},
      {0, "public"},
      {-5, "public"},
  };
  for (const auto& c : cases) EXPECT_EQ(MinimizePath(path, canvas, c.width), c.shown) << c.width;
  // Paths with nothing to shorten, or odd ones, end too.
  EXPECT_EQ(MinimizePath("/", canvas, 0), "");
  EXPECT_EQ(MinimizePath("name", canvas, 0), "name");
  // Doubled slashes leave empty folder names; each must still be used up by a step, or the
  // shortening would not end.
  EXPECT_EQ(MinimizePath("//a//b", canvas, 0), "b");
  EXPECT_EQ(MinimizePath("/.../x", canvas, 0), "x");
  EXPECT_EQ(MinimizePath("C:/dir/file", canvas, 0), "file");
}

// Execute returns only when the form closes, so a test queues its steps with guitest::Then
// beforehand and they run while the dialog is up. A step nested in another comes after the input
// sent by the outer one has taken effect, which is why checks follow a click one level deeper.
// Each chain of steps must end by closing the form.
class FolderDialog : public shelltests::TempTree {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    TempTree::SetUp();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    fs::create_directories(P("w/alpha/inner"));
    fs::create_directories(P("w/beta"));
    dialog = std::make_unique<TUiSelectFolderDialog>(nullptr);
    SetPlace(dialog->BaseFolder(), "w");
  }
  void TearDown() override {
    // The dialog goes first, then what is still queued is worked off, and only then is the
    // temporary tree taken away.
    dialog.reset();
    guitest::RunUntilIdle();
    TempTree::TearDown();
  }
  // The locator keeps a copy of the list, so the list made here is freed straight away. A failed
  // ASSERT leaves this helper only, not the test that called it.
  void SetPlace(TUiShellLocator* locator, const std::string& rel) {
    LPITEMIDLIST l = nullptr;
    ASSERT_EQ(PathToIdList(FromNativePath(P(rel)), l), S_OK);
    locator->SetIdList(l);
    ShellMemFree(l);
  }
  TUiSelectFolderForm* Form() { return dialog->Form(); }
  TTreeNode* Root() { return Form()->ShellTree->Items()->GetFirstNode(); }
  // Looks at direct children only and takes a null parent, so a missing node comes out as null and
  // is caught in ClickNode.
  static TTreeNode* Child(TTreeNode* n, const AnsiString& text) {
    for (TTreeNode* c = n ? n->GetFirstChild() : nullptr; c; c = c->getNextSibling())
      if (c->Text() == text) return c;
    return nullptr;
  }
  // A real click on a node's text.
  void ClickNode(TTreeNode* n) {
    ASSERT_NE(n, nullptr);
    // With true the rectangle covers just the text, in the tree's client coordinates, so the click
    // misses the expand button and the icon.
    TRect r = n->DisplayRect(true);
    guitest::Click(Form()->ShellTree->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Runs the loop until the condition holds (at most two seconds).
  template <typename F>
  static void WaitFor(F condition) {
    // Running out of time is not reported here; the expectations after the call have to notice it.
    for (int i = 0; i < 200 && !condition(); ++i) guitest::RunFor(10);
  }
  void ClickButton(TButton* b) { guitest::Click(b->Handle(), b->Width() / 2, b->Height() / 2); }
  // A click on a tool button (a graphic control) through its parent.
  void ClickTool(TUiToolButton* b) {
    // The button's Left and Top count from its parent, so this works for buttons placed directly
    // on the form.
    guitest::Click(Form()->Handle(), b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
  }

  std::unique_ptr<TUiSelectFolderDialog> dialog;
};

TEST_F(FolderDialog, OkTakesTheClickedFolderAndCancelKeepsTheOldOne) {
  SetPlace(dialog->SelectedFolder(), "w/beta");
  // The cursor starts with a value other than the expected one, so a step that never ran would
  // show up as a failure.
  TCursor during = crHandPoint;
  AnsiString caption, status;
  bool deleteEnabled = true, createEnabled = false;
  Screen->SetCursor(crDrag);
  guitest::Then([&] {
    ASSERT_NE(Form(), nullptr);
    during = Screen->Cursor();
    caption = Form()->Caption();
    EXPECT_TRUE(Form()->ShellTree->ShowRoot());
    ClickNode(Child(Root(), "alpha"));
    guitest::Then([&] {
      status = Form()->UiStatusBar1->SimpleCaption();
      createEnabled = Form()->BtnNewFolder->Enabled();
      deleteEnabled = Form()->BtnDeleteFolder->Enabled();
      // The status and the two enabled states were read before this click, which changes the
      // selection again.
      ClickNode(Root());
      guitest::Then([&] {
        // The base folder itself may not be deleted from here.
        EXPECT_TRUE(Form()->BtnNewFolder->Enabled());
        EXPECT_FALSE(Form()->BtnDeleteFolder->Enabled());
        // Back to alpha, as OK takes whatever is selected at that moment.
        ClickNode(Child(Root(), "alpha"));
        guitest::Then([&] { ClickButton(Form()->OkBtn); });
      });
    });
  });
  EXPECT_TRUE(dialog->Execute());
  // The form showed the normal cursor; the caller's comes back after.
  EXPECT_EQ(during, crDefault);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  // The cursor belongs to the whole screen object, so it is reset for the tests that follow.
  Screen->SetCursor(crDefault);
  EXPECT_EQ(caption, "Browse for Folder");
  EXPECT_TRUE(createEnabled);
  EXPECT_TRUE(deleteEnabled);
  EXPECT_EQ(status, FromNativePath(P("w/alpha")));
  EXPECT_EQ(dialog->GetSelectedPathName(), FromNativePath(P("w/alpha")));
  EXPECT_EQ(dialog->Form(), nullptr);
  EXPECT_FALSE(dialog->Executing());

  // Cancel (Escape) after another click: the folder stays, the size is kept.
  dialog->SetTitle("Choose");
  guitest::Then([&] {
    caption = Form()->Caption();
    ClickNode(Child(Root(), "beta"));
    // Escape is sent to the tree, not to the Cancel button, so the form has to act on it while the
    // tree has the keyboard.
    guitest::Then([&] { guitest::Key(Form()->ShellTree->Handle(), VK_ESCAPE); });
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(caption, "Choose");
  EXPECT_EQ(dialog->GetSelectedPathName(), FromNativePath(P("w/alpha")));
  EXPECT_GT(dialog->FormWidth(), 0);
  EXPECT_GT(dialog->FormHeight(), 0);
}

TEST_F(FolderDialog, EnterOnTheKeyboardChoosesTheSelectedFolder) {
  guitest::Then([&] {
    // The base folder is selected first; Down moves to alpha.
    guitest::Key(Form()->ShellTree->Handle(), VK_DOWN);
    guitest::Key(Form()->ShellTree->Handle(), VK_RETURN);
  });
  EXPECT_TRUE(dialog->Execute());
  EXPECT_EQ(dialog->GetSelectedPathName(), FromNativePath(P("w/alpha")));
}

TEST_F(FolderDialog, EventsReachTheFormAndALongPathIsShortenedToTheStatusBar) {
  const std::string deep = "w/alpha/a-folder-with-a-rather-long-name/another-folder-with-a-long-name/and-a-third-one";
  fs::create_directories(P(deep));
  // Selecting the deep folder beforehand means the status line already has a long path to shorten
  // when the form comes up.
  SetPlace(dialog->SelectedFolder(), deep);
  std::vector<std::string> events;
  // The first event is sent by the dialog, the other two by the form. A wrong sender is recorded
  // as "?" and spoils the comparison below.
  dialog->OnInitialized = [&](TObject* Sender) { events.push_back(Sender == dialog.get() ? "initialized" : "?"); };
  dialog->OnFormShow = [&](TObject* Sender) { events.push_back(Sender == Form() ? "show" : "?"); };
  dialog->OnFormClose = [&](TObject* Sender) { events.push_back(Sender == Form() ? "close" : "?"); };
  // Refusing "beta" by its name in the folder keeps its node out of the tree, so Child finds null.
  dialog->OnAddItem = [](TObject*, IShellFolder* Folder, LPCITEMIDLIST, LPCITEMIDLIST RelIdList, SFGAOF,
                         bool& AllowAdd) {
    AllowAdd = GetDisplayNameOf(Folder, RelIdList, TUiDisplayNameKind::dnkInFolder) != "beta";
  };
  AnsiString status;
  int statusWidth = 0, textWidth = 0;
  bool beta = true;
  guitest::Then([&] {
    beta = Child(Root(), "beta") != nullptr;
    status = Form()->UiStatusBar1->SimpleCaption();
    statusWidth = Form()->UiStatusBar1->Width();
    // Measured with the status bar's own canvas, and before Cancel: once Execute has returned,
    // Form() is null.
    textWidth = Form()->UiStatusBar1->Canvas()->TextWidth(status);
    ClickButton(Form()->CancelBtn);
  });
  dialog->Execute();
  EXPECT_EQ(events, (std::vector<std::string>{"initialized", "show", "close"}));
  EXPECT_FALSE(beta);
  EXPECT_EQ(status.compare(0, 5, "/.../"), 0) << status;
  EXPECT_NE(status.find("/and-a-third-one"), AnsiString::npos) << status;
  // The text must leave at least 20 pixels of the bar's width free.
  EXPECT_LE(textWidth, statusWidth - 20);
}

// Runs the form directly, as a second caller would while one is up.
class OpenDialog : public TUiSelectFolderDialog {
public:
  using TUiSelectFolderDialog::TUiSelectFolderDialog;
  // Going past Execute also goes past its "already executing" check, so the second check, for a
  // form that is already up, can be reached.
  TModalResult Run() { return RunForm(); }
};

TEST_F(FolderDialog, ReentryIsRefusedAndStateComesBack) {
  std::string again;
  dialog->OnFormShow = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Form());
    try {
      // Called while the first Execute is still showing its form. The exception is caught here, so
      // the outer run goes on and can be cancelled by the step queued below.
      dialog->Execute();
    } catch (const Exception& e) {
      again = e.Message();
    }
    guitest::Then([&] { ClickButton(Form()->CancelBtn); });
  };
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(again, "TUiSelectFolderDialog already executing");

  OpenDialog open(nullptr);
  SetPlace(open.BaseFolder(), "w");
  std::string second;
  open.OnFormShow = [&](TObject*) {
    try {
      // The inner call must fail before it touches the first form, which stays usable: the outer
      // run still ends with mrCancel.
      open.Run();
    } catch (const Exception& e) {
      second = e.Message();
    }
    guitest::Then([&] { ClickButton(open.Form()->CancelBtn); });
  };
  EXPECT_EQ(open.Run(), mrCancel);
  EXPECT_EQ(second, "TUiSelectFolderDialog form already active");

  // A failure while the form is made: the flag and the cursor come back.
  Screen->SetCursor(crHandPoint);
  dialog->OnFormShow = nullptr;
  // Throwing from OnInitialized stops the run before the form is shown. The exception must reach
  // the caller, with the dialog ready for another run.
  dialog->OnInitialized = [](TObject*) { throw Exception("no"); };
  EXPECT_THROW(dialog->Execute(), Exception);
  EXPECT_FALSE(dialog->Executing());
  EXPECT_EQ(dialog->Form(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crHandPoint);
  Screen->SetCursor(crDefault);
}

TEST_F(FolderDialog, OptionsReachTheButtonsAndTheTree) {
  // An image index of -1 stands for a button without an image. The images are set even when the
  // buttons are hidden, as the first case shows. 0x0FD has bits 0 to 7 set except bit 1, so
  // several options are checked together there.
  const struct {
    TUiSelectFolderDialogOptions::Mask options;
    bool buttons;
    int newImage, deleteImage;
    TUiShellTreeOptions tree;
    bool readOnly;
  } cases[] = {
      {SelectFolderDialogDefaultOptions, false, 0, 2, {T::stoContextMenus, T::stoShowHidden}, false},
      {0x001, true, -1, -1, {}, false},
      {0x0FD, true, 0, 2, {T::stoIncludeNonFolders, T::stoOleDrag, T::stoOleDrop}, true},
      {0x100, false, -1, -1, {T::stoVirtualFolders}, false},
  };
  for (const auto& c : cases) {
    dialog->SetOptions(TUiSelectFolderDialogOptions::FromMask(c.options));
    // All the results start out different from what the case expects, so they have to be filled in
    // by the step below.
    bool buttons = !c.buttons;
    int newImage = 7, deleteImage = 7, top = 0;
    TUiShellTreeOptions tree;
    bool readOnly = !c.readOnly;
    guitest::Then([&] {
      buttons = Form()->BtnNewFolder->Visible();
      EXPECT_EQ(Form()->BtnDeleteFolder->Visible(), buttons);
      newImage = Form()->BtnNewFolder->ImageIndex();
      deleteImage = Form()->BtnDeleteFolder->ImageIndex();
      // stoAutoFill is taken out before comparing, so the table need not mention it.
      tree = Form()->ShellTree->Options() - T::stoAutoFill;
      readOnly = Form()->ShellTree->ReadOnly();
      top = Form()->ShellTree->Top();
      // The tree ends 4 above the buttons' panel; the panel's buttons end 8
      // inside the tree's right edge, 8 apart.
      EXPECT_EQ(Form()->ShellTree->Top() + Form()->ShellTree->Height(), Form()->ButtonPanel->Top() - 4);
      EXPECT_EQ(Form()->ShellTree->Width(), Form()->Width() - 24);
      // The tree's edge is compared directly with the positions of buttons inside the panel, which
      // holds while the panel starts at the form's left edge.
      const int right = Form()->ShellTree->Left() + Form()->ShellTree->Width();
      EXPECT_EQ(Form()->CancelBtn->Left() + Form()->CancelBtn->Width(), right - 8);
      EXPECT_EQ(Form()->OkBtn->Left() + Form()->OkBtn->Width(), Form()->CancelBtn->Left() - 8);
      guitest::Key(Form()->ShellTree->Handle(), VK_ESCAPE);
    });
    dialog->Execute();
    EXPECT_EQ(buttons, c.buttons) << c.options;
    EXPECT_EQ(newImage, c.newImage) << c.options;
    EXPECT_EQ(deleteImage, c.deleteImage) << c.options;
    EXPECT_EQ(tree, c.tree) << c.options;
    EXPECT_EQ(readOnly, c.readOnly) << c.options;
    // With the tool buttons shown the tree starts at 33, below them; without them it moves up to
    // 8.
    EXPECT_EQ(top, c.buttons ? 4 + 25 + 4 : 8) << c.options;
  }
}

TEST_F(FolderDialog, VirtualFoldersDisableBothButtons) {
  dialog->BaseFolder()->Clear();  // the desktop
  dialog->SetOptions(TUiSelectFolderDialogOptions::FromMask(SelectFolderDialogDefaultOptions) +
                     O::sfdoCreateDeleteButtons + O::sfdoVirtualFolders);
  bool found = false, createEnabled = true, deleteEnabled = true;
  LPCITEMIDLIST told = nullptr;
  AnsiString toldPath = "?";
  // The path is worked out inside the handler, while the list is sure to be there. The pointer
  // kept in told is later only compared with null, never followed.
  dialog->OnSelChange = [&](TObject*, LPCITEMIDLIST NewSel) {
    told = NewSel;
    toldPath = IdListToPath(NewSel);
  };
  guitest::Then([&] {
    TTreeNode* computer = nullptr;
    for (TTreeNode* n = Root() ? Root()->GetFirstChild() : nullptr; n; n = n->getNextSibling()) {
      auto* d = static_cast<TUiShellTreeData*>(n->Data());
      // A node without a path is a virtual folder. The search does not stop at the first one, so
      // the last such child of the desktop is used.
      if (d && d->GetPathName().empty()) computer = n;
    }
    found = computer != nullptr;
    if (computer) {
      ClickNode(computer);
      guitest::Then([&] {
        createEnabled = Form()->BtnNewFolder->Enabled();
        deleteEnabled = Form()->BtnDeleteFolder->Enabled();
        ClickButton(Form()->OkBtn);
      });
    } else {
      // The form has to close in this case too; the missing folder is reported after Execute has
      // returned.
      ClickButton(Form()->CancelBtn);
    }
  });
  const bool ok = dialog->Execute();
  ASSERT_TRUE(found);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(createEnabled);
  EXPECT_FALSE(deleteEnabled);
  EXPECT_NE(told, nullptr);
  EXPECT_EQ(toldPath, "");
  // OK accepts a virtual folder, but there is no path to give for it, so the empty text here does
  // not mean that nothing was chosen.
  EXPECT_EQ(dialog->GetSelectedPathName(), "");
}

TEST_F(FolderDialog, CreateAndDeleteButtons) {
  dialog->SetOptions(TUiSelectFolderDialogOptions::FromMask(SelectFolderDialogDefaultOptions) +
                     O::sfdoCreateDeleteButtons);
  // The new folder is made inside the selected one, so alpha has to be selected before the button
  // is clicked.
  SetPlace(dialog->SelectedFolder(), "w/alpha");
  guitest::Then([&] {
    ClickTool(Form()->BtnNewFolder);
    guitest::Then([&] {
      // The new folder's name is being edited: Enter keeps it. (A failure
      // still closes the form, or the test would wait for ever.)
      if (!Form()->ShellTree->EditHandle()) {
        ClickButton(Form()->CancelBtn);
        FAIL() << "no caption edit";
      }
      guitest::Key(Form()->ShellTree->EditHandle(), VK_RETURN);
      guitest::Then([&] {
        EXPECT_TRUE(fs::is_directory(P("w/alpha/New Folder")));
        ClickNode(Child(Root(), "beta"));
        guitest::Then([&] {
          ClickTool(Form()->BtnDeleteFolder);
          // The click takes effect only after this step has ended, so the answer is still arranged
          // in time for the question.
          guitest::AnswerBox(VK_RETURN);  // into the trash: yes
          guitest::Then([&] { ClickButton(Form()->CancelBtn); });
        });
      });
    });
  });
  dialog->Execute();
  EXPECT_FALSE(fs::exists(P("w/beta")));
  // SetUp points XDG_DATA_HOME into the test's own home, so the deleted folder lands in a trash
  // the test can look into.
  EXPECT_TRUE(fs::is_directory(home + "/.local/share/Trash/files/beta"));
}

TEST_F(FolderDialog, TheToolButtonsShowTheirImagesEnabledAndDisabled) {
  dialog->SetOptions(TUiSelectFolderDialogOptions::FromMask(SelectFolderDialogDefaultOptions) +
                     O::sfdoCreateDeleteButtons);
  // Counts the folder's yellow, the cross's red and the disabled greys in
  // a button's image part (its left 24 pixels).
  struct Counts {
    int yellow = 0, red = 0, grey = 0;
  };
  // Tool buttons have no window of their own, so the form's client area is read and the button's
  // place in it is searched. Each call takes a new picture, which shows the state last painted.
  auto look = [&](TUiToolButton* b) {
    const guitest::Pixels px = guitest::ClientPixels(Form()->Handle());
    Counts c;
    for (int y = b->Top(); y < b->Top() + b->Height(); ++y)
      for (int x = b->Left(); x < b->Left() + 24; ++x) {
        const COLORREF p = px.At(x, y);
        const int r = GetRValue(p), g = GetGValue(p), bl = GetBValue(p);
        if (r > 200 && g > 160 && bl < 120) ++c.yellow;
        if (r > 150 && g < 60 && bl < 60) ++c.red;
        // Equal parts between 91 and 189 count as disabled grey: 128 does, while black text at 0
        // and a light background at 240 do not.
        if (r == g && g == bl && r > 90 && r < 190) ++c.grey;
      }
    return c;
  };
  Counts newEnabled, deleteDisabled, deleteEnabled;
  guitest::Then([&] {
    // Once painted. The base folder is selected: "Delete" is off.
    guitest::Then([&] {
      newEnabled = look(Form()->BtnNewFolder);
      deleteDisabled = look(Form()->BtnDeleteFolder);
      ClickNode(Child(Root(), "alpha"));
      guitest::Then([&] {
        // Once painted again.
        guitest::Then([&] {
          deleteEnabled = look(Form()->BtnDeleteFolder);
          ClickButton(Form()->CancelBtn);
        });
      });
    });
  });
  dialog->Execute();
  // Lower limits instead of exact counts leave room for small differences in drawing. A disabled
  // cross, however, may not have a single red pixel.
  EXPECT_GT(newEnabled.yellow, 40);
  EXPECT_EQ(deleteDisabled.red, 0);
  EXPECT_GT(deleteDisabled.grey, 12);
  EXPECT_GT(deleteEnabled.red, 12);
}

TEST_F(FolderDialog, SizeAndStateAreRememberedWithTheNormalRectangle) {
  dialog->SetFormWidth(500);
  dialog->SetFormHeight(420);
  int width = 0, height = 0, maxWidth = 0;
  guitest::Then([&] {
    width = Form()->Width();
    height = Form()->Height();
    Form()->SetWindowState(wsMaximized);
    guitest::Then([&] {
      // The desktop sizes the window a moment later.
      WaitFor([&] { return Form()->Width() > 500; });
      // Only compared with 500, as the full width depends on the desktop.
      maxWidth = Form()->Width();
      ClickButton(Form()->CancelBtn);
    });
  });
  dialog->Execute();
  EXPECT_EQ(width, 500);
  EXPECT_EQ(height, 420);
  EXPECT_GT(maxWidth, 500);
  // Cancelled, yet the size before the maximising and the state are kept.
  EXPECT_EQ(dialog->FormWidth(), 500);
  // What is remembered is the normal rectangle, not the maximised one; otherwise restoring the
  // form in the next run would leave it as large as the screen.
  EXPECT_EQ(dialog->FormHeight(), 420);
  EXPECT_EQ(dialog->FormWindowState(), wsMaximized);

  // The next run comes up maximised; restored, it has the kept size.
  guitest::Then([&] {
    WaitFor([&] { return Form()->Width() > 500; });
    maxWidth = Form()->Width();
    Form()->SetWindowState(wsNormal);
    guitest::Then([&] {
      // Restoring takes a moment as well, so the width is read once it has dropped below the
      // maximised one.
      WaitFor([&] { return Form()->Width() < maxWidth; });
      width = Form()->Width();
      ClickButton(Form()->CancelBtn);
    });
  });
  dialog->Execute();
  EXPECT_GT(maxWidth, 500);
  EXPECT_EQ(width, 500);
  EXPECT_EQ(dialog->FormWindowState(), wsNormal);

  // Sizes of 0 or below leave the form's own (the least it may be).
  for (int bad : {0, -40}) {
    dialog->SetFormWidth(bad);
    dialog->SetFormHeight(bad);
    guitest::Then([&] {
      width = Form()->Width();
      height = Form()->Height();
      ClickButton(Form()->CancelBtn);
    });
    dialog->Execute();
    EXPECT_GE(width, 358) << bad;
    EXPECT_GE(height, 325) << bad;
    // After the run the real size has replaced the unusable one, so a bad value does not last
    // beyond one run.
    EXPECT_EQ(dialog->FormWidth(), width);
  }
}

TEST_F(FolderDialog, TheStoredFormState) {
  dialog->SetFormWidth(612);
  dialog->SetFormHeight(-1);
  dialog->SetFormWindowState(wsMaximized);
  TMemoryStream stream;
  dialog->WriteFormState(stream);
  ASSERT_EQ(stream.Size(), 9);
  // This points into the stream's own memory and is used again further down, so the stream must
  // not be written to or freed before then.
  const auto* b = reinterpret_cast<const Byte*>(stream.Memory());
  // Width and height are four bytes each, lowest first, then one byte for the state. 612 is 0x264,
  // hence 0x64, 0x02, 0, 0; -1 is four times 0xFF; wsMaximized is 2.
  EXPECT_EQ(std::vector<int>(b, b + 9), (std::vector<int>{0x64, 0x02, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2}));
  TUiSelectFolderDialog other(nullptr);
  stream.SetPosition(0);
  other.ReadFormState(stream);
  EXPECT_EQ(other.FormWidth(), 612);
  EXPECT_EQ(other.FormHeight(), -1);
  EXPECT_EQ(other.FormWindowState(), wsMaximized);

  // Short data or an unknown state change nothing.
  for (int size : {5, 9}) {
    TMemoryStream bad;
    bad.WriteBuffer(b, size);
    if (size == 9) {
      // Overwrites just the last byte, the state, with a value that stands for none; the sizes
      // before it stay valid.
      bad.SetPosition(8);
      const Byte state = 7;
      bad.WriteBuffer(&state, 1);
    }
    bad.SetPosition(0);
    TUiSelectFolderDialog target(nullptr);
    EXPECT_THROW(target.ReadFormState(bad), EReadError) << size;
    // -1 is the width of a new dialog. Five bytes hold the whole width of 612, yet it must not be
    // taken over, so the record has to be read and checked completely before any field is set.
    EXPECT_EQ(target.FormWidth(), -1);
    EXPECT_EQ(target.FormWindowState(), wsNormal);
  }
}

}  // namespace

TEST_F(FolderDialog, TheFormHasASystemMenuAndMaximiseButNoMinimise) {
  // The form is made without a dialog and never shown; asking for its Handle is enough to create
  // the window whose style is checked.
  TUiSelectFolderForm form(nullptr);
  EXPECT_EQ(form.BorderIcons(), (TBorderIcons{biSystemMenu, biMaximize}));
  const DWORD style = static_cast<DWORD>(GetWindowLong(form.Handle(), GWL_STYLE));
  EXPECT_NE(style & WS_SYSMENU, 0u);
  EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
  EXPECT_EQ(style & WS_MINIMIZEBOX, 0u);
  // The thick frame is what lets the user resize the window by its border.
  EXPECT_NE(style & WS_THICKFRAME, 0u);
}
