// Hook chains: per thread and per kind, newest first. A record that is
// unhooked while a chain runs stays in place (marked dead) until no call of
// that thread is running, so the walk never loses its place.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/gui/detail/Layer.h"

struct HHOOK__ {
  int kind = 0;
  HOOKPROC proc;
  bool alive = true;
};

namespace {

constexpr int kKinds = 3;  // WH_GETMESSAGE, WH_CALLWNDPROC, WH_CBT

int Slot(int kind) {
  switch (kind) {
    case WH_GETMESSAGE: return 0;
    case WH_CALLWNDPROC: return 1;
    case WH_CBT: return 2;
  }
  return -1;
}

struct HookState {
  // Oldest first: a chain is walked from its back.
  std::vector<std::unique_ptr<HHOOK__>> chain[kKinds];
  int live[kKinds] = {};
  std::unordered_set<HHOOK> installed;
  int running = 0;  // calls in progress on this thread
  bool dirty = false;
};

HookState& H() {
  thread_local HookState s;
  return s;
}

// Drops the dead records once nothing walks the chains.
void Compact(HookState& s) {
  if (s.running > 0 || !s.dirty) return;
  for (auto& c : s.chain)
    c.erase(std::remove_if(c.begin(), c.end(), [](const auto& r) { return !r->alive; }), c.end());
  s.dirty = false;
}

// Calls the live hooks of a chain below index `from` (exclusive), newest
// first; the first one decides whether to pass the call on.
LRESULT CallFrom(HookState& s, int slot, size_t from, int code, WPARAM w, LPARAM l) {
  auto& c = s.chain[slot];
  for (size_t i = std::min(from, c.size()); i-- > 0;) {
    HHOOK h = c[i].get();
    if (!h->alive) continue;
    ++s.running;
    struct Leave {
      HookState& s;
      ~Leave() {
        --s.running;
        Compact(s);
      }
    } leave{s};
    // An unhooked record stays whole until no call runs (Compact).
    return h->proc(code, w, l);
  }
  return 0;
}

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void*, DWORD threadId) {
  const int slot = Slot(idHook);
  if (slot < 0 || !proc) return nullptr;
  if (threadId != 0 && threadId != GetCurrentThreadId()) return nullptr;
  auto& s = H();
  auto rec = std::make_unique<HHOOK__>();
  rec->kind = idHook;
  rec->proc = std::move(proc);
  HHOOK h = rec.get();
  s.chain[slot].push_back(std::move(rec));
  ++s.live[slot];
  s.installed.insert(h);
  return h;
}

bool UnhookWindowsHookEx(HHOOK hook) {
  auto& s = H();
  if (!hook || !s.installed.erase(hook)) return false;
  hook->alive = false;
  --s.live[Slot(hook->kind)];
  s.dirty = true;
  Compact(s);
  return true;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM w, LPARAM l) {
  auto& s = H();
  for (int slot = 0; slot < kKinds; ++slot) {
    auto& c = s.chain[slot];
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i].get() == hook) return CallFrom(s, slot, i, code, w, l);
  }
  return 0;
}

namespace layer {

bool HooksInstalled(int idHook) {
  const int slot = Slot(idHook);
  return slot >= 0 && H().live[slot] > 0;
}

LRESULT CallHooks(int idHook, int code, WPARAM w, LPARAM l) {
  const int slot = Slot(idHook);
  if (slot < 0) return 0;
  auto& s = H();
  return CallFrom(s, slot, s.chain[slot].size(), code, w, l);
}

}  // namespace layer
