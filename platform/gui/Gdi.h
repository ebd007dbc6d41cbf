#pragma once
// Drawing services of the platform layer with the GDI model: device
// contexts, fonts, brushes, pens, bitmaps and regions, drawing into a
// window's retained image or a bitmap. Windows pixel rules: a line leaves
// out its end point, fills stop short of the right and bottom edges, nothing
// is anti-aliased but text. No Qt here.

#include "platform/gui/Windows.h"

struct HFONT__;
using HFONT = HFONT__*;
struct HPEN__;
using HPEN = HPEN__*;

constexpr int LF_FACESIZE = 32;
struct LOGFONT {
  LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  Byte lfItalic = 0;
  Byte lfUnderline = 0;
  Byte lfStrikeOut = 0;
  Byte lfCharSet = 0;
  Byte lfOutPrecision = 0;
  Byte lfClipPrecision = 0;
  Byte lfQuality = 0;
  Byte lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};
// SystemParametersInfo(SPI_GETNONCLIENTMETRICS): sizes of the window
// frame parts and the fonts of captions, menus, the status bar and
// messages.
struct NONCLIENTMETRICS {
  UINT cbSize = sizeof(NONCLIENTMETRICS);
  int iBorderWidth = 0;
  int iScrollWidth = 0;
  int iScrollHeight = 0;
  int iCaptionWidth = 0;
  int iCaptionHeight = 0;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth = 0;
  int iSmCaptionHeight = 0;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth = 0;
  int iMenuHeight = 0;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
};
// The desktop's values (SystemParametersInfo answers them).
NONCLIENTMETRICS DesktopNonClientMetrics();

enum : LONG { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
              FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900 };
enum : Byte { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00,
              FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30 };
enum : Byte { DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4 };
enum : Byte { OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, OUT_TT_ONLY_PRECIS = 7, CLIP_DEFAULT_PRECIS = 0 };

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 96;
  LONG tmDigitizedAspectY = 96;
  char tmFirstChar = 0x20;
  char tmLastChar = static_cast<char>(0xFF);
  char tmDefaultChar = '?';
  char tmBreakChar = ' ';
  Byte tmItalic = 0;
  Byte tmUnderlined = 0;
  Byte tmStruckOut = 0;
  Byte tmPitchAndFamily = 0;  // TMPF_FIXED_PITCH set means a VARIABLE pitch
  Byte tmCharSet = 0;
};
enum : Byte { TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04 };

struct ABC {
  int abcA = 0;
  UINT abcB = 0;
  int abcC = 0;
};

// Objects
HFONT CreateFontIndirect(const LOGFONT* lf);
HBRUSH CreateSolidBrush(COLORREF color);
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
             HS_CROSS = 4, HS_DIAGCROSS = 5 };
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
             PS_NULL = 5, PS_INSIDEFRAME = 6 };
HPEN CreatePen(int style, int width, COLORREF color);
// A 32-bit bitmap; its pixels start white.
HBITMAP CreateBitmap(int width, int height);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const TRect* rect);
HRGN CreatePolygonRgn(const TPoint* pts, int count);
bool DeleteObject(HFONT obj);
bool DeleteObject(HBRUSH obj);
bool DeleteObject(HPEN obj);
bool DeleteObject(HBITMAP obj);
bool DeleteObject(HRGN obj);
bool GetObject(HFONT font, LOGFONT* out);
TSize GetBitmapSize(HBITMAP bitmap);

enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
             BLACK_BRUSH = 4, NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7,
             NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12,
             SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };
HBRUSH GetStockBrush(int index);
HPEN GetStockPen(int index);
HFONT GetStockFont(int index);
// The brush of a system colour (index as GetSysColor).
HBRUSH GetSysColorBrush(int index);

// Device contexts. Window contexts draw into the window's image, memory
// contexts into their selected bitmap; the layer's device contexts (made by
// the printer) paint on a page of a device: their pixels cannot be read
// (GetPixel answers CLR_INVALID, a copy from them fails) and no bitmap can be
// selected into them.
HDC CreateCompatibleDC(HDC dc);  // a memory context, with a 1x1 bitmap selected
bool DeleteDC(HDC dc);
HFONT SelectObject(HDC dc, HFONT font);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HPEN SelectObject(HDC dc, HPEN pen);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
HFONT GetCurrentFont(HDC dc);
HBRUSH GetCurrentBrush(HDC dc);
HPEN GetCurrentPen(HDC dc);
int SaveDC(HDC dc);                 // answers the saved level
bool RestoreDC(HDC dc, int saved);  // < 0: relative to the current level

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_NOTXORPEN = 10,
             R2_NOP = 11, R2_MERGEPEN = 15, R2_COPYPEN = 13, R2_WHITE = 16 };
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
enum : UINT { TA_LEFT = 0, TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
              TA_BOTTOM = 8, TA_BASELINE = 24 };
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* old);
// The viewport origin: device point of logical (0, 0).
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
bool GetViewportOrgEx(HDC dc, TPoint* org);
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old);

