#include "highlighters/HighlighterScan.h"

TCodeScanHighlighter::TCodeScanHighlighter(TComponent* AOwner, Byte ANullKind, Byte AInitialRange)
    : TCodeCustomHighlighter(AOwner),
      fTokenID(ANullKind),
      fRange(AInitialRange),
      fNullKind(ANullKind),
      fInitialRange(AInitialRange) {}

void TCodeScanHighlighter::SetLine(const AnsiString& NewValue, int LineNumber) {
  fLine = NewValue.c_str();
  Run = 0;
  fLineNumber = LineNumber;
  Next();
}

TCodeHighlighterAttributes* TCodeScanHighlighter::NewAttribute(const char* AName) {
  auto* attr = new TCodeHighlighterAttributes(AName);
  AddAttribute(attr);
  return attr;
}

void TCodeScanHighlighter::SetKindAttributes(
    std::initializer_list<std::pair<Byte, TCodeHighlighterAttributes*>> Kinds) {
  for (const auto& [kind, attr] : Kinds) fKindAttributes[kind] = attr;
}

void TCodeScanHighlighter::SetDefaultAttributes(
    TCodeHighlighterAttributes* Comment, TCodeHighlighterAttributes* Identifier,
    TCodeHighlighterAttributes* Keyword, TCodeHighlighterAttributes* String,
    TCodeHighlighterAttributes* Whitespace, TCodeHighlighterAttributes* Symbol) {
  // Indexed by the roles arComment .. arSymbol.
  fRoleAttributes = {Comment, Identifier, Keyword, String, Whitespace, Symbol};
}

TCodeHighlighterAttributes* TCodeScanHighlighter::GetDefaultAttribute(int Index) const {
  return Index >= 0 && Index < static_cast<int>(fRoleAttributes.size()) ? fRoleAttributes[Index] : nullptr;
}

TCodeCharSet WordCharsWithCyrillic() {
  TCodeCharSet s = TCodeCharSet::Range('0', '9') + TCodeCharSet::Range('A', 'Z') +
                   TCodeCharSet::Range('a', 'z') + TCodeCharSet::Range(192, 214) +
                   TCodeCharSet::Range(216, 246) + TCodeCharSet::Range(248, 255);
  s.Include('_');
  return s;
}
