/*
 * Declares a table-driven scanner on top of TCodeScanHighlighter: the base holds the line and the
 * position in it, Next takes one token, and the attribute getters tell how each kind is drawn. The
 * token procedures are private because they rely on Run standing on the character that selected
 * them.
 */
#pragma once
// The JavaScript scanner: reserved words, names of the browser object model
// and built-in objects, event-handler names, numbers, strings, comments and
// operators. Only block comments carry over to the next line.

#include <span>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class TJScriptHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TJScriptHighlighter, TCodeScanHighlighter)
public:
  // Stored in a Byte as fTokenID. The kinds for line end, space and symbol are also passed to the
  // base constructor.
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
    tkNonReservedKey,
    tkEvent,
  };
  // rsNone is the state a scan starts from; rsComment means that the text before ended inside a
  // block comment.
  enum TRangeState : Byte {
    rsNone,
    rsComment,
  };

  explicit TJScriptHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  void Next() override;

  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NonReservedKeyAttri() const { return fNonReservedKeyAttri; }
  TCodeHighlighterAttributes* EventAttri() const { return fEventAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

  // The keyword table (shared by every instance) and the list it is built
  // from.
  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();

private:
  using TProc = void (TJScriptHighlighter::*)();
  // Holds member pointers, not bound calls, so one table serves every instance; RunProc supplies
  // the object.
  static const std::array<TProc, 256>& ProcTable();

  void SymbolAssignProc();  // "%" "*"
  void AndSymbolProc();
  void PlusProc();
  void MinusProc();
  void OrSymbolProc();
  void DotProc();
  void SlashProc();
  void StringProc();
  void NumberProc();
  void IdentProc();

  void RunProc();
  void CommentScan();

  // Filled through their addresses by DefineAttributes in the constructor, so a new attribute
  // needs a field here and an entry there.
  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNonReservedKeyAttri;
  TCodeHighlighterAttributes* fEventAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
};
