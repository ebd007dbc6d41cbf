#pragma once
// The class library's standard edit actions. Each is an action like any
// other; the focused control that knows them (an edit, the editor control)
// carries them out in its ExecuteAction and keeps them enabled in its
// UpdateAction.

#include "platform/gui/ActnList.h"

class TEditAction : public TAction {
public:
  using TAction::TAction;
};

class TEditCut : public TEditAction {
public:
  using TEditAction::TEditAction;
};

class TEditCopy : public TEditAction {
public:
  using TEditAction::TEditAction;
};

class TEditPaste : public TEditAction {
public:
  using TEditAction::TEditAction;
};

class TEditDelete : public TEditAction {
public:
  using TEditAction::TEditAction;
};

class TEditUndo : public TEditAction {
public:
  using TEditAction::TEditAction;
};

class TEditSelectAll : public TEditAction {
public:
  using TEditAction::TEditAction;
};
