// Formatted completion lines: the parser's chunks and failure flag, strip
// sets, plain text, parameter lines, and painting against measuring on a
// real canvas (columns, bold, colours, images).

#include <gtest/gtest.h>

#include <climits>

#include "editor/completion/CodeCompletionPrettyText.h"

using enum TFormatChunkKind;

namespace {

// A flat copy of one parsed chunk. Style and action sit beside the other fields, so an expected
// list can be written as plain braces and compared by value instead of through the parser's
// pointers.
struct ChunkView {
  TFormatChunkKind kind;
  AnsiString text;
  int data = 0;
  char style = 0;
  int action = 0;
  // The comparison covers all five fields, so a field left out of an expected chunk is still
  // checked: it must hold its default, as with {fcColumn, ""}, which demands data, style and
  // action of 0.
  bool operator==(const ChunkView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ChunkView& c) {
  return os << "{" << static_cast<int>(c.kind) << ",'" << c.text << "'," << c.data << "," << (c.style ? c.style : '-')
            << "," << c.action << "}";
}

// Runs the parser into a local list and copies each chunk out before that list goes away. The
// chunks are returned even when ok comes back false, because the cases also check what a failed
// parse keeps.
std::vector<ChunkView> Parse(const AnsiString& s, bool& ok, TFormatStripSet strip = {}) {
  TFormatChunkList list;
  ok = ParsePrettyText(s, list, strip);
  std::vector<ChunkView> out;
  for (int i = 0; i < list.Count(); ++i) {
    TFormatChunk* c = list.Chunks(i);
    ChunkView v{c->Command, c->Str, c->Data};
    // StyleData may be null, so it is tested first; a chunk without it keeps style 0 and action 0.
    if (c->StyleData) {
      v.style = c->StyleData->Style;
      v.action = c->StyleData->Action;
    }
    out.push_back(v);
  }
  return out;
}

ChunkView T(const AnsiString& s) { return {fcText, s}; }
// The action is the sign in the command as a number: 1 for +, -1 for - and 0 for ~. The letter is
// expected in upper case even when the line has it in lower case.
ChunkView St(char c, int a) { return {fcStyle, "", 0, c, a}; }

}  // namespace

// A malformed or unknown command clears the flag and yields no chunk, but parsing goes on:
// "x\bad{1}y" still gives x and y. A command cut off by the end of the line, or a lone backslash
// there, is dropped without counting as a failure.
TEST(PrettyTextParse, Table) {
  struct Case {
    AnsiString line;
    bool ok;
    std::vector<ChunkView> chunks;
  } cases[] = {
      {"\\style{+B}if\\style{-B} (cond)", true, {St('B', 1), T("if"), St('B', -1), T(" (cond)")}},
      {"a\\\\b", true, {T("a\\b")}},
      {"\\\\", true, {T("\\")}},
      {"abc\\", true, {T("abc")}},
      {"\\unknown{x}text", false, {T("text")}},
      {"\\COLOR{clRed}x", true, {{fcColor, "", static_cast<int>(clRed)}, T("x")}},
      {"\\color{clRed}x", true, {{fcColor, "", static_cast<int>(clRed)}, T("x")}},
      {"\\color{$FF}\\color{255}", true, {{fcColor, "", 255}, {fcColor, "", 255}}},
      {"\\color{reddish}", false, {}},
      {"\\style{*B}", false, {}},
      {"\\style{+X}", false, {}},
      {"\\style{+BB}", false, {}},
      {"\\style{+b}", true, {St('B', 1)}},
      {"\\style{~u}\\style{-i}\\style{+S}", true, {St('U', 0), St('I', -1), St('S', 1)}},
      {"\\column{x}", false, {}},
      {"a\\column{}b", true, {T("a"), {fcColumn, ""}, T("b")}},
      {"\\hspace{12}\\image{3}", true, {{fcHSpace, "", 12}, {fcImage, "", 3}}},
      {"\\hspace{x}\\image{}", false, {}},
      {"ab\\style{+B", true, {T("ab")}},
      {"ab\\style", true, {T("ab")}},
      {"x\\bad{1}y\\style{+B}z", false, {T("x"), T("y"), St('B', 1), T("z")}},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(Parse(c.line, ok), c.chunks) << c.line;
    EXPECT_EQ(ok, c.ok) << c.line;
  }
}

TEST(PrettyTextParse, StripSetsDropKinds) {
  bool ok = false;
  // Only the colour and the image are in the strip set, so the style, column and space chunks must
  // come through in their old order.
  auto v = Parse("\\color{clRed}\\style{+B}a\\column{}\\hspace{2}\\image{1}b", ok, {fcColor, fcImage});
  EXPECT_TRUE(ok);
  EXPECT_EQ(v, (std::vector<ChunkView>{St('B', 1), T("a"), {fcColumn, ""}, {fcHSpace, "", 2}, T("b")}));
  v = Parse("\\color{clRed}\\style{+B}a\\column{}\\hspace{2}\\image{1}b", ok, AllFormatCommands);
  EXPECT_EQ(v, (std::vector<ChunkView>{T("a"), T("b")}));
  // A stripped command that is malformed still fails the parse.
  Parse("\\style{?B}", ok, AllFormatCommands);
  EXPECT_FALSE(ok);
}

TEST(PrettyTextPlain, StripsEveryCommand) {
  EXPECT_EQ(PrettyTextToPlainText("\\image{2}\\color{clBlue}\\style{+B}strlen\\style{-B}\\column{}(string $s)"),
            "strlen(string $s)");
  EXPECT_EQ(PrettyTextToPlainText("a\\\\b\\bad{}c"), "a\\bc");
  EXPECT_EQ(PrettyTextToPlainText(""), "");
}

// The index counts from 0, and one outside the list (-1, or 3 for three items) makes nothing bold.
// Commas between items turn into spaces, while a quoted item loses its quotes and keeps its inner
// comma, so "x,y" counts as one item.
TEST(PrettyTextParams, BoldCurrentItem) {
  EXPECT_EQ(FormatParameterList("a,b,c", 1), "a \\style{~B}b\\style{~B} c");
  EXPECT_EQ(FormatParameterList("a,b,c", 0), "\\style{~B}a\\style{~B} b c");
  EXPECT_EQ(FormatParameterList("a,b,c", -1), "a b c");
  EXPECT_EQ(FormatParameterList("a,b,c", 3), "a b c");
  EXPECT_EQ(FormatParameterList("\"x,y\",z", 0), "\\style{~B}x,y\\style{~B} z");
  EXPECT_EQ(FormatParameterList("", 0), "");
}

// ---------------------------------------------------------------------------
// Painting on a real canvas

namespace {

// A white bitmap with a fixed black font. Tests take expected widths from this same canvas, so
// they depend on its font being the one the painting starts with.
struct Surface {
  Surface(int w = 400, int h = 20) {
    bmp.SetSize(w, h);
    Clear();
    bmp.Canvas()->Font()->SetName("Tahoma");
    bmp.Canvas()->Font()->SetHeight(-11);
    bmp.Canvas()->Font()->SetColor(clBlack);
  }
  void Clear() {
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
    bmp.Canvas()->FillRect(TRect{0, 0, bmp.Width(), bmp.Height()});
  }
  // Pixels of a colour in columns [x0, x1); glyph edges may be smoothed,
  // so a pixel counts when it is near the colour.
  int Count(int x0, int x1, TColor c) {
    // The column range is cut to the bitmap, so callers may pass bounds beyond its edges; an empty
    // range counts 0.
    int n = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, bmp.Width()); ++x)
      for (int y = 0; y < bmp.Height(); ++y)
        if (Near(bmp.Canvas()->Pixels(x, y), c)) ++n;
    return n;
  }
  // Compares the three colour bytes one by one, and each may differ by up to 60: 255 against 195
  // is near, 255 against 194 is not.
  static bool Near(TColor a, TColor b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 60) return false;
    return true;
  }
  // Unlike Count, this compares exactly, so even a faintly smoothed pixel counts. A result of 0 on
  // white means that the range shows no ink at all.
  int CountNot(int x0, int x1, TColor c) {
    int n = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, bmp.Width()); ++x)
      for (int y = 0; y < bmp.Height(); ++y)
        if (bmp.Canvas()->Pixels(x, y) != c) ++n;
    return n;
  }
  TBitmap bmp;
};

}  // namespace

