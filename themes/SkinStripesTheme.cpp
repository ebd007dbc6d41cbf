/*
 * Paints toolbars, menus, popups, dock panels, edits and small controls with striped backgrounds
 * and dotted caption bands, leaving to the default theme what it does not answer itself. A paint
 * method takes a device context and mostly an info record, reads the state through predicates such
 * as IsHot and Down, and draws with shape helpers such as RoundFrame, PatternFill and CloseCross.
 * The colour clDefault is resolved through GetViewColor or GetItemTextColor. One pattern bitmap
 * and one glyph list serve all instances, held by a count that the constructor raises and the
 * destructor lowers. SetupColors fills the colour fields that painting reads.
 */
#include "themes/SkinStripesTheme.h"

#include <algorithm>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"
#include "themes/SkinUtils.h"

namespace {

// Shared by every instance: the 8 x 8 pattern (drawn again for each colour)
// and the caption-button glyphs.
int g_instances = 0;
HBITMAP g_pattern = nullptr;
TCustomImageList* g_glyphs = nullptr;

// An enabled item is hot with any hover kind but 0, a disabled one only with kind 1. A disabled
// item with another kind therefore gets no highlight, though some text colours still react to it.
bool IsHot(const TSkinItemInfo& I) { return (I.Enabled && I.HoverKind != 0) || (!I.Enabled && I.HoverKind == 1); }
bool ToolbarStyle(const TSkinItemInfo& I) { return (I.ItemOptions & sioToolbarStyle) != 0; }
bool InPopupMenu(const TSkinItemInfo& I) { return ViewKind(I.ViewType) == svtPopup && !ToolbarStyle(I); }
bool InMenuBar(const TSkinItemInfo& I) { return ViewKind(I.ViewType) == svtMenuBar; }
bool AppActive(const TSkinItemInfo& I) { return (I.ItemOptions & sioAppActive) != 0; }
bool Down(const TSkinItemInfo& I) { return I.Pushed || I.Selected; }
// Both tests are needed: the opaque bit counts only for views of group 0x100.
bool OpaqueToolbar(TSkinViewType V) { return ViewGroup(V) == 0x100 && (V & svtOpaque) != 0; }
bool Low() { return SkinState.LowColorDisplay; }

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }
// Matches a mixed colour to what the device can show, so that thin lines and single pixels come
// out in a solid colour.
TColor Nearest(HDC dc, TColor c) { return static_cast<TColor>(GetNearestColor(dc, Ref(c))); }
void Fill(HDC dc, const TRect& r, TColor c) { SkinUtils::FillRectEx(dc, r, c); }
void Frame(HDC dc, TRect r, TColor c) { SkinUtils::FrameRectEx(dc, r, c, false); }
void HLine(HDC dc, int x1, int x2, int y, TColor c) { SkinUtils::DrawLineEx(dc, x1, y, x2, y, c); }
void VLine(HDC dc, int x, int y1, int y2, TColor c) { SkinUtils::DrawLineEx(dc, x, y1, x, y2, c); }

TRect Inflated(TRect r, int dx, int dy) {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
  return r;
}

// Floor division: stripes counted from an origin above or below the clip.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// With clNone the text colour already set in the context is used; another colour stays selected
// after the call. The background mode is put back. The rectangle is a copy, so DrawText cannot
// alter the caller's.
void Text(HDC dc, const AnsiString& s, TRect r, UINT format, TColor colour) {
  if (colour != clNone) SetTextColor(dc, Ref(colour));
  const int mode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
  SetBkMode(dc, mode);
}

