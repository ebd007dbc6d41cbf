// PNG reading and writing of typical themed images: an icon strip with few
// colours (palette), a photo-like true-colour image with alpha, and the CRC.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "themes/SkinGraphicsPNG.h"
#include "themes/SkinGraphicsZLIB.h"

namespace {

// 100 icons of 16 x 16 stacked, from a 40-colour set with a clear background.
std::vector<Cardinal> IconStrip() {
  // The fixed seed gives the same colours on every run, so timings compare like with like.
  std::mt19937 rng(1);
  std::vector<Cardinal> colours{0x00000000};
  for (int i = 0; i < 39; ++i) colours.push_back(0xFF000000u | (rng() & 0xFFFFFF));
  std::vector<Cardinal> p(16 * 1600);
  // Clears the two left columns and every fifth pixel; the rest take one colour per run of seven.
  // Pixel 20 is clear (20 % 5 == 0), pixel 23 gets colours[3].
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = (i % 16 < 2 || i % 5 == 0) ? 0 : colours[(i / 7) % 40];
  return p;
}

// A smooth true-colour image with varying alpha.
std::vector<Cardinal> Photo(int w, int h) {
  std::vector<Cardinal> p;
  // Rows are appended top to bottom, so pixel (x, y) lands at y * w + x. Alpha wraps at 256: x =
  // 200, y = 100 gives 300 & 0xFF = 44.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.push_back((Cardinal((x + y) & 0xFF) << 24) | (Cardinal(x & 0xFF) << 16) | (Cardinal(y & 0xFF) << 8) |
                  Cardinal((x * y) & 0xFF));
  return p;
}

void Write(benchmark::State& state, int w, int h, const std::vector<Cardinal>& pixels) {
  for (auto _ : state) {
    // A new stream and writer each pass, so no pass appends to the last one's output.
    TMemoryStream s;
    TPNGWriter writer(w, h, pixels.data(), w);
    writer.WriteImage(s);
    benchmark::DoNotOptimize(s.Memory());
  }
  // Items are pixels, so the rate reads as pixels per second.
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

void Read(benchmark::State& state, int w, int h, const std::vector<Cardinal>& pixels) {
  TMemoryStream s;
  TPNGWriter writer(w, h, pixels.data(), w);
  // Encoded once, outside the timed loop, so only decoding is measured.
  writer.WriteImage(s);
  for (auto _ : state) {
    // Writing, and then each read, moves the position, so every pass rewinds first.
    s.SetPosition(0);
    TPNGReader reader;
    reader.ReadPng(s);
    benchmark::DoNotOptimize(reader.Pixels());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

// The temporary pixel vector lives until Write returns, and building it is not timed.
void BM_PngWriteIconStrip(benchmark::State& state) { Write(state, 16, 1600, IconStrip()); }
void BM_PngReadIconStrip(benchmark::State& state) { Read(state, 16, 1600, IconStrip()); }
void BM_PngWritePhoto(benchmark::State& state) { Write(state, 512, 512, Photo(512, 512)); }
void BM_PngReadPhoto(benchmark::State& state) { Read(state, 512, 512, Photo(512, 512)); }

void BM_Crc32(benchmark::State& state) {
  std::vector<Byte> data(1 << 20, 0x5A);
  // Each pass restarts from 0 rather than chaining the previous result.
  for (auto _ : state) benchmark::DoNotOptimize(UpdateCrc32(0, data.data(), data.size()));
  state.SetBytesProcessed(state.iterations() * std::int64_t(data.size()));
}

BENCHMARK(BM_PngWriteIconStrip);
BENCHMARK(BM_PngReadIconStrip);
BENCHMARK(BM_PngWritePhoto);
BENCHMARK(BM_PngReadPhoto);
BENCHMARK(BM_Crc32);

}  // namespace
