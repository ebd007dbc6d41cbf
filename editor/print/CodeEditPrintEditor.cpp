// The print engine fed from an editor control.

#include "editor/print/CodeEditPrintEditor.h"

#include "editor/control/CodeEdit.h"
#include "editor/print/CodeEditPrint.h"

// Hands the editor's settings to the print engine, with the tab width set before the lines because
// SetLines expands tabs for it. A null argument does nothing.
void TakeFromEditor(TCodeEditPrint* Print, TCustomCodeEdit* Editor) {
  if (!Print || !Editor) return;
  Print->SetHighlighter(Editor->Highlighter());
  Print->SetFont(Editor->Font());
  Print->SetTabWidth(Editor->TabWidth());
  Print->SetLines(Editor->Lines());
  Print->SetSelection(Editor->SelAvail(), Editor->BlockBegin(), Editor->BlockEnd(),
                      Editor->ActiveSelectionMode());
}
