#pragma once
// The Perl scanner: reserved words and built-in functions, word operators,
// pragma names, named and punctuation variables, numbers, strings, comments
// and operators. Every construct ends on its line (the range is always 0).

#include <span>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class TPerlHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TPerlHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkComment,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkOperator,
    tkPragma,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
    tkVariable,
  };

  explicit TPerlHighlighter(TComponent* AOwner);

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
  TCodeHighlighterAttributes* InvalidAttri() const { return fInvalidAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* OperatorAttri() const { return fOperatorAttri; }
  TCodeHighlighterAttributes* PragmaAttri() const { return fPragmaAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }
  TCodeHighlighterAttributes* VariableAttri() const { return fVariableAttri; }

  // The word hash: the sum of the character codes over the run of "$", "%",
  // "@", "0"-"9", "A"-"Z", "_" and "a"-"z" at p.
  static int HashWord(const char* p, int& len);
  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();

private:
  using TProc = void (TPerlHighlighter::*)();
  static const std::array<TProc, 256>& ProcTable();

  void CommentProc();
  void StringProc();
  void ApostropheProc();
  void WordProc();
  void GeneralWord();
  void NotProc();
  void AndProc();
  void StarProc();
  void PlusProc();
  void MinusProc();
  void SlashProc();
  void ColonProc();
  void LowerProc();
  void EqualProc();
  void GreaterProc();
  void CaretProc();
  void OrProc();
  void DotProc();
  void NumberProc();
  // A symbol token of n characters.
  void Symbol(int n);

  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fInvalidAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fOperatorAttri;
  TCodeHighlighterAttributes* fPragmaAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
  TCodeHighlighterAttributes* fVariableAttri;
};
