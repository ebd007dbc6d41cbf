#pragma once
// Search engines of the editor: the abstract engine the editor control hands
// its lines to, and the plain-text engine (Sunday-style shifts over a
// translation table, optional case sensitivity and whole-word matching).

#include <array>
#include <string_view>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Types.h"

// Search options of the editor, one byte: bit value 1 soMatchCase,
// 2 soWholeWord, 4 soBackwards, 8 soEntireScope, 16 soSelectedOnly,
// 32 soReplace, 64 soReplaceAll, 128 soPrompt.
enum class TCodeSearchOption {
  soMatchCase,
  soWholeWord,
  soBackwards,
  soEntireScope,
  soSelectedOnly,
  soReplace,
  soReplaceAll,
  soPrompt,
};
using TCodeSearchOptions = Set<TCodeSearchOption>;

// The engine interface: a pattern, options, and all matches of one text.
class TCodeEditSearchCustom : public TComponent {
public:
  explicit TCodeEditSearchCustom(TComponent* AOwner) : TComponent(AOwner) {}

  virtual AnsiString GetPattern() const = 0;
  virtual void SetPattern(const AnsiString& Value) = 0;
  // Length of match Index.
  virtual int GetLength(int Index) const = 0;
  // 1-based position of match Index (0-based); 0 when there is none.
  virtual int GetResult(int Index) const = 0;
  virtual int GetResultCount() const = 0;
  virtual void SetOptions(TCodeSearchOptions Value) = 0;
  // Finds every match in NewText; answers their number.
  virtual int FindAll(std::string_view NewText) = 0;
  // The text that replaces aOccurrence.
  virtual AnsiString Replace(const AnsiString& aOccurrence, const AnsiString& aReplacement) = 0;

  // Properties
  AnsiString Pattern() const { return GetPattern(); }
  int ResultCount() const { return GetResultCount(); }
  int Results(int Index) const { return GetResult(Index); }
  int Lengths(int Index) const { return GetLength(Index); }
};

// The plain-text engine.
class TCodeEditSearch : public TCodeEditSearchCustom {
public:
  explicit TCodeEditSearch(TComponent* AOwner);

  AnsiString GetPattern() const override { return pattern_; }
  void SetPattern(const AnsiString& Value) override;
  int GetLength(int Index) const override;
  int GetResult(int Index) const override;
  int GetResultCount() const override { return static_cast<int>(results_.size()); }
  // Takes soMatchCase and soWholeWord; ignores the other options.
  void SetOptions(TCodeSearchOptions Value) override;
  // Raises Exception "Pattern is empty" when there is no pattern.
  int FindAll(std::string_view NewText) override;
  AnsiString Replace(const AnsiString& aOccurrence, const AnsiString& aReplacement) override;

  bool Sensitive() const { return sensitive_; }
  bool Whole() const { return whole_; }
  // Matches found since the pattern was last set.
  int Count() const { return count_; }

private:
  void MakeTranslationTable(bool sensitive);
  void InitShiftTable();
  // Index of the first character of the next match, or -1.
  std::ptrdiff_t Next();
  bool IsWholeAt(std::ptrdiff_t first) const;
  unsigned char At(std::ptrdiff_t i) const;

  bool tableSensitive_ = false;
  std::array<unsigned char, 256> trans_{};
  std::array<bool, 256> delimiter_{};
  // The text being searched; run_ is the index of the window's last character.
  std::string_view text_;
  std::ptrdiff_t run_ = -1;
  AnsiString pattern_;
  int count_ = 0;
  std::ptrdiff_t lookAt_ = 0;
  std::ptrdiff_t patLen_ = 0;
  std::ptrdiff_t patLenPlus_ = 1;
  std::array<std::ptrdiff_t, 256> shift_{};
  bool sensitive_ = false;
  bool whole_ = false;
  std::vector<int> results_;
  bool shiftInitialized_ = false;
};
