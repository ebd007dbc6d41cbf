// TCanvas and TBitmap.

#include "platform/gui/Canvas.h"

#include <QImage>
#include <cstring>
#include <map>

#include "platform/core/SysUtils.h"
#include "platform/gui/detail/Layer.h"

namespace {

// Draws through GDI device contexts, keeps 32-bit images that can be drawn on, and holds a picture
// whose kind is chosen by file extension. A canvas builds its font, pen and brush late: a change
// to one clears a bit in state_, and RequiredState selects afresh what the next call needs.
// Painting calls raise OnChanging, bring the state up to date, paint, then raise OnChange. A
// bitmap owns its image and a canvas whose context has that image selected, so the context must go
// before the image is replaced or deleted. TPicture owns one graphic, copies what it is given and
// passes the graphic's changes on as its own.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)) & 0xFFFFFF; }

// Orders descriptions by their raw bytes. The order itself means nothing; it lets the map find a
// description whose bytes all agree, so stray bytes after a face name would count as a difference.
struct LfLess {
  bool operator()(const LOGFONT& a, const LOGFONT& b) const { return std::memcmp(&a, &b, sizeof(LOGFONT)) < 0; }
};

// Modes without a case of their own draw as a plain copy of the pen colour.
int Rop2Of(TPenMode m) {
  switch (m) {
    case pmBlack: return R2_BLACK;
    case pmWhite: return R2_WHITE;
    case pmNop: return R2_NOP;
    case pmNot: return R2_NOT;
    case pmXor: return R2_XORPEN;
    case pmNotXor: return R2_NOTXORPEN;
    case pmMask: return R2_MASKPEN;
    case pmMerge: return R2_MERGEPEN;
    default: return R2_COPYPEN;
  }
}

}  // namespace

// Height goes over with its sign, which GDI reads as character height when negative and cell
// height when positive. A face name longer than LF_FACESIZE - 1 characters is cut.
LOGFONT LogFontOfFont(const TFont& f) {
  LOGFONT lf;
  lf.lfHeight = f.Height();
  TFontStyles st = f.Style();
  lf.lfWeight = st.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = st.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = st.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = st.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = f.Charset();
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  // Any pitch other than fixed or variable keeps DEFAULT_PITCH.
  if (f.Pitch() == fpFixed) lf.lfPitchAndFamily = FIXED_PITCH;
  if (f.Pitch() == fpVariable) lf.lfPitchAndFamily = VARIABLE_PITCH;
  std::strncpy(lf.lfFaceName, f.Name().c_str(), LF_FACESIZE - 1);
  return lf;
}

