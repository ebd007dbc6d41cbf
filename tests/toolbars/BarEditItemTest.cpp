// The edit item: its text and case, accepting, and editing in a real edit
// window over the box with real keys (length limit, case, Escape, Enter,
// Tab and Shift+Tab, Alt with keypad digits), on a toolbar.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarExtItems.h"
#include "toolbars/BarToolbar.h"

TEST(BarEditItem, TextFollowsTheCaseAndAcceptingMayRefuseOrChangeIt) {
  TBarEditItem item(nullptr);
  EXPECT_EQ(item.EditWidth(), 64);
  EXPECT_EQ(item.MaxLength(), 0);
  EXPECT_EQ(item.CharCase(), TEditCharCase::ecNormal);
  item.SetText(u"abc \u0434\u043e\u043c \u00e9t\u00e9 \u0451");
  item.SetCharCase(TEditCharCase::ecUpperCase);
  EXPECT_EQ(item.Text(), u"ABC \u0414\u041e\u041c \u00c9T\u00c9 \u0401");
  item.SetText(u"mixed \u0416\u0436");
  EXPECT_EQ(item.Text(), u"MIXED \u0416\u0416");
  item.SetCharCase(TEditCharCase::ecLowerCase);
  EXPECT_EQ(item.Text(), u"mixed \u0436\u0436");

  int changes = 0;
  struct Counter : TBarEditItem {
    using TBarEditItem::TBarEditItem;
    int* n = nullptr;
    void DoTextChanged() override { ++*n; }
  } counted(nullptr);
  counted.n = &changes;
  counted.SetText(u"a");
  counted.SetText(u"a");
  EXPECT_EQ(changes, 1);

  WideString offered = u"new";
  item.OnAcceptText = [](TObject*, WideString& text, bool& accept) { accept = text != u"no"; };
  EXPECT_TRUE(item.DoAcceptText(offered));
  WideString refused = u"no";
  EXPECT_FALSE(item.DoAcceptText(refused));
}

TEST(BarEditItem, AnEditActionFillsTheLinkedValues) {
  TBarEditAction action(nullptr);
  action.SetEditCaption(u"Find:");
  action.SetEditWidth(120);
  action.SetText(u"needle");
  TBarEditItem item(nullptr);
  item.SetAction(&action);
  EXPECT_EQ(item.EditCaption(), u"Find:");
  EXPECT_EQ(item.EditWidth(), 120);
  EXPECT_EQ(item.Text(), u"needle");
  // The action's changes reach the item.
  action.SetEditWidth(150);
  action.SetText(u"hay");
  EXPECT_EQ(item.EditWidth(), 150);
  EXPECT_EQ(item.Text(), u"hay");
  // What the action supplies is not stored with the item; its own values are.
  EXPECT_FALSE(item.IsEditWidthStored());
  EXPECT_FALSE(item.IsEditCaptionStored());
  item.SetEditWidth(90);
  EXPECT_TRUE(item.IsEditWidthStored());
  item.SetAction(nullptr);
}

