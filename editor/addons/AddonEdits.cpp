// Text replacement shared by the editor add-ons.

#include "editor/addons/AddonEdits.h"

#include "platform/core/ScopeGuard.h"

namespace addons {

void ReplaceRange(TCustomCodeEdit* AEditor, const TBufferCoord& From, const TBufferCoord& To,
                  const AnsiString& AText) {
  // A range is replaced as characters: in line mode the block would take
  // whole lines with it, and with eoNoSelection no block could be set.
  TCodeEditorOptions options = AEditor->Options();
  bool noSelection = options.Contains(eoNoSelection);
  if (noSelection) AEditor->SetOptions(options - TCodeEditorOptions{eoNoSelection});
  ScopeGuard restore([&] {
    if (noSelection) AEditor->SetOptions(options);
  });
  AEditor->SetCaretXY(To);
  AEditor->SetBlockBegin(From);
  AEditor->SetBlockEnd(To);
  AEditor->SetActiveSelectionMode(smNormal);
  AEditor->SetSelText(AText);
}

}  // namespace addons
