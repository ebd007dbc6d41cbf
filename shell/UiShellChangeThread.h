#pragma once
// The worker thread that watches the folders a shell control shows and
// posts a message to the control's window when their entries change. One
// inotify descriptor holds the watches; an eventfd wakes the worker to quit.
// Changes are gathered into batches (until the folder has been quiet for a
// moment): each watched folder that changed in a batch gets one message,
// wParam its slot, so a burst of thousands of new files gives a handful of
// messages.

#include <memory>

#include "platform/core/Types.h"
#include "platform/gui/Windows.h"

constexpr UINT WM_SHELLFOLDERCHANGED = WM_USER + 101;

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x1;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x2;

class TChangeHandlerThread {
public:
  // Starts the worker; `Wnd` null posts nothing.
  TChangeHandlerThread(HWND Wnd, UINT Msg);
  // Stops the worker at once (it never waits on the window) and closes every
  // watch.
  ~TChangeHandlerThread();
  TChangeHandlerThread(const TChangeHandlerThread&) = delete;
  TChangeHandlerThread& operator=(const TChangeHandlerThread&) = delete;

  // Watches the folder `Path` for the changes of `Filter` (file names,
  // folder names). Index is the slot its messages carry; slots are reused
  // lowest first, and a folder that is deleted, moved away or unmounted
  // frees its slot (after one last message). False for an empty path, a
  // folder that cannot be watched, the system's limit on watches reached,
  // or no free slot under SlotLimit. Subtree is not supported: only the
  // folder's own entries are watched.
  bool AddWatch(const AnsiString& Path, DWORD Filter, int& Index, int Subtree = 0);
  // Stops watching one slot; false when it was not in use.
  bool RemoveWatch(int Index);
  void RemoveAll();

  // No limit (0) unless set.
  int SlotLimit() const;
  void SetSlotLimit(int Value);
  // Slots in use.
  int WatchCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