namespace {

class EditItemTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 600, 300);
    dock = new TBarDock(form);
    dock->SetName("Dock");
    dock->SetParent(form);
    bar = new TBarToolbar(form);
    bar->SetName("Bar");
    before = Button(u"&Before");
    edit = new TBarEditItem(form);
    edit->SetEditWidth(100);
    edit->SetText(u"start");
    bar->Items()->Add(edit);
    after = Button(u"&After");
    bar->SetParent(dock);
    form->Show();
    form->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  TBarCustomItem* Button(const char16_t* caption) {
    auto* i = new TBarCustomItem(form);
    i->SetCaption(caption);
    i->OnClick = MakeMethod<&Recorder::Run>(&recorder);
    bar->Items()->Add(i);
    return i;
  }
  struct Recorder {
    EditItemTest* t;
    void Run(TObject* Sender) { t->clicks.push_back(WideToAnsi(static_cast<TBarCustomItem*>(Sender)->Caption())); }
  } recorder{this};
  TBarEditItemViewer* Viewer() { return dynamic_cast<TBarEditItemViewer*>(bar->View()->Find(edit)); }
  // Presses the box; `inside` runs in the edit loop with the edit window.
  void Edit(const std::function<void(HWND)>& inside) {
    TBarEditItemViewer* v = Viewer();
    ASSERT_NE(v, nullptr);
    TRect r;
    v->GetEditRect(r);
    const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    guitest::MouseDown(bar->Handle(), p.X, p.Y);
    guitest::Then([this, inside, p] {
      guitest::MouseUp(bar->Handle(), p.X, p.Y);
      editWnd = Viewer() ? Viewer()->EditWnd() : nullptr;
      focusWasEdit = editWnd && GetFocus() == editWnd;
      editing = edit->EditingViewer() != nullptr;
      if (editWnd) inside(editWnd);
    });
    guitest::RunUntilIdle();
  }

  TForm* form = nullptr;
  TBarDock* dock = nullptr;
  TBarToolbar* bar = nullptr;
  TBarCustomItem* before = nullptr;
  TBarEditItem* edit = nullptr;
  TBarCustomItem* after = nullptr;
  std::vector<AnsiString> clicks;
  HWND editWnd = nullptr;
  bool focusWasEdit = false;
  bool editing = false;
  bool stillModal = false;
};

}  // namespace

TEST_F(EditItemTest, EnterAcceptsWhatWasTypedWithinTheLimitAndInUpperCase) {
  edit->SetMaxLength(5);
  edit->SetCharCase(TEditCharCase::ecUpperCase);
  AnsiString shown;
  Edit([&](HWND h) {
    // All of the text is selected: typing replaces it.
    guitest::Type(h, "abcdefg");
    guitest::Then([&, h] {
      shown = GetWindowText(h);
      guitest::Key(h, VK_RETURN);
    });
  });
  EXPECT_TRUE(focusWasEdit);
  EXPECT_TRUE(editing);
  EXPECT_EQ(shown, "ABCDE");
  EXPECT_EQ(edit->Text(), u"ABCDE");
  // Enter leaves the menu loop; the edit window is gone and the toolbar
  // holds no capture.
  EXPECT_FALSE(IsWindow(editWnd));
  EXPECT_EQ(Viewer()->EditWnd(), nullptr);
  EXPECT_EQ(edit->EditingViewer(), nullptr);
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(EditItemTest, WithoutALimitAnyLengthIsTaken) {
  const AnsiString longText(300, 'x');
  Edit([&](HWND h) {
    guitest::Type(h, longText);
    guitest::Key(h, VK_RETURN);
  });
  EXPECT_EQ(edit->Text(), AnsiToWide(longText));
}

TEST_F(EditItemTest, EscapeAndARefusalLeaveTheTextAsItWas) {
  Edit([&](HWND h) {
    guitest::Type(h, "other");
    guitest::Key(h, VK_ESCAPE);
    // The menu loop goes on after Escape left the box: the next Escape ends it.
    guitest::Then([this] {
      stillModal = bar->View()->State.Contains(vsModal) && !Viewer()->EditWnd();
      guitest::Key(bar->Handle(), VK_ESCAPE);
    });
  });
  EXPECT_TRUE(stillModal);
  EXPECT_EQ(edit->Text(), u"start");
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));

  edit->OnAcceptText = [](TObject*, WideString&, bool& accept) { accept = false; };
  Edit([&](HWND h) {
    guitest::Type(h, "other");
    guitest::Key(h, VK_RETURN);
  });
  EXPECT_EQ(edit->Text(), u"start");

  // A handler may change what is taken.
  edit->OnAcceptText = [](TObject*, WideString& text, bool&) { text += u"!"; };
  Edit([&](HWND h) {
    guitest::Type(h, "ok");
    guitest::Key(h, VK_RETURN);
  });
  EXPECT_EQ(edit->Text(), u"ok!");
}

