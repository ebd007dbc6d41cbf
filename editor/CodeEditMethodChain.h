#pragma once
// Method chains: one object notifies many subscribers. Handlers are called
// in the order they were added; a handler added during a run is called in
// the same run, and a handler removed during a run neither makes another
// handler be skipped nor be called twice.

#include <exception>
#include <functional>
#include <vector>

#include "platform/core/Method.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

VELLUMAR_EXCEPTION(ECodeMethodChain, Exception);

// Decides what happens after a handler raised: leave DoContinue True to go on
// with the next handler, set it False to stop the run.
using TCodeExceptionEvent =
    std::function<void(TObject* Sender, std::exception& E, bool& DoContinue)>;

template <typename Sig>
class TCodeMethodChain : public TObject {
public:
  using Method = TMethod<Sig>;

  TCodeMethodChain() = default;
  TCodeMethodChain(const TCodeMethodChain&) = delete;
  TCodeMethodChain& operator=(const TCodeMethodChain&) = delete;

  // Appends a handler; an empty one raises ECodeMethodChain.
  void Add(const Method& AEvent) {
    if (!AEvent)
      throw ECodeMethodChain(
          Format("%s.Entry : the parameter `AEvent' must be specified.", {ClassName()}));
    entries_.push_back(AEvent);
  }

  // Removes every entry equal to the handler (same member, same object).
  void Remove(const Method& AEvent) {
    if (!AEvent)
      throw ECodeMethodChain(
          Format("%s.Remove: the parameter `AEvent' must be specified.", {ClassName()}));
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (!(entries_[i] == AEvent)) continue;
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      // Runs in progress keep pointing at the handler they would call next.
      for (std::size_t* next : running_)
        if (i < *next) --*next;
    }
  }

  int Count() const { return static_cast<int>(entries_.size()); }
  const Method& Items(int Index) const { return entries_.at(static_cast<std::size_t>(Index)); }

  // Calls every handler in the order of addition. When a handler raises,
  // DoHandleException decides whether the run goes on; without an
  // OnException handler the exception passes on to the caller.
  void Fire() {
    std::size_t next = 0;
    running_.push_back(&next);
    struct Pop {
      std::vector<std::size_t*>& r;
      ~Pop() { r.pop_back(); }
    } pop{running_};
    while (next < entries_.size()) {
      Method m = entries_[next++];
      try {
        ExecuteAux(m);
      } catch (std::exception& E) {
        if (!DoHandleException(E)) return;
      }
    }
  }

  TCodeExceptionEvent OnException;

protected:
  // Calls one handler.
  virtual void ExecuteAux(const Method& AEvent) = 0;

  // Answers whether the run goes on after E; rethrows E when no
  // OnException handler is assigned (call it from inside the handler only).
  virtual bool DoHandleException(std::exception& E) {
    if (!OnException) throw;
    bool doContinue = true;
    OnException(this, E, doContinue);
    return doContinue;
  }

private:
  std::vector<Method> entries_;
  std::vector<std::size_t*> running_;  // the next index of every run in progress
};

// A chain of notify handlers, each called with the chain's Sender.
class TCodeNotifyEventChain : public TCodeMethodChain<void(TObject* Sender)> {
public:
  explicit TCodeNotifyEventChain(TObject* ASender = nullptr) : sender_(ASender) {}

  TObject* Sender() const { return sender_; }
  void SetSender(TObject* Value) { sender_ = Value; }

protected:
  void ExecuteAux(const Method& AEvent) override { AEvent(sender_); }

private:
  TObject* sender_ = nullptr;
};
