// Dialog keys through messages: Tab order through containers, Enter and
// Escape to the form's buttons, controls that keep their keys; and the
// plumbing the controls build on: WindowProc, notifications reflected to
// the child, focus before a form shows, size constraints.

#include <gtest/gtest.h>

#include <QWindow>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/detail/Layer.h"

namespace {

// A control that records its keys and answers WM_GETDLGCODE with `code`.
class KeyProbe : public TCustomControl {
public:
  explicit KeyProbe(TComponent* owner, LRESULT code = 0) : TCustomControl(owner), code_(code) { SetTabStop(true); }
  std::vector<std::string> log;

protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    log.push_back("down " + std::to_string(Key));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override {
    log.push_back("press " + std::to_string(static_cast<unsigned char>(Key)));
    TCustomControl::KeyPress(Key);
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = code_;
      return;
    }
    TCustomControl::WndProc(m);
  }

private:
  LRESULT code_;
};

class DialogKeysTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->SetBorderStyle(bsNone);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  template <typename T>
  T* Add(int l, int t, TWinControl* parent = nullptr, const AnsiString& caption = "") {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    c->SetBounds(l, t, 80, 24);
    c->SetCaption(caption);
    return c;
  }
  // The focused control's name after each Tab (or Shift+Tab).
  std::vector<AnsiString> Walk(int steps, unsigned mods = guitest::None) {
    std::vector<AnsiString> seen;
    for (int i = 0; i < steps; ++i) {
      guitest::Key(form->Handle(), VK_TAB, mods);
      guitest::RunUntilIdle();
      TWinControl* f = FindControl(GetFocus());
      seen.push_back(f ? f->Name() : AnsiString("?"));
    }
    return seen;
  }
};

TEST_F(DialogKeysTest, TabVisitsControlsInTabOrderThroughContainersSkippingHiddenAndDisabled) {
  auto* first = Add<TButton>(10, 10);
  first->SetName("first");
  auto* box = Add<TGroupBox>(10, 40);
  box->SetBounds(10, 40, 200, 100);
  box->SetName("box");
  auto* inA = Add<TCheckBox>(10, 20, box);
  inA->SetName("inA");
  auto* inner = Add<TGroupBox>(10, 50, box);
  inner->SetName("inner");
  inner->SetBounds(100, 20, 90, 70);
  auto* deep = Add<TButton>(5, 20, inner);
  deep->SetName("deep");
  auto* hidden = Add<TButton>(250, 10);
  hidden->SetName("hidden");
  hidden->SetVisible(false);
  auto* off = Add<TButton>(250, 40);
  off->SetName("off");
  off->SetEnabled(false);
  auto* last = Add<TButton>(250, 70);
  last->SetName("last");
  form->Show();
  first->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(Walk(5), (std::vector<AnsiString>{"inA", "deep", "last", "first", "inA"}));
  EXPECT_EQ(Walk(3, guitest::Shift), (std::vector<AnsiString>{"first", "last", "deep"}));
  // A new TabOrder reorders; one out of range is clamped.
  last->SetTabOrder(0);
  EXPECT_EQ(last->TabOrder(), 0);
  first->SetTabOrder(99);
  EXPECT_EQ(first->TabOrder(), form->ControlCount() - 1);
  last->SetFocus();
  EXPECT_EQ(Walk(3), (std::vector<AnsiString>{"inA", "deep", "first"}));
}

TEST_F(DialogKeysTest, APostedTabMovesTheFocusAndTheTabCharacterReachesNoOne) {
  auto* a = new KeyProbe(form);
  a->SetParent(form);
  a->SetBounds(10, 10, 50, 20);
  auto* b = new KeyProbe(form);
  b->SetParent(form);
  b->SetBounds(10, 40, 50, 20);
  form->Show();
  a->SetFocus();
  guitest::RunUntilIdle();
  PostMessage(a->Handle(), WM_KEYDOWN, VK_TAB, 0);
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->Focused());
  guitest::Key(b->Handle(), VK_TAB);  // a real key, which also types a tab
  guitest::RunUntilIdle();
  EXPECT_TRUE(a->Focused());
  EXPECT_TRUE(a->log.empty());
  EXPECT_TRUE(b->log.empty());
  // Other keys still reach the control.
  guitest::Key(a->Handle(), 'X');
  guitest::RunUntilIdle();
  EXPECT_EQ(a->log, (std::vector<std::string>{"down 88", "press 120"}));
}

