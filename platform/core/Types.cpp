/*
 * Derives class names from run-time type information and does integer rectangle arithmetic and
 * scaling. TObject::ClassName hands the object's dynamic type to TypeClassName. Intersection and
 * union use IsRectEmpty to detect an empty outcome, then zero the destination and return false. No
 * state is kept between calls.
 */
#include "platform/core/Types.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

AnsiString TObject::ClassName() const { return TypeClassName(typeid(*this)); }

void TObject::Dispatch(TMessage& Message) { (void)Message; }

AnsiString TypeClassName(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  // The demangler allocates the name with malloc, so free must release it.
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  AnsiString result = status == 0 && name ? AnsiString(name.get()) : AnsiString(mangled);
  // Classes in a namespace or nested report only their own name.
  auto colon = result.rfind("::");
  if (colon != AnsiString::npos) result.erase(0, colon + 2);
  return result;
}

bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool PtInRect(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b) {
  // Built in a local so that dst may be a or b. Edges that only touch, such as Right 10 and Left
  // 10, count as empty.
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (IsRectEmpty(r)) {
    dst = TRect{};
    return false;
  }
  dst = r;
  return true;
}

bool UnionRect(TRect& dst, const TRect& a, const TRect& b) {
  if (IsRectEmpty(a)) {
    dst = b;
  } else if (IsRectEmpty(b)) {
    dst = a;
  } else {
    dst = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom)};
  }
  // Holds only when both inputs were empty.
  if (IsRectEmpty(dst)) {
    dst = TRect{};
    return false;
  }
  return true;
}

void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// Negative amounts shrink: width 4 with dx -3 becomes -2, which IsRectEmpty treats as empty.
void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long num = static_cast<long long>(a) * b;
  long long den = c;
  bool negative = (num < 0) != (den < 0);
  unsigned long long un = num < 0 ? static_cast<unsigned long long>(-num) : static_cast<unsigned long long>(num);
  unsigned long long ud = den < 0 ? static_cast<unsigned long long>(-den) : static_cast<unsigned long long>(den);
  // For 5 * 1 / 2 this is (5 + 1) / 2 = 3; the sign returns afterwards, so -5 gives -3.
  unsigned long long q = (un + ud / 2) / ud;  // half away from zero
  long long result = negative ? -static_cast<long long>(q) : static_cast<long long>(q);
  // -2147483648 * 1 / -1 exceeds int and yields -1, which can also be a genuine quotient.
  if (result > 0x7FFFFFFFLL || result < -0x80000000LL) return -1;
  return static_cast<int>(result);
}