int TextWidth(HDC dc, const AnsiString& s) {
  TSize size{};
  GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// The dither both close buttons and framed buttons use when hot.
TColor HotMix() { return Low() ? TColor(clBtnFace) : SkinUtils::MixColors(clBtnHighlight, clBtnFace, 192); }
// The weight w has no effect on a low-colour display, where the plain highlight is used.
TColor PressedMix(int w) { return Low() ? TColor(clBtnHighlight) : SkinUtils::MixColors(clBtnHighlight, clBtnFace, w); }

// The glyphs, 16 x 16 each, black on white: a cross, a maximize box, a
// minimize bar and a restore pair of boxes.
void DrawGlyphBitmap(TBitmap& bmp) {
  // Four cells side by side, so that cell n starts at x = 16 * n and becomes image n of the list.
  // PaintCaptionButton relies on this order.
  bmp.SetSize(64, 16);
  HDC dc = bmp.Canvas()->Handle();
  Fill(dc, TRect{0, 0, 64, 16}, clWhite);
  const COLORREF black = RGB(0, 0, 0);
  // Close: two diagonals two pixels thick.
  for (int i = 0; i < 8; ++i) {
    for (int t = 0; t < 2; ++t) {
      // In row 4 this sets x = 4, 5 and 11, 12; in row 11 the two strokes have changed sides, and
      // they cross in the middle.
      SetPixel(dc, 4 + i + t, 4 + i, black);
      SetPixel(dc, 11 - i + t, 4 + i, black);
    }
  }
  // Maximize: a box with a thick top.
  Frame(dc, TRect{16 + 3, 3, 16 + 12, 12}, clBlack);
  HLine(dc, 16 + 3, 16 + 12, 4, clBlack);
  // Minimize: a bar at the bottom.
  Fill(dc, TRect{32 + 4, 10, 32 + 10, 12}, clBlack);
  // Restore: two overlapping boxes.
  Frame(dc, TRect{48 + 5, 2, 48 + 13, 9}, clBlack);
  HLine(dc, 48 + 5, 48 + 13, 3, clBlack);
  // Blanks the part of the rear box that the front one covers. Without it the lines of both boxes
  // would show through each other.
  Fill(dc, TRect{48 + 3, 6, 48 + 11, 13}, clWhite);
  Frame(dc, TRect{48 + 3, 6, 48 + 11, 13}, clBlack);
  HLine(dc, 48 + 3, 48 + 11, 7, clBlack);
}

void AcquireShared() {
  // Only the first instance creates the shared objects; later ones just raise the count.
  if (g_instances++ > 0) return;
  g_pattern = CreateBitmap(8, 8);
  g_glyphs = new TCustomImageList(nullptr);
  g_glyphs->SetSize(16, 16);
  TBitmap bmp;
  DrawGlyphBitmap(bmp);
  // White becomes the transparent colour, which is why the strip is filled with white first.
  g_glyphs->AddMasked(&bmp, clWhite);
}

void ReleaseShared() {
  // The objects go with the last instance. The pointers are reset so that the null tests in
  // PatternFill and PaintCaptionButton hold and a later first instance starts afresh.
  if (--g_instances > 0) return;
  delete g_glyphs;
  g_glyphs = nullptr;
  if (g_pattern) DeleteObject(g_pattern);
  g_pattern = nullptr;
}

// The pattern bitmap drawn for colour c.
void BuildPattern(HDC nearDC, TColor c) {
  // Needs g_pattern to exist, which PatternFill checks. The colours are matched against the target
  // context, not the memory context the bitmap is drawn in.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP old = SelectObject(mem, g_pattern);
  const TColor light = Nearest(nearDC, SkinUtils::MixColors(c, clBtnHighlight, 32));
  const TColor dark = Nearest(nearDC, SkinUtils::MixColors(c, clBtnShadow, 64));
  Fill(mem, TRect{0, 0, 8, 8}, c);
  // The 8 x 8 bitmap holds four equal 4 x 4 cells, each with a light pixel in its corner and a
  // dark one diagonally below it: light at (0,0), (4,0), (0,4), (4,4), dark at (1,1), (5,1),
  // (1,5), (5,5).
  for (int y : {0, 4}) {
    SetPixel(mem, 0, y, Ref(light));
    SetPixel(mem, 4, y, Ref(light));
    SetPixel(mem, 1, y + 1, Ref(dark));
    SetPixel(mem, 5, y + 1, Ref(dark));
  }
  // The bitmap must leave this context before PatternFill makes a brush of it and before the
  // context is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// A filled triangle, outline and inside in one colour.
void Triangle(HDC dc, std::vector<TPoint> pts, TColor c) { SkinUtils::PolygonEx(dc, pts, c, c); }

// The cross of close buttons, centred, one pixel on when pressed.
void CloseCross(HDC dc, const TRect& b, bool pressed) {
  const int s = pressed ? 1 : 0;
  DrawByteGlyph(dc, b.Left + (b.Width() - 7) / 2 + s, b.Top + (b.Height() - 6) / 2 + s, kPanelCloseBits, 7, 6,
                clBtnText);
}

}  // namespace

void RegisterStripesTheme() {
  // The test makes a second call do nothing.
  if (!IsThemeRegistered("Stripes")) RegisterTheme("Stripes", CreateSkinTheme<TSkinStripesTheme>);
}

TSkinStripesTheme::TSkinStripesTheme(const AnsiString& AName) : TSkinDefaultTheme(AName) {
  AcquireShared();
  SetupColors();
}

TSkinStripesTheme::~TSkinStripesTheme() { ReleaseShared(); }

TCustomImageList* TSkinStripesTheme::Glyphs() { return g_glyphs; }
int TSkinStripesTheme::InstanceCount() { return g_instances; }

void TSkinStripesTheme::SetupColors() {
  btnColor_ = clBtnFace;
  statusColor_ = clBtnFace;
  stripesDockColor_ = clBtnFace;
  // This mix is computed here, unlike the system colour names stored above, so it follows a change
  // of the system colours only when SetupColors runs again. The same goes for the mixed disabled
  // text colour below.
  stripesPanelColor_ = SkinUtils::NearestMixedColor(clBtnFace, clWindow, 64);
  disabledTextColor_ = Low() ? TColor(clBtnShadow) : SkinUtils::MixColors(clBtnShadow, clBtnFace, 210);
}

// ---------------------------------------------------------------------------
// Metrics and colours

int TSkinStripesTheme::GetIntegerMetrics(int Index) {
  switch (Index) {
    case 10: return 12;
    case 36: case 62: return 1;
    // Index 60 is the inset PaintEditFrame uses between the outer edge and the field. A change
    // here moves the field and its button together.
    case 37: case 60: case 61: return 2;
    case 65: return 14;
    default: return TSkinDefaultTheme::GetIntegerMetrics(Index);
  }
}

bool TSkinStripesTheme::GetBooleanMetrics(int Index) {
  switch (Index) {
    case 4: case 5: return false;
    case 6: case 7: return true;
    default: return TSkinDefaultTheme::GetBooleanMetrics(Index);
  }
}

int TSkinStripesTheme::GetPopupShadowType() { return 3; }

void TSkinStripesTheme::GetMargins(int MarginID, TSkinMargins& Margins) {
  TSkinDefaultTheme::GetMargins(MarginID, Margins);
}

void TSkinStripesTheme::GetViewBorder(TSkinViewType ViewType, TPoint& Border) {
  const int group = ViewGroup(ViewType);
  if (group == 0x100 || group == 0x400 || group == 0x500) {
    // The floating bit matters only in these three groups. Floating views take the system's
    // sizing-frame width, so their border varies with the user's settings; docked ones have a
    // fixed 2 pixels.
    if (ViewType & svtFloating) Border = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    else Border = {2, 2};
  } else if (group == 0x200) {
    Border = ViewKind(ViewType) == svtListPopup ? TPoint{2, 2} : TPoint{3, 3};
  } else {
    Border = {0, 0};
  }
}

TColor TSkinStripesTheme::GetViewColor(TSkinViewType ViewType) {
  // Decided by group first, and by kind only among the popups of group 0x200. The painting methods
  // call this when they are handed clDefault.
  switch (ViewGroup(ViewType)) {
    case 0x400: return stripesPanelColor_;
    case 0x300: return statusColor_;
    case 0x600: return stripesDockColor_;
    case 0x200:
      switch (ViewKind(ViewType)) {
        case svtPopup: case svtChevronPopup: return SkinState.MenuColor;
        case svtListPopup: return clWindow;
        default: return btnColor_;
      }
    default: return btnColor_;
  }
}

TColor TSkinStripesTheme::GetItemColor(const TSkinItemInfo& ItemInfo) {
  return TSkinDefaultTheme::GetItemColor(ItemInfo);
}

TColor TSkinStripesTheme::GetItemTextColor(const TSkinItemInfo& I) {
  // The order of the tests decides. A disabled popup item under the mouse is taken before the
  // general disabled case, to get the darker shadow colour.
  if (!I.Enabled && I.HoverKind != 0 && InPopupMenu(I)) return clBtnShadow;
  if (!I.Enabled) return disabledTextColor_;
  // Comes before the hot test: a hot toolbar item has a light dithered face, on which the
  // highlight text colour would not suit. Menu bar items are excepted, since their hot background
  // is the highlight colour.
  if (ToolbarStyle(I) && !InMenuBar(I)) return clBtnText;
  if (IsHot(I)) return clHighlightText;
  // Reached only by items that are not hot, so the menu bar of an inactive application is grey
  // until the mouse is over an item.
  if (InMenuBar(I) && !AppActive(I)) return clGrayText;
  return clMenuText;
}

// ---------------------------------------------------------------------------
// Shapes

void TSkinStripesTheme::RoundFrame(HDC DC, const TRect& R, int C1, int C2, TColor Color) {
  if (Color == clNone || R.Right <= R.Left || R.Bottom <= R.Top) return;
  // The right and bottom edges are exclusive, hence the - 1. C1 cuts the top left and bottom right
  // corners, C2 the other two. For a 20 x 20 rectangle at 0,0 with both at 2, the top edge runs
  // from x = 2 to x = 17.
  const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
  SkinUtils::PolyLineEx(DC,
                        {{l + C1, t}, {r - C2, t}, {r, t + C2}, {r, b - C1}, {r - C1, b}, {l + C2, b}, {l, b - C2},
                         {l, t + C1}, {l + C1, t}},
                        ColorToRGB(Color));
  // The polyline leaves out its last point, which is its first: nothing
  // is missing.
}

// Given a colour, it fills the whole of R and then lays the dots inside the inset. Given clNone,
// it fills nothing and sets single pixels over what is already there.
void TSkinStripesTheme::PatternFill(HDC DC, TRect R, TColor AColor, int Inset) {
  if (AColor != clNone) {
    AColor = ColorToRGB(AColor);
    // Drawn anew on each call, because the bitmap is shared and may still hold the colour of an
    // earlier one.
    if (g_pattern) BuildPattern(DC, AColor);
    Fill(DC, R, AColor);
  }
  R = Inflated(R, -Inset, -Inset);
  const int w = R.Width(), h = R.Height();
  // An area too small for one pair of dots keeps just the plain fill.
  if (w < 2 || h < 2) return;
  // Rounds down to 4 * n + 2, so that the area ends on a whole pair of dots and looks the same at
  // both ends. A width of 13 becomes 10, with dots at 0-1, 4-5 and 8-9, moved in by 1 to centre
  // it.
  const int nw = 4 * ((w - 2) / 4) + 2, nh = 4 * ((h - 2) / 4) + 2;
  R.Left += (w - nw) / 2;
  R.Top += (h - nh) / 2;
  R.Right = R.Left + nw;
  R.Bottom = R.Top + nh;
  if (AColor == clNone) {
    const COLORREF light = Ref(clBtnHighlight), dark = Ref(clBtnShadow);
    for (int y = R.Top; y < R.Bottom; y += 4)
      for (int x = R.Left; x < R.Right; x += 4) {
        if (x + 1 < R.Right && y + 1 < R.Bottom) SetPixel(DC, x + 1, y + 1, light);
        if (x + 2 < R.Right && y + 2 < R.Bottom) SetPixel(DC, x + 2, y + 2, dark);
      }
    return;
  }
  if (!g_pattern) return;
  HBRUSH brush = CreatePatternBrush(g_pattern);
  TPoint oldOrg{};
  // Ties the pattern to the corner of the area; otherwise it would follow the context's origin and
  // the dots would be cut at the edges. The old origin is restored because the context is the
  // caller's.
  SetBrushOrgEx(DC, R.Left, R.Top, &oldOrg);
  FillRect(DC, &R, brush);
  SetBrushOrgEx(DC, oldOrg.X, oldOrg.Y, nullptr);
  DeleteObject(brush);
}

// ---------------------------------------------------------------------------
// Backgrounds, buttons and captions

void TSkinStripesTheme::PaintBackgnd(HDC DC, const TRect& AOuterRect, const TRect& ARect, const TRect& AClipRect,
                                     TColor AColor, TSkinViewType ViewType) {
  if (Low()) {
    TSkinDefaultTheme::PaintBackgnd(DC, AOuterRect, ARect, AClipRect, AColor, ViewType);
    return;
  }
  if (AColor == clNone) return;
  TRect clip{};
  // Nothing is drawn when the clip misses the rectangle or the context cannot show it.
  if (!IntersectRect(clip, ARect, AClipRect) || !RectVisible(DC, &clip)) return;
  // Only what the context can show is drawn: a hot item repainted on a
  // long toolbar costs what it does on a short one.
  TRect box{};
  const int kind = GetClipBox(DC, &box);
  if (kind == SIMPLEREGION || kind == COMPLEXREGION) {
    if (!IntersectRect(clip, clip, box)) return;
  }
  if (AColor == clDefault) AColor = GetViewColor(ViewType);
  // Menu bars and opaque toolbars stay plain; the stripes below are for the remaining views.
  if (ViewKind(ViewType) == svtMenuBar || OpaqueToolbar(ViewType)) {
    Fill(DC, clip, AColor);
    return;
  }
  Fill(DC, clip, AColor);
  const int l = SkinUtils::GetLuminance(AColor);
  // The darker the colour, the stronger the light line: at luminance 100, k is 5 and the line is
  // 21 brighter, while from 200 upwards it is 16. The dark line is a steady 16 down.
  const int k = l < 200 ? (200 - l) / 20 : 0;
  const TColor dark = Nearest(DC, SkinUtils::AddToColor(AColor, -16));
  const TColor light = Nearest(DC, SkinUtils::AddToColor(AColor, k + 16));
  // The first pair whose light line can reach the clip, on the dock's
  // five-pixel grid.
  int y = AOuterRect.Top + FloorDiv(clip.Top - 1 - AOuterRect.Top, 5) * 5;
  // Counting from AOuterRect keeps a partly repainted area in step with its surroundings. With
  // outer top 0 and clip top 11, y starts at 10: the dark line lies above the clip and is skipped,
  // but its light line at 11 is drawn. That is why the start is reckoned from one row above the
  // clip.
  for (; y < clip.Bottom; y += 5) {
    if (y >= clip.Top) HLine(DC, clip.Left, clip.Right, y, dark);
    if (y + 1 >= clip.Top && y + 1 < clip.Bottom) HLine(DC, clip.Left, clip.Right, y + 1, light);
  }
}

void TSkinStripesTheme::PaintButton(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  const TSkinItemInfo& I = ItemInfo;
  const bool hot = IsHot(I);
  TRect r = ARect;
  int c1 = 2, c2 = 2;
  // Part 3 reaches one pixel further left, over the edge of its neighbour, and gets its arrow at
  // the end. Since a cut value serves two opposite corners, lowering c1 or c2 changes both of
  // them.
  if (I.ComboPart == 3) {
    r.Left -= 1;
    c1 = 1;
  } else if (I.ComboPart == 2) {
    c2 = 1;
  }
  if (!ToolbarStyle(I)) c1 = c2 = 1;
  // Leaves the outermost pixel to RoundFrame, so that the fill never shows outside the cut
  // corners.
  const TRect inner = Inflated(r, -1, -1);
  if (OpaqueToolbar(I.ViewType) && !hot) {
    if (I.Enabled) {
      Fill(DC, inner, SkinUtils::NearestMixedColor(clWindow, clBtnFace, 16));
      RoundFrame(DC, r, c1, c2, SkinUtils::NearestMixedColor(clWindow, clBtnShadow, 64));
    } else {
      RoundFrame(DC, r, c1, c2, clBtnFace);
    }
  } else if (InMenuBar(I)) {
    // Fills the full rectangle without a frame, to go with the highlight text colour that
    // GetItemTextColor gives hot items here.
    if (hot || (Down(I) && I.Enabled)) Fill(DC, ARect, clHighlight);
  } else if (Down(I) && I.Enabled) {
    const TColor second = (I.Pushed || hot) ? PressedMix(128) : TColor(clWindow);
    // Pushed, or selected and hot, mixes in the pressed shade; an item that is merely selected is
    // dithered with the window colour, so the two can be told apart.
    SkinUtils::DitherRect(DC, inner, clBtnHighlight, second);
    HLine(DC, inner.Left, inner.Right, inner.Top, clBtnFace);
    VLine(DC, inner.Left, inner.Top, inner.Bottom, clBtnFace);
    RoundFrame(DC, r, c1, c2, clBtnShadow);
  } else if (hot || (I.ItemOptions & sioDesigning)) {
    // In design mode an item at rest gets the outline alone, which keeps its bounds visible.
    if (hot) SkinUtils::DitherRect(DC, inner, clBtnFace, HotMix());
    RoundFrame(DC, r, c1, c2, Low() ? TColor(clBtnShadow) : SkinUtils::MixColors(clBtnShadow, clBtnFace, 192));
  }
  if (I.ComboPart == 3) PaintDropDownArrow(DC, ARect, I);
}

void TSkinStripesTheme::PaintItemFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                       const AnsiString& Caption, UINT Format, TColor AColor) {
  const TSkinItemInfo& I = ItemInfo;
  if (AColor == clNone) AColor = clDefault;
  // A caller's own colour counts only for enabled items. clNone was turned into clDefault above,
  // because Text would take it to mean the context's current colour.
  if (!I.Enabled || AColor == clDefault) AColor = GetItemTextColor(I);
  TRect r = ARect;
  // Moves with the image, which PaintImage shifts by the same amount for items that are down.
  if (Down(I) && !InMenuBar(I)) OffsetRect(r, 1, 1);
  Text(DC, Caption, r, Format, AColor);
}

