// File operations of the shell over raw native paths.

#include "platform/shell/ShellFileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"

namespace shellops {

namespace {

// Carries out copies, moves, links, renames, deletions and trashing on native paths, passing errno
// values around inside and giving Russian text to callers. Execute walks the sources and hands
// each to a per-run Job, whose Copy and Move recurse through folders and whose result decides
// whether the walk goes on. File contents are written under a temporary name beside the target and
// then put in place by PlaceItem, which renames and trashing go through as well. A move deletes
// the sources it had to copy after the last source has succeeded, so the Job's lists have to be
// complete by then. The error text, the made items and the cancel flag live in TFileOperation and
// are written through the Job.
std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Trailing slashes are dropped first, so "/a/b/" gives "b" just as "/a/b" does; DirName trims the
// same way, which keeps the two halves of a path consistent.
std::string BaseName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  // A bare name has its parent in the current folder, and an item directly under the root has "/"
  // rather than an empty string, so the result can be passed to a system call as it is.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Resolves links and dots and needs the path to exist. On failure the result is empty and errno
// still holds the reason, which Execute reads for its message.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return {};
  return buf;
}

// Looks at the item itself and not through a link, so a dangling link counts as a taken name. When
// nothing is found, `st` receives a zeroed structure.
bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat s {};
  const bool ok = ::lstat(path.c_str(), &s) == 0;
  if (st) *st = s;
  return ok;
}

// Renames without ever replacing an existing item; `replace` allows it.
int PlaceItem(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  // These two errors mean that the flag or the call itself is not supported, and lead to the hard
  // link below. Other errors, such as EEXIST and EXDEV, go back unchanged because callers choose
  // their next step by them. Folders cannot be hard-linked, so the fallback serves files and
  // links.
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// A temporary name of a new item in `dir`, made with `make(path)`, which
// fails with EEXIST when the name is taken.
template <typename Make>
int MakeTemporary(const std::string& dir, const std::string& name, std::string* path, Make make) {
  // One generator per thread, seeded once, so concurrent operations need no lock here.
  static thread_local std::mt19937 gen{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(gen()));
    // The name is cut to 200 bytes to leave room for the additions: 1 for the dot, 6 for ".part-"
    // and 8 hex digits make at most 215 bytes, within the usual limit of 255.
    std::string base = "." + name.substr(0, 200) + ".part-" + suffix;
    *path = Join(dir, base);
    const int err = make(*path);
    // Success and real errors both end the search at once; a taken name alone is worth another
    // random suffix.
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// The names in a folder, without "." and "..".
bool ListNames(const std::string& dir, std::vector<std::string>* names) {
  // Appends to `names` without clearing it. When the folder cannot be opened, errno is left for
  // the caller's message.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    names->emplace_back(e->d_name);
  }
  ::closedir(d);
  return true;
}

// Adds up the sizes of regular files below a path for the progress total. Links, special files and
// things that cannot be read count as 0, so the figure is an estimate and never makes a job fail.
std::uint64_t TreeSize(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  if (!S_ISDIR(st.st_mode)) return 0;
  std::uint64_t total = 0;
  std::vector<std::string> names;
  ListNames(path, &names);
  for (const auto& name : names) total += TreeSize(Join(path, name));
  return total;
}

std::string Quoted(const std::string& path) { return "\xC2\xAB" + path + "\xC2\xBB"; }

}  // namespace

std::string ErrnoText(int err) {
  switch (err) {
    case ENOENT: return "Файл или папка не найдены";
    case EACCES:
    case EPERM: return "Отказано в доступе";
    case ENOSPC: return "На диске недостаточно места";
    case EDQUOT: return "Превышена дисковая квота";
    case EROFS: return "Файловая система доступна только для чтения";
    case EEXIST: return "Файл или папка с таким именем уже существует";
    case ENAMETOOLONG: return "Слишком длинное имя";
    case ENOTEMPTY: return "Папка не пуста";
    case ENOTDIR: return "Это не папка";
    case EISDIR: return "Это папка";
    case EIO: return "Ошибка ввода-вывода";
    case EBUSY: return "Файл или папка заняты";
    case ELOOP: return "Слишком много уровней символических ссылок";
    case EXDEV: return "Файлы находятся в разных файловых системах";
    case EMFILE:
    case ENFILE: return "Открыто слишком много файлов";
    default: {
      char buf[256];
      // This form of strerror_r returns the text's address, which need not be inside `buf`; the
      // conversion to std::string copies it before the buffer goes away.
      return ::strerror_r(err, buf, sizeof buf);
    }
  }
}