// Clipping (regions in logical coordinates of the context)
enum : int { ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
int SelectClipRgn(HDC dc, HRGN rgn);  // null: no clip region
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, TRect* rect);
// 1 with a clip region copied into rgn, 0 without one.
int GetClipRgn(HDC dc, HRGN rgn);
bool PtVisible(HDC dc, int x, int y);
bool RectVisible(HDC dc, const TRect* rect);

// Regions
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, TRect* rect);
bool PtInRegion(HRGN rgn, int x, int y);
bool RectInRegion(HRGN rgn, const TRect* rect);
bool EqualRgn(HRGN a, HRGN b);
bool SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush);

// Drawing
int FillRect(HDC dc, const TRect* rect, HBRUSH brush);
int FrameRect(HDC dc, const TRect* rect, HBRUSH brush);
bool InvertRect(HDC dc, const TRect* rect);
bool DrawFocusRect(HDC dc, const TRect* rect);
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
bool RoundRect(HDC dc, int left, int top, int right, int bottom, int w, int h);
bool Polygon(HDC dc, const TPoint* pts, int count);
bool Polyline(HDC dc, const TPoint* pts, int count);
bool MoveToEx(HDC dc, int x, int y, TPoint* old);
bool LineTo(HDC dc, int x, int y);
bool GetCurrentPositionEx(HDC dc, TPoint* pt);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF GetPixel(HDC dc, int x, int y);

enum : DWORD {
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
  MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
  DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
};
bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// Negative extents mirror the copy.
bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop);
bool PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
// Drawing on the desktop shows on the screen after every `limit` calls (0
// and 1: after each) or at GdiFlush; answers the old limit.
DWORD GdiSetBatchLimit(DWORD limit);
bool GdiFlush();
// Copies with every source pixel of colour `transparent` left out.
bool TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    COLORREF transparent);

// Text (1251 bytes)
enum : UINT { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_RTLREADING = 0x0080 };
// One run of glyphs; with dx, glyph i starts dx[0] + ... + dx[i-1] pixels
// after x. With ETO_OPAQUE the rectangle is filled with the background
// colour; with ETO_CLIPPED the glyphs are clipped to it. ETO_RTLREADING
// (without dx) reads the text right to left: the characters stand in the
// order the bidirectional rules give a right-to-left paragraph, so that
// neutral characters at its ends change sides and mirrored ones turn.
bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const char* text,
                int count, const int* dx);
bool TextOut(HDC dc, int x, int y, const char* text, int count);
bool GetTextExtentPoint32(HDC dc, const char* text, int count, TSize* size);
bool GetTextMetrics(HDC dc, TEXTMETRIC* tm);
// The selected font's metrics but its widths, which every character of the
// font decides (measuring them all is most of a font's cost): the heights,
// the weight, the marks and whether it is an outline font
// (TMPF_TRUETYPE); tmAveCharWidth and tmMaxCharWidth are 0 and
// TMPF_FIXED_PITCH is never set.
bool GetTextMetricsExceptWidths(HDC dc, TEXTMETRIC* tm);
// Widths of the 1251 characters first..last.
bool GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* abc);
bool GetCharWidth32(HDC dc, UINT first, UINT last, int* widths);
AnsiString GetTextFace(HDC dc);

enum : UINT {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
  DT_PATH_ELLIPSIS = 0x4000, DT_RTLREADING = 0x20000, DT_HIDEPREFIX = 0x100000,
};
// Answers the height of the text drawn; DT_CALCRECT only measures.
// DT_RTLREADING reads each line right to left (as ETO_RTLREADING does);
// where the line stands is still DT_LEFT, DT_CENTER or DT_RIGHT.
int DrawText(HDC dc, const char* text, int count, TRect* rect, UINT format);

enum : UINT { BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4,
              BDR_SUNKENINNER = 0x8, EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6,
              EDGE_BUMP = 0x9 };
enum : UINT { BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF,
              BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
              BF_MONO = 0x8000 };
// The classic 3-D edges (platform/gui/FrameControls.cpp): an outer and an
// inner line per side, top and left first, so the bottom and right lines
// own the two far corners. BF_SOFT swaps the light colours of the two
// lines, BF_FLAT draws the outer line in the shadow colour and the inner one
// in the face colour, BF_MONO in the frame and window colours; BF_MIDDLE
// fills the inside, BF_ADJUST answers the inside in rect.
bool DrawEdge(HDC dc, TRect* rect, UINT edge, UINT flags);

