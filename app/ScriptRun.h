#pragma once
// Running the PHP interpreter over a document: the temporary script and
// output files, the captured run, and the error line read from a syntax
// check's output.

#include <functional>
#include <vector>

#include "platform/core/Types.h"

class TProcess;
class TStrings;

// The folder for a document's temporary files, with a trailing delimiter:
// the document's own folder; for an untitled document the program's folder
// when it is writable, else the user's data folder (made when missing).
AnsiString ScriptRunFolder(const AnsiString& FileName, bool Untitled);

// Makes the temporary script "php_N.tmp" and its output file
// "Debug_php_N.tmp" in Folder, both new (a name of someone else's is never
// touched): N starts at a pseudo-random number from 0 to 255 and takes the
// next one while either name exists, 256 numbers at most. The script
// receives Lines as the document would save them, each line break as the
// document has them; with no Lines only the output file is made. Both are
// the user's alone from the start (0600) and are deleted when the program
// ends, by a signal too, before DeleteTempScript. Answers the script's name
// (empty on failure, with the reason in Error; nothing is left behind).
AnsiString CreateTempScript(const AnsiString& Folder, TStrings* Lines, AnsiString& Error,
                            const std::function<int()>& Random = nullptr);
// The same for a run in Folder (the document's): the files are made there,
// or, where Folder takes none, in the user's data folder (made when
// missing). There a document whose file holds what it shows (Saved) needs
// no copy: only the output file is made, and the document runs as its own
// file, beside its own includes. FilesFolder receives the folder of the
// files, Copied whether the script was made; Error tells why neither
// folder took them.
AnsiString CreateRunScript(const AnsiString& Folder, TStrings* Lines, bool Saved, AnsiString& FilesFolder,
                           bool& Copied, AnsiString& Error);
// Deletes the output file, and the script where it was made (Copied).
void DeleteTempScript(const AnsiString& Folder, const AnsiString& Name, bool Copied = true);

// Runs Program with Args in Folder through Process, standard output and
// standard error together into OutputFile, waiting with the
// message loop running. Output (when given) receives the text written, its
// lines joined with CR LF. Answers false, with the reason in Error when the
// program cannot be started, and false with an empty Error when it was
// killed (Stop, the application ending).
bool RunCaptured(const AnsiString& Folder, const AnsiString& Program, const std::vector<AnsiString>& Args,
                 AnsiString* Output, const AnsiString& OutputFile, TProcess& Process, AnsiString& Error);

// The line a syntax check's output names: the number after the first "on
// line " that has one; 0 when none does.
int ErrorLineOf(const AnsiString& Output);
