#include "platform/core/detail/SafeFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"

namespace platform_detail {

namespace {

// Owns one descriptor.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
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

// Test switches.
std::atomic<bool> unnamedFiles{true};
std::atomic<void (*)()> inPlaceStep{nullptr};

// Whether a link may have been planted by another user to have ours write
// through it: one in a folder that everyone may write and only owners may
// delete from (as /tmp), owned by neither the user nor the folder's owner.
// The kernel refuses to follow such a link where it is asked to protect
// links; a save follows links itself, so it keeps the same rule always, for
// every link on the way.
bool PlantedLink(const struct stat& folder, const struct stat& link) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared) return false;
  return link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Where a file is: its folder, open, and its name there.
struct Place {
  Descriptor dir;
  std::vector<std::string> folder;  // the folder's path, one name a step
  std::string name;
  bool exists = false;
  struct stat st {};  // the file found, when it exists
};

// Finds the folder of the file Path names and the file in it, step by step
// from a descriptor of each folder, so that no name met is looked up twice.
// Symbolic links are followed to what they name (a file that need not exist
// yet). Answers why the path is not followed, empty when it is.
AnsiString Find(const std::string& path, Place& place) {
  const bool absolute = path.starts_with('/');
  place.dir = Descriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (place.dir.Get() < 0) return SysErrorMessage(errno);
  if (!absolute) {
    std::vector<char> cwd(PATH_MAX);
    if (::getcwd(cwd.data(), cwd.size())) place.folder = Components(cwd.data());
  }
  std::vector<std::string> rest = Components(path);
  std::reverse(rest.begin(), rest.end());  // the next name last
  if (rest.empty()) return SysErrorMessage(path.empty() ? ENOENT : EISDIR);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.back());
    rest.pop_back();
    const bool last = rest.empty();
    if (name == "." && !last) continue;
    Descriptor at(::openat(place.dir.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (at.Get() < 0) {
      if (errno == ENOENT && last) {
        place.name = name;
        return {};
      }
      return SysErrorMessage(errno);
    }
    struct stat st;
    if (::fstat(at.Get(), &st) != 0) return SysErrorMessage(errno);
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return SysErrorMessage(ELOOP);
      struct stat folder;
      if (::fstat(place.dir.Get(), &folder) != 0) return SysErrorMessage(errno);
      if (PlantedLink(folder, st)) return "It is a symbolic link that another user made in a shared folder";
      // The very link looked at, read through its descriptor.
      std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlinkat(at.Get(), "", buf.data(), buf.size());
      if (n < 0) return SysErrorMessage(errno);
      if (static_cast<std::size_t>(n) >= buf.size()) return SysErrorMessage(ENAMETOOLONG);
      const std::string target(buf.data(), static_cast<std::size_t>(n));
      std::vector<std::string> more = Components(target);
      if (more.empty() && !target.starts_with('/')) return SysErrorMessage(ENOENT);
      for (auto it = more.rbegin(); it != more.rend(); ++it) rest.push_back(*it);
      if (target.starts_with('/')) {
        place.dir = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (place.dir.Get() < 0) return SysErrorMessage(errno);
        place.folder.clear();
      }
      if (rest.empty()) return SysErrorMessage(EISDIR);  // a link to "/"
      continue;
    }
    if (last) {
      place.name = name;
      place.exists = true;
      place.st = st;
      return {};
    }
    if (!S_ISDIR(st.st_mode)) return SysErrorMessage(ENOTDIR);
    place.dir = Descriptor(at.Release());
    if (name == "..") {
      if (!place.folder.empty()) place.folder.pop_back();
    } else {
      place.folder.push_back(name);
    }
  }
  return SysErrorMessage(EISDIR);
}

// Whether open(2) with O_TMPFILE failed only because the file system (or
// the kernel) cannot make a file without a name.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// Six characters chosen at random, for a name nobody guesses.
std::string RandomPart() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
  }
  std::string part;
  for (unsigned char r : random) part += kLetters[r % (sizeof kLetters - 1)];
  return part;
}

// A name for a temporary file beside Name, within the name limit:
// ".name.XXXXXX".
std::string TempName(const std::string& name) {
  constexpr std::size_t kRoom = NAME_MAX - 8;
  return "." + (name.size() > kRoom ? name.substr(0, kRoom) : name) + "." + RandomPart();
}

