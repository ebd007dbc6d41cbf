// The desktop window and drawing over the whole screen. What XOR drawing
// does on the desktop's context (PATINVERT, InvertRect, R2_NOT lines) is
// kept as the difference it makes to the screen: the desktop's image starts
// black and every XOR operation toggles the same bits in it as it would on
// the screen. One overlay window (click-through, shaped to the pixels that
// differ, above everything) shows the screen changed by that difference,
// so drawing a shape twice leaves nothing. Reading the desktop's context
// copies the screen as shown. LockWindowUpdate holds back painting.

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gui/detail/Layer.h"

using namespace layer;

namespace layer {
// The screen within a rectangle without the XOR drawing.
QImage ComposeWindows(const QRect& r);
}  // namespace layer

namespace {

// The overlay: shows the screen XOR the desktop's image where that image
// is not black.
class Overlay : public QWidget {
public:
  Overlay()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void paintEvent(QPaintEvent* e) override;
};

constexpr int kTile = 8;

// A set of the tiles of the desktop's image, a byte a tile, and the
// rectangle of tiles round those ever added.
class TileSet {
public:
  void Reset(QSize image) {
    cols_ = (image.width() + kTile - 1) / kTile;
    rows_ = (image.height() + kTile - 1) / kTile;
    bits_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0);
    bounds_ = QRect();
  }
  // A rectangle of image pixels: the tiles it touches.
  void Add(const QRect& r) {
    const QRect t = QRect(QPoint(r.left() / kTile, r.top() / kTile), QPoint(r.right() / kTile, r.bottom() / kTile))
                        .intersected(QRect(0, 0, cols_, rows_));
    if (t.isEmpty()) return;
    for (int y = t.top(); y <= t.bottom(); ++y) std::fill_n(&bits_[Index(t.left(), y)], t.width(), char(1));
    bounds_ |= t;
  }
  void Set(int col, int row, bool on) {
    bits_[Index(col, row)] = on ? 1 : 0;
    if (on) bounds_ |= QRect(col, row, 1, 1);
  }
  bool Has(int col, int row) const { return bits_[Index(col, row)] != 0; }
  bool Empty() const { return bounds_.isEmpty(); }
  // In tiles.
  QRect Bounds() const { return bounds_; }
  void Clear() {
    for (int y = bounds_.top(); y <= bounds_.bottom() && !bounds_.isEmpty(); ++y)
      std::fill_n(&bits_[Index(bounds_.left(), y)], bounds_.width(), char(0));
    bounds_ = QRect();
  }
  // The tiles as image pixels within `image`: a rectangle a run of tiles
  // in each row of tiles, made at once (adding rectangles to a region one
  // by one costs the region's size each time).
  QRegion Region(const QRect& image) const {
    std::vector<QRect> runs;
    for (int y = bounds_.top(); y <= bounds_.bottom() && !bounds_.isEmpty(); ++y)
      for (int x = bounds_.left(); x <= bounds_.right();) {
        if (!Has(x, y)) {
          ++x;
          continue;
        }
        const int start = x;
        while (x <= bounds_.right() && Has(x, y)) ++x;
        const QRect run = QRect(start * kTile, y * kTile, (x - start) * kTile, kTile).intersected(image);
        if (!run.isEmpty()) runs.push_back(run);
      }
    QRegion out;
    if (!runs.empty()) out.setRects(runs.data(), static_cast<int>(runs.size()));
    return out;
  }

private:
  size_t Index(int col, int row) const { return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col); }
  int cols_ = 0, rows_ = 0;
  std::vector<char> bits_;
  QRect bounds_;
};

struct DesktopState {
  HWND rec = nullptr;
  // The tiles of the desktop's image holding pixels the XOR drawing changed
  // (image coordinates). The overlay is shaped to them: a shape made of
  // whole tiles has few rectangles, where one made of the very pixels has
  // one per row of every slanted line, and the display server's cost of a
  // shape and of everything drawn beside it follows that count.
  QRegion mask;
  // The tiles holding a pixel that is not black, and those drawn on since
  // the mask was last brought up to date: the mask follows once a batch of
  // drawing is shown (or the screen is read), not on every line.
  TileSet inked, dirty;
  Overlay* overlay = nullptr;
  // The overlay is raised when it shows and after a window of ours was
  // shown or moved (which may have put it above the overlay), not on
  // every step of the drawing.
  bool raiseOverlay = true;
  HWND locked = nullptr;
  bool overlayDirty = false;
  // While the overlay shows XOR drawing on a real display: the screen as
  // it was when the drawing began (what lies outside our windows: the
  // desktop's background, other programs' windows), and whether the
  // desktop shows transparency.
  QImage backdrop;
  QPoint backdropOrigin;
  // The screen without the XOR drawing, composed once while the overlay
  // shows (and again after a window was shown, hidden or moved): each step
  // of the drawing only copies its tiles from it.
  QImage composed;
  bool sessionShowsAlpha = true;
  bool inSession = false;
  // Batched drawing (GdiSetBatchLimit): the overlay follows every `limit`
  // changes or at GdiFlush. What the overlay is to paint again.
  DWORD batchLimit = 1;
  DWORD batched = 0;
  QRegion pending;
};

