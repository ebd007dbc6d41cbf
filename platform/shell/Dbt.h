#pragma once
// Device changes and drive types over the mount table: a monitor that tells
// a window of file systems mounted (DBT_DEVICEARRIVAL) and unmounted
// (DBT_DEVICEREMOVECOMPLETE) as WM_DEVICECHANGE messages, and the kind of
// drive that holds a path.

#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/gui/Windows.h"

constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// The kind of the mount holding `path` (native bytes): network file systems
// remote, tmpfs a RAM disk, iso9660 and udf a CD, a device the system marks
// removable removable, else fixed; DRIVE_NO_ROOT_DIR for a path that does
// not exist.
UINT GetDriveType(const std::string& path);

// Watches the mount table (the kernel's, or the one test support set) from
// a thread of its own, which wakes on the table's change notice. The
// mounts found and gone since the last look are posted to `target`, one
// WM_DEVICECHANGE each (lParam 0), from the thread that made the monitor.
class TMountMonitor {
public:
  explicit TMountMonitor(HWND target);
  ~TMountMonitor();
  TMountMonitor(const TMountMonitor&) = delete;
  TMountMonitor& operator=(const TMountMonitor&) = delete;

  // Reads the table now and tells what changed; the number of messages.
  int Check();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
