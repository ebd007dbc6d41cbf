#pragma once
// Text kept with a gap where it was last changed, so that typing in the
// middle of a long text moves only the characters between one change and
// the next, not everything after the caret. It offers the part of
// std::string's interface an edit control uses, by the same names.

#include <cstddef>
#include <string>

class TGapText {
public:
  static constexpr size_t npos = std::string::npos;

  TGapText() = default;
  TGapText& operator=(const std::string& s);

  size_t size() const { return buf_.size() - gapLen_; }
  bool empty() const { return size() == 0; }
  char operator[](size_t i) const { return i < gapAt_ ? buf_[i] : buf_[i + gapLen_]; }

  // As std::string's: the characters [pos, pos + n) (cut at the end)
  // against the NUL-terminated s; 0 when they are the same.
  int compare(size_t pos, size_t n, const char* s) const;
  std::string substr(size_t pos, size_t n = npos) const;
  // The characters [pos, pos + n) (cut at the end) put into out.
  void copy_to(std::string& out, size_t pos, size_t n) const;
  // The first place at or after pos where the NUL-terminated s stands.
  size_t find(const char* s, size_t pos = 0) const;
  // The last place at or before pos where c stands.
  size_t rfind(char c, size_t pos = npos) const;
  // [pos, pos + n) (cut at the end) becomes s.
  void replace(size_t pos, size_t n, const std::string& s);
  // The text in one piece (the gap moved behind it), valid until the next
  // change.
  const char* data();

private:
  void MoveGap(size_t to);
  std::string buf_;
  size_t gapAt_ = 0;   // where the gap starts
  size_t gapLen_ = 0;  // its length
};
