#pragma once
// Private to platform/gui: the text machinery shared by the 1251 calls
// (Gdi.cpp) and the wide ones (WideText.cpp): one run of glyphs drawn by the
// rules of ExtTextOut, and DrawText's layout over either kind of string.

#include <QRawFont>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <vector>

#include "platform/gui/detail/Layer.h"

namespace layer {

// A place in a run that draws no glyph (a control character).
constexpr quint32 kNoGlyph = 0xFFFFFFFFu;

// The context's font, measured.
HFONT CurrentFont(HDC dc);
// Draws glyphs at their advances by the rules of ExtTextOut (alignment,
// current position, background, clipping, escapement). With fonts, a place
// whose entry is not null takes its glyph from that font instead of the
// context's.
bool GlyphRunOut(HDC dc, int x, int y, UINT options, const TRect* rect, const quint32* glyph,
                 const int* adv, int count, const QRawFont* const* fonts = nullptr);

// Draws text read right to left (ETO_RTLREADING, DT_RTLREADING): its
// glyphs in the order of a right-to-left paragraph, from x on.
bool RightToLeftTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const QString& text);

// DrawText over a string of 1251 bytes or UTF-16 units. `width` measures a
// string (character spacing included), `charWidth` one character, and
// `out` draws one line at a point, clipped to a rectangle when it is given.
template <typename Str, typename Width, typename CharWidth, typename Out>
int LayoutText(HDC dc, Str s, TRect* rect, UINT fmt, Width width, CharWidth charWidth, Out out) {
  using C = typename Str::value_type;
  HFONT f = CurrentFont(dc);
  // Prefix characters: "&&" is "&", "&x" underlines x (not drawn here).
  int underlineAt = -1;
  if (!(fmt & DT_NOPREFIX)) {
    Str o;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == C('&') && i + 1 < s.size()) {
        ++i;
        if (s[i] != C('&') && underlineAt < 0) underlineAt = static_cast<int>(o.size());
      }
      o += s[i];
    }
    s = o;
  }
  if (fmt & DT_EXPANDTABS) {
    Str o;
    for (C c : s) {
      if (c == C('\t')) o += Str(8 - o.size() % 8, C(' '));
      else o += c;
    }
    s = o;
  }
  // A font turned a quarter (escapement 900 or 2700) lays its lines out
  // across the rectangle turned the same way: the lines run along its
  // height. Other escapements turn each line around its own start.
  const int esc = ((f->lf.lfEscapement % 3600) + 3600) % 3600;
  const bool quarter = esc == 900 || esc == 2700;
  const TRect dev = *rect;
  const TRect frame = quarter ? Rect(0, 0, dev.Bottom - dev.Top, dev.Right - dev.Left) : dev;
  auto toDev = [&](int fx, int fy) {
    if (esc == 900) return TPoint{dev.Left + fy, dev.Bottom - fx};
    if (esc == 2700) return TPoint{dev.Right - fy, dev.Top + fx};
    return TPoint{fx, fy};
  };
  std::vector<Str> lines;
  const int maxW = frame.Right - frame.Left;
  if (fmt & DT_SINGLELINE) {
    for (C& c : s)
      if (c == C('\r') || c == C('\n')) c = C(' ');
    lines.push_back(s);
  } else {
    Str cur;
    auto flush = [&] {
      lines.push_back(cur);
      cur.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
      C c = s[i];
      if (c == C('\r')) {
        if (i + 1 < s.size() && s[i + 1] == C('\n')) ++i;
        flush();
        continue;
      }
      if (c == C('\n')) {
        flush();
        continue;
      }
      cur += c;
      if ((fmt & DT_WORDBREAK) && width(cur) > maxW && cur.size() > 1) {
        // A blank the line breaks at takes no room on it: the line before
        // it fits (it was measured), so it ends there. (Counting the blank
        // broke a line as wide as the box one word early, so that a box
        // sized to its widest line narrowed each time it was measured.)
        size_t sp = cur.find_last_of(C(' '), cur.size() - 1);
        if (sp != Str::npos) {
          Str rest = cur.substr(sp + 1);
          cur.resize(sp);
          flush();
          cur = rest;
        }
      }
    }
    flush();
  }
  const int lh = f->tm.tmHeight;
  const int totalH = lh * static_cast<int>(lines.size());
  int widest = 0;
  for (auto& l : lines) widest = std::max(widest, width(l));
  if (fmt & DT_CALCRECT) {
    rect->Right = rect->Left + (quarter ? totalH : widest);
    rect->Bottom = rect->Top + (quarter ? widest : totalH);
    return totalH;
  }
  int y = frame.Top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) y = frame.Top + (frame.Bottom - frame.Top - lh) / 2;
    else if (fmt & DT_BOTTOM) y = frame.Bottom - lh;
  }
  const Str ellipsis(3, C('.'));
  const UINT oldAlign = dc->s.textAlign;
  dc->s.textAlign = 0;
  for (auto& l : lines) {
    Str line = l;
    int w = width(line);
    if ((fmt & DT_END_ELLIPSIS) && w > maxW) {
      while (!line.empty() && width(line + ellipsis) > maxW) line.pop_back();
      line += ellipsis;
      w = width(line);
    }
    int x = frame.Left;
    if (fmt & DT_CENTER) x = frame.Left + (maxW - w) / 2;
    else if (fmt & DT_RIGHT) x = frame.Right - w;
    TPoint at = toDev(x, y);
    out(at.X, at.Y, (fmt & DT_NOCLIP) ? nullptr : &dev, line);
    if (underlineAt >= 0 && !(fmt & DT_HIDEPREFIX) && underlineAt < static_cast<int>(line.size()) &&
        (esc == 0 || quarter)) {
      int ux = x + width(line.substr(0, static_cast<size_t>(underlineAt)));
      int uw = charWidth(line[static_cast<size_t>(underlineAt)]);
      HBRUSH b = CreateSolidBrush(dc->s.textColor);
      TPoint a = toDev(ux, y + f->tm.tmAscent + 1), z = toDev(ux + uw, y + f->tm.tmAscent + 2);
      TRect ur = Rect(std::min(a.X, z.X), std::min(a.Y, z.Y), std::max(a.X, z.X), std::max(a.Y, z.Y));
      FillRect(dc, &ur, b);
      DeleteObject(b);
      underlineAt = -1;
    }
    y += lh;
  }
  dc->s.textAlign = oldAlign;
  return totalH;
}

}  // namespace layer