TEST_F(EditItemTest, EnterOnAnUntouchedBoxKeepsCharactersTheBoxCannotHold) {
  // The box shows 1251 text; unchanged, Enter keeps the item's own.
  const WideString wide = u"\u65e5\u672c \u20ac\u0434";
  edit->SetText(wide);
  AnsiString shown;
  Edit([&](HWND h) {
    shown = GetWindowText(h);
    guitest::Key(h, VK_RETURN);
  });
  EXPECT_EQ(shown, WideToAnsi(wide));
  EXPECT_EQ(edit->Text(), wide);
}

TEST_F(EditItemTest, TabAndShiftTabAcceptAndSelectTheNeighbours) {
  TBarItemViewer* selectedAfter = nullptr;
  Edit([&](HWND h) {
    guitest::Type(h, "tab");
    guitest::Key(h, VK_TAB);
    guitest::Then([&] {
      selectedAfter = bar->View()->Selected();
      guitest::Key(bar->Handle(), VK_ESCAPE);
    });
  });
  EXPECT_EQ(edit->Text(), u"tab");
  ASSERT_NE(selectedAfter, nullptr);
  EXPECT_EQ(selectedAfter->Item(), after);

  selectedAfter = nullptr;
  Edit([&](HWND h) {
    guitest::Type(h, "back");
    guitest::Key(h, VK_TAB, guitest::Shift);
    guitest::Then([&] {
      selectedAfter = bar->View()->Selected();
      guitest::Key(bar->Handle(), VK_ESCAPE);
    });
  });
  EXPECT_EQ(edit->Text(), u"back");
  ASSERT_NE(selectedAfter, nullptr);
  EXPECT_EQ(selectedAfter->Item(), before);
}

// Typed text is not lost when the editing ends without Tab or Enter: a
// press on another box keeps it in the box (and edits that box), and so
// does the box losing the focus; only Escape throws it away. It is not
// offered for acceptance (a handler may act on it, as on Enter).
TEST_F(EditItemTest, APressElsewhereOrALostFocusKeepsWhatWasTyped) {
  int offered = 0;
  edit->OnAcceptText = [&](TObject*, WideString&, bool&) { ++offered; };
  auto* second = new TBarEditItem(form);
  second->SetEditWidth(100);
  bar->Items()->Add(second);
  guitest::RunUntilIdle();
  bool secondEditing = false;
  Edit([&](HWND h) {
    guitest::Type(h, "typed");
    guitest::Then([&] {
      auto* v = dynamic_cast<TBarEditItemViewer*>(bar->View()->Find(second));
      ASSERT_NE(v, nullptr);
      TRect r;
      v->GetEditRect(r);
      const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
      guitest::MouseDown(bar->Handle(), p.X, p.Y);
      guitest::Then([&, v, p] {
        guitest::MouseUp(bar->Handle(), p.X, p.Y);
        secondEditing = second->EditingViewer() != nullptr;
        if (HWND other = v->EditWnd()) {
          guitest::Type(other, "more");
          guitest::Key(other, VK_ESCAPE);
        }
        guitest::Then([this] { guitest::Key(bar->Handle(), VK_ESCAPE); });
      });
    });
  });
  EXPECT_EQ(edit->Text(), u"typed");
  EXPECT_TRUE(secondEditing);
  EXPECT_EQ(second->Text(), u"");  // Escape there kept nothing
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));

  // The box loses the focus to a window outside the toolbar.
  auto* outside = new TEdit(form);
  outside->SetParent(form);
  outside->SetBounds(10, 200, 100, 22);
  Edit([&](HWND h) {
    guitest::Type(h, "kept");
    guitest::Then([&] {
      SetFocus(outside->Handle());
      // The toolbar's loop outlives the box: Escape ends it.
      guitest::Then([this] { guitest::Key(bar->Handle(), VK_ESCAPE); });
    });
  });
  EXPECT_EQ(edit->Text(), u"kept");
  EXPECT_FALSE(IsWindow(editWnd));
  EXPECT_EQ(offered, 0);
  edit->OnAcceptText = nullptr;
}

