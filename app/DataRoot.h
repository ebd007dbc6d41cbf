#pragma once
// Where the program's data lives, decided once for the whole application.
//
// The shipped data folders ("Patterns\", "Templates\", "Syntax\", "Help\")
// stand beside the program. Files the program writes (the settings file,
// colour files, templates, snippet libraries, completion lists) go beside
// the program too when its folder is writable; otherwise into the user's
// folders: the settings file into the user's configuration folder, data
// files into the user's data folder ($XDG_DATA_HOME/vellumar, or
// ~/.local/share/vellumar), which are then read first.

#include <vector>

#include "platform/core/Types.h"

// The program's folder with a trailing delimiter.
AnsiString ProgramDataDir();
// The user's data folder with a trailing delimiter (not created here).
AnsiString UserDataDir();
// True when files can be made in the program's folder.
bool ProgramDirWritable();

// The settings file for a program path: the path with the extension of its
// file name (from its last ".") replaced by ".ini".
AnsiString IniFileNameFor(const AnsiString& ProgramPath);
// The settings file: beside the program when that folder is writable, else
// the same name in the user's configuration folder.
AnsiString SettingsFileName();

// Why the settings could not be written to FileName, for the user, in one
// text: the file, the reason the system gives (found by trying again), and
// the program's folder when the settings are not beside the program
// because it is closed for writing.
AnsiString SettingsNotSavedText(const AnsiString& FileName);

// A data file by its name relative to the program's folder
// ("Syntax\php.ini"): the user's copy when there is one, else the program's.
AnsiString DataFileToRead(const AnsiString& Relative);
// The same file for writing: the program's own when its folder is writable,
// else the user's copy, made from the program's copy on first use (so a
// file updated key by key keeps the rest). The folders on the way exist
// afterwards; raises EFCreateError when they cannot be made.
AnsiString DataFileToWrite(const AnsiString& Relative);

// The data folders the program cannot read, one line each for the user: a
// "Patterns" folder in neither the user's nor the program's folder, and any
// of "Patterns", "Templates", "Syntax" and "Help" that is there but cannot be
// listed (not a folder, no permission).
std::vector<AnsiString> UnreadableDataFolders();

// Tests: other folders for the program and the user, and whether the
// program's folder counts as writable. Empty strings give the real ones back.
void SetDataRootsForTesting(const AnsiString& ProgramDir, const AnsiString& UserData,
                            const AnsiString& UserConfig, bool ProgramWritable);
void ResetDataRootsForTesting();
