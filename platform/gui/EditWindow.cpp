// The edit window: text, selection and caret, keys and mouse, the
// clipboard, one-level undo, scrolling and painting.

#include "platform/gui/EditWindow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/core/Cp1251.h"
#include "platform/core/GapText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/detail/TextRun.h"
#include "platform/gui/detail/WindowClasses.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WideText.h"

namespace {

constexpr size_t kMaxLimit = 0x7FFFFFFE;

// One edit window's state.
struct Edit {
  HWND h = nullptr;
  TGapText text;
  // Byte offsets into the text. The anchor is the end of the selection that stays put and the
  // caret the end that moves, so either may be the larger; equal means nothing is selected.
  // Positions set through Select pass Snap first, which keeps them out of the middle of a line
  // break or an escape.
  size_t anchor = 0, caret = 0;
  // Starts of the rows (visual lines): after each CR LF, and where word
  // wrap breaks a line. rows[0] is 0.
  std::vector<size_t> rows{0};
  // The width of each row while a horizontal scroll bar shows the widest;
  // kept up to date with the rows an edit changes, empty when every row is
  // to be measured again.
  std::vector<int> rowWidths;
  // How many rows of rowWidths are of each width, so that an edit finds
  // the widest without looking at every row.
  std::map<int, size_t> rowsOfWidth;
  // Counted in bytes, so an escape uses up seven. ReplaceSelection applies it to typed, pasted and
  // EM_REPLACESEL text; SetText does not look at it.
  size_t limit = kMaxLimit;
  bool modified = false;
  // UTF-16: an edit window is a Unicode window.
  char16_t passwordChar = 0;
  int passwordWidth = 0;
  int leftMargin = 0, rightMargin = 0;
  int xOffset = 0;   // pixels scrolled to the left
  int topRow = 0;    // first row shown
  // A client x coordinate, or -1 when there is none. The first vertical move stores it and later
  // ones reuse it, so passing through a short row does not lose the column; other moves and edits
  // reset it.
  int wantX = -1;    // the column up and down keep to
  HFONT font = nullptr;
  // The characters' widths in the font, measured as they are shown.
  std::shared_ptr<layer::FontMeasures> chars;
  int lineHeight = 13;
  int aveWidth = 6;
  bool focused = false;
  bool selecting = false;  // the left button is held
  // Holds names: a character outside 1251 is its name escape, 7 bytes that
  // are one character, measured and drawn as the character.
  bool names = false;
  // Filled by GlyphWidth as characters are met, which is why it is mutable, and emptied by
  // MeasureFont because the widths belong to one font.
  mutable std::unordered_map<char32_t, int> glyphWidths;
  // One-level undo: putting `removed` back at `pos` over `inserted`
  // characters; doing it records the opposite, so undo again redoes.
  struct Undo {
    bool can = false;
    size_t pos = 0;
    std::string removed;
    size_t inserted = 0;
    bool typing = false;  // further typed characters join this step
  } undo;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
  bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  // Wrapping is not a style of its own: a multi-line edit wraps unless one of the two styles lets
  // it scroll sideways.
  bool Wrap() const { return Multi() && !(Style() & (DWORD{ES_AUTOHSCROLL} | DWORD{WS_HSCROLL})); }
  size_t SelStart() const { return std::min(anchor, caret); }
  size_t SelEnd() const { return std::max(anchor, caret); }
};

std::unordered_map<HWND, std::unique_ptr<Edit>>& Edits() {
  // The map is never destroyed, so it still exists for windows that go away while the program's
  // statics are being torn down. Each state sits behind a unique_ptr, so a reference to it stays
  // good when the map grows, until its window's entry is erased.
  static auto* m = new std::unordered_map<HWND, std::unique_ptr<Edit>>;
  return *m;
}

// Rows depend on these widths, so a change of font or password character must be followed by
// RebuildRows. Without a device context the old measurements stay in force.
void MeasureFont(Edit& e) {
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  ScopeGuard release([&] { ReleaseDC(nullptr, dc); });
  HFONT old = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  HFONT f = layer::CurrentFont(dc);
  e.chars = f->measures;
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(dc, &tm);
  // Never below 1, because the row arithmetic divides by the line height and the tab stops divide
  // by a multiple of the average width.
  e.lineHeight = std::max<int>(1, tm.tmHeight);
  e.aveWidth = std::max<int>(1, layer::AverageCharWidth(f));
  TSize pw{0, 0};
  if (e.passwordChar) GetTextExtentPoint32W(dc, &e.passwordChar, 1, &pw);
  e.passwordWidth = pw.cx;
  SelectObject(dc, old);
  e.glyphWidths.clear();
}

// The characters U+10FF00-U+10FFFF are where the escapes keep a name's
// raw bytes (U+10FF00 + the byte). Such a character a person gives a names
// edit is kept as its UTF-8, four raw bytes (F4 8F BC..BF 80..BF), as a
// name with those bytes reads: its own escape would be the one byte.
constexpr char32_t kRawBytes = 0x10FF00;

// Text a person typed, pasted or set, as a names edit keeps it.
AnsiString TypedName(std::u16string_view w) {
  AnsiString out;
  size_t from = 0;
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    // In UTF-16 the whole range is the high half 0xDBFF followed by a low half from 0xDF00 to
    // 0xDFFF, so the pair is recognised without decoding it.
    if (w[i] != 0xDBFF || w[i + 1] < 0xDF00 || w[i + 1] > 0xDFFF) continue;
    out += WideToName(w.substr(from, i - from));
    // The low eight bits are the only part that varies. U+10FF41 has 0x41 here and becomes the
    // bytes F4 8F BD 81, each then written as the escape of one raw byte.
    const unsigned low = w[i + 1] & 0xFF;
    for (const unsigned byte : {0xF4u, 0x8Fu, 0xBCu | (low >> 6), 0x80u | (low & 0x3F)})
      out += WideToName(std::u16string{static_cast<char16_t>(0xDBFF), static_cast<char16_t>(0xDF00 | byte)});
    // Moves past the low half as well, so the next stretch of plain text starts behind the pair.
    from = ++i + 1;
  }
  return out + WideToName(w.substr(from));
}

// Its inverse: a names edit's text in Unicode, four raw bytes that are the
// UTF-8 of a character of that range read as the character.
WideString NameText(std::string_view s) {
  WideString out;
  size_t from = 0;
  // Four escapes of seven bytes make the 28 that must still fit behind i.
  for (size_t i = s.find('\x98'); i != std::string_view::npos && i + 28 <= s.size(); i = s.find('\x98', i + 1)) {
    unsigned b[4];
    bool raw = true;
    for (size_t k = 0; k < 4 && raw; ++k) {
      char32_t cp;
      raw = ReadNameEscape(s, i + 7 * k, cp) && cp >= kRawBytes;
      b[k] = static_cast<unsigned>(cp - kRawBytes);
    }
    // Anything but F4 8F BC..BF 80..BF is left in the pending stretch, and NameToWide reads it
    // escape by escape.
    if (!raw || b[0] != 0xF4 || b[1] != 0x8F || b[2] < 0xBC || b[2] > 0xBF || (b[3] & 0xC0) != 0x80) continue;
    out += NameToWide(s.substr(from, i - from));
    out += static_cast<char16_t>(0xDBFF);
    // Puts the low eight bits together again: BD 81 gives (1 << 6) | 1 = 0x41, so the low half is
    // 0xDF41.
    out += static_cast<char16_t>(0xDF00 | ((b[2] & 0x3) << 6) | (b[3] & 0x3F));
    // With the search going on at i + 1, this skips all 28 bytes, and the stretch still to be
    // converted starts behind them.
    i += 27;
    from = i + 1;
  }
  return out + NameToWide(s.substr(from));
}

// The name escape at i of an edit that holds names.
bool EscapeAt(const Edit& e, size_t i, char32_t& cp) {
  // In an edit that does not hold names the byte 0x98 is an ordinary one, so no escape is ever
  // found there and all steps are single bytes or line breaks.
  if (!e.names || i + 7 > e.text.size() || e.text[i] != '\x98') return false;
  return ReadNameEscape(e.text.substr(i, 7), 0, cp);
}

// The character after p, and the one before: a line break and an escape
// are one.
size_t NextChar(const Edit& e, size_t p) {
  char32_t cp;
  if (EscapeAt(e, p, cp)) return p + 7;
  return e.text.compare(p, 2, "\r\n") == 0 ? p + 2 : p + 1;
}
size_t PrevChar(const Edit& e, size_t p) {
  char32_t cp;
  // The caller makes sure that p is above 0; at 0 the final p - 1 would wrap round to a huge
  // position.
  if (p >= 7 && EscapeAt(e, p - 7, cp)) return p - 7;
  return (p >= 2 && e.text.compare(p - 2, 2, "\r\n") == 0) ? p - 2 : p - 1;
}

