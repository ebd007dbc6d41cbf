// Preloaded into a program being started (LD_PRELOAD): the first time a
// window's painted contents are put on the screen (Qt's backing store
// flushed), writes the monotonic clock in nanoseconds and the resident
// memory in KiB (VmRSS) as a line to the file descriptor named by
// VELLUMAR_FIRST_PAINT_FD and ends the process at once.
// Without the variable the program runs as it would.

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  dprintf(std::atoi(fd), "%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
          procstatus::Read().rssKiB);
  _exit(0);
}
