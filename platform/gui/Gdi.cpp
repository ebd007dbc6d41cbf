// Device contexts and GDI objects over QPainter and QImage, with the
// Windows pixel rules.

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPolygon>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <array>
#include <numeric>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/detail/FontStore.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/WideText.h"
#include "platform/gui/detail/TextRun.h"

using namespace layer;

namespace {

std::unordered_map<QImage*, HDC>& Active() {
  static std::unordered_map<QImage*, HDC> m;
  return m;
}
std::unordered_set<HDC>& DCs() {
  static std::unordered_set<HDC> s;
  return s;
}

QRect QR(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
TRect TR(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
TRect Norm(TRect r) {
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  return r;
}

// Logical -> image coordinates.
QPoint Off(HDC dc) { return dc->origin + QPoint(dc->s.viewport.X, dc->s.viewport.Y); }

QRegion ClipInImage(HDC dc) {
  QRegion r = dc->vis;
  if (dc->s.clip) r &= dc->s.clip->translated(dc->origin);
  return r;
}

// The pixels changed are those drawn inside the clip: a fill of the whole
// window through a paint of one row changes that row.
void Touch(HDC dc, const QRect& imageRect) {
  if (dc->kind == HDC__::Memory || !Valid(dc->hwnd)) return;
  const QRect r = imageRect & (dc->clipDirty ? ClipInImage(dc).boundingRect() : dc->clipBounds);
  if (!r.isEmpty()) ImageChanged(dc->hwnd, r);
}

void ApplyClip(HDC dc) {
  const QRegion clip = ClipInImage(dc);
  dc->painter.setClipRegion(clip);
  dc->clipBounds = clip.boundingRect();
  dc->clipDirty = false;
}

QPainter* Begin(HDC dc) {
  if (dc->kind == HDC__::Device) {
    // Its painter was begun on the device when it was created.
    if (!dc->painter.isActive()) return nullptr;
    if (dc->clipDirty) ApplyClip(dc);
    dc->painter.setRenderHint(QPainter::Antialiasing, false);
    dc->painter.setCompositionMode(QPainter::CompositionMode_Source);
    return &dc->painter;
  }
  QImage* img = dc->Target();
  if (!img || img->isNull()) return nullptr;
  auto& act = Active();
  auto it = act.find(img);
  if (it != act.end() && it->second != dc) {
    it->second->painter.end();
    act.erase(it);
  }
  if (!dc->painter.isActive()) {
    dc->painter.begin(img);
    act[img] = dc;
    dc->clipDirty = true;
  }
  if (dc->clipDirty) ApplyClip(dc);
  dc->painter.setRenderHint(QPainter::Antialiasing, false);
  dc->painter.setCompositionMode(QPainter::CompositionMode_Source);
  return &dc->painter;
}

void EndPainter(HDC dc) {
  if (dc->kind == HDC__::Device) return;  // ends only with the context
  if (dc->painter.isActive()) {
    dc->painter.end();
    auto& act = Active();
    for (auto it = act.begin(); it != act.end(); ++it)
      if (it->second == dc) {
        act.erase(it);
        break;
      }
  }
}

bool Rop2Mode(int rop2, QPainter::CompositionMode& mode, QColor& color) {
  switch (rop2) {
    case R2_COPYPEN: mode = QPainter::CompositionMode_Source; return true;
    case R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; return true;
    case R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; return true;
    case R2_NOT: mode = QPainter::RasterOp_NotDestination; return true;
    case R2_MASKPEN: mode = QPainter::RasterOp_SourceAndDestination; return true;
    case R2_MERGEPEN: mode = QPainter::RasterOp_SourceOrDestination; return true;
    case R2_BLACK: mode = QPainter::CompositionMode_Source; color = Qt::black; return true;
    case R2_WHITE: mode = QPainter::CompositionMode_Source; color = Qt::white; return true;
    default: return false;  // R2_NOP and the rest draw nothing
  }
}

QBrush MakeBrush(HDC dc, HBRUSH b) {
  switch (b->style) {
    case 0: return QBrush(ToQColor(b->color));
    case 2: {
      static const Qt::BrushStyle hs[] = {Qt::HorPattern, Qt::VerPattern, Qt::BDiagPattern,
                                          Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      return QBrush(ToQColor(b->color), hs[std::clamp(b->hatch, 0, 5)]);
    }
    case 3: {
      // A monochrome pattern paints its 0 bits in the text colour and its 1
      // bits in the background colour.
      QImage pattern = b->pattern;
      if (pattern.format() == QImage::Format_MonoLSB || pattern.format() == QImage::Format_Mono)
        pattern.setColorTable({ToQColor(dc->s.textColor).rgb(), ToQColor(dc->s.bkColor).rgb()});
      QBrush q(pattern);
      QTransform t;
      t.translate(dc->s.brushOrg.X + Off(dc).x(), dc->s.brushOrg.Y + Off(dc).y());
      q.setTransform(t);
      return q;
    }
  }
  return QBrush();
}

// Qt hands a fill of many rows that is not a plain copy of one colour (a
// pattern, a hatch, a raster operation) to its drawing threads and waits for
// them; on a busy machine that wait costs many times the fill itself, and it
// grows with the rows. Such fills go in bands of rows few enough for Qt to
// draw each at once.
constexpr int kRowsFilledAtOnce = 64;

void FillInBands(QPainter* p, const QRect& r, const QBrush& brush) {
  for (int top = r.top(); top <= r.bottom(); top += kRowsFilledAtOnce)
    p->fillRect(QRect(r.left(), top, r.width(), std::min(kRowsFilledAtOnce, r.bottom() + 1 - top)), brush);
}

// The part of `r` (image coordinates) inside the bounds of the clip of a
// context whose painter was just begun: empty where drawing within `r`
// would change no pixel. Where those bounds are not known (a device
// context, or a clip changed since) it is `r` itself. Worked out here on
// the corners: it is asked of every fill, and a gradient is made of
// hundreds of them.
QRect InClipBounds(HDC dc, const QRect& r) {
  if (dc->kind == HDC__::Device || dc->clipDirty) return r;
  const QRect& c = dc->clipBounds;
  return QRect(QPoint(std::max(r.left(), c.left()), std::max(r.top(), c.top())),
               QPoint(std::min(r.right(), c.right()), std::min(r.bottom(), c.bottom())));
}

bool OutsideClip(HDC dc, const QRect& r) { return InClipBounds(dc, r).isEmpty(); }

// Fills an image rectangle with a brush, using the pen's raster operation
// when rop2 is given.
void FillImageRect(HDC dc, QPainter* p, const QRect& r, HBRUSH b, int rop2 = R2_COPYPEN) {
  if (!b || b->style == 1 || r.isEmpty()) return;
  const QRect shown = InClipBounds(dc, r);
  if (shown.isEmpty()) return;
  QColor forced;
  QPainter::CompositionMode mode;
  if (!Rop2Mode(rop2, mode, forced)) return;
  if (b->style == 2 && dc->s.bkMode == OPAQUE) p->fillRect(r, ToQColor(dc->s.bkColor));
  p->setCompositionMode(mode);
  const QBrush brush = forced.isValid() ? QBrush(forced) : MakeBrush(dc, b);
  // A plain fill goes to Qt as the part the clip lets through (a bar's
  // background painted again where one caption changed).
  if (brush.style() == Qt::SolidPattern && mode == QPainter::CompositionMode_Source)
    p->fillRect(shown, brush);
  else FillInBands(p, r, brush);
  Touch(dc, r);
}

HBRUSH MakeStockBrush(int style, COLORREF c) {
  auto* b = new HBRUSH__;
  b->style = style;
  b->color = c;
  b->stock = true;
  return b;
}
HPEN MakeStockPen(int style, COLORREF c) {
  auto* p = new HPEN__;
  p->style = style;
  p->color = c;
  p->stock = true;
  return p;
}

// The Qt font for a logical font, but for what needs the face measured
// (FinishQtFont): answers whether that is left to do.
bool StartQtFont(const LOGFONT& lf, QFont& f) {
  AnsiString face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  f = QFont(QString::fromStdU16String(AnsiToWide(MappedFontFace(face))));
  int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight : 13;
  f.setPixelSize(std::max(1, px));
  int weight = lf.lfWeight == 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(static_cast<QFont::StyleStrategy>(
      QFont::PreferMatch | (lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : 0)));
  return lf.lfHeight > 0 || (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
}

HFONT MakeFont(const LOGFONT& lf, bool stock) {
  auto* f = new HFONT__;
  f->lf = lf;
  // Everything after the face name's terminator is zero.
  size_t n = strnlen(f->lf.lfFaceName, LF_FACESIZE);
  if (n < LF_FACESIZE) std::memset(f->lf.lfFaceName + n, 0, LF_FACESIZE - n);
  f->unfinished = StartQtFont(f->lf, f->qfont);
  f->stock = stock;
  return f;
}

LOGFONT Lf(const char* face, int height, int weight = 400) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace

QImage* HDC__::Target() {
  if (kind == Device) return nullptr;  // its pixels cannot be read
  if (kind == Memory) return s.bitmap ? &s.bitmap->image : nullptr;
  return Valid(hwnd) ? &WindowImage(hwnd) : nullptr;
}

namespace layer {

void ReleasePainters(QImage* image) {
  auto& act = Active();
  auto it = act.find(image);
  if (it == act.end()) return;
  HDC dc = it->second;
  act.erase(it);
  dc->painter.end();
}

HDC NewWindowDC(HWND hwnd, HDC__::Kind kind, const QRegion& clipClient) {
  EnsureQt();
  auto* dc = new HDC__;
  dc->kind = kind;
  dc->hwnd = hwnd;
  QRect client(hwnd->clientRect.Left, hwnd->clientRect.Top, hwnd->clientRect.Width(), hwnd->clientRect.Height());
  if (kind == HDC__::WindowWhole) {
    dc->origin = QPoint(0, 0);
    dc->vis = QRegion(0, 0, hwnd->windowRect.Width(), hwnd->windowRect.Height());
  } else {
    dc->origin = client.topLeft();
    dc->vis = kind == HDC__::Paint ? clipClient.translated(client.topLeft()).intersected(client) : QRegion(client);
  }
  dc->s.font = DefaultFont();
  dc->s.brush = GetStockBrush(WHITE_BRUSH);
  dc->s.pen = GetStockPen(BLACK_PEN);
  DCs().insert(dc);
  return dc;
}

void FreeDC(HDC dc) {
  if (!DCs().count(dc)) return;
  if (dc->kind == HDC__::Device) EndDeviceDC(dc);
  EndPainter(dc);
  if (dc->kind == HDC__::Memory) {
    // The selected bitmap and those held by saved states are free again.
    if (dc->s.bitmap) dc->s.bitmap->selected--;
    for (auto& st : dc->saved)
      if (st.bitmap) st.bitmap->selected--;
  }
  DCs().erase(dc);
  delete dc;
}

HDC CreateDeviceDC(QPaintDevice* device, const QRect& page, std::function<int(int)> caps) {
  EnsureQt();
  auto* dc = new HDC__;
  dc->kind = HDC__::Device;
  dc->device = device;
  dc->caps = std::move(caps);
  dc->origin = page.topLeft();
  dc->vis = QRegion(page);
  dc->s.font = DefaultFont();
  dc->s.brush = GetStockBrush(WHITE_BRUSH);
  dc->s.pen = GetStockPen(BLACK_PEN);
  if (device && !dc->painter.begin(device)) {
    delete dc;
    return nullptr;
  }
  DCs().insert(dc);
  return dc;
}

bool EndDeviceDC(HDC dc) {
  if (!dc || !DCs().count(dc) || dc->kind != HDC__::Device) return false;
  if (dc->painter.isActive()) dc->painter.end();
  dc->device = nullptr;
  return true;
}

void WindowDCsDestroyed(HWND hwnd) {
  std::vector<HDC> gone;
  for (HDC dc : DCs())
    if (dc->kind != HDC__::Memory && dc->hwnd == hwnd) gone.push_back(dc);
  for (HDC dc : gone) {
    EndPainter(dc);
    dc->hwnd = nullptr;
    dc->vis = QRegion();
  }
}

HFONT DefaultFont() { return GetStockFont(DEFAULT_GUI_FONT); }

// What measuring a font finds is kept by the Qt font it is drawn with: the
// fonts made alike (every editor makes its own, a style each) and the
// desktop's faces drawn by the same outline font are measured once. What
// the logical font alone decides (its marks, a bitmap face's pitch) is set
// on each font after.
MeasuredFontStore& MeasuredFonts() {
  static auto* m = new MeasuredFontStore;
  return *m;
}

namespace {

void Measure(const QFont& font, FontMeasures& m) {
  m.font = font;
  const QFontMetrics& fm = m.metrics.emplace(font);
  m.raw = QRawFont::fromFont(font, QFontDatabase::Any);
  TEXTMETRIC& tm = m.tm;
  tm.tmAscent = fm.ascent();
  tm.tmDescent = fm.descent();
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - font.pixelSize());
  tm.tmExternalLeading = std::max(0, fm.leading());
  tm.tmWeight = font.weight();
  tm.tmCharSet = RUSSIAN_CHARSET;
  tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR;
  m.reach = 2 * tm.tmHeight + std::max(fm.maxWidth(), 0);
  for (int b = 0; b < 256; ++b) {
    QChar qc(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(b))));
    quint32 g = 0;
    int ng = 1;
    if (m.raw.isValid()) m.raw.glyphIndexesForChars(&qc, 1, &g, &ng);
    m.glyph[static_cast<size_t>(b)] = g;
  }
}

// The widths of the metrics, which every character of the code page
// decides: one width for all makes the font fixed-pitch.
void SumWidths(FontMeasures& m) {
  if (m.widths) return;
  int first = -1;
  bool fixed = true;
  int maxw = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (!m.known[byte]) MeasureChar(m, byte);
    const int adv = m.advance[byte];
    if (b >= 0x20 && b != 0x98 && b != 0x7F && m.glyph[byte] != 0) {
      if (first < 0) first = adv;
      else if (adv != first) fixed = false;
      maxw = std::max(maxw, adv);
    }
  }
  TEXTMETRIC& tm = m.tm;
  if (fixed && first > 0) {
    tm.tmAveCharWidth = tm.tmMaxCharWidth = first;
    tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR;
  } else {
    tm.tmAveCharWidth = m.metrics->averageCharWidth();
    tm.tmMaxCharWidth = std::max(maxw, static_cast<int>(tm.tmAveCharWidth));
    tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH;
  }
  m.widths = true;
}

// What the logical font alone decides of its metrics.
void SetMarks(HFONT f) {
  TEXTMETRIC& tm = f->tm;
  tm.tmItalic = f->lf.lfItalic;
  tm.tmUnderlined = f->lf.lfUnderline;
  tm.tmStruckOut = f->lf.lfStrikeOut;
  // The desktop's proportional bitmap faces are drawn by outline fonts here,
  // but they are reported as what they are: they cannot be turned, so
  // callers that turn text choose an outline face instead.
  const AnsiString face = LowerCase(AnsiString(f->lf.lfFaceName));
  if (face == "ms sans serif" || face == "ms serif" || face == "system" || face == "small fonts")
    tm.tmPitchAndFamily &= static_cast<Byte>(~(TMPF_TRUETYPE | TMPF_VECTOR));
}

}  // namespace

void MeasureChar(FontMeasures& m, unsigned char b) {
  QChar qc(static_cast<char16_t>(cp1251::ToUnicode(b)));
  const quint32 g = m.glyph[b];
  // A character the font lacks is drawn as its empty box (glyph 0), and
  // measured as that box in the font alone, never as the glyph some other
  // font of the desktop has for it (looking through the desktop's fonts for
  // the code page's control characters cost more than all the rest of the
  // measuring).
  if (g == 0 && !m.alone) {
    QFont own = m.font;
    own.setStyleStrategy(static_cast<QFont::StyleStrategy>(own.styleStrategy() | QFont::NoFontMerging));
    m.alone.emplace(own);
  }
  int adv = 0;
  ABC& abc = m.abc[b];
  if (g != 0 && m.raw.isValid()) {
    // By its glyph in the font that draws it: asked by character, Qt would
    // load the font once more for each script (Cyrillic, say), and a font
    // load costs as much as measuring a thousand characters.
    QPointF advance;
    m.raw.advancesForGlyphIndexes(&g, &advance, 1);
    const QRectF box = m.raw.boundingRect(g);
    adv = qRound(advance.x());
    abc.abcA = qRound(box.x());
    abc.abcC = qRound(advance.x() - box.x() - box.width());
  } else {
    const QFontMetrics& own = g == 0 ? *m.alone : *m.metrics;
    adv = own.horizontalAdvance(qc);
    abc.abcA = own.leftBearing(qc);
    abc.abcC = own.rightBearing(qc);
  }
  m.advance[b] = adv;
  int bw = adv - abc.abcA - abc.abcC;
  if (bw <= 0) {
    abc.abcA = 0;
    abc.abcC = 0;
    bw = adv;
  }
  abc.abcB = static_cast<UINT>(std::max(bw, 0));
  m.known[b] = true;
}

void FinishQtFont(HFONT f) {
  f->unfinished = false;
  QFont& q = f->qfont;
  const LOGFONT& lf = f->lf;
  // A positive height is the cell's: the size whose ascent and descent
  // make it.
  if (lf.lfHeight > 0) {
    QFontMetrics fm(q);
    int cell = fm.ascent() + fm.descent();
    if (cell > 0 && cell != lf.lfHeight) q.setPixelSize(std::max(1, (lf.lfHeight * lf.lfHeight + cell / 2) / cell));
  }
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH && !QFontInfo(q).fixedPitch()) q.setFamily(QStringLiteral("Liberation Mono"));
}

void MeasureFont(HFONT f) {
  if (f->measured) return;
  EnsureQt();
  f->measured = true;
  auto& known = MeasuredFonts();
  const QString key = QtFont(f).key();
  auto it = known.find(key);
  if (it == known.end()) {
    // Fonts are few; a program making ever new sizes starts the store anew
    // (the fonts measured keep what they share).
    if (known.size() >= 512) known.clear();
    it = known.emplace(key, std::make_shared<FontMeasures>()).first;
    Measure(QtFont(f), *it->second);
  }
  f->measures = it->second;
  const FontMeasures& m = *f->measures;
  f->raw = m.raw;
  f->tm = m.tm;
  f->glyph = m.glyph;
  SetMarks(f);
}

void MeasureWidths(HFONT f) {
  MeasureFont(f);
  if (f->widthsMeasured) return;
  SumWidths(*f->measures);
  f->tm = f->measures->tm;
  SetMarks(f);
  f->widthsMeasured = true;
}

int AverageCharWidth(HFONT f) {
  MeasureFont(f);
  FontMeasures& m = *f->measures;
  if (m.widths) return m.tm.tmAveCharWidth;
  // As SumWidths decides: the first width when every character has it.
  int first = -1;
  for (int b = 0x20; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (b == 0x98 || b == 0x7F || m.glyph[byte] == 0) continue;
    const int adv = CharAdvance(m, byte);
    if (first < 0) first = adv;
    else if (adv != first) return m.metrics->averageCharWidth();
  }
  return first > 0 ? first : m.metrics->averageCharWidth();
}

int InkReach(HFONT f) {
  return f->widthsMeasured ? f->tm.tmHeight + f->tm.tmMaxCharWidth : f->measures->reach;
}

}  // namespace layer

