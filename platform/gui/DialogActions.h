#pragma once
// The class library's dialog actions: an action that runs a common dialog
// it owns. BeforeExecute runs first (to fill the dialog), then the dialog;
// OnAccept follows a confirmed dialog, OnCancel a cancelled one. An
// OnExecute handler (of the action or its list) takes the action's place,
// as with every action; without one the action stays enabled.

#include "platform/gui/ActnList.h"
#include "platform/gui/Dialogs.h"

class TCommonDialogAction : public TCustomAction {
public:
  explicit TCommonDialogAction(TComponent* AOwner);

  bool Execute() override;

  TNotifyEvent BeforeExecute;
  TNotifyEvent OnAccept;
  TNotifyEvent OnCancel;

protected:
  virtual TCommonDialog* CommonDialog() const = 0;
};

class TFileOpen : public TCommonDialogAction {
public:
  explicit TFileOpen(TComponent* AOwner) : TCommonDialogAction(AOwner), dialog_(new TOpenDialog(this)) {}
  TOpenDialog* Dialog() const { return dialog_; }

protected:
  TCommonDialog* CommonDialog() const override { return dialog_; }

private:
  TOpenDialog* dialog_;
};

class TFileSaveAs : public TCommonDialogAction {
public:
  explicit TFileSaveAs(TComponent* AOwner) : TCommonDialogAction(AOwner), dialog_(new TSaveDialog(this)) {}
  TSaveDialog* Dialog() const { return dialog_; }

protected:
  TCommonDialog* CommonDialog() const override { return dialog_; }

private:
  TSaveDialog* dialog_;
};

class TFontEdit : public TCommonDialogAction {
public:
  explicit TFontEdit(TComponent* AOwner) : TCommonDialogAction(AOwner), dialog_(new TFontDialog(this)) {}
  TFontDialog* Dialog() const { return dialog_; }

protected:
  TCommonDialog* CommonDialog() const override { return dialog_; }

private:
  TFontDialog* dialog_;
};
