// The classic 3-D edges and the standard control parts (push, check and
// radio buttons, scroll arrows, the combo-box button), drawn with the GDI
// calls of the layer in system colours.

#include <algorithm>

#include "platform/gui/Gdi.h"

namespace {

void Fill(HDC dc, const TRect& r, int sysColor) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  HBRUSH b = CreateSolidBrush(GetSysColor(sysColor));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Pixel(HDC dc, int x, int y, int sysColor) { SetPixel(dc, x, y, GetSysColor(sysColor)); }

// One line of an edge round r: the top and left sides in `tl`, then the
// bottom and right ones in `br` over the far corners; r shrinks by the
// sides drawn.
void EdgeLine(HDC dc, TRect& r, UINT flags, int tl, int br) {
  if (flags & BF_TOP) Fill(dc, Rect(r.Left, r.Top, r.Right, r.Top + 1), tl);
  if (flags & BF_LEFT) Fill(dc, Rect(r.Left, r.Top, r.Left + 1, r.Bottom), tl);
  if (flags & BF_BOTTOM) Fill(dc, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), br);
  if (flags & BF_RIGHT) Fill(dc, Rect(r.Right - 1, r.Top, r.Right, r.Bottom), br);
  if (flags & BF_LEFT) ++r.Left;
  if (flags & BF_TOP) ++r.Top;
  if (flags & BF_RIGHT) --r.Right;
  if (flags & BF_BOTTOM) --r.Bottom;
}

// The colours of one line of an edge: top-left and bottom-right.
struct LineColours {
  int tl;
  int br;
};

