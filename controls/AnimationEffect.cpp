// The outline effects of a form shown or hidden.

#include "controls/AnimationEffect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

#include "platform/core/ScopeGuard.h"

// ---------------------------------------------------------------------------
// Geometry

TAEPoint AEAdd(TAEPoint a, TAEPoint b) { return {a.X + b.X, a.Y + b.Y}; }
TAEPoint AESub(TAEPoint a, TAEPoint b) { return {a.X - b.X, a.Y - b.Y}; }
TAEPoint AEBlend(TAEPoint a, TAEPoint b, float t) { return {a.X * t + b.X * (1 - t), a.Y * t + b.Y * (1 - t)}; }

TAEPoint AEApply(TAEPoint p, const TAEMatrix& m) {
  const auto& a = m.M;
  return {p.X * a[0] + p.Y * a[3] + a[6], p.X * a[1] + p.Y * a[4] + a[7]};
}

TAEMatrix AEMultiply(const TAEMatrix& a, const TAEMatrix& b) {
  TAEMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k)
        s += a.M[static_cast<size_t>(i * 3 + k)] * b.M[static_cast<size_t>(k * 3 + j)];
      r.M[static_cast<size_t>(i * 3 + j)] = s;
    }
  return r;
}

TAEMatrix AEBlendMatrix(const TAEMatrix& a, const TAEMatrix& b, float t) {
  TAEMatrix r;
  for (size_t i = 0; i < 9; ++i)
    r.M[i] = a.M[i] * t + b.M[i] * (1 - t);
  return r;
}

TAEMatrix AETranslation(float dx, float dy) {
  TAEMatrix r;
  r.M[6] = dx;
  r.M[7] = dy;
  return r;
}

TAEMatrix AEScaling(TAEPoint about, float sx, float sy) {
  TAEMatrix s;
  s.M[0] = sx;
  s.M[4] = sy;
  return AEMultiply(AEMultiply(AETranslation(-about.X, -about.Y), s), AETranslation(about.X, about.Y));
}

TAEMatrix AERotation(TAEPoint about, float angle) {
  TAEMatrix r;
  float c = std::cos(angle), s = std::sin(angle);
  r.M[0] = c;
  r.M[1] = s;
  r.M[3] = -s;
  r.M[4] = c;
  return AEMultiply(AEMultiply(AETranslation(-about.X, -about.Y), r), AETranslation(about.X, about.Y));
}

std::chrono::microseconds AEDelayTime(unsigned Count) { return std::chrono::microseconds(20LL * Count); }

void AEDelay(unsigned Count) {
  if (Count == 0) return;
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + AEDelayTime(Count));
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The grid of the scatter-gather effect is n x n cells; the cells start
// this many times as far from the centre as they end.
constexpr float kScatterSpread = 3.0f;

TPoint ToPoint(TAEPoint p) { return {static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y))}; }

std::vector<TPoint> RectOutline(TAEPoint c, TAEPoint h) {
  if (h.X < 0 || h.Y < 0) return {};
  return {ToPoint({c.X - h.X, c.Y + h.Y}), ToPoint({c.X + h.X, c.Y + h.Y}), ToPoint({c.X + h.X, c.Y - h.Y}),
          ToPoint({c.X - h.X, c.Y - h.Y})};
}

