#pragma once
// The timer component.

#include "platform/core/Classes.h"
#include "platform/gui/Windows.h"

// Fires OnTimer every Interval milliseconds while Enabled, through WM_TIMER
// messages of the loop.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned v);

  TNotifyEvent OnTimer;

protected:
  virtual void Timer();

private:
  friend struct TimerWindow;
  void Update();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  UINT_PTR id_ = 0;
};
