#pragma once
// Making a file that must be new: it is created only when no file, folder
// or link of that name exists, in one step, so that nothing of anyone
// else's is ever opened or replaced. It is its owner's alone from the
// start (mode 0600): files made this way are the program's own for a
// moment (copies of documents to run), never for others to read.

#include <string_view>

#include "platform/core/Types.h"

// Answers true when the file was made with Contents; false, with the
// reason in *Reason when given, when the name exists, the folder does not
// let it be made, or the contents cannot be written (nothing is left then).
// *Exists tells the first case from the others.
bool CreateNewFile(const AnsiString& FileName, AnsiString* Reason = nullptr, bool* Exists = nullptr,
                   std::string_view Contents = {});

// Files the program makes for a moment: one named here is deleted when the
// program ends while the file is still named, by leaving main or by
// SIGTERM, SIGINT or SIGHUP (a signal the program was started ignoring, or
// one someone else handles, is left alone; the program still ends by the
// signal). ForgetTemporaryFile before the file is deleted or kept.
void DeleteTemporaryFileAtEnd(const AnsiString& FileName);
void ForgetTemporaryFile(const AnsiString& FileName);
