/*
 * Keeps the scan position and supplies the steps that languages share. SetLine, called directly or
 * through SetLineText, points fLine at the text, resets Run and calls the language's Next for the
 * first token; later calls of Next move on until NullProc reports the end. DefineAttributes fills
 * the tables that find an attribute by token kind or by role.
 */
#include "highlighters/HighlighterScan.h"

#include <utility>

#include "highlighters/KeywordHash.h"
#include "platform/core/ScopeGuard.h"

// The token starts as the null kind, so GetEol is true until a line is set.
TCodeScanHighlighter::TCodeScanHighlighter(TComponent* AOwner, Byte ANullKind, Byte AInitialRange,
                                           Byte ASpaceKind, Byte ASymbolKind)
    : TCodeCustomHighlighter(AOwner),
      fTokenID(ANullKind),
      fRange(AInitialRange),
      fNullKind(ANullKind),
      fInitialRange(AInitialRange),
      fSpaceKind(ASpaceKind),
      fSymbolKind(ASymbolKind),
      fUnknownKind(ASymbolKind) {}

void TCodeScanHighlighter::NullProc() { fTokenID = fNullKind; }

void TCodeScanHighlighter::LFProc() {
  fTokenID = fSpaceKind;
  ++Run;
}

void TCodeScanHighlighter::CRProc() {
  fTokenID = fSpaceKind;
  ++Run;
  if (fLine[Run] == '\n') ++Run;
}

void TCodeScanHighlighter::SpaceProc() {
  fTokenID = fSpaceKind;
  for (;;) {
    const Byte c = keyword_hash::Code(fLine[Run]);
    if (c == 0 || c > 32 || c == '\n' || c == '\r') break;
    ++Run;
  }
}

void TCodeScanHighlighter::SpaceTabApartProc() {
  fTokenID = fSpaceKind;
  // The first character is taken untested, because a leading tab would stop the loop at once and
  // leave an empty token.
  ++Run;
  for (;;) {
    const Byte c = keyword_hash::Code(fLine[Run]);
    if (c == 0 || c > 32 || c == '\t' || c == '\n' || c == '\r') break;
    ++Run;
  }
}

void TCodeScanHighlighter::SymbolProc() {
  fTokenID = fSymbolKind;
  ++Run;
}

void TCodeScanHighlighter::UnknownProc() {
  fTokenID = fUnknownKind;
  Run += keyword_hash::CharStep(fLine, Run);
}

void TCodeScanHighlighter::SetLineText(const char* Text, int LineNumber) {
  fLineInPlace = Text;
  // If a language's SetLine throws or does not reach the one below, the guard clears the pointer,
  // so a later SetLine cannot pick up this old text.
  ScopeGuard done([this] { fLineInPlace = nullptr; });
  SetLine(AnsiString(), LineNumber);
}

bool TCodeScanHighlighter::ResumeLineAt(const char* Text, int LineNumber, int Pos, TCodeEditRange Range) {
  if (!fResumable) return false;
  fLine = Text;
  fLineNumber = LineNumber;
  // The range has to be in place before Next scans, and Pos has to be where a token starts.
  SetRange(Range);
  Run = Pos;
  Next();
  return true;
}

void TCodeScanHighlighter::SetLine(const AnsiString& NewValue, int LineNumber) {
  fLine = fLineInPlace ? std::exchange(fLineInPlace, nullptr) : NewValue.c_str();
  Run = 0;
  fLineNumber = LineNumber;
  Next();
}

void TCodeScanHighlighter::DefineAttributes(std::initializer_list<TAttributeDef> Table) {
  for (const TAttributeDef& def : Table) {
    auto* attr = new TCodeHighlighterAttributes(def.Name);
    AddAttribute(attr);
    attr->SetStyle(def.Style);
    attr->SetForeground(def.Foreground);
    attr->SetBackground(def.Background);
    *def.Field = attr;
    // A kind is a Byte and fits the 256 entries; a role outside its table makes at throw.
    for (Byte kind : def.Kinds) fKindAttributes[kind] = attr;
    if (def.Role != arNone) fRoleAttributes.at(static_cast<std::size_t>(def.Role)) = attr;
  }
  SetAttributesOnChange([this](TObject* Sender) { HighlightChanged(Sender); });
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
