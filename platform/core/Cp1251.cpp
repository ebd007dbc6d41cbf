/*
 * Converts text between Windows-1251 bytes, UTF-8 and UTF-16, and classifies, re-cases and orders
 * 1251 text. The conversions go through a Unicode code point: kHigh gives it for a high byte,
 * FromUnicode finds the way back, and DecodeUtf8 and AppendUtf8 handle the UTF-8 side. Casing,
 * class tests and comparisons read one set of byte-indexed tables, built at first use and not
 * changed afterwards. The name functions lose less than the plain ones: a character the page lacks
 * is written as byte 0x98 and six hex digits, which NameToWide reads back.
 */
#include "platform/core/Cp1251.h"

#include <algorithm>
#include <array>

namespace {

// Code points of the bytes 0x80..0xFF.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Separate bits, so that one mask can test several classes at once, as IsAlphaNumeric does.
enum : unsigned char { kUpper = 1, kLower = 2, kDigit = 4, kSpace = 8, kSymbol = 16 };

struct Tables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<unsigned char, 256> flags{};
  std::array<int, 256> weight{};  // case-insensitive sort weight
  // The place of each byte's weight among the page's distinct weights,
  // from 1: a byte for a byte, in the weights' order, never 0.
  std::array<unsigned char, 256> weightRank{};

