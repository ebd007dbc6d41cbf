#pragma once
// Private to platform/shell: the user's folders, the mount table, the item
// format of id lists and the icon and type lookups behind the folders.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/ShlObj.h"

namespace shellns {

// ---------------------------------------------------------------------------
// Items

constexpr Byte kVirtual = 'V';
constexpr Byte kRooted = 'R';
constexpr Byte kFile = 'F';
constexpr Byte kComputer = 1;
constexpr Byte kNetwork = 2;

struct Item {
  Byte type = 0;
  std::string_view data;  // after the type byte
};

// Reads the first item of a list; false at the terminator or for an item
// that is not well formed.
bool ReadItem(LPCITEMIDLIST pidl, Item& item);
Word ItemSize(LPCITEMIDLIST pidl);
bool IsEmptyList(LPCITEMIDLIST pidl);
// Whether the list has exactly one item.
bool IsSingle(LPCITEMIDLIST pidl);

// Builds id lists in the shell allocator's memory.
class ListBuilder {
public:
  // False when the item does not fit a 16-bit count.
  bool Add(Byte type, std::string_view data);
  bool AddRaw(LPCITEMIDLIST pidl);  // every item of a list
  LPITEMIDLIST Make() const;

private:
  std::string bytes_;
};
LPITEMIDLIST MakeItem(Byte type, std::string_view data);

// ---------------------------------------------------------------------------
// The user's folders and the mounts

struct Mount {
  std::string point;   // native bytes
  std::string fstype;
  std::string source;
  unsigned major = 0;
  unsigned minor = 0;
};

const std::string& HomeDir();
const std::string& DesktopDir();
const std::string& DocumentsDir();  // the home folder when there is none
// Gvfs's folder of network places ("" when none).
const std::string& NetworkPlacesDir();
// The mounts shown under Computer ("/" first), then those under Network.
const std::vector<Mount>& ComputerMounts();
const std::vector<Mount>& NetworkMounts();
// Every mount of the table, including the ones left out of Computer.
const std::vector<Mount>& AllMounts();
void ReloadMounts();
// The mount that holds a path (the longest mount point before it); null when
// the table is empty.
const Mount* MountOf(const std::string& path);
bool IsMountPoint(const std::string& path);
// Network and FUSE file systems: never probed for contents.
bool IsSlowFileSystem(const std::string& fstype);
bool IsNetworkFileSystem(const std::string& fstype);
bool IsRemovable(const Mount& m);
// Parses the text of /proc/self/mountinfo.
std::vector<Mount> ParseMountInfo(std::string_view text);

// ---------------------------------------------------------------------------
// Types and icons (Qt's MIME database)

// The MIME type's description of a file, in 1251.
AnsiString MimeComment(const std::string& path, bool folder);
// The icon name of a file's MIME type.
std::string MimeIconName(const std::string& path);

// Starts a program (args[0], looked up in PATH) directly, never through a
// shell; true when it ended reporting success or still runs after waitMs.
// RunOpener hands one argument to the desktop's opener.
bool Spawn(const std::vector<std::string>& args, int waitMs);
bool RunOpener(const std::string& argument);

// The file URL of a native path (every byte that needs it percent-encoded).
std::string FileUrl(const std::string& path);
// The last component of a path.
std::string BaseNameOf(const std::string& path);

// Joins a folder and a name with one "/".
std::string JoinNative(const std::string& dir, std::string_view name);

}  // namespace shellns
