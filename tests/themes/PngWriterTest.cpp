/*
 * Writes small generated images with TPNGWriter and checks the colour type, bit depth and tRNS
 * length it picks, the chunk order and the row filters, then reads the file back and compares
 * pixels. Write() encodes pixels and splits the file into chunks, Read() decodes a file with
 * TPNGReader, and Make() and ManyColors() build the input. The format is checked from the chunks
 * themselves, since a round trip alone would also pass with a larger format than needed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/themes/PngTestFiles.h"
#include "themes/SkinGraphicsPNG.h"

using namespace pngtest;

namespace {

// Find points into chunks, so its result must not outlive this object.
struct Written {
  Bytes file;
  std::vector<ChunkInfo> chunks;
  int depth = 0, colorType = 0;
  const ChunkInfo* Find(const char* type) const {
    for (const auto& c : chunks)
      if (c.Type == type) return &c;
    return nullptr;
  }
};

// Rows are packed, so the row length handed to the writer is w and pixels must hold w * h values.
Written Write(int w, int h, const std::vector<Cardinal>& pixels) {
  TMemoryStream s;
  TPNGWriter writer(w, h, pixels.data(), w);
  writer.WriteImage(s);
  Written out;
  out.file = Bytes(s.Bytes());
  out.chunks = SplitChunks(out.file);
  // In IHDR, width and height take bytes 0 to 7, so depth is byte 8 and colour type byte 9.
  const Bytes& ihdr = out.chunks.at(0).Data;
  out.depth = static_cast<unsigned char>(ihdr[8]);
  out.colorType = static_cast<unsigned char>(ihdr[9]);
  return out;
}

std::vector<Cardinal> Read(const Bytes& file) {
  TMemoryStream s;
  s.WriteString(file);
  s.SetPosition(0);
  TPNGReader reader;
  reader.ReadPng(s);
  return std::vector<Cardinal>(reader.Pixels(), reader.Pixels() + std::size_t(reader.Width()) * reader.Height());
}

// Pixels of an image of W x H made by Gen(x, y).
std::vector<Cardinal> Make(int w, int h, const std::function<Cardinal(int, int)>& gen) {
  std::vector<Cardinal> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.push_back(gen(x, y));
  return p;
}

// The multiplication copies g into red, green and blue: 0x40 gives 0x404040. A g above 255 would
// spill into the neighbouring channels.
Cardinal Grey(Cardinal alpha, Cardinal g) { return (alpha << 24) | (g * 0x010101u); }

// 300 distinct opaque colours, then whatever Extra adds at the end.
std::vector<Cardinal> ManyColors(std::initializer_list<Cardinal> extra) {
  // Red holds the low byte of i and green the rest, so i = 299 gives 0xFF2B0155. Blue stays 0x55
  // and green is 0 or 1, so none of the 300 is black or any other grey.
  std::vector<Cardinal> p;
  for (Cardinal i = 0; i < 300; ++i) p.push_back(0xFF000055u | ((i & 0xFF) << 16) | ((i >> 8) << 8));
  // The loop below repeats the last pixel up to a multiple of 20, adding no new colour: 301 pixels
  // become 320, a 20 x 16 image.
  p.insert(p.end(), extra);
  while (p.size() % 20) p.push_back(p.back());
  return p;
}

TEST(PngWriter, RefusesEmptyDimensions) {
  const Cardinal pixel = 0;
  for (auto [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 5}}) {
    try {
      TPNGWriter writer(w, h, &pixel, 1);
      ADD_FAILURE() << w << "x" << h;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid dimensions");
    }
  }
}

TEST(PngWriter, ChoosesTheSmallestFormatAndRoundTripsExactly) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<Cardinal> pixels;
    int colorType, depth;
    int trnsLength;  // -1: no tRNS
  };
  std::mt19937 rng(7);
  // The first n pixels take the n colours in turn, so each is used at least once; the rest are
  // drawn at random. n must not exceed 256, the number of pixels.
  auto few = [&](int n, bool alpha) {
    std::vector<Cardinal> colours;
    for (int i = 0; i < n; ++i) colours.push_back((alpha ? (rng() & 0xFF) << 24 : 0xFF000000u) | (rng() & 0xFFFFFF));
    std::vector<Cardinal> p(16 * 16);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = colours[i < colours.size() ? i : rng() % n];
    return p;
  };
  const Cardinal black = 0xFF000000, white = 0xFFFFFFFF;
  // A tRNS key makes one colour clear wherever it occurs, so it works only if no opaque pixel
  // shares that colour. Greys 0 to 179 with clear 0xFA can use a key of 2 bytes. With clear level
  // 5 they cannot, and go to a palette of 180 + 1 = 181 entries. With all 256 levels opaque and
  // one clear there are 257 colours, too many for a palette, so grey with alpha remains.
  std::vector<Case> cases = {
      {"black and white", 4, 3, Make(4, 3, [&](int x, int y) { return (x + y) % 2 ? black : white; }), 0, 1, -1},
      {"black and clear white", 4, 3, Make(4, 3, [&](int x, int) { return x % 2 ? black : 0x00FFFFFFu; }), 0, 1, 2},
      {"one colour", 3, 3, std::vector<Cardinal>(9, 0xFF123456), 3, 1, -1},
      // Two grey levels other than black and white: one bit of grey would merge them.
      {"two greys", 5, 2, Make(5, 2, [&](int x, int) { return x % 2 ? Grey(255, 0x40) : Grey(255, 0x80); }), 3, 1, -1},
      {"white and dark grey", 5, 2, Make(5, 2, [&](int x, int) { return x % 2 ? white : Grey(255, 0x10); }), 3, 1, -1},
      // Opaque black on clear black: a key would make the black clear too.
      {"black on clear black", 4, 4, Make(4, 4, [&](int x, int) { return x < 2 ? black : 0x00000000u; }), 3, 1, 2},
      {"4 colours", 16, 16, few(4, false), 3, 2, -1},
      {"10 colours", 16, 16, few(10, false), 3, 4, -1},
      {"100 colours", 16, 16, few(100, false), 3, 8, -1},
      {"100 translucent colours", 16, 16, few(100, true), 3, 8, 100},
      {"200 greys", 20, 10, Make(20, 10, [&](int x, int y) { return Grey(255, y * 20 + x); }), 0, 8, -1},
      {"200 greys and clear", 20, 10,
       Make(20, 10, [&](int x, int y) { return y == 9 ? 0x00FAFAFAu : Grey(255, y * 20 + x); }), 0, 8, 2},
      {"greys and clear grey of an opaque level", 20, 10,
       Make(20, 10, [&](int x, int y) { return y == 9 ? 0x00050505u : Grey(255, y * 20 + x); }), 3, 8, 181},
      {"300 colours", 20, 15, ManyColors({}), 2, 8, -1},
      {"300 colours and clear", 20, 16, ManyColors({0x00ABCDEF}), 2, 8, 6},
      {"300 colours and two clear", 20, 16, ManyColors({0x00ABCDEF, 0x00000000}), 6, 8, -1},
      {"300 colours and translucent", 20, 16, ManyColors({0x80ABCDEF}), 6, 8, -1},
      // Opaque black among the colours and clear black: a key would clear it.
      {"300 colours, clear black, then black", 20, 16, ManyColors({0x00000000, 0xFF000000}), 6, 8, -1},
      {"300 colours, then clear of an earlier colour", 20, 16, ManyColors({0x00050055}), 6, 8, -1},
      {"256 greys", 16, 16, Make(16, 16, [&](int x, int y) { return Grey(255, y * 16 + x); }), 0, 8, -1},
      {"256 greys and a clear one", 16, 17,
       Make(16, 17, [&](int x, int y) { return y == 16 ? 0x00777777u : Grey(255, y * 16 + x); }), 4, 8, -1},
      {"greys with alpha", 20, 20, Make(20, 20, [&](int x, int y) { return Grey(x * 12, y * 12); }), 4, 8, -1},
  };
  for (const Case& c : cases) {
    // A wrong size would make the writer read past the vector, so the test stops here.
    ASSERT_EQ(c.pixels.size(), std::size_t(c.w) * c.h) << c.name;
    const Written out = Write(c.w, c.h, c.pixels);
    EXPECT_EQ(out.colorType, c.colorType) << c.name;
    EXPECT_EQ(out.depth, c.depth) << c.name;
    const ChunkInfo* trns = out.Find("tRNS");
    EXPECT_EQ(trns ? int(trns->Data.size()) : -1, c.trnsLength) << c.name;
    // The comparison includes the RGB of fully clear pixels: 0x00ABCDEF must not come back as 0.
    EXPECT_EQ(Read(out.file), c.pixels) << c.name;
  }
}

TEST(PngWriter, WritesOneDataChunkInTheStandardOrder) {
  // x * 8 + y runs from 0 to 63, giving 64 distinct translucent colours, hence 64 palette entries
  // and 64 alphas.
  const std::vector<Cardinal> pixels = Make(8, 8, [](int x, int y) { return 0x80000000u | ((x * 8 + y) * 3u); });
  const Written out = Write(8, 8, pixels);
  std::vector<std::string> types;
  for (const auto& c : out.chunks) types.push_back(c.Type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(out.chunks.at(0).Data.substr(10), Bytes(3, '\0'));  // compression, filter, interlace
  EXPECT_EQ(out.chunks.back().Data, "");
  // 8 for the signature, 12 for each chunk's length, type and CRC, then the data: 13 for IHDR, 64
  // * 3 for PLTE, 64 for tRNS, and IDAT.
  EXPECT_EQ(out.file.size(), 8 + 12 * 5 + 13 + 64 * 3 + 64 + out.chunks.at(3).Data.size());
}

TEST(PngWriter, PaletteAlphasStopAtTheLastTranslucentEntry) {
  // Only the first entry is translucent: one byte of tRNS.
  std::vector<Cardinal> p = {0x00123456, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  Written out = Write(5, 1, p);
  ASSERT_NE(out.Find("tRNS"), nullptr);
  EXPECT_EQ(out.Find("tRNS")->Data, Bytes(1, '\0'));
  EXPECT_EQ(Read(out.file), p);
  // All opaque: no tRNS.
  p[0] = 0xFF123456;
  EXPECT_EQ(Write(5, 1, p).Find("tRNS"), nullptr);
}

TEST(PngWriter, FiltersRowsOnlyForWholeByteSamplesPickingTheSmallestSum) {
  // A horizontal ramp: Sub gives the smallest sum on the first row, Up on the
  // following identical rows.
  const std::vector<Cardinal> ramp = Make(300, 3, [](int x, int) { return 0xFF000000u | ((x & 0xFF) * 0x010001u) | ((x >> 8) << 8); });
  // Over 256 colours force RGB, so a row is 1 filter byte + 300 * 3 = 901 bytes. Sub leaves
  // differences of 0 or 1 after the first pixel, and Up leaves zeros on the repeated rows. Paeth
  // yields the same bytes in both cases, so a tie must go to the lower filter number.
  const Written out = Write(300, 3, ramp);
  ASSERT_EQ(out.colorType, 2);
  const Bytes raw = ZlibInflate(out.Find("IDAT")->Data);
  ASSERT_EQ(raw.size(), 3u * 901);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[901], 2);
  EXPECT_EQ(raw[1802], 2);
  // Palette rows are never filtered.
  const Written pal = Write(300, 3, Make(300, 3, [](int x, int y) { return 0xFF000000u | ((x + y) % 7); }));
  ASSERT_EQ(pal.colorType, 3);
  const Bytes palRaw = ZlibInflate(pal.Find("IDAT")->Data);
  // Seven colours need 4 bits each, so a row is 1 + 300 / 2 = 151 bytes.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(palRaw[y * 151], 0) << y;
}

TEST(PngWriter, CopiesTheSourceByItsRowLength) {
  // A 3 x 2 window of a 5-pixel-wide source.
  const std::vector<Cardinal> source = Make(5, 2, [](int x, int y) { return 0xFF000000u | (y * 16 + x); });
  TMemoryStream s;
  // Starting at index 1 with a row length of 5, the second row begins at index 6, which holds
  // 0x11.
  TPNGWriter writer(3, 2, source.data() + 1, 5);
  writer.WriteImage(s);
  EXPECT_EQ(Read(Bytes(s.Bytes())),
            (std::vector<Cardinal>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000011, 0xFF000012, 0xFF000013}));
}

TEST(PngWriter, RandomImagesOfEveryKindRoundTrip) {
  std::mt19937 rng(99);
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + rng() % 40, h = 1 + rng() % 40;
    // Every third round may exceed a 256-entry palette. As 3 and 4 share no factor, each kind
    // below meets both colour ranges.
    const int colours = 1 + rng() % (round % 3 == 0 ? 600 : 20);
    const int kind = round % 4;  // opaque, with clear, translucent, grey
    std::vector<Cardinal> palette;
    for (int i = 0; i < colours; ++i) {
      Cardinal c = rng();
      if (kind == 0) c |= 0xFF000000;
      if (kind == 1) c = (rng() % 4 ? 0xFF000000u : 0) | (c & 0xFFFFFF);
      if (kind == 3) c = (c & 0xFF000000) | ((c & 0xFF) * 0x010101u);
      palette.push_back(c);
    }
    std::vector<Cardinal> pixels(std::size_t(w) * h);
    for (auto& p : pixels) p = palette[rng() % colours];
    EXPECT_EQ(Read(Write(w, h, pixels).file), pixels) << "round " << round;
  }
}

}  // namespace
