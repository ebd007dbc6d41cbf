// The gutter's small bitmaps: the built-in pictures, the wrap glyph and the
// shared bookmark strip.

#include "editor/control/CodeEditGlyphs.h"

#include <cstring>
#include <vector>

#include "editor/CodeEditGradient.h"
#include "editor/CodeEditTypes.h"
#include "platform/core/SysUtils.h"

namespace {

// Draws the built-in gutter pictures pixel by pixel and copies them, or a user's bitmap, onto a
// text row. A TCodeGlyph owns a built-in bitmap of its own, while each TCodeInternalImage counts
// as one user of a bitmap in a shared list and gives it back in its destructor. Both draw through
// DrawMasked, which lets PlaceRows fit the picture to the line height. The list has no lock, so
// its users belong on one thread. Gradients are painted band by band, or through
// TCodeGradientBrush, which keeps one painted row as a brush between calls.
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kNavy = 0x800000;
constexpr COLORREF kRibbon = 0xFFE0A0;  // light blue (0x00BBGGRR)
constexpr COLORREF kInk = 0x000000;

// The wrap glyph: an arrow going down the right side and back to the left.
const char* const kWrapped[] = {
    "..........",
    "........#.",
    "........#.",
    "........#.",
    "..#.....#.",
    ".##.....#.",
    "#########.",
    ".##.......",
    "..#.......",
    "..........",
};

// Digits 0-9 in a 5x7 grid, one row per string.
const char* const kDigits[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
};

// One bookmark cell. The 5x7 digit starts at offset (3, 3) and so covers columns 3 to 7 and rows 3
// to 9, inside a one-pixel frame.
constexpr int kMarkW = 11;
constexpr int kMarkH = 14;

// Keeps a bitmap selected in a memory DC for one scope. The bitmap must outlive the object and
// must not be selected in another DC meanwhile, as GDI allows only one at a time. The members
// initialise in declaration order, so dc has to stay ahead of old.
struct MemDC {
  HDC dc;
  HBITMAP old;
  explicit MemDC(HBITMAP b) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, b)) {}
  ~MemDC() {
    // The bitmap has to leave the DC first: GDI will not delete a bitmap that is still selected,
    // and the callers go on to use or delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

// The right and bottom edges are excluded, as in FillRect, so neighbouring cells and bands can
// share an edge value without overlapping.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH br = CreateSolidBrush(c);
  TRect rc{l, t, r, b};
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

HBITMAP DrawWrapped() {
  // The size must match kWrapped, since the loops index its strings by the same 10 by 10 range.
  HBITMAP b = CreateBitmap(10, 10);
  MemDC m(b);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) SetPixel(m.dc, x, y, kWrapped[y][x] == '#' ? kNavy : kGreen);
  return b;
}

HBITMAP DrawInternalImages() {
  HBITMAP b = CreateBitmap(kMarkW * 10, kMarkH);
  MemDC m(b);
  for (int n = 0; n < 10; ++n) {
    int x0 = n * kMarkW;
    // The whole cell is filled first, then an area one pixel smaller on each side, which leaves
    // the frame. For n = 2 the cell spans x 22 to 32 and the inner fill x 23 to 31.
    Fill(m.dc, x0, 0, x0 + kMarkW, kMarkH, kNavy);
    Fill(m.dc, x0 + 1, 1, x0 + kMarkW - 1, kMarkH - 1, kRibbon);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 5; ++x)
        if (kDigits[n][y][x] == '#') SetPixel(m.dc, x0 + 3 + x, 3 + y, kInk);
  }
  return b;
}

// Draws rows of a bitmap (of height h) against a line height: the middle
// LineHeight rows when taller, whole and centred when lower.
void PlaceRows(int h, int Y, int LineHeight, int& destY, int& srcY, int& rows) {
  // For h = 14 and LineHeight = 10, srcY is 2 and source rows 2 to 11 are shown, starting at Y.
  if (h > LineHeight) {
    srcY = (h - LineHeight) / 2;
    rows = LineHeight;
    destY = Y;
  } else {
    srcY = 0;
    rows = h;
    // For h = 10 and LineHeight = 16 the picture starts at Y + 3. An odd difference rounds down,
    // leaving the spare row below.
    destY = Y + (LineHeight - h) / 2;
  }
}

