/*
 * Paints the classic look of toolbars, menus, floating windows, dock panels, edits and check boxes
 * with GDI calls, and answers the host's questions on sizes, margins and colours. The item
 * painters first classify the item through small predicates such as IsHot and Down, then draw
 * edges, fills and glyphs from the inside of a rectangle they copy and shrink. The view colours
 * are kept in fields that SetupColors fills in the constructor and again when Dispatch gets a
 * theme-change message. One caption font is shared by all instances of the theme, made on first
 * use and freed by EndSkinDefaultTheme.
 */
#include "themes/SkinDefaultTheme.h"

#include <algorithm>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinUtils.h"

// One byte holds one row, so these glyphs can be at most eight pixels wide. The array length has
// to match the height passed to DrawByteGlyph, which reads that many bytes.
const Byte kChevronHorzBits[5] = {0xCC, 0x66, 0x33, 0x66, 0xCC};
const Byte kChevronVertBits[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
const Byte kToolbarCloseBits[7] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00};
const Byte kPanelCloseBits[6] = {0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6};

namespace {

// Shared by every theme object and owned here. Null means not created yet, or already freed.
HFONT g_smallCaptionFont = nullptr;

// A disabled item counts as hot with hover kind 1 alone, while an enabled one does with any
// nonzero kind. So kind 2 on a disabled item gives false.
bool IsHot(const TSkinItemInfo& I) { return (I.Enabled && I.HoverKind != 0) || (!I.Enabled && I.HoverKind == 1); }
bool ToolbarStyle(const TSkinItemInfo& I) { return (I.ItemOptions & sioToolbarStyle) != 0; }
// Items with the toolbar style are left out even when they sit in a popup, so they get button
// colours and no menu highlight.
bool InPopupMenu(const TSkinItemInfo& I) { return ViewKind(I.ViewType) == svtPopup && !ToolbarStyle(I); }
bool InMenuBar(const TSkinItemInfo& I) { return ViewKind(I.ViewType) == svtMenuBar; }
bool AppActive(const TSkinItemInfo& I) { return (I.ItemOptions & sioAppActive) != 0; }
bool Down(const TSkinItemInfo& I) { return I.Pushed || I.Selected; }

void Fill(HDC dc, const TRect& r, TColor c) { SkinUtils::FillRectEx(dc, r, c); }

// With BF_ADJUST the system shrinks r to the area inside the edge, and callers use the result for
// the next fill or ring. Those that still need the outer rectangle pass a copy.
void Edge(HDC dc, TRect& r, UINT edge, UINT flags) { DrawEdge(dc, &r, edge, flags); }

// Works on a copy, so the caller's rectangle is unchanged. Negative amounts shrink it, which is
// how most callers here use it.
TRect Inflated(TRect r, int dx, int dy) {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
  return r;
}

TRect Shifted(TRect r, int dx, int dy) {
  OffsetRect(r, dx, dy);
  return r;
}

// A glyph in one colour, or embossed: the highlight one pixel down and
// right, then the shadow in place.
void GlyphOrEmbossed(HDC dc, int x, int y, const Byte* rows, int w, int h, bool enabled, TColor colour) {
  if (enabled) {
    DrawByteGlyph(dc, x, y, rows, w, h, colour);
  } else {
    DrawByteGlyph(dc, x + 1, y + 1, rows, w, h, clBtnHighlight);
    DrawByteGlyph(dc, x, y, rows, w, h, clBtnShadow);
  }
}

void PolygonOrEmbossed(HDC dc, std::vector<TPoint> pts, bool enabled, TColor colour) {
  if (enabled) {
    SkinUtils::PolygonEx(dc, pts, colour, colour);
    return;
  }
  // The highlight copy goes first so that the shadow polygon, drawn one pixel up and left, covers
  // it and leaves just a light rim.
  std::vector<TPoint> light = pts;
  for (TPoint& p : light) ++p.X, ++p.Y;
  SkinUtils::PolygonEx(dc, light, clBtnHighlight, clBtnHighlight);
  SkinUtils::PolygonEx(dc, pts, clBtnShadow, clBtnShadow);
}

void Text(HDC dc, const AnsiString& s, TRect r, UINT format, TColor colour) {
  // clNone keeps whatever text colour the DC already has. The new colour stays set in the DC
  // afterwards, whereas the background mode is put back.
  if (colour != clNone) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(colour)));
  const int mode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
  SetBkMode(dc, mode);
}

// A small triangle, 2a + 1 pixels at its base and a + 1 high, pointing up
// or down (or left or right), centred in r.
std::vector<TPoint> Triangle(const TRect& r, int dir, int a) {
  // With a = 2 and the centre at (10, 10), up gives (8, 11), (12, 11), (10, 9), down gives (8, 9),
  // (12, 9), (10, 11), and right gives (9, 8), (9, 12), (11, 10). The a / 2 shift keeps the shape
  // balanced about the centre.
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  switch (dir) {
    case 0:  // up
      return {{cx - a, cy + a / 2}, {cx + a, cy + a / 2}, {cx, cy + a / 2 - a}};
    case 1:  // down
      return {{cx - a, cy - a / 2}, {cx + a, cy - a / 2}, {cx, cy - a / 2 + a}};
    default:  // right
      return {{cx - a / 2, cy - a}, {cx - a / 2, cy + a}, {cx - a / 2 + a, cy}};
  }
}

}  // namespace

void DrawByteGlyph(HDC DC, int X, int Y, const Byte* Rows, int Width, int Height, TColor Color) {
  // Rows padded to 16 bits, as the glyph takes them.
  std::vector<Byte> bits(static_cast<size_t>(Height) * 2, 0);
  // Each row goes to the even byte of its pair and the odd byte stays zero: a 5-row glyph becomes
  // 10 bytes, with row 3 at index 6.
  for (int i = 0; i < Height; ++i) bits[static_cast<size_t>(i) * 2] = Rows[i];
  SkinUtils::DrawGlyph(DC, TRect{X, Y, X + Width, Y + Height}, bits.data(), Width, Height, Color);
}

