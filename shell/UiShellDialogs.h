#pragma once
// The folder-selection dialog: a component that shows the folder form
// modally, keeps the chosen folder and remembers the form's size and state
// between runs.

#include <memory>

#include "platform/core/Classes.h"
#include "platform/gui/Forms.h"
#include "shell/UiShellCtrls.h"
#include "shell/UiShellFolderForm.h"

class TStream;

// What every shell dialog keeps: the form's size and state and its events.
class TUiShellDialog : public TComponent {
public:
  explicit TUiShellDialog(TComponent* AOwner) : TComponent(AOwner) {}

  // -1: the form's own size; only values above 0 are given to the form.
  int FormWidth() const { return formWidth_; }
  void SetFormWidth(int Value) { formWidth_ = Value; }
  int FormHeight() const { return formHeight_; }
  void SetFormHeight(int Value) { formHeight_ = Value; }
  TWindowState FormWindowState() const { return formWindowState_; }
  void SetFormWindowState(TWindowState Value) { formWindowState_ = Value; }
  // Empty: "Browse for Folder".
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& Value) { title_ = Value; }
  bool Executing() const { return executing_; }

  // The form's size and state as stored: the width and height as 32-bit
  // numbers (low byte first), then the state as one byte. Reading data
  // that is short or names no state raises EReadError and changes nothing.
  void WriteFormState(TStream& Stream) const;
  void ReadFormState(TStream& Stream);

  // After the form is made and given its settings, before it shows.
  TNotifyEvent OnInitialized;
  // Sender: the form.
  TNotifyEvent OnFormShow;
  TNotifyEvent OnFormClose;

protected:
  bool executing_ = false;

private:
  int formWidth_ = -1;
  int formHeight_ = -1;
  TWindowState formWindowState_ = wsNormal;
  AnsiString title_;
};

class TUiCustomSelectFolderDialog : public TUiShellDialog {
public:
  explicit TUiCustomSelectFolderDialog(TComponent* AOwner);
  ~TUiCustomSelectFolderDialog() override;

  // Shows the form; true when it was closed with OK. Raises when the
  // dialog already runs.
  virtual bool Execute();
  // The chosen folder's path; empty for a place without one.
  AnsiString GetSelectedPathName();

  TUiShellLocator* BaseFolder() const { return baseFolder_.get(); }
  // Takes a copy of the place.
  void SetBaseFolder(TUiShellLocator* Value) { baseFolder_->Assign(Value); }
  TUiShellLocator* SelectedFolder() const { return selectedFolder_.get(); }
  TUiSelectFolderDialogOptions Options() const { return options_; }
  void SetOptions(TUiSelectFolderDialogOptions Value) { options_ = Value; }
  // The form while it runs, else null.
  TUiSelectFolderForm* Form() const { return form_; }

  TUiShAddItemEvent OnAddItem;
  TUiFolderBrowseSelChangeEvent OnSelChange;

protected:
  // Makes, shows and frees the form; raises when a form is already up.
  TModalResult RunForm();
  virtual void InitForm(TUiSelectFolderForm* Form);
  virtual void ReadBack(TUiSelectFolderForm* Form);

private:
  std::unique_ptr<TUiShellLocator> baseFolder_;
  std::unique_ptr<TUiShellLocator> selectedFolder_;
  TUiSelectFolderDialogOptions options_ = TUiSelectFolderDialogOptions::FromMask(SelectFolderDialogDefaultOptions);
  TUiSelectFolderForm* form_ = nullptr;
};

class TUiSelectFolderDialog : public TUiCustomSelectFolderDialog {
public:
  using TUiCustomSelectFolderDialog::TUiCustomSelectFolderDialog;
};
