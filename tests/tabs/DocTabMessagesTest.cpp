// The tab bar and the component messages the layer sends it: an "&"
// accelerator typed with Alt (or plainly, while the bar has the focus)
// selects its tab, and leaving the bar clears its hover state.

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "tabs/DocTabSet.h"

namespace {

// A control that types characters itself.
class Typist : public TCustomControl {
public:
  explicit Typist(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  AnsiString typed;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTCHARS;
      return;
    }
    TCustomControl::WndProc(m);
  }

protected:
  void KeyPress(char& Key) override { typed += Key; }
};

class DocTabMessages : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TDocTabSet* bar = nullptr;
  Typist* typist = nullptr;

  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 420, 200);
    form->SetBorderStyle(bsNone);
    bar = new TDocTabSet(form);
    bar->SetParent(form);
    bar->SetBounds(0, 0, 400, 24);
    typist = new Typist(form);
    typist->SetParent(form);
    typist->SetBounds(0, 60, 200, 100);
    for (const char* c : {"&Alpha", "&Beta", "Gam&ma"}) bar->DocTabs()->Add()->SetCaption(c);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
};

TEST_F(DocTabMessages, AltAcceleratorSelectsItsTabWhateverHasTheFocus) {
  typist->SetFocus();
  guitest::RunUntilIdle();
  ASSERT_EQ(bar->TabIndex(), 0);
  guitest::Char(form->Handle(), 'm', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 2);
  // A plain letter belongs to the control that types.
  guitest::Char(form->Handle(), 'b');
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 2);
  EXPECT_EQ(typist->typed, "b");
  guitest::Char(form->Handle(), 'B', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 1);
  // A letter no tab has is left alone.
  guitest::Char(form->Handle(), 'z', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 1);
  EXPECT_EQ(typist->typed, "b");
}

TEST_F(DocTabMessages, WhileTheBarHasTheFocusAPlainLetterIsAnAccelerator) {
  bar->SetFocus();
  guitest::RunUntilIdle();
  guitest::Char(form->Handle(), 'a');
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 0);
  guitest::Char(form->Handle(), 'b');
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 1);
  EXPECT_EQ(typist->typed, "");
}

TEST_F(DocTabMessages, LeavingTheBarClearsItsHoverWithoutLeaveTracking) {
  bar->SetTabHoverColor(RGB(255, 200, 0));
  guitest::RunUntilIdle();
  const auto& slot = bar->Slots().at(1);
  TRect r1 = doctabs::TabRect(bar->TabPosition(), slot, 20);
  guitest::MouseMove(bar->Handle(), r1.Left + 5, 10);
  guitest::RunUntilIdle();
  ASSERT_EQ(bar->HoverIndex(), 1);
  // Only the component message can tell the bar now.
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_CANCEL | TME_LEAVE;
  tme.hwndTrack = bar->Handle();
  TrackMouseEvent(&tme);
  guitest::MouseMove(typist->Handle(), 20, 20);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->HoverIndex(), -1);
  EXPECT_NE(guitest::ClientPixels(bar->Handle()).At(r1.Right - 2, 10), static_cast<COLORREF>(RGB(255, 200, 0)));
}

}  // namespace