// Looks the description up by value and creates the font on the first request. The map is
// allocated once and not freed, so handles stay usable while other static objects are being
// destroyed.
HFONT CachedFontHandle(const LOGFONT& lf) {
  static auto* cachePtr = new std::map<LOGFONT, HFONT, LfLess>;
  auto& cache = *cachePtr;
  LOGFONT key = lf;
  size_t n = strnlen(key.lfFaceName, LF_FACESIZE);
  // Clears what follows the end of the name, since LfLess compares the whole array. Without it,
  // two equal names with different leftovers would get two fonts.
  if (n < LF_FACESIZE) std::memset(key.lfFaceName + n, 0, LF_FACESIZE - n);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  HFONT h = CreateFontIndirect(&key);
  h->stock = true;  // shared: never deleted
  cache[key] = h;
  return h;
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas() : font_(new TFont), brush_(new TBrush), pen_(new TPen) {
  font_->OnChange = [this](TObject*) { state_ &= ~FontValid; };
  brush_->OnChange = [this](TObject*) { state_ &= ~BrushValid; };
  pen_->OnChange = [this](TObject*) { state_ &= ~PenValid; };
}

// Letting go of the context first puts stock objects in place and deletes the canvas's pen and
// brush. The context itself is not deleted here; whoever made it does that.
TCanvas::~TCanvas() {
  SetHandle(nullptr);
  delete font_;
  delete brush_;
  delete pen_;
}

HDC TCanvas::Handle() {
  // Whoever draws on the handle gets the canvas's font, pen and brush.
  RequiredState(HandleValid | FontValid | PenValid | BrushValid);
  return dc_;
}

// Leaves the old context without the canvas's objects before taking the new one. Only HandleValid
// is set afterwards, so font, pen and brush are selected again for the new context. Passing the
// current handle changes nothing.
void TCanvas::SetHandle(HDC dc) {
  if (dc_ == dc) return;
  if (dc_) DeselectHandles();
  dc_ = dc;
  state_ = dc ? unsigned(HandleValid) : 0u;
}

// Stock objects take over before the deletes below, because GDI does not delete a pen or brush
// that is still selected. The font is not deleted, as its handle belongs to the shared cache.
// HandleValid stays set, so the canvas can go on drawing on the same context.
void TCanvas::DeselectHandles() {
  if (dc_) {
    SelectObject(dc_, GetStockPen(BLACK_PEN));
    SelectObject(dc_, GetStockBrush(HOLLOW_BRUSH));
    SelectObject(dc_, GetStockFont(SYSTEM_FONT));
  }
  state_ &= ~(FontValid | PenValid | BrushValid);
  if (brushHandle_) DeleteObject(brushHandle_);
  if (penHandle_) DeleteObject(penHandle_);
  brushHandle_ = nullptr;
  penHandle_ = nullptr;
}

void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::RequiredState(unsigned req) {
  // Keeps the requested bits that are not yet valid. For example, a request for 1 | 2 | 8 with
  // state_ at 1 | 8 leaves 2, so just the font is selected.
  unsigned need = req & ~state_;
  if (!need) return;
  // The handle comes first because the three steps below select into dc_. The base CreateHandle
  // does nothing, so a plain canvas without a context ends in the exception.
  if (need & HandleValid) {
    CreateHandle();
    if (!dc_) throw EInvalidOperation("Canvas does not allow drawing");
    state_ |= HandleValid;
  }
  if (need & FontValid) CreateFont();
  if (need & PenValid) CreatePen();
  if (need & BrushValid) CreateBrush();
}

void TCanvas::CreateFont() {
  SelectObject(dc_, CachedFontHandle(LogFontOfFont(*font_)));
  SetTextColor(dc_, Ref(font_->Color()));
  state_ |= FontValid;
}

// The style's number indexes the table, so the table must keep the order of the pen styles. The
// new pen is selected before the old one is deleted, which frees the old one from the context.
void TCanvas::CreatePen() {
  static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  HPEN p = ::CreatePen(styles[static_cast<int>(pen_->Style())], pen_->Width(), Ref(pen_->Color()));
  SelectObject(dc_, p);
  if (penHandle_) DeleteObject(penHandle_);
  penHandle_ = p;
  SetROP2(dc_, Rop2Of(pen_->Mode()));
  state_ |= PenValid;
}

void TCanvas::CreateBrush() {
  HBRUSH b;
  TBrushStyle st = brush_->Style();
  // Hatch styles are turned into GDI hatch numbers by their distance from bsHorizontal, which
  // itself gives 0, so both lists must keep the same order. A clear brush has no handle of its own
  // and is stood in for by the stock hollow brush.
  if (st == bsSolid) b = CreateSolidBrush(Ref(brush_->Color()));
  else if (st == bsClear) b = nullptr;
  else b = CreateHatchBrush(static_cast<int>(st) - static_cast<int>(bsHorizontal), Ref(brush_->Color()));
  SelectObject(dc_, b ? b : GetStockBrush(HOLLOW_BRUSH));
  if (brushHandle_) DeleteObject(brushHandle_);
  brushHandle_ = b;
  // Background colour and mode belong to the brush, which is why text and line calls ask for
  // BrushValid too. Only a solid brush fills behind text and in the gaps of hatches and broken
  // lines.
  SetBkColor(dc_, Ref(brush_->Color()));
  SetBkMode(dc_, st == bsSolid ? OPAQUE : TRANSPARENT);
  state_ |= BrushValid;
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}
void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

TPoint TCanvas::PenPos() {
  RequiredState(HandleValid);
  TPoint p;
  GetCurrentPositionEx(dc_, &p);
  return p;
}

TRect TCanvas::ClipRect() {
  RequiredState(HandleValid);
  TRect r;
  GetClipBox(dc_, &r);
  return r;
}

// Copies the source area scaled into Dest, leaving out pixels of the given colour. The bitmap's
// own transparency settings and CopyMode play no part.
void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap) return;
  Changing();
  RequiredState(HandleValid | BrushValid);
  HDC src = Bitmap->Canvas()->Handle();
  TransparentBlt(dc_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), src, Source.Left, Source.Top,
                 Source.Width(), Source.Height(), Ref(Color));
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  // OnChanging runs before RequiredState here and in the other painting methods, so a handler that
  // alters the font, pen or brush still affects this call.
  Changing();
  RequiredState(HandleValid | FontValid | BrushValid);
  HDC src = Canvas->Handle();
  StretchBlt(dc_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), src, Source.Left, Source.Top, Source.Width(),
             Source.Height(), copyMode_);
  Changed();
}

