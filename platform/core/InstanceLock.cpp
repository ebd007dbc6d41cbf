/*
 * Fixes a per-user lock file path at construction, then opens that file and locks it with flock;
 * the open descriptor in fd_ stands for the lock until Release or destruction.
 */
#include "platform/core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"

AnsiString UserRuntimeDir() {
  // The session's runtime folder, when it is this user's alone.
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') {
    // Mode 0700 passes; 0750 leaves 050 under the mask and falls through.
    struct stat st {};
    if (::stat(x, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
      return IncludeTrailingPathDelimiter(FromNativePath(x));
  }
  if (AnsiString temp = UserTempDir(); !temp.empty()) return temp;
  return UserConfigDir();
}

TInstanceLock::TInstanceLock(const AnsiString& Name)
    : fileName_(UserRuntimeDir() + Name + "-" + std::to_string(::getuid()) + ".lock") {}

TInstanceLock::~TInstanceLock() { Release(); }

bool TInstanceLock::TryAcquire() {
  // flock treats a second open as a rival, so without this test a repeated call would fail against
  // its own lock.
  if (fd_ >= 0) return true;
  const int fd = ::open(ToNativePath(fileName_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TInstanceLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}
