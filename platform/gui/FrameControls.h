#pragma once
// Standard control parts in the classic look and the full set of 3-D edge
// styles, drawn with the GDI calls of the layer in system colours.

#include "platform/gui/Gdi.h"

constexpr UINT BF_MIDDLE = 0x800;
constexpr UINT BF_SOFT = 0x1000;

// The classic 3-D edges: an outer and an inner line per side, top and left
// first, so the bottom and right lines own the two far corners. BF_SOFT
// swaps the light colours of the two lines, BF_FLAT draws the outer line in
// the shadow colour and the inner one in the face colour, BF_MONO in the
// frame and window colours; BF_MIDDLE fills the inside, BF_ADJUST answers
// the inside in rect.
bool DrawEdgeStyled(HDC dc, TRect* rect, UINT edge, UINT flags);

enum : UINT { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : UINT {
  DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIOIMAGE = 0x0001, DFCS_BUTTONRADIOMASK = 0x0002,
  DFCS_BUTTONRADIO = 0x0004, DFCS_BUTTON3STATE = 0x0008, DFCS_BUTTONPUSH = 0x0010,
  DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001, DFCS_SCROLLLEFT = 0x0002,
  DFCS_SCROLLRIGHT = 0x0003, DFCS_SCROLLCOMBOBOX = 0x0005,
  DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400, DFCS_TRANSPARENT = 0x0800,
  DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000,
};
// Draws a push, check or radio button (DFC_BUTTON) or a scroll arrow or the
// combo-box button (DFC_SCROLL) into rect; false for a kind it does not
// know. Check and radio boxes are 13 and 12 pixels square, centred in rect;
// DFCS_ADJUSTRECT answers the inside of a push button or arrow in rect.
bool DrawFrameControl(HDC dc, TRect* rect, UINT type, UINT state);