std::string FreeCopyName(const std::string& dir, const std::string& name) {
  struct stat st {};
  // Follows links, so a link to a folder is named like a folder and its dots are not taken for an
  // extension.
  const bool isDir = ::stat(Join(dir, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::string stem = name, ext;
  const auto dot = name.rfind('.');
  // The last dot splits the name unless it is the first character: "a.tar.gz" becomes "a.tar
  // (2).gz", ".profile" becomes ".profile (2)", and a folder "v1.2" becomes "v1.2 (2)".
  if (!isDir && dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  // The name is free at the moment of the check and is not reserved; the later placement still has
  // to deal with one taken in between.
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!Exists(Join(dir, candidate))) return candidate;
  }
}

// ---------------------------------------------------------------------------

struct TFileOperation::Job {
  // The operation whose handlers are called and whose error text, made items and cancel flag the
  // job writes. The job lives on Execute's stack, so the reference stays valid throughout.
  TFileOperation& op;
  // Bytes of all sources, measured before the work starts; it stays 0 for links.
  std::uint64_t total = 0;
  // Bytes handled so far: read chunks of copied files, and whole trees for items moved by a
  // rename.
  std::uint64_t done = 0;
  // Done and Skipped let the walk go on, while Failed and Cancelled end it at every level. Skipped
  // also tells a move that the source must stay.
  enum Result { Done, Skipped, Failed, Cancelled };
  // What a move did, for a move that fails or is cancelled to take back:
  // the items it made new by copying across file systems, and in order the
  // items it renamed and the emptied folders it removed.
  std::vector<std::string> copies{};
  struct TStep {
    std::string From, To;  // a rename; a removed folder has no To
    // The removed folder's mode, needed to make it again; renames leave it 0.
    mode_t Mode = 0;
  };
  std::vector<TStep> steps{};

  // Takes a failed or cancelled move back: the copies go, renamed items go
  // back to where they were (their folders made again first). Nothing is
  // replaced on the way back.
  void Undo() {
    // The error pointer is null because the text of the failure that led here must stay the one
    // reported.
    for (auto c = copies.rbegin(); c != copies.rend(); ++c) DeleteForGood(*c, nullptr);
    // Newest first, since a folder's removal is recorded after the renames of its entries. If
    // "A/x" was moved and then "A" removed, going backwards makes "A" again before "x" returns
    // into it.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
      if (s->To.empty())
        ::mkdir(s->From.c_str(), s->Mode & 07777);
      else
        PlaceItem(s->To, s->From, false);
    }
    copies.clear();
    steps.clear();
  }

  Result Fail(const std::string& what, const std::string& path, int err) {
    // The first error wins, so a later failure cannot hide the cause. Returning Failed lets
    // callers report and leave in one statement.
    if (op.error_.empty()) op.error_ = what + " " + Quoted(path) + ": " + ErrnoText(err);
    return Failed;
  }

  bool StillGoing() {
    if (op.cancelled_) return false;
    // A refusal by the handler is stored in the shared flag, so it stops the enclosing folders and
    // the remaining sources exactly as Cancel does.
    if (op.OnProgress && !op.OnProgress(done, total)) op.cancelled_ = true;
    return !op.cancelled_;
  }

  // Asks about an existing target; `replace` is set on the answer Replace.
  Result Ask(const std::string& src, const std::string& dst, bool srcIsDir, bool* replace) {
    struct stat st {};
    // A free name needs no question: the result is Done and `replace` keeps the value the caller
    // gave it.
    if (!Exists(dst, &st)) return Done;
    // The target's kind is that of the item itself, so a link to a folder counts as a non-folder
    // here.
    TConflict c{src, dst, srcIsDir, S_ISDIR(st.st_mode)};
    const TConflictAnswer answer = op.OnConflict ? op.OnConflict(c) : TConflictAnswer::Skip;
    if (answer == TConflictAnswer::Cancel) {
      op.cancelled_ = true;
      return Cancelled;
    }
    if (answer == TConflictAnswer::Skip) return Skipped;
    // Checked after the handler has answered Replace: a folder and a non-folder end the job as
    // Failed instead of one removing the other.
    if (c.SourceIsDir != c.TargetIsDir) return Fail("Нельзя заменить", dst, EEXIST);
    *replace = true;
    return Done;
  }

  Result CopyFile(const std::string& src, const std::string& dst, const struct stat& sst, bool replace) {
    // O_NOFOLLOW makes the open fail if a link has taken the file's place since Copy looked at it.
    const int in = ::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return Fail("Не удалось прочитать", src, errno);
    ScopeGuard closeIn([&] { ::close(in); });
    int out = -1;
    std::string temp;
    // The temporary file goes into the target's own folder, so the final rename stays within one
    // file system and never turns into a copy.
    const int made = MakeTemporary(DirName(dst), BaseName(dst), &temp, [&](const std::string& p) {
      // O_EXCL yields the EEXIST that MakeTemporary retries on. Mode 0600 keeps the contents
      // private until the source's mode is set at the end.
      out = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      return out < 0 ? errno : 0;
    });
    if (made != 0) return Fail("Не удалось создать", dst, made);
    bool keep = false;
    // Covers each early return below: it closes the output if it is still open and removes the
    // temporary file unless `keep` was set.
    ScopeGuard dropTemp([&] {
      if (out >= 0) ::close(out);
      if (!keep) ::unlink(temp.c_str());
    });
    std::unique_ptr<char[]> buf(new char[1 << 20]);
    for (;;) {
      const ssize_t n = ::read(in, buf.get(), 1 << 20);
      if (n < 0) {
        // A signal interrupted the call before anything was read, so it is simply tried again.
        if (errno == EINTR) continue;
        return Fail("Не удалось прочитать", src, errno);
      }
      if (n == 0) break;
      // One write may take less than it was given, so the loop goes on from `off`: with 1000 bytes
      // read and 600 written, the next call gets the remaining 400.
      for (ssize_t off = 0; off < n;) {
        const ssize_t w = ::write(out, buf.get() + off, static_cast<size_t>(n - off));
        if (w < 0) {
          if (errno == EINTR) continue;
          return Fail("Не удалось записать", dst, errno);
        }
        off += w;
      }
      done += static_cast<std::uint64_t>(n);
      // Progress and cancellation are looked at after each chunk of at most 1 MiB, which bounds
      // how long a cancel waits on ordinary reads.
      if (!StillGoing()) return Cancelled;
    }
    ::fchmod(out, sst.st_mode & 07777);
    // The times are set after the last write, because writing would move the modification time
    // again.
    const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(out, times);
    // Some file systems report a failed write only at close, so its result counts as part of the
    // copy. Setting `out` to -1 afterwards keeps the guard from closing the descriptor a second
    // time.
    const int closed = ::close(out);
    out = -1;
    if (closed != 0) return Fail("Не удалось записать", dst, errno);
    // An empty file never enters the progress check in the loop, so the flag is looked at once
    // more before the target is touched.
    if (op.cancelled_) return Cancelled;
    int err = PlaceItem(temp, dst, replace);
    if (err == EEXIST) {  // made meanwhile by someone else
      Result r = Ask(src, dst, false, &replace);
      if (r != Done) return r;
      // Replacing is allowed now: Ask returned Done, so either the handler agreed or the name has
      // become free again.
      err = PlaceItem(temp, dst, true);
    }
    if (err != 0) return Fail("Не удалось создать", dst, err);
    // The temporary name no longer belongs to this copy once it has been placed, so the guard must
    // leave it alone.
    keep = true;
    return Done;
  }

  Result CopyLink(const std::string& src, const std::string& dst, bool replace) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
    if (n < 0) return Fail("Не удалось прочитать", src, errno);
    // readlink gives a length and no terminating zero, so the string is cut to the bytes it
    // reported.
    target.resize(static_cast<size_t>(n));
    return MakeLink(target, src, dst, replace);
  }

  // Serves both copied links and the Link operation; `target` is the text stored in the link,
  // while `src` is used for the conflict question.
  Result MakeLink(const std::string& target, const std::string& src, const std::string& dst, bool replace) {
    if (!replace) {
      // symlink refuses an existing name by itself, so a free name needs neither a temporary link
      // nor a rename.
      if (::symlink(target.c_str(), dst.c_str()) == 0) return Done;
      if (errno != EEXIST) return Fail("Не удалось создать", dst, errno);
      Result r = Ask(src, dst, false, &replace);
      if (r != Done) return r;
    }
    // symlink cannot replace, so the new link is made beside the target and renamed over it; the
    // old item stays until that single step.
    std::string temp;
    const int made = MakeTemporary(DirName(dst), BaseName(dst), &temp, [&](const std::string& p) {
      return ::symlink(target.c_str(), p.c_str()) == 0 ? 0 : errno;
    });
    if (made != 0) return Fail("Не удалось создать", dst, made);
    const int err = PlaceItem(temp, dst, true);
    if (err != 0) {
      ::unlink(temp.c_str());
      return Fail("Не удалось создать", dst, err);
    }
    return Done;
  }

  // Copies one item (a whole folder with its entries) to the path `dst`.
  Result Copy(const std::string& src, const std::string& dst, bool topLevel) {
    if (op.cancelled_) return Cancelled;
    struct stat sst {};
    if (::lstat(src.c_str(), &sst) != 0) return Fail("Не удалось скопировать", src, errno);
    bool replace = false;
    const Result asked = Ask(src, dst, S_ISDIR(sst.st_mode), &replace);
    if (asked != Done) return asked;
    Result r = Done;
    if (S_ISLNK(sst.st_mode)) {
      r = CopyLink(src, dst, replace);
    } else if (S_ISREG(sst.st_mode)) {
      r = CopyFile(src, dst, sst, replace);
    } else if (S_ISDIR(sst.st_mode)) {
      bool created = false;
      if (!replace) {
        // Made with 0700 so that entries can be written even when the source folder is read-only;
        // the source's mode follows after the last entry.
        if (::mkdir(dst.c_str(), 0700) != 0) {
          if (errno != EEXIST) return Fail("Не удалось создать", dst, errno);
          r = Ask(src, dst, true, &replace);
          if (r != Done) return r;
        } else {
          created = true;
        }
      }
      // A new folder is listed before it is filled, so Made names it even if one of its entries
      // later fails. Files and links are listed after they are complete.
      if (created && topLevel) op.made_.push_back(dst);
      std::vector<std::string> names;
      if (!ListNames(src, &names)) return Fail("Не удалось прочитать", src, errno);
      for (const auto& name : names) {
        const Result sub = Copy(Join(src, name), Join(dst, name), false);
        if (sub == Failed || sub == Cancelled) return sub;
        // A skipped entry does not stop its neighbours, but it marks the whole folder as Skipped,
        // and Move will then not queue that source for deletion.
        if (sub == Skipped) r = Skipped;
      }
      // A folder that was merged into keeps its own mode.
      if (created) ::chmod(dst.c_str(), sst.st_mode & 07777);
      return r == Skipped ? Skipped : Done;
    } else {
      return Fail("Нельзя скопировать особый файл", src, EINVAL);
    }
    if (r == Done && topLevel) op.made_.push_back(dst);
    return r;
  }

  // Moves one item to `dst`; across file systems it copies, and the caller
  // deletes the sources once everything is copied.
  Result Move(const std::string& src, const std::string& dst, std::vector<std::string>* copied,
              bool topLevel) {
    if (op.cancelled_) return Cancelled;
    struct stat sst {};
    if (::lstat(src.c_str(), &sst) != 0) return Fail("Не удалось переместить", src, errno);
    // The rename is tried before any question is asked, and its error picks the path: another file
    // system leads to copying, a taken name to the handler.
    int err = PlaceItem(src, dst, false);
    if (err == 0) {
      steps.push_back({src, dst});
      if (topLevel) op.made_.push_back(dst);
      // A rename moves no bytes, so the item's whole size is added at once to keep progress in
      // step with the total.
      done += TreeSize(dst);
      return StillGoing() ? Done : Cancelled;
    }
    if (err == EXDEV) {
      const bool existed = Exists(dst);
      const Result r = Copy(src, dst, topLevel);
      // A new item, whole or not, is taken away again if the move fails.
      if (!existed && Exists(dst)) copies.push_back(dst);
      // Queued when complete: the source still exists, and Execute deletes it after all the
      // sources have gone through.
      if (r == Done) copied->push_back(src);
      return r;
    }
    if (err != EEXIST && err != ENOTEMPTY) return Fail("Не удалось переместить", src, err);
    bool replace = false;
    const Result asked = Ask(src, dst, S_ISDIR(sst.st_mode), &replace);
    if (asked != Done) return asked;
    if (!S_ISDIR(sst.st_mode)) {
      err = PlaceItem(src, dst, true);
      if (err != 0) return Fail("Не удалось переместить", src, err);
      steps.push_back({src, dst});
      return Done;
    }
    // A folder into a folder of the same name: its entries one by one.
    std::vector<std::string> names;
    if (!ListNames(src, &names)) return Fail("Не удалось прочитать", src, errno);
    Result r = Done;
    for (const auto& name : names) {
      const Result sub = Move(Join(src, name), Join(dst, name), copied, false);
      if (sub == Failed || sub == Cancelled) return sub;
      if (sub == Skipped) r = Skipped;
    }
    // Tried when no entry was skipped. rmdir removes nothing but an empty folder, so whatever is
    // still inside keeps the folder, and the step is recorded only when it really went.
    if (r == Done && ::rmdir(src.c_str()) == 0) steps.push_back({src, {}, sst.st_mode});
    return r;
  }
};

