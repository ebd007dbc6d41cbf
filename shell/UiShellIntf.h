#pragma once
// The shell interface declarations the shell controls build on: the
// namespace's interfaces, constants and entry points of the platform layer,
// and the shell's own error.

#include "platform/core/SysUtils.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShlObj.h"

// A failed shell call that the controls report by raising (the OLE check):
// the message names the result code.
class EOleSysError : public Exception {
public:
  explicit EOleSysError(HRESULT code);
  HRESULT ErrorCode() const { return code_; }

private:
  HRESULT code_;
};

// Raises EOleSysError when the result is a failure; answers it otherwise.
HRESULT OleCheck(HRESULT hr);
