#pragma once
// Runs a release step when a scope is left, on every path: the normal end,
// a return, or an exception passing through.
//
//   Lines->BeginUpdate();
//   ScopeGuard endUpdate([&] { Lines->EndUpdate(); });
//
// Dismiss() cancels the step, for work that is undone only when it fails:
//
//   auto* item = new TItem;
//   ScopeGuard freeItem([&] { delete item; });
//   list.Add(item);      // may throw: the item is freed
//   freeItem.Dismiss();  // the list owns it now
//
// On the normal path an exception thrown by the step itself propagates to
// the caller, as if the step had been written after the guarded code. While
// another exception is already passing through, an exception from the step
// is dropped so that the first one goes on.

#include <exception>
#include <type_traits>
#include <utility>

template <typename F>
class [[nodiscard]] ScopeGuard {
public:
  explicit ScopeGuard(F step) noexcept(std::is_nothrow_move_constructible_v<F>)
      : step_(std::move(step)), exceptions_(std::uncaught_exceptions()) {}

  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  ~ScopeGuard() noexcept(false) {
    if (!active_) return;
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        step_();
      } catch (...) {
        // The exception already in flight is the one the caller must see.
      }
    } else {
      step_();
    }
  }

  // The step will not run.
  void Dismiss() noexcept { active_ = false; }

private:
  F step_;
  int exceptions_;
  bool active_ = true;
};

template <typename F>
ScopeGuard(F) -> ScopeGuard<F>;
