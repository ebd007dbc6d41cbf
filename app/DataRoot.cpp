#include "app/DataRoot.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/AppUtils.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

namespace {

struct TTestRoots {
  AnsiString Program, UserData, UserConfig;
  bool Writable = true;
};
std::optional<TTestRoots>& TestRoots() {
  static std::optional<TTestRoots> roots;
  return roots;
}

AnsiString UserConfigFolder() {
  if (TestRoots()) return IncludeTrailingPathDelimiter(TestRoots()->UserConfig);
  return IncludeTrailingPathDelimiter(UserConfigDir());
}

bool FolderWritable(const AnsiString& dir) {
  // Making a file is the only sure test (a read-only mount, or root's view
  // of a folder whose mode says otherwise).
  std::string pattern = ToNativePath(IncludeTrailingPathDelimiter(dir)) + ".vellumar-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(pattern.c_str());
  return true;
}

}  // namespace

AnsiString ProgramDataDir() {
  if (TestRoots()) return IncludeTrailingPathDelimiter(TestRoots()->Program);
  return ExeDirectory();
}

AnsiString UserDataDir() {
  if (TestRoots()) return IncludeTrailingPathDelimiter(TestRoots()->UserData);
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::string(h) + "/.local/share";
  else
    base = "/tmp";
  return FromNativePath(base + "/vellumar/");
}

bool ProgramDirWritable() {
  if (TestRoots()) return TestRoots()->Writable;
  static const bool writable = FolderWritable(ProgramDataDir());
  return writable;
}

AnsiString IniFileNameFor(const AnsiString& ProgramPath) {
  const AnsiString ext = FileExtPart(ProgramPath);
  return ProgramPath.substr(0, ProgramPath.size() - ext.size()) + ".ini";
}

AnsiString SettingsFileName() {
  const AnsiString beside = IniFileNameFor(ProgramDataDir() + FileNamePart(CmdLineParam(0)));
  if (ProgramDirWritable()) return beside;
  return UserConfigFolder() + FileNamePart(beside);
}

AnsiString DataFileToRead(const AnsiString& Relative) {
  const AnsiString user = JoinPath(UserDataDir(), Relative);
  if (FileExists(user)) return user;
  return JoinPath(ProgramDataDir(), Relative);
}

AnsiString DataFileToWrite(const AnsiString& Relative) {
  const AnsiString shipped = JoinPath(ProgramDataDir(), Relative);
  const AnsiString target = ProgramDirWritable() ? shipped : JoinPath(UserDataDir(), Relative);
  const AnsiString folder = ExtractFileDir(target);
  if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
    throw EFCreateError(Format("Cannot create folder %s", {folder}));
  if (target != shipped && !FileExists(target) && FileExists(shipped))
    WriteFileAtomic(target, ReadFileBytes(shipped));
  return target;
}

void SetDataRootsForTesting(const AnsiString& ProgramDir, const AnsiString& UserData,
                            const AnsiString& UserConfig, bool ProgramWritable) {
  TestRoots() = TTestRoots{ProgramDir, UserData, UserConfig, ProgramWritable};
}

void ResetDataRootsForTesting() { TestRoots().reset(); }

std::vector<AnsiString> UnreadableDataFolders() {
  std::vector<AnsiString> result;
  for (const char* name : {"Patterns", "Templates", "Syntax", "Help"}) {
    bool present = false;
    for (const AnsiString& root : {UserDataDir(), ProgramDataDir()}) {
      const AnsiString folder = root + name;
      const std::string native = ToNativePath(folder);
      struct stat st {};
      if (::stat(native.c_str(), &st) != 0) continue;
      present = true;
      if (!S_ISDIR(st.st_mode)) {
        result.push_back(Utf8ToAnsi("Папка данных не прочитана: ") + folder + Utf8ToAnsi(" (это не папка)"));
        continue;
      }
      DIR* dir = ::opendir(native.c_str());
      if (!dir) {
        const int error = errno;
        result.push_back(Utf8ToAnsi("Папка данных не прочитана: ") + folder + " (" + std::strerror(error) + ")");
        continue;
      }
      ::closedir(dir);
    }
    // Only the snippet libraries, hints and completion lists have no
    // defaults without their folder.
    if (!present && std::strcmp(name, "Patterns") == 0)
      result.push_back(Utf8ToAnsi("Нет папки данных: ") + ProgramDataDir() + name);
  }
  return result;
}
