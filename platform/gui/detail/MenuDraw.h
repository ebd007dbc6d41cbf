#pragma once
// Private to platform/gui: the classic look of one menu item, shared by the
// window system's menus and the class library's own item drawing, and the
// loop's hooks for the queue and the non-client area.

#include "platform/gui/WinMenus.h"

namespace layer {

// Whether a caption's access letter (the character after a single "&";
// "&&" is a literal "&") is this character, in the 1251 case.
bool MenuLetterMatches(const AnsiString& text, char ch);
// The font of menus (the desktop's menu font).
HFONT MenuFontHandle();
// The classic size of a string item (text with an optional tab and
// shortcut text) in a drop-down, or of an item of the bar.
TSize MenuItemClassicSize(const AnsiString& text, UINT mfFlags, bool bar);
// Draws one item in the classic look: a separator, or the text (its access
// letter underlined unless noAccel, the shortcut right-aligned), the check
// or radio mark and the submenu arrow. textLeft > 0 places the text (a
// column for images); 0 takes the classic check column.
void DrawMenuItemClassic(HDC dc, const TRect& r, const AnsiString& text, UINT mfFlags, UINT odState,
                         bool bar, bool noAccel, int textLeft = 0);

// The submenu arrow at the right of a drop-down item, in a colour.
void DrawMenuArrow(HDC dc, const TRect& r, COLORREF color);

// The window of the menu the loop shows (0 without one): keys go there
// while the loop runs.
HWND MenuLoopWindow();
// The bar of a top-level window: its height for a window width, painting
// into the window image, hit testing and entering the loop.
int MenuBarHeight(HWND hwnd, int width);
void PaintMenuBar(HWND hwnd);
bool MenuBarHit(HWND hwnd, TPoint screenPt);
void MenuBarMouse(HWND hwnd, UINT msg, TPoint screenPt);
void MenuBarKey(HWND hwnd, WPARAM ch);

}  // namespace layer
