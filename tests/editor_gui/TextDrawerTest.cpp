// The text drawer and its shared font records.

#include <gtest/gtest.h>

#include "editor/control/CodeEditTextDrawer.h"

namespace {

// The caller owns the font. Tests keep it in a local declared before the drawers or stocks that
// use it, so it is destroyed after them.
std::unique_ptr<TFont> MakeFont(const char* name, int size, TFontStyles style = {}) {
  auto f = std::make_unique<TFont>();
  f->SetName(name);
  f->SetSize(size);
  f->SetStyle(style);
  return f;
}

// A memory context over a white bitmap.
struct Surface {
  HDC dc;
  HBITMAP bmp;
  // The bitmap the context held before; it is selected back in the destructor, because a bitmap
  // must not be deleted while a context still holds it.
  HBITMAP old;
  Surface(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(w, h);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  // Pixels in the rectangle that are not white.
  int Ink(int l, int t, int r, int b) const {
    // The right and bottom edges are excluded, so an empty rectangle counts 0. The mask compares
    // only the three colour bytes.
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
  }
};

TEST(FontStock, EditorsWithTheSameFontShareOneRecord) {
  TheFontsInfoManager* mgr = GetFontsInfoManager();
  // The manager is shared by the whole process, so counts are compared with this starting value
  // instead of with zero.
  int before = mgr->Count();
  auto courier = MakeFont("Courier New", 10);
  auto other = MakeFont("Arial", 10);
  {
    // The inner scope destroys both drawers before the last check, which expects their records to
    // leave the manager with the last reference.
    TheTextDrawer a({fsBold}, courier.get());
    TheTextDrawer b({fsBold}, courier.get());
    TheSharedFontsInfo* shared = a.FontStock()->FontsInfo();
    EXPECT_EQ(shared, b.FontStock()->FontsInfo());
    EXPECT_EQ(shared->RefCount, 2);
    EXPECT_EQ(mgr->Count(), before + 1);
    // Moving one drawer to another font gives back its reference to the shared record, 2 down to
    // 1, and adds a second record for the new font.
    b.SetBaseFont(other.get());
    EXPECT_NE(b.FontStock()->FontsInfo(), shared);
    EXPECT_EQ(shared->RefCount, 1);
    EXPECT_EQ(b.FontStock()->FontsInfo()->RefCount, 1);
    EXPECT_EQ(mgr->Count(), before + 2);
    // The same font again keeps the record and its count.
    b.SetBaseFont(other.get());
    EXPECT_EQ(b.FontStock()->FontsInfo()->RefCount, 1);
  }
  EXPECT_EQ(mgr->Count(), before);
}

TEST(FontStock, WeightIsPartOfTheKeyItalicIsNot) {
  auto plain = MakeFont("Courier New", 12);
  auto bold = MakeFont("Courier New", 12, {fsBold});
  auto italic = MakeFont("Courier New", 12, {fsItalic, fsUnderline});
  TheFontStock a(plain.get()), b(bold.get()), c(italic.get());
  EXPECT_NE(a.FontsInfo(), b.FontsInfo());
  // Italic and underline do not split records, so these two stocks hold one record with two
  // references, while the bold font gets its own.
  EXPECT_EQ(a.FontsInfo(), c.FontsInfo());
  EXPECT_EQ(a.FontsInfo()->RefCount, 2);
  // The stock starts in its font's own style.
  EXPECT_EQ(c.Style(), (TFontStyles{fsItalic, fsUnderline}));
}

TEST(FontStock, HandlesAreSharedAndFreedWithTheLastLock) {
  auto font = MakeFont("Courier New", 10);
  TheFontStock a(font.get()), b(font.get());
  a.SetStyle({fsBold});
  b.SetStyle({fsBold});
  EXPECT_EQ(a.FontHandle(), b.FontHandle());
  EXPECT_GT(a.GetCharAdvance(), 0);
  EXPECT_GT(a.GetCharHeight(), 0);
  TheSharedFontsInfo* info = a.FontsInfo();
  // Each stock holds one lock on the record however many styles it has used. The first release
  // therefore leaves the bold handle alive for the other stock, and the second frees it.
  EXPECT_EQ(info->LockCount, 2);
  a.ReleaseFontHandles();
  EXPECT_NE(info->FontsData[1].Handle, nullptr);
  b.ReleaseFontHandles();
  EXPECT_EQ(info->FontsData[1].Handle, nullptr);
  // Used again, the handle comes back.
  b.SetStyle({fsBold});
  EXPECT_NE(b.FontHandle(), nullptr);
}

TEST(FontStock, ReleasingALockedRecordIsCaught) {
  auto font = MakeFont("Courier New", 9);
  TheFontStock a(font.get());  // locked by its first style
  TheSharedFontsInfo* info = a.FontsInfo();
  try {
    // Goes past the stock and releases the record while it is still locked. The assertion must
    // come before the count is lowered, so that the stock still has its one reference to give back
    // when it is destroyed.
    GetFontsInfoManager()->ReleaseFontsInfo(info);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // Looks for the sentence inside the message, so text around it does not matter.
    EXPECT_NE(std::string(e.Message()).find("Call DeactivateFontsInfo before calling this."),
              std::string::npos);
  }
  EXPECT_EQ(info->RefCount, 1);
}

TEST(TextDrawer, NoFontRaises) {
  auto font = MakeFont("Courier New", 10);
  EXPECT_THROW(TheTextDrawer({}, nullptr), EheTextDrawerException);
  TheTextDrawer d({}, font.get());
  // A drawer that already has a valid font must refuse a null one too.
  EXPECT_THROW(d.SetBaseFont(nullptr), EheTextDrawerException);
  EXPECT_THROW(TheFontStock(nullptr), EheFontStockException);
}

TEST(TextDrawer, SpacingArrayGrowsInSteps) {
  auto font = MakeFont("Courier New", 10);
  TheTextDrawer d({fsBold}, font.get());
  Surface s(200, 40);
  std::string text(200, 'x');
  d.BeginDrawing(s.dc);
  TRect r{0, 0, 200, 40};
  d.ExtTextOut(0, 0, 0, r, text.data(), 100);
  // The length grows in steps of 64: 100 characters need two steps, 128, and 129 need a third,
  // 192. A shorter text does not shrink it.
  EXPECT_EQ(d.SpacingLength(), 128);
  d.ExtTextOut(0, 0, 0, r, text.data(), 60);
  EXPECT_EQ(d.SpacingLength(), 128);
  // Enough entries already: the array stays.
  d.ExtTextOut(0, 0, 0, r, text.data(), 128);
  EXPECT_EQ(d.SpacingLength(), 128);
  d.ExtTextOut(0, 0, 0, r, text.data(), 129);
  EXPECT_EQ(d.SpacingLength(), 192);
  d.EndDrawing();
  // Changing the base style drops the array, so the length starts again from 0.
  d.SetBaseStyle({});
  EXPECT_EQ(d.SpacingLength(), 0);
}

TEST(TextDrawer, NestedPassesRestoreTheContextOnce) {
  auto font = MakeFont("Courier New", 10);
  TheTextDrawer d({}, font.get());
  d.SetForeColor(clRed);
  Surface s(10, 10);
  SetTextColor(s.dc, 0x123456);
  d.BeginDrawing(s.dc);
  d.BeginDrawing(s.dc);
  // A COLORREF keeps red in its lowest byte, so clRed reads as 0x0000FF.
  EXPECT_EQ(GetTextColor(s.dc), 0x0000FFu);
  d.EndDrawing();
  // The inner EndDrawing only closes its own level; the context and its colour stay until the
  // outer one, which restores 0x123456.
  EXPECT_EQ(d.DC(), s.dc);
  EXPECT_EQ(GetTextColor(s.dc), 0x0000FFu);
  d.EndDrawing();
  EXPECT_EQ(d.DC(), nullptr);
  EXPECT_EQ(GetTextColor(s.dc), 0x123456u);
  EXPECT_THROW(d.EndDrawing(), EAssertionFailed);
  Surface other(10, 10);
  d.BeginDrawing(s.dc);
  // While a pass is open, only the same context may be passed again. The EndDrawing below pairs
  // with the one BeginDrawing that was accepted.
  EXPECT_THROW(d.BeginDrawing(other.dc), EAssertionFailed);
  d.EndDrawing();
}

// Bold and italic glyphs stay in their cells: "M" in cells 0, 2 and 4 leaves
// the middle of cells 1 and 3 and everything past cell 5 blank.
TEST(TextDrawer, StylesStayInTheirCells) {
  auto font = MakeFont("Courier New", 10);
  TheTextDrawer d({fsBold}, font.get());
  int cw = d.GetCharWidth();
  int ch = d.GetCharHeight();
  // The checks below leave out two pixels on each side of a cell; at a width of 4 or less nothing
  // would remain and they would pass without looking at a pixel.
  ASSERT_GT(cw, 4);
  for (TFontStyles st : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic},
                         TFontStyles{fsBold, fsItalic}}) {
    // A new white surface for each style keeps ink of the previous one out of the counts. Twelve
    // cells leave seven blank ones after the five of the text.
    Surface s(cw * 12, ch);
    d.BeginDrawing(s.dc);
    d.SetStyle(st);
    d.SetForeColor(clBlack);
    d.SetBackColor(clWhite);
    TRect r{0, 0, cw * 5, ch};
    d.ExtTextOut(0, 0, ETO_OPAQUE, r, "M M M", 5);
    d.EndDrawing();
    for (int cell : {0, 2, 4}) EXPECT_GT(s.Ink(cell * cw, 0, (cell + 1) * cw, ch), 0) << cell;
    for (int cell : {1, 3})
      EXPECT_EQ(s.Ink(cell * cw + 2, 0, (cell + 1) * cw - 2, ch), 0) << cell;
    EXPECT_EQ(s.Ink(cw * 5 + 2, 0, cw * 12, ch), 0);
  }
}

}  // namespace