// Error text and made items start afresh, but the cancel flag is not reset, so a Cancel given
// before the call still stops the job. The target is resolved once and used in its real form from
// then on.
bool TFileOperation::Execute(const std::vector<std::string>& sources, const std::string& targetDir) {
  error_.clear();
  made_.clear();
  Job job{*this};
  const std::string realTarget = RealPath(targetDir);
  struct stat tst {};
  if (realTarget.empty() || ::stat(realTarget.c_str(), &tst) != 0 || !S_ISDIR(tst.st_mode)) {
    job.Fail("Папка не найдена", targetDir, realTarget.empty() ? errno : ENOTDIR);
    return false;
  }
  for (const auto& src : sources) {
    // All sizes are summed before the first item is touched, so the handler sees the same total
    // from its first call to its last.
    if (kind_ != TOpKind::Link) job.total += TreeSize(src);
  }
  bool ok = true;
  std::vector<std::string> copiedForMove;
  for (const auto& src : sources) {
    if (cancelled_) break;
    struct stat sst {};
    if (::lstat(src.c_str(), &sst) != 0) {
      job.Fail("Не удалось найти", src, errno);
      ok = false;
      break;
    }
    const std::string name = BaseName(src);
    const std::string realParent = RealPath(DirName(src));
    // Real paths are compared, so a source folder reached through a link is still recognised as
    // the target itself.
    const bool ownFolder = realParent == realTarget;
    if (S_ISDIR(sst.st_mode) && kind_ != TOpKind::Link) {
      const std::string realSrc = RealPath(src);
      // The added slash limits the prefix to whole path parts: a source "/a/b" holds the target
      // "/a/b/c" but not "/a/bc".
      if (realTarget == realSrc || realTarget.rfind(realSrc + "/", 0) == 0) {
        error_ = "Нельзя " + std::string(kind_ == TOpKind::Move ? "переместить" : "скопировать") +
                 " папку " + Quoted(src) + " в саму себя";
        ok = false;
        break;
      }
    }
    Job::Result r = Job::Done;
    if (kind_ == TOpKind::Copy) {
      const std::string dstName = ownFolder ? FreeCopyName(realTarget, name) : name;
      r = job.Copy(src, Join(realTarget, dstName), true);
    } else if (kind_ == TOpKind::Move) {
      if (ownFolder) continue;  // already there
      r = job.Move(src, Join(realTarget, name), &copiedForMove, true);
    } else {
      const std::string dstName = ownFolder ? FreeCopyName(realTarget, name) : name;
      std::string target = src;
      // A relative target would be read from the link's own folder, so it is made absolute through
      // the source's parent. The last part is not resolved, which lets a link point at another
      // link.
      if (target.empty() || target[0] != '/') target = Join(RealPath(DirName(src)), name);
      r = job.MakeLink(target, src, Join(realTarget, dstName), false);
      if (r == Job::Done) made_.push_back(Join(realTarget, dstName));
    }
    if (r == Job::Failed || r == Job::Cancelled) {
      ok = false;
      break;
    }
  }
  if (cancelled_) ok = false;
  // Sources are deleted here and nowhere earlier. One that cannot be deleted does not stop the
  // others, and the first error text is kept. The branch below undoes a failed move when copies
  // were recorded; a move made of renames alone keeps the items already moved.
  if (kind_ == TOpKind::Move && ok) {
    for (const auto& src : copiedForMove) {
      std::string err;
      if (!DeleteForGood(src, &err)) {
        if (error_.empty()) error_ = err;
        ok = false;
      }
    }
  } else if (kind_ == TOpKind::Move && !job.copies.empty()) {
    // The sources stay: the copies made for them go again, and what was
    // renamed goes back (only the copies are ever deleted).
    job.Undo();
    made_.clear();
  }
  return ok;
}