// The advance of the character an escape stands for, in the edit's font.
int GlyphWidth(const Edit& e, size_t at, char32_t cp) {
  if (e.passwordChar) return e.passwordWidth;
  auto it = e.glyphWidths.find(cp);
  if (it != e.glyphWidths.end()) return it->second;
  HDC dc = GetDC(nullptr);
  // A width that could not be measured is not stored, so the next call tries again.
  if (!dc) return 0;
  ScopeGuard release([&] { ReleaseDC(nullptr, dc); });
  HFONT old = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  const WideString glyph = NameToWide(e.text.substr(at, 7));
  TSize size{0, 0};
  GetTextExtentPoint32W(dc, glyph.data(), static_cast<int>(glyph.size()), &size);
  SelectObject(dc, old);
  return e.glyphWidths[cp] = size.cx;
}

Edit& State(HWND h) {
  auto& m = Edits();
  auto it = m.find(h);
  if (it != m.end()) return *it->second;
  auto e = std::make_unique<Edit>();
  e->h = h;
  // Set before MeasureFont runs, since that is where the width of the password character is taken.
  if (e->Style() & ES_PASSWORD) e->passwordChar = '*';
  MeasureFont(*e);
  return *(m[h] = std::move(e));
}

// ---------------------------------------------------------------------------
// Geometry

TRect FormatRect(const Edit& e) {
  TRect r;
  GetClientRect(e.h, &r);
  r.Left += e.leftMargin;
  r.Right -= e.rightMargin;
  // Margins wider than the window leave a width of 0 rather than a negative one.
  if (r.Right < r.Left) r.Right = r.Left;
  return r;
}

int VisibleRows(const Edit& e) {
  TRect r = FormatRect(e);
  // A row cut off at the bottom is not counted, and the answer is at least 1 so that paging and
  // scrolling have a row to work with even in a very low window.
  return std::max(1, r.Height() / e.lineHeight);
}

size_t RowOf(const Edit& e, size_t pos) {
  // Finds the first row starting beyond pos and steps back one. With rows {0, 5, 9} both 5 and 8
  // are in row 1, so a position where wrap broke a line belongs to the lower row. As rows[0] is 0,
  // there is a row to step back to.
  auto it = std::upper_bound(e.rows.begin(), e.rows.end(), pos);
  return static_cast<size_t>(it - e.rows.begin()) - 1;
}

// The end of a row's text (before its CR LF, or where wrap broke it).
size_t RowEnd(const Edit& e, size_t row) {
  // The last row has no break to leave out, because a text ending in CR LF has one more, empty row
  // behind it. In "ab\r\ncd" row 0 is 0 to 2 and row 1 is 4 to 6.
  size_t end = row + 1 < e.rows.size() ? e.rows[row + 1] : e.text.size();
  if (end >= 2 && end > e.rows[row] && e.text.compare(end - 2, 2, "\r\n") == 0 &&
      (row + 1 < e.rows.size()))
    end -= 2;
  return end;
}


// The advance of a character as shown (every one alike behind a password).
int CharWidth(const Edit& e, char c) {
  if (e.passwordChar) return e.passwordWidth;
  return e.chars ? layer::CharAdvance(*e.chars, static_cast<unsigned char>(c)) : 0;
}

int TabWidth(const Edit& e) { return e.aveWidth * 8; }

// The advance of each character of [from, to) starting at pixel x0 of the row.
void Advances(const Edit& e, size_t from, size_t to, std::vector<int>& dx) {
  dx.clear();
  int x = 0;
  for (size_t i = from; i < to; ++i) {
    char c = e.text[i];
    int w;
    char32_t cp;
    // One entry is made for each byte, so an index into dx is also a byte offset from `from`; the
    // callers rely on it to turn places into positions.
    if (EscapeAt(e, i, cp) && i + 7 <= to) {
      // The escape's first byte has the character's advance, the rest none.
      w = GlyphWidth(e, i, cp);
      dx.push_back(w);
      dx.insert(dx.end(), 6, 0);
      x += w;
      i += 6;
      continue;
    }
    // A tab reaches to the next stop, counted from x = 0 at `from`, so tabs come out right only
    // when `from` starts a row. With an average width of 6 the stops are 48 apart, and a tab at x
    // 50 is 46 wide.
    if (c == '\t' && !e.passwordChar && e.Multi()) w = TabWidth(e) - x % TabWidth(e);
    else w = CharWidth(e, c);
    dx.push_back(w);
    x += w;
  }
}

int TextWidth(const Edit& e, size_t from, size_t to) {
  std::vector<int> dx;
  Advances(e, from, to, dx);
  int w = 0;
  for (int d : dx) w += d;
  return w;
}

// Where a row's text starts, relative to the format rectangle's left, before scrolling.
int RowIndent(const Edit& e, size_t row) {
  DWORD align = e.Style() & (ES_CENTER | ES_RIGHT);
  if (align == ES_LEFT) return 0;
  TRect r = FormatRect(e);
  int free = r.Width() - TextWidth(e, e.rows[row], RowEnd(e, row));
  // Text as wide as the rectangle or wider starts at its left edge and is reached by scrolling.
  if (free <= 0) return 0;
  // Right-aligned text stops one pixel short, which leaves room for the one-pixel caret behind the
  // last character: 40 free pixels give an indent of 39, or 20 when centred.
  return align == ES_RIGHT ? free - 1 : free / 2;
}

TPoint PosFromChar(const Edit& e, size_t pos) {
  size_t row = RowOf(e, pos);
  TRect r = FormatRect(e);
  // A position inside the row's line break is shown at the end of the row's text.
  int x = r.Left + RowIndent(e, row) + TextWidth(e, e.rows[row], std::min(pos, RowEnd(e, row))) - e.xOffset;
  int y = r.Top + (static_cast<int>(row) - e.topRow) * e.lineHeight;
  // A single line stands in the middle of the window's height, whatever topRow says.
  if (!e.Multi()) y = r.Top + std::max(0, (r.Height() - e.lineHeight) / 2);
  return {x, y};
}

size_t CharFromX(const Edit& e, size_t row, int x) {
  TRect r = FormatRect(e);
  int at = x - (r.Left + RowIndent(e, row) - e.xOffset);
  size_t from = e.rows[row], to = RowEnd(e, row);
  std::vector<int> dx;
  Advances(e, from, to, dx);
  int cur = 0;
  for (size_t i = 0; i < dx.size();) {
    // The left half of a character means the place before it and the right half the place after.
    // With advances 10 and 10, x 4 gives position 0 and x 5 position 1.
    if (at < cur + dx[i] / 2) return from + i;
    cur += dx[i];
    char32_t cp;
    // Escapes are passed whole, so a click cannot put the caret inside one.
    i += EscapeAt(e, from + i, cp) ? 7 : 1;
  }
  return to;
}

size_t CharFromPoint(const Edit& e, TPoint p) {
  size_t row = 0;
  if (e.Multi()) {
    TRect r = FormatRect(e);
    int dy = p.Y - r.Top;
    // Rounds downwards above the top edge too, so that dragging there reaches hidden rows. At a
    // line height of 13, dy -1 and -13 give -1, and -14 gives -2; plain division would give 0 for
    // -1.
    int rel = dy < 0 ? -1 - (-dy - 1) / e.lineHeight : dy / e.lineHeight;
    long long target = static_cast<long long>(e.topRow) + rel;
    row = static_cast<size_t>(std::clamp<long long>(target, 0, static_cast<long long>(e.rows.size()) - 1));
  }
  return CharFromX(e, row, p.X);
}

// ---------------------------------------------------------------------------
// Rows

// Breaks the logical line [from, to) into rows that fit the width.
void WrapLine(const Edit& e, size_t from, size_t to, int width, std::vector<size_t>& out) {
  // Added before anything is measured, so an empty line has a row as well. A width of 0 leaves the
  // line in one piece.
  out.push_back(from);
  if (width <= 0) return;
  size_t start = from;
  int x = 0;
  size_t lastBreak = std::string::npos;  // after the last blank
  for (size_t i = from; i < to; ++i) {
    int w = CharWidth(e, e.text[i]);
    if (e.text[i] == '\t') w = TabWidth(e) - x % TabWidth(e);
    // The i > start test gives a character wider than the window a row of its own; without it the
    // break would be put at the same place again and leave an empty row.
    if (x + w > width && i > start) {
      // Breaks after the last blank of the row, or in the middle of a word that has none before
      // it. With room for 8 equal characters, "hello world" overflows at index 8 and the new row
      // starts at 6.
      size_t at = (lastBreak != std::string::npos && lastBreak > start) ? lastBreak : i;
      out.push_back(at);
      start = at;
      // The part of the word carried down, up to and including this character, already takes up
      // room in the new row.
      x = TextWidth(e, start, i + 1);
      lastBreak = std::string::npos;
      if (e.text[i] == ' ') lastBreak = i + 1;
      continue;
    }
    x += w;
    if (e.text[i] == ' ' || e.text[i] == '\t') lastBreak = i + 1;
  }
}

