#pragma once
// The folders of the user who runs the program, found without trusting a
// folder that another user could have made first. The configuration folder
// built on them is UserConfigDir (platform/core/SysUtils.h), the runtime
// folder UserRuntimeDir (platform/core/InstanceLock.h).

#include "platform/core/Types.h"

// The user's home folder with no trailing delimiter: $HOME when it names an
// absolute path, else the user's entry in the password database; empty when
// neither names one.
AnsiString UserHomeDir();
// True when Dir is a folder (not a link to one) that this user owns and
// nobody else may enter.
bool IsPrivateFolder(const AnsiString& Dir);
// The user's own folder in the temporary folder ($TMPDIR or /tmp), with a
// trailing delimiter: "vellumar-<uid>", made with mode 0700 when missing.
// Empty when that name is taken by anything but such a private folder (a
// folder of another user, one others may enter, a link).
AnsiString UserTempDir();
