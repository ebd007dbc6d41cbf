#pragma once
// The editor component's shared vocabulary: buffer and display coordinates,
// selection modes, scanner states and a few number routines.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// A position in the text: 1-based character index in the line, then the
// 1-based line number.
struct TBufferCoord {
  // Constructors of its own, so that TBufferCoord(char, line) reads the same
  // to every compiler (not all of them take parentheses for an aggregate).
  constexpr TBufferCoord() = default;
  constexpr TBufferCoord(std::int32_t AChar, std::int32_t ALine) : Char(AChar), Line(ALine) {}
  std::int32_t Char = 0;
  std::int32_t Line = 0;
  constexpr bool operator==(const TBufferCoord&) const = default;
};

// A position on the screen grid: 1-based column, then 1-based row. A line
// of tabs passes 2^31 columns long before its bytes do: the column is held
// in 64 bits.
struct TDisplayCoord {
  std::int64_t Column = 0;
  std::int32_t Row = 0;
  constexpr bool operator==(const TDisplayCoord&) const = default;
};

inline constexpr TBufferCoord BufferCoord(int AChar, int ALine) { return TBufferCoord{AChar, ALine}; }
inline constexpr TDisplayCoord DisplayCoord(std::int64_t AColumn, int ARow) {
  return TDisplayCoord{AColumn, ARow};
}

enum class TCodeSelectionMode : std::uint8_t { smNormal, smLine, smColumn };

// A highlighter's scanner state at the end of a line, opaque to the editor.
using TCodeEditRange = std::int32_t;
// The state of a line that has not been scanned yet.
inline constexpr TCodeEditRange CodeEditRangeUnscanned = -1;

// A set of single-byte characters.
class TCodeCharSet {
public:
  TCodeCharSet() = default;
  TCodeCharSet(std::string_view chars) {
    for (char c : chars) Include(c);
  }
  static TCodeCharSet Range(unsigned char first, unsigned char last) {
    TCodeCharSet s;
    for (unsigned c = first; c <= last; ++c) s.bits_.set(c);
    return s;
  }
  bool Contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  TCodeCharSet& Include(char c) {
    bits_.set(static_cast<unsigned char>(c));
    return *this;
  }
  TCodeCharSet& Exclude(char c) {
    bits_.reset(static_cast<unsigned char>(c));
    return *this;
  }
  bool Empty() const { return bits_.none(); }
  TCodeCharSet operator+(const TCodeCharSet& o) const {
    TCodeCharSet s;
    s.bits_ = bits_ | o.bits_;
    return s;
  }
  TCodeCharSet operator-(const TCodeCharSet& o) const {
    TCodeCharSet s;
    s.bits_ = bits_ & ~o.bits_;
    return s;
  }
  bool operator==(const TCodeCharSet&) const = default;

private:
  std::bitset<256> bits_;
};

// x limited to mi..ma: first at most ma, then at least mi.
inline constexpr int MinMax(int x, int mi, int ma) {
  if (x > ma) x = ma;
  if (x < mi) x = mi;
  return x;
}

// a * b / c rounded to the nearest, for non-negative a and b and a positive c
// whose product stays within 63 bits (a scroll bar's range against a text's).
inline constexpr std::int64_t ScaledRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  return (a * b + c / 2) / c;
}

inline constexpr void SwapInt(int& a, int& b) {
  int t = a;
  a = b;
  b = t;
}

// The earlier of two positions; a on a tie.
inline constexpr TBufferCoord MinPoint(const TBufferCoord& a, const TBufferCoord& b) {
  if (b.Line < a.Line || (b.Line == a.Line && b.Char < a.Char)) return b;
  return a;
}
