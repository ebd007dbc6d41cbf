// The system settings table: colours, metrics and parameters, Windows'
// classic values corrected by what the desktop says (palette, style hints,
// screens).

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>

#include <cstring>

#include "platform/gui/Monitors.h"
#include "platform/gui/detail/Layer.h"

using namespace layer;

namespace {

// Answers the program's questions about system colours, sizes and settings. InitSystemTables fills
// the colours from a classic table overlaid with the desktop's palette and takes the timing, wheel
// and drag values from its style hints into the variables here. GetSystemMetrics and
// SystemParametersInfo then answer from these variables, from fixed numbers or from the current
// screen. The wheel and menu settings can also be changed through SystemParametersInfo, for this
// process only. DesktopNonClientMetrics builds its sizes on GetSystemMetrics, so the two agree.
UINT g_doubleClickTime = 500;
UINT g_wheelLines = 3;
// Menu animation and fading, on by default; the program may
// turn them off for itself.
bool g_menuAnimation = true;
bool g_menuFade = true;
// The starting values of these variables stand unless the desktop gives a positive one.
int g_dragDistance = 4;

// A COLORREF has red in its low byte, the reverse of Qt's own packing, so the parts are passed one
// by one: red 10, green 36, blue 106 gives 0x6A240A. Alpha is dropped.
COLORREF FromQ(const QColor& c) { return static_cast<COLORREF>(RGB(c.red(), c.green(), c.blue())); }

}  // namespace

namespace layer {

void InitSystemTables() {
  // Windows' classic values, then what the desktop says.
  const COLORREF classic[31] = {
      RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106),  RGB(128, 128, 128),
      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
      RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216)};
  // A working copy local to this function despite its prefix; the colours leave it through
  // SetSysColor below. Entries that no palette role replaces, such as the title bar colours, keep
  // their classic value.
  COLORREF g_sysColors[31];
  for (int i = 0; i < 31; ++i) g_sysColors[i] = classic[i];
  QPalette p = QGuiApplication::palette();
  g_sysColors[COLOR_WINDOW] = FromQ(p.color(QPalette::Active, QPalette::Base));
  g_sysColors[COLOR_WINDOWTEXT] = FromQ(p.color(QPalette::Active, QPalette::Text));
  g_sysColors[COLOR_HIGHLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Highlight));
  g_sysColors[COLOR_HIGHLIGHTTEXT] = FromQ(p.color(QPalette::Active, QPalette::HighlightedText));
  g_sysColors[COLOR_BTNFACE] = FromQ(p.color(QPalette::Active, QPalette::Button));
  g_sysColors[COLOR_BTNTEXT] = FromQ(p.color(QPalette::Active, QPalette::ButtonText));
  g_sysColors[COLOR_BTNSHADOW] = FromQ(p.color(QPalette::Active, QPalette::Dark));
  g_sysColors[COLOR_BTNHIGHLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Light));
  g_sysColors[COLOR_3DDKSHADOW] = FromQ(p.color(QPalette::Active, QPalette::Shadow));
  g_sysColors[COLOR_3DLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Midlight));
  // The only colour taken from the palette's disabled group, as it is the text colour of disabled
  // controls.
  g_sysColors[COLOR_GRAYTEXT] = FromQ(p.color(QPalette::Disabled, QPalette::Text));
  g_sysColors[COLOR_INFOBK] = FromQ(p.color(QPalette::Active, QPalette::ToolTipBase));
  g_sysColors[COLOR_INFOTEXT] = FromQ(p.color(QPalette::Active, QPalette::ToolTipText));
  g_sysColors[COLOR_MENU] = FromQ(p.color(QPalette::Active, QPalette::Window));
  g_sysColors[COLOR_MENUTEXT] = FromQ(p.color(QPalette::Active, QPalette::WindowText));
  // Copied from the entry set just above, so this line must stay after COLOR_MENU;
  // COLOR_MENUHILIGHT depends on COLOR_HIGHLIGHT in the same way.
  g_sysColors[COLOR_MENUBAR] = g_sysColors[COLOR_MENU];
  g_sysColors[COLOR_APPWORKSPACE] = FromQ(p.color(QPalette::Active, QPalette::Mid));
  g_sysColors[COLOR_HOTLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Link));
  g_sysColors[COLOR_MENUHILIGHT] = g_sysColors[COLOR_HIGHLIGHT];
  // Index 25 is left out, so its place in the classic table only keeps the later entries at their
  // right index.
  for (int i = 0; i < 31; ++i)
    if (i != 25) SetSysColor(i, static_cast<TColor>(g_sysColors[i]));
  QStyleHints* hints = QGuiApplication::styleHints();
  // A hint of 0 or less is passed over, here and in the lines below, so the starting value stays
  // in force.
  if (hints->mouseDoubleClickInterval() > 0) g_doubleClickTime = hints->mouseDoubleClickInterval();
  if (hints->wheelScrollLines() > 0) g_wheelLines = hints->wheelScrollLines();
  if (hints->startDragDistance() > 0) g_dragDistance = hints->startDragDistance();
  // Qt's flash time covers a whole cycle, shown and hidden, while the caret's blink time is one
  // half of it: 1000 ms becomes 500.
  if (hints->cursorFlashTime() > 0) DesktopCaretBlinkTime(static_cast<UINT>(hints->cursorFlashTime() / 2));
}

}  // namespace layer

