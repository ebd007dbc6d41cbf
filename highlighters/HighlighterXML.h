/*
 * Declares the XML scanner's token kinds, its range states and the procedures that move between
 * them. The kind says how the current token is shown; the range says what the next character
 * means, and is all the scan remembers between calls apart from its position. Next is the entry
 * point, and the private procedures rely on it having set fTokenPos.
 */
#pragma once
// The XML scanner: a character-driven state machine over tags, attribute
// names and values (namespace declarations apart), entity references,
// comments, CDATA sections, processing instructions, DOCTYPE declarations and
// text. The one-byte range carries every construct from line to line.

#include "highlighters/HighlighterScan.h"

class TXMLHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TXMLHighlighter, TCodeScanHighlighter)
public:
  // The constructor ties every kind but tkNull to an attribute; a new kind needs a place there
  // too.
  enum TtkTokenKind : Byte {
    tkAposValue,
    tkAposValueEntity,
    tkAttributeName,
    tkCData,
    tkComment,
    tkElementName,
    tkTextEntity,
    tkEquals,
    tkNull,
    tkProcInstr,
    tkQuoteValue,
    tkQuoteValueEntity,
    tkSpace,
    tkSymbol,
    tkText,
    tkNsAposValue,
    tkNsAposValueEntity,
    tkNsAttributeName,
    tkNsEquals,
    tkNsQuoteValue,
    tkNsQuoteValueEntity,
    tkDocType,
  };
  // These values leave the scanner as the stored state of a line and come back later, so Next
  // checks them before use.
  enum TRangeState : Byte {
    rsAposValue,
    // Each kind of quote has its own entity state, because after the ";" the scan must return to a
    // value that ends at the same quote.
    rsAposValueEntity,
    rsAttributeName,
    rsCData,
    rsComment,
    rsElementName,
    rsTextEntity,
    rsEquals,
    rsProcInstr,
    rsQuoteValue,
    rsQuoteValueEntity,
    rsText,
    // The Ns states repeat the plain ones for namespace declarations. By the time the value is
    // read its name has been passed, so only the range still tells which kind of attribute it
    // belongs to.
    rsNsAposValue,
    rsNsAposValueEntity,
    rsNsEquals,
    rsNsQuoteValue,
    rsNsQuoteValueEntity,
    rsDocType,
    // Must remain the last state: Next treats every value above it as unknown and falls back to
    // rsText.
    rsDocTypeBrackets,
  };

  explicit TXMLHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  void Next() override;

  // Kept for form streams (stored only when False); the scan ignores it.
  bool WantBracesParsed() const { return fWantBracesParsed; }
  void SetWantBracesParsed(bool Value) { fWantBracesParsed = Value; }
  bool IsWantBracesParsedStored() const { return !fWantBracesParsed; }

  TCodeHighlighterAttributes* ElementAttri() const { return fElementAttri; }
  TCodeHighlighterAttributes* AttributeAttri() const { return fAttributeAttri; }
  TCodeHighlighterAttributes* NamespaceAttributeAttri() const { return fNamespaceAttributeAttri; }
  TCodeHighlighterAttributes* AttributeValueAttri() const { return fAttributeValueAttri; }
  TCodeHighlighterAttributes* NamespaceAttributeValueAttri() const {
    return fNamespaceAttributeValueAttri;
  }
  TCodeHighlighterAttributes* TextAttri() const { return fTextAttri; }
  TCodeHighlighterAttributes* CDATAAttri() const { return fCDATAAttri; }
  TCodeHighlighterAttributes* EntityRefAttri() const { return fEntityRefAttri; }
  TCodeHighlighterAttributes* ProcessingInstructionAttri() const {
    return fProcessingInstructionAttri;
  }
  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* DocTypeAttri() const { return fDocTypeAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

private:
  // Line ends, blanks, "<" and ">"; every other character goes to the
  // procedure of the current range.
  void CharProc();
  // Expects Run to be on "<", which it passes without testing.
  void TagOpenProc();
  void RangeProc();

  void ElementNameProc();
  void AttributeNameProc();
  // ns selects the namespace kinds and ranges; RangeProc derives it from the current range.
  void EqualsProc(bool ns);
  // quote is the character that ends the value, and entityRange the state to enter at "&".
  void ValueProc(char quote, Byte kind, Byte entityRange);
  // backRange is the state the entity interrupted.
  void EntityProc(Byte kind, Byte backRange);

  void CDataProc();
  void CommentProc();
  void ProcInstrProc();
  void TextProc();
  void DocTypeProc();
  void DocTypeBracketsProc();

  bool fWantBracesParsed = false;

  // These fields have no initialiser; the constructor passes their addresses to DefineAttributes.
  TCodeHighlighterAttributes* fElementAttri;
  TCodeHighlighterAttributes* fTextAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fEntityRefAttri;
  TCodeHighlighterAttributes* fProcessingInstructionAttri;
  TCodeHighlighterAttributes* fCDATAAttri;
  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fDocTypeAttri;
  TCodeHighlighterAttributes* fAttributeAttri;
  TCodeHighlighterAttributes* fNamespaceAttributeAttri;
  TCodeHighlighterAttributes* fAttributeValueAttri;
  TCodeHighlighterAttributes* fNamespaceAttributeValueAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
};