void TSkinStripesTheme::PaintDropDownArrow(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  const TSkinItemInfo& I = ItemInfo;
  int cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
  // At rest the arrow sits one pixel below the centre, and when down one pixel to the right of it
  // instead.
  if (Down(I)) ++cx;
  else ++cy;
  TColor c = ToolbarStyle(I) ? TColor(clBtnText) : TColor(clMenuText);
  if (!I.Enabled) c = disabledTextColor_;
  if (I.IsVertical) Triangle(DC, {{cx - 1, cy - 2}, {cx - 1, cy + 2}, {cx + 1, cy}}, c);
  else Triangle(DC, {{cx - 2, cy - 1}, {cx + 2, cy - 1}, {cx, cy + 1}}, c);
}

void TSkinStripesTheme::PaintImageBackground(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  // The empty outer rectangle makes the stripes count from y = 0 of the context, so neighbouring
  // pieces of one item line up.
  if (IsHot(ItemInfo)) PaintBackgnd(DC, TRect{}, ARect, ARect, clHighlight, 0);
}

void TSkinStripesTheme::PaintCheck(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  const TSkinItemInfo& I = ItemInfo;
  const bool hot = IsHot(I);
  // With an image or a check mark the item has a separate column at the left, and the highlight
  // starts behind it.
  const bool column = I.ImageShown || I.Selected;
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  TRect r = ARect;
  if (column) r.Left += GetIntegerMetrics(32) + I.PopupMargin;
  // Leaves room for the arrow field and a gap of one pixel. With a right edge of 200 and a check
  // width of 15, the highlight ends at 184 and the arrow field covers 185 to 199.
  if (I.ItemOptions & sioSplit) r.Right -= check + 1;
  PaintImageBackground(DC, r, I);
  if (I.ItemOptions & sioSplit) {
    const TRect arrow{ARect.Right - check, ARect.Top, ARect.Right, ARect.Bottom};
    // The arrow field gets the highlight of its own only while the item is enabled and hot;
    // otherwise a line marks it off.
    if (I.Enabled && hot) PaintBackgnd(DC, TRect{}, arrow, arrow, clHighlight, svtPopup);
    else VLine(DC, arrow.Left, arrow.Top, arrow.Bottom, disabledTextColor_);
  }
  if (I.ItemOptions & sioHasSubmenu) {
    const int x = ARect.Right - 2 * check / 3, y = (ARect.Top + ARect.Bottom) / 2;
    TColor c = disabledTextColor_;
    if (I.Enabled) c = hot ? TColor(clHighlightText) : TColor(clMenuText);
    else if (I.HoverKind != 0) c = clBtnShadow;
    Triangle(DC, {{x, y - 3}, {x, y + 3}, {x + 3, y}}, c);
  }
  // Drawn last and over the column only, so its frame is not overwritten by the highlight.
  if (column && (hot || I.Selected))
    PaintButton(DC, TRect{ARect.Left, ARect.Top, ARect.Left + I.PopupMargin, ARect.Bottom}, I);
}

