/*
 * Checks colour numbers, colour text, the system colour table and the font, brush and pen objects.
 * A colour is one signed 32-bit number: either plain blue, green and red bytes, or a system index
 * that ColorToRGB looks up in a table. That table is global state, so the tests that write to it
 * use a fixture that puts it back. The drawing objects are wrapped in a counter, which shows that
 * a writer reports a change only when a value really differs.
 */
#include "platform/core/Graphics.h"

#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"

namespace {

TEST(Colors, ValuesMatchTheStoredNumbers) {
  // Colour files store colours as decimal integers; these are the numbers
  // other programs' files hold.
  EXPECT_EQ(clWindow, -16777211);
  // As a signed number 0xFF000000 is -16777216, so -16777208 is 0xFF000008: the top byte marks a
  // system colour and the low byte is its index, 8.
  EXPECT_EQ(clWindowText, -16777208);
  EXPECT_EQ(clHighlight, static_cast<TColor>(0xFF00000D));
  EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));
  EXPECT_EQ(clMenuBar, static_cast<TColor>(0xFF00001E));
  EXPECT_EQ(clNone, 536870911);
  EXPECT_EQ(clDefault, 0x20000000);
  EXPECT_EQ(clBlue, 0xFF0000);
  EXPECT_EQ(clRed, 0x0000FF);
  // Red sits in the lowest byte and blue in the third, so the hex digits read in the reverse of
  // the argument order.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(GetRValue(0x563412), 0x12);
  EXPECT_EQ(GetGValue(0x563412), 0x34);
  EXPECT_EQ(GetBValue(0x563412), 0x56);
  EXPECT_TRUE(IsSysColor(clInfoBk));
  EXPECT_FALSE(IsSysColor(clNone));
  EXPECT_FALSE(IsSysColor(clWhite));
}

TEST(Colors, NamesAndHexRoundTrip) {
  struct Case {
    TColor color;
    const char* text;
  } cases[] = {
      {clRed, "clRed"},
      {clBtnFace, "clBtnFace"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {cl3DDkShadow, "cl3DDkShadow"},
      {clMoneyGreen, "clMoneyGreen"},
      {0x0080FF, "$000080FF"},
      {0x00F9F4F0, "$00F9F4F0"},
      // A system index no name stands for.
      {static_cast<TColor>(0xFF000019), "$FF000019"},
  };
  // Both directions run on each row: a colour with a name must come out as that name, one without
  // as a dollar sign and eight hex digits, so 0x0080FF gives $000080FF.
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  }
  // Grey has two names; the first one is reported.
  EXPECT_EQ(ColorToString(clDkGray), "clGray");
}

TEST(Colors, StringToColorAcceptsCaseAndNumbers) {
  EXPECT_EQ(StringToColor("CLWINDOW"), clWindow);
  EXPECT_EQ(StringToColor("clwindowtext"), clWindowText);
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_EQ(StringToColor("-16777211"), clWindow);
  EXPECT_EQ(StringToColor("$FF00000F"), clBtnFace);
  EXPECT_EQ(StringToColor("0xFF0000"), clBlue);
  TColor c = 7;
  EXPECT_FALSE(IdentToColor("clNoSuchColour", c));
  EXPECT_EQ(c, 7);
  AnsiString name = "x";
  EXPECT_FALSE(ColorToIdent(0x123456, name));
  EXPECT_EQ(name, "x");
}

TEST(Colors, StringToColorRejectsBadText) {
  // A name has to match whole, with its cl prefix; a dollar sign needs digits after it; and
  // $1FFFFFFFF takes 33 bits, one more than a colour has.
  for (const char* bad : {"", "clRedd", "red", "$", "12z", "$1FFFFFFFF", "99999999999"}) {
    try {
      StringToColor(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), Format("'%s' is not a valid integer value", {bad}));
    }
  }
}

class SysColorTable : public ::testing::Test {
protected:
  // Without this, a colour set in one test would still be in the table for the next.
  void TearDown() override { ResetSysColors(); }
};

TEST_F(SysColorTable, ColorToRgbResolvesSystemColours) {
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clInfoBk), RGB(0xFF, 0xFF, 0xE1));

  SetSysColor(COLOR_HIGHLIGHT, RGB(1, 2, 3));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(1, 2, 3));
  // Only the colour bytes are kept.
  SetSysColor(COLOR_WINDOW, clBtnFace);
  // clBtnFace is 0xFF00000F. Its top byte is dropped, so the entry becomes the plain colour
  // 0x00000F and not a link to another entry.
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0x00000F);
  ResetSysColors();
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
}

TEST_F(SysColorTable, IndexesOutsideTheTableAnswerBlack) {
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF0000FF)), clBlack);
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF00001F)), clBlack);
  // The top byte is 0x80 here, not 0xFF, yet the value is still taken as a system index: a plain
  // colour would come back unchanged.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000040)), clBlack);
  EXPECT_EQ(GetSysColor(-1), clBlack);
  EXPECT_EQ(GetSysColor(SysColorCount), clBlack);
  SetSysColor(SysColorCount, clWhite);  // ignored, no write out of bounds
  SetSysColor(-5, clWhite);
  EXPECT_EQ(GetSysColor(SysColorCount), clBlack);
}

// Counts OnChange calls of a font, brush or pen.
template <typename T>
struct Watched {
  T obj;
  int changes = 0;
  Watched() {
    // The callback keeps this, so a Watched has to stay where it was built; a copied callback
    // would go on counting in the first object.
    obj.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &obj);
      ++changes;
    };
  }
};

TEST(Font, DefaultsOfTheClassLibrary) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.PixelsPerInch(), 96);
  EXPECT_EQ(f.Color(), clWindowText);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(f.Pitch(), fpDefault);
  EXPECT_TRUE(f.Style().Empty());
}

