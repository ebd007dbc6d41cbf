#pragma once
// The class library's actions: a command with its caption, shortcut, check
// and enabled states in one place, shared by every menu item, toolbar item
// and control linked to it. Links copy the action's values into their
// clients when the action changes; action lists route execution and
// updates; at idle every action of every list is updated.

#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Method.h"
#include "platform/core/ShortCuts.h"

class TBasicAction;
class TCustomAction;
class TCustomActionList;
struct TMessage;

// The tie between an action and one client. The client owns the link.
class TBasicActionLink : public TObject {
public:
  explicit TBasicActionLink(TObject* AClient) : client_(AClient) {}
  ~TBasicActionLink() override;
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TObject* Client() const { return client_; }
  TBasicAction* Action() const { return action_; }
  virtual void SetAction(TBasicAction* Value);
  // Runs the action on behalf of AComponent (its ActionComponent meanwhile).
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();
  virtual bool IsOnExecuteLinked() { return true; }
  virtual void SetOnExecute(TNotifyMethod Value) { (void)Value; }

  // Called after the action changed; the client re-applies the action.
  TNotifyEvent OnChange;

protected:
  friend class TBasicAction;
  virtual void Change();

  TObject* client_;
  TBasicAction* action_ = nullptr;
};

class TBasicAction : public TComponent {
public:
  explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
  ~TBasicAction() override;

  // Runs OnExecute; false when there is none.
  virtual bool Execute();
  // Runs OnUpdate; false when there is none.
  virtual bool Update();
  // An action that acts on a target (the focused control, which is asked
  // when neither the action's list nor the action itself took it): whether
  // it can act on Target now, acting on it, and updating the action's state
  // from it.
  virtual bool HandlesTarget(TObject* Target) {
    (void)Target;
    return false;
  }
  virtual void ExecuteTarget(TObject* Target) { (void)Target; }
  virtual void UpdateTarget(TObject* Target) { (void)Target; }
  // The component that started the running Execute.
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* Value) { actionComponent_ = Value; }

  TNotifyMethod OnExecute() const { return onExecute_; }
  // Tells every link (whose client may copy it into its own click event).
  void SetOnExecute(TNotifyMethod Value);
  TNotifyEvent OnUpdate;

  void RegisterChanges(TBasicActionLink* Value);
  void UnRegisterChanges(TBasicActionLink* Value);
  int ClientCount() const { return static_cast<int>(clients_.size()); }

protected:
  // Tells every link that the action changed.
  virtual void Change();
  // The links, safe against links leaving while they are told.
  std::vector<TBasicActionLink*> Clients() const { return clients_; }

private:
  std::vector<TBasicActionLink*> clients_;
  TNotifyMethod onExecute_;
  TComponent* actionComponent_ = nullptr;
};

// An action kept in an action list, which executes and updates it first.
class TContainedAction : public TBasicAction {
public:
  using TBasicAction::TBasicAction;
  ~TContainedAction() override;

  TCustomActionList* ActionList() const { return actionList_; }
  void SetActionList(TCustomActionList* Value);
  const AnsiString& Category() const { return category_; }
  void SetCategory(const AnsiString& Value) { category_ = Value; }
  int Index() const;

  // The list first, then the focused control (its ExecuteAction or
  // UpdateAction), then the action's own handler.
  bool Execute() override;
  bool Update() override;

protected:
  // The focused control took the last Update.
  bool UpdatedByTarget() const { return updatedByTarget_; }

private:
  TCustomActionList* actionList_ = nullptr;
  AnsiString category_;
  bool updatedByTarget_ = false;
};

class TCustomAction : public TContainedAction {
public:
  explicit TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool Value);
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool Checked() const { return checked_; }
  // Checking an action of a group (GroupIndex above 0) unchecks the other
  // actions of that group in the same list.
  void SetChecked(bool Value);
  bool DisableIfNoHandler() const { return disableIfNoHandler_; }
  void SetDisableIfNoHandler(bool Value) { disableIfNoHandler_ = Value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);

  // Updates first; a disabled action does nothing. An enabled AutoCheck
  // action toggles Checked (a checked action of a group stays checked).
  bool Execute() override;
  // After the update handlers: with DisableIfNoHandler, an action that
  // nobody executes (no OnExecute of its own or of its list, no focused
  // control acting on it) is disabled.
  bool Update() override;

private:
  bool autoCheck_ = false;
  AnsiString caption_;
  bool checked_ = false;
  bool disableIfNoHandler_ = true;
  bool enabled_ = true;
  int groupIndex_ = 0;
  int helpContext_ = 0;
  AnsiString hint_;
  int imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  bool visible_ = true;
  bool checking_ = false;

  // Compares, tells the links, stores and reports the change.
  template <typename T, typename Setter>
  void Put(T& field, const T& value, Setter setter);
};

class TAction : public TCustomAction {
public:
  using TCustomAction::TCustomAction;
};

// A link whose client shows an action's values. The client's link class
// overrides the setters to copy each value into the client while it is
// linked; a value is linked while the action is a TCustomAction (clients
// narrow that further).
class TActionLink : public TBasicActionLink {
public:
  using TBasicActionLink::TBasicActionLink;

  virtual bool IsAutoCheckLinked();
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsGroupIndexLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();

  virtual void SetAutoCheck(bool Value) { (void)Value; }
  virtual void SetCaption(const AnsiString& Value) { (void)Value; }
  virtual void SetChecked(bool Value) { (void)Value; }
  virtual void SetEnabled(bool Value) { (void)Value; }
  virtual void SetGroupIndex(int Value) { (void)Value; }
  virtual void SetHelpContext(int Value) { (void)Value; }
  virtual void SetHint(const AnsiString& Value) { (void)Value; }
  virtual void SetImageIndex(int Value) { (void)Value; }
  virtual void SetShortCut(TShortCut Value) { (void)Value; }
  virtual void SetVisible(bool Value) { (void)Value; }

protected:
  // The action as a TCustomAction; null for other actions.
  TCustomAction* CustomAction() const;
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TCustomActionList : public TComponent {
public:
  explicit TCustomActionList(TComponent* AOwner);
  // Frees its actions.
  ~TCustomActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TContainedAction* Actions(int Index) const;
  // OnExecute and OnUpdate of the list; true when the handler set Handled.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);
  // A key message (WM_KEYDOWN, WM_SYSKEYDOWN) that is the shortcut of one of
  // the list's actions executes the first such action; true when it ran.
  bool IsShortCut(TMessage& Message);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;

private:
  friend class TContainedAction;
  std::vector<TContainedAction*> actions_;
};

class TActionList : public TCustomActionList {
public:
  using TCustomActionList::TCustomActionList;
};

// Updates every action of every action list of this thread; the
// application's idle handling calls it.
void UpdateActionsAtIdle();
