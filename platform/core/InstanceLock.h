#pragma once
// A named lock shared by the processes of one user, standing for a named
// mutex: an exclusive lock on the file "<name>-<uid>.lock" in the user's
// runtime folder. At most one process holds it at a time, and the kernel
// releases it when the holding process ends, however it ends.

#include "platform/core/Types.h"

// The user's runtime folder with a trailing delimiter: $XDG_RUNTIME_DIR
// when it is a folder of this user's that nobody else may enter, else
// UserTempDir, else (that name being taken) the configuration folder.
AnsiString UserRuntimeDir();

class TInstanceLock {
public:
  explicit TInstanceLock(const AnsiString& Name);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Takes the lock without waiting; true when this object holds it now
  // (also when it held it already). False when another process holds it
  // or the lock file cannot be opened.
  bool TryAcquire();
  void Release();
  bool Held() const { return fd_ >= 0; }
  const AnsiString& FileName() const { return fileName_; }

private:
  AnsiString fileName_;
  int fd_ = -1;
};
