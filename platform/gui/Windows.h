#pragma once
// The window system of the platform layer: window records and handles,
// window procedures, the message queue and loop, input, focus, capture,
// timers, the caret, scroll bars, invalidation and the system settings
// table. Names, numbers and rules are those of the Windows interface that
// the components above this layer are written against. No Qt here.

#include <cstdint>
#include <functional>

#include "platform/core/Graphics.h"
#include "platform/core/Message.h"
#include "platform/core/Types.h"

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using UINT_PTR = std::uintptr_t;

struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HDC__;
using HDC = HDC__*;

// A window procedure. It may carry state (a control's own procedure).
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = std::function<void(HWND, UINT, UINT_PTR, DWORD)>;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  TPoint pt;
  std::uint64_t lPrivate = 0;  // the layer's own bookkeeping (text of a key)
};

struct TSize {
  int cx = 0;
  int cy = 0;
  constexpr bool operator==(const TSize&) const = default;
};
using SIZE = TSize;

inline constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<std::int16_t>((w >> 16) & 0xFFFF); }
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
inline constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}

// ---------------------------------------------------------------------------
// Messages
enum : UINT {
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
  WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
  WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
  WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORSTATIC = 0x0138,
  WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020,
  WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024, WM_WINDOWPOSCHANGING = 0x0046,
  WM_WINDOWPOSCHANGED = 0x0047, WM_CONTEXTMENU = 0x007B, WM_NCCREATE = 0x0081,
  WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
  WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087,
  WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
  WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5,
  WM_NCRBUTTONDBLCLK = 0x00A6, WM_NCMBUTTONDOWN = 0x00A7, WM_NCMBUTTONUP = 0x00A8,
  WM_NCMBUTTONDBLCLK = 0x00A9, WM_SETTINGCHANGE = 0x001A, WM_DISPLAYCHANGE = 0x007E,
  WM_CHANGEUISTATE = 0x0127, WM_UPDATEUISTATE = 0x0128, WM_QUERYUISTATE = 0x0129,
  WM_NCMOUSELEAVE = 0x02A2, WM_THEMECHANGED = 0x031A,
  WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
  WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
  WM_UNICHAR = 0x0109, WM_KEYLAST = 0x0109,
  WM_IME_STARTCOMPOSITION = 0x010D, WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F,
  WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_ENTERIDLE = 0x0121,
  WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_MOUSEHWHEEL = 0x020E,
  WM_MOUSELAST = 0x020E,
  WM_CAPTURECHANGED = 0x0215, WM_DROPFILES = 0x0233, WM_IME_NOTIFY = 0x0282, WM_IME_CHAR = 0x0286,
  WM_MOUSELEAVE = 0x02A3,
  WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
  WM_USER = 0x0400, WM_APP = 0x8000,
};

// Key data and states
enum : WPARAM {
  MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010,
};
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
// WM_SYSCOMMAND commands
enum : WPARAM { SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120 };
// SC_SIZE's low four bits: the edge or corner that follows the mouse.
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
enum : UINT { WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232 };
// WM_QUERYUISTATE answers: what a window does not show.
enum : LRESULT { UISF_HIDEFOCUS = 0x1, UISF_HIDEACCEL = 0x2 };
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : LRESULT { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4 };
enum : LRESULT { DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                 DLGC_WANTCHARS = 0x0080 };
// WM_IME_COMPOSITION flags
enum : LPARAM { GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800 };

// Hit-test codes
enum : LRESULT {
  HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
  HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9,
  HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
  HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20,
};

// Virtual keys
enum : Word {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
  VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6,
  VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2, VK_F3, VK_F4,
  VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12, VK_F24 = 0x87,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
  VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2,
};