TEST_F(DialogKeysTest, EnterClicksTheDefaultButtonUnlessTheControlAsksForAllKeys) {
  auto* plain = new KeyProbe(form);
  plain->SetParent(form);
  plain->SetBounds(10, 10, 50, 20);
  auto* keeper = new KeyProbe(form, DLGC_WANTALLKEYS);
  keeper->SetParent(form);
  keeper->SetBounds(10, 40, 50, 20);
  auto* tabs = new KeyProbe(form, DLGC_WANTTAB | DLGC_WANTARROWS);
  tabs->SetParent(form);
  tabs->SetBounds(10, 70, 50, 20);
  auto* ok = Add<TButton>(100, 10, nullptr, "OK");
  ok->SetDefault(true);
  auto* other = Add<TButton>(100, 40, nullptr, "Other");
  int okClicks = 0, otherClicks = 0;
  ok->OnClick = [&](TObject*) { ++okClicks; };
  other->OnClick = [&](TObject*) { ++otherClicks; };
  form->Show();
  plain->SetFocus();
  guitest::Key(form->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(okClicks, 1);
  EXPECT_TRUE(plain->log.empty());  // neither KeyDown nor the typed CR
  keeper->SetFocus();
  guitest::Key(form->Handle(), VK_RETURN);
  guitest::Key(form->Handle(), VK_TAB);
  guitest::Key(form->Handle(), VK_DOWN);
  guitest::RunUntilIdle();
  EXPECT_EQ(okClicks, 1);
  EXPECT_TRUE(keeper->Focused());  // it keeps Tab and the arrows too
  EXPECT_EQ(keeper->log, (std::vector<std::string>{"down 13", "press 13", "down 9", "press 9", "down 40"}));
  tabs->SetFocus();
  guitest::Key(form->Handle(), VK_TAB);
  guitest::Key(form->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_TRUE(tabs->Focused());
  EXPECT_EQ(okClicks, 2);  // Tab kept, Enter not claimed
  // A focused button is the one Enter clicks.
  other->SetFocus();
  guitest::Key(form->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(okClicks, 2);
  // Arrows among buttons move the focus.
  guitest::Key(form->Handle(), VK_UP);
  guitest::RunUntilIdle();
  EXPECT_TRUE(ok->Focused());
}

// A borderless dialog at `left` with an OK button (the default, mrOk) and
// a Cancel button (the cancel one, mrCancel).
struct OkCancelDialog {
  TForm form{nullptr};
  TButton* ok = new TButton(&form);
  TButton* cancel = new TButton(&form);
  explicit OkCancelDialog(int left) {
    form.SetBorderStyle(bsNone);
    form.SetBounds(left, 100, 250, 100);
    ok->SetParent(&form);
    ok->SetBounds(10, 10, 75, 25);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetParent(&form);
    cancel->SetBounds(100, 10, 75, 25);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
  }
};

TEST_F(DialogKeysTest, EscapeEndsShowModalWithTheCancelButtonsResult) {
  OkCancelDialog box(100);
  TForm& dlg = box.form;
  TButton* ok = box.ok;
  TButton* cancel = box.cancel;
  // The focus asked for before the form shows is where it starts.
  cancel->SetFocus();
  EXPECT_EQ(dlg.ActiveControl(), cancel);
  // A loop that does not end fails instead of hanging.
  UINT_PTR guard = SetTimer(nullptr, 0, 5000, [&](HWND, UINT, UINT_PTR, DWORD) { dlg.SetModalResult(-1); });
  guitest::Key(dlg.Handle(), VK_ESCAPE);
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_EQ(dlg.ActiveControl(), cancel);
  guitest::RunUntilIdle();  // the key's release and the desktop's deactivation notice
  ok->SetFocus();
  guitest::Key(dlg.Handle(), VK_RETURN);
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  KillTimer(nullptr, guard);
}

TEST_F(DialogKeysTest, FocusAskedForBeforeTheControlHasAFormIsKept) {
  auto* b = new TButton(form);
  b->SetFocus();  // no parent, no form: no error
  b->SetParent(form);
  EXPECT_EQ(form->ActiveControl(), b);
  form->Show();
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->Focused());
  // A control that leaves its form leaves no dangling active control.
  delete b;
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(DialogKeysTest, WindowProcSeesEveryMessageAndNotificationsReturnToTheirChild) {
  auto* b = Add<TButton>(10, 10);
  std::vector<UINT> seen;
  TWndMethod old = b->WindowProc;
  b->WindowProc = [&, old](TMessage& m) {
    seen.push_back(m.Msg);
    old(m);
    if (m.Msg == CN_COMMAND) m.Result = 42;
  };
  form->Show();
  guitest::RunUntilIdle();
  seen.clear();
  b->Perform(CM_TEXTCHANGED);
  EXPECT_EQ(SendMessage(form->Handle(), WM_COMMAND, 7, reinterpret_cast<LPARAM>(b->Handle())), 42);
  guitest::Click(b->Handle(), 5, 5);
  guitest::RunUntilIdle();
  auto saw = [&](UINT msg) { return std::find(seen.begin(), seen.end(), msg) != seen.end(); };
  EXPECT_EQ(seen[0], static_cast<UINT>(CM_TEXTCHANGED));
  EXPECT_TRUE(saw(WM_SETTEXT));  // what the control did about it came back through the hook
  EXPECT_TRUE(saw(CN_COMMAND));
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_LBUTTONDOWN)), seen.end());
  b->WindowProc = old;
}

