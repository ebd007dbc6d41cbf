// Window records: classes, creation and destruction, geometry, the
// non-client area, scroll bars, invalidation and the default procedure.

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <thread>
#include <unordered_set>

#include "platform/core/Cp1251.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/PixelMemory.h"

// Qt and the font libraries keep a few allocations for the life of the
// process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libfreetype\nleak:libglib\nleak:libdbus\n"
         "leak:libxcb\nleak:libX11\nleak:libgobject\n";
}

HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));
HWND const HWND_TOP = nullptr;
HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

namespace layer {
std::vector<HWND>& TopLevels_();
void InstallInputFilter();
void InitSystemTables();
}

namespace {

std::map<AnsiString, layer::ClassRecord, std::less<>>& Classes() {
  static std::map<AnsiString, layer::ClassRecord, std::less<>> classes;
  return classes;
}
std::unordered_set<HWND>& Live() {
  static std::unordered_set<HWND> live;
  return live;
}
std::vector<HWND>& TopLevels() { return layer::TopLevels_(); }
// Message-only windows, oldest first.
std::vector<HWND>& MessageWindows() {
  static std::vector<HWND> v;
  return v;
}
std::thread::id g_uiThread;
int g_argc = 1;
char g_arg0[] = "vellumar";
char* g_argv[] = {g_arg0, nullptr};

QString ToQ(const AnsiString& s) { return QString::fromStdU16String(NameToWide(s)); }

}  // namespace

namespace layer {

// Qt's Russian texts, except the font database's: its style names ("Bold",
// "Italic") must stay the names the fonts give their styles, or the font
// dialog picks another style than the font's.
class QtTexts : public QTranslator {
public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    if (qstrcmp(context, "QFontDatabase") == 0) return {};
    return QTranslator::translate(context, source, disambiguation, n);
  }
};

std::vector<HWND>& TopLevels_() {
  static std::vector<HWND> v;
  return v;
}

namespace {
// Events Qt is delivering now (nested): none means no Qt code is on the
// stack for any widget. -1 where the application object is not the layer's
// own and so the depth is not known.
int g_notifyDepth = -1;

// The frames and pixels due in a shown window and in its shown children,
// painted now, each window before its children.
void PaintShownTree(HWND h) {
  if (!Valid(h) || !h->widget || h->widget->isHidden()) return;
  UpdateWindow(h);
  for (HWND k : std::vector<HWND>(h->children)) PaintShownTree(k);
}

// A top-level window about to be put on the screen (shown, or uncovered)
// first paints what is due in it: Qt composes its picture from the
// windows' images at once, and a window shown before the loop came round
// to its paints would show them blank (the first frame of a window with its
// children white, its controls' scroll bars where they stood before the
// window was laid out).
void PaintBeforeExpose(QObject* receiver) {
  auto* window = static_cast<QWindow*>(receiver);
  if (!window->isExposed()) return;
  for (HWND h : std::vector<HWND>(TopLevels_()))
    if (Valid(h) && h->widget && h->widget->windowHandle() == window) {
      PaintShownTree(h);
      // What they drew joins this frame rather than following it as another.
      FlushImageChanges();
      return;
    }
}

class LayerApplication : public QApplication {
public:
  LayerApplication(int& argc, char** argv) : QApplication(argc, argv) { g_notifyDepth = 0; }
  ~LayerApplication() override { g_notifyDepth = -1; }
  bool notify(QObject* receiver, QEvent* e) override {
    if (e->type() == QEvent::Expose && receiver->isWindowType()) PaintBeforeExpose(receiver);
    ++g_notifyDepth;
    struct Leave {
      ~Leave() { --g_notifyDepth; }
    } leave;
    return QApplication::notify(receiver, e);
  }
};

// Widgets of destroyed windows waiting to be deleted.
std::vector<QPointer<QWidget>>& DetachedWidgets() {
  static std::vector<QPointer<QWidget>> v;
  return v;
}
}  // namespace

void DeleteDetachedWidgets() {
  auto& v = DetachedWidgets();
  if (v.empty() || g_notifyDepth != 0) return;
  // No event is being delivered, so no Qt code holds any of them: what was
  // handed to deleteLater from here or from a delivery that has ended goes
  // now. Without this, a program that takes its messages outside Qt's own
  // loop would keep every one of them (and Qt would walk them all on every
  // round of posted events).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  v.erase(std::remove_if(v.begin(), v.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }), v.end());
}

void SetQtEnvironment() {
  // One device pixel per pixel: the components draw pixel-exact.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

namespace {
bool g_qtStarted = false;
}  // namespace

bool QtStarted() { return g_qtStarted; }

void EnsureQt() {
  if (g_qtStarted) return;
  g_qtStarted = true;
  // Writing past the file size limit (ulimit -f) then fails as an error the
  // program reports, instead of a signal that ends it with every unsaved
  // document.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!QCoreApplication::instance()) {
    SetQtEnvironment();
    new LayerApplication(g_argc, g_argv);
    // Qt's own dialogs (file, font, colour) speak Russian, as the program
    // does (style names excepted).
    auto* ru = new layer::QtTexts(QCoreApplication::instance());
    if (ru->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(ru);
  }
  g_uiThread = std::this_thread::get_id();
  InitSystemTables();
  InstallInputFilter();
  QtStartedForFonts();
}

bool IsUiThread() { return std::this_thread::get_id() == g_uiThread; }

DWORD TickCount() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000;
}

bool Valid(HWND hwnd) { return hwnd && Live().count(hwnd) != 0; }

void RegisterRecord(HWND hwnd) { Live().insert(hwnd); }

std::vector<HWND> BroadcastTargets() {
  std::vector<HWND> v = TopLevels();
  v.insert(v.end(), MessageWindows().begin(), MessageWindows().end());
  return v;
}

bool NeverActivates(HWND h) { return Valid(h) && (h->popup || (h->exStyle & WS_EX_NOACTIVATE)); }
bool IsTopMost(HWND h) { return Valid(h) && (h->popup || (h->exStyle & WS_EX_TOPMOST)); }

void BringToTop(HWND h) {
  auto& t = TopLevels();
  t.erase(std::remove(t.begin(), t.end(), h), t.end());
  auto at = t.begin();
  if (!IsTopMost(h)) at = std::find_if(t.begin(), t.end(), [](HWND x) { return !IsTopMost(x); });
  t.insert(at, h);
  // The windows it owns stay above it, in their order (and theirs above
  // them); windows that stay on top stay above them all.
  std::vector<HWND> owned;
  for (HWND x : t)
    if (x->owner == h) owned.push_back(x);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToTop(*it);
}

void RestackAbove(HWND h) {
  // Without a window manager the desktop's stacking follows our own order
  // only as far as we tell it: mapping a window again leaves it where it
  // was (under an owner raised meanwhile, say). The window goes above
  // everything, then those in front of it in our order (its owned windows,
  // popups that bypass the manager) are raised again, the lowest first.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  const auto& t = TopLevels();
  auto it = std::find(t.begin(), t.end(), h);
  if (it == t.end()) return;
  if (h->widget && !h->widget->isHidden()) h->widget->raise();
  while (it != t.begin()) {
    --it;
    if ((*it)->widget && !(*it)->widget->isHidden()) (*it)->widget->raise();
  }
}

HWND TopLevelOf(HWND hwnd) {
  while (Valid(hwnd) && hwnd->parent) hwnd = hwnd->parent;
  return Valid(hwnd) ? hwnd : nullptr;
}

QPoint WindowOriginOnScreen(HWND hwnd) {
  if (!hwnd->parent) return QPoint(hwnd->windowRect.Left, hwnd->windowRect.Top);
  return ClientOriginOnScreen(hwnd->parent) + QPoint(hwnd->windowRect.Left, hwnd->windowRect.Top);
}

