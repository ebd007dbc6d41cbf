#pragma once
// The HTML scanner: text, character entities, comments, tag names (known and
// unknown), attribute names and values, and the symbols "<", ">" and "=".
// Comments, open tags and quoted values carry over to the next line.

#include <span>
#include <string_view>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class THTMLHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(THTMLHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkAmpersand,
    tkComment,
    tkIdentifier,
    tkKey,
    tkNull,
    tkSpace,
    tkSymbol,
    tkText,
    tkUndefKey,
    tkValue,
  };
  enum TRangeState : Byte {
    rsAmpersand = 0,
    rsComment = 1,
    rsBraceOpen = 2,
    rsParam = 3,
    rsText = 4,
    rsValue = 6,
    rsQuoteValue = 7,
    rsDoubleQuoteValue = 8,
  };

  explicit THTMLHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  void Next() override;
  void SetLine(const AnsiString& NewValue, int LineNumber) override;

  TCodeHighlighterAttributes* AndAttri() const { return fAndAttri; }
  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }
  TCodeHighlighterAttributes* TextAttri() const { return fTextAttri; }
  TCodeHighlighterAttributes* UndefKeyAttri() const { return fUndefKeyAttri; }
  TCodeHighlighterAttributes* ValueAttri() const { return fValueAttri; }

  // The tag-name table (shared by every instance), the list it is built from,
  // and the character entities in the order they are tried.
  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();
  static std::span<const std::string_view> Entities();

private:
  using TProc = void (THTMLHighlighter::*)();
  static const std::array<TProc, 256>& ProcTable();

  void BraceOpenProc();
  void BraceCloseProc();
  void EqualProc();
  void QuotedValueProc();
  void AmpersandProc();
  void NameProc();

  void RunProc();
  void CommentScan();
  void TextScan();
  void SkipNumericReference();

  int fAndCode = -1;

  TCodeHighlighterAttributes* fAndAttri;
  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
  TCodeHighlighterAttributes* fTextAttri;
  TCodeHighlighterAttributes* fUndefKeyAttri;
  TCodeHighlighterAttributes* fValueAttri;
};
