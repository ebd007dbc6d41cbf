/*
 * Finds a plain-text pattern in one text by sliding a window whose last character sits at run_.
 * Characters are compared through a translation table that folds case unless matching is
 * case-sensitive. A new pattern or case setting marks the shift table stale; FindAll rebuilds it
 * when needed, then calls Next until it answers -1 and collects the positions.
 */
#include "editor/CodeEditSearch.h"

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

TCodeEditSearch::TCodeEditSearch(TComponent* AOwner) : TCodeEditSearchCustom(AOwner) {
  // Must agree with the initial sensitive_ = false, because SetOptions rebuilds the table only
  // when that setting changes.
  MakeTranslationTable(false);
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    delimiter_[i] = !(cp1251::IsAlphaNumeric(c) || c == '_');
  }
}

void TCodeEditSearch::MakeTranslationTable(bool sensitive) {
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    trans_[i] = static_cast<unsigned char>(sensitive ? c : cp1251::ToLower(c));
  }
  tableSensitive_ = sensitive;
}

void TCodeEditSearch::SetPattern(const AnsiString& Value) {
  if (Value != pattern_) {
    pattern_ = Value;
    patLen_ = static_cast<std::ptrdiff_t>(pattern_.size());
    patLenPlus_ = patLen_ + 1;
    shiftInitialized_ = false;
  }
  // Setting the same pattern again restarts the count but keeps the shift table.
  count_ = 0;
}

void TCodeEditSearch::SetOptions(TCodeSearchOptions Value) {
  const bool sensitive = Value.Contains(TCodeSearchOption::soMatchCase);
  if (sensitive != sensitive_) {
    sensitive_ = sensitive;
    MakeTranslationTable(sensitive);
    // The shift table is indexed by translated characters, so it is stale once the translation
    // changes.
    shiftInitialized_ = false;
  }
  whole_ = Value.Contains(TCodeSearchOption::soWholeWord);
}

void TCodeEditSearch::InitShiftTable() {
  if (patLen_ == 0) throw Exception("Pattern is empty");
  shift_.fill(patLenPlus_);
  // Later occurrences overwrite earlier ones, so the smallest shift wins and no match is jumped
  // over: "abca" gives a = 1, b = 3, c = 2, and 5 for the rest.
  for (std::ptrdiff_t i = 1; i <= patLen_; ++i)
    shift_[trans_[static_cast<unsigned char>(pattern_[i - 1])]] = patLenPlus_ - i;
  // How far the window must move after a rejected full comparison: to the
  // previous occurrence of the pattern's last character.
  const unsigned char last = trans_[static_cast<unsigned char>(pattern_[patLen_ - 1])];
  // Stays the whole pattern length when the last character occurs only once; "abcb" gives 4 - 1 -
  // 1 = 2.
  lookAt_ = patLen_;
  for (std::ptrdiff_t i = patLen_ - 2; i >= 0; --i) {
    if (trans_[static_cast<unsigned char>(pattern_[i])] == last) {
      lookAt_ = patLen_ - 1 - i;
      break;
    }
  }
  shiftInitialized_ = true;
}

unsigned char TCodeEditSearch::At(std::ptrdiff_t i) const {
  // The position just after the text reads as the string terminator.
  return i < static_cast<std::ptrdiff_t>(text_.size()) ? static_cast<unsigned char>(text_[i]) : 0;
}

// Both ends of the text count as delimiters.
bool TCodeEditSearch::IsWholeAt(std::ptrdiff_t first) const {
  if (first > 0 && !delimiter_[At(first - 1)]) return false;
  const std::ptrdiff_t after = first + patLen_;
  if (after < static_cast<std::ptrdiff_t>(text_.size()) && !delimiter_[At(after)]) return false;
  return true;
}

std::ptrdiff_t TCodeEditSearch::Next() {
  const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(text_.size());
  const unsigned char patLast = trans_[static_cast<unsigned char>(pattern_[patLen_ - 1])];
  // Steps past the previous match, so matches never overlap: "aa" in "aaaa" is found at 1 and 3.
  // From the initial -1 it lands on the first window's last character.
  run_ += patLen_;
  while (run_ < end) {
    if (trans_[At(run_)] == patLast) {
      const std::ptrdiff_t first = run_ - patLen_ + 1;
      std::ptrdiff_t i = 0;
      while (i < patLen_ - 1 &&
             trans_[At(first + i)] == trans_[static_cast<unsigned char>(pattern_[i])])
        ++i;
      if (i == patLen_ - 1 && (!whole_ || IsWholeAt(first))) {
        ++count_;
        return first;
      }
      run_ += lookAt_;
      if (run_ >= end) break;
      // The -1 is there because this character is already under the window's end: if it equals the
      // pattern's last one, its shift of 1 becomes 0 and the window stays.
      run_ += shift_[trans_[At(run_)]] - 1;
    } else {
      // The character after the window must lie in the next candidate, so its shift aligns it with
      // the pattern or skips it.
      run_ += shift_[trans_[At(run_ + 1)]];
    }
  }
  return -1;
}

int TCodeEditSearch::FindAll(std::string_view NewText) {
  // Cleared before the table is built, so an empty pattern's exception leaves no old results.
  results_.clear();
  if (!shiftInitialized_) InitShiftTable();
  if (NewText.empty() || static_cast<std::ptrdiff_t>(NewText.size()) < patLen_) return 0;
  text_ = NewText;
  run_ = -1;
  for (std::ptrdiff_t found = Next(); found >= 0; found = Next())
    results_.push_back(static_cast<int>(found + 1));
  // Drops the view, since the caller owns the characters.
  text_ = {};
  return static_cast<int>(results_.size());
}

int TCodeEditSearch::GetResult(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(results_.size())) return 0;
  return results_[Index];
}

// Every match is as long as the pattern, so the index doesn't matter.
int TCodeEditSearch::GetLength(int) const { return static_cast<int>(pattern_.size()); }

AnsiString TCodeEditSearch::Replace(const AnsiString&, const AnsiString& aReplacement) {
  return aReplacement;
}
