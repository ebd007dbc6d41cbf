// SC_SIZE and SC_MOVE without a window manager: the default window
// procedure's own loop makes the window follow the mouse until the button
// is let go, Escape putting it back.

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

class SizeMoveTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TForm* pad = nullptr;  // behind the form, never moved
  WPARAM command = 0;
  std::vector<UINT> brackets;
  TWndMethod oldProc;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    pad = new TForm(nullptr);
    pad->SetBorderStyle(bsNone);
    pad->SetBounds(0, 0, 1000, 700);
    pad->Show();
    form = new TForm(nullptr);
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(100, 100, 300, 200);
    // A press asks for the command, as a size grip or a caption drawn by
    // the program does.
    form->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
      ReleaseCapture();
      SendMessage(form->Handle(), WM_SYSCOMMAND, command, 0);
    };
    oldProc = form->WindowProc;
    form->WindowProc = [this](TMessage& m) {
      if (m.Msg == WM_ENTERSIZEMOVE || m.Msg == WM_EXITSIZEMOVE) brackets.push_back(m.Msg);
      oldProc(m);
    };
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    delete pad;
    guitest::RunUntilIdle();
  }
  TRect Bounds() {
    TRect r;
    GetWindowRect(form->Handle(), &r);
    return r;
  }
  // Press at a client point, move by (dx, dy) in two steps, let go (or
  // press Escape first). The pointer's later positions are given over a
  // window that stays put (the form itself moves under them), at the same
  // screen points.
  void Gesture(int x, int y, int dx, int dy, bool escape = false) {
    HWND h = form->Handle();
    TPoint press{x, y};
    ClientToScreen(h, &press);
    TPoint origin{0, 0};
    ClientToScreen(pad->Handle(), &origin);
    const int px = press.X - origin.X, py = press.Y - origin.Y;
    guitest::MouseDown(h, x, y);
    guitest::MouseMove(pad->Handle(), px + dx / 2, py + dy / 2, guitest::None, true);
    guitest::MouseMove(pad->Handle(), px + dx, py + dy, guitest::None, true);
    if (escape) guitest::Key(h, VK_ESCAPE);
    guitest::MouseUp(pad->Handle(), px + dx, py + dy);
    guitest::RunUntilIdle();
  }
};

TEST_F(SizeMoveTest, TheWindowFollowsTheMouseByItsCornerOrWhole) {
  const TRect start = Bounds();
  command = SC_SIZE | WMSZ_BOTTOMRIGHT;  // 0xF008, as the status bar's grip sends it
  Gesture(250, 150, 40, 30);
  TRect r = Bounds();
  EXPECT_EQ(r.Left, start.Left);
  EXPECT_EQ(r.Top, start.Top);
  EXPECT_EQ(r.Width(), start.Width() + 40);
  EXPECT_EQ(r.Height(), start.Height() + 30);
  EXPECT_EQ(brackets, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
  EXPECT_EQ(GetCapture(), nullptr);

  // The top-left corner moves the left and top edges; the others stay.
  const TRect before = Bounds();
  command = SC_SIZE | WMSZ_TOPLEFT;
  Gesture(50, 50, -20, 10);
  r = Bounds();
  EXPECT_EQ(r.Left, before.Left - 20);
  EXPECT_EQ(r.Top, before.Top + 10);
  EXPECT_EQ(r.Right, before.Right);
  EXPECT_EQ(r.Bottom, before.Bottom);

  // SC_MOVE keeps the size.
  const TRect sized = Bounds();
  command = SC_MOVE;
  Gesture(100, 80, 25, -15);
  r = Bounds();
  EXPECT_EQ(r.Left, sized.Left + 25);
  EXPECT_EQ(r.Top, sized.Top - 15);
  EXPECT_EQ(r.Width(), sized.Width());
  EXPECT_EQ(r.Height(), sized.Height());
}

TEST_F(SizeMoveTest, EscapePutsTheWindowBackAndTheClientNeverGoesNegative) {
  const TRect start = Bounds();
  command = SC_SIZE | WMSZ_RIGHT;
  Gesture(250, 100, 60, 0, true);
  EXPECT_EQ(Bounds(), start);
  EXPECT_EQ(GetCapture(), nullptr);
  // Far past the opposite edge: the frame stays whole with a client of at
  // least one pixel.
  command = SC_SIZE | WMSZ_BOTTOMRIGHT;
  Gesture(250, 150, -1000, -1000);
  TRect client;
  GetClientRect(form->Handle(), &client);
  EXPECT_GE(client.Width(), 1);
  EXPECT_GE(client.Height(), 1);
  EXPECT_EQ(Bounds().Left, start.Left);
  // An unknown corner does nothing.
  const TRect now = Bounds();
  command = SC_SIZE | 9;
  Gesture(10, 10, 30, 30);
  EXPECT_EQ(Bounds(), now);
}

}  // namespace