void StartSkinDefaultTheme() {
  // Makes repeated calls harmless, which SkinSmallCaptionFont relies on. If creating the font
  // failed, the handle is still null and the next call tries again.
  if (g_smallCaptionFont) return;
  NONCLIENTMETRICS ncm;
  // The system call requires the structure's size to be set beforehand and fails otherwise. On
  // failure the desktop's stored metrics take its place.
  ncm.cbSize = sizeof(ncm);
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) ncm = DesktopNonClientMetrics();
  g_smallCaptionFont = CreateFontIndirect(&ncm.lfSmCaptionFont);
}

// Clearing the handle after deleting it lets a later SkinSmallCaptionFont create a new font
// instead of returning a dead one.
void EndSkinDefaultTheme() {
  if (g_smallCaptionFont) DeleteObject(g_smallCaptionFont);
  g_smallCaptionFont = nullptr;
}

// Creates the font on demand. The caller borrows the handle and must not delete it, since other
// painters go on using it.
HFONT SkinSmallCaptionFont() {
  StartSkinDefaultTheme();
  return g_smallCaptionFont;
}

// ---------------------------------------------------------------------------

TSkinDefaultTheme::TSkinDefaultTheme(const AnsiString& AName) : TSkinTheme(AName) {
  AddSkinSysChangeNotification(this);
  SetupColors();
}

// Undoes the registration made in the constructor, so that no notification is sent to an object
// that is gone.
TSkinDefaultTheme::~TSkinDefaultTheme() { RemoveSkinSysChangeNotification(this); }

void TSkinDefaultTheme::SetupColors() {
  btnColor_ = clBtnFace;
  btnTextColor_ = clBtnText;
  dockColor_ = clBtnFace;
  statusColor_ = clBtnFace;
  // Mixed from btnColor_, which must therefore be assigned first. Because the result is computed
  // here, a change of system colours needs another run of this method.
  panelColor_ = SkinUtils::MixColors(btnColor_, clWindow, 64);
}

// Reacts to one message with the parameter 2 and ignores the rest.
void TSkinDefaultTheme::Dispatch(TMessage& Message) {
  if (Message.Msg == SKM_THEMECREATED && Message.WParam == 2) SetupColors();
}

// ---------------------------------------------------------------------------
// Metrics and colours

int TSkinDefaultTheme::GetIntegerMetrics(int Index) {
  // Answers -1 for an index the theme has no value for. PaintEditFrame reads index 60 as its own
  // inset, so changing that value also moves the edit's interior and buttons.
  switch (Index) {
    case 10: return 11;
    case 20: return 8;
    case 21: return 3;
    case 32: case 62: return 1;
    case 33: case 34: case 36: case 60: case 61: return 2;
    case 37: return 4;
    case 50: return 6;
    case 65: return 13;
    case 66: return 0;
    default: return -1;
  }
}

bool TSkinDefaultTheme::GetBooleanMetrics(int Index) { return Index == 5 && SkinState.UseVisualStyles; }

int TSkinDefaultTheme::GetPopupShadowType() { return 1; }

// Pressed or selected items move their image one pixel right and down, so that it follows the
// sunken edge.
void TSkinDefaultTheme::GetImageOffset(HDC, const TSkinItemInfo& ItemInfo, TCustomImageList*, TPoint& Offset) {
  Offset = Down(ItemInfo) ? TPoint{1, 1} : TPoint{0, 0};
}

void TSkinDefaultTheme::GetMargins(int MarginID, TSkinMargins& Margins) {
  switch (MarginID) {
    case 1: Margins = {2, 2, 2, 2}; break;
    case 2: Margins = {0, 0, 2, 2}; break;
    case 3: Margins = {1, 3, 1, 1}; break;
    default: Margins = {}; break;
  }
}

void TSkinDefaultTheme::GetViewMargins(TSkinViewType ViewType, TSkinMargins& Margins) {
  // Both conditions are needed: a docked view of this group, and a floating view of another group,
  // get zero margins.
  if (ViewGroup(ViewType) == 0x100 && (ViewType & svtFloating)) Margins = {4, 4, 2, 1};
  else Margins = {};
}

