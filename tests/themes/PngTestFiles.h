#pragma once
// Builds PNG files for tests, independently of the writer under test: any
// colour type, bit depth, interlace, row filter and chunk layout, and chunks
// with right or wrong CRCs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pngtest {

using Bytes = std::string;

Bytes Signature();
Bytes BE32(std::uint32_t v);
// A chunk with its length and CRC; a wrong CRC when BadCrc.
Bytes Chunk(std::string_view Type, std::string_view Data, bool BadCrc = false);
Bytes Ihdr(std::uint32_t Width, std::uint32_t Height, int Depth, int ColorType, int Compression = 0,
           int Filter = 0, int Interlace = 0);
Bytes ZlibCompress(std::string_view Raw, int Level = 6);

// An image of samples: Channels() samples per pixel, each of Depth bits.
struct SampleImage {
  int Width = 1;
  int Height = 1;
  int ColorType = 6;
  int Depth = 8;
  bool Interlaced = false;
  std::vector<std::uint16_t> Samples;  // row-major, channel-interleaved
  std::vector<std::uint32_t> Palette;  // RGB for colour type 3
  Bytes Trns;                          // raw tRNS data, written when not empty

  int Channels() const;
  std::uint16_t Sample(int x, int y, int c) const {
    return Samples[(static_cast<std::size_t>(y) * Width + x) * Channels() + c];
  }
};

// Random samples of the image's type and depth; a palette of PaletteSize
// entries for colour type 3 (indices stay below it).
SampleImage RandomImage(unsigned Seed, int Width, int Height, int ColorType, int Depth, bool Interlaced,
                        int PaletteSize = 0);

// The filtered scanlines (Adam7 order when interlaced). Row filters cycle
// through 0..4 (or are all FixedFilter when it is 0..4).
Bytes Scanlines(const SampleImage& Image, int FixedFilter = -1);

// A complete file: signature, IHDR, PLTE, tRNS, the image data in IDAT chunks
// of at most IdatSize bytes, IEND.
Bytes Encode(const SampleImage& Image, std::size_t IdatSize = 1u << 20, int FixedFilter = -1);

// The 32-bit pixels the image stands for: 16-bit samples give their high
// byte, lower depths scale to 8 bits, keys and palette alphas apply.
std::vector<std::uint32_t> Expected(const SampleImage& Image);

// Chunks of a file after the signature.
struct ChunkInfo {
  std::string Type;
  Bytes Data;
};
std::vector<ChunkInfo> SplitChunks(std::string_view File);

// Inflates a zlib stream; throws std::runtime_error on failure.
Bytes ZlibInflate(std::string_view Compressed);

}  // namespace pngtest