// The measured widths are dropped, to be measured again when asked for.
void ForgetWidths(Edit& e) {
  e.rowWidths.clear();
  e.rowsOfWidth.clear();
}
// A measured row's width leaves the rows, or joins them.
void DropWidth(Edit& e, int w) {
  auto it = e.rowsOfWidth.find(w);
  // Widths no row has any more are erased, so the last key of the map is the widest row.
  if (it != e.rowsOfWidth.end() && --it->second == 0) e.rowsOfWidth.erase(it);
}
void AddWidth(Edit& e, int w) { ++e.rowsOfWidth[w]; }

void RebuildRows(Edit& e) {
  e.rows.assign(1, 0);
  ForgetWidths(e);
  if (!e.Multi()) return;
  // Widths are taken from the current format rectangle, so each change of size, font, margins or
  // password character needs a new call.
  int width = e.Wrap() ? FormatRect(e).Width() : 0;
  std::vector<size_t> rows;
  size_t start = 0;
  for (;;) {
    size_t br = e.text.find("\r\n", start);
    size_t end = br == std::string::npos ? e.text.size() : br;
    if (e.Wrap()) WrapLine(e, start, end, width, rows);
    else rows.push_back(start);
    // The test comes after the row was added: a text ending in CR LF goes round once more and gets
    // its empty last row.
    if (br == std::string::npos) break;
    start = br + 2;
  }
  e.rows = std::move(rows);
}

// Puts `with` in place of v[at, at + count): the elements behind move only
// when the count changes (a key typed inside a row changes no count).
template <typename T>
void SpliceInto(std::vector<T>& v, size_t at, size_t count, const std::vector<T>& with) {
  const size_t same = std::min(count, with.size());
  std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(same), v.begin() + static_cast<std::ptrdiff_t>(at));
  if (count > same)
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(at + same), v.begin() + static_cast<std::ptrdiff_t>(at + count));
  else if (with.size() > same)
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at + same), with.begin() + static_cast<std::ptrdiff_t>(same), with.end());
}

// After [pos, pos + removed) became `inserted` characters: without wrap the
// row starts are moved, not rebuilt.
void UpdateRows(Edit& e, size_t pos, size_t removed, const std::string& inserted) {
  // Runs after the text was changed while rows still holds the old offsets. With wrap, or in a
  // single line, no row widths are kept.
  if (!e.Multi() || e.Wrap()) ForgetWidths(e);
  if (!e.Multi()) return;
  if (e.Wrap()) {
    // Only the lines the change touched are wrapped again.
    const TGapText& t = e.text;
    // `ls` and `le` bound the whole logical line or lines around the change in the new text, since
    // one typed character can move the breaks of every row up to the next CR LF.
    size_t ls = pos == 0 ? std::string::npos : t.rfind('\n', pos - 1);
    ls = ls == std::string::npos ? 0 : ls + 1;
    size_t le = t.find("\r\n", pos + inserted.size());
    if (le == std::string::npos) le = t.size();
    long long delta = static_cast<long long>(inserted.size()) - static_cast<long long>(removed);
    // The same end in the old offsets, which the rows still use. With 3 characters put into a line
    // that ended at 20, `le` is 23 and `oldLe` 20; the next line's start at 22 lies beyond it and
    // only moves to 25.
    size_t oldLe = static_cast<size_t>(static_cast<long long>(le) - delta);
    auto& r = e.rows;
    auto first = std::lower_bound(r.begin(), r.end(), ls);
    auto last = std::upper_bound(first, r.end(), oldLe);
    const size_t at = static_cast<size_t>(first - r.begin());
    const size_t count = static_cast<size_t>(last - first);
    for (size_t i = at + count; i < r.size(); ++i) r[i] = static_cast<size_t>(static_cast<long long>(r[i]) + delta);
    std::vector<size_t> added;
    int width = FormatRect(e).Width();
    for (size_t start = ls;;) {
      size_t br = t.find("\r\n", start);
      size_t end = (br == std::string::npos || br > le) ? le : br;
      WrapLine(e, start, end, width, added);
      if (end >= le) break;
      start = end + 2;
    }
    SpliceInto(r, at, count, added);
    return;
  }
  auto& r = e.rows;
  // Row starts in (pos, pos + removed] disappear with the removed text, while a row starting at
  // pos itself stays. In "ab\r\ncd" with rows {0, 4}, removing the break at 2 drops the start 4
  // and leaves one row.
  auto first = std::upper_bound(r.begin(), r.end(), pos);
  auto last = std::upper_bound(first, r.end(), pos + removed);
  const size_t at = static_cast<size_t>(first - r.begin());
  const size_t count = static_cast<size_t>(last - first);
  const bool measured = e.rowWidths.size() == r.size();
  long long delta = static_cast<long long>(inserted.size()) - static_cast<long long>(removed);
  for (size_t i = at + count; i < r.size(); ++i) r[i] = static_cast<size_t>(static_cast<long long>(r[i]) + delta);
  std::vector<size_t> added;
  // The inserted text is already normalised, so each line feed ends a CR LF and the row starts
  // right behind it.
  for (size_t i = inserted.find('\n'); i != std::string::npos; i = inserted.find('\n', i + 1))
    added.push_back(pos + i + 1);
  SpliceInto(r, at, count, added);
  if (!measured) {
    ForgetWidths(e);
    return;
  }
  // The row holding `pos` and the rows the change added are measured again;
  // the rest only moved.
  for (size_t row = at - 1; row < at + count; ++row) DropWidth(e, e.rowWidths[row]);
  SpliceInto(e.rowWidths, at, count, std::vector<int>(added.size(), 0));
  for (size_t row = at - 1; row < at + added.size(); ++row) {
    e.rowWidths[row] = TextWidth(e, r[row], RowEnd(e, row));
    AddWidth(e, e.rowWidths[row]);
  }
}

// ---------------------------------------------------------------------------
// Notifications, scrolling, caret

void Notify(Edit& e, Word code) {
  HWND parent = GetParent(e.h);
  if (!parent) return;
  int id = static_cast<int>(GetWindowLongPtr(e.h, GWLP_ID));
  // The parent's handler runs before this returns and may send messages back to this window, so
  // callers put the state in order first.
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(e.h));
}

void UpdateScrollBars(Edit& e) {
  DWORD style = e.Style();
  if (style & WS_VSCROLL) {
    SCROLLINFO si;
    // Keeps the bar in place, greyed, when everything fits, so the client width does not change
    // while text is typed.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The maximum is the last row itself, not the number of rows.
    si.nMax = static_cast<int>(e.rows.size()) - 1;
    si.nPage = static_cast<UINT>(VisibleRows(e));
    si.nPos = e.topRow;
    SetScrollInfo(e.h, SB_VERT, &si, true);
  }
  if (style & WS_HSCROLL) {
    // Different sizes mean that the widths were dropped. Measuring them all goes through the whole
    // text, which is what UpdateRows avoids for an ordinary edit.
    if (e.rowWidths.size() != e.rows.size()) {
      e.rowWidths.resize(e.rows.size());
      e.rowsOfWidth.clear();
      for (size_t row = 0; row < e.rows.size(); ++row) {
        e.rowWidths[row] = TextWidth(e, e.rows[row], RowEnd(e, row));
        AddWidth(e, e.rowWidths[row]);
      }
    }
    const int widest = e.rowsOfWidth.empty() ? 0 : e.rowsOfWidth.rbegin()->first;
    SCROLLINFO si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = widest;
    si.nPage = static_cast<UINT>(std::max(1, FormatRect(e).Width()));
    si.nPos = e.xOffset;
    SetScrollInfo(e.h, SB_HORZ, &si, true);
  }
}

void PlaceCaret(Edit& e) {
  // An edit without the focus has no caret of its own, so none is moved for it.
  if (!e.focused) return;
  TPoint p = PosFromChar(e, e.caret);
  SetCaretPos(p.X, p.Y);
}