// ---------------------------------------------------------------------------
// Window classes, styles and creation
enum : UINT {
  CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
  CS_SAVEBITS = 0x0800, CS_DROPSHADOW = 0x00020000,
};
enum : DWORD {
  WS_OVERLAPPED = 0x00000000, WS_TABSTOP = 0x00010000, WS_MAXIMIZEBOX = 0x00010000,
  WS_GROUP = 0x00020000, WS_MINIMIZEBOX = 0x00020000, WS_THICKFRAME = 0x00040000,
  WS_SYSMENU = 0x00080000, WS_HSCROLL = 0x00100000, WS_VSCROLL = 0x00200000,
  WS_DLGFRAME = 0x00400000, WS_BORDER = 0x00800000, WS_CAPTION = 0x00C00000,
  WS_MAXIMIZE = 0x01000000, WS_CLIPCHILDREN = 0x02000000, WS_CLIPSIBLINGS = 0x04000000,
  WS_DISABLED = 0x08000000, WS_VISIBLE = 0x10000000, WS_MINIMIZE = 0x20000000,
  WS_CHILD = 0x40000000, WS_POPUP = 0x80000000,
  WS_OVERLAPPEDWINDOW = 0x00CF0000,
};
enum : DWORD {
  WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004, WS_EX_TOPMOST = 0x00000008,
  WS_EX_ACCEPTFILES = 0x00000010, WS_EX_TRANSPARENT = 0x00000020, WS_EX_TOOLWINDOW = 0x00000080,
  WS_EX_WINDOWEDGE = 0x00000100, WS_EX_CLIENTEDGE = 0x00000200, WS_EX_RIGHT = 0x00001000,
  WS_EX_RTLREADING = 0x00002000, WS_EX_LEFTSCROLLBAR = 0x00004000, WS_EX_CONTROLPARENT = 0x00010000,
  WS_EX_STATICEDGE = 0x00020000, WS_EX_APPWINDOW = 0x00040000, WS_EX_LAYERED = 0x00080000,
  WS_EX_NOACTIVATE = 0x08000000,
};
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct WNDCLASS {
  UINT style = 0;
  WindowProc lpfnWndProc;  // empty: the default procedure
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;  // null: nothing erased
  AnsiString lpszClassName;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  AnsiString lpszName;
  AnsiString lpszClass;
  DWORD dwExStyle = 0;
};

// Starts the window system (Qt); every call of this interface does so too.
void InitWindowSystem();

// Registers a class; false when the name is taken by a different class.
bool RegisterClass(const WNDCLASS& wc);
bool UnregisterClass(const AnsiString& className);
bool GetClassInfo(const AnsiString& className, WNDCLASS& out);

// Creates a window of a registered class. x, y are relative to the parent's
// client area for child windows, else screen coordinates. Sends
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, then WM_SHOWWINDOW, WM_SIZE and
// WM_MOVE. A window whose parent is HWND_MESSAGE is a message-only window.
HWND CreateWindowEx(DWORD exStyle, const AnsiString& className, const AnsiString& windowName,
                    DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                    void* param);
// The same with the window's own procedure in place of the class's, so that
// the creation messages already reach it.
HWND CreateWindowWithProc(DWORD exStyle, const AnsiString& className,
                          const AnsiString& windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, void* param, WindowProc proc);
// Sends WM_DESTROY and WM_NCDESTROY (children first for WM_NCDESTROY, as
// Windows does), releases capture, focus, timers and the caret of the window.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
extern HWND const HWND_MESSAGE;