// Tries names from Next until Make (a name: 0 or an errno value) takes one
// that is free. Answers 0 with the name in Taken, or an errno value.
template <typename NextFn, typename MakeFn>
int TakeFreeName(NextFn next, std::string& taken, MakeFn make) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = next();
    const int err = make(candidate);
    if (err == 0) {
      taken = std::move(candidate);
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// A new file, 0600, for the target's new contents, in the target's folder.
// Where the file system allows, it has no name until it is complete (see
// LinkBeside), so that a save cut short, even by SIGKILL, leaves nothing
// behind; elsewhere it is named after the target, tempName says so, and the
// name goes when the program ends by a signal. Answers -1 with errno set
// when it cannot be made.
int CreateTempBeside(int dir, const std::string& name, std::string& tempName) {
  if (unnamedFiles.load()) {
    const int unnamed = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0 || !NoUnnamedFiles(errno)) return unnamed;
  }
  int fd = -1;
  const int err = TakeFreeName([&] { return TempName(name); }, tempName, [&](const std::string& candidate) {
    fd = ::openat(dir, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd < 0 ? errno : 0;
  });
  if (err) {
    errno = err;
    return -1;
  }
  DeleteAtEnd(dir, tempName);
  return fd;
}

// Gives the file without a name open on fd a name beside the target.
// Answers 0 or an errno value.
int LinkBeside(int fd, int dir, const std::string& target, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return TakeFreeName([&] { return TempName(target); }, name, [&](const std::string& candidate) {
    int r = ::linkat(AT_FDCWD, self.c_str(), dir, candidate.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs more rights).
    if (r != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
      r = ::linkat(fd, "", dir, candidate.c_str(), AT_EMPTY_PATH);
    return r == 0 ? 0 : errno;
  });
}

// A file without a name in the temporary folder, for the new contents of a
// file written in place.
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

// The user's data folder, where the old contents of a file written in place
// are kept meanwhile.
std::string KeptCopiesFolder() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/vellumar";
  if (const AnsiString home = UserHomeDir(); !home.empty()) return ToNativePath(home) + "/.local/share/vellumar";
  return ToNativePath(UserConfigDir()) + "data";
}

// The old contents' copy for a file written in place: a file of the user's
// alone in the user's data folder, named after the file's path ("/" as
// "%"). Answers -1 when it cannot be made there; Path is its path.
int CreateKeptCopy(const std::vector<std::string>& folder, const std::string& name, std::string& path) {
  const std::string where = KeptCopiesFolder();
  if (!ForceDirectories(FromNativePath(where))) return -1;
  Descriptor dir(::open(where.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (dir.Get() < 0 || ::fstat(dir.Get(), &st) != 0 || st.st_uid != ::geteuid()) return -1;
  std::string telling;
  for (const std::string& part : folder) telling += "%" + part;
  telling += "%" + name;
  constexpr std::size_t kRoom = NAME_MAX - 11;  // for ".XXXXXX.old"
  if (telling.size() > kRoom) telling.erase(0, telling.size() - kRoom);
  std::string taken;
  int fd = -1;
  const int err = TakeFreeName([&] { return telling + "." + RandomPart() + ".old"; }, taken,
                               [&](const std::string& candidate) {
                                 fd = ::openat(dir.Get(), candidate.c_str(),
                                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                                 return fd < 0 ? errno : 0;
                               });
  if (err) return -1;
  path = where + "/" + taken;
  return fd;
}

// Copies size bytes from the start of one file to the start of another,
// calling step after each piece when given. Answers 0 or an errno value.
int CopyBytes(int from, int to, off_t size, void (*step)() = nullptr) {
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
    if (step) step();
  }
  return 0;
}

// Copies a whole file over the start of another, cuts it to that size and
// syncs it.
int Overwrite(int from, off_t size, int to, void (*step)() = nullptr) {
  if (int err = CopyBytes(from, to, size, step)) return err;
  if (::ftruncate(to, size) != 0) return errno;
  if (::fsync(to) != 0) return errno;
  return 0;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void SyncFolder(int dir) {
  Descriptor real(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (real.Get() >= 0) ::fsync(real.Get());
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

void SetUnnamedFilesForTesting(bool Allowed) { unnamedFiles.store(Allowed); }
void SetInPlaceStepForTesting(void (*Step)()) { inPlaceStep.store(Step); }

SafeFile::SafeFile(const AnsiString& fileName) : fileName_(fileName) {
  Place place;
  if (const AnsiString refused = Find(ToNativePath(fileName), place); !refused.empty())
    CreateError(fileName_, refused);
  dir_ = place.dir.Release();
  name_ = place.name;
  folder_ = std::move(place.folder);
  exists_ = place.exists;
  old_ = place.st;
  if (!exists_) {
    fd_ = CreateTempBeside(dir_, name_, temp_);
    if (fd_ < 0) {
      const int err = errno;
      Discard();
      CreateError(fileName_, SysErrorMessage(err));
    }
    return;
  }
  auto refuse = [&](const AnsiString& reason) {
    Discard();
    CreateError(fileName_, reason);
  };
  if (!S_ISREG(old_.st_mode)) refuse(NotRegularReason(old_.st_mode));
  // A file the user may not write is not replaced, even where the folder
  // would allow it.
  if (::faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) != 0) refuse(SysErrorMessage(errno));
  inPlace_ = old_.st_nlink > 1;
  if (!inPlace_) {
    fd_ = CreateTempBeside(dir_, name_, temp_);
    if (fd_ < 0) {
      if (errno != EACCES && errno != EPERM) refuse(SysErrorMessage(errno));
      inPlace_ = true;  // a writable file in a folder that is not
    } else if (::fchown(fd_, old_.st_uid, old_.st_gid) != 0) {
      DropTemp();
      inPlace_ = true;  // its owner or group could not be kept
    }
  }
  if (inPlace_) {
    fd_ = CreateScratch();
    if (fd_ < 0) refuse(SysErrorMessage(errno));
  }
}

SafeFile::~SafeFile() { Discard(); }

void SafeFile::DropTemp() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) {
    ::unlinkat(dir_, temp_.c_str(), 0);
    ForgetAtEnd(dir_, std::exchange(temp_, std::string()));
  }
}

void SafeFile::Discard() {
  DropTemp();
  if (dir_ >= 0) ::close(std::exchange(dir_, -1));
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
  {
    // A complete file gets its name only now, to be renamed at once; the
    // program is not ended between the two.
    const EndingSignalsHeld held;
    if (!err && temp_.empty()) err = LinkBeside(fd_, dir_, name_, temp_);
    const int closeErr = ::close(std::exchange(fd_, -1));
    if (!err && closeErr != 0) err = errno;
    if (!err && ::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) err = errno;
    if (err) {
      DropTemp();
      Fail(err);
    }
    ForgetAtEnd(dir_, std::exchange(temp_, std::string()));
  }
  SyncFolder(dir_);
}

void SafeFile::CommitInPlace() {
  const off_t newSize = ::lseek(fd_, 0, SEEK_END);
  if (newSize < 0) Fail(errno);
  // The file found when the save began, in the folder found then; a link
  // or another file there now is not written.
  Descriptor target(::openat(dir_, name_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (target.Get() < 0) Fail(errno);
  struct stat st;
  if (::fstat(target.Get(), &st) != 0) Fail(errno);
  if (!S_ISREG(st.st_mode)) WriteError(fileName_, NotRegularReason(st.st_mode));
  if (st.st_dev != old_.st_dev || st.st_ino != old_.st_ino)
    WriteError(fileName_, "Another file was put in its place meanwhile");
  // From here until the file is whole again, new or old, an ending signal
  // waits.
  const EndingSignalsHeld held;
  // The copy the file is restored from if writing it fails, kept under a
  // name of its own until the new contents are on the disk.
  std::string keptName;
  Descriptor copy(CreateKeptCopy(folder_, name_, keptName));
  if (copy.Get() < 0) {
    keptName.clear();
    copy = Descriptor(CreateScratch());
  }
  if (copy.Get() < 0) Fail(errno);
  auto dropCopy = [&] {
    if (!keptName.empty()) ::unlink(keptName.c_str());
  };
  if (int err = CopyBytes(target.Get(), copy.Get(), st.st_size); err || ::fsync(copy.Get()) != 0) {
    if (!err) err = errno;
    dropCopy();
    Fail(err);
  }

  int err = Overwrite(fd_, newSize, target.Get(), inPlaceStep.load());
  if (!err) err = target.Close();
  if (!err) {
    dropCopy();
    DropTemp();
    return;
  }
  if (target.Get() >= 0 && Overwrite(copy.Get(), st.st_size, target.Get()) == 0) {
    dropCopy();
    Fail(err);
  }
  // Not even the old bytes could be written back: they stay in a named file,
  // and the message says where.
  if (keptName.empty()) {
    const char* env = std::getenv("TMPDIR");
    std::string saved = std::string(env && *env ? env : "/tmp") + "/vellumar-saved-XXXXXX";
    Descriptor keep(::mkostemp(saved.data(), O_CLOEXEC));
    if (keep.Get() >= 0 && Overwrite(copy.Get(), st.st_size, keep.Get()) == 0) keptName = saved;
    else if (keep.Get() >= 0) ::unlink(saved.c_str());
  }
  if (!keptName.empty())
    WriteError(fileName_, SysErrorMessage(err) + ". Its old contents are kept in \"" + FromNativePath(keptName) + "\"");
  WriteError(fileName_, SysErrorMessage(err) + ". Its old contents could not be restored");
}

}  // namespace platform_detail