QPoint ClientOriginOnScreen(HWND hwnd) {
  return WindowOriginOnScreen(hwnd) + QPoint(hwnd->clientRect.Left, hwnd->clientRect.Top);
}

namespace {
// What was drawn into the windows' images since their widgets were last
// told: a few rectangles a window, handed to Qt at once when the loop's
// turn ends, instead of one update a drawing call.
struct Damage {
  HWND hwnd;
  int count;
  QRect rects[4];
};
std::vector<Damage>& PendingDamage() {
  static std::vector<Damage> v;
  return v;
}

long long Area(const QRect& r) { return static_cast<long long>(r.width()) * r.height(); }

// A rectangle joins one it overlaps or borders when their union covers
// little more than the two (a row and the caret in it); the frame of a
// window, or two rows far apart, stay apart instead of becoming the whole
// window.
void AddDamage(Damage& d, const QRect& r) {
  for (int i = 0; i < d.count; ++i) {
    const QRect u = d.rects[i] | r;
    const long long parts = Area(d.rects[i]) + Area(r);
    if (Area(u) <= parts + parts / 4) {
      d.rects[i] = u;
      return;
    }
  }
  if (d.count < 4) {
    d.rects[d.count++] = r;
    return;
  }
  int best = 0;
  for (int i = 1; i < d.count; ++i)
    if (Area(d.rects[i] | r) - Area(d.rects[i]) < Area(d.rects[best] | r) - Area(d.rects[best])) best = i;
  d.rects[best] |= r;
}
}  // namespace

void ImageChanged(HWND hwnd, const QRect& r) {
  if (IsDesktop(hwnd)) DesktopImageChanged(r);
  if (!hwnd->widget || r.isEmpty()) return;
  auto& pending = PendingDamage();
  for (Damage& d : pending)
    if (d.hwnd == hwnd) {
      AddDamage(d, r);
      return;
    }
  pending.push_back(Damage{hwnd, 1, {r}});
}

bool ImageChangesPending() { return !PendingDamage().empty(); }

void FlushImageChanges() {
  CaretPlacesChanged();
  auto& pending = PendingDamage();
  if (pending.empty()) return;
  std::vector<Damage> now;
  now.swap(pending);
  for (const Damage& d : now) {
    if (!Valid(d.hwnd) || !d.hwnd->widget || !d.hwnd->widget->isVisible()) continue;
    for (int i = 0; i < d.count; ++i) d.hwnd->widget->update(d.rects[i]);
  }
}
void ImageChangedAll(HWND hwnd) {
  if (hwnd->widget && hwnd->widget->isVisible()) hwnd->widget->update();
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

namespace {
// The layer's live widgets, known by address alone.
std::unordered_set<const QObject*>& LiveWidgets() {
  static std::unordered_set<const QObject*> s;
  return s;
}
}  // namespace

LayerWidget* LayerWidgetOf(QObject* o) {
  return o && LiveWidgets().count(o) ? static_cast<LayerWidget*>(o) : nullptr;
}

LayerWidget::~LayerWidget() { LiveWidgets().erase(static_cast<QObject*>(this)); }

LayerWidget::LayerWidget(HWND h, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd(h) {
  LiveWidgets().insert(static_cast<QObject*>(this));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_InputMethodEnabled);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

void LayerWidget::paintEvent(QPaintEvent* e) {
  if (!hwnd) return;
  const QImage& image = WindowImage(hwnd);
  ReleasePainters(&hwnd->image);
  QPainter p(this);
  if ((hwnd->exStyle & WS_EX_LAYERED) && !hwnd->layered.isNull()) {
    // A layered window shows the picture UpdateLayeredWindow gave it.
    p.setClipRegion(e->region());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, hwnd->layered);
    return;
  }
  // Copied rectangle by rectangle: each a plain copy of rows, where the
  // whole image through the region would go pixel span by pixel span.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QRegion& region = e->region();
  if (region.rectCount() == 1) {
    p.drawImage(region.boundingRect().topLeft(), image, region.boundingRect());
  } else {
    for (const QRect& r : region) {
      p.setClipRect(r);
      p.drawImage(r.topLeft(), image, r);
    }
    p.setClipRegion(region);
  }
  QRect caret;
  if (CaretShownIn(hwnd, caret)) {
    caret.translate(hwnd->clientRect.Left, hwnd->clientRect.Top);
    QRect client(hwnd->clientRect.Left, hwnd->clientRect.Top, hwnd->clientRect.Width(),
                 hwnd->clientRect.Height());
    p.setClipRect(caret.intersected(client));
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret, Qt::white);
  }
}

QVariant LayerWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (!hwnd) return QWidget::inputMethodQuery(query);
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: {
      HWND owner;
      TRect r;
      bool visible;
      if (CaretInfo(owner, r, visible) && owner == hwnd)
        return QRect(r.Left + hwnd->clientRect.Left, r.Top + hwnd->clientRect.Top, r.Width(), r.Height());
      return QRect(hwnd->clientRect.Left, hwnd->clientRect.Top, 1, 16);
    }
    default: return QWidget::inputMethodQuery(query);
  }
}

QImage ComposedImage(HWND hwnd) {
  // The frame of a window off the screen waits to be painted until it comes
  // up: read now, it is painted first.
  if (hwnd->ncPending && !IsWindowVisible(hwnd)) {
    hwnd->ncPending = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
  }
  WindowImage(hwnd);
  ReleasePainters(&hwnd->image);
  QImage img = hwnd->image.copy();
  QRect caret;
  if (CaretShownIn(hwnd, caret)) {
    caret.translate(hwnd->clientRect.Left, hwnd->clientRect.Top);
    QRect client(hwnd->clientRect.Left, hwnd->clientRect.Top, hwnd->clientRect.Width(),
                 hwnd->clientRect.Height());
    QPainter p(&img);
    p.setClipRect(caret.intersected(client));
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret, Qt::white);
  }
  return img;
}

}  // namespace layer

using namespace layer;

void InitWindowSystem() { EnsureQt(); }

// ---------------------------------------------------------------------------
// Classes

bool RegisterClass(const WNDCLASS& wc) {
  auto& c = Classes();
  auto it = c.find(wc.lpszClassName);
  if (it != c.end()) return false;
  c[wc.lpszClassName] = ClassRecord{wc};
  return true;
}

bool UnregisterClass(const AnsiString& className) { return Classes().erase(className) != 0; }

bool GetClassInfo(const AnsiString& className, WNDCLASS& out) {
  auto it = Classes().find(className);
  if (it == Classes().end()) return false;
  out = it->second.wc;
  return true;
}

// ---------------------------------------------------------------------------
// Creation and destruction

namespace {

bool IsOwnersDialog(DWORD style, bool owned) { return owned && !(style & WS_MINIMIZEBOX); }

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool owned) {
  if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD)) {
    // The window manager is asked for the caption's buttons the style has.
    // An owned window is a dialog to it, which it keeps above the owner (a
    // transient window of the owner's; it is told so of no other kind),
    // unless it has a minimise box: the desktop minimises a dialog only with
    // its owner, and such a window is minimised on its own.
    Qt::WindowFlags f = (IsOwnersDialog(style, owned) ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                        Qt::WindowTitleHint;
    if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    return f;
  }
  if (exStyle & (WS_EX_NOACTIVATE | WS_EX_TOPMOST))
    return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus;
  // An owned window stays above its owner: the window manager is told so
  // (a transient window), which it is only for a tool window.
  if ((exStyle & WS_EX_TOOLWINDOW) || owned) return Qt::Tool | Qt::FramelessWindowHint;
  return Qt::Window | Qt::FramelessWindowHint;
}