// The window's procedure; SetWindowProc answers the previous one.
WindowProc SetWindowProc(HWND hwnd, WindowProc proc);
const WindowProc& GetWindowProc(HWND hwnd);
LRESULT CallWindowProc(const WindowProc& proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// The layer's default handling of a message.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// GWL_HWNDPARENT: the owner of a top-level window; setting it changes the
// owner without making the window again.
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20, GWLP_USERDATA = -21, GWLP_ID = -12, GWL_HWNDPARENT = -8 };
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
std::intptr_t GetWindowLongPtr(HWND hwnd, int index);
std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value);
AnsiString GetClassName(HWND hwnd);
// Whether the window's character messages (EM_SETPASSWORDCHAR) carry UTF-16
// units: the layer's edit windows.
bool IsWindowUnicode(HWND hwnd);
// Window text (1251)
AnsiString GetWindowText(HWND hwnd);
bool SetWindowText(HWND hwnd, const AnsiString& text);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };
HWND GetWindow(HWND hwnd, UINT cmd);
enum : UINT { GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3 };
HWND GetAncestor(HWND hwnd, UINT flags);
bool IsChild(HWND parent, HWND hwnd);
// Deepest visible, enabled window of ours under a screen point.
HWND WindowFromPoint(TPoint screenPt);
HWND ChildWindowFromPoint(HWND parent, TPoint clientPt);
// The desktop: the parent of the top-level windows. Its window context
// (GetDC, GetWindowDC, GetDCEx) draws over the whole screen.
HWND GetDesktopWindow();
// The top-level windows front to back (those of one thread); false when
// the procedure stopped the walk.
using WNDENUMPROC = std::function<bool(HWND hwnd, LPARAM l)>;
bool EnumWindows(const WNDENUMPROC& proc, LPARAM l);
bool EnumThreadWindows(DWORD threadId, const WNDENUMPROC& proc, LPARAM l);
// The first top-level window (FindWindow) or child of a parent after
// childAfter (FindWindowEx; a null parent: the top-level windows) with the
// class name and title; a null name matches any, names compare without
// regard to case. Message-only windows are not searched.
HWND FindWindow(const char* className, const char* windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName);

// ---------------------------------------------------------------------------
// Geometry, visibility, state
bool GetWindowRect(HWND hwnd, TRect* rect);  // screen coordinates
bool GetClientRect(HWND hwnd, TRect* rect);  // (0, 0, width, height)
bool ClientToScreen(HWND hwnd, TPoint* pt);
bool ScreenToClient(HWND hwnd, TPoint* pt);
int MapWindowPoints(HWND from, HWND to, TPoint* pts, int count);

enum : UINT {
  SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080, SWP_NOOWNERZORDER = 0x0200,
};
extern HWND const HWND_TOP;
extern HWND const HWND_BOTTOM;
extern HWND const HWND_TOPMOST;
extern HWND const HWND_NOTOPMOST;
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};
// WM_GETMINMAXINFO: the sizes a top-level window may be given by the user
// and the desktop (the tracking sizes), the window's answer filled in over
// the defaults.
struct MINMAXINFO {
  TPoint ptReserved;
  TPoint ptMaxSize;
  TPoint ptMaxPosition;
  TPoint ptMinTrackSize;
  TPoint ptMaxTrackSize;
};
struct NCCALCSIZE_PARAMS {
  TRect rgrc[3];  // in: the new window rectangle (parent client coordinates); out: the client
  WINDOWPOS* lppos = nullptr;
};
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
             SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9 };
bool ShowWindow(HWND hwnd, int cmd);
bool IsWindowVisible(HWND hwnd);  // the window and all its parents are visible
bool IsWindowEnabled(HWND hwnd);
bool EnableWindow(HWND hwnd, bool enable);  // answers whether it was disabled
bool BringWindowToTop(HWND hwnd);
// Minimised (ShowWindow SW_MINIMIZE / SW_SHOWMINIMIZED until SW_RESTORE).
bool IsIconic(HWND hwnd);
// A top-level window maximised (by ShowWindow or by the desktop).
bool IsZoomed(HWND hwnd);
// Where a top-level window stands: its show state (SW_SHOWMINIMIZED,
// SW_SHOWMAXIMIZED or SW_SHOWNORMAL; SW_HIDE while hidden) and the
// rectangle it has when neither minimised nor maximised (screen
// coordinates), which stays while it is maximised, minimised or hidden.
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  TPoint ptMinPosition{-1, -1};
  TPoint ptMaxPosition{-1, -1};
  TRect rcNormalPosition;
};
bool GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);