void TSkinStripesTheme::PaintImage(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                   TCustomImageList* ImageList, int ImageIndex) {
  // A missing list or an index outside it draws nothing, so callers may pass -1 for items without
  // an image.
  if (!ImageList || ImageIndex < 0 || ImageIndex >= ImageList->Count()) return;
  const TSkinItemInfo& I = ItemInfo;
  // On a dark background disabled images are drawn as a silhouette and those at rest are not
  // faded.
  const bool dark = SkinUtils::GetLuminance(GetItemImageBackground(I)) < 80;
  const bool hot = IsHot(I);
  if (!I.Enabled) {
    if (dark) SkinUtils::DrawImageSilhouette(DC, ARect, ImageList, ImageIndex, clBtnShadow);
    else SkinUtils::DrawIconEffect(DC, ARect, ImageList, ImageIndex, 0);
    return;
  }
  // Tested before hot, so a pressed item under the mouse is shifted and does not get the raised
  // look.
  if (Down(I)) {
    TRect r = ARect;
    OffsetRect(r, 1, 1);
    SkinUtils::DrawImage(DC, r, ImageList, ImageIndex);
    return;
  }
  if (hot) {
    // The effect is laid down at offsets 1 and 2 before the image itself. The image covers most of
    // it and leaves a rim at the lower right, which makes it seem lifted; drawn after, it would
    // cover the image.
    for (int s : {1, 2}) {
      TRect r = ARect;
      OffsetRect(r, s, s);
      SkinUtils::DrawIconEffect(DC, r, ImageList, ImageIndex, 1);
    }
    SkinUtils::DrawImage(DC, ARect, ImageList, ImageIndex);
    return;
  }
  if (dark || SkinState.BtnFaceIsWhite) SkinUtils::DrawImage(DC, ARect, ImageList, ImageIndex, dark);
  else SkinUtils::DrawImageFaded(DC, ARect, ImageList, ImageIndex, 200);
}

void TSkinStripesTheme::PaintSeparator(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, bool,
                                       bool Horizontal) {
  if (!ItemInfo.Enabled) return;
  // Horizontal is the direction of the line itself. It stops one pixel short at both ends.
  if (Horizontal) HLine(DC, ARect.Left + 1, ARect.Right - 1, (ARect.Top + ARect.Bottom) / 2, disabledTextColor_);
  else VLine(DC, (ARect.Left + ARect.Right) / 2, ARect.Top + 1, ARect.Bottom - 1, disabledTextColor_);
}

