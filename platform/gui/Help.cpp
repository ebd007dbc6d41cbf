/*
 * Keeps one help handler for the application and passes help commands to it; until one is set,
 * commands answer false.
 */
#include "platform/gui/Help.h"

namespace {
THelpHandler& Handler() {
  static THelpHandler handler;
  return handler;
}
}  // namespace

void SetApplicationHelpHandler(THelpHandler H) { Handler() = std::move(H); }

bool ApplicationHelpCommand(Word Command, std::intptr_t Data) {
  return Handler() ? Handler()(Command, Data) : false;
}

bool ApplicationHelpContext(int Context) { return ApplicationHelpCommand(HELP_CONTEXT, Context); }