// Floating windows take their border from the system's frame sizes, thick when resizable and the
// dialog frame otherwise. Docked views and popups use fixed widths that the painters below have to
// fill.
void TSkinDefaultTheme::GetViewBorder(TSkinViewType ViewType, TPoint& Border) {
  const int group = ViewGroup(ViewType);
  if (group == 0x100 || group == 0x400 || group == 0x500) {
    if (ViewType & svtFloating) {
      if (ViewType & svtResizable) Border = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
      else Border = {GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
    } else {
      Border = {2, 2};
    }
  } else if (group == 0x200) {
    // The three pixels of an ordinary popup are what PaintPopupNCArea draws: three one-pixel rings
    // with flat menus, or a two-pixel raised edge plus one ring.
    Border = ViewKind(ViewType) == svtListPopup ? TPoint{1, 1} : TPoint{3, 3};
  } else {
    Border = {0, 0};
  }
}

// Chooses by the view's group first and looks at the exact kind just for popups. PaintBackgnd and
// PaintToolbarNCArea come here to resolve clDefault.
TColor TSkinDefaultTheme::GetViewColor(TSkinViewType ViewType) {
  switch (ViewGroup(ViewType)) {
    case 0x100: return btnColor_;
    case 0x200:
      switch (ViewKind(ViewType)) {
        case svtPopup: return SkinState.MenuColor;
        case svtListPopup: return clWindow;
        case svtToolBoxPopup: return btnColor_;
        case svtChevronPopup: return SkinState.MenuColor;
        default: return clBtnFace;
      }
    case 0x300: return statusColor_;
    case 0x400: return panelColor_;
    case 0x500: return btnColor_;
    case 0x600: return dockColor_;
    default: return clBtnFace;
  }
}

TColor TSkinDefaultTheme::GetItemColor(const TSkinItemInfo& ItemInfo) {
  // Tests HoverKind directly and not IsHot, so a disabled menu item under the cursor is
  // highlighted too, whatever its hover kind.
  if (!SkinState.UseVisualStyles && ItemInfo.HoverKind != 0 && InPopupMenu(ItemInfo)) return clHighlight;
  return GetViewColor(ItemInfo.ViewType);
}

// The order of the tests decides. Disabled wins over everything, then the toolbar style, then the
// highlight, and the inactive-application grey is reached just by menu bar items that are not hot.
TColor TSkinDefaultTheme::GetItemTextColor(const TSkinItemInfo& ItemInfo) {
  if (!ItemInfo.Enabled) return clGrayText;
  if (ToolbarStyle(ItemInfo) && !InMenuBar(ItemInfo)) return clBtnText;
  // Without flat menus a hot menu bar item gets a raised edge and no highlight fill, so its text
  // must not turn to the highlight text colour. With flat menus the code falls through to the hot
  // test.
  if (ToolbarStyle(ItemInfo) && InMenuBar(ItemInfo) && !SkinState.UseFlatMenus)
    return AppActive(ItemInfo) ? clBtnText : clGrayText;
  if (IsHot(ItemInfo)) return clHighlightText;
  if (InMenuBar(ItemInfo) && !AppActive(ItemInfo)) return clGrayText;
  return SkinState.MenuTextColor;
}

TColor TSkinDefaultTheme::GetItemImageBackground(const TSkinItemInfo& ItemInfo) {
  if (SkinState.UseFlatMenus && InMenuBar(ItemInfo) && IsHot(ItemInfo)) return clHighlight;
  if (ViewKind(ItemInfo.ViewType) == svtChevronPopup) return btnColor_;
  // A hot menu item's image stands on a button in the left column, not on the highlight, so the
  // background is the button colour.
  if (InPopupMenu(ItemInfo) && IsHot(ItemInfo)) return btnColor_;
  return GetViewColor(ItemInfo.ViewType);
}

// ---------------------------------------------------------------------------
// Backgrounds, buttons and captions

void TSkinDefaultTheme::PaintBackgnd(HDC DC, const TRect&, const TRect& ARect, const TRect& AClipRect, TColor AColor,
                                     TSkinViewType ViewType) {
  // Resolves the default colour before filling. Nothing is painted when the rectangle and the clip
  // area do not overlap.
  if (AColor == clDefault) AColor = GetViewColor(ViewType);
  TRect r{};
  if (IntersectRect(r, ARect, AClipRect)) Fill(DC, r, AColor);
}

void TSkinDefaultTheme::PaintButton(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  const TSkinItemInfo& I = ItemInfo;
  const bool hot = IsHot(I);
  const bool downEnabled = Down(I) && I.Enabled;
  // In a flat menu bar a hot or pressed item is a plain highlight bar, with no edge, no dither and
  // no drop-down arrow.
  if (InMenuBar(I) && SkinState.UseFlatMenus) {
    if (hot || downEnabled) Fill(DC, ARect, clHighlight);
    return;
  }
  TRect r = ARect;
  // Combo part 3 carries its own arrow: the button is drawn two pixels narrower, and the arrow is
  // then centred in that narrower rectangle at the end.
  if (I.ComboPart == 3) r.Right -= 2;
  if (SkinState.UseFlatMenus && (hot || downEnabled)) Fill(DC, r, btnColor_);
  if (I.ViewType & svtOpaque) {
    TRect e = r;
    const bool raised = hot && I.Enabled && !I.Pushed && !I.Selected;
    // BF_MIDDLE fills the inside, as an opaque item has to cover what is behind it. The edge is
    // flat unless the item is enabled, hot and neither pushed nor selected. BF_ADJUST leaves e as
    // the inside, so the dither below does not touch the edge.
    Edge(DC, e, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE | (raised ? 0u : UINT(BF_FLAT)));
    if (I.Selected && I.Enabled && !hot) SkinUtils::DitherRect(DC, e, btnColor_, clBtnHighlight);
  } else if (downEnabled) {
    TRect e = r;
    Edge(DC, e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // The dither marks an item that stays selected while the mouse is elsewhere. Pushing it or
    // hovering over it shows the plain sunken button.
    if (I.Selected && !I.Pushed && !hot) SkinUtils::DitherRect(DC, e, btnColor_, clBtnHighlight);
  } else if (hot || (I.ItemOptions & sioDesigning)) {
    // Reached by items that are not down, and by disabled ones. In design mode each such item
    // shows its outline even without hover.
    TRect e = r;
    Edge(DC, e, BDR_RAISEDINNER, BF_RECT);
  }
  if (I.ComboPart == 3) PaintDropDownArrow(DC, r, I);
}

void TSkinDefaultTheme::PaintItemFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                       const AnsiString& Caption, UINT Format, TColor AColor) {
  const TSkinItemInfo& I = ItemInfo;
  // Draws the caption text. Enabled items use one colour, and a disabled item is embossed unless
  // visual styles are on or it is highlighted in a popup.
  if (AColor == clDefault) AColor = GetItemTextColor(I);
  // A disabled menu item under the cursor gets one pass of text, because the light second copy of
  // the emboss is meant for the plain background and not for the highlight.
  if (!I.Enabled && I.HoverKind != 0 && InPopupMenu(I)) {
    Text(DC, Caption, ARect, Format, AColor);
    return;
  }
  if (I.Enabled) {
    TRect r = ARect;
    // The text moves with the sunken button. Flat menu bars are left out since PaintButton draws
    // no edge for them.
    if (ToolbarStyle(I) && Down(I) && !(InMenuBar(I) && SkinState.UseFlatMenus)) OffsetRect(r, 1, 1);
    Text(DC, Caption, r, Format, AColor);
    return;
  }
  if (SkinState.UseVisualStyles) {
    Text(DC, Caption, ARect, Format, AColor);
    return;
  }
  Text(DC, Caption, Shifted(ARect, 1, 1), Format, clBtnHighlight);
  Text(DC, Caption, ARect, Format, clBtnShadow);
}

void TSkinDefaultTheme::PaintItemPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  // Draws the mark of a checked or radio item around the centre of the rectangle, at a fixed size
  // whatever the rectangle's size.
  const int cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
  const TColor c = ItemInfo.Enabled ? clBtnText : clGrayText;
  if (ItemInfo.ItemOptions & sioRadio) {
    // For a centre of (10, 10) the dot spans 8 to 13, five pixels, and the ring spans 7 to 14,
    // seven pixels. The ring has no fill, so drawing it second leaves the dot visible.
    SkinUtils::RoundRectEx(DC, TRect{cx - 2, cy - 2, cx + 3, cy + 3}, 2, 2, c, c);
    SkinUtils::RoundRectEx(DC, TRect{cx - 3, cy - 3, cx + 4, cy + 4}, 6, 6, clBtnHighlight, clNone);
    return;
  }
  // With the centre at (10, 10) the tick runs from (7, 10) down to (9, 12) and up to (13, 8), and
  // returns one pixel lower to give it thickness.
  SkinUtils::PolygonEx(DC,
                       {{cx - 3, cy}, {cx - 1, cy + 2}, {cx + 3, cy - 2}, {cx + 3, cy - 1}, {cx - 1, cy + 3},
                        {cx - 3, cy + 1}, {cx - 3, cy}},
                       c, c);
  // A light line follows the tick's lower side one pixel out. A disabled tick goes without it.
  if (ItemInfo.Enabled)
    SkinUtils::PolyLineEx(DC, {{cx - 4, cy}, {cx - 4, cy + 1}, {cx - 1, cy + 4}, {cx + 4, cy - 1}, {cx + 4, cy - 3}},
                          clBtnHighlight);
}

