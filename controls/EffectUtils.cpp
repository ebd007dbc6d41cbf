// The form hook component and the hook list.

#include "controls/EffectUtils.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UINT kQueryEndSession = 0x0011;

std::unique_ptr<TAEHookList>& List() {
  static std::unique_ptr<TAEHookList> list;
  return list;
}

// The procedure of a component: its type tells the chain's own
// procedures from the window's.
struct HookThunk {
  TAEFormHookComponent* owner;
  LRESULT operator()(HWND h, UINT msg, WPARAM w, LPARAM l) const;
};

bool RealWindow(HWND h) { return h != nullptr && h != reinterpret_cast<HWND>(~std::uintptr_t{0}); }

} // namespace

TAEHookList* AEHookList() { return List().get(); }

// ---------------------------------------------------------------------------
// TAEHookList

TAEHookList::TAEHookList() {
  utility_ = AllocateHWnd([this](TMessage& m) { ListWndProc(m); });
}

TAEHookList::~TAEHookList() { DeallocateHWnd(utility_); }

WindowProc TAEHookList::UnderlyingWndProc(HWND Wnd) const {
  for (TAEFormHookComponent* c : items_)
    if (c->active_ && c->wnd_ == Wnd && c->next_) return c->next_;
  return GetWindowProc(Wnd);
}

void TAEHookList::RebuildChain(HWND Wnd) {
  if (!IsWindow(Wnd)) return;
  WindowProc underlying = UnderlyingWndProc(Wnd);
  WindowProc next = underlying;
  for (TAEFormHookComponent* c : items_) {
    if (!c->active_ || c->wnd_ != Wnd || !c->thunk_) continue;
    c->next_ = next;
    next = c->thunk_;
  }
  SetWindowProc(Wnd, next);
}

TAEFormHookComponent* TAEHookList::ChainStart(HWND Wnd) const {
  for (TAEFormHookComponent* c : items_)
    if (c->active_ && c->wnd_ == Wnd && c->thunk_) return c;
  return nullptr;
}

bool TAEHookList::ChainStandsOn(HWND Wnd) const {
  if (!RealWindow(Wnd) || !IsWindow(Wnd)) return false;
  const HookThunk* head = GetWindowProc(Wnd).target<HookThunk>();
  return head && head->owner->active_ && head->owner->wnd_ == Wnd &&
         std::find(items_.begin(), items_.end(), head->owner) != items_.end();
}

void TAEHookList::Hook(TAEFormHookComponent* c) {
  if (!c->form_) return;
  if (!c->thunk_) c->thunk_ = HookThunk{c};
  HWND h = c->form_->Handle();
  WindowProc underlying = UnderlyingWndProc(h);
  c->wnd_ = h;
  c->next_ = underlying;
  c->active_ = true;
  RebuildChain(h);
}

void TAEHookList::Unhook(TAEFormHookComponent* c) {
  c->active_ = false;
  c->thunk_ = nullptr;
  c->next_ = nullptr;
}

void TAEHookList::Add(TAEFormHookComponent* Component) {
  items_.push_back(Component);
  Hook(Component);
}

void TAEHookList::Remove(TAEFormHookComponent* Component) {
  auto it = std::find(items_.begin(), items_.end(), Component);
  if (it == items_.end()) return;
  HWND h = Component->wnd_;
  // The underlying procedure is found while the component still holds its
  // place in the chain.
  WindowProc underlying = RealWindow(h) && IsWindow(h) ? UnderlyingWndProc(h) : WindowProc{};
  items_.erase(it);
  bool wasActive = Component->active_;
  Unhook(Component);
  Component->wnd_ = nullptr;
  if (wasActive && underlying && IsWindow(h)) {
    // The remaining components of the window start from the same procedure.
    bool first = true;
    for (TAEFormHookComponent* c : items_)
      if (c->active_ && c->wnd_ == h && first) {
        c->next_ = underlying;
        first = false;
      }
    if (first)
      SetWindowProc(h, underlying);
    else
      RebuildChain(h);
  }
}

