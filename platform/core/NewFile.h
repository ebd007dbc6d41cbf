#pragma once
// Making a file that must be new: it is created empty only when no file,
// folder or link of that name exists, in one step, so that nothing of
// anyone else's is ever opened or replaced.

#include "platform/core/Types.h"

// Answers true when the file was made; false, with the reason in *Reason
// when given, when the name exists or the folder does not let it be made.
// *Exists tells the two apart.
bool CreateNewFile(const AnsiString& FileName, AnsiString* Reason = nullptr, bool* Exists = nullptr);
