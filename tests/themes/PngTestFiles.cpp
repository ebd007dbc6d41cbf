/*
 * Builds PNG files byte by byte and works out, without calling the reader under test, the pixels
 * they should decode to. A SampleImage holds unpacked samples; encoding filters, compresses and
 * wraps them in chunks, while the expected pixels come straight from the same samples, so a test
 * compares two separate routes. The chunk and header builders also serve alone for deliberately
 * malformed files. Splitting and inflating go the other way, so a mutation can alter the scanlines
 * and pack them again.
 */
#include "tests/themes/PngTestFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace pngtest {

Bytes Signature() { return Bytes("\x89PNG\r\n\x1A\n", 8); }

Bytes BE32(std::uint32_t v) {
  Bytes b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
  return b;
}

// The CRC covers type and data but not the length, and Type must be four characters because
// exactly four are hashed. BadCrc flips the lowest CRC bit, which guarantees a mismatch.
Bytes Chunk(std::string_view Type, std::string_view Data, bool BadCrc) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size()));
  if (BadCrc) crc ^= 1;
  return BE32(static_cast<std::uint32_t>(Data.size())) + Bytes(Type) + Bytes(Data) +
         BE32(static_cast<std::uint32_t>(crc));
}

// Values go in unchecked, each int cut to its low byte, so an invalid header can still carry a
// correct CRC and reach the reader's field checks.
Bytes Ihdr(std::uint32_t Width, std::uint32_t Height, int Depth, int ColorType, int Compression, int Filter,
           int Interlace) {
  Bytes d = BE32(Width) + BE32(Height);
  d += static_cast<char>(Depth);
  d += static_cast<char>(ColorType);
  d += static_cast<char>(Compression);
  d += static_cast<char>(Filter);
  d += static_cast<char>(Interlace);
  return Chunk("IHDR", d);
}

Bytes ZlibCompress(std::string_view Raw, int Level) {
  uLongf size = compressBound(static_cast<uLong>(Raw.size()));
  Bytes out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Raw.data()),
                static_cast<uLong>(Raw.size()), Level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

// Throws unless the stream reaches its proper end. Truncated or empty input makes inflate stop
// progressing and return Z_BUF_ERROR, which ends the loop; bytes after the stream's end are
// ignored.
Bytes ZlibInflate(std::string_view Compressed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit failed");
  Bytes out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Compressed.data()));
  z.avail_in = static_cast<uInt>(Compressed.size());
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (r == Z_OK);
  // Freed before the check below, so the throw leaks no zlib state.
  inflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("inflate failed");
  return out;
}

int SampleImage::Channels() const {
  switch (ColorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

SampleImage RandomImage(unsigned Seed, int Width, int Height, int ColorType, int Depth, bool Interlaced,
                        int PaletteSize) {
  std::mt19937 rng(Seed);
  SampleImage img;
  img.Width = Width;
  img.Height = Height;
  img.ColorType = ColorType;
  img.Depth = Depth;
  img.Interlaced = Interlaced;
  // A palette image needs a PaletteSize of at least 1, or the modulo below divides by zero. At
  // depth 16 the limit is 65536, the full sample range.
  const unsigned limit = ColorType == 3 ? static_cast<unsigned>(PaletteSize) : (1u << Depth);
  img.Samples.resize(static_cast<std::size_t>(Width) * Height * img.Channels());
  for (auto& s : img.Samples) s = static_cast<std::uint16_t>(rng() % limit);
  for (int i = 0; i < PaletteSize; ++i) img.Palette.push_back(rng() & 0xFFFFFF);
  return img;
}

namespace {

int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then b, then c, and a decoder must break them alike. With a=11, b=8, c=10, p is
  // 9 and the distances are 2, 1, 1, so b wins.
  return pa <= pb && pa <= pc ? a : pc < pb ? c : b;
}

// Packs pixels Columns of one row into bytes.
Bytes PackRow(const SampleImage& img, int y, const std::vector<int>& columns) {
  const int ch = img.Channels();
  if (img.Depth >= 8) {
    Bytes row;
    for (int x : columns)
      for (int c = 0; c < ch; ++c) {
        const std::uint16_t s = img.Sample(x, y, c);
        if (img.Depth == 16) row += static_cast<char>(s >> 8);
        row += static_cast<char>(s);
      }
    return row;
  }
  // Depths below 8 have one sample per pixel, packed from the high bits down, with spare low bits
  // left 0. Samples 1, 2, 3 at depth 2 give 01 10 11 00, or 0x6C.
  Bytes row((columns.size() * img.Depth + 7) / 8, '\0');
  std::size_t bit = 0;
  for (int x : columns) {
    row[bit / 8] = static_cast<char>(row[bit / 8] | (img.Sample(x, y, 0) << (8 - img.Depth - bit % 8)));
    bit += img.Depth;
  }
  return row;
}

// Predicts from the unfiltered bytes of row and prior, which must be equally long, then makes row
// the next prior. Filters outside 1 to 4 predict 0.
void AppendFiltered(Bytes& out, const Bytes& row, Bytes& prior, int filter, int bpp) {
  out += static_cast<char>(filter);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int x = static_cast<unsigned char>(row[i]);
    const int a = i >= static_cast<std::size_t>(bpp) ? static_cast<unsigned char>(row[i - bpp]) : 0;
    const int b = static_cast<unsigned char>(prior[i]);
    const int c = i >= static_cast<std::size_t>(bpp) ? static_cast<unsigned char>(prior[i - bpp]) : 0;
    int pred = 0;
    switch (filter) {
      case 1: pred = a; break;
      case 2: pred = b; break;
      case 3: pred = (a + b) / 2; break;
      case 4: pred = Paeth(a, b, c); break;
    }
    // The cast wraps modulo 256: 3 minus a prediction of 5 is stored as 254.
    out += static_cast<char>(x - pred);
  }
  prior = row;
}

}  // namespace

