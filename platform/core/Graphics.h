#pragma once
// Graphics data without any GUI: colours and their names, the system colour
// table, and the data side of fonts, brushes and pens. The GUI layer maps
// these onto the desktop; the editor's data classes use them as they are.

#include <cstdint>
#include <functional>

#include "platform/core/Classes.h"
#include "platform/core/Types.h"

// ---------------------------------------------------------------------------
// Colours
//
// A colour is a signed 32-bit value. The low three bytes are red, green and
// blue (red lowest). A high byte of 0xFF selects a system colour by the index
// in the low byte (such values are negative). clNone and clDefault are
// special values that callers interpret.

using TColor = std::int32_t;

namespace graphics_detail {
constexpr TColor C(std::uint32_t v) { return static_cast<TColor>(v); }
}  // namespace graphics_detail

constexpr TColor clSystemColor = graphics_detail::C(0xFF000000);

// Windows system colour indexes (COLOR_*).
enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
  // Number of entries of the system colour table.
  SysColorCount = 31,
};

constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The 0x00BBGGRR value of three components.
constexpr TColor RGB(Byte r, Byte g, Byte b) {
  return static_cast<TColor>(static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
                             (static_cast<std::uint32_t>(b) << 16));
}
constexpr Byte GetRValue(TColor c) { return static_cast<Byte>(static_cast<std::uint32_t>(c) & 0xFF); }
constexpr Byte GetGValue(TColor c) { return static_cast<Byte>((static_cast<std::uint32_t>(c) >> 8) & 0xFF); }
constexpr Byte GetBValue(TColor c) { return static_cast<Byte>((static_cast<std::uint32_t>(c) >> 16) & 0xFF); }

// True for a value that names a system colour (high byte 0xFF).
constexpr bool IsSysColor(TColor c) {
  return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0xFF000000u;
}

// The colour of system colour index (0x00BBGGRR); black for an index outside
// the table. The table starts with Windows-like defaults; the GUI layer
// replaces entries from the desktop's palette at start-up.
TColor GetSysColor(int index);
void SetSysColor(int index, TColor rgb);
// Restores every entry to its default.
void ResetSysColors();

// A plain RGB value: system colours (any negative value) are looked up in the
// system colour table by their low byte; other values come back unchanged.
TColor ColorToRGB(TColor c);
// Whether a number read from outside is a colour: red, green and blue, a
// system colour of the table, clNone or clDefault.
bool IsColorValue(TColor c);

// Colour names: "clRed", "clBtnFace" ... (case-insensitive when read).
bool ColorToIdent(TColor c, AnsiString& ident);
bool IdentToColor(const AnsiString& ident, TColor& c);
// Every colour name with its value, in the order of the table: the sixteen
// standard colours (clBlack to clWhite), the four extended ones (clMoneyGreen
// to clMedGray), then the system colours by name, clDefault and clNone
// among them.
void GetColorValues(const std::function<void(const AnsiString& name, TColor value)>& proc);
// The name of a colour, or "$" and eight hexadecimal digits ("$0080FF00").
AnsiString ColorToString(TColor c);
// A colour name, a decimal number or "$"/"0x" hexadecimal; raises
// EConvertError "'%s' is not a valid integer value" otherwise.
TColor StringToColor(const AnsiString& s);

// ---------------------------------------------------------------------------
// Fonts

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
using enum TFontStyle;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using enum TFontPitch;

using TFontCharset = Byte;
using TFontName = AnsiString;

enum : TFontCharset {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
  SYMBOL_CHARSET = 2,
  MAC_CHARSET = 77,
  SHIFTJIS_CHARSET = 128,
  HANGEUL_CHARSET = 129,
  JOHAB_CHARSET = 130,
  GB2312_CHARSET = 134,
  CHINESEBIG5_CHARSET = 136,
  GREEK_CHARSET = 161,
  TURKISH_CHARSET = 162,
  VIETNAMESE_CHARSET = 163,
  HEBREW_CHARSET = 177,
  ARABIC_CHARSET = 178,
  BALTIC_CHARSET = 186,
  RUSSIAN_CHARSET = 204,
  THAI_CHARSET = 222,
  EASTEUROPE_CHARSET = 238,
  OEM_CHARSET = 255,
};

// Logical pixels per inch of the screen.
constexpr int ScreenPixelsPerInch = 96;

// The data of a font: what the GUI layer needs to make a real one. Every
// writer that changes a value fires OnChange once.
class TFont : public TPersistent {
public:
  TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // Copies name, height (or, at another resolution, the size), style,
  // colour, charset and pitch from another font; OnChange fires once when
  // anything changed. Other sources raise EConvertError.
  void Assign(TPersistent* Source) override;

  const TFontName& Name() const { return name_; }
  void SetName(const TFontName& v);
  // Height in pixels: negative for the character height, positive for the
  // cell height.
  int Height() const { return height_; }
  void SetHeight(int v);
  // Size in points: -Height * 72 / PixelsPerInch, rounded.
  int Size() const;
  void SetSize(int v);
  // Resolution that relates Size and Height (96 unless a printer set it);
  // changing it keeps the height.
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset v);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v);

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  TFontName name_ = "MS Sans Serif";
  int height_ = -11;
  int pixelsPerInch_ = ScreenPixelsPerInch;
  TFontStyles style_;
  TColor color_ = clWindowText;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = TFontPitch::fpDefault;
};

// ---------------------------------------------------------------------------
// Brushes and pens (data only)

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
using enum TBrushStyle;

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
using enum TPenStyle;

enum class TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
using enum TPenMode;

// Colour clWhite, style bsSolid.
class TBrush : public TPersistent {
public:
  TBrush() = default;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  void Assign(TPersistent* Source) override;

  TColor Color() const { return color_; }
  // A clear brush given a colour (even its own) becomes solid.
  void SetColor(TColor v);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v);

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

// Colour clBlack, style psSolid, width 1, mode pmCopy.
class TPen : public TPersistent {
public:
  TPen() = default;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  void Assign(TPersistent* Source) override;

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  int Width() const { return width_; }
  void SetWidth(int v);  // below 1 becomes 1
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v);

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  TColor color_ = clBlack;
  TPenStyle style_ = TPenStyle::psSolid;
  int width_ = 1;
  TPenMode mode_ = TPenMode::pmCopy;
};