AnsiString MappedFontFace(const AnsiString& face) {
  static const struct {
    const char* win;
    const char* ours;
  } map[] = {
      {"courier new", "Liberation Mono"},     {"courier", "Liberation Mono"},
      {"fixedsys", "Liberation Mono"},        {"terminal", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},  {"consolas", "Liberation Mono"},
      {"arial", "Liberation Sans"},           {"helvetica", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},          {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"}, {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"},  {"verdana", "DejaVu Sans"},
      {"segoe ui", "Liberation Sans"},        {"system", "Liberation Sans"},
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},       {"georgia", "Liberation Serif"},
  };
  AnsiString low = LowerCase(face);
  if (low.empty()) return "Liberation Sans";
  for (auto& m : map)
    if (low == m.win) return m.ours;
  return face;
}

// ---------------------------------------------------------------------------
// Objects

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  EnsureQt();
  return MakeFont(*lf, false);
}

HBRUSH CreateSolidBrush(COLORREF c) {
  auto* b = new HBRUSH__;
  b->color = c & 0xFFFFFF;
  return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF c) {
  auto* b = new HBRUSH__;
  b->style = 2;
  b->hatch = hatch;
  b->color = c & 0xFFFFFF;
  return b;
}

HBRUSH CreatePatternBrush(HBITMAP bm) {
  if (!bm) return nullptr;
  auto* b = new HBRUSH__;
  b->style = 3;
  b->pattern = bm->image.copy();
  return b;
}

