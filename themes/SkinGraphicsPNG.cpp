/*
 * Decodes a PNG stream into 32-bit ARGB words and encodes such words as a PNG. Reading checks the
 * signature and IHDR, then walks the chunks; palette and transparency count only if they arrive
 * before the image data, because rows are inflated, unfiltered and converted as they come. The
 * reader's helpers share the current chunk header as state, so the order of header, data and skip
 * calls matters. Writing first analyses the pixels to choose a colour format, then writes the
 * header, the palette or colour key, and the packed, filtered and compressed rows as one IDAT
 * chunk.
 */
#include "themes/SkinGraphicsPNG.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "themes/SkinGraphicsZLIB.h"

namespace {

constexpr Byte kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void Fail(const char* message) { throw EStreamError(message); }

Cardinal GetBE32(const Byte* p) {
  return (Cardinal{p[0]} << 24) | (Cardinal{p[1]} << 16) | (Cardinal{p[2]} << 8) | p[3];
}

Word GetBE16(const Byte* p) { return static_cast<Word>((p[0] << 8) | p[1]); }

void PutBE32(Byte* p, Cardinal v) {
  p[0] = static_cast<Byte>(v >> 24);
  p[1] = static_cast<Byte>(v >> 16);
  p[2] = static_cast<Byte>(v >> 8);
  p[3] = static_cast<Byte>(v);
}

// Chunk types match with bit 5 of every byte cleared, so "idat" is IDAT.
bool SameChunkType(const Byte* a, const char* b) {
  for (int i = 0; i < 4; ++i)
    if ((a[i] & ~0x20) != (static_cast<Byte>(b[i]) & ~0x20)) return false;
  return true;
}

constexpr Cardinal Argb(Cardinal a, Cardinal r, Cardinal g, Cardinal b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

int Channels(Byte format) {
  switch (format) {
    case pfGrayAlpha: return 2;
    case pfRGB: return 3;
    case pfRGBA: return 4;
    default: return 1;
  }
}

// Picks whichever of left (a), up (b) and upper left (c) is nearest to a + b - c. Ties go to a,
// then b, and reader and writer must break them alike or rows decode wrongly. With a = 10, b = 20,
// c = 15 the estimate is 15, the distances are 5, 5 and 0, and c is returned.
int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pc < pb) return c;
  return b;
}

// Adam7 passes.
constexpr int kRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int kColStart[7] = {0, 4, 0, 2, 0, 1, 0};
// Pass p holds the pixels at rows kRowStart[p] + i x kRowStep[p] and columns kColStart[p] + j x
// kColStep[p]; together the seven passes cover each pixel once.
constexpr int kColStep[7] = {8, 8, 4, 4, 2, 2, 1};

}  // namespace

// ===========================================================================
// Reader

TPNGReader::~TPNGReader() { EndInflate(false); }

bool TPNGReader::ChunkIs(const char* type) const { return SameChunkType(chunkType_.data(), type); }

std::size_t TPNGReader::RowBytesFor(Int64 pixels) const {
  // Rounds up to whole bytes, without the filter byte: 10 pixels of 1 bit give (10 + 7) / 8 = 2
  // bytes.
  const Int64 bits = pixels * bitDepth_ * Channels(format_);
  return static_cast<std::size_t>((bits + 7) / 8);
}

void TPNGReader::ReadChunkHeader() {
  Byte header[8];
  stream_->ReadBuffer(header, 8);
  chunkLength_ = GetBE32(header);
  std::memcpy(chunkType_.data(), header + 4, 4);
  // The checksum covers the type and the data but not the length, so it starts here and
  // ReadChunkData continues it.
  chunkCrc_ = UpdateCrc32(0, chunkType_.data(), 4);
  // A length is never trusted beyond what the stream still holds.
  if (chunkLength_ > 0x7FFFFFFFu) Fail("Invalid format");
  const Int64 remaining = stream_->Size() - stream_->Position();
  if (static_cast<Int64>(chunkLength_) > remaining) throw EReadError("Stream read error");
}

void TPNGReader::ReadChunkData() {
  // The inflate input may point into the old buffer: it is dropped with it.
  zstream_.next_in = nullptr;
  zstream_.avail_in = 0;
  // Needs the header of this same chunk to have been read just before. It consumes the data and
  // the four checksum bytes, leaving the stream at the next chunk header.
  chunkData_.resize(chunkLength_);
  if (chunkLength_ > 0) stream_->ReadBuffer(chunkData_.data(), static_cast<int>(chunkLength_));
  Byte stored[4];
  stream_->ReadBuffer(stored, 4);
  if (UpdateCrc32(chunkCrc_, chunkData_.data(), chunkLength_) != GetBE32(stored)) Fail("CRC error");
}

void TPNGReader::SkipChunk() {
  // Steps over the data and its 4-byte checksum without verifying them. Calling it after
  // ReadChunkData would skip part of the next chunk.
  stream_->Seek(static_cast<Int64>(chunkLength_) + 4, TSeekOrigin::soCurrent);
}

