// A form whose window is made again (on top of the others, the
// transparency mode, a border style change, RecreateWnd) keeps its place,
// size, state, children, focus, contents and the windows it owns, and stays
// shown and usable; a minimised or hidden window takes no input and covers
// nothing; aligned controls of one side stand in the order of their
// positions.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/Windows.h"

namespace {

class FormRecreate : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(120, 90, 420, 300);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetAlign(alClient);
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetAlign(alTop);
    form->Show();
    guitest::RunUntilIdle();
    memo->SetText("typed and not saved");
    edit->SetText("the edit's text");
    memo->SetFocus();
    memo->SetSelStart(5);
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    if (owned && IsWindow(owned)) DestroyWindow(owned);
    delete form;
    guitest::RunUntilIdle();
  }
  // Runs the loop until the condition holds (at most two seconds).
  template <typename F>
  static void WaitFor(F condition) {
    for (int i = 0; i < 200 && !condition(); ++i) guitest::RunFor(10);
  }
  TRect WindowRect() {
    TRect r;
    GetWindowRect(form->Handle(), &r);
    return r;
  }
  // What a person sees and uses of the form, whatever its window is now.
  void ExpectWhole(const TRect& where, const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(form->HandleAllocated());
    const HWND h = form->Handle();
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(WindowRect(), where);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), memo->Handle());
    EXPECT_EQ(GetParent(memo->Handle()), h);
    EXPECT_TRUE(IsWindowVisible(memo->Handle()));
    EXPECT_TRUE(IsWindowVisible(edit->Handle()));
    EXPECT_EQ(memo->Text(), "typed and not saved");
    EXPECT_EQ(edit->Text(), "the edit's text");
    EXPECT_EQ(memo->SelStart(), 5);
    // Keys go where they went before: into the memo.
    guitest::Type(memo->Handle(), "X");
    guitest::RunUntilIdle();
    EXPECT_EQ(memo->Text(), "typedX and not saved");
    guitest::Key(memo->Handle(), VK_BACK);
    guitest::RunUntilIdle();
    EXPECT_EQ(memo->Text(), "typed and not saved");
  }

  TForm* form = nullptr;
  TMemo* memo = nullptr;
  TEdit* edit = nullptr;
  HWND owned = nullptr;
};

TEST_F(FormRecreate, OnTopOfTheOthersAndBackTheWindowStaysAsItIs) {
  const TRect where = WindowRect();
  form->SetFormStyle(fsStayOnTop);
  guitest::RunUntilIdle();
  ExpectWhole(where, "on top");
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  form->SetFormStyle(fsNormal);
  guitest::RunUntilIdle();
  ExpectWhole(where, "back");
  EXPECT_FALSE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(FormRecreate, TheTransparencyModeKeepsTheWindow) {
  const TRect where = WindowRect();
  form->SetAlphaBlendValue(200);
  form->SetAlphaBlend(true);
  guitest::RunUntilIdle();
  ExpectWhole(where, "transparent");
  Byte alpha = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 200);
  form->SetAlphaBlend(false);
  guitest::RunUntilIdle();
  ExpectWhole(where, "opaque");
}

TEST_F(FormRecreate, AWindowMadeAgainKeepsPlaceStateChildrenFocusAndWhatItOwns) {
  // A window the form owns (a tool window of the program), shown.
  WNDCLASS wc;
  wc.lpszClassName = "FormRecreateOwned";
  RegisterClass(wc);
  owned = CreateWindowEx(WS_EX_TOOLWINDOW, "FormRecreateOwned", "", WS_POPUP | WS_VISIBLE, 600, 500, 80, 60,
                         form->Handle(), nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  DragAcceptFiles(form->Handle(), true);
  form->SetActiveControl(memo);
  memo->SetFocus();
  guitest::RunUntilIdle();
  TRect where = WindowRect();

  // A style change makes the window again; so does RecreateWnd, on top of
  // the others and made transparent first.
  form->SetBorderStyle(bsSingle);
  guitest::RunUntilIdle();
  where = Bounds(where.Left, where.Top, WindowRect().Width(), WindowRect().Height());
  ExpectWhole(where, "border style");
  EXPECT_EQ(form->Width(), 420);
  EXPECT_EQ(form->Height(), 300);
  form->SetFormStyle(fsStayOnTop);
  form->SetAlphaBlendValue(180);
  form->SetAlphaBlend(true);
  form->RecreateWnd();
  guitest::RunUntilIdle();
  ExpectWhole(where, "made again");
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  Byte alpha = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 180);
  // What the program set on the window: it still takes dropped files.
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // The owned window lives on, shown, owned by the new window.
  ASSERT_TRUE(IsWindow(owned));
  EXPECT_TRUE(IsWindowVisible(owned));
  EXPECT_EQ(GetWindow(owned, GW_OWNER), form->Handle());

  // Maximised, then made again: maximised still, and its normal size comes
  // back with a restore.
  form->SetWindowState(wsMaximized);
  WaitFor([&] { return IsZoomed(form->Handle()); });
  ASSERT_TRUE(IsZoomed(form->Handle()));
  form->RecreateWnd();
  WaitFor([&] { return IsZoomed(form->Handle()); });
  EXPECT_TRUE(IsZoomed(form->Handle()));
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);
  WaitFor([&] { return !IsZoomed(form->Handle()) && WindowRect() == where; });
  EXPECT_EQ(WindowRect(), where);

  // A hidden form made again stays hidden.
  form->Hide();
  form->RecreateWnd();
  guitest::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  form->Show();
  guitest::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(WindowRect(), where);
}