HPEN CreatePen(int style, int width, COLORREF c) {
  auto* p = new HPEN__;
  p->style = style;
  p->width = std::max(width, 1);
  p->color = c & 0xFFFFFF;
  return p;
}

HBITMAP CreateBitmap(int w, int h) {
  EnsureQt();
  auto* b = new HBITMAP__;
  b->image = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  b->image.fill(Qt::white);
  if (w <= 0 || h <= 0) b->image = QImage(1, 1, QImage::Format_RGB32), b->image.fill(Qt::white);
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC, int w, int h) {
  HBITMAP b = CreateBitmap(w, h);
  b->image.fill(Qt::black);
  return b;
}

HRGN CreateRectRgn(int l, int t, int r, int b) {
  auto* g = new HRGN__;
  TRect n = Norm(Rect(l, t, r, b));
  if (!IsRectEmpty(n)) g->rgn = QRegion(QR(n));
  return g;
}

HRGN CreateRectRgnIndirect(const TRect* r) { return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr; }

HRGN CreatePolygonRgn(const TPoint* pts, int count) {
  auto* g = new HRGN__;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].X, pts[i].Y);
  g->rgn = QRegion(poly, Qt::OddEvenFill);
  return g;
}

namespace {
template <typename T>
bool SelectedAnywhere(T* obj) {
  for (HDC dc : DCs()) {
    if constexpr (std::is_same_v<T, HFONT__>) {
      if (dc->s.font == obj) return true;
    } else if constexpr (std::is_same_v<T, HBRUSH__>) {
      if (dc->s.brush == obj) return true;
    } else if constexpr (std::is_same_v<T, HPEN__>) {
      if (dc->s.pen == obj) return true;
    } else {
      if (dc->s.bitmap == obj) return true;
    }
  }
  return false;
}
}  // namespace

// An object selected into a context is not deleted (DeleteObject fails).
bool DeleteObject(HFONT o) {
  if (!o || o->stock) return o != nullptr;
  if (SelectedAnywhere(o)) return false;
  delete o;
  return true;
}
bool DeleteObject(HBRUSH o) {
  if (!o || o->stock) return o != nullptr;
  if (SelectedAnywhere(o)) return false;
  delete o;
  return true;
}
bool DeleteObject(HPEN o) {
  if (!o || o->stock) return o != nullptr;
  if (SelectedAnywhere(o)) return false;
  delete o;
  return true;
}
bool DeleteObject(HBITMAP o) {
  if (!o) return false;
  if (o->selected > 0 || SelectedAnywhere(o)) return false;
  ReleasePainters(&o->image);
  delete o;
  return true;
}
// A region a window owns (SetWindowRgn) is not deleted.
bool DeleteObject(HRGN o) {
  if (!o || RegionOwnedByWindow(o)) return false;
  delete o;
  return true;
}

bool GetObject(HFONT f, LOGFONT* out) {
  if (!f || !out) return false;
  *out = f->lf;
  return true;
}

TSize GetBitmapSize(HBITMAP b) { return b ? TSize{b->image.width(), b->image.height()} : TSize{}; }

HBRUSH GetStockBrush(int i) {
  static HBRUSH b[6] = {MakeStockBrush(0, RGB(255, 255, 255)), MakeStockBrush(0, RGB(192, 192, 192)),
                        MakeStockBrush(0, RGB(128, 128, 128)), MakeStockBrush(0, RGB(64, 64, 64)),
                        MakeStockBrush(0, RGB(0, 0, 0)),       MakeStockBrush(1, 0)};
  return i >= 0 && i <= 5 ? b[i] : nullptr;
}

HPEN GetStockPen(int i) {
  static HPEN p[3] = {MakeStockPen(PS_SOLID, RGB(255, 255, 255)), MakeStockPen(PS_SOLID, 0),
                      MakeStockPen(PS_NULL, 0)};
  return i >= WHITE_PEN && i <= NULL_PEN ? p[i - WHITE_PEN] : nullptr;
}

HFONT GetStockFont(int i) {
  EnsureQt();
  // Each made when first asked for: making the system font measures it.
  switch (i) {
    case DEFAULT_GUI_FONT: case ANSI_VAR_FONT: {
      static HFONT gui = MakeFont(Lf("MS Sans Serif", -11), true);
      return gui;
    }
    case SYSTEM_FONT: {
      static HFONT sys = MakeFont(Lf("System", 16, 700), true);
      return sys;
    }
    case ANSI_FIXED_FONT: case OEM_FIXED_FONT: {
      static HFONT fixed = MakeFont(Lf("Courier New", -13), true);
      return fixed;
    }
  }
  return nullptr;
}

HBRUSH GetSysColorBrush(int index) {
  static HBRUSH__ brushes[31];
  if (index < 0 || index >= 31) return nullptr;
  brushes[index].stock = true;
  brushes[index].color = GetSysColor(index);
  return &brushes[index];
}

// ---------------------------------------------------------------------------
// Contexts

// A null window is the desktop: its context draws over the screen (what
// XOR drawing changes is shown) and reads what the screen shows.
HDC GetDC(HWND h) { return GetDCEx(h, nullptr, 0); }

HDC GetWindowDC(HWND h) { return GetDCEx(h, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND, HDC dc) {
  if (!dc || !DCs().count(dc)) return 0;
  FreeDC(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  EnsureQt();
  auto* dc = new HDC__;
  dc->kind = HDC__::Memory;
  static HBITMAP one = CreateBitmap(1, 1);
  dc->s.bitmap = one;
  one->selected++;
  dc->vis = QRegion(0, 0, 1, 1);
  dc->s.font = DefaultFont();
  dc->s.brush = GetStockBrush(WHITE_BRUSH);
  dc->s.pen = GetStockPen(BLACK_PEN);
  DCs().insert(dc);
  return dc;
}

bool DeleteDC(HDC dc) {
  if (!dc || !DCs().count(dc)) return false;
  FreeDC(dc);
  return true;
}

HFONT SelectObject(HDC dc, HFONT f) {
  if (!dc || !f) return nullptr;
  HFONT old = dc->s.font;
  dc->s.font = f;
  return old;
}
HBRUSH SelectObject(HDC dc, HBRUSH b) {
  if (!dc || !b) return nullptr;
  HBRUSH old = dc->s.brush;
  dc->s.brush = b;
  return old;
}
HPEN SelectObject(HDC dc, HPEN p) {
  if (!dc || !p) return nullptr;
  HPEN old = dc->s.pen;
  dc->s.pen = p;
  return old;
}
HBITMAP SelectObject(HDC dc, HBITMAP b) {
  if (!dc || !b || dc->kind != HDC__::Memory) return nullptr;
  EndPainter(dc);
  HBITMAP old = dc->s.bitmap;
  if (old) old->selected--;
  dc->s.bitmap = b;
  b->selected++;
  dc->vis = QRegion(0, 0, b->image.width(), b->image.height());
  dc->clipDirty = true;
  return old;
}

HFONT GetCurrentFont(HDC dc) { return dc ? dc->s.font : nullptr; }
HBRUSH GetCurrentBrush(HDC dc) { return dc ? dc->s.brush : nullptr; }
HPEN GetCurrentPen(HDC dc) { return dc ? dc->s.pen : nullptr; }

int SaveDC(HDC dc) {
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  if (dc->s.bitmap) dc->s.bitmap->selected++;
  return static_cast<int>(dc->saved.size());
}

bool RestoreDC(HDC dc, int level) {
  if (!dc) return false;
  int n = static_cast<int>(dc->saved.size());
  int target = level < 0 ? n + level + 1 : level;
  if (target < 1 || target > n) return false;
  while (static_cast<int>(dc->saved.size()) >= target) {
    HDC__::State st = dc->saved.back();
    dc->saved.pop_back();
    if (static_cast<int>(dc->saved.size()) + 1 == target) {
      if (dc->s.bitmap != st.bitmap) {
        EndPainter(dc);
        if (st.bitmap) dc->vis = QRegion(0, 0, st.bitmap->image.width(), st.bitmap->image.height());
      }
      if (dc->s.bitmap) dc->s.bitmap->selected--;
      dc->s = st;
    } else if (st.bitmap) {
      st.bitmap->selected--;
    }
  }
  dc->clipDirty = true;
  return true;
}

namespace {
// The DC-state setters: store the new value, answer the old one; a null DC
// changes nothing and answers the call's failure value.
template <typename T>
T ExchangeState(HDC dc, T HDC__::State::*field, T value, T failure) {
  if (!dc) return failure;
  T old = dc->s.*field;
  dc->s.*field = value;
  return old;
}
}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF c) {
  return ExchangeState(dc, &HDC__::State::textColor, c & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->s.textColor : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  return ExchangeState(dc, &HDC__::State::bkColor, c & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->s.bkColor : CLR_INVALID; }
int SetBkMode(HDC dc, int m) { return ExchangeState(dc, &HDC__::State::bkMode, m, 0); }
int GetBkMode(HDC dc) { return dc ? dc->s.bkMode : 0; }
int SetROP2(HDC dc, int r) { return ExchangeState(dc, &HDC__::State::rop2, r, 0); }
int GetROP2(HDC dc) { return dc ? dc->s.rop2 : 0; }
UINT SetTextAlign(HDC dc, UINT a) { return ExchangeState(dc, &HDC__::State::textAlign, a, UINT{0}); }
UINT GetTextAlign(HDC dc) { return dc ? dc->s.textAlign : 0; }
int SetTextCharacterExtra(HDC dc, int e) { return ExchangeState(dc, &HDC__::State::charExtra, e, 0); }
int GetTextCharacterExtra(HDC dc) { return dc ? dc->s.charExtra : 0; }
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.brushOrg;
  dc->s.brushOrg = {x, y};
  return true;
}
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.viewport;
  dc->s.viewport = {x, y};
  return true;
}
bool GetViewportOrgEx(HDC dc, TPoint* org) {
  if (!dc || !org) return false;
  *org = dc->s.viewport;
  return true;
}
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.viewport;
  dc->s.viewport.X += dx;
  dc->s.viewport.Y += dy;
  return true;
}