void TCanvas::Draw(int X, int Y, TBitmap* g) {
  // A missing or empty bitmap returns before any event is raised.
  if (!g || g->Empty()) return;
  Changing();
  RequiredState(HandleValid);
  HDC src = g->Canvas()->Handle();
  // Transparent bitmaps go through TransparentBlt, which takes no raster operation, so CopyMode
  // counts only for the opaque ones.
  if (g->Transparent())
    TransparentBlt(dc_, X, Y, g->Width(), g->Height(), src, 0, 0, g->Width(), g->Height(),
                   Ref(g->TransparentColor()));
  else
    BitBlt(dc_, X, Y, g->Width(), g->Height(), src, 0, 0, copyMode_);
  Changed();
}

void TCanvas::StretchDraw(const TRect& R, TBitmap* g) {
  if (!g || g->Empty()) return;
  Changing();
  RequiredState(HandleValid);
  HDC src = g->Canvas()->Handle();
  if (g->Transparent())
    TransparentBlt(dc_, R.Left, R.Top, R.Width(), R.Height(), src, 0, 0, g->Width(), g->Height(),
                   Ref(g->TransparentColor()));
  else
    StretchBlt(dc_, R.Left, R.Top, R.Width(), R.Height(), src, 0, 0, g->Width(), g->Height(), copyMode_);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  Changing();
  RequiredState(HandleValid | BrushValid);
  ::DrawFocusRect(dc_, &R);
  Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState(HandleValid | PenValid | BrushValid);
  ::Ellipse(dc_, X1, Y1, X2, Y2);
  Changed();
}

// With a clear brush brushHandle_ is null and the hollow stock brush is passed instead, so the
// area keeps its pixels.
void TCanvas::FillRect(const TRect& R) {
  Changing();
  RequiredState(HandleValid | BrushValid);
  ::FillRect(dc_, &R, brushHandle_ ? brushHandle_ : GetStockBrush(HOLLOW_BRUSH));
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  Changing();
  RequiredState(HandleValid | BrushValid);
  ::FrameRect(dc_, &R, brushHandle_ ? brushHandle_ : GetStockBrush(HOLLOW_BRUSH));
  Changed();
}

void TCanvas::LineTo(int X, int Y) {
  Changing();
  RequiredState(HandleValid | PenValid | BrushValid);
  ::LineTo(dc_, X, Y);
  Changed();
}