// ---------------------------------------------------------------------------

namespace {

// Returns false in every case so that callers can set the text and fail in one statement; a null
// `error` means that the text is not wanted.
bool SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Keeps letters, digits, slashes and four marks, and writes other bytes as two hex digits, so "a
// b" becomes "a%20b". The unsigned type keeps the table index within 0 to 15 and satisfies
// isalnum.
std::string PercentEncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string TrashDir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored in favour of the folder under the home directory; without a home
  // there is no trash path at all.
  if (data && *data == '/') return Join(data, "Trash");
  const std::string home = ToNativePath(UserHomeDir());
  if (home.empty()) return {};
  return Join(home, ".local/share/Trash");
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Parents are made first. The recursion ends at the nearest ancestor that exists, and fails if
  // that one is not a folder.
  if (!MakeDirs(DirName(path))) return false;
  // EEXIST is accepted because another process may have made the folder since the check above.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The device of a path, or of its nearest existing ancestor.
bool DeviceOf(std::string path, dev_t* dev) {
  struct stat st {};
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) {
      *dev = st.st_dev;
      return true;
    }
    // The parent of "/" is "/" again, so without this exit an unreadable root would loop forever.
    if (path == "/") break;
    path = DirName(path);
  }
  return false;
}

// Where an item of the absolute path `abs` goes: the home trash when both
// are on one file system; else the trash at the top of the item's own file
// system: "$top/.Trash/$uid" when that .Trash is a real sticky folder,
// otherwise "$top/.Trash-$uid" (made when missing, and only one of our own
// is used). `shown` is the path written into the info file: absolute for
// the home trash, relative to the top folder otherwise. Empty when there
// is none.
std::string TrashFor(const std::string& abs, std::string* shown) {
  *shown = abs;
  const std::string home = TrashDir();
  struct stat item {};
  if (::lstat(abs.c_str(), &item) != 0) return home;
  dev_t homeDev = 0;
  if (!home.empty() && DeviceOf(home, &homeDev) && homeDev == item.st_dev) return home;
  // The top folder of the item's file system.
  std::string top = DirName(abs);
  struct stat st {};
  // When the parent is on another device, the item is itself the top of its file system and cannot
  // be moved within it, so there is no trash for it.
  if (::stat(top.c_str(), &st) != 0 || st.st_dev != item.st_dev) return {};
  // Climbs while the parent stays on the same device. For "/mnt/usb/docs/a" on a volume mounted at
  // "/mnt/usb" it stops there, and the shown path becomes "docs/a".
  while (top != "/") {
    const std::string up = DirName(top);
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != item.st_dev) break;
    top = up;
  }
  *shown = abs.substr(top == "/" ? 1 : top.size() + 1);
  const std::string uid = std::to_string(::getuid());
  const std::string shared = Join(top, ".Trash");
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string mine = Join(shared, uid);
    // An existing folder is as good as a new one, but it has to pass the check for a real folder
    // of this user before it is used. If it does not, the per-user folder below is tried.
    if (::mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST)
      if (::lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return mine;
  }
  const std::string own = Join(top, ".Trash-" + uid);
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  return own;
}

