/*
 * Keeps the system colour table, translates colours to and from text, and implements the change
 * tracking of fonts, brushes and pens. Colour values stay symbolic until ColorToRGB looks a
 * negative one up in the table, which the GUI layer may have rewritten through SetSysColor. Names
 * are served from one constant list in both directions, with hexadecimal as the fallback for
 * values without a name. The font, brush and pen setters compare first, store the value and then
 * call Changed(), so an OnChange handler sees the new state.
 */
#include "platform/core/Graphics.h"

#include <array>
#include <atomic>

#include "platform/core/SysUtils.h"

// ---------------------------------------------------------------------------
// System colour table

namespace {

// The position is the COLOR_* index, so the order must match the enum in the header. The unnamed
// entry 25 has to stay, or COLOR_HOTLIGHT (26) and those after it would read their neighbour's
// colour.
constexpr std::array<TColor, SysColorCount> kDefaultSysColors = {
    RGB(0xC8, 0xC8, 0xC8),  // COLOR_SCROLLBAR
    RGB(0x00, 0x00, 0x00),  // COLOR_BACKGROUND
    RGB(0x99, 0xB4, 0xD1),  // COLOR_ACTIVECAPTION
    RGB(0xBF, 0xCD, 0xDB),  // COLOR_INACTIVECAPTION
    RGB(0xF0, 0xF0, 0xF0),  // COLOR_MENU
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_WINDOW
    RGB(0x64, 0x64, 0x64),  // COLOR_WINDOWFRAME
    RGB(0x00, 0x00, 0x00),  // COLOR_MENUTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_WINDOWTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_CAPTIONTEXT
    RGB(0xB4, 0xB4, 0xB4),  // COLOR_ACTIVEBORDER
    RGB(0xF4, 0xF7, 0xFC),  // COLOR_INACTIVEBORDER
    RGB(0xAB, 0xAB, 0xAB),  // COLOR_APPWORKSPACE
    RGB(0x33, 0x99, 0xFF),  // COLOR_HIGHLIGHT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_HIGHLIGHTTEXT
    RGB(0xF0, 0xF0, 0xF0),  // COLOR_BTNFACE
    RGB(0xA0, 0xA0, 0xA0),  // COLOR_BTNSHADOW
    RGB(0x6D, 0x6D, 0x6D),  // COLOR_GRAYTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_BTNTEXT
    RGB(0x43, 0x4E, 0x54),  // COLOR_INACTIVECAPTIONTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_BTNHIGHLIGHT
    RGB(0x69, 0x69, 0x69),  // COLOR_3DDKSHADOW
    RGB(0xE3, 0xE3, 0xE3),  // COLOR_3DLIGHT
    RGB(0x00, 0x00, 0x00),  // COLOR_INFOTEXT
    RGB(0xFF, 0xFF, 0xE1),  // COLOR_INFOBK
    RGB(0xB5, 0xB5, 0xB5),  // 25: no named colour
    RGB(0x00, 0x66, 0xCC),  // COLOR_HOTLIGHT
    RGB(0xB9, 0xD1, 0xEA),  // COLOR_GRADIENTACTIVECAPTION
    RGB(0xD7, 0xE4, 0xF2),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0x33, 0x99, 0xFF),  // COLOR_MENUHILIGHT
    RGB(0xF0, 0xF0, 0xF0),  // COLOR_MENUBAR
};

// Written by the GUI thread at start-up, read anywhere.
struct SysColorTable {
  std::atomic<TColor> entries[SysColorCount];
  SysColorTable() {
    for (int i = 0; i < SysColorCount; ++i) entries[i].store(kDefaultSysColors[i]);
  }
};

// The table is built on the first call, which C++ makes thread-safe, so colours can be asked for
// even while other static objects are being constructed.
std::atomic<TColor>* SysColors() {
  static SysColorTable table;
  return table.entries;
}

struct ColorName {
  TColor value;
  const char* name;
};

// Looked up in this order; the first name of a value is the one reported.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

}  // namespace

TColor GetSysColor(int index) {
  if (index < 0 || index >= SysColorCount) return clBlack;
  // Relaxed order is enough because each entry stands alone and no other data is published through
  // it.
  return SysColors()[index].load(std::memory_order_relaxed);
}

void SetSysColor(int index, TColor rgb) {
  if (index < 0 || index >= SysColorCount) return;
  // Dropping the high byte keeps every entry a plain RGB value, so a looked-up colour can't itself
  // be a system colour.
  SysColors()[index].store(rgb & 0xFFFFFF, std::memory_order_relaxed);
}

void ResetSysColors() {
  for (int i = 0; i < SysColorCount; ++i) SysColors()[i].store(kDefaultSysColors[i]);
}

TColor ColorToRGB(TColor c) {
  // clBtnFace is 0xFF00000F, so it reads entry 15. A low byte of 31 or more gives black. clNone
  // and clDefault are positive and come back as they are.
  if (c < 0) return GetSysColor(c & 0xFF);
  return c;
}

bool IsColorValue(TColor c) {
  // These two have a high byte that is neither 0 nor 0xFF, so the tests below would reject them.
  if (c == clNone || c == clDefault) return true;
  // Stricter than ColorToRGB: all three low bytes count as the index. 0xFF00001E (30) passes,
  // 0xFF00001F (31) fails, and so does 0xFF000105, which ColorToRGB would read as entry 5.
  if ((c & clSystemColor) == clSystemColor) return (c & ~clSystemColor) < SysColorCount;
  return (c & ~0xFFFFFF) == 0;
}

