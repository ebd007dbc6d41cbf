// The frame controller's pushes (order, registration, setter rules, older
// stored names) and the shared blinking list's phases.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "controls/UiCommon.h"
#include "platform/core/Filer.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

using enum TFrameChangeKind;

namespace {

// A control with a few of the frame properties; it writes down each push.
class Framed : public TControl, public IFrameControllerProperties {
public:
  using TControl::TControl;
  std::vector<std::string> log;
  TSides sides = AllSides;
  bool hotTrack = false;
  void PushParentColor(bool v) override { log.push_back(v ? "ParentColor=1" : "ParentColor=0"); }
  void PushColor(TColor v) override { log.push_back("Color=" + std::to_string(v)); }
  void PushDisabledColor(TColor) override { log.push_back("DisabledColor"); }
  void PushFocusColor(TColor) override { log.push_back("FocusColor"); }
  void PushFlatButtonColor(TColor) override { log.push_back("FlatButtonColor"); }
  void PushFlatButtons(bool) override { log.push_back("FlatButtons"); }
  void PushFrameColor(TColor) override { log.push_back("FrameColor"); }
  void PushFrameHotColor(TColor) override { log.push_back("FrameHotColor"); }
  void PushFrameHotTrack(bool v) override {
    hotTrack = v;
    log.push_back("FrameHotTrack");
  }
  void PushFrameHotStyle(TFrameStyle) override { log.push_back("FrameHotStyle"); }
  void PushFrameSides(TSides v) override {
    sides = v;
    log.push_back("FrameSides=" + SidesToString(v));
  }
  void PushFrameStyle(TFrameStyle v) override { log.push_back("FrameStyle=" + FrameStyleToIdent(v)); }
  void PushFrameVisible(bool) override { log.push_back("FrameVisible"); }
  void PushFramingPreference(TFramingPreference) override { log.push_back("FramingPreference"); }
};

// A control that takes the settings its own way.
class Notified : public TControl, public IFrameControllerNotification {
public:
  using TControl::TControl;
  std::vector<TFrameChangeKind> kinds;
  void FrameControllerChanged(TUiFrameController*, TFrameChangeKind k) override { kinds.push_back(k); }
};

// A control with only a colour: the rest keep their own values.
class ColourOnly : public TControl, public IFrameControllerProperties {
public:
  using TControl::TControl;
  int pushes = 0;
  void PushColor(TColor) override { ++pushes; }
};

class Loading : public TUiFrameController {
public:
  using TUiFrameController::TUiFrameController;
  void StartLoading() { BeginLoading(); }
};

TEST(UiFrameController, RegistrationPushesEverythingInOrderOnce) {
  TUiFrameController fc(nullptr);
  Framed a(nullptr);
  fc.AddControl(&a);
  const std::vector<std::string> all = {
      "ParentColor=0", "Color=" + std::to_string(clWindow), "DisabledColor", "FocusColor", "FlatButtonColor",
      "FlatButtons", "FrameColor", "FrameHotColor", "FrameHotTrack", "FrameHotStyle", "FrameSides=[sdLeft,sdTop,sdRight,sdBottom]",
      "FrameStyle=fsFlat", "FrameVisible", "FramingPreference"};
  EXPECT_EQ(a.log, all);
  // Again: one entry, pushed to again.
  a.log.clear();
  fc.AddControl(&a);
  EXPECT_EQ(fc.ControlCount(), 1);
  EXPECT_EQ(a.log.size(), all.size());
  // With ParentColor the colour itself is not pushed.
  a.log.clear();
  fc.SetParentColor(true);
  EXPECT_EQ(a.log, (std::vector<std::string>{"ParentColor=1"}));
  a.log.clear();
  fc.UpdateControlFrame(&a, fcAll);
  EXPECT_EQ(a.log.front(), "ParentColor=1");
  EXPECT_EQ(a.log[1], "DisabledColor");
  // Switching it off pushes the colour along.
  a.log.clear();
  fc.SetParentColor(false);
  EXPECT_EQ(a.log, (std::vector<std::string>{"ParentColor=0", "Color=" + std::to_string(clWindow)}));
  fc.RemoveControl(&a);
  EXPECT_EQ(fc.ControlCount(), 0);
}

TEST(UiFrameController, SetterRules) {
  TUiFrameController fc(nullptr);
  Framed a(nullptr);
  fc.AddControl(&a);
  // The empty set is pushed as the empty set.
  a.log.clear();
  fc.SetFrameSides(TSides{});
  EXPECT_EQ(a.log, (std::vector<std::string>{"FrameSides=[]"}));
  EXPECT_TRUE(a.sides.Empty());
  // An unchanged value pushes nothing.
  a.log.clear();
  fc.SetFrameSides(TSides{});
  EXPECT_TRUE(a.log.empty());
  // The colour takes the focus colour along when they were the same, and
  // clears ParentColor.
  fc.SetParentColor(true);
  fc.SetColor(clYellow);
  EXPECT_EQ(fc.FocusColor(), clYellow);
  EXPECT_FALSE(fc.ParentColor());
  fc.SetFocusColor(clRed);
  fc.SetColor(clAqua);
  EXPECT_EQ(fc.FocusColor(), clRed);
  // Hot tracking shows the frame on all four sides.
  a.log.clear();
  fc.SetFrameHotTrack(true);
  EXPECT_TRUE(fc.FrameVisible());
  EXPECT_EQ(fc.FrameSides(), AllSides);
  EXPECT_EQ(a.log, (std::vector<std::string>{"FrameVisible", "FrameSides=[sdLeft,sdTop,sdRight,sdBottom]",
                                             "FrameHotTrack"}));
}

TEST(UiFrameController, HotTrackWhileLoadingKeepsTheStoredSides) {
  Loading fc(nullptr);
  fc.SetFrameSides(TSides{sdTop});
  fc.StartLoading();
  fc.SetFrameHotTrack(true);
  EXPECT_EQ(fc.FrameSides(), TSides{sdTop});
  EXPECT_TRUE(fc.FrameVisible());
  // Loaded pushes everything to every control.
  Framed a(nullptr), b(nullptr);
  fc.AddControl(&a);
  fc.AddControl(&b);
  a.log.clear();
  b.log.clear();
  fc.Loaded();
  EXPECT_EQ(a.log.size(), 14u);
  EXPECT_EQ(b.log.size(), 14u);
  EXPECT_EQ(b.sides, TSides{sdTop});
}

TEST(UiFrameController, UpdateBracketsNotificationAndMissingProperties) {
  TUiFrameController fc(nullptr);
  Framed a(nullptr);
  Notified n(nullptr);
  ColourOnly c(nullptr);
  TComponent notAControl(nullptr);
  fc.AddControl(&a);
  fc.AddControl(&n);
  fc.AddControl(&c);
  fc.UpdateControlFrame(&notAControl, fcAll);  // ignored
  EXPECT_EQ(n.kinds, (std::vector<TFrameChangeKind>{fcAll}));
  EXPECT_EQ(c.pushes, 1);
  a.log.clear();
  n.kinds.clear();
  fc.BeginUpdate();
  fc.SetFrameStyle(fsLowered);
  fc.SetFrameColor(clRed);
  EXPECT_TRUE(a.log.empty());
  fc.EndUpdate();
  EXPECT_EQ(a.log.size(), 14u);
  EXPECT_EQ(n.kinds, (std::vector<TFrameChangeKind>{fcAll}));
  n.kinds.clear();
  fc.SetFrameVisible(true);
  EXPECT_EQ(n.kinds, (std::vector<TFrameChangeKind>{fcFrameVisible}));
  // Assign copies in one bracket: one push of everything.
  TUiFrameController other(nullptr);
  other.SetFrameStyle(fsBump);
  other.SetFrameHotStyle(fsRaised);
  n.kinds.clear();
  fc.Assign(&other);
  EXPECT_EQ(fc.FrameStyle(), fsBump);
  EXPECT_EQ(fc.FrameHotStyle(), fsRaised);
  EXPECT_EQ(n.kinds, (std::vector<TFrameChangeKind>{fcAll}));
  // A source taking its parent's colour still hands on its own colour, for
  // when ParentColor is switched off again.
  TUiFrameController parented(nullptr);
  parented.SetColor(clYellow);
  parented.SetParentColor(true);
  TUiFrameController copy(nullptr);
  copy.Assign(&parented);
  EXPECT_TRUE(copy.ParentColor());
  EXPECT_EQ(copy.Color(), clYellow);
  copy.SetParentColor(false);
  EXPECT_EQ(copy.Color(), clYellow);
}

TEST(UiFrameController, ADestroyedControlOrLinkLeavesTheController) {
  TUiFrameController fc(nullptr);
  {
    Framed a(nullptr);
    fc.AddControl(&a);
    EXPECT_EQ(fc.ControlCount(), 1);
  }
  EXPECT_EQ(fc.ControlCount(), 0);
  fc.SetFrameColor(clLime);  // no push to a freed control
  auto* link = new TUiRegIniFile(nullptr);
  EXPECT_TRUE(link->NeedsReopen());
  EXPECT_EQ(link->RegAccess().ToMask(), 512u);
  fc.SetRegIniFile(link);
  EXPECT_EQ(fc.RegIniFile(), link);
  delete link;
  EXPECT_EQ(fc.RegIniFile(), nullptr);
}

TEST(UiFrameController, OlderStoredNamesStillLoad) {
  TMemoryStream stream;
  {
    TWriter w(stream);
    w.WritePropName("FrameFlat");
    w.WriteBoolean(true);
    w.WritePropName("FrameFocusStyle");
    w.WriteIdent("fsButtonUp");
    w.WritePropName("FrameFlatStyle");
    w.WriteIdent("whatever");
    w.WriteListEnd();
  }
  stream.SetPosition(0);
  TUiFrameController fc(nullptr);
  TReader r(stream);
  r.ReadProperties(&fc);
  EXPECT_TRUE(fc.FrameHotTrack());
  EXPECT_EQ(fc.FrameStyle(), fsStatus);
  // "FrameFocusStyle" came after "FrameFlat" set fsLowered.
  EXPECT_EQ(fc.FrameHotStyle(), fsButtonUp);
}

// A control that blinks while asked to and counts what it is told.
class Blinker : public TControl {
public:
  explicit Blinker(bool blinking) : TControl(nullptr), blinking_(blinking) { AddBlinkingControl(this); }
  ~Blinker() override { RemoveBlinkingControl(this); }
  std::vector<int> states;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_QUERYBLINKING) {
      m.Result = blinking_ ? 1 : 0;
      return;
    }
    if (m.Msg == CM_BLINK) {
      states.push_back(static_cast<int>(m.WParam));
      return;
    }
    TControl::Dispatch(m);
  }

