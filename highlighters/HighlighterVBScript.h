#pragma once
// The VBScript scanner. Every construct ends on its line, so the scanner
// keeps no state from one line to the next (the range is always 0).

#include <span>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class TVBScriptHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TVBScriptHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkComment,
    tkIdentifier,  // also every character without a procedure of its own
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,  // strings and date literals
    tkSymbol,
    tkUnknown,  // never produced
  };

  explicit TVBScriptHighlighter(TComponent* AOwner);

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
  TCodeHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();

private:
  using TProc = void (TVBScriptHighlighter::*)();
  static const std::array<TProc, 256>& ProcTable();

  // These keep their own copies of the procedures TCodeScanHighlighter
  // shares: with the shared ones the painting scan of VBScript measured
  // about a fifth slower.
  void NullProc();
  void LFProc();
  void CRProc();
  void SpaceProc();
  void ApostropheProc();
  void StringProc();
  void DateProc();
  void NumberProc();
  void IdentProc();
  void LowerProc();
  void GreaterProc();
  void SymbolProc();
  void UnknownProc();

  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
};
