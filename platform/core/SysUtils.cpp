/*
 * Implements conversions, text, file-name, file and date routines on top of the C++ and POSIX
 * libraries. Text is held as 1251 bytes, and string positions count from 1. File names are turned
 * to UTF-8 by ToNativePath on the way to the system and back by FromNativePath, with an escape for
 * what 1251 cannot hold. Number parsing sits in the Try functions, which the throwing and
 * defaulting ones wrap. A date is a day count from 30 December 1899 with the time of day as its
 * fraction. SetCommandLine has to run before ParamStr and ParamCount can report arguments.
 */
#include "platform/core/SysUtils.h"

#include <fcntl.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <algorithm>
#include <clocale>
#include <locale.h>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/UserFolders.h"
#include "platform/core/detail/SafeFile.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Exceptions

AnsiString Exception::ClassName() const { return TypeClassName(typeid(*this)); }

void Abort() { throw EAbort("Operation aborted"); }

void AssertFailed(const char* expr, const char* file, int line) {
  throw EAssertionFailed(Format("Assertion failed: %s (%s, line %d)", {expr, file, line}));
}

// ---------------------------------------------------------------------------
// Format

namespace {

// Calls Format with a fixed valid pattern and one string, so the nested call cannot end up here
// again.
[[noreturn]] void FormatError(std::string_view fmt) {
  throw EConvertError(Format("Format '%s' invalid or incompatible with argument",
                             {AnsiString(fmt)}));
}

// Width is a minimum in bytes: longer text is not cut, and the -1 of a missing width leaves s as
// it is. Width 5 turns "ab" into three spaces and "ab", or the reverse when left is set.
AnsiString Pad(AnsiString s, int width, bool left) {
  if (width > static_cast<int>(s.size())) {
    AnsiString fill(width - s.size(), ' ');
    s = left ? s + fill : fill + s;
  }
  return s;
}

// Sets the sign and the fraction aside and groups the integer part from the right: "-1234567.50"
// gives "-1 234 567.50".
AnsiString ThousandSeparated(AnsiString digits) {
  // digits may start with '-'
  bool neg = !digits.empty() && digits[0] == '-';
  AnsiString d = neg ? digits.substr(1) : digits;
  auto dot = d.find('.');
  AnsiString ip = dot == AnsiString::npos ? d : d.substr(0, dot);
  AnsiString fp = dot == AnsiString::npos ? "" : d.substr(dot);
  AnsiString out;
  for (size_t i = 0; i < ip.size(); ++i) {
    // A space goes in where the digits still to come are a multiple of three: in 1234567 at i = 1
    // (6 left) and i = 4 (3 left). The test for i > 0 keeps "123" from starting with a space.
    if (i > 0 && (ip.size() - i) % 3 == 0) out += ' ';
    out += ip[i];
  }
  return (neg ? "-" : "") + out + fp;
}

}  // namespace

AnsiString Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
  return Format(fmt, std::vector<TVarRec>(args));
}

