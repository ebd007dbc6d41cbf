#include "platform/core/Registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/core/XdgAssociations.h"

// The store file is text, one record a line:
//   VellumarRegistry 1
//   key HKEY_CURRENT_USER\Software\Vellumar
//   value sz Name Text
//   value dword Count -5
// A key line opens a key (its whole path, components separated by "\"); the
// value lines after it belong to that key. Names and data are escaped: every
// byte below "!" or above "~", and "%", "\" and "@", is written as "%XX"; an
// empty name or datum is written as "@". So any bytes survive the round trip.

namespace {

constexpr std::string_view kHeader = "VellumarRegistry 1";

struct Value {
  AnsiString name;
  TRegDataType type = TRegDataType::rdUnknown;
  std::string data;  // an integer as four bytes, low byte first
};

// Keys deeper than this are refused, as the registry the program was made
// for refuses them; it also bounds the work and memory of every walk.
constexpr std::size_t kMaxDepth = 512;

struct Key {
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Frees the sub-keys one by one rather than one call per level.
  ~Key() {
    std::vector<std::unique_ptr<Key>> pending;
    auto takeSubKeys = [&pending](Key& k) {
      for (auto& entry : k.subKeys) pending.push_back(std::move(entry.second));
      k.subKeys.clear();
    };
    takeSubKeys(*this);
    while (!pending.empty()) {
      std::unique_ptr<Key> k = std::move(pending.back());
      pending.pop_back();
      takeSubKeys(*k);
    }
  }

  AnsiString name;
  std::vector<Value> values;
  // Sub-keys by their name in upper case, so that the order of the map is
  // the order of the names without regard to case.
  std::map<AnsiString, std::unique_ptr<Key>> subKeys;

  Value* FindValue(const AnsiString& n) {
    for (Value& v : values)
      if (AnsiSameText(v.name, n)) return &v;
    return nullptr;
  }
  Key* FindSub(const AnsiString& n) {
    auto it = subKeys.find(AnsiUpperCase(n));
    return it == subKeys.end() ? nullptr : it->second.get();
  }
  Key* AddSub(const AnsiString& n) {
    auto& slot = subKeys[AnsiUpperCase(n)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = n;
    }
    return slot.get();
  }
};

struct RootName {
  HKEY key;
  const char* name;
};
constexpr RootName kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

// What identifies one version of the file on disk.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeSec = 0;
  long long mtimeNsec = 0;
  long long ctimeSec = 0;
  long long ctimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const AnsiString& fileName) {
  FileStamp s;
  struct stat st {};
  if (::stat(ToNativePath(fileName).c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

AnsiString Escape(std::string_view s) {
  if (s.empty()) return "@";
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c > '~' || c == '%' || c == '\\' || c == '@') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view s, AnsiString& out) {
  out.clear();
  if (s == "@") return true;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]);
    int lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string IntBytes(int v) {
  auto u = static_cast<std::uint32_t>(v);
  std::string d(4, '\0');
  for (int i = 0; i < 4; ++i) d[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return d;
}

int BytesInt(const std::string& d) {
  std::uint32_t u = 0;
  for (size_t i = 0; i < 4 && i < d.size(); ++i)
    u |= static_cast<std::uint32_t>(static_cast<unsigned char>(d[i])) << (8 * i);
  return static_cast<int>(u);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> f;
  size_t start = 0;
  while (start <= line.size()) {
    size_t sp = line.find(' ', start);
    if (sp == std::string_view::npos) sp = line.size();
    f.push_back(line.substr(start, sp - start));
    start = sp + 1;
  }
  return f;
}

// Splits a key path at "\"; empty components (doubled, leading or trailing
// separators) are dropped.
std::vector<AnsiString> SplitPath(std::string_view path) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t sep = path.find('\\', start);
    if (sep == std::string_view::npos) sep = path.size();
    if (sep > start) parts.emplace_back(path.substr(start, sep - start));
    start = sep + 1;
  }
  return parts;
}

AnsiString JoinKeyPath(const std::vector<AnsiString>& parts) {
  AnsiString s;
  for (const AnsiString& p : parts) {
    if (!s.empty()) s += '\\';
    s += p;
  }
  return s;
}

