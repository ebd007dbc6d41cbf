/*
 * Decides which folder each settings or data file is read from and written to, and words the
 * reasons when that fails. Writing turns on ProgramDirWritable: beside the program if it holds,
 * else in the user's folders, where DataFileToWrite first puts a copy of the shipped file.
 * DataFileToRead looks in the user's folder first, so from then on that copy hides the shipped
 * one. The writability answer is found once and kept, while the error texts test the disk again at
 * each call. Test roots, when set, replace the three folders and the writability answer.
 */
#include "app/DataRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/AppUtils.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"

namespace {

struct TTestRoots {
  AnsiString Program, UserData, UserConfig;
  bool Writable = true;
};
// An empty optional means the real folders are in use. Being a local static, it is made on first
// use, whatever the order in which other globals start.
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
  // mkstemp writes the name it chose over the X's in pattern, so the unlink below removes that
  // very file. It never opens an existing one. A folder that does not exist fails here too and
  // counts as not writable.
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
  // A relative, empty or unset value is passed over and the home folder is used. "/srv/d" gives
  // "/srv/d/vellumar/".
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return FromNativePath(std::string(x) + "/vellumar/");
  if (const AnsiString home = UserHomeDir(); !home.empty())
    return IncludeTrailingPathDelimiter(home) + ".local/share/vellumar/";
  // No home folder at all: beside the settings, in a folder of the user's own.
  return UserConfigFolder() + "data/";
}

bool ProgramDirWritable() {
  if (TestRoots()) return TestRoots()->Writable;
  // Probed on the first call only, so files do not change place during a run even if the folder's
  // permissions do. The test answer returns earlier and never gets stored here.
  static const bool writable = FolderWritable(ProgramDataDir());
  return writable;
}

// "/opt/v/app.exe" loses 4 characters and becomes "/opt/v/app.ini"; a name without an extension
// just gains ".ini".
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
  // Returned without a check, so the file may be in neither place and the caller has to cope with
  // that.
  return JoinPath(ProgramDataDir(), Relative);
}

AnsiString DataFileToWrite(const AnsiString& Relative) {
  const AnsiString shipped = JoinPath(ProgramDataDir(), Relative);
  const AnsiString target = ProgramDirWritable() ? shipped : JoinPath(UserDataDir(), Relative);
  const AnsiString folder = ExtractFileDir(target);
  // The folder must be there before the copy below is written into it.
  if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
    throw EFCreateError(Format("Cannot create folder %s", {folder}));
  // Copies only when the target is the user's file and is not there yet, so the user's changes are
  // never overwritten. With no shipped file either, the returned path names a file still to be
  // made.
  if (target != shipped && !FileExists(target) && FileExists(shipped))
    WriteFileAtomic(target, ReadFileBytes(shipped, kDataReadLimit));
  return target;
}

void SetDataRootsForTesting(const AnsiString& ProgramDir, const AnsiString& UserData,
                            const AnsiString& UserConfig, bool ProgramWritable) {
  TestRoots() = TTestRoots{ProgramDir, UserData, UserConfig, ProgramWritable};
}

void ResetDataRootsForTesting() { TestRoots().reset(); }

namespace {

// The system's reason, in words for the user.
AnsiString ReasonText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return Utf8ToAnsi("нет прав на запись");
    case EROFS: return Utf8ToAnsi("файловая система только для чтения");
    case ENOSPC: return Utf8ToAnsi("нет места на диске");
    case EDQUOT: return Utf8ToAnsi("превышена дисковая квота");
    case ENOENT: return Utf8ToAnsi("папки нет");
    case ENOTDIR: return Utf8ToAnsi("на пути к файлу стоит файл, а не папка");
    case EISDIR: return Utf8ToAnsi("это папка");
    default: return SysErrorMessage(error);
  }
}

// The error a write of the file meets: making its folder, making a file in
// it, opening the file itself; 0 when none of them fails now.
int WriteErrorOf(const AnsiString& FileName) {
  const std::string file = ToNativePath(FileName);
  const std::string folder = ToNativePath(ExcludeTrailingPathDelimiter(ExtractFilePath(FileName)));
  std::error_code ec;
  // The error_code form reports failure without throwing. Folders made here stay.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return ec.value();
  std::string probe = (folder.empty() ? std::string(".") : folder) + "/.vellumar-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  // errno is read before any other call can change it.
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(probe.c_str());
  // Opened without O_CREAT or O_TRUNC, so the file's contents stay as they are and no file
  // appears. O_NONBLOCK keeps the open from waiting when the name is a pipe without a reader.
  const int existing = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  // A file that is not there yet is no error, since the probe has just shown that one can be made
  // in the folder.
  if (existing < 0) return errno == ENOENT ? 0 : errno;
  ::close(existing);
  return 0;
}

}  // namespace

AnsiString SettingsNotSavedText(const AnsiString& FileName) {
  AnsiString text = Utf8ToAnsi("Настройки не сохранены: не удалось записать файл ") + FileName;
  // If the cause has gone by now, the error is 0 and the text names the file without a reason.
  if (const int error = WriteErrorOf(FileName); error != 0) text += " (" + ReasonText(error) + ")";
  text += ".";
  if (!ProgramDirWritable())
    text += "\n" + Utf8ToAnsi("Папка программы ") + ExcludeTrailingPathDelimiter(ProgramDataDir()) +
            Utf8ToAnsi(" закрыта для записи.");
  return text;
}

std::vector<AnsiString> UnreadableDataFolders() {
  std::vector<AnsiString> result;
  for (const char* name : {"Patterns", "Templates", "Syntax", "Help"}) {
    bool present = false;
    for (const AnsiString& root : {UserDataDir(), ProgramDataDir()}) {
      const AnsiString folder = root + name;
      const std::string native = ToNativePath(folder);
      struct stat st {};
      // Either root may lack the folder, so nothing is reported yet.
      if (::stat(native.c_str(), &st) != 0) continue;
      // Set before the checks below, so a "Patterns" that exists but cannot be listed gets its own
      // line and not the "missing" one as well.
      present = true;
      if (!S_ISDIR(st.st_mode)) {
        result.push_back(Utf8ToAnsi("Папка данных не прочитана: ") + folder + Utf8ToAnsi(" (это не папка)"));
        continue;
      }
      DIR* dir = ::opendir(native.c_str());
      if (!dir) {
        // Kept at once, because building the message may change errno before strerror reads it.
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