// ---------------------------------------------------------------------------
// Clipping

namespace {
int RegionType(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
QRegion DeviceVis(HDC dc) { return dc->vis.translated(-dc->origin); }
QRegion CurrentClipDevice(HDC dc) { return dc->s.clip ? *dc->s.clip : DeviceVis(dc); }
int ClipResult(HDC dc) {
  dc->clipDirty = true;
  QRegion r = CurrentClipDevice(dc) & DeviceVis(dc);
  return RegionType(r);
}
}  // namespace

int SelectClipRgn(HDC dc, HRGN rgn) {
  if (!dc) return ERROR_REGION;
  if (rgn) dc->s.clip = rgn->rgn;
  else dc->s.clip.reset();
  return ClipResult(dc);
}

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
  if (!dc) return ERROR_REGION;
  if (mode == RGN_COPY) return SelectClipRgn(dc, rgn);
  if (!rgn) return ERROR_REGION;
  QRegion cur = CurrentClipDevice(dc);
  switch (mode) {
    case RGN_AND: cur &= rgn->rgn; break;
    case RGN_OR: cur |= rgn->rgn; break;
    case RGN_XOR: cur ^= rgn->rgn; break;
    case RGN_DIFF: cur -= rgn->rgn; break;
  }
  dc->s.clip = cur;
  return ClipResult(dc);
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  if (!dc) return ERROR_REGION;
  QRect q = QR(Norm(Rect(l, t, r, b))).translated(dc->s.viewport.X, dc->s.viewport.Y);
  dc->s.clip = CurrentClipDevice(dc) & q;
  return ClipResult(dc);
}

int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  if (!dc) return ERROR_REGION;
  QRect q = QR(Norm(Rect(l, t, r, b))).translated(dc->s.viewport.X, dc->s.viewport.Y);
  dc->s.clip = CurrentClipDevice(dc) - q;
  return ClipResult(dc);
}

int GetClipBox(HDC dc, TRect* rect) {
  if (!dc || !rect) return ERROR_REGION;
  QRegion r = (CurrentClipDevice(dc) & DeviceVis(dc)).translated(-dc->s.viewport.X, -dc->s.viewport.Y);
  *rect = r.isEmpty() ? TRect{} : TR(r.boundingRect());
  return RegionType(r);
}

int GetClipRgn(HDC dc, HRGN rgn) {
  if (!dc || !rgn) return -1;
  if (!dc->s.clip) return 0;
  rgn->rgn = *dc->s.clip;
  return 1;
}

bool PtVisible(HDC dc, int x, int y) {
  if (!dc) return false;
  QPoint p(x + dc->s.viewport.X, y + dc->s.viewport.Y);
  return (CurrentClipDevice(dc) & DeviceVis(dc)).contains(p);
}

bool RectVisible(HDC dc, const TRect* r) {
  if (!dc || !r) return false;
  const QRect q = QR(Norm(*r)).translated(dc->s.viewport.X, dc->s.viewport.Y);
  // Asked of each child control a paint reaches: the visible region is
  // looked at where it is, without making a copy of it.
  if (!dc->vis.intersects(q.translated(dc->origin))) return false;
  return !dc->s.clip || (*dc->s.clip & q).translated(dc->origin).intersects(dc->vis);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  if (!dst || !a) return ERROR_REGION;
  QRegion r;
  switch (mode) {
    case RGN_COPY: r = a->rgn; break;
    case RGN_AND: if (!b) return ERROR_REGION; r = a->rgn & b->rgn; break;
    case RGN_OR: if (!b) return ERROR_REGION; r = a->rgn | b->rgn; break;
    case RGN_XOR: if (!b) return ERROR_REGION; r = a->rgn ^ b->rgn; break;
    case RGN_DIFF: if (!b) return ERROR_REGION; r = a->rgn - b->rgn; break;
    default: return ERROR_REGION;
  }
  dst->rgn = r;
  return RegionType(r);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  if (!rgn) return ERROR_REGION;
  rgn->rgn.translate(dx, dy);
  return RegionType(rgn->rgn);
}

int GetRgnBox(HRGN rgn, TRect* r) {
  if (!rgn || !r) return ERROR_REGION;
  *r = rgn->rgn.isEmpty() ? TRect{} : TR(rgn->rgn.boundingRect());
  return RegionType(rgn->rgn);
}

bool PtInRegion(HRGN rgn, int x, int y) { return rgn && rgn->rgn.contains(QPoint(x, y)); }
bool RectInRegion(HRGN rgn, const TRect* r) { return rgn && r && rgn->rgn.intersects(QR(Norm(*r))); }
bool EqualRgn(HRGN a, HRGN b) { return a && b && a->rgn == b->rgn; }
bool SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  if (!rgn) return false;
  TRect n = Norm(Rect(l, t, r, b));
  rgn->rgn = IsRectEmpty(n) ? QRegion() : QRegion(QR(n));
  return true;
}

bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  if (!dc || !rgn || !brush) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  for (const QRect& r : rgn->rgn.translated(Off(dc))) FillImageRect(dc, p, r, brush);
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

int FillRect(HDC dc, const TRect* rect, HBRUSH brush) {
  if (!dc || !rect || !brush) return 0;
  QPainter* p = Begin(dc);
  if (!p) return 0;
  TRect r = *rect;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return 1;
  FillImageRect(dc, p, QR(r).translated(Off(dc)), brush);
  return 1;
}

int FrameRect(HDC dc, const TRect* rect, HBRUSH brush) {
  if (!dc || !rect || !brush) return 0;
  TRect r = *rect;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return 1;
  QPainter* p = Begin(dc);
  if (!p) return 0;
  QRect q = QR(r).translated(Off(dc));
  FillImageRect(dc, p, QRect(q.left(), q.top(), q.width(), 1), brush);
  FillImageRect(dc, p, QRect(q.left(), q.bottom(), q.width(), 1), brush);
  FillImageRect(dc, p, QRect(q.left(), q.top(), 1, q.height()), brush);
  FillImageRect(dc, p, QRect(q.right(), q.top(), 1, q.height()), brush);
  return 1;
}

bool InvertRect(HDC dc, const TRect* rect) {
  if (!dc || !rect) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  QRect q = QR(Norm(*rect)).translated(Off(dc));
  p->setCompositionMode(QPainter::RasterOp_NotDestination);
  p->fillRect(q, Qt::black);
  Touch(dc, q);
  return true;
}

bool DrawFocusRect(HDC dc, const TRect* rect) {
  if (!dc || !rect) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  QRect q = QR(Norm(*rect)).translated(Off(dc));
  if (q.isEmpty()) return true;
  QVector<QPoint> pts;
  auto add = [&](int x, int y) {
    if (((x + y) & 1) == 0) pts << QPoint(x, y);
  };
  for (int x = q.left(); x <= q.right(); ++x) {
    add(x, q.top());
    if (q.bottom() != q.top()) add(x, q.bottom());
  }
  for (int y = q.top() + 1; y < q.bottom(); ++y) {
    add(q.left(), y);
    if (q.right() != q.left()) add(q.right(), y);
  }
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->setPen(Qt::white);
  p->drawPoints(pts.data(), static_cast<int>(pts.size()));
  Touch(dc, q);
  return true;
}

namespace {

// Cosmetic pen patterns: on/off runs.
const std::vector<int>& Pattern(int style) {
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
  }
  return solid;
}

// A dotted or dashed horizontal or vertical line copied in one colour
// straight into the pixels of the image the painter is on, within its clip
// (the painter would take each dot as a point of its own). False when the
// painter is not plainly on such an image.
bool PatternedLineInImage(QPainter* p, const std::vector<int>& pat, int x0, int y0, int x1, int y1, QColor color) {
  if (p->device() == nullptr || p->device()->devType() != QInternal::Image) return false;
  auto* img = static_cast<QImage*>(p->device());
  const QImage::Format f = img->format();
  if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
      !img->isDetached() || p->compositionMode() != QPainter::CompositionMode_Source ||
      p->transform().type() != QTransform::TxNone)
    return false;
  const bool horizontal = y0 == y1;
  const int length = horizontal ? std::abs(x1 - x0) : std::abs(y1 - y0);
  const int step = (horizontal ? x1 >= x0 : y1 >= y0) ? 1 : -1;
  const QRgb rgb = color.rgb() | 0xFF000000u;
  const qsizetype stride = img->bytesPerLine() / 4;
  auto* bits = reinterpret_cast<QRgb*>(img->bits());
  const int across = horizontal ? y0 : x0;
  const int start = horizontal ? x0 : y0;
  const int period = std::accumulate(pat.begin(), pat.end(), 0);
  // The dashes of one period of the pattern: where each starts and ends.
  std::array<std::pair<int, int>, 8> dashes{};
  std::size_t dashCount = 0;
  for (std::size_t seg = 0, at = 0; seg < pat.size(); at += static_cast<std::size_t>(pat[seg]), ++seg)
    if (seg % 2 == 0 && dashCount < dashes.size())
      dashes[dashCount++] = {static_cast<int>(at), static_cast<int>(at) + pat[seg]};
  const qsizetype by = horizontal ? step : step * stride;
  QRgb* first = bits + y0 * stride + x0;
  // The pixels the clip lets through, a stretch of the line for each of
  // its rectangles the line crosses, period by period of the pattern.
  const QRegion clip = p->hasClipping() ? p->clipRegion() & img->rect() : QRegion(img->rect());
  for (const QRect& r : clip) {
    if (across < (horizontal ? r.top() : r.left()) || across > (horizontal ? r.bottom() : r.right())) continue;
    const int lo = horizontal ? r.left() : r.top(), hi = horizontal ? r.right() : r.bottom();
    // Indices i with start + i * step inside lo..hi.
    int a = step > 0 ? lo - start : start - hi, b = step > 0 ? hi - start : start - lo;
    a = std::max(a, 0);
    b = std::min(b, length - 1);
    for (int from = a - a % period; from <= b; from += period)
      for (std::size_t d = 0; d < dashCount; ++d) {
        const int i0 = std::max(a, from + dashes[d].first), i1 = std::min(b + 1, from + dashes[d].second);
        if (i0 >= i1) continue;
        QRgb* px = first + i0 * by;
        for (int i = i0; i < i1; ++i, px += by) *px = rgb;
      }
  }
  return true;
}

