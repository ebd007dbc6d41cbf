// The reader against Qt's PNG decoder, which serves here only as a test
// oracle: generated files of every colour type, bit depth, interlace, filter
// and transparency must decode to the same pixels. Qt's 16-bit samples are
// compared by their high byte, as the reader keeps them.

#include <QImage>
#include <gtest/gtest.h>

#include <random>

#include "tests/themes/PngTestFiles.h"
#include "themes/SkinGraphicsPNG.h"

using namespace pngtest;

namespace {

// Qt clears the colour of fully transparent pixels; the reader keeps it. Only
// the alpha of such pixels is compared.
std::vector<Cardinal> ClearTransparent(std::vector<Cardinal> pixels) {
  for (Cardinal& p : pixels)
    if ((p >> 24) == 0) p = 0;
  return pixels;
}

std::vector<Cardinal> OursOf(const Bytes& file) {
  TMemoryStream s;
  s.WriteString(file);
  s.SetPosition(0);
  TPNGReader reader;
  reader.ReadPng(s);
  return std::vector<Cardinal>(reader.Pixels(), reader.Pixels() + std::size_t(reader.Width()) * reader.Height());
}

std::vector<Cardinal> QtOf(const Bytes& file, int w, int h) {
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "PNG");
  if (image.isNull() || image.width() != w || image.height() != h) return {};
  image = image.convertToFormat(QImage::Format_RGBA64);
  std::vector<Cardinal> out;
  for (int y = 0; y < h; ++y) {
    const QRgba64* line = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgba64 c = line[x];
      out.push_back((Cardinal(c.alpha() >> 8) << 24) | (Cardinal(c.red() >> 8) << 16) |
                    (Cardinal(c.green() >> 8) << 8) | Cardinal(c.blue() >> 8));
    }
  }
  return out;
}

TEST(PngQtDifferential, EveryColourTypeDepthAndInterlaceDecodesAsQtDoes) {
  const int formats[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  const int sizes[][2] = {{1, 1}, {7, 3}, {16, 16}, {33, 9}, {5, 40}};
  unsigned seed = 1000;
  int files = 0;
  for (const auto& f : formats)
    for (bool interlaced : {false, true})
      for (const auto& size : sizes)
        for (bool keyed : {false, true}) {
          ++seed;
          // Qt leaves 16-bit RGB with a colour key uninitialised (it reads
          // as the sanitizer's fill pattern); that case has its own unit test.
          if (keyed && f[0] == 2 && f[1] == 16) continue;
          const int paletteSize = f[0] == 3 ? (1 << f[1]) - static_cast<int>(seed % 3 == 0) : 0;
          SampleImage img = RandomImage(seed, size[0], size[1], f[0], f[1], interlaced, paletteSize);
          if (keyed) {
            // A key that occurs in the image, and palette alphas.
            const std::uint16_t s0 = img.Samples[0];
            if (f[0] == 0) img.Trns = Bytes{char(s0 >> 8), char(s0)};
            if (f[0] == 2)
              for (int c = 0; c < 3; ++c) img.Trns += Bytes{char(img.Samples[c] >> 8), char(img.Samples[c])};
            if (f[0] == 3)
              for (int i = 0; i < paletteSize / 2 + 1; ++i) img.Trns += char(seed * 37 + i * 11);
          }
          const Bytes file = Encode(img, 64);
          const std::vector<Cardinal> qt = QtOf(file, img.Width, img.Height);
          ASSERT_FALSE(qt.empty()) << "Qt could not read type " << f[0] << " depth " << f[1];
          EXPECT_EQ(ClearTransparent(OursOf(file)), ClearTransparent(qt)) << "type " << f[0] << " depth " << f[1] << " interlaced " << interlaced
                                      << " size " << size[0] << "x" << size[1] << " keyed " << keyed;
          ++files;
        }
  EXPECT_EQ(files, 15 * 2 * 5 * 2 - 2 * 5);
}

TEST(PngQtDifferential, WriterOutputDecodesAsQtDoes) {
  // Every format the writer picks, read by Qt.
  std::mt19937 rng(3);
  for (int colours : {2, 3, 12, 200, 1000})
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<Cardinal> palette;
      for (int i = 0; i < colours; ++i) {
        Cardinal c = rng();
        if (kind == 0) c |= 0xFF000000;
        if (kind == 1) c = (i == 0 ? 0 : 0xFF000000u) | (c & 0xFFFFFF);
        if (kind == 2) c = 0xFF000000u | ((c & 0xFF) * 0x010101u);
        if (colours == 2 && kind == 2) c = i ? 0xFFFFFFFF : 0xFF000000;
        palette.push_back(c);
      }
      const int w = 23, h = 19;
      std::vector<Cardinal> pixels(w * h);
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = palette[i < palette.size() ? i : rng() % colours];
      TMemoryStream s;
      TPNGWriter writer(w, h, pixels.data(), w);
      writer.WriteImage(s);
      EXPECT_EQ(ClearTransparent(QtOf(Bytes(s.Bytes()), w, h)), ClearTransparent(pixels)) << colours << " colours, kind " << kind;
    }
}

}  // namespace
