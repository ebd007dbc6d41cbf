/*
 * Routes commands from linked clients through actions to a handler that takes them, and sends
 * changed values back out to the links. A link's Execute calls its action, which asks its list,
 * then the focused control, then its own handler; updates take the same path, started at idle, by
 * a link or by an Execute. Property setters tell the links first, store the value and then call
 * Change. Link and action point at each other, as do action and list, so both sides must be
 * changed together. A per-thread register of lists tells the idle pass which lists still exist.
 */
#include "platform/gui/ActnList.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Controls.h"

namespace {

// The action lists of this thread, in creation order.
std::vector<TCustomActionList*>& Lists() {
  // Each thread has its own vector, so no lock is needed, but a list must be destroyed on the
  // thread that created it: its destructor searches only the calling thread's vector.
  thread_local std::vector<TCustomActionList*> lists;
  return lists;
}

// The control that has the focus, asked to execute or update an action
// nobody else took.
TWinControl* FocusedControl() {
  HWND focus = GetFocus();
  return focus ? FindControl(focus) : nullptr;
}

template <typename T>
void Erase(std::vector<T*>& v, T* p) {
  // A pointer that is not in the vector changes nothing. The others keep their order, on which
  // Index and the first match in IsShortCut depend.
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// TBasicActionLink

TBasicActionLink::~TBasicActionLink() {
  if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == action_) return;
  // UnRegisterChanges also clears action_, so the new value can only be stored after it.
  if (action_) action_->UnRegisterChanges(this);
  action_ = Value;
  if (action_) action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!action_) return false;
  TBasicAction* action = action_;
  action->SetActionComponent(AComponent);
  // The guard uses the local pointer, so the component is cleared on the action that was started
  // even if its handler gives this link another one. That action must stay alive until Execute
  // returns.
  ScopeGuard reset([action] { action->SetActionComponent(nullptr); });
  return action->Execute();
}

bool TBasicActionLink::Update() { return action_ && action_->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TBasicAction

TBasicAction::~TBasicAction() {
  // Links outlive the action: they forget it (their clients hear of it by
  // the free notification they asked for).
  while (!clients_.empty()) clients_.back()->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!onExecute_) return false;
  onExecute_(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetOnExecute(TNotifyMethod Value) {
  if (Value == onExecute_) return;
  // The links are told while OnExecute() still returns the old handler, so a link can compare its
  // client's handler with it.
  for (TBasicActionLink* l : Clients()) l->SetOnExecute(Value);
  onExecute_ = Value;
  Change();
}

void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  // A link is entered once however often it registers, so one change calls it once.
  if (Value && std::find(clients_.begin(), clients_.end(), Value) == clients_.end()) {
    clients_.push_back(Value);
    Value->action_ = this;
  }
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  auto it = std::find(clients_.begin(), clients_.end(), Value);
  // A link not registered here keeps its action_, which may point to another action.
  if (it == clients_.end()) return;
  clients_.erase(it);
  Value->action_ = nullptr;
}

void TBasicAction::Change() {
  // The loop runs over a copy, and each pointer is looked up in clients_ before it is used,
  // because one link's Change may detach or destroy another.
  for (TBasicActionLink* l : Clients())
    if (std::find(clients_.begin(), clients_.end(), l) != clients_.end()) l->Change();
}

// ---------------------------------------------------------------------------
// TContainedAction

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == actionList_) return;
  // The action leaves the old list before it joins the end of the new one: moved into a list of
  // three, it gets Index 3.
  if (actionList_) Erase(actionList_->actions_, this);
  actionList_ = Value;
  if (actionList_) actionList_->actions_.push_back(this);
}

