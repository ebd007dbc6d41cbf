// The folder-selection dialog.

#include "shell/UiShellDialogs.h"

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"

// ---------------------------------------------------------------------------
// TUiShellDialog

namespace {

// Goes through an unsigned value so that the shifts are also well defined for a negative size: the
// default of -1 is stored as four 0xFF bytes, and ReadInt32 turns them back into -1.
void WriteInt32(TStream& Stream, int Value) {
  const auto v = static_cast<std::uint32_t>(Value);
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  Stream.WriteBuffer(b, 4);
}

int ReadInt32(TStream& Stream) {
  Byte b[4] = {};
  Stream.ReadBuffer(b, 4);
  return static_cast<int>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                          std::uint32_t(b[3]) << 24);
}

}  // namespace

void TUiShellDialog::WriteFormState(TStream& Stream) const {
  WriteInt32(Stream, formWidth_);
  WriteInt32(Stream, formHeight_);
  const Byte state = static_cast<Byte>(formWindowState_);
  Stream.WriteBuffer(&state, 1);
}

void TUiShellDialog::ReadFormState(TStream& Stream) {
  const int width = ReadInt32(Stream);
  const int height = ReadInt32(Stream);
  Byte state = 0;
  Stream.ReadBuffer(&state, 1);
  // Everything is read into locals and checked before the first assignment, so a throw here or in
  // a read above leaves all three fields as they were.
  if (state > static_cast<Byte>(wsMaximized)) throw EReadError("Invalid property value");
  formWidth_ = width;
  formHeight_ = height;
  formWindowState_ = static_cast<TWindowState>(state);
}

// ---------------------------------------------------------------------------
// TUiCustomSelectFolderDialog

TUiCustomSelectFolderDialog::TUiCustomSelectFolderDialog(TComponent* AOwner)
    : TUiShellDialog(AOwner),
      baseFolder_(std::make_unique<TUiShellLocator>()),
      selectedFolder_(std::make_unique<TUiShellLocator>()) {}

TUiCustomSelectFolderDialog::~TUiCustomSelectFolderDialog() = default;

bool TUiCustomSelectFolderDialog::Execute() {
  if (executing_) throw Exception(ClassName() + " already executing");
  executing_ = true;
  // Clears the flag on an exception from RunForm as well; otherwise one failed run would block
  // every later Execute.
  ScopeGuard done([this] { executing_ = false; });
  return RunForm() == mrOk;
}

AnsiString TUiCustomSelectFolderDialog::GetSelectedPathName() { return selectedFolder_->PathName(); }

TModalResult TUiCustomSelectFolderDialog::RunForm() {
  if (form_) throw Exception("TUiSelectFolderDialog form already active");
  // The hour-glass until the form is gone; the form itself shows the
  // normal cursor while it runs.
  TUiWaitCursor wait;
  std::unique_ptr<TUiSelectFolderForm> form(new TUiSelectFolderForm(Application));
  form_ = form.get();
  // Declared after the form's owner, so it runs first on the way out: form_ is null before the
  // form is deleted, and Form() does not hand out a dead pointer.
  ScopeGuard gone([this] { form_ = nullptr; });
  InitForm(form.get());
  if (OnInitialized) OnInitialized(this);
  const TModalResult result = form->ShowModal();
  // At design time nothing is read back, so the stored size, state and folder keep their values.
  if (!ComponentState().Contains(TComponentStateE::csDesigning)) ReadBack(form.get());
  return result;
}

void TUiCustomSelectFolderDialog::InitForm(TUiSelectFolderForm* Form) {
  Form->ShellTree->OnAddItem = OnAddItem;
  Form->OnSelChange = OnSelChange;
  Form->OnFormShow = OnFormShow;
  Form->OnFormClose = OnFormClose;
  if (FormWidth() > 0) Form->SetWidth(FormWidth());
  if (FormHeight() > 0) Form->SetHeight(FormHeight());
  Form->SetWindowState(FormWindowState());
  Form->SetOptions(options_);
  Form->SetCaption(Title().empty() ? AnsiString("Browse for Folder") : Title());
  Form->ShellTree->SetBaseFolder(baseFolder_.get());
  Form->ShellTree->SetSelectedFolder(selectedFolder_.get());
}

void TUiCustomSelectFolderDialog::ReadBack(TUiSelectFolderForm* Form) {
  WINDOWPLACEMENT placement;
  if (Form->HandleAllocated() && GetWindowPlacement(Form->Handle(), &placement)) {
    // The restored rectangle, not the current one: a form closed while maximized keeps its normal
    // size here, and its state is stored separately below.
    SetFormWidth(placement.rcNormalPosition.Width());
    SetFormHeight(placement.rcNormalPosition.Height());
  } else {
    SetFormWidth(Form->Width());
    SetFormHeight(Form->Height());
  }
  SetFormWindowState(Form->WindowState());
  // Size and state are kept after Cancel too; the chosen folder changes only on OK.
  if (Form->ModalResult() == mrOk) selectedFolder_->Assign(Form->ShellTree->SelectedFolder());
}
