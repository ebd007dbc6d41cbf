#include "platform/core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/SysUtils.h"

AnsiString UserRuntimeDir() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    struct stat st {};
    if (::stat(x, &st) == 0 && S_ISDIR(st.st_mode)) return IncludeTrailingPathDelimiter(FromNativePath(x));
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vellumar-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  // A folder of that name that another user made (or a link) is not used.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return UserConfigDir();
  return IncludeTrailingPathDelimiter(FromNativePath(dir));
}

TInstanceLock::TInstanceLock(const AnsiString& Name)
    : fileName_(UserRuntimeDir() + Name + "-" + std::to_string(::getuid()) + ".lock") {}

TInstanceLock::~TInstanceLock() { Release(); }

bool TInstanceLock::TryAcquire() {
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
