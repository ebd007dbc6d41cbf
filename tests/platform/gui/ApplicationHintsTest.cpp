// The application's share of keys and hints: main-window hooks and
// CM_APPKEYDOWN, Alt alone and Alt+character as SC_KEYMENU for the
// controls that handle menu events, the form's opacity, and the hint
// manager (pauses, CM_HINTSHOW and its hint info, OnHint, CancelHint).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestSupport.h"

namespace {

class Spot : public TCustomControl {
public:
  explicit Spot(TComponent* o) : TCustomControl(o) {}
  std::vector<THintInfo> asked;
  LRESULT refuse = 0;
  THintWindowClass windowClass = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> menuKeys;

  std::vector<std::string> keys;

  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_HINTSHOW) {
      auto* info = reinterpret_cast<THintInfo*>(m.LParam);
      asked.push_back(*info);
      if (windowClass) info->HintWindowClass = windowClass;
      m.Result = refuse;
      return;
    }
    if (m.Msg == WM_SYSCOMMAND && ControlStyle().Contains(csMenuEvents)) {
      menuKeys.emplace_back(m.WParam, m.LParam);
      m.Result = 1;
      return;
    }
    TCustomControl::Dispatch(m);
  }

protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    keys.push_back("down " + std::to_string(Key));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    keys.push_back("press " + std::to_string(static_cast<unsigned char>(Key)));
    TCustomControl::KeyPress(Key);
  }
};

// A form that logs the keys offered to it as dialog keys.
class LoggingForm : public TForm {
public:
  using TForm::TForm;
  std::vector<std::string>* log = nullptr;
  WPARAM take = 0;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY && log && (m.WParam == 'X' || m.WParam == 'Z')) {
      log->push_back("dialogkey " + std::string(1, char(m.WParam)));
      m.Result = m.WParam == take ? 1 : 0;
      return;
    }
    TForm::Dispatch(m);
  }
};

class OwnHint : public THintWindow {
public:
  using THintWindow::THintWindow;
};

class ApplicationHintsTest : public ::testing::Test {
protected:
  std::unique_ptr<LoggingForm> form;
  Spot* spot = nullptr;
  Spot* other = nullptr;

  AnsiString hintBefore;

  void SetUp() override {
    Application->Initialize();
    // The status-bar text starts empty here and is given back after: a
    // test before may have left the pointer over a control with a hint.
    hintBefore = Application->Hint();
    Application->SetHint("");
    form = std::make_unique<LoggingForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    spot = new Spot(form.get());
    spot->SetParent(form.get());
    spot->SetBounds(10, 10, 100, 50);
    spot->SetHint("Save|Saves the document");
    spot->SetShowHint(true);
    other = new Spot(form.get());
    other->SetParent(form.get());
    other->SetBounds(150, 10, 100, 50);
    form->Show();
    guitest::RunUntilIdle();
    Application->SetHintPause(120);
    Application->SetHintShortPause(20);
    Application->SetHintHidePause(5000);
  }
  void TearDown() override {
    Application->CancelHint();
    Application->OnHint = nullptr;
    Application->OnShortCut = nullptr;
    form.reset();
    guitest::RunUntilIdle();
    Application->SetHint(hintBefore);
  }
  // Runs the loop until the application's hint window is up.
  static bool HintShown() {
    return guitest::RunUntil([] { return Application->HintWindow() != nullptr; });
  }
};

