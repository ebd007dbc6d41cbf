#pragma once
// Text replacement shared by the editor add-ons.

#include "editor/control/CodeEdit.h"

namespace addons {

// Replaces the characters From .. To (exclusive) of the editor's text with
// AText as one undoable edit, in normal selection mode whatever mode the
// editor is set to; the caret ends after the inserted text.
void ReplaceRange(TCustomCodeEdit* AEditor, const TBufferCoord& From, const TBufferCoord& To,
                  const AnsiString& AText);

}  // namespace addons