// Matches the value as it stands, without resolving it: clWindow is reported by that name even
// while its entry is white. ident is left alone when nothing matches.
bool ColorToIdent(TColor c, AnsiString& ident) {
  for (const ColorName& n : kColorNames) {
    if (n.value == c) {
      ident = n.name;
      return true;
    }
  }
  return false;
}

void GetColorValues(const std::function<void(const AnsiString& name, TColor value)>& proc) {
  for (const ColorName& n : kColorNames) proc(n.name, n.value);
}

// Only names in the list are known; clLtGray and clDkGray are not among them, though their values
// are, as clSilver and clGray.
bool IdentToColor(const AnsiString& ident, TColor& c) {
  for (const ColorName& n : kColorNames) {
    if (SameText(ident, n.name)) {
      c = n.value;
      return true;
    }
  }
  return false;
}

AnsiString ColorToString(TColor c) {
  AnsiString name;
  if (ColorToIdent(c, name)) return name;
  static const char kHex[] = "0123456789ABCDEF";
  // As unsigned, the value shifts without sign bits. System colour 25, which has no name, becomes
  // "$FF000019", and StringToColor reads that back to the same value.
  auto u = static_cast<std::uint32_t>(c);
  AnsiString s = "$";
  for (int shift = 28; shift >= 0; shift -= 4) s += kHex[(u >> shift) & 0xF];
  return s;
}

TColor StringToColor(const AnsiString& s) {
  TColor c;
  if (IdentToColor(s, c)) return c;
  // Hexadecimal values up to $FFFFFFFF name system colours; they wrap into
  // the negative range as 32-bit values do.
  Int64 v = 0;
  // Only the 32-bit range is checked here; whether the number is a colour is for IsColorValue to
  // tell. Both -16777201 and 4278190095 give clBtnFace.
  if (TryStrToInt64(s, v) && v >= INT32_MIN && v <= static_cast<Int64>(UINT32_MAX))
    return static_cast<TColor>(static_cast<std::uint32_t>(v));
  throw EConvertError(Format("'%s' is not a valid integer value", {s}));
}

// ---------------------------------------------------------------------------
// TFont

TFont::TFont() = default;

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TFont*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  // At another resolution the size in points is what carries over.
  int height = src->pixelsPerInch_ == pixelsPerInch_ ? src->height_
                                                     : -MulDiv(src->Size(), pixelsPerInch_, 72);
  // Compared before anything is overwritten, and against the converted height, so repeating an
  // assignment across resolutions fires nothing. A source of height -11 at 96 is 8 points, which
  // at 600 gives -67. The font's own resolution is not copied.
  bool changed = name_ != src->name_ || height_ != height || style_ != src->style_ ||
                 color_ != src->color_ || charset_ != src->charset_ || pitch_ != src->pitch_;
  name_ = src->name_;
  height_ = height;
  style_ = src->style_;
  color_ = src->color_;
  charset_ = src->charset_;
  pitch_ = src->pitch_;
  if (changed) Changed();
}

void TFont::SetName(const TFontName& v) {
  // An empty name would leave the desktop to choose anything; keep the old one.
  if (v.empty() || v == name_) return;
  name_ = v;
  Changed();
}

void TFont::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Changed();
}

// Height -11 at 96 pixels per inch is 8.25, rounded to 8 points, and SetSize(8) gives 10.67,
// rounded back to -11. A positive (cell) height yields a negative size.
int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

void TFont::SetSize(int v) { SetHeight(-MulDiv(v, pixelsPerInch_, 72)); }

// Zero would break the division in Size(), so only positive values are taken. OnChange does not
// fire, and Size() changes because the height stays; set the resolution before calling SetSize.
void TFont::SetPixelsPerInch(int v) {
  if (v > 0) pixelsPerInch_ = v;
}

void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TFont::SetCharset(TFontCharset v) {
  if (v == charset_) return;
  charset_ = v;
  Changed();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Changed();
}

// ---------------------------------------------------------------------------
// TBrush and TPen

void TBrush::Changed() {
  if (OnChange) OnChange(this);
}

void TBrush::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TBrush*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning a brush to itself ends here too, so no separate test is needed.
  if (color_ == src->color_ && style_ == src->style_) return;
  color_ = src->color_;
  style_ = src->style_;
  Changed();
}

void TBrush::SetColor(TColor v) {
  // A clear brush that is given a colour (even its own) becomes solid.
  if (v == color_ && style_ != TBrushStyle::bsClear) return;
  color_ = v;
  // Stored directly rather than through SetStyle, so that colour and style together fire OnChange
  // once.
  if (style_ == TBrushStyle::bsClear) style_ = TBrushStyle::bsSolid;
  Changed();
}

// The colour is kept when the brush turns clear, so going back to solid shows it again.
void TBrush::SetStyle(TBrushStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TPen::Changed() {
  if (OnChange) OnChange(this);
}

void TPen::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TPen*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // The fields are compared and copied directly instead of through the setters, which could fire
  // OnChange up to four times and show handlers a half-copied pen.
  if (color_ == src->color_ && style_ == src->style_ && width_ == src->width_ && mode_ == src->mode_)
    return;
  color_ = src->color_;
  style_ = src->style_;
  width_ = src->width_;
  mode_ = src->mode_;
  Changed();
}

// Unlike a brush, a psClear pen stays clear when it is given a colour.
void TPen::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TPen::SetWidth(int v) {
  // Raised before the comparison, so setting 0 on a pen of width 1 counts as no change.
  if (v < 1) v = 1;
  if (v == width_) return;
  width_ = v;
  Changed();
}

void TPen::SetMode(TPenMode v) {
  if (v == mode_) return;
  mode_ = v;
  Changed();
}
