// The user's folders, the mount table, the shell allocator and the item
// format of id lists.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/shell/ShellTestSupport.h"
#include "platform/shell/detail/Shell.h"

// ---------------------------------------------------------------------------
// Results and memory

HRESULT HResultFromErrno(int error) {
  switch (error) {
    case 0: return S_OK;
    case ENOENT: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    case EACCES: case EPERM: return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENAMETOOLONG: return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case ELOOP: return HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME);
    case ENOMEM: return E_OUTOFMEMORY;
    // Any errno without a closer match ends up as the general failure.
    default: return E_FAIL;
  }
}

// malloc(0) may return null, which would look like running out of memory, so at least one byte is
// asked for.
void* CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

namespace {
class TaskAllocator final : public IMalloc {
public:
  void* Alloc(std::size_t cb) override { return CoTaskMemAlloc(cb); }
  void Free(void* p) override { CoTaskMemFree(p); }
};
}  // namespace

IMalloc* SHGetMalloc() {
  // A single allocator serves all callers, and its memory is the same as that of CoTaskMemAlloc,
  // so either side can free it.
  static TaskAllocator allocator;
  return &allocator;
}

namespace shellns {

// ---------------------------------------------------------------------------
// Items

Word ItemSize(LPCITEMIDLIST pidl) {
  // The size is stored low byte first and counts its own two bytes: 05 01 is 261. Null reads as 0,
  // the same as the end of a list.
  return pidl ? static_cast<Word>(pidl[0] | (pidl[1] << 8)) : 0;
}

bool ReadItem(LPCITEMIDLIST pidl, Item& item) {
  Word cb = ItemSize(pidl);
  // Two bytes of size and one of type are the least an item can have, so this also refuses the
  // terminator.
  if (cb < 3) return false;
  item.type = pidl[2];
  // A view into the list, not a copy: it is valid only as long as the memory behind `pidl`.
  item.data = std::string_view(reinterpret_cast<const char*>(pidl + 3), cb - 3u);
  switch (item.type) {
    case kVirtual:
      return item.data.size() == 1 && (item.data[0] == kComputer || item.data[0] == kNetwork);
    case kRooted:
      return !item.data.empty() && item.data[0] == '/' && item.data.find('\0') == std::string_view::npos;
    case kFile:
      // A file item is a single name below its parent, so slashes and the two dot names are
      // refused; they would lead elsewhere once joined to a folder.
      return !item.data.empty() && item.data != "." && item.data != ".." &&
             item.data.find('/') == std::string_view::npos && item.data.find('\0') == std::string_view::npos;
    default:
      return false;
  }
}

bool IsEmptyList(LPCITEMIDLIST pidl) { return !pidl || ItemSize(pidl) == 0; }

bool IsSingle(LPCITEMIDLIST pidl) {
  Word cb = ItemSize(pidl);
  // The item must be followed at once by the zero size that ends the list.
  return cb >= 3 && ItemSize(pidl + cb) == 0;
}

bool ListBuilder::Add(Byte type, std::string_view data) {
  // With three bytes of header, data may be at most 65532 bytes long. "abc" gives a size of 6,
  // written as 06 00, then the type and the three letters. A refused item leaves the builder
  // unchanged.
  std::size_t cb = data.size() + 3;
  if (cb > 0xFFFF) return false;
  bytes_ += static_cast<char>(cb & 0xFF);
  bytes_ += static_cast<char>(cb >> 8);
  bytes_ += static_cast<char>(type);
  bytes_.append(data);
  return true;
}

// Appends the items of a whole list without its terminator, which Make writes. A null or empty
// list adds nothing and succeeds.
bool ListBuilder::AddRaw(LPCITEMIDLIST pidl) {
  for (Word cb; pidl && (cb = ItemSize(pidl)) != 0; pidl += cb) {
    // A size of 1 cannot even cover the size field. Items appended before it stay in the builder.
    if (cb < 2) return false;
    bytes_.append(reinterpret_cast<const char*>(pidl), cb);
  }
  return true;
}

LPITEMIDLIST ListBuilder::Make() const {
  // The two extra bytes are the zero size that closes the list, so an empty builder still makes a
  // valid empty list. The caller frees the result with CoTaskMemFree; null means no memory.
  auto* p = static_cast<Byte*>(CoTaskMemAlloc(bytes_.size() + 2));
  if (!p) return nullptr;
  std::memcpy(p, bytes_.data(), bytes_.size());
  p[bytes_.size()] = 0;
  p[bytes_.size() + 1] = 0;
  return p;
}

LPITEMIDLIST MakeItem(Byte type, std::string_view data) {
  ListBuilder b;
  return b.Add(type, data) ? b.Make() : nullptr;
}

std::string JoinNative(const std::string& dir, std::string_view name) {
  std::string s = dir;
  // Avoids a doubled slash: "/" and "etc" give "/etc". An empty folder is treated as the root.
  if (s.empty() || s.back() != '/') s += '/';
  s.append(name);
  return s;
}

// ---------------------------------------------------------------------------
// The user's folders

namespace {

// Values found on first use and then kept. An unset optional has not been looked up yet, whereas a
// set but empty `places` means the lookup found nothing and is not repeated.
struct Env {
  std::optional<std::string> home, desktop, documents, places;
  std::string mountFile = "/proc/self/mountinfo";
  bool mountsLoaded = false;
  std::vector<Mount> all, computer, network;
};

Env& TheEnv() {
  static Env env;
  return env;
}

bool IsDir(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty HOME counts as unset; then the password database is asked, and the root is the last
// resort.
std::string RealHome() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// A folder of the user-dirs file ("XDG_DESKTOP_DIR"), "" when not named.
std::string UserDir(const char* key, const std::string& home) {
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) config = c;
  else config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  std::string prefix = std::string(key) + "=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string v = line.substr(prefix.size());
    // The value ends at the last quote on the line, so text after it is ignored.
    auto q = v.rfind('"');
    if (q == std::string::npos) continue;
    v.resize(q);
    // "$HOME/Desktop" becomes the home folder plus "/Desktop". No other variable is expanded, and
    // a value that is not absolute is passed over for a later line.
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return {};
}

}  // namespace

const std::string& HomeDir() {
  Env& e = TheEnv();
  if (!e.home) e.home = RealHome();
  return *e.home;
}

const std::string& DesktopDir() {
  Env& e = TheEnv();
  if (!e.desktop) {
    std::string d = UserDir("XDG_DESKTOP_DIR", HomeDir());
    if (d.empty()) d = HomeDir() + "/Desktop";
    // A folder that does not exist is replaced by the home folder, so callers get a usable path.
    // The choice is kept even if the folder is created later.
    e.desktop = IsDir(d) ? d : HomeDir();
  }
  return *e.desktop;
}

const std::string& DocumentsDir() {
  Env& e = TheEnv();
  if (!e.documents) {
    std::string d = UserDir("XDG_DOCUMENTS_DIR", HomeDir());
    if (d.empty()) d = HomeDir() + "/Documents";
    e.documents = IsDir(d) && d != HomeDir() ? d : HomeDir();
  }
  return *e.documents;
}

const std::string& NetworkPlacesDir() {
  Env& e = TheEnv();
  if (!e.places) {
    const char* r = std::getenv("XDG_RUNTIME_DIR");
    std::string d = r && *r ? std::string(r) + "/gvfs" : std::string();
    // Empty when there is no such folder; callers must test for that.
    e.places = IsDir(d) ? d : std::string();
  }
  return *e.places;
}

// ---------------------------------------------------------------------------
// Mounts

namespace {

// Undoes the octal escapes of mountinfo (\040 for a blank and so on).
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    // Needs three octal digits after the backslash, otherwise the backslash is kept as it stands.
    // \040 is 0*64 + 4*8 + 0 = 32, a blank.
    if (s[i] == '\\' && i + 3 < s.size()) {
      if (oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
        int v = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
        // Refuses a NUL, which would cut the path short in C calls, and values above a byte, such
        // as \777 = 511.
        if (v > 0 && v < 256) {
          out += static_cast<char>(v);
          i += 3;
          continue;
        }
      }
    }
    out += s[i];
  }
  return out;
}

