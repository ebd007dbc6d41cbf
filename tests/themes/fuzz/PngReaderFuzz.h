#pragma once
// Fuzz entry point of the PNG reader, shared by the libFuzzer build and the
// bounded mutation test of the test suite.

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes Data; a decoded image must survive a write and read unchanged.
// Aborts on any outcome other than an image or a stream or zlib error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

// Rewrites the CRC of every complete chunk so that mutations get past the
// CRC check.
void PngFuzzFixCrcs(std::uint8_t* Data, std::size_t Size);