// The desktop through an inverting pen.
class DesktopSink : public TAEOutlineSink {
public:
  void Begin() override {
    desktop_ = GetDesktopWindow();
    dc_ = GetWindowDC(desktop_);
    pen_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    oldPen_ = SelectObject(dc_, pen_);
    oldRop_ = SetROP2(dc_, R2_NOT);
    // The screen follows a whole step at a time.
    oldBatch_ = GdiSetBatchLimit(0x7FFFFFFF);
  }
  void Outline(const std::vector<TPoint>& pts) override {
    if (!dc_ || pts.size() < 2) return;
    MoveToEx(dc_, pts[0].X, pts[0].Y, nullptr);
    for (size_t i = 1; i < pts.size(); ++i)
      LineTo(dc_, pts[i].X, pts[i].Y);
    LineTo(dc_, pts[0].X, pts[0].Y);
  }
  void Flush() override {
    // Lets the screen show the step without taking any message.
    GdiFlush();
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  void End() override {
    if (!dc_) return;
    SetROP2(dc_, oldRop_);
    SelectObject(dc_, oldPen_);
    DeleteObject(pen_);
    ReleaseDC(desktop_, dc_);
    dc_ = nullptr;
    GdiSetBatchLimit(oldBatch_);
    Flush();
  }

private:
  HWND desktop_ = nullptr;
  HDC dc_ = nullptr;
  HPEN pen_ = nullptr, oldPen_ = nullptr;
  int oldRop_ = 0;
  DWORD oldBatch_ = 1;
};

} // namespace

// ---------------------------------------------------------------------------
// TAnimationEffect

TAnimationEffect::TAnimationEffect(TComponent* AOwner) : TAEFormHookComponent(AOwner) {
  if (TWinControl* f = Form()) wasVisible_ = f->HandleAllocated() && IsWindowVisible(f->Handle());
}

TAnimationEffect::~TAnimationEffect() = default;

void TAnimationEffect::HookWndProc(TMessage& m, bool& Handled) {
  (void)Handled;
  if (ComponentState().Contains(TComponentStateE::csDesigning) || !Form()) return;
  if (m.Msg == WM_SHOWWINDOW && m.WParam != 0 && animateOnShow_) Animate(true);
  HWND h = HookedWnd();
  bool visible = h && IsWindowVisible(h);
  if (wasVisible_ && !visible) {
    wasVisible_ = false;
    if (animateOnHide_) {
      if (Form()->Owner() == Application) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Animate(false);
    }
  } else if (!wasVisible_ && visible) {
    wasVisible_ = true;
  }
}

void TAnimationEffect::Prepare(TAnimationEffectType Effect, const TRect& b) {
  static std::minstd_rand random{std::random_device{}()};
  if (Effect == TAnimationEffectType::etRandom)
    Effect = static_cast<TAnimationEffectType>(std::uniform_int_distribution<int>(1, 5)(random));
  current_ = Effect;
  switch (Effect) {
  case TAnimationEffectType::etSpin:
  case TAnimationEffectType::etFireworks: param_ = 2 * kPi; break;
  case TAnimationEffectType::etVortex:
  case TAnimationEffectType::etSpike: param_ = kPi; break;
  default: param_ = 6.0f; break;
  }
  hw_ = b.Width() / 2.0f;
  hh_ = b.Height() / 2.0f;
  cx_ = b.Left + hw_;
  cy_ = b.Top + hh_;
  const TAEPoint c{cx_, cy_};
  blasts_.clear();
  spikes_.clear();
  switch (Effect) {
  case TAnimationEffectType::etVortex: vortexTurn_ = AERotation(c, 1.2566371f); break;
  case TAnimationEffectType::etFireworks: {
    TAEPoint first{cx_, cy_ + (hw_ - hh_) * 5 / 3};
    for (int k = 0; k < fireworkBlasts_; ++k)
      blasts_.push_back(AEApply(first, AERotation(c, 2.0f * k * kPi / fireworkBlasts_)));
    break;
  }
  case TAnimationEffectType::etSpike: {
    // Round the four sides, a quarter of a side a spike.
    TAEPoint corners[5] = {{cx_ - hw_, cy_ - hh_},
                           {cx_ + hw_, cy_ - hh_},
                           {cx_ + hw_, cy_ + hh_},
                           {cx_ - hw_, cy_ + hh_},
                           {cx_ - hw_, cy_ - hh_}};
    TAEPoint target{cx_, cy_ + (hw_ - hh_) * 4 / 5};
    // The targets stand round the centre from the top, a sixteenth of a
    // turn apart.
    const float start = kPi, step = 2 * kPi / 16;
    int k = 0;
    for (int side = 0; side < 4; ++side)
      for (int q = 0; q < 4; ++q, ++k) {
        Spike s;
        s.corners = {c, AEBlend(corners[side + 1], corners[side], q / 4.0f),
                     AEBlend(corners[side + 1], corners[side], (q + 1) / 4.0f)};
        s.centroid = {(s.corners[0].X + s.corners[1].X + s.corners[2].X) / 3,
                      (s.corners[0].Y + s.corners[1].Y + s.corners[2].Y) / 3};
        TAEPoint t = AEApply(target, AERotation(c, start - k * step));
        s.shift = AESub(t, s.centroid);
        spikes_.push_back(s);
      }
    break;
  }
  default: break;
  }
}