void TPNGReader::EndInflate(bool check) {
  if (!inflating_) return;
  // The flag is cleared before the stream is released, so a second call, from the destructor for
  // instance, does nothing even if the check below throws.
  inflating_ = false;
  const int result = inflateEnd(&zstream_);
  if (check) ZlibCheck(result);
}

void TPNGReader::ReadPng(TStream& Stream) {
  EndInflate(false);
  stream_ = &Stream;
  width_ = height_ = 0;
  pixels_.clear();
  palette_.clear();
  hasTransparency_ = hasBackground_ = false;

  Byte signature[8];
  Stream.ReadBuffer(signature, 8);
  if (std::memcmp(signature, kSignature, 8) != 0) Fail("Invalid format");

  ReadChunkHeader();
  if (!ChunkIs("IHDR") || chunkLength_ != 13) Fail("Invalid format");
  ReadChunkData();
  ReadHeader();
  // ReadHeader leaves the pixels empty when a side is 0. The call then ends with a 0 x 0 image and
  // the stream just after IHDR.
  if (pixels_.empty()) return;

  std::memset(&zstream_, 0, sizeof zstream_);
  ZlibCheck(inflateInit_(&zstream_, kZlibInterfaceVersion, static_cast<int>(sizeof(z_stream))));
  inflating_ = true;
  try {
    for (;;) {
      ReadChunkHeader();
      if (ChunkIs("IDAT")) {
        // Returns with the header of the first chunk after the IDAT run already read but its data
        // still unread, which is why control falls through to SkipChunk instead of continuing.
        DecodeImageData();
        // The chunk after the IDAT run is passed over below, uninterpreted.
      } else if (ChunkIs("PLTE")) {
        ReadPalette();
        // The reader of this chunk has consumed data and checksum, so SkipChunk must not run; the
        // same holds for the three branches below.
        continue;
      } else if (ChunkIs("gAMA")) {
        ReadGamma();
        continue;
      } else if (ChunkIs("bKGD")) {
        ReadBackground();
        continue;
      } else if (ChunkIs("tRNS")) {
        ReadTransparency();
        continue;
      }
      SkipChunk();
      // Tested before the critical-chunk check because IEND is itself critical and would be
      // refused there. The skip above has already moved the stream past the end of the PNG.
      if (ChunkIs("IEND")) break;
      // A clear bit 5 in the first type byte, a capital letter, marks a chunk a decoder must
      // understand; lower-case ones may be ignored.
      if ((chunkType_[0] & 0x20) == 0) Fail("Unexpected but critical chunk detected");
    }
  } catch (...) {
    EndInflate(false);
    chunkData_ = {};
    throw;
  }
  chunkData_ = {};
  EndInflate(true);
}

void TPNGReader::ReadHeader() {
  const Byte* h = chunkData_.data();
  const Cardinal width = GetBE32(h), height = GetBE32(h + 4);
  const Byte depth = h[8], colorType = h[9], compression = h[10];
  filterMethod_ = h[11];
  interlaced_ = h[12] != 0;
  if (width == 0 || height == 0) return;  // an empty image; nothing more is read
  // Both sides are limited to 31 bits first, so the 64-bit product stays below 2^62 and cannot
  // overflow.
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
      static_cast<Int64>(width) * static_cast<Int64>(height) > kPngMaxPixels)
    Fail("Invalid format");
  if (compression != 0) Fail("Unsupported compression scheme");

  bool valid = false;
  switch (colorType) {
    case 0:
      format_ = pfGrayscale;
      valid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 2:
      format_ = pfRGB;
      valid = depth == 8 || depth == 16;
      break;
    case 3:
      format_ = pfPalette;
      valid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 4:
      format_ = pfGrayAlpha;
      valid = depth == 8 || depth == 16;
      break;
    case 6:
      format_ = pfRGBA;
      valid = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  if (!valid) Fail("Invalid color format");
  bitDepth_ = depth;
  // Distance in bytes to the matching byte of the pixel on the left, at least 1. RGB at 16 bits
  // gives 3 x 16 / 8 = 6; grey at 1 bit gives 0, raised to 1.
  filterBpp_ = format_ == pfPalette ? 1 : std::max<std::size_t>(1, Channels(format_) * depth / 8);

  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // Pixels start as 0, fully transparent, and keep that value where the image data ends early. The
  // size is stored only after all checks have passed.
  pixels_.assign(static_cast<std::size_t>(width) * height, 0);
}

void TPNGReader::ReadPalette() {
  if (chunkLength_ % 3 != 0) Fail("Invalid palette");
  ReadChunkData();
  // Other formats may carry a palette as a mere suggestion. Its data is still read, to check the
  // checksum and move the stream on, but not used.
  if (format_ != pfPalette) return;
  const std::size_t n = chunkLength_ / 3;
  palette_.resize(n);
  const Byte* p = chunkData_.data();
  for (std::size_t i = 0; i < n; ++i, p += 3) palette_[i] = Argb(0xFF, p[0], p[1], p[2]);
}