void DrawMasked(HDC DC, HBITMAP bmp, int sx, int w, int X, int Y, int LineHeight, TColor mask) {
  TSize sz = GetBitmapSize(bmp);
  int destY, srcY, rows;
  PlaceRows(sz.cy, Y, LineHeight, destY, srcY, rows);
  // A line height of zero or less ends here as well, because PlaceRows then passes it on as the
  // row count.
  if (rows <= 0 || w <= 0) return;
  MemDC m(bmp);
  // clNone means an opaque copy. Any other mask goes through ColorToRGB first, because
  // TransparentBlt compares pixels with a plain RGB value and a system colour constant would not
  // match.
  if (mask == clNone)
    BitBlt(DC, X, destY, w, rows, m.dc, sx, srcY, SRCCOPY);
  else
    TransparentBlt(DC, X, destY, w, rows, m.dc, sx, srcY, w, rows,
                   static_cast<COLORREF>(ColorToRGB(mask)));
}

// The shared built-in bitmaps, by upper-cased name.
struct SharedBitmap {
  AnsiString name;
  int refCount;
  HBITMAP bitmap;
};
// Returns the pointer by reference so that TakeShared can create the list and ReleaseShared can
// reset it to null.
std::vector<SharedBitmap>*& SharedList() {
  static std::vector<SharedBitmap>* list = nullptr;
  return list;
}

// Each successful call adds one user and must be paired with one ReleaseShared. Names are compared
// upper-cased, so different spellings share an entry.
HBITMAP TakeShared(const AnsiString& Name) {
  AnsiString key = UpperCase(Name);
  auto*& list = SharedList();
  if (!list) list = new std::vector<SharedBitmap>;
  for (SharedBitmap& s : *list) {
    if (s.name == key) {
      ++s.refCount;
      return s.bitmap;
    }
  }
  // An unknown name yields null and adds no entry, so there is nothing to release for it.
  HBITMAP b = CreateCodeEditBitmap(Name);
  if (!b) return nullptr;
  list->push_back({key, 1, b});
  return b;
}

// Finds the entry by handle, not by name. A null handle is ignored, which lets a strip with an
// unknown name be destroyed normally.
void ReleaseShared(HBITMAP b) {
  auto*& list = SharedList();
  if (!list || !b) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].bitmap != b) continue;
    // With two strips on one bitmap the first release only lowers the count to 1; the second
    // deletes the bitmap and its entry.
    if (--(*list)[i].refCount == 0) {
      DeleteObject(b);
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    }
    break;
  }
  if (list->empty()) {
    delete list;
    list = nullptr;
  }
}

}  // namespace

// Draws a new bitmap on each call; sharing happens only in TakeShared. That is why TCodeGlyph
// deletes its own while strips go through ReleaseShared.
HBITMAP CreateCodeEditBitmap(const AnsiString& Name) {
  AnsiString key = UpperCase(Name);
  if (key == "CODEEDITWRAPPED") return DrawWrapped();
  if (key == "CODEEDITINTERNALIMAGES") return DrawInternalImages();
  return nullptr;
}

int SharedInternalBitmapCount() {
  auto* list = SharedList();
  if (!list) return 0;
  int n = 0;
  // Counts users, not bitmaps: two strips of the same name give 2.
  for (auto& s : *list) n += s.refCount;
  return n;
}

// ---------------------------------------------------------------------------

TCodeGlyph::TCodeGlyph(const AnsiString& ResourceName, TColor MaskColor) : glyph_(new TBitmap()) {
  // Any change to the user bitmap is passed on through Changed, which is why SetGlyph does not
  // notify by itself. The handler captures this, so the object must not be copied or moved.
  glyph_->OnChange = [this](TObject*) { Changed(); };
  if (!ResourceName.empty()) {
    internalGlyph_ = CreateCodeEditBitmap(ResourceName);
    internalMaskColor_ = MaskColor;
  }
}

TCodeGlyph::~TCodeGlyph() {
  if (internalGlyph_) DeleteObject(internalGlyph_);
  delete glyph_;
}

void TCodeGlyph::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCodeGlyph*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  visible_ = src->visible_;
  // The handler is taken off during the copy, otherwise the bitmap's own notification would come
  // in addition to the final Changed, and before the mask colour is set.
  auto handler = std::move(glyph_->OnChange);
  glyph_->Assign(src->glyph_);
  glyph_->OnChange = std::move(handler);
  maskColor_ = src->maskColor_;
  Changed();
}

void TCodeGlyph::Changed() {
  if (OnChange) OnChange(this);
}

void TCodeGlyph::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Changed();
}

void TCodeGlyph::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }

void TCodeGlyph::SetMaskColor(TColor Value) {
  if (maskColor_ == Value) return;
  maskColor_ = Value;
  Changed();
}