// Makes one pass over fmt. argIndex is shared by values and by "*" widths and precisions, so
// arguments are used up in the order they are written: "%*d" with 5 and 42 gives 42 padded to five
// places. An index moves that shared position, so "%1:s %0:s" with "a" and "b" gives "b a", and a
// plain "%s" after "%1:s" takes argument 2.
AnsiString Format(std::string_view fmt, const std::vector<TVarRec>& args) {
  AnsiString out;
  size_t argIndex = 0;
  size_t i = 0;
  // Reads a width or precision at pos and moves pos past it. The result is -1 when no digits stand
  // there, which keeps "not given" apart from 0.
  auto nextInt = [&](size_t& pos) -> int {
    if (pos < fmt.size() && fmt[pos] == '*') {
      ++pos;
      if (argIndex >= args.size() || args[argIndex].kind != TVarRec::Kind::Int) FormatError(fmt);
      return static_cast<int>(args[argIndex++].i);
    }
    int v = -1;
    while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
      v = (v < 0 ? 0 : v) * 10 + (fmt[pos] - '0');
      // Checked after each digit, so v * 10 stays within an int.
      if (v > 100000) FormatError(fmt);
      ++pos;
    }
    return v;
  };
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= fmt.size()) FormatError(fmt);
    if (fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index:]
    {
      // Digits after "%" may be an index or a width, and the ":" behind them decides. They are
      // read ahead with j; in "%5d" there is no colon, so i stays put and nextInt reads the 5 as a
      // width.
      size_t j = i;
      size_t n = 0;
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && n < 100000) n = n * 10 + (fmt[j++] - '0');
      if (j > i && j < fmt.size() && fmt[j] == ':') {
        argIndex = n;
        i = j + 1;
      }
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = nextInt(i);
    int prec = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      prec = nextInt(i);
      // A dot with no number behind it means precision 0, so "%.s" yields empty text.
      if (prec < 0) prec = 0;
    }
    if (i >= fmt.size()) FormatError(fmt);
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    bool upperHex = fmt[i] == 'X';
    ++i;
    if (argIndex >= args.size()) FormatError(fmt);
    // Taken after width and precision, because a "*" in either uses up an argument that stands
    // before the value.
    const TVarRec& a = args[argIndex++];
    AnsiString piece;
    switch (type) {
      case 'd':
      case 'u': {
        if (a.kind != TVarRec::Kind::Int) FormatError(fmt);
        Int64 v = a.i;
        // A negative value is printed as its low 32 bits: -1 gives 4294967295.
        if (type == 'u' && v < 0) v = static_cast<Int64>(static_cast<std::uint32_t>(v));
        // The magnitude of the lowest Int64 does not fit the signed type, so one is added before
        // the negation and again after it as unsigned: -5 becomes 4, then 5.
        AnsiString digits = v < 0 ? std::to_string(static_cast<unsigned long long>(-(v + 1)) + 1)
                                  : std::to_string(v);
        // Precision is a minimum number of digits, with the sign put on afterwards: "%.5d" of -42
        // gives "-00042".
        if (prec > static_cast<int>(digits.size())) digits = AnsiString(prec - digits.size(), '0') + digits;
        piece = (v < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (a.kind != TVarRec::Kind::Int) FormatError(fmt);
        char buf[32];
        // A negative value that fits in 32 bits is shown as a 32-bit pattern, so -1 gives eight F
        // digits; one below INT_MIN gives sixteen digits.
        std::snprintf(buf, sizeof buf, upperHex ? "%llX" : "%llX",
                      static_cast<unsigned long long>(a.i < 0 && a.i >= INT_MIN ? static_cast<std::uint32_t>(a.i) : static_cast<unsigned long long>(a.i)));
        piece = buf;
        if (prec > static_cast<int>(piece.size())) piece = AnsiString(prec - piece.size(), '0') + piece;
        break;
      }
      case 's': {
        if (a.kind != TVarRec::Kind::Str && a.kind != TVarRec::Kind::Char) FormatError(fmt);
        piece = a.s;
        // For text, precision is a maximum: "%.2s" of "abcd" gives "ab".
        if (prec >= 0 && prec < static_cast<int>(piece.size())) piece.resize(prec);
        break;
      }
      case 'c': {
        if (a.kind == TVarRec::Kind::Char) piece = a.s;
        else if (a.kind == TVarRec::Kind::Int) piece = AnsiString(1, static_cast<char>(a.i));
        else FormatError(fmt);
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        double v;
        if (a.kind == TVarRec::Kind::Float) v = a.f;
        else FormatError(fmt);
        char buf[512];
        if (type == 'e') {
          // Precision here counts significant digits, while printf counts those after the point,
          // hence the minus one: "%.3e" of 1234.5 gives 1.23E+03. Without a precision there are 15
          // significant digits.
          std::snprintf(buf, sizeof buf, "%.*E", prec < 0 ? 14 : (prec > 0 ? prec - 1 : 0), v);
        } else if (type == 'g') {
          std::snprintf(buf, sizeof buf, "%.*G", prec < 0 ? 15 : prec, v);
        } else {
          // With at most 18 decimals the longest double, 309 digits before the point, still fits
          // in buf.
          std::snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : std::min(prec, 18), v);
        }
        piece = buf;
        if (type == 'n' || type == 'm') piece = ThousandSeparated(piece);
        break;
      }
      case 'p': {
        if (a.kind != TVarRec::Kind::Pointer) FormatError(fmt);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p)));
        piece = buf;
        break;
      }
      default:
        FormatError(fmt);
    }
    out += Pad(piece, width, left);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Numbers

AnsiString IntToStr(Int64 value) { return std::to_string(value); }

// digits is a minimum held between 0 and 16: 255 with 4 gives "00FF". A longer number is not cut,
// so -1 gives sixteen F digits whatever digits says.
AnsiString IntToHex(Int64 value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : std::min(digits, 16),
                static_cast<unsigned long long>(value));
  return buf;
}