// Moves the pen position without painting, so it raises neither event.
void TCanvas::MoveTo(int X, int Y) {
  RequiredState(HandleValid);
  MoveToEx(dc_, X, Y, nullptr);
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
  Changing();
  RequiredState(HandleValid | PenValid | BrushValid);
  ::Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& pts) {
  Changing();
  RequiredState(HandleValid | PenValid | BrushValid);
  ::Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState(HandleValid | PenValid | BrushValid);
  ::Rectangle(dc_, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  Changing();
  RequiredState(HandleValid | PenValid | BrushValid);
  ::RoundRect(dc_, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
  Changing();
  RequiredState(HandleValid | FontValid | BrushValid);
  ExtTextOut(dc_, X, Y, static_cast<UINT>(textFlags_), nullptr, Text.data(), static_cast<int>(Text.size()), nullptr);
  TSize s;
  GetTextExtentPoint32(dc_, Text.data(), static_cast<int>(Text.size()), &s);
  // Leaves the pen position at the right end of the text, so a following TextOut at PenPos
  // continues the line. Text 30 wide drawn at X = 10 leaves it at 40, with Y unchanged.
  MoveToEx(dc_, X + s.cx, Y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const AnsiString& Text) {
  Changing();
  RequiredState(HandleValid | FontValid | BrushValid);
  UINT opts = static_cast<UINT>(textFlags_) | ETO_CLIPPED;
  // Unless the brush is clear, the whole rectangle is filled with the background colour, which
  // CreateBrush sets to the brush's colour, and not just the part behind the letters.
  if (brush_->Style() != bsClear) opts |= ETO_OPAQUE;
  ExtTextOut(dc_, X, Y, opts, &R, Text.data(), static_cast<int>(Text.size()), nullptr);
  Changed();
}

// Needs the font but no pen or brush, and raises no events because it only measures.
TSize TCanvas::TextExtent(const AnsiString& Text) {
  RequiredState(HandleValid | FontValid);
  TSize s;
  GetTextExtentPoint32(dc_, Text.data(), static_cast<int>(Text.size()), &s);
  return s;
}

TColor TCanvas::Pixels(int X, int Y) {
  RequiredState(HandleValid);
  COLORREF c = GetPixel(dc_, X, Y);
  // A position GetPixel cannot read, such as one outside the clip area, comes back as clNone.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
  Changing();
  RequiredState(HandleValid | PenValid);
  SetPixel(dc_, X, Y, Ref(Value));
  Changed();
}

// ---------------------------------------------------------------------------
// TBitmap

namespace {
// Makes a memory context for its bitmap on demand. When the bitmap drops the context to change its
// image, the canvas object lives on and makes a new one at the next drawing call.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* b) : bitmap_(b) {}
  // The base destructor only lets go of a context, so the one made here has to be deleted before
  // it runs.
  ~TBitmapCanvas() override { FreeContext(); }
  void FreeContext() {
    // Kept in a local because SetHandle clears dc_. SetHandle must come before DeleteDC, as it
    // still selects stock objects into the old context.
    HDC dc = dc_;
    if (!dc) return;
    SetHandle(nullptr);
    DeleteDC(dc);
  }

protected:
  void CreateHandle() override {
    HDC dc = CreateCompatibleDC(nullptr);
    // Handle creates the image if there is none yet, so drawing works on a bitmap that has not
    // been sized.
    SelectObject(dc, bitmap_->Handle());
    SetHandle(dc);
  }

private:
  TBitmap* bitmap_;
};
}  // namespace

TBitmap* AllocPatternBitmap(TColor BkColor, TColor FgColor) {
  // Kept to the end of the process, past the GUI's shutdown.
  static auto* patterns = new std::map<std::pair<TColor, TColor>, std::unique_ptr<TBitmap>>;
  // The key holds resolved colours, so a system colour and the plain colour it stands for share
  // one pattern.
  auto& b = (*patterns)[{ColorToRGB(BkColor), ColorToRGB(FgColor)}];
  if (!b) {
    b = std::make_unique<TBitmap>();
    b->SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) b->Canvas()->SetPixels(x, y, ((x + y) & 1) ? FgColor : BkColor);
  }
  return b.get();
}

TBitmap::TBitmap() = default;

// The canvas goes first, since its context still has the image selected.
TBitmap::~TBitmap() {
  delete canvas_;
  if (bmp_) DeleteObject(bmp_);
}

int TBitmap::Width() const { return w_; }
int TBitmap::Height() const { return h_; }

HBITMAP TBitmap::Handle() {
  // An empty bitmap gets a 1 x 1 image so that the handle is usable, while Width and Height still
  // report 0.
  if (!bmp_) bmp_ = CreateBitmap(std::max(w_, 1), std::max(h_, 1));
  return bmp_;
}

// Negative sizes count as 0, and an unchanged size returns without an event. The handle is
// replaced, so one fetched earlier is no longer valid; the canvas pointer stays the same.
void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == w_ && h == h_) return;
  HBITMAP old = bmp_;
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_)->FreeContext();
  bmp_ = CreateBitmap(std::max(w, 1), std::max(h, 1));
  if (old) {
    layer::ReleasePainters(&old->image);
    QImage& img = bmp_->image;
    // Copies the overlap at 4 bytes a pixel. Going from 10 x 4 to 6 x 8 copies 4 rows of 24 bytes.
    // w_ and h_ must still hold the old size here, so they are set after the copy.
    for (int y = 0; y < std::min(h_, h); ++y)
      std::memcpy(img.scanLine(y), old->image.constScanLine(y), static_cast<size_t>(std::min(w_, w)) * 4);
    DeleteObject(old);
  }
  w_ = w;
  h_ = h;
  Changed();
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = new TBitmapCanvas(this);
  return canvas_;
}

void TBitmap::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Changed();
}

// A fixed colour wins unless it is clDefault. Otherwise the last row's first pixel is read each
// time, so the result follows what has been drawn there. An empty bitmap has no such pixel and
// gives clDefault.
TColor TBitmap::TransparentColor() {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  layer::ReleasePainters(&Handle()->image);
  return static_cast<TColor>(layer::FromQRgb(Handle()->image.pixel(0, h_ - 1)));
}