// Scrolls so that the caret is in view.
void ScrollCaret(Edit& e) {
  TRect r = FormatRect(e);
  bool changed = false;
  if (e.Multi()) {
    int row = static_cast<int>(RowOf(e, e.caret));
    int vis = VisibleRows(e);
    if (row < e.topRow) {
      e.topRow = row;
      changed = true;
    } else if (row >= e.topRow + vis) {
      e.topRow = row - vis + 1;
      changed = true;
    }
    // After rows were deleted the window may reach past the end; it is pulled back so that the
    // last row stands at the bottom.
    int maxTop = std::max(0, static_cast<int>(e.rows.size()) - vis);
    if (e.topRow > maxTop) {
      e.topRow = maxTop;
      changed = true;
    }
  }
  if (!e.Wrap()) {
    size_t row = RowOf(e, e.caret);
    int x = RowIndent(e, row) + TextWidth(e, e.rows[row], e.caret);
    int width = r.Width();
    if (x - e.xOffset > width - 1) {
      // Jumps so that a quarter of the width lies ahead of the caret, and typing does not scroll
      // at each character. With width 100, offset 0 and the caret at 250, the offset becomes 175
      // and the caret shows at 75. To the left the same quarter is kept behind it.
      e.xOffset = x - width + std::max(1, width / 4);
      changed = true;
    } else if (x < e.xOffset) {
      e.xOffset = std::max(0, x - width / 4);
      changed = true;
    }
    if (!e.Multi()) {
      // Nothing hidden to the left when the whole text fits.
      int all = TextWidth(e, 0, e.text.size());
      if (all + RowIndent(e, 0) <= width && e.xOffset != 0) {
        e.xOffset = 0;
        changed = true;
      }
    }
  } else if (e.xOffset) {
    e.xOffset = 0;
    changed = true;
  }
  if (changed) InvalidateRect(e.h, nullptr, false);
  // Done even when nothing scrolled, as the number of rows or the widest one may have changed.
  UpdateScrollBars(e);
  PlaceCaret(e);
}

void Redraw(Edit& e) { InvalidateRect(e.h, nullptr, false); }

// ---------------------------------------------------------------------------
// Changing the text

AnsiString Normalised(const Edit& e, const std::string& s) {
  std::string out;
  DWORD style = e.Style();
  if (e.Multi()) {
    // Every kind of line break becomes CR LF.
    out = UnifyLineBreaks(s, "\r\n");
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  } else {
    // A single line ends at the first null character, while a multi-line text has its nulls taken
    // out above and keeps what follows.
    out = s.substr(0, s.find('\0'));
  }
  if (style & (ES_UPPERCASE | ES_LOWERCASE))
    for (size_t i = 0; i < out.size(); ++i) {
      char32_t cp;
      // Changing the case of the bytes of an escape could make it another character or none.
      if (e.names && ReadNameEscape(out, i, cp)) i += 6;  // the escape's digits stay
      else out[i] = (style & ES_UPPERCASE) ? cp1251::ToUpper(out[i]) : cp1251::ToLower(out[i]);
    }
  return out;
}

// Rows first..last (npos: to the bottom) painted again.
void RedrawRows(Edit& e, size_t first, size_t last) {
  TRect client;
  GetClientRect(e.h, &client);
  const int top = FormatRect(e).Top;
  const auto y = [&](size_t row) { return top + (static_cast<int>(row) - e.topRow) * e.lineHeight; };
  // Cut to the client area, so rows scrolled out of view give an empty strip and nothing is
  // invalidated.
  TRect r{client.Left, std::max(client.Top, y(first)), client.Right,
          last == std::string::npos ? client.Bottom : std::min(client.Bottom, y(last + 1))};
  if (r.Bottom > r.Top) InvalidateRect(e.h, &r, false);
}