// Matches whole path components, so "/device" is not under "/dev". It does not work for "/"
// itself, as the character after the slash is not another slash; MountOf tests the root
// separately.
bool StartsWithDir(const std::string& path, std::string_view dir) {
  if (path.compare(0, dir.size(), dir) != 0) return false;
  return path.size() == dir.size() || path[dir.size()] == '/';
}

// File systems of the kernel and the system that are no places for files.
bool IsPseudo(const Mount& m) {
  static const char* const kTypes[] = {
      "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
      "tracefs", "configfs", "pstore", "bpf", "mqueue", "hugetlbfs", "fusectl", "binfmt_misc",
      "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "ramfs", "squashfs", "fuse.gvfsd-fuse",
      "fuse.portal", "fuse.lxcfs"};
  for (const char* t : kTypes)
    if (m.fstype == t) return true;
  static const char* const kSystemDirs[] = {"/proc", "/sys", "/dev", "/etc", "/snap", "/boot/efi"};
  for (const char* d : kSystemDirs)
    if (StartsWithDir(m.point, d)) return true;
  // /run holds the system's own tmpfs mounts; removable media appear below
  // /run/media.
  return StartsWithDir(m.point, "/run") && !StartsWithDir(m.point, "/run/media");
}

void LoadMounts() {
  Env& e = TheEnv();
  if (e.mountsLoaded) return;
  std::ifstream in(e.mountFile);
  std::ostringstream ss;
  ss << in.rdbuf();
  e.all = ParseMountInfo(ss.str());
  e.computer.clear();
  e.network.clear();
  // The root is listed first even when the table could not be read. If several lines mount "/",
  // the last one counts.
  Mount root;
  root.point = "/";
  for (const Mount& m : e.all)
    if (m.point == "/") root = m;
  e.computer.push_back(root);
  for (const Mount& m : e.all) {
    if (m.point == "/" || IsPseudo(m)) continue;
    auto same = [&](const Mount& o) { return o.point == m.point; };
    auto it = std::find_if(e.computer.begin(), e.computer.end(), same);
    // Replaced where it stands, so the order of first appearance is kept.
    if (it != e.computer.end()) *it = m;  // mounted over: the last one shows
    else e.computer.push_back(m);
  }
  for (const Mount& m : e.computer)
    if (IsNetworkFileSystem(m.fstype)) e.network.push_back(m);
  e.mountsLoaded = true;
}

}  // namespace

