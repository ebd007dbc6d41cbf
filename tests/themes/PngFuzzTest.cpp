// A bounded, seeded mutation run over the reader's fuzz entry point (the same
// entry point the libFuzzer build uses): small valid files of every kind are
// mutated byte-wise and structurally, mostly with their CRCs put right so the
// mutations reach the decoder. The entry point aborts on any fault.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "tests/themes/PngTestFiles.h"
#include "tests/themes/fuzz/PngReaderFuzz.h"

using namespace pngtest;

namespace {

std::vector<Bytes> SeedCorpus() {
  std::vector<Bytes> seeds;
  const int formats[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  unsigned seed = 500;
  for (const auto& f : formats)
    for (bool interlaced : {false, true}) {
      ++seed;
      SampleImage img = RandomImage(seed, 3 + seed % 7, 2 + seed % 9, f[0], f[1], interlaced,
                                    f[0] == 3 ? (1 << f[1]) - static_cast<int>(seed % 2) : 0);
      if (f[0] == 0) img.Trns = f[1] == 16 ? Bytes("\x12\x34", 2) : Bytes("\0\1", 2);
      if (f[0] == 2) img.Trns = Bytes("\0\1\0\2\0\3", 6);
      if (f[0] == 3) img.Trns = Bytes("\x10\x80", 2);
      seeds.push_back(Encode(img, 16));
    }
  return seeds;
}

Bytes Mutate(Bytes data, std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return n ? rng() % n : 0; };
  const int steps = 1 + rng() % 4;
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 9) {
      case 0:  // flip a bit
        if (!data.empty()) data[pick(data.size())] ^= static_cast<char>(1 << (rng() % 8));
        break;
      case 1: {  // an interesting byte value
        static const unsigned char values[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 0x7F, 0x80, 0xFE, 0xFF};
        if (!data.empty()) data[pick(data.size())] = static_cast<char>(values[rng() % sizeof values]);
        break;
      }
      case 2:  // a random byte
        if (!data.empty()) data[pick(data.size())] = static_cast<char>(rng());
        break;
      case 3: {  // erase a range
        const std::size_t at = pick(data.size()), n = 1 + rng() % 16;
        data.erase(at, n);
        break;
      }
      case 4: {  // insert random bytes
        Bytes ins(1 + rng() % 8, '\0');
        for (auto& c : ins) c = static_cast<char>(rng());
        data.insert(pick(data.size() + 1), ins);
        break;
      }
      case 5: {  // duplicate a range
        const std::size_t at = pick(data.size()), n = 1 + rng() % 32;
        data.insert(pick(data.size() + 1), data.substr(at, n));
        break;
      }
      case 6:  // truncate
        data.resize(pick(data.size() + 1));
        break;
      case 7: {  // a header field: size, depth, colour type, interlace
        if (data.size() < 33) break;
        const std::size_t field[] = {19, 23, 24, 25, 26, 27, 28};
        data[field[rng() % 7]] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 8);
        break;
      }
      default: {  // the scanlines: change bytes inside the image data and recompress
        std::vector<ChunkInfo> chunks = SplitChunks(data);
        Bytes z;
        for (const auto& c : chunks)
          if (c.Type == "IDAT") z += c.Data;
        Bytes raw;
        try {
          raw = ZlibInflate(z);
        } catch (const std::exception&) {
          break;
        }
        if (raw.empty()) break;
        for (int k = 1 + rng() % 3; k > 0; --k) raw[pick(raw.size())] = static_cast<char>(rng() % 3 ? rng() : rng() % 8);
        if (rng() % 4 == 0) raw.resize(pick(raw.size() + 1));
        Bytes rebuilt = data.substr(0, 8);
        bool done = false;
        for (const auto& c : chunks) {
          if (c.Type != "IDAT") rebuilt += Chunk(c.Type, c.Data);
          else if (!done) rebuilt += Chunk("IDAT", ZlibCompress(raw)), done = true;
        }
        data = rebuilt;
        break;
      }
    }
  }
  if (rng() % 8 != 0) PngFuzzFixCrcs(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
  return data;
}

TEST(PngReaderFuzz, SeededMutationsOfValidFilesFindNoFault) {
  const std::vector<Bytes> seeds = SeedCorpus();
  for (const Bytes& s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());

  std::mt19937 rng(20261212);
  const auto start = std::chrono::steady_clock::now();
  long executions = 0;
  // Bounded by count, and by time on a slow machine, but never below the
  // first 2000 mutants however loaded the machine is.
  for (; executions < 40000; ++executions) {
    if (executions >= 2000 && executions % 1000 == 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::seconds(3))
      break;
    Bytes input = seeds[rng() % seeds.size()];
    // Now and then mutate a mutant further.
    for (int generation = 1 + (rng() % 4 == 0); generation > 0; --generation) input = Mutate(input, rng);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  std::printf("PNG reader fuzz: %ld executions\n", executions);
  EXPECT_GE(executions, 2000);
}

// Writes the seed corpus for the libFuzzer build into the folder named by
// VELLUMAR_PNG_SEEDS (run with --gtest_also_run_disabled_tests).
TEST(PngReaderFuzz, DISABLED_WriteSeedCorpus) {
  const char* dir = std::getenv("VELLUMAR_PNG_SEEDS");
  ASSERT_NE(dir, nullptr);
  int i = 0;
  for (const Bytes& s : SeedCorpus()) {
    char name[64];
    std::snprintf(name, sizeof name, "/seed-%02d.png", i++);
    FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
  }
}

}  // namespace