TEST(PrettyTextPaint, ColumnsBoldAndColoursMatchMeasuring) {
  Surface s;
  TCanvas* c = s.bmp.Canvas();
  TProposalColumns columns(nullptr);
  // The column's width comes from this word, not from the text drawn in it, so the second column
  // starts at the same place however wide the bold strlen is.
  columns.Add()->SetBiggestWord("aaaaaaaaaa");
  const AnsiString line = "\\style{+B}strlen\\style{-B}\\column{}\\color{clRed}(string $s)";
  int measured = MeasurePrettyText(c, line, &columns, nullptr);
  TFormatChunkList list;
  ASSERT_TRUE(ParsePrettyText(line, list, {}));
  int painted = PaintPrettyText(c, TRect{0, 0, 400, 20}, list, false, nullptr, &columns);
  EXPECT_EQ(painted, measured);

  // Measured after the painting, so this width is right only if the bold style has been taken off
  // the canvas again.
  int columnStart = c->TextWidth("aaaaaaaaaa ");
  EXPECT_EQ(painted, columnStart + c->TextWidth("(string $s)"));
  // Red only in the second column; the first column in bold black.
  EXPECT_EQ(s.Count(0, columnStart, clRed), 0);
  // A lower bound rather than an exact number, since the count of near-red pixels depends on how
  // the glyphs are smoothed.
  EXPECT_GT(s.Count(columnStart, painted, clRed), 20);
  EXPECT_GT(s.Count(0, columnStart, clBlack), 0);
  // The font and brush come back as they were.
  EXPECT_EQ(c->Font()->Color(), clBlack);
  EXPECT_TRUE(c->Font()->Style().Empty());
  EXPECT_EQ(c->Brush()->Style(), TBrushStyle::bsSolid);

  // Bold ink: the same word drawn plain covers fewer pixels and less width.
  Surface plain;
  int plainEnd = MeasurePrettyText(plain.bmp.Canvas(), "strlen", nullptr, nullptr);
  DrawPrettyText(plain.bmp.Canvas(), TRect{0, 0, 400, 20}, "strlen", false, nullptr, nullptr);
  Surface bold;
  int boldEnd = MeasurePrettyText(bold.bmp.Canvas(), "\\style{+B}strlen", nullptr, nullptr);
  DrawPrettyText(bold.bmp.Canvas(), TRect{0, 0, 400, 20}, "\\style{+B}strlen", false, nullptr, nullptr);
  EXPECT_GT(boldEnd, plainEnd);
  EXPECT_GT(bold.CountNot(0, 400, clWhite), plain.CountNot(0, 400, clWhite));
}