void TSkinStripesTheme::PaintCaptionButton(HDC DC, const TRect& ARect, int ButtonKind,
                                           const TSkinItemInfo& ItemInfo) {
  // The face is painted for kinds without a glyph too. The glyph below shifts only on Pushed, not
  // on Selected as captions and images do.
  PaintButton(DC, ARect, ItemInfo);
  // Kinds 0, 1 and 3 take the glyphs 0, 2 and 3; the others have none.
  int index = -1;
  switch (ButtonKind) {
    case 0: index = 0; break;
    case 1: index = 2; break;
    case 3: index = 3; break;
    default: return;
  }
  if (!g_glyphs) return;
  const int s = ItemInfo.Pushed ? 1 : 0;
  SkinUtils::DrawMonoImage(DC, ARect.Left + (ARect.Width() - g_glyphs->Width()) / 2 + s,
                           ARect.Top + (ARect.Height() - g_glyphs->Height()) / 2 + s, g_glyphs, index, clBtnText);
}

// ---------------------------------------------------------------------------
// Frames of windows

void TSkinStripesTheme::PaintDock(HDC, const TRect&, const TRect&, int) {}

void TSkinStripesTheme::PaintPopupNCArea(HDC DC, const TRect& ARect, const TSkinPopupInfo& PopupInfo) {
  TRect r = ARect;
  // With true as the last argument r shrinks by the frame just drawn, so the steps below work on
  // what is left. The nested loops of the other window frames count on the same effect.
  SkinUtils::FrameRectEx(DC, r, Nearest(DC, SkinUtils::MixColors(clBtnShadow, clBlack, 127)), true);
  const int kind = ViewKind(PopupInfo.ViewType);
  if (kind == svtListPopup) {
    Fill(DC, r, clWindow);
  } else if (SkinState.UseFlatMenus && kind != svtToolBoxPopup) {
    Fill(DC, r, SkinState.MenuColor);
  } else {
    DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    Fill(DC, r, btnColor_);
  }
}

void TSkinStripesTheme::PaintToolbarNCArea(HDC DC, const TRect& ARect, const TSkinToolbarInfo& T) {
  TColor colour = T.EffectiveColor;
  // Done before anything is filled, so that the handle further down has the same colour as the
  // toolbar.
  if (colour == clDefault) colour = GetViewColor(T.ViewType);
  TRect r = ARect;
  if (T.BorderStyle == TBorderStyle::bsSingle) DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  Fill(DC, r, colour);
  // A toolbar that cannot be dragged or has no handle style is finished here, close button
  // included.
  if (!T.AllowDrag || T.DragHandleStyle == TBarDragHandleStyle::dhNone) return;
  const bool close = (T.CloseButtonState & 1) != 0;
  const int size = GetDragHandleSize(true, T.DragHandleStyle, close);
  TRect button = GetDockedCloseButtonRect(T.BorderSize, T.ClientWidth, size, T.IsVertical);
  TRect handle = T.IsVertical ? TRect{T.BorderSize.X, T.BorderSize.Y, T.BorderSize.X + T.ClientWidth,
                                      T.BorderSize.Y + size}
                              : TRect{T.BorderSize.X, T.BorderSize.Y, T.BorderSize.X + size,
                                      T.BorderSize.Y + T.ClientHeight};
  // The close button takes one end of the handle strip: the right end when vertical, the top
  // otherwise. The dots must stop there.
  if (close) {
    if (T.IsVertical) handle.Right = button.Left;
    else handle.Top = button.Bottom;
  }
  const TColor line = SkinUtils::NearestMixedColor(clBtnShadow, clBtnFace, 96);
  if (T.IsVertical) {
    HLine(DC, handle.Left, handle.Right, handle.Bottom - 2, line);
    handle.Bottom -= 2;
  } else {
    // For a handle from x = 2 to 11, the line goes to x = 9 and the dotted part ends before it,
    // leaving one free column at x = 10.
    VLine(DC, handle.Right - 2, handle.Top, handle.Bottom, line);
    handle.Right -= 2;
  }
  Fill(DC, handle, colour);
  PatternFill(DC, Inflated(handle, -1, -1), colour, 1);
  if (!close) return;
  // The shift and the shrinking together leave the left and top edges in place and bring the right
  // and bottom in by 2: a span of 4 to 14 becomes 3 to 13, then 4 to 12.
  OffsetRect(button, -1, -1);
  button = Inflated(button, -1, -1);
  // In CloseButtonState bit 1 stands for shown, 2 for hot and 4 for pressed. Pressed goes before
  // hot where both are set.
  const bool pushed = (T.CloseButtonState & 4) != 0, hot = (T.CloseButtonState & 2) != 0;
  const TRect inner = Inflated(button, -1, -1);
  if (pushed) SkinUtils::DitherRect(DC, inner, clBtnHighlight, PressedMix(126));
  else if (hot) SkinUtils::DitherRect(DC, inner, clBtnFace, HotMix());
  if (pushed || hot)
    RoundFrame(DC, button, 1, 1,
               pushed && Low() ? TColor(clBtnShadow) : SkinUtils::NearestMixedColor(clBtnShadow, clBtnFace, 191));
  CloseCross(DC, button, pushed);
}

