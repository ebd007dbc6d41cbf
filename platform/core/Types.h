#pragma once
// Basic vocabulary of the platform layer: strings, the object root, events,
// sets over enumerations, points and rectangles.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <typeinfo>

// Single-byte text in code page 1251.
using AnsiString = std::string;
// UTF-16 text, used where text meets the desktop.
using WideString = std::u16string;

using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;

// Root of every class that is freed polymorphically.

// The unqualified class name of a type ("TStringList").
AnsiString TypeClassName(const std::type_info& type);

struct TMessage;

class TObject {
public:
  virtual ~TObject() = default;
  // The class's own name, as the class library reports it ("TStringList").
  AnsiString ClassName() const;
  // Hands a message to the object's handlers (platform/core/Message.h):
  // controls route it to their message handlers; a plain object that is
  // told about changes by message overrides it. The root does nothing.
  virtual void Dispatch(TMessage& Message);
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A set over an enumeration whose values lie in 0..63.
template <typename E>
class Set {
  static_assert(std::is_enum_v<E>, "Set needs an enumeration");

public:
  using Mask = std::uint64_t;

  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> values) {
    for (E v : values) bits_ |= Bit(v);
  }
  static constexpr Set FromMask(Mask mask) {
    Set s;
    s.bits_ = mask;
    return s;
  }
  constexpr Mask ToMask() const { return bits_; }

  constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr Set& Include(E v) {
    bits_ |= Bit(v);
    return *this;
  }
  constexpr Set& Exclude(E v) {
    bits_ &= ~Bit(v);
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Clear() { bits_ = 0; }

  // Union, difference and intersection, as the class library writes them.
  constexpr Set operator+(Set o) const { return FromMask(bits_ | o.bits_); }
  constexpr Set operator-(Set o) const { return FromMask(bits_ & ~o.bits_); }
  constexpr Set operator*(Set o) const { return FromMask(bits_ & o.bits_); }
  constexpr Set operator+(E v) const { return FromMask(bits_ | Bit(v)); }
  constexpr Set operator-(E v) const { return FromMask(bits_ & ~Bit(v)); }
  constexpr Set& operator+=(Set o) { bits_ |= o.bits_; return *this; }
  constexpr Set& operator-=(Set o) { bits_ &= ~o.bits_; return *this; }
  constexpr Set& operator*=(Set o) { bits_ &= o.bits_; return *this; }
  constexpr Set& operator+=(E v) { return Include(v); }
  constexpr Set& operator-=(E v) { return Exclude(v); }
  constexpr bool operator==(const Set& o) const = default;
  // Subset and superset.
  constexpr bool operator<=(Set o) const { return (bits_ & ~o.bits_) == 0; }
  constexpr bool operator>=(Set o) const { return o <= *this; }

private:
  static constexpr Mask Bit(E v) { return Mask{1} << static_cast<unsigned>(v); }
  Mask bits_ = 0;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr bool operator==(const TPoint&) const = default;
};

inline constexpr TPoint Point(int x, int y) { return TPoint{x, y}; }

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool operator==(const TRect&) const = default;
};

inline constexpr TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}
inline constexpr TRect Bounds(int left, int top, int width, int height) {
  return TRect{left, top, left + width, top + height};
}

// Rectangle routines with the Windows rules: the right and bottom edges are
// outside the rectangle.
bool IsRectEmpty(const TRect& r);
bool PtInRect(const TRect& r, TPoint p);
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
bool UnionRect(TRect& dst, const TRect& a, const TRect& b);
void OffsetRect(TRect& r, int dx, int dy);
void InflateRect(TRect& r, int dx, int dy);

// a * b / c computed in 64 bits and rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);