// A line from (x0, y0) to (x1, y1) in image coordinates, without its end
// point, in the pen of the context.
void DrawLineImage(HDC dc, QPainter* p, int x0, int y0, int x1, int y1) {
  HPEN pen = dc->s.pen;
  if (!pen || pen->style == PS_NULL) return;
  const int reach = std::max(pen->width, 1);
  if (OutsideClip(dc, QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)))
                          .adjusted(-reach, -reach, reach, reach)))
    return;
  QColor color = ToQColor(pen->color);
  QPainter::CompositionMode mode;
  if (!Rop2Mode(dc->s.rop2, mode, color)) return;
  p->setCompositionMode(mode);
  if (pen->width > 1) {
    QPen qp(color, pen->width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p->setPen(qp);
    p->drawLine(x0, y0, x1, y1);
    Touch(dc, QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)))
                  .adjusted(-pen->width, -pen->width, pen->width, pen->width));
    return;
  }
  const auto& pat = Pattern(pen->style);
  if (pat.empty() && (y0 == y1 || x0 == x1)) {
    QRect r;
    if (y0 == y1) r = x1 >= x0 ? QRect(x0, y0, x1 - x0, 1) : QRect(x1 + 1, y0, x0 - x1, 1);
    else r = y1 >= y0 ? QRect(x0, y0, 1, y1 - y0) : QRect(x0, y1 + 1, 1, y0 - y1);
    if (!r.isEmpty()) {
      p->fillRect(r, color);
      Touch(dc, r);
    }
    return;
  }
  if ((y0 == y1 || x0 == x1) && PatternedLineInImage(p, pat, x0, y0, x1, y1, color)) {
    Touch(dc, QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))));
    return;
  }
  QVector<QPoint> pts;
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, x = x0, y = y0;
  size_t seg = 0;
  int left = pat.empty() ? 0 : pat[0];
  while (!(x == x1 && y == y1)) {
    bool on = pat.empty() || (seg % 2 == 0);
    if (on) pts << QPoint(x, y);
    if (!pat.empty() && --left == 0) {
      seg = (seg + 1) % pat.size();
      left = pat[seg];
    }
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  if (!pts.isEmpty()) {
    p->setPen(color);
    p->drawPoints(pts.data(), static_cast<int>(pts.size()));
    Touch(dc, QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))));
  }
}

}  // namespace

bool MoveToEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.pos;
  dc->s.pos = {x, y};
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  if (!dc) return false;
  QPainter* p = Begin(dc);
  if (p) {
    QPoint o = Off(dc);
    DrawLineImage(dc, p, dc->s.pos.X + o.x(), dc->s.pos.Y + o.y(), x + o.x(), y + o.y());
  }
  dc->s.pos = {x, y};
  return true;
}

bool GetCurrentPositionEx(HDC dc, TPoint* pt) {
  if (!dc || !pt) return false;
  *pt = dc->s.pos;
  return true;
}

bool Polyline(HDC dc, const TPoint* pts, int count) {
  if (!dc || !pts || count < 2) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  QPoint o = Off(dc);
  for (int i = 1; i < count; ++i)
    DrawLineImage(dc, p, pts[i - 1].X + o.x(), pts[i - 1].Y + o.y(), pts[i].X + o.x(), pts[i].Y + o.y());
  return true;
}

bool Rectangle(HDC dc, int l, int t, int r, int b) {
  if (!dc) return false;
  TRect n = Norm(Rect(l, t, r, b));
  QPainter* p = Begin(dc);
  if (!p) return false;
  QPoint o = Off(dc);
  HPEN pen = dc->s.pen;
  bool noPen = !pen || pen->style == PS_NULL;
  if (noPen) {
    // Without a pen the fill stops one pixel short on the right and bottom.
    QRect q(n.Left, n.Top, n.Width() - 1, n.Height() - 1);
    if (!q.isEmpty()) FillImageRect(dc, p, q.translated(o), dc->s.brush, dc->s.rop2);
    return true;
  }
  int w = pen->width;
  QRect inner(n.Left + w, n.Top + w, n.Width() - 2 * w, n.Height() - 2 * w);
  if (!inner.isEmpty()) FillImageRect(dc, p, inner.translated(o), dc->s.brush, dc->s.rop2);
  QColor color = ToQColor(pen->color);
  QPainter::CompositionMode mode;
  if (!Rop2Mode(dc->s.rop2, mode, color)) return true;
  QRect outer = QR(n).translated(o);
  if (outer.isEmpty()) return true;
  if (pen->style != PS_SOLID && pen->style != PS_INSIDEFRAME && w == 1) {
    int L = outer.left(), T = outer.top(), R = outer.right(), B = outer.bottom();
    DrawLineImage(dc, p, L, T, R, T);
    DrawLineImage(dc, p, R, T, R, B);
    DrawLineImage(dc, p, R, B, L, B);
    DrawLineImage(dc, p, L, B, L, T);
    return true;
  }
  p->setCompositionMode(mode);
  QRegion frame = QRegion(outer) - QRegion(outer.adjusted(w, w, -w, -w));
  for (const QRect& q : frame) p->fillRect(q, color);
  Touch(dc, outer);
  return true;
}

namespace {
void ShapeSetup(HDC dc, QPainter* p) {
  HPEN pen = dc->s.pen;
  if (!pen || pen->style == PS_NULL) p->setPen(Qt::NoPen);
  else p->setPen(QPen(ToQColor(pen->color), pen->width > 1 ? pen->width : 0));
  HBRUSH b = dc->s.brush;
  if (!b || b->style == 1) p->setBrush(Qt::NoBrush);
  else p->setBrush(MakeBrush(dc, b));
  QColor dummy;
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  Rop2Mode(dc->s.rop2, mode, dummy);
  p->setCompositionMode(mode);
}
}  // namespace

bool Ellipse(HDC dc, int l, int t, int r, int b) {
  if (!dc) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  TRect n = Norm(Rect(l, t, r, b));
  ShapeSetup(dc, p);
  QRect q = QRect(n.Left, n.Top, n.Width() - 1, n.Height() - 1).translated(Off(dc));
  p->drawEllipse(q);
  Touch(dc, q.adjusted(-1, -1, 1, 1));
  return true;
}

bool RoundRect(HDC dc, int l, int t, int r, int b, int w, int h) {
  if (!dc) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  TRect n = Norm(Rect(l, t, r, b));
  ShapeSetup(dc, p);
  QRect q = QRect(n.Left, n.Top, n.Width() - 1, n.Height() - 1).translated(Off(dc));
  p->drawRoundedRect(q, w / 2.0, h / 2.0);
  Touch(dc, q.adjusted(-1, -1, 1, 1));
  return true;
}

bool Polygon(HDC dc, const TPoint* pts, int count) {
  if (!dc || !pts || count < 2) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  QPolygon poly;
  QPoint o = Off(dc);
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].X, pts[i].Y) + o;
  ShapeSetup(dc, p);
  p->drawPolygon(poly, Qt::OddEvenFill);
  Touch(dc, poly.boundingRect().adjusted(-1, -1, 1, 1));
  return true;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
  if (!dc) return CLR_INVALID;
  if (dc->kind == HDC__::Device) {
    QPainter* p = Begin(dc);
    if (!p) return CLR_INVALID;
    p->fillRect(QRect(QPoint(x, y) + Off(dc), QSize(1, 1)), ToQColor(c));
    return c & 0xFFFFFF;
  }
  QImage* img = dc->Target();
  if (!img) return CLR_INVALID;
  QPoint q = QPoint(x, y) + Off(dc);
  if (!ClipInImage(dc).contains(q) || !img->rect().contains(q)) return CLR_INVALID;
  // The context's own painter on a true-colour image sets the pixel: ending
  // it would only have the next line or fill of a glyph begin it again.
  const auto active = Active().find(img);
  const QImage::Format f = img->format();
  if (active != Active().end() && active->second == dc &&
      (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)) {
    if (QPainter* p = Begin(dc)) p->fillRect(QRect(q, QSize(1, 1)), ToQColor(c));
  } else {
    ReleasePainters(img);
    img->setPixel(q, ToQColor(c).rgb());
  }
  Touch(dc, QRect(q, QSize(1, 1)));
  return c & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc) return CLR_INVALID;
  QImage* img = dc->Target();
  if (!img) return CLR_INVALID;
  QPoint q = QPoint(x, y) + Off(dc);
  if (!dc->vis.contains(q) || !img->rect().contains(q)) return CLR_INVALID;
  ReleasePainters(img);
  if (dc->kind != HDC__::Memory && IsDesktop(dc->hwnd))
    return FromQRgb(ComposeScreen(QRect(q + QPoint(dc->hwnd->windowRect.Left, dc->hwnd->windowRect.Top), QSize(1, 1))).pixel(0, 0));
  return FromQRgb(img->pixel(q));
}

// ---------------------------------------------------------------------------
// Block transfers

