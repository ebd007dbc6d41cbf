#include "platform/core/detail/SafeFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/SysUtils.h"

namespace platform_detail {

namespace {

// Owns one descriptor.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // 0 or the errno value of close(2).
  int Close() {
    if (fd_ < 0) return 0;
    const int r = ::close(std::exchange(fd_, -1));
    return r == 0 ? 0 : errno;
  }

private:
  int fd_;
};

[[noreturn]] void CreateError(const AnsiString& fileName, const AnsiString& reason) {
  throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, reason}));
}

[[noreturn]] void WriteError(const AnsiString& fileName, const AnsiString& reason) {
  throw EWriteError(Format("Cannot write file \"%s\". %s", {fileName, reason}));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether a link may have been planted by another user to have ours write
// through it: one in a folder that everyone may write and only owners may
// delete from (as /tmp), owned by neither the user nor the folder's owner.
// The kernel refuses to follow such a link where it is asked to protect
// links; a save follows links itself, so it keeps the same rule always.
bool PlantedLink(const std::string& link, const struct stat& st) {
  struct stat folder;
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared) return false;
  return st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

// The file a chain of symbolic links ends at (which need not exist yet).
// Answers why it is not followed, empty when it is.
AnsiString ResolveLinks(std::string& path) {
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    if (hops == 40) return SysErrorMessage(ELOOP);
    if (PlantedLink(path, st)) return "It is a symbolic link that another user made in a shared folder";
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return {};  // changed meanwhile: use it as it is
    std::string link(buf.data(), static_cast<std::size_t>(n));
    path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
  }
}

// Whether open(2) with O_TMPFILE failed only because the file system (or
// the kernel) cannot make a file without a name.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// The name of a temporary file beside the target, within the name limit,
// ending in six characters to be chosen.
std::string TempPattern(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
  if (name.size() + 1 + kSuffix > NAME_MAX) name.resize(NAME_MAX - 1 - kSuffix);
  return folder + "." + name + ".XXXXXX";
}

// A new file for the target's new contents, in the target's folder. Where
// the file system allows, it has no name until it is complete (see
// LinkBeside), so that a save cut short, even by SIGKILL, leaves nothing
// behind; elsewhere it is named after the target and tempName says so.
int CreateTempBeside(const std::string& target, std::string& tempName) {
  const int unnamed = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0 || !NoUnnamedFiles(errno)) return unnamed;
  std::string pattern = TempPattern(target);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) tempName = pattern;
  return fd;
}

// Gives the file without a name open on fd a new name beside the target.
// Answers 0 or an errno value.
int LinkBeside(int fd, const std::string& target, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = TempPattern(target);
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return errno ? errno : EIO;
    for (std::size_t i = 0; i < sizeof random; ++i)
      candidate[candidate.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    int r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs more rights).
    if (r != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
      r = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
    if (r == 0) {
      name = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// A file without a name in the temporary folder, for bytes kept only while
// a file is written in place.
int CreateScratch() {
  const char* env = std::getenv("TMPDIR");
  const std::string folder = env && *env ? env : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
  std::string pattern = folder + "/vellumar-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

// Copies size bytes from the start of one file to the start of another.
// Answers 0 or an errno value.
int CopyBytes(int from, int to, off_t size) {
  std::vector<char> buf(1 << 16);
  off_t pos = 0;
  while (pos < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - pos, static_cast<off_t>(buf.size())));
    const ssize_t got = ::pread(from, buf.data(), want, pos);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the source shrank meanwhile
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = ::pwrite(to, buf.data() + done, static_cast<std::size_t>(got - done), pos + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;
      done += n;
    }
    pos += got;
  }
  return 0;
}

// Copies a whole file over the start of another and cuts it to that size.
int Overwrite(int from, off_t size, int to) {
  if (int err = CopyBytes(from, to, size)) return err;
  if (::ftruncate(to, size) != 0) return errno;
  if (::fsync(to) != 0) return errno;
  return 0;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void SyncFolder(const std::string& path) {
  Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

}  // namespace

AnsiString NotRegularReason(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return SysErrorMessage(EISDIR);
  if (S_ISFIFO(mode)) return "It is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a file";
  if (S_ISSOCK(mode)) return "It is a socket, not a file";
  return "It is not a regular file";
}

Int64 ReadCap(const AnsiString& fileName, Int64 reportedSize, Int64 maxSize) {
  if (maxSize >= 0 && reportedSize > maxSize) TooLarge(fileName, maxSize);
  if (reportedSize > 0) return maxSize;
  return maxSize >= 0 ? std::min(maxSize, kDataReadLimit) : kDataReadLimit;
}

void TooLarge(const AnsiString& fileName, Int64 limit) {
  throw EReadError(Format("Cannot read file \"%s\". The file is too large (more than %d bytes)", {fileName, limit}));
}

int OpenRegularFile(const AnsiString& fileName, int accessFlags) {
  auto fail = [&](const AnsiString& reason) {
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, reason}));
  };
  // Not blocking: opening a pipe would wait for a writer.
  Descriptor fd(::open(ToNativePath(fileName).c_str(), accessFlags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) fail(SysErrorMessage(errno));
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) fail(SysErrorMessage(errno));
  if (!S_ISREG(st.st_mode)) fail(NotRegularReason(st.st_mode));
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail(SysErrorMessage(errno));
  return fd.Release();
}