int TContainedAction::Index() const {
  if (!actionList_) return -1;
  auto& v = actionList_->actions_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

bool TContainedAction::Execute() {
  if (actionList_ && actionList_->ExecuteAction(this)) return true;
  if (TWinControl* c = FocusedControl(); c && c->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  // Cleared first, so the flag is true only if the focused control took this very update;
  // TCustomAction::Update reads it right afterwards.
  updatedByTarget_ = false;
  if (actionList_ && actionList_->UpdateAction(this)) return true;
  if (TWinControl* c = FocusedControl(); c && c->UpdateAction(this)) {
    updatedByTarget_ = true;
    return true;
  }
  return TBasicAction::Update();
}

// ---------------------------------------------------------------------------
// TCustomAction

template <typename T, typename Setter>
void TCustomAction::Put(T& field, const T& value, Setter setter) {
  if (value == field) return;
  // Every link that shows actions gets the value first, then it is stored.
  for (TBasicActionLink* l : Clients())
    if (auto* al = dynamic_cast<TActionLink*>(l)) (al->*setter)(value);
  // Until here the getter returns the old value; Change then runs with the new one in place.
  field = value;
  Change();
}

void TCustomAction::SetAutoCheck(bool Value) { Put(autoCheck_, Value, &TActionLink::SetAutoCheck); }

void TCustomAction::SetCaption(const AnsiString& Value) { Put(caption_, Value, &TActionLink::SetCaption); }

void TCustomAction::SetChecked(bool Value) {
  // A client that reports its new state back while being told would recurse, as checked_ still
  // holds the old value. The flag stays set until the function ends, so calls made from Change are
  // ignored too.
  if (checking_ || Value == checked_) return;
  checking_ = true;
  ScopeGuard done([this] { checking_ = false; });
  for (TBasicActionLink* l : Clients())
    if (auto* al = dynamic_cast<TActionLink*>(l)) al->SetChecked(Value);
  checked_ = Value;
  if (Value && groupIndex_ > 0 && ActionList()) {
    TCustomActionList* list = ActionList();
    // With A checked in a group of A, B and C, checking B calls SetChecked(false) on A and C. C
    // returns at once; A tells its own links and, being unchecked, does not walk the group again.
    for (int i = 0; i < list->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(list->Actions(i));
      if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
    }
  }
  Change();
}

void TCustomAction::SetEnabled(bool Value) { Put(enabled_, Value, &TActionLink::SetEnabled); }

void TCustomAction::SetGroupIndex(int Value) { Put(groupIndex_, Value, &TActionLink::SetGroupIndex); }

void TCustomAction::SetHelpContext(int Value) { Put(helpContext_, Value, &TActionLink::SetHelpContext); }

void TCustomAction::SetHint(const AnsiString& Value) { Put(hint_, Value, &TActionLink::SetHint); }

void TCustomAction::SetImageIndex(int Value) { Put(imageIndex_, Value, &TActionLink::SetImageIndex); }

void TCustomAction::SetShortCut(TShortCut Value) { Put(shortCut_, Value, &TActionLink::SetShortCut); }

void TCustomAction::SetVisible(bool Value) { Put(visible_, Value, &TActionLink::SetVisible); }

bool TCustomAction::Execute() {
  Update();
  if (!enabled_) return false;
  // Checked changes before any handler runs, so handlers see the new state.
  if (autoCheck_ && (!checked_ || groupIndex_ == 0)) SetChecked(!checked_);
  return TContainedAction::Execute();
}

bool TCustomAction::Update() {
  const bool handled = TContainedAction::Update();
  // An OnUpdate handler alone does not prevent this: without something to execute, the action is
  // disabled even if that handler has just enabled it.
  if (disableIfNoHandler_ && !UpdatedByTarget() && !OnExecute() && !(ActionList() && ActionList()->OnExecute))
    SetEnabled(false);
  return handled;
}

// ---------------------------------------------------------------------------
// TActionLink

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(action_); }

bool TActionLink::IsAutoCheckLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsGroupIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }

// ---------------------------------------------------------------------------
// TCustomActionList

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
  Lists().push_back(this);
}

TCustomActionList::~TCustomActionList() {
  // The list leaves the register before its actions die, so the idle pass no longer finds it. The
  // loop ends because each action's destructor takes itself out of actions_.
  Erase(Lists(), static_cast<TCustomActionList*>(this));
  while (!actions_.empty()) delete actions_.back();
}

TContainedAction* TCustomActionList::Actions(int Index) const {
  if (Index < 0 || Index >= ActionCount())
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return actions_[static_cast<size_t>(Index)];
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  bool handled = false;
  // A handler that leaves Handled alone reports false, and the action goes on to the focused
  // control.
  if (OnExecute) OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(Action, handled);
  return handled;
}

bool TCustomActionList::IsShortCut(TMessage& Message) {
  if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return false;
  const TShortCut sc = ShortCut(static_cast<Word>(Message.WParam), KeyDataToShiftState(Message.LParam));
  // Zero is also the ShortCut of an action that has none, so it would match the first such action.
  if (sc == 0) return false;
  // The result is that of Execute: if the first match is disabled, this returns false and later
  // actions with the same shortcut are not tried.
  for (TContainedAction* a : std::vector<TContainedAction*>(actions_)) {
    auto* action = dynamic_cast<TCustomAction*>(a);
    // The first action with the shortcut decides; it may free the list.
    if (action && action->ShortCut() == sc) return action->Execute();
  }
  return false;
}

void UpdateActionsAtIdle() {
  // An update may free actions or lists: each is looked up again before it
  // is updated.
  const std::vector<TCustomActionList*> lists = Lists();
  for (TCustomActionList* list : lists) {
    auto& live = Lists();
    if (std::find(live.begin(), live.end(), list) == live.end()) continue;
    std::vector<TContainedAction*> actions;
    for (int i = 0; i < list->ActionCount(); ++i) actions.push_back(list->Actions(i));
    for (TContainedAction* a : actions) {
      // The previous Update may have freed the list, so it is checked before ActionCount is called
      // on it. The action's pointer is likewise only compared until it is found: if A's handler
      // frees B, B is skipped.
      if (std::find(live.begin(), live.end(), list) == live.end()) break;
      bool present = false;
      for (int i = 0; i < list->ActionCount() && !present; ++i) present = list->Actions(i) == a;
      if (present) a->Update();
    }
  }
}