TEST(Font, SizeAndHeightAtTheResolution) {
  struct Case {
    int size;
    int height;
  } cases[] = {{8, -11}, {10, -13}, {9, -12}, {12, -16}, {72, -96}, {0, 0}};
  // The height is minus size * resolution / 72, rounded to the nearest: size 8 at 96 gives 10.67,
  // so -11. The way back rounds too: 13 * 72 / 96 is 9.75, and cutting it off would turn size 10
  // into 9.
  for (const Case& c : cases) {
    TFont f;
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height) << c.size;
    EXPECT_EQ(f.Size(), c.size) << c.size;
  }
  TFont f;
  f.SetHeight(13);  // a cell height gives a negative size
  EXPECT_EQ(f.Size(), -10);
  // A printer's resolution keeps the height; the size follows.
  f.SetHeight(-13);
  f.SetPixelsPerInch(600);
  EXPECT_EQ(f.Height(), -13);
  // 13 * 72 / 600 is 1.56, which rounds to 2; the other way, 10 * 600 / 72 is 83.3, hence -83
  // below.
  EXPECT_EQ(f.Size(), 2);
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -83);
  f.SetPixelsPerInch(0);  // refused: no division by zero
  EXPECT_EQ(f.PixelsPerInch(), 600);
}

TEST(Font, EveryWriterFiresOnceOnlyOnChange) {
  Watched<TFont> w;
  TFont& f = w.obj;
  f.SetName("Courier New");
  f.SetName("Courier New");
  EXPECT_EQ(w.changes, 1);
  f.SetName("");  // an empty name is refused
  EXPECT_EQ(f.Name(), "Courier New");
  EXPECT_EQ(w.changes, 1);
  f.SetSize(10);
  f.SetSize(10);
  // Size 10 has already set the height to -13, so this call changes nothing and the count stays at
  // 2.
  f.SetHeight(-13);
  EXPECT_EQ(w.changes, 2);
  f.SetStyle({fsBold, fsItalic});
  f.SetStyle({fsItalic, fsBold});
  EXPECT_EQ(w.changes, 3);
  f.SetColor(clRed);
  f.SetColor(clRed);
  EXPECT_EQ(w.changes, 4);
  f.SetCharset(RUSSIAN_CHARSET);
  f.SetCharset(RUSSIAN_CHARSET);
  EXPECT_EQ(w.changes, 5);
  f.SetPitch(fpFixed);
  f.SetPitch(fpFixed);
  EXPECT_EQ(w.changes, 6);
}

TEST(Font, AssignCopiesEverythingAndFiresOnce) {
  TFont src;
  src.SetName("Courier New");
  src.SetSize(10);
  src.SetStyle({fsBold, fsUnderline});
  src.SetColor(clNavy);
  src.SetCharset(RUSSIAN_CHARSET);
  src.SetPitch(fpFixed);

  Watched<TFont> w;
  w.obj.Assign(&src);
  EXPECT_EQ(w.changes, 1);
  EXPECT_EQ(w.obj.Name(), "Courier New");
  EXPECT_EQ(w.obj.Height(), -13);
  EXPECT_EQ(w.obj.Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(w.obj.Color(), clNavy);
  EXPECT_EQ(w.obj.Charset(), RUSSIAN_CHARSET);
  EXPECT_EQ(w.obj.Pitch(), fpFixed);
  w.obj.Assign(&src);  // nothing differs
  EXPECT_EQ(w.changes, 1);
  w.obj.Assign(&w.obj);
  EXPECT_EQ(w.changes, 1);

  // At another resolution the point size carries over.
  TFont printer;
  printer.SetPixelsPerInch(600);
  printer.Assign(&src);
  EXPECT_EQ(printer.Size(), 10);
  EXPECT_EQ(printer.Height(), -83);

  TBrush brush;
  EXPECT_THROW(w.obj.Assign(&brush), EConvertError);
}

TEST(BrushAndPen, DefaultsWritersAndAssign) {
  Watched<TBrush> b;
  EXPECT_EQ(b.obj.Color(), clWhite);
  EXPECT_EQ(b.obj.Style(), bsSolid);
  b.obj.SetStyle(bsClear);
  EXPECT_EQ(b.changes, 1);
  // Giving a clear brush a colour, even its own, makes it solid.
  b.obj.SetColor(clWhite);
  EXPECT_EQ(b.obj.Style(), bsSolid);
  EXPECT_EQ(b.changes, 2);
  b.obj.SetColor(clWhite);
  EXPECT_EQ(b.changes, 2);

  Watched<TPen> p;
  EXPECT_EQ(p.obj.Color(), clBlack);
  EXPECT_EQ(p.obj.Style(), psSolid);
  EXPECT_EQ(p.obj.Width(), 1);
  EXPECT_EQ(p.obj.Mode(), pmCopy);
  // A width of 0 leaves the pen at 1, its default, so nothing has changed and OnChange stays
  // silent.
  p.obj.SetWidth(0);
  EXPECT_EQ(p.obj.Width(), 1);
  EXPECT_EQ(p.changes, 0);
  p.obj.SetWidth(3);
  p.obj.SetMode(pmXor);
  p.obj.SetStyle(psDot);
  p.obj.SetColor(clRed);
  EXPECT_EQ(p.changes, 4);

  TPen copy;
  copy.Assign(&p.obj);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Mode(), pmXor);
  EXPECT_EQ(copy.Style(), psDot);
  EXPECT_EQ(copy.Color(), clRed);
  TBrush brushCopy;
  brushCopy.Assign(&b.obj);
  EXPECT_EQ(brushCopy.Color(), clWhite);
  EXPECT_THROW(copy.Assign(&b.obj), EConvertError);
}

}  // namespace
