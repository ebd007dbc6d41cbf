// The interpreter's runs: temporary files made new beside the document (or
// in the user's folder where the document's takes none), the user's alone
// and gone when the program ends; the captured run with the loop running,
// and the error line of a check.

#include "app/ScriptRun.h"

#include <cctype>
#include <exception>
#include <memory>
#include <random>

#include "app/DataRoot.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/NewFile.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ProcessWait.h"

namespace {

constexpr int kNames = 256;

int RandomName() {
  static std::mt19937 engine{std::random_device{}()};
  return static_cast<int>(engine() % kNames);
}

}  // namespace

AnsiString ScriptRunFolder(const AnsiString& FileName, bool Untitled) {
  if (!Untitled) return IncludeTrailingPathDelimiter(ExtractFilePath(FileName));
  if (ProgramDirWritable()) return IncludeTrailingPathDelimiter(ProgramDataDir());
  const AnsiString user = IncludeTrailingPathDelimiter(UserDataDir());
  ForceDirectories(user);
  return user;
}

AnsiString CreateTempScript(const AnsiString& Folder, TStrings* Lines, AnsiString& Error,
                            const std::function<int()>& Random) {
  Error.clear();
  // The lines go out as a save writes them: the document's own breaks
  // (its heredocs, strings and the text after "?>" hold them).
  TStringStream text;
  if (Lines) Lines->SaveToStream(text);
  const int first = (Random ? Random() : RandomName()) % kNames;
  for (int i = 0; i < kNames; ++i) {
    const AnsiString name = "php_" + IntToStr((first + i) % kNames) + ".tmp";
    const AnsiString script = Folder + name;
    const AnsiString output = Folder + "Debug_" + name;
    bool exists = false;
    if (Lines) {
      if (!CreateNewFile(script, &Error, &exists, text.DataString())) {
        if (exists) continue;
        return {};
      }
      DeleteTemporaryFileAtEnd(script);
    }
    if (!CreateNewFile(output, &Error, &exists)) {
      if (Lines) {
        ForgetTemporaryFile(script);
        DeleteFile(script);
      }
      if (exists) continue;
      return {};
    }
    DeleteTemporaryFileAtEnd(output);
    Error.clear();
    return name;
  }
  Error = Utf8ToAnsi("Нет свободного имени для временного файла в папке ") + Folder +
          Utf8ToAnsi(" (заняты все php_0.tmp ... php_255.tmp)");
  return {};
}

AnsiString CreateRunScript(const AnsiString& Folder, TStrings* Lines, bool Saved, AnsiString& FilesFolder,
                           bool& Copied, AnsiString& Error) {
  FilesFolder = Folder;
  Copied = true;
  AnsiString name = CreateTempScript(Folder, Lines, Error);
  const AnsiString user = IncludeTrailingPathDelimiter(UserDataDir());
  if (!name.empty() || Folder == user) return name;
  // The folder takes no new file of ours: the user's own folder does. A
  // copy there would see that folder as its own (__DIR__, __FILE__), so
  // the document runs as itself wherever its file says what it shows.
  const AnsiString first = Error;
  FilesFolder = user;
  Copied = !Saved;
  ForceDirectories(user);
  name = CreateTempScript(user, Copied ? Lines : nullptr, Error);
  if (name.empty()) Error = first + "\r\n" + Error;
  return name;
}

void DeleteTempScript(const AnsiString& Folder, const AnsiString& Name, bool Copied) {
  if (Name.empty()) return;
  auto remove = [](const AnsiString& file) {
    ForgetTemporaryFile(file);
    DeleteFile(file);
  };
  if (Copied) remove(Folder + Name);
  remove(Folder + "Debug_" + Name);
}

bool RunCaptured(const AnsiString& Folder, const AnsiString& Program, const std::vector<AnsiString>& Args,
                 AnsiString* Output, const AnsiString& OutputFile, TProcess& Process, AnsiString& Error) {
  Error.clear();
  if (Output) Output->clear();
  if (!Process.Start(Program, Args, Folder, OutputFile)) {
    Error = Process.Error();
    return false;
  }
  if (!WaitForProcess(Process) || Process.Killed()) return false;
  if (Output) {
    TStringList lines;
    try {
      lines.LoadFromFile(OutputFile);
    } catch (const std::exception& e) {
      Error = e.what();
      return false;
    }
    *Output = lines.Text();
  }
  return true;
}

int ErrorLineOf(const AnsiString& Output) {
  static const std::string kOnLine = "on line ";
  for (std::size_t at = Output.find(kOnLine); at != std::string::npos; at = Output.find(kOnLine, at + 1)) {
    std::size_t p = at + kOnLine.size();
    int line = 0;
    bool digits = false;
    while (p < Output.size() && std::isdigit(static_cast<unsigned char>(Output[p])) && line < 100000000) {
      line = line * 10 + (Output[p] - '0');
      digits = true;
      ++p;
    }
    if (digits) return line;
  }
  return 0;
}