// After the text changed: shown, scrolled to the caret, told to the parent.
void Changed(Edit& e) {
  e.wantX = -1;
  Redraw(e);
  // The layout and the scroll position are settled before the two notifications, so a parent that
  // asks for positions in its handler gets the new ones.
  ScrollCaret(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

// Puts s in place of [from, to), selects [anchor, caret) and tells the parent.
// Only the rows the change reached are painted again: the row of the change
// (and the one before, whose last word a wrap may move), the rest of its
// line when wrapped, and everything below when rows came or went.
void Splice(Edit& e, size_t from, size_t to, const std::string& s, size_t anchor, size_t caret) {
  // The row count and both row numbers have to be read here, before the text and the rows change.
  const size_t rowsBefore = e.rows.size();
  const size_t firstRow = RowOf(e, from), lastRowBefore = RowOf(e, to);
  // A selection elsewhere than the replaced text loses its highlight.
  const bool otherSelection = e.anchor != e.caret && (e.SelStart() != from || e.SelEnd() != to);
  e.text.replace(from, to - from, s);
  UpdateRows(e, from, to - from, s);
  e.anchor = anchor;
  e.caret = caret;
  e.modified = true;
  // The whole window is repainted for a single line, where a change can shift all the text through
  // alignment or scrolling, and when a highlight elsewhere has to go.
  if (!e.Multi() || otherSelection) {
    Changed(e);
    return;
  }
  size_t first = firstRow, last = std::string::npos;
  // The same number of rows and a change inside one row mean that nothing below has moved.
  // Otherwise `last` stays npos and the painting goes down to the bottom.
  if (e.rows.size() == rowsBefore && lastRowBefore == firstRow) {
    if (e.Wrap()) {
      if (first > 0) --first;
      const size_t end = e.text.find("\r\n", from + s.size());
      last = RowOf(e, end == std::string::npos ? e.text.size() : end);
    } else {
      last = firstRow;
    }
  } else if (e.Wrap() && first > 0) {
    --first;
  }
  e.wantX = -1;
  RedrawRows(e, first, last);
  ScrollCaret(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

// Replaces [from, to) by s (already normalised) and records the undo step.
void Replace(Edit& e, size_t from, size_t to, const std::string& s, bool canUndo, bool typing) {
  std::string removed = e.text.substr(from, to - from);
  if (canUndo) {
    auto& u = e.undo;
    // A typed character joins the step when it follows directly on the last one and replaced
    // nothing. Typing "abc" at 5 gives one step with pos 5 and inserted 3. Moving the caret or
    // typing over a selection starts a new step.
    if (typing && u.can && u.typing && removed.empty() && u.pos + u.inserted == from) {
      u.inserted += s.size();
    } else {
      u.can = true;
      u.pos = from;
      u.removed = removed;
      u.inserted = s.size();
      u.typing = typing;
    }
  }
  Splice(e, from, to, s, from + s.size(), from + s.size());
}

// Puts text in place of the selection within the limit; false when nothing fitted.
bool ReplaceSelection(Edit& e, std::string s, bool canUndo, bool typing) {
  // Normalised before it is measured, because a lone line feed grows to two bytes.
  s = Normalised(e, s);
  size_t from = e.SelStart(), to = e.SelEnd();
  // What the limit leaves beside the text that stays. With limit 10 and 3 of 12 bytes selected, 9
  // stay and 1 fits. The inner min keeps the subtraction from wrapping when the text is already
  // longer than the limit.
  size_t room = e.limit - std::min(e.limit, e.text.size() - (to - from));
  if (s.size() > room) {
    size_t cut = room;
    // Never half a line break.
    if (cut > 0 && cut < s.size() && s[cut - 1] == '\r' && s[cut] == '\n') --cut;
    // Never part of an escape.
    for (size_t i = 0; e.names && i < cut; ++i) {
      char32_t cp;
      if (!ReadNameEscape(s, i, cp)) continue;
      // An escape reaching over the cut moves the cut to its first byte: with room for 10, an
      // escape at 5 would end at 12, so only 5 bytes are kept.
      if (i + 7 > cut) cut = i;
      i += 6;
    }
    s.resize(cut);
    Notify(e, EN_MAXTEXT);
    // With a selection the work goes on even when nothing fits, and the selected text is removed.
    if (s.empty() && from == to) return false;
  }
  Replace(e, from, to, s, canUndo, typing);
  return true;
}

void SetText(Edit& e, const std::string& s) {
  e.text = Normalised(e, s);
  RebuildRows(e);
  e.anchor = e.caret = 0;
  e.xOffset = 0;
  e.topRow = 0;
  // Text set from outside starts a new history: the undo step and the modified mark are gone
  // before the parent hears of the change.
  e.undo = {};
  e.modified = false;
  Changed(e);
}

// A position never falls between CR and LF.
size_t Snap(const Edit& e, size_t pos) {
  pos = std::min(pos, e.text.size());
  // A position between the two bytes moves back to the front of the break.
  if (pos > 0 && pos < e.text.size() && e.text[pos - 1] == '\r' && e.text[pos] == '\n') --pos;
  // Nor inside an escape.
  char32_t cp;
  // An escape covering pos starts at most six bytes before it. For one at 10, position 13 is found
  // with back = 3 and becomes 10.
  for (size_t back = 1; e.names && back < 7 && back <= pos; ++back)
    if (EscapeAt(e, pos - back, cp)) return pos - back;
  return pos;
}

void Select(Edit& e, size_t anchor, size_t caret) {
  anchor = Snap(e, anchor);
  caret = Snap(e, caret);
  // Nothing to repaint, but the caret is still brought into view.
  if (anchor == e.anchor && caret == e.caret) {
    ScrollCaret(e);
    return;
  }
  e.anchor = anchor;
  e.caret = caret;
  Redraw(e);
  ScrollCaret(e);
}

void Undo(Edit& e) {
  auto& u = e.undo;
  if (!u.can) return;
  // Clamped, because a replacement that recorded no step may have shortened the text since.
  size_t from = std::min(u.pos, e.text.size());
  size_t to = std::min(from + u.inserted, e.text.size());
  std::string back = u.removed;
  std::string taken = e.text.substr(from, to - from);
  // The step is turned round before Splice tells the parent, so a handler asking about undo sees
  // the new one. After "abc" typed at 5 is undone, the step holds removed "abc" and inserted 0,
  // and the next undo puts it back.
  u.removed = taken;
  u.inserted = back.size();
  // Keeps characters typed next from joining the reversed step.
  u.typing = false;
  Splice(e, from, to, back, from, from + back.size());
}

// ---------------------------------------------------------------------------
// Words (1251 letters and digits) and moves

int CharClass(char c) {
  // The classes are 0 for blanks, 1 for word characters, 2 for other signs and 3 for line breaks;
  // a move by words runs over one class at a time.
  if (c == ' ' || c == '\t') return 0;
  if (c == '\r' || c == '\n') return 3;
  // 0x98 starts the escape of a letter of a name (the page has no character there).
  if (cp1251::IsAlphaNumeric(c) || c == '_' || c == '\x98') return 1;
  return 2;
}

size_t NextWord(const Edit& e, size_t p) {
  const TGapText& t = e.text;
  if (p >= t.size()) return t.size();
  if (t[p] == '\r') return Snap(e, p + 2);
  // Runs over the characters of one class and then the blanks behind them. In "ab, cd" the stops
  // from 0 are 2, 4 and 6. A line break ends both runs, being a class of its own.
  int cls = CharClass(t[p]);
  if (cls != 0)
    while (p < t.size() && CharClass(t[p]) == cls) ++p;
  while (p < t.size() && CharClass(t[p]) == 0) ++p;
  return p;
}

size_t PrevWord(const Edit& e, size_t p) {
  const TGapText& t = e.text;
  if (p == 0) return 0;
  // Directly behind a line break the move goes only to the end of the line above.
  if (p >= 2 && t[p - 1] == '\n') return p - 2;
  while (p > 0 && CharClass(t[p - 1]) == 0) --p;
  if (p == 0) return 0;
  int cls = CharClass(t[p - 1]);
  // Only blanks lay between the position and the line break, so the move stops at the start of the
  // line.
  if (cls == 3) return p;
  while (p > 0 && CharClass(t[p - 1]) == cls) --p;
  return p;
}

void WordAt(const Edit& e, size_t p, size_t& from, size_t& to) {
  const TGapText& t = e.text;
  from = to = std::min(p, t.size());
  if (t.empty()) return;
  // Behind the last character of a line or of the text, the character before is taken, so a double
  // click there still finds a word.
  size_t probe = p < t.size() && CharClass(t[p]) != 3 ? p : (p > 0 ? p - 1 : 0);
  int cls = CharClass(t[probe]);
  // An empty line has no word; both ends stay at p and nothing gets selected.
  if (cls == 3) return;
  from = probe;
  to = probe + 1;
  while (from > 0 && CharClass(t[from - 1]) == cls) --from;
  while (to < t.size() && CharClass(t[to]) == cls) ++to;
  // A word takes the blanks after it along.
  if (cls != 0)
    while (to < t.size() && CharClass(t[to]) == 0) ++to;
}

size_t MoveVertical(Edit& e, int rowsBy) {
  size_t row = RowOf(e, e.caret);
  // Taken from the caret only at the start of a run of vertical moves; MoveTo keeps it alive
  // through keepX.
  if (e.wantX < 0) e.wantX = PosFromChar(e, e.caret).X;
  long long target = static_cast<long long>(row) + rowsBy;
  // A move past either end stays in the first or last row.
  target = std::clamp<long long>(target, 0, static_cast<long long>(e.rows.size()) - 1);
  return CharFromX(e, static_cast<size_t>(target), e.wantX);
}

// ---------------------------------------------------------------------------
// Clipboard

void Copy(Edit& e) {
  // A password's text is not put on the clipboard.
  if (e.passwordChar || e.SelStart() == e.SelEnd()) return;
  const std::string sel = e.text.substr(e.SelStart(), e.SelEnd() - e.SelStart());
  // An escape goes as the character it stands for.
  if (e.names && HasNameEscape(sel)) Clipboard()->SetAsWideText(NameText(sel));
  else Clipboard()->SetAsText(sel);
}

void Paste(Edit& e) {
  if (e.ReadOnly()) return;
  // A names edit asks for the Unicode text, so characters outside 1251 arrive as escapes and not
  // as substitutes.
  AnsiString s = e.names ? TypedName(Clipboard()->AsWideText()) : Clipboard()->AsText();
  // A single line takes the clipboard's text up to its first line break.
  if (!e.Multi()) {
    size_t br = s.find_first_of("\r\n");
    if (br != AnsiString::npos) s.resize(br);
  }
  if (s.empty()) return;
  ReplaceSelection(e, s, true, false);
}

void Clear(Edit& e) {
  if (e.ReadOnly() || e.SelStart() == e.SelEnd()) return;
  ReplaceSelection(e, {}, true, false);
}

// ---------------------------------------------------------------------------
// Painting

void Paint(Edit& e, HDC dc) {
  TRect client;
  GetClientRect(e.h, &client);
  HWND parent = GetParent(e.h);
  bool enabled = IsWindowEnabled(e.h);
  SetTextColor(dc, static_cast<COLORREF>(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
  SetBkColor(dc, static_cast<COLORREF>(GetSysColor(enabled && !e.ReadOnly() ? COLOR_WINDOW : COLOR_BTNFACE)));
  HBRUSH brush = nullptr;
  if (parent) {
    // A disabled or read-only edit asks its parent for colours as a static text does. The handler
    // may also set the context's text and background colours, so the defaults are put in before it
    // is called.
    UINT ask = (!enabled || e.ReadOnly()) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, ask, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.h)));
  }
  HBRUSH own = nullptr;
  // Without a brush from the parent one is made from the background colour, which the parent may
  // just have set. Only this one is deleted afterwards; the parent's stays its own.
  if (!brush) brush = own = CreateSolidBrush(GetBkColor(dc));
  ScopeGuard freeBrush([&] {
    if (own) DeleteObject(own);
  });
  FillRect(dc, &client, brush);
  HFONT oldFont = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  ScopeGuard restoreFont([&] { SelectObject(dc, oldFont); });
  // Read after the parent was asked, and set again for each row because drawing a selection
  // changes it.
  COLORREF text = GetTextColor(dc);
  TRect fmt = FormatRect(e);
  int saved = SaveDC(dc);
  // The guards run in reverse order: the clipping goes first, then the old font comes back, and
  // the brush is deleted last.
  ScopeGuard restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, fmt.Left, fmt.Top, fmt.Right, fmt.Bottom);
  SetBkMode(dc, TRANSPARENT);
  bool showSel = e.focused || (e.Style() & ES_NOHIDESEL);
  size_t selFrom = e.SelStart(), selTo = e.SelEnd();
  size_t firstRow = e.Multi() ? static_cast<size_t>(e.topRow) : 0;
  // One more than the whole rows, for a row cut off at the bottom.
  size_t lastRow = e.Multi() ? std::min(e.rows.size(), firstRow + static_cast<size_t>(VisibleRows(e)) + 1) : 1;
  // Only the rows the paint may touch are laid out and drawn: a key
  // repaints its row, not the whole memo.
  TRect box;
  // For a single line the value stands for "no box known", so its one row is drawn whenever it is
  // painted.
  const int clipKind = e.Multi() ? GetClipBox(dc, &box) : ERROR_REGION;
  if (clipKind == NULLREGION) {
    lastRow = firstRow;
  } else if (clipKind != ERROR_REGION) {
    // Rounded down at the top and up at the bottom. At a line height of 13, a box from 30 to 40
    // gives 2 and 4, so the third and fourth visible rows are drawn. lastRow is worked out first
    // because it needs firstRow before it moves.
    const int fromTop = std::max(0, box.Top - fmt.Top) / e.lineHeight;
    const int toBottom = std::max(0, box.Bottom - fmt.Top + e.lineHeight - 1) / e.lineHeight;
    lastRow = std::min(lastRow, firstRow + static_cast<size_t>(toBottom));
    firstRow = std::min(lastRow, firstRow + static_cast<size_t>(fromTop));
  }
  std::vector<int> dx;
  std::string shown;
  std::u16string masked;
  // The row's characters (or as many password characters) at their places.
  auto draw = [&](TPoint at, UINT options, const TRect* band) {
    if (e.passwordChar) {
      ExtTextOutW(dc, at.X, at.Y, options, band, masked.data(), static_cast<int>(masked.size()));
      return;
    }
    if (!e.names || !HasNameEscape(shown)) {
      ExtTextOut(dc, at.X, at.Y, options, band, shown.data(), static_cast<int>(shown.size()), dx.data());
      return;
    }
    // The 1251 runs as they are, each escape as its character at its place.
    if (options & ETO_OPAQUE) ExtTextOut(dc, at.X, at.Y, options, band, "", 0, nullptr);
    // The band was filled once just before; filling it again with each run would wipe out the
    // characters already drawn.
    options &= ~UINT{ETO_OPAQUE};
    int x = at.X, runX = at.X;
    size_t run = 0;
    for (size_t i = 0;; ) {
      char32_t cp;
      const bool escape = i < shown.size() && ReadNameEscape(shown, i, cp);
      if (i < shown.size() && !escape) {
        x += dx[i++];
        continue;
      }
      if (i > run)
        ExtTextOut(dc, runX, at.Y, options, band, shown.data() + run, static_cast<int>(i - run), dx.data() + run);
      if (!escape) break;
      const WideString glyph = NameToWide(std::string_view(shown).substr(i, 7));
      ExtTextOutW(dc, x, at.Y, options, band, glyph.data(), static_cast<int>(glyph.size()));
      // The first byte's entry holds the advance of the whole character, and the six zero entries
      // behind it are skipped.
      x += dx[i];
      i += 7;
      run = i;
      runX = x;
    }
  };
  for (size_t row = firstRow; row < lastRow; ++row) {
    size_t from = e.rows[row], to = RowEnd(e, row);
    TPoint at = PosFromChar(e, from);
    Advances(e, from, to, dx);
    e.text.copy_to(shown, from, to - from);
    if (e.passwordChar) masked.assign(shown.size(), e.passwordChar);
    else for (char& c : shown) c = c == '\t' ? ' ' : c;
    SetTextColor(dc, text);
    draw(at, 0, nullptr);
    if (!showSel || selFrom == selTo) continue;
    size_t a = std::max(selFrom, from), b = std::min(selTo, to);
    // The selection runs on past this row's text. A narrow strip is added to show it, so a
    // selected empty line can be seen as well.
    bool breakSelected = e.Multi() && selFrom <= to && selTo > to && row + 1 < e.rows.size();
    if (a >= b && !breakSelected) continue;
    int x1 = at.X + TextWidth(e, from, std::max(a, from));
    int x2 = at.X + TextWidth(e, from, std::max(b, a));
    if (breakSelected) x2 += e.aveWidth / 2 + 1;
    TRect band{x1, at.Y, x2, at.Y + e.lineHeight};
    SetTextColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    SetBkColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHT)));
    SetBkMode(dc, OPAQUE);
    // The whole row is drawn a second time in the highlight colours and clipped to the band, so
    // the selected characters stand exactly where the plain ones did.
    draw(at, ETO_OPAQUE | ETO_CLIPPED, &band);
    SetBkMode(dc, TRANSPARENT);
  }
}