TEST_F(EditItemTest, AltWithKeypadDigitsTypesACharacterAndAltAloneLeaves) {
  AnsiString shown;
  bool stillEditing = false;
  Edit([&](HWND h) {
    // Alt+0234: the 1251 character 234, a Cyrillic small ka.
    guitest::KeyDown(h, VK_MENU);
    for (Word k : {VK_NUMPAD0, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4}) guitest::Key(h, k, guitest::Alt);
    guitest::KeyUp(h, VK_MENU, guitest::Alt);
    guitest::Then([&, h] {
      shown = GetWindowText(h);
      stillEditing = edit->EditingViewer() != nullptr;
      guitest::Key(h, VK_RETURN);
    });
  });
  EXPECT_TRUE(stillEditing);
  EXPECT_EQ(shown, "\xEA");
  EXPECT_EQ(edit->Text(), u"\u043a");

  // Alt with a letter ends the editing and the menu loop, nothing accepted.
  Edit([&](HWND h) {
    guitest::Type(h, "zz");
    guitest::Key(h, 'X', guitest::Alt);
  });
  EXPECT_EQ(edit->Text(), u"\u043a");
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditItemTest, AQuitPostedWhileEditingEndsItAndStaysQueued) {
  Edit([&](HWND h) {
    guitest::Type(h, "q");
    PostQuitMessage(3);
  });
  EXPECT_FALSE(IsWindow(editWnd));
  EXPECT_EQ(edit->Text(), u"start");
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(EditItemTest, TheBoxIsPaintedWithItsTextAndAVerticalToolbarShowsAButton) {
  TBarEditItemViewer* v = Viewer();
  ASSERT_NE(v, nullptr);
  // A toolbar box: the edit width across, the font's height plus 7 down.
  EXPECT_EQ(v->BoundsRect.Width(), 100);
  const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
  TRect inner = v->BoundsRect;
  InflateRect(inner, -2, -2);
  EXPECT_GT(px.Count(inner, GetSysColor(COLOR_WINDOW)), inner.Width() * inner.Height() / 2);
  // The text: dark pixels on the window colour.
  EXPECT_GT(px.CountNot(inner, GetSysColor(COLOR_WINDOW)), 20);

  auto* side = new TBarDock(form);
  side->SetName("Side");
  side->SetPosition(dpLeft);
  side->SetParent(form);
  bar->SetCurrentDock(side);
  guitest::RunUntilIdle();
  EXPECT_EQ(dynamic_cast<TBarEditItemViewer*>(bar->View()->Find(edit)), nullptr);
  edit->SetEditOptions({TBarEditItemOption::boUseEditWhenVertical});
  guitest::RunUntilIdle();
  EXPECT_NE(dynamic_cast<TBarEditItemViewer*>(bar->View()->Find(edit)), nullptr);
}

TEST_F(EditItemTest, EditingAnItemThatAnotherViewerEditsIsAnInternalError) {
  // A second view of the same tree.
  TBarView other(nullptr, nullptr, bar->Items(), bar, true, false, false);
  other.UpdatePositions();
  auto* second = dynamic_cast<TBarEditItemViewer*>(other.Find(edit));
  ASSERT_NE(second, nullptr);
  std::string error;
  Edit([&](HWND) {
    try {
      second->DoExecute();
    } catch (const EAssertionFailed& e) {
      error = e.what();
    }
    guitest::Key(GetFocus(), VK_ESCAPE);
    guitest::Then([this] { guitest::Key(bar->Handle(), VK_ESCAPE); });
  });
  EXPECT_NE(error.find("BarExtItems"), std::string::npos) << error;
  EXPECT_EQ(edit->EditingViewer(), nullptr);
}
