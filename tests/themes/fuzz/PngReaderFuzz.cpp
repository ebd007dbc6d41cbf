/*
 * Feeds arbitrary bytes to the PNG reader and aborts when the result breaks a rule. Input that
 * decodes to a small image is written out by TPNGWriter, read back and compared pixel by pixel.
 * PngFuzzFixCrcs walks the chunks and puts their checksums right, so that changed data still
 * reaches the code behind the CRC check.
 */
#include "tests/themes/fuzz/PngReaderFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "themes/SkinGraphicsPNG.h"
#include "themes/SkinGraphicsZLIB.h"

namespace {

// The bytes are widened before the shift, since 0x80 or more shifted left by 24 would overflow
// int.
std::uint32_t GetBE32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "PNG fuzz fault: %s\n", what);
  std::abort();
}

}  // namespace

void PngFuzzFixCrcs(std::uint8_t* Data, std::size_t Size) {
  // Chunks start after the 8-byte signature. A chunk at 8 with 13 bytes of data has its CRC taken
  // over the 17 bytes from 12 and stored at 29 to 32; the next chunk begins at 33.
  std::size_t pos = 8;
  while (pos + 12 <= Size) {
    const std::size_t length = GetBE32(Data + pos);
    // The loop condition keeps this subtraction from wrapping. A length that runs past the end
    // stops the walk and leaves the rest as it is.
    if (length > Size - pos - 12) break;
    const Cardinal crc = UpdateCrc32(0, Data + pos + 4, length + 4);
    for (int i = 0; i < 4; ++i) Data[pos + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    pos += 12 + length;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Images declared larger than 4 Mi pixels are valid input but only slow
  // the search down; the size limits have their own tests.
  if (Size >= 24 && static_cast<std::uint64_t>(GetBE32(Data + 16)) * GetBE32(Data + 20) > (1u << 22)) return 0;

  TMemoryStream stream;
  if (Size > 0) stream.WriteBuffer(Data, static_cast<int>(Size));
  stream.SetPosition(0);
  TPNGReader reader;
  try {
    reader.ReadPng(stream);
  } catch (const EZlibError&) {
    return 0;
  } catch (const EStreamError&) {
    return 0;
  }
  const std::size_t count = static_cast<std::size_t>(reader.Width()) * static_cast<std::size_t>(reader.Height());
  if (reader.Width() < 0 || reader.Height() < 0 || (count == 0) != (reader.Pixels() == nullptr))
    Fault("image size and pixels disagree");
  if (count == 0 || count > 65536) return 0;

  // Whatever was decoded, the writer must store exactly.
  TMemoryStream png;
  // Writing and reading back stand outside the try block, so a stream or zlib error here is not an
  // accepted outcome.
  TPNGWriter writer(reader.Width(), reader.Height(), reader.Pixels(), reader.Width());
  writer.WriteImage(png);
  png.SetPosition(0);
  TPNGReader again;
  again.ReadPng(png);
  if (again.Width() != reader.Width() || again.Height() != reader.Height() ||
      std::memcmp(again.Pixels(), reader.Pixels(), count * sizeof(Cardinal)) != 0)
    Fault("write and read changed the image");
  return 0;
}

#ifdef VELLUMAR_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* Data, std::size_t Size, std::size_t MaxSize);

// libFuzzer's mutations, with the chunk CRCs mostly put right afterwards.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* Data, std::size_t Size, std::size_t MaxSize,
                                               unsigned int Seed) {
  Size = LLVMFuzzerMutate(Data, Size, MaxSize);
  // One seed in eight keeps the CRCs as mutated, so that the CRC check itself is exercised too.
  if (Seed % 8 != 0) PngFuzzFixCrcs(Data, Size);
  return Size;
}
#endif