void TSkinDefaultTheme::PaintChevron(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  PaintButton(DC, ARect, ItemInfo);
  // The glyph follows Pushed alone, so a chevron that is merely selected keeps its glyph in place.
  const int shift = ItemInfo.Pushed ? 1 : 0;
  if (ItemInfo.IsVertical) {
    // Centred along the height and held a fixed distance from the right edge. In a chevron 20
    // pixels high the 8-row glyph starts 6 below the top, or 7 when pushed.
    const int x = ARect.Right - 9 + shift, y = ARect.Top + (ARect.Height() - 8) / 2 + shift;
    GlyphOrEmbossed(DC, x, y, kChevronVertBits, 5, 8, ItemInfo.Enabled, clBtnText);
  } else {
    const int x = ARect.Left + (ARect.Width() - 8) / 2 + shift, y = ARect.Top + 4 + shift;
    GlyphOrEmbossed(DC, x, y, kChevronHorzBits, 8, 5, ItemInfo.Enabled, clBtnText);
  }
}

void TSkinDefaultTheme::PaintDropDownArrow(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  TRect r = ARect;
  // Part 3 is exempt: PaintButton calls here for it with the trimmed rectangle, and its arrow
  // stays in place when pressed.
  if (Down(ItemInfo) && ItemInfo.ComboPart != 3) OffsetRect(r, 1, 1);
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const TColor c = ToolbarStyle(ItemInfo) ? SkinState.MenuTextColor : clBtnText;
  // With the centre at (10, 10) the corners are (8, 9), (12, 9) and (10, 11): five pixels wide and
  // three high.
  PolygonOrEmbossed(DC, {{cx - 2, cy - 1}, {cx + 2, cy - 1}, {cx, cy + 1}}, ItemInfo.Enabled, c);
}

void TSkinDefaultTheme::PaintImageBackground(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  if (ItemInfo.HoverKind != 0) Fill(DC, ARect, clHighlight);
}

void TSkinDefaultTheme::PaintCheck(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  const TSkinItemInfo& I = ItemInfo;
  const bool hot = IsHot(I);
  // The highlight covers the whole row, so it must come before the split edge, the submenu arrow
  // and the image column painted over it.
  PaintImageBackground(DC, ARect, I);
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  if (I.ItemOptions & sioSplit) {
    TRect arrow{ARect.Right - check, ARect.Top, ARect.Right, ARect.Bottom};
    Edge(DC, arrow, BDR_RAISEDINNER, BF_RECT);
  }
  if (I.ItemOptions & sioHasSubmenu) {
    // Multiplying before dividing keeps the integer arithmetic useful: a check width of 13 gives
    // 26 / 3 = 8 pixels from the right edge, while 2 / 3 on its own would be zero.
    const int x = ARect.Right - check * 2 / 3, cy = (ARect.Top + ARect.Bottom) / 2;
    const TColor c = hot ? clHighlightText : SkinState.MenuTextColor;
    PolygonOrEmbossed(DC, {{x, cy - 2}, {x, cy + 2}, {x + 2, cy}}, I.Enabled, c);
  }
  // A selected item shows the button behind its image column at all times, and an unselected one
  // does so when it is hot and has an image. Disabled items never do.
  if (I.Enabled && (I.ImageShown || I.Selected) && (hot || I.Selected)) {
    const TRect column{ARect.Left, ARect.Top, ARect.Left + I.PopupMargin, ARect.Bottom};
    if (SkinState.UseFlatMenus) Fill(DC, column, btnColor_);
    PaintButton(DC, column, I);
  }
}

