// Text with a gap at the last change.

#include "platform/core/GapText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

TGapText& TGapText::operator=(const std::string& s) {
  buf_ = s;
  // The gap starts empty at the end, so the first insertion that adds characters goes through the
  // growing branch of replace().
  gapAt_ = buf_.size();
  gapLen_ = 0;
  return *this;
}

// Slides the characters between the old and new place across the gap; gapLen_ and the buffer size
// stay as they are, and to must not exceed size(). With gapAt_ 4, gapLen_ 3 and to 1, the three
// characters at 1..3 go to 4..6. The ranges overlap when the distance exceeds the gap, hence
// memmove.
void TGapText::MoveGap(size_t to) {
  if (to == gapAt_) return;
  char* b = buf_.data();
  if (to < gapAt_)
    std::memmove(b + to + gapLen_, b + to, gapAt_ - to);
  else
    std::memmove(b + gapAt_, b + gapAt_ + gapLen_, to - gapAt_);
  gapAt_ = to;
}

void TGapText::replace(size_t pos, size_t n, const std::string& s) {
  // Clamping pos first keeps size() - pos from wrapping, so npos works as n.
  pos = std::min(pos, size());
  n = std::min(n, size() - pos);
  MoveGap(pos);
  gapLen_ += n;  // the replaced characters join the gap
  if (gapLen_ < s.size()) {
    // Room for the text and a gap in proportion to the whole, so that
    // growing by typing costs a copy now and then, not one a key.
    const size_t after = buf_.size() - gapAt_ - gapLen_;
    // size() no longer counts the replaced characters here. Inserting 5 characters into 8000 with
    // no gap gives 1005, of which 1000 stay free.
    const size_t gap = s.size() + std::max<size_t>(256, size() / 8);
    std::string grown(gapAt_ + gap + after, '\0');
    std::memcpy(grown.data(), buf_.data(), gapAt_);
    std::memcpy(grown.data() + gapAt_ + gap, buf_.data() + gapAt_ + gapLen_, after);
    buf_.swap(grown);
    gapLen_ = gap;
  }
  std::memcpy(buf_.data() + gapAt_, s.data(), s.size());
  // The gap now starts right behind the new text, so typing on from there moves nothing.
  gapAt_ += s.size();
  gapLen_ -= s.size();
}

// Take the length from size(): while a gap remains, the byte behind the text belongs to it and
// need not be NUL.
const char* TGapText::data() {
  MoveGap(size());
  return buf_.data();
}

void TGapText::copy_to(std::string& out, size_t pos, size_t n) const {
  out.clear();
  if (pos >= size()) return;
  n = std::min(n, size() - pos);
  out.resize(n);
  // With gapAt_ 4, pos 2 and n 5, two characters come from before the gap and three from behind
  // it.
  const size_t before = pos < gapAt_ ? std::min(n, gapAt_ - pos) : 0;
  if (before) std::memcpy(out.data(), buf_.data() + pos, before);
  if (n > before) std::memcpy(out.data() + before, buf_.data() + pos + before + gapLen_, n - before);
}

std::string TGapText::substr(size_t pos, size_t n) const {
  std::string out;
  copy_to(out, pos, n);
  return out;
}

int TGapText::compare(size_t pos, size_t n, const char* s) const {
  pos = std::min(pos, size());
  n = std::min(n, size() - pos);
  const size_t len = std::strlen(s);
  for (size_t i = 0; i < n && i < len; ++i) {
    // Compared unsigned, so bytes from 0x80 up sort after ASCII.
    const unsigned char a = static_cast<unsigned char>((*this)[pos + i]);
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return n == len ? 0 : (n < len ? -1 : 1);
}

// The three searches run in rising order of position, so the first hit is the lowest. Only starts
// within len - 1 of the gap can cross it: with gapAt_ 10 and len 3, these are 8 and 9.
size_t TGapText::find(const char* s, size_t pos) const {
  const size_t len = std::strlen(s);
  const size_t total = size();
  if (pos > total || len > total - pos) return npos;
  if (len == 0) return pos;
  // Wholly before the gap.
  if (pos < gapAt_) {
    const size_t at = std::string_view(buf_.data(), gapAt_).find(std::string_view(s, len), pos);
    if (at != std::string_view::npos) return at;
  }
  // Across the gap.
  for (size_t i = std::max(pos, gapAt_ >= len ? gapAt_ - len + 1 : 0); i < gapAt_ && i + len <= total; ++i)
    if (compare(i, len, s) == 0) return i;
  // Wholly after it.
  const std::string_view after(buf_.data() + gapAt_ + gapLen_, total - gapAt_);
  const size_t at = after.find(std::string_view(s, len), pos > gapAt_ ? pos - gapAt_ : 0);
  return at == std::string_view::npos ? npos : gapAt_ + at;
}

size_t TGapText::rfind(char c, size_t pos) const {
  if (empty()) return npos;
  pos = std::min(pos, size() - 1);
  for (size_t i = pos + 1; i-- > 0;) {
    // Each side of the gap searched as one piece of memory.
    if (i >= gapAt_) {
      const std::string_view after(buf_.data() + gapAt_ + gapLen_, i - gapAt_ + 1);
      const size_t at = after.rfind(c);
      if (at != std::string_view::npos) return gapAt_ + at;
      if (gapAt_ == 0) return npos;
      // The loop's decrement turns this into gapAt_ - 1, the last character before the gap.
      i = gapAt_;
      continue;
    }
    const size_t at = std::string_view(buf_.data(), i + 1).rfind(c);
    return at == std::string_view::npos ? npos : at;
  }
  return npos;
}