// Standard control parts in the classic look.
enum : UINT { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : UINT {
  DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIOIMAGE = 0x0001, DFCS_BUTTONRADIOMASK = 0x0002,
  DFCS_BUTTONRADIO = 0x0004, DFCS_BUTTON3STATE = 0x0008, DFCS_BUTTONPUSH = 0x0010,
  DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001, DFCS_SCROLLLEFT = 0x0002,
  DFCS_SCROLLRIGHT = 0x0003, DFCS_SCROLLCOMBOBOX = 0x0005, DFCS_MENUARROW = 0x0000,
  DFCS_MENUARROWRIGHT = 0x0004, DFCS_CAPTIONCLOSE = 0x0000,
  DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400, DFCS_TRANSPARENT = 0x0800,
  DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000,
};
// Draws a push, check or radio button (DFC_BUTTON), a scroll arrow or the
// combo-box button (DFC_SCROLL), the mask of a sub-menu arrow, black on
// white (DFC_MENU), or a caption's close button (DFC_CAPTION), into rect;
// false for a kind it does not know. Check and radio boxes are 13 and 12 pixels square, centred in rect;
// DFCS_ADJUSTRECT answers the inside of a push button or arrow in rect.
bool DrawFrameControl(HDC dc, TRect* rect, UINT type, UINT state);

// A window caption: DC_ACTIVE in the active colours, DC_SMALLCAP with the
// small-caption font, DC_TEXT with the window's text, DC_GRADIENT shading
// from the caption colour to its gradient colour left to right.
enum : UINT { DC_ACTIVE = 0x1, DC_SMALLCAP = 0x2, DC_ICON = 0x4, DC_TEXT = 0x8, DC_INBUTTON = 0x10, DC_GRADIENT = 0x20 };
bool DrawCaption(HWND hwnd, HDC dc, const TRect* rect, UINT flags);

// Device capability indexes of GetDeviceCaps.
enum : int {
  HORZSIZE = 4,    // printable width in millimetres
  VERTSIZE = 6,    // printable height in millimetres
  HORZRES = 8,     // printable width in pixels
  VERTRES = 10,    // printable height in pixels
  NUMCOLORS = 24,  // entries of the colour table; -1 above 256 colours
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,    // whole sheet in pixels
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,  // unprintable strip at the left edge, in pixels
  PHYSICALOFFSETY = 113,  // unprintable strip at the top edge, in pixels
  BITSPIXEL = 12,  // colour bits per pixel of the screen (32)
  PLANES = 14,     // colour planes (1)
};
// A capability of a device context. A printer's context answers its
// printer's values; any other context answers the screen's resolution and
// its own size, and -1 for NUMCOLORS (32-bit colour); 0 for an unknown
// index or context.
int GetDeviceCaps(HDC dc, int index);

// ---------------------------------------------------------------------------
// Device-independent bitmaps, alpha blending and gradients (DibSection.cpp)

using ULONG = std::uint32_t;
struct BITMAPINFOHEADER {
  DWORD biSize = sizeof(BITMAPINFOHEADER);
  LONG biWidth = 0;
  LONG biHeight = 0;  // negative: rows top row first
  Word biPlanes = 1;
  Word biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct RGBQUAD {
  Byte rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
enum : DWORD { BI_RGB = 0 };
enum : UINT { DIB_RGB_COLORS = 0 };
// A 32-bit bitmap whose pixels (0xAARRGGBB words, row after row without
// padding) the caller reads and writes at *bits while it is selected into a
// memory context and drawn on. Only 32 bits per pixel, BI_RGB and top-down
// rows (negative biHeight) are made; anything else answers null. The
// pixels start at 0; drawing on the bitmap writes an alpha byte of 255.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// Copies (or stretches) a rectangle of 32-bit top-down pixels given as
// memory onto a context, with the raster operations BitBlt knows. Answers
// the number of rows drawn, 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Blends a rectangle of one context over another (stretched when the sizes
// differ). Without AC_SRC_ALPHA each colour channel becomes
// src x k + dst x (1 - k), k the constant alpha / 255; with it the source
// holds premultiplied colours and dst = src x k + dst x (1 - srcAlpha x k).
bool AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend);

struct TRIVERTEX {
  LONG x = 0;
  LONG y = 0;
  Word Red = 0, Green = 0, Blue = 0, Alpha = 0;  // 16-bit channel values
};
struct GRADIENT_RECT {
  ULONG UpperLeft = 0;
  ULONG LowerRight = 0;
};
enum : ULONG { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };
// Fills rectangles between two vertices with colours running from the first
// vertex's to the second's, left to right (RECT_H) or top to bottom
// (RECT_V). Triangles are not drawn (false).
bool GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG nVertices, const void* mesh, ULONG nMesh,
                  ULONG mode);

// The colour the context shows for a colour: itself on a true-colour
// screen, the nearest of the 16 standard colours on a low-colour one.
COLORREF GetNearestColor(HDC dc, COLORREF color);

// Font mapping: the installed face a Windows face name maps to.
AnsiString MappedFontFace(const AnsiString& windowsFace);