void TSkinDefaultTheme::PaintImage(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                   TCustomImageList* ImageList, int ImageIndex) {
  if (!ImageList) return;
  const TSkinItemInfo& I = ItemInfo;
  TRect r = ARect;
  if (Down(I)) OffsetRect(r, 1, 1);
  const bool popup = InPopupMenu(I);
  // The classic modes leave everything, including the disabled look, to the image list. For menus
  // the switch is UseFlatMenus, and for other items it is UseVisualStyles.
  if ((popup && !SkinState.UseFlatMenus) || (!popup && !SkinState.UseVisualStyles)) {
    ImageList->Draw(DC, r.Left, r.Top, ImageIndex, I.Enabled);
    return;
  }
  if (!I.Enabled) {
    SkinUtils::DrawIconEffect(DC, r, ImageList, ImageIndex, 0);
    return;
  }
  const TColor back = GetItemImageBackground(I);
  // Judged by the colour GetItemImageBackground reports, so that method must agree with what was
  // really painted behind the image. Popup images are never treated as being on a dark background.
  const bool dark = !popup && SkinUtils::GetLuminance(back) < 100;
  // Tinting is for items at rest, so that the full-colour image stands out on hover or press.
  // Low-colour displays, a white button face and dark backgrounds skip it and get the plain image.
  if (!I.Selected && !I.Pushed && !IsHot(I) && !SkinState.LowColorDisplay && !SkinState.BtnFaceIsWhite && !dark) {
    SkinUtils::DrawImageTinted(DC, r, ImageList, ImageIndex, 178, clWindow);
    return;
  }
  SkinUtils::DrawImage(DC, r, ImageList, ImageIndex, dark);
}

void TSkinDefaultTheme::PaintSeparator(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, bool LineBreak,
                                       bool Horizontal) {
  if (!ItemInfo.Enabled) return;
  int inset = 0;
  if (LineBreak) inset = ToolbarStyle(ItemInfo) ? 1 : 4;
  // Comes after the line-break inset and replaces it: a horizontal separator in a popup menu is
  // inset by 12 whether or not it breaks a line.
  if (Horizontal && ViewGroup(ItemInfo.ViewType) == 0x200 && !ToolbarStyle(ItemInfo)) inset = 12;
  if (Horizontal) {
    // The etched line is two pixels thick. For a rectangle from 0 to 6 y is 2, so the line takes
    // rows 2 and 3, the middle ones.
    const int y = (ARect.Top + ARect.Bottom) / 2 - 1;
    TRect r{ARect.Left + inset, y, ARect.Right - inset, y + 2};
    Edge(DC, r, EDGE_ETCHED, BF_TOP);
  } else {
    const int x = (ARect.Left + ARect.Right) / 2 - 1;
    TRect r{x, ARect.Top + inset, x + 2, ARect.Bottom - inset};
    Edge(DC, r, EDGE_ETCHED, BF_LEFT);
  }
}

// ---------------------------------------------------------------------------
// Frames of windows

