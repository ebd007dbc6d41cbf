// Floating-point numbers as text and back, with the separators of the
// format settings. Conversions go through std::to_chars and
// std::from_chars, which the C locale a GUI library may set does not touch.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/SysUtils.h"

namespace {

// Upper limit for decimals in both formatters and for the precision of FloatToStrF. It also bounds
// the text their fixed buffers must hold.
constexpr int kMaxDigits = 18;

// abs(value) in fixed notation with `decimals` digits after a '.', a half
// rounded away from zero as written in decimal.
std::string FixedDigits(long double value, int decimals) {
  char buf[6000];
  // Thirty more digits than asked for are produced, so that the rounding is done here on the
  // decimal text. Asked for 2 decimals directly, to_chars would turn 0.125 into 0.12, a tie to
  // even; here the text 0.12500... has a 5 as its third decimal and gives 0.13.
  const int extra = 30;
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals + extra);
  if (res.ec != std::errc()) return "0";
  std::string s(buf, res.ptr);
  size_t point = s.find('.');
  // With no decimals the point goes too, and the digit tested for rounding is the first one after
  // it: 2.5 becomes 3.
  size_t keep = decimals > 0 ? point + 1 + static_cast<size_t>(decimals) : point;
  bool up = s[point + 1 + static_cast<size_t>(decimals)] >= '5';
  s.resize(keep);
  // Adds one to the last kept digit and carries leftwards across the point. When every digit was a
  // 9 the loop runs off the front and a 1 is inserted: 99.5 with no decimals is cut to 99, turns
  // to 00 and ends as 100.
  if (up) {
    int i = static_cast<int>(s.size()) - 1;
    for (; i >= 0; --i) {
      if (s[static_cast<size_t>(i)] == '.') continue;
      if (s[static_cast<size_t>(i)] == '9') {
        s[static_cast<size_t>(i)] = '0';
      } else {
        ++s[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) s.insert(s.begin(), '1');
  }
  return s;
}

// The sections of a pattern, split at ';' outside quotes.
std::vector<AnsiString> SplitSections(const AnsiString& format) {
  // Starts with one section, so the result is never empty and callers may use the first without a
  // check. Quotes stay in the text, because Measure and ApplySection interpret them again.
  std::vector<AnsiString> out(1);
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

struct SectionShape {
  int intPlaces = 0;       // '0' and '#' before the decimal point
  int fracPlaces = 0;      // '0' and '#' after it
  int fracZeros = 0;       // digits after the point always shown (to the last '0')
  bool thousands = false;  // ',' before the point
  bool hasPoint = false;
};

// Surveys a section before any output, since the number of places decides both the rounding and
// where each digit goes. For 0.0#0# it finds four decimal places, of which three are always shown,
// because the last '0' is the third.
SectionShape Measure(const AnsiString& section) {
  SectionShape s;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'': quote = c; break;
      case '.':
        if (!s.hasPoint) s.hasPoint = true;
        break;
      case ',':
        if (!s.hasPoint) s.thousands = true;
        break;
      case '0':
      case '#':
        if (s.hasPoint) {
          ++s.fracPlaces;
          if (c == '0') s.fracZeros = s.fracPlaces;
        } else {
          ++s.intPlaces;
        }
        break;
      default: break;
    }
  }
  s.fracPlaces = std::min(s.fracPlaces, kMaxDigits);
  s.fracZeros = std::min(s.fracZeros, kMaxDigits);
  return s;
}

// One section applied to abs(value) (already chosen for its sign).
AnsiString ApplySection(const AnsiString& section, long double value) {
  const TFormatSettings& fs = FormatSettings();
  SectionShape shape = Measure(section);
  std::string digits = FixedDigits(value, shape.fracPlaces);
  size_t point = digits.find('.');
  std::string intDigits = digits.substr(0, point);
  std::string fracDigits = point == std::string::npos ? std::string() : digits.substr(point + 1);
  // A lone zero counts as no integer digits, leaving the placeholders to decide: 0.5 gives .5 with
  // #.## but 0.5 with 0.##.
  if (intDigits == "0") intDigits.clear();
  // Trailing digits past the last '0' place are dropped when they are zeros.
  while (static_cast<int>(fracDigits.size()) > shape.fracZeros && !fracDigits.empty() && fracDigits.back() == '0')
    fracDigits.pop_back();

  AnsiString out;
  const int len = static_cast<int>(intDigits.size());
  int intIndex = 0;   // placeholders of the integer part met so far
  int fracIndex = 0;  // of the fraction
  bool afterPoint = false;
  bool anyIntDigit = false;
  // position counts digits from the point, units being 0, so a separator follows positions 3, 6
  // and so on, but not the units.
  auto putIntDigit = [&](int position, char c) {
    out += c;
    anyIntDigit = true;
    if (shape.thousands && position > 0 && position % 3 == 0) out += fs.ThousandSeparator;
  };
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      else out += c;
      continue;
    }
    switch (c) {
      case '"':
      case '\'': quote = c; break;
      case ',': break;
      case '.':
        if (afterPoint) break;
        afterPoint = true;
        // The point appears only if decimals survived the trimming: 3 shows as 3 with 0.## and as
        // 3.00 with 0.00.
        if (!fracDigits.empty()) {
          out += fs.DecimalSeparator;
        }
        break;
      case '0':
      case '#':
        if (!afterPoint) {
          // Position counted from the point: the first place also takes the
          // digits beyond the places there are.
          int position = shape.intPlaces - 1 - intIndex;
          // 1234567 with #,##0 has seven digits for four places. The first place has position 3,
          // so positions 6 to 4 are put out before it, and the result, with a comma as separator,
          // is 1,234,567.
          if (intIndex == 0)
            for (int p = len - 1; p > position; --p) putIntDigit(p, intDigits[static_cast<size_t>(len - 1 - p)]);
          // A place with no digit shows a zero if it is '0', or if something already stands to its
          // left: 5 gives 05 with #00 and 005 with 0#0.
          if (position < len) putIntDigit(position, intDigits[static_cast<size_t>(len - 1 - position)]);
          else if (c == '0' || anyIntDigit) putIntDigit(position, '0');
          ++intIndex;
        } else {
          if (fracIndex < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<size_t>(fracIndex)];
          ++fracIndex;
        }
        break;
      default: out += c; break;
    }
  }
  return out;
}

