#pragma once
// The Object Pascal scanner: "{ }", "(* *)" and "//" comments, "{$ }"
// directives, strings, "#" character codes, decimal, floating and "$"
// hexadecimal numbers, keywords, identifiers and symbols. Which words are
// keywords depends on the dialect version, on whether the source is a
// package, and for some words on being inside a property declaration or an
// exports clause. The one-byte range carries comments, directives, assembler
// blocks, property declarations and exports clauses from line to line.
// Colours can be taken from another IDE's settings in the registry.

#include <span>

#include "highlighters/HighlighterScan.h"
#include "highlighters/KeywordHash.h"

enum TDialectVersion : Byte {
  dvVersion1,
  dvVersion2,
  dvVersion3,
  dvVersion4,
  dvVersion5,
  dvVersion6,
  dvVersion7,
  dvVersion8,
  dvVersion2005,
};

class TPasHighlighter : public TCodeScanHighlighter {
  CODE_HIGHLIGHTER_CLASS(TPasHighlighter, TCodeScanHighlighter)
public:
  enum TtkTokenKind : Byte {
    tkAsm,
    tkComment,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
    tkFloat,
    tkHex,
    tkDirective,
    tkChar,
  };
  enum TRangeState : Byte {
    rsANil,
    rsAnsi,
    rsAnsiAsm,
    rsAsm,
    rsBor,
    rsBorAsm,
    rsProperty,
    rsExports,
    rsDirective,
    rsDirectiveAsm,
    rsUnknown,
  };

  explicit TPasHighlighter(TComponent* AOwner);

  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override;
  bool IsFilterStored() const override;
  static AnsiString GetLanguageName();
  static TCodeHighlighterCapabilities GetCapabilities();
  // Inside an assembler block every token but comments, directives, blanks
  // and the line end counts as assembler, except the "asm" that opened it.
  int GetTokenKind() const override;
  void Next() override;

  // The other IDE's installed versions (sub-keys of its product key under
  // HKEY_LOCAL_MACHINE).
  void EnumUserSettings(TStrings* Settings) override;
  // Takes every colour from the chosen version's settings under
  // HKEY_CURRENT_USER; when one of them cannot be read, nothing changes and
  // the answer is false.
  bool UseUserSettings(int VersionIndex) override;
  // The other IDE's product key, below "\SOFTWARE".
  static AnsiString IdeProductPath();

  // Below dvVersion3 a source is never a package; a package source is at
  // least dvVersion3. A change repaints the editors.
  TDialectVersion DialectVersion() const { return fDialectVersion; }
  void SetDialectVersion(TDialectVersion Value);
  bool PackageSource() const { return fPackageSource; }
  void SetPackageSource(bool Value);

  TCodeHighlighterAttributes* AsmAttri() const { return fAsmAttri; }
  TCodeHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TCodeHighlighterAttributes* DirectiveAttri() const { return fDirectiveAttri; }
  TCodeHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TCodeHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TCodeHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TCodeHighlighterAttributes* FloatAttri() const { return fFloatAttri; }
  TCodeHighlighterAttributes* HexAttri() const { return fHexAttri; }
  TCodeHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TCodeHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TCodeHighlighterAttributes* CharAttri() const { return fCharAttri; }
  TCodeHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

  // Sums the hash values of the letters at p; a digit or "_" right after
  // them counts one more in the length, so that no keyword matches a word
  // such as "End1".
  static int HashIdent(const char* p, int& len);
  static const keyword_hash::TKeywordTable& Keywords();
  static std::span<const keyword_hash::TKeyword> KeywordList();

private:
  using TProc = void (TPasHighlighter::*)();
  static const std::array<TProc, 256>& ProcTable();
  Byte EffectiveKind() const;

  void IdentProc();
  void NumberProc();
  void StringProc();
  void CharCodeProc();
  void HexProc();
  void BraceOpenProc();
  void RoundOpenProc();
  void SlashProc();
  void ColonOrGreaterProc();
  void LowerProc();
  void PointProc();
  void AtProc();
  void SemicolonProc();

  void BraceScan();
  void AnsiScan();
  void BraceContinuation();
  void AnsiContinuation();

  TDialectVersion fDialectVersion = dvVersion2005;
  bool fPackageSource = true;
  bool fAsmStart = false;

  TCodeHighlighterAttributes* fAsmAttri;
  TCodeHighlighterAttributes* fCommentAttri;
  TCodeHighlighterAttributes* fDirectiveAttri;
  TCodeHighlighterAttributes* fIdentifierAttri;
  TCodeHighlighterAttributes* fKeyAttri;
  TCodeHighlighterAttributes* fNumberAttri;
  TCodeHighlighterAttributes* fFloatAttri;
  TCodeHighlighterAttributes* fHexAttri;
  TCodeHighlighterAttributes* fSpaceAttri;
  TCodeHighlighterAttributes* fStringAttri;
  TCodeHighlighterAttributes* fCharAttri;
  TCodeHighlighterAttributes* fSymbolAttri;
};