private:
  bool blinking_;
};

TEST(UiBlinking, OneTimerFlipsEveryBlinkingControl) {
  EXPECT_FALSE(BlinkingListExists());
  // Timed from before the list starts: its first tick may come no sooner
  // than its interval from here.
  const auto started = std::chrono::steady_clock::now();
  {
    Blinker on(true), off(false);
    ASSERT_TRUE(BlinkingListExists());
    EXPECT_TRUE(BlinkState());
    EXPECT_EQ(BlinkIntervalOn(), 500);
    EXPECT_EQ(BlinkIntervalOff(), 500);
    SetBlinkIntervalOff(60);
    SetBlinkIntervalOn(120);
    // The first tick comes after the interval the list started with.
    ASSERT_TRUE(guitest::RunUntil([&] { return !on.states.empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(on.states[0], 0);
    // Then off 60 ms, on 120 ms: some sixteen flips in 1.5 s, where the
    // intervals the list started with would give three at most (a loaded
    // machine runs timers late, never early).
    const size_t before = on.states.size();
    guitest::RunFor(1500);
    EXPECT_GE(on.states.size(), before + 4);
    for (size_t i = 1; i < on.states.size(); ++i) EXPECT_NE(on.states[i], on.states[i - 1]);
    EXPECT_TRUE(off.states.empty());
  }
  // Freed with the last control.
  EXPECT_FALSE(BlinkingListExists());
  Blinker again(true);
  EXPECT_EQ(BlinkIntervalOff(), 500);
}

}  // namespace
