// The component messages the layer sends on its own: CM_DIALOGCHAR for a
// character the focused control leaves, CM_MOUSELEAVE when the pointer
// leaves a control, CM_SYSCOLORCHANGE when the desktop's colours change.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

std::vector<std::string> g_log;

// A windowed control that logs the component messages and its characters;
// it takes CM_DIALOGCHAR for its accelerator and, if asked, wants characters.
class Box : public TCustomControl {
public:
  Box(TComponent* owner, std::string name, char accel = 0, bool wantChars = false)
      : TCustomControl(owner), name_(std::move(name)), accel_(accel), wantChars_(wantChars) {
    SetTabStop(true);
  }
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      case WM_GETDLGCODE:
        m.Result = wantChars_ ? LRESULT(DLGC_WANTCHARS) : LRESULT(0);
        return;
      case CM_DIALOGCHAR:
        g_log.push_back(name_ + " dialogchar " + char(m.WParam));
        if (accel_ && char(m.WParam) == accel_) {
          m.Result = 1;
          return;
        }
        break;
      case CM_MOUSELEAVE: g_log.push_back(name_ + " leave"); break;
      case CM_SYSCOLORCHANGE: g_log.push_back(name_ + " syscolor"); break;
    }
    TCustomControl::WndProc(m);
  }

protected:
  void KeyPress(char& Key) override { g_log.push_back(name_ + " press " + Key); }

private:
  std::string name_;
  char accel_;
  bool wantChars_;
};

class Graphic : public TGraphicControl {
public:
  explicit Graphic(TComponent* owner) : TGraphicControl(owner) {}
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_MOUSELEAVE) g_log.push_back("graphic leave");
    if (m.Msg == CM_SYSCOLORCHANGE) g_log.push_back("graphic syscolor");
    if (m.Msg == CM_DIALOGCHAR) g_log.push_back(std::string("graphic dialogchar ") + char(m.WParam));
    TGraphicControl::WndProc(m);
  }
};

class ComponentMessages : public ::testing::Test {
protected:
  TForm* form = nullptr;
  Box* typing = nullptr;  // wants characters
  Box* plain = nullptr;   // does not
  Box* panel = nullptr;   // holds the accelerator control and a graphic control
  Box* accel = nullptr;
  Graphic* graphic = nullptr;

  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    g_log.clear();
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 300, 200);
    form->SetBorderStyle(bsNone);
    form->SetCaption("ComponentMessages");
    typing = Add(new Box(form, "typing", 0, true), form, 0, 0, 100, 50);
    plain = Add(new Box(form, "plain"), form, 0, 60, 100, 50);
    panel = Add(new Box(form, "panel"), form, 120, 0, 170, 190);
    accel = Add(new Box(form, "accel", 'x'), panel, 0, 0, 100, 50);
    graphic = new Graphic(form);
    graphic->SetParent(panel);
    graphic->SetBounds(0, 100, 80, 40);
    form->Show();
    guitest::RunUntilIdle();
    g_log.clear();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  template <class T>
  T* Add(T* c, TWinControl* parent, int l, int t, int w, int h) {
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
  }
  std::vector<std::string> Take() {
    guitest::RunUntilIdle();
    auto v = g_log;
    g_log.clear();
    return v;
  }
};

using Log = std::vector<std::string>;

TEST_F(ComponentMessages, ACharacterTheFocusedControlLeavesGoesToTheFormsControlsFirst) {
  plain->SetFocus();
  guitest::RunUntilIdle();
  g_log.clear();
  // Taken by the accelerator inside the panel: the focused control never sees it.
  guitest::Char(form->Handle(), 'x');
  EXPECT_EQ(Take(), (Log{"typing dialogchar x", "plain dialogchar x", "panel dialogchar x", "accel dialogchar x"}));
  // Nobody takes it: offered to every control, then typed.
  guitest::Char(form->Handle(), 'y');
  EXPECT_EQ(Take(), (Log{"typing dialogchar y", "plain dialogchar y", "panel dialogchar y", "accel dialogchar y",
                         "graphic dialogchar y", "plain press y"}));
}

TEST_F(ComponentMessages, AControlThatWantsCharactersTypesThemButAltStillReachesTheAccelerators) {
  typing->SetFocus();
  guitest::RunUntilIdle();
  g_log.clear();
  guitest::Char(form->Handle(), 'x');
  EXPECT_EQ(Take(), (Log{"typing press x"}));
  guitest::Char(form->Handle(), 'x', guitest::Alt);
  EXPECT_EQ(Take(), (Log{"typing dialogchar x", "plain dialogchar x", "panel dialogchar x", "accel dialogchar x"}));
  // Alt+Space is the window menu's, never an accelerator.
  guitest::Char(form->Handle(), ' ', guitest::Alt);
  EXPECT_EQ(Take(), Log{});
}

TEST_F(ComponentMessages, LeavingAControlSendsItMouseLeave) {
  HWND f = form->Handle();
  guitest::MouseMove(f, 10, 10);  // over "typing"
  EXPECT_EQ(Take(), Log{});
  guitest::MouseMove(f, 10, 70);  // over "plain"
  EXPECT_EQ(Take(), (Log{"typing leave"}));
  guitest::MouseMove(f, 130, 110);  // the panel's graphic child
  EXPECT_EQ(Take(), (Log{"plain leave"}));
  guitest::MouseMove(f, 130, 160);  // the panel itself
  EXPECT_EQ(Take(), (Log{"graphic leave"}));
  guitest::MouseMove(f, 130, 110);
  guitest::MouseMove(f, 130, 10);  // the accelerator control inside the panel
  EXPECT_EQ(Take(), (Log{"panel leave", "graphic leave"}));  // the panel passes it on
  // The pointer leaves the whole window.
  QWidget* top = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->geometry().topLeft() == QPoint(60, 60)) top = w;
  ASSERT_NE(top, nullptr);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(top, &leave);
  EXPECT_EQ(Take(), (Log{"accel leave"}));
}

TEST_F(ComponentMessages, ADesktopColourChangeReachesEveryControl) {
  QPalette old = QGuiApplication::palette();
  QPalette p = old;
  p.setColor(QPalette::Base, QColor(10, 20, 30));
  QGuiApplication::setPalette(p);
  Log got = Take();
  COLORREF window = GetSysColor(COLOR_WINDOW);
  QGuiApplication::setPalette(old);
  guitest::RunUntilIdle();
  g_log.clear();
  EXPECT_EQ(got, (Log{"typing syscolor", "plain syscolor", "panel syscolor", "accel syscolor", "graphic syscolor"}));
  EXPECT_EQ(window, static_cast<COLORREF>(RGB(10, 20, 30)));
}

}  // namespace