std::vector<std::vector<TPoint>> TAnimationEffect::StepOutlines(int s) {
  std::vector<std::vector<TPoint>> out;
  const int S = steps_;
  if (S == 0) return out;
  const float t = static_cast<float>(s) / S;
  const TAEPoint c{cx_, cy_};
  auto add = [&](std::vector<TPoint> pts) {
    if (pts.size() >= 2 && !(pts.back() == pts.front())) out.push_back(std::move(pts));
  };
  switch (current_) {
  case TAnimationEffectType::etSpin: {
    TAEMatrix m = AEMultiply(AEScaling({0, 0}, t, t), AERotation({0, 0}, (S - s) * param_ / S));
    TAEPoint v1 = AEApply({hw_, hh_}, m), v2 = AEApply({hw_, -hh_}, m);
    add({ToPoint(AEAdd(c, v1)), ToPoint(AEAdd(c, v2)), ToPoint(AESub(c, v1)), ToPoint(AESub(c, v2))});
    break;
  }
  case TAnimationEffectType::etVortex: {
    TAEPoint p = AEApply({cx_ + s * hw_ / S, cy_ + s * hh_ / S}, AERotation(c, s * param_ / S));
    float k = 4.0f * (S - s) / (3.0f * S);
    for (int i = 0; i < 5; ++i) {
      add(RectOutline(p, {hw_ * k, hh_ * k}));
      p = AEApply(p, vortexTurn_);
    }
    break;
  }
  case TAnimationEffectType::etScatterGather: {
    // The cells start kScatterSpread times as far from the centre as in
    // the form and close in linearly; each keeps its size.
    int n = std::max(1, static_cast<int>(std::lround(param_)));
    float spread = kScatterSpread + (1 - kScatterSpread) * t;
    TAEMatrix grid = AEScaling(c, spread, spread);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        TAEPoint cell{cx_ + (2 * i - n + 1) * hw_ / n, cy_ + (2 * j - n + 1) * hh_ / n};
        add(RectOutline(AEApply(cell, grid), {hw_ / n, hh_ / n}));
      }
    break;
  }
  case TAnimationEffectType::etSpike: {
    // First half: each spike grows at its target point, turning; second
    // half: it flies in a straight line to its place in the form.
    for (const Spike& sp : spikes_) {
      TAEMatrix m;
      if (2 * s < S) {
        float u = 2.0f * s / S;
        m = AEMultiply(AEMultiply(AEScaling(sp.centroid, u, u), AERotation(sp.centroid, param_ * (1 - u))),
                       AETranslation(sp.shift.X, sp.shift.Y));
      } else {
        float v = 2.0f * s / S - 1;
        m = AETranslation(sp.shift.X * (1 - v), sp.shift.Y * (1 - v));
      }
      add({ToPoint(AEApply(sp.corners[0], m)), ToPoint(AEApply(sp.corners[1], m)), ToPoint(AEApply(sp.corners[2], m))});
    }
    break;
  }
  case TAnimationEffectType::etFireworks: {
    TAEMatrix m = AEMultiply(AEScaling({0, 0}, t, t), AERotation({0, 0}, (1 - t) * param_));
    TAEPoint v1 = AEApply({hw_, hh_}, m), v2 = AEApply({hw_, -hh_}, m);
    for (TAEPoint b : blasts_) {
      TAEPoint at = AEBlend(c, b, t);
      add({ToPoint(AEAdd(at, v1)), ToPoint(AEAdd(at, v2)), ToPoint(AESub(at, v1)), ToPoint(AESub(at, v2))});
    }
    break;
  }
  default: break;
  }
  return out;
}

