// The change-notification thread over inotify.

#include "shell/UiShellChangeThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/SysUtils.h"

namespace {

// How long a batch may stay open for further events, and at most.
constexpr int kQuietMs = 40;
constexpr int kBatchMs = 250;

// A rename inside a folder arrives as IN_MOVED_FROM and IN_MOVED_TO. Writes to a file's contents
// are not asked for.
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// The position in the vector is the index AddWatch returns and the message carries, so a freed
// slot is marked and reused, not erased. Slots on the same folder hold the same wd.
struct Slot {
  int wd = -1;  // -1: free
  DWORD filter = 0;
};

}  // namespace

// The worker and the callers share slots under lock. The descriptors are set before the worker
// starts and closed after it has ended, so they need no lock.
struct TChangeHandlerThread::Impl {
  HWND wnd;
  UINT msg;
  int inotifyFd = -1;
  int quitFd = -1;
  mutable std::mutex lock;
  std::vector<Slot> slots;
  int limit = 0;
  std::thread worker;

  // Frees every slot of a watch descriptor (the watch itself is gone).
  void FreeWd(int wd) {
    // The caller holds the lock, as for WdInUse.
    for (auto& s : slots)
      if (s.wd == wd) s = Slot{};
  }
  bool WdInUse(int wd) const {
    return std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.wd == wd; });
  }

  // Reads what is there; the slots to tell go into `changed`.
  bool ReadEvents(std::set<int>* changed) {
    alignas(inotify_event) char buf[64 * 1024];
    const ssize_t n = ::read(inotifyFd, buf, sizeof buf);
    // False ends the worker. Having nothing to read or being interrupted by a signal is no
    // failure.
    if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
    std::lock_guard<std::mutex> g(lock);
    for (ssize_t off = 0; off < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
      // Records differ in size: len counts the name bytes that follow the fixed part.
      off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      // This comes before the comparison of descriptors because an overflow record has wd -1, the
      // same value that marks a free slot.
      if (e->mask & IN_Q_OVERFLOW) {  // events lost: every folder may have changed
        for (size_t i = 0; i < slots.size(); ++i)
          if (slots[i].wd >= 0) changed->insert(static_cast<int>(i));
        continue;
      }
      for (size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (s.wd != e->wd) continue;
        // The loss of the folder is reported whatever the slot's filter asks for.
        if (e->mask & (kSelfEvents | IN_IGNORED)) {  // the folder itself went
          changed->insert(static_cast<int>(i));
          continue;
        }
        const DWORD needed = (e->mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
        if ((e->mask & kNameEvents) && (s.filter & needed)) changed->insert(static_cast<int>(i));
      }
      if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
        // A moved folder would keep its watch at the new place, so it is removed here; after
        // IN_IGNORED the kernel has already dropped it. The slots were put into changed above, so
        // their owners still hear of it.
        if (!(e->mask & IN_IGNORED)) ::inotify_rm_watch(inotifyFd, e->wd);
        FreeWd(e->wd);
      }
    }
    return true;
  }

  void Run() {
    pollfd fds[2] = {{quitFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
    std::set<int> changed;
    auto batchStart = std::chrono::steady_clock::now();
    for (;;) {
      int timeout = -1;
      if (!changed.empty()) {
        const auto open = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - batchStart)
                              .count();
        // With the batch open for 230 ms the wait is min(40, 20) = 20 ms; from 250 ms on it is 0.
        // A steady stream of events thus can't put off the messages for good.
        timeout = open >= kBatchMs ? 0 : std::min<int>(kQuietMs, kBatchMs - static_cast<int>(open));
      }
      const int r = ::poll(fds, 2, timeout);
      if (r < 0 && errno != EINTR) return;
      if (fds[0].revents) return;
      if (r > 0 && (fds[1].revents & POLLIN)) {
        const bool wasEmpty = changed.empty();
        if (!ReadEvents(&changed)) return;
        if (wasEmpty && !changed.empty()) batchStart = std::chrono::steady_clock::now();
        // Before the limit, go back and wait for quiet; with a timeout of 0 the batch is due and
        // is posted even though events are still coming.
        if (timeout != 0) continue;
      }
      if (r == 0 || timeout == 0) {
        // The set holds a slot once, so many events in one batch make one message per slot.
        if (wnd)
          for (int slot : changed) PostMessage(wnd, msg, static_cast<WPARAM>(slot), 0);
        changed.clear();
      }
    }
  }
};