// Also picks the mode: clDefault goes back to tmAuto, and another colour switches to tmFixed.
void TBitmap::SetTransparentColor(TColor c) {
  transparentColor_ = c;
  transparentMode_ = c == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TBitmap*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Without this check, assigning a bitmap to itself would delete its image before copying it.
  if (src == this) return;
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_)->FreeContext();
  if (bmp_) DeleteObject(bmp_);
  bmp_ = nullptr;
  w_ = src->w_;
  h_ = src->h_;
  if (src->bmp_) {
    layer::ReleasePainters(&src->bmp_->image);
    // The 1 x 1 bitmap only provides a handle; its image is replaced at once by a deep copy, so
    // later drawing on either bitmap leaves the other alone. A source without an image leaves this
    // one to be created on demand.
    bmp_ = CreateBitmap(1, 1);
    bmp_->image = src->bmp_->image.copy();
  }
  transparent_ = src->transparent_;
  transparentColor_ = src->transparentColor_;
  transparentMode_ = src->transparentMode_;
  Changed();
}

// Drawing on the bitmap's canvas does not come through here; it raises the canvas's own OnChange.
void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

namespace {
// Writes the low byte first, as bitmap files need on any machine: 0x4D42 becomes 0x42, 0x4D, the
// letters BM.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// Reads n bytes with the lowest first by starting from the last one. It does not check the range,
// so callers must know that at + n fits in the string.
unsigned Get(const std::string& s, size_t at, int n) {
  unsigned v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}
}  // namespace

void TBitmap::SaveToFile(const AnsiString& FileName) {
  int w = w_, h = h_;
  // Rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes, and (15 + 3) & ~3 gives
  // 16, so one padding byte follows each row.
  int stride = (w * 3 + 3) & ~3;
  std::string out;
  Put16(out, 0x4D42);
  // The pixels start after a 14-byte file header and a 40-byte info header, hence 54. A 5 x 2
  // picture makes 54 + 16 * 2 = 86 bytes.
  Put32(out, static_cast<unsigned>(54 + stride * h));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<unsigned>(w));
  Put32(out, static_cast<unsigned>(h));
  Put16(out, 1);
  Put16(out, 24);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  if (w > 0 && h > 0) {
    layer::ReleasePainters(&Handle()->image);
    const QImage& img = bmp_->image;
    // A positive height in the header means the bottom row comes first, so rows are written from
    // the last one up, each pixel as blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        out += static_cast<char>(qBlue(line[x]));
        out += static_cast<char>(qGreen(line[x]));
        out += static_cast<char>(qRed(line[x]));
      }
      out.append(static_cast<size_t>(stride - w * 3), '\0');
    }
  }
  // The file is created only once the whole content has been built in memory.
  TFileStream f(FileName, fmCreate);
  f.WriteString(out);
  f.Commit();
}

void TBitmap::LoadFromFile(const AnsiString& FileName) {
  TMemoryStream m;
  m.LoadFromFile(FileName);
  std::string s(m.Bytes());
  // The length check comes first because the reads below go to fixed places in the 54-byte header.
  if (s.size() < 54 || Get(s, 0, 2) != 0x4D42) throw EInvalidOperation("Bitmap image is not valid");
  unsigned off = Get(s, 10, 4);
  int w = static_cast<int>(Get(s, 18, 4));
  int hraw = static_cast<std::int32_t>(Get(s, 22, 4));
  int bpp = static_cast<int>(Get(s, 28, 2));
  unsigned comp = Get(s, 30, 4);
  // A negative height marks a file whose rows run from the top down.
  bool topDown = hraw < 0;
  int h = std::abs(hraw);
  if ((bpp != 24 && bpp != 32) || comp != 0 || w <= 0 || w > 32768 || h > 32768)
    throw EInvalidOperation("Bitmap image is not valid");
  int bytes = bpp / 8;
  size_t stride = (static_cast<size_t>(w) * bytes + 3) & ~size_t(3);
  // Checking off first keeps the subtraction from wrapping round, so the remaining length can be
  // compared with what the rows need.
  if (off > s.size() || s.size() - off < stride * static_cast<size_t>(h)) throw EInvalidOperation("Bitmap image is not valid");
  // Going through 0 x 0 drops the old pixels instead of carrying the overlap over. Up to this
  // point a rejected file has left the bitmap untouched. SetSize raises OnChange itself, so
  // listeners can hear of the new size before the pixels are in.
  SetSize(0, 0);
  SetSize(w, h);
  QImage& img = Handle()->image;
  layer::ReleasePainters(&img);
  for (int y = 0; y < h; ++y) {
    // Finds the file row for image row y. In a bottom-up file of 10 rows, image row 0 is file row
    // 9.
    size_t row = off + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      size_t p = row + static_cast<size_t>(x) * bytes;
      // The file stores blue, green, red. In 32-bit files the fourth byte is skipped, so its value
      // has no effect.
      line[x] = qRgb(static_cast<unsigned char>(s[p + 2]), static_cast<unsigned char>(s[p + 1]),
                     static_cast<unsigned char>(s[p]));
    }
  }
  Changed();
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) { ACanvas->StretchDraw(Rect, this); }

