#pragma once
// The style-sheet scanner: selectors outside rule blocks, property names
// (known or unknown), values, colour values, numbers, strings and comments.
// Property names are looked up in a keyword hash list.

#include <string_view>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class TCssHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TCssHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkComment,
    tkProperty,
    tkKey,
    tkNull,
    tkSpace,
    tkString,
    tkSymbol,
    tkText,
    tkUndefProperty,
    tkValue,
    tkColor,
    tkNumber,
  };
  // The range a line ends in. A comment keeps the state it interrupted, so
  // that it returns there at "*/" whichever line is scanned first: a comment
  // opened outside any rule block is rsComment; one opened inside a block is
  // 8 plus the state it interrupted. Every value fits in four bits.
  enum TRangeState : Byte {
    rsComment = 0,
    rsBlock = 2,
    rsSelector = 3,
    rsAfterSemicolon = 4,
    rsValue = 5,
    rsBlockComment = 8 + rsBlock,
    rsAfterSemicolonComment = 8 + rsAfterSemicolon,
    rsValueComment = 8 + rsValue,
  };

  explicit TCssHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  void Next() override;

  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* PropertyAttri() const { return fPropertyAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* UndefPropertyAttri() const { return fUndefPropertyAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* ColorAttri() const { return fColorAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }
  TCodeHighlighterAttributes* TextAttri() const { return fTextAttri; }
  TCodeHighlighterAttributes* ValueAttri() const { return fValueAttri; }

  // The property names, as one comma-separated text.
  static std::string_view PropertyNames();
  // The characters of an identifier: "-", digits, letters and "_".
  static const keyword_hash::TCharFlags& IdentifierChars();
  const keyword_hash::TCodeHashEntryList& KeywordList() const { return fKeywords; }

  // The range of a comment opened in state ARange, and the state a comment
  // range returns to.
  static Byte CommentRangeFor(Byte ARange);
  static bool IsCommentRange(Byte ARange);
  static Byte RangeAfterComment(Byte ARange);

private:
  using TProc = void (TCssHighlighter::*)();
  static const std::array<TProc, 256>& ProcTable();

  void StringProc();
  void ColorProc();
  void ValueSymbolProc();  // "," ":"
  void SemicolonProc();
  void BraceOpenProc();
  void BraceCloseProc();
  void NumberProc();
  void SlashProc();
  void IdentProc();

  void RunProc();
  void CommentScan();
  void SelectorScan();
  int IdentKind(const char* p);

  keyword_hash::TCodeHashEntryList fKeywords;

  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fPropertyAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fUndefPropertyAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fColorAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
  TCodeHighlighterAttributes* fTextAttri;
  TCodeHighlighterAttributes* fValueAttri;
};