const char* TypeName(TRegDataType t) {
  switch (t) {
    case TRegDataType::rdString: return "sz";
    case TRegDataType::rdExpandString: return "expand";
    case TRegDataType::rdInteger: return "dword";
    case TRegDataType::rdBinary: return "binary";
    case TRegDataType::rdUnknown: break;
  }
  return "none";
}

bool TypeFromName(std::string_view n, TRegDataType& t) {
  for (TRegDataType c : {TRegDataType::rdString, TRegDataType::rdExpandString,
                         TRegDataType::rdInteger, TRegDataType::rdBinary, TRegDataType::rdUnknown}) {
    if (n == TypeName(c)) {
      t = c;
      return true;
    }
  }
  return false;
}

class Store {
public:
  explicit Store(AnsiString fileName) : fileName_(std::move(fileName)) {}

  // Reads the file again when it changed since it was last read or written.
  void Sync() {
    FileStamp now = StampOf(fileName_);
    // A store that could not be read is tried again each time.
    if (loaded_ && !broken_ && now == stamp_) return;
    roots_.clear();
    broken_ = false;
    problem_.clear();
    loaded_ = true;
    stamp_ = now;
    if (!now.exists) return;
    AnsiString data;
    try {
      data = ReadFileBytes(fileName_, kSettingsReadLimit);
    } catch (const Exception& e) {
      broken_ = true;
      problem_ = e.Message();
      return;
    }
    if (!Parse(data)) {
      roots_.clear();
      broken_ = true;
    }
  }

  // Why the store cannot be changed (it could not be read whole) or why the
  // last save failed.
  const AnsiString& Problem() const { return problem_; }

  // Saves the whole store; on failure the store is read again from the file
  // at the next access, so memory never holds what the file does not.
  bool Save() {
    if (broken_) {
      loaded_ = false;
      return false;
    }
    try {
      WriteFileAtomic(fileName_, Serialize());
    } catch (const Exception& e) {
      loaded_ = false;
      problem_ = e.Message();
      return false;
    }
    stamp_ = StampOf(fileName_);
    return true;
  }

  bool Writable() const { return !broken_; }

  static bool TooDeep(const std::vector<AnsiString>& path) { return path.size() > kMaxDepth; }

  Key* Root(HKEY root, bool create) {
    bool known = false;
    for (const RootName& r : kRoots) known = known || r.key == root;
    if (!known) return nullptr;
    auto it = roots_.find(root);
    if (it != roots_.end()) return it->second.get();
    if (!create) return nullptr;
    auto& slot = roots_[root];
    slot = std::make_unique<Key>();
    return slot.get();
  }

  Key* Find(HKEY root, const std::vector<AnsiString>& path) {
    // A root key always exists, even while it holds nothing.
    Key* k = Root(root, path.empty());
    for (size_t i = 0; k && i < path.size(); ++i) k = k->FindSub(path[i]);
    return k;
  }

  // Answers the key and whether anything was created; null for a path
  // deeper than the limit.
  Key* Create(HKEY root, const std::vector<AnsiString>& path, bool& created) {
    created = false;
    if (TooDeep(path)) return nullptr;
    Key* k = Root(root, true);
    for (size_t i = 0; k && i < path.size(); ++i) {
      Key* sub = k->FindSub(path[i]);
      if (!sub) {
        sub = k->AddSub(path[i]);
        created = true;
      }
      k = sub;
    }
    return k;
  }

  bool Delete(HKEY root, const std::vector<AnsiString>& path) {
    if (path.empty()) return false;
    std::vector<AnsiString> parentPath(path.begin(), path.end() - 1);
    Key* parent = Find(root, parentPath);
    if (!parent) return false;
    return parent->subKeys.erase(AnsiUpperCase(path.back())) > 0;
  }

private:
  // False when the store cannot be read whole (Problem() says why); damaged
  // lines are skipped and the rest kept.
  bool Parse(std::string_view data) {
    size_t start = 0;
    bool first = true;
    int lineNo = 0;
    Key* current = nullptr;
    while (start < data.size()) {
      size_t end = data.find('\n', start);
      if (end == std::string_view::npos) end = data.size();
      std::string_view line = data.substr(start, end - start);
      start = end + 1;
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (first) {
        if (line != kHeader) {
          problem_ = Format("The file \"%s\" is not a registry store", {fileName_});
          return false;
        }
        first = false;
        continue;
      }
      std::vector<std::string_view> f = SplitFields(line);
      if (f.size() == 2 && f[0] == "key") {
        bool tooDeep = false;
        current = ParseKey(f[1], tooDeep);
        if (tooDeep) {
          // Dropping the key would lose it at the next save: the store is
          // left as it is.
          problem_ = Format("The registry store \"%s\" cannot be read whole: the key on line %d is deeper than %d levels",
                            {fileName_, lineNo, static_cast<int>(kMaxDepth)});
          return false;
        }
      } else if (f.size() == 4 && f[0] == "value" && current) {
        ParseValue(*current, f[1], f[2], f[3]);
      }
      // Anything else is damage: the line is skipped and the rest kept.
    }
    if (first) problem_ = Format("The file \"%s\" is not a registry store", {fileName_});
    return !first;
  }

