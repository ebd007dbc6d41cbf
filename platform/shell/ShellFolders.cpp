// The folders of the namespace: Desktop, Computer, Network and file-system
// folders, over POSIX calls on the names' own bytes.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/shell/ShellFileOps.h"
#include "platform/shell/ShellMenu.h"
#include "platform/shell/detail/Shell.h"

namespace shellns {

namespace {

// Gives the shell's folders their contents: listing, names, attributes, parsing, sorting and
// column texts, all computed from item lists and POSIX calls. Core does the work for each kind of
// folder, and FolderT and its two subclasses wrap it in the interfaces that callers see.
// ReadDirectory leaves a record of the last listing in the object, and later look-ups use it to
// avoid asking the file system again. Lists of several items are handled one level at a time by
// binding to the first item's folder and passing the rest on. Names stay native bytes inside and
// are converted to the ANSI type at the edges.
enum class Kind { Desktop, Computer, Network, FileSystem };

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Brings a difference down to -1, 0 or 1, so that a large one is not cut when it is packed into a
// short result.
int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// Ranks[i] for Count things by a comparison of two of them (negative, 0 or
// positive): their places in a stable sort, equal for things that compare
// equal.
template <class Compare>
void RankInOrder(UINT Count, int* Ranks, Compare compare) {
  // Positions are sorted instead of the things themselves. For the values b, a, b the order is 1,
  // 0, 2 and the ranks are 1, 0, 1: equal neighbours share the place of the first.
  std::vector<UINT> order(Count);
  for (UINT i = 0; i < Count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](UINT a, UINT b) { return compare(a, b) < 0; });
  for (UINT k = 0; k < Count; ++k)
    Ranks[order[k]] = k > 0 && compare(order[k - 1], order[k]) == 0 ? Ranks[order[k - 1]] : static_cast<int>(k);
}

namespace {

AnsiString Name1251(std::string_view native) { return FromNativePath(std::string(native)); }

std::string BaseName(const std::string& path) {
  // The root has no last part, so it stands for itself and does not turn into an empty name.
  if (path == "/") return path;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

AnsiString VirtualName(Byte id) {
  return id == kComputer ? "Компьютер"_a : "Сеть"_a;
}

// What a folder knows of an entry from reading the directory.
struct EntryInfo {
  unsigned char dtype = DT_UNKNOWN;
  // Filled from the listing or by the first IsFolder call; 0 and 1 are final answers for this
  // listing.
  signed char folder = -1;  // -1 not known yet
};

// The folder's own state that the rules for renaming and deleting need.
struct ParentInfo {
  // Set on the first request even if the folder cannot be read; the fields below then keep their
  // cautious defaults.
  bool known = false;
  bool writable = false;
  bool sticky = false;
  uid_t owner = 0;
  bool slow = false;  // on a network or FUSE file system
};

AnsiString FormatKB(long long bytes) {
  // Rounds up, so a file of 1 byte shows 1 and an empty one 0.
  long long kb = (bytes + 1023) / 1024;
  std::string digits = std::to_string(kb), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in wherever the digits still to come are a multiple of three: 1234567 bytes are
    // 1206 units, written as "1 206".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out + " " + "КБ"_a;
}

AnsiString FormatBytes(unsigned long long bytes) {
  static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
  double v = static_cast<double>(bytes) / 1024.0;
  int u = 0;
  // Stops at the last unit, so larger values just grow in number. 1610612736 bytes start as
  // 1572864, are divided twice more and give "1,5 ГБ".
  while (v >= 1024.0 && u < 3) {
    v /= 1024.0;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ", v);
  AnsiString s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s + Utf8ToAnsi(kUnits[u]);
}

TDateTime ToDateTime(time_t t) {
  struct tm lt;
  localtime_r(&t, &lt);
  // struct tm counts years from 1900 and months from 0, hence the two corrections.
  return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
         EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, 0);
}

AnsiString PermissionText(mode_t m) {
  const char* rwx = "rwxrwxrwx";
  AnsiString s(9, '-');
  // Walks the nine permission bits from the owner's read bit down: 0640 gives "rw-r-----".
  for (int i = 0; i < 9; ++i)
    if (m & (0400 >> i)) s[static_cast<size_t>(i)] = rwx[i];
  return s;
}

// One column of a folder's detail view. The title is converted when a header is asked for, and the
// width is counted in characters.
struct Column {
  const char* title;  // UTF-8
  int fmt;
  int cxChar;
  SHCOLSTATEF state;
};

// The position in this table is the column number that sorting and Details test as a literal: 0
// name, 1 size, 2 type, 3 change time, 4 permissions. Reordering the rows means changing those
// places too.
const Column kFileColumns[] = {
    {"Имя", LVCFMT_LEFT, 30, SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
    {"Размер", LVCFMT_RIGHT, 10, SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT},
    {"Тип", LVCFMT_LEFT, 20, SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
    {"Изменён", LVCFMT_LEFT, 16, SHCOLSTATE_TYPE_DATE | SHCOLSTATE_ONBYDEFAULT},
    {"Права", LVCFMT_LEFT, 10, SHCOLSTATE_TYPE_STR},
};
// Numbered separately from the file columns: here 1 is the type, 2 the full size and 3 the free
// space.
const Column kComputerColumns[] = {
    {"Имя", LVCFMT_LEFT, 25, SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
    {"Тип", LVCFMT_LEFT, 20, SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
    {"Полный размер", LVCFMT_RIGHT, 12, SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT},
    {"Свободно", LVCFMT_RIGHT, 12, SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT},
};

// Items found by an enumeration: each one's type byte and data, one after
// another in one block.
class ItemBatch {
public:
  void Add(Byte type, std::string_view data) {
    bytes_ += static_cast<char>(type);
    bytes_ += data;
    // The end of each item is stored and its start is the end before it. Adding "ab" and then "c"
    // gives the ends 3 and 5, type bytes included, so the second item's data is the 1 byte at
    // position 4.
    ends_.push_back(bytes_.size());
  }
  std::size_t size() const { return ends_.size(); }
  Byte Type(std::size_t i) const { return static_cast<Byte>(bytes_[Start(i)]); }
  // The view points into the block and is good until the next Add.
  std::string_view Data(std::size_t i) const {
    return std::string_view(bytes_).substr(Start(i) + 1, ends_[i] - Start(i) - 1);
  }

private:
  std::size_t Start(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// The enumeration: a snapshot of item data taken when it was asked for.
class ItemEnum final : public IEnumIDList {
public:
  explicit ItemEnum(ItemBatch items) : items_(std::move(items)) {}
  HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < celt && pos_ < items_.size(); ++n, ++pos_) {
      // Item lists are allocated when they are handed out, not when the folder is read, and belong
      // to the caller from then on.
      rgelt[n] = MakeItem(items_.Type(pos_), items_.Data(pos_));
      if (!rgelt[n]) return E_OUTOFMEMORY;
    }
    if (fetched) *fetched = n;
    // S_FALSE says that fewer items were left than asked for; `fetched` tells how many entries are
    // filled.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    // The position is held at the end, so skipping too far leaves an exhausted enumeration that
    // Reset can rewind.
    pos_ = std::min(items_.size(), pos_ + celt);
    return pos_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }

private:
  ItemBatch items_;
  std::size_t pos_ = 0;
};

// Declared ahead because Core::Bind makes folder objects whose classes are built on Core itself.
std::shared_ptr<IShellFolder> MakeFolder(Kind kind, std::string path);

// The behaviour every folder shares; the classes below add the interfaces.
class Core {
public:
  // The path is the directory to read; for the desktop that is the desktop directory, and Bind
  // gives Computer and Network an empty one.
  Core(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}

  Kind kind() const { return kind_; }

  // The path of a child item; false for a virtual one.
  bool ChildPath(const Item& it, std::string& out) const {
    // A rooted item carries its whole path, so it does not depend on the folder it is shown in.
    if (it.type == kRooted) {
      out = std::string(it.data);
      return true;
    }
    if (it.type == kFile && (kind_ == Kind::FileSystem || kind_ == Kind::Desktop)) {
      out = JoinNative(path_, it.data);
      return true;
    }
    return false;
  }

  // What the directory listing told of a name, or null. Look-ups mostly
  // come in the listing's order (a fill asks for each entry in turn), so the
  // entry after the last one found, that one again and the first one (a new
  // pass) are looked at first; the index by name is made on the first
  // look-up out of that order.
  EntryInfo* Entry(const Item& it) {
    // Gives null until this object has listed its directory. The pointer goes into the record of
    // the last listing, so a later ReadDirectory makes it invalid.
    if (it.type != kFile || listed_.empty()) return nullptr;
    // At position 0 the second guess wraps round to the largest number, which the range check
    // below turns away.
    for (std::size_t i : {nextListed_, nextListed_ - 1, std::size_t{0}}) {
      if (i < listed_.size() && ListedName(i) == it.data) {
        nextListed_ = i + 1;
        return &listed_[i].info;
      }
    }
    if (listedIndex_.empty()) {
      listedIndex_.reserve(listed_.size());
      for (std::size_t i = 0; i < listed_.size(); ++i) listedIndex_.emplace(ListedName(i), i);
    }
    auto f = listedIndex_.find(it.data);
    if (f == listedIndex_.end()) return nullptr;
    nextListed_ = f->second + 1;
    return &listed_[f->second].info;
  }

  // Where a child item is for the *at calls: the folder's own descriptor and
  // the name (no walk from the root for each entry), or the full path.
  int Where(const Item& it, std::string& buf) {
    if (it.type == kFile && (kind_ == Kind::FileSystem || kind_ == Kind::Desktop)) {
      if (!dirTried_) {
        // Noted before the attempt, so a folder that cannot be opened is tried once and full paths
        // are used afterwards.
        dirTried_ = true;
        // O_PATH asks for no read permission on the folder, so entries can still be checked in one
        // that may be entered but not listed.
        dirFd_.reset(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      }
      if (dirFd_.get() >= 0) {
        buf.assign(it.data);
        return dirFd_.get();
      }
    }
    // The path of a rooted item is absolute, so the current directory named by AT_FDCWD does not
    // matter for it.
    ChildPath(it, buf);
    return AT_FDCWD;
  }

  bool IsFolder(const Item& it, EntryInfo* e) {
    if (it.type != kFile) return true;  // virtual folders and rooted locations
    if (e && e->folder >= 0) return e->folder;
    std::string name;
    int at = Where(it, name);
    struct stat st;
    // Follows links, so a link to a folder is a folder and a dangling link is not.
    bool folder = ::fstatat(at, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    // Kept in the listing's record, so later questions about the same entry need no system call.
    if (e) e->folder = folder;
    return folder;
  }
  bool IsFolder(const Item& it) { return IsFolder(it, Entry(it)); }

  HRESULT Enumerate(SHCONTF flags, std::unique_ptr<IEnumIDList>* out) {
    // The listing is complete before the enumerator is made, so changes on disk during the
    // enumeration do not show in it.
    if (!out) return E_INVALIDARG;
    out->reset();
    ItemBatch items;
    auto addRooted = [&](const std::string& p) { items.Add(kRooted, p); };
    bool folders = flags & SHCONTF_FOLDERS;
    switch (kind_) {
      case Kind::Desktop:
        if (folders) {
          addRooted(DocumentsDir());
          const char computer = static_cast<char>(kComputer), network = static_cast<char>(kNetwork);
          // The view covers a local variable; that is enough because Add copies the byte.
          items.Add(kVirtual, std::string_view(&computer, 1));
          items.Add(kVirtual, std::string_view(&network, 1));
        }
        // A desktop folder that cannot be read leaves just the places above.
        ReadDirectory(flags, items);
        break;
      case Kind::Computer:
        if (folders)
          for (const Mount& m : ComputerMounts()) addRooted(m.point);
        break;
      case Kind::Network:
        if (folders) {
          for (const Mount& m : NetworkMounts()) addRooted(m.point);
          if (!NetworkPlacesDir().empty()) {
            // The places folder is read through a short-lived Core, and what it finds is turned
            // into rooted items with full paths, since this folder has no directory of its own to
            // resolve names against.
            Core places(Kind::FileSystem, NetworkPlacesDir());
            ItemBatch found;
            places.ReadDirectory(SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, found);
            for (std::size_t i = 0; i < found.size(); ++i) addRooted(JoinNative(NetworkPlacesDir(), found.Data(i)));
          }
        }
        break;
      case Kind::FileSystem:
        if (HRESULT hr = ReadDirectory(flags, items); FAILED(hr)) return hr;
        break;
    }
    *out = std::make_unique<ItemEnum>(std::move(items));
    return S_OK;
  }

  HRESULT ReadDirectory(SHCONTF flags, ItemBatch& items) {
    DirPtr d(::opendir(path_.c_str()));
    // Returns before anything is cleared, so a failed read leaves the previous listing's record in
    // use.
    if (!d) return HResultFromErrno(errno);
    listed_.clear();
    listedNames_.clear();
    // Has to be emptied together with the names, because its keys are views into them.
    listedIndex_.clear();
    nextListed_ = 0;
    // The descriptor still belongs to the directory stream and is closed with it.
    int fd = ::dirfd(d.get());
    errno = 0;
    while (dirent* de = ::readdir(d.get())) {
      const char* name = de->d_name;
      if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
      if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
      EntryInfo e;
      e.dtype = de->d_type;
      if (e.dtype == DT_DIR) {
        e.folder = 1;
      } else if (e.dtype == DT_UNKNOWN || e.dtype == DT_LNK) {
        struct stat st;
        e.folder = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      } else {
        e.folder = 0;
      }
      // An entry that is filtered out here is missing from the record too, so a later Entry call
      // for it gives null and the callers ask the file system.
      if (!(flags & (e.folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS))) continue;
      const std::string_view n(name);
      // The index by name (if made later) points into the names: they are
      // all read before it is made.
      listed_.push_back({listedNames_.size(), n.size(), e});
      listedNames_ += n;
      items.Add(kFile, n);
    }
    return S_OK;
  }

  HRESULT Bind(LPCITEMIDLIST pidl, std::shared_ptr<IShellFolder>* out) {
    if (!out) return E_INVALIDARG;
    out->reset();
    Item it;
    if (!ReadItem(pidl, it)) return E_INVALIDARG;
    std::shared_ptr<IShellFolder> child;
    if (it.type == kVirtual) {
      // Computer and Network exist directly under the desktop and nowhere else.
      if (kind_ != Kind::Desktop) return E_INVALIDARG;
      child = MakeFolder(it.data[0] == kComputer ? Kind::Computer : Kind::Network, {});
    } else {
      std::string p;
      if (!ChildPath(it, p)) return E_INVALIDARG;
      if (it.type == kFile) {
        struct stat st;
        // A name from the directory is checked before binding. A rooted location is bound without
        // being touched, so a mount that does not answer cannot block here.
        if (::stat(p.c_str(), &st) != 0) return HResultFromErrno(errno);
        if (!S_ISDIR(st.st_mode)) return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
      }
      child = MakeFolder(Kind::FileSystem, p);
    }
    LPCITEMIDLIST rest = pidl + ItemSize(pidl);
    if (IsEmptyList(rest)) {
      *out = std::move(child);
      return S_OK;
    }
    // The new folder takes the rest of the list, so each level resolves one item and an error
    // comes from the level where it arose.
    return child->BindToObject(rest, out);
  }

  // --- attributes

  const ParentInfo& Parent() {
    if (!parent_.known) {
      parent_.known = true;
      struct stat st;
      // Computer and Network have no directory behind them, so their items count as neither
      // writable nor owned.
      if (kind_ != Kind::Computer && kind_ != Kind::Network && ::stat(path_.c_str(), &st) == 0) {
        parent_.writable = ::access(path_.c_str(), W_OK) == 0;
        // In a sticky folder write permission is not enough to rename or delete; Attributes adds
        // the ownership test.
        parent_.sticky = st.st_mode & S_ISVTX;
        parent_.owner = st.st_uid;
      }
      const Mount* m = MountOf(path_);
      parent_.slow = m && IsSlowFileSystem(m->fstype);
    }
    return parent_;
  }

  static bool HasSubfolder(const std::string& p) {
    if (IsMountPoint(p)) return true;  // never looked into
    DirPtr d(::opendir(p.c_str()));
    // A folder we may not read keeps its expand button.
    if (!d) return errno == EACCES || errno == EPERM;
    int fd = ::dirfd(d.get());
    while (dirent* de = ::readdir(d.get())) {
      if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
      // One subfolder is enough for the answer, so reading stops at the first.
      if (de->d_type == DT_DIR) return true;
      if (de->d_type == DT_UNKNOWN || de->d_type == DT_LNK) {
        struct stat st;
        if (::fstatat(fd, de->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return true;
      }
    }
    return false;
  }

  // The costly checks run when `mask` asks for them, but cheap bits are set regardless, so the
  // result may hold more than was asked and callers have to mask it.
  SFGAOF Attributes(const Item& it, SFGAOF mask) {
    if (it.type == kVirtual) return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
    if (it.type == kFile && kind_ != Kind::FileSystem && kind_ != Kind::Desktop) return 0;
    EntryInfo* e = Entry(it);
    std::string name;
    int at = Where(it, name);
    SFGAOF r = SFGAO_FILESYSTEM | SFGAO_CANLINK;
    bool folder = IsFolder(it, e);
    if (folder) r |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
    bool rooted = it.type == kRooted;
    // For a rooted item Where has put the full path into `name`, which is why it can be looked up
    // among the mounts.
    const Mount* mount = rooted ? MountOf(name) : nullptr;
    bool slow = rooted ? mount && IsSlowFileSystem(mount->fstype) : Parent().slow;
    struct stat ls;
    // Tells whether `ls` is filled, so the sticky test further down can reuse what the link test
    // has read.
    bool haveLstat = false;
    if (mask & SFGAO_LINK) {
      bool link;
      // The type from the listing answers without a system call; lstat is needed just when the
      // listing did not know or does not hold the entry.
      if (e && e->dtype != DT_UNKNOWN) {
        link = e->dtype == DT_LNK;
      } else {
        haveLstat = ::fstatat(at, name.c_str(), &ls, AT_SYMLINK_NOFOLLOW) == 0;
        link = haveLstat && S_ISLNK(ls.st_mode);
      }
      if (link) r |= SFGAO_LINK;
    }
    if (it.type == kFile && it.data[0] == '.') r |= SFGAO_HIDDEN;
    // A network mount root is not touched: it may not answer.
    bool probe = !(rooted && slow);
    // AT_EACCESS checks with the effective user, who is the one later operations run as. ENOENT is
    // excluded, so a dangling link is not marked read-only.
    if (probe && (mask & SFGAO_READONLY) && ::faccessat(at, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
      r |= SFGAO_READONLY;
    if (probe && (mask & SFGAO_CANCOPY) && ::faccessat(at, name.c_str(), R_OK, AT_EACCESS) == 0) r |= SFGAO_CANCOPY;
    // Renaming and deleting change the folder's contents and not the item, so the folder's write
    // permission decides and the item's own mode plays no part.
    if (!rooted && (mask & (SFGAO_CANRENAME | SFGAO_CANMOVE | SFGAO_CANDELETE))) {
      const ParentInfo& pi = Parent();
      bool allowed = pi.writable;
      if (allowed && pi.sticky) {
        uid_t me = ::geteuid();
        if (!haveLstat) haveLstat = ::fstatat(at, name.c_str(), &ls, AT_SYMLINK_NOFOLLOW) == 0;
        // The sticky rule: root, the folder's owner and the item's owner may remove it; if the
        // item's owner is unknown, the last of these does not apply.
        allowed = me == 0 || pi.owner == me || (haveLstat && ls.st_uid == me);
      }
      if (allowed) r |= SFGAO_CANRENAME | SFGAO_CANMOVE | SFGAO_CANDELETE;
    }
    // The item has to be the mount point itself; a folder that merely lies on a removable volume
    // does not get the bit.
    if (rooted && (mask & SFGAO_REMOVABLE) && mount && mount->point == name && IsRemovable(*mount))
      r |= SFGAO_REMOVABLE;
    if (folder && (mask & SFGAO_HASSUBFOLDER)) {
      // Network and FUSE folders and mount points are assumed to have
      // subfolders rather than asked.
      std::string p;
      ChildPath(it, p);
      if (slow || HasSubfolder(p)) r |= SFGAO_HASSUBFOLDER;
    }
    return r;
  }

  HRESULT GetAttributes(UINT cidl, const LPCITEMIDLIST* apidl, SFGAOF* inOut) {
    if (!inOut) return E_INVALIDARG;
    SFGAOF mask = *inOut;
    // With no items the flags are left as they came in.
    if (cidl == 0) {
      // The folder itself: Computer re-reads the mounts when asked to
      // validate its drives.
      if ((mask & SFGAO_VALIDATE) && kind_ == Kind::Computer) ReloadMounts();
      return S_OK;
    }
    if (!apidl) return E_INVALIDARG;
    // Starts with all bits set and keeps those common to each item, so a file among folders
    // removes the folder bit for the whole selection.
    SFGAOF all = ~SFGAOF{0};
    for (UINT i = 0; i < cidl; ++i) {
      Item it;
      // A list of more than one level would belong to another folder, so it is refused and `inOut`
      // stays unchanged.
      if (!ReadItem(apidl[i], it) || !IsSingle(apidl[i])) return E_INVALIDARG;
      all &= Attributes(it, mask);
    }
    *inOut = all & mask;
    return S_OK;
  }

  // --- names

  AnsiString OwnName(SHGDNF flags) const {
    if (kind_ == Kind::Computer) return VirtualName(kComputer);
    if (kind_ == Kind::Network) return VirtualName(kNetwork);
    // The full path is given for parsing alone; with SHGDN_INFOLDER added, the short name is
    // wanted even then.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) return Name1251(path_);
    if (kind_ == Kind::Desktop) return "Рабочий стол"_a;
    return Name1251(BaseName(path_));
  }

  AnsiString ItemName(const Item& it, SHGDNF flags) const {
    if (it.type == kVirtual) return VirtualName(static_cast<Byte>(it.data[0]));
    bool full = (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
    // The short name of a file is the item's own data, so no path has to be built for it.
    if (it.type == kFile && !full) return Name1251(it.data);
    std::string p;
    ChildPath(it, p);
    // A mounted volume is shown by the last part of its mount point: "/mnt/usb" gives "usb", and
    // "/" stays "/".
    return Name1251(full ? p : BaseName(p));
  }

  HRESULT DisplayName(LPCITEMIDLIST pidl, SHGDNF flags, STRRET* name) {
    if (!name) return E_INVALIDARG;
    *name = STRRET{};
    name->uType = STRRET_CSTR;
    // An empty list stands for the folder itself.
    if (IsEmptyList(pidl)) {
      name->cStr = OwnName(flags);
      return S_OK;
    }
    Item it;
    if (!ReadItem(pidl, it)) return E_INVALIDARG;
    if (!IsSingle(pidl)) {
      if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
        // A full path needs no folder on the way to exist as a folder object.
        std::string p;
        // Fails for a virtual first item, which has no path of its own; such lists go on to the
        // binding below.
        if (ChildPath(it, p)) {
          for (LPCITEMIDLIST q = pidl + ItemSize(pidl); !IsEmptyList(q); q += ItemSize(q)) {
            Item sub;
            if (!ReadItem(q, sub) || sub.type == kVirtual) return E_INVALIDARG;
            // A rooted item starts the path anew, while a file item extends it.
            p = sub.type == kRooted ? std::string(sub.data) : JoinNative(p, sub.data);
          }
          name->cStr = Name1251(p);
          return S_OK;
        }
      }
      std::shared_ptr<IShellFolder> child;
      // Bind follows the whole list it is given, so the first item is put into a list of its own
      // to stop at the direct child.
      ListBuilder first;
      first.Add(it.type, it.data);
      LPITEMIDLIST head = first.Make();
      HRESULT hr = Bind(head, &child);
      // The temporary list is freed before the result is looked at, so the error path does not
      // leak it.
      CoTaskMemFree(head);
      if (FAILED(hr)) return hr;
      return child->GetDisplayNameOf(pidl + ItemSize(pidl), flags, name);
    }
    name->cStr = ItemName(it, flags);
    return S_OK;
  }

  // --- parsing

  HRESULT Parse(const AnsiString& text, ULONG* eaten, LPITEMIDLIST* out, ULONG* attrs) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    std::string native = ToNativePath(text);
    if (native.empty()) return E_INVALIDARG;
    // Dots are worked out on the text alone: "/a/./b/../c" gives the parts a and c. A ".." takes
    // away the part before it even where that is a link, and one at the top is ignored.
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < native.size();) {
      std::size_t j = native.find('/', i);
      if (j == std::string::npos) j = native.size();
      std::string part = native.substr(i, j - i);
      i = j + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
    ListBuilder b;
    std::string full;
    if (kind_ == Kind::Desktop) {
      // The desktop takes absolute paths and a file-system folder relative ones, so the same text
      // is never read in two ways.
      if (native[0] != '/') return E_INVALIDARG;
      full = "/";
      for (std::size_t i = 0; i < parts.size(); ++i) full = JoinNative(full, parts[i]);
      // Computer, the longest mount root that holds the path, then the rest.
      const Mount* best = nullptr;
      for (const Mount& m : ComputerMounts())
        if ((m.point == "/" || full == m.point || full.compare(0, m.point.size() + 1, m.point + "/") == 0) &&
            (!best || m.point.size() > best->point.size()))
          best = &m;
      std::string root = best ? best->point : std::string("/");
      b.Add(kVirtual, std::string(1, static_cast<char>(kComputer)));
      // Adding can fail for data that is too long for an item, which is reported as a name that
      // exceeds the range.
      if (!b.Add(kRooted, root)) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      // The parts already covered by the mount root are left out. "/mnt/usb" has two slashes and
      // two parts, so of mnt, usb, docs just docs is added; "/" covers none.
      std::size_t skip = root == "/" ? 0 : static_cast<std::size_t>(std::count(root.begin(), root.end(), '/'));
      for (std::size_t i = skip; i < parts.size(); ++i)
        if (!b.Add(kFile, parts[i])) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    } else if (kind_ == Kind::FileSystem) {
      if (native[0] == '/' || parts.empty()) return E_INVALIDARG;
      full = path_;
      for (const std::string& part : parts) {
        full = JoinNative(full, part);
        if (!b.Add(kFile, part)) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      }
    } else {
      return E_INVALIDARG;
    }
    // What the file system refuses (a name too long, a missing entry) fails.
    struct stat st;
    // lstat accepts a dangling link, so such an entry can still be parsed and worked with.
    if (::lstat(full.c_str(), &st) != 0) return HResultFromErrno(errno);
    *out = b.Make();
    if (!*out) return E_OUTOFMEMORY;
    // The text is either parsed whole or refused, so the whole length is reported.
    if (eaten) *eaten = static_cast<ULONG>(text.size());
    if (attrs && *attrs) {
      // The attributes depend on the folder that holds the item. For "/a" the last slash is at 0,
      // and the minimum length of 1 keeps the parent as "/".
      Core parent(Kind::FileSystem, full == "/" ? "/" : full.substr(0, std::max<std::size_t>(1, full.rfind('/'))));
      std::string base = BaseName(full);
      Item it{kFile, base};
      if (full == "/") {
        Item root{kRooted, "/"};
        *attrs = parent.Attributes(root, *attrs) & *attrs;
      } else {
        *attrs = parent.Attributes(it, *attrs) & *attrs;
      }
    }
    return S_OK;
  }

  // --- comparison and details

  int Rank(const Item& it) const {
    // Groups the desktop's items before anything else is compared: the rooted place first, virtual
    // folders by their id, directory entries with 3.
    if (kind_ == Kind::Desktop) {
      if (it.type == kRooted) return 0;
      if (it.type == kVirtual) return it.data[0];
      return 3;
    }
    // In the other folders the root volume comes ahead of its neighbours, and everything else
    // shares one rank.
    if (it.type == kRooted) return it.data == "/" ? 0 : 1;
    return 1;
  }

  bool Stat(const Item& it, struct stat& st) const {
    std::string p;
    // Follows links, so size, time and permissions are those of the target; a dangling link counts
    // as unreadable.
    return ChildPath(it, p) && ::stat(p.c_str(), &st) == 0;
  }

  // Computer's drive kinds and sizes.
  AnsiString DriveType(const Item& it) const {
    std::string p(it.data);
    const Mount* m = MountOf(p);
    // The order of the tests matters: the file system's type decides first, and removability is
    // asked when none of the types fits.
    if (m && IsNetworkFileSystem(m->fstype)) return "Сетевой диск"_a;
    if (m && (m->fstype == "iso9660" || m->fstype == "udf")) return "CD-дисковод"_a;
    if (m && m->fstype == "tmpfs") return "RAM-диск"_a;
    if (m && m->point == p && IsRemovable(*m)) return "Съёмный диск"_a;
    return "Локальный диск"_a;
  }

  static bool Space(const std::string& p, unsigned long long& total, unsigned long long& avail) {
    const Mount* m = MountOf(p);
    if (m && IsSlowFileSystem(m->fstype)) return false;  // may not answer
    struct statvfs sv;
    if (::statvfs(p.c_str(), &sv) != 0) return false;
    // Block counts are in units of f_frsize. They are widened before the multiplication, so large
    // disks do not overflow a narrower type.
    total = static_cast<unsigned long long>(sv.f_blocks) * sv.f_frsize;
    // f_bavail leaves out the blocks reserved for root, so the figure is what an ordinary user can
    // still fill.
    avail = static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize;
    return true;
  }

  AnsiString TypeText(const Item& it) {
    if (it.type == kVirtual) return "Системная папка"_a;
    std::string p;
    ChildPath(it, p);
    return MimeComment(p, IsFolder(it));
  }

  // What an item's column compares by, read once: a number, a text or a
  // time (with whether the item could be read at all).
  struct ColumnKey {
    bool exists = true;  // the folder has the column
    bool read = false;
    // Holds the size, the time in seconds or the permission bits, depending on the column;
    // `fraction` holds the nanoseconds of a time.
    long long number = 0, fraction = 0;
    // Disk sizes in bytes for Computer's columns; 0 when the space cannot be told.
    unsigned long long amount = 0;
    std::string text;  // a text's sort key (cp1251::TextSortKey)
  };

  ColumnKey ColumnKeyOf(UINT col, const Item& it) {
    ColumnKey k;
    if (kind_ == Kind::Computer) {
      switch (col) {
        case 0: break;
        case 1: k.text = cp1251::TextSortKey(DriveType(it)); break;
        case 2: case 3: {
          unsigned long long total = 0, avail = 0;
          // The result is not tested: both amounts start at 0, so a volume that gives no answer
          // sorts as the smallest.
          Space(std::string(it.data), total, avail);
          k.amount = col == 2 ? total : avail;
          break;
        }
        default: k.exists = false;
      }
      return k;
    }
    // The name column exists but has nothing to read here, because names are compared afterwards
    // in any case.
    if (kind_ == Kind::Network || col == 0 || col > 4) {
      k.exists = col == 0;
      return k;
    }
    if (col == 2) {
      k.text = cp1251::TextSortKey(TypeText(it));
      return k;
    }
    struct stat st {};
    k.read = Stat(it, st);
    switch (col) {
      // Folders and unreadable items count as 0, which makes them equal in this column and leaves
      // their order to the names.
      case 1: k.number = k.read && !S_ISDIR(st.st_mode) ? st.st_size : 0; break;
      case 3:
        k.number = st.st_mtim.tv_sec;
        k.fraction = st.st_mtim.tv_nsec;
        break;
      default: k.number = k.read ? st.st_mode & 0777 : 0;
    }
    return k;
  }

  // A negative, zero or positive number; 2 for a column that does not exist.
  int CompareColumnKeys(UINT col, const ColumnKey& a, const ColumnKey& b) const {
    // 2 lies outside the results a comparison gives, so CompareKeys can tell a missing column from
    // an order.
    if (!a.exists || !b.exists) return 2;
    if (kind_ == Kind::Computer) {
      if (col == 0) return 0;
      if (col == 1) return Sign(a.text.compare(b.text));
      return a.amount < b.amount ? -1 : a.amount > b.amount;
    }
    if (kind_ == Kind::Network || col == 0) return 0;
    switch (col) {
      case 2: return Sign(a.text.compare(b.text));
      case 3:
        // An unreadable item comes before a readable one (0 - 1 = -1), and two unreadable ones are
        // equal, so their unset times are not compared.
        if (!a.read || !b.read) return Sign(static_cast<int>(a.read) - static_cast<int>(b.read));
        if (a.number != b.number) return a.number < b.number ? -1 : 1;
        return Sign(a.fraction - b.fraction);
      default: return Sign(a.number - b.number);
    }
  }

  // What an item sorts by in a column, read once.
  struct SortKey {
    Item item;
    int rank = 0;
    bool folder = false;
    ColumnKey column;
    std::string name;  // the name's sort key (cp1251::TextSortKey)
  };

  SortKey SortKeyOf(UINT col, const Item& it) {
    SortKey k;
    k.item = it;
    k.rank = Rank(it);
    // Virtual items are compared by rank and id alone, so the file system is not asked about them.
    if (it.type == kVirtual) return k;
    k.folder = IsFolder(it);
    k.column = ColumnKeyOf(col, it);
    k.name = cp1251::TextSortKey(ItemName(it, SHGDN_INFOLDER));
    return k;
  }

  // Folders first, then the column, then the names in the locale's order
  // without case; names that differ only in their bytes are told apart, so
  // 0 means the same item.
  HRESULT CompareKeys(UINT col, const SortKey& a, const SortKey& b) const {
    if (int r = Sign(a.rank - b.rank)) return ResultFromShort(r);
    // Reached with equal ranks, so the ids alone decide between virtual folders.
    if (a.item.type == kVirtual || b.item.type == kVirtual)
      return ResultFromShort(Sign(a.item.data[0] - b.item.data[0]));
    if (a.folder != b.folder) return ResultFromShort(a.folder ? -1 : 1);
    int r = CompareColumnKeys(col, a.column, b.column);
    if (r == 2) return E_INVALIDARG;
    if (r) return ResultFromShort(Sign(r));
    if (a.item.type == kRooted && a.item.data == b.item.data) return ResultFromShort(0);
    // The sort keys already hold the locale's order, so a plain comparison of bytes is enough
    // here.
    r = a.name.compare(b.name);
    if (r) return ResultFromShort(Sign(r));
    return ResultFromShort(Sign(a.item.data.compare(b.item.data)));
  }

  HRESULT CompareItems(UINT col, const Item& a, const Item& b) {
    return CompareKeys(col, SortKeyOf(col, a), SortKeyOf(col, b));
  }

  // The places of single items in the order Compare gives them, each item
  // read once; E_NOTIMPL for lists of other shapes.
  HRESULT RankItems(LPARAM lParam, UINT count, const LPCITEMIDLIST* items, int* ranks) {
    if (count > 0 && (!items || !ranks)) return E_INVALIDARG;
    const UINT col = static_cast<UINT>(lParam & 0xFFFF);
    // The name column needs no ColumnKey, so its whole order can be packed into one string per
    // item.
    if (col == 0) return RankByNames(count, items, ranks);
    std::vector<SortKey> keys;
    keys.reserve(count);
    for (UINT i = 0; i < count; ++i) {
      Item it;
      // Nothing has been written to `ranks` yet, so the caller can fall back on the general
      // method. FolderT does that on E_NOTIMPL.
      if (IsEmptyList(items[i]) || !IsSingle(items[i]) || !ReadItem(items[i], it)) return E_NOTIMPL;
      keys.push_back(SortKeyOf(col, it));
    }
    RankInOrder(count, ranks, [&](UINT a, UINT b) {
      const HRESULT hr = CompareKeys(col, keys[a], keys[b]);
      // The order is in the low 16 bits as a signed number: -1 arrives as 0xFFFF and has to be
      // narrowed to become -1 again. A failed comparison counts as equal.
      return SUCCEEDED(hr) ? static_cast<std::int16_t>(HRESULT_CODE(hr)) : 0;
    });
    return S_OK;
  }

  // RankItems for the name column: CompareKeys' order as bytes, one block
  // a key (the rank; for a virtual item its id, else the folder flag, the
  // name's sort key, a 0 and the item's own bytes), sorted as bytes.
  HRESULT RankByNames(UINT count, const LPCITEMIDLIST* items, int* ranks) {
    std::vector<std::pair<std::string, UINT>> keys(count);
    for (UINT i = 0; i < count; ++i) {
      Item it;
      if (IsEmptyList(items[i]) || !IsSingle(items[i]) || !ReadItem(items[i], it)) return E_NOTIMPL;
      std::string& k = keys[i].first;
      keys[i].second = i;
      if (it.type == kVirtual) {
        k += static_cast<char>(Rank(it));
        k += it.data.substr(0, 1);
        continue;
      }
      const std::string name = cp1251::TextSortKey(ItemName(it, SHGDN_INFOLDER));
      k.reserve(3 + name.size() + it.data.size());
      k += static_cast<char>(Rank(it));
      // A folder's 0 sorts before a file's 1, as CompareKeys puts folders first.
      k += IsFolder(it) ? '\0' : '\1';
      k += name;
      // The zero ends the name, so a shorter name sorts before a longer one starting with it, and
      // the item's bytes after it decide between equal names alone.
      k += '\0';
      k += it.data;
    }
    // Strings compare as unsigned bytes. For equal keys the pair's second part, the input
    // position, decides, and the loop below gives them the same rank.
    std::sort(keys.begin(), keys.end());
    for (UINT n = 0; n < count; ++n)
      ranks[keys[n].second] =
          n > 0 && keys[n].first == keys[n - 1].first ? ranks[keys[n - 1].second] : static_cast<int>(n);
    return S_OK;
  }

  HRESULT Compare(LPARAM lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    // The column is in the low word; higher bits take no part in the choice.
    UINT col = static_cast<UINT>(lParam & 0xFFFF);
    bool ea = IsEmptyList(a), eb = IsEmptyList(b);
    // An empty list comes before one with items, so a parent sorts ahead of what is in it.
    if (ea || eb) return ResultFromShort(ea && eb ? 0 : ea ? -1 : 1);
    Item ia, ib;
    if (!ReadItem(a, ia) || !ReadItem(b, ib)) return E_INVALIDARG;
    HRESULT hr = CompareItems(col, ia, ib);
    // A difference at the first level settles the order, so the rest is looked at when both lists
    // start with the same child.
    if (FAILED(hr) || HRESULT_CODE(hr) != 0) return hr;
    LPCITEMIDLIST ra = a + ItemSize(a), rb = b + ItemSize(b);
    ea = IsEmptyList(ra);
    eb = IsEmptyList(rb);
    if (ea || eb) return ResultFromShort(ea && eb ? 0 : ea ? -1 : 1);
    // The same child: its folder compares the rest.
    ListBuilder head;
    head.Add(ia.type, ia.data);
    LPITEMIDLIST h = head.Make();
    std::shared_ptr<IShellFolder> child;
    hr = Bind(h, &child);
    CoTaskMemFree(h);
    if (FAILED(hr)) {
      // A folder gone meanwhile: its items still order by their bytes.
      Item xa, xb;
      if (!ReadItem(ra, xa) || !ReadItem(rb, xb)) return E_INVALIDARG;
      int r = xa.type != xb.type ? Sign(xa.type - xb.type) : Sign(xa.data.compare(xb.data));
      return ResultFromShort(r);
    }
    // The child compares its own level with the same column and recurses in turn.
    return child->CompareIDs(lParam, ra, rb);
  }

  const Column* Columns(UINT& count) const {
    switch (kind_) {
      case Kind::Computer: count = std::size(kComputerColumns); return kComputerColumns;
      // With a count of 0 each column number is out of range, so the detail calls refuse a Network
      // folder.
      case Kind::Network: count = 0; return nullptr;
      default: count = std::size(kFileColumns); return kFileColumns;
    }
  }

  HRESULT ColumnState(UINT col, SHCOLSTATEF* state) const {
    UINT n;
    const Column* c = Columns(n);
    if (!state || col >= n) return E_INVALIDARG;
    *state = c[col].state;
    return S_OK;
  }

  HRESULT Details(LPCITEMIDLIST pidl, UINT col, SHELLDETAILS* sd) {
    UINT n;
    const Column* c = Columns(n);
    if (!sd || col >= n) return E_INVALIDARG;
    *sd = SHELLDETAILS{};
    sd->fmt = c[col].fmt;
    sd->cxChar = c[col].cxChar;
    sd->str.uType = STRRET_CSTR;
    // Without an item the column's header is asked for.
    if (!pidl) {
      sd->str.cStr = Utf8ToAnsi(c[col].title);
      return S_OK;
    }
    Item it;
    if (!ReadItem(pidl, it) || !IsSingle(pidl)) return E_INVALIDARG;
    AnsiString& s = sd->str.cStr;
    if (col == 0) {
      s = ItemName(it, SHGDN_INFOLDER);
      return S_OK;
    }
    if (kind_ == Kind::Computer) {
      if (col == 1) {
        s = it.type == kRooted ? DriveType(it) : TypeText(it);
      } else {
        unsigned long long total, avail;
        // The cell stays empty when the space is unknown, so a volume that cannot be asked does
        // not show a false 0.
        if (it.type == kRooted && Space(std::string(it.data), total, avail))
          s = FormatBytes(col == 2 ? total : avail);
      }
      return S_OK;
    }
    if (col == 2) {
      s = TypeText(it);
      return S_OK;
    }
    struct stat st;
    if (it.type == kVirtual || !Stat(it, st)) return S_OK;  // nothing to tell
    // Folders leave the size empty, although they sort as 0 in that column.
    if (col == 1 && !S_ISDIR(st.st_mode)) s = FormatKB(st.st_size);
    if (col == 3) s = FormatDateTime("dd.mm.yyyy hh:nn", ToDateTime(st.st_mtim.tv_sec));
    if (col == 4) s = PermissionText(st.st_mode);
    return S_OK;
  }

private:
  // Owns one descriptor and closes it on replacement and destruction. Copying is forbidden, since
  // two owners would close the same number twice; this makes Core uncopyable too.
  struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(-1); }
    int get() const { return fd; }
    void reset(int f) {
      if (fd >= 0) ::close(fd);
      fd = f;
    }
  };

  Kind kind_;
  std::string path_;
  // The folder opened for the *at calls in Where, at the first need, and kept for the object's
  // life.
  Fd dirFd_;
  bool dirTried_ = false;  // the folder's own path (the desktop folder for Desktop)
  // The last listing's entries in the order read, their names in one block.
  struct Listed {
    // Positions and not views, because the block of names may move in memory while the listing is
    // still growing.
    std::size_t offset, length;
    EntryInfo info;
  };
  std::string_view ListedName(std::size_t i) const {
    return std::string_view(listedNames_).substr(listed_[i].offset, listed_[i].length);
  }
  std::vector<Listed> listed_;
  std::string listedNames_;
  // Where the next look-up is expected; Entry moves it behind each entry it finds.
  std::size_t nextListed_ = 0;
  // Empty until a look-up leaves the listing's order. Its keys point into listedNames_, so it must
  // not outlive a change of that string.
  std::unordered_map<std::string_view, std::size_t> listedIndex_;
  // Filled by Parent on its first call and not read again, so one object judges all its items by
  // the same state.
  ParentInfo parent_;
};

template <typename Base>
class FolderT : public Base {
public:
  // The interface methods below pass their calls to this Core, so its record of the listing lasts
  // as long as the folder object.
  FolderT(Kind kind, std::string path) : core_(kind, std::move(path)) {}

  HRESULT ParseDisplayName(const AnsiString& name, ULONG* eaten, LPITEMIDLIST* pidl, ULONG* attrs) override {
    return core_.Parse(name, eaten, pidl, attrs);
  }
  HRESULT EnumObjects(SHCONTF flags, std::unique_ptr<IEnumIDList>* e) override {
    return core_.Enumerate(flags, e);
  }
  HRESULT BindToObject(LPCITEMIDLIST pidl, std::shared_ptr<IShellFolder>* out) override {
    return core_.Bind(pidl, out);
  }
  HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    return core_.Compare(lParam, a, b);
  }
  HRESULT RankIDs(LPARAM lParam, UINT count, const LPCITEMIDLIST* items, int* ranks) override {
    const HRESULT hr = core_.RankItems(lParam, count, items, ranks);
    // Lists that Core does not handle are ranked by the base method, which goes through CompareIDs
    // for each comparison.
    return hr == E_NOTIMPL ? Base::RankIDs(lParam, count, items, ranks) : hr;
  }
  HRESULT CreateViewObject(HWND, std::shared_ptr<IShellDetails>* out) override {
    if (out) out->reset();
    return E_NOINTERFACE;
  }
  HRESULT GetAttributesOf(UINT cidl, const LPCITEMIDLIST* apidl, SFGAOF* inOut) override {
    return core_.GetAttributes(cidl, apidl, inOut);
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, SHGDNF flags, STRRET* name) override {
    return core_.DisplayName(pidl, flags, name);
  }
  HRESULT GetUIObjectOf(HWND, UINT cidl, const LPCITEMIDLIST* apidl, std::shared_ptr<IContextMenu>* out) override {
    if (!out) return E_INVALIDARG;
    out->reset();
    if (cidl == 0 || !apidl) return E_INVALIDARG;
    std::vector<shellmenu::TMenuItemTarget> items;
    for (UINT i = 0; i < cidl; ++i) {
      Item it;
      shellmenu::TMenuItemTarget t;
      // One item without a path, such as a virtual folder, refuses the menu for the whole
      // selection.
      if (!IsSingle(apidl[i]) || !ReadItem(apidl[i], it) || !core_.ChildPath(it, t.Path)) return E_INVALIDARG;
      t.Folder = core_.IsFolder(it);
      // Preset with the four bits that are asked about; the call below leaves those that apply,
      // and a failure clears them all.
      t.Attributes = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANDELETE | SFGAO_CANRENAME;
      if (FAILED(core_.GetAttributes(1, &apidl[i], &t.Attributes))) t.Attributes = 0;
      items.push_back(std::move(t));
    }
    *out = shellmenu::MakeContextMenu(std::move(items));
    return S_OK;
  }
  HRESULT SetNameOf(HWND owner, LPCITEMIDLIST pidl, const AnsiString& name, SHGDNF, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    Item it;
    std::string path;
    // Rooted and virtual items are refused: their data is a path or an id and not a name in this
    // folder.
    if (!IsSingle(pidl) || !ReadItem(pidl, it) || it.type != kFile || !core_.ChildPath(it, path))
      return E_INVALIDARG;
    const std::string native = ToNativePath(name);
    HRESULT hr = S_OK;
    std::string error;
    auto quoted = [](const std::string& s) { return "«" + s + "»"; };
    if (native.empty() || native == "." || native == ".." || native.find('/') != std::string::npos) {
      hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
      error = "Недопустимое имя " + quoted(native) + ": имя не может быть пустым, «.» или «..» и не может "
              "содержать знаки «/» и «\\»";
    } else if (native.size() > 255) {
      hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      error = "Слишком длинное имя: больше 255 байт";
    } else if (native != std::string(it.data)) {
      struct stat st;
      // Cutting the old name off leaves the parent with its slash: "/a/b.txt" without 5 bytes is
      // "/a/". The check gives a clearer message, while RenameItem still refuses a name taken
      // after it.
      if (::lstat(JoinNative(path.substr(0, path.size() - it.data.size()), native).c_str(), &st) == 0) {
        hr = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        error = "Объект с именем " + quoted(native) + " уже существует. Укажите другое имя.";
      } else if (!shellops::RenameItem(path, native, &error)) {
        hr = E_FAIL;
      }
    }
    if (FAILED(hr)) {
      // Without an owner window no dialog is shown, and the caller has just the result code.
      if (owner) MessageDlg(FromNativePath(error), mtError, {mbOK});
      return hr;
    }
    // The new item is made for an unchanged name too, so a successful call always has something to
    // hand out; the caller owns it.
    if (out) *out = MakeItem(kFile, native);
    return out && !*out ? E_OUTOFMEMORY : S_OK;
  }

protected:
  Core core_;
};

// Adds the column calls to the shared methods; both read the tables through Core, so the headers
// and the cells use the same numbers.
class DetailFolder final : public FolderT<IShellFolder2> {
public:
  using FolderT::FolderT;
  HRESULT GetDefaultColumnState(UINT col, SHCOLSTATEF* state) override {
    return core_.ColumnState(col, state);
  }
  HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT col, SHELLDETAILS* sd) override {
    return core_.Details(pidl, col, sd);
  }
};

// Network offers no details: its users fall back to their own columns.
class PlainFolder final : public FolderT<IShellFolder> {
public:
  using FolderT::FolderT;
};

std::shared_ptr<IShellFolder> MakeFolder(Kind kind, std::string path) {
  // The class decides which interface is offered: a Network folder is no IShellFolder2, and all
  // other kinds are.
  if (kind == Kind::Network) return std::make_shared<PlainFolder>(kind, std::move(path));
  return std::make_shared<DetailFolder>(kind, std::move(path));
}

}  // namespace

}  // namespace shellns

HRESULT IShellFolder::RankIDs(LPARAM lParam, UINT Count, const LPCITEMIDLIST* Items, int* Ranks) {
  if (Count > 0 && (!Items || !Ranks)) return E_INVALIDARG;
  // The general way for any folder: each comparison goes through CompareIDs, so items may be read
  // many times. A failed comparison counts as equal, which leaves those items in their given
  // order.
  shellns::RankInOrder(Count, Ranks, [&](UINT a, UINT b) {
    const HRESULT hr = CompareIDs(lParam, Items[a], Items[b]);
    return SUCCEEDED(hr) ? static_cast<std::int16_t>(HRESULT_CODE(hr)) : 0;
  });
  return S_OK;
}

// ---------------------------------------------------------------------------
// Entry points

HRESULT SHGetDesktopFolder(std::shared_ptr<IShellFolder>* ppshf) {
  // Each call makes a new folder object with its own listing record and cached state.
  if (!ppshf) return E_INVALIDARG;
  *ppshf = shellns::MakeFolder(shellns::Kind::Desktop, shellns::DesktopDir());
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* ppidl) {
  using namespace shellns;
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  ListBuilder b;
  switch (csidl) {
    // The desktop is the root of the namespace, so its list has no items at all.
    case CSIDL_DESKTOP: break;
    case CSIDL_PERSONAL: b.Add(kRooted, DocumentsDir()); break;
    case CSIDL_DESKTOPDIRECTORY: b.Add(kRooted, DesktopDir()); break;
    case CSIDL_DRIVES: b.Add(kVirtual, std::string(1, static_cast<char>(kComputer))); break;
    case CSIDL_NETWORK: b.Add(kVirtual, std::string(1, static_cast<char>(kNetwork))); break;
    default: return E_INVALIDARG;
  }
  *ppidl = b.Make();
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

bool SHGetPathFromIDList(LPCITEMIDLIST pidl, AnsiString& path) {
  using namespace shellns;
  path.clear();
  // A list counts from the desktop, so an empty one gives the desktop directory and leading file
  // items are joined to it.
  std::string p = DesktopDir();
  // Tells whether the items so far lead to a real path. A virtual folder clears it and a rooted
  // item sets it again: Computer, "/mnt/usb", "a" ends as "/mnt/usb/a".
  bool has = true;
  for (; !IsEmptyList(pidl); pidl += ItemSize(pidl)) {
    Item it;
    if (!ReadItem(pidl, it)) return false;
    if (it.type == kVirtual) {
      has = false;
    } else if (it.type == kRooted) {
      p = std::string(it.data);
      has = true;
    } else {
      // A file name directly after a virtual folder has nothing to be joined to. `path` was
      // cleared at the start and stays empty on failure.
      if (!has) return false;
      p = JoinNative(p, it.data);
    }
  }
  if (!has) return false;
  path = FromNativePath(p);
  return true;
}
