/*
 * Checks the zlib layer from outside: codes and CRCs are compared with known values or zlib's own
 * crc32, and compressed output is inflated again and compared with the input. The stream tests
 * share one course: write to a TCompressionStream that sits on a target stream, finish it, then
 * look at the target's bytes. RecordingStream shows how the output was cut into writes, and
 * RandomBytes gives repeatable input that does not shrink. Finish or the destructor has to run
 * before the target is inflated, as output is held back until then.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "tests/themes/PngTestFiles.h"
#include "themes/SkinGraphicsZLIB.h"

namespace {

// A memory stream that records the size of every write, and can be told to
// fail writing.
class RecordingStream : public TMemoryStream {
public:
  // The size is recorded before the failure check, so refused writes are listed too. Returning 0
  // reports that nothing was stored, which has to surface as EWriteError.
  int Write(const void* Buffer, int Count) override {
    writes.push_back(Count);
    if (failWrites) return 0;
    return TMemoryStream::Write(Buffer, Count);
  }
  std::vector<int> writes;
  bool failWrites = false;
};

// mt19937 yields the same numbers for a seed on every platform, so a failing case can be repeated;
// the cast keeps the low byte of each number.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(ZlibCheck, PassesNonNegativeCodesAndRaisesNegativeOnesWithZlibText) {
  EXPECT_EQ(ZlibCheck(Z_OK), Z_OK);
  EXPECT_EQ(ZlibCheck(Z_STREAM_END), Z_STREAM_END);
  EXPECT_EQ(ZlibCheck(Z_NEED_DICT), Z_NEED_DICT);
  const struct {
    int code;
    const char* text;
  } cases[] = {{Z_DATA_ERROR, "Compression error: data error"},
               {Z_BUF_ERROR, "Compression error: buffer error"},
               {Z_STREAM_ERROR, "Compression error: stream error"},
               {Z_MEM_ERROR, "Compression error: insufficient memory"}};
  for (const auto& c : cases) {
    try {
      ZlibCheck(c.code);
      ADD_FAILURE() << "no exception for " << c.code;
    } catch (const EZlibError& e) {
      EXPECT_EQ(e.Message(), c.text);
      EXPECT_EQ(e.Code(), c.code);
    }
  }
}

TEST(UpdateCrc32, GivesThePngChunkCrcAndChainsLikeZlib) {
  // An IEND chunk holds no data, so its CRC covers the four type letters alone and is a fixed
  // number.
  EXPECT_EQ(UpdateCrc32(0, "IEND", 4), 0xAE426082u);
  // Chaining over type then data equals one call over both.
  const std::string data = RandomBytes(1000, 1);
  // Lengths just below, at and above 8 and 16 catch errors at the edge of a loop that takes
  // several bytes at a time.
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 999u, 1000u}) {
    const Cardinal ours = UpdateCrc32(UpdateCrc32(0, "IDAT", 4), data.data(), len);
    uLong ref = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
    ref = crc32(ref, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(len));
    EXPECT_EQ(ours, ref) << len;
  }
  // Nothing to add returns the running CRC unchanged.
  EXPECT_EQ(UpdateCrc32(0x12345678u, data.data(), 0), 0x12345678u);
  // zlib's own crc32 answers a null buffer with 0; here the running value has to come back
  // although the length is 10.
  EXPECT_EQ(UpdateCrc32(0x12345678u, nullptr, 10), 0x12345678u);
}

TEST(CompressionStream, EmptyInputFinishesAsAValidEmptyZlibStream) {
  TMemoryStream target;
  {
    TCompressionStream z(target);
    EXPECT_EQ(z.Write("", 0), 0);
    z.Finish();
  }
  ASSERT_GT(target.Size(), 0);
  EXPECT_EQ(pngtest::ZlibInflate(target.Bytes()), "");
}

TEST(CompressionStream, WritesWholeBlocksThenTheRestAndRoundTrips) {
  const std::string data = RandomBytes(200000, 2);  // incompressible: > 3 blocks of output
  RecordingStream target;
  TCompressionStream z(target);
  for (std::size_t i = 0; i < data.size(); i += 7000)
    EXPECT_EQ(z.Write(data.data() + i, static_cast<int>(std::min<std::size_t>(7000, data.size() - i))),
              static_cast<int>(std::min<std::size_t>(7000, data.size() - i)));
  z.Finish();
  // Three blocks of 65536 hold 196608 bytes, and 200000 random bytes do not compress below that,
  // so a fourth, shorter write must follow.
  ASSERT_GE(target.writes.size(), 4u);
  for (std::size_t i = 0; i + 1 < target.writes.size(); ++i) EXPECT_EQ(target.writes[i], 65536);
  EXPECT_GT(target.writes.back(), 0);
  EXPECT_LT(target.writes.back(), 65536);
  EXPECT_EQ(pngtest::ZlibInflate(target.Bytes()), data);
}

TEST(CompressionStream, ContinuesAtTheRecordedPositionWhenTheTargetWasMoved) {
  TMemoryStream target;
  target.WriteString("head");
  const std::string data = RandomBytes(150000, 3);
  TCompressionStream z(target);
  z.Write(data.data(), 100000);  // one block is out; position recorded after it
  const Int64 recorded = target.Position();
  EXPECT_EQ(recorded, 4 + 65536);
  // From position 0 the next block would overwrite "head" unless the stream first goes back to its
  // recorded position.
  target.SetPosition(0);
  z.Write(data.data() + 100000, 50000);
  target.SetPosition(2);
  z.Finish();
  EXPECT_EQ(target.Bytes().substr(0, 4), "head");
  EXPECT_EQ(pngtest::ZlibInflate(target.Bytes().substr(4)), data);
}

TEST(CompressionStream, FreeingFinishesAndFinishReportsFailures) {
  // Freed without Finish: the stream is finished, at the recorded position.
  TMemoryStream target;
  target.WriteString("head");
  {
    TCompressionStream z(target);
    z.Write("abc", 3);
    // The destructor has to go back to 4, or the compressed bytes would land on "ead".
    target.SetPosition(1);
  }
  EXPECT_EQ(target.Bytes().substr(0, 4), "head");
  EXPECT_EQ(pngtest::ZlibInflate(target.Bytes().substr(4)), "abc");

  // A failing target raises from Finish; freeing it afterwards does not.
  RecordingStream failing;
  failing.failWrites = true;
  {
    TCompressionStream z(failing);
    // Three bytes stay in the buffer, so the failing target is not reached until Finish.
    z.Write("abc", 3);
    EXPECT_THROW(z.Finish(), EWriteError);
    // The destructor meets an unfinished stream here; an exception leaving it would end the
    // program.
    EXPECT_FALSE(z.Finished());
  }

  // Finish twice is harmless; writing after it raises.
  TMemoryStream done;
  TCompressionStream z(done);
  z.Write("abc", 3);
  z.Finish();
  // A second Finish that wrote the end of the stream again would change this size.
  const Int64 size = done.Size();
  z.Finish();
  EXPECT_EQ(done.Size(), size);
  EXPECT_THROW(z.Write("x", 1), EZlibError);
  EXPECT_EQ(pngtest::ZlibInflate(done.Bytes()), "abc");
}

}  // namespace
