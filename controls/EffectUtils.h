#pragma once
// A non-visual component that sees the messages of the form it is attached
// to before the form does. Every attached component stands in one list for
// the whole program; the components of one window form a chain of window
// procedures in list order (the first calls the window's own procedure,
// each later one the one before it). When the form's window is made again
// (a border style change, RecreateWnd) the chain is rebuilt on the new
// window through one message per window, posted to the list's utility
// window by the component that starts the chain.

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

// Posted to the hook list's window with the old window in lParam.
inline constexpr UINT AE_REHOOK = WM_USER + 301;

class TAEFormHookComponent : public TComponent {
public:
  explicit TAEFormHookComponent(TComponent* AOwner);
  ~TAEFormHookComponent() override;

  // The window-owning control hooked (a form, as a rule).
  TWinControl* Form() const { return form_; }
  // Changes the hooked form: out of the hook list, and in again with it.
  virtual void SetForm(TWinControl* Value);
  // The hooked control as a form, null when it is none.
  virtual TCustomForm* GetForm() const;
  void SetFormFromOwner() { SetForm(dynamic_cast<TWinControl*>(Owner())); }
  HWND HookedWnd() const { return wnd_; }
  bool Active() const { return active_; }

  // Where a descendant sees each message first; Handled keeps it from the
  // form.
  virtual void HookWndProc(TMessage& Message, bool& Handled);
  // Told after the chain was rebuilt on a new window.
  virtual void DoAfterRehook() {}

  void Loaded() override;
  // The component's place in the window's chain.
  LRESULT ThunkProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TAEHookList;
  TWinControl* form_ = nullptr;
  HWND wnd_ = nullptr;
  bool active_ = false;
  WindowProc next_;  // the procedure before this component in the chain
  WindowProc thunk_; // this component's own procedure, while it has one
};

// The process-wide list of attached components.
class TAEHookList : public TObject {
public:
  TAEHookList();
  ~TAEHookList() override;
  TAEHookList(const TAEHookList&) = delete;
  TAEHookList& operator=(const TAEHookList&) = delete;

  void Add(TAEFormHookComponent* Component);
  void Remove(TAEFormHookComponent* Component);
  int Count() const { return static_cast<int>(items_.size()); }
  TAEFormHookComponent* Items(int Index) const { return items_.at(static_cast<size_t>(Index)); }
  HWND UtilityWindow() const { return utility_; }
  // The procedure the window had before any of our components.
  WindowProc UnderlyingWndProc(HWND Wnd) const;
  void RebuildChain(HWND Wnd);
  // The component whose "next" procedure is the window's own (the first
  // of the window's components in the list), null when none is hooked.
  TAEFormHookComponent* ChainStart(HWND Wnd) const;
  // Whether the window's procedure now is the chain of our components
  // hooked on it.
  bool ChainStandsOn(HWND Wnd) const;

private:
  void Hook(TAEFormHookComponent* c);
  void Unhook(TAEFormHookComponent* c);
  void ListWndProc(TMessage& Message);
  std::vector<TAEFormHookComponent*> items_;
  HWND utility_ = nullptr;
};

// The list while any component is attached, else null.
TAEHookList* AEHookList();