void TSkinStripesTheme::PaintFloatingBorder(HDC DC, const TRect& ARect, const TSkinWindowInfo& W) {
  // Bit 1 repaints the border, bit 2 the caption and bit 4 the close button. Zero asks for all
  // three.
  const int parts = W.RedrawParts ? W.RedrawParts : 7;
  const TPoint border = W.FloatingBorderSize;
  const int capH = GetSystemMetrics(SM_CYSMCAPTION);
  const bool closeShown = (W.CloseButtonState & 1) != 0;
  TRect bar{ARect.Left + border.X, ARect.Top + border.Y, ARect.Left + border.X + W.ClientWidth,
            ARect.Top + border.Y + capH};
  // The close button gets a square as wide as the caption is high, so text and dots are centred in
  // the rest.
  if (closeShown) bar.Right -= capH;
  if (parts & 1) {
    TRect r = ARect;
    SkinUtils::FrameRectEx(DC, r, Nearest(DC, SkinUtils::MixColors(clBtnShadow, clBlack, 127)), true);
    DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    const TRect inner{ARect.Left + border.X, ARect.Top + border.Y, ARect.Right - border.X, ARect.Bottom - border.Y};
    while (r.Left < inner.Left && r.Top < inner.Top && !IsRectEmpty(r)) SkinUtils::FrameRectEx(DC, r, clBtnFace, true);
    // What lies inside the border but outside the client and the caption
    // takes the view colour.
    TRect client{inner.Left, inner.Top, inner.Left + W.ClientWidth, inner.Top + W.ClientHeight};
    if (W.ShowCaption) OffsetRect(client, 0, capH);
    // Saving the context lets RestoreDC bring back the caller's clip. The excluded rectangles keep
    // the fill off the client area and the caption, which may not be repainted in this call.
    const int saved = SaveDC(DC);
    ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
    if (W.ShowCaption) ExcludeClipRect(DC, inner.Left, inner.Top, inner.Right, inner.Top + capH);
    Fill(DC, r, GetViewColor(W.ViewType));
    RestoreDC(DC, saved);
  }
  if (!W.ShowCaption) return;
  if (parts & 2) {
    const TRect area{bar.Left, bar.Top, bar.Right, bar.Bottom - 2};
    // Has to be selected before TextWidth measures, and stays until the caption is drawn; the old
    // font is put back at the end of this block.
    HFONT old = SelectObject(DC, SkinSmallCaptionFont());
    int tw = TextWidth(DC, W.Caption);
    // Eight pixels of clear space on either side of the text; without a caption there is no gap at
    // all.
    if (!W.Caption.empty()) tw += 16;
    // The dots mark the active window and need room. An area 200 wide with a text of 84 gives tw =
    // 100, so dots cover 0 to 50 and 150 to 200. An inactive window, or a text that is too wide,
    // gets a plain bar.
    if (W.Active && area.Width() > tw) {
      if (tw == 0) {
        PatternFill(DC, area, clBtnFace, 2);
      } else {
        const int gl = area.Left + (area.Width() - tw) / 2;
        PatternFill(DC, TRect{area.Left, area.Top, gl, area.Bottom}, clBtnFace, 2);
        PatternFill(DC, TRect{gl + tw, area.Top, area.Right, area.Bottom}, clBtnFace, 2);
        Fill(DC, TRect{gl, area.Top, gl + tw, area.Bottom}, clBtnFace);
      }
    } else {
      Fill(DC, area, clBtnFace);
    }
    HLine(DC, bar.Left, bar.Right, bar.Bottom - 2, clBtnFace);
    // Goes one pixel beyond the bar at both ends. It lies in the last of the two rows that the
    // area above left out.
    HLine(DC, bar.Left - 1, bar.Right + 1, bar.Bottom - 1, disabledTextColor_);
    TRect textRect{bar.Left + 2, bar.Top, bar.Right - 2, bar.Bottom - 2};
    Text(DC, W.Caption, textRect, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX,
         clBtnText);
    SelectObject(DC, old);
  }
  // The button is also repainted with the caption alone (bit 2), since both share one strip.
  if (closeShown && (parts & 6)) {
    const TRect square{bar.Right, bar.Top, bar.Right + capH, bar.Bottom - 2};
    Fill(DC, square, clBtnFace);
    // The caption's two closing lines stop at the bar: below the square the
    // face goes on, so that no row of the caption is left unpainted.
    Fill(DC, TRect{square.Left + 1, square.Bottom, square.Right, bar.Bottom}, clBtnFace);
    VLine(DC, square.Left, square.Top + 2, square.Bottom - 2, disabledTextColor_);
    const TRect b = Inflated(TRect{square.Left + 1, square.Top, square.Right, square.Bottom}, -2, -2);
    const bool pushed = (W.CloseButtonState & 4) != 0, hot = (W.CloseButtonState & 2) != 0;
    if (pushed || hot) {
      const TRect inner = Inflated(b, -1, -1);
      if (pushed) Fill(DC, inner, clBtnHighlight);
      else if (Low()) Fill(DC, inner, clBtnFace);
      else SkinUtils::DitherRect(DC, inner, clBtnFace, SkinUtils::MixColors(clBtnHighlight, clBtnFace, 192));
      RoundFrame(DC, b, 1, 1, clBtnShadow);
    }
    CloseCross(DC, b, pushed);
  }
}

void TSkinStripesTheme::PaintDockPanelNCArea(HDC DC, const TRect& ARect, const TSkinPanelInfo& P) {
  TRect r = ARect;
  SkinUtils::FrameRectEx(DC, r, btnColor_, true);
  TColor colour = P.EffectiveColor;
  if (colour == clDefault) colour = GetViewColor(P.ViewType);
  const int h = GetSystemMetrics(SM_CYSMCAPTION);
  const TRect inner{ARect.Left + P.BorderSize.X, ARect.Top + P.BorderSize.Y, ARect.Right - P.BorderSize.X,
                    ARect.Bottom - P.BorderSize.Y};
  while (r.Left < inner.Left && r.Top < inner.Top && !IsRectEmpty(r)) SkinUtils::FrameRectEx(DC, r, colour, true);
  if (!P.ShowCaption) return;
  // A vertical panel has its caption as a strip down the left side, otherwise it runs along the
  // top; either way it is as thick as a small system caption.
  const TRect bar = P.IsVertical ? TRect{inner.Left, inner.Top, inner.Left + h, inner.Bottom}
                                 : TRect{inner.Left, inner.Top, inner.Right, inner.Top + h};
  // A copy, because DrawEdge shrinks it: the close button below is still placed by the full bar.
  TRect e = bar;
  DrawEdge(DC, &e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  Fill(DC, e, clBtnFace);
  TRect room = e;
  if (P.CloseButtonState & 1) {
    // Leaves 2 pixels around the button. With h = 19 the side is 15, and on a horizontal bar
    // ending at 200 the button spans 183 to 198.
    const int side = h - 4;
    const TRect b = P.IsVertical ? TRect{bar.Left + 2, bar.Bottom - 2 - side, bar.Left + 2 + side, bar.Bottom - 2}
                                 : TRect{bar.Right - 2 - side, bar.Top + 2, bar.Right - 2, bar.Top + 2 + side};
    const bool pushed = (P.CloseButtonState & 4) != 0, hot = (P.CloseButtonState & 2) != 0;
    const TRect bi = Inflated(b, -1, -1);
    if (pushed) SkinUtils::DitherRect(DC, bi, clBtnHighlight, PressedMix(126));
    else if (hot) SkinUtils::DitherRect(DC, bi, clBtnFace, HotMix());
    if (pushed || hot)
      RoundFrame(DC, b, 1, 1,
                 pushed && Low() ? TColor(clBtnShadow) : SkinUtils::NearestMixedColor(clBtnShadow, clBtnFace, 191));
    CloseCross(DC, b, pushed);
    // Room ends one pixel before the button, and from here on text and dots are measured by it, so
    // a shown button moves the text off the centre of the bar.
    if (P.IsVertical) room.Bottom = b.Top - 1;
    else room.Right = b.Left - 1;
  }
  HFONT old = SelectObject(DC, SkinSmallCaptionFont());
  int tw = TextWidth(DC, P.Caption);
  // Six pixels either side of the text. Here an empty caption keeps the gap of 12, unlike in the
  // floating caption.
  tw += 12;
  const int length = P.IsVertical ? room.Height() : room.Width();
  // Without space for dots the text is still drawn below, shortened with an ellipsis.
  if (length > tw) {
    if (P.IsVertical) {
      const int gt = room.Top + (length - tw) / 2;
      PatternFill(DC, TRect{room.Left, room.Top, room.Right, gt}, clBtnFace, 1);
      PatternFill(DC, TRect{room.Left, gt + tw, room.Right, room.Bottom}, clBtnFace, 1);
    } else {
      const int gl = room.Left + (length - tw) / 2;
      PatternFill(DC, TRect{room.Left, room.Top, gl, room.Bottom}, clBtnFace, 1);
      PatternFill(DC, TRect{gl + tw, room.Top, room.Right, room.Bottom}, clBtnFace, 1);
    }
  }
  // DT_NOPREFIX shows an ampersand as it is, whereas the floating caption uses DT_HIDEPREFIX.
  UINT flags = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (P.IsVertical) flags |= SkinUtils::DT_ROTATE_90;
  TRect textRect = room;
  SkinUtils::DrawTextW(DC, AnsiToWide(P.Caption), textRect, flags, clBtnText);
  SelectObject(DC, old);
}

// ---------------------------------------------------------------------------
// Edits and their buttons

void TSkinStripesTheme::PaintEdgedPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  const TSkinItemInfo& I = ItemInfo;
  const TRect inner = Inflated(ARect, -1, -1);
  // Both quiet cases draw a single frame one pixel in and leave the outermost ring as it was.
  if (!I.Enabled && I.HoverKind == 0) {
    Frame(DC, inner, disabledTextColor_);
    return;
  }
  const bool quiet = !I.Pushed && !I.Selected && !IsHot(I) && !(I.ItemOptions & sioDesigning);
  if (quiet) {
    Frame(DC, inner, disabledTextColor_);
    return;
  }
  // An active field fills that inner ring with the window colour and moves the line to the outer
  // edge, so the field seems to grow by a pixel without a change of layout.
  Frame(DC, inner, clWindow);
  RoundFrame(DC, ARect, 1, 1, disabledTextColor_);
}

