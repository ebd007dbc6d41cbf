// The default window procedure, the non-client area (borders and the
// integral scroll bars) and scroll-bar tracking.

#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/gui/WindowPrint.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/MenuDraw.h"

using namespace layer;

namespace {

// Length of an arrow button where the bar has room for it, and also the fixed thumb length of a
// bar that has no page size.
constexpr int kArrow = 17;

// Where the parts of one scroll bar lie. Painting, hit testing and tracking all take it from
// Geometry, so what is drawn and what answers the mouse agree.
struct BarGeom {
  bool shown = false;
  bool vertical = true;
  TRect rect;      // window coordinates
  int len = 0;     // along the bar
  int arrow = 0;   // length of each arrow button
  int thumbPos = 0;  // start of the thumb along the bar (from the bar's start)
  int thumbLen = 0;  // 0: no thumb
};

// How far the position can move above the minimum. Range 0 to 99 with page 10 gives 99 - 9 = 90,
// so the last page shows 90 to 99. A page of 0 wraps when 1 is taken off, but becomes -1 as an int
// and then counts as 0.
int PosRange(const ScrollBarState& s) { return s.max - s.min - std::max<int>(s.page - 1, 0); }

// The bar lies just outside the client rectangle, in the strip that WM_NCCALCSIZE left free, so
// the client rectangle must be up to date before this is called.
BarGeom Geometry(HWND h, int bar) {
  BarGeom g;
  g.vertical = bar == SB_VERT;
  g.shown = (h->style & (g.vertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
  if (!g.shown) return g;
  const TRect& c = h->clientRect;
  if (g.vertical) g.rect = Rect(c.Right, c.Top, c.Right + GetSystemMetrics(SM_CXVSCROLL), c.Bottom);
  else g.rect = Rect(c.Left, c.Bottom, c.Right, c.Bottom + GetSystemMetrics(SM_CYHSCROLL));
  g.len = g.vertical ? g.rect.Height() : g.rect.Width();
  // A bar too short for two full buttons is shared between them: a length of 20 gives two of 10
  // and no track.
  g.arrow = std::min(kArrow, g.len / 2);
  const ScrollBarState& s = h->sb[bar];
  int track = g.len - 2 * g.arrow;
  int range = s.max - s.min + 1;
  // No thumb when there is nothing to scroll, when the page covers the whole range, when both
  // arrows are disabled, or when the track is shorter than the smallest thumb of 8 pixels.
  if (range <= 1 || (s.page > 0 && static_cast<int>(s.page) >= range) || s.arrows == ESB_DISABLE_BOTH ||
      track < 8)
    return g;
  // The thumb takes the page's share of the track: a track of 200 with page 10 in a range of 100
  // gives 20 pixels. The product is formed in 64 bits because large ranges would overflow an int.
  int thumb = s.page > 0 ? std::max(8, static_cast<int>(static_cast<long long>(track) * s.page / range)) : kArrow;
  thumb = std::min(thumb, track);
  int pr = PosRange(s);
  // During a drag the thumb follows the tracked position, as the window may leave its real
  // position alone until the button is let go.
  int pos = s.tracking ? s.track : s.pos;
  // With track 200, thumb 20 and 90 reachable positions, position 45 lies 180 * 45 / 90 = 90
  // pixels into the track; the arrow's length is then added to get the offset from the bar's
  // start.
  int off = pr > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (pos - s.min) / pr) : 0;
  g.thumbPos = g.arrow + std::clamp(off, 0, track - thumb);
  g.thumbLen = thumb;
  return g;
}

QRect Q(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Two nested one-pixel frames. A raised edge has its light colours at the top and left, a sunken
// one its dark colours. The bottom and right lines are drawn last, so they own the corners where
// they meet the others.
void Edge3D(QPainter& p, QRect r, bool raised) {
  QColor hi = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)), sh = ToQColor(GetSysColor(COLOR_BTNSHADOW)),
         dk = ToQColor(GetSysColor(COLOR_3DDKSHADOW)), li = ToQColor(GetSysColor(COLOR_3DLIGHT));
  QColor tl1 = raised ? li : sh, br1 = raised ? dk : hi, tl2 = raised ? hi : dk, br2 = raised ? sh : li;
  auto frame = [&](QRect q, QColor tl, QColor br) {
    p.fillRect(QRect(q.left(), q.top(), q.width(), 1), tl);
    p.fillRect(QRect(q.left(), q.top(), 1, q.height()), tl);
    p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), br);
    p.fillRect(QRect(q.right(), q.top(), 1, q.height()), br);
  };
  frame(r, tl1, br1);
  frame(r.adjusted(1, 1, -1, -1), tl2, br2);
}

