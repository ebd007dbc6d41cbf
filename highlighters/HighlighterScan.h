#pragma once
// The scanner state every table-driven language shares: the current line,
// the scan position, the current token and the one-byte range carried from
// line to line. A language supplies Next (which sets fTokenID and moves Run
// past the token) and the attribute of each token kind.

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "editor/CodeEditHighlighter.h"
#include "platform/core/Types.h"

class TCodeScanHighlighter : public TCodeCustomHighlighter {
  CODE_HIGHLIGHTER_CLASS(TCodeScanHighlighter, TCodeCustomHighlighter)
public:
  bool GetEol() const override { return fTokenID == fNullKind; }
  TCodeEditRange GetRange() const override { return fRange; }
  // Takes the low byte of Value.
  void SetRange(TCodeEditRange Value) override { fRange = static_cast<Byte>(Value); }
  void ResetRange() override { fRange = fInitialRange; }
  AnsiString GetToken() const override { return AnsiString(TokenView()); }
  int GetTokenKind() const override { return fTokenID; }
  int GetTokenPos() const override { return fTokenPos; }
  // Scans up to the first NUL of NewValue, which the caller keeps alive and
  // unchanged until the next SetLine.
  void SetLine(const AnsiString& NewValue, int LineNumber) override;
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
  TCodeScanHighlighter(TComponent* AOwner, Byte ANullKind, Byte AInitialRange);
  // Creates an attribute, adds it to the list and returns it.
  TCodeHighlighterAttributes* NewAttribute(const char* AName);
  // Which attribute each token kind and each default role reports.
  void SetKindAttributes(std::initializer_list<std::pair<Byte, TCodeHighlighterAttributes*>> Kinds);
  void SetDefaultAttributes(TCodeHighlighterAttributes* Comment, TCodeHighlighterAttributes* Identifier,
                            TCodeHighlighterAttributes* Keyword, TCodeHighlighterAttributes* String,
                            TCodeHighlighterAttributes* Whitespace, TCodeHighlighterAttributes* Symbol);

  const char* fLine = "";
  int fLineNumber = 0;
  int Run = 0;
  int fTokenPos = 0;
  Byte fTokenID;
  Byte fRange;

private:
  Byte fNullKind;
  Byte fInitialRange;
  std::array<TCodeHighlighterAttributes*, 256> fKindAttributes{};
  std::array<TCodeHighlighterAttributes*, 6> fRoleAttributes{};
};

// The word characters of the languages that report Cyrillic letters to the
// editor: "0"-"9", "A"-"Z", "_", "a"-"z" and the codes 192-214, 216-246 and
// 248-255.
TCodeCharSet WordCharsWithCyrillic();