void TPNGReader::ReadTransparency() {
  ReadChunkData();
  const Byte* d = chunkData_.data();
  switch (format_) {
    case pfPalette: {
      // Entries beyond the chunk's length keep the alpha 255 set by ReadPalette, and surplus bytes
      // are ignored. With no palette read yet, n is 0 and nothing changes.
      const std::size_t n = std::min<std::size_t>(palette_.size(), chunkLength_);
      for (std::size_t i = 0; i < n; ++i) palette_[i] = (palette_[i] & 0x00FFFFFF) | (Cardinal{d[i]} << 24);
      hasTransparency_ = true;
      break;
    }
    case pfGrayscale:
      if (chunkLength_ != 2) return;  // malformed: ignored
      transparent16_[0] = GetBE16(d);
      // The key is kept as a raw sample, because ConvertRow compares it before scaling grey to
      // 0-255. The full 16-bit value above serves images of depth 16.
      transparentGray_ = bitDepth_ == 2 ? (d[1] & 3) : d[1];
      hasTransparency_ = true;
      break;
    case pfRGB:
      if (chunkLength_ != 6) return;  // malformed: ignored
      for (int i = 0; i < 3; ++i) transparent16_[i] = GetBE16(d + 2 * i);
      transparentRgb_ = Argb(0, d[1], d[3], d[5]);
      hasTransparency_ = true;
      break;
    default:
      break;  // formats with alpha ignore a key
  }
}

void TPNGReader::ReadGamma() {
  ReadChunkData();
  // The file stores gamma times 100000, so 45455 becomes 0.45455. A chunk of another length leaves
  // gamma_ unchanged.
  if (chunkLength_ == 4) gamma_ = GetBE32(chunkData_.data()) / 100000.0;
}

void TPNGReader::ReadBackground() {
  ReadChunkData();
  const Byte* d = chunkData_.data();
  switch (format_) {
    case pfPalette:
      if (chunkLength_ != 1) return;
      // For palette images this is an index, not a colour.
      background_ = d[0];
      break;
    case pfGrayscale:
    case pfGrayAlpha:
      if (chunkLength_ != 2) return;
      background_ = GetBE16(d);
      break;
    default:
      if (chunkLength_ != 6) return;
      background_ = Argb(0, d[0], d[2], d[4]);
      break;
  }
  hasBackground_ = true;
}

std::size_t TPNGReader::ReadCompressed(Byte* Buffer, std::size_t Count) {
  // Fills Buffer with Count inflated bytes and returns how many it got; fewer means the IDAT run
  // ended. Input left in zstream_ carries over to the next call, so rows may straddle chunks in
  // whatever way the file splits them.
  zstream_.next_out = Buffer;
  zstream_.avail_out = static_cast<uInt>(Count);
  for (;;) {
    // A loop rather than a test, because IDAT chunks may be empty. Each round reads the current
    // chunk's data and then the following header, so the chunk type always tells whether more
    // image data follows.
    while (zstream_.avail_in == 0) {
      if (!ChunkIs("IDAT")) return Count - zstream_.avail_out;
      ReadChunkData();
      zstream_.next_in = chunkData_.data();
      zstream_.avail_in = chunkLength_;
      ReadChunkHeader();
    }
    const int result = ZlibCheck(inflate(&zstream_, Z_PARTIAL_FLUSH));
    if (result == Z_STREAM_END) {
      // The compressed stream must end exactly where the requested bytes end and use up its chunk;
      // otherwise the file is rejected.
      if (zstream_.avail_out > 0 || zstream_.avail_in > 0) Fail("Extra compressed data found");
      return Count;
    }
    if (result != Z_OK) Fail("Compression error");
    if (zstream_.avail_out == 0) return Count;
  }
}

void TPNGReader::UnfilterRow(Byte* Row, const Byte* Prior, std::size_t RowBytes) {
  // Works in place on the bytes after the filter byte. Prior must already be unfiltered, since the
  // filters predict from restored values, and sums wrap modulo 256 through the cast.
  Byte* x = Row + 1;
  const Byte* up = Prior + 1;
  // Keeps the loops for the first pixel inside a row shorter than one pixel step.
  const std::size_t bpp = std::min(filterBpp_, RowBytes);
  switch (Row[0]) {
    case 1:  // Sub
      // The first bpp bytes have no left neighbour, which counts as 0, so Sub leaves them as read.
      for (std::size_t i = bpp; i < RowBytes; ++i) x[i] = static_cast<Byte>(x[i] + x[i - bpp]);
      break;
    case 2:  // Up
      for (std::size_t i = 0; i < RowBytes; ++i) x[i] = static_cast<Byte>(x[i] + up[i]);
      break;
    case 3:  // Average
      for (std::size_t i = 0; i < bpp; ++i) x[i] = static_cast<Byte>(x[i] + (up[i] >> 1));
      for (std::size_t i = bpp; i < RowBytes; ++i)
        x[i] = static_cast<Byte>(x[i] + ((x[i - bpp] + up[i]) >> 1));
      break;
    case 4:  // Paeth
      // With left and upper left both 0 the Paeth predictor always yields the byte above, so the
      // first pixel needs no call.
      for (std::size_t i = 0; i < bpp; ++i) x[i] = static_cast<Byte>(x[i] + up[i]);
      for (std::size_t i = bpp; i < RowBytes; ++i)
        x[i] = static_cast<Byte>(x[i] + PaethPredictor(x[i - bpp], up[i], up[i - bpp]));
      break;
    default:  // 0, and unknown filters leave the row as read
      break;
  }
}