void PlaceWidget(HWND h) {
  if (!h->widget) return;
  if (h->parent) {
    QPoint o(h->parent->clientRect.Left + h->windowRect.Left,
             h->parent->clientRect.Top + h->windowRect.Top);
    h->widget->setGeometry(o.x(), o.y(), h->windowRect.Width(), h->windowRect.Height());
  } else {
    h->widget->setGeometry(h->windowRect.Left, h->windowRect.Top, std::max(1, h->windowRect.Width()),
                           std::max(1, h->windowRect.Height()));
  }
}

// Fresh pixels are faulted in with one call, not a page at a time as the
// first drawing reaches them: on a virtual machine that was most of the cost
// of a window's first image (4 to 7 ms for a 700x500 window, against 2.5 ms
// in one call). Where the kernel cannot (before Linux 5.14) the drawing
// faults them as before.
void PrefaultPixels(QImage& image) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  const auto first = reinterpret_cast<std::uintptr_t>(image.bits());
  const std::uintptr_t from = (first + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t to = (first + static_cast<std::uintptr_t>(image.sizeInBytes())) & ~(kPage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)image;
#endif
}

// A top-level window's pixels on the screen side (Qt's backing store), made
// at its size and faulted in at once when it is shown rather than by its
// first frame. A window sized again before it is painted makes them anew.
void PrefaultBackingStore(QWidget* widget) {
  QBackingStore* store = widget->backingStore();
  if (!store) return;
  if (store->size() != widget->size()) store->resize(widget->size());
  QPaintDevice* device = store->paintDevice();
  if (device && device->devType() == QInternal::Image) PrefaultPixels(*static_cast<QImage*>(device));
}

// The image follows the window's size when its pixels are next wanted
// (WindowImage): a window sized again and again while it is made, or never
// painted at all (hidden, or covered by its children), costs no pixels.
void ResizeImage(HWND h) {
  if (h->messageOnly) return;
  const QSize size(std::max(1, h->windowRect.Width()), std::max(1, h->windowRect.Height()));
  if (!h->imageStale) {
    if (h->image.size() == size) return;
    h->imageStale = true;
    h->imageKept = h->image.size();
  }
  h->imageKept = h->imageKept.boundedTo(size);
  // The desktop's image, once made, is read where it lies.
  if (IsDesktop(h) && !h->image.isNull()) WindowImage(h);
}

// The pixels of window images gone (a window destroyed, or sized again),
// kept a short while for the next image they fit: windows come and go in
// bursts (a dialog, a menu, a window made again) and a large image otherwise
// takes fresh pages from the kernel every time, each a fault (a 700x500
// window's 1.4 MB is 340 of them). A few buffers at most; all are handed
// back two seconds after the last came, so an idle program keeps none.
class ImageBuffers {
public:
  // Images smaller than this come from the allocator's own free lists; the
  // rest from the pixel memory (large pages), or the allocator without it.
  static constexpr std::size_t kSmallest = 64 * 1024;

  // Pixels for an image of `bytes`: a kept buffer that fits (not more than
  // twice the size, which would hold memory the window does not use), or a
  // new one; `fresh` tells which. Null when there is no memory.
  uchar* Take(std::size_t bytes, std::size_t& capacity, bool& fresh) {
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->size >= bytes && it->size / 2 <= bytes && (best == kept_.end() || it->size < best->size)) best = it;
    if (best != kept_.end()) {
      const Buffer b = *best;
      kept_.erase(best);
      keptBytes_ -= b.size;
      capacity = b.size;
      fresh = false;
      return b.data;
    }
    capacity = bytes;
    fresh = true;
    if (uchar* data = TakePixelMemory(bytes)) return data;
    return static_cast<uchar*>(std::malloc(bytes));
  }

  // A buffer no image uses any more: kept when there is room, else freed.
  void Give(uchar* data, std::size_t size) {
    // Taken and given on the thread the windows live on; an image let go
    // elsewhere, or while Qt closes down or after, frees its pixels at once.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown() || QThread::currentThread() != app->thread() ||
        size > kMostBytes) {
      Release(data, size);
      return;
    }
    kept_.push_back({data, size});
    keptBytes_ += size;
    while (kept_.size() > kMostBuffers || keptBytes_ > kMostBytes) {
      // The oldest goes first.
      keptBytes_ -= kept_.front().size;
      Release(kept_.front().data, kept_.front().size);
      kept_.erase(kept_.begin());
    }
    if (!timer_) {
      timer_ = new QTimer(app);
      timer_->setSingleShot(true);
      timer_->setInterval(kKeptFor);
      QObject::connect(timer_, &QTimer::timeout, [this] { FreeAll(); });
    }
    timer_->start();
  }

  void FreeAll() {
    for (const Buffer& b : kept_) Release(b.data, b.size);
    kept_.clear();
    keptBytes_ = 0;
  }

private:
  static void Release(uchar* data, std::size_t size) {
    if (IsPixelMemory(data)) GivePixelMemory(data, size);
    else std::free(data);
  }

  static constexpr std::size_t kMostBuffers = 4;
  static constexpr std::size_t kMostBytes = 32u * 1024 * 1024;
  static constexpr std::chrono::milliseconds kKeptFor{2000};
  struct Buffer {
    uchar* data;
    std::size_t size;
  };
  std::vector<Buffer> kept_;
  std::size_t keptBytes_ = 0;
  QPointer<QTimer> timer_;  // goes with the application
};

// Lives as long as the process: images may be let go while it ends.
ImageBuffers& KeptImageBuffers() {
  static auto* buffers = new ImageBuffers;
  return *buffers;
}

// A window image of `size`, its pixels not yet set. Large ones take their
// pixels from the kept buffers and give them back when the image (every
// copy of it) goes.
QImage NewWindowImage(QSize size) {
  const auto bytesPerLine = static_cast<std::size_t>(size.width()) * 4;
  const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
  if (bytes < ImageBuffers::kSmallest) {
    QImage img(size, QImage::Format_RGB32);
    PrefaultPixels(img);
    return img;
  }
  std::size_t capacity = 0;
  bool fresh = true;
  uchar* data = KeptImageBuffers().Take(bytes, capacity, fresh);
  if (!data) return QImage(size, QImage::Format_RGB32);  // as Qt copes with no memory
  struct Owner {
    uchar* data;
    std::size_t capacity;
  };
  auto* owner = new Owner{data, capacity};
  QImage img(
      data, size.width(), size.height(), static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32,
      [](void* info) {
        auto* o = static_cast<Owner*>(info);
        KeptImageBuffers().Give(o->data, o->capacity);
        delete o;
      },
      owner);
  if (img.isNull()) {  // Qt took nothing
    KeptImageBuffers().Give(data, capacity);
    delete owner;
    return QImage(size, QImage::Format_RGB32);
  }
  // Kept pixels are in memory already; fresh ones are faulted in at once.
  if (fresh) PrefaultPixels(img);
  return img;
}

}  // namespace

namespace layer {
void FreeKeptWindowPixels() { KeptImageBuffers().FreeAll(); }

QImage& WindowImage(HWND h) {
  if (!h->imageStale) return h->image;
  h->imageStale = false;
  const QSize size(std::max(1, h->windowRect.Width()), std::max(1, h->windowRect.Height()));
  ReleasePainters(&h->image);
  // White (the desktop's black: nothing drawn over the screen), with what
  // the window showed kept where every size it had since still covered it.
  QImage img = NewWindowImage(size);
  img.fill(IsDesktop(h) ? Qt::black : Qt::white);
  if (!h->image.isNull() && !h->imageKept.isEmpty()) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), h->image, QRect(QPoint(0, 0), h->imageKept));
  }
  h->image = img;
  return h->image;
}
}  // namespace layer