std::vector<Mount> ParseMountInfo(std::string_view text) {
  std::vector<Mount> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string_view> f;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && line[i] == ' ') ++i;
      std::size_t j = line.find(' ', i);
      if (j == std::string_view::npos) j = line.size();
      if (j > i) f.push_back(line.substr(i, j - i));
      i = j;
    }
    // id parent major:minor root point options [optional...] - type source super
    auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    // Optional fields vary in number, so the type and source are found from the dash. In "25 1 8:2
    // / /home rw - ext4 /dev/sda2 rw" the dash is field 6, the mount point is field 4, and ext4
    // and /dev/sda2 follow the dash. Lines that do not fit are skipped, not treated as an error.
    if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3) continue;
    Mount m;
    m.point = Unescape(f[4]);
    if (m.point.empty() || m.point[0] != '/') continue;
    std::string dev(f[2]);
    unsigned maj = 0, min = 0;
    if (std::sscanf(dev.c_str(), "%u:%u", &maj, &min) != 2) continue;
    m.major = maj;
    m.minor = min;
    m.fstype = std::string(dash[1]);
    m.source = Unescape(dash[2]);
    out.push_back(std::move(m));
  }
  return out;
}

const std::vector<Mount>& AllMounts() {
  LoadMounts();
  return TheEnv().all;
}
const std::vector<Mount>& ComputerMounts() {
  LoadMounts();
  return TheEnv().computer;
}
const std::vector<Mount>& NetworkMounts() {
  LoadMounts();
  return TheEnv().network;
}

// Only marks the table as stale; the next query reads it again and replaces the vectors. Pointers
// from MountOf and references to single mounts must not be kept across that.
void ReloadMounts() { TheEnv().mountsLoaded = false; }

// The longest mount point containing the path wins, and >= lets a later mount on the same point
// hide the earlier one. For "/home/x", "/home" beats "/". Null when the table has no match.
const Mount* MountOf(const std::string& path) {
  const Mount* best = nullptr;
  for (const Mount& m : AllMounts())
    if ((m.point == "/" || StartsWithDir(path, m.point)) &&
        (!best || m.point.size() >= best->point.size()))
      best = &m;
  return best;
}

bool IsMountPoint(const std::string& path) {
  for (const Mount& m : AllMounts())
    if (m.point == path) return true;
  return false;
}

bool IsNetworkFileSystem(const std::string& t) {
  static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs",
                                       "fuse.sshfs", "davfs", "fuse.davfs", "fuse.davfs2"};
  for (const char* k : kTypes)
    if (t == k) return true;
  return false;
}

bool IsSlowFileSystem(const std::string& t) {
  // The dot matters: "fuse.sshfs" is slow, but "fuseblk", used for local disks, is not.
  return IsNetworkFileSystem(t) || t == "fuse" || t.compare(0, 5, "fuse.") == 0 || t == "autofs";
}

bool IsRemovable(const Mount& m) {
  // Major 0 marks file systems without a block device of their own, so there is no disk to ask
  // about.
  if (m.major == 0) return false;
  std::string dev = "/sys/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor);
  char real[PATH_MAX];
  if (!::realpath(dev.c_str(), real)) return false;
  std::string p = real;
  // A partition's flag is its disk's.
  struct stat st;
  // For a partition the link leads to a path such as .../sda/sda1, and cutting the last part gives
  // the disk, which holds the `removable` file.
  if (::stat((p + "/partition").c_str(), &st) == 0) p = p.substr(0, p.rfind('/'));
  std::ifstream in(p + "/removable");
  int v = 0;
  return (in >> v) && v == 1;
}

}  // namespace shellns

// ---------------------------------------------------------------------------
// Test support

namespace shelltest {

// Preset values stop the getters from looking anything up. They are taken as given, without
// checking that the folders exist; only an empty `documents` is replaced, by `home`.
void SetFolders(const std::string& home, const std::string& desktop, const std::string& documents) {
  auto& e = shellns::TheEnv();
  e.home = home;
  e.desktop = desktop;
  e.documents = documents.empty() ? home : documents;
}

void SetNetworkPlaces(const std::string& dir) { shellns::TheEnv().places = dir; }

// The file is not opened here but at the next query for mounts.
void SetMountTable(const std::string& mountinfoFile) {
  auto& e = shellns::TheEnv();
  e.mountFile = mountinfoFile;
  e.mountsLoaded = false;
}

// Forgets presets and cached results alike, and goes back to the system's mount table. References
// handed out by the getters before this are no longer valid.
void Reset() { shellns::TheEnv() = shellns::Env{}; }

}  // namespace shelltest