  // The order of the steps matters: the symbol pass relies on the letter and digit flags, and the
  // sort weights rely on the finished upper table.
  Tables() {
    for (int i = 0; i < 256; ++i) {
      upper[i] = lower[i] = static_cast<unsigned char>(i);
    }
    auto pair = [this](int up, int lo) {
      upper[lo] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(lo);
      flags[up] |= kUpper;
      flags[lo] |= kLower;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
    // Letter pairs whose two cases do not lie 32 apart, so the loops above cannot reach them.
    const int pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                            {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                            {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    for (auto& p : pairs) pair(p[0], p[1]);
    flags[0xB5] |= kLower;  // micro sign: a letter without a capital in this page
    for (int c = '0'; c <= '9'; ++c) flags[c] |= kDigit;
    for (int c : {' ', '\t', '\r', '\n', '\f', '\v'}) flags[c] |= kSpace;
    for (int c = 0x21; c < 0x7F; ++c)
      if (!(flags[c] & (kUpper | kLower | kDigit))) flags[c] |= kSymbol;
    for (int c : {0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x91, 0x92, 0x93, 0x94, 0x95,
                  0x96, 0x97, 0x99, 0x9B, 0xA4, 0xA6, 0xA7, 0xA9, 0xAB, 0xAC, 0xAE, 0xB0, 0xB1,
                  0xB6, 0xB7, 0xB9, 0xBB})
      flags[c] |= kSymbol;
    // Sort weights: the code point of the upper-case form, doubled so that
    // Ё can sit between Е and Ж.
    for (int i = 0; i < 256; ++i) {
      unsigned char u = upper[i];
      char32_t cp = u < 0x80 ? u : kHigh[u - 0x80];
      weight[i] = static_cast<int>(cp) * 2;
    }
    // Ё is U+0401 and would otherwise sort before А. Е weighs 0x82A and Ж 0x82C, so 0x82B falls
    // between them; both cases are set here because the loop has already filled them in.
    weight[0xA8] = weight[0xB8] = 0x0415 * 2 + 1;
    // Ranks are positions in the sorted list without repeats. The 73 case pairs share their
    // weights, which leaves at most 183 ranks, so 1 plus the position fits a byte.
    std::array<int, 256> sorted = weight;
    std::sort(sorted.begin(), sorted.end());
    const auto distinct = std::unique(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
      weightRank[i] =
          static_cast<unsigned char>(1 + (std::lower_bound(sorted.begin(), distinct, weight[i]) - sorted.begin()));
  }
};

// Built on the first call, which also makes the tables usable from other static initialisers; the
// language makes that first initialisation thread-safe.
const Tables& T() {
  static const Tables t;
  return t;
}

// char may be signed, and a byte from 0x80 up would then be a negative table index.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Appends cp in one to four bytes; Ж, U+0416, becomes 0xD0 0x96. It does not test for surrogates:
// WideToUtf8 replaces unpaired ones first, and kHigh holds none.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

namespace cp1251 {

char32_t ToUnicode(unsigned char c) { return c < 0x80 ? c : kHigh[c - 0x80]; }

// Answers false, leaving out untouched, when the page has no byte for cp.
bool FromUnicode(char32_t cp, unsigned char& out) {
  if (cp < 0x80) {
    out = static_cast<unsigned char>(cp);
    return true;
  }
  // А to я are contiguous both in Unicode and in the page, so U+0416 becomes 0xC6 by arithmetic.
  // This is why the search below needs only the first 64 entries of kHigh.
  if (cp >= 0x0410 && cp <= 0x044F) {
    out = static_cast<unsigned char>(cp - 0x0410 + 0xC0);
    return true;
  }
  for (int i = 0; i < 0x40; ++i) {
    // The entry for byte 0x98 is U+FFFD. Without the second test the replacement character would
    // turn into 0x98, the byte that starts a name escape.
    if (kHigh[i] == cp && cp != 0xFFFD) {
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

char ToUpper(char c) { return static_cast<char>(T().upper[U(c)]); }
char ToLower(char c) { return static_cast<char>(T().lower[U(c)]); }

void ToLower(char* Text, std::size_t Length) {
  const auto& lower = T().lower;
  for (std::size_t i = 0; i < Length; ++i) Text[i] = static_cast<char>(lower[U(Text[i])]);
}
bool IsUpper(char c) { return T().flags[U(c)] & kUpper; }
bool IsLower(char c) { return T().flags[U(c)] & kLower; }
bool IsAlpha(char c) { return T().flags[U(c)] & (kUpper | kLower); }
bool IsDigit(char c) { return T().flags[U(c)] & kDigit; }
bool IsAlphaNumeric(char c) { return T().flags[U(c)] & (kUpper | kLower | kDigit); }
bool IsSpace(char c) { return T().flags[U(c)] & kSpace; }

// The bits add up: 'A' gives 0x8040, '+' gives 0x48, and a digit just 0x40.
Word CType3(char c) {
  Word w = 0;
  if (U(c) < 0x80) w |= 0x40;
  if (IsAlpha(c)) w |= 0x8000;
  if (T().flags[U(c)] & kSymbol) w |= 0x8;
  return w;
}

// Compares by weight, ignoring case, and answers -1, 0 or 1. When one string is the start of the
// other, the shorter sorts first.
int CompareText(std::string_view a, std::string_view b) {
  const auto& t = T();
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int d = t.weight[U(a[i])] - t.weight[U(b[i])];
    if (d != 0) return d < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Comparing two keys as unsigned bytes, as std::string does, orders them as CompareText orders the
// texts, because ranks keep the order of the weights. The key is as long as the text.
std::string TextSortKey(std::string_view s) {
  const auto& t = T();
  std::string key(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) key[i] = static_cast<char>(t.weightRank[U(s[i])]);
  return key;
}

// Case only breaks ties: "a" sorts before "A", but both sort before "b". A zero from CompareText
// means equal lengths, so the loop can index b by the size of a.
int CompareStr(std::string_view a, std::string_view b) {
  int r = CompareText(a, b);
  if (r != 0) return r;
  // Same letters: lower case sorts before upper case, as the locale does.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    bool al = IsLower(a[i]);
    bool bl = IsLower(b[i]);
    if (al != bl) return al ? -1 : 1;
    return U(a[i]) < U(b[i]) ? -1 : 1;
  }
  return 0;
}

}  // namespace cp1251

std::string AnsiToUtf8(std::string_view s) {
  std::string out;
  // Just a starting size: ASCII takes one byte and Cyrillic letters two, while some signs, such as
  // the euro, take three.
  out.reserve(s.size() + s.size() / 2);
  for (char c : s) AppendUtf8(out, cp1251::ToUnicode(U(c)));
  return out;
}

namespace {
// Decodes one UTF-8 sequence at s[i]; malformed input yields U+FFFD and
// consumes one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  unsigned char c = U(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte tells the length; 0 marks a stray continuation byte or an invalid lead. The
  // caller must pass i inside s.
  int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
  // 4.
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = U(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded afresh and
      // a valid character there is not lost.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}
}  // namespace

// A character outside the page becomes one '?', however many bytes it took. Malformed input does
// too, since FromUnicode refuses U+FFFD.
AnsiString Utf8ToAnsi(std::string_view utf8) {
  AnsiString out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, i);
    unsigned char b;
    out += cp1251::FromUnicode(cp, b) ? static_cast<char>(b) : '?';
  }
  return out;
}

// One byte gives exactly one UTF-16 unit, as every entry of kHigh fits in 16 bits.
WideString AnsiToWide(std::string_view s) {
  WideString out;
  out.reserve(s.size());
  for (char c : s) out += static_cast<char16_t>(cp1251::ToUnicode(U(c)));
  return out;
}

// Reads the seven-byte escape at i: 0x98 "01F600" gives U+1F600. Lower-case digits, surrogates and
// values above U+10FFFF are refused. cp is meaningful only when the answer is true.
bool ReadNameEscape(std::string_view s, size_t i, char32_t& cp) {
  if (i >= s.size() || U(s[i]) != 0x98 || i + 6 >= s.size()) return false;
  cp = 0;
  for (size_t k = 1; k <= 6; ++k) {
    const char h = s[i + k];
    const int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
    if (d < 0) return false;
    cp = cp * 16 + static_cast<char32_t>(d);
  }
  return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool HasNameEscape(std::string_view s) {
  // A 0x98 without a valid escape behind it does not count, so the search goes on from the next
  // byte.
  for (size_t i = s.find('\x98'); i != std::string_view::npos; i = s.find('\x98', i + 1)) {
    char32_t cp;
    if (ReadNameEscape(s, i, cp)) return true;
  }
  return false;
}

WideString NameToWide(std::string_view s) {
  WideString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp;
    if (ReadNameEscape(s, i, cp)) {
      // Skips the six digits; the loop's own step passes the 0x98.
      i += 6;
      // Code points from U+10FF00 up are not restored, even though WideToName can write them.
      if (cp >= 0x10FF00) cp = 0xFFFD;
      if (cp >= 0x10000) {
        // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and
        // 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        out += static_cast<char16_t>(cp);
      }
    } else {
      // A 0x98 that starts no valid escape ends up here and becomes U+FFFD.
      out += static_cast<char16_t>(cp1251::ToUnicode(U(s[i])));
    }
  }
  return out;
}

AnsiString WideToAnsi(std::u16string_view w) {
  AnsiString out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      // Consuming both halves yields one '?' for the character instead of two.
      ++i;  // a surrogate pair: never in 1251
      out += '?';
      continue;
    }
    unsigned char b;
    out += cp1251::FromUnicode(cp, b) ? static_cast<char>(b) : '?';
  }
  return out;
}

// Writes what NameToWide reads. An unpaired surrogate is escaped as U+FFFD, because ReadNameEscape
// would refuse the surrogate itself.
AnsiString WideToName(std::u16string_view w) {
  AnsiString out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = 0xFFFD;
    unsigned char b;
    // 0x98 must never stand for a character here, as the reader takes it for the start of an
    // escape.
    if (cp1251::FromUnicode(cp, b) && b != 0x98) {
      out += static_cast<char>(b);
      continue;
    }
    static const char hex[] = "0123456789ABCDEF";
    out += '\x98';
    // Six digits, padded with zeros, are the fixed width the reader expects: U+4E2D becomes 0x98
    // "004E2D".
    for (int shift = 20; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 0xF];
  }
  return out;
}

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, i);
    // DecodeUtf8 checks only the shape of a sequence, so the bytes 0xED 0xA0 0x80 arrive as
    // 0xD800, and four bytes can exceed U+10FFFF. Neither can be written as valid UTF-16.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string WideToUtf8(std::u16string_view w) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      // Joins the halves and moves i onto the low one, so it is not read again as an unpaired
      // surrogate: 0xD83D 0xDE00 gives U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// The literal's bytes must be UTF-8. The length is passed on, so a NUL inside the literal does not
// cut it short.
AnsiString operator""_a(const char* utf8, std::size_t len) { return Utf8ToAnsi({utf8, len}); }
