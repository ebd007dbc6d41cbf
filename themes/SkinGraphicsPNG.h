#pragma once
// PNG reader and writer for 32-bit images.
//
// A pixel is one 32-bit word: alpha in bits 24-31, red 16-23, green 8-15,
// blue 0-7. An image is Width x Height pixels, row-major, top row first,
// with no padding between rows.

#include <zlib.h>

#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

// Internal pixel format codes shared by reader and writer.
enum : Byte {
  pfPalette = 1,     // colour type 3
  pfGrayscale = 2,   // colour type 0
  pfGrayAlpha = 3,   // colour type 4
  pfRGB = 4,         // colour type 2
  pfRGBA = 5,        // colour type 6
};

// The reader refuses images with more pixels than this ("Invalid format").
inline constexpr Int64 kPngMaxPixels = Int64{1} << 26;

// Decodes one PNG: every colour type and bit depth, plain or Adam7
// interlaced. Failures raise EStreamError with the texts below, EZlibError
// for zlib failures and the stream's own read error at a premature end.
class TPNGReader : public TObject {
public:
  TPNGReader() = default;
  ~TPNGReader() override;
  TPNGReader(const TPNGReader&) = delete;
  TPNGReader& operator=(const TPNGReader&) = delete;

  // Reads one PNG from the stream's current position.
  void ReadPng(TStream& Stream);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Width x Height pixels; null when the image is empty.
  const Cardinal* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }

private:
  void ReadChunkHeader();
  void ReadChunkData();
  void SkipChunk();
  // Fills Buffer with up to Count bytes of image data; answers the number of
  // bytes delivered, less than Count only when the image data ended early.
  std::size_t ReadCompressed(Byte* Buffer, std::size_t Count);
  void UnfilterRow(Byte* Row, const Byte* Prior, std::size_t RowBytes);
  void ConvertRow(const Byte* Row, Cardinal* Target, std::size_t Count, std::size_t Step);
  void DecodeImageData();
  void ReadHeader();
  void ReadPalette();
  void ReadTransparency();
  void ReadGamma();
  void ReadBackground();
  void EndInflate(bool check);
  bool ChunkIs(const char* type) const;
  std::size_t RowBytesFor(Int64 pixels) const;

  TStream* stream_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<Cardinal> pixels_;

  Cardinal chunkLength_ = 0;
  std::array<Byte, 4> chunkType_{};
  Cardinal chunkCrc_ = 0;
  std::vector<Byte> chunkData_;

  z_stream zstream_{};
  bool inflating_ = false;

  Byte format_ = 0;
  Byte bitDepth_ = 0;
  std::size_t filterBpp_ = 0;
  bool interlaced_ = false;
  Byte filterMethod_ = 0;
  std::vector<Cardinal> palette_;
  Byte transparentGray_ = 0;    // key of 1 to 8-bit greyscale
  Cardinal transparentRgb_ = 0; // key of 8-bit RGB
  std::array<Word, 3> transparent16_{};  // 16-bit grey key (first) or RGB key
  bool hasTransparency_ = false;
  double gamma_ = 0;
  Cardinal background_ = 0;
  bool hasBackground_ = false;
};

// Encodes a 32-bit image as PNG in the smallest suitable format: a palette of
// 1, 2, 4 or 8 bits, greyscale of 1 or 8 bits (with a transparent key where
// that is exact), greyscale with alpha, RGB (with a key) or RGBA, all 8-bit,
// one non-interlaced IDAT at zlib level 9.
class TPNGWriter : public TObject {
public:
  // Copies the source image (RowLength pixels from one row's start to the
  // next). Raises Exception "Invalid dimensions" unless both sides are >= 1.
  TPNGWriter(int Width, int Height, const Cardinal* Pixels, int RowLength);
  TPNGWriter(const TPNGWriter&) = delete;
  TPNGWriter& operator=(const TPNGWriter&) = delete;

  // Writes a complete PNG at the stream's position.
  void WriteImage(TStream& Stream);

private:
  void AnalyzeImage();
  void AnalyzeFewColors();
  void AnalyzeManyColors();
  void PackRow(const Cardinal* Source, Byte* Row);
  void FilterRow(Byte Filter, const Byte* Row, const Byte* Prior, Byte* Out, std::size_t RowBytes);
  void WriteChunk(TStream& Stream, const char* Type, const void* Data, std::size_t Length);
  void WriteImageData(TStream& Stream, const std::vector<Cardinal>& Source);
  std::size_t RowBytes() const;
  std::size_t FilterBpp() const;

  int width_;
  int height_;
  std::size_t pixelCount_;
  std::vector<Cardinal> pixels_;
  Byte bitDepth_ = 8;
  Byte format_ = pfRGBA;
  bool gray_ = false;
  bool hasAlpha_ = false;
  bool paletteMode_ = false;
  bool hasTransparentColor_ = false;
  Cardinal transparentColor_ = 0;
  std::vector<Cardinal> palette_;
};
