#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "tests/themes/PngTestFiles.h"
#include "themes/SkinGraphicsPNG.h"
#include "themes/SkinGraphicsZLIB.h"

using namespace pngtest;

namespace {

std::vector<Cardinal> Decode(const Bytes& file, int* width = nullptr, int* height = nullptr) {
  TMemoryStream s;
  s.WriteString(file);
  s.SetPosition(0);
  TPNGReader reader;
  reader.ReadPng(s);
  if (width) *width = reader.Width();
  if (height) *height = reader.Height();
  const Cardinal* p = reader.Pixels();
  return p ? std::vector<Cardinal>(p, p + static_cast<std::size_t>(reader.Width()) * reader.Height())
           : std::vector<Cardinal>{};
}

// Runs Decode and answers "<class>: <message>" of what it raised, or "ok".
std::string Outcome(const Bytes& file) {
  try {
    Decode(file);
    return "ok";
  } catch (const EZlibError& e) {
    return "EZlibError: " + e.Message();
  } catch (const EReadError& e) {
    return "EReadError: " + e.Message();
  } catch (const EStreamError& e) {
    return "EStreamError: " + e.Message();
  }
}

Bytes Idat(const Bytes& raw) { return Chunk("IDAT", ZlibCompress(raw)); }

// A 2 x 2 RGB 8-bit file with the given chunks between IHDR and IEND.
Bytes Rgb2x2(const Bytes& middle, const Bytes& end = Chunk("IEND", "")) {
  return Signature() + Ihdr(2, 2, 8, 2) + middle + end;
}
const Bytes kRgbRows = Bytes("\0" "\x01\x02\x03" "\x04\x05\x06" "\0" "\x07\x08\x09" "\x0a\x0b\x0c", 14);

// ---------------------------------------------------------------------------
// Every colour type, depth, filter and interlace

struct FormatCase {
  int colorType;
  int depth;
};
const FormatCase kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                               {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

TEST(PngReader, DecodesEveryColourTypeDepthFilterAndInterlace) {
  const int sizes[][2] = {{1, 1}, {3, 5}, {17, 9}, {8, 8}, {33, 2}, {2, 33}};
  unsigned seed = 1;
  for (const auto& f : kFormats)
    for (bool interlaced : {false, true})
      for (const auto& size : sizes) {
        const int paletteSize = f.colorType == 3 ? (1 << f.depth) - (seed % 2) : 0;
        SampleImage img = RandomImage(seed++, size[0], size[1], f.colorType, f.depth, interlaced,
                                      std::max(paletteSize, f.colorType == 3 ? 1 : 0));
        int w = 0, h = 0;
        // Small IDAT chunks: the data crosses chunk boundaries.
        EXPECT_EQ(Decode(Encode(img, 7), &w, &h), Expected(img))
            << "type " << f.colorType << " depth " << f.depth << " interlaced " << interlaced << " size "
            << size[0] << "x" << size[1];
        EXPECT_EQ(w, size[0]);
        EXPECT_EQ(h, size[1]);
      }
}

TEST(PngReader, EachFilterOnItsOwnAndUnknownFiltersLeaveTheRowAsRead) {
  for (int filter = 0; filter <= 4; ++filter) {
    SampleImage img = RandomImage(40 + filter, 9, 4, 6, 8, false);
    EXPECT_EQ(Decode(Encode(img, 1 << 20, filter)), Expected(img)) << filter;
  }
  // Filter 7: the bytes are taken as they are.
  const Bytes raw("\x07" "\x10\x20\x30" "\x40\x50\x60", 7);
  EXPECT_EQ(Decode(Signature() + Ihdr(2, 1, 8, 2) + Idat(raw) + Chunk("IEND", "")),
            (std::vector<Cardinal>{0xFF102030, 0xFF405060}));
}

TEST(PngReader, TransparencyKeysAndPaletteAlphas) {
  struct Case {
    const char* name;
    int colorType, depth;
    std::vector<std::uint16_t> samples;
    Bytes trns;
    std::vector<Cardinal> expected;
  };
  const Case cases[] = {
      {"grey 1", 0, 1, {0, 1, 1, 0}, Bytes("\0\1", 2), {0xFF000000, 0x00FFFFFF, 0x00FFFFFF, 0xFF000000}},
      {"grey 2", 0, 2, {0, 1, 2, 3}, Bytes("\0\2", 2), {0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}},
      {"grey 4", 0, 4, {0, 5, 15, 5}, Bytes("\0\5", 2), {0xFF000000, 0x00555555, 0xFFFFFFFF, 0x00555555}},
      {"grey 8", 0, 8, {0, 0x80, 0xFF, 0x7F}, Bytes("\0\x80", 2), {0xFF000000, 0x00808080, 0xFFFFFFFF, 0xFF7F7F7F}},
      // 16 bits: the whole value is compared, the high byte is shown.
      {"grey 16", 0, 16, {0x1234, 0x1235, 0xFFFF, 0}, Bytes("\x12\x34", 2),
       {0x00121212, 0xFF121212, 0xFFFFFFFF, 0xFF000000}},
      {"rgb 8", 2, 8, {1, 2, 3, 1, 2, 4, 1, 2, 3, 0, 0, 0}, Bytes("\0\1\0\2\0\3", 6),
       {0x00010203, 0xFF010204, 0x00010203, 0xFF000000}},
      {"rgb 16", 2, 16, {0x0100, 0x0200, 0x0300, 0x0100, 0x0200, 0x0301, 0, 0, 0, 0x0100, 0x0200, 0x0300},
       Bytes("\1\0\2\0\3\0", 6), {0x00010203, 0xFF010203, 0xFF000000, 0x00010203}},
      // A key in a format with alpha is ignored.
      {"grey+alpha", 4, 8, {9, 10, 9, 255, 0, 0, 1, 1}, Bytes("\0\x09", 2),
       {0x0A090909, 0xFF090909, 0x00000000, 0x01010101}},
  };
  for (const Case& c : cases) {
    SampleImage img;
    img.Width = 2;
    img.Height = 2;
    img.ColorType = c.colorType;
    img.Depth = c.depth;
    img.Samples = c.samples;
    img.Trns = c.trns;
    EXPECT_EQ(Decode(Encode(img)), c.expected) << c.name;
  }

  // Palette: the first min(entries, chunk length) entries take the alphas.
  SampleImage pal = RandomImage(5, 4, 1, 3, 2, false, 4);
  pal.Samples = {0, 1, 2, 3};
  pal.Palette = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  pal.Trns = Bytes("\x00\x80", 2);
  EXPECT_EQ(Decode(Encode(pal)), (std::vector<Cardinal>{0x00112233, 0x80445566, 0xFF778899, 0xFFAABBCC}));
  pal.Trns = Bytes("\x01\x02\x03\x04\x05\x06", 6);  // longer than the palette
  EXPECT_EQ(Decode(Encode(pal)), (std::vector<Cardinal>{0x01112233, 0x02445566, 0x03778899, 0x04AABBCC}));
}

TEST(PngReader, MalformedAncillaryFieldsAreIgnored) {
  // Short or long tRNS, gAMA and bKGD chunks change nothing.
  const std::vector<Cardinal> plain{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C};
  for (const Bytes& chunk : {Chunk("tRNS", Bytes("\0\1\0\2\0", 5)), Chunk("tRNS", Bytes("\0\1\0\2\0\3\0", 7)),
                             Chunk("gAMA", "\1\2"), Chunk("bKGD", "\1"), Chunk("bKGD", Bytes("\0\0\0\0\0\0\0", 7)),
                             Chunk("gAMA", Bytes("\0\1\x86\xA0", 4)), Chunk("bKGD", Bytes("\0\1\0\2\0\3", 6))})
    EXPECT_EQ(Decode(Rgb2x2(chunk + Idat(kRgbRows))), plain) << chunk.substr(4, 4);
  SampleImage grey = RandomImage(3, 2, 1, 0, 8, false);
  grey.Samples = {7, 8};
  grey.Trns = Bytes("\7", 1);  // one byte where two are needed
  EXPECT_EQ(Decode(Encode(grey)), (std::vector<Cardinal>{0xFF070707, 0xFF080808}));
}

// ---------------------------------------------------------------------------
// Chunk handling

TEST(PngReader, ChunkNamesMatchWhateverTheirCase) {
  const Bytes z = ZlibCompress(kRgbRows);
  const std::vector<Cardinal> plain{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C};
  EXPECT_EQ(Decode(Rgb2x2(Chunk("idat", z), Chunk("iend", ""))), plain);
  EXPECT_EQ(Decode(Rgb2x2(Chunk("tRNs", Bytes("\0\1\0\2\0\3", 6)) + Chunk("IDAT", z))),
            (std::vector<Cardinal>{0x00010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}));
}

TEST(PngReader, EmptyChunksWithTheCrcOfTheirTypeAreAccepted) {
  const Bytes z = ZlibCompress(kRgbRows);
  const std::vector<Cardinal> plain{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C};
  EXPECT_EQ(Decode(Rgb2x2(Chunk("IDAT", "") + Chunk("IDAT", z.substr(0, 5)) + Chunk("IDAT", "") +
                          Chunk("IDAT", z.substr(5)) + Chunk("IDAT", ""))),
            plain);
  EXPECT_EQ(Decode(Rgb2x2(Chunk("PLTE", "") + Chunk("tRNS", "") + Chunk("IDAT", z))), plain);
}

TEST(PngReader, ChunksAfterTheImageData) {
  const Bytes idat = Idat(kRgbRows);
  // The first chunk after the IDAT run is passed over uninterpreted, even with
  // a wrong CRC; IEND's CRC is never checked.
  EXPECT_EQ(Outcome(Rgb2x2(idat + Chunk("tRNS", Bytes("\0\1\0\2\0\3", 6), true), Chunk("IEND", "", true))), "ok");
  EXPECT_EQ(Outcome(Rgb2x2(idat + Chunk("tEXt", "a\0b"))), "ok");
  // Later ones are handled normally.
  EXPECT_EQ(Outcome(Rgb2x2(idat + Chunk("tEXt", "x") + Chunk("gAMA", Bytes("\0\0\0\1", 4), true))),
            "EStreamError: CRC error");
  // A critical chunk other than IEND there is refused.
  EXPECT_EQ(Outcome(Rgb2x2(idat + Chunk("PLTE", "\1\2\3"))),
            "EStreamError: Unexpected but critical chunk detected");
  // A second IDAT run after other chunks decodes on from the zlib stream and
  // never reads input left over in a chunk buffer that was since replaced:
  // here a stored block longer than the image is left when the rows are full.
  const Bytes stored = Chunk("IDAT", ZlibCompress(kRgbRows + kRgbRows + kRgbRows, 0));
  EXPECT_EQ(Outcome(Rgb2x2(stored + Chunk("tEXt", "x") + Chunk("bKGD", Bytes(1000, 1)) + stored)), "ok");
  // Unknown ancillary chunks before the data are skipped.
  EXPECT_EQ(Outcome(Rgb2x2(Chunk("zzZz", "whatever", true) + idat)), "ok");
}

TEST(PngReader, EmptyImageReadsNothingAfterTheHeader) {
  for (auto [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
    TMemoryStream s;
    const Bytes head = Signature() + Ihdr(w, h, 8, 6);
    s.WriteString(head + "garbage that is never read");
    s.SetPosition(0);
    TPNGReader reader;
    reader.ReadPng(s);
    EXPECT_EQ(reader.Width(), 0);
    EXPECT_EQ(reader.Height(), 0);
    EXPECT_EQ(reader.Pixels(), nullptr);
    EXPECT_EQ(s.Position(), static_cast<Int64>(head.size()));
  }
}

TEST(PngReader, ReadsFromTheCurrentPositionAndCanBeReused) {
  SampleImage a = RandomImage(11, 5, 3, 6, 8, true);
  SampleImage b = RandomImage(12, 2, 7, 3, 4, false, 16);
  TMemoryStream s;
  s.WriteString("xyz" + Encode(a) + Encode(b));
  s.SetPosition(3);
  TPNGReader reader;
  reader.ReadPng(s);
  EXPECT_EQ(std::vector<Cardinal>(reader.Pixels(), reader.Pixels() + 15), Expected(a));
  reader.ReadPng(s);
  ASSERT_EQ(reader.Width(), 2);
  EXPECT_EQ(std::vector<Cardinal>(reader.Pixels(), reader.Pixels() + 14), Expected(b));
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(PngReader, PaletteIndexChecksOnlyWhenThePaletteIsNotFull) {
  auto file = [](const Bytes& plte) {
    return Signature() + Ihdr(2, 1, 1, 3) + Chunk("PLTE", plte) + Idat(Bytes("\0\x40", 2)) + Chunk("IEND", "");
  };
  EXPECT_EQ(Decode(file("\1\2\3\4\5\6")), (std::vector<Cardinal>{0xFF010203, 0xFF040506}));
  EXPECT_EQ(Outcome(file("\1\2\3")), "EStreamError: Invalid palette index");
  // No palette at all fails at the first pixel.
  EXPECT_EQ(Outcome(Signature() + Ihdr(1, 1, 8, 3) + Idat(Bytes("\0\0", 2)) + Chunk("IEND", "")),
            "EStreamError: Invalid palette index");
  // A palette chunk in a true-colour file is read and ignored.
  EXPECT_EQ(Outcome(Rgb2x2(Chunk("PLTE", "\1\2\3") + Idat(kRgbRows))), "ok");
}

// ---------------------------------------------------------------------------
// Early end of the image data

// A zlib stream of Raw that is flushed but never ended.
Bytes Unfinished(const Bytes& raw) {
  z_stream z{};
  deflateInit(&z, 6);
  Bytes out(raw.size() + 100, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_SYNC_FLUSH);
  // What deflate wrote, and no more: the rest is cut off.
  out.erase(static_cast<std::size_t>(z.total_out));
  deflateEnd(&z);
  return out;
}

TEST(PngReader, PixelsTheDataDoesNotDeliverStayZero) {
  // Rows 0 and 1 complete, row 2 half there, rows 3 and 4 missing. Without
  // clearing, the missing rows would repeat the last row's bytes.
  SampleImage img = RandomImage(21, 4, 5, 6, 8, false);
  for (auto& s : img.Samples) s |= 1;  // no pixel is 0
  const Bytes cut = Scanlines(img, 0).substr(0, 2 * 17 + 1 + 9);  // 2 rows, a filter byte, 2 pixels and 1 byte
  std::vector<Cardinal> expected = Expected(img);
  std::fill(expected.begin() + 10, expected.end(), 0u);
  EXPECT_EQ(Decode(Signature() + Ihdr(4, 5, 8, 6) + Chunk("IDAT", Unfinished(cut)) + Chunk("IEND", "")), expected);

  // Interlaced: passes 1 to 3 complete (1, 1 and 2 pixels), the first row of
  // pass 4 delivers one of its two pixels.
  SampleImage il = RandomImage(22, 8, 8, 0, 8, true);
  for (auto& s : il.Samples) s |= 1;
  const Bytes ilCut = Scanlines(il, 0).substr(0, 2 + 2 + 3 + 2);
  const std::vector<Cardinal> full = Expected(il);
  std::vector<Cardinal> partial(64, 0u);
  for (int p : {0, 4, 32, 36, 2}) partial[p] = full[p];
  EXPECT_EQ(Decode(Signature() + Ihdr(8, 8, 8, 0, 0, 0, 1) + Chunk("IDAT", Unfinished(ilCut)) + Chunk("IEND", "")),
            partial);

  // No image data at all: every pixel is 0.
  EXPECT_EQ(Decode(Signature() + Ihdr(3, 2, 8, 6) + Chunk("IEND", "")), std::vector<Cardinal>(6, 0u));
}

// ---------------------------------------------------------------------------
// Errors

TEST(PngReader, EveryErrorHasItsText) {
  const Bytes rows = kRgbRows;
  const Bytes z = ZlibCompress(rows);
  Bytes badHeader = Signature() + Ihdr(2, 2, 8, 2);
  badHeader[8 + 3] = 12;  // IHDR length 12
  Bytes needDict("\x78\xBB\0\0\0\0\0", 7);
  const struct {
    const char* name;
    Bytes file;
    const char* outcome;
  } cases[] = {
      {"signature", "\x89PNG\r\n\x1A\r" + Ihdr(2, 2, 8, 2), "EStreamError: Invalid format"},
      {"first chunk", Signature() + Chunk("PLTE", "\1\2\3") + Ihdr(2, 2, 8, 2), "EStreamError: Invalid format"},
      {"header length", Signature() + Chunk("IHDR", Bytes(12, '\1')), "EStreamError: Invalid format"},
      {"long header", Signature() + Chunk("IHDR", Ihdr(2, 2, 8, 2).substr(8, 13) + "x"),
       "EStreamError: Invalid format"},
      {"width beyond 2^31-1", Signature() + Ihdr(0x80000000u, 1, 8, 6), "EStreamError: Invalid format"},
      {"height 2^32-1", Signature() + Ihdr(1, 0xFFFFFFFFu, 8, 6), "EStreamError: Invalid format"},
      {"pixel count", Signature() + Ihdr(0x10000, 0x10000, 8, 6), "EStreamError: Invalid format"},
      {"pixel count overflowing 32 bits", Signature() + Ihdr(0x10001, 0x10000, 1, 0), "EStreamError: Invalid format"},
      {"compression", Signature() + Ihdr(2, 2, 8, 2, 1), "EStreamError: Unsupported compression scheme"},
      {"colour type 1", Signature() + Ihdr(2, 2, 8, 1), "EStreamError: Invalid color format"},
      {"colour type 7", Signature() + Ihdr(2, 2, 8, 7), "EStreamError: Invalid color format"},
      {"rgb depth 4", Signature() + Ihdr(2, 2, 4, 2), "EStreamError: Invalid color format"},
      {"palette depth 16", Signature() + Ihdr(2, 2, 16, 3), "EStreamError: Invalid color format"},
      {"grey depth 3", Signature() + Ihdr(2, 2, 3, 0), "EStreamError: Invalid color format"},
      {"grey alpha depth 4", Signature() + Ihdr(2, 2, 4, 4), "EStreamError: Invalid color format"},
      {"header crc", Signature() + Chunk("IHDR", Ihdr(2, 2, 8, 2).substr(8, 13), true), "EStreamError: CRC error"},
      {"data crc", Rgb2x2(Chunk("IDAT", z, true)), "EStreamError: CRC error"},
      {"palette", Rgb2x2(Chunk("PLTE", "\1\2\3\4") + Chunk("IDAT", z)), "EStreamError: Invalid palette"},
      {"critical chunk", Rgb2x2(Chunk("ABCD", "") + Chunk("IDAT", z)),
       "EStreamError: Unexpected but critical chunk detected"},
      {"zlib ends early", Rgb2x2(Chunk("IDAT", ZlibCompress(rows.substr(0, 10)))),
       "EStreamError: Extra compressed data found"},
      {"input after the zlib end", Rgb2x2(Chunk("IDAT", z + "junk")), "EStreamError: Extra compressed data found"},
      {"zlib dictionary", Rgb2x2(Chunk("IDAT", needDict)), "EStreamError: Compression error"},
      {"zlib data", Rgb2x2(Chunk("IDAT", Bytes("\x78\x9C\xFF\xFF\xFF\xFF", 6))), "EZlibError: Compression error: data error"},
      {"truncated", Rgb2x2(Chunk("IDAT", z)).substr(0, 45), "EReadError: Stream read error"},
      {"no IEND", Rgb2x2(Chunk("IDAT", z), ""), "EReadError: Stream read error"},
      // Lengths are never trusted: beyond the stream, negative as 32 bits, or
      // wrapping when 4 is added.
      {"length beyond the stream", Signature() + Ihdr(2, 2, 8, 2) + BE32(0x7FFFFFF0u) + "IDAT" + z,
       "EReadError: Stream read error"},
      {"length 2^31", Signature() + Ihdr(2, 2, 8, 2) + BE32(0x80000000u) + "IDAT" + z, "EStreamError: Invalid format"},
      {"length 2^32-4", Signature() + Ihdr(2, 2, 8, 2) + BE32(0xFFFFFFFCu) + "tEXt" + z, "EStreamError: Invalid format"},
      {"skipped length beyond the stream", Rgb2x2(Chunk("IDAT", z) + BE32(0x7FFFFFF0u) + "tEXt"),
       "EReadError: Stream read error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.file), c.outcome) << c.name;
}

TEST(PngReader, ChunkLengthsAreCheckedBeforeAnythingIsAllocatedOrRead) {
  // A memory stream that remembers the largest read asked of it.
  class Probe : public TMemoryStream {
  public:
    int Read(void* Buffer, int Count) override {
      largest = std::max(largest, Count);
      return TMemoryStream::Read(Buffer, Count);
    }
    int largest = 0;
  };
  const Bytes z = ZlibCompress(kRgbRows);
  for (const Bytes& file : {Signature() + Ihdr(2, 2, 8, 2) + BE32(0x7FFFFFF0u) + "IDAT" + z,
                            Signature() + Ihdr(2, 2, 8, 2) + BE32(0x00100000u) + "tRNS" + z,
                            Signature() + Ihdr(2, 2, 8, 2) + Chunk("IDAT", z).substr(0, 8 + z.size() - 1)}) {
    Probe s;
    s.WriteString(file);
    s.SetPosition(0);
    TPNGReader reader;
    EXPECT_THROW(reader.ReadPng(s), EReadError);
    EXPECT_LE(s.largest, static_cast<int>(file.size()));
  }
}

}  // namespace