void Arrow(QPainter& p, QRect r, int dir, bool enabled) {
  // dir: 0 up, 1 down, 2 left, 3 right
  QPoint c = r.center();
  QPolygon tri;
  // Half the base of the triangle is a quarter of the button's shorter side: 17 pixels give 4. The
  // lower limit of 2 keeps the arrow visible on a squeezed button.
  int s = std::max(2, std::min(r.width(), r.height()) / 4);
  switch (dir) {
    case 0: tri << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2) << QPoint(c.x(), c.y() - s / 2); break;
    case 1: tri << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2) << QPoint(c.x(), c.y() + s / 2); break;
    case 2: tri << QPoint(c.x() + s / 2, c.y() - s) << QPoint(c.x() + s / 2, c.y() + s) << QPoint(c.x() - s / 2, c.y()); break;
    default: tri << QPoint(c.x() - s / 2, c.y() - s) << QPoint(c.x() - s / 2, c.y() + s) << QPoint(c.x() + s / 2, c.y()); break;
  }
  QColor col = ToQColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  p.setPen(col);
  p.setBrush(col);
  p.drawPolygon(tri);
}

void PaintBar(QPainter& p, HWND h, int bar) {
  BarGeom g = Geometry(h, bar);
  if (!g.shown) return;
  QRect r = Q(g.rect);
  QColor face = ToQColor(GetSysColor(COLOR_BTNFACE));
  QColor track = ToQColor(GetSysColor(COLOR_SCROLLBAR));
  p.fillRect(r, track);
  const ScrollBarState& s = h->sb[bar];
  QRect a1 = g.vertical ? QRect(r.left(), r.top(), r.width(), g.arrow) : QRect(r.left(), r.top(), g.arrow, r.height());
  QRect a2 = g.vertical ? QRect(r.left(), r.bottom() - g.arrow + 1, r.width(), g.arrow)
                        : QRect(r.right() - g.arrow + 1, r.top(), g.arrow, r.height());
  // An arrow is drawn grey either because its own side is disabled or because the range holds a
  // single position.
  bool canScroll = s.max > s.min;
  for (int i = 0; i < 2; ++i) {
    QRect a = i == 0 ? a1 : a2;
    p.fillRect(a, face);
    Edge3D(p, a, true);
    bool en = canScroll && !(s.arrows & (i == 0 ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN));
    // Directions 0 and 1 serve a vertical bar, 2 and 3 a horizontal one, so the first button
    // points towards the start of the range in both.
    Arrow(p, a, g.vertical ? i : 2 + i, en);
  }
  if (g.thumbLen > 0) {
    QRect t = g.vertical ? QRect(r.left(), r.top() + g.thumbPos, r.width(), g.thumbLen)
                         : QRect(r.left() + g.thumbPos, r.top(), g.thumbLen, r.height());
    p.fillRect(t, face);
    Edge3D(p, t, true);
  }
}

// Part of a bar under a point (window coordinates): 0 line up, 1 page up,
// 2 thumb, 3 page down, 4 line down; -1 outside.
int HitPart(HWND h, int bar, QPoint w) {
  BarGeom g = Geometry(h, bar);
  if (!g.shown || !Q(g.rect).contains(w)) return -1;
  int along = g.vertical ? w.y() - g.rect.Top : w.x() - g.rect.Left;
  if (along < g.arrow) return 0;
  if (along >= g.len - g.arrow) return 4;
  // Without a thumb the track does not react; only the arrow buttons are hit.
  if (g.thumbLen == 0) return -1;
  if (along < g.thumbPos) return 1;
  if (along < g.thumbPos + g.thumbLen) return 2;
  return 3;
}

}  // namespace