void TAnimationEffect::Wait() {
  // Step n is due n x Delay after the start. A step drawn in time is
  // shown and its time waited for; one drawn after its time (the screen
  // was slow to show the last) is not shown apart but with the next step
  // shown, so the run takes its time however slow the screen is.
  ++waits_;
  if (delay_ == 0) {
    sink_->Flush();
    return;
  }
  const auto due = runStart_ + waits_ * AEDelayTime(delay_);
  if (std::chrono::steady_clock::now() > due) return;
  sink_->Flush();
  std::this_thread::sleep_until(due);
}

void TAnimationEffect::DrawStep(int Step, std::vector<int>& Shown) {
  TAEOutlineSink* sink = sink_;
  // An outline that stands twice in one step (the blasts meeting in the
  // form at the end) is drawn once: the inverting pen would take a second
  // drawing off again.
  std::vector<std::vector<TPoint>> drawn;
  for (auto& outline : StepOutlines(Step)) {
    if (std::find(drawn.begin(), drawn.end(), outline) != drawn.end()) continue;
    sink->Outline(outline);
    drawn.push_back(std::move(outline));
  }
  ++Shown[static_cast<size_t>(Step)];
}

void TAnimationEffect::Animate(bool Showing) {
  if (Showing) {
    if (OnShowEffect) OnShowEffect(this);
  } else if (OnCloseEffect) {
    OnCloseEffect(this);
  }
  TWinControl* w = Form();
  if (!w) return;
  TCustomForm* form = GetForm();
  if (form && form->Position() == TPosition::poScreenCenter) {
    TRect area = Rect(0, 0, Screen->Width(), Screen->Height());
    if (form->FormStyle() == TFormStyle::fsMDIChild && Application->MainForm())
      area = Application->MainForm()->ClientRect();
    int left = std::max(0, area.Left + (area.Width() - w->Width()) / 2);
    int top = std::max(0, area.Top + (area.Height() - w->Height()) / 2);
    w->SetBounds(left, top, w->Width(), w->Height());
  }
  TRect bounds = w->BoundsRect();
  if (w->Parent()) {
    TPoint origin = w->Parent()->ClientToScreen({bounds.Left, bounds.Top});
    bounds = Bounds(origin.X, origin.Y, bounds.Width(), bounds.Height());
  }
  Prepare(effectType_, bounds);
  const int S = steps_, F = frames_;
  if (S == 0) return; // no positions to pass through
  DesktopSink desktop;
  TAEOutlineSink* chosen = sink_ ? sink_ : &desktop;
  TAEOutlineSink* keep = sink_;
  sink_ = chosen;
  ScopeGuard restore([&] { sink_ = keep; });
  chosen->Begin();
  ScopeGuard end([&] { chosen->End(); });
  runStart_ = std::chrono::steady_clock::now();
  waits_ = 0;
  // How often each position was drawn: odd while it shows.
  std::vector<int> shown(static_cast<size_t>(S) + 1, 0);
  if (Showing) {
    // The last round draws the final position, the form's whole
    // rectangle, which shows for its step and is taken off below.
    for (int i = 0; i <= S + F; ++i) {
      if (i < S) {
        DrawStep(i, shown);
        Wait();
      }
      if (i >= F) {
        DrawStep(i - F, shown);
        Wait();
      }
    }
  } else {
    for (int i = S + F - 1; i >= 0; --i) {
      if (i >= F) {
        DrawStep(i - F, shown);
        Wait();
      }
      if (i < S) {
        DrawStep(i, shown);
        Wait();
      }
    }
  }
  // Whatever still shows is taken off.
  for (int s = 0; s <= S; ++s)
    if (shown[static_cast<size_t>(s)] % 2) DrawStep(s, shown);
}
