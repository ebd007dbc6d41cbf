// The form hook (chain order, removal, a window made again) and the
// animation effect: every outline drawn is erased, the five effects end on
// the form's rectangle, the triggers and their events, odd settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "controls/AnimationEffect.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

constexpr UINT kProbe = WM_USER + 77;

// Notes the messages it sees first.
class Recorder : public TAEFormHookComponent {
public:
  Recorder(TComponent* owner, std::vector<std::string>* log, std::string name)
      : TAEFormHookComponent(owner), log_(log), name_(std::move(name)) {}
  void HookWndProc(TMessage& m, bool& handled) override {
    if (m.Msg != kProbe) return;
    log_->push_back(name_);
    if (m.WParam == 1 && name_ == "b") { // b keeps this one to itself
      m.Result = 42;
      handled = true;
    }
  }
  void DoAfterRehook() override { ++rehooked; }
  int rehooked = 0;

private:
  std::vector<std::string>* log_;
  std::string name_;
};

class ProbeForm : public TForm {
public:
  using TForm::TForm;
  std::vector<std::string>* log = nullptr;
  void WndProc(TMessage& m) override {
    if (m.Msg == kProbe && log) {
      log->push_back("form");
      m.Result = 7;
      return;
    }
    TForm::WndProc(m);
  }
};

// The re-hook notices waiting for the hook list's window, taken from the
// queue and delivered.
int PostedNotices() {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessage(&msg, AEHookList()->UtilityWindow(), AE_REHOOK, AE_REHOOK, PM_REMOVE)) taken.push_back(msg);
  for (const MSG& m : taken) DispatchMessage(&m);
  return static_cast<int>(taken.size());
}

TEST(AEFormHook, ComponentsChainInListOrderAndSurviveANewWindow) {
  std::vector<std::string> log;
  auto* form = new ProbeForm(nullptr);
  form->log = &log;
  form->SetBounds(50, 50, 200, 120);
  auto* a = new Recorder(form, &log, "a");
  auto* b = new Recorder(form, &log, "b");
  ASSERT_NE(AEHookList(), nullptr);
  EXPECT_EQ(AEHookList()->Count(), 2);
  EXPECT_EQ(SendMessage(AEHookList()->UtilityWindow(), 0x0011, 0, 0), 1); // WM_QUERYENDSESSION

  HWND h = form->Handle();
  EXPECT_EQ(SendMessage(h, kProbe, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "form"}));
  log.clear();
  EXPECT_EQ(SendMessage(h, kProbe, 1, 0), 42); // handled: neither a nor the form
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));

  // The window made again: the chain follows once the posted notice runs.
  // One notice for the window, not one a component: the new window may get
  // the old handle's value, and a second notice would hook the chain again.
  log.clear();
  form->RecreateWnd();
  HWND h2 = form->Handle();
  EXPECT_EQ(PostedNotices(), 1);
  guitest::RunUntilIdle();
  EXPECT_EQ(a->HookedWnd(), h2);
  EXPECT_EQ(a->rehooked, 1);
  EXPECT_EQ(b->rehooked, 1);
  EXPECT_EQ(SendMessage(h2, kProbe, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "form"}));

  // A notice naming a window whose chain already stands (the new window at
  // the old handle's value) changes nothing: no component becomes its own
  // "next" procedure.
  log.clear();
  PostMessage(AEHookList()->UtilityWindow(), AE_REHOOK, 0, reinterpret_cast<LPARAM>(h2));
  guitest::RunUntilIdle();
  EXPECT_EQ(a->rehooked, 1);
  EXPECT_EQ(b->rehooked, 1);
  EXPECT_EQ(SendMessage(h2, kProbe, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "form"}));

  // Made again twice more, the chain stays whole each time.
  for (int i = 0; i < 2; ++i) {
    log.clear();
    form->RecreateWnd();
    guitest::RunUntilIdle();
    EXPECT_EQ(SendMessage(form->Handle(), kProbe, 0, 0), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "form"}));
  }
  EXPECT_EQ(a->rehooked, 3);
  EXPECT_EQ(b->rehooked, 3);
  h2 = form->Handle();

  // Removing the first keeps the second in front of the form; removing it
  // too gives the form its own procedure back.
  log.clear();
  delete a;
  EXPECT_EQ(SendMessage(h2, kProbe, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "form"}));
  log.clear();
  delete b;
  EXPECT_EQ(AEHookList(), nullptr);
  EXPECT_EQ(SendMessage(h2, kProbe, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"form"}));
  delete form;
  guitest::RunUntilIdle();
}

TEST(AEFormHook, AFormFreedFirstLetsItsComponentGo) {
  std::vector<std::string> log;
  auto* form = new ProbeForm(nullptr);
  auto* other = new TForm(nullptr);
  auto* r = new Recorder(other, &log, "r");
  r->SetForm(form);
  form->Handle();
  delete form;
  guitest::RunUntilIdle();
  EXPECT_EQ(r->Form(), nullptr);
  EXPECT_EQ(AEHookList(), nullptr);
  delete other;
}

