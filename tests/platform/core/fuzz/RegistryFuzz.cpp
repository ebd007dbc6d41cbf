// Fuzz entry point of the registry store's reader, built with libFuzzer (see
// tests/platform/CMakeLists.txt). Each input is a store file. Whatever it
// holds, reading it must not fail; a store that was read is walked whole; a
// change saves it, and the saved file must read back to the same store; a
// store that cannot be read whole must never be written.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "registry fuzz fault: %s\n", what);
  std::abort();
}

// A folder of the run's own, removed when the run ends.
struct RunFolder {
  std::string path;
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& Folder() {
  static const RunFolder dir{[] {
    // In memory where there is such a folder: every save is flushed to disk.
    std::string tmpl = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/vellumar-regfuzz-XXXXXX"
                                                       : "/tmp/vellumar-regfuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) Fault("no temporary folder");
    return tmpl;
  }()};
  return dir.path;
}

AnsiString UseStore(const char* name) {
  const std::string path = Folder() + "/" + name;
  ::setenv("VELLUMAR_REGISTRY", path.c_str(), 1);
  return FromNativePath(path);
}

// Reads every key and value below the root, a bounded number of keys.
void Walk(HKEY root) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(root);
  std::vector<AnsiString> pending{""};
  int keys = 0;
  TStringList names;
  while (!pending.empty() && ++keys < 5000) {
    const AnsiString path = pending.back();
    pending.pop_back();
    if (!reg.OpenKeyReadOnly("\\" + path)) Fault("a listed key cannot be opened");
    reg.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i) {
      const AnsiString n = names[i];
      TRegDataInfo info;
      if (!reg.GetDataInfo(n, info)) Fault("a listed value has no data");
      char buf[64];
      try {
        switch (info.RegData) {
          case rdString:
          case rdExpandString: reg.ReadString(n); break;
          case rdInteger: reg.ReadInteger(n); break;
          default:
            if (info.DataSize <= static_cast<int>(sizeof buf)) reg.ReadBinaryData(n, buf, sizeof buf);
        }
      } catch (const ERegistryException&) {
        Fault("a listed value cannot be read as its own type");
      }
    }
    reg.GetKeyNames(&names);
    for (int i = 0; i < names.Count(); ++i) pending.push_back(path.empty() ? names[i] : path + "\\" + names[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  const AnsiString store = UseStore("store.dat");
  WriteFileAtomic(store, input);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG})
    Walk(root);

  TRegistry reg;
  if (!reg.OpenKey("\\Fuzz", true)) {
    // Not a store, or not one that can be read whole: left as it was.
    if (ReadFileBytes(store) != input) Fault("a store that was not read was written");
    return 0;
  }
  reg.WriteString("v", "one");
  const AnsiString saved = ReadFileBytes(store);

  // The saved store, read again and changed back and forth, saves the same.
  const AnsiString copy = UseStore("copy.dat");
  WriteFileAtomic(copy, saved);
  TRegistry again;
  if (!again.OpenKey("\\Fuzz", false)) Fault("the saved store lost a key");
  if (again.ReadString("v") != "one") Fault("the saved store lost a value");
  again.WriteString("v", "two");
  again.WriteString("v", "one");
  if (ReadFileBytes(copy) != saved) Fault("a saved store reads back differently");
  return 0;
}
