#pragma once
// The application's help: the program installs a handler that shows its
// help; without one every request is refused.

#include <cstdint>
#include <functional>

#include "platform/gui/Windows.h"

enum : Word { HELP_CONTEXT = 0x0001, HELP_QUIT = 0x0002, HELP_CONTEXTPOPUP = 0x0008 };
// The extended style of a form that offers context help in its caption.
enum : DWORD { WS_EX_CONTEXTHELP = 0x00000400 };

// Shows help: Command is one of HELP_*, Data its context. Answers whether
// the help was shown.
using THelpHandler = std::function<bool(Word Command, std::intptr_t Data)>;
void SetApplicationHelpHandler(THelpHandler Handler);
bool ApplicationHelpCommand(Word Command, std::intptr_t Data);
bool ApplicationHelpContext(int Context);