// ---------------------------------------------------------------------------
// TPicture

namespace {

struct FileFormat {
  AnsiString extension;  // lower case, no dot
  AnsiString description;
  TGraphicMaker maker;
};

// The list is built at first use, so kinds registered while other static objects are being set up
// already find it.
std::vector<FileFormat>& FileFormats() {
  static std::vector<FileFormat> formats{
      {"bmp", "Bitmaps", [] { return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>()); }}};
  return formats;
}

// Compares the extension in lower case and without its dot, so "A.BMP" finds "bmp". The result
// points into the list and must not be kept across a registration or removal.
const FileFormat* FormatOf(const AnsiString& fileName) {
  AnsiString ext = AnsiLowerCase(ExtractFileExt(fileName));
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (const FileFormat& f : FileFormats())
    if (f.extension == ext) return &f;
  return nullptr;
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const AnsiString& Extension, const AnsiString& Description, TGraphicMaker Maker) {
  AnsiString ext = AnsiLowerCase(Extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  auto& formats = FileFormats();
  // A known extension has its entry replaced in place, so the list holds one maker for each
  // extension.
  for (FileFormat& f : formats)
    if (f.extension == ext) {
      f = {ext, Description, std::move(Maker)};
      return;
    }
  formats.push_back({ext, Description, std::move(Maker)});
}

void TPicture::UnregisterFileFormat(const AnsiString& Extension) {
  AnsiString ext = AnsiLowerCase(Extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  auto& formats = FileFormats();
  std::erase_if(formats, [&](const FileFormat& f) { return f.extension == ext; });
}

AnsiString TPicture::FileFormatDescription(const AnsiString& Extension) {
  const FileFormat* f = FormatOf("." + Extension);
  return f ? f->description : AnsiString();
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// The one place where the held graphic is replaced. The old one is destroyed, so pointers got
// earlier from Graphic or Bitmap end here. The new one's OnChange is taken over to report its
// changes as the picture's.
void TPicture::Take(std::unique_ptr<TGraphic> g) {
  graphic_ = std::move(g);
  if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
  Changed();
}

void TPicture::SetGraphic(TGraphic* v) {
  if (v == graphic_.get()) return;
  if (!v) {
    Take(nullptr);
    return;
  }
  // NewLike keeps the kind of the source. The copy is complete before Take runs, so an exception
  // in Assign leaves the old picture, and listeners hear of one change.
  std::unique_ptr<TGraphic> copy = v->NewLike();
  copy->Assign(v);
  Take(std::move(copy));
}

// Not a plain getter: unless a bitmap is already held, it discards the current graphic and raises
// OnChange. The picture keeps ownership of the result.
TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
  auto b = std::make_unique<TBitmap>();
  TBitmap* raw = b.get();
  Take(std::move(b));
  return raw;
}

void TPicture::LoadFromFile(const AnsiString& FileName) {
  const FileFormat* format = FormatOf(FileName);
  if (!format) throw EInvalidGraphic(Format("Unknown picture file extension (%s)", {ExtractFileExt(FileName)}));
  // Read into a new picture: a failure leaves the old one.
  std::unique_ptr<TGraphic> g = format->maker();
  g->LoadFromFile(FileName);
  Take(std::move(g));
}

// The held graphic's kind decides the format written, not the extension of the name. An empty
// picture writes no file.
void TPicture::SaveToFile(const AnsiString& FileName) {
  if (graphic_) graphic_->SaveToFile(FileName);
}

// Assigning a picture to itself passes its own graphic to SetGraphic, which returns at once. An
// empty source picture empties this one.
void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(p->Graphic());
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}
