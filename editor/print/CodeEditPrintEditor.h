#pragma once
// Printing what an editor shows: the print engine takes the editor's
// highlighter, font, tab width, text and selection.

class TCodeEditPrint;
class TCustomCodeEdit;

// Copies the editor's highlighter, font and tab width, then its lines (their
// tabs expanded for that width) and its selection (the block and the mode
// it was made in) into the print engine.
void TakeFromEditor(TCodeEditPrint* Print, TCustomCodeEdit* Editor);
