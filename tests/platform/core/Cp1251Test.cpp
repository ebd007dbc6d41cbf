#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

TEST(Cp1251, EveryByteRoundTripsThroughUtf8AndUtf16) {
  std::string all;
  for (int i = 0; i < 256; ++i)
    if (i != 0x98) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(Cp1251, CyrillicLettersMapToUnicode) {
  EXPECT_EQ(cp1251::ToUnicode(0xC0), U'А');
  EXPECT_EQ(cp1251::ToUnicode(0xFF), U'я');
  EXPECT_EQ(cp1251::ToUnicode(0xA8), U'Ё');
  EXPECT_EQ(cp1251::ToUnicode(0xB8), U'ё');
  EXPECT_EQ(cp1251::ToUnicode(0xB9), U'№');
  EXPECT_EQ(AnsiToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(Cp1251, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\xE2\x82\xACz"), "a\x88z");  // the euro sign exists in 1251
  EXPECT_EQ(Utf8ToAnsi("日本"), "??");
  EXPECT_EQ(Utf8ToAnsi("\xFF"), "?");  // malformed UTF-8
  EXPECT_EQ(WideToAnsi(u"\U0001F600x"), "?x");
}

TEST(Cp1251, LiteralHelperTurnsUtf8SourcesInto1251) {
  EXPECT_EQ("Безымянный"_a, "\xC1\xE5\xE7\xFB\xEC\xFF\xED\xED\xFB\xE9");
  EXPECT_EQ("plain"_a, "plain");
}

TEST(Cp1251, CaseTablesCoverEveryLetterOfThePage) {
  struct Pair { unsigned char up, lo; };
  const Pair pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8},
                        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0xA1, 0xA2}, {0xA3, 0xBC},
                        {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (auto p : pairs) {
    char u = static_cast<char>(p.up), l = static_cast<char>(p.lo);
    EXPECT_EQ(cp1251::ToUpper(l), u) << int(p.lo);
    EXPECT_EQ(cp1251::ToLower(u), l) << int(p.up);
    EXPECT_TRUE(cp1251::IsUpper(u) && cp1251::IsLower(l) && cp1251::IsAlpha(u) && cp1251::IsAlpha(l));
  }
  for (char c : {'1', ' ', '_', '\x85', '\xAB', '\xB9'}) {
    EXPECT_FALSE(cp1251::IsAlpha(c)) << int(static_cast<unsigned char>(c));
    EXPECT_EQ(cp1251::ToUpper(c), c);
  }
  EXPECT_TRUE(cp1251::IsAlphaNumeric('7'));
  EXPECT_FALSE(cp1251::IsAlphaNumeric('-'));
  // A run of every byte lowers as each byte does.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string lowered = all;
  cp1251::ToLower(lowered.data(), lowered.size());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(lowered[static_cast<std::size_t>(i)], cp1251::ToLower(all[static_cast<std::size_t>(i)])) << i;
}

TEST(Cp1251, CharacterType3Flags) {
  EXPECT_EQ(cp1251::CType3('a'), 0x8040);
  EXPECT_EQ(cp1251::CType3(','), 0x48);
  EXPECT_EQ(cp1251::CType3('\xE0'), 0x8000);
  EXPECT_EQ(cp1251::CType3('\xAB'), 0x8);
}

TEST(Cp1251, CaseInsensitiveOrderFollowsTheAlphabet) {
  EXPECT_EQ(AnsiCompareText("\xC0\xC1\xC2", "\xE0\xE1\xE2"), 0);
  EXPECT_LT(AnsiCompareText("\xC5", "\xA8"), 0);  // Е before Ё
  EXPECT_LT(AnsiCompareText("\xA8", "\xC6"), 0);  // Ё before Ж
  EXPECT_LT(AnsiCompareText("z", "\xE0"), 0);     // Latin before Cyrillic
  EXPECT_LT(AnsiCompareText("abc", "abcd"), 0);
  EXPECT_TRUE(AnsiSameText("\xCF\xF0\xE8\xE2\xE5\xF2", "\xEF\xD0\xC8\xC2\xC5\xD2"));
  EXPECT_FALSE(SameText("\xCF", "\xEF"));  // the ASCII routine leaves Cyrillic alone
  EXPECT_EQ(AnsiUpperCase("\xEF\xF0\xE8 ab"), "\xCF\xD0\xC8 AB");
}

// A sort key compares as its text does: every pair of bytes, and random
// texts over letters of both cases, Ё/ё beside Е/Ж, digits, NUL and the
// top of the page, common prefixes of different lengths included.
TEST(Cp1251, SortKeysCompareAsTheTexts) {
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
      ASSERT_EQ(sign(cp1251::TextSortKey(x).compare(cp1251::TextSortKey(y))), sign(cp1251::CompareText(x, y)))
          << a << " " << b;
    }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(cp1251::TextSortKey(all).find('\0'), std::string::npos);  // a 0 may end a key
  const std::string alphabet("aAzZ09_.\xA8\xB8\xC5\xE5\xC6\xE6\xFF\x98\x00\x7F", 18);
  std::mt19937 rng(7);
  auto text = [&] {
    std::string s(rng() % 5, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string x = text(), y = text();
    ASSERT_EQ(sign(cp1251::TextSortKey(x).compare(cp1251::TextSortKey(y))), sign(cp1251::CompareText(x, y)))
        << testing::PrintToString(x) << " " << testing::PrintToString(y);
  }
}

TEST(Cp1251, Utf8AndUtf16WithoutThePage) {
  // Cyrillic, a character 1251 lacks and one outside the basic plane.
  const std::string utf8 = "\xD0\x9F\xD1\x80\xE2\x98\x83\xF0\x9F\x98\x80";
  const WideString wide = u"\u041F\u0440\u2603\U0001F600";
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(WideToUtf8(wide), utf8);
  // Malformed input, encoded surrogates and code points past U+10FFFF are
  // shown as replacement characters, one per bad byte or sequence.
  EXPECT_EQ(Utf8ToWide("a\xFF" "b\xC3"), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), u"\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xF7\xBF\xBF\xBF"), u"\uFFFD");
  EXPECT_EQ(WideToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
}
