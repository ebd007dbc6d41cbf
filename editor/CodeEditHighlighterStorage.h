#pragma once
// Colour storage of the highlighters, apart from their scanning: the
// attributes' colours and styles in colour files (INI: one section per
// attribute, named after it, with the integer keys "Background",
// "Foreground" and "Style") and in the registry (one sub-key per attribute
// with the same three values), and another editor's colour settings read
// from the registry.
//
// The storage operations are members of the classes they store
// (TCodeHighlighterAttributes::LoadFromFile ... LoadFromIdeRegistry and
// TCodeCustomHighlighter::LoadFromFile ... SaveToRegistry, declared in
// editor/CodeEditHighlighter.h); this unit implements them and holds what a
// language's own reader of another editor's settings shares with them.

#include "platform/core/Classes.h"

namespace highlighter_storage {

// The colour sets another editor keeps, one sub-key each, under
// HKEY_LOCAL_MACHINE\SOFTWARE\ProductPath; Settings is cleared first.
void EnumIdeSettings(const AnsiString& ProductPath, TStrings* Settings);
// An attribute's name as another editor's old layout stores it: blanks
// become underscores.
AnsiString IdeOldStyleName(AnsiString Name);

}  // namespace highlighter_storage