void TPNGReader::ConvertRow(const Byte* Row, Cardinal* Target, std::size_t Count, std::size_t Step) {
  const int depth = bitDepth_;
  switch (format_) {
    case pfPalette: {
      // A palette with an entry for each possible index needs no range check; a shorter or empty
      // one is checked per pixel.
      const bool direct = palette_.size() == (std::size_t{1} << depth);
      const int mask = (1 << depth) - 1;
      for (std::size_t k = 0; k < Count; ++k) {
        const std::size_t bit = k * depth;
        // Samples are packed from the high bits down. At depth 2, pixel 5 starts at bit 10: byte
        // 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
        const int index = (Row[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
        if (!direct && static_cast<std::size_t>(index) >= palette_.size()) Fail("Invalid palette index");
        Target[k * Step] = palette_[index];
      }
      break;
    }
    case pfGrayscale:
      if (depth == 16) {
        for (std::size_t k = 0; k < Count; ++k, Row += 2) {
          const Cardinal g = Row[0];
          // The key is compared with all 16 bits although only the high byte is shown, so a
          // neighbouring shade with the same high byte stays opaque.
          const bool keyed = hasTransparency_ && GetBE16(Row) == transparent16_[0];
          Target[k * Step] = Argb(keyed ? 0 : 0xFF, g, g, g);
        }
      } else {
        const int mask = (1 << depth) - 1;
        for (std::size_t k = 0; k < Count; ++k) {
          const std::size_t bit = k * depth;
          const int sample = (Row[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
          // Stretches the sample to the full range: at depth 2 the values 0 to 3 become 0, 85, 170
          // and 255.
          const Cardinal g = static_cast<Cardinal>(sample * 255 / mask);
          const bool keyed = hasTransparency_ && sample == transparentGray_;
          Target[k * Step] = Argb(keyed ? 0 : 0xFF, g, g, g);
        }
      }
      break;
    case pfGrayAlpha: {
      // At 16 bits a pixel takes four bytes and the high byte of alpha is at offset 2; at 8 bits
      // it takes two, with alpha at offset 1.
      const std::size_t size = depth == 16 ? 4 : 2, alpha = depth == 16 ? 2 : 1;
      for (std::size_t k = 0; k < Count; ++k, Row += size)
        Target[k * Step] = Argb(Row[alpha], Row[0], Row[0], Row[0]);
      break;
    }
    case pfRGB:
      if (depth == 16) {
        for (std::size_t k = 0; k < Count; ++k, Row += 6) {
          const bool keyed = hasTransparency_ && GetBE16(Row) == transparent16_[0] &&
                             GetBE16(Row + 2) == transparent16_[1] && GetBE16(Row + 4) == transparent16_[2];
          Target[k * Step] = Argb(keyed ? 0 : 0xFF, Row[0], Row[2], Row[4]);
        }
      } else {
        for (std::size_t k = 0; k < Count; ++k, Row += 3) {
          const Cardinal rgb = Argb(0, Row[0], Row[1], Row[2]);
          const bool keyed = hasTransparency_ && rgb == transparentRgb_;
          Target[k * Step] = rgb | (keyed ? 0 : 0xFF000000u);
        }
      }
      break;
    case pfRGBA:
      if (depth == 16) {
        for (std::size_t k = 0; k < Count; ++k, Row += 8)
          Target[k * Step] = Argb(Row[6], Row[0], Row[2], Row[4]);
      } else {
        for (std::size_t k = 0; k < Count; ++k, Row += 4)
          Target[k * Step] = Argb(Row[3], Row[0], Row[1], Row[2]);
      }
      break;
    default:
      break;
  }
}

void TPNGReader::DecodeImageData() {
  const std::size_t fullRow = RowBytesFor(width_);
  // Each buffer has room for the filter byte and starts zeroed, because the first row is predicted
  // from an imaginary row of zeros.
  std::vector<Byte> rowA(fullRow + 1, 0), rowB(fullRow + 1, 0);
  Byte* current = rowA.data();
  Byte* prior = rowB.data();
  const std::size_t bitsPerPixel = static_cast<std::size_t>(bitDepth_) * Channels(format_);

  // Reads, unfilters and converts one row; false when the image data ended
  // before the row was complete. Pixels the data does not deliver stay 0.
  auto decodeRow = [&](std::size_t rowBytes, Cardinal* target, std::size_t count, std::size_t step) {
    const std::size_t got = ReadCompressed(current, rowBytes + 1);
    if (got == rowBytes + 1) {
      UnfilterRow(current, prior, rowBytes);
      ConvertRow(current + 1, target, count, step);
      // The row just restored becomes the one above for the next call, and its predecessor's
      // buffer is reused.
      std::swap(current, prior);
      return true;
    }
    if (got > 1) {
      // The buffer still holds an older row behind the bytes received, so that tail is cleared
      // before unfiltering. Only whole pixels are converted: 7 bytes of 8-bit RGB give 56 / 24 =
      // 2. A lone filter byte yields none.
      std::memset(current + got, 0, rowBytes + 1 - got);
      UnfilterRow(current, prior, rowBytes);
      ConvertRow(current + 1, target, std::min(count, (got - 1) * 8 / bitsPerPixel), step);
    }
    return false;
  };

  const std::size_t width = static_cast<std::size_t>(width_);
  bool complete = true;
  if (!interlaced_) {
    for (std::size_t y = 0; y < static_cast<std::size_t>(height_) && complete; ++y)
      complete = decodeRow(fullRow, &pixels_[y * width], width, 1);
  } else {
    for (int pass = 0; pass < 7 && complete; ++pass) {
      // A pass without columns has no rows in the data, not even filter bytes, so reading one
      // would shift all that follows. At width 4 this skips pass 1, which starts at column 4.
      if (width_ <= kColStart[pass]) continue;
      // Rounds up: width 10 in pass 0 gives (10 - 0 + 8 - 1) / 8 = 2, columns 0 and 8.
      const std::size_t columns = (width - kColStart[pass] + kColStep[pass] - 1) / kColStep[pass];
      const std::size_t rowBytes = RowBytesFor(static_cast<Int64>(columns));
      // Each pass is filtered as an image of its own, so its first row must not see the last row
      // of the pass before.
      std::memset(prior, 0, rowBytes + 1);
      for (int r = kRowStart[pass]; r < height_ && complete; r += kRowStep[pass])
        complete = decodeRow(rowBytes, &pixels_[static_cast<std::size_t>(r) * width + kColStart[pass]], columns,
                             kColStep[pass]);
    }
  }

  // Pass over the rest of the IDAT run.
  while (ChunkIs("IDAT")) {
    // Leftover chunks still have their checksums verified. The loop ends with a header read and
    // its data pending, as ReadPng expects.
    ReadChunkData();
    ReadChunkHeader();
  }
}

// ===========================================================================
// Writer

namespace {

// Colour to palette index, for at most 257 colours.
class ColorIndex {
public:
  // Index of Color, adding it when new; -1 when the table is full.
  int Find(Cardinal color) const {
    // Probes from the hash slot until it meets the colour or a free slot. An absent colour gives
    // -1 and is not added; that is left to Add. At most 256 of the 1024 slots are filled by the
    // callers here, so a free slot always ends the search.
    std::size_t slot = Hash(color);
    while (used_[slot]) {
      if (keys_[slot] == color) return values_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    return -1;
  }
  void Add(Cardinal color, int index) {
    // Does not look for duplicates: the caller must know the colour is new, or a second slot is
    // used up.
    std::size_t slot = Hash(color);
    while (used_[slot]) slot = (slot + 1) & (kSlots - 1);
    used_[slot] = true;
    keys_[slot] = color;
    values_[slot] = index;
  }

private:
  static constexpr std::size_t kSlots = 1024;
  // The product wraps at 32 bits and its top 10 bits give a slot from 0 to 1023, so the shift and
  // kSlots must change together.
  static std::size_t Hash(Cardinal c) { return (c * 2654435761u) >> 22; }
  std::array<bool, kSlots> used_{};
  std::array<Cardinal, kSlots> keys_{};
  std::array<int, kSlots> values_{};
};

// Indexed by format_ to give the colour type byte of IHDR, so its order must follow the format
// enumeration.
constexpr Byte kColorTypeOf[6] = {0, 3, 0, 4, 2, 6};

bool IsGrey(Cardinal c) {
  const Cardinal r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r == g && g == b;
}

}  // namespace

TPNGWriter::TPNGWriter(int Width, int Height, const Cardinal* Pixels, int RowLength)
    : width_(Width), height_(Height), pixelCount_(0) {
  if (Width < 1 || Height < 1) throw Exception("Invalid dimensions");
  VASSERT(Pixels != nullptr);
  // The pixels are copied, so the caller's buffer need not outlive the constructor.
  pixelCount_ = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  pixels_.resize(pixelCount_);
  if (RowLength == Width) {
    std::memcpy(pixels_.data(), Pixels, pixelCount_ * sizeof(Cardinal));
  } else {
    // RowLength counts pixels, not bytes, and the signed offset also allows a negative value, for
    // a buffer whose rows run upwards from Pixels.
    for (std::size_t y = 0; y < static_cast<std::size_t>(Height); ++y)
      std::memcpy(&pixels_[y * Width], Pixels + static_cast<std::ptrdiff_t>(y) * RowLength,
                  static_cast<std::size_t>(Width) * sizeof(Cardinal));
  }
}

std::size_t TPNGWriter::RowBytes() const {
  return (static_cast<std::size_t>(width_) * bitDepth_ * Channels(format_) + 7) / 8;
}

std::size_t TPNGWriter::FilterBpp() const {
  if (format_ == pfPalette) return 1;
  return std::max<std::size_t>(1, static_cast<std::size_t>(Channels(format_)) * bitDepth_ / 8);
}

void TPNGWriter::AnalyzeImage() {
  gray_ = hasAlpha_ = paletteMode_ = hasTransparentColor_ = false;
  transparentColor_ = 0;
  palette_.clear();

  // Distinct colours in order of first appearance, up to 257.
  ColorIndex index;
  bool tooMany = false;
  for (std::size_t i = 0; i < pixelCount_; ++i) {
    const Cardinal c = pixels_[i];
    // Runs of one colour skip the table lookup. Colours are compared with their alpha, so the same
    // red, green and blue at two opacities count twice.
    if (i > 0 && c == pixels_[i - 1]) continue;
    if (index.Find(c) >= 0) continue;
    // The 257th distinct colour ends the search, as a palette index must fit in one byte.
    if (palette_.size() == 256) {
      tooMany = true;
      break;
    }
    index.Add(c, static_cast<int>(palette_.size()));
    palette_.push_back(c);
  }
  if (tooMany) {
    palette_.clear();
    AnalyzeManyColors();
  } else {
    AnalyzeFewColors();
  }
}

void TPNGWriter::AnalyzeFewColors() {
  const std::size_t n = palette_.size();
  bitDepth_ = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;

  // Grey is tried only at depths 1 and 8, the two that PackRow can pack as grey; 3 to 16 colours
  // always use a palette.
  bool grey = bitDepth_ == 1 || bitDepth_ == 8;
  int transparent = -1;
  for (std::size_t i = 0; i < n && grey; ++i) {
    const Cardinal c = palette_[i];
    const Cardinal alpha = c >> 24;
    if (!IsGrey(c) || (alpha > 0 && alpha < 255)) grey = false;
    // One bit of grey is exact only for black and white.
    else if (bitDepth_ == 1 && (c & 0xFFFFFF) != 0 && (c & 0xFFFFFF) != 0xFFFFFF) grey = false;
    else if (alpha == 0) {
      // A grey image can name just one transparent value, so a second transparent colour forces
      // the palette.
      if (transparent >= 0) grey = false;
      transparent = static_cast<int>(i);
    }
  }
  // A key may not match an opaque colour, or that colour would turn transparent.
  if (grey && transparent >= 0) {
    const Cardinal key = palette_[transparent] & 0xFFFFFF;
    // Opaque black together with transparent black is such a case: both would be stored as 0, so
    // the image goes to the palette, where they get separate entries.
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<int>(i) != transparent && (palette_[i] & 0xFFFFFF) == key) grey = false;
  }

  if (grey) {
    format_ = pfGrayscale;
    gray_ = true;
    if (transparent >= 0) {
      hasTransparentColor_ = true;
      transparentColor_ = palette_[transparent];
    }
    palette_.clear();
  } else {
    format_ = pfPalette;
    paletteMode_ = true;
    hasAlpha_ = std::any_of(palette_.begin(), palette_.end(), [](Cardinal c) { return (c >> 24) < 255; });
  }
}

void TPNGWriter::AnalyzeManyColors() {
  bitDepth_ = 8;
  bool seenTransparent = false;
  for (std::size_t i = 0; i < pixelCount_; ++i) {
    const Cardinal c = pixels_[i];
    const Cardinal alpha = c >> 24;
    if (alpha == 255) continue;
    // The first fully transparent pixel proposes the colour key. Partial alpha, or a transparent
    // pixel of another colour, cannot be expressed by one key and calls for a real alpha channel.
    if (alpha == 0 && !seenTransparent) {
      seenTransparent = hasTransparentColor_ = true;
      transparentColor_ = c;
    } else if (alpha != 0 || c != transparentColor_) {
      hasTransparentColor_ = false;
      hasAlpha_ = true;
      break;
    }
  }
  // A key may not match an opaque pixel, or that pixel would turn transparent.
  if (hasTransparentColor_) {
    const Cardinal key = transparentColor_ & 0xFFFFFF;
    for (std::size_t i = 0; i < pixelCount_; ++i) {
      if ((pixels_[i] >> 24) == 255 && (pixels_[i] & 0xFFFFFF) == key) {
        hasTransparentColor_ = false;
        hasAlpha_ = true;
        break;
      }
    }
  }
  gray_ = std::all_of(pixels_.begin(), pixels_.end(), IsGrey);
  format_ = hasAlpha_ ? (gray_ ? pfGrayAlpha : pfRGBA) : (gray_ ? pfGrayscale : pfRGB);
}

void TPNGWriter::WriteChunk(TStream& Stream, const char* Type, const void* Data, std::size_t Length) {
  // Stream writes take an int length, so the size is checked before the cast below.
  if (Length > 0x7FFFFFFFu) throw EWriteError("Stream write error");
  Byte header[8];
  PutBE32(header, static_cast<Cardinal>(Length));
  std::memcpy(header + 4, Type, 4);
  Stream.WriteBuffer(header, 8);
  if (Length > 0) Stream.WriteBuffer(Data, static_cast<int>(Length));
  Byte crc[4];
  // Type and data are covered, the length is not, matching the check in ReadChunkData.
  PutBE32(crc, UpdateCrc32(UpdateCrc32(0, Type, 4), Data, Length));
  Stream.WriteBuffer(crc, 4);
}

void TPNGWriter::PackRow(const Cardinal* Source, Byte* Row) {
  const std::size_t width = static_cast<std::size_t>(width_);
  const int depth = bitDepth_;
  // Samples of 1, 2 or 4 bits, most significant first.
  auto packBits = [&] {
    const Cardinal mask = (1u << depth) - 1;
    // Cleared first because the samples are combined with OR and the row buffer is reused. At
    // depth 1, pixel 3 is shifted left by 8 - 1 - 3 = 4.
    std::memset(Row, 0, RowBytes());
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t bit = x * depth;
      Row[bit >> 3] |= static_cast<Byte>((Source[x] & mask) << (8 - depth - (bit & 7)));
    }
  };
  switch (format_) {
    case pfPalette:  // Source holds palette indices
      if (depth == 1 || depth == 2 || depth == 4) return packBits();
      if (depth != 8) break;
      for (std::size_t x = 0; x < width; ++x) Row[x] = static_cast<Byte>(Source[x]);
      return;
    case pfGrayscale:
      // The lowest bit is enough here: AnalyzeFewColors admits only black and white at this depth,
      // giving 0 and 1.
      if (depth == 1) return packBits();
      if (depth != 8) break;
      // Red, green and blue are equal in this format, so the low byte alone is the grey value.
      for (std::size_t x = 0; x < width; ++x) Row[x] = static_cast<Byte>(Source[x]);
      return;
    case pfGrayAlpha:
      if (depth != 8) break;
      for (std::size_t x = 0; x < width; ++x, Row += 2) {
        Row[0] = static_cast<Byte>(Source[x]);
        Row[1] = static_cast<Byte>(Source[x] >> 24);
      }
      return;
    case pfRGB:
      if (depth != 8) break;
      for (std::size_t x = 0; x < width; ++x, Row += 3) {
        Row[0] = static_cast<Byte>(Source[x] >> 16);
        Row[1] = static_cast<Byte>(Source[x] >> 8);
        Row[2] = static_cast<Byte>(Source[x]);
      }
      return;
    case pfRGBA:
      if (depth != 8) break;
      for (std::size_t x = 0; x < width; ++x, Row += 4) {
        Row[0] = static_cast<Byte>(Source[x] >> 16);
        Row[1] = static_cast<Byte>(Source[x] >> 8);
        Row[2] = static_cast<Byte>(Source[x]);
        Row[3] = static_cast<Byte>(Source[x] >> 24);
      }
      return;
    default:
      break;
  }
  throw Exception("Invalid color format");
}

void TPNGWriter::FilterRow(Byte Filter, const Byte* Row, const Byte* Prior, Byte* Out, std::size_t RowBytes) {
  const std::size_t bpp = std::min(FilterBpp(), RowBytes);
  for (std::size_t i = 0; i < RowBytes; ++i) {
    // Neighbours come from the unfiltered rows, the values the decoder will have restored by then.
    // Out must therefore be a separate buffer.
    const int left = i >= bpp ? Row[i - bpp] : 0;
    const int up = Prior[i];
    const int upperLeft = i >= bpp ? Prior[i - bpp] : 0;
    int predicted = 0;
    switch (Filter) {
      case 1: predicted = left; break;
      case 2: predicted = up; break;
      case 3: predicted = (left + up) >> 1; break;
      case 4: predicted = PaethPredictor(left, up, upperLeft); break;
      default: break;
    }
    // Wraps modulo 256 and is undone the same way: 3 - 5 is stored as 254, and 254 + 5 comes back
    // as 3.
    Out[i] = static_cast<Byte>(Row[i] - predicted);
  }
}

void TPNGWriter::WriteImageData(TStream& Stream, const std::vector<Cardinal>& Source) {
  const std::size_t rowBytes = RowBytes();
  // Palette indices and packed bits are written with filter 0, since differences between
  // neighbouring indices say little about the image.
  const bool tryFilters = format_ != pfPalette && bitDepth_ >= 8;
  std::vector<Byte> raw(rowBytes), prior(rowBytes, 0), out(rowBytes + 1), trial(rowBytes);

  TMemoryStream compressed;
  TCompressionStream zip(compressed);
  for (int y = 0; y < height_; ++y) {
    PackRow(&Source[static_cast<std::size_t>(y) * width_], raw.data());
    if (!tryFilters) {
      out[0] = 0;
      std::memcpy(out.data() + 1, raw.data(), rowBytes);
    } else {
      std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
      for (Byte filter = 0; filter <= 4; ++filter) {
        FilterRow(filter, raw.data(), prior.data(), trial.data(), rowBytes);
        std::uint64_t sum = 0;
        for (Byte b : trial) sum += b;
        // The filter with the smallest byte sum wins, as a guess at what compresses best. The
        // strict comparison gives ties to the lower filter number.
        if (sum < best) {
          best = sum;
          out[0] = filter;
          std::memcpy(out.data() + 1, trial.data(), rowBytes);
        }
      }
      // Keeps the unfiltered row as the one above for the next round; PackRow then overwrites the
      // older buffer completely.
      std::swap(raw, prior);
    }
    zip.Write(out.data(), static_cast<int>(rowBytes + 1));
  }
  // The compressor must be finished before its output is measured, since the chunk length is
  // written ahead of the data.
  zip.Finish();
  WriteChunk(Stream, "IDAT", compressed.Memory(), static_cast<std::size_t>(compressed.Size()));
}

void TPNGWriter::WriteImage(TStream& Stream) {
  Stream.WriteBuffer(kSignature, 8);
  // Has to precede the header: it sets the depth, format and transparency that everything below
  // depends on.
  AnalyzeImage();

  Byte header[13];
  PutBE32(header, static_cast<Cardinal>(width_));
  PutBE32(header + 4, static_cast<Cardinal>(height_));
  header[8] = bitDepth_;
  header[9] = kColorTypeOf[format_];
  // Compression method, filter method and interlacing, all 0; rows are written top to bottom in
  // one pass.
  header[10] = header[11] = header[12] = 0;
  WriteChunk(Stream, "IHDR", header, sizeof header);

  // In palette mode the rows are packed from palette indices.
  std::vector<Cardinal> indices;
  if (paletteMode_) {
    ColorIndex index;
    for (std::size_t i = 0; i < palette_.size(); ++i) index.Add(palette_[i], static_cast<int>(i));
    indices.resize(pixelCount_);
    // Each pixel's colour was entered in the palette by AnalyzeImage, so the lookup cannot return
    // -1.
    for (std::size_t i = 0; i < pixelCount_; ++i) indices[i] = static_cast<Cardinal>(index.Find(pixels_[i]));
    std::vector<Byte> plte;
    plte.reserve(palette_.size() * 3);
    for (Cardinal c : palette_) {
      plte.push_back(static_cast<Byte>(c >> 16));
      plte.push_back(static_cast<Byte>(c >> 8));
      plte.push_back(static_cast<Byte>(c));
    }
    WriteChunk(Stream, "PLTE", plte.data(), plte.size());
    if (hasAlpha_) {
      std::size_t last = 0;
      for (std::size_t i = 0; i < palette_.size(); ++i)
        if ((palette_[i] >> 24) < 255) last = i + 1;
      std::vector<Byte> alphas(last);
      for (std::size_t i = 0; i < last; ++i) alphas[i] = static_cast<Byte>(palette_[i] >> 24);
      if (last > 0) WriteChunk(Stream, "tRNS", alphas.data(), alphas.size());
    }
  } else if (hasTransparentColor_ && format_ == pfGrayscale) {
    // The key must be in the same scale as the stored samples: one bit at depth 1, the whole grey
    // byte at depth 8.
    const Byte key = static_cast<Byte>(bitDepth_ == 1 ? (transparentColor_ & 1) : (transparentColor_ & 0xFF));
    const Byte trns[2] = {0, key};
    WriteChunk(Stream, "tRNS", trns, 2);
  } else if (hasTransparentColor_ && format_ == pfRGB) {
    // The chunk holds 16-bit samples even for 8-bit images, so each colour byte follows a zero
    // high byte.
    const Byte trns[6] = {0, static_cast<Byte>(transparentColor_ >> 16), 0, static_cast<Byte>(transparentColor_ >> 8),
                          0, static_cast<Byte>(transparentColor_)};
    WriteChunk(Stream, "tRNS", trns, 6);
  }

  WriteImageData(Stream, paletteMode_ ? indices : pixels_);
  WriteChunk(Stream, "IEND", nullptr, 0);
}