// ---------------------------------------------------------------------------
// Keys and mouse

bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }

void MoveTo(Edit& e, size_t pos, bool extend, bool keepX = false) {
  // Vertical moves pass keepX and keep their column; any other move gives it up.
  int want = e.wantX;
  Select(e, extend ? e.anchor : pos, pos);
  if (keepX) e.wantX = want;
  else e.wantX = -1;
}

void KeyDown(Edit& e, Word key) {
  bool shift = Shift(), ctrl = Ctrl();
  size_t row = RowOf(e, e.caret);
  switch (key) {
    case VK_LEFT: {
      size_t p = e.caret;
      // Without Shift the arrow drops the selection and goes to its near end, not one character on
      // from the caret.
      if (!shift && e.anchor != e.caret && !ctrl) p = e.SelStart();
      else if (ctrl) p = PrevWord(e, p);
      else if (p > 0) p = PrevChar(e, p);
      MoveTo(e, p, shift);
      break;
    }
    case VK_RIGHT: {
      size_t p = e.caret;
      if (!shift && e.anchor != e.caret && !ctrl) p = e.SelEnd();
      else if (ctrl) p = NextWord(e, p);
      else if (p < e.text.size()) p = NextChar(e, p);
      MoveTo(e, p, shift);
      break;
    }
    case VK_UP:
    case VK_DOWN:
      if (!e.Multi()) {
        // A single line takes them like Left and Right.
        KeyDown(e, key == VK_UP ? VK_LEFT : VK_RIGHT);
        // The call above has done the work, and a single line has no other row to go to.
        return;
      }
      MoveTo(e, MoveVertical(e, key == VK_UP ? -1 : 1), shift, true);
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (e.Multi()) {
        // One row less than a page, so that a row of the old view stays in sight.
        int page = std::max(1, VisibleRows(e) - 1);
        MoveTo(e, MoveVertical(e, key == VK_PRIOR ? -page : page), shift, true);
      }
      break;
    case VK_HOME: MoveTo(e, ctrl ? 0 : e.rows[row], shift); break;
    case VK_END: MoveTo(e, ctrl ? e.text.size() : RowEnd(e, row), shift); break;
    case VK_DELETE:
      if (shift) {
        // Sent as a message instead of calling the function, so that a subclass can refuse it; the
        // other clipboard keys do the same.
        SendMessage(e.h, WM_CUT, 0, 0);
      } else if (!e.ReadOnly()) {
        if (e.anchor == e.caret) {
          size_t p = e.caret;
          if (p >= e.text.size()) break;
          size_t to = ctrl ? NextWord(e, p) : NextChar(e, p);
          // With nothing selected, the next character or word is made the selection, and WM_CLEAR
          // deletes it by the usual way.
          e.anchor = p;
          e.caret = to;
        }
        SendMessage(e.h, WM_CLEAR, 0, 0);
      }
      break;
    case VK_INSERT:
      if (ctrl) SendMessage(e.h, WM_COPY, 0, 0);
      else if (shift) SendMessage(e.h, WM_PASTE, 0, 0);
      break;
    default: break;
  }
}

void Char(Edit& e, unsigned char c) {
  switch (c) {
    // The codes 1 to 26 are what Ctrl with a letter gives as a character, so these shortcuts
    // arrive here and not in KeyDown.
    case 1: Select(e, 0, e.text.size()); return;      // Ctrl+A
    case 3: SendMessage(e.h, WM_COPY, 0, 0); return;   // Ctrl+C
    case 22: SendMessage(e.h, WM_PASTE, 0, 0); return; // Ctrl+V
    case 24: SendMessage(e.h, WM_CUT, 0, 0); return;   // Ctrl+X
    case 26: SendMessage(e.h, WM_UNDO, 0, 0); return;  // Ctrl+Z
    default: break;
  }
  if (e.ReadOnly()) {
    // Beeps only for keys that would have changed the text; other control codes pass in silence.
    if (c >= 32 || c == 8 || c == '\r') MessageBeep(0);
    return;
  }
  if (c == 8 || c == 0x7F) {  // Backspace, Ctrl+Backspace
    if (e.anchor == e.caret) {
      size_t p = e.caret;
      if (p == 0) return;
      size_t from = c == 0x7F ? PrevWord(e, p) : PrevChar(e, p);
      // The caret stays where it is, so the selection now covers what is to be deleted.
      e.anchor = from;
    }
    ReplaceSelection(e, {}, true, false);
    return;
  }
  std::string s;
  if (c == '\r') {
    if (!e.Multi()) return;
    s = "\r\n";
  } else if (c == '\t') {
    if (!e.Multi()) return;
    s = "\t";
  } else if (c < 32) {
    return;
  } else {
    s.assign(1, static_cast<char>(c));
  }
  // Marked as typing, so it can join the undo step of the character before.
  if (!ReplaceSelection(e, s, true, true)) MessageBeep(0);
}