void TSkinDefaultTheme::PaintPopupNCArea(HDC DC, const TRect& ARect, const TSkinPopupInfo& PopupInfo) {
  // Each ring shrinks r, so the calls run from the outside inwards and their order is the order of
  // the colours seen on screen.
  TRect r = ARect;
  const int kind = ViewKind(PopupInfo.ViewType);
  if (kind == svtListPopup) {
    SkinUtils::FrameRectEx(DC, r, clWindowFrame, true);
    SkinUtils::FrameRectEx(DC, r, clWindow, true);
  } else if (SkinState.UseFlatMenus) {
    SkinUtils::FrameRectEx(DC, r, clBtnShadow, true);
    SkinUtils::FrameRectEx(DC, r, SkinState.MenuColor, true);
    SkinUtils::FrameRectEx(DC, r, SkinState.MenuColor, true);
  } else {
    Edge(DC, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    SkinUtils::FrameRectEx(DC, r, kind == svtToolBoxPopup ? btnColor_ : SkinState.MenuColor, true);
  }
}

// Adds nothing to a dock in this theme.
void TSkinDefaultTheme::PaintDock(HDC, const TRect&, const TRect&, int) {}

void TSkinDefaultTheme::PaintToolbarNCArea(HDC DC, const TRect& ARect, const TSkinToolbarInfo& T) {
  TColor colour = T.EffectiveColor;
  if (colour == clDefault) colour = GetViewColor(T.ViewType);
  // Tested after clDefault, because the view colour may replace the default first. Fill then gets
  // a real colour in either case.
  if (colour == clNone) colour = clBtnFace;
  TRect r = ARect;
  // The edge shrinks r, so the fill that follows does not paint over it.
  if (T.BorderStyle == TBorderStyle::bsSingle) Edge(DC, r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  Fill(DC, r, colour);
  if (!T.AllowDrag) return;
  // In CloseButtonState bit 1 means the button is shown, bit 2 that it is hot and bit 4 that it is
  // pushed. The floating border and the dock panel read the same bits.
  const bool close = (T.CloseButtonState & 1) != 0;
  const int handle = GetDragHandleSize(true, T.DragHandleStyle, close);
  int bars = 0, offset = 0;
  switch (T.DragHandleStyle) {
    case TBarDragHandleStyle::dhDouble: bars = 2, offset = close ? 3 : 2; break;
    case TBarDragHandleStyle::dhNone: bars = 0, offset = 0; break;
    case TBarDragHandleStyle::dhSingle: bars = 1, offset = close ? 5 : 2; break;
  }
  // When the close button is shown the bars give up side + 1 pixels, which is the whole handle
  // size. A handle of 15 makes them start 15 pixels further down, or end 15 sooner when vertical.
  const int side = handle - 1;
  for (int i = 0; i < bars; ++i) {
    TRect bar{};
    if (T.IsVertical) {
      // Across the top, left to right, short of the close button.
      const int y = T.BorderSize.Y + offset + i * 3;
      bar = {T.BorderSize.X, y, T.BorderSize.X + T.ClientWidth - (close ? side + 1 : 0), y + 3};
    } else {
      // The bars are three pixels wide and touch each other. A double handle with a close button
      // and a border of 2 has them at 5 and 8.
      const int x = T.BorderSize.X + offset + i * 3;
      bar = {x, T.BorderSize.Y + (close ? side + 1 : 0), x + 3, T.BorderSize.Y + T.ClientHeight};
    }
    // A toolbar no longer than its close button leaves no room for bars, and the corner pixel
    // below must not be set for an empty one.
    if (IsRectEmpty(bar)) continue;
    TRect e = bar;
    Edge(DC, e, BDR_RAISEDINNER, BF_RECT);
    // Set after the edge, which paints this corner itself and would overwrite the pixel.
    SetPixel(DC, bar.Left, bar.Bottom - 1, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
  }
  if (!close) return;
  TRect b = GetDockedCloseButtonRect(T.BorderSize, T.ClientWidth, handle, T.IsVertical);
  // Trimmed at the bottom and on the side towards the handle.
  b.Bottom -= 2;
  if (T.IsVertical) b.Left += 2;
  else b.Right -= 2;
  // Pushed is tested first, so a button that is both pushed and hot looks sunken.
  const bool pushed = (T.CloseButtonState & 4) != 0, hot = (T.CloseButtonState & 2) != 0;
  if (pushed) {
    TRect e = b;
    Edge(DC, e, BDR_SUNKENOUTER, BF_RECT);
  } else if (hot) {
    TRect e = b;
    Edge(DC, e, BDR_RAISEDINNER, BF_RECT);
  }
  const int x = b.Left + (b.Width() - 7) / 2 + (pushed ? 1 : 0), y = b.Top + (b.Height() - 7) / 2 + (pushed ? 1 : 0);
  DrawByteGlyph(DC, x, y, kToolbarCloseBits, 7, 7, clBtnText);
}

void TSkinDefaultTheme::PaintFloatingBorder(HDC DC, const TRect& ARect, const TSkinWindowInfo& W) {
  // Zero asks for everything. Bit 1 is the frame, bit 2 the caption and bit 4 the close button.
  const int parts = W.RedrawParts ? W.RedrawParts : 7;
  const TPoint border = W.FloatingBorderSize;
  // One row less than the system's caption height, since the line drawn under the caption takes
  // the last row. A height of 17 gives 16 rows and that line.
  const int capH = GetSystemMetrics(SM_CYSMCAPTION) - 1;
  const TRect caption{ARect.Left + border.X, ARect.Top + border.Y, ARect.Right - border.X,
                      ARect.Top + border.Y + capH};
  const bool closeShown = (W.CloseButtonState & 1) != 0;
  TRect close = CloseButtonOfCaption(caption);
  close = Inflated(close, -2, -2);
  if (parts & 1) {
    // The frame: a raised edge, the rest of the border in the face colour.
    TRect r = ARect;
    Edge(DC, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // The raised edge has used up the outer two pixels, and the loop adds rings until the border
    // is full: a border of 4 needs two more. It ends because each ring shrinks r, and the empty
    // test stops it on a tiny window.
    const TRect inner{ARect.Left + border.X, ARect.Top + border.Y, ARect.Right - border.X, ARect.Bottom - border.Y};
    while (r.Left < inner.Left && r.Top < inner.Top && !IsRectEmpty(r)) SkinUtils::FrameRectEx(DC, r, clBtnFace, true);
  }
  if (!W.ShowCaption) return;
  if (parts & 2) {
    // Starts at zero, so a failed query leads to the plain caption colour.
    BOOL gradient = 0;
    SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    UINT flags = DC_SMALLCAP | DC_TEXT;
    if (W.Active) flags |= DC_ACTIVE;
    if (gradient) flags |= DC_GRADIENT;
    // Marks where the tail before the close button starts. DrawCaption still gets the full
    // caption, so the tail has to be filled afterwards to cover any text that runs under the
    // button.
    TRect textArea = caption;
    if (closeShown) textArea.Right = close.Left - 2;
    // The caption bar, then the text drawn by the system over its part.
    const int activeColour = W.Active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
    const int gradientColour = W.Active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION;
    DrawCaption(W.FloatingWnd, DC, &caption, flags);
    if (closeShown) {
      // The room round the close button takes the caption's colour at
      // its end.
      const TRect tail{textArea.Right, caption.Top, caption.Right, caption.Bottom};
      Fill(DC, tail, gradient ? TColor(clSystemColor | gradientColour) : TColor(clSystemColor | activeColour));
    }
    // The line below the caption in the caption colour.
    Fill(DC, TRect{caption.Left, caption.Bottom, caption.Right, caption.Bottom + 1},
         gradient ? TColor(clSystemColor | gradientColour) : TColor(clSystemColor | activeColour));
  }
  // Repainting the caption wipes the button, so it is redrawn for bit 2 as well as for bit 4. A
  // window without a caption has returned earlier and shows no button.
  if (closeShown && (parts & 6)) {
    TRect b = close;
    DrawFrameControl(DC, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE | ((W.CloseButtonState & 4) ? UINT(DFCS_PUSHED) : 0u));
  }
}

void TSkinDefaultTheme::PaintDockPanelNCArea(HDC DC, const TRect& ARect, const TSkinPanelInfo& P) {
  Fill(DC, ARect, btnColor_);
  if (!P.ShowCaption) return;
  const int h = GetSystemMetrics(SM_CYSMCAPTION);
  const TRect inner{ARect.Left + P.BorderSize.X, ARect.Top + P.BorderSize.Y, ARect.Right - P.BorderSize.X,
                    ARect.Bottom - P.BorderSize.Y};
  // The caption is a strip as thick as a small system caption, along the left side when vertical
  // and along the top otherwise.
  TRect bar = P.IsVertical ? TRect{inner.Left, inner.Top, inner.Left + h, inner.Bottom}
                           : TRect{inner.Left, inner.Top, inner.Right, inner.Top + h};
  TRect e = bar;
  Edge(DC, e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  TRect textRect = Inflated(bar, -2, -1);
  if (P.CloseButtonState & 1) {
    // The close button at the caption's far end: the bottom of a vertical bar.
    const int side = h - 4;
    TRect b = P.IsVertical ? TRect{bar.Left + 2, bar.Bottom - 2 - side, bar.Left + 2 + side, bar.Bottom - 2}
                           : TRect{bar.Right - 2 - side, bar.Top + 2, bar.Right - 2, bar.Top + 2 + side};
    const bool pushed = (P.CloseButtonState & 4) != 0;
    if (pushed) {
      TRect x = b;
      Edge(DC, x, BDR_SUNKENOUTER, BF_RECT);
    } else if (P.CloseButtonState & 2) {
      TRect x = b;
      Edge(DC, x, BDR_RAISEDINNER, BF_RECT);
    }
    DrawByteGlyph(DC, b.Left + (b.Width() - 7) / 2 + (pushed ? 1 : 0), b.Top + (b.Height() - 6) / 2 + (pushed ? 1 : 0),
                  kPanelCloseBits, 7, 6, clBtnText);
    // The text stops two pixels before the button, so a long caption ends in an ellipsis and does
    // not run beneath it.
    if (P.IsVertical) textRect.Bottom = b.Top - 2;
    else textRect.Right = b.Left - 2;
  }
  // The earlier font is selected back at the end, because the shared font cannot be deleted
  // properly while a DC still holds it.
  HFONT old = SelectObject(DC, SkinSmallCaptionFont());
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (P.IsVertical) flags |= SkinUtils::DT_ROTATE_90;
  SkinUtils::DrawTextW(DC, AnsiToWide(P.Caption), textRect, flags, clBtnText);
  SelectObject(DC, old);
}

void TSkinDefaultTheme::PaintCaptionButton(HDC DC, const TRect& ARect, int, const TSkinItemInfo& ItemInfo) {
  // Draws the close button whatever index is passed, as that parameter is not used.
  TRect r = ARect;
  DrawFrameControl(DC, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE | (ItemInfo.Pushed ? UINT(DFCS_PUSHED) : 0u));
}

// ---------------------------------------------------------------------------
// Edits and their buttons

void TSkinDefaultTheme::PaintEdgedPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) {
  TRect r = ARect;
  // A hot or pushed edit gets a sunken outline, and the adjusted r keeps the fill inside it. At
  // rest the view colour covers the whole rectangle.
  if (IsHot(ItemInfo) || ItemInfo.Pushed) Edge(DC, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  Fill(DC, r, GetViewColor(ItemInfo.ViewType));
}

void TSkinDefaultTheme::PaintEditFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                       const TSkinEditFrameInfo& F) {
  PaintEdgedPart(DC, ARect, ItemInfo);
  const int inset = GetIntegerMetrics(60);
  const TRect r = Inflated(ARect, -inset, -inset);
  // A disabled edit skips this and keeps the view colour that PaintEdgedPart laid down. The
  // buttons come last, as this fill would cover them.
  if (ItemInfo.Enabled) Fill(DC, r, clWindow);
  if (F.LeftBtnWidth > 0)
    PaintFramedButtonPart(DC, TRect{r.Left, r.Top, r.Left + F.LeftBtnWidth, r.Bottom}, ItemInfo, F.LeftBtnInfo);
  if (F.RightBtnWidth > 0)
    PaintFramedButtonPart(DC, TRect{r.Right - F.RightBtnWidth, r.Top, r.Right, r.Bottom}, ItemInfo, F.RightBtnInfo);
}

void TSkinDefaultTheme::PaintFramedButtonPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                              const TSkinButtonInfo& B) {
  // In ButtonState bit 1 is disabled, bit 2 hot, bit 4 pressed for a drop-down or the upper spin
  // button, and bit 8 pressed for the lower one.
  const bool disabled = (B.ButtonState & 0x01) != 0;
  const bool hot = (B.ButtonState & 0x02) != 0;
  // One button: the separating line, the edge and the arrow.
  auto button = [&](TRect r, bool pressed, int dir) {
    // A disabled button has neither line nor edge, just its embossed arrow on the background.
    if (!disabled) {
      // Later assignments win: hot or pressed beats opaque, which beats the plain window colour.
      // The line then takes one column off r, so the edge starts beside it.
      TColor line = clWindow;
      if (ItemInfo.ViewType & svtOpaque) line = clBtnShadow;
      if (hot || pressed) line = btnColor_;
      Fill(DC, TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, line);
      r.Left += 1;
      TRect e = r;
      Edge(DC, e, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST | BF_MIDDLE);
    }
    // The arrow's colour and its shift here come from ItemInfo and not from the button's own state
    // bits. The button type is checked too, since the lower spin button shares direction 1.
    if (dir == 1 && B.ButtonType == 1) {
      // A drop-down button's arrow is the theme's drop-down arrow.
      PaintDropDownArrow(DC, r, ItemInfo);
      return;
    }
    TRect g = r;
    if (pressed) OffsetRect(g, 1, 1);
    PolygonOrEmbossed(DC, Triangle(g, dir, 2), !disabled, clBtnText);
  };
  if (B.ButtonType == 1) {
    TRect r = ARect;
    r.Left += 2;
    button(r, (B.ButtonState & 0x04) != 0, 1);
  } else if (B.ButtonType == 2) {
    // The halves meet at mid without a gap. With an odd height such as 17 the upper button gets 8
    // rows and the lower one 9.
    const int mid = (ARect.Top + ARect.Bottom) / 2;
    TRect up = ARect, down = ARect;
    up.Left += 2;
    down.Left += 2;
    up.Bottom = mid;
    down.Top = mid;
    button(up, (B.ButtonState & 0x04) != 0, 0);
    button(down, (B.ButtonState & 0x08) != 0, 1);
  }
}

// ---------------------------------------------------------------------------
// Controls drawn by the system

void TSkinDefaultTheme::PaintScrollArrowButton(HDC DC, const TRect& ARect, int Kind, bool Pushed) {
  // An unknown kind returns before anything is drawn.
  UINT state = 0;
  switch (Kind) {
    case 1: state = DFCS_SCROLLUP; break;
    case 2: state = DFCS_SCROLLDOWN; break;
    case 3: state = DFCS_SCROLLLEFT; break;
    case 4: state = DFCS_SCROLLRIGHT; break;
    default: return;
  }
  if (Pushed) state |= DFCS_PUSHED | DFCS_FLAT;
  TRect r = ARect;
  DrawFrameControl(DC, &r, DFC_SCROLL, state);
}

void TSkinDefaultTheme::PaintCheckMark(HDC DC, const TRect& ARect, int Kind, int State, int) {
  if (Kind != 1 && Kind != 2) return;
  // The bits are independent, and the order of the tests below settles conflicts: disabled beats
  // hot and pressed, and mixed beats checked in fill and colour.
  const bool checked = State & 0x01, mixed = State & 0x02, disabled = State & 0x04, hot = State & 0x08,
             pressed = State & 0x10;
  // An active control under the mouse is drawn by the system with its full 3D frame. Idle and
  // disabled ones get the flat drawing that follows.
  if (!disabled && (hot || pressed)) {
    UINT s = 0;
    if (Kind == 1) {
      s = DFCS_BUTTONCHECK;
      // The system shows the mixed state as a three-state button that is also checked, so both
      // flags are needed.
      if (mixed) s |= DFCS_BUTTON3STATE | DFCS_CHECKED;
      if (checked) s |= DFCS_CHECKED;
    } else {
      s = DFCS_BUTTONRADIO;
      if (checked) s |= DFCS_CHECKED;
    }
    if (pressed) s |= DFCS_PUSHED;
    TRect r = ARect;
    DrawFrameControl(DC, &r, DFC_BUTTON, s);
    return;
  }
  TRect r = Inflated(ARect, -1, -1);
  if (Kind == 1) {
    SkinUtils::FrameRectEx(DC, r, clBtnShadow, true);
    if (disabled) Fill(DC, r, clBtnFace);
    else if (mixed) SkinUtils::DitherRect(DC, r, clWindow, clBtnFace);
    else Fill(DC, r, clWindow);
    if (checked || mixed) {
      // For a 13-pixel square r is by now 2 to 11, so x is 5 and y is 7. The tick goes from (3, 7)
      // through (5, 9) to (9, 5), and back two pixels higher.
      const int x = (r.Left + r.Right) / 2 - 1, y = (r.Top + r.Bottom) / 2 + 1;
      const TColor c = disabled ? clGrayText : (mixed ? clBtnShadow : clBtnText);
      SkinUtils::PolygonEx(DC,
                           {{x - 2, y}, {x, y + 2}, {x + 4, y - 2}, {x + 4, y - 4}, {x, y}, {x - 2, y - 2}, {x - 2, y}},
                           c, c);
    }
    return;
  }
  // Taking one pixel off the left and one off the bottom keeps the circle square: a 13-pixel box
  // gives 10 by 10, with a dot of 4 by 4.
  r.Left += 1;
  r.Bottom -= 1;
  SkinUtils::RoundRectEx(DC, r, r.Width() - 2, r.Height() - 2, clBtnShadow, disabled ? clBtnFace : clWindow);
  if (checked) {
    const TRect dot = Inflated(r, -3, -3);
    SkinUtils::RoundRectEx(DC, dot, dot.Width(), dot.Height(), clBtnText, clBtnText);
  }
}

void TSkinDefaultTheme::PaintFramedPartByIndex(HDC DC, const TRect& ARect, int Part) {
  // Parts 0 to 2 finish inside the switch and an unknown part draws nothing. Part 3 alone goes on
  // to the diagonal grip in the corner.
  switch (Part) {
    case 0: Fill(DC, ARect, statusColor_); return;
    case 1: {
      TRect r = ARect;
      // Leaves a two-pixel gap after this pane, which part 2 does without.
      r.Right -= 2;
      SkinUtils::Frame3D(DC, r, clBtnShadow, clBtnHighlight, false);
      return;
    }
    case 2: {
      TRect r = ARect;
      SkinUtils::Frame3D(DC, r, clBtnShadow, clBtnHighlight, false);
      return;
    }
    case 3: break;
    default: return;
  }
  // The shorter side picks the stripe pattern, repeated three times: below 9 pixels 6 lines, from
  // 9 to 14 pixels 9 lines, and above that 12.
  const int s = std::min(ARect.Width(), ARect.Height());
  std::vector<TColor> group;
  if (s < 9) group = {clBtnShadow, clBtnHighlight};
  else if (s <= 11) group = {statusColor_, clBtnShadow, clBtnHighlight};
  else if (s <= 14) group = {clBtnShadow, clBtnShadow, clBtnHighlight};
  else group = {statusColor_, clBtnShadow, clBtnShadow, clBtnHighlight};
  const int right = ARect.Right, bottom = ARect.Bottom;
  int n = 0;
  for (int g = 0; g < 3; ++g)
    for (TColor c : group) {
      // Each line starts one pixel further left and ends one pixel higher than the last, so the
      // stripes grow away from the corner. With right and bottom at 20 the first runs from (18,
      // 18) to (19, 17), the second from (17, 18) to (19, 16).
      SkinUtils::DrawLineEx(DC, right - 2 - n, bottom - 2, right - 1, bottom - 3 - n, c);
      ++n;
    }
  // Here n is the number of lines drawn, so this outline along the bottom and right edges is as
  // long as the grip is wide.
  SkinUtils::PolyLineEx(DC, {{right - n - 1, bottom - 1}, {right - 1, bottom - 1}, {right - 1, bottom - n - 2}},
                        statusColor_);
}
