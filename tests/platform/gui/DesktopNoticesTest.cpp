// Desktop-wide notices the layer makes from Qt's changes: new colours,
// fonts and styles reach every top-level window and every utility window
// (AllocateHWnd), and a form passes a settings change on to each of its
// controls as CM_WININICHANGE.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/TestSupport.h"

namespace {

using Log = std::vector<std::string>;
Log g_log;

class Box : public TCustomControl {
public:
  Box(TComponent* owner, std::string name) : TCustomControl(owner), name_(std::move(name)) {}
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_WININICHANGE) g_log.push_back(name_ + " wininichange " + std::to_string(m.WParam));
    TCustomControl::WndProc(m);
  }

private:
  std::string name_;
};

// The desktop's font grows for a while: `during` runs once the change has
// been heard, then the old font comes back.
template <class F>
void WithLargerDesktopFont(F during) {
  const QFont old = QGuiApplication::font();
  QFont f = old;
  f.setPointSize(old.pointSize() + 3);
  QGuiApplication::setFont(f);
  guitest::RunUntilIdle();
  during();
  QGuiApplication::setFont(old);
  guitest::RunUntilIdle();
}

class DesktopNotices : public ::testing::Test {
protected:
  std::vector<UINT> seen;  // by the utility window
  HWND util = nullptr;

  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    g_log.clear();
    util = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_SYSCOLORCHANGE || m.Msg == WM_SETTINGCHANGE || m.Msg == WM_THEMECHANGED ||
          m.Msg == WM_DISPLAYCHANGE)
        seen.push_back(m.Msg);
      m.Result = DefWindowProc(util, m.Msg, m.WParam, m.LParam);
    });
    ASSERT_TRUE(IsWindow(util));
  }
  void TearDown() override {
    DeallocateHWnd(util);
    guitest::RunUntilIdle();
  }
};

TEST_F(DesktopNotices, UtilityWindowsHearTheDesktopsChanges) {
  EXPECT_EQ(GetParent(util), nullptr);
  EXPECT_FALSE(IsWindowVisible(util));
  EXPECT_EQ(GetClassName(util), "TPUtilWindow");
  // The method answers for the window.
  HWND echo = AllocateHWnd([](TMessage& m) { m.Result = m.Msg == WM_USER ? LRESULT(m.WParam * 2) : 0; });
  EXPECT_EQ(SendMessage(echo, WM_USER, 21, 0), 42);
  DeallocateHWnd(echo);
  EXPECT_FALSE(IsWindow(echo));
  DeallocateHWnd(echo);  // a stale handle is passed over

  const QPalette oldPalette = QGuiApplication::palette();
  QPalette p = oldPalette;
  p.setColor(QPalette::Window, QColor(1, 2, 3));
  QGuiApplication::setPalette(p);
  guitest::RunUntilIdle();
  QGuiApplication::setPalette(oldPalette);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_SYSCOLORCHANGE, WM_SYSCOLORCHANGE}));

  seen.clear();
  WithLargerDesktopFont([] {});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), UINT(WM_SETTINGCHANGE));

  // A new desktop theme: Qt tells each of its windows, the layer's windows
  // hear it once.
  seen.clear();
  QWindow a, b;
  QEvent theme(QEvent::ThemeChange);
  QCoreApplication::sendEvent(&a, &theme);
  QCoreApplication::sendEvent(&b, &theme);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_THEMECHANGED}));
}

TEST_F(DesktopNotices, ASettingsChangeReachesEveryControlOfAForm) {
  TForm* form = new TForm(nullptr);
  form->SetBounds(40, 40, 200, 150);
  form->SetBorderStyle(bsNone);
  auto* outer = new Box(form, "outer");
  outer->SetParent(form);
  outer->SetBounds(0, 0, 100, 100);
  auto* inner = new Box(form, "inner");
  inner->SetParent(outer);
  inner->SetBounds(5, 5, 50, 50);
  form->Show();
  guitest::RunUntilIdle();
  g_log.clear();
  Log got;
  WithLargerDesktopFont([&] { got = g_log; });
  delete form;
  guitest::RunUntilIdle();
  const std::string spi = std::to_string(SPI_SETNONCLIENTMETRICS);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got, (Log{"outer wininichange " + spi, "inner wininichange " + spi}));
}

}  // namespace