int GetSystemMetrics(int index) {
  EnsureQt();
  // Only the sizes of the screen are asked of it: asking costs more than
  // all the fixed sizes together, and windows being laid out ask for
  // those hundreds of times.
  auto screen = [](bool virtualDesktop) {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen the answers are those of a 1024 by 768 one, the same size that
    // SPI_GETWORKAREA falls back on.
    if (!s) return QRect(0, 0, 1024, 768);
    return virtualDesktop ? s->virtualGeometry() : s->geometry();
  };
  switch (index) {
    case SM_CXSCREEN: return screen(false).width();
    case SM_CYSCREEN: return screen(false).height();
    case SM_CXVIRTUALSCREEN: return screen(true).width();
    case SM_CYVIRTUALSCREEN: return screen(true).height();
    case SM_CXFULLSCREEN: return screen(false).width();
    // The screen less one caption of 19 pixels: 768 gives 749. The number must stay in step with
    // SM_CYCAPTION below.
    case SM_CYFULLSCREEN: return screen(false).height() - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 16;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return g_dragDistance;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CMONITORS: return MonitorCount();
    case SM_MENUDROPALIGNMENT: return 0;  // menus drop left-aligned to their item
  }
  // An index not listed gives 0, as Windows does; a caller cannot tell it from a metric that is
  // really 0.
  return 0;
}

UINT GetDoubleClickTime() {
  EnsureQt();
  return g_doubleClickTime;
}

// Returns false for an action not listed. For most questions a null pv is accepted and simply gets
// no value. The type written depends on the action (UINT, BOOL, TRect or NONCLIENTMETRICS), so pv
// must point to room for that type. The last parameter, which in Windows asks for the change to be
// saved and announced, is ignored.
bool SystemParametersInfo(UINT action, UINT param, void* pv, UINT) {
  EnsureQt();
  switch (action) {
    // The rest area and time of a hover: the desktop sets none, so the
    // usual 2 by 2 pixels and 400 ms.
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      if (pv) *static_cast<UINT*>(pv) = 2;
      return true;
    case SPI_GETMOUSEHOVERTIME:
      if (pv) *static_cast<UINT*>(pv) = 400;
      return true;
    case SPI_GETWHEELSCROLLLINES:
      if (pv) *static_cast<UINT*>(pv) = g_wheelLines;
      return true;
    case SPI_SETWHEELSCROLLLINES:
      // The new value comes in param here, whereas the menu settings below bring theirs in pv.
      g_wheelLines = param;
      return true;
    case SPI_GETWORKAREA: {
      QScreen* s = QGuiApplication::primaryScreen();
      QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
      // Bounds takes a position and a size, so the right and bottom edges come out exclusive: a
      // width of 1024 from 0 ends at 1024, where QRect's own right() would say 1023.
      if (pv) *static_cast<TRect*>(pv) = Bounds(r.x(), r.y(), r.width(), r.height());
      return true;
    }
    case SPI_GETDRAGFULLWINDOWS:
      if (pv) *static_cast<BOOL*>(pv) = 1;
      return true;
    case SPI_GETKEYBOARDDELAY:
      if (pv) *static_cast<UINT*>(pv) = 1;
      return true;
    case SPI_GETKEYBOARDSPEED:
      if (pv) *static_cast<UINT*>(pv) = 31;
      return true;
    case SPI_GETMENUSHOWDELAY:
      if (pv) *static_cast<UINT*>(pv) = 400;
      return true;
    // Flat menus, menu animation with fading, gradient captions; keyboard
    // cues (underlined accelerators, focus rectangles) only after a key.
    case SPI_GETMENUANIMATION:
      if (pv) *static_cast<BOOL*>(pv) = g_menuAnimation ? 1 : 0;
      return true;
    case SPI_GETMENUFADE:
      if (pv) *static_cast<BOOL*>(pv) = g_menuFade ? 1 : 0;
      return true;
    case SPI_SETMENUANIMATION:
      // The pointer is itself the value and is not read through: null switches the animation off,
      // anything else on. Passing the address of a false BOOL would therefore switch it on.
      g_menuAnimation = pv != nullptr;
      return true;
    case SPI_SETMENUFADE:
      g_menuFade = pv != nullptr;
      return true;
    case SPI_GETFLATMENU:
    case SPI_GETGRADIENTCAPTIONS:
      if (pv) *static_cast<BOOL*>(pv) = 1;
      return true;
    case SPI_GETKEYBOARDCUES:
      if (pv) *static_cast<BOOL*>(pv) = 0;
      return true;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICS*>(pv);
      // The caller must fill in cbSize first. A different size means a structure of another
      // layout, which the assignment below would overrun or leave partly unset.
      if (!m || m->cbSize != sizeof(NONCLIENTMETRICS)) return false;
      *m = DesktopNonClientMetrics();
      return true;
    }
  }
  return false;
}

NONCLIENTMETRICS DesktopNonClientMetrics() {
  NONCLIENTMETRICS m;
  auto font = [](LONG weight) {
    LOGFONT lf;
    // Negative, so it measures the characters without the line's extra leading: 8 * 96 / 72 is
    // 10.67, rounded to 11.
    lf.lfHeight = -11;  // 8 points at 96 pixels per inch
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "Tahoma", LF_FACESIZE - 1);
    return lf;
  };
  m.iBorderWidth = 1;
  m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  m.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  // The metric counts one pixel more than the bar itself, so 19 becomes 18 here; the small caption
  // goes from 16 to 15 and the menu from 19 to 18 in the same way.
  m.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m.lfCaptionFont = font(FW_BOLD);
  m.iSmCaptionWidth = 12;
  m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
  m.lfSmCaptionFont = font(FW_BOLD);
  m.iMenuWidth = GetSystemMetrics(SM_CYMENU) - 1;
  m.iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
  m.lfMenuFont = font(FW_NORMAL);
  m.lfStatusFont = font(FW_NORMAL);
  m.lfMessageFont = font(FW_NORMAL);
  return m;
}