// Used for an empty pattern: up to 15 significant digits, without trailing zeros, changing to
// exponent form for large or very small values, such as 1E+20.
AnsiString GeneralFormat(long double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (res.ec != std::errc()) return "0";
  AnsiString s(buf, res.ptr);
  for (char& c : s)
    if (c == '.') c = FormatSettings().DecimalSeparator;
    else if (c == 'e') c = 'E';
  return s;
}

}  // namespace

AnsiString FormatFloat(const AnsiString& format, long double value) {
  // NaN and infinity are answered first because their text has no decimal point, which FixedDigits
  // relies on finding.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (format.empty()) return GeneralFormat(value);
  std::vector<AnsiString> sections = SplitSections(format);
  // The value as the first section shows it decides between the sections.
  SectionShape first = Measure(sections[0]);
  std::string shown = FixedDigits(value, first.fracPlaces);
  bool zero = shown.find_first_not_of("0.") == std::string::npos;
  // Passes 0 rather than the value, since this section may have more decimals than the first:
  // 0.004 with 0;-0;0.000 counts as zero and shows 0.000.
  if (zero && sections.size() > 2 && !sections[2].empty()) return ApplySection(sections[2], 0);
  // A negative value that rounds to zero also ends here, so -0.004 with 0.00 shows 0.00 without a
  // minus.
  if (zero) return ApplySection(sections[0], 0);
  if (value < 0) {
    // The negative section supplies its own sign, if it wants one: -5 with 0;(0) gives (5).
    // Without such a section a minus goes before everything, literal text included.
    if (sections.size() > 1 && !sections[1].empty()) return ApplySection(sections[1], -value);
    return "-" + ApplySection(sections[0], -value);
  }
  return ApplySection(sections[0], value);
}

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
  (void)format;
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // At least 2, so the exponent form below has a decimal in its mantissa; at most 18, so it fits
  // the buffer.
  precision = std::clamp(precision, 2, kMaxDigits);
  digits = std::clamp(digits, 0, kMaxDigits);
  const char sep = FormatSettings().DecimalSeparator;
  // More integer digits than the precision holds: exponent form.
  if (std::fabs(value) >= std::pow(10.0L, precision)) {
    char buf[64];
    // One digit stands before the point, hence precision - 1 decimals. 250 at precision 2 comes
    // out as 2.5e+02 and, once the exponent loses its leading zeros, is returned as 2.5E+2. The
    // value keeps its sign here, unlike in the fixed branch.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    AnsiString s(buf, res.ptr);
    size_t e = s.find('e');
    AnsiString mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    if (mantissa.find('.') != AnsiString::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    for (char& c : mantissa)
      if (c == '.') c = sep;
    char sign = exponent[0] == '-' ? '-' : '+';
    size_t firstDigit = exponent.find_first_not_of("+-0");
    AnsiString expDigits = firstDigit == AnsiString::npos ? "0" : exponent.substr(firstDigit);
    return mantissa + "E" + sign + expDigits;
  }
  std::string fixed = FixedDigits(value, digits);
  for (char& c : fixed)
    if (c == '.') c = sep;
  // FixedDigits drops the sign, so it is put back below unless the rounded text is all zeros:
  // -0.004 with two digits gives 0.00.
  bool zero = std::all_of(fixed.begin(), fixed.end(), [sep](char c) { return c == '0' || c == sep; });
  return (value < 0 && !zero ? "-" : "") + fixed;
}