namespace {

bool RopMode(DWORD rop, QPainter::CompositionMode& m) {
  switch (rop) {
    case SRCCOPY: m = QPainter::CompositionMode_Source; return true;
    case SRCPAINT: m = QPainter::RasterOp_SourceOrDestination; return true;
    case SRCAND: m = QPainter::RasterOp_SourceAndDestination; return true;
    case SRCINVERT: m = QPainter::RasterOp_SourceXorDestination; return true;
    case SRCERASE: m = QPainter::RasterOp_SourceAndNotDestination; return true;
    case NOTSRCCOPY: m = QPainter::RasterOp_NotSource; return true;
    case NOTSRCERASE: m = QPainter::RasterOp_NotSourceAndNotDestination; return true;
    case MERGEPAINT: m = QPainter::RasterOp_NotSourceOrDestination; return true;
  }
  return false;
}

bool PatternOnly(DWORD rop) {
  return rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

// Source pixels in image coordinates of the source context, with what
// lies outside the source left black.
QImage SourcePart(HDC src, QRect r) {
  QImage* img = src->Target();
  if (!img) return QImage();
  ReleasePainters(img);
  if (src->kind != HDC__::Memory && IsDesktop(src->hwnd)) {
    // The screen as shown, not the record of what was drawn over it.
    const QPoint origin(src->hwnd->windowRect.Left, src->hwnd->windowRect.Top);
    return ComposeScreen(r.translated(Off(src) + origin));
  }
  return img->copy(r.translated(Off(src)));
}

// An unscaled transfer whose source lies wholly inside its image draws
// straight from the source: no copy of the pixels is made (for a large
// bitmap that copy cost more than the drawing). Within one image this holds
// only while source and destination do not overlap. A mirrored one is done
// so for a plain copy between images of one 32-bit format, inside the
// target and its clipping. Answers false when it does not apply.
bool DrawSourceDirect(HDC dst, QPoint d, HDC src, const QRect& r, bool mx, bool my, DWORD rop) {
  QPainter::CompositionMode mode;
  if (!RopMode(rop, mode) || src->kind == HDC__::Device || dst->kind == HDC__::Device) return false;
  if (src->kind != HDC__::Memory && IsDesktop(src->hwnd)) return false;
  QImage* img = src->Target();
  QImage* target = dst->Target();
  if (!img || img->isNull() || !target || target->isNull()) return false;
  if (img->format() == QImage::Format_MonoLSB || img->format() == QImage::Format_Mono) return false;
  const QRect sr = r.translated(Off(src));
  if (sr.isEmpty() || !img->rect().contains(sr)) return false;
  const QRect dr(d + Off(dst), sr.size());
  if (img == target && dr.intersects(sr)) return false;
  if (mx || my) {
    if (rop != SRCCOPY || img->format() != target->format() || img->depth() != 32) return false;
    if (!target->rect().contains(dr) || (ClipInImage(dst) & dr) != QRegion(dr)) return false;
    ReleasePainters(img);
    ReleasePainters(target);
    const int n = sr.width();
    for (int row = 0; row < sr.height(); ++row) {
      const auto* from = reinterpret_cast<const QRgb*>(img->constScanLine(sr.top() + row)) + sr.left();
      auto* to = reinterpret_cast<QRgb*>(target->scanLine(my ? dr.bottom() - row : dr.top() + row)) + dr.left();
      if (mx)
        for (int i = 0; i < n; ++i) to[n - 1 - i] = from[i];
      else
        std::memcpy(to, from, static_cast<size_t>(n) * sizeof(QRgb));
    }
    Touch(dst, dr);
    return true;
  }
  if (img != target) ReleasePainters(img);
  QPainter* p = Begin(dst);
  if (!p) return false;
  p->setCompositionMode(mode);
  p->drawImage(dr.topLeft(), *img, sr);
  Touch(dst, dr);
  return true;
}

}  // namespace

bool PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  if (!dc) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  TRect n = Norm(Rect(x, y, x + w, y + h));
  QRect q = QR(n).translated(Off(dc));
  if (q.isEmpty()) return true;
  switch (rop) {
    case PATCOPY: FillImageRect(dc, p, q, dc->s.brush); break;
    case PATINVERT: FillImageRect(dc, p, q, dc->s.brush, R2_XORPEN); break;
    case DSTINVERT:
      p->setCompositionMode(QPainter::RasterOp_NotDestination);
      p->fillRect(q, Qt::black);
      break;
    case BLACKNESS: p->fillRect(q, Qt::black); break;
    case WHITENESS: p->fillRect(q, Qt::white); break;
    default: return false;
  }
  Touch(dc, q);
  return true;
}

bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!dst) return false;
  if (PatternOnly(rop)) return PatBlt(dst, x, y, w, h, rop);
  if (!src || w == 0 || h == 0 || sw == 0 || sh == 0) return false;
  QRect sr(sw < 0 ? sx + sw + 1 : sx, sh < 0 ? sy + sh + 1 : sy, std::abs(sw), std::abs(sh));
  if (std::abs(w) == std::abs(sw) && std::abs(h) == std::abs(sh) &&
      DrawSourceDirect(dst, QPoint(w < 0 ? x + w + 1 : x, h < 0 ? y + h + 1 : y), src, sr, (w < 0) != (sw < 0),
                       (h < 0) != (sh < 0), rop))
    return true;
  QImage part = SourcePart(src, sr);
  if (part.isNull()) return false;
  return StretchImage(dst, x, y, w, h, part, (w < 0) != (sw < 0), (h < 0) != (sh < 0), rop);
}

namespace {

// A raster operation of three operands, bit by bit: bit (P << 2 | S << 1
// | D) of the operation's index byte is the result for pattern bit P,
// source bit S and destination bit D.
std::uint32_t Rop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  const std::uint32_t index = (rop >> 16) & 0xFF;
  std::uint32_t out = 0;
  for (std::uint32_t i = 0; i < 8; ++i)
    if (index & (1u << i)) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return out;
}

}  // namespace

namespace layer {

bool StretchImage(HDC dst, int x, int y, int w, int h, QImage part, bool mx, bool my, DWORD rop) {
  if (!dst || part.isNull() || w == 0 || h == 0) return false;
  if (part.format() == QImage::Format_MonoLSB || part.format() == QImage::Format_Mono) {
    // A monochrome source shows its 0 bits in the text colour and its 1
    // bits in the background colour of the target.
    part.setColorTable({ToQColor(dst->s.textColor).rgb(), ToQColor(dst->s.bkColor).rgb()});
    part = part.convertToFormat(QImage::Format_RGB32);
  }
  if (mx || my) part = part.mirrored(mx, my);
  if (part.width() != std::abs(w) || part.height() != std::abs(h))
    part = part.scaled(std::abs(w), std::abs(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  QPoint d(w < 0 ? x + w + 1 : x, h < 0 ? y + h + 1 : y);
  QPainter::CompositionMode mode;
  if (RopMode(rop, mode)) {
    QPainter* p = Begin(dst);
    if (!p) return false;
    p->setCompositionMode(mode);
    QPoint at = d + Off(dst);
    p->drawImage(at, part);
    Touch(dst, QRect(at, part.size()));
    return true;
  }
  // Any other operation combines pattern, source and destination bits.
  QImage* img = dst->Target();
  if (!img || img->isNull()) return false;
  const QPoint at = d + Off(dst);
  const QRect area = QRect(at, part.size()).intersected(img->rect());
  if (area.isEmpty()) return true;
  ReleasePainters(img);
  QImage pattern(area.size(), QImage::Format_RGB32);
  pattern.fill(Qt::black);
  if (dst->s.brush && dst->s.brush->style != 1) {
    QPainter pp(&pattern);
    pp.translate(-area.topLeft());
    pp.fillRect(area, MakeBrush(dst, dst->s.brush));
  }
  part = part.convertToFormat(QImage::Format_RGB32);
  QImage result(area.size(), QImage::Format_RGB32);
  for (int yy = 0; yy < area.height(); ++yy) {
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(yy));
    auto* pat = reinterpret_cast<const QRgb*>(pattern.constScanLine(yy));
    auto* src = reinterpret_cast<const QRgb*>(part.constScanLine(yy + area.top() - at.y())) + (area.left() - at.x());
    auto* dest = reinterpret_cast<const QRgb*>(img->constScanLine(yy + area.top())) + area.left();
    for (int xx = 0; xx < area.width(); ++xx) out[xx] = Rop3(rop, pat[xx], src[xx], dest[xx]) | 0xFF000000u;
  }
  QPainter* p = Begin(dst);
  if (!p) return false;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(area.topLeft(), result);
  Touch(dst, area);
  return true;
}

QImage ContextPixels(HDC dc, const QRect& logical) { return dc ? SourcePart(dc, logical) : QImage(); }

QRect ContextImageRect(HDC dc, const QRect& logical) {
  QImage* img = dc ? dc->Target() : nullptr;
  if (!img) return QRect();
  return logical.translated(Off(dc)).intersected(img->rect()).intersected(ClipInImage(dc).boundingRect());
}

bool PutContextPixels(HDC dc, int x, int y, const QImage& img) {
  if (!dc) return false;
  QPainter* p = Begin(dc);
  if (!p) return false;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  QPoint at = QPoint(x, y) + Off(dc);
  p->drawImage(at, img);
  Touch(dc, QRect(at, img.size()));
  return true;
}

}  // namespace layer

bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (PatternOnly(rop)) return PatBlt(dst, x, y, w, h, rop);
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

bool TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    COLORREF transparent) {
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
  QImage part = SourcePart(src, QRect(sx, sy, sw, sh));
  if (part.isNull()) return false;
  if (part.size() != QSize(w, h)) part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  QImage argb = part.convertToFormat(QImage::Format_ARGB32);
  QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
  for (int yy = 0; yy < argb.height(); ++yy) {
    auto* line = reinterpret_cast<QRgb*>(argb.scanLine(yy));
    for (int xx = 0; xx < argb.width(); ++xx)
      if ((line[xx] & 0xFFFFFF) == key) line[xx] = 0;
  }
  QPainter* p = Begin(dst);
  if (!p) return false;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPoint at = QPoint(x, y) + Off(dst);
  p->drawImage(at, argb);
  Touch(dst, QRect(at, argb.size()));
  return true;
}

namespace layer {
void DrawArgbImage(HDC dc, int x, int y, const QImage& img) {
  QPainter* p = Begin(dc);
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPoint at = QPoint(x, y) + Off(dc);
  p->drawImage(at, img);
  Touch(dc, QRect(at, img.size()));
}
}  // namespace layer

// ---------------------------------------------------------------------------
// Text