// ---------------------------------------------------------------------------
// Shapes and transparency of top-level windows
// The window's shown and clicked area (window coordinates); the window owns
// the region from then on. Null gives the whole window back. 0 on failure.
int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw);
// Copies the window's region; ERROR_REGION (0) when it has none.
int GetWindowRgn(HWND hwnd, HRGN rgn);
enum : DWORD { LWA_COLORKEY = 0x1, LWA_ALPHA = 0x2 };
enum : DWORD { ULW_COLORKEY = 0x1, ULW_ALPHA = 0x2, ULW_OPAQUE = 0x4 };
enum : Byte { AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01 };
struct BLENDFUNCTION {
  Byte BlendOp = AC_SRC_OVER;
  Byte BlendFlags = 0;
  Byte SourceConstantAlpha = 255;
  Byte AlphaFormat = 0;
};
// A window with WS_EX_LAYERED: shown with a constant opacity (LWA_ALPHA)
// or without the pixels of one colour (LWA_COLORKEY).
bool SetLayeredWindowAttributes(HWND hwnd, COLORREF key, Byte alpha, DWORD flags);
bool GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, Byte* alpha, DWORD* flags);
// A window with WS_EX_LAYERED shows a picture of its own: `size` pixels
// from `src` at `srcPos` (premultiplied alpha with ULW_ALPHA and
// AC_SRC_ALPHA, times the constant alpha), moved to `pos` when given.
bool UpdateLayeredWindow(HWND hwnd, HDC dst, const TPoint* pos, const TSize* size, HDC src,
                         const TPoint* srcPos, COLORREF key, const BLENDFUNCTION* blend, DWORD flags);