namespace {

void ChildrenMoved(HWND h) {
  for (HWND c : h->children) PlaceWidget(c);
}

HWND CreateImpl(DWORD exStyle, const AnsiString& className, const AnsiString& windowName,
                DWORD style, int x, int y, int w, int hgt, HWND parent, HMENU menu, void* param,
                WindowProc proc) {
  EnsureQt();
  auto it = Classes().find(className);
  if (it == Classes().end()) return nullptr;
  const WNDCLASS& wc = it->second.wc;
  if ((style & WS_CHILD) && parent != HWND_MESSAGE && !Valid(parent)) return nullptr;
  auto* h = new HWND__;
  h->className = className;
  h->classStyle = wc.style;
  h->classCursor = wc.hCursor;
  h->classBackground = wc.hbrBackground;
  h->style = style & ~WS_VISIBLE;
  h->exStyle = exStyle;
  h->acceptFiles = (exStyle & WS_EX_ACCEPTFILES) != 0;
  h->proc = proc ? std::move(proc) : wc.lpfnWndProc;
  if (!h->proc) h->proc = DefWindowProc;
  h->id = reinterpret_cast<std::intptr_t>(menu);
  if (x == CW_USEDEFAULT) x = y = 100;
  if (w == CW_USEDEFAULT) w = 640, hgt = 480;
  h->windowRect = Bounds(x, y, std::max(0, w), std::max(0, hgt));
  h->thread = GetCurrentThreadId();
  if (parent == HWND_MESSAGE) {
    h->messageOnly = true;
    MessageWindows().push_back(h);
  } else if (style & WS_CHILD) {
    h->parent = parent;
    parent->children.insert(parent->children.begin(), h);
  } else {
    h->owner = parent ? TopLevelOf(parent) : nullptr;
    TopLevels().insert(TopLevels().begin(), h);
  }
  Live().insert(h);

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = w;
  cs.cy = hgt;
  cs.style = style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!h->messageOnly) {
    if (h->parent) {
      h->widget = new LayerWidget(h, h->parent->widget, Qt::Widget);
    } else {
      QWidget* ownerWidget = h->owner ? h->owner->widget : nullptr;
      Qt::WindowFlags f = TopLevelFlags(style, exStyle, ownerWidget != nullptr);
      h->popup = (f & Qt::ToolTip) == Qt::ToolTip;
      h->widget = new LayerWidget(h, (f & Qt::ToolTip) == Qt::ToolTip ? nullptr : ownerWidget, f);
      if ((f & Qt::ToolTip) == Qt::ToolTip) h->widget->setAttribute(Qt::WA_ShowWithoutActivating);
      BringToTop(h);
      // A layered window may show a picture with per-pixel alpha: its
      // surface keeps an alpha channel (seen where a compositing manager runs).
      if (exStyle & WS_EX_LAYERED) h->widget->setAttribute(Qt::WA_TranslucentBackground);
      h->widget->setWindowTitle(ToQ(h->text));
    }
    h->widget->hide();
    if (h->acceptFiles) h->widget->setAcceptDrops(true);
  }
  RecalcNonClient(h, false);
  ResizeImage(h);
  PlaceWidget(h);
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!Valid(h)) return nullptr;
  h->created = true;
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(h->clientRect.Width(), h->clientRect.Height()));
  if (!Valid(h)) return nullptr;
  SendMessage(h, WM_MOVE, 0, MAKELPARAM(h->windowRect.Left + h->clientRect.Left, h->windowRect.Top + h->clientRect.Top));
  if (Valid(h) && (style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
  return Valid(h) ? h : nullptr;
}

HWND NextToActivate(HWND h);

void DestroyRec(HWND h) {
  h->destroying = true;
  // The computer-based-training hooks hear of it first, while the window
  // is still whole.
  if (HooksInstalled(WH_CBT)) CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(h), 0);
  // Owned windows go first.
  std::vector<HWND> owned;
  for (HWND t : TopLevels())
    if (t->owner == h) owned.push_back(t);
  for (HWND t : owned)
    if (Valid(t) && !t->destroying) DestroyRec(t);
  if (GetCapture() == h || IsChild(h, GetCapture())) ReleaseCapture();
  if (h->widget) h->widget->hide();
  // The active window going: once it is gone the activation passes on, to
  // its owner first, as when it is minimised.
  const HWND next = !h->parent && GetActiveWindow() == h ? NextToActivate(h) : nullptr;
  SendMessage(h, WM_DESTROY);
  std::vector<HWND> kids = h->children;
  for (HWND c : kids)
    if (Valid(c) && !c->destroying) DestroyRec(c);
  SendMessage(h, WM_NCDESTROY);
  FocusWindowDestroyed(h);
  CaretWindowDestroyed(h);
  TimersWindowDestroyed(h);
  DropTargetsWindowDestroyed(h);
  QueueWindowDestroyed(h);
  WindowDCsDestroyed(h);
  RegionWindowDestroyed(h);
  LockedWindowDestroyed(h);
  {
    auto& m = MessageWindows();
    m.erase(std::remove(m.begin(), m.end(), h), m.end());
  }
  if (h->parent && Valid(h->parent)) {
    auto& v = h->parent->children;
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
  }
  auto& t = TopLevels();
  t.erase(std::remove(t.begin(), t.end(), h), t.end());
  for (HWND x : t)
    if (x->owner == h) x->owner = nullptr;
  if (h->widget) {
    h->widget->hwnd = nullptr;
    h->widget->setParent(nullptr);
    h->widget->deleteLater();
    DetachedWidgets().emplace_back(h->widget);
    h->widget = nullptr;
  }
  ReleasePainters(&h->image);
  Live().erase(h);
  delete h;
  ScreenChanged();
  if (next && !GetActiveWindow() && OnScreen(next) && !next->destroying && TakesInput(next)) SetActiveWindow(next);
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, const AnsiString& className, const AnsiString& windowName,
                    DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                    void* param) {
  return CreateImpl(exStyle, className, windowName, style, x, y, width, height, parent, menu, param,
                    {});
}

HWND CreateWindowWithProc(DWORD exStyle, const AnsiString& className,
                          const AnsiString& windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, void* param, WindowProc proc) {
  return CreateImpl(exStyle, className, windowName, style, x, y, width, height, parent, menu, param,
                    std::move(proc));
}

bool DestroyWindow(HWND hwnd) {
  if (!Valid(hwnd) || hwnd->destroying) return false;
  DestroyRec(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) { return Valid(hwnd); }

WindowProc SetWindowProc(HWND hwnd, WindowProc proc) {
  if (!Valid(hwnd)) return {};
  WindowProc old = std::move(hwnd->proc);
  hwnd->proc = proc ? std::move(proc) : WindowProc(DefWindowProc);
  return old;
}

const WindowProc& GetWindowProc(HWND hwnd) {
  static const WindowProc none;
  return Valid(hwnd) ? hwnd->proc : none;
}

LRESULT CallWindowProc(const WindowProc& proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return proc ? proc(hwnd, msg, w, l) : DefWindowProc(hwnd, msg, w, l);
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

std::intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  if (!Valid(hwnd)) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<std::intptr_t>(hwnd->style | (hwnd->widget && !hwnd->widget->isHidden() ? DWORD(WS_VISIBLE) : DWORD(0)));
    case GWL_EXSTYLE: return hwnd->exStyle;
    case GWLP_USERDATA: return hwnd->userData;
    case GWLP_ID: return hwnd->id;
    case GWL_HWNDPARENT: return reinterpret_cast<std::intptr_t>(hwnd->parent ? hwnd->parent : hwnd->owner);
  }
  return 0;
}

