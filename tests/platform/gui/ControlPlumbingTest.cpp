// What controls and programs build on beside messages: windows found by
// class name and title, cursors registered by name and set in the screen's
// table, frames and data modules.

#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/detail/CursorRecord.h"

namespace {

class NoteForm : public TForm {
public:
  using TForm::TForm;
};

class ControlPlumbingTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void TearDown() override { guitest::RunUntilIdle(); }
};

TEST_F(ControlPlumbingTest, WindowsAreFoundByTheirControlsClassNameAndTitle) {
  auto form = std::make_unique<NoteForm>(nullptr);
  form->SetCaption("Vellumar test window");
  auto* first = new TButton(form.get());
  first->SetParent(form.get());
  first->SetCaption("One");
  auto* box = new TCheckBox(form.get());
  box->SetParent(form.get());
  auto* second = new TButton(form.get());
  second->SetParent(form.get());
  second->SetCaption("Two");
  HWND h = form->Handle();
  EXPECT_EQ(GetClassName(first->Handle()), "TButton");

  EXPECT_EQ(FindWindow("NoteForm", nullptr), h);
  EXPECT_EQ(FindWindow("noteform", "VELLUMAR TEST WINDOW"), h);  // without regard to case
  EXPECT_EQ(FindWindow(nullptr, "Vellumar test window"), h);
  EXPECT_EQ(FindWindow("NoteForm", "another title"), nullptr);
  EXPECT_EQ(FindWindow("TButton", nullptr), nullptr);  // children are not top-level windows

  // Children in their order, each search going on after the last find.
  HWND b1 = FindWindowEx(h, nullptr, "TButton", nullptr);
  HWND b2 = FindWindowEx(h, b1, "TButton", nullptr);
  EXPECT_TRUE(b1 == first->Handle() || b1 == second->Handle());
  EXPECT_TRUE(b2 == first->Handle() || b2 == second->Handle());
  EXPECT_NE(b1, b2);
  EXPECT_EQ(FindWindowEx(h, b2, "TButton", nullptr), nullptr);
  EXPECT_EQ(FindWindowEx(h, nullptr, "TButton", "Two"), second->Handle());
  EXPECT_EQ(FindWindowEx(h, nullptr, "TCheckBox", nullptr), box->Handle());
  EXPECT_EQ(FindWindowEx(h, nullptr, nullptr, "One"), first->Handle());
  // A window after which to go on that is not a child of the parent finds nothing.
  EXPECT_EQ(FindWindowEx(h, h, "TButton", nullptr), nullptr);
  // The top-level windows through FindWindowEx without a parent.
  EXPECT_EQ(FindWindowEx(nullptr, nullptr, "NoteForm", nullptr), h);

  // A caption changed later is the one searched.
  second->SetCaption("Renamed");
  EXPECT_EQ(FindWindowEx(h, nullptr, "TButton", "Renamed"), second->Handle());
  form.reset();
  EXPECT_EQ(FindWindow("NoteForm", nullptr), nullptr);
}

TEST_F(ControlPlumbingTest, CursorsRegisteredByNameServeTheScreensTableAndControls) {
  EXPECT_EQ(LoadCursor(HInstance, "NO_SUCH_CURSOR"), nullptr);
  TBitmap pic;
  pic.SetSize(16, 16);
  pic.Canvas()->Brush()->SetColor(clFuchsia);
  pic.Canvas()->FillRect(Rect(0, 0, 16, 16));
  pic.Canvas()->Brush()->SetColor(clBlack);
  pic.Canvas()->FillRect(Rect(4, 4, 12, 12));
  ASSERT_TRUE(RegisterCursorResource("TEST_HANDCURSOR", pic.Handle(), ColorToRGB(clFuchsia), 5, 6));
  EXPECT_FALSE(RegisterCursorResource("", pic.Handle(), 0, 0, 0));
  HCURSOR hand = LoadCursor(HInstance, "test_handcursor");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursor(HInstance, "TEST_HANDCURSOR"), hand);  // shared, like the stock ones
  EXPECT_EQ(LoadCursor(nullptr, "TEST_HANDCURSOR"), nullptr);  // only the program module has it
  // Loading makes no cursor of the picture yet: that waits until it shows.
  EXPECT_NE(hand->cursor.shape(), Qt::BitmapCursor);

  const TCursor index = 26000;
  Screen->SetCursors(index, hand);
  EXPECT_EQ(Screen->Cursors(index), hand);
  EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursor(IDC_IBEAM));

  TForm form(nullptr);
  form.SetBounds(40, 40, 200, 120);
  form.SetBorderStyle(bsNone);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption("http://example.org");
  label->SetCursor(index);
  form.Show();
  guitest::RunUntilIdle();
  guitest::MouseMove(form.Handle(), label->Left() + 3, label->Top() + 3);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), hand);
  // The picture with its hot spot, the transparent colour letting the screen through.
  const QCursor& shown = hand->Shape();
  EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.hotSpot(), QPoint(5, 6));
  QImage img = shown.pixmap().toImage();
  ASSERT_EQ(img.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(8, 8)), 255);
  EXPECT_EQ(img.pixel(8, 8) & 0xFFFFFF, 0u);

  // Elsewhere the stock arrow; and back to the stock shape once the table forgets the index.
  guitest::MouseMove(form.Handle(), 190, 110);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_ARROW));
  Screen->SetCursors(index, nullptr);
  EXPECT_EQ(Screen->Cursors(index), LoadCursor(IDC_ARROW));
  EXPECT_TRUE(DestroyCursor(hand));
}

TEST_F(ControlPlumbingTest, AFrameHoldsControlsInTheTabOrderAndTakesItsParentsLook) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 300, 200);
  form.SetBorderStyle(bsNone);
  form.SetColor(clTeal);
  auto* before = new TButton(&form);
  before->SetParent(&form);
  before->SetName("before");
  auto* frame = new TFrame(&form);
  frame->SetParent(&form);
  frame->SetBounds(0, 40, 300, 100);
  auto* inside = new TButton(&form);
  inside->SetParent(frame);
  inside->SetBounds(10, 10, 80, 24);
  inside->SetName("inside");
  EXPECT_EQ(frame->Color(), clTeal);
  EXPECT_FALSE(frame->TabStop());
  form.Show();
  before->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(GetClassName(frame->Handle()), "TFrame");
  guitest::Key(form.Handle(), VK_TAB);
  guitest::RunUntilIdle();
  EXPECT_TRUE(inside->Focused());
  // Its face is its parent's colour.
  auto px = guitest::ClientPixels(frame->Handle());
  EXPECT_EQ(px.At(200, 80), static_cast<COLORREF>(ColorToRGB(clTeal)));
}

class TestModule : public TDataModule {
public:
  explicit TestModule(TComponent* owner) : TDataModule(owner) {
    part = new TComponent(this);
    part->SetName("Part");
    OnCreate = [this](TObject*) { ++created; };
  }
  TComponent* part;
  int created = 0;
};

TEST_F(ControlPlumbingTest, ADataModuleRunsOnCreateOnceBuiltAndTakesItsComponentsAlong) {
  TCustomForm* mainBefore = Application->MainForm();
  TestModule* module = Application->CreateForm<TestModule>();
  EXPECT_EQ(module->created, 1);
  module->AfterConstruction();
  EXPECT_EQ(module->created, 1);
  EXPECT_EQ(module->Owner(), Application);
  EXPECT_EQ(module->FindComponent("Part"), module->part);
  EXPECT_EQ(Application->MainForm(), mainBefore);  // a module is never the main form
  delete module;
}

}  // namespace
