// Shapes and transparency of top-level windows: window regions (the shown
// and hit area), layered windows with a constant opacity, a colour key or a
// picture of their own, and which of the functions bound at run time the
// layer really performs here.

#include <QGuiApplication>
#include <QPainter>
#include <QWindow>
#include <map>
#include <optional>
#include <string>

#include "platform/gui/Accessible.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/detail/Layer.h"

using namespace layer;

namespace {

// The regions windows own (SetWindowRgn): not deleted by their callers.
std::map<HWND, HRGN>& OwnedRegions() {
  static std::map<HWND, HRGN> m;
  return m;
}

bool TopLevelWithWidget(HWND h) { return Valid(h) && !h->parent && !h->messageOnly; }

}  // namespace

namespace layer {

bool RegionOwnedByWindow(HRGN rgn) {
  for (auto& [h, r] : OwnedRegions())
    if (r == rgn) return true;
  return false;
}

void RegionWindowDestroyed(HWND h) {
  auto it = OwnedRegions().find(h);
  if (it == OwnedRegions().end()) return;
  HRGN r = it->second;
  OwnedRegions().erase(it);
  DeleteObject(r);
}

void ApplyShape(HWND h) {
  if (!Valid(h) || !h->widget) return;
  if (h->shape) h->widget->setMask(*h->shape);
  else h->widget->clearMask();
  ScreenChanged();
}

void ApplyOpacity(HWND h) {
  if (!TopLevelWithWidget(h) || !h->widget) return;
  const bool layered = h->exStyle & WS_EX_LAYERED;
  h->widget->setWindowOpacity(layered ? h->alpha / 255.0 : 1.0);
  ScreenChanged();
}

}  // namespace layer

int SetWindowRgn(HWND h, HRGN rgn, bool redraw) {
  if (!Valid(h) || h->messageOnly || RegionOwnedByWindow(rgn)) return 0;
  auto it = OwnedRegions().find(h);
  if (it != OwnedRegions().end()) {
    HRGN old = it->second;
    OwnedRegions().erase(it);
    DeleteObject(old);
  }
  if (rgn) {
    OwnedRegions()[h] = rgn;
    h->shape = rgn->rgn;
  } else {
    h->shape.reset();
  }
  ApplyShape(h);
  if (redraw && h->widget) h->widget->update();
  return 1;
}

int GetWindowRgn(HWND h, HRGN rgn) {
  if (!Valid(h) || !rgn || !h->shape) return ERROR_REGION;
  rgn->rgn = *h->shape;
  if (h->shape->isEmpty()) return NULLREGION;
  return h->shape->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool SetLayeredWindowAttributes(HWND h, COLORREF key, Byte alpha, DWORD flags) {
  if (!TopLevelWithWidget(h) || !(h->exStyle & WS_EX_LAYERED)) return false;
  if (flags & LWA_ALPHA) h->alpha = alpha;
  h->colorKeyed = (flags & LWA_COLORKEY) != 0;
  h->colorKey = key;
  // A window shown from a picture of its own goes back to its image.
  h->layered = QImage();
  ApplyOpacity(h);
  if (h->widget) h->widget->update();
  return true;
}

bool GetLayeredWindowAttributes(HWND h, COLORREF* key, Byte* alpha, DWORD* flags) {
  if (!TopLevelWithWidget(h) || !(h->exStyle & WS_EX_LAYERED)) return false;
  if (key) *key = h->colorKey;
  if (alpha) *alpha = h->alpha;
  if (flags) *flags = LWA_ALPHA | (h->colorKeyed ? DWORD(LWA_COLORKEY) : DWORD(0));
  return true;
}

bool UpdateLayeredWindow(HWND h, HDC, const TPoint* pos, const TSize* size, HDC src, const TPoint* srcPos,
                         COLORREF key, const BLENDFUNCTION* blend, DWORD flags) {
  if (!TopLevelWithWidget(h) || !(h->exStyle & WS_EX_LAYERED)) return false;
  const TSize sz = size ? *size : TSize{h->windowRect.Width(), h->windowRect.Height()};
  if (sz.cx <= 0 || sz.cy <= 0) return false;
  if (src) {
    QImage* from = src->Target();
    if (!from) return false;
    ReleasePainters(from);
    const TPoint at = srcPos ? *srcPos : TPoint{0, 0};
    QImage pic = from->copy(at.X, at.Y, sz.cx, sz.cy);
    // With per-pixel alpha the source's bytes are premultiplied ARGB (the
    // fourth byte kept by 32-bit bitmaps); without it every pixel is opaque.
    const bool perPixel = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
    if (!perPixel || pic.depth() != 32 || !pic.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied))
      pic = pic.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    h->layered = pic;
  }
  h->alpha = (flags & ULW_ALPHA) && blend ? blend->SourceConstantAlpha : Byte(255);
  h->colorKeyed = (flags & ULW_COLORKEY) != 0;
  h->colorKey = key;
  const bool moveIt = pos && (pos->X != h->windowRect.Left || pos->Y != h->windowRect.Top);
  const bool sizeIt = sz.cx != h->windowRect.Width() || sz.cy != h->windowRect.Height();
  if (moveIt || sizeIt)
    SetWindowPos(h, nullptr, pos ? pos->X : 0, pos ? pos->Y : 0, sz.cx, sz.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (pos ? 0u : UINT(SWP_NOMOVE)));
  ApplyOpacity(h);
  if (h->widget) h->widget->update();
  return true;
}

// ---------------------------------------------------------------------------
// Functions bound at run time

namespace {

std::map<std::string, bool, std::less<>>& Forced() {
  static std::map<std::string, bool, std::less<>> m;
  return m;
}

}  // namespace

namespace layer {
void ForceFunctionPresence(const AnsiString& name, std::optional<bool> present) {
  if (present) Forced()[name] = *present;
  else Forced().erase(name);
}
}  // namespace layer

bool IsFunctionPresent(const AnsiString& name) {
  EnsureQt();
  auto f = Forced().find(name);
  if (f != Forced().end()) return f->second;
  // Done for real everywhere.
  static const char* const always[] = {
      "SetWindowRgn", "TrackMouseEvent", "MonitorFromPoint", "MonitorFromRect", "MonitorFromWindow",
      "GetMonitorInfo", "GetMonitorInfoA", "GetMonitorInfoW", "SendNotifyMessage", "SetWindowsHookEx",
      "LockWindowUpdate", "GetDCEx", "MapVirtualKey", "GetKeyNameText", "EnumThreadWindows",
      "AlphaBlend", "GradientFill"};
  for (const char* n : always)
    if (name == n) return true;
  // Accessible objects reach the desktop only while its bridge listens.
  if (name == "LresultFromObject" || name == "AccessibleObjectFromWindow" || name == "NotifyWinEvent")
    return AccessibilityActive();
  // Transparency needs a compositing manager to be seen.
  if (name == "SetLayeredWindowAttributes" || name == "UpdateLayeredWindow" ||
      name == "GetLayeredWindowAttributes")
    return CompositorRunning();
  return false;
}
