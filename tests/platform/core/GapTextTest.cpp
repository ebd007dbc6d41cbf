// Text with a gap: every question asked of it is answered as a plain string
// holding the same text answers it, wherever the gap stands.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/GapText.h"

namespace {

// The answers of the gap text and of the string, after the same changes.
void ExpectSame(TGapText& g, const std::string& s) {
  ASSERT_EQ(g.size(), s.size());
  ASSERT_EQ(g.empty(), s.empty());
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(g[i], s[i]) << "at " << i;
  for (size_t pos = 0; pos <= s.size() + 1; ++pos) {
    for (const char* what : {"\r\n", "\n", "ab", "x", "", "\r\n\r\n"})
      ASSERT_EQ(g.find(what, pos), s.find(what, pos)) << "find '" << what << "' from " << pos;
    for (char c : {'\n', 'a', 'q'}) ASSERT_EQ(g.rfind(c, pos), s.rfind(c, pos)) << "rfind from " << pos;
    if (pos <= s.size()) {
      for (size_t n : {0, 1, 2, 5}) {
        ASSERT_EQ(g.substr(pos, n), s.substr(pos, n)) << pos << "+" << n;
        ASSERT_EQ(g.compare(pos, n, "\r\n") == 0, s.compare(pos, n, "\r\n") == 0) << pos << "+" << n;
      }
      ASSERT_EQ(g.substr(pos), s.substr(pos));
    }
  }
  ASSERT_EQ(g.rfind('\n'), s.rfind('\n'));
  ASSERT_EQ(std::string(g.data(), g.size()), s);
}

TEST(GapText, AnswersAsAStringWithTheSameChangesWhereverItsGapStands) {
  // The gap at every place of a short text, inside a line break too (an
  // empty change moves the gap there and changes nothing else).
  const std::string shortText = "a\r\nb\r\n\nab\r\n";
  for (size_t at = 0; at <= shortText.size(); ++at) {
    SCOPED_TRACE(at);
    TGapText g;
    g = shortText;
    g.replace(at, 0, "");
    ExpectSame(g, shortText);
  }
  TGapText g;
  std::string s;
  g = "ab\r\ncd";
  s = "ab\r\ncd";
  ExpectSame(g, s);
  const char* pieces[] = {"x", "\r\n", "ab", "", "\r", "\n", "a long piece of text with ab in it\r\n"};
  unsigned seed = 2024;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 400; ++step) {
    const size_t pos = next(static_cast<unsigned>(s.size()) + 1);
    const size_t n = next(4);
    const std::string piece = pieces[next(7)];
    g.replace(pos, n, piece);
    s.replace(pos, std::min(n, s.size() - pos), piece);
    SCOPED_TRACE(step);
    // data() closes the gap; some steps ask their questions with it open.
    if (step % 10 == 0) ExpectSame(g, s);
    else ASSERT_EQ(g.substr(0), s);
  }
  ExpectSame(g, s);
  // Text set afresh drops the gap with the old text.
  g = std::string("fresh");
  ExpectSame(g, "fresh");
  g = std::string();
  ExpectSame(g, "");
}

}  // namespace
