#pragma once
// The class library's standard edit actions. Each acts on the focused
// control: the layer's edit and memo take them as their window messages
// (WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO, EM_SETSEL 0, -1) and are
// their targets while focused; a control of its own (the editor control)
// carries them out in its ExecuteAction and keeps them enabled in its
// UpdateAction. With no such control focused an edit action is disabled.

#include "platform/gui/ActnList.h"

class TCustomEdit;

class TEditAction : public TAction {
public:
  using TAction::TAction;
  // A focused edit.
  bool HandlesTarget(TObject* Target) override;

protected:
  // The edit the target is (HandlesTarget made sure of it).
  static TCustomEdit* Edit(TObject* Target);
};

class TEditCut : public TEditAction {
public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditCopy : public TEditAction {
public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditPaste : public TEditAction {
public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditDelete : public TEditAction {
public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditUndo : public TEditAction {
public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class TEditSelectAll : public TEditAction {
public:
  using TEditAction::TEditAction;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};
