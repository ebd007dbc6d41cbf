#pragma once
// The C/C++ scanner: comments, preprocessor directives, strings and
// characters, numbers (decimal, octal, hexadecimal, floating), keywords,
// identifiers, operators and illegal characters. The one-byte range carries
// block comments, directives and strings continued with a backslash, and
// assembler parts from line to line. Colours can be taken from another
// IDE's settings in the registry.

#include <span>
#include <string_view>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

class TCppHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TCppHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkAsm,
    tkComment,
    tkDirective,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
    tkChar,
    tkFloat,
    tkHex,
    tkOctal,
  };
  enum TRangeState : Byte {
    rsUnknown = 0,
    rsAnsiC = 1,
    rsAnsiCAsm = 2,
    rsAnsiCAsmBlock = 3,
    rsAsm = 4,
    rsAsmBlock = 5,
    rsDirectiveComment = 7,
    rsMultiLineString = 10,
    rsMultiLineDirective = 11,
  };

  explicit TCppHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  static TCodeHighlighterCapabilities GetCapabilities();
  // Inside an assembler part every token but comments, blanks and the line
  // end counts as assembler, except the token that opened the part.
  int GetTokenKind() const override;
  void SetLine(const AnsiString& NewValue, int LineNumber) override;
  void Next() override;

  // The other IDE's installed versions (sub-keys of its product key under
  // HKEY_LOCAL_MACHINE).
  void EnumUserSettings(TStrings* Settings) override;
  // Takes every colour from the chosen version's settings under
  // HKEY_CURRENT_USER; when one attribute cannot be read, nothing changes
  // and the answer is false.
  bool UseUserSettings(int VersionIndex) override;
  // The other IDE's product key, below "\SOFTWARE" (HKEY_LOCAL_MACHINE) and
  // "\Software" (HKEY_CURRENT_USER).
  static AnsiString IdeProductPath();

  // The sub-kind of an operator token: its 1-based position in
  // OperatorTexts(); 0 for every other token.
  int ExtTokenID() const { return FExtTokenID; }
  static std::span<const std::string_view> OperatorTexts();

  TCodeHighlighterAttributes* AsmAttri() const { return fAsmAttri; }
  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* DirecAttri() const { return fDirecAttri; }
  TCodeHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TCodeHighlighterAttributes* InvalidAttri() const { return fInvalidAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* FloatAttri() const { return fFloatAttri; }
  TCodeHighlighterAttributes* HexAttri() const { return fHexAttri; }
  TCodeHighlighterAttributes* OctalAttri() const { return fOctalAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* CharAttri() const { return fCharAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

  // Hash values: "A"-"Z" 1-26, "a"-"z" 2-27, "_" and digits 0.
  static int HashIdent(const char* p, int& len);
  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();

private:
  using TProc = void (TCppHighlighter::*)();
  static const std::array<TProc, 256>& ProcTable();
  // The token kind as the scanner found it.
  Byte EffectiveKind() const;

  void NullProc();
  void IdentProc();
  void NumberProc();
  void StringProc();
  void CharProc();
  void DirectiveProc();
  void SlashProc();
  void AtProc();
  void SymbolProc();

  void StringScan();
  void DirectiveScan();
  void CommentScan();
  void CommentContinuation();
  void DirectiveContinuation();
  void StringContinuation();

  bool fAsmStart = false;
  // A token of an assembler statement stood on this line after the keyword,
  // so the statement ends with the line.
  bool fAsmStatement = false;
  // A directive on this line stopped at the "/*" that opens a comment.
  bool fDirectiveCommentHere = false;
  Byte FExtTokenID = 0;

  TCodeHighlighterAttributes* fAsmAttri;
  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fInvalidAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fCharAttri;
  TCodeHighlighterAttributes* fFloatAttri;
  TCodeHighlighterAttributes* fHexAttri;
  TCodeHighlighterAttributes* fOctalAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
  TCodeHighlighterAttributes* fDirecAttri;
};