// Accepts blanks at both ends, one sign, then "$" or "0x" for hexadecimal, so "-$10" is -16. value
// is written only when the result is true.
bool TryStrToInt64(const AnsiString& s, Int64& value) {
  size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing is left after the sign or prefix: "", "-" and "$" are not numbers.
  if (i >= n) return false;
  unsigned long long acc = 0;
  // A positive hexadecimal number may name the whole 64-bit pattern
  // ("$FFFFFFFFFFFFFFFF" is -1); a negative one only a magnitude the type
  // holds.
  const unsigned long long limit = neg ? (1ULL << 63) : base == 16 ? ~0ULL : (1ULL << 63) - 1;
  for (; i < n; ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tested before multiplying, so acc cannot wrap. For a positive decimal with acc at
    // 922337203685477580, a 7 is accepted since (limit - 7) / 10 equals acc; an 8 makes it one
    // less, and the number is refused.
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  // Negated as unsigned, so that the magnitude of INT64_MIN needs no
  // signed negation.
  value = static_cast<Int64>(neg ? 0ULL - acc : acc);
  return true;
}

// Parses as 64 bits first and then narrows, leaving value untouched on failure.
bool TryStrToInt(const AnsiString& s, int& value) {
  Int64 v;
  if (!TryStrToInt64(s, v)) return false;
  // Hexadecimal may name the full 32-bit pattern ("$FFFFFFFF" is -1).
  bool hex = s.find('$') != AnsiString::npos || s.find("0x") != AnsiString::npos ||
             s.find("0X") != AnsiString::npos;
  // A negative hexadecimal number such as "-$1" skips this branch and goes to the range check
  // below.
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    value = static_cast<int>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const AnsiString& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  return v;
}

Int64 StrToInt64(const AnsiString& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  return v;
}

// A number outside the int range gives def as well, not just text that is no number.
int StrToIntDef(const AnsiString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3". From 1E15 up the
// exponent form is used.
AnsiString FloatToStr(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return buf;
}

// The "-1" written for true reads back as true, since StrToBool takes a non-zero number for true.
AnsiString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

// Tries the two words without regard to case, then a number, where "2" is as true as "-1". Other
// text, or a number too large for 64 bits, gives def.
bool StrToBoolDef(const AnsiString& s, bool def) {
  if (SameText(Trim(s), "True")) return true;
  if (SameText(Trim(s), "False")) return false;
  Int64 v;
  if (TryStrToInt64(s, v)) return v != 0;
  return def;
}

bool StrToBool(const AnsiString& s) {
  if (SameText(Trim(s), "True")) return true;
  if (SameText(Trim(s), "False")) return false;
  Int64 v;
  if (TryStrToInt64(s, v)) return v != 0;
  throw EConvertError(Format("'%s' is not a valid boolean value", {s}));
}

// ---------------------------------------------------------------------------
// Strings

int Pos(std::string_view sub, std::string_view s) {
  // find would report an empty sub at the first position; here it counts as not found.
  if (sub.empty()) return 0;
  auto p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int PosEx(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
  // offset and the result both count from 1 in the whole of s: "a" in "banana" from offset 3 is
  // found at 4.
  auto p = s.find(sub, offset - 1);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// An index below 1 is moved to 1 with count unchanged, so Copy("abc", 0, 2) gives "ab". A count
// past the end takes what is there, and an index past the end gives an empty string.
AnsiString Copy(const AnsiString& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int>(s.size())) return {};
  return s.substr(index - 1, count);
}

void Delete(AnsiString& s, int index, int count) {
  // Unlike Copy, an index below 1 is not moved up: nothing is deleted.
  if (index < 1 || index > static_cast<int>(s.size()) || count <= 0) return;
  s.erase(index - 1, count);
}

// The position is held between the start and just past the end, so "x" inserted into "abc" at 99
// gives "abcx" and insert cannot throw for its position.
void Insert(const AnsiString& sub, AnsiString& s, int index) {
  if (index < 1) index = 1;
  if (index > static_cast<int>(s.size()) + 1) index = static_cast<int>(s.size()) + 1;
  s.insert(index - 1, sub);
}

AnsiString StringOfChar(char c, int count) { return count > 0 ? AnsiString(count, c) : AnsiString(); }

namespace {
// Control characters count as blanks too. The cast is needed where char is signed: 1251 letters
// from 0x80 up would be negative and pass for blanks.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}

AnsiString Trim(const AnsiString& s) { return TrimLeft(TrimRight(s)); }

AnsiString TrimLeft(const AnsiString& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

AnsiString TrimRight(const AnsiString& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// Changes a to z only. Bytes from 0x80 up, Cyrillic among them, keep their case here;
// AnsiUpperCase is the one that goes through the 1251 tables.
AnsiString UpperCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

AnsiString LowerCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Compares by byte value and narrows the result to -1, 0 or 1, so callers may test for those
// numbers.
int CompareStr(const AnsiString& a, const AnsiString& b) {
  int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Ignores case for ASCII letters only, as UpperCase does.
int CompareText(const AnsiString& a, const AnsiString& b) { return CompareStr(UpperCase(a), UpperCase(b)); }

bool SameText(const AnsiString& a, const AnsiString& b) { return CompareText(a, b) == 0; }

AnsiString AnsiUpperCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = cp1251::ToUpper(c);
  return r;
}

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString r = s;
  cp1251::ToLower(r.data(), r.size());
  return r;
}

int AnsiCompareStr(const AnsiString& a, const AnsiString& b) { return cp1251::CompareStr(a, b); }
int AnsiCompareText(const AnsiString& a, const AnsiString& b) { return cp1251::CompareText(a, b); }
bool AnsiSameText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) == 0; }
bool AnsiSameStr(const AnsiString& a, const AnsiString& b) { return a == b; }
// A 1251 character is one byte, so a byte position is also a character position.
int AnsiPos(const AnsiString& sub, const AnsiString& s) { return Pos(sub, s); }

AnsiString QuotedStr(const AnsiString& s) { return AnsiQuotedStr(s, '\''); }

// A quote inside the text is doubled, which AnsiExtractQuotedStr undoes: It's becomes 'It''s'.
AnsiString AnsiQuotedStr(const AnsiString& s, char quote) {
  AnsiString r(1, quote);
  for (char c : s) {
    if (c == quote) r += quote;
    r += c;
  }
  r += quote;
  return r;
}

// Reads one quoted string at p and leaves p just past its closing quote, so a caller can go on
// from there. If p is not at a quote, it stays where it is and the result is empty. A string
// without a closing quote is read up to end.
AnsiString AnsiExtractQuotedStr(const char*& p, const char* end, char quote) {
  AnsiString r;
  if (p >= end || *p != quote) return r;
  ++p;
  while (p < end) {
    if (*p == quote) {
      // Two quotes in a row stand for one in the text and do not close the string: 'a''b' gives
      // a'b.
      if (p + 1 < end && p[1] == quote) {
        r += quote;
        p += 2;
        continue;
      }
      ++p;
      break;
    }
    r += *p++;
  }
  return r;
}

AnsiString AnsiDequotedStr(const AnsiString& s, char quote) {
  const char* p = s.data();
  const char* end = p + s.size();
  if (s.empty() || s[0] != quote) return s;
  // Moves p past the quoted part. In 'a'b the b is left over, p stops before end, and s comes back
  // unchanged.
  AnsiString r = AnsiExtractQuotedStr(p, end, quote);
  // Only a properly closed string is dequoted.
  if (p != end || s.size() < 2 || s.back() != quote) return s;
  return r;
}

// With rfIgnoreCase the search runs over upper-case copies, but the text between matches is taken
// from s, so its case is kept. This relies on the upper-casing going byte for byte: a position in
// hay is the same position in s.
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern,
                         const AnsiString& newPattern, TReplaceFlags flags) {
  // An empty pattern would match without moving pos, and with rfReplaceAll the loop would not end.
  if (oldPattern.empty()) return s;
  bool ignoreCase = flags.Contains(TReplaceFlag::rfIgnoreCase);
  AnsiString hay = ignoreCase ? AnsiUpperCase(s) : s;
  AnsiString pat = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
  AnsiString out;
  size_t pos = 0;
  while (true) {
    size_t f = hay.find(pat, pos);
    if (f == AnsiString::npos) break;
    out.append(s, pos, f - pos);
    out += newPattern;
    // The search goes on behind the match in the source, so inserted text is not searched again:
    // "aa" to "a" in "aaa" gives "aa".
    pos = f + pat.size();
    if (!flags.Contains(TReplaceFlag::rfReplaceAll)) break;
  }
  out.append(s, pos, AnsiString::npos);
  return out;
}

// Turns CR LF, a lone CR and a lone LF into CR LF. An LF followed by a CR counts as two breaks
// here, whereas UnifyLineBreaks takes the pair as one.
AnsiString AdjustLineBreaks(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a pair is skipped, or it would be written as a second break.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

AnsiString UnifyLineBreaks(const AnsiString& s, const AnsiString& lineBreak) {
  AnsiString out;
  out.reserve(s.size() + s.size() / 16);
  // Whole runs between breaks are copied at once.
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    out.append(p, q);
    if (q == end) break;
    // A break may be one character or a pair in either order. The second must differ from the
    // first, so LF LF stays two breaks, an empty line.
    const char other = *q == '\r' ? '\n' : '\r';
    if (++q < end && *q == other) ++q;
    out += lineBreak;
    p = q;
  }
  return out;
}

// ---------------------------------------------------------------------------
// File names

namespace {
inline bool IsDelim(char c) { return c == '\\' || c == '/'; }
}

bool IsPathDelimiter(const AnsiString& s, int index) {
  return index >= 1 && index <= static_cast<int>(s.size()) && IsDelim(s[index - 1]);
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
  // An empty s does not end in a delimiter and so becomes the delimiter alone; JoinPath tests for
  // an empty folder before calling this.
  if (!s.empty() && IsDelim(s.back())) return s;
  return s + PathDelim;
}

// Removes repeated delimiters too, but leaves the last character, so the root "/" stays "/".
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
  AnsiString r = s;
  while (r.size() > 1 && IsDelim(r.back())) r.pop_back();
  return r;
}

namespace {
// Gives a position counted from 0, or npos where the name has no folder part.
size_t LastDelim(const AnsiString& s) {
  for (size_t i = s.size(); i > 0; --i)
    if (IsDelim(s[i - 1])) return i - 1;
  return AnsiString::npos;
}
}  // namespace

// Keeps the final delimiter: "a/b/c.txt" gives "a/b/", while ExtractFileDir gives "a/b".
AnsiString ExtractFilePath(const AnsiString& fileName) {
  size_t p = LastDelim(fileName);
  return p == AnsiString::npos ? AnsiString() : fileName.substr(0, p + 1);
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
  size_t p = LastDelim(fileName);
  if (p == AnsiString::npos) return {};
  // For a file in the root the delimiter is the folder; cutting it off would leave an empty
  // string, which means no folder.
  if (p == 0) return fileName.substr(0, 1);
  return fileName.substr(0, p);
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  size_t p = LastDelim(fileName);
  return p == AnsiString::npos ? fileName : fileName.substr(p + 1);
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  // The dot is looked for in the name alone, so "dir.d/file" has no extension. The result includes
  // the dot, and for ".profile" it is the whole name.
  AnsiString name = ExtractFileName(fileName);
  size_t p = name.rfind('.');
  return p == AnsiString::npos ? AnsiString() : name.substr(p);
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext) {
  AnsiString name = ExtractFileName(fileName);
  size_t p = name.rfind('.');
  // p counts from the start of the bare name, and base turns it into a position in fileName. With
  // ".zip", "a/c.tar.gz" becomes "a/c.tar.zip".
  size_t base = fileName.size() - name.size();
  if (p == AnsiString::npos) return fileName + ext;
  return fileName.substr(0, base + p) + ext;
}

// Backslashes are changed in relative only; folder is taken as given. An empty folder leaves the
// result relative.
AnsiString JoinPath(const AnsiString& folder, const AnsiString& relative) {
  AnsiString r = relative;
  for (char& c : r)
    if (c == '\\') c = '/';
  if (folder.empty()) return r;
  return IncludeTrailingPathDelimiter(folder) + r;
}

namespace {
// Appends cp in UTF-8 form, except that the range kept for raw bytes gives back the single byte:
// 0x10FFE9 writes 0xE9. That is how a name that was not UTF-8 regains its bytes.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp >= 0x10FF00 && cp <= 0x10FFFF) {  // a raw byte of a name that is not UTF-8
    out += static_cast<char>(cp - 0x10FF00);
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC: the top four bits, then two groups of six.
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

// Turns the 1251 form of a name into the bytes the system uses. It undoes the escapes written by
// FromNativePath, so the two must agree on their form.
std::string ToNativePath(const AnsiString& fileName) {
  std::string out;
  out.reserve(fileName.size() + fileName.size() / 2);
  for (size_t i = 0; i < fileName.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(fileName[i]);
    char32_t cp;
    // A bare backslash is a separator. One that belongs to a name arrives as an escape and is
    // handled by the next branch.
    if (c == '\\') {
      out += '/';
    } else if (ReadNameEscape(fileName, i, cp)) {
      AppendCodePoint(out, cp);
      // An escape takes seven bytes, the 0x98 mark and six hexadecimal digits; the loop's own step
      // adds the seventh.
      i += 6;
    } else {
      AppendCodePoint(out, cp1251::ToUnicode(c));
    }
  }
  return out;
}

// Turns a UTF-8 name into its 1251 form. A character without a 1251 byte, and a byte that is not
// UTF-8, is written as 0x98 and six hexadecimal digits, so U+4E2D becomes 0x98 followed by
// "004E2D".
AnsiString FromNativePath(const std::string& nativeName) {
  // Plain ASCII without a backslash reads the same in both forms (most
  // names): no character to convert.
  if (std::all_of(nativeName.begin(), nativeName.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; }))
    return nativeName;
  AnsiString out;
  out.reserve(nativeName.size());
  for (size_t i = 0; i < nativeName.size();) {
    unsigned char c = static_cast<unsigned char>(nativeName[i]);
    char32_t cp;
    // The lead byte tells the length. A continuation byte or an impossible lead gives 0 and is
    // treated as a raw byte below.
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = len > 0 && i + len <= nativeName.size();
    // Strips the length bits of the lead byte. For D0 96 the mask 0x1F leaves 0x10, and the loop
    // then adds six bits from the second byte: 0x416.
    cp = len == 1 ? c : len ? (c & (0x7F >> len)) : 0;
    for (size_t k = 1; valid && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(nativeName[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the shortest form of a character is UTF-8 (written back, a longer
    // one would give other bytes), and surrogates, code points past U+10FFFF
    // and those the escape keeps for raw bytes are none.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF, for example, would decode to "/" in two bytes; it is below 0x80, the least for that
    // length, so both bytes are kept raw.
    if (valid && len > 1 && (cp < kLeast[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0x10FF00)) valid = false;
    if (!valid) {
      // A byte that is not UTF-8: keep it reversibly as its own code point
      // in the private range the escape reserves for raw bytes.
      cp = 0x10FF00 + c;
      // Only the one byte is used up, so reading starts afresh at the next, which may begin a good
      // character.
      len = 1;
    }
    // A backslash of a name is escaped too: in the 1251 form "\\" is only
    // ever a separator.
    unsigned char b;
    // 0x98 is the mark of an escape, so a character that is or maps to it is escaped itself;
    // otherwise ToNativePath could misread what follows.
    if (cp != 0x98 && cp != '\\' && cp1251::FromUnicode(cp, b) && b != 0x98) {
      out += static_cast<char>(b);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(cp));
      out += static_cast<char>(0x98);
      out += buf;
    }
    i += len;
  }
  return out;
}

// Completes the name against the current folder and resolves "." and ".." as text, without
// following links or asking whether the file exists. On an error the name comes back as given.
AnsiString ExpandFileName(const AnsiString& fileName) {
  std::error_code ec;
  fs::path p(ToNativePath(fileName));
  fs::path abs = fs::absolute(p, ec);
  if (ec) return fileName;
  return FromNativePath(abs.lexically_normal().string());
}

bool FileExists(const AnsiString& fileName) {
  struct stat st;
  // stat follows links, so a link to nothing does not exist. Whatever is not a folder counts as a
  // file here, devices and pipes included.
  return ::stat(ToNativePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& dir) {
  struct stat st;
  return ::stat(ToNativePath(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const AnsiString& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(ToNativePath(ExcludeTrailingPathDelimiter(dir)), ec);
  // Looks at the disk afterwards instead of using the result of create_directories, which is also
  // false when the folder was there before.
  return DirectoryExists(dir);
}

bool CreateDir(const AnsiString& dir) { return ::mkdir(ToNativePath(dir).c_str(), 0777) == 0; }
bool RemoveDir(const AnsiString& dir) { return ::rmdir(ToNativePath(dir).c_str()) == 0; }
bool DeleteFile(const AnsiString& fileName) { return ::unlink(ToNativePath(fileName).c_str()) == 0; }

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  // Like the class library: never replaces an existing file.
  if (FileExists(newName) || DirectoryExists(newName)) return false;
  return ::rename(ToNativePath(oldName).c_str(), ToNativePath(newName).c_str()) == 0;
}

Int64 FileSize(const AnsiString& fileName) {
  struct stat st;
  // -1 tells a file that cannot be examined from an empty one.
  if (::stat(ToNativePath(fileName).c_str(), &st) != 0) return -1;
  return st.st_size;
}

AnsiString GetCurrentDir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? AnsiString() : FromNativePath(p.string());
}

bool SetCurrentDir(const AnsiString& dir) { return ::chdir(ToNativePath(dir).c_str()) == 0; }

namespace {
// A static inside a function is made at its first use, so it is ready even for code that runs
// before main.
std::vector<AnsiString>& Args() {
  static std::vector<AnsiString> args;
  return args;
}
}  // namespace

// On Linux the link to the running program ends in " (deleted)" once its file has been removed or
// replaced. The suffix is cut to give the place the program was started from.
std::string ProgramPathOfLink(const std::string& link) {
  static constexpr std::string_view kDeleted = " (deleted)";
  std::error_code ec;
  // A file that really bears this ending exists under the full name, and that name is kept.
  if (link.size() <= kDeleted.size() || !link.ends_with(kDeleted) || fs::exists(link, ec)) return link;
  return link.substr(0, link.size() - kDeleted.size());
}

void SetCommandLine(int argc, char** argv) {
  // A second call replaces the arguments of the first.
  Args().clear();
  for (int i = 0; i < argc; ++i) Args().push_back(FromNativePath(argv[i] ? argv[i] : ""));
}

AnsiString ParamStr(int index) {
  // The program's path comes from the system, since the first argument may be a bare name or
  // whatever the starter passed. That argument is used only where the link cannot be read.
  if (index == 0) {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return FromNativePath(ProgramPathOfLink(exe.string()));
  }
  if (index < 0 || index >= static_cast<int>(Args().size())) return {};
  return Args()[index];
}

// The program's own name is not counted, and before SetCommandLine the count is 0, not -1.
int ParamCount() { return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1; }

AnsiString ExeDir() { return ExtractFilePath(ParamStr(0)); }

AnsiString UserHomeDir() {
  // An unset, empty or relative HOME is passed over in favour of the user database.
  if (const char* h = std::getenv("HOME"); h && *h == '/') return FromNativePath(h);
  // getpwuid_r puts its strings in this buffer, and pw_dir points into it, so the folder must be
  // converted before buf goes.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return FromNativePath(found->pw_dir);
  return {};
}

// True for a real folder of this user with no rights for group or others: mode 0700 passes, 0750
// does not.
bool IsPrivateFolder(const AnsiString& Dir) {
  struct stat st {};
  // The trailing delimiter has to go, because with it lstat would follow a link to the folder
  // behind it.
  const std::string native = ToNativePath(ExcludeTrailingPathDelimiter(Dir));
  return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// The name is the same for each run of one user, so the folder often exists already. The result of
// mkdir is therefore not looked at; the check afterwards decides. An empty result means the folder
// cannot be used.
AnsiString UserTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vellumar-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  // A folder of that name that another user made, one others may enter (and
  // may have put things in), or a link is not used.
  const AnsiString result = FromNativePath(dir);
  return IsPrivateFolder(result) ? IncludeTrailingPathDelimiter(result) : AnsiString();
}

namespace {
// A private folder made for this process when no other is to be had.
const std::string& ProcessTempDir() {
  // Runs once and keeps its answer for the life of the process. mkdtemp writes the chosen name
  // over the X characters in pattern and makes the folder for this user only.
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vellumar-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
  }();
  return dir;
}
}  // namespace

// Takes the first place that is to be had: the configured folder, the home folder, the user's
// temporary folder, then one for this process. The result ends in a slash, so a file name can be
// added directly. The folder is created on the way, but its path is returned even if that fails.
AnsiString UserConfigDir() {
  AnsiString dir;
  // A relative path is ignored, since it would depend on the current folder.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    dir = FromNativePath(std::string(x) + "/vellumar/");
  } else if (const AnsiString home = UserHomeDir(); !home.empty()) {
    dir = IncludeTrailingPathDelimiter(home) + ".config/vellumar/";
  } else if (const AnsiString temp = UserTempDir(); !temp.empty()) {
    dir = temp + "config/";
  } else {
    dir = FromNativePath(ProcessTempDir() + "/config/");
  }
  ForceDirectories(dir);
  return dir;
}

bool MatchesMask(const AnsiString& name, const AnsiString& mask) {
  // Iterative wildcard match with backtracking on the last "*".
  size_t n = 0, m = 0, star = AnsiString::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || cp1251::ToUpper(mask[m]) == cp1251::ToUpper(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      // star remembers where the "*" stands and mark where its share of the name ends. It covers
      // nothing at first.
      star = m++;
      mark = n;
    } else if (star != AnsiString::npos) {
      // A mismatch after a "*" lets it cover one more character and tries the rest of the mask
      // again. For "abcb" and "*b" the first b matches too early; the retries move mark on until
      // the last b ends both.
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up, so the mask must be too, apart from the stars skipped above.
  return m == mask.size();
}

// Lists either the folders or the other entries, sorted by name without regard to case. A folder
// that cannot be read gives an empty list, and an error on the way ends it with the names found so
// far.
std::vector<AnsiString> ListDirectory(const AnsiString& dir, const AnsiString& mask, bool folders) {
  std::vector<AnsiString> out;
  std::error_code ec;
  for (fs::directory_iterator it(ToNativePath(dir), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    // Follows links, so a link to a folder is listed among the folders.
    bool isDir = it->is_directory(ec2);
    if (isDir != folders) continue;
    AnsiString name = FromNativePath(it->path().filename().string());
    if (mask.empty() || MatchesMask(name, mask)) out.push_back(name);
  }
  std::sort(out.begin(), out.end(), [](const AnsiString& a, const AnsiString& b) {
    return AnsiCompareText(a, b) < 0;
  });
  return out;
}

AnsiString SysErrorMessage(int errorCode) { return Utf8ToAnsi(std::strerror(errorCode)); }

// Reads until the system reports the end. The reported size only serves to reserve memory and to
// work out the cap, so a file that reports 0 or grows meanwhile is still read to its end, within
// the cap.
AnsiString ReadFileBytes(const AnsiString& fileName, Int64 MaxSize) {
  const int fd = platform_detail::OpenRegularFile(fileName, O_RDONLY);
  ScopeGuard closeFile([fd] { ::close(fd); });
  struct stat st;
  AnsiString data;
  const Int64 reported = ::fstat(fd, &st) == 0 ? static_cast<Int64>(st.st_size) : 0;
  const Int64 cap = platform_detail::ReadCap(fileName, reported, MaxSize);
  if (reported > 0) data.reserve(static_cast<size_t>(reported));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before it gave data; this is no error of the file.
      if (errno == EINTR) continue;
      throw EReadError(Format("Cannot read file \"%s\". %s", {fileName, SysErrorMessage(errno)}));
    }
    if (n == 0) break;
    // Counts the bytes really read, since the file may be longer than it reported. A cap below 0
    // sets no limit.
    if (cap >= 0 && static_cast<Int64>(data.size()) + n > cap) platform_detail::TooLarge(fileName, cap);
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

void WriteFileAtomic(const AnsiString& fileName, std::string_view data) {
  platform_detail::SafeFile file(fileName);
  file.Write(data.data(), data.size());
  file.Commit();
}

// ---------------------------------------------------------------------------
// Dates and times

namespace {
constexpr double kUnixEpoch = 25569.0;  // 1 January 1970 as a day number

// 2000 is a leap year, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : d[m - 1];
}
}  // namespace

TDateTime Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Taken from the same instant as t, so the seconds and milliseconds belong together.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

// floor drops the time of day and leaves the whole day number.
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() {
  TDateTime n = Now();
  return n - std::floor(n);
}

TDateTime EncodeDate(int year, int month, int day) {
  // The month is tested before DaysInMonth is called, because || stops at the first failure.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    throw EConvertError("Invalid argument to date encode");
  // Days since 1 January of year 1, then shifted to the 1899-12-30 base.
  int y = year - 1;
  // Whole years before this one, plus their leap days. For 1970, y is 1969: 718685 + 492 - 19 + 4
  // = 719162 days.
  long days = y * 365L + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  days += day - 1;
  // 693593 days lie between 1 January of year 1 and 30 December 1899. For 1 January 1970 this
  // leaves 25569.
  return static_cast<double>(days - 693593);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    throw EConvertError("Invalid argument to time encode");
  // Milliseconds since midnight as a part of a day: 6:00 gives 0.25.
  return (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  // floor, not a cast, because a cast rounds towards zero: -0.25 belongs to day -1, 29 December
  // 1899, at 18:00.
  long days = static_cast<long>(std::floor(dt)) + 693593;  // days since 0001-01-01
  if (days < 0) {
    year = month = day = 0;
    return;
  }
  int y = 1;
  // Splits the days into cycles of 400, 100, 4 and 1 years. The first three have 146097, 36524 and
  // 1461 days.
  long n400 = days / 146097;
  days %= 146097;
  long n100 = days / 36524;
  // The last day of a 400-year cycle, such as 31 December 2000, is day 146096, and dividing by
  // 36524 gives 4. It still belongs to the fourth century, so the count is held at 3.
  if (n100 == 4) n100 = 3;
  days -= n100 * 36524;
  long n4 = days / 1461;
  days %= 1461;
  long n1 = days / 365;
  // Likewise for 31 December of a leap year: 1460 / 365 is 4, but the day belongs to the fourth
  // year of its group.
  if (n1 == 4) n1 = 3;
  days -= n1 * 365;
  y += static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1);
  int m = 1;
  // days counts from 0 within the year: 31 uses up January and leaves 0, which is 1 February.
  while (days >= DaysInMonth(y, m)) {
    days -= DaysInMonth(y, m);
    ++m;
  }
  year = y;
  month = m;
  day = static_cast<int>(days) + 1;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  double frac = dt - std::floor(dt);
  // Rounded, because many times have no exact binary fraction and cutting off could lose a
  // millisecond.
  long long ms = std::llround(frac * 86400000.0);
  // Rounding can reach a full day. The date is decoded separately and would not move on, so the
  // time stays at 23:59:59.999.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

TDateTime FileAgeDateTime(const AnsiString& fileName) {
  struct stat st;
  // -1 stands for a file that cannot be examined.
  if (::stat(ToNativePath(fileName).c_str(), &st) != 0) return -1;
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

namespace {

// Turns a C library date or time format into the class library's form.
AnsiString FromStrftime(const char* f, bool date) {
  // "%d.%m.%Y" comes out as "dd.mm.yyyy". Characters outside a "%" code are copied as they stand.
  AnsiString out;
  for (const char* p = f; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    // The modifiers and padding flags skipped next affect how a field is written, not which field
    // it is.
    ++p;
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0') ++p;
    switch (*p) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'H': out += "hh"; break;
      case 'I': out += "hh"; break;
      // Minutes are "nn", since FormatDateTime reads "mm" as the month.
      case 'M': out += "nn"; break;
      case 'S': out += "ss"; break;
      case 'D': out += "mm/dd/yy"; break;
      case 'F': out += "yyyy-mm-dd"; break;
      case 'T': out += "hh:nn:ss"; break;
      case 'R': out += "hh:nn"; break;
      // FormatDateTime writes hours from 0 to 23 and needs no morning or afternoon mark. Trim
      // removes the space this may leave at the end.
      case 'p': break;
      // The format ended in a lone "%"; returning here keeps the loop from stepping past the
      // terminator.
      case '\0': return out;
      default: break;
    }
  }
  (void)date;
  return Trim(out);
}

// The locale's decimal and thousands separators as 1251 bytes; the C
// locale's empty thousands separator becomes "," (or a no-break space beside
// a decimal comma).
void ReadNumberSeparators(TFormatSettings& s) {
  // The same order of precedence as in the C library: LC_ALL, the category's own variable, LANG.
  // An empty value counts as unset.
  const char* name = std::getenv("LC_ALL");
  if (!name || !*name) name = std::getenv("LC_NUMERIC");
  if (!name || !*name) name = std::getenv("LANG");
  // Brings a separator given as UTF-8 text down to one byte, because the settings hold single
  // characters. What does not fit gives the fallback.
  auto byte = [](const char* utf8, char fallback) {
    if (!utf8 || !*utf8) return fallback;
    if (!utf8[1]) return utf8[0];
    // Narrow and plain no-break spaces alike.
    if (std::strcmp(utf8, "\xE2\x80\xAF") == 0) return '\xA0';
    AnsiString one = Utf8ToAnsi(utf8);
    return one.size() == 1 && one != "?" ? one[0] : fallback;
  };
  if (name && *name) {
    // A locale object of its own leaves the process-wide locale, and with it printf and the like,
    // unchanged.
    locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (loc) {
      s.DecimalSeparator = byte(nl_langinfo_l(RADIXCHAR, loc), '.');
      // The zero fallback marks a missing separator for the test below.
      s.ThousandSeparator = byte(nl_langinfo_l(THOUSEP, loc), '\0');
      freelocale(loc);
    }
  }
  // Equal separators are replaced as well, since a grouped number could then not be told from a
  // decimal one.
  if (!s.ThousandSeparator || s.ThousandSeparator == s.DecimalSeparator)
    s.ThousandSeparator = s.DecimalSeparator == ',' ? '\xA0' : ',';
}

std::mutex& FsMutex() {
  static std::mutex m;
  return m;
}

TFormatSettings& Settings() {
  // Filled from the environment at the first call; later changes to the variables have no effect.
  // A locale that cannot be loaded leaves the defaults for dates and times.
  static TFormatSettings fs = [] {
    TFormatSettings s;
    const char* lcTime = std::getenv("LC_ALL");
    if (!lcTime || !*lcTime) lcTime = std::getenv("LC_TIME");
    if (!lcTime || !*lcTime) lcTime = std::getenv("LANG");
    if (lcTime && *lcTime) {
      locale_t loc = newlocale(LC_TIME_MASK, lcTime, static_cast<locale_t>(0));
      if (loc) {
        AnsiString d = FromStrftime(nl_langinfo_l(D_FMT, loc), true);
        AnsiString t = FromStrftime(nl_langinfo_l(T_FMT, loc), false);
        // The C and POSIX formats are not taken over, so the default format stays. Wrapping the
        // names in AnsiString compares the text, not the pointers.
        if (!d.empty() && lcTime != AnsiString("C") && lcTime != AnsiString("POSIX")) s.ShortDateFormat = d;
        if (!t.empty() && lcTime != AnsiString("C") && lcTime != AnsiString("POSIX")) s.LongTimeFormat = t;
        // The first separator in the date format becomes the one written for "/": "dd.mm.yyyy"
        // gives a dot.
        for (char c : s.ShortDateFormat)
          if (c == '.' || c == '/' || c == '-') {
            s.DateSeparator = c;
            break;
          }
        freelocale(loc);
      }
    }
    ReadNumberSeparators(s);
    return s;
  }();
  return fs;
}

AnsiString Two(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

}  // namespace

const TFormatSettings& FormatSettings() {
  std::lock_guard<std::mutex> lock(FsMutex());
  return Settings();
}

void SetFormatSettings(const TFormatSettings& fs) {
  // The lock keeps two calls from changing the settings at once.
  std::lock_guard<std::mutex> lock(FsMutex());
  Settings() = fs;
}

// Walks the format and replaces runs of field letters in either case; how long a run is decides
// the padding. 5 March 2024 with "d.mm.yy" gives "5.03.24".
AnsiString FormatDateTime(const AnsiString& format, TDateTime dt) {
  const TFormatSettings& fs = FormatSettings();
  int y, mo, d, h, mi, s, ms;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, mi, s, ms);
  AnsiString out;
  size_t i = 0;
  // Counts how often c is repeated from i on. The case branches then step over the whole run.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c) ++n;
    return n;
  };
  while (i < format.size()) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    size_t n;
    switch (c) {
      case 'd':
        n = run('d');
        out += n >= 2 ? Two(d) : std::to_string(d);
        i += n;
        break;
      case 'm':
        n = run('m');
        out += n >= 2 ? Two(mo) : std::to_string(mo);
        i += n;
        break;
      case 'y':
        n = run('y');
        // Three or more letters give the whole year, fewer its last two digits: 2005 with "yy" is
        // "05".
        out += n >= 3 ? std::to_string(y) : Two(y % 100);
        i += n;
        break;
      case 'h':
        n = run('h');
        out += n >= 2 ? Two(h) : std::to_string(h);
        i += n;
        break;
      case 'n':
        n = run('n');
        out += n >= 2 ? Two(mi) : std::to_string(mi);
        i += n;
        break;
      case 's':
        n = run('s');
        out += n >= 2 ? Two(s) : std::to_string(s);
        i += n;
        break;
      case 'z': {
        n = run('z');
        char buf[8];
        // 7 ms is "007" for three letters or more and "7" for fewer.
        std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", ms);
        out += buf;
        i += n;
        break;
      }
      case 'c':
        // Formats through this same function, so neither stored format may hold an unquoted "c"
        // itself, or the calls would not end.
        out += FormatDateTime(fs.ShortDateFormat, dt) + " " + FormatDateTime(fs.LongTimeFormat, dt);
        ++i;
        break;
      case '/':
        // The slash stands for the separator in the settings; a literal one has to be quoted.
        out += fs.DateSeparator;
        ++i;
        break;
      case ':':
        out += fs.TimeSeparator;
        ++i;
        break;
      case '\'':
      case '"': {
        // Quoted text is copied without reading its letters as fields, up to the same kind of
        // quote or, without one, to the end of the format.
        char q = format[i++];
        while (i < format.size() && format[i] != q) out += format[i++];
        if (i < format.size()) ++i;
        break;
      }
      default:
        // Copies the character from format, not the lower-case c used for the switch.
        out += format[i++];
    }
  }
  return out;
}

AnsiString DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings().ShortDateFormat, dt); }
AnsiString TimeToStr(TDateTime dt) { return FormatDateTime(FormatSettings().LongTimeFormat, dt); }
AnsiString DateTimeToStr(TDateTime dt) {
  double frac = dt - std::floor(dt);
  // A value exactly at midnight shows the date alone.
  if (frac == 0) return DateToStr(dt);
  return DateToStr(dt) + " " + TimeToStr(dt);
}