// ---------------------------------------------------------------------------
// Messages and the loop
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
// On the window's thread as SendMessage; from another thread the message is
// queued for the window's procedure and the call returns at once.
bool SendNotifyMessage(HWND hwnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
// Safe from any thread: wakes the loop.
bool PostMessage(HWND hwnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
bool PostThreadMessage(UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int exitCode);

enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002 };
// hwnd null: every window and the thread's own messages; (HWND)-1: only
// messages posted without a window. A window filter includes its children.
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Answers 0 for WM_QUIT, else nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Posts WM_CHAR / WM_SYSCHAR for a key-down message that carries text.
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Waits until something new arrives in the queue (input, posts, a due timer,
// an invalidated window).
bool WaitMessage();
DWORD GetMessageTime();
TPoint GetMessagePos();
// True when called from inside SendMessage.
bool InSendMessage();

// ---------------------------------------------------------------------------
// Hooks: chains of procedures per thread, newest first, called at the
// layer's choke points. WH_GETMESSAGE sees every message GetMessage and
// PeekMessage return (wParam PM_REMOVE or PM_NOREMOVE, lParam the MSG*,
// which it may change); WH_CALLWNDPROC every message SendMessage delivers,
// before the window procedure (lParam a CWPSTRUCT*), not messages
// dispatched from the queue; WH_CBT HCBT_DESTROYWND (wParam the window)
// before each window is destroyed. A hook passes the call on with
// CallNextHookEx; it may unhook itself or another hook meanwhile.
struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = std::function<LRESULT(int code, WPARAM w, LPARAM l)>;
enum : int { WH_GETMESSAGE = 3, WH_CALLWNDPROC = 4, WH_CBT = 5 };
enum : int { HC_ACTION = 0, HCBT_DESTROYWND = 4 };
struct CWPSTRUCT {
  LPARAM lParam = 0;
  WPARAM wParam = 0;
  UINT message = 0;
  HWND hwnd = nullptr;
};
DWORD GetCurrentThreadId();
// threadId 0 or the calling thread's id: the calling thread's chain; null
// for another thread, an unknown kind or an empty procedure.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void* module, DWORD threadId);
// False for a hook that is not installed (unhooking twice is harmless).
bool UnhookWindowsHookEx(HHOOK hook);
// Calls the hooks after `hook` in its chain; 0 when none is left.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM w, LPARAM l);

// ---------------------------------------------------------------------------
// Keyboard, mouse, focus, capture, activation
HWND SetFocus(HWND hwnd);  // answers the previous focus window
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
// State as of the last message retrieved: bit 15 set when down, bit 0 toggled.
// The mouse position: a snapshot the user-interface thread keeps, safe to
// read from any thread.
short GetKeyState(int vk);
short GetAsyncKeyState(int vk);
bool GetCursorPos(TPoint* pt);
bool SetCursorPos(int x, int y);

// Mouse-leave tracking
// TME_NONCLIENT: WM_NCMOUSELEAVE when the pointer leaves the window or its
// non-client part, instead of WM_MOUSELEAVE for the client area.
enum : DWORD { TME_LEAVE = 0x0002, TME_NONCLIENT = 0x0010, TME_CANCEL = 0x80000000 };
struct TRACKMOUSEEVENT {
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};
bool TrackMouseEvent(TRACKMOUSEEVENT* tme);

// Cursors: the stock shapes by their Windows identifiers.
enum : int {
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651,
  // The layer's own shapes for drag and drop
  IDC_DRAG = 33001, IDC_MULTIDRAG = 33002, IDC_NODROP = 33003, IDC_HSPLIT = 33004,
  IDC_VSPLIT = 33005, IDC_SQLWAIT = 33006,
};
HCURSOR LoadCursor(int id);
// Cursor pictures the program registers under resource names, loaded by
// name from the program module (HInstance). A registered picture's pixels
// of the transparent colour show what lies under the pointer; a second
// registration of a name replaces the picture for later loads. LoadCursor
// answers null for a name nobody registered. DestroyCursor frees a loaded
// picture (stock shapes stay).
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
extern HINSTANCE HInstance;
bool RegisterCursorResource(const AnsiString& name, HBITMAP image, COLORREF transparentColor, int hotX, int hotY);
HCURSOR LoadCursor(HINSTANCE module, const char* name);
bool DestroyCursor(HCURSOR cursor);
// The cursor shown while the pointer is over our windows; answers the old one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---------------------------------------------------------------------------
// Timers. A timer posts WM_TIMER (wParam = id, lParam = the procedure's
// address or 0) when it is due and the queue is otherwise empty.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc = {});
bool KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------
// The caret, one per thread, drawn by the layer over its window.
bool CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND hwnd);
bool HideCaret(HWND hwnd);
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint* pt);
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT ms);

// ---------------------------------------------------------------------------
// Painting and invalidation
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  TRect rcPaint;
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A context over the client area (GetDC) or the whole window (GetWindowDC),
// drawing into the window's retained image. For a null window, a context of
// the screen to measure with (fonts, text); drawing on it shows nothing.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// DCX_WINDOW: the whole window, else the client area; DCX_CACHE and
// DCX_LOCKWINDOWUPDATE: drawing allowed while the window is locked (the
// desktop's context always draws).
enum : DWORD { DCX_WINDOW = 0x1, DCX_CACHE = 0x2, DCX_CLIPCHILDREN = 0x8, DCX_CLIPSIBLINGS = 0x10,
               DCX_LOCKWINDOWUPDATE = 0x400 };
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Holds back the painting of one window (the desktop: of every window)
// until it is unlocked with a null window; false while another is locked.
bool LockWindowUpdate(HWND hwnd);
bool InvalidateRect(HWND hwnd, const TRect* rect, bool erase);
bool InvalidateRgn(HWND hwnd, HRGN rgn, bool erase);
bool ValidateRect(HWND hwnd, const TRect* rect);
bool GetUpdateRect(HWND hwnd, TRect* rect, bool erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, bool erase);
bool UpdateWindow(HWND hwnd);
enum : UINT {
  RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004, RDW_VALIDATE = 0x0008,
  RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020, RDW_NOCHILDREN = 0x0040,
  RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100, RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400,
  RDW_NOFRAME = 0x0800,
};
bool RedrawWindow(HWND hwnd, const TRect* rect, HRGN rgn, UINT flags);
enum : UINT { SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004 };
// Moves the client pixels inside scroll ∩ clip by (dx, dy) and invalidates
// the uncovered part; answers the region type of the uncovered part.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip,
                   HRGN update, TRect* updateRect, UINT flags);