// Counts every outline drawn, by its points.
class RecordingSink : public TAEOutlineSink {
public:
  std::map<std::vector<std::pair<int, int>>, int> drawn;
  int total = 0, flushes = 0;
  std::vector<TPoint> last;
  void Outline(const std::vector<TPoint>& pts) override {
    std::vector<std::pair<int, int>> key;
    for (const TPoint& p : pts)
      key.emplace_back(p.X, p.Y);
    ++drawn[key];
    ++total;
    last = pts;
  }
  void Flush() override { ++flushes; }
  // Every outline drawn an even number of times: none left.
  bool AllErased() const {
    for (const auto& [k, n] : drawn)
      if (n % 2) return false;
    return true;
  }
};

class AnimationEffectTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TAnimationEffect* effect = nullptr;
  RecordingSink sink;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 80, 240, 160);
    effect = new TAnimationEffect(form);
    effect->SetOutlineSink(&sink);
    effect->SetDelay(0);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
};

TEST_F(AnimationEffectTest, EveryEffectErasesEveryOutlineBothWays) {
  struct Case {
    int steps, frames, blasts;
  } settings[] = {{10, 3, 10}, {5, 20, 3}, {50, 6, 10}, {1, 1, 1}};
  for (int e = 1; e <= 5; ++e)
    for (const Case& c : settings)
      for (bool showing : {true, false}) {
        auto type = static_cast<TAnimationEffectType>(e);
        sink = RecordingSink{};
        effect->SetEffectType(type);
        effect->SetSteps(static_cast<Byte>(c.steps));
        effect->SetFrames(static_cast<Byte>(c.frames));
        effect->SetFireworkBlasts(static_cast<Byte>(c.blasts));
        effect->Animate(showing);
        // One step is only the starting outline, which for most effects is
        // a point.
        if (c.steps > 1) {
          EXPECT_GT(sink.total, 0) << e << " " << c.steps;
        }
        EXPECT_TRUE(sink.AllErased()) << e << " steps " << c.steps << " frames " << c.frames << " " << showing;
        EXPECT_GE(sink.flushes, 2 * c.steps);
      }
}

TEST_F(AnimationEffectTest, TheEffectsEndOnTheFormsRectangle) {
  effect->SetSteps(20);
  TRect b = form->BoundsRect(); // 100,80 - 340,240
  auto hasRectangle = [&](const std::vector<std::vector<TPoint>>& outlines, const TRect& r) {
    for (const auto& o : outlines) {
      if (o.size() != 4) continue;
      int l = std::min({o[0].X, o[1].X, o[2].X, o[3].X}), rr = std::max({o[0].X, o[1].X, o[2].X, o[3].X});
      int t = std::min({o[0].Y, o[1].Y, o[2].Y, o[3].Y}), bb = std::max({o[0].Y, o[1].Y, o[2].Y, o[3].Y});
      if (Rect(l, t, rr, bb) == r) return true;
    }
    return false;
  };
  effect->Prepare(TAnimationEffectType::etSpin, b);
  EXPECT_TRUE(hasRectangle(effect->StepOutlines(20), b));
  EXPECT_TRUE(effect->StepOutlines(0).empty()); // a point: nothing drawn
  effect->Prepare(TAnimationEffectType::etFireworks, b);
  auto fireworks = effect->StepOutlines(20);
  EXPECT_EQ(fireworks.size(), 10u);
  EXPECT_TRUE(hasRectangle(fireworks, b));
  // Scatter-gather: 6 x 6 cells tiling the form at the end.
  effect->Prepare(TAnimationEffectType::etScatterGather, b);
  auto cells = effect->StepOutlines(20);
  EXPECT_EQ(cells.size(), 36u);
  EXPECT_TRUE(hasRectangle(cells, Rect(100, 80, 140, 107)));
  EXPECT_FALSE(hasRectangle(effect->StepOutlines(0), Rect(100, 80, 140, 107))); // scattered at the start
  // Spike: 16 triangles with the centre as apex, in place at the end.
  effect->Prepare(TAnimationEffectType::etSpike, b);
  auto spikes = effect->StepOutlines(20);
  EXPECT_EQ(spikes.size(), 16u);
  for (const auto& s : spikes)
    EXPECT_EQ(s[0], (TPoint{220, 160}));
  EXPECT_EQ(spikes[0][1], (TPoint{100, 80}));
  EXPECT_EQ(spikes[0][2], (TPoint{160, 80}));
  // Vortex: five rectangles, gone to nothing at the end.
  effect->Prepare(TAnimationEffectType::etVortex, b);
  EXPECT_EQ(effect->StepOutlines(5).size(), 5u);
  EXPECT_TRUE(effect->StepOutlines(20).empty());
  // Random picks one of the five.
  effect->Prepare(TAnimationEffectType::etRandom, b);
  EXPECT_NE(effect->CurrentEffect(), TAnimationEffectType::etRandom);
}