namespace {
// A new owner for a top-level window, keeping the window: the desktop keeps
// it above its owner (a transient window of the owner's).
void SetOwner(HWND h, HWND owner) {
  owner = Valid(owner) ? TopLevelOf(owner) : nullptr;
  if (owner == h || h->owner == owner) return;
  for (HWND o = owner; o; o = o->owner)
    if (o == h) return;  // no owner cycles
  h->owner = owner;
  if (!h->widget) return;
  const bool visible = !h->widget->isHidden();
  // A captioned window owned is a dialog to the desktop, one without an
  // owner a plain window (see TopLevelFlags).
  Qt::WindowFlags flags = h->widget->windowFlags();
  const Qt::WindowType type = h->widget->windowType();
  const bool dialog = IsOwnersDialog(h->style, owner != nullptr);
  if ((type == Qt::Window && dialog) || (type == Qt::Dialog && !dialog))
    flags = (flags & ~Qt::WindowType_Mask) | (dialog ? Qt::Dialog : Qt::Window);
  // Off the old owner's widget (so that its going takes only its own windows).
  if (h->widget->parentWidget() || flags != h->widget->windowFlags()) {
    h->widget->setParent(nullptr, flags);
    PlaceWidget(h);
  }
  h->widget->winId();
  QWindow* ownerWindow = owner && owner->widget ? (owner->widget->winId(), owner->widget->windowHandle()) : nullptr;
  if (QWindow* w = h->widget->windowHandle()) w->setTransientParent(ownerWindow);
  if (visible) {
    h->widget->setAttribute(Qt::WA_ShowWithoutActivating);
    h->widget->show();
    ApplyShape(h);
  }
}
}  // namespace

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  if (!Valid(hwnd)) return 0;
  std::intptr_t old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      DWORD v = static_cast<DWORD>(value);
      hwnd->style = v & ~WS_VISIBLE;
      bool vis = (v & WS_VISIBLE) != 0;
      if (hwnd->widget && vis != !hwnd->widget->isHidden()) ShowWindow(hwnd, vis ? SW_SHOWNA : SW_HIDE);
      break;
    }
    case GWL_EXSTYLE: {
      const DWORD was = hwnd->exStyle;
      hwnd->exStyle = static_cast<DWORD>(value);
      if ((was ^ hwnd->exStyle) & WS_EX_LAYERED) ApplyOpacity(hwnd);
      hwnd->acceptFiles = (hwnd->exStyle & WS_EX_ACCEPTFILES) != 0;
      if (hwnd->widget) hwnd->widget->setAcceptDrops(hwnd->acceptFiles);
      break;
    }
    case GWLP_USERDATA: hwnd->userData = value; break;
    case GWLP_ID: hwnd->id = value; break;
    case GWL_HWNDPARENT:
      if (!hwnd->parent) SetOwner(hwnd, reinterpret_cast<HWND>(value));
      break;
  }
  return old;
}

AnsiString GetClassName(HWND hwnd) { return Valid(hwnd) ? hwnd->className : AnsiString(); }

AnsiString GetWindowText(HWND hwnd) {
  if (!Valid(hwnd)) return {};
  LRESULT n = SendMessage(hwnd, WM_GETTEXTLENGTH);
  AnsiString s(static_cast<size_t>(n) + 1, '\0');
  LRESULT got = SendMessage(hwnd, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, n)));
  return s;
}

