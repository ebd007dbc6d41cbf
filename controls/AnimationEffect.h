#pragma once
// Outlines of a form drawn on the desktop as it is shown or hidden: the
// form's rectangle spinning in, five rectangles in a vortex, a grid of
// small rectangles gathering, sixteen spikes flying together, or blasts of
// outlines converging from round the form. Each outline is drawn with an
// inverting pen and drawn again to erase it, so a trail of Frames outlines
// runs through Steps positions and nothing is left behind.

#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "controls/EffectUtils.h"

enum class TAnimationEffectType { etRandom, etSpin, etVortex, etScatterGather, etSpike, etFireworks };

// 2-D geometry on 32-bit floats; matrices apply to row vectors:
// x' = x*m0 + y*m3 + m6, y' = x*m1 + y*m4 + m7.
struct TAEPoint {
  float X = 0, Y = 0;
};
struct TAEMatrix {
  std::array<float, 9> M{1, 0, 0, 0, 1, 0, 0, 0, 1};
};
TAEPoint AEAdd(TAEPoint a, TAEPoint b);
TAEPoint AESub(TAEPoint a, TAEPoint b);
// a*t + b*(1 - t)
TAEPoint AEBlend(TAEPoint a, TAEPoint b, float t);
TAEPoint AEApply(TAEPoint p, const TAEMatrix& m);
// a then b.
TAEMatrix AEMultiply(const TAEMatrix& a, const TAEMatrix& b);
TAEMatrix AEBlendMatrix(const TAEMatrix& a, const TAEMatrix& b, float t);
TAEMatrix AETranslation(float dx, float dy);
TAEMatrix AEScaling(TAEPoint about, float sx, float sy);
TAEMatrix AERotation(TAEPoint about, float angle);

// Where outlines go: the desktop by default; a test records them.
class TAEOutlineSink {
public:
  virtual ~TAEOutlineSink() = default;
  virtual void Begin() {}
  // A closed outline through the points.
  virtual void Outline(const std::vector<TPoint>& Points) = 0;
  // Between steps: the screen may show what was drawn.
  virtual void Flush() {}
  virtual void End() {}
};

class TAnimationEffect : public TAEFormHookComponent {
public:
  explicit TAnimationEffect(TComponent* AOwner);
  ~TAnimationEffect() override;

  bool AnimateOnShow() const { return animateOnShow_; }
  void SetAnimateOnShow(bool v) { animateOnShow_ = v; }
  bool AnimateOnHide() const { return animateOnHide_; }
  void SetAnimateOnHide(bool v) { animateOnHide_ = v; }
  // The time between steps in units of 20 microseconds. Steps keep to
  // the clock: one drawn after its time is shown with the next.
  Word Delay() const { return delay_; }
  void SetDelay(Word v) { delay_ = v; }
  Byte Frames() const { return frames_; }
  void SetFrames(Byte v) { frames_ = v; }
  Byte Steps() const { return steps_; }
  void SetSteps(Byte v) { steps_ = v; }
  Byte FireworkBlasts() const { return fireworkBlasts_; }
  void SetFireworkBlasts(Byte v) { fireworkBlasts_ = v; }
  TAnimationEffectType EffectType() const { return effectType_; }
  void SetEffectType(TAnimationEffectType v) { effectType_ = v; }
  TNotifyEvent OnShowEffect;
  TNotifyEvent OnCloseEffect;

  // Null: the desktop.
  void SetOutlineSink(TAEOutlineSink* Sink) { sink_ = Sink; }
  // Runs the effect for the form's current bounds.
  virtual void Animate(bool Showing);
  void HookWndProc(TMessage& Message, bool& Handled) override;

  // The outlines of one step of an effect (after its preparation).
  std::vector<std::vector<TPoint>> StepOutlines(int Step);
  // Chooses the effect and prepares it for a rectangle.
  void Prepare(TAnimationEffectType Effect, const TRect& Bounds);
  TAnimationEffectType CurrentEffect() const { return current_; }

private:
  void Wait();
  void DrawStep(int Step, std::vector<int>& Shown);

  bool animateOnShow_ = false;
  bool animateOnHide_ = false;
  Word delay_ = 100;
  Byte frames_ = 6;
  Byte steps_ = 50;
  Byte fireworkBlasts_ = 10;
  TAnimationEffectType effectType_ = TAnimationEffectType::etRandom;
  TAEOutlineSink* sink_ = nullptr;
  bool wasVisible_ = false;
  // The run's start and the steps waited for since.
  std::chrono::steady_clock::time_point runStart_;
  long waits_ = 0;

  TAnimationEffectType current_ = TAnimationEffectType::etSpin;
  float param_ = 0;
  float cx_ = 0, cy_ = 0, hw_ = 0, hh_ = 0;
  std::vector<TAEPoint> blasts_;
  TAEMatrix vortexTurn_;
  struct Spike {
    std::array<TAEPoint, 3> corners;
    TAEPoint centroid;
    TAEPoint shift; // from the centroid to the target point
  };
  std::vector<Spike> spikes_;
};

// n x 20 microseconds.
std::chrono::microseconds AEDelayTime(unsigned Count);
// Waits n x 20 microseconds on a steady clock.
void AEDelay(unsigned Count);