void TSkinStripesTheme::PaintEditFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                       const TSkinEditFrameInfo& F) {
  PaintEdgedPart(DC, ARect, ItemInfo);
  const int inset = GetIntegerMetrics(60);
  const TRect in = Inflated(ARect, -inset, -inset);
  TRect r = in;
  // The field reaches 2 pixels under the button, which is painted afterwards. For 0 to 100 with a
  // button of 14, the inside is 2 to 98, the field ends at 86 and the button starts at 84. A width
  // of 0 gives the field everything.
  r.Right -= std::max(0, F.RightBtnWidth - 2);
  if (ItemInfo.Enabled) Fill(DC, r, clWindow);
  if (F.RightBtnWidth > 0)
    PaintFramedButtonPart(DC, TRect{in.Right - F.RightBtnWidth, in.Top, in.Right, in.Bottom}, ItemInfo,
                          F.RightBtnInfo);
}

void TSkinStripesTheme::PaintFramedButtonPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                              const TSkinButtonInfo& B) {
  TRect r = ARect;
  r.Left += 1;
  const bool opaque = OpaqueToolbar(ItemInfo.ViewType);
  const int state = B.ButtonState;
  // Bit 1 means disabled, 2 hot, 4 pressed and, on the two-arrow button, 4 is the upper half and 8
  // the lower.
  const bool disabled = (state & 0x01) != 0, hot = (state & 0x02) != 0;
  auto fill = [&](const TRect& b, bool pressed) {
    if (pressed) SkinUtils::DitherRect(DC, b, PressedMix(126), clBtnHighlight);
    else if (hot)
      SkinUtils::DitherRect(DC, b, clBtnFace,
                            Low() ? TColor(clBtnFace) : SkinUtils::NearestMixedColor(clBtnHighlight, clBtnFace, 192));
    else if (opaque) Fill(DC, b, clBtnFace);
  };
  if (B.ButtonType == 1) {
    // A hot or pressed button is one pixel larger on each side than one at rest.
    r = Inflated(r, (state & 0x06) ? -1 : -2, (state & 0x06) ? -1 : -2);
    if (!disabled) {
      fill(r, (state & 0x04) != 0);
      SkinUtils::DrawLineEx(DC, r.Left - 1, r.Top, r.Left - 1, r.Bottom, disabledTextColor_);
    }
    PaintDropDownArrow(DC, r, ItemInfo);
  } else if (B.ButtonType == 2) {
    r = Inflated(r, (state & 0x0E) ? -1 : -2, (state & 0x0E) ? -1 : -2);
    const bool upPressed = (state & 0x04) != 0, downPressed = (state & 0x08) != 0;
    if (!disabled) {
      // The split copes with odd heights. For rows 0 to 15 the halves are 0-8 and 7-15, exclusive
      // at the end, and share row 7, where one line is drawn; for 0 to 16 they meet at 8 and get
      // lines in rows 7 and 8.
      fill(TRect{r.Left, r.Top, r.Right, (r.Top + r.Bottom + 1) / 2}, upPressed);
      fill(TRect{r.Left, (r.Top + r.Bottom) / 2, r.Right, r.Bottom}, downPressed);
      SkinUtils::DrawLineEx(DC, r.Left - 1, r.Top, r.Left - 1, r.Bottom, disabledTextColor_);
      const int y1 = (r.Top + r.Bottom - 1) / 2, y2 = (r.Top + r.Bottom) / 2;
      HLine(DC, r.Left, r.Right, y1, disabledTextColor_);
      if (y2 != y1) HLine(DC, r.Left, r.Right, y2, disabledTextColor_);
    }
    TColor c = disabledTextColor_;
    if (!disabled) c = ToolbarStyle(ItemInfo) ? TColor(clBtnText) : TColor(clMenuText);
    const int x = (r.Left + r.Right) / 2;
    int p = upPressed ? 1 : 0;
    // The arrows sit at a quarter and three quarters of the height, 4 and 12 for a button of 16,
    // and the pressed one moves by a pixel both ways.
    int y = (3 * r.Top + r.Bottom) / 4 + p;
    Triangle(DC, {{x + p - 2, y + 1}, {x + p + 2, y + 1}, {x + p, y - 1}}, c);
    p = downPressed ? 1 : 0;
    y = (3 * r.Bottom + r.Top) / 4 + p;
    Triangle(DC, {{x + p - 2, y - 1}, {x + p + 2, y - 1}, {x + p, y + 1}}, c);
  }
}

// ---------------------------------------------------------------------------
// Controls drawn by the theme

void TSkinStripesTheme::PaintScrollArrowButton(HDC DC, const TRect& ARect, int Kind, bool Pushed) {
  const TRect inner = Inflated(ARect, -1, -1);
  if (Pushed) SkinUtils::DitherRect(DC, inner, clBtnFace, clBtnHighlight);
  else Fill(DC, inner, clBtnFace);
  RoundFrame(DC, ARect, 1, 1, SkinUtils::NearestMixedColor(clWindow, clBtnShadow, 64));
  // The four corner pixels take the system's button face, all inside the
  // rectangle.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // RoundFrame with cuts of 1 leaves the corners untouched, and the inner fill does not reach
  // them.
  SetPixel(DC, ARect.Left, ARect.Top, face);
  SetPixel(DC, ARect.Right - 1, ARect.Top, face);
  SetPixel(DC, ARect.Right - 1, ARect.Bottom - 1, face);
  SetPixel(DC, ARect.Left, ARect.Bottom - 1, face);
  const int cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
  // The triangle's half width is three quarters of the shorter half side, and h centres it along
  // its axis. In a 16 x 16 button cx = cy = 8, r = 6 and h = 3.
  const int r = 3 * std::min(cx - ARect.Left, cy - ARect.Top) / 4, h = r / 2;
  switch (Kind) {
    // Kinds 1 to 4 point up, down, left and right. In the 16 x 16 button the upward base is in row
    // 11 with its tip in row 5.
    case 1: Triangle(DC, {{cx + r, cy + h}, {cx, cy + h - r}, {cx - r, cy + h}}, clBtnText); break;
    case 2: {
      // The - 1 makes this the exact mirror of kind 1: base in row 4 and tip in row 10, as far
      // from the bottom as the other is from the top.
      const int y = (ARect.Top + ARect.Bottom - 1) / 2 - h;
      Triangle(DC, {{cx + r, y}, {cx, y + r}, {cx - r, y}}, clBtnText);
      break;
    }
    case 3: {
      const int x = cx + h;
      Triangle(DC, {{x, cy + r}, {x - r, cy}, {x, cy - r}}, clBtnText);
      break;
    }
    case 4: {
      const int x = (ARect.Left + ARect.Right - 1) / 2 - h;
      Triangle(DC, {{x, cy + r}, {x + r, cy}, {x, cy - r}}, clBtnText);
      break;
    }
    default: break;
  }
}