TEST_F(ApplicationHintsTest, AHintShowsAfterItsPauseWithTheInfoTheControlMayChange) {
  int hints = 0;
  Application->OnHint = [&](TObject*) { ++hints; };
  // Timed from before the move: the pause starts when the move is taken,
  // later than this, so the hint may show no sooner than a pause from now.
  const auto moved = std::chrono::steady_clock::now();
  auto sinceMove = [&] { return std::chrono::steady_clock::now() - moved; };
  const auto pause = std::chrono::milliseconds(Application->HintPause());
  guitest::MouseMove(spot->Handle(), 20, 20);
  guitest::RunUntilIdle();
  EXPECT_EQ(Application->Hint(), "Saves the document");
  EXPECT_EQ(hints, 1);
  // Still pausing (unless the machine was so slow that the pause is over).
  if (Application->HintWindow()) {
    EXPECT_GE(sinceMove(), pause);
  }
  ASSERT_TRUE(HintShown());
  EXPECT_GE(sinceMove(), pause);
  ASSERT_EQ(spot->asked.size(), 1u);
  const THintInfo& info = spot->asked[0];
  EXPECT_EQ(info.HintControl, spot);
  EXPECT_EQ(info.HintStr, "Save");
  EXPECT_EQ(info.CursorRect, Rect(0, 0, 100, 50));
  EXPECT_EQ(info.CursorPos, (TPoint{20, 20}));
  EXPECT_EQ(info.HintMaxWidth, Screen->Width());
  EXPECT_EQ(info.HintWindowClass, HintWindowClass);
  THintWindow* w = Application->HintWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w->Handle()));
  EXPECT_EQ(w->Caption(), "Save");
  // The hint sits below the pointer.
  TRect r;
  GetWindowRect(w->Handle(), &r);
  EXPECT_EQ(r.Left, spot->ClientToScreen({20, 20}).X);
  EXPECT_GT(r.Top, spot->ClientToScreen({20, 20}).Y);
  // Onto a control without a hint: the hint goes.
  guitest::MouseMove(other->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->Hint(), "");
}

TEST_F(ApplicationHintsTest, TheHintReadsInTheOrderOfItsControl) {
  for (TBiDiMode mode : {bdRightToLeft, bdLeftToRight}) {
    spot->SetBiDiMode(mode);
    guitest::MouseMove(spot->Handle(), 20 + static_cast<int>(mode), 20);
    ASSERT_TRUE(HintShown());
    THintWindow* w = Application->HintWindow();
    EXPECT_EQ(w->BiDiMode(), mode);
    Application->CancelHint();
  }
}

TEST_F(ApplicationHintsTest, CancelHintAndARefusingControl) {
  guitest::MouseMove(spot->Handle(), 20, 20);
  ASSERT_TRUE(HintShown());
  Application->CancelHint();
  EXPECT_EQ(Application->HintWindow(), nullptr);
  spot->refuse = 1;
  spot->asked.clear();
  guitest::MouseMove(spot->Handle(), 60, 30);
  ASSERT_TRUE(guitest::RunUntil([&] { return !spot->asked.empty(); }));
  EXPECT_EQ(Application->HintWindow(), nullptr);
}

TEST_F(ApplicationHintsTest, TheControlChoosesTheHintWindowClass) {
  spot->windowClass = &HintWindowMaker<OwnHint>;
  guitest::MouseMove(spot->Handle(), 20, 20);
  ASSERT_TRUE(HintShown());
  EXPECT_NE(dynamic_cast<OwnHint*>(Application->HintWindow()), nullptr);
}

TEST_F(ApplicationHintsTest, MainWindowHooksSeeAppKeysFirstThenTheMainFormsShortcuts) {
  TCustomForm* oldMain = Application->MainForm();
  Application->SetMainForm(form.get());
  std::vector<std::string> order;
  int id = Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg == CM_APPKEYDOWN) order.push_back("hook");
    return m.Msg == CM_APPKEYDOWN && m.WParam == 'H';
  });
  form->OnShortCut = [&](TMessage& m, bool& handled) {
    order.push_back("form");
    handled = m.WParam == 'S';
  };
  EXPECT_EQ(SendMessage(Application->Handle(), CM_APPKEYDOWN, 'S', 0), 1);
  EXPECT_EQ(SendMessage(Application->Handle(), CM_APPKEYDOWN, 'H', 0), 0);  // the hook took it
  EXPECT_EQ(SendMessage(Application->Handle(), CM_APPKEYDOWN, 'Q', 0), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"hook", "form", "hook", "hook", "form"}));
  Application->UnhookMainWindow(id);
  order.clear();
  SendMessage(Application->Handle(), CM_APPKEYDOWN, 'H', 0);
  EXPECT_EQ(order, (std::vector<std::string>{"form"}));
  form->OnShortCut = nullptr;
  Application->SetMainForm(oldMain);
}