// Moves one item into its trash; EXDEV and the like mean refused.
int TrashOne(const std::string& path) {
  std::string abs = path;
  // Just the parent is resolved, so trashing a link moves the link and not what it points to.
  if (abs.empty() || abs[0] != '/') abs = Join(RealPath(DirName(path)), BaseName(path));
  std::string shown;
  const std::string trash = TrashFor(abs, &shown);
  if (trash.empty() || !MakeDirs(Join(trash, "files")) || !MakeDirs(Join(trash, "info"))) return EXDEV;
  const std::string name = BaseName(path);
  char date[32];
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info = "[Trash Info]\nPath=" + PercentEncodePath(shown) + "\nDeletionDate=" + date + "\n";
  // Later items of the same name get a number: "a.txt", then "a.txt.2", "a.txt.3". The same entry
  // name is used in both "info" and "files", which ties the two together.
  for (int n = 1; n < 10000; ++n) {
    const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
    const std::string infoPath = Join(Join(trash, "info"), entry + ".trashinfo");
    // The info file is made exclusively and before the move, which reserves the entry name against
    // other programs using the same trash.
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      ::unlink(infoPath.c_str());
      return EIO;
    }
    const int err = PlaceItem(path, Join(Join(trash, "files"), entry), false);
    // The name is free in "info" but taken in "files", so the reservation is given up and the next
    // number tried.
    if (err == EEXIST) {
      ::unlink(infoPath.c_str());
      continue;
    }
    // Without the item, its info file would describe nothing, so it goes; the error is returned
    // for the caller to decide on.
    if (err != 0) ::unlink(infoPath.c_str());
    return err;
  }
  return EEXIST;
}

}  // namespace