// A character outside 1251 typed: its escape in an edit that holds names,
// else "?".
void UniChar(Edit& e, char32_t cp) {
  unsigned char b;
  // A character of the 1251 page takes the ordinary way. 0x98 is kept out because it begins an
  // escape.
  if (cp1251::FromUnicode(cp, b) && b != 0x98) {
    Char(e, b);
    return;
  }
  if (!e.names) {
    Char(e, '?');
    return;
  }
  if (e.ReadOnly()) {
    MessageBeep(0);
    return;
  }
  // A lone surrogate or a number beyond Unicode becomes the replacement character U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  WideString w;
  if (cp >= 0x10000) {
    // The two halves of a surrogate pair: for U+1F600 the rest is 0xF600, which gives 0xD83D and
    // 0xDE00.
    w += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    w += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    w += static_cast<char16_t>(cp);
  }
  if (!ReplaceSelection(e, TypedName(w), true, true)) MessageBeep(0);
}

// The context menu: each item sends the message a key would, so a
// subclass that refuses a message refuses the item too.
void ContextMenu(Edit& e, TPoint pt) {
  // The menu handlers capture the handle and not the state, so they hold no reference into it.
  HWND h = e.h;
  if (GetFocus() != h) SetFocus(h);
  // The position -1, -1 means that the menu was asked for from the keyboard; it then opens under
  // the caret.
  if (pt.X == -1 && pt.Y == -1) {
    pt = PosFromChar(e, e.caret);
    pt.Y += e.lineHeight;
    ClientToScreen(h, &pt);
  }
  bool sel = e.SelStart() != e.SelEnd(), ro = e.ReadOnly(), secret = e.passwordChar != 0;
  struct Entry {
    const char* caption;  // UTF-8; "-" a separator
    UINT msg;
    bool enabled;
  };
  const Entry entries[] = {
      {"Отменить", WM_UNDO, e.undo.can && !ro},
      {"-", 0, true},
      {"Вырезать", WM_CUT, sel && !ro && !secret},
      {"Копировать", WM_COPY, sel && !secret},
      {"Вставить", WM_PASTE, !ro && IsClipboardFormatAvailable(CF_TEXT)},
      {"Удалить", WM_CLEAR, sel && !ro},
      {"-", 0, true},
      {"Выделить все", EM_SETSEL, !e.text.empty() && !(e.SelStart() == 0 && e.SelEnd() == e.text.size())},
  };
  TPopupMenu menu(nullptr);
  for (const Entry& en : entries) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(en.msg ? Utf8ToAnsi(en.caption) : AnsiString("-"));
    item->SetEnabled(en.enabled);
    UINT msg = en.msg;
    if (msg)
      item->OnClick = [h, msg](TObject*) {
        if (msg == EM_SETSEL) SendMessage(h, EM_SETSEL, 0, -1);
        else SendMessage(h, msg, 0, 0);
      };
    menu.Items()->Add(item);
  }
  menu.Popup(pt.X, pt.Y);
}

}  // namespace

// ---------------------------------------------------------------------------

bool EditStateKept(HWND h) { return Edits().count(h) != 0; }