TEST(PrettyTextPaint, SelectedLinesKeepTheCanvasColour) {
  Surface s;
  s.bmp.Canvas()->Font()->SetColor(clBlue);
  // Here the flag after the line means selected: the colour command is then ignored and the text
  // stays in the canvas's blue.
  DrawPrettyText(s.bmp.Canvas(), TRect{0, 0, 400, 20}, "\\color{clRed}red", true, nullptr, nullptr);
  EXPECT_EQ(s.Count(0, 400, clRed), 0);
  EXPECT_GT(s.Count(0, 400, clBlue), 0);
}

TEST(PrettyTextPaint, MeasuringNeverDraws) {
  Surface s;
  TImageList images(nullptr);
  images.SetSize(16, 16);
  TBitmap img;
  img.SetSize(16, 16);
  // Lime is far from both white and the red of the text, so the image's pixels can be counted
  // apart from everything else.
  img.Canvas()->Brush()->SetColor(clLime);
  img.Canvas()->FillRect(TRect{0, 0, 16, 16});
  images.Add(&img, nullptr);
  const AnsiString line = "\\image{0}\\hspace{5}\\color{clRed}abc";
  TFormatChunkList list;
  ParsePrettyText(line, list, {});
  // In PaintPrettyText the flag after the list means measure only, unlike the selected flag of
  // DrawPrettyText. The same list is painted below with false and must end at the same x.
  int x = PaintPrettyText(s.bmp.Canvas(), TRect{0, 0, 400, 20}, list, true, &images, nullptr);
  EXPECT_EQ(s.CountNot(0, 400, clWhite), 0);
  EXPECT_EQ(x, 16 + 5 + s.bmp.Canvas()->TextWidth("abc"));
  // Painting draws the image and the text at the same places.
  EXPECT_EQ(PaintPrettyText(s.bmp.Canvas(), TRect{0, 0, 400, 20}, list, false, &images, nullptr), x);
  EXPECT_EQ(s.Count(0, 16, clLime), 16 * 16);
  // Columns 16 to 20 are the five pixels of the space command; they must stay white between the
  // image and the text.
  EXPECT_EQ(s.CountNot(16, 21, clWhite), 0);
  EXPECT_GT(s.Count(21, x, clRed), 0);
  // Without an image list an image takes no room and nothing fails.
  EXPECT_EQ(MeasurePrettyText(s.bmp.Canvas(), line, nullptr, nullptr), 5 + s.bmp.Canvas()->TextWidth("abc"));
}