SafeFile::SafeFile(const AnsiString& fileName) : fileName_(fileName) {
  target_ = ToNativePath(fileName);
  if (const AnsiString refused = ResolveLinks(target_); !refused.empty()) CreateError(fileName_, refused);
  if (::stat(target_.c_str(), &old_) != 0) {
    if (errno != ENOENT) CreateError(fileName_, SysErrorMessage(errno));
    fd_ = CreateTempBeside(target_, temp_);
    if (fd_ < 0) CreateError(fileName_, SysErrorMessage(errno));
    return;
  }
  exists_ = true;
  if (!S_ISREG(old_.st_mode)) CreateError(fileName_, NotRegularReason(old_.st_mode));
  // A file the user may not write is not replaced, even where the folder
  // would allow it.
  if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
    CreateError(fileName_, SysErrorMessage(errno));
  inPlace_ = old_.st_nlink > 1;
  if (!inPlace_) {
    fd_ = CreateTempBeside(target_, temp_);
    if (fd_ < 0) {
      if (errno != EACCES && errno != EPERM) CreateError(fileName_, SysErrorMessage(errno));
      inPlace_ = true;  // a writable file in a folder that is not
    } else if (::fchown(fd_, old_.st_uid, old_.st_gid) != 0) {
      Discard();
      inPlace_ = true;  // its owner or group could not be kept
    }
  }
  if (inPlace_) {
    fd_ = CreateScratch();
    if (fd_ < 0) CreateError(fileName_, SysErrorMessage(errno));
  }
}

SafeFile::~SafeFile() { Discard(); }

void SafeFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) ::unlink(std::exchange(temp_, std::string()).c_str());
}

void SafeFile::Fail(int err) const { WriteError(fileName_, SysErrorMessage(err)); }

int WriteWhole(int Fd, const void* Data, std::size_t Size) {
  const char* p = static_cast<const char*>(Data);
  while (Size > 0) {
    const ssize_t n = ::write(Fd, p, Size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    Size -= static_cast<std::size_t>(n);
  }
  return 0;
}

void SafeFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) Fail(EBADF);
  if (const int err = WriteWhole(fd_, data, size)) Fail(err);
}

void SafeFile::Commit() {
  if (fd_ < 0) Fail(EBADF);
  if (inPlace_)
    CommitInPlace();
  else
    CommitByRename();
}

void SafeFile::CommitByRename() {
  int err = 0;
  mode_t mode = exists_ ? old_.st_mode & 07777 : 0666 & ~CurrentUmask();
  struct stat now;
  if (exists_ && (::fstat(fd_, &now) != 0 || now.st_uid != old_.st_uid || now.st_gid != old_.st_gid)) {
    // Never hand set-user-ID or set-group-ID to an owner that is not the
    // file's own.
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  if (::fchmod(fd_, mode) != 0) err = errno;
  if (!err && ::fsync(fd_) != 0) err = errno;
  // A complete file gets its name only now, to be renamed at once.
  if (!err && temp_.empty()) err = LinkBeside(fd_, target_, temp_);
  const int closeErr = ::close(std::exchange(fd_, -1));
  if (!err && closeErr != 0) err = errno;
  if (!err && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err) {
    Discard();
    Fail(err);
  }
  temp_.clear();
  SyncFolder(target_);
}

void SafeFile::CommitInPlace() {
  const off_t newSize = ::lseek(fd_, 0, SEEK_END);
  if (newSize < 0) Fail(errno);
  // Links were followed when the save began; one found there now is not.
  Descriptor target(::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (target.Get() < 0) Fail(errno);
  struct stat st;
  if (::fstat(target.Get(), &st) != 0) Fail(errno);
  if (!S_ISREG(st.st_mode)) WriteError(fileName_, NotRegularReason(st.st_mode));
  // The copy the file is restored from if writing it fails.
  Descriptor copy(CreateScratch());
  if (copy.Get() < 0) Fail(errno);
  if (int err = CopyBytes(target.Get(), copy.Get(), st.st_size)) Fail(err);

  int err = Overwrite(fd_, newSize, target.Get());
  if (!err) err = target.Close();
  if (!err) {
    Discard();
    return;
  }
  if (target.Get() >= 0 && Overwrite(copy.Get(), st.st_size, target.Get()) == 0) Fail(err);
  // Not even the old bytes could be written back: keep them in a named file
  // and say where.
  const char* env = std::getenv("TMPDIR");
  std::string saved = std::string(env && *env ? env : "/tmp") + "/vellumar-saved-XXXXXX";
  Descriptor keep(::mkostemp(saved.data(), O_CLOEXEC));
  if (keep.Get() >= 0 && Overwrite(copy.Get(), st.st_size, keep.Get()) == 0) {
    WriteError(fileName_, SysErrorMessage(err) + ". Its old contents are kept in \"" + FromNativePath(saved) +
                              "\"");
  }
  if (keep.Get() >= 0) ::unlink(saved.c_str());
  WriteError(fileName_, SysErrorMessage(err) + ". Its old contents could not be restored");
}

}  // namespace platform_detail