bool RenameItem(const std::string& path, const std::string& newName, std::string* error) {
  // A zero byte is refused as well, since system calls would end the name there and use a shorter
  // one.
  if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos ||
      newName.find('\0') != std::string::npos)
    return SetError(error, "Недопустимое имя " + Quoted(newName));
  if (newName.size() > 255) return SetError(error, "Слишком длинное имя (больше 255 байт)");
  const std::string target = Join(DirName(path), newName);
  // An unchanged name succeeds without a rename, which would otherwise fail because the name is
  // taken by the item itself.
  if (BaseName(path) == newName) return true;
  const int err = PlaceItem(path, target, false);
  if (err != 0) return SetError(error, "Не удалось переименовать " + Quoted(BaseName(path)) + ": " + ErrnoText(err));
  return true;
}

bool MakeFolder(const std::string& parent, const std::string& name, std::string* error) {
  if (parent.empty()) return SetError(error, ErrnoText(ENOENT));
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return SetError(error, "Недопустимое имя " + Quoted(name));
  // The mode 0777 is narrowed by the process's umask, as for folders made by other programs.
  if (::mkdir(Join(parent, name).c_str(), 0777) != 0) return SetError(error, ErrnoText(errno));
  return true;
}

// Works depth first and stops at the first failure; what was deleted before that stays deleted.
// Links are removed themselves and their targets are not entered.
bool DeleteForGood(const std::string& path, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return SetError(error, "Не удалось удалить " + Quoted(path) + ": " + ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> names;
    if (!ListNames(path, &names)) return SetError(error, "Не удалось удалить " + Quoted(path) + ": " + ErrnoText(errno));
    for (const auto& name : names)
      if (!DeleteForGood(Join(path, name), error)) return false;
    if (::rmdir(path.c_str()) != 0) return SetError(error, "Не удалось удалить " + Quoted(path) + ": " + ErrnoText(errno));
    return true;
  }
  if (::unlink(path.c_str()) != 0) return SetError(error, "Не удалось удалить " + Quoted(path) + ": " + ErrnoText(errno));
  return true;
}

// Each path is tried whatever happened to the ones before it. With several failures `error` holds
// the text of the last, and the result is false.
bool TrashItems(const std::vector<std::string>& paths,
                const std::function<bool(const std::string& path)>& askDeleteForGood, std::string* error) {
  bool ok = true;
  for (const auto& path : paths) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      ok = SetError(error, "Не удалось удалить " + Quoted(path) + ": " + ErrnoText(errno));
      continue;
    }
    const int err = TrashOne(path);
    if (err == 0) continue;
    // A missing handler and a refusal both keep the item, and count as a failure with the trash's
    // own error.
    if (!askDeleteForGood || !askDeleteForGood(path)) {
      ok = SetError(error, "Корзина не приняла " + Quoted(path) + ": " + ErrnoText(err));
      continue;
    }
    if (!DeleteForGood(path, error)) ok = false;
  }
  return ok;
}

}  // namespace shellops
