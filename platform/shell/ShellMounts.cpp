// The mount monitor and the drive types.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

#include "platform/gui/Controls.h"
#include "platform/shell/Dbt.h"
#include "platform/shell/detail/Shell.h"

namespace {

// Tells what kind of drive a path lies on, and reports mounts and unmounts to a window. A worker
// thread watches the mount table and does no more than post kTableChanged to a window of the
// monitor's own; that window's handler calls Check, which compares the mount points with the last
// known set and notifies the target. Construction order matters: the known set and the window
// exist before the thread starts.
constexpr UINT kTableChanged = WM_USER + 1;

std::set<std::string> MountPoints() {
  shellns::ReloadMounts();
  std::set<std::string> points;
  for (const auto& m : shellns::ComputerMounts()) points.insert(m.point);
  for (const auto& m : shellns::NetworkMounts()) points.insert(m.point);
  return points;
}

}  // namespace

UINT GetDriveType(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return DRIVE_NO_ROOT_DIR;
  const shellns::Mount* m = shellns::MountOf(path);
  if (!m) return DRIVE_UNKNOWN;
  if (shellns::IsNetworkFileSystem(m->fstype)) return DRIVE_REMOTE;
  if (m->fstype == "tmpfs" || m->fstype == "ramfs") return DRIVE_RAMDISK;
  // Tested before IsRemovable, so a disc with iso9660 or udf reports DRIVE_CDROM even on a
  // removable device.
  if (m->fstype == "iso9660" || m->fstype == "udf") return DRIVE_CDROM;
  if (shellns::IsRemovable(*m)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

struct TMountMonitor::Impl {
  HWND target = nullptr;
  HWND own = nullptr;
  int tableFd = -1;
  int quitFd = -1;
  std::thread worker;
  std::set<std::string> known;

  void Run() {
    // The kernel signals a changed mount table as POLLPRI with POLLERR, not as new input.
    pollfd fds[2] = {{quitFd, POLLIN, 0}, {tableFd, POLLPRI, 0}};
    for (;;) {
      const int r = ::poll(fds, 2, -1);
      if (r < 0 && errno != EINTR) return;
      if (fds[0].revents) return;
      if (fds[1].revents & (POLLPRI | POLLERR)) PostMessage(own, kTableChanged, 0, 0);
    }
  }
};

TMountMonitor::TMountMonitor(HWND target) : impl_(std::make_unique<Impl>()) {
  impl_->target = target;
  impl_->known = MountPoints();
  impl_->own = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == kTableChanged) Check();
    else m.Result = DefWindowProc(impl_->own, m.Msg, m.WParam, m.LParam);
  });
  impl_->tableFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  impl_->quitFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->tableFd >= 0 && impl_->quitFd >= 0) impl_->worker = std::thread([this] { impl_->Run(); });
}

TMountMonitor::~TMountMonitor() {
  // The worker is woken and joined before the descriptors it polls are closed and before the
  // window it posts to goes away.
  if (impl_->worker.joinable()) {
    const uint64_t one = 1;
    while (::write(impl_->quitFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    impl_->worker.join();
  }
  if (impl_->tableFd >= 0) ::close(impl_->tableFd);
  if (impl_->quitFd >= 0) ::close(impl_->quitFd);
  DeallocateHWnd(impl_->own);  // a notice still queued is passed over
}

// Returns the sum of the PostMessage results. Going from {/, /a} to {/, /b} posts one arrival and
// one removal; the messages do not name the mount point.
int TMountMonitor::Check() {
  std::set<std::string> now = MountPoints();
  int told = 0;
  for (const auto& p : now)
    if (!impl_->known.count(p) && impl_->target) told += PostMessage(impl_->target, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  for (const auto& p : impl_->known)
    if (!now.count(p) && impl_->target)
      told += PostMessage(impl_->target, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
  impl_->known = std::move(now);
  return told;
}
