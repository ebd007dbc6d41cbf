#pragma once
// The INI scanner: section headers, keys, values (text, numbers, quoted
// strings), comments and the "=" between key and value. Several rules hold
// only in the first column of a line. No state is kept between lines.

#include "highlighters/HighlighterScan.h"

class TIniHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TIniHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkComment,
    tkText,
    tkSection,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
  };

  explicit TIniHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  void Next() override;
  // No state between lines.
  TCodeEditRange GetRange() const override { return 0; }
  void SetRange(TCodeEditRange) override {}
  void ResetRange() override {}

  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* TextAttri() const { return fTextAttri; }
  TCodeHighlighterAttributes* SectionAttri() const { return fSectionAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

private:
  void CommentProc();
  void SectionProc();
  void KeyProc();
  void StringProc();
  void NumberProc();
  void TextProc();

  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fTextAttri;
  TCodeHighlighterAttributes* fSectionAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
};
