#pragma once
// Private to platform/gui: the window records, the device contexts and the
// Qt objects behind them. Never included above this layer.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QWidget>
#include <QFontMetrics>
#include <array>
#include <utility>
#include <string_view>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gui/Gdi.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/Windows.h"

class QKeyEvent;

namespace layer {

struct ScrollBarState {
  int min = 0;
  int max = 100;
  int page = 0;
  int pos = 0;
  int track = 0;
  UINT arrows = ESB_ENABLE_BOTH;
  bool tracking = false;
  // What the bar showed when the frame was last painted, so that setting
  // the same values again draws nothing.
  struct Look {
    int min, max, page, pos, track;
    UINT arrows;
    bool tracking, shown;
    bool operator==(const Look&) const = default;
  };
  std::optional<Look> drawn;
};

class LayerWidget;

struct ClassRecord {
  WNDCLASS wc;
};

}  // namespace layer

// A window record.
struct HWND__ {
  AnsiString className;
  UINT classStyle = 0;
  HCURSOR classCursor = nullptr;
  HBRUSH classBackground = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  bool messageOnly = false;
  std::vector<HWND> children;  // front is the top of the z-order
  TRect windowRect;            // parent's client coordinates, or screen for top-level
  TRect clientRect;            // window coordinates
  WindowProc proc;
  std::intptr_t userData = 0;
  std::intptr_t id = 0;
  AnsiString text;
  layer::LayerWidget* widget = nullptr;
  QImage image;  // the whole window; WindowImage gives it at the window's size
  // The window was sized since the image was made: imageKept is the part of
  // the image every size since still covered.
  bool imageStale = false;
  QSize imageKept;
  QRegion update;  // client coordinates
  bool erasePending = false;
  bool ncPending = false;
  layer::ScrollBarState sb[2];
  bool destroying = false;
  bool created = false;
  bool acceptFiles = false;
  // Top-level windows: the shown and hit area (SetWindowRgn, window
  // coordinates), the constant opacity and colour key of a layered window,
  // and the picture UpdateLayeredWindow gave it (premultiplied ARGB).
  std::optional<QRegion> shape;
  Byte alpha = 255;
  bool colorKeyed = false;
  COLORREF colorKey = 0;
  QImage layered;
  bool iconic = false;          // minimised
  // A top-level window's rectangle while neither minimised nor maximised.
  TRect normalRect;
  TRect previousNormalRect;
  bool haveNormalRect = false;
  bool hiddenWithOwner = false; // hidden while its owner is minimised
  // The least and greatest sizes the desktop was last told (WM_GETMINMAXINFO).
  QSize minTrack{0, 0};
  QSize maxTrack{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  DWORD thread = 0;             // the thread that made it
  // WM_QUERYUISTATE: what the window does not show yet; without keyboard
  // cues accelerators and focus rectangles wait for a key.
  DWORD uiState = 0x3;  // UISF_HIDEFOCUS | UISF_HIDEACCEL
  // Made as a popup that never takes the activation (WS_EX_NOACTIVATE or
  // WS_EX_TOPMOST at creation: menus, hints, completion lists).
  bool popup = false;
  // The menu bar of a top-level window (SetMenu).
  HMENU menu = nullptr;
};

namespace layer {

// Qt is started on first use.
void EnsureQt();
// What Qt is started with in the environment, set before it starts and
// before any other thread runs: a variable set while another thread reads
// the environment can pull the list from under it.
void SetQtEnvironment();
bool IsUiThread();
DWORD TickCount();

bool Valid(HWND hwnd);
// Top-level windows, front is the top of the z-order.
std::vector<HWND>& TopLevels_();
// The windows a desktop-wide notice reaches: the top-level windows, front
// first, then the message-only windows.
std::vector<HWND> BroadcastTargets();
void SetCaretBlinking(bool on);
bool CaretInfo(HWND& owner, TRect& rect, bool& visible);
void MarkNewWork();
// Deletes the widgets of destroyed windows once no event is being delivered
// (called as messages are taken).
void DeleteDetachedWidgets();
bool HandleFileDrop(HWND hwnd, QEvent* e);
// Test support: called when the input queue has run dry; it may deliver the
// next scripted input event and answers whether it did.
void SetInputFeeder(std::function<bool()> feeder);
// Whether the scripted input has steps left (test support only).
void SetInputPending(std::function<bool()> pending);
HWND TopLevelOf(HWND hwnd);
QPoint ClientOriginOnScreen(HWND hwnd);
QPoint WindowOriginOnScreen(HWND hwnd);
// The retained image was drawn on: show it on the next frame.
void ImageChanged(HWND hwnd, const QRect& imageRect);
// Tells Qt what ImageChanged collected: done when a turn of the loop ends
// (so that a turn's drawing is one frame), or during a long one at a
// frame's interval (Queue.cpp).
void FlushImageChanges();
// Something drawn that Qt has not been told of.
bool ImageChangesPending();
void ImageChangedAll(HWND hwnd);
// The window's image at the window's present size (made or resized now when
// the window was sized since).
QImage& WindowImage(HWND hwnd);
// Hands back the pixels kept of window images gone, now rather than a
// while after the last came.
void FreeKeptWindowPixels();
// Recomputes the client rectangle (WM_NCCALCSIZE) and resizes the image.
void RecalcNonClient(HWND hwnd, bool sendSize);
void PaintNonClient(HWND hwnd);
// Paints the frame now when the window is on the screen, else marks it to
// be painted once it is (or its pixels are read).
void RepaintNonClient(HWND hwnd);
// A top-level window's rectangle moved or sized: kept as its normal one
// unless it is minimised or maximised.
void NoteNormalRect(HWND hwnd);
// The desktop minimised or maximised a top-level window or gave back its
// normal size.
void WindowStateChanged(HWND hwnd);
// Whether the user and the desktop size the window within the tracking
// sizes it answers WM_GETMINMAXINFO with (a top-level window with a sizing
// frame, or an overlapped one), and those sizes.
bool KeepsTrackingSizes(HWND hwnd);
MINMAXINFO TrackingSizes(HWND hwnd);
// A top-level window with a caption and no sizing frame: the desktop is
// told its own size as both the least and the greatest, so that it offers
// neither sizing nor maximising; only the program sizes it.
bool FixedForDesktop(HWND hwnd);
void UpdateNonClient(HWND hwnd);
// Geometry of the non-client scroll bars in window coordinates.
bool ScrollBarRect(HWND hwnd, int bar, TRect& rect);
// Tracks a press on a non-client scroll bar until the button is released.
void TrackScrollBar(HWND hwnd, int bar, TPoint screenPt);

// Caret: drawn over the window when the widget is painted.
bool CaretShownIn(HWND hwnd, QRect& clientRect);
// Where the caret was and went, held while its window waits to be painted,
// joins what that paint drew (called as the drawing is handed to Qt).
void CaretPlacesChanged();
void CaretWindowDestroyed(HWND hwnd);
void TimersWindowDestroyed(HWND hwnd);
// A destroyed window's drop target registration goes with it (a later
// window at the same address must not inherit it).
void DropTargetsWindowDestroyed(HWND hwnd);
void FocusWindowDestroyed(HWND hwnd);
void QueueWindowDestroyed(HWND hwnd);
// Reads the system colours and settings from the desktop (at start and when
// its palette changes).
void InitSystemTables();
// The desktop's cursor flash setting, read with the system tables; a
// program's SetCaretBlinkTime overrides it.
void DesktopCaretBlinkTime(UINT ms);

// Keyboard mapping: the key message of a Qt key event (message, virtual
// key, key data and, for a press, the characters the key types, which
// KeyMessageText gives back for TranslateMessage). False when the event
// stands for no key and brings no text.
bool KeyMessageFromQt(const QKeyEvent* k, MSG& msg);
AnsiString KeyMessageText(const MSG& msg);
// The messages that bring typed text (1251 bytes, a character outside 1251
// as its name escape) to a window: a charMsg (WM_CHAR, WM_SYSCHAR) a byte;
// a character outside 1251 is one WM_UNICHAR with its code point for an
// edit that holds names, else a "?".
std::vector<std::pair<UINT, WPARAM>> TypedChars(HWND target, std::string_view text, UINT charMsg);

// The desktop activated or deactivated a top-level window of ours: the
// layer's activation follows (old reports of earlier requests are passed
// over; losing the application's activation ends capture and modes).
void DesktopActivated(HWND hwnd);
// A click answered MA_NOACTIVATE: the desktop may not activate the window.
void RefuseDesktopActivation(HWND hwnd);
void DesktopDeactivated(HWND hwnd);
// A modal box or form has ended: the window that was active before it is
// active again and the control that had the focus in it has it back.
void ReactivateAfterModal(HWND active, HWND focus);
// Whether a window may take keyboard and mouse input: it and every window
// it lies in are enabled (a form a modal loop disabled takes none).
bool TakesInput(HWND hwnd);
// The window that takes the input a disabled top-level window cannot: the
// active window when it may, else the frontmost shown, enabled top-level
// window that can be active (the modal form over it); null when none.
HWND InputWindowInsteadOfDisabled();

// The desktop's record (GetDesktopWindow): its image holds what XOR
// drawing on the desktop changed, which the overlay shows (Desktop.cpp).
HWND DesktopRecord();
bool IsDesktop(HWND hwnd);
void DesktopImageChanged(const QRect& imageRect);
// The screen as shown within a rectangle (screen coordinates): the
// desktop's colour, the top-level windows back to front with their shapes
// and opacity, and the XOR drawing on the desktop.
QImage ComposeScreen(const QRect& r);
// A window shown or hidden, moved or reshaped: the overlay is redrawn.
void ScreenChanged();
// The shape and opacity of a top-level window applied to its widget.
void ApplyShape(HWND hwnd);
void ApplyOpacity(HWND hwnd);
// WM_PAINT held back while a window is locked (LockWindowUpdate).
bool PaintLocked(HWND hwnd);

// Makes a record the layer built itself a live window (the desktop).
void RegisterRecord(HWND hwnd);
// The lock of a window being destroyed is released.
void LockedWindowDestroyed(HWND hwnd);
// Test support: a table of monitors in place of the desktop's screens
// (null: the desktop's again).
void SetMonitorTable(const std::vector<MONITORINFO>* table);
// Beeps since the start (MessageBeep), for test support.
int BeepCount();
// Test support: sets the toggle bit GetKeyState reports for a key (Caps
// Lock, Num Lock, Scroll Lock, Insert) as the layer's key tracking keeps it.
void SetKeyToggled(int vk, bool on);
// Test support: a mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) reads as
// up, as after a release that no window of ours was there to take.
void SetButtonUp(int vk);
// True while Alt is down and no other key or button came since it went
// down (letting it go then opens the window menu: SC_KEYMENU 0).
bool AltPressedAlone();
// A window that clicks and SetFocus never activate.
bool NeverActivates(HWND hwnd);
// A top-level window on the screen: shown and not minimised (by the layer
// or by the desktop). A minimised or hidden window takes no input and
// covers nothing.
bool OnScreen(HWND hwnd);
// Top-most for the z-order: a popup or a window put there (HWND_TOPMOST).
bool IsTopMost(HWND hwnd);
// Puts a top-level window first in the z-order of its kind: a top-most one
// first of all, any other first after the top-most ones.
void BringToTop(HWND hwnd);
// On a real display, raises again the shown top-level windows the z-order
// keeps in front of this one (after it was raised or shown).
void RestackAbove(HWND hwnd);
// Whether a compositing manager shows transparency on this desktop.
bool CompositorRunning();
// The toggle state of a lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) as the
// desktop's keyboard indicators show it; false where the desktop does not
// tell.
bool DesktopLockKeyState(int vk, bool& on);
// Regions given to windows (Layered.cpp).
bool RegionOwnedByWindow(HRGN rgn);
void RegionWindowDestroyed(HWND hwnd);
// Test support: a function reported present or absent whatever the
// desktop does (nullopt: as the desktop does).
void ForceFunctionPresence(const AnsiString& name, std::optional<bool> present);

// Hook chains of the calling thread (Hooks.cpp): whether a kind has any
// hook, and a call of its newest hook.
bool HooksInstalled(int idHook);
LRESULT CallHooks(int idHook, int code, WPARAM w, LPARAM l);

QColor ToQColor(COLORREF c);
COLORREF FromQRgb(QRgb c);

// The widget of one window: paints the retained image, nothing else. Input
// is turned into messages by the application-wide event filter.
class LayerWidget : public QWidget {
public:
  LayerWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
  ~LayerWidget() override;
  HWND hwnd;

protected:
  void paintEvent(QPaintEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
};

// The layer's widget an object is, or null. Asks no run-time type
// information: objects of libraries built without it (the web engine's)
// crash a dynamic_cast.
LayerWidget* LayerWidgetOf(QObject* o);

// The pixels of a window as shown on screen (image plus caret).
QImage ComposedImage(HWND hwnd);

}  // namespace layer

namespace layer {

// What measuring a Qt font finds, shared by the fonts drawn with it. The
// vertical metrics and the glyphs are measured at once; a character's
// advance and ABC widths the first time they are asked for (MeasureChar),
// and the widths of the metrics (average, maximum, the pitch, which every
// character decides) when they are asked for (MeasureWidths): a start
// measures only the characters it draws.
struct FontMeasures {
  QFont font;
  QRawFont raw;
  std::optional<QFontMetrics> metrics;
  // The font without the desktop's fallback fonts: a character the font
  // lacks is measured as its empty box.
  std::optional<QFontMetrics> alone;
  TEXTMETRIC tm;
  bool widths = false;
  // How far a glyph's ink may reach beyond its cell while the widths are
  // not measured: more than the widest character and the height.
  int reach = 0;
  std::array<quint32, 256> glyph{};
  std::array<int, 256> advance{};
  std::array<ABC, 256> abc{};
  std::bitset<256> known;
};

void MeasureChar(FontMeasures& m, unsigned char b);

}  // namespace layer

// GDI objects
struct HFONT__ {
  LOGFONT lf;
  // The Qt font drawing it: read through layer::QtFont, which finishes it
  // (a cell height, or a fixed pitch the face lacks, needs the face
  // measured, and is found only when the font is first used).
  QFont qfont;
  bool unfinished = false;
  QRawFont raw;
  bool stock = false;
  // The vertical metrics and the marks once measured (MeasureFont); the
  // widths (tmAveCharWidth, tmMaxCharWidth, the pitch) once
  // layer::MeasureWidths ran, as GetTextMetrics does.
  TEXTMETRIC tm;
  bool widthsMeasured = false;
  std::array<quint32, 256> glyph{};
  std::shared_ptr<layer::FontMeasures> measures;
  bool measured = false;
};

namespace layer {

// Waits for the font configuration read at the start (StartReadingFonts);
// everything that hands Qt a font calls it first.
extern std::atomic<bool> g_fontsBeingRead;
void AwaitFonts();
// Qt has started (EnsureQt): a reading put off until then begins.
void QtStartedForFonts();
// The program starts for real (TApplication::Initialize): the reading
// thread goes on to fill Qt's list of installed faces.
void ListFontsBeside();
// Whether EnsureQt has started Qt.
bool QtStarted();
inline void FontsRead() {
  if (g_fontsBeingRead.load(std::memory_order_acquire)) AwaitFonts();
}

// The Qt font a font draws with, finished when first asked for.
void FinishQtFont(HFONT f);
inline const QFont& QtFont(HFONT f) {
  FontsRead();
  if (f->unfinished) FinishQtFont(f);
  return f->qfont;
}

// A byte's advance and ABC widths in a measured font (MeasureFont).
inline int CharAdvance(FontMeasures& m, unsigned char b) {
  if (!m.known[b]) MeasureChar(m, b);
  return m.advance[b];
}
inline int CharAdvance(HFONT f, unsigned char b) { return CharAdvance(*f->measures, b); }
inline const ABC& CharAbc(HFONT f, unsigned char b) {
  FontMeasures& m = *f->measures;
  if (!m.known[b]) MeasureChar(m, b);
  return m.abc[b];
}

}  // namespace layer

struct HBRUSH__ {
  int style = 0;  // 0 solid, 1 null, 2 hatched, 3 pattern
  COLORREF color = 0;
  int hatch = 0;
  QImage pattern;
  bool stock = false;
};
struct HPEN__ {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool stock = false;
};
struct HBITMAP__ {
  QImage image;
  int selected = 0;
  // A DIB section's pixels, which `image` shows (CreateDIBSection).
  std::unique_ptr<std::uint32_t[]> bits;
};
struct HRGN__ {
  QRegion rgn;
};

struct HDC__ {
  struct State {
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HBITMAP bitmap = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    int charExtra = 0;
    TPoint pos;
    TPoint viewport;
    TPoint brushOrg;
    std::optional<QRegion> clip;  // device coordinates of the context
  };
  // Device: a context painting on a paint device (a printer, a PDF writer,
  // a page image) through a painter begun when the context was created;
  // without a device it is an information context that only measures.
  enum Kind { WindowClient, WindowWhole, Memory, Paint, Device };
  Kind kind = WindowClient;
  QPaintDevice* device = nullptr;
  std::function<int(int)> caps;  // GetDeviceCaps of a device context
  HWND hwnd = nullptr;
  QPoint origin;  // context (0, 0) in the target image
  QRegion vis;    // target image coordinates
  State s;
  std::vector<State> saved;
  QPainter painter;
  bool clipDirty = true;
  QRect clipBounds;  // round the painter's clip, in image coordinates, while clean
  QImage* Target();
};

namespace layer {
// Ends any painter open on the image (before the image is resized or read).
void ReleasePainters(QImage* image);
HDC NewWindowDC(HWND hwnd, HDC__::Kind kind, const QRegion& clipClient);
void FreeDC(HDC dc);
// Deletes the device contexts still open on a window being destroyed.
void WindowDCsDestroyed(HWND hwnd);
// A context painting on a device: (0, 0) is the top-left corner of `page`
// in the device's coordinates and drawing is clipped to the page. `caps`
// answers GetDeviceCaps. A null device makes an information context (it
// measures and answers its capabilities, and draws nothing). Answers null
// when painting on the device cannot start. The context paints until
// EndDeviceDC (or DeleteDC), which ends painting on the device: a printer or
// PDF writer then finishes its document.
HDC CreateDeviceDC(QPaintDevice* device, const QRect& page, std::function<int(int)> caps);
// False for a context that is not a device context.
bool EndDeviceDC(HDC dc);
// Measures a font's vertical metrics and glyphs once (its characters'
// widths are measured as they are asked for).
void MeasureFont(HFONT f);
// Completes a measured font's metrics with the widths: every character
// measured.
void MeasureWidths(HFONT f);
// How far a glyph's ink may reach beyond its cell, on every side.
int InkReach(HFONT f);
// The font's tmAveCharWidth (GetTextMetrics), measuring no more characters
// than it takes to tell a proportional font from a fixed-pitch one.
int AverageCharWidth(HFONT f);
HFONT DefaultFont();
// Draws an image with alpha at a logical point of a context.
void DrawArgbImage(HDC dc, int x, int y, const QImage& img);
// The pixels of a logical rectangle of a context (the screen as shown for
// the desktop's), what lies outside its image black; null when it has none.
QImage ContextPixels(HDC dc, const QRect& logical);
// Writes pixels at a logical point of a context within its clipping.
bool PutContextPixels(HDC dc, int x, int y, const QImage& img);
// A logical rectangle of a context as a rectangle of its target image,
// clipped to the image and the context's clipping (bounding box).
QRect ContextImageRect(HDC dc, const QRect& logical);
// Copies pixels onto a context as StretchBlt does (mirroring with negative
// extents, monochrome sources in the text and background colours, every
// raster operation of three operands).
bool StretchImage(HDC dst, int x, int y, int w, int h, QImage part, bool mirrorX, bool mirrorY, DWORD rop);
// The screen's colour depth (GetDeviceCaps BITSPIXEL); a test may pretend a
// low-colour screen (bits > 0), 0 gives the real answer back.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixel(int bits);
}  // namespace layer