TChangeHandlerThread::TChangeHandlerThread(HWND Wnd, UINT Msg) : impl_(std::make_unique<Impl>()) {
  impl_->wnd = Wnd;
  impl_->msg = Msg;
  impl_->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  impl_->quitFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Without both descriptors no worker starts, and AddWatch then refuses every request.
  if (impl_->inotifyFd >= 0 && impl_->quitFd >= 0) impl_->worker = std::thread([this] { impl_->Run(); });
}

TChangeHandlerThread::~TChangeHandlerThread() {
  if (impl_->worker.joinable()) {
    const uint64_t one = 1;
    while (::write(impl_->quitFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // The worker must have ended before the descriptors it polls are closed.
    impl_->worker.join();
  }
  if (impl_->inotifyFd >= 0) ::close(impl_->inotifyFd);  // closes every watch with it
  if (impl_->quitFd >= 0) ::close(impl_->quitFd);
}

bool TChangeHandlerThread::AddWatch(const AnsiString& Path, DWORD Filter, int& Index, int /*Subtree*/) {
  if (Path.empty() || impl_->inotifyFd < 0 || !impl_->worker.joinable()) return false;
  const std::string native = ToNativePath(Path);
  // Held until the slot is filled: otherwise the worker could read an event of the new watch and
  // find no slot for it.
  std::lock_guard<std::mutex> g(impl_->lock);
  auto& slots = impl_->slots;
  auto freeSlot = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return s.wd < 0; });
  if (freeSlot == slots.end() && impl_->limit > 0 && static_cast<int>(slots.size()) >= impl_->limit)
    return false;
  // The same folder twice shares one watch; its events add up.
  const int wd = ::inotify_add_watch(impl_->inotifyFd, native.c_str(),
                                     kNameEvents | kSelfEvents | IN_ONLYDIR | IN_MASK_ADD);
  if (wd < 0) return false;  // ENOSPC (the system's limit), ENOENT, EACCES ...
  if (freeSlot == slots.end()) freeSlot = slots.insert(slots.end(), Slot{});
  *freeSlot = Slot{wd, Filter};
  Index = static_cast<int>(freeSlot - slots.begin());
  return true;
}

bool TChangeHandlerThread::RemoveWatch(int Index) {
  std::lock_guard<std::mutex> g(impl_->lock);
  auto& slots = impl_->slots;
  if (Index < 0 || Index >= static_cast<int>(slots.size()) || slots[Index].wd < 0) return false;
  const int wd = slots[Index].wd;
  slots[Index] = Slot{};
  // The slot is cleared first so that it doesn't count itself; the watch goes only with its last
  // slot.
  if (!impl_->WdInUse(wd)) ::inotify_rm_watch(impl_->inotifyFd, wd);
  return true;
}

void TChangeHandlerThread::RemoveAll() {
  std::lock_guard<std::mutex> g(impl_->lock);
  std::set<int> wds;
  for (auto& s : impl_->slots)
    if (s.wd >= 0) wds.insert(s.wd);
  for (int wd : wds) ::inotify_rm_watch(impl_->inotifyFd, wd);
  // Earlier indexes become invalid here, and new ones start again from 0.
  impl_->slots.clear();
}

int TChangeHandlerThread::SlotLimit() const { return impl_->limit; }
// 0 means no limit, and negative values become 0. Slots already in use are kept when the limit
// drops.
void TChangeHandlerThread::SetSlotLimit(int Value) { impl_->limit = std::max(0, Value); }

// Counts occupied slots, so one folder added twice counts as two.
int TChangeHandlerThread::WatchCount() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return static_cast<int>(std::count_if(impl_->slots.begin(), impl_->slots.end(),
                                        [](const Slot& s) { return s.wd >= 0; }));
}
