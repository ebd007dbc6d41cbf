/*
 * Declares a table-driven scanner with its token kinds, its range states and its shared lookup
 * tables. Callers advance it with Next, which chooses one of the private methods: those in
 * ProcTable start from a token's first character, while the continuation methods and
 * ScanStringVariable are chosen from the range left by earlier text. The constructor ties the
 * attributes to the token kinds.
 */
#pragma once
// The PHP scanner: cuts one line of PHP source at a time into tokens. Strings
// and block comments run over several lines through the one-byte range kept
// with each line.

#include <span>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class TPHPHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TPHPHighlighter, TCodeScanHighlighter)
public:
  // tkUnknown has no attribute of its own and is shown with the one for tkIdentifier.
  enum TtkTokenKind : Byte {
    tkComment,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
    tkVariable,
  };
  // rsVariable is entered from rsDoubleQuoted where a variable begins and falls back to it as soon
  // as that variable is scanned.
  enum TRangeState : Byte {
    rsNone,
    rsSingleQuoted,
    rsDoubleQuoted,
    rsComment,
    rsVariable,
  };

  explicit TPHPHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  void Next() override;

  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }
  TCodeHighlighterAttributes* VariableAttri() const { return fVariableAttri; }

  // The keyword table of the language (shared by every instance) and the
  // list it is built from.
  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();

private:
  using TProc = void (TPHPHighlighter::*)();
  // One entry per byte value, so a character converted to an index needs no range check.
  static const std::array<TProc, 256>& ProcTable();

  void SymbolAssignProc();  // "!" "*" "%" "^"
  void AndSymbolProc();
  void PlusProc();
  void MinusProc();
  void EqualGreaterProc();  // "=" ">"
  void LowerProc();
  void OrSymbolProc();
  void SlashProc();
  void HashCommentProc();
  void VariableProc();
  void SingleQuoteProc();
  void DoubleQuoteProc();
  void NumberProc();
  void IdentProc();

  // The two comment scans leave fTokenID to their callers.
  void LineCommentScan();
  void BlockCommentScan();
  void CommentContinuation();
  void StringContinuation();
  void ScanStringVariable();

  // The constructor passes the addresses of these pointers to DefineAttributes; the accessors hand
  // out the same objects, not copies.
  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
  TCodeHighlighterAttributes* fVariableAttri;
};