// Kept for the whole run, never destroyed: windows destroyed by other
// objects' destructors at exit still tell the desktop so.
DesktopState& D() {
  static DesktopState* d = new DesktopState;
  return *d;
}

QRect VirtualScreen() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->virtualGeometry() : QRect(0, 0, 1024, 768);
}

// Whether a tile of the desktop's image holds a pixel that is not black.
bool TileInked(const QImage& img, int col, int row) {
  const QRect t = QRect(col * kTile, row * kTile, kTile, kTile).intersected(img.rect());
  for (int y = t.top(); y <= t.bottom(); ++y) {
    auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = t.left(); x <= t.right(); ++x)
      if (line[x] & 0xFFFFFF) return true;
  }
  return false;
}

bool RealDisplay() { return QGuiApplication::platformName() == "xcb"; }

// The XOR drawing begins on a real display: what the screen shows outside
// our windows is taken once, before the overlay covers any of it.
void BeginSession() {
  auto& d = D();
  d.inSession = true;
  d.backdrop = QImage();
  d.sessionShowsAlpha = true;
  if (!RealDisplay()) return;
  d.sessionShowsAlpha = CompositorRunning();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    d.backdrop = s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    d.backdropOrigin = s->virtualGeometry().topLeft();
  }
}

void EndSession() {
  auto& d = D();
  d.inSession = false;
  d.backdrop = QImage();
  d.composed = QImage();
}

void UpdateOverlay(const QRegion& changed);

// Brings the mask up to date with the tiles drawn on since; they are to
// be painted again.
void SettleMask() {
  auto& d = D();
  if (!d.rec || d.dirty.Empty()) return;
  ReleasePainters(&d.rec->image);
  const QRect b = d.dirty.Bounds();
  for (int y = b.top(); y <= b.bottom(); ++y)
    for (int x = b.left(); x <= b.right(); ++x)
      if (d.dirty.Has(x, y)) d.inked.Set(x, y, TileInked(d.rec->image, x, y));
  d.pending += d.dirty.Region(d.rec->image.rect());
  d.dirty.Clear();
  d.mask = d.inked.Region(d.rec->image.rect());
}

// The drawing since the last time is shown.
void ShowDesktopDrawing() {
  auto& d = D();
  d.batched = 0;
  SettleMask();
  const QRegion changed = d.pending;
  d.pending = QRegion();
  UpdateOverlay(changed);
}

void UpdateOverlay(const QRegion& changed) {
  auto& d = D();
  SettleMask();
  if (d.mask.isEmpty()) {
    if (d.overlay) d.overlay->hide();
    EndSession();
    return;
  }
  if (!d.inSession) BeginSession();
  if (!d.overlay) {
    d.overlay = new Overlay;
    d.overlay->setGeometry(VirtualScreen());
  }
  // Image coordinates of the desktop are screen coordinates less its origin.
  // Without a display the overlay is never seen (the screen as shown is
  // composed from the windows and the desktop's image): it is neither
  // shaped nor raised.
  if (RealDisplay()) d.overlay->setMask(d.mask);
  if (d.overlay->isHidden()) {
    d.overlay->show();
    d.raiseOverlay = true;
  }
  if (d.raiseOverlay && RealDisplay()) {
    d.overlay->raise();
    d.raiseOverlay = false;
  }
  // Only what changed is painted again.
  if (changed.isEmpty())
    d.overlay->update();
  else
    d.overlay->update(changed);
}

void Overlay::paintEvent(QPaintEvent* e) {
  // The screen without the drawing is composed once; each part to paint
  // is copied from it and the drawing XORed over it (the outlines of a
  // step lie far apart, and the rectangle round them all can be most of
  // the screen).
  auto& d = D();
  const QRect screen = VirtualScreen();
  if (d.composed.isNull()) d.composed = ComposeWindows(screen);
  QPainter p(this);
  const QRegion rgn = e->region() & QRegion(QRect(QPoint(0, 0), screen.size()));
  for (const QRect& r : rgn) p.drawImage(r.topLeft(), d.composed, r);
  if (!d.rec) return;
  ReleasePainters(&d.rec->image);
  // Overlay coordinates to the desktop image's.
  const QPoint toImage = screen.topLeft() - QPoint(d.rec->windowRect.Left, d.rec->windowRect.Top);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const QRect& r : rgn) {
    const QRect part = r.translated(toImage).intersected(d.rec->image.rect());
    if (!part.isEmpty()) p.drawImage(part.topLeft() - toImage, d.rec->image, part);
  }
}

}  // namespace

