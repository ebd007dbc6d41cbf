/*
 * Compresses data into a target stream through zlib, and supplies the CRC-32 and the error check
 * that go with it. Bytes given to Write pass through deflate into buffer_, and FlushBuffer moves
 * the filled part to the target. The target offset after each flush is remembered and restored
 * before more output, so other code may move the target between calls. The output is complete only
 * after Finish, which the destructor runs if the caller has not.
 */
#include "themes/SkinGraphicsZLIB.h"

#include <array>
#include <exception>

// ---------------------------------------------------------------------------
// Errors

namespace {

AnsiString ZlibMessage(int code) {
  // zError indexes zlib's own message table by 2 minus the code.
  const char* text = zError(code);
  return AnsiString("Compression error: ") + (text ? text : "");
}

}  // namespace

EZlibError::EZlibError(int code) : Exception(ZlibMessage(code)), code_(code) {}

// Zero and positive codes pass through, so Finish can still recognise Z_STREAM_END.
int ZlibCheck(int Code) {
  if (Code < 0) throw EZlibError(Code);
  return Code;
}

// ---------------------------------------------------------------------------
// CRC

namespace {

constexpr std::array<Cardinal, 256> MakeCrcTable() {
  std::array<Cardinal, 256> table{};
  for (Cardinal n = 0; n < 256; ++n) {
    Cardinal c = n;
    // Works low bit first: for n = 128 seven plain shifts leave 1, and the eighth step yields
    // 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<Cardinal, 256> kCrcTable = MakeCrcTable();

}  // namespace

Cardinal UpdateCrc32(Cardinal Crc, const void* Buffer, std::size_t Length) {
  if (Buffer == nullptr || Length == 0) return Crc;
  const Byte* p = static_cast<const Byte*>(Buffer);
  // Inverting here and again on return cancels out between calls, so a result can be passed back
  // as Crc to continue over the next block; start with 0.
  Cardinal c = ~Crc;
#define VELLUMAR_CRC_STEP c = kCrcTable[(c ^ *p++) & 0xFF] ^ (c >> 8)
  while (Length >= 8) {
    VELLUMAR_CRC_STEP; VELLUMAR_CRC_STEP; VELLUMAR_CRC_STEP; VELLUMAR_CRC_STEP;
    VELLUMAR_CRC_STEP; VELLUMAR_CRC_STEP; VELLUMAR_CRC_STEP; VELLUMAR_CRC_STEP;
    Length -= 8;
  }
  while (Length-- > 0) VELLUMAR_CRC_STEP;
#undef VELLUMAR_CRC_STEP
  return ~c;
}

// ---------------------------------------------------------------------------
// Streams

TCustomZlibStream::TCustomZlibStream(TStream& Target)
    : target_(&Target), position_(Target.Position()), buffer_(kBufferSize) {}

void TCustomZlibStream::RestorePosition() {
  if (target_->Position() != position_) target_->SetPosition(position_);
}

void TCustomZlibStream::FlushBuffer() {
  const int filled = kBufferSize - static_cast<int>(zstream_.avail_out);
  if (filled > 0) target_->WriteBuffer(buffer_.data(), filled);
  zstream_.next_out = buffer_.data();
  zstream_.avail_out = kBufferSize;
  position_ = target_->Position();
}

TCompressionStream::TCompressionStream(TStream& Target) : TCustomZlibStream(Target) {
  zstream_.next_out = buffer_.data();
  zstream_.avail_out = kBufferSize;
  ZlibCheck(deflateInit_(&zstream_, 9, kZlibInterfaceVersion, static_cast<int>(sizeof(z_stream))));
}

TCompressionStream::~TCompressionStream() {
  // Freeing the stream finishes it. A destructor cannot raise, so a failure
  // here goes unreported: callers that must know call Finish() first.
  if (!finished_) {
    try {
      Finish();
    } catch (const std::exception&) {
    }
  }
  deflateEnd(&zstream_);
}

int TCompressionStream::Write(const void* Buffer, int Count) {
  if (finished_) throw EZlibError(Z_STREAM_ERROR);
  if (Count <= 0) return 0;
  zstream_.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
  zstream_.avail_in = static_cast<uInt>(Count);
  RestorePosition();
  while (zstream_.avail_in > 0) {
    ZlibCheck(deflate(&zstream_, Z_NO_FLUSH));
    // Emptying a full buffer at once gives the next deflate call room to progress; with none it
    // would return Z_BUF_ERROR, which ZlibCheck raises. Output may stay buffered after Write
    // returns.
    if (zstream_.avail_out == 0) FlushBuffer();
  }
  zstream_.next_in = nullptr;
  return Count;
}

void TCompressionStream::Finish() {
  if (finished_) return;
  zstream_.next_in = nullptr;
  zstream_.avail_in = 0;
  RestorePosition();
  for (;;) {
    const int result = ZlibCheck(deflate(&zstream_, Z_FINISH));
    if (result == Z_STREAM_END) break;
    // Not done: deflate stops only when the buffer is full.
    FlushBuffer();
  }
  // Writes the last, usually partly filled, buffer.
  FlushBuffer();
  finished_ = true;
}
