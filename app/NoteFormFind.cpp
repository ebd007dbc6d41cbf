// The main window's find and replace dialog.

#include "app/FindReplaceDlg.h"
#include "app/NoteForm.h"
#include "editor/control/CodeEdit.h"
#include "platform/gui/StdCtrls.h"

void TNoteForm::ToolButton12Click(bool Replace) {
  // The dialog works on a document: with none open the command does nothing.
  if (!HasDocuments()) return;
  if (!FindReplaceDlg) FindReplaceDlg = new TFindReplaceDlg(this);
  TFindReplaceDlg* d = FindReplaceDlg;
  // Finding shows no replace section; the replace command shows it.
  d->SetReplaceMode(Replace);
  d->Show();
  if (d->E_Find->Text().empty()) d->E_Find->SetText(CurrentEditor->SelText());
  if (d->E_Find->CanFocus()) d->E_Find->SetFocus();
  d->E_Find->SelectAll();
  ShowWindow(d->Handle(), SW_SHOWNORMAL);
}