bool SetWindowText(HWND hwnd, const AnsiString& text) {
  if (!Valid(hwnd)) return false;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

HWND GetParent(HWND hwnd) {
  if (!Valid(hwnd)) return nullptr;
  return hwnd->parent ? hwnd->parent : hwnd->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  if (!Valid(hwnd) || !(hwnd->style & WS_CHILD) || !Valid(newParent)) return nullptr;
  HWND old = hwnd->parent;
  if (old == newParent) return old;
  auto& v = old->children;
  v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
  hwnd->parent = newParent;
  newParent->children.insert(newParent->children.begin(), hwnd);
  if (hwnd->widget) {
    bool vis = !hwnd->widget->isHidden();
    hwnd->widget->setParent(newParent->widget);
    PlaceWidget(hwnd);
    if (vis) hwnd->widget->show();
  }
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  if (!Valid(hwnd)) return nullptr;
  if (cmd == GW_CHILD) return hwnd->children.empty() ? nullptr : hwnd->children.front();
  if (cmd == GW_OWNER) return hwnd->owner;
  const auto& sib = hwnd->parent ? hwnd->parent->children : TopLevels();
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  if (it == sib.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  if (!Valid(hwnd)) return nullptr;
  if (flags == GA_PARENT) return hwnd->parent;
  HWND r = TopLevelOf(hwnd);
  if (flags == GA_ROOTOWNER)
    while (r && r->owner) r = r->owner;
  return r;
}

bool IsChild(HWND parent, HWND hwnd) {
  if (!Valid(parent) || !Valid(hwnd)) return false;
  for (HWND p = hwnd->parent; p; p = p->parent)
    if (p == parent) return true;
  return false;
}

namespace {
HWND ChildAt(HWND h, QPoint screen) {
  QPoint c = screen - ClientOriginOnScreen(h);
  if (!PtInRect(Rect(0, 0, h->clientRect.Width(), h->clientRect.Height()), {c.x(), c.y()})) return h;
  for (HWND k : h->children) {
    if (!k->widget || k->widget->isHidden()) continue;
    if (PtInRect(k->windowRect, {c.x(), c.y()}) &&
        (!k->shape || k->shape->contains(QPoint(c.x() - k->windowRect.Left, c.y() - k->windowRect.Top)))) {
      if (k->style & WS_DISABLED) return h;
      return ChildAt(k, screen);
    }
  }
  return h;
}
}  // namespace

namespace layer {
bool OnScreen(HWND t) {
  return Valid(t) && t->widget && !t->widget->isHidden() && !t->iconic && !t->widget->isMinimized();
}
}  // namespace layer

HWND WindowFromPoint(TPoint p) {
  QPoint s(p.X, p.Y);
  // Popups that stay on top come first.
  for (int pass = 0; pass < 2; ++pass) {
    for (HWND t : TopLevels()) {
      if (!OnScreen(t)) continue;
      bool top = IsTopMost(t) || (t->exStyle & WS_EX_NOACTIVATE);
      if ((pass == 0) != top) continue;
      QPoint o = WindowOriginOnScreen(t);
      // A window's region is the part of it that takes the mouse.
      if (s.x() >= o.x() && s.y() >= o.y() && s.x() < o.x() + t->windowRect.Width() &&
          s.y() < o.y() + t->windowRect.Height() && (!t->shape || t->shape->contains(s - o)))
        return ChildAt(t, s);
    }
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, TPoint pt) {
  if (!Valid(parent)) return nullptr;
  if (!PtInRect(Rect(0, 0, parent->clientRect.Width(), parent->clientRect.Height()), pt)) return nullptr;
  for (HWND k : parent->children)
    if (PtInRect(k->windowRect, pt)) return k;
  return parent;
}

// ---------------------------------------------------------------------------
// Geometry

bool GetWindowRect(HWND hwnd, TRect* r) {
  if (!Valid(hwnd) || !r) return false;
  QPoint o = WindowOriginOnScreen(hwnd);
  *r = Bounds(o.x(), o.y(), hwnd->windowRect.Width(), hwnd->windowRect.Height());
  return true;
}

bool GetClientRect(HWND hwnd, TRect* r) {
  if (!Valid(hwnd) || !r) return false;
  *r = Rect(0, 0, hwnd->clientRect.Width(), hwnd->clientRect.Height());
  return true;
}

bool ClientToScreen(HWND hwnd, TPoint* pt) {
  if (!Valid(hwnd) || !pt) return false;
  QPoint o = ClientOriginOnScreen(hwnd);
  pt->X += o.x();
  pt->Y += o.y();
  return true;
}

bool ScreenToClient(HWND hwnd, TPoint* pt) {
  if (!Valid(hwnd) || !pt) return false;
  QPoint o = ClientOriginOnScreen(hwnd);
  pt->X -= o.x();
  pt->Y -= o.y();
  return true;
}

int MapWindowPoints(HWND from, HWND to, TPoint* pts, int count) {
  QPoint a = Valid(from) ? ClientOriginOnScreen(from) : QPoint();
  QPoint b = Valid(to) ? ClientOriginOnScreen(to) : QPoint();
  QPoint d = a - b;
  for (int i = 0; i < count; ++i) {
    pts[i].X += d.x();
    pts[i].Y += d.y();
  }
  return MAKELPARAM(d.x(), d.y());
}

namespace layer {

void RecalcNonClient(HWND h, bool sendSize) {
  TRect oldClient = h->clientRect;
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = h->windowRect;
  SendMessage(h, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
  if (!Valid(h)) return;
  TRect c = p.rgrc[0];
  OffsetRect(c, -h->windowRect.Left, -h->windowRect.Top);
  c.Right = std::max(c.Right, c.Left);
  c.Bottom = std::max(c.Bottom, c.Top);
  h->clientRect = c;
  ResizeImage(h);
  if (oldClient.TopLeft() != c.TopLeft()) ChildrenMoved(h);
  if (sendSize && h->created && (oldClient.Width() != c.Width() || oldClient.Height() != c.Height()))
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
}

}  // namespace layer

namespace layer {

bool KeepsTrackingSizes(HWND h) {
  return Valid(h) && !h->parent && !h->messageOnly && !h->popup && !(h->style & WS_CHILD) &&
         ((h->style & WS_THICKFRAME) || !(h->style & WS_POPUP) || (h->style & WS_CAPTION) == WS_CAPTION);
}

bool FixedForDesktop(HWND h) {
  return KeepsTrackingSizes(h) && (h->style & WS_CAPTION) == WS_CAPTION && !(h->style & WS_THICKFRAME);
}

MINMAXINFO TrackingSizes(HWND h) {
  MINMAXINFO mm;
  mm.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  mm.ptMaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  if (Valid(h)) SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  mm.ptMinTrackSize.X = std::clamp(mm.ptMinTrackSize.X, 0, QWIDGETSIZE_MAX);
  mm.ptMinTrackSize.Y = std::clamp(mm.ptMinTrackSize.Y, 0, QWIDGETSIZE_MAX);
  mm.ptMaxTrackSize.X = std::clamp(mm.ptMaxTrackSize.X, mm.ptMinTrackSize.X, QWIDGETSIZE_MAX);
  mm.ptMaxTrackSize.Y = std::clamp(mm.ptMaxTrackSize.Y, mm.ptMinTrackSize.Y, QWIDGETSIZE_MAX);
  return mm;
}

}  // namespace layer

namespace {

// The desktop is told the least and greatest sizes the window answers, so
// that it sizes the window within them. The widget is at the record's
// rectangle (already within them) when the new sizes are set, so that Qt
// resizes nothing.
void TellTrackingSizes(HWND h) {
  if (!KeepsTrackingSizes(h) || !h->widget) return;
  const MINMAXINFO mm = TrackingSizes(h);
  if (!Valid(h) || !h->widget) return;
  QSize min(mm.ptMinTrackSize.X, mm.ptMinTrackSize.Y), max(mm.ptMaxTrackSize.X, mm.ptMaxTrackSize.Y);
  // Maximised, it takes the desktop's size and gives it back at a restore.
  if (FixedForDesktop(h) && !IsZoomed(h)) min = max = QSize(std::max(1, h->windowRect.Width()), std::max(1, h->windowRect.Height()));
  if (min == h->minTrack && max == h->maxTrack) return;
  h->minTrack = min;
  h->maxTrack = max;
  h->widget->setMinimumSize(0, 0);
  h->widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (h->widget->size() != QSize(std::max(1, h->windowRect.Width()), std::max(1, h->windowRect.Height())))
    PlaceWidget(h);
  h->widget->setMinimumSize(min.boundedTo(h->widget->size()));
  h->widget->setMaximumSize(max.expandedTo(h->widget->size()));
}

}  // namespace

bool SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!Valid(h)) return false;
  WINDOWPOS wp;
  wp.hwnd = h;
  wp.hwndInsertAfter = after;
  wp.x = (flags & SWP_NOMOVE) ? h->windowRect.Left : x;
  wp.y = (flags & SWP_NOMOVE) ? h->windowRect.Top : y;
  wp.cx = (flags & SWP_NOSIZE) ? h->windowRect.Width() : std::max(0, cx);
  wp.cy = (flags & SWP_NOSIZE) ? h->windowRect.Height() : std::max(0, cy);
  wp.flags = flags;
  SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!Valid(h)) return false;
  TRect oldWin = h->windowRect;
  TRect oldClient = h->clientRect;
  TRect nr = Bounds(wp.x, wp.y, std::max(0, wp.cx), std::max(0, wp.cy));
  bool moved = nr.TopLeft() != oldWin.TopLeft();
  bool sized = nr.Width() != oldWin.Width() || nr.Height() != oldWin.Height();
  h->windowRect = nr;
  NoteNormalRect(h);
  if (sized || (flags & SWP_FRAMECHANGED)) RecalcNonClient(h, false);
  if (!Valid(h)) return false;
  if (moved || sized) PlaceWidget(h);
  TellTrackingSizes(h);
  if (!Valid(h)) return false;
  if (!(flags & SWP_NOZORDER) && !h->parent && (after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
    // Top-most on and off in place: the window stays as it is shown.
    const bool on = after == HWND_TOPMOST;
    if (on) h->exStyle |= WS_EX_TOPMOST;
    else h->exStyle &= ~DWORD(WS_EX_TOPMOST);
    if (h->widget && !h->popup) {
      if (QWindow* w = h->widget->windowHandle()) w->setFlag(Qt::WindowStaysOnTopHint, on);
      else h->widget->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
  }
  if (!(flags & SWP_NOZORDER) && h->widget) {
    auto& sib = h->parent ? h->parent->children : TopLevels();
    sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    if (after == HWND_BOTTOM) {
      sib.push_back(h);
      if (h->parent || QGuiApplication::platformName() != QLatin1String("offscreen")) h->widget->lower();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !Valid(after)) {
      if (h->parent) sib.insert(sib.begin(), h);
      else BringToTop(h);
      if (h->parent || QGuiApplication::platformName() != QLatin1String("offscreen")) h->widget->raise();
      if (!h->parent) RestackAbove(h);
    } else {
      auto it = std::find(sib.begin(), sib.end(), after);
      sib.insert(it == sib.end() ? sib.end() : it + 1, h);
      if (after->widget) h->widget->stackUnder(after->widget);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (!Valid(h)) return false;
  TRect nc = h->clientRect;
  bool clientSized = nc.Width() != oldClient.Width() || nc.Height() != oldClient.Height();
  if (sized || (flags & SWP_FRAMECHANGED)) {
    h->ncPending = true;
    UpdateNonClient(h);
  }
  if (clientSized && !(flags & SWP_NOREDRAW)) {
    if (h->classStyle & (CS_HREDRAW | CS_VREDRAW) || (flags & SWP_FRAMECHANGED)) {
      InvalidateRect(h, nullptr, true);
    } else {
      TRect r;
      if (nc.Width() > oldClient.Width()) {
        r = Rect(oldClient.Width(), 0, nc.Width(), nc.Height());
        InvalidateRect(h, &r, true);
      }
      if (nc.Height() > oldClient.Height()) {
        r = Rect(0, oldClient.Height(), nc.Width(), nc.Height());
        InvalidateRect(h, &r, true);
      }
    }
  }
  wp.x = nr.Left;
  wp.y = nr.Top;
  wp.cx = nr.Width();
  wp.cy = nr.Height();
  wp.flags = (flags & ~(SWP_NOSIZE | SWP_NOMOVE)) | (clientSized ? 0u : UINT(SWP_NOSIZE)) | (moved ? 0u : UINT(SWP_NOMOVE));
  SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return true;
}

bool MoveWindow(HWND h, int x, int y, int w, int ht, bool repaint) {
  return SetWindowPos(h, nullptr, x, y, w, ht, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

namespace {

// Tells a window its place is changing and has changed, for a show, hide,
// minimise or restore (position and size untouched).
bool PositionNotice(HWND h, UINT flags, bool changed) {
  if (!Valid(h)) return false;
  WINDOWPOS wp;
  wp.hwnd = h;
  wp.x = h->windowRect.Left;
  wp.y = h->windowRect.Top;
  wp.cx = h->windowRect.Width();
  wp.cy = h->windowRect.Height();
  wp.flags = flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  SendMessage(h, changed ? WM_WINDOWPOSCHANGED : WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  return Valid(h);
}

// The windows a top-level window owns hide while it is minimised and come
// back with it.
void OwnedFollow(HWND owner, bool minimised) {
  for (HWND t : std::vector<HWND>(TopLevels())) {
    if (!Valid(t) || t->owner != owner) continue;
    if (minimised && t->widget && !t->widget->isHidden()) {
      ShowWindow(t, SW_HIDE);
      if (Valid(t)) t->hiddenWithOwner = true;
    } else if (!minimised && t->hiddenWithOwner) {
      t->hiddenWithOwner = false;
      ShowWindow(t, SW_SHOWNA);
    }
  }
}

// The window that takes the activation when `h` leaves the screen: its
// owner when that may have it, else the frontmost top-level window on the
// screen that may.
HWND NextToActivate(HWND h) {
  auto may = [h](HWND t) {
    return t != h && !t->destroying && OnScreen(t) && !t->popup && TakesInput(t) && !NeverActivates(t) &&
           !(t->style & WS_CHILD);
  };
  if (h->owner && may(h->owner)) return h->owner;
  for (HWND t : TopLevels())
    if (may(t)) return t;
  return nullptr;
}

bool Minimise(HWND h, int cmd) {
  const bool was = !h->widget->isHidden();
  if (h->iconic) return was;
  if (!PositionNotice(h, SWP_NOACTIVATE, false)) return was;
  h->iconic = true;
  h->style |= WS_MINIMIZE;
  if (!was) {
    SendMessage(h, WM_SHOWWINDOW, 1, 0);
    if (!Valid(h)) return was;
    h->style |= WS_VISIBLE;
  }
  h->widget->setAttribute(Qt::WA_ShowWithoutActivating);
  h->widget->showMinimized();
  OwnedFollow(h, true);
  if (!Valid(h)) return was;
  // The next window on the screen takes the activation (its owner first),
  // as Windows activates the next top-level window: the keys go there, not
  // into the minimised one.
  if (GetActiveWindow() == h) SetActiveWindow(NextToActivate(h));
  if (!PositionNotice(h, SWP_NOACTIVATE | (was ? 0u : UINT(SWP_SHOWWINDOW)), true)) return was;
  SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
  (void)cmd;
  return was;
}

bool Restore(HWND h, int cmd) {
  if (!PositionNotice(h, 0, false)) return true;
  h->iconic = false;
  h->style &= ~DWORD(WS_MINIMIZE);
  if (cmd == SW_SHOWMAXIMIZED) h->widget->showMaximized();
  else h->widget->showNormal();
  OwnedFollow(h, false);
  if (!PositionNotice(h, 0, true)) return true;
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(h->clientRect.Width(), h->clientRect.Height()));
  if (Valid(h) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && !NeverActivates(h)) SetActiveWindow(h);
  return true;
}

}  // namespace

bool IsIconic(HWND h) { return Valid(h) && h->iconic; }

bool IsZoomed(HWND h) {
  return Valid(h) && !h->parent && h->widget && (h->widget->windowState() & Qt::WindowMaximized) && !h->iconic;
}

namespace layer {
void NoteNormalRect(HWND h) {
  if (!Valid(h) || h->parent || h->iconic || IsZoomed(h)) return;
  if (h->haveNormalRect && h->normalRect == h->windowRect) return;
  h->previousNormalRect = h->haveNormalRect ? h->normalRect : h->windowRect;
  h->normalRect = h->windowRect;
  h->haveNormalRect = true;
}

void WindowStateChanged(HWND h) {
  if (!Valid(h) || h->parent || !h->widget) return;
  // Minimised or given back by the desktop (its title bar, its task list,
  // its keys) rather than by ShowWindow: the record follows, so that the
  // window is on the screen for the mouse again and its owned windows come
  // and go with it.
  const bool minimised = h->widget->isMinimized();
  if (minimised && !h->iconic) {
    h->iconic = true;
    h->style |= WS_MINIMIZE;
    OwnedFollow(h, true);
    if (!Valid(h)) return;
    if (GetActiveWindow() == h) SetActiveWindow(NextToActivate(h));
    if (Valid(h)) SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  if (!minimised && h->iconic && !h->widget->isHidden()) {
    h->iconic = false;
    h->style &= ~DWORD(WS_MINIMIZE);
    OwnedFollow(h, false);
    if (!Valid(h) || !h->widget) return;
  }
  if (h->iconic) return;
  const bool zoomed = IsZoomed(h);
  // The desktop may size the window to its work area before it tells the
  // window it is maximised: that size is no normal one.
  if (zoomed && h->haveNormalRect && h->normalRect == h->windowRect) {
    const QRect avail = h->widget->screen() ? h->widget->screen()->availableGeometry() : QRect();
    if (avail.width() <= h->windowRect.Width() + 32 && avail.height() <= h->windowRect.Height() + 64)
      h->normalRect = h->previousNormalRect;
  }
  SendMessage(h, WM_SIZE, zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
              MAKELPARAM(h->clientRect.Width(), h->clientRect.Height()));
}
}  // namespace layer

bool GetWindowPlacement(HWND h, WINDOWPLACEMENT* wp) {
  if (!Valid(h) || !wp) return false;
  wp->flags = 0;
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  const bool zoomed = IsZoomed(h);
  if (h->iconic) wp->showCmd = SW_SHOWMINIMIZED;
  else if (zoomed) wp->showCmd = SW_SHOWMAXIMIZED;
  else if (!h->widget || h->widget->isHidden()) wp->showCmd = SW_HIDE;
  else wp->showCmd = SW_SHOWNORMAL;
  TRect r = (h->iconic || zoomed) && h->haveNormalRect ? h->normalRect : h->windowRect;
  if (h->parent) {
    TRect w;
    GetWindowRect(h, &w);
    r = w;
  }
  wp->rcNormalPosition = r;
  return true;
}

bool ShowWindow(HWND h, int cmd) {
  if (!Valid(h) || !h->widget) return false;
  bool was = !h->widget->isHidden();
  if (!h->parent && (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == 7 /* SW_SHOWMINNOACTIVE */))
    return Minimise(h, cmd);
  if (!h->parent && h->iconic && cmd != SW_HIDE) return Restore(h, cmd);
  bool show = cmd != SW_HIDE;
  if (show == was) {
    // A shown top-level window maximised, or given back its normal size.
    if (show && !h->parent && cmd == SW_SHOWMAXIMIZED && !IsZoomed(h)) h->widget->showMaximized();
    else if (show && !h->parent && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && IsZoomed(h)) h->widget->showNormal();
    return was;
  }
  SendMessage(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (!Valid(h)) return was;
  const UINT showFlag = show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  const UINT noActivate = (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || !show) ? UINT(SWP_NOACTIVATE) : 0u;
  if (!PositionNotice(h, showFlag | noActivate, false)) return was;
  if (show) {
    h->style |= WS_VISIBLE;
    bool activate = !h->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && !NeverActivates(h);
    if (!h->parent) {
      TellTrackingSizes(h);
      if (!Valid(h)) return was;
      if (!activate) h->widget->setAttribute(Qt::WA_ShowWithoutActivating);
      if (cmd == SW_SHOWMAXIMIZED) {
        h->widget->showMaximized();
      } else {
        h->widget->show();
        PrefaultBackingStore(h->widget);
      }
      RestackAbove(h);
    } else {
      h->widget->show();
    }
    h->ncPending = true;
    InvalidateRect(h, nullptr, true);
    for (HWND k : h->children) InvalidateRect(k, nullptr, true);
    if (activate) SetActiveWindow(h);
  } else {
    h->style &= ~WS_VISIBLE;
    h->widget->hide();
    if (GetFocus() == h || IsChild(h, GetFocus())) {
      if (h->parent) SetFocus(h->parent);
    }
    if (!h->parent && GetActiveWindow() == h) {
      HWND next = nullptr;
      if (h->owner && h->owner->widget && !h->owner->widget->isHidden()) next = h->owner;
      SetActiveWindow(next);
    }
  }
  if (!h->parent) ScreenChanged();
  PositionNotice(h, showFlag | noActivate, true);
  return was;
}

bool IsWindowVisible(HWND h) {
  if (!Valid(h) || !h->widget) return false;
  for (HWND p = h; p; p = p->parent)
    if (!p->widget || p->widget->isHidden()) return false;
  return true;
}

bool IsWindowEnabled(HWND h) { return Valid(h) && !(h->style & WS_DISABLED); }

bool EnableWindow(HWND h, bool enable) {
  if (!Valid(h)) return false;
  bool wasDisabled = (h->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) h->style &= ~WS_DISABLED;
  else {
    h->style |= WS_DISABLED;
    if (GetFocus() == h) SetFocus(nullptr);
    if (GetCapture() == h) ReleaseCapture();
  }
  SendMessage(h, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---------------------------------------------------------------------------
// Invalidation and painting

namespace {
QRect Q(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
TRect T(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
QRect ClientQ(HWND h) { return QRect(0, 0, h->clientRect.Width(), h->clientRect.Height()); }
void MarkWork();
}  // namespace

namespace layer {
void MarkNewWork();
}

namespace {
void MarkWork() { layer::MarkNewWork(); }
}  // namespace

bool InvalidateRect(HWND h, const TRect* rect, bool erase) {
  if (!Valid(h) || h->messageOnly) return false;
  QRect r = rect ? Q(*rect).intersected(ClientQ(h)) : ClientQ(h);
  if (!r.isEmpty()) h->update += r;
  if (erase) h->erasePending = true;
  MarkWork();
  return true;
}

bool InvalidateRgn(HWND h, HRGN rgn, bool erase) {
  if (!Valid(h) || h->messageOnly) return false;
  if (!rgn) return InvalidateRect(h, nullptr, erase);
  h->update += rgn->rgn.intersected(ClientQ(h));
  if (erase) h->erasePending = true;
  MarkWork();
  return true;
}

bool ValidateRect(HWND h, const TRect* rect) {
  if (!Valid(h)) return false;
  if (rect) h->update -= Q(*rect);
  else h->update = QRegion();
  if (h->update.isEmpty()) h->erasePending = false;
  return true;
}

bool GetUpdateRect(HWND h, TRect* rect, bool erase) {
  if (!Valid(h)) return false;
  QRect b = h->update.boundingRect();
  if (rect) *rect = h->update.isEmpty() ? TRect{} : T(b);
  if (erase && h->erasePending && !h->update.isEmpty()) {
    HDC dc = GetDC(h);
    SelectClipRgn(dc, nullptr);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    r->rgn = h->update;
    SelectClipRgn(dc, r);
    DeleteObject(r);
    h->erasePending = !SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
    ReleaseDC(h, dc);
  }
  return !h->update.isEmpty();
}

int GetUpdateRgn(HWND h, HRGN rgn, bool) {
  if (!Valid(h) || !rgn) return ERROR_REGION;
  rgn->rgn = h->update;
  if (h->update.isEmpty()) return NULLREGION;
  return h->update.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool UpdateWindow(HWND h) {
  if (!Valid(h)) return false;
  if (PaintLocked(h)) return true;  // painted when unlocked
  if (h->ncPending) UpdateNonClient(h);
  if (!h->update.isEmpty() && IsWindowVisible(h)) SendMessage(h, WM_PAINT);
  return true;
}

bool RedrawWindow(HWND h, const TRect* rect, HRGN rgn, UINT flags) {
  if (!Valid(h)) return false;
  if (flags & RDW_INVALIDATE) {
    if (rgn) InvalidateRgn(h, rgn, flags & RDW_ERASE);
    else InvalidateRect(h, rect, flags & RDW_ERASE);
    if (flags & RDW_FRAME) h->ncPending = true;
  }
  if (flags & RDW_VALIDATE) ValidateRect(h, rect);
  if (flags & RDW_ALLCHILDREN) {
    for (HWND k : std::vector<HWND>(h->children)) {
      if (!Valid(k)) continue;
      UINT f = flags;
      RedrawWindow(k, nullptr, nullptr, f & ~RDW_UPDATENOW);
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    UpdateWindow(h);
    if (flags & RDW_ALLCHILDREN)
      for (HWND k : std::vector<HWND>(h->children))
        if (Valid(k)) RedrawWindow(k, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  return true;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
  if (!Valid(h) || !ps) return nullptr;
  if (h->ncPending) UpdateNonClient(h);
  QRegion upd = h->update.intersected(ClientQ(h));
  h->update = QRegion();
  bool erase = h->erasePending;
  h->erasePending = false;
  HDC dc = NewWindowDC(h, HDC__::Paint, upd);
  ps->hdc = dc;
  ps->rcPaint = upd.isEmpty() ? TRect{} : T(upd.boundingRect());
  ps->fErase = false;
  if (erase) ps->fErase = SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)) == 0;
  return dc;
}

bool EndPaint(HWND h, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return false;
  FreeDC(ps->hdc);
  (void)h;
  return true;
}

int ScrollWindowEx(HWND h, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT flags) {
  if (!Valid(h) || h->messageOnly) return ERROR_REGION;
  QRect client = ClientQ(h);
  QRect sr = scroll ? Q(*scroll).intersected(client) : client;
  QRect cr = clip ? Q(*clip).intersected(client) : client;
  QRect area = sr.intersected(cr);
  QRegion dst = QRegion(sr.translated(dx, dy)).intersected(area);
  WindowImage(h);
  ReleasePainters(&h->image);
  if (!dst.isEmpty()) {
    QPoint o(h->clientRect.Left, h->clientRect.Top);
    QImage copy = h->image.copy(sr.translated(o));
    QPainter p(&h->image);
    p.setClipRegion(dst.translated(o));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(sr.topLeft() + o + QPoint(dx, dy), copy);
    p.end();
    ImageChanged(h, area.translated(o));
  }
  QRegion uncovered = QRegion(area).subtracted(dst);
  // The pending update region inside the scrolled area moves with the pixels.
  QRegion inside = h->update.intersected(sr);
  h->update = h->update.subtracted(sr) + inside.translated(dx, dy).intersected(area) +
              inside.subtracted(area);
  if (flags & SW_INVALIDATE) {
    h->update += uncovered;
    if (flags & SW_ERASE) h->erasePending = true;
    MarkWork();
  }
  if (update) update->rgn = uncovered;
  if (updateRect) *updateRect = uncovered.isEmpty() ? TRect{} : T(uncovered.boundingRect());
  if (uncovered.isEmpty()) return NULLREGION;
  return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool ScrollWindow(HWND h, int dx, int dy, const TRect* scroll, const TRect* clip) {
  return ScrollWindowEx(h, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != ERROR_REGION;
}