bool TryStrToFloat(const AnsiString& s, long double& value) {
  AnsiString t = Trim(s);
  const char sep = FormatSettings().DecimalSeparator;
  // Sign, digits, at most one separator, at least one digit, then an
  // optional exponent; rewritten with '.' for the conversion.
  std::string text;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    // A leading plus is dropped, because from_chars accepts a minus there but no plus.
    if (t[i] == '-') text += '-';
    ++i;
  }
  int mantissaDigits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      text += c;
      ++mantissaDigits;
    } else if (c == sep && !point) {
      text += '.';
      point = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
    int expDigits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits) text += t[i];
    if (expDigits == 0) return false;
  }
  // Text left over after the number makes the whole string invalid.
  if (i != t.size()) return false;
  long double v = 0;
  const char* begin = text.data();
  auto res = std::from_chars(begin, begin + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) return false;
  if (res.ec != std::errc() || res.ptr != begin + text.size()) return false;
  value = v;
  return true;
}

long double StrToFloat(const AnsiString& s) {
  long double v = 0;
  if (!TryStrToFloat(s, v)) throw EConvertError(Format("'%s' is not a valid floating point value", {s}));
  return v;
}

Int64 RoundToEven(long double value) {
  if (std::isnan(value)) return 0;
  // nearbyint follows the current rounding mode; under the default one ties go to the even
  // neighbour, 2.5 to 2 and 3.5 to 4.
  long double r = std::nearbyint(value);
  constexpr long double hi = 9223372036854775807.0L;
  // The limits are tested before the cast, because converting a floating-point value outside the
  // integer's range is undefined. Infinities are caught here as well.
  if (r >= hi) return std::numeric_limits<Int64>::max();
  if (r <= -hi) return std::numeric_limits<Int64>::min();
  return static_cast<Int64>(r);
}
