// Preloaded into a program being started (LD_PRELOAD): the first time a
// window's painted contents are put on the screen (Qt's backing store
// flushed), writes the monotonic clock in nanoseconds and the resident
// memory in KiB (VmRSS) as a line to the file descriptor named by
// VELLUMAR_FIRST_PAINT_FD and ends the process at once. With
// VELLUMAR_IDLE_MS the program goes on running that many milliseconds
// more (it finishes its start and idles), and the line gets the resident
// memory then as a third figure.
// Without the variable the program runs as it would.

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/ProcStatus.h"

namespace {

constexpr const char* kFlush = "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint";
using FlushFn = void (*)(void*, const void*, void*, const void*);

}  // namespace

// QBackingStore::flush(const QRegion&, QWindow*, const QPoint&), by its
// linker name: the library's own is called first, then the time is taken.
extern "C" void ProbeFlush(void* self, const void* region, void* window, const void* offset) __asm__(
    "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");

extern "C" __attribute__((visibility("default"))) void ProbeFlush(void* self, const void* region, void* window,
                                                                  const void* offset) {
  static const FlushFn real = reinterpret_cast<FlushFn>(dlsym(RTLD_NEXT, kFlush));
  if (real) real(self, region, window, offset);
  const char* fd = std::getenv("VELLUMAR_FIRST_PAINT_FD");
  if (!fd || !*fd) return;
  static bool reported = false;
  if (reported) return;
  reported = true;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long at = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  const long rss = procstatus::Read().rssKiB;
  const char* idle = std::getenv("VELLUMAR_IDLE_MS");
  if (!idle || !*idle) {
    dprintf(std::atoi(fd), "%lld %ld\n", at, rss);
    _exit(0);
  }
  const int out = std::atoi(fd);
  const int ms = std::atoi(idle);
  std::thread([out, ms, at, rss] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    dprintf(out, "%lld %ld %ld\n", at, rss, procstatus::Read().rssKiB);
    _exit(0);
  }).detach();
}