void TAEHookList::ListWndProc(TMessage& m) {
  if (m.Msg == kQueryEndSession) {
    m.Result = 1;
    return;
  }
  if (m.Msg == AE_REHOOK) {
    HWND old = reinterpret_cast<HWND>(m.LParam);
    // A window of that value whose chain already stands (a notice that
    // came late, or twice, after the window was made again at the old
    // handle's value): hooking it again would make a component its own
    // "next" procedure.
    if (ChainStandsOn(old)) return;
    std::vector<TAEFormHookComponent*> again;
    for (TAEFormHookComponent* c : items_)
      if (c->wnd_ == old) {
        Unhook(c);
        c->wnd_ = nullptr;
        again.push_back(c);
      }
    for (TAEFormHookComponent* c : again) {
      // A form on its way out gets no window again.
      if (!c->form_ || c->form_->ComponentState().Contains(TComponentStateE::csDestroying)) continue;
      Hook(c);
      c->DoAfterRehook();
    }
    return;
  }
  m.Result = DefWindowProc(utility_, m.Msg, m.WParam, m.LParam);
}

// ---------------------------------------------------------------------------
// TAEFormHookComponent

namespace {

LRESULT HookThunk::operator()(HWND h, UINT msg, WPARAM w, LPARAM l) const { return owner->ThunkProc(h, msg, w, l); }

} // namespace

TAEFormHookComponent::TAEFormHookComponent(TComponent* AOwner) : TComponent(AOwner) {
  // A component placed on a form in code is attached at once; one read
  // from a form file once the form has loaded.
  if (AOwner && !AOwner->ComponentState().Contains(TComponentStateE::csLoading) &&
      !AOwner->ComponentState().Contains(TComponentStateE::csDesigning))
    SetFormFromOwner();
}

TAEFormHookComponent::~TAEFormHookComponent() {
  Destroying();
  SetForm(nullptr);
}

void TAEFormHookComponent::Loaded() {
  TComponent::Loaded();
  if (!form_ && !ComponentState().Contains(TComponentStateE::csDesigning)) SetFormFromOwner();
}

TCustomForm* TAEFormHookComponent::GetForm() const { return dynamic_cast<TCustomForm*>(form_); }

void TAEFormHookComponent::SetForm(TWinControl* Value) {
  if (auto& list = List()) {
    list->Remove(this);
    if (list->Count() == 0) list.reset();
  }
  if (form_ && form_ != Owner()) form_->RemoveFreeNotification(this);
  form_ = Value;
  if (!form_) return;
  if (form_ != Owner()) form_->FreeNotification(this);
  if (!List()) List() = std::make_unique<TAEHookList>();
  List()->Add(this);
}

void TAEFormHookComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == form_) {
    form_ = nullptr;
    SetForm(nullptr);
  }
}

void TAEFormHookComponent::HookWndProc(TMessage&, bool&) {}

LRESULT TAEFormHookComponent::ThunkProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  WindowProc next = next_; // the handler may unhook this component
  // One notice per window: from the component whose "next" procedure is
  // the window's own, the one that starts the chain.
  if (msg == WM_DESTROY && !ComponentState().Contains(TComponentStateE::csDestroying) && active_ && wnd_ == h) {
    if (TAEHookList* list = List().get(); list && list->ChainStart(h) == this)
      PostMessage(list->UtilityWindow(), AE_REHOOK, 0, reinterpret_cast<LPARAM>(h));
  }
  TMessage m;
  m.Msg = msg;
  m.WParam = w;
  m.LParam = l;
  m.Result = 0;
  bool handled = false;
  HookWndProc(m, handled);
  if (handled) return m.Result;
  return next ? CallWindowProc(next, h, msg, w, l) : DefWindowProc(h, msg, w, l);
}