TEST(PrettyTextPaint, HugeSpacesStopAtTheEndsOfTheRange) {
  Surface s;
  TCanvas* c = s.bmp.Canvas();
  // The sum 2500000000 is above the int maximum of 2147483647, so the position has to stop there;
  // a plain int addition would overflow, which is undefined in C++. The next line checks the same
  // at the lower end.
  EXPECT_EQ(MeasurePrettyText(c, "\\hspace{1000000000}\\hspace{1500000000}x", nullptr, nullptr), INT_MAX);
  EXPECT_EQ(MeasurePrettyText(c, "\\hspace{-2000000000}\\hspace{-2000000000}", nullptr, nullptr), INT_MIN);
  // Painting into a real rectangle stops at its edge as before.
  TFormatChunkList list;
  ParsePrettyText("\\hspace{2147483647}\\hspace{2147483647}x", list, {});
  EXPECT_EQ(PaintPrettyText(c, TRect{0, 0, 400, 20}, list, false, nullptr, nullptr), INT_MAX);
  EXPECT_EQ(s.CountNot(0, 400, clWhite), 0);
}

TEST(PrettyTextPaint, StopsPastTheRightEdgeAndColumnsRunOut) {
  Surface s;
  TCanvas* c = s.bmp.Canvas();
  TFormatChunkList list;
  ParsePrettyText("abc\\hspace{7}def", list, {});
  int w = c->TextWidth("abc");
  // The text passes the edge: the rest is not handled.
  EXPECT_EQ(PaintPrettyText(c, TRect{0, 0, w - 1, 20}, list, true, nullptr, nullptr), w);
  EXPECT_EQ(PaintPrettyText(c, TRect{0, 0, w + 3, 20}, list, true, nullptr, nullptr), w + 7);
  // A column stop without columns, or after the last column, does nothing.
  TFormatChunkList cols;
  ParsePrettyText("a\\column{}b\\column{}c", cols, {});
  // With no columns both stops are ignored, so the three letters follow each other as one word.
  EXPECT_EQ(PaintPrettyText(c, TRect{0, 0, 400, 20}, cols, true, nullptr, nullptr), c->TextWidth("abc"));
  TProposalColumns one(nullptr);
  TProposalColumn* col = one.Add();
  col->SetDefaultFontStyle({fsItalic});
  EXPECT_EQ(col->BiggestWord(), "CONSTRUCTOR");
  int stop = c->TextWidth("CONSTRUCTOR ");  // measured with the column's italic style
  // TextWidth uses the canvas's current font, so italic is set by hand to get the widths expected
  // for the column and for b.
  c->Font()->SetStyle({fsItalic});
  stop = c->TextWidth("CONSTRUCTOR ");
  int bEnd = c->TextWidth("b");
  // Back to plain before the call, so that it starts from the canvas's usual font and c is
  // measured plain in the expected sum.
  c->Font()->SetStyle({});
  // The first stop puts b at the column's edge, so the width of a plays no part in the sum. The
  // second stop finds no column left, and c follows b directly.
  EXPECT_EQ(PaintPrettyText(c, TRect{0, 0, 400, 20}, cols, true, nullptr, &one), stop + bEnd + c->TextWidth("c"));
}
