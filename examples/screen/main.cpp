// Top-level windows of the GUI layer on a real desktop, for looking at them
// with and without a window manager and a compositing manager:
//   - a main window (white) holding the activation;
//   - a yellow tool window it owns, which answers clicks with MA_NOACTIVATE:
//     a click turns it cyan and the main window stays active;
//   - a green window shaped as a diamond (SetWindowRgn);
//   - a blue layered window at alpha 128 over the main window's corner;
//   - pressing the left button in the main window starts an outline drag:
//     a 160 x 100 outline drawn with XOR on the desktop follows the pointer,
//     over every window, and is erased when the button is let go.
// Each event is written to standard output as one line.

#include <cstdio>

#include "platform/gui/Gdi.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/Windows.h"

namespace {

HWND g_main = nullptr;
HWND g_tool = nullptr;
bool g_toolClicked = false;

// The drag: the outline's top-left corner while one is drawn.
bool g_dragging = false;
TPoint g_at;
HDC g_desktop = nullptr;
HBRUSH g_halftone = nullptr;

constexpr int kOutlineW = 160, kOutlineH = 100, kThick = 4;

void Say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

const char* Name(HWND h) {
  if (!h) return "none";
  if (h == g_main) return "main";
  if (h == g_tool) return "tool";
  return "other";
}

void Outline(TPoint p) {
  PatBlt(g_desktop, p.X, p.Y, kOutlineW, kThick, PATINVERT);
  PatBlt(g_desktop, p.X, p.Y + kOutlineH - kThick, kOutlineW, kThick, PATINVERT);
  PatBlt(g_desktop, p.X, p.Y + kThick, kThick, kOutlineH - 2 * kThick, PATINVERT);
  PatBlt(g_desktop, p.X + kOutlineW - kThick, p.Y + kThick, kThick, kOutlineH - 2 * kThick, PATINVERT);
}

TPoint OutlineAt(HWND h, LPARAM l) {
  TPoint p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  ClientToScreen(h, &p);
  return {p.X - kOutlineW / 2, p.Y - kOutlineH / 2};
}

void Fill(HWND h, COLORREF colour, const char* text) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  TRect c;
  GetClientRect(h, &c);
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &c, b);
  DeleteObject(b);
  if (text) {
    SetBkMode(dc, TRANSPARENT);
    TRect r = c;
    InflateRect(r, -8, -8);
    DrawText(dc, text, -1, &r, DT_WORDBREAK);
  }
  EndPaint(h, &ps);
}

LRESULT MainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT:
      Fill(h, RGB(255, 255, 255), "Main window. Press and drag here: an outline follows the pointer over every window.");
      return 0;
    case WM_ACTIVATE: {
      char line[80];
      std::snprintf(line, sizeof line, "main %s", LOWORD(w) == WA_INACTIVE ? "deactivated" : "activated");
      Say(line);
      break;
    }
    case WM_LBUTTONDOWN:
      SetCapture(h);
      LockWindowUpdate(GetDesktopWindow());
      g_desktop = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
      SelectObject(g_desktop, g_halftone);
      g_at = OutlineAt(h, l);
      Outline(g_at);
      g_dragging = true;
      Say("drag started");
      return 0;
    case WM_MOUSEMOVE:
      if (g_dragging) {
        Outline(g_at);  // erased at the old place
        g_at = OutlineAt(h, l);
        Outline(g_at);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (g_dragging) {
        Outline(g_at);
        g_dragging = false;
        ReleaseDC(GetDesktopWindow(), g_desktop);
        g_desktop = nullptr;
        LockWindowUpdate(nullptr);
        ReleaseCapture();
        char line[80];
        std::snprintf(line, sizeof line, "drag ended at %d,%d", g_at.X, g_at.Y);
        Say(line);
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(h, m, w, l);
}

LRESULT ToolProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT:
      Fill(h, g_toolClicked ? RGB(0, 255, 255) : RGB(255, 255, 0), "Tool window: clicks never activate it.");
      return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN: {
      g_toolClicked = !g_toolClicked;
      InvalidateRect(h, nullptr, false);
      char line[80];
      std::snprintf(line, sizeof line, "tool clicked; active window: %s", Name(GetActiveWindow()));
      Say(line);
      return 0;
    }
  }
  return DefWindowProc(h, m, w, l);
}

LRESULT ColourProc(COLORREF colour, HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    Fill(h, colour, nullptr);
    return 0;
  }
  if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProc(h, m, w, l);
}

}  // namespace

int main() {
  InitWindowSystem();
  WNDCLASS wc;
  wc.lpszClassName = "ScreenExample";
  RegisterClass(wc);
  // The halftone brush of outline drags: every other pixel.
  HBITMAP pattern = CreateBitmap(8, 8);
  {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(mem, pattern);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  g_halftone = CreatePatternBrush(pattern);

  g_main = CreateWindowWithProc(0, "ScreenExample", "Screen example", WS_OVERLAPPEDWINDOW, 40, 40, 420, 300,
                                nullptr, nullptr, nullptr, MainProc);
  g_tool = CreateWindowWithProc(WS_EX_TOOLWINDOW, "ScreenExample", "", WS_POPUP, 500, 40, 180, 90, g_main,
                                nullptr, nullptr, ToolProc);
  HWND shaped = CreateWindowWithProc(0, "ScreenExample", "", WS_POPUP, 500, 170, 160, 160, g_main, nullptr,
                                     nullptr, [](HWND h, UINT m, WPARAM w, LPARAM l) {
                                       return ColourProc(RGB(0, 160, 0), h, m, w, l);
                                     });
  const TPoint diamond[] = {{80, 0}, {160, 80}, {80, 160}, {0, 80}};
  SetWindowRgn(shaped, CreatePolygonRgn(diamond, 4), true);
  HWND layered = CreateWindowWithProc(WS_EX_LAYERED, "ScreenExample", "", WS_POPUP, 300, 240, 220, 140, g_main,
                                      nullptr, nullptr, [](HWND h, UINT m, WPARAM w, LPARAM l) {
                                        return ColourProc(RGB(0, 0, 255), h, m, w, l);
                                      });
  SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA);
  {
    char line[120];
    std::snprintf(line, sizeof line, "layered windows %s",
                  IsFunctionPresent("SetLayeredWindowAttributes") ? "present (a compositing manager runs)"
                                                                  : "absent (no compositing manager)");
    Say(line);
  }

  ShowWindow(g_main, SW_SHOW);
  SetActiveWindow(g_main);
  ShowWindow(g_tool, SW_SHOWNOACTIVATE);
  ShowWindow(shaped, SW_SHOWNOACTIVATE);
  ShowWindow(layered, SW_SHOWNOACTIVATE);
  Say("ready");

  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  DeleteObject(g_halftone);
  DeleteObject(pattern);
  return 0;
}
