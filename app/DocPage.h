#pragma once
// One open document of the main window (its editor, file, modified flag and
// syntax), and the small rules the window applies to documents: the syntax
// by file extension, the name Save As gives, the "AutoOpen" entries, the
// captions of recent files, and the stamp that tells whether another
// program changed a file.

#include <cstdint>

#include "platform/core/Types.h"

class TComponent;
class TCodeEdit;
class TOptions;

// The name of a document never saved (1251); a page is untitled exactly
// when its FileName equals it.
const AnsiString& UntitledName();

// What a file looked like when the document last read or wrote it, and
// which file it was: a name that now reaches another file (one put in its
// place, or a link to one) differs even with the same size and time.
struct TFileStamp {
  bool Exists = false;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const AnsiString& FileName);
// True when both names reach the same file (through links, "..", another
// hard link); names of which either reaches nothing are compared expanded.
bool SameFile(const AnsiString& A, const AnsiString& B);

class TDocPage {
public:
  // Makes the editor (owned by EditorOwner in the component sense, freed
  // with the page) set up from the settings.
  TDocPage(TComponent* EditorOwner, const TOptions* Settings);
  ~TDocPage();
  TDocPage(const TDocPage&) = delete;
  TDocPage& operator=(const TDocPage&) = delete;

  bool Untitled() const { return FileName == UntitledName(); }

  TCodeEdit* CodeEdit;
  AnsiString FileName;
  // Whether the text differs from what was last saved or loaded, as the
  // editor's document keeps it.
  bool Modified() const;
  Byte Syntax = 0;
  // The file as this document last read or wrote it.
  TFileStamp Stamp;
};

// The syntax number of a path by its extension ("x.php" 9, "x.h" 2), 0 when
// none of the ten mask lists holds ".ext" past its first character (a
// case-sensitive search, so "x.HTML" is 0 and "x.p" is 1).
int SyntaxOfFile(const AnsiString& Path);
// The ten mask lists, syntax 1 first.
const char* SyntaxMasks(int Syntax);

// The file name Save As writes: the dialog's name, with the chosen filter
// entry's extension (1-based index) appended only when the name has none.
AnsiString SaveAsFileName(const AnsiString& DialogName, int FilterIndex);
// The open and save dialogs' filter (1251).
const AnsiString& FileFilter();

// An "AutoOpen" entry "path,line": cut at its last ","; a line that is not
// a positive number is 1. False for an entry without a path.
bool ParseAutoOpenEntry(const AnsiString& Entry, AnsiString& Path, int& Line);

// A menu caption showing a path as it is ("&" doubled).
AnsiString MenuCaptionOfPath(const AnsiString& Path);

// The tab caption of a path: " " and the display name; with Expansion the
// file name with its extension, else without. ShellNames: through the
// shell's display names (opening), or the path itself (refreshing).
AnsiString TabCaptionOf(const AnsiString& Path, bool Expansion, bool ShellNames);