namespace layer {

HWND DesktopRecord() {
  auto& d = D();
  if (!d.rec) {
    EnsureQt();
    d.rec = new HWND__;
    d.rec->className = "#32769";
    const QRect v = VirtualScreen();
    d.rec->windowRect = Bounds(v.x(), v.y(), v.width(), v.height());
    d.rec->clientRect = Rect(0, 0, v.width(), v.height());
    d.rec->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    // The image (black: nothing drawn over the screen) is made when it is
    // first drawn on or read: a context of the desktop asked for to measure
    // text costs no screenful of pixels.
    d.rec->imageStale = true;
    d.inked.Reset(v.size());
    d.dirty.Reset(v.size());
    d.rec->created = true;
    d.rec->proc = DefWindowProc;
    RegisterRecord(d.rec);
  }
  return d.rec;
}

bool IsDesktop(HWND h) { return h && h == D().rec; }

void DesktopImageChanged(const QRect& r) {
  auto& d = D();
  if (!d.rec) return;
  // The pixels are read once the drawing is shown (the drawing context's
  // painter stays open until then).
  const QRect c = r.intersected(d.rec->image.rect());
  if (c.isEmpty()) return;
  d.dirty.Add(c);
  if (d.batchLimit > 1 && ++d.batched < d.batchLimit) return;
  ShowDesktopDrawing();
}

// Clears what XOR drawing left on the screen (the screen repainted).
void ClearDesktopDrawing() {
  auto& d = D();
  if (!d.rec) return;
  SettleMask();
  if (d.mask.isEmpty()) return;
  ReleasePainters(&d.rec->image);
  QPainter p(&d.rec->image);
  p.setClipRegion(d.mask);
  p.fillRect(d.mask.boundingRect(), Qt::black);
  p.end();
  d.mask = QRegion();
  d.inked.Clear();
  d.pending = QRegion();
  UpdateOverlay(QRegion());
}

QImage ComposeWindows(const QRect& r) {
  auto& d = D();
  QImage out(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  out.fill(ToQColor(GetSysColor(COLOR_BACKGROUND)));
  QPainter p(&out);
  if (!d.backdrop.isNull()) p.drawImage(d.backdropOrigin - r.topLeft(), d.backdrop);
  p.translate(-r.topLeft());
  // Without a compositing manager a real display shows layered windows
  // opaque.
  const bool showsAlpha = d.inSession ? d.sessionShowsAlpha : !RealDisplay() || CompositorRunning();
  const auto& tops = TopLevels_();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    HWND h = *it;
    if (!OnScreen(h)) continue;
    const QRect wr(h->windowRect.Left, h->windowRect.Top, h->windowRect.Width(), h->windowRect.Height());
    if (!wr.intersects(r)) continue;
    const bool layered = h->exStyle & WS_EX_LAYERED;
    p.save();
    p.translate(wr.topLeft());
    if (h->shape) p.setClipRegion(*h->shape);
    if (layered && showsAlpha && !d.backdrop.isNull()) {
      // The screen taken at the start shows it blended with what lies below.
      p.drawImage(QPoint(0, 0), d.backdrop, QRect(wr.topLeft() - d.backdropOrigin, wr.size()));
      p.restore();
      continue;
    }
    if (layered && showsAlpha) p.setOpacity(h->alpha / 255.0);
    if (layered && !h->layered.isNull()) {
      p.drawImage(0, 0, h->layered);
    } else if (QRect caret; !(layered && h->colorKeyed) && !CaretShownIn(h, caret)) {
      // Nothing to add to the window's image: drawn as it is, not copied.
      WindowImage(h);
      ReleasePainters(&h->image);
      p.drawImage(0, 0, h->image);
    } else {
      QImage img = ComposedImage(h);
      if (layered && h->colorKeyed) {
        img = img.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = ToQColor(h->colorKey).rgb() & 0xFFFFFF;
        for (int y = 0; y < img.height(); ++y) {
          auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
          for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
        }
      }
      p.drawImage(0, 0, img);
    }
    p.restore();
  }
  p.end();
  return out;
}

QImage ComposeScreen(const QRect& r) {
  auto& d = D();
  QImage out = ComposeWindows(r);
  SettleMask();
  // The XOR drawing on the desktop.
  if (d.rec && !d.mask.isEmpty()) {
    ReleasePainters(&d.rec->image);
    const QPoint origin(d.rec->windowRect.Left, d.rec->windowRect.Top);
    const QRect part = r.translated(-origin).intersected(d.rec->image.rect());
    if (!part.isEmpty() && d.mask.intersects(part)) {
      QPainter x(&out);
      x.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      x.drawImage(part.topLeft() + origin - r.topLeft(), d.rec->image.copy(part));
    }
  }
  return out;
}

void ScreenChanged() {
  auto& d = D();
  d.raiseOverlay = true;
  d.composed = QImage();
  if (d.overlay && !d.overlay->isHidden()) {
    if (RealDisplay()) d.overlay->raise();
    d.raiseOverlay = false;
    d.overlay->update();
  }
}

bool PaintLocked(HWND h) {
  HWND l = D().locked;
  if (!l || !Valid(l)) return false;
  if (IsDesktop(l)) return !IsDesktop(h);
  return h == l || IsChild(l, h);
}

void LockedWindowDestroyed(HWND h) {
  if (D().locked == h) LockWindowUpdate(nullptr);
}

bool CompositorRunning() {
  EnsureQt();
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(0);
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
  const bool running = owner && owner->owner != XCB_NONE;
  std::free(owner);
  std::free(atom);
  return running;
}

bool DesktopLockKeyState(int vk, bool& on) {
  // The core keyboard's indicator lights: Caps Lock, Num Lock and Scroll
  // Lock are the first three.
  int bit = 0;
  switch (vk) {
    case VK_CAPITAL: bit = 0; break;
    case VK_NUMLOCK: bit = 1; break;
    case VK_SCROLL: bit = 2; break;
    default: return false;
  }
  if (!RealDisplay()) return false;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  xcb_get_keyboard_control_reply_t* r = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
  if (!r) return false;
  on = (r->led_mask >> bit) & 1;
  std::free(r);
  return true;
}

}  // namespace layer

