#include "platform/gui/detail/PixelMemory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

namespace layer {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kLargePage = 2u << 20;
// Address space only: pages are taken as they are written.
constexpr std::size_t kReserved = std::size_t{1} << 30;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
std::size_t RoundDown(std::size_t n, std::size_t to) { return n / to * to; }

class PixelArena {
public:
  unsigned char* Take(std::size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!Reserve() || bytes == 0) return nullptr;
    const std::size_t n = RoundUp(bytes, kPage);
    // The first free range that fits, else the end of what is in use.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->second < n) continue;
      const std::size_t at = it->first, left = it->second - n;
      free_.erase(it);
      if (left) free_.emplace(at + n, left);
      ASAN_UNPOISON_MEMORY_REGION(base_ + at, n);
      return base_ + at;
    }
    if (n > kReserved - top_) return nullptr;
    const std::size_t at = top_;
    top_ += n;
    ASAN_UNPOISON_MEMORY_REGION(base_ + at, n);
    return base_ + at;
  }

  // Asked of pixels let go on any thread, without the lock: the range is
  // set once and stays.
  bool Owns(const unsigned char* p) const {
    const unsigned char* base = reserved_.load(std::memory_order_acquire);
    return base && p >= base && p < base + kReserved;
  }

  void Give(unsigned char* p, std::size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    std::size_t start = static_cast<std::size_t>(p - base_);
    std::size_t end = start + RoundUp(bytes, kPage);
    // Under the address checker, pixels read or written after they were
    // given back are reported as they would be from the allocator.
    ASAN_POISON_MEMORY_REGION(p, end - start);
    // Joined with the free ranges beside it.
    auto next = free_.lower_bound(start);
    if (next != free_.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == start) {
        start = prev->first;
        free_.erase(prev);
      }
    }
    if (next != free_.end() && next->first == end) {
      end += next->second;
      free_.erase(next);
    }
    // A range that reaches the end of what is in use ends it there; the
    // large pages past it are free to their ends.
    std::size_t freeEnd = end;
    if (end == top_) {
      top_ = start;
      freeEnd = RoundUp(end, kLargePage);
    } else {
      free_.emplace(start, end - start);
    }
    const std::size_t from = RoundUp(start, kLargePage), to = RoundDown(freeEnd, kLargePage);
    if (to > from) ::madvise(base_ + from, to - from, MADV_DONTNEED);
  }

private:
  bool Reserve() {
    if (base_ || failed_) return base_ != nullptr;
    void* raw = ::mmap(nullptr, kReserved + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
      failed_ = true;
      return false;
    }
    // Large pages are aligned to their size; the slack at either end goes
    // back.
    const auto addr = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(addr, kLargePage);
    if (aligned > addr) ::munmap(raw, aligned - addr);
    const std::size_t tail = kLargePage - (aligned - addr);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + kReserved), tail);
    base_ = reinterpret_cast<unsigned char*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(base_, kReserved, MADV_HUGEPAGE);  // where the system has none, small pages as before
#endif
    reserved_.store(base_, std::memory_order_release);
    return true;
  }

  std::mutex lock_;
  unsigned char* base_ = nullptr;
  std::atomic<unsigned char*> reserved_{nullptr};  // base_, for Owns
  bool failed_ = false;
  std::size_t top_ = 0;                      // past the last range in use
  std::map<std::size_t, std::size_t> free_;  // below top_: offset -> size
};

// Lives as long as the process: images may be let go while it ends.
PixelArena& Arena() {
  static auto* arena = new PixelArena;
  return *arena;
}

}  // namespace

unsigned char* TakePixelMemory(std::size_t bytes) { return Arena().Take(bytes); }

bool IsPixelMemory(const unsigned char* data) { return Arena().Owns(data); }

void GivePixelMemory(unsigned char* data, std::size_t bytes) { Arena().Give(data, bytes); }

}  // namespace layer