  Key* ParseKey(std::string_view path, bool& tooDeep) {
    size_t sep = path.find('\\');
    std::string_view rootName = path.substr(0, sep);
    HKEY root = 0;
    for (const RootName& r : kRoots)
      if (rootName == r.name) root = r.key;
    if (!root) return nullptr;
    std::vector<AnsiString> parts;
    if (sep != std::string_view::npos) {
      for (const AnsiString& p : SplitPath(path.substr(sep + 1))) {
        AnsiString name;
        // A name holds no separator: the API could never reach that key.
        if (!Unescape(p, name) || name.empty() || name.find('\\') != AnsiString::npos) return nullptr;
        if (parts.size() == kMaxDepth) {
          tooDeep = true;
          return nullptr;
        }
        parts.push_back(std::move(name));
      }
    }
    bool created;
    return Create(root, parts, created);
  }

  static void ParseValue(Key& key, std::string_view type, std::string_view name,
                         std::string_view data) {
    Value v;
    if (!TypeFromName(type, v.type) || !Unescape(name, v.name)) return;
    if (v.type == TRegDataType::rdInteger) {
      Int64 n = 0;
      if (!TryStrToInt64(AnsiString(data), n) || n < INT32_MIN || n > INT32_MAX) return;
      v.data = IntBytes(static_cast<int>(n));
    } else if (!Unescape(data, v.data)) {
      return;
    }
    if (Value* old = key.FindValue(v.name))
      *old = std::move(v);
    else
      key.values.push_back(std::move(v));
  }

  AnsiString Serialize() const {
    AnsiString out(kHeader);
    out += '\n';
    for (const RootName& r : kRoots) {
      auto it = roots_.find(r.key);
      if (it != roots_.end()) WriteTree(out, r.name, *it->second);
    }
    return out;
  }

  // Writes a key and every key below it, walking the tree with a stack of
  // its own and one path that grows and shrinks as the walk goes. A key line
  // is written for a key with values or without sub-keys: the keys above
  // are implied by the paths below them.
  static void WriteTree(AnsiString& out, const char* rootName, const Key& root) {
    struct Frame {
      const Key* key;
      std::map<AnsiString, std::unique_ptr<Key>>::const_iterator next;
      size_t pathLength;
    };
    AnsiString path = rootName;
    std::vector<Frame> stack;
    auto enter = [&](const Key& k) {
      if (!k.values.empty() || k.subKeys.empty()) WriteKey(out, path, k);
      stack.push_back(Frame{&k, k.subKeys.begin(), path.size()});
    };
    enter(root);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.key->subKeys.end()) {
        stack.pop_back();
        continue;
      }
      const Key& sub = *f.next->second;
      ++f.next;
      path.resize(f.pathLength);
      path += '\\';
      path += Escape(sub.name);
      enter(sub);
    }
  }

  static void WriteKey(AnsiString& out, const AnsiString& path, const Key& key) {
    out += "key ";
    out += path;
    out += '\n';
    for (const Value& v : key.values) {
      out += "value ";
      out += TypeName(v.type);
      out += ' ';
      out += Escape(v.name);
      out += ' ';
      out += v.type == TRegDataType::rdInteger ? IntToStr(BytesInt(v.data)) : Escape(v.data);
      out += '\n';
    }
  }

  AnsiString fileName_;
  bool loaded_ = false;
  bool broken_ = false;
  AnsiString problem_;
  FileStamp stamp_;
  std::map<HKEY, std::unique_ptr<Key>> roots_;
};

std::mutex& StoreMutex() {
  static std::mutex m;
  return m;
}

