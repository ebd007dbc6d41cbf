#include "platform/core/NewFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/core/detail/SafeFile.h"

bool CreateNewFile(const AnsiString& FileName, AnsiString* Reason, bool* Exists, std::string_view Contents) {
  const std::string path = ToNativePath(FileName);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int error = errno;
  if (Exists) *Exists = fd < 0 && error == EEXIST;
  if (fd >= 0) {
    // The contents go into the file just made, under no other name.
    error = platform_detail::WriteWhole(fd, Contents.data(), Contents.size());
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0) return true;
    ::unlink(path.c_str());
  }
  if (Reason) *Reason = FileName + ": " + Utf8ToAnsi(std::strerror(error));
  return false;
}

namespace {

// The files to delete at the end, in slots the signal handler reads
// without taking a lock: a slot's path is written before it is marked used
// and unmarked before it is reused.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
constexpr int kSlots = 16;
Slot slots[kSlots];
std::mutex slotsLock;

void DeleteNamed() {
  for (Slot& s : slots)
    if (s.used.load(std::memory_order_acquire)) ::unlink(s.path);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnEndingSignal(int sig) {
  const int saved = errno;
  DeleteNamed();
  // The handler was reset on entry: the signal, delivered again once this
  // returns, ends the program as it would have.
  ::raise(sig);
  errno = saved;
}

// Our handler takes each ending signal still left to its default action.
void WatchTheEnd() {
  static const bool atExit = [] { return std::atexit(DeleteNamed) == 0; }();
  (void)atExit;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = OnEndingSignal;
    sigemptyset(&act.sa_mask);
    for (int other : kEndingSignals) sigaddset(&act.sa_mask, other);
    act.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &act, nullptr);
  }
}

}  // namespace

void DeleteTemporaryFileAtEnd(const AnsiString& FileName) {
  const std::string path = ToNativePath(FileName);
  if (path.empty() || path.size() >= PATH_MAX) return;
  WatchTheEnd();
  std::lock_guard<std::mutex> g(slotsLock);
  for (Slot& s : slots) {
    if (s.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used.store(true, std::memory_order_release);
    return;
  }
}

void ForgetTemporaryFile(const AnsiString& FileName) {
  const std::string path = ToNativePath(FileName);
  std::lock_guard<std::mutex> g(slotsLock);
  for (Slot& s : slots)
    if (s.used.load(std::memory_order_relaxed) && path == s.path) s.used.store(false, std::memory_order_release);
}
