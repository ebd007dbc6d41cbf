// The wait for a program inside the application's loop: the thread that
// reaps the program posts a message, which wakes the loop at its end.

#include "platform/gui/ProcessWait.h"

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

bool WaitForProcess(TProcess& Process) {
  if (!Process.Started()) return true;
  Process.SetOnEnded([] { PostThreadMessage(WM_NULL, 0, 0); });
  ScopeGuard forget([&Process] { Process.SetOnEnded(nullptr); });
  while (Process.Running() && !Application->Terminated()) Application->HandleMessage();
  if (Process.Running()) {
    Process.Kill();
    Process.WaitFor(-1);
    return false;
  }
  return true;
}
