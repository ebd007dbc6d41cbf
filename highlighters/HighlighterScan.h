#pragma once
// The scanner state every table-driven language shares: the current line,
// the scan position, the current token and the one-byte range carried from
// line to line, and the language's attributes. A language supplies Next
// (which sets fTokenID and moves Run past the token) and one attribute table
// (DefineAttributes): each attribute with its built-in style and colours, the
// token kinds it colours and the default role it plays:
//
//   DefineAttributes({
//       {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
//       {&fNumberAttri, attr_names::Number, {tkNumber, tkFloat}},
//       {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace, {}, clWindow},
//   });

#include <array>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "editor/CodeEditHighlighter.h"
#include "highlighters/HighlighterStrings.h"
#include "platform/core/Types.h"

class TCodeScanHighlighter : public TCodeCustomHighlighter {
  CODE_HIGHLIGHTER_CLASS(TCodeScanHighlighter, TCodeCustomHighlighter)
public:
  // Final, so that a caller holding a language scanner asks without a
  // virtual call.
  bool GetEol() const final { return fTokenID == fNullKind; }
  TCodeEditRange GetRange() const override { return fRange; }
  // Takes the low byte of Value.
  void SetRange(TCodeEditRange Value) override { fRange = static_cast<Byte>(Value); }
  void ResetRange() override { fRange = fInitialRange; }
  AnsiString GetToken() const override { return AnsiString(TokenView()); }
  int GetTokenKind() const override { return fTokenID; }
  int GetTokenPos() const final { return fTokenPos; }
  // Scans up to the first NUL of NewValue, which the caller keeps alive and
  // unchanged until the next SetLine.
  void SetLine(const AnsiString& NewValue, int LineNumber) override;
  // Scans Text where it stands: a language's own SetLine runs as for any
  // line and comes back to the one above, which takes Text then.
  void SetLineText(const char* Text, int LineNumber) override;
  // For a language that says its range is all its state between tokens.
  bool ResumeLineAt(const char* Text, int LineNumber, int Pos, TCodeEditRange Range) override;
  bool CanResumeWithinLine() const override { return fResumable; }
  // The attribute of the current token's kind, and of a default role
  // (arComment ...); none for kinds and roles a language leaves out.
  TCodeHighlighterAttributes* GetTokenAttribute() const override {
    return fKindAttributes[static_cast<Byte>(GetTokenKind())];
  }
  TCodeHighlighterAttributes* GetDefaultAttribute(int Index) const override;

  // The current token's characters, without building a string.
  std::string_view TokenView() const {
    return std::string_view(fLine + fTokenPos, static_cast<std::size_t>(Run - fTokenPos));
  }
  int LineNumber() const { return fLineNumber; }

protected:
  // ASpaceKind and ASymbolKind are the kinds the shared procedures below
  // report for blanks and line breaks and for one-character symbols.
  TCodeScanHighlighter(TComponent* AOwner, Byte ANullKind, Byte AInitialRange, Byte ASpaceKind,
                       Byte ASymbolKind);
  // A language whose range and scan position are all its state between
  // two tokens says so, and is then scanned from within a long line.
  void SetResumableWithinLine() { fResumable = true; }
  // The kind UnknownProc reports (the symbol kind until set).
  void SetUnknownKind(Byte Value) { fUnknownKind = Value; }

  // The token procedures most languages share.
  // The end of the line.
  void NullProc();
  // A line feed, and a carriage return with the line feed after it.
  void LFProc();
  void CRProc();
  // A run of codes 1-32 up to a line break.
  void SpaceProc();
  // The same, but a tab stands alone: the first character, then codes 1-32
  // up to a tab or a line break.
  void SpaceTabApartProc();
  // One character as a symbol.
  void SymbolProc();
  // One character (a whole UTF-8 sequence) of no token of the language.
  void UnknownProc();

  // Fills a language's dispatch table with the entries most share: Other
  // everywhere, SpaceProc (SpaceTabApartProc if TabApart) for the codes
  // 1-32, NullProc at 0, LFProc and CRProc at the line breaks.
  // A table built only from constant steps is laid out at compile time; a
  // procedure of this class passed as Other must be cast to the language's
  // pointer type first, or the compiler builds the table at run time.
  template <class D>
  using TProcOf = std::type_identity_t<void (D::*)()>;
  template <class D>
  static constexpr void FillLineEntries(std::array<void (D::*)(), 256>& t, TProcOf<D> Other, bool TabApart = false) {
    t.fill(Other);
    for (int c = 1; c <= 32; ++c) {
      if (TabApart) t[c] = &TCodeScanHighlighter::SpaceTabApartProc;
      else t[c] = &TCodeScanHighlighter::SpaceProc;
    }
    t[0] = &TCodeScanHighlighter::NullProc;
    t['\n'] = &TCodeScanHighlighter::LFProc;
    t['\r'] = &TCodeScanHighlighter::CRProc;
  }
  // Number for the digits, Ident for "A"-"Z", "a"-"z" and "_".
  template <class D>
  static constexpr void FillWordEntries(std::array<void (D::*)(), 256>& t, TProcOf<D> Number, TProcOf<D> Ident) {
    for (int c = '0'; c <= '9'; ++c) t[c] = Number;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = Ident;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = Ident;
    t['_'] = Ident;
  }

  // The end of a line: its NUL or a line-break character.
  static constexpr bool IsLineEnd(char c) { return c == '\0' || c == '\n' || c == '\r'; }
  bool AtLineEnd() const { return IsLineEnd(fLine[Run]); }

  // One row of a language's attribute table: where the language keeps the
  // attribute, its name (also its colour-file section and registry sub-key),
  // the token kinds it colours, the default role it plays (arComment ...,
  // or arNone) and its built-in style and colours.
  struct TAttributeDef {
    TCodeHighlighterAttributes** Field;
    const char* Name;
    std::initializer_list<Byte> Kinds;
    int Role = arNone;
    TFontStyles Style{};
    TColor Foreground = clNone;
    TColor Background = clNone;
  };
  // Creates the attributes of the table, makes their built-in values the
  // defaults and sends their changes to HighlightChanged. A language calls
  // it once, in its constructor.
  void DefineAttributes(std::initializer_list<TAttributeDef> Table);

  const char* fLine = "";
  int fLineNumber = 0;
  int Run = 0;
  int fTokenPos = 0;
  Byte fTokenID;
  Byte fRange;

private:
  const char* fLineInPlace = nullptr;
  bool fResumable = false;
  Byte fNullKind;
  Byte fInitialRange;
  Byte fSpaceKind;
  Byte fSymbolKind;
  Byte fUnknownKind;
  std::array<TCodeHighlighterAttributes*, 256> fKindAttributes{};
  std::array<TCodeHighlighterAttributes*, 6> fRoleAttributes{};
};

// The word characters of the languages that report Cyrillic letters to the
// editor: "0"-"9", "A"-"Z", "_", "a"-"z" and the codes 192-214, 216-246 and
// 248-255.
TCodeCharSet WordCharsWithCyrillic();
