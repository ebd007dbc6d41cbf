#include "platform/core/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

bool CreateNewFile(const AnsiString& FileName, AnsiString* Reason, bool* Exists) {
  const int fd = ::open(ToNativePath(FileName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int error = errno;
  if (Exists) *Exists = fd < 0 && error == EEXIST;
  if (fd < 0) {
    if (Reason) *Reason = FileName + ": " + Utf8ToAnsi(std::strerror(error));
    return false;
  }
  ::close(fd);
  return true;
}
