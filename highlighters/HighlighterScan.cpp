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

TCodeCharSet WordCharsWithCyrillic() {
  TCodeCharSet s = TCodeCharSet::Range('0', '9') + TCodeCharSet::Range('A', 'Z') +
                   TCodeCharSet::Range('a', 'z') + TCodeCharSet::Range(192, 214) +
                   TCodeCharSet::Range(216, 246) + TCodeCharSet::Range(248, 255);
  s.Include('_');
  return s;
}