namespace {

HFONT FontOf(HDC dc) {
  HFONT f = dc->s.font ? dc->s.font : DefaultFont();
  MeasureFont(f);
  return f;
}

// The font's escapement in tenths of a degree, 0 .. 3599.
int EscapementOf(HFONT f) { return ((f->lf.lfEscapement % 3600) + 3600) % 3600; }

// Room for the glyphs of one text call, kept between calls so that drawing
// text allocates nothing once it has grown.
struct RunBuffers {
  std::vector<quint32> glyphs;
  std::vector<QPointF> positions;
};
RunBuffers& Buffers() {
  static thread_local RunBuffers b;
  return b;
}

// The glyphs at their advances, starting at `start` on the baseline, handed
// to `draw` as one run per font: the font's own, and for places whose font
// is given (fonts[i], a font of the desktop that has a character the font
// lacks) that one. kNoGlyph places draw nothing. A run points into the
// buffers, so it is drawn before the next one is made. With `shown` (image
// coordinates, the painter's clip round), a glyph of the font's own whose
// cell, widened by more than any of its glyphs reaches out of it, lies
// outside it is left out: it would draw nothing (a caption repainted from
// its changed digit on draws those glyphs, not the whole text).
template <typename Draw>
void ForEachRun(HFONT f, QPointF start, const int* adv, const quint32* glyph, int count,
                const QRawFont* const* fonts, const QRect* shown, Draw draw) {
  RunBuffers& b = Buffers();
  if (b.glyphs.size() < static_cast<size_t>(count)) {
    b.glyphs.resize(static_cast<size_t>(count));
    b.positions.resize(static_cast<size_t>(count));
  }
  const QRawFont* order[16] = {nullptr};
  int fontsUsed = 1;
  std::vector<const QRawFont*> moreOrder;  // only for text of many fallback fonts
  if (fonts)
    for (int i = 0; i < count; ++i) {
      const QRawFont* font = fonts[i];
      if (!font || std::find(order, order + fontsUsed, font) != order + fontsUsed ||
          std::find(moreOrder.begin(), moreOrder.end(), font) != moreOrder.end())
        continue;
      if (fontsUsed < 16) order[fontsUsed++] = font;
      else moreOrder.push_back(font);
    }
  // The reach of a glyph's ink beyond its cell, on every side.
  const int reach = InkReach(f);
  const bool rowShown =
      !shown || (start.y() + reach >= shown->top() && start.y() - reach <= shown->bottom() + 1);
  auto runOf = [&](const QRawFont* font) {
    int n = 0;
    double cx = start.x();
    for (int i = 0; i < count; ++i) {
      const bool outside = shown && !font &&
                           (!rowShown || cx + std::max(adv[i], 0) + reach < shown->left() ||
                            cx + std::min(adv[i], 0) - reach > shown->right() + 1);
      if (glyph[i] != kNoGlyph && (fonts ? fonts[i] : nullptr) == font && !outside) {
        b.glyphs[static_cast<size_t>(n)] = glyph[i];
        b.positions[static_cast<size_t>(n)] = QPointF(cx, start.y());
        ++n;
      }
      cx += adv[i];
    }
    if ((font || shown) && n == 0) return;
    QGlyphRun run;
    run.setRawFont(font ? *font : f->raw);
    run.setRawData(b.glyphs.data(), b.positions.data(), n);
    draw(run, font ? *font : f->raw, n);
  };
  for (int i = 0; i < fontsUsed; ++i) runOf(order[i]);
  for (const QRawFont* font : moreOrder) runOf(font);
}

// Whether every glyph of a run (as made by ForEachRun, in its buffers) is
// inked inside `clip`: clipping it would change nothing. A glyph box in
// whole pixels at a whole-pixel place is the glyph's image itself (a glyph
// filling its cell to both edges is inside a clip of its cells); one with
// parts of pixels keeps a pixel of rounding to spare. Drawn through a clip,
// a glyph whose image reaches a clip's edge costs Qt a table of the clip's
// spans over the whole height of the image.
bool InkWithin(const QRawFont& raw, int n, const QRect& clip) {
  const RunBuffers& b = Buffers();
  auto whole = [](qreal v) { return v == std::floor(v); };
  for (int i = 0; i < n; ++i) {
    const QRectF box = raw.boundingRect(b.glyphs[static_cast<size_t>(i)]).translated(b.positions[static_cast<size_t>(i)]);
    if (box.isEmpty()) continue;
    QRect ink = box.toAlignedRect();
    if (!whole(box.left()) || !whole(box.top()) || !whole(box.right()) || !whole(box.bottom()))
      ink.adjust(-1, -1, 1, 1);
    if (!clip.contains(ink)) return false;
  }
  return true;
}

// The pen draws text in the colour; set only when it changes (a new pen
// each call costs more than the glyphs of a short run).
void TextPen(QPainter* p, COLORREF c) {
  const QColor q = ToQColor(c);
  if (p->pen().style() != Qt::SolidLine || p->pen().color() != q) p->setPen(q);
}

// The underline and the strike-out of a font across a run of `total`
// pixels whose cell starts at (left, top), in the text's colour: from the
// run's first cell to its last, whatever its ink, each inside the cell
// (Qt's own lines of a glyph run start at the painter's origin).
void RunLines(QPainter* p, HFONT f, int left, int top, int total, COLORREF color) {
  if ((!f->lf.lfUnderline && !f->lf.lfStrikeOut) || total == 0 || !f->measures || !f->measures->metrics) return;
  const QFontMetrics& fm = *f->measures->metrics;
  const int thick = std::max(1, fm.lineWidth());
  const int baseline = top + f->tm.tmAscent;
  const int bottom = top + f->tm.tmHeight;
  const QColor c = ToQColor(color);
  const int x = std::min(left, left + total), width = std::abs(total);
  if (f->lf.lfUnderline) {
    const int y = std::clamp(baseline + fm.underlinePos() - thick / 2, baseline, std::max(baseline, bottom - thick));
    p->fillRect(QRect(x, y, width, thick), c);
  }
  if (f->lf.lfStrikeOut) {
    const int y = std::clamp(baseline - fm.strikeOutPos() - thick / 2, top, std::max(top, baseline - thick));
    p->fillRect(QRect(x, y, width, thick), c);
  }
}

// Text of a font with an escapement: laid out as upright text whose
// reference point is (x, y), then turned around that point. The cell of the
// text starts at (left, top) relative to it. The clip rectangle (image
// coordinates) stays upright.
void RotatedTextOut(HDC dc, QPainter* p, HFONT f, int esc, int x, int y, int left, int top, int total,
                    const int* adv, const quint32* glyph, int count, bool opaqueFilled,
                    const QRect* clipRect, const QRawFont* const* fonts) {
  QPoint o = Off(dc);
  QTransform t;
  t.translate(o.x() + x, o.y() + y);
  t.rotate(-esc / 10.0);
  QRect cell(left, top, total, f->tm.tmHeight);
  p->save();
  if (clipRect) p->setClipRect(*clipRect, Qt::IntersectClip);
  p->setTransform(t);
  if (dc->s.bkMode == OPAQUE && count > 0 && !opaqueFilled) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(cell, ToQColor(dc->s.bkColor));
  }
  if (count > 0 && f->raw.isValid()) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setRenderHint(QPainter::TextAntialiasing, f->lf.lfQuality != NONANTIALIASED_QUALITY);
    TextPen(p, dc->s.textColor);
    ForEachRun(f, QPointF(left, top + f->tm.tmAscent), adv, glyph, count, fonts, nullptr,
               [&](const QGlyphRun& run, const QRawFont&, int) { p->drawGlyphRun(QPointF(0, 0), run); });
    RunLines(p, f, left, top, total, dc->s.textColor);
  }
  p->restore();
  Touch(dc, t.mapRect(cell.adjusted(-f->tm.tmHeight, 0, f->tm.tmHeight, 0)).adjusted(-1, -1, 1, 1));
}

}  // namespace

namespace layer {

HFONT CurrentFont(HDC dc) { return FontOf(dc); }

bool GlyphRunOut(HDC dc, int x, int y, UINT options, const TRect* rect, const quint32* glyph,
                 const int* adv, int count, const QRawFont* const* fonts) {
  if (!dc) return false;
  count = std::max(count, 0);
  HFONT f = FontOf(dc);
  int total = 0;
  for (int i = 0; i < count; ++i) total += adv[i];
  UINT ta = dc->s.textAlign;
  if (ta & TA_UPDATECP) {
    x = dc->s.pos.X;
    y = dc->s.pos.Y;
  }
  int startX = x;
  if ((ta & TA_CENTER) == TA_CENTER) startX = x - total / 2;
  else if (ta & TA_RIGHT) startX = x - total;
  int top = y;
  if ((ta & TA_BASELINE) == TA_BASELINE) top = y - f->tm.tmAscent;
  else if (ta & TA_BOTTOM) top = y - f->tm.tmHeight;
  // A font with an escapement draws along a baseline turned that many
  // tenths of a degree counter-clockwise around the reference point.
  int esc = EscapementOf(f);
  if (ta & TA_UPDATECP) {
    int along = 0;
    if ((ta & TA_CENTER) == TA_CENTER) {
    } else if (ta & TA_RIGHT) along = -total;
    else along = total;
    if (esc == 0) {
      dc->s.pos.X += along;
    } else {
      QPointF d = QTransform().rotate(-esc / 10.0).map(QPointF(along, 0));
      dc->s.pos.X += static_cast<int>(std::lround(d.x()));
      dc->s.pos.Y += static_cast<int>(std::lround(d.y()));
    }
  }
  QPainter* p = Begin(dc);
  if (!p) return false;
  QPoint o = Off(dc);
  QRect clipRect;
  if (rect) clipRect = QR(Norm(*rect)).translated(o);
  if ((options & ETO_OPAQUE) && rect) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(clipRect, ToQColor(dc->s.bkColor));
    Touch(dc, clipRect);
  }
  if (esc != 0) {
    RotatedTextOut(dc, p, f, esc, x, y, startX - x, top - y, total, adv, glyph, count,
                   (options & ETO_OPAQUE) && rect,
                   (options & ETO_CLIPPED) && rect ? &clipRect : nullptr, fonts);
    return true;
  }
  if ((options & ETO_OPAQUE) && rect) {
  } else if (dc->s.bkMode == OPAQUE && count > 0) {
    QRect cell(startX + o.x(), top + o.y(), total, f->tm.tmHeight);
    if ((options & ETO_CLIPPED) && rect) cell = cell.intersected(clipRect);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(cell, ToQColor(dc->s.bkColor));
    Touch(dc, cell);
  }
  if (count == 0 || !f->raw.isValid()) return true;
  const bool clipping = (options & ETO_CLIPPED) && rect;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setRenderHint(QPainter::TextAntialiasing, f->lf.lfQuality != NONANTIALIASED_QUALITY);
  TextPen(p, dc->s.textColor);
  // What the clip lets through (the rectangle too, when clipping to it):
  // glyphs outside it are not handed to Qt.
  QRect shown = dc->clipBounds;
  if (clipping) shown &= clipRect;
  const bool cull = dc->kind != HDC__::Device && p->transform().type() == QTransform::TxNone;
  ForEachRun(f, QPointF(startX + o.x(), top + o.y() + f->tm.tmAscent), adv, glyph, count, fonts,
             cull ? &shown : nullptr, [&](const QGlyphRun& run, const QRawFont& raw, int n) {
               // Glyphs inside their rectangle, as text in its cells is,
               // are drawn without setting up a clip for them.
               if (!clipping || InkWithin(raw, n, clipRect)) {
                 p->drawGlyphRun(QPointF(0, 0), run);
                 return;
               }
               p->save();
               p->setClipRect(clipRect, Qt::IntersectClip);
               p->drawGlyphRun(QPointF(0, 0), run);
               p->restore();
             });
  // Underlines and strike-outs run the run's length, whatever its ink.
  if (f->lf.lfUnderline || f->lf.lfStrikeOut) {
    if (clipping) {
      p->save();
      p->setClipRect(clipRect, Qt::IntersectClip);
    }
    RunLines(p, f, startX + o.x(), top + o.y(), total, dc->s.textColor);
    if (clipping) p->restore();
  }
  QRect touched(startX + o.x() - f->tm.tmHeight, top + o.y(), total + 2 * f->tm.tmHeight, f->tm.tmHeight);
  Touch(dc, touched);
  return true;
}

