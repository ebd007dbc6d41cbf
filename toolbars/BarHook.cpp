// The thread's client list: entries of a procedure, the codes of its first
// registration and its users (owners, newest first), each holding
// references to the hook kinds it needs. A hook runs the clients of a
// snapshot of the list, so that a client may remove itself or any other
// (a window destroyed on activation does) without the walk losing its
// place; entries removed meanwhile are skipped.

#include "toolbars/BarHook.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kKinds = 3;
using TBarHookKinds = Set<TBarHookKind>;

struct UserNode {
  TObject* Owner;
  TBarHookKinds Kinds;
};

struct Entry {
  TBarHookProc Proc;
  TBarHookProcCodes Codes;
  std::vector<UserNode> Users;  // newest first
  bool Removed = false;
};

using ClientList = std::vector<std::shared_ptr<Entry>>;

struct ThreadState {
  HHOOK Hooks[kKinds] = {};
  int RefCount[kKinds] = {};
  std::unique_ptr<ClientList> List;  // only while it has entries

  ThreadState() {
    // The layer keeps its hook chains per thread too; reaching them first
    // makes them outlive this state, whose end removes the hooks.
    UnhookWindowsHookEx(nullptr);
  }
  ~ThreadState() {
    for (HHOOK& h : Hooks)
      if (h) UnhookWindowsHookEx(std::exchange(h, nullptr));
  }
};

ThreadState& State() {
  thread_local ThreadState s;
  return s;
}

TBarHookKind KindOf(TBarHookProcCode Code) {
  switch (Code) {
    case hpPreDestroy: return hkCBT;
    case hpGetMessage: return hkGetMessage;
    default: return hkCallWndProc;
  }
}

TBarHookKinds KindsOf(TBarHookProcCodes Codes) {
  TBarHookKinds kinds;
  for (auto c : {hpSendActivate, hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy, hpGetMessage})
    if (Codes.Contains(c)) kinds += KindOf(c);
  return kinds;
}

void CallClients(TBarHookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam) {
  ThreadState& s = State();
  if (!s.List) return;
  const ClientList snapshot = *s.List;
  for (const auto& e : snapshot)
    if (!e->Removed && e->Codes.Contains(Code)) e->Proc(Code, Wnd, WParam, LParam);
}

LRESULT CallWndProcHook(HHOOK Self, int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && State().List) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(LParam);
    switch (cwp->message) {
      case WM_ACTIVATE: CallClients(hpSendActivate, cwp->hwnd, cwp->wParam, cwp->lParam); break;
      case WM_ACTIVATEAPP: CallClients(hpSendActivateApp, cwp->hwnd, cwp->wParam, cwp->lParam); break;
      case WM_WINDOWPOSCHANGED:
        CallClients(hpSendWindowPosChanged, cwp->hwnd, cwp->wParam, cwp->lParam);
        break;
      default: break;
    }
  }
  return CallNextHookEx(Self, Code, WParam, LParam);
}

LRESULT CBTHook(HHOOK Self, int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HCBT_DESTROYWND) CallClients(hpPreDestroy, reinterpret_cast<HWND>(WParam), 0, 0);
  return CallNextHookEx(Self, Code, WParam, LParam);
}

LRESULT GetMessageHook(HHOOK Self, int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION) CallClients(hpGetMessage, nullptr, WParam, LParam);
  return CallNextHookEx(Self, Code, WParam, LParam);
}

void Install(ThreadState& s, TBarHookKind Kind) {
  const int k = static_cast<int>(Kind);
  if (s.Hooks[k]) return;
  static constexpr int kIds[kKinds] = {WH_CALLWNDPROC, WH_CBT, WH_GETMESSAGE};
  static constexpr LRESULT (*kProcs[kKinds])(HHOOK, int, WPARAM, LPARAM) = {CallWndProcHook, CBTHook,
                                                                            GetMessageHook};
  // The procedure passes calls on with its own handle, known only once it
  // is installed.
  auto self = std::make_shared<HHOOK>(nullptr);
  HHOOK h = SetWindowsHookEx(
      kIds[k], [self, proc = kProcs[k]](int c, WPARAM w, LPARAM l) { return proc(*self, c, w, l); }, nullptr,
      GetCurrentThreadId());
  *self = h;
  s.Hooks[k] = h;
}

}  // namespace

void AddThreadHookProc(TObject* Owner, TBarHookProc Proc, TBarHookProcCodes Codes) {
  if (!Proc) return;
  ThreadState& s = State();
  if (!s.List) s.List = std::make_unique<ClientList>();
  auto entry = std::find_if(s.List->begin(), s.List->end(), [&](const auto& e) { return e->Proc == Proc; });
  UserNode* node = nullptr;
  if (entry != s.List->end()) {
    auto& users = (*entry)->Users;
    auto u = std::find_if(users.begin(), users.end(), [&](const UserNode& n) { return n.Owner == Owner; });
    node = u != users.end() ? &*u : &*users.insert(users.begin(), UserNode{Owner, {}});
  } else {
    auto e = std::make_shared<Entry>();
    e->Proc = Proc;
    e->Codes = Codes;
    e->Users.push_back(UserNode{Owner, {}});
    s.List->push_back(e);
    node = &e->Users.front();
  }
  const TBarHookKinds wanted = KindsOf(Codes);
  for (auto k : {hkCallWndProc, hkCBT, hkGetMessage}) {
    if (wanted.Contains(k) && !node->Kinds.Contains(k)) {
      node->Kinds += k;
      ++s.RefCount[static_cast<int>(k)];
    }
  }
  const TBarHookKinds held = node->Kinds;
  for (auto k : {hkCallWndProc, hkCBT, hkGetMessage})
    if (held.Contains(k)) Install(s, k);
}

void RemoveThreadHookProc(TObject* Owner, TBarHookProc Proc) {
  ThreadState& s = State();
  if (!s.List) return;
  auto entry = std::find_if(s.List->begin(), s.List->end(), [&](const auto& e) { return e->Proc == Proc; });
  if (entry == s.List->end()) return;
  auto& users = (*entry)->Users;
  auto u = std::find_if(users.begin(), users.end(), [&](const UserNode& n) { return n.Owner == Owner; });
  if (u == users.end()) return;
  const TBarHookKinds kinds = u->Kinds;
  users.erase(u);
  if (users.empty()) {
    (*entry)->Removed = true;  // a walk in progress skips it
    s.List->erase(entry);
  }
  for (auto k : {hkCallWndProc, hkCBT, hkGetMessage}) {
    const int i = static_cast<int>(k);
    if (kinds.Contains(k) && --s.RefCount[i] == 0 && s.Hooks[i])
      UnhookWindowsHookEx(std::exchange(s.Hooks[i], nullptr));
  }
  if (s.List->empty()) s.List.reset();
}

bool ThreadHookInstalled(TBarHookKind Kind) { return State().Hooks[static_cast<int>(Kind)] != nullptr; }