LineColours OuterColours(UINT outer, UINT flags) {
  if (flags & BF_MONO) return {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
  if (flags & BF_FLAT) return {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
  bool soft = flags & BF_SOFT;
  if (outer == BDR_RAISEDOUTER) return {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  return {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
}

LineColours InnerColours(UINT inner, UINT flags) {
  if (flags & BF_MONO) return {COLOR_WINDOW, COLOR_WINDOW};
  if (flags & BF_FLAT) return {COLOR_BTNFACE, COLOR_BTNFACE};
  bool soft = flags & BF_SOFT;
  if (inner == BDR_RAISEDINNER) return {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  return {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

// A glyph given as rows of '#' drawn at (x, y) in a colour; a disabled
// glyph is etched: a light copy one pixel down and right, then the shadow.
void Glyph(HDC dc, int x, int y, const char* const* rows, int count, int sysColor) {
  for (int row = 0; row < count; ++row)
    for (int col = 0; rows[row][col]; ++col)
      if (rows[row][col] == '#') Pixel(dc, x + col, y + row, sysColor);
}

// The 7 x 7 check mark.
const char* const kCheck[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

// A square of `size` pixels centred in r.
TRect CentredSquare(const TRect& r, int size) {
  int x = r.Left + (r.Width() - size) / 2;
  int y = r.Top + (r.Height() - size) / 2;
  return Rect(x, y, x + size, y + size);
}

// A 50% pattern of two system colours (the checked push button, the
// indeterminate check box).
void Checker(HDC dc, const TRect& r, int a, int b) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) Pixel(dc, x, y, ((x + y) & 1) ? b : a);
}

bool CheckBox(HDC dc, const TRect& where, UINT state) {
  TRect box = CentredSquare(where, 13);
  bool inactive = state & DFCS_INACTIVE;
  bool grayed = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
  TRect inside = box;
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    int frame = (state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
    EdgeLine(dc, inside, BF_RECT, frame, frame);
    EdgeLine(dc, inside, BF_RECT, COLOR_WINDOW, COLOR_WINDOW);
  } else {
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  // Pressed, disabled or indeterminate boxes have the face colour inside.
  bool face = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
  if (grayed && !face) Checker(dc, inside, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE);
  else Fill(dc, inside, face ? COLOR_BTNFACE : COLOR_WINDOW);
  if (state & DFCS_CHECKED) {
    int colour = grayed ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
    Glyph(dc, box.Left + 3, box.Top + 3, kCheck, 7, inactive ? COLOR_BTNSHADOW : colour);
  }
  return true;
}

// The 12 x 12 radio circle: 'o' the outer ring, 'i' the inner one, 'w' the
// inside, 'd' the dot of a checked button.
const char* const kRadio[] = {
    "....oooo....", "..ooiiiioo..", ".oiiwwwwiio.", ".oiwwwwwwio.",
    "oiwwwddwwwio", "oiwwddddwwio", "oiwwddddwwio", "oiwwwddwwwio",
    ".oiwwwwwwio.", ".oiiwwwwiio.", "..ooiiiioo..", "....oooo....",
};

bool RadioButton(HDC dc, const TRect& where, UINT state) {
  TRect box = CentredSquare(where, 12);
  bool flat = state & (DFCS_FLAT | DFCS_MONO);
  int frame = (state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
  bool face = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      char c = kRadio[y][x];
      if (c == '.') continue;
      bool topLeft = x + y < 11;
      int colour = COLOR_WINDOW;
      if (c == 'o') colour = flat ? frame : (topLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      else if (c == 'i') colour = flat ? COLOR_WINDOW : (topLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      else if (face) colour = COLOR_BTNFACE;
      if (c == 'd' && (state & DFCS_CHECKED))
        colour = (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
      Pixel(dc, box.Left + x, box.Top + y, colour);
    }
  return true;
}

bool PushButton(HDC dc, TRect& r, UINT state) {
  TRect inside = r;
  UINT flags = BF_RECT | BF_ADJUST | BF_SOFT;
  if (state & DFCS_MONO) flags |= BF_MONO;
  else if (state & DFCS_FLAT) flags |= BF_FLAT;
  bool down = state & (DFCS_PUSHED | DFCS_CHECKED);
  DrawEdge(dc, &inside, down ? EDGE_SUNKEN : EDGE_RAISED, flags);
  if (!(state & DFCS_TRANSPARENT)) {
    if ((state & DFCS_CHECKED) && !(state & DFCS_PUSHED)) Checker(dc, inside, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE);
    else Fill(dc, inside, COLOR_BTNFACE);
  }
  if (state & DFCS_ADJUSTRECT) r = inside;
  return true;
}

// An arrow pointing up, down, left or right, centred in r: a triangle whose
// base is 2a + 1 pixels and whose height is a + 1.
void Arrow(HDC dc, const TRect& r, UINT kind, bool inactive) {
  int size = std::min(r.Width(), r.Height());
  int a = std::max(1, (size - 4) / 4);
  int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  auto draw = [&](int dx, int dy, int colour) {
    for (int k = 0; k <= a; ++k) {
      // Row k from the apex spans k pixels to each side.
      int depth = k - (a + 1) / 2;
      switch (kind) {
        case DFCS_SCROLLUP: Fill(dc, Rect(cx - k + dx, cy + depth + dy, cx + k + 1 + dx, cy + depth + 1 + dy), colour); break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX:
          Fill(dc, Rect(cx - k + dx, cy - depth + dy, cx + k + 1 + dx, cy - depth + 1 + dy), colour);
          break;
        case DFCS_SCROLLLEFT: Fill(dc, Rect(cx + depth + dx, cy - k + dy, cx + depth + 1 + dx, cy + k + 1 + dy), colour); break;
        default: Fill(dc, Rect(cx - depth + dx, cy - k + dy, cx - depth + 1 + dx, cy + k + 1 + dy), colour); break;
      }
    }
  };
  if (inactive) {
    draw(1, 1, COLOR_BTNHIGHLIGHT);
    draw(0, 0, COLOR_BTNSHADOW);
  } else {
    draw(0, 0, COLOR_BTNTEXT);
  }
}

bool ScrollPart(HDC dc, TRect& r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind > DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX) return false;
  TRect inside = r;
  if (state & DFCS_PUSHED) {
    // A pressed arrow is flat: a shadow frame, the glyph one pixel on.
    if (state & DFCS_FLAT) EdgeLine(dc, inside, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    else {
      EdgeLine(dc, inside, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
      EdgeLine(dc, inside, BF_RECT, COLOR_BTNFACE, COLOR_BTNFACE);
    }
    Fill(dc, inside, COLOR_BTNFACE);
    TRect glyph = r;
    OffsetRect(glyph, 1, 1);
    Arrow(dc, glyph, kind, state & DFCS_INACTIVE);
  } else {
    UINT flags = BF_RECT | BF_ADJUST | BF_MIDDLE;
    if (state & DFCS_FLAT) flags |= BF_FLAT;
    if (state & DFCS_MONO) flags |= BF_MONO;
    DrawEdge(dc, &inside, EDGE_RAISED, flags);
    Arrow(dc, r, kind, state & DFCS_INACTIVE);
  }
  if (state & DFCS_ADJUSTRECT) r = inside;
  return true;
}

// A menu mark as a mask: black on white. DFCS_MENUARROW points right (to a
// sub-menu), DFCS_MENUARROWRIGHT left; the triangle is a + 1 deep and 2a + 1
// high, centred in r.
bool MenuMark(HDC dc, const TRect& r, UINT state) {
  const UINT kind = state & 0xFF;
  if (kind != DFCS_MENUARROW && kind != DFCS_MENUARROWRIGHT) return false;
  FillRect(dc, &r, GetStockBrush(WHITE_BRUSH));
  const int a = std::max(1, std::min(r.Width(), r.Height()) / 4);
  const int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  const int left = cx - (a + 1) / 2;
  for (int k = 0; k <= a; ++k) {
    // Column k from the base spans a - k pixels to each side.
    const int x = kind == DFCS_MENUARROW ? left + k : left + a - k;
    const TRect column = Rect(x, cy - (a - k), x + 1, cy + (a - k) + 1);
    FillRect(dc, &column, GetStockBrush(BLACK_BRUSH));
  }
  return true;
}

// The close button of a caption: a raised push button with the cross,
// pressed with the cross one pixel on, etched when inactive.
bool CaptionClose(HDC dc, TRect& r, UINT state) {
  if ((state & 0xFF) != DFCS_CAPTIONCLOSE) return false;
  TRect face = r;
  PushButton(dc, face, (state & ~DFCS_CHECKED) | DFCS_ADJUSTRECT);
  // The cross: two diagonals two pixels thick, in a square of about half
  // the button, centred.
  const int size = std::max(3, (std::min(r.Width(), r.Height()) - 4) / 2 + 1);
  int x = r.Left + (r.Width() - size) / 2, y = r.Top + (r.Height() - size) / 2;
  if (state & DFCS_PUSHED) ++x, ++y;
  auto cross = [&](int dx, int dy, int colour) {
    for (int i = 0; i < size; ++i) {
      Fill(dc, Rect(x + i + dx, y + i + dy, x + i + dx + (i + 1 < size ? 2 : 1), y + i + dy + 1), colour);
      Fill(dc, Rect(x + size - 1 - i + dx - (i + 1 < size ? 1 : 0), y + i + dy, x + size - i + dx, y + i + dy + 1),
           colour);
    }
  };
  if (state & DFCS_INACTIVE) {
    cross(1, 1, COLOR_BTNHIGHLIGHT);
    cross(0, 0, COLOR_BTNSHADOW);
  } else {
    cross(0, 0, COLOR_BTNTEXT);
  }
  if (state & DFCS_ADJUSTRECT) r = face;
  return true;
}

}  // namespace

bool DrawEdge(HDC dc, TRect* rect, UINT edge, UINT flags) {
  if (!dc || !rect) return false;
  TRect r = *rect;
  UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
  UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
  // Both kinds of one line at once cancel out: no line.
  if (outer == BDR_RAISEDOUTER || outer == BDR_SUNKENOUTER) {
    LineColours c = OuterColours(outer, flags);
    EdgeLine(dc, r, flags, c.tl, c.br);
  }
  if (inner == BDR_RAISEDINNER || inner == BDR_SUNKENINNER) {
    LineColours c = InnerColours(inner, flags);
    EdgeLine(dc, r, flags, c.tl, c.br);
  }
  if (flags & BF_MIDDLE) Fill(dc, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rect = r;
  return true;
}

bool DrawFrameControl(HDC dc, TRect* rect, UINT type, UINT state) {
  if (!dc || !rect) return false;
  if (type == DFC_BUTTON) {
    if (state & DFCS_BUTTONPUSH) return PushButton(dc, *rect, state);
    if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) return RadioButton(dc, *rect, state);
    if ((state & 0xFF & ~DFCS_BUTTON3STATE) == DFCS_BUTTONCHECK) return CheckBox(dc, *rect, state);
    return false;
  }
  if (type == DFC_SCROLL) return ScrollPart(dc, *rect, state);
  if (type == DFC_MENU) return MenuMark(dc, *rect, state);
  if (type == DFC_CAPTION) return CaptionClose(dc, *rect, state);
  return false;
}

bool DrawCaption(HWND hwnd, HDC dc, const TRect* rect, UINT flags) {
  if (!dc || !rect || IsRectEmpty(*rect)) return false;
  const TRect r = *rect;
  const bool active = flags & DC_ACTIVE;
  const COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  if (flags & DC_GRADIENT) {
    const COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    const int n = r.Width();
    for (int i = 0; i < n; ++i) {
      auto ch = [&](int shift) {
        const int a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        return n > 1 ? a + (b - a) * i / (n - 1) : a;
      };
      HBRUSH br = CreateSolidBrush(RGB(ch(0), ch(8), ch(16)));
      const TRect col = Rect(r.Left + i, r.Top, r.Left + i + 1, r.Bottom);
      FillRect(dc, &col, br);
      DeleteObject(br);
    }
  } else {
    HBRUSH br = CreateSolidBrush(c1);
    FillRect(dc, &r, br);
    DeleteObject(br);
  }
  if ((flags & DC_TEXT) && hwnd) {
    const AnsiString text = GetWindowText(hwnd);
    const NONCLIENTMETRICS ncm = DesktopNonClientMetrics();
    HFONT font = CreateFontIndirect((flags & DC_SMALLCAP) ? &ncm.lfSmCaptionFont : &ncm.lfCaptionFont);
    HFONT old = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour =
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    TRect t = r;
    t.Left += 2;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  return true;
}