bool RightToLeftTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const QString& text) {
  if (!dc) return false;
  options &= ~UINT{ETO_RTLREADING};
  HFONT f = FontOf(dc);
  if (text.isEmpty()) return GlyphRunOut(dc, x, y, options, rect, nullptr, nullptr, 0);
  // Qt orders the glyphs as a right-to-left paragraph (and turns mirrored
  // characters); the glyphs keep the widths the 1251 calls measure, so
  // that the text is as wide as DrawText and GetTextExtentPoint32 say.
  QTextLayout layout(text, QtFont(f));
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  struct Placed {
    qreal x;
    quint32 glyph;
    int advance;
    int font;  // -1: the context's font
  };
  std::vector<Placed> placed;
  std::vector<std::unique_ptr<QRawFont>> others;
  // The font's own glyphs by the first byte drawn with each.
  std::unordered_map<quint32, unsigned char> own;
  for (int b = 0; b < 256; ++b)
    if (f->glyph[b] != 0) own.emplace(f->glyph[b], static_cast<unsigned char>(b));
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const bool same = raw == f->raw;
    int font = -1;
    if (!same) {
      others.push_back(std::make_unique<QRawFont>(raw));
      font = static_cast<int>(others.size()) - 1;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
      auto known = same ? own.find(glyphs[i]) : own.end();
      const int advance = known != own.end() ? CharAdvance(f, known->second)
                                             : static_cast<int>(std::lround(i < advances.size() ? advances[i].x() : 0));
      placed.push_back({positions[i].x(), glyphs[i], advance, font});
    }
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
  std::vector<quint32> glyph;
  std::vector<int> adv;
  std::vector<const QRawFont*> fonts;
  for (const Placed& g : placed) {
    glyph.push_back(g.glyph);
    adv.push_back(g.advance + dc->s.charExtra);
    fonts.push_back(g.font < 0 ? nullptr : others[static_cast<size_t>(g.font)].get());
  }
  return GlyphRunOut(dc, x, y, options, rect, glyph.data(), adv.data(), static_cast<int>(glyph.size()),
                     others.empty() ? nullptr : fonts.data());
}

}  // namespace layer

bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const char* text, int count,
                const int* dx) {
  if (!dc) return false;
  if (!text) count = 0;
  count = std::max(count, 0);
  if ((options & ETO_RTLREADING) && !dx) {
    const WideString w = NameToWide(std::string_view(text ? text : "", static_cast<size_t>(count)));
    return RightToLeftTextOut(dc, x, y, options, rect,
                              QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size())));
  }
  // A file name with a character 1251 cannot hold draws that character.
  // Text placed cell by cell (dx) is drawn byte by byte, as laid out.
  if (!dx && HasNameEscape(std::string_view(text ? text : "", static_cast<size_t>(count)))) {
    const WideString w = NameToWide(std::string_view(text, static_cast<size_t>(count)));
    return ExtTextOutW(dc, x, y, options, rect, w.data(), static_cast<int>(w.size()));
  }
  HFONT f = FontOf(dc);
  // Kept between calls: drawing a run allocates nothing once they have grown.
  static thread_local std::vector<int> adv;
  static thread_local std::vector<quint32> glyph;
  if (adv.size() < static_cast<size_t>(count)) {
    adv.resize(static_cast<size_t>(count));
    glyph.resize(static_cast<size_t>(count));
  }
  for (int i = 0; i < count; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    adv[static_cast<size_t>(i)] = dx ? dx[i] : CharAdvance(f, b) + dc->s.charExtra;
    glyph[static_cast<size_t>(i)] = (f->glyph[b] != 0 || b >= 0x20) ? f->glyph[b] : kNoGlyph;
  }
  return GlyphRunOut(dc, x, y, options, rect, glyph.data(), adv.data(), count);
}

bool TextOut(HDC dc, int x, int y, const char* text, int count) {
  return ExtTextOut(dc, x, y, 0, nullptr, text, count, nullptr);
}

bool GetTextExtentPoint32(HDC dc, const char* text, int count, TSize* size) {
  if (!dc || !size) return false;
  if (text && count > 0 && HasNameEscape(std::string_view(text, static_cast<size_t>(count)))) {
    const WideString w = NameToWide(std::string_view(text, static_cast<size_t>(count)));
    return GetTextExtentPoint32W(dc, w.data(), static_cast<int>(w.size()), size);
  }
  HFONT f = FontOf(dc);
  int w = 0;
  for (int i = 0; i < count; ++i) w += CharAdvance(f, static_cast<unsigned char>(text[i])) + dc->s.charExtra;
  *size = {w, f->tm.tmHeight};
  return true;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  if (!dc || !tm) return false;
  HFONT f = FontOf(dc);
  MeasureWidths(f);
  *tm = f->tm;
  return true;
}

bool GetTextMetricsExceptWidths(HDC dc, TEXTMETRIC* tm) {
  if (!dc || !tm) return false;
  *tm = FontOf(dc)->tm;
  tm->tmAveCharWidth = 0;
  tm->tmMaxCharWidth = 0;
  tm->tmPitchAndFamily &= static_cast<Byte>(~TMPF_FIXED_PITCH);
  return true;
}

bool GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* abc) {
  if (!dc || !abc || first > last || last > 255) return false;
  HFONT f = FontOf(dc);
  for (UINT c = first; c <= last; ++c) abc[c - first] = CharAbc(f, static_cast<unsigned char>(c));
  return true;
}

bool GetCharWidth32(HDC dc, UINT first, UINT last, int* widths) {
  if (!dc || !widths || first > last || last > 255) return false;
  HFONT f = FontOf(dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = CharAdvance(f, static_cast<unsigned char>(c));
  return true;
}

AnsiString GetTextFace(HDC dc) {
  if (!dc) return {};
  HFONT f = FontOf(dc);
  return AnsiString(f->lf.lfFaceName, strnlen(f->lf.lfFaceName, LF_FACESIZE));
}

namespace {

int Width(HFONT f, const AnsiString& s, int extra) {
  int w = 0;
  for (char c : s) w += CharAdvance(f, static_cast<unsigned char>(c)) + extra;
  return w;
}

}  // namespace

int DrawText(HDC dc, const char* text, int count, TRect* rect, UINT fmt) {
  if (!dc || !rect) return 0;
  AnsiString s = count < 0 ? AnsiString(text ? text : "") : AnsiString(text, static_cast<size_t>(count));
  if (HasNameEscape(s)) {
    const WideString w = NameToWide(s);
    return DrawTextW(dc, w.data(), static_cast<int>(w.size()), rect, fmt);
  }
  HFONT f = FontOf(dc);
  const int extra = dc->s.charExtra;
  return LayoutText(
      dc, s, rect, fmt, [&](const AnsiString& t) { return Width(f, t, extra); },
      [&](char c) { return CharAdvance(f, static_cast<unsigned char>(c)); },
      [&](int x, int y, const TRect* clip, const AnsiString& line) {
        const UINT options = (clip ? UINT{ETO_CLIPPED} : UINT{0}) | ((fmt & DT_RTLREADING) ? UINT{ETO_RTLREADING} : UINT{0});
        ExtTextOut(dc, x, y, options, clip, line.data(), static_cast<int>(line.size()), nullptr);
      });
}

// ---------------------------------------------------------------------------
// Capabilities

int GetDeviceCaps(HDC dc, int index) {
  if (!dc || !DCs().count(dc)) return 0;
  if (dc->caps) return dc->caps(index);
  QRect box = dc->vis.boundingRect();
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenPixelsPerInch;
    case HORZRES:
    case PHYSICALWIDTH: return box.width();
    case VERTRES:
    case PHYSICALHEIGHT: return box.height();
    case HORZSIZE: return static_cast<int>(box.width() * 25.4 / ScreenPixelsPerInch + 0.5);
    case VERTSIZE: return static_cast<int>(box.height() * 25.4 / ScreenPixelsPerInch + 0.5);
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    case BITSPIXEL: return ScreenBitsPerPixel();
    case PLANES: return 1;
    case NUMCOLORS: return -1;
  }
  return 0;
}