TEST_F(DialogKeysTest, ConstraintsLimitTheSize) {
  auto* b = Add<TButton>(10, 10);
  b->Constraints()->SetMinWidth(50);
  b->Constraints()->SetMaxHeight(30);
  b->SetBounds(10, 10, 20, 100);
  EXPECT_EQ(b->Width(), 50);
  EXPECT_EQ(b->Height(), 30);
  form->Constraints()->SetMinWidth(550);
  form->Constraints()->SetMinHeight(435);
  EXPECT_EQ(form->Width(), 550);  // applied at once
  EXPECT_EQ(form->Height(), 435);
  form->Show();
  form->SetBounds(0, 0, 100, 100);
  guitest::RunUntilIdle();
  TRect r;
  GetWindowRect(form->Handle(), &r);
  EXPECT_EQ(r.Width(), 550);
  EXPECT_EQ(r.Height(), 435);
}

// A sizable form's constraints are the least and greatest sizes the desktop
// is told; a size the desktop gives out of them is not taken.
TEST_F(DialogKeysTest, ASizableFormsConstraintsReachTheDesktop) {
  form->SetBorderStyle(bsSizeable);
  form->Constraints()->SetMinWidth(550);
  form->Constraints()->SetMinHeight(435);
  form->Show();
  guitest::RunUntilIdle();
  QWidget* w = form->Handle()->widget;
  EXPECT_EQ(w->minimumSize(), QSize(550, 435));
  EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  w->windowHandle()->resize(60, 40);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->Width(), 550);
  EXPECT_EQ(form->Height(), 435);
  EXPECT_EQ(w->size(), QSize(550, 435));
  // Limits changed while it shows reach the desktop too.
  form->Constraints()->SetMaxWidth(700);
  form->Constraints()->SetMinHeight(300);
  EXPECT_EQ(w->minimumSize(), QSize(550, 300));
  EXPECT_EQ(w->maximumSize(), QSize(700, QWIDGETSIZE_MAX));
  form->SetBounds(form->Left(), form->Top(), 900, 320);
  EXPECT_EQ(form->Width(), 700);
  EXPECT_EQ(form->Height(), 320);
}

// A form whose border is not sizable tells the desktop its own size as the
// least and the greatest, so that the desktop offers neither sizing nor
// maximising; a size the desktop gives anyway is not taken. The program
// still sizes it, and the desktop is told the new size.
TEST_F(DialogKeysTest, AFormWithoutASizableBorderIsFixedInSizeToTheDesktop) {
  for (const TFormBorderStyle style : {bsSingle, bsDialog, bsToolWindow}) {
    form->SetBorderStyle(style);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
    guitest::RunUntilIdle();
    QWidget* w = form->Handle()->widget;
    EXPECT_EQ(w->minimumSize(), QSize(400, 300)) << static_cast<int>(style);
    EXPECT_EQ(w->maximumSize(), QSize(400, 300)) << static_cast<int>(style);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint) << static_cast<int>(style);
    w->windowHandle()->resize(700, 500);
    guitest::RunUntilIdle();
    EXPECT_EQ(form->Width(), 400) << static_cast<int>(style);
    EXPECT_EQ(form->Height(), 300) << static_cast<int>(style);
    EXPECT_EQ(w->size(), QSize(400, 300)) << static_cast<int>(style);
    form->SetBounds(form->Left(), form->Top(), 450, 395);
    guitest::RunUntilIdle();
    EXPECT_EQ(form->Height(), 395) << static_cast<int>(style);
    EXPECT_EQ(w->size(), QSize(450, 395)) << static_cast<int>(style);
    EXPECT_EQ(w->minimumSize(), QSize(450, 395)) << static_cast<int>(style);
    EXPECT_EQ(w->maximumSize(), QSize(450, 395)) << static_cast<int>(style);
    // Maximised by the program and given back: its size again, fixed.
    ShowWindow(form->Handle(), SW_SHOWMAXIMIZED);
    guitest::RunUntilIdle();
    ShowWindow(form->Handle(), SW_RESTORE);
    guitest::RunUntilIdle();
    EXPECT_EQ(form->Height(), 395) << static_cast<int>(style);
    EXPECT_EQ(w->size(), QSize(450, 395)) << static_cast<int>(style);
    EXPECT_EQ(w->maximumSize(), QSize(450, 395)) << static_cast<int>(style);
    form->Hide();
  }
  // A sizable one is not.
  form->SetBorderStyle(bsSizeable);
  form->Show();
  guitest::RunUntilIdle();
  EXPECT_NE(form->Handle()->widget->minimumSize(), form->Handle()->widget->maximumSize());
}