int TCodeGlyph::Width() const {
  // The order of choice must stay the same as in Draw, or the reported width would belong to the
  // other bitmap.
  if (!glyph_->Empty()) return glyph_->Width();
  if (internalGlyph_) return GetBitmapSize(internalGlyph_).cx;
  return 0;
}

// visible_ is not consulted here, so a caller that honours it has to test Visible() first.
void TCodeGlyph::Draw(HDC DC, int X, int Y, int LineHeight) const {
  if (!glyph_->Empty())
    DrawMasked(DC, glyph_->Handle(), 0, glyph_->Width(), X, Y, LineHeight, maskColor_);
  else if (internalGlyph_)
    DrawMasked(DC, internalGlyph_, 0, GetBitmapSize(internalGlyph_).cx, X, Y, LineHeight,
               internalMaskColor_);
}

// ---------------------------------------------------------------------------

TCodeInternalImage::TCodeInternalImage(const AnsiString& Name, int Count) : count_(Count) {
  bitmap_ = TakeShared(Name);
  // A Count of zero or less would divide by zero. The sizes then stay 0, and Draw rejects every
  // number.
  if (bitmap_ && Count > 0) {
    TSize sz = GetBitmapSize(bitmap_);
    // Rounds to the nearest width: a 110 pixel strip of 10 gives (110 + 5) / 10 = 11.
    width_ = (sz.cx + Count / 2) / Count;
    height_ = sz.cy;
  }
}

TCodeInternalImage::~TCodeInternalImage() { ReleaseShared(bitmap_); }

void TCodeInternalImage::Draw(HDC DC, int Number, int X, int Y, int LineHeight) const {
  if (Number < 0 || Number >= count_ || !bitmap_) return;
  // Image 3 of an 11 pixel wide strip starts at x = 33. The copy is opaque, so the frame and
  // background are drawn too.
  DrawMasked(DC, bitmap_, Number * width_, width_, X, Y, LineHeight, clNone);
}

// The band arithmetic lies in the overload that takes a callback; this one only supplies the
// painting of each band.
void GradientFill(HDC DC, TColor FromColor, TColor ToColor, bool Horizontal, const TRect& Rect,
                  int Steps) {
  GradientFill([DC](const TRect& r, TColor c) { Fill(DC, r.Left, r.Top, r.Right, r.Bottom, static_cast<COLORREF>(c)); },
               FromColor, ToColor, Horizontal, Rect, Steps);
}

TCodeGradientBrush::~TCodeGradientBrush() {
  if (brush_) DeleteObject(brush_);
}

void TCodeGradientBrush::Fill(HDC DC, TColor FromColor, TColor ToColor, const TRect& Rect, int Steps) {
  const int width = Rect.Width();
  if (width <= 0 || Rect.Height() <= 0) return;
  // The resolved colours are compared, so a system colour whose value has changed also leads to a
  // new brush.
  const TColor from = ColorToRGB(FromColor), to = ColorToRGB(ToColor);
  if (!brush_ || from != from_ || to != to_ || Steps != steps_ || width != width_) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP row = CreateCompatibleBitmap(mem, width, 1);
    HBITMAP old = SelectObject(mem, row);
    GradientFill(mem, from, to, true, TRect{0, 0, width, 1}, Steps);
    // The row must leave the DC before it is made into a brush and deleted. The brush keeps its
    // own copy of the pattern, so row is not needed after that.
    SelectObject(mem, old);
    HBRUSH made = CreatePatternBrush(row);
    DeleteObject(row);
    DeleteDC(mem);
    // Without a brush the bands are painted directly. The previous brush and its key values stay
    // as they were, still matching each other.
    if (!made) {
      GradientFill(DC, FromColor, ToColor, true, Rect, Steps);
      return;
    }
    if (brush_) DeleteObject(brush_);
    brush_ = made;
    from_ = from;
    to_ = to;
    steps_ = Steps;
    width_ = width;
  }
  // The row's first pixel at the rectangle's left edge.
  TPoint oldOrigin;
  // GDI tiles a pattern from the brush origin, not from the rectangle, so without this a gutter
  // not starting at 0 would show the bands shifted. The y origin does not matter for a pattern one
  // row high.
  SetBrushOrgEx(DC, Rect.Left, 0, &oldOrigin);
  FillRect(DC, &Rect, brush_);
  // The DC belongs to the caller, whose later pattern fills depend on the old origin.
  SetBrushOrgEx(DC, oldOrigin.X, oldOrigin.Y, nullptr);
}
