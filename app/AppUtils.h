#pragma once
// Small routines the whole application uses: the command line, cutting and
// replacing in strings, display names of paths, the program's folder, a
// growable pointer list, message handlers attached to a window, and the
// single-instance test with the hand-over of file paths to the running
// instance.

#include <functional>
#include <vector>

#include "editor/CodeEditTypes.h"
#include "platform/core/Types.h"
#include "platform/gui/Controls.h"

// --- the command line -------------------------------------------------------

// The process's command line as one text, from the arguments the class
// library holds (SetCommandLine): the program, then each argument, separated
// by blanks; an argument holding a blank or a control character, and an
// empty one, is written in double quotes.
AnsiString GetCommandLineA();

// Parameter n of a command-line text (0 = the program as written): blanks are
// the characters 1 to 32 and a pair of double quotes where a parameter would
// begin; inside a parameter a double quote opens a run up to the next one,
// blanks included; a parameter wholly in double quotes loses them. Empty when
// the text has fewer parameters.
AnsiString CmdLineParamOf(const AnsiString& CommandLine, int n);
// n = 0: the full path of the program; n >= 1: the n-th non-empty argument of
// the process, whole (what a text from GetCommandLineA would give, without
// splitting an argument that holds quotes).
AnsiString CmdLineParam(int n);
// The number of non-empty arguments.
int CmdLineParamCount();

// --- strings and paths --------------------------------------------------------

// The part of S before the first separator; S keeps what follows that
// separator. Without a separator the result is all of S and S becomes empty.
AnsiString CutToken(AnsiString& S, const TCodeCharSet& Separators);
// Replaces the first occurrence of OldText (case-sensitive); true when found.
bool ReplaceFirst(AnsiString& S, const AnsiString& OldText, const AnsiString& NewText);
// The path rebuilt component by component from the shell's display names
// (on this system a file's display name is its own name).
AnsiString PathDisplayName(const AnsiString& Path);
// The file name without folder and extension ("dir.x\name" gives "name").
AnsiString FileNameNoExt(const AnsiString& Path);
// The file name after the last "\", "/" or ":".
AnsiString FileNamePart(const AnsiString& Path);
// The extension of the file name, with its dot; empty when it has none.
AnsiString FileExtPart(const AnsiString& Path);
// The names of the files of a folder that match a mask (ListDirectory),
// hidden files (names beginning with ".") left out.
std::vector<AnsiString> ListVisibleFiles(const AnsiString& Dir, const AnsiString& Mask);
// The program's folder (symbolic links resolved) with a trailing delimiter.
AnsiString ExeDirectory();
AnsiString IntToDecStr(int Value);

// --- the pointer list -----------------------------------------------------------

struct TPtrList {
  void** Items = nullptr;
  int Count = 0;
  int Capacity = 0;
  int Delta = 0;  // growth step; 0: a quarter of the count plus one
};
TPtrList* NewPtrList(int Delta = 0);
// Answers the new item's index.
int PtrListAdd(TPtrList* List, void* Item);
// -1 when absent.
int PtrListIndexOf(const TPtrList* List, const void* Item);
// Never below the count.
void PtrListSetCapacity(TPtrList* List, int NewCapacity);
void PtrListClear(TPtrList* List);
void PtrListFree(TPtrList* List);

// --- message handlers of a window -----------------------------------------------

// Answers true when it handled the message, which ends the walk.
using TWndHandler = bool (*)(HWND Wnd, TMessage& Message);
// Adds Handler to Wnd's handler list unless it is there already. Handlers run
// for every message of the window, the last attached first, before the
// window's own procedure, which runs only when none handled the message.
// The list goes away with the window (after the handlers saw WM_NCDESTROY).
void AttachWndHandler(HWND Wnd, TWndHandler Handler);
void DetachWndHandler(HWND Wnd, TWndHandler Handler);

// --- single instance and the hand-over --------------------------------------------

// True when no other instance of the program runs for this user under
// Identifier: this process then holds the instance lock until it ends (the
// kernel lets it go however the process ends; a close that a save question
// cancels keeps it) and serves its windows to later starts
// (platform/gui/InstanceLink.h). A later start answers false and reaches the
// running instance's windows through FindWindow.
bool IsFirstInstance(const AnsiString& Identifier);
// True while this process holds the instance lock.
bool HoldsInstanceLock();
// Lets the instance lock go and forgets it, so that IsFirstInstance asks
// afresh: for a test, which leaves the process as it found it (a program
// keeps the lock until it ends).
void ForgetInstanceLock();

// The text a later start sends to the running instance's edit: a list that
// keeps every path whole, ";" in names included (see HandOverPaths).
AnsiString HandOverText(const std::vector<AnsiString>& Paths);
// The paths of a text the edit received: a list made by HandOverText, or
// else paths each followed by ";" (the plain form).
std::vector<AnsiString> HandOverPaths(const AnsiString& Text);
// The paths of the command line (1 .. CmdLineParamCount), made absolute
// against the current folder.
std::vector<AnsiString> CommandLinePaths();

// A later start: hands Paths to the running instance and answers 0, or
// writes why it could not to standard error and answers 1. Retries for
// TimeoutMs while the running instance has no window yet.
int HandOverToFirstInstance(const std::vector<AnsiString>& Paths, int TimeoutMs = 5000);
