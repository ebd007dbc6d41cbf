// Text replacement shared by the editor add-ons.

#include "editor/addons/AddonEdits.h"

namespace addons {

void ReplaceRange(TCustomCodeEdit* AEditor, const TBufferCoord& From, const TBufferCoord& To,
                  const AnsiString& AText) {
  // A range is replaced as characters: in line mode the block would take
  // whole lines with it, and with eoNoSelection no block could be set.
  TCodeEditorOptions options = AEditor->Options();
  bool noSelection = options.Contains(eoNoSelection);
  if (noSelection) AEditor->SetOptions(options - TCodeEditorOptions{eoNoSelection});
  try {
    AEditor->SetCaretXY(To);
    AEditor->SetBlockBegin(From);
    AEditor->SetBlockEnd(To);
    AEditor->SetActiveSelectionMode(smNormal);
    AEditor->SetSelText(AText);
  } catch (...) {
    if (noSelection) AEditor->SetOptions(options);
    throw;
  }
  if (noSelection) AEditor->SetOptions(options);
}

}  // namespace addons