HWND GetDesktopWindow() { return DesktopRecord(); }

bool GdiFlush() {
  auto& d = D();
  if (d.dirty.Empty() && d.pending.isEmpty()) return true;
  ShowDesktopDrawing();
  return true;
}

DWORD GdiSetBatchLimit(DWORD limit) {
  auto& d = D();
  const DWORD old = d.batchLimit;
  GdiFlush();
  d.batchLimit = limit == 0 ? 1 : limit;
  return old;
}

HDC GetDCEx(HWND h, HRGN clip, DWORD flags) {
  if (!h) h = DesktopRecord();
  if (!Valid(h) || h->messageOnly) return nullptr;
  HDC dc = NewWindowDC(h, (flags & DCX_WINDOW) ? HDC__::WindowWhole : HDC__::WindowClient, QRegion());
  if (clip) {
    // The region is in screen coordinates.
    const QPoint o = (flags & DCX_WINDOW) ? WindowOriginOnScreen(h) : ClientOriginOnScreen(h);
    dc->vis &= clip->rgn.translated(-o + dc->origin);
  }
  // A locked window shows nothing drawn on it, except through a context
  // asked for while locked.
  if (PaintLocked(h) && !(flags & DCX_LOCKWINDOWUPDATE) && !IsDesktop(h)) dc->vis = QRegion();
  return dc;
}

bool LockWindowUpdate(HWND h) {
  auto& d = D();
  if (!h) {
    HWND was = d.locked;
    d.locked = nullptr;
    if (!was) return true;
    // The screen is painted again: what was drawn over it meanwhile goes.
    ClearDesktopDrawing();
    if (Valid(was) && !IsDesktop(was)) {
      RedrawWindow(was, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else {
      for (HWND t : std::vector<HWND>(TopLevels_()))
        if (Valid(t)) RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    MarkNewWork();
    return true;
  }
  if (!Valid(h) || (h->messageOnly && !IsDesktop(h))) return false;
  if (d.locked && Valid(d.locked)) return false;
  d.locked = h;
  return true;
}

bool EnumThreadWindows(DWORD thread, const WNDENUMPROC& proc, LPARAM l) {
  if (!proc) return false;
  for (HWND t : std::vector<HWND>(TopLevels_())) {
    if (!Valid(t) || (thread && t->thread != thread)) continue;
    if (!proc(t, l)) return false;
  }
  return true;
}

bool EnumWindows(const WNDENUMPROC& proc, LPARAM l) { return EnumThreadWindows(0, proc, l); }
