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
// and unmarked before it is reused. A path is relative to the slot's folder.
struct Slot {
  std::atomic<bool> used{false};
  int dir = AT_FDCWD;
  char path[PATH_MAX] = {};
};
constexpr int kSlots = 16;
Slot slots[kSlots];
std::mutex slotsLock;

void DeleteNamed() {
  for (Slot& s : slots)
    if (s.used.load(std::memory_order_acquire)) ::unlinkat(s.dir, s.path, 0);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Holders of the ending signals, and the first signal that came while
// they held it.
std::atomic<int> holders{0};
std::atomic<int> pending{0};

// Deletes the files and ends the program by the signal as it would have
// ended without us.
void EndBy(int sig) {
  DeleteNamed();
  struct sigaction act {};
  act.sa_handler = SIG_DFL;
  sigemptyset(&act.sa_mask);
  ::sigaction(sig, &act, nullptr);
  ::raise(sig);
  // From a handler the signal, blocked until it returns, ends the program
  // then; elsewhere raise does not come back.
}

void OnEndingSignal(int sig) {
  const int saved = errno;
  if (holders.load() > 0) {
    int none = 0;
    pending.compare_exchange_strong(none, sig);
    // Released meanwhile: the signal is not left waiting for nobody.
    if (holders.load() > 0 || pending.exchange(0) == 0) {
      errno = saved;
      return;
    }
  }
  EndBy(sig);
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
    act.sa_flags = SA_RESTART;
    ::sigaction(sig, &act, nullptr);
  }
}

void Remember(int dir, const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  WatchTheEnd();
  std::lock_guard<std::mutex> g(slotsLock);
  for (Slot& s : slots) {
    if (s.used.load(std::memory_order_relaxed)) continue;
    s.dir = dir;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used.store(true, std::memory_order_release);
    return;
  }
}

void Forget(int dir, const std::string& path) {
  std::lock_guard<std::mutex> g(slotsLock);
  for (Slot& s : slots)
    if (s.used.load(std::memory_order_relaxed) && s.dir == dir && path == s.path)
      s.used.store(false, std::memory_order_release);
}

}  // namespace

void DeleteTemporaryFileAtEnd(const AnsiString& FileName) { Remember(AT_FDCWD, ToNativePath(FileName)); }

void ForgetTemporaryFile(const AnsiString& FileName) { Forget(AT_FDCWD, ToNativePath(FileName)); }

namespace platform_detail {

void DeleteAtEnd(int Dir, const std::string& Name) { Remember(Dir, Name); }
void ForgetAtEnd(int Dir, const std::string& Name) { Forget(Dir, Name); }

EndingSignalsHeld::EndingSignalsHeld() {
  WatchTheEnd();
  holders.fetch_add(1);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  if (holders.fetch_sub(1) != 1) return;
  if (const int sig = pending.exchange(0)) EndBy(sig);
}

}  // namespace platform_detail
