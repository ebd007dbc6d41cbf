#pragma once
// zlib binding of the themed image code: the zlib error, the result check,
// the chunk CRC and a write-only deflating stream.

#include <zlib.h>

#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

// Raised for a negative zlib result: "Compression error: " followed by zlib's
// own text for the code.
class EZlibError : public Exception {
public:
  explicit EZlibError(int code);
  int Code() const { return code_; }

private:
  int code_;
};

// Returns Code when it is 0 or positive; a negative code raises EZlibError.
int ZlibCheck(int Code);

// CRC-32 with the reflected polynomial 0xEDB88320, pre- and post-inverted, so
// that chaining calls over a chunk's type and data gives its CRC. An empty
// buffer returns Crc unchanged.
Cardinal UpdateCrc32(Cardinal Crc, const void* Buffer, std::size_t Length);

// The zlib version the streams are initialised with; any zlib with this
// interface serves.
inline constexpr const char* kZlibInterfaceVersion = "1.2.3";

// A zlib stream bound to a target stream it does not own. The target's
// position is recorded after every block written, and the target is moved
// back there when someone else moved it between calls.
class TCustomZlibStream : public TObject {
public:
  static constexpr int kBufferSize = 65536;
  TCustomZlibStream(const TCustomZlibStream&) = delete;
  TCustomZlibStream& operator=(const TCustomZlibStream&) = delete;

protected:
  explicit TCustomZlibStream(TStream& Target);
  // Seeks the target back to the recorded position when it moved.
  void RestorePosition();
  // Writes the filled part of the buffer to the target and starts it afresh.
  void FlushBuffer();

  TStream* target_;
  Int64 position_;
  z_stream zstream_{};
  std::vector<Byte> buffer_;
};

// Compresses everything written to it (zlib level 9) into the target, in
// whole 64 KiB blocks. Finish() completes the zlib stream; freeing an
// unfinished stream finishes it too, but cannot report a failure then, so a
// caller that must know calls Finish() itself.
class TCompressionStream : public TCustomZlibStream {
public:
  explicit TCompressionStream(TStream& Target);
  ~TCompressionStream() override;

  // Compresses Count bytes; returns Count. Raises EZlibError on a zlib failure
  // (also after Finish) and the target's own error when writing fails.
  int Write(const void* Buffer, int Count);
  // Flushes the rest of the compressed data and the zlib trailer to the
  // target. A second call does nothing.
  void Finish();
  bool Finished() const { return finished_; }

private:
  bool finished_ = false;
};