void TSkinStripesTheme::PaintCheckMark(HDC DC, const TRect& ARect, int Kind, int State, int Reserved) {
  if (Kind != 1 && Kind != 2) {
    TSkinDefaultTheme::PaintCheckMark(DC, ARect, Kind, State, Reserved);
    return;
  }
  const bool checked = State & 0x01, mixed = State & 0x02, disabled = State & 0x04, hot = State & 0x08,
             pressed = State & 0x10;
  const TRect r = Inflated(ARect, -1, -1);
  TColor outline = clBtnShadow;
  if (!disabled && (pressed || hot)) outline = clBtnText;
  // The inside: a two-colour pattern, or nothing.
  TColor d1 = clNone, d2 = clNone;
  // Deliberately empty: it stops a disabled mark from taking a hot or pressed pattern, so the
  // inside stays hollow.
  if (disabled) {
  } else if (pressed) {
    d1 = PressedMix(126), d2 = clBtnHighlight;
  } else if (hot) {
    d1 = clBtnFace, d2 = HotMix();
  } else if (mixed) {
    d1 = clWindow, d2 = clBtnFace;
  }
  // Disabled goes before mixed, and mixed before the normal text colour.
  const TColor mark = disabled ? TColor(clBtnFace) : mixed ? TColor(clBtnShadow) : TColor(clBtnText);
  HBRUSH brush = d1 == clNone ? GetStockBrush(NULL_BRUSH)
                              : CreatePatternBrush(AllocPatternBitmap(ColorToRGB(d1), ColorToRGB(d2))->Handle());
  HPEN pen = CreatePen(PS_SOLID, 1, Ref(outline));
  HBRUSH oldBrush = SelectObject(DC, brush);
  HPEN oldPen = SelectObject(DC, pen);
  TPoint oldOrg{};
  // A fixed origin gives the pattern the same phase wherever the mark stands; the hollow brush is
  // not affected.
  SetBrushOrgEx(DC, 0, 0, &oldOrg);
  if (Kind == 1) Rectangle(DC, r.Left, r.Top, r.Right, r.Bottom);
  else Ellipse(DC, r.Left, r.Top, r.Right, r.Bottom);
  SetBrushOrgEx(DC, oldOrg.X, oldOrg.Y, nullptr);
  // Pen and brush must be out of the context before they are deleted. The stock brush of the
  // hollow case is not ours to delete.
  SelectObject(DC, oldPen);
  SelectObject(DC, oldBrush);
  DeleteObject(pen);
  if (d1 != clNone) DeleteObject(brush);
  if (Kind == 1) {
    if (checked || mixed) {
      // Places the tick around the centre. For a box of 0 to 13, r is 1 to 12, x is 5 and y is 7:
      // the stroke goes from (3,7) down to (5,9) and up to (9,5), two pixels thick.
      const int x = (r.Left + r.Right) / 2 - 1, y = (r.Top + r.Bottom) / 2 + 1;
      SkinUtils::PolygonEx(DC,
                           {{x - 2, y}, {x, y + 2}, {x + 4, y - 2}, {x + 4, y - 4}, {x, y}, {x - 2, y - 2}, {x - 2, y}},
                           mark, mark);
    }
  } else if (checked) {
    // For 0 to 13 the dot spans 4 to 9, five pixels across. Pen and brush have the same colour, so
    // it has no visible rim.
    const TRect dot = Inflated(r, -3, -3);
    HBRUSH b = SkinUtils::CreateBrushEx(mark);
    HPEN p = SkinUtils::CreatePenEx(mark);
    HBRUSH ob = SelectObject(DC, b);
    HPEN op = SelectObject(DC, p);
    Ellipse(DC, dot.Left, dot.Top, dot.Right, dot.Bottom);
    SelectObject(DC, op);
    SelectObject(DC, ob);
    DeleteObject(p);
    SkinUtils::DeleteBrushEx(b);
  }
}

void TSkinStripesTheme::PaintFramedPartByIndex(HDC DC, const TRect& ARect, int Part) {
  switch (Part) {
    case 0:
      Fill(DC, ARect, clBtnFace);
      HLine(DC, ARect.Left, ARect.Right, ARect.Top + 2, SkinUtils::NearestMixedColor(clBtnShadow, clBtnFace, 96));
      return;
    case 1: VLine(DC, ARect.Right - 3, ARect.Top + 4, ARect.Bottom - 3, disabledTextColor_); return;
    // The line stays inside the rectangle.
    case 2: VLine(DC, ARect.Right - 1, ARect.Top + 4, ARect.Bottom - 3, disabledTextColor_); return;
    case 3: break;
    default: return;
  }
  // Only part 3, the grip of diagonal lines in the lower right corner, gets here.
  const int s = std::min(ARect.Width(), ARect.Height());
  const TColor light = SkinUtils::NearestMixedColor(clBtnFace, clBtnHighlight, 64);
  const TColor dark = SkinUtils::NearestMixedColor(clBtnFace, clBtnShadow, 64);
  const int right = ARect.Right, bottom = ARect.Bottom;
  int n = 2;
  auto line = [&](TColor c) {
    // Runs across the corner from the bottom edge to the right edge; n is the distance from the
    // corner, so raising it without drawing leaves a gap.
    SkinUtils::DrawLineEx(DC, right - 2 - n, bottom - 2, right - 1, bottom - 3 - n, c);
    ++n;
  };
  for (int g = 0; g < 3; ++g) {
    // Three dark and light pairs, set closer on small parts. Below 9 pixels n runs from 2 to 7
    // without gaps; up to 12 the pairs are 2-3, 5-6 and 8-9; above that each line stands alone, at
    // 2, 4, 6, 8, 10 and 12.
    if (s < 9) {
      line(dark);
      line(light);
    } else if (s <= 12) {
      line(dark);
      line(light);
      ++n;
    } else {
      line(dark);
      ++n;
      line(light);
      ++n;
    }
  }
}