// ---------------------------------------------------------------------------
// A minimised window takes no input and covers nothing.

TEST(MinimisedWindow, TakesNoClickOrKeyAndCoversNothing) {
  Application->Initialize();
  auto* main = new TForm(nullptr);
  main->SetBounds(100, 100, 500, 400);
  auto* memo = new TMemo(main);
  memo->SetParent(main);
  memo->SetAlign(alClient);
  main->Show();
  guitest::RunUntilIdle();
  // A dialog over the middle of the main window, owned by it, then
  // minimised by itself (the find dialog's jump to a match).
  auto* dialog = new TForm(nullptr);
  dialog->SetParentWindow(main->Handle());
  dialog->SetBounds(200, 200, 250, 150);
  auto* field = new TEdit(dialog);
  field->SetParent(dialog);
  dialog->Show();
  field->SetFocus();
  guitest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), dialog->Handle());
  TRect d;
  GetWindowRect(dialog->Handle(), &d);
  const TPoint middle{(d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2};
  EXPECT_EQ(GetAncestor(WindowFromPoint(middle), GA_ROOT), dialog->Handle());

  ShowWindow(dialog->Handle(), SW_MINIMIZE);
  guitest::RunUntilIdle();
  ASSERT_TRUE(IsIconic(dialog->Handle()));
  // The main window is active again and takes the keys.
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  // Where the dialog stood, the main window's memo is found and clicked.
  EXPECT_EQ(WindowFromPoint(middle), memo->Handle());
  TPoint inMemo = middle;
  ScreenToClient(memo->Handle(), &inMemo);
  guitest::Click(memo->Handle(), inMemo.X, inMemo.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  EXPECT_EQ(GetFocus(), memo->Handle());
  guitest::Type(memo->Handle(), "typed");
  guitest::RunUntilIdle();
  EXPECT_EQ(memo->Text(), "typed");
  EXPECT_EQ(field->Text(), "");

  // Restored, it covers its place again.
  ShowWindow(dialog->Handle(), SW_RESTORE);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetAncestor(WindowFromPoint(middle), GA_ROOT), dialog->Handle());
  // Hidden, it covers nothing either.
  dialog->Hide();
  guitest::RunUntilIdle();
  EXPECT_EQ(WindowFromPoint(middle), memo->Handle());
  delete dialog;
  delete main;
  guitest::RunUntilIdle();
}

// ---------------------------------------------------------------------------
// Aligned controls of one side stand in the order of their positions.

struct AlignedForm {
  TForm* form = new TForm(nullptr);
  TPanel* Panel(TAlign align, int size) {
    auto* p = new TPanel(form);
    p->SetParent(form);
    if (align == alTop || align == alBottom) p->SetHeight(size);
    else p->SetWidth(size);
    p->SetAlign(align);
    return p;
  }
  ~AlignedForm() {
    delete form;
    guitest::RunUntilIdle();
  }
};

TEST(AlignedControls, OneSidesControlsStandInTheOrderOfTheirPositions) {
  Application->Initialize();
  AlignedForm f;
  f.form->SetBounds(50, 50, 400, 300);
  f.form->Show();
  guitest::RunUntilIdle();
  const int h = f.form->ClientHeight(), w = f.form->ClientWidth();
  // Made one after the other, each stands after those made before it.
  TPanel* status = f.Panel(alBottom, 19);
  TPanel* buttons = f.Panel(alBottom, 29);
  EXPECT_EQ(status->Top(), h - 19);
  EXPECT_EQ(buttons->Top(), h - 19 - 29);
  // Top set below the others: the row goes under the status bar (the
  // folder dialog's OK/Cancel row).
  buttons->SetTop(f.form->Height());
  EXPECT_EQ(buttons->Top(), h - 29);
  EXPECT_EQ(status->Top(), h - 29 - 19);
  // The same rule on the other sides.
  TPanel* top1 = f.Panel(alTop, 20);
  TPanel* top2 = f.Panel(alTop, 30);
  EXPECT_EQ(top1->Top(), 0);
  EXPECT_EQ(top2->Top(), 20);
  top2->SetTop(0);  // moved to the very top: before the one standing there
  EXPECT_EQ(top2->Top(), 0);
  EXPECT_EQ(top1->Top(), 30);
  TPanel* left1 = f.Panel(alLeft, 40);
  TPanel* left2 = f.Panel(alLeft, 50);
  EXPECT_EQ(left1->Left(), 0);
  EXPECT_EQ(left2->Left(), 40);
  left2->SetLeft(-1);
  EXPECT_EQ(left2->Left(), 0);
  EXPECT_EQ(left1->Left(), 50);
  TPanel* right1 = f.Panel(alRight, 40);
  TPanel* right2 = f.Panel(alRight, 50);
  EXPECT_EQ(right1->Left(), w - 40);
  EXPECT_EQ(right2->Left(), w - 90);
  right2->SetLeft(w);
  EXPECT_EQ(right2->Left(), w - 50);
  EXPECT_EQ(right1->Left(), w - 90);
  // Hidden and shown again, a control keeps its place among the others.
  status->SetVisible(false);
  EXPECT_EQ(buttons->Top(), h - 29);
  status->SetVisible(true);
  EXPECT_EQ(buttons->Top(), h - 29);
  EXPECT_EQ(status->Top(), h - 29 - 19);
  // A sized control stays where it stands.
  status->SetHeight(25);
  EXPECT_EQ(buttons->Top(), h - 29);
  EXPECT_EQ(status->Top(), h - 29 - 25);
}

}  // namespace
