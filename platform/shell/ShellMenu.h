#pragma once
// The context menu of file-system items, the applications that open a file
// (desktop entries and the user's choices in mimeapps.list) and long file
// jobs with their progress window and conflict box.
//
// The menu's commands, by offset from the first id:
//   0 "open" (default)   Открыть           the desktop's opener, a file URL
//   1 "cut"              Вырезать          the file clipboard
//   2 "copy"             Копировать
//   3 "paste"            Вставить          into a single folder item
//   4 "delete"           Удалить           to the trash
//   5 "rename"           Переименовать     with CMF_CANRENAME; the view edits
//                                          the name itself
//   6 "properties"       Свойства          a small dialog
//   7 + i "openwith:<id>"                  application i of the submenu
//                                          "Открыть с помощью"
// A command the items do not allow (by their attributes) is left out.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/ShellFileOps.h"
#include "platform/shell/ShlObj.h"

namespace shellmenu {

enum : UINT {
  kCmdOpen = 0, kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, kCmdRename, kCmdProperties, kCmdFirstApp,
};

// One item of a menu: its native path, whether it is a folder, and its
// attributes (SFGAO_CANCOPY, SFGAO_CANMOVE, SFGAO_CANDELETE, SFGAO_CANRENAME).
struct TMenuItemTarget {
  std::string Path;
  bool Folder = false;
  SFGAOF Attributes = 0;
};

std::shared_ptr<IContextMenu2> MakeContextMenu(std::vector<TMenuItemTarget> Items);

// ---------------------------------------------------------------------------
// Applications

struct TDesktopApp {
  std::string Id;    // "org.example.Editor.desktop"
  std::string File;  // the desktop entry's path
  AnsiString Name;   // in Russian when the entry has it
  std::string Exec;
  std::string Icon;
};

// The MIME type of a file ("inode/directory" for a folder).
std::string MimeTypeOf(const std::string& Path);
// The applications for a MIME type: the user's default (mimeapps.list)
// first, then the others that name the type or one of its ancestors, each
// once. Hidden entries, entries whose TryExec is missing and terminal
// programs are left out.
std::vector<TDesktopApp> ApplicationsFor(const std::string& MimeType);
// The command lines an application's Exec line makes for files (%f %F %u
// %U %i %c %k %%): one line, or one per file when it takes a single file.
// False with `Error` set (in Russian) for a line that does not parse.
bool ExpandExec(const TDesktopApp& App, const std::vector<std::string>& Paths,
                std::vector<std::vector<std::string>>* Commands, std::string* Error);
// Starts the application on the files, directly (never through a shell).
bool LaunchApplication(const TDesktopApp& App, const std::vector<std::string>& Paths, std::string* Error);

// ---------------------------------------------------------------------------
// Long jobs

// Copies, moves or links `Sources` into `TargetDir` on a worker thread while
// the user-interface thread keeps running; a job still going after half a
// second shows a progress window whose "Отмена" cancels it. A taken name
// is asked about in a box ("Заменить", "Пропустить", "Отмена"); with NoUi
// no box or window is shown and taken names are skipped. False with
// `Error` set when the job failed (empty when it was cancelled).
bool RunFileJob(HWND Owner, shellops::TOpKind Kind, const std::vector<std::string>& Sources,
                const std::string& TargetDir, bool NoUi, std::string* Error, bool CutFromClipboard = false);

// The conflict box's answer for a conflict (shown on the calling thread).
shellops::TConflictAnswer AskConflict(const shellops::TConflict& Conflict);

// The properties dialog of items (modal).
void ShowProperties(HWND Owner, const std::vector<TMenuItemTarget>& Items);

}  // namespace shellmenu