// Shown, the effects that close in on the form draw its whole rectangle
// last: once to show it for a step, once more to take it off.
TEST_F(AnimationEffectTest, AShowingEffectEndsOnTheFormsWholeRectangle) {
  const TRect b = form->BoundsRect();
  for (auto type : {TAnimationEffectType::etSpin, TAnimationEffectType::etFireworks})
    for (int frames : {0, 3, 6, 30}) {
      sink = RecordingSink{};
      effect->SetEffectType(type);
      effect->SetSteps(20);
      effect->SetFrames(static_cast<Byte>(frames));
      effect->Animate(true);
      ASSERT_EQ(sink.last.size(), 4u) << static_cast<int>(type) << " frames " << frames;
      std::vector<std::pair<int, int>> corners;
      for (const TPoint& p : sink.last) {
        EXPECT_TRUE((p.X == b.Left || p.X == b.Right) && (p.Y == b.Top || p.Y == b.Bottom))
            << static_cast<int>(type) << " frames " << frames << ": " << p.X << "," << p.Y;
        corners.emplace_back(p.X, p.Y);
      }
      std::sort(corners.begin(), corners.end());
      EXPECT_EQ(std::unique(corners.begin(), corners.end()), corners.end());
      std::vector<std::pair<int, int>> key;
      for (const TPoint& p : sink.last)
        key.emplace_back(p.X, p.Y);
      // Drawn once, however many blasts meet there, and taken off again.
      EXPECT_EQ(sink.drawn[key], 2) << static_cast<int>(type) << " frames " << frames;
      EXPECT_TRUE(sink.AllErased());
    }
}

TEST_F(AnimationEffectTest, ShowAndHideTriggerTheirEffects) {
  int shows = 0, closes = 0;
  effect->OnShowEffect = [&](TObject* s) {
    EXPECT_EQ(s, effect);
    ++shows;
  };
  effect->OnCloseEffect = [&](TObject*) { ++closes; };
  effect->SetEffectType(TAnimationEffectType::etSpin);
  effect->SetSteps(8);
  form->Show();
  guitest::RunUntilIdle();
  form->Hide();
  guitest::RunUntilIdle();
  EXPECT_EQ(shows + closes, 0); // both off: nothing at all
  EXPECT_EQ(sink.total, 0);

  effect->SetAnimateOnShow(true);
  effect->SetAnimateOnHide(true);
  form->SetPosition(TPosition::poScreenCenter);
  form->Show();
  guitest::RunUntilIdle();
  EXPECT_EQ(shows, 1);
  EXPECT_GT(sink.total, 0);
  EXPECT_TRUE(sink.AllErased());
  EXPECT_EQ(form->Left(), std::max(0, (Screen->Width() - 240) / 2));
  EXPECT_EQ(form->Top(), std::max(0, (Screen->Height() - 160) / 2));
  int afterShow = sink.total;
  form->Hide();
  guitest::RunUntilIdle();
  EXPECT_EQ(closes, 1);
  EXPECT_GT(sink.total, afterShow);
  EXPECT_TRUE(sink.AllErased());
}

TEST_F(AnimationEffectTest, OddSettingsDrawNothingOrEraseAll) {
  effect->SetEffectType(TAnimationEffectType::etSpin);
  effect->SetSteps(0);
  effect->Animate(true);
  EXPECT_EQ(sink.total, 0);
  effect->SetSteps(10);
  effect->SetEffectType(TAnimationEffectType::etFireworks);
  effect->SetFireworkBlasts(0);
  effect->Animate(true);
  EXPECT_EQ(sink.total, 0);
  // On the desktop itself: nothing stays on the screen, and the default
  // Delay of 100 is 2 ms a step.
  effect->SetOutlineSink(nullptr);
  effect->SetEffectType(TAnimationEffectType::etSpin);
  effect->SetDelay(100);
  effect->SetSteps(10);
  form->Show();
  guitest::RunUntilIdle();
  TRect r = form->BoundsRect();
  auto before = guitest::ScreenPixels(r);
  auto start = std::chrono::steady_clock::now();
  effect->Animate(true);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(2 * 2 * 10));
  guitest::RunUntilIdle();
  auto after = guitest::ScreenPixels(r);
  EXPECT_EQ(before.rgb, after.rgb);
}

// A screen slow to show each step (slower than the time between steps):
// the steps drawn after their time are shown with the next one, so fewer
// steps are shown than drawn, and every outline is still drawn and erased.
TEST_F(AnimationEffectTest, StepsKeepToTheClockOnASlowScreen) {
  struct SlowSink : RecordingSink {
    void Flush() override {
      RecordingSink::Flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } slow;
  effect->SetOutlineSink(&slow);
  effect->SetEffectType(TAnimationEffectType::etScatterGather);
  effect->SetSteps(30);
  effect->SetDelay(50); // 1 ms a step
  effect->Animate(true);
  EXPECT_GT(slow.total, 0);
  EXPECT_TRUE(slow.AllErased());
  EXPECT_LT(slow.flushes, 2 * 30 / 2);
  // Without a time between steps every step is shown.
  sink = RecordingSink{};
  effect->SetOutlineSink(&sink);
  effect->SetDelay(0);
  effect->Animate(true);
  EXPECT_EQ(sink.total, slow.total);
  EXPECT_GE(sink.flushes, 2 * 30);
}

} // namespace