bool ScrollWindow(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip);

// ---------------------------------------------------------------------------
// Scroll bars of a window (WS_HSCROLL / WS_VSCROLL in the non-client area)
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : int {
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
  SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
  SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8,
};
enum : UINT {
  SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004, SIF_DISABLENOSCROLL = 0x0008,
  SIF_TRACKPOS = 0x0010, SIF_ALL = 0x0017,
};
enum : UINT { ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3 };
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw);
bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw);
int GetScrollPos(HWND hwnd, int bar);
bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
bool ShowScrollBar(HWND hwnd, int bar, bool show);
bool EnableScrollBar(HWND hwnd, int bar, UINT arrows);
// The arrows' disabled flags (ESB_*) of a bar, for tests and painting.
UINT GetScrollBarArrows(HWND hwnd, int bar);

// ---------------------------------------------------------------------------
// System settings
enum : int {
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
  SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
  SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30,
  SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
  SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51,
  SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72, SM_CXDRAG = 68, SM_CYDRAG = 69,
  SM_MENUDROPALIGNMENT = 40, SM_MOUSEWHEELPRESENT = 75, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80,
};
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();
enum : UINT {
  SPI_GETWORKAREA = 0x0030, SPI_GETWHEELSCROLLLINES = 0x0068, SPI_SETWHEELSCROLLLINES = 0x0069,
  SPI_GETDRAGFULLWINDOWS = 0x0026, SPI_GETKEYBOARDDELAY = 0x0016, SPI_GETKEYBOARDSPEED = 0x000A,
  SPI_GETMENUSHOWDELAY = 0x006A, SPI_GETKEYBOARDCUES = 0x100A, SPI_GETFLATMENU = 0x1022,
  SPI_GETNONCLIENTMETRICS = 0x0029, SPI_SETNONCLIENTMETRICS = 0x002A, SPI_GETMENUANIMATION = 0x1002,
  SPI_GETGRADIENTCAPTIONS = 0x1008, SPI_GETMENUFADE = 0x1012, SPI_GETMENUUNDERLINES = 0x100A,
  SPI_SETMENUANIMATION = 0x1003, SPI_SETMENUFADE = 0x1013,
  SPI_GETMOUSEHOVERWIDTH = 0x0062, SPI_GETMOUSEHOVERHEIGHT = 0x0064, SPI_GETMOUSEHOVERTIME = 0x0066,
};
// Answers values through pv: a UINT* for counts, a TRect* for the work area.
// SPI_SETMENUANIMATION and SPI_SETMENUFADE take the new state as pv (null:
// off), for this program only.
bool SystemParametersInfo(UINT action, UINT param, void* pv, UINT winIni);
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFF;
constexpr int WHEEL_DELTA = 120;

// System colours: GetSysColor, SetSysColor and the COLOR_* indexes of
// platform/core/Graphics.h; the layer fills that table from the desktop's
// palette when it starts.


// ---------------------------------------------------------------------------
// Message boxes: flags and answers as Windows has them.
enum : UINT {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200, MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
  MB_TOPMOST = 0x40000, MB_SETFOREGROUND = 0x10000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type);
bool MessageBeep(UINT type);

// ---------------------------------------------------------------------------
// Input method
// The result string of the last composition (1251), as the composition
// message announced it.
AnsiString ImmGetResultString(HWND hwnd);