// A modal form none of whose controls has the focus takes the keys: the
// form under it is disabled and neither it nor its windows get any key or
// mouse input, even when the desktop still sends the keys to its window or
// activates it meanwhile. After the modal form the memo types again.
TEST_F(DialogKeysTest, ModalFormTakesTheKeysWhileNoneOfItsControlsHasTheFocus) {
  auto* memo = Add<TMemo>(10, 10);
  memo->SetBounds(10, 10, 200, 100);
  std::vector<UINT> input;  // what reached the form under the modal one
  std::vector<std::pair<TWinControl*, TWndMethod>> olds;
  auto record = [&](TWinControl* c) {
    TWndMethod old = c->WindowProc;
    olds.emplace_back(c, old);
    c->WindowProc = [&input, old](TMessage& m) {
      if ((m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) || (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST))
        input.push_back(m.Msg);
      old(m);
    };
  };
  record(memo);
  record(form);
  form->Show();
  memo->SetFocus();
  guitest::Type(memo->Handle(), "a");
  guitest::RunUntilIdle();
  ASSERT_EQ(memo->Text(), "a");

  // Beside the memo, so that the clicks fall on the form under it.
  OkCancelDialog box(500);
  TForm& dlg = box.form;
  dlg.SetKeyPreview(true);
  std::string previewed;
  dlg.OnKeyPress = [&](TObject*, char& c) { previewed += c; };

  struct Case {
    const char* name;
    bool desktopActivatesForm;  // the desktop hands its activation to the form under the modal one
    Word closeKey;
    TModalResult result;
  };
  const Case cases[] = {
      {"Enter", false, VK_RETURN, mrOk},
      {"Escape", false, VK_ESCAPE, mrCancel},
      {"Enter after the desktop activated the form under", true, VK_RETURN, mrOk},
      {"Escape after the desktop activated the form under", true, VK_ESCAPE, mrCancel},
  };
  // A loop that does not end fails instead of hanging.
  UINT_PTR guard = SetTimer(nullptr, 0, 10000, [&](HWND, UINT, UINT_PTR, DWORD) { dlg.SetModalResult(-1); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    previewed.clear();
    input.clear();
    guitest::Then([&] {
      EXPECT_FALSE(box.ok->Focused() || box.cancel->Focused() || memo->Focused());
      if (c.desktopActivatesForm) layer::DesktopActivated(form->Handle());
      EXPECT_EQ(GetActiveWindow(), dlg.Handle());
      // The keys and the mouse as the desktop would send them to the
      // memo's window.
      guitest::Type(memo->Handle(), "xy");
      guitest::Click(memo->Handle(), 20, 20);
      guitest::Wheel(memo->Handle(), 20, 20, -120);
      guitest::Key(memo->Handle(), VK_BACK);
      guitest::Key(memo->Handle(), c.closeKey);
    });
    EXPECT_EQ(dlg.ShowModal(), c.result);
    EXPECT_EQ(previewed, "xy\b");
    EXPECT_EQ(memo->Text(), "a");
    EXPECT_TRUE(input.empty()) << input.size() << " messages, the first " << input.front();
    guitest::RunUntilIdle();
    EXPECT_TRUE(memo->Focused());
  }
  KillTimer(nullptr, guard);
  guitest::Type(memo->Handle(), "b");
  guitest::Key(memo->Handle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_EQ(memo->Text(), "ab\r\n");
  for (auto& [c, old] : olds) c->WindowProc = old;
}

}  // namespace