namespace layer {

namespace {
// A bar's state as drawn.
ScrollBarState::Look BarLook(HWND h, int bar) {
  const ScrollBarState& s = h->sb[bar];
  const bool shown = (h->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
  return {s.min, s.max, s.page, s.pos, s.track, s.arrows, s.tracking, shown};
}
}  // namespace

void PaintNonClient(HWND h) {
  if (!Valid(h) || h->messageOnly) return;
  // Records what is about to be drawn, so that SetScrollInfo can compare a bar's new state with it
  // and skip a repaint that would change nothing.
  for (int bar : {SB_HORZ, SB_VERT}) h->sb[bar].drawn = BarLook(h, bar);
  WindowImage(h);
  // Qt allows one active painter on an image at a time, so this must come before the painter below
  // is opened.
  ReleasePainters(&h->image);
  QPainter p(&h->image);
  QRect win(0, 0, h->windowRect.Width(), h->windowRect.Height());
  QRect inner = win;
  // WS_CAPTION contains the WS_BORDER bit, so the whole mask is compared; testing for any bit
  // would take a plain border for a caption.
  bool topCaption = !h->parent && (h->style & WS_CAPTION) == WS_CAPTION;
  // The insets from here on must match those of WM_NCCALCSIZE: one pixel for the border, two for
  // the client edge, one for the static edge. Otherwise the frame would run into the client area
  // or leave a gap.
  if ((h->style & WS_BORDER) && !topCaption) {
    QColor frame = ToQColor(GetSysColor(COLOR_WINDOWFRAME));
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // A rectangle drawn with a one-pixel pen reaches one pixel further right and down than its
    // size, hence the reduction.
    p.drawRect(inner.adjusted(0, 0, -1, -1));
    inner.adjust(1, 1, -1, -1);
  }
  if (h->exStyle & WS_EX_CLIENTEDGE) {
    Edge3D(p, inner, false);
    inner.adjust(2, 2, -2, -2);
  } else if (h->exStyle & WS_EX_STATICEDGE) {
    QColor sh = ToQColor(GetSysColor(COLOR_BTNSHADOW)), hi = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    p.fillRect(QRect(inner.left(), inner.top(), inner.width(), 1), sh);
    p.fillRect(QRect(inner.left(), inner.top(), 1, inner.height()), sh);
    p.fillRect(QRect(inner.left(), inner.bottom(), inner.width(), 1), hi);
    p.fillRect(QRect(inner.right(), inner.top(), 1, inner.height()), hi);
  }
  PaintBar(p, h, SB_VERT);
  PaintBar(p, h, SB_HORZ);
  // The square where the two bars meet belongs to neither of them, so it is filled separately.
  if ((h->style & WS_VSCROLL) && (h->style & WS_HSCROLL)) {
    const TRect& c = h->clientRect;
    p.fillRect(QRect(c.Right, c.Bottom, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)),
               ToQColor(GetSysColor(COLOR_BTNFACE)));
  }
  p.end();
  if (!h->parent && h->menu) PaintMenuBar(h);
  // Only the frame changed: the client area on the screen stays as it is.
  const TRect& c = h->clientRect;
  QRegion frame(win);
  frame -= QRect(c.Left, c.Top, c.Width(), c.Height());
  for (const QRect& r : frame) ImageChanged(h, r);
}

// Paints at once and without WM_NCPAINT, so a window procedure that handles that message is not
// asked; UpdateNonClient is the way that asks it. The window must be alive, as the hidden case
// writes to it directly.
void RepaintNonClient(HWND h) {
  if (IsWindowVisible(h)) PaintNonClient(h);
  else h->ncPending = true;
}

void UpdateNonClient(HWND h) {
  if (!Valid(h) || h->messageOnly) return;
  // A window not on the screen paints its frame once it is: the mark is
  // looked at as messages are taken, before it paints and when its pixels
  // are read.
  if (!IsWindowVisible(h)) {
    h->ncPending = true;
    return;
  }
  // Cleared before the message goes out, so a mark set again while it is handled is not lost.
  h->ncPending = false;
  SendMessage(h, WM_NCPAINT, 1, 0);
}

bool ScrollBarRect(HWND h, int bar, TRect& rect) {
  BarGeom g = Geometry(h, bar);
  rect = g.rect;
  return g.shown;
}

// Runs its own message loop from the button press until the button is let go, Escape is pressed,
// the capture is lost, the window dies or the program quits. The window is told of each step by
// WM_VSCROLL or WM_HSCROLL and has to set the new position itself; nothing here changes it.
void TrackScrollBar(HWND h, int bar, TPoint screenPt) {
  QPoint origin = WindowOriginOnScreen(h);
  QPoint w(screenPt.X - origin.x(), screenPt.Y - origin.y());
  int part = HitPart(h, bar, w);
  if (part < 0) return;
  ScrollBarState& s = h->sb[bar];
  if ((part == 0 && (s.arrows & ESB_DISABLE_LTUP)) || (part == 4 && (s.arrows & ESB_DISABLE_RTDN))) return;
  UINT msgId = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  // Indexed by the part numbers that HitPart returns, so the two orders must stay the same.
  static const int codes[] = {SB_LINEUP, SB_PAGEUP, SB_THUMBTRACK, SB_PAGEDOWN, SB_LINEDOWN};
  BarGeom g = Geometry(h, bar);
  // How far into the thumb the press landed. With the thumb starting at 107 and a press at 112 it
  // is 5, and taking it off during the drag keeps the thumb from jumping to the pointer.
  int grab = (bar == SB_VERT ? w.y() - g.rect.Top : w.x() - g.rect.Left) - g.thumbPos;
  const UINT_PTR timerId = 0xFFF0;
  // The capture also serves as the loop's running mark: whoever takes or releases it, as
  // WM_CANCELMODE does, ends the tracking.
  SetCapture(h);
  auto stillOver = [&](QPoint wp) { return HitPart(h, bar, wp) == part; };
  QPoint mouse = w;
  if (part == 2) {
    s.tracking = true;
    s.track = s.pos;
  } else {
    SendMessage(h, msgId, static_cast<WPARAM>(codes[part]), 0);
    // The first repeat waits 400 ms so that a short click scrolls once; later ones follow every 50
    // ms.
    SetTimer(h, timerId, 400);
  }
  MSG m;
  bool quit = false;
  int quitCode = 0;
  while (Valid(h) && GetCapture() == h) {
    // WM_QUIT was taken by this inner loop, so it is remembered and posted again at the end for
    // the outer loop to see.
    if (!GetMessage(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (m.hwnd == h && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP)) {
      // Mouse messages carry client coordinates while the bar's geometry is in window coordinates,
      // so the client origin is added.
      mouse = QPoint(GET_X_LPARAM(m.lParam) + h->clientRect.Left, GET_Y_LPARAM(m.lParam) + h->clientRect.Top);
      if (part == 2) {
        // Measured anew at each move, because the window may change its range or size while it
        // handles the previous scroll message.
        BarGeom cur = Geometry(h, bar);
        int trackLen = cur.len - 2 * cur.arrow - cur.thumbLen;
        int along = (bar == SB_VERT ? mouse.y() - cur.rect.Top : mouse.x() - cur.rect.Left) - grab - cur.arrow;
        int pr = PosRange(s);
        // Turns pixels into a position, rounded to the nearest. With 90 pixels of travel and 9
        // positions, 36 pixels give (324 + 45) / 90 = 4, where plain division would give 3. A
        // thumb that fills the track has no travel and stays at the minimum.
        int pos = trackLen > 0 ? s.min + static_cast<int>((static_cast<long long>(std::clamp(along, 0, trackLen)) * pr + trackLen / 2) / trackLen) : s.min;
        pos = std::clamp(pos, s.min, s.min + std::max(pr, 0));
        if (pos != s.track) {
          s.track = pos;
          // Painted before the window hears of it, so the thumb keeps up with the pointer even if
          // the handler is slow or ignores the message.
          PaintNonClient(h);
          // The message has only 16 bits for the position; GetScrollInfo with SIF_TRACKPOS gives
          // the handler all of it.
          SendMessage(h, msgId, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        }
      }
      // Tested after the move above, so the place where the button was let go still counts.
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.hwnd == h && m.message == WM_TIMER && m.wParam == timerId) {
      SetTimer(h, timerId, 50);
      // The part under the pointer is looked up afresh, so repeating pauses while the pointer is
      // off the part, and paging stops once the thumb has arrived under it.
      if (stillOver(mouse)) {
        SendMessage(h, msgId, static_cast<WPARAM>(codes[part]), 0);
      }
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    // Painting, timers and messages from WM_USER up go on during the drag. Other messages taken
    // here are dropped, so keys do not reach the window meanwhile.
    if (m.message == WM_PAINT || m.message == WM_TIMER || m.message >= WM_USER || m.message == WM_NULL) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // A scroll handler may have destroyed the window, and the bar's state lies inside it, so nothing
  // of it is touched before this test.
  if (Valid(h)) {
    KillTimer(h, timerId);
    if (part == 2) {
      int pos = s.track;
      s.tracking = false;
      SendMessage(h, msgId, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
    }
    if (Valid(h)) SendMessage(h, msgId, SB_ENDSCROLL, 0);
    if (GetCapture() == h) ReleaseCapture();
    if (Valid(h)) PaintNonClient(h);
  }
  if (quit) PostQuitMessage(quitCode);
}

// SC_SIZE and SC_MOVE. On a display whose window manager moves and sizes
// windows, it does so; elsewhere (offscreen, no window manager) the window
// follows the mouse here until the button is let go, Escape putting it back.
void SizeMoveWindow(HWND h, WPARAM cmd) {
  const bool move = (cmd & 0xFFF0) == SC_MOVE;
  // The low four bits of the command name the edge or corner to drag. SC_SIZE without one is
  // refused below.
  const WPARAM corner = cmd & 0x000F;
  if (!move && (corner < WMSZ_LEFT || corner > WMSZ_BOTTOMRIGHT)) return;
  if ((GetWindowLong(h, GWL_STYLE) & WS_MAXIMIZE) || IsIconic(h)) return;
  if (!h->parent && h->widget && QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (QWindow* w = h->widget->windowHandle()) {
      Qt::Edges edges;
      if (corner == WMSZ_LEFT || corner == WMSZ_TOPLEFT || corner == WMSZ_BOTTOMLEFT) edges |= Qt::LeftEdge;
      if (corner == WMSZ_RIGHT || corner == WMSZ_TOPRIGHT || corner == WMSZ_BOTTOMRIGHT) edges |= Qt::RightEdge;
      if (corner == WMSZ_TOP || corner == WMSZ_TOPLEFT || corner == WMSZ_TOPRIGHT) edges |= Qt::TopEdge;
      if (corner == WMSZ_BOTTOM || corner == WMSZ_BOTTOMLEFT || corner == WMSZ_BOTTOMRIGHT) edges |= Qt::BottomEdge;
      // If the window manager does not take the request, this is false and the loop below does the
      // work.
      if (move ? w->startSystemMove() : w->startSystemResize(edges)) return;
    }
  }
  TRect start, client;
  GetWindowRect(h, &start);
  GetClientRect(h, &client);
  // The frame stays whole: the client area never goes below one pixel.
  const int minW = start.Width() - client.Width() + 1, minH = start.Height() - client.Height() + 1;
  // From where the mouse was when the message that asked for this came.
  const TPoint from = GetMessagePos();
  const bool left = corner == WMSZ_LEFT || corner == WMSZ_TOPLEFT || corner == WMSZ_BOTTOMLEFT;
  const bool right = corner == WMSZ_RIGHT || corner == WMSZ_TOPRIGHT || corner == WMSZ_BOTTOMRIGHT;
  const bool top = corner == WMSZ_TOP || corner == WMSZ_TOPLEFT || corner == WMSZ_TOPRIGHT;
  const bool bottom = corner == WMSZ_BOTTOM || corner == WMSZ_BOTTOMLEFT || corner == WMSZ_BOTTOMRIGHT;
  auto place = [&](const TRect& r) {
    SetWindowPos(h, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // Each place is worked out from the starting rectangle and the whole mouse offset, not from the
  // last step, so nothing drifts after the size has hit its limit.
  auto follow = [&](TPoint pt) {
    const int dx = pt.X - from.X, dy = pt.Y - from.Y;
    TRect r = start;
    if (move) {
      r = {start.Left + dx, start.Top + dy, start.Right + dx, start.Bottom + dy};
    } else {
      // The opposite edge stays fixed. From 100 to 300 with a smallest width of 11, the left edge
      // stops at 289 however far the mouse goes.
      if (left) r.Left = std::min(start.Left + dx, start.Right - minW);
      if (right) r.Right = std::max(start.Right + dx, start.Left + minW);
      if (top) r.Top = std::min(start.Top + dy, start.Bottom - minH);
      if (bottom) r.Bottom = std::max(start.Bottom + dy, start.Top + minH);
    }
    place(r);
  };
  SetCapture(h);
  SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
  MSG m;
  bool quit = false;
  int quitCode = 0;
  while (Valid(h) && GetCapture() == h) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      // The message's own point is in screen coordinates for client and non-client messages alike,
      // so one path serves both.
      follow(m.pt);
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      follow(m.pt);
      break;
    }
    // Both keys end the loop, but Enter leaves the window where it is now.
    if (m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
      if (m.wParam == VK_ESCAPE) place(start);
      break;
    }
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
        (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
      continue;  // the mouse and the keys belong to the loop meanwhile
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture() == h) ReleaseCapture();
  if (Valid(h)) SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
  if (quit) PostQuitMessage(quitCode);
}

}  // namespace layer

// ---------------------------------------------------------------------------
// Scroll bars

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* si, bool redraw) {
  // The range and page are stored before the position is clamped, so the position is judged by the
  // new limits. The value returned is the position as kept, which may differ from the one asked
  // for.
  if (!Valid(h) || !si || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollBarState& s = h->sb[bar];
  if (si->fMask & SIF_RANGE) {
    s.min = si->nMin;
    s.max = std::max(si->nMax, si->nMin);
  }
  if (si->fMask & SIF_PAGE) s.page = si->nPage;
  // In 64 bits, since the width of an extreme range does not fit an int.
  long long range = static_cast<long long>(s.max) - s.min + 1;
  if (static_cast<long long>(s.page) > range) s.page = static_cast<UINT>(range);
  if (si->fMask & SIF_POS) s.pos = si->nPos;
  // Done even when no position was given, so a shrinking range pulls the old one in. For 0 to 99
  // with page 10, a request for 95 becomes 90.
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.min + PosRange(s)));
  // A page as long as the range leaves nothing to scroll: for 0 to 99, a page of 100 needs no bar
  // and one of 99 does. Page 0 means no page size, so the range alone decides.
  bool needed = s.max > s.min && (s.page == 0 || static_cast<long long>(s.page) <= static_cast<long long>(s.max) - s.min);
  if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
    // With this flag a bar that is not needed stays in place with its arrows disabled, so the
    // client area keeps its width; otherwise the bar is hidden.
    if (si->fMask & SIF_DISABLENOSCROLL) {
      if (!(h->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) ShowScrollBar(h, bar, true);
      s.arrows = needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    } else {
      // This can send messages through SetWindowPos, after which the window may be gone; hence the
      // test before the redraw.
      ShowScrollBar(h, bar, needed);
    }
  }
  // Drawn again only when it would look different, and a window off the
  // screen only once it comes up (a control is given its ranges many times
  // as a window is built).
  if (redraw && Valid(h) && h->sb[bar].drawn != BarLook(h, bar)) layer::RepaintNonClient(h);
  return s.pos;
}

bool GetScrollInfo(HWND h, int bar, SCROLLINFO* si) {
  if (!Valid(h) || !si || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const ScrollBarState& s = h->sb[bar];
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.min;
    si->nMax = s.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.page;
  if (si->fMask & SIF_POS) si->nPos = s.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.track : s.pos;
  return true;
}

// Returns the position before the call, where SetScrollInfo returns the new one.
int SetScrollPos(HWND h, int bar, int pos, bool redraw) {
  if (!Valid(h) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int old = h->sb[bar].pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(h, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  if (!Valid(h) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return h->sb[bar].pos;
}

// Goes through the range branch of SetScrollInfo, so equal limits hide the bar and a position
// outside the new limits is moved inside.
bool SetScrollRange(HWND h, int bar, int minPos, int maxPos, bool redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(h, bar, &si, redraw);
  return Valid(h);
}

bool ShowScrollBar(HWND h, int bar, bool show) {
  if (!Valid(h)) return false;
  DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
  DWORD style = show ? (h->style | bits) : (h->style & ~bits);
  // Nothing changed, so the frame is not calculated again; SetScrollInfo comes through here at
  // each change of range or page.
  if (style == h->style) return true;
  h->style = style;
  // Neither moves nor sizes the window; SWP_FRAMECHANGED has the client area worked out again, so
  // the bar gets its strip or gives it back.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

bool EnableScrollBar(HWND h, int bar, UINT arrows) {
  if (!Valid(h)) return false;
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != SB_BOTH && bar != b) continue;
    if (h->sb[b].arrows != arrows) changed = true;
    h->sb[b].arrows = arrows;
  }
  if (changed) layer::RepaintNonClient(h);
  return changed;
}

UINT GetScrollBarArrows(HWND h, int bar) {
  if (!Valid(h) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return h->sb[bar].arrows;
}

// ---------------------------------------------------------------------------
// The default procedure

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!Valid(h)) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
      if (cs) h->text = cs->lpszName;
      return 1;
    }
    // Turns the window rectangle into the client rectangle by taking off the menu, the border, the
    // edge and then the bars. A child 200 by 100 with a border, a client edge and a vertical bar
    // 17 wide keeps 200 - 2 - 4 - 17 = 177 by 94.
    case WM_NCCALCSIZE: {
      if (!l) return 0;
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
      TRect& r = p->rgrc[0];
      if (!h->parent && h->menu) r.Top += std::min(MenuBarHeight(h, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
      bool topCaption = !h->parent && (h->style & WS_CAPTION) == WS_CAPTION;
      if ((h->style & WS_BORDER) && !topCaption) InflateRect(r, -1, -1);
      if (h->exStyle & WS_EX_CLIENTEDGE) InflateRect(r, -2, -2);
      else if (h->exStyle & WS_EX_STATICEDGE) InflateRect(r, -1, -1);
      if (h->style & WS_VSCROLL) {
        int cx = GetSystemMetrics(SM_CXVSCROLL);
        if (r.Right - r.Left >= cx) r.Right -= cx;
      }
      if (h->style & WS_HSCROLL) {
        int cy = GetSystemMetrics(SM_CYHSCROLL);
        if (r.Bottom - r.Top >= cy) r.Bottom -= cy;
      }
      // The insets can turn a tiny window inside out; it then gets an empty client area instead of
      // a negative size.
      r.Right = std::max(r.Right, r.Left);
      r.Bottom = std::max(r.Bottom, r.Top);
      return 0;
    }
    case WM_NCHITTEST: {
      QPoint o = WindowOriginOnScreen(h);
      TPoint p{GET_X_LPARAM(l) - o.x(), GET_Y_LPARAM(l) - o.y()};
      if (!PtInRect(Rect(0, 0, h->windowRect.Width(), h->windowRect.Height()), p)) return HTNOWHERE;
      // The client area is tested first and the border is what remains after the menu and the
      // bars. Rectangles are compared in window coordinates, while the menu takes the screen
      // point.
      if (PtInRect(h->clientRect, p)) return HTCLIENT;
      if (!h->parent && h->menu && MenuBarHit(h, {GET_X_LPARAM(l), GET_Y_LPARAM(l)})) return HTMENU;
      TRect b;
      if (ScrollBarRect(h, SB_VERT, b) && PtInRect(b, p)) return HTVSCROLL;
      if (ScrollBarRect(h, SB_HORZ, b) && PtInRect(b, p)) return HTHSCROLL;
      return HTBORDER;
    }
    case WM_NCPAINT: PaintNonClient(h); return 0;
    case WM_PRINT: return DefPrintWindow(h, reinterpret_cast<HDC>(w), l);
    case WM_PRINTCLIENT: return DefPrintClient(h, reinterpret_cast<HDC>(w));
    case WM_NCACTIVATE: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Beginning and ending the paint marks the window as up to date; otherwise WM_PAINT would
      // keep coming.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!h->classBackground) return 0;
      TRect r;
      GetClientRect(h, &r);
      FillRect(reinterpret_cast<HDC>(w), &r, h->classBackground);
      return 1;
    }
    case WM_SETTEXT:
      h->text = l ? reinterpret_cast<const char*>(l) : "";
      if (h->widget && !h->parent) h->widget->setWindowTitle(QString::fromStdU16String(NameToWide(h->text)));
      return 1;
    case WM_GETTEXT: {
      if (w == 0 || !l) return 0;
      // The size in w includes the closing zero: with room for 5, "Hello" gives "Hell" and a
      // result of 4.
      size_t n = std::min<size_t>(h->text.size(), w - 1);
      std::memcpy(reinterpret_cast<char*>(l), h->text.data(), n);
      reinterpret_cast<char*>(l)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(h->text.size());
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_WINDOWPOSCHANGING: {
      // A sizable top-level window keeps within the tracking sizes it
      // answers (a minimised one keeps its size).
      auto* wp = reinterpret_cast<WINDOWPOS*>(l);
      if (!wp || (wp->flags & SWP_NOSIZE) || h->iconic || !KeepsTrackingSizes(h)) return 0;
      const MINMAXINFO mm = TrackingSizes(h);
      wp->cx = std::clamp(wp->cx, mm.ptMinTrackSize.X, mm.ptMaxTrackSize.X);
      wp->cy = std::clamp(wp->cy, mm.ptMinTrackSize.Y, mm.ptMaxTrackSize.Y);
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(l);
      if (!wp) return 0;
      // WM_SIZE and WM_MOVE are sent from here, so a window that handles this message without
      // passing it on does not get these two.
      if (!(wp->flags & SWP_NOSIZE))
        SendMessage(h, WM_SIZE, IsZoomed(h) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(h->clientRect.Width(), h->clientRect.Height()));
      // The WM_SIZE handler may have destroyed the window.
      if (Valid(h) && !(wp->flags & SWP_NOMOVE))
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(h->windowRect.Left + h->clientRect.Left, h->windowRect.Top + h->clientRect.Top));
      return 0;
    }
    case WM_SETCURSOR: {
      // The parents are asked first, outermost before inner, and a nonzero answer keeps this
      // window from setting its own cursor.
      if (h->parent && SendMessage(h->parent, WM_SETCURSOR, w, l)) return 1;
      if (LOWORD(static_cast<std::uintptr_t>(l)) == HTCLIENT) {
        SetCursor(h->classCursor ? h->classCursor : LoadCursor(IDC_ARROW));
        return 1;
      }
      SetCursor(LoadCursor(IDC_ARROW));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      // Passed from parent to parent until a window handles it; at the top-level window it ends
      // with 0.
      if (h->parent) return SendMessage(h->parent, msg, w, l);
      return 0;
    case WM_MOUSEACTIVATE:
      if (h->parent) {
        LRESULT r = SendMessage(h->parent, msg, w, l);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_NCMOUSEMOVE:
    case WM_NCMOUSELEAVE:
      if (!h->parent && h->menu) MenuBarMouse(h, msg, {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (w == HTMENU && msg == WM_NCLBUTTONDOWN) MenuBarMouse(h, msg, {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      // Double clicks count here too, so fast clicking on an arrow scrolls at every press.
      if (w == HTVSCROLL || w == HTHSCROLL) {
        TrackScrollBar(h, w == HTVSCROLL ? SB_VERT : SB_HORZ, {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      }
      return 0;
    case WM_RBUTTONUP: {
      TPoint p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ClientToScreen(h, &p);
      SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(p.X, p.Y));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) {
        HWND f = GetFocus();
        // Focus already inside this window stays where it is, so activation does not take it from
        // a child.
        if (!f || TopLevelOf(f) != h) SetFocus(h);
      }
      return 0;
    case WM_IME_COMPOSITION:
      if (l & GCS_RESULTSTR) {
        for (auto [m, c] : layer::TypedChars(h, ImmGetResultString(h), WM_CHAR)) PostMessage(h, m, c, 1);
      }
      return 0;
    case WM_IME_CHAR: PostMessage(h, WM_CHAR, w, l); return 0;
    case WM_CANCELMODE:
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    // The keyboard's way into the window menu: Alt let go alone, or Alt
    // with a character, asks the top-level window for SC_KEYMENU.
    // The keyboard's context menu: the Menu key let go, or Shift+F10, asks
    // the focused window with the point (-1, -1).
    case WM_KEYUP:
      if (w == VK_APPS) SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), static_cast<LPARAM>(-1));
      return 0;
    case WM_KEYDOWN:
      if (w == VK_F10 && GetKeyState(VK_SHIFT) < 0)
        SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), static_cast<LPARAM>(-1));
      return 0;
    case WM_SYSKEYDOWN:
      if (w == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
        SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), static_cast<LPARAM>(-1));
        return 0;
      }
      // Bit 30 is set when the key was already down, so a held Alt reveals the access key
      // underlines once and not at each repeat.
      if (w == VK_MENU && !(l & (1L << 30))) {
        HWND top = TopLevelOf(h);
        if (top) SendMessage(top, WM_CHANGEUISTATE, MAKEWPARAM(2 /* UIS_CLEAR */, UISF_HIDEACCEL), 0);
      }
      return 0;
    case WM_SYSKEYUP:
      if (w == VK_F10 && GetKeyState(VK_SHIFT) < 0) return 0;  // the context menu's
      if (w == VK_F10) {
        if (HWND top = TopLevelOf(h)) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
      }
      if (w == VK_MENU && AltPressedAlone()) {
        HWND top = TopLevelOf(h);
        if (top) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // The character travels in lParam to MenuBarKey; the other ways into the menu send 0 there.
      if (HWND top = TopLevelOf(h)) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(w));
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits belong to the system or name an edge, so they are masked off before
      // comparing.
      switch (w & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        case SC_KEYMENU: MenuBarKey(h, static_cast<WPARAM>(l)); return 0;
        case SC_SIZE:
        case SC_MOVE: SizeMoveWindow(h, w); return 0;
      }
      return 0;
    case WM_QUERYUISTATE: return static_cast<LRESULT>(h->uiState);
    case WM_CHANGEUISTATE:
      // Asked of the top-level window, which updates itself and its children.
      if (h->parent) return SendMessage(h->parent, msg, w, l);
      return SendMessage(h, WM_UPDATEUISTATE, w, l);
    case WM_UPDATEUISTATE: {
      const DWORD flags = HIWORD(w) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
      switch (LOWORD(w)) {
        case 1: h->uiState |= flags; break;   // UIS_SET
        case 2: h->uiState &= ~flags; break;  // UIS_CLEAR
        case 3: h->uiState = flags; break;    // UIS_INITIALIZE
      }
      // Runs over a copy, since a child's handler may add or destroy windows and so change the
      // list; each child is tested again before its turn.
      for (HWND k : std::vector<HWND>(h->children))
        if (Valid(k)) SendMessage(k, WM_UPDATEUISTATE, w, l);
      return 0;
    }
  }
  return 0;
}