TEST_F(ApplicationHintsTest, MenuKeysAreCheckedBeforeTheKeyReachesItsControl) {
  TCustomForm* oldMain = Application->MainForm();
  Application->SetMainForm(form.get());
  std::vector<std::string> order;
  int id = Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg != CM_APPKEYDOWN || (m.WParam != 'K' && m.WParam != 'J')) return false;
    order.push_back("hook " + std::string(1, char(m.WParam)));
    if (m.WParam != 'K') return false;
    m.Result = 1;  // a menu key: taken
    return true;
  });
  TPopupMenu menu(form.get());
  auto* item = new TMenuItem(&menu);
  item->SetShortCut(ShortCut('P', TShiftState{TShiftStateE::ssCtrl}));
  item->OnClick = [&](TObject*) { order.push_back("popup item"); };
  menu.Items()->Add(item);
  form->SetPopupMenu(&menu);  // a parent's popup menu counts too
  spot->SetTabStop(true);
  spot->SetFocus();
  guitest::RunUntilIdle();
  spot->keys.clear();

  // Ctrl+K: the main window's hook takes it; the control never sees it.
  guitest::Key(spot->Handle(), 'K', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"hook K"}));
  EXPECT_TRUE(spot->keys.empty());
  // Ctrl+P: the popup menu's item, before the application hears of it.
  order.clear();
  guitest::Key(spot->Handle(), 'P', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"popup item"}));
  EXPECT_TRUE(spot->keys.empty());
  // Ctrl+J: nobody takes it, so the control has it (key and character).
  order.clear();
  guitest::Key(spot->Handle(), 'J', guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"hook J"}));
  EXPECT_EQ(spot->keys, (std::vector<std::string>{"down 74", "press 10"}));

  // Alt+X and Alt+Z go to the form as dialog keys; the one it takes goes
  // no further.
  std::vector<std::string> dialog;
  form->log = &dialog;
  form->take = 'X';
  spot->keys.clear();
  guitest::Key(spot->Handle(), 'X', guitest::Alt);
  guitest::Key(spot->Handle(), 'Z', guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(dialog, (std::vector<std::string>{"dialogkey X", "dialogkey Z"}));
  EXPECT_EQ(spot->keys, (std::vector<std::string>{"down 90"}));
  form->log = nullptr;
  form->SetPopupMenu(nullptr);
  Application->UnhookMainWindow(id);
  Application->SetMainForm(oldMain);
}

TEST_F(ApplicationHintsTest, AltAloneAndAltCharacterGiveKeyMenuToMenuEventControls) {
  other->ControlStyle().Include(csMenuEvents);
  other->SetTabStop(true);
  spot->SetTabStop(true);
  spot->SetFocus();
  guitest::RunUntilIdle();
  guitest::KeyDown(spot->Handle(), VK_MENU);
  guitest::KeyUp(spot->Handle(), VK_MENU, guitest::Alt);
  guitest::RunUntilIdle();
  ASSERT_EQ(other->menuKeys.size(), 1u);
  EXPECT_EQ(other->menuKeys[0], (std::pair<WPARAM, LPARAM>{SC_KEYMENU, 0}));
  // Alt with another key between: no menu from Alt's release.
  guitest::KeyDown(spot->Handle(), VK_MENU);
  guitest::Key(spot->Handle(), 'F', guitest::Alt);
  guitest::KeyUp(spot->Handle(), VK_MENU, guitest::Alt);
  guitest::RunUntilIdle();
  ASSERT_EQ(other->menuKeys.size(), 2u);
  EXPECT_EQ(other->menuKeys[1], (std::pair<WPARAM, LPARAM>{SC_KEYMENU, 'f'}));
}

TEST_F(ApplicationHintsTest, AlphaBlendMakesTheFormLayered) {
  form->SetAlphaBlendValue(100);
  form->SetAlphaBlend(true);
  HWND h = form->Handle();
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  Byte alpha = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 100);
  form->SetAlphaBlend(false);
  EXPECT_FALSE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(ApplicationHintsTest, ScreenFontsOfMenusAndHints) {
  EXPECT_EQ(Screen->MenuFont()->Name(), "Tahoma");
  EXPECT_EQ(Screen->MenuFont()->Height(), -11);
  EXPECT_EQ(Screen->HintFont()->Name(), "Tahoma");
}

}  // namespace