// The store of the current store file, read again when the file changed.
Store& CurrentStore() {
  static std::map<AnsiString, std::unique_ptr<Store>> stores;
  AnsiString fileName = TRegistry::StoreFileName();
  auto& slot = stores[fileName];
  if (!slot) slot = std::make_unique<Store>(fileName);
  slot->Sync();
  return *slot;
}

// The class library's message, and the reason after it when one is known.
[[noreturn]] void RegError(const char* fmt, const AnsiString& name, const AnsiString& reason = {}) {
  throw ERegistryException(Format(fmt, {name}) + (reason.empty() ? AnsiString() : ". " + reason));
}

}  // namespace

// ---------------------------------------------------------------------------

TRegistry::TRegistry() = default;

TRegistry::TRegistry(Cardinal AAccess) : access_(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

AnsiString TRegistry::StoreFileName() {
  const char* env = std::getenv("VELLUMAR_REGISTRY");
  if (env && *env) return FromNativePath(env);
  return IncludeTrailingPathDelimiter(UserConfigDir()) + "registry.dat";
}

void TRegistry::SetRootKey(HKEY Value) {
  if (Value == rootKey_) return;
  rootKey_ = Value;
  CloseKey();
}

void TRegistry::CloseKey() {
  open_ = false;
  writable_ = false;
  currentPath_.clear();
}

namespace {

// The full path of Key: below the current key when relative and a key is
// open, else below the root.
std::vector<AnsiString> Resolve(const AnsiString& Key, bool open, const AnsiString& current) {
  bool relative = Key.empty() || Key[0] != '\\';
  std::vector<AnsiString> parts;
  if (relative && open) parts = SplitPath(current);
  for (AnsiString& p : SplitPath(Key)) parts.push_back(std::move(p));
  return parts;
}

// The program's verb on a file type, HKEY_CLASSES_ROOT\<ext>file\shell\Vellumar
// and its sub-key "Command", is a view of the desktop's associations: the
// key exists while the desktop opens the extension with us. Answers the
// extension and whether the path is the "Command" sub-key.
constexpr std::string_view kOwnVerb = "Vellumar";

bool AssociationKey(HKEY root, const std::vector<AnsiString>& path, AnsiString& ext, bool& command) {
  if (root != HKEY_CLASSES_ROOT || path.size() < 3 || path.size() > 4) return false;
  const AnsiString& type = path[0];
  if (type.size() <= 4 || !AnsiSameText(type.substr(type.size() - 4), "file") || !AnsiSameText(path[1], "shell") ||
      !AnsiSameText(path[2], AnsiString(kOwnVerb)))
    return false;
  command = path.size() == 4;
  if (command && !AnsiSameText(path[3], "Command")) return false;
  ext = type.substr(0, type.size() - 4);
  return true;
}

bool Associated(const AnsiString& ext) {
  try {
    return DesktopIsAssociated(ext, AnsiString(kOwnVerb));
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool TRegistry::Open(const AnsiString& Key, bool CanCreate, bool ReadOnly) {
  std::lock_guard lock(StoreMutex());
  Store& store = CurrentStore();
  std::vector<AnsiString> path = Resolve(Key, open_, currentPath_);
  AnsiString ext;
  bool command = false;
  if (AssociationKey(rootKey_, path, ext, command)) {
    // Opened for creating, the key comes into being when its command is
    // written.
    if (!(CanCreate && !ReadOnly) && !Associated(ext)) return false;
    open_ = true;
    writable_ = !ReadOnly && (access_ & KEY_SET_VALUE) != 0;
    currentPath_ = JoinKeyPath(path);
    return true;
  }
  ::Key* k = store.Find(rootKey_, path);
  if (!k && CanCreate && !ReadOnly) {
    if (!store.Writable()) return false;
    bool created = false;
    k = store.Create(rootKey_, path, created);
    if (k && created && !store.Save()) return false;
  }
  if (!k) return false;
  open_ = true;
  writable_ = !ReadOnly && (access_ & KEY_SET_VALUE) != 0;
  currentPath_ = JoinKeyPath(path);
  return true;
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) { return Open(Key, CanCreate, false); }

bool TRegistry::OpenKeyReadOnly(const AnsiString& Key) { return Open(Key, false, true); }

bool TRegistry::CreateKey(const AnsiString& Key) {
  std::lock_guard lock(StoreMutex());
  Store& store = CurrentStore();
  std::vector<AnsiString> path = Resolve(Key, open_, currentPath_);
  if (store.Find(rootKey_, path)) return false;
  bool created = false;
  if (Store::TooDeep(path))
    RegError("Failed to create key %s", Key, Format("It is deeper than %d levels", {static_cast<int>(kMaxDepth)}));
  if (!store.Writable() || !store.Create(rootKey_, path, created) || !store.Save())
    RegError("Failed to create key %s", Key, store.Problem());
  return true;
}

bool TRegistry::DeleteKey(const AnsiString& Key) {
  std::lock_guard lock(StoreMutex());
  Store& store = CurrentStore();
  std::vector<AnsiString> path = Resolve(Key, open_, currentPath_);
  AnsiString ext;
  bool command = false;
  if (AssociationKey(rootKey_, path, ext, command)) {
    // The values kept for the key go too; the answer is the desktop's.
    if (store.Writable() && store.Delete(rootKey_, path)) store.Save();
    try {
      return DesktopDissociate(ext, AnsiString(kOwnVerb));
    } catch (const Exception& e) {
      RegError("Failed to delete key %s", Key, e.Message());
    }
  }
  if (!store.Writable() || !store.Delete(rootKey_, path)) return false;
  return store.Save();
}

bool TRegistry::KeyExists(const AnsiString& Key) {
  std::lock_guard lock(StoreMutex());
  std::vector<AnsiString> path = Resolve(Key, open_, currentPath_);
  AnsiString ext;
  bool command = false;
  if (AssociationKey(rootKey_, path, ext, command)) return Associated(ext);
  return CurrentStore().Find(rootKey_, path) != nullptr;
}

namespace {

// The current key of a registry object, or null when none is open (or it
// has been deleted meanwhile).
Key* CurrentKeyOf(bool open, HKEY root, const AnsiString& path) {
  if (!open) return nullptr;
  return CurrentStore().Find(root, SplitPath(path));
}

}  // namespace

bool TRegistry::HasSubKeys() {
  std::lock_guard lock(StoreMutex());
  Key* k = CurrentKeyOf(open_, rootKey_, currentPath_);
  return k && !k->subKeys.empty();
}

bool TRegistry::ValueExists(const AnsiString& Name) {
  std::lock_guard lock(StoreMutex());
  Key* k = CurrentKeyOf(open_, rootKey_, currentPath_);
  return k && k->FindValue(Name);
}

bool TRegistry::DeleteValue(const AnsiString& Name) {
  std::lock_guard lock(StoreMutex());
  Store& store = CurrentStore();
  Key* k = CurrentKeyOf(open_, rootKey_, currentPath_);
  if (!k || !writable_ || !store.Writable()) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (AnsiSameText(it->name, Name)) {
      k->values.erase(it);
      return store.Save();
    }
  }
  return false;
}

void TRegistry::GetKeyNames(TStrings* Strings) {
  std::vector<AnsiString> names;
  {
    std::lock_guard lock(StoreMutex());
    if (Key* k = CurrentKeyOf(open_, rootKey_, currentPath_))
      for (const auto& [folded, sub] : k->subKeys) names.push_back(sub->name);
  }
  // Our verb on a file type is listed only while the desktop has it, as it
  // opens only then, whatever the store keeps for it.
  if (open_) {
    std::vector<AnsiString> path = SplitPath(currentPath_);
    std::erase_if(names, [&](const AnsiString& n) {
      path.push_back(n);
      AnsiString ext;
      bool command = false;
      const bool hidden = AssociationKey(rootKey_, path, ext, command) && !Associated(ext);
      path.pop_back();
      return hidden;
    });
  }
  Strings->BeginUpdate();
  Strings->Clear();
  for (const AnsiString& n : names) Strings->Add(n);
  Strings->EndUpdate();
}

void TRegistry::GetValueNames(TStrings* Strings) {
  std::vector<AnsiString> names;
  {
    std::lock_guard lock(StoreMutex());
    if (Key* k = CurrentKeyOf(open_, rootKey_, currentPath_))
      for (const Value& v : k->values) names.push_back(v.name);
  }
  Strings->BeginUpdate();
  Strings->Clear();
  for (const AnsiString& n : names) Strings->Add(n);
  Strings->EndUpdate();
}

bool TRegistry::GetDataInfo(const AnsiString& ValueName, TRegDataInfo& Info) {
  std::lock_guard lock(StoreMutex());
  Info = TRegDataInfo{};
  Key* k = CurrentKeyOf(open_, rootKey_, currentPath_);
  const Value* v = k ? k->FindValue(ValueName) : nullptr;
  if (!v) return false;
  Info.RegData = v->type;
  Info.DataSize = static_cast<int>(v->data.size());
  if (v->type == TRegDataType::rdString || v->type == TRegDataType::rdExpandString) ++Info.DataSize;
  return true;
}

int TRegistry::GetDataSize(const AnsiString& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const AnsiString& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : TRegDataType::rdUnknown;
}

namespace {

// A copy of the value, false when it does not exist.
bool GetValue(bool open, HKEY root, const AnsiString& path, const AnsiString& name, Value& out) {
  std::lock_guard lock(StoreMutex());
  Key* k = CurrentKeyOf(open, root, path);
  const Value* v = k ? k->FindValue(name) : nullptr;
  if (!v) return false;
  out = *v;
  return true;
}

}  // namespace

void TRegistry::PutData(const AnsiString& Name, TRegDataType Type, std::string_view Data) {
  std::lock_guard lock(StoreMutex());
  Store& store = CurrentStore();
  Key* k = CurrentKeyOf(open_, rootKey_, currentPath_);
  AnsiString ext;
  bool command = false;
  const bool association = open_ && AssociationKey(rootKey_, SplitPath(currentPath_), ext, command);
  if (!(k || association) || !writable_) RegError("Failed to set data for '%s'", Name);
  if (!store.Writable()) RegError("Failed to set data for '%s'", Name, store.Problem());
  if (association && command && Name.empty()) {
    // The command installs the association; the value is kept only when
    // that worked.
    try {
      DesktopAssociate(ext, AnsiString(kOwnVerb), DesktopProgramOfCommand(AnsiString(Data)));
    } catch (const Exception& e) {
      RegError("Failed to set data for '%s'", Name, e.Message());
    }
  }
  if (!k) {
    // The values written to the view are kept as written, in the store.
    bool created = false;
    k = store.Create(rootKey_, SplitPath(currentPath_), created);
  }
  if (Value* v = k->FindValue(Name)) {
    if (v->type == Type && v->data == Data) return;
    v->type = Type;
    v->data = AnsiString(Data);
  } else {
    k->values.push_back(Value{Name, Type, AnsiString(Data)});
  }
  if (!store.Save()) RegError("Failed to set data for '%s'", Name, store.Problem());
}

AnsiString TRegistry::ReadString(const AnsiString& Name) {
  Value v;
  if (!GetValue(open_, rootKey_, currentPath_, Name, v)) return "";
  if (v.type == TRegDataType::rdString || v.type == TRegDataType::rdExpandString) return v.data;
  if (v.data.empty()) return "";
  RegError("Invalid data type for '%s'", Name);
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
  PutData(Name, TRegDataType::rdString, Value);
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
  PutData(Name, TRegDataType::rdExpandString, Value);
}

int TRegistry::ReadInteger(const AnsiString& Name) {
  Value v;
  if (!GetValue(open_, rootKey_, currentPath_, Name, v)) RegError("Failed to get data for '%s'", Name);
  if (v.type != TRegDataType::rdInteger) RegError("Invalid data type for '%s'", Name);
  return BytesInt(v.data);
}

void TRegistry::WriteInteger(const AnsiString& Name, int Value) {
  PutData(Name, TRegDataType::rdInteger, IntBytes(Value));
}

bool TRegistry::ReadBool(const AnsiString& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const AnsiString& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

int TRegistry::ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize) {
  Value v;
  if (!GetValue(open_, rootKey_, currentPath_, Name, v)) return 0;
  int size = static_cast<int>(v.data.size());
  if ((v.type != TRegDataType::rdBinary && v.type != TRegDataType::rdUnknown) || size > BufSize ||
      (size > 0 && !Buffer))
    RegError("Invalid data type for '%s'", Name);
  if (size > 0) std::memcpy(Buffer, v.data.data(), static_cast<size_t>(size));
  return size;
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize) {
  if (BufSize < 0 || (BufSize > 0 && !Buffer)) RegError("Failed to set data for '%s'", Name);
  PutData(Name, TRegDataType::rdBinary,
          std::string_view(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize)));
}