LRESULT EditWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCDESTROY) {
    // This path must not go through State, which would make a new entry for the dying window.
    Edits().erase(h);
    return DefWindowProc(h, msg, w, l);
  }
  if (msg == WM_NCCREATE) {
    // A new window starts afresh, whatever a window that had its handle left.
    Edits().erase(h);
    Edit& e = State(h);
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
    if (cs) {
      e.text = Normalised(e, cs->lpszName);
      RebuildRows(e);
    }
    return DefWindowProc(h, msg, w, l);
  }
  Edit& e = State(h);
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      // Enter then reaches the edit as a new line instead of pressing the dialog's default button.
      if (e.Multi() && (e.Style() & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT:
      SetText(e, l ? reinterpret_cast<const char*>(l) : "");
      return 1;
    case WM_GETTEXT: {
      if (!w || !l) return 0;
      // The size counts the closing null: a buffer of 10 takes at most 9 bytes of text.
      size_t n = std::min(e.text.size(), static_cast<size_t>(w) - 1);
      std::memcpy(reinterpret_cast<char*>(l), e.text.data(), n);
      reinterpret_cast<char*>(l)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(w);
      MeasureFont(e);
      RebuildRows(e);
      if (l) Redraw(e);
      if (e.focused) {
        // The caret is as high as a line, so a new font needs a new caret.
        DestroyCaret();
        CreateCaret(h, nullptr, 1, e.lineHeight);
        ShowCaret(h);
      }
      ScrollCaret(e);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE:
      // A new width moves the wrap breaks, and the rows have to be right before the caret is
      // scrolled into view.
      RebuildRows(e);
      ScrollCaret(e);
      Redraw(e);
      break;
    case WM_SETFOCUS:
      // Set first, since PlaceCaret does nothing for an edit without the focus.
      e.focused = true;
      CreateCaret(h, nullptr, 1, e.lineHeight);
      PlaceCaret(e);
      ShowCaret(h);
      Redraw(e);
      Notify(e, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      DestroyCaret();
      Redraw(e);
      Notify(e, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(e); return 0;
    // Paint fills the whole client area itself, so erasing beforehand would only make it flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(h, w, [&](HDC dc) { Paint(e, dc); });
    case WM_SETCURSOR:
      if (LOWORD(static_cast<std::uintptr_t>(l)) == HTCLIENT) {
        SetCursor(LoadCursor(IDC_IBEAM));
        return 1;
      }
      break;
    case WM_KEYDOWN: KeyDown(e, static_cast<Word>(w)); return 0;
    case WM_CHAR: Char(e, static_cast<unsigned char>(w)); return 0;
    case WM_UNICHAR:
      if (w == 0xFFFF) return 1;  // asks whether the window takes them
      UniChar(e, static_cast<char32_t>(w));
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != h) SetFocus(h);
      size_t p = CharFromPoint(e, {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      MoveTo(e, p, (w & MK_SHIFT) != 0);
      e.selecting = true;
      // With the mouse captured, dragging outside the window still moves the caret, and
      // ScrollCaret brings the rows there into view.
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.selecting && GetCapture() == h) {
        size_t p = CharFromPoint(e, {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        MoveTo(e, p, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.selecting) {
        e.selecting = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    // Losing the capture for whatever reason ends the dragging, so later moves of the mouse do not
    // extend the selection.
    case WM_CAPTURECHANGED: e.selecting = false; return 0;
    case WM_LBUTTONDBLCLK: {
      size_t from, to;
      WordAt(e, CharFromPoint(e, {GET_X_LPARAM(l), GET_Y_LPARAM(l)}), from, to);
      Select(e, from, to);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (e.Multi()) {
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Turning the wheel away from the user is positive and scrolls up: one notch of 120 with 3
        // lines gives -3. Less than a notch is rounded to 0.
        int by = -GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * static_cast<int>(lines);
        SendMessage(h, EM_LINESCROLL, 0, by);
        return 0;
      }
      break;
    case WM_VSCROLL:
    case EM_SCROLL: {
      if (!e.Multi()) return 0;
      int vis = VisibleRows(e);
      int top = e.topRow;
      switch (LOWORD(w)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= std::max(1, vis - 1); break;
        case SB_PAGEDOWN: top += std::max(1, vis - 1); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(w); break;
        default: break;
      }
      // `top` may be out of range here; EM_LINESCROLL takes the difference and clamps the result.
      SendMessage(h, EM_LINESCROLL, 0, top - e.topRow);
      return msg == EM_SCROLL ? 1 : 0;
    }
    case WM_HSCROLL: {
      int x = e.xOffset;
      int page = std::max(1, FormatRect(e).Width());
      switch (LOWORD(w)) {
        case SB_LINELEFT: x -= e.aveWidth; break;
        case SB_LINERIGHT: x += e.aveWidth; break;
        case SB_PAGELEFT: x -= page; break;
        case SB_PAGERIGHT: x += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = HIWORD(w); break;
        default: break;
      }
      e.xOffset = std::max(0, x);
      Redraw(e);
      UpdateScrollBars(e);
      PlaceCaret(e);
      return 0;
    }
    case EM_LINESCROLL: {
      if (!e.Multi()) return 0;
      // The last row can go no higher than the bottom of the window: with 50 rows and 10 visible,
      // topRow ends at 40.
      int maxTop = std::max(0, static_cast<int>(e.rows.size()) - VisibleRows(e));
      int top = std::clamp(e.topRow + static_cast<int>(l), 0, maxTop);
      if (!e.Wrap()) e.xOffset = std::max(0, e.xOffset + static_cast<int>(w) * e.aveWidth);
      if (top != e.topRow || w) {
        e.topRow = top;
        Redraw(e);
        UpdateScrollBars(e);
        PlaceCaret(e);
      }
      return 1;
    }
    case EM_GETSEL: {
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(e.SelStart());
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(e.SelEnd());
      // The packed answer holds 16 bits for each end, so larger positions read as 0xFFFF; the two
      // pointers receive them in full.
      return MAKELPARAM(static_cast<int>(std::min<size_t>(e.SelStart(), 0xFFFF)),
                        static_cast<int>(std::min<size_t>(e.SelEnd(), 0xFFFF)));
    }
    case EM_SETSEL: {
      long long a = static_cast<long long>(static_cast<std::intptr_t>(w));
      long long b = static_cast<long long>(l);
      if (a == -1) {
        Select(e, e.caret, e.caret);  // takes the selection away
        return 1;
      }
      auto clamp = [&](long long v) {
        // A negative end means the end of the text, so 0 and -1 select everything.
        return v < 0 ? e.text.size() : static_cast<size_t>(std::min<long long>(v, static_cast<long long>(e.text.size())));
      };
      // The first value becomes the anchor and the second the caret, so giving them in reverse
      // leaves the caret at the front.
      Select(e, clamp(a), clamp(b));
      return 1;
    }
    case EM_REPLACESEL:
      // A zero wParam replaces without recording an undo step.
      ReplaceSelection(e, l ? reinterpret_cast<const char*>(l) : "", w != 0, false);
      return 0;
    case EM_SETREADONLY: {
      DWORD style = e.Style();
      // The style bit is the only record of the state; ReadOnly reads it each time it is asked.
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(w ? (style | ES_READONLY) : (style & ~DWORD{ES_READONLY})));
      Redraw(e);
      return 1;
    }
    case EM_LIMITTEXT:
      // Zero takes the limit away. Text already longer is not cut; it only cannot grow.
      e.limit = w == 0 ? kMaxLimit : std::min<size_t>(static_cast<size_t>(w), kMaxLimit);
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_CANUNDO: return e.undo.can ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO:
      if (!e.undo.can || e.ReadOnly()) return 0;
      Undo(e);
      return 1;
    case EM_EMPTYUNDOBUFFER: e.undo = {}; return 0;
    case EM_GETMODIFY: return e.modified ? 1 : 0;
    case EM_SETMODIFY: e.modified = w != 0; return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e.rows.size());
    case EM_GETFIRSTVISIBLELINE: return e.Multi() ? e.topRow : 0;
    case EM_LINEINDEX: {
      long long line = static_cast<long long>(static_cast<std::intptr_t>(w));
      // A negative index asks for the row holding the caret.
      if (line < 0) line = static_cast<long long>(RowOf(e, e.caret));
      if (line >= static_cast<long long>(e.rows.size())) return -1;
      return static_cast<LRESULT>(e.rows[static_cast<size_t>(line)]);
    }
    case EM_LINELENGTH: {
      long long at = static_cast<long long>(static_cast<std::intptr_t>(w));
      if (at < 0) {
        // The characters of the selection's lines that are not selected.
        size_t r1 = RowOf(e, e.SelStart()), r2 = RowOf(e, e.SelEnd());
        return static_cast<LRESULT>((e.SelStart() - e.rows[r1]) + (RowEnd(e, r2) - std::min(RowEnd(e, r2), e.SelEnd())));
      }
      size_t row = RowOf(e, std::min(static_cast<size_t>(at), e.text.size()));
      return static_cast<LRESULT>(RowEnd(e, row) - e.rows[row]);
    }
    case EM_LINEFROMCHAR: {
      long long at = static_cast<long long>(static_cast<std::intptr_t>(w));
      size_t p = at < 0 ? e.SelStart() : std::min(static_cast<size_t>(at), e.text.size());
      return static_cast<LRESULT>(RowOf(e, p));
    }
    case EM_GETLINE: {
      if (!l) return 0;
      size_t row = e.Multi() ? static_cast<size_t>(w) : 0;
      if (row >= e.rows.size()) return 0;
      Word room;
      // The buffer's first word carries its size and has to be read before the text is written
      // over it. No closing null is added, so the caller goes by the count returned.
      std::memcpy(&room, reinterpret_cast<const void*>(l), sizeof room);
      size_t from = e.rows[row], to = RowEnd(e, row);
      size_t n = std::min<size_t>(room, to - from);
      std::memcpy(reinterpret_cast<char*>(l), e.text.data() + from, n);
      return static_cast<LRESULT>(n);
    }
    case EM_SCROLLCARET: ScrollCaret(e); return 1;
    case EM_POSFROMCHAR: {
      size_t at = static_cast<size_t>(w);
      if (at > e.text.size()) return -1;
      TPoint p = PosFromChar(e, Snap(e, at));
      return MAKELPARAM(p.X, p.Y);
    }
    case EM_CHARFROMPOS: {
      TPoint p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      size_t at = CharFromPoint(e, p);
      return MAKELPARAM(static_cast<int>(std::min<size_t>(at, 0xFFFF)), static_cast<int>(std::min<size_t>(RowOf(e, at), 0xFFFF)));
    }
    case EM_GETRECT: {
      if (l) *reinterpret_cast<TRect*>(l) = FormatRect(e);
      return 0;
    }
    case EM_SETMARGINS: {
      int left = LOWORD(static_cast<std::uintptr_t>(l)), right = HIWORD(static_cast<std::uintptr_t>(l));
      // Compared as a whole before the flags are tested, since this value has both flag bits set.
      if (w == EC_USEFONTINFO) {
        left = right = e.aveWidth / 2;
        e.leftMargin = left;
        e.rightMargin = right;
      } else {
        if (w & EC_LEFTMARGIN) e.leftMargin = left;
        if (w & EC_RIGHTMARGIN) e.rightMargin = right;
      }
      // Margins change the width that rows are wrapped to.
      RebuildRows(e);
      Redraw(e);
      ScrollCaret(e);
      return 0;
    }
    case EM_GETMARGINS: return MAKELPARAM(e.leftMargin, e.rightMargin);
    case EM_SETPASSWORDCHAR: {
      e.passwordChar = static_cast<char16_t>(w);
      // Measured again so that each character gets the width of the new password character, or its
      // own width when that is zero.
      MeasureFont(e);
      DWORD style = e.Style();
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(w ? (style | ES_PASSWORD) : (style & ~DWORD{ES_PASSWORD})));
      RebuildRows(e);
      Redraw(e);
      ScrollCaret(e);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return e.passwordChar;
    case WM_CONTEXTMENU:
      ContextMenu(e, {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_CUT:
      // Checked before copying, so that text which may not be removed, or may not be copied, is
      // left alone altogether.
      if (e.passwordChar || e.ReadOnly()) return 0;
      Copy(e);
      Clear(e);
      return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR: Clear(e); return 0;
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

bool IsWindowUnicode(HWND hwnd) { return hwnd && Edits().count(hwnd) != 0; }

void SetEditHoldsNames(HWND hwnd, bool on) {
  auto it = Edits().find(hwnd);
  // Answers quietly for a window without edit state, and a value already set costs no new layout.
  if (it == Edits().end() || it->second->names == on) return;
  it->second->names = on;
  Edit& e = *it->second;
  // Once names are held, a position that was valid before may lie inside an escape. The flag has
  // to be set first, because Snap looks for escapes only then.
  e.anchor = Snap(e, e.anchor);
  e.caret = Snap(e, e.caret);
  RebuildRows(e);
  Redraw(e);
  ScrollCaret(e);
}

bool EditHoldsNames(HWND hwnd) {
  auto it = hwnd ? Edits().find(hwnd) : Edits().end();
  return it != Edits().end() && it->second->names;
}

WideString EditWideText(HWND hwnd) {
  const AnsiString text = GetWindowText(hwnd);
  // Which conversion applies depends on the window's flag: read as plain 1251, an escape would
  // come out as its seven characters.
  return EditHoldsNames(hwnd) ? NameText(text) : AnsiToWide(text);
}

void SetEditWideText(HWND hwnd, const WideString& text) {
  SetWindowText(hwnd, EditHoldsNames(hwnd) ? TypedName(text) : WideToAnsi(text));
}

void RegisterEditClass() {
  WNDCLASS existing;
  // A second call finds the class and does nothing.
  if (GetClassInfo("EDIT", existing)) return;
  WNDCLASS wc;
  // Without this style the window would get no WM_LBUTTONDBLCLK, and a double click would not
  // select a word.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditWindowProc;
  wc.hCursor = LoadCursor(IDC_IBEAM);
  wc.lpszClassName = "EDIT";
  RegisterClass(wc);
}
