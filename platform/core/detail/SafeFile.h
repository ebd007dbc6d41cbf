#pragma once
// Opening and writing files the safe way: the one place that knows the rules,
// used by ReadFileBytes, WriteFileAtomic and TFileStream. Not for use
// outside platform/core.

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace platform_detail {

// Opens an existing file with the open(2) access flags given. Only a regular
// file is opened: a folder, a pipe or a device is refused at once (a pipe is
// never waited on). Raises EFOpenError "Cannot open file \"%s\". %s" with the
// reason.
int OpenRegularFile(const AnsiString& fileName, int accessFlags);

// Why a file of this mode is not opened as a document; empty for a regular
// file.
AnsiString NotRegularReason(mode_t mode);

// The most bytes that may be read from a file that reports ReportedSize
// under MaxSize (< 0: none): a file that reports no size is held to
// kDataReadLimit. Raises TooLarge at once when ReportedSize is past MaxSize.
Int64 ReadCap(const AnsiString& fileName, Int64 reportedSize, Int64 maxSize);
// Raises EReadError: the file holds more than Limit bytes.
[[noreturn]] void TooLarge(const AnsiString& fileName, Int64 limit);

// Writes all Size bytes of Data to the open file Fd, going on after an
// interrupted or short write; answers 0, or the error that stopped it.
int WriteWhole(int Fd, const void* Data, std::size_t Size);

// One file being written. The new bytes go to a file of their own; Commit()
// puts them in place, and until then the target is as it was:
//  - normally the new file gets the target's owner, group and permissions,
//    is flushed to disk and renamed over the target; it has no name until
//    then where the file system allows, so that a save cut short leaves no
//    file behind, and is readable by nobody else meanwhile (0600); where it
//    must have a name from the start, that name is deleted when the program
//    ends by SIGTERM, SIGINT or SIGHUP;
//  - where a rename would break something (a file with several hard links,
//    a folder the user may not write, an owner or group that a new file
//    cannot be given) the target is written in place. Its old contents are
//    first copied to a file of the user's alone in the user's data folder,
//    named after the target, and synced; the target is restored from it
//    when the write fails, and it is deleted once the new contents are
//    written and synced. SIGTERM, SIGINT and SIGHUP wait meanwhile and end
//    the program once the target is whole again, new or old.
// The target's folder is found once, when the file is opened: symbolic
// links on the way are followed, a loop is an error, and so is any link on
// the way (to a folder or to the file) in a shared folder such as /tmp
// (sticky and writable by all) owned by neither the user nor the folder's
// owner. Every later step works in that folder, whatever is put in its
// place meanwhile; written in place, the file must still be the one found
// then. A file the user may not write, a folder, a pipe or a device is
// refused.
// Errors name the file and the reason: EFCreateError "Cannot create file
// \"%s\". %s" when opening, EWriteError "Cannot write file \"%s\". %s" when
// writing or committing. Freed without Commit(), it leaves no file behind.
class SafeFile {
public:
  explicit SafeFile(const AnsiString& fileName);
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // The descriptor of the new contents: read, write, seek and truncate it.
  int Fd() const { return fd_; }
  // Writes all of it at the current position, or raises EWriteError.
  void Write(const void* data, std::size_t size);
  // Raises EWriteError for this file with the reason of errno value err.
  [[noreturn]] void Fail(int err) const;
  // Puts the new contents in place; raises EWriteError and leaves the target
  // whole when anything fails.
  void Commit();

private:
  void CommitByRename();
  void CommitInPlace();
  void DropTemp();
  void Discard();

  AnsiString fileName_;
  int dir_ = -1;        // the target's folder, found when the file was opened
  std::vector<std::string> folder_;  // its path, a name a step, for names that tell which file this is
  std::string name_;    // the target's name in it
  std::string temp_;    // the new file's name beside the target, empty while it has none
  int fd_ = -1;
  bool exists_ = false;
  bool inPlace_ = false;
  struct stat old_ {};
};

// While one lives, SIGTERM, SIGINT and SIGHUP wait (where the program
// leaves them to their default action); the first that came ends the
// program when the last of these is freed.
class EndingSignalsHeld {
public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// The file Name in the folder open on Dir is deleted when the program ends
// by SIGTERM, SIGINT or SIGHUP or by leaving main, until it is forgotten
// (before Dir is closed).
void DeleteAtEnd(int Dir, const std::string& Name);
void ForgetAtEnd(int Dir, const std::string& Name);

// For tests: Allowed false makes new files as where the file system has no
// files without a name; Step, when set, is called after each piece of new
// contents written over a file in place.
void SetUnnamedFilesForTesting(bool Allowed);
void SetInPlaceStepForTesting(void (*Step)());

}  // namespace platform_detail