// A negative FixedFilter cycles through filters 0 to 4, carrying on across interlace passes.
Bytes Scanlines(const SampleImage& img, int FixedFilter) {
  // The filter distance is in whole bytes and at least 1: 1-bit grey gives 0, raised to 1, while
  // 16-bit RGB gives 6.
  const int bpp = std::max(1, img.Channels() * img.Depth / 8);
  Bytes out;
  int counter = 0;
  auto filterFor = [&] { return FixedFilter >= 0 ? FixedFilter : counter++ % 5; };
  if (!img.Interlaced) {
    std::vector<int> cols(img.Width);
    for (int x = 0; x < img.Width; ++x) cols[x] = x;
    Bytes prior((cols.size() * img.Depth * img.Channels() + 7) / 8, '\0');
    for (int y = 0; y < img.Height; ++y) AppendFiltered(out, PackRow(img, y, cols), prior, filterFor(), bpp);
    return out;
  }
  static const int rs[7] = {0, 0, 4, 0, 2, 0, 1}, rstep[7] = {8, 8, 8, 4, 4, 2, 2};
  static const int cs[7] = {0, 4, 0, 2, 0, 1, 0}, cstep[7] = {8, 8, 4, 4, 2, 2, 1};
  for (int p = 0; p < 7; ++p) {
    std::vector<int> cols;
    for (int x = cs[p]; x < img.Width; x += cstep[p]) cols.push_back(x);
    // A pass without columns must not emit even filter bytes; at width 3, the second pass,
    // starting at column 4, is skipped.
    if (cols.empty()) continue;
    // Each pass is filtered as an image of its own, so its first row sees a prior row of zeros.
    Bytes prior((cols.size() * img.Depth * img.Channels() + 7) / 8, '\0');
    for (int y = rs[p]; y < img.Height; y += rstep[p]) AppendFiltered(out, PackRow(img, y, cols), prior, filterFor(), bpp);
  }
  return out;
}

Bytes Encode(const SampleImage& img, std::size_t IdatSize, int FixedFilter) {
  Bytes f = Signature() + Ihdr(img.Width, img.Height, img.Depth, img.ColorType, 0, 0, img.Interlaced ? 1 : 0);
  if (!img.Palette.empty()) {
    Bytes plte;
    for (std::uint32_t c : img.Palette) {
      plte += static_cast<char>(c >> 16);
      plte += static_cast<char>(c >> 8);
      plte += static_cast<char>(c);
    }
    f += Chunk("PLTE", plte);
  }
  // Written at whatever length the test set, so malformed transparency data can be encoded too.
  if (!img.Trns.empty()) f += Chunk("tRNS", img.Trns);
  const Bytes z = ZlibCompress(Scanlines(img, FixedFilter));
  // IdatSize must not be 0, or the loop never advances. Cuts ignore zlib structure: 20 bytes at
  // size 7 become chunks of 7, 7 and 6.
  for (std::size_t i = 0; i < z.size(); i += IdatSize) f += Chunk("IDAT", z.substr(i, IdatSize));
  return f + Chunk("IEND", "");
}

std::vector<std::uint32_t> Expected(const SampleImage& img) {
  auto tr = [&](int i) -> unsigned { return static_cast<unsigned char>(img.Trns[i]); };
  // Depth 16 keeps the high byte; lower depths scale to 0..255, so sample 1 at depth 2 becomes 255
  // / 3 = 85.
  auto to8 = [&](unsigned s) -> unsigned { return img.Depth == 16 ? s >> 8 : s * 255 / ((1u << img.Depth) - 1); };
  std::vector<std::uint32_t> out;
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      auto s = [&](int c) -> unsigned { return img.Sample(x, y, c); };
      unsigned a = 255, r, g, b;
      switch (img.ColorType) {
        case 0: {
          r = g = b = to8(s(0));
          // The key is compared with the full sample before reduction: key 0x1234 leaves 0x1235
          // opaque, though both show as 0x12. A match clears alpha but keeps the colour.
          if (img.Trns.size() == 2 && s(0) == ((tr(0) << 8) | tr(1))) a = 0;
          break;
        }
        case 2:
          r = to8(s(0)), g = to8(s(1)), b = to8(s(2));
          if (img.Trns.size() == 6 && s(0) == ((tr(0) << 8) | tr(1)) && s(1) == ((tr(2) << 8) | tr(3)) &&
              s(2) == ((tr(4) << 8) | tr(5)))
            a = 0;
          break;
        case 3: {
          const std::uint32_t c = img.Palette[s(0)];
          r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
          // Entries beyond the end of Trns stay opaque.
          if (s(0) < img.Trns.size()) a = tr(static_cast<int>(s(0)));
          break;
        }
        case 4:
          r = g = b = to8(s(0));
          a = to8(s(1));
          break;
        default:
          r = to8(s(0)), g = to8(s(1)), b = to8(s(2)), a = to8(s(3));
          break;
      }
      out.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  return out;
}

// Skips the 8 signature bytes unchecked and ignores CRCs. Stops at the first chunk that does not
// fit, returning those before it.
std::vector<ChunkInfo> SplitChunks(std::string_view File) {
  std::vector<ChunkInfo> chunks;
  std::size_t pos = 8;
  while (pos + 12 <= File.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(File.data() + pos);
    const std::size_t len = (std::size_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    if (pos + 12 + len > File.size()) break;
    chunks.push_back({std::string(File.substr(pos + 4, 4)), Bytes(File.substr(pos + 8, len))});
    pos += 12 + len;
  }
  return chunks;
}

}  // namespace pngtest
