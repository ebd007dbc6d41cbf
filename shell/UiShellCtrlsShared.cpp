// The shell controls' keys, drag blocks and new folders.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "platform/core/SysUtils.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Dialogs.h"
#include "platform/shell/ShellAPI.h"
#include "shell/UiShellCtrls.h"

#include <string_view>
#include <unordered_map>
#include "shell/UiShellUtils.h"

namespace {

// Supplies what the shell tree and list have in common: shortcut texts, the memory blocks for
// dragging items, new folders, item details, scrolling and refresh comparison. Shortcut parsing
// reverses the formatter by trying key codes until the text agrees, so the two can't drift apart.
// MakeIdListArrayData and ReadIdListArray share one block layout and must change together.
// DiffFolderItems takes over the lists it is given in Now and hands back separate copies of the
// new ones.
AnsiString KeyName(int code) {
  switch (code) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Ins";
    case 46: return "Del";
    default: break;
  }
  if (code >= 48 && code <= 57) return AnsiString(1, static_cast<char>(code));
  // Numeric pad digits get the same names as the main row, so code 97 also reads "1" and parsing
  // that text gives 49, the first match.
  if (code >= 96 && code <= 105) return AnsiString(1, static_cast<char>('0' + code - 96));
  if (code >= 65 && code <= 90) return AnsiString(1, static_cast<char>(code));
  // Code 112 is F1 and 135 is F24.
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  return "#" + std::to_string(code);
}

// Removes the prefix only when it matches, ignoring case; otherwise text is left as it was.
bool StripPrefix(AnsiString& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n || !AnsiSameText(text.substr(0, n), prefix)) return false;
  text.erase(0, n);
  return true;
}

// Writes the lowest byte first whatever the machine's byte order. The four bytes must already
// exist in the string.
void PutU32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  // The cast through unsigned char keeps bytes of 0x80 and above from being sign-extended over the
  // higher bits.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

HGLOBAL ToGlobal(const std::string& bytes) {
  HGLOBAL g = GlobalAlloc(GHND, bytes.size());
  if (!g) return nullptr;
  std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
  GlobalUnlock(g);
  return g;
}

// The size of a well-formed id list starting at `at` within the block, 0
// when it runs past the block's end.
size_t ListSizeWithin(const std::string& block, size_t at) {
  size_t p = at;
  for (;;) {
    // Each item starts with a two-byte size that counts itself, and a zero size ends the list. An
    // item of size 5 plus the terminator gives 7.
    if (p + 2 > block.size()) return 0;
    const unsigned cb = static_cast<unsigned char>(block[p]) | (static_cast<unsigned char>(block[p + 1]) << 8);
    if (cb == 0) return p + 2 - at;
    // A size of 1 or 2 leaves no room for data beyond the size field, so it is refused along with
    // items that cross the block's end.
    if (cb < 3 || p + cb > block.size()) return 0;
    p += cb;
  }
}

}  // namespace

AnsiString ShellShortCutToText(TShortCut ShortCut) {
  AnsiString name = KeyName(ShortCut & 0xFF);
  if (name.empty()) return name;
  AnsiString prefix;
  if (ShortCut & 0x2000) prefix += "Shift+";
  if (ShortCut & 0x4000) prefix += "Ctrl+";
  if (ShortCut & 0x8000) prefix += "Alt+";
  return prefix + name;
}

TShortCut ShellTextToShortCut(const AnsiString& Text) {
  AnsiString rest = Text;
  TShortCut bits = 0;
  // Looping accepts the modifiers in whatever order they were typed, and "^" counts as Ctrl.
  for (;;) {
    if (StripPrefix(rest, "Shift+")) bits |= 0x2000;
    else if (StripPrefix(rest, "^") || StripPrefix(rest, "Ctrl+")) bits |= 0x4000;
    else if (StripPrefix(rest, "Alt+")) bits |= 0x8000;
    else break;
  }
  // For "Ctrl+A" the prefix leaves "A", which matches code 65, and the result is 0x4041. Text that
  // matches no key gives 0.
  for (int code = 8; code <= 597; ++code)
    if (AnsiSameText(rest, ShellShortCutToText(static_cast<TShortCut>(code))))
      return static_cast<TShortCut>((bits | code) & 0xFFFF);
  return 0;
}

const TUiShellControlDefKeyRec* ShellControlDefKeys() {
  static TUiShellControlDefKeyRec keys[ShellControlDefKeyCount] = {
      {"Ctrl+A", 0}, {"Del", 0}, {"Ctrl+C", 0}, {"Ctrl+X", 0}, {"Ctrl+V", 0}, {"F5", 0}, {"F2", 0}};
  // The static initializer fills in the codes once, on the first call, and later calls return the
  // same table.
  static const bool made = [] {
    for (auto& k : keys) k.ShortCut = ShellTextToShortCut(k.Text);
    return true;
  }();
  (void)made;
  return keys;
}

HRESULT MakeHDropData(const std::vector<AnsiString>& Paths, HGLOBAL* Global) {
  *Global = ToGlobal(EncodeDropFiles(Paths));
  return *Global ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeIdListArrayData(LPCITEMIDLIST ParentAbsIdList, const std::vector<LPCITEMIDLIST>& ItemIdLists,
                            HGLOBAL* Global) {
  const size_t n = ItemIdLists.size();
  // The header is the item count, the parent's offset and one offset per item. Two items need 16
  // bytes, so the parent list starts at 16.
  std::string block(8 + 4 * n, '\0');
  PutU32(block, 0, static_cast<std::uint32_t>(n));
  auto append = [&](size_t slot, LPCITEMIDLIST list) {
    // The offset is the block's current size, so it must be stored before the list is appended.
    PutU32(block, 4 + 4 * slot, static_cast<std::uint32_t>(block.size()));
    const unsigned size = list ? IdListSize(list) : 0;
    // A null or empty list is written as a bare terminator, so its offset still points to a
    // well-formed list.
    if (size == 0) block.append(2, '\0');
    else block.append(reinterpret_cast<const char*>(list), size);
  };
  append(0, ParentAbsIdList);
  for (size_t i = 0; i < n; ++i) append(i + 1, ItemIdLists[i]);
  *Global = ToGlobal(block);
  return *Global ? S_OK : E_OUTOFMEMORY;
}

// The block may come from another program, so counts and offsets are checked before use. After a
// false result the outputs may hold the lists read before the bad one.
bool ReadIdListArray(const std::string& Block, std::string* ParentIdList, std::vector<std::string>* ItemIdLists) {
  ItemIdLists->clear();
  if (Block.size() < 8) return false;
  const std::uint32_t n = GetU32(Block, 0);
  // Dividing instead of multiplying avoids overflow with a huge count: a 20-byte block allows at
  // most 3 items.
  if (n > (Block.size() - 8) / 4) return false;
  for (std::uint32_t i = 0; i <= n; ++i) {
    const std::uint32_t at = GetU32(Block, 4 + 4 * i);
    // Lists must start behind the offset table and inside the block.
    if (at < 8 + 4 * n || at >= Block.size()) return false;
    const size_t size = ListSizeWithin(Block, at);
    if (size == 0) return false;
    if (i == 0) *ParentIdList = Block.substr(at, size);
    else ItemIdLists->push_back(Block.substr(at, size));
  }
  return true;
}

bool CreateNewFolder(const AnsiString& ParentPath, AnsiString& NewName) {
  if (ParentPath.empty()) return false;  // a virtual folder: no place to make it
  const std::string parent = ToNativePath(ParentPath);
  const AnsiString message = "Unable to create the folder '%2'\n\n%1";
  // Tries "New Folder", "New Folder (2)" up to "(50)", then "fldr", "fldr2" up to "fldr50".
  // NewName is set only on success.
  for (int series = 0; series < 2; ++series) {
    for (int n = 1; n <= 50; ++n) {
      AnsiString name = series == 0 ? AnsiString("New Folder") : AnsiString("fldr");
      if (n >= 2) name += series == 0 ? " (" + std::to_string(n) + ")" : std::to_string(n);
      const std::string path = parent + (parent.back() == '/' ? "" : "/") + ToNativePath(name);
      // Letting mkdir find out whether the name is taken leaves no gap between a check and the
      // creation in which another program could claim it.
      if (::mkdir(path.c_str(), 0777) == 0) {
        NewName = name;
        return true;
      }
      // errno is saved at once, since later calls may overwrite it.
      const int err = errno;
      if (err == EEXIST) continue;
      // A real error (no access, a read-only disk): said once, no more tries.
      MessageDlg(FormatStrPos(message, {SysErrorMessage(err), name}), TMsgDlgType::mtWarning,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK});
      return false;
    }
  }
  MessageDlg(FormatStrPos(message, {SysErrorMessage(EEXIST), AnsiString("New Folder")}), TMsgDlgType::mtWarning,
             TMsgDlgButtons{TMsgDlgBtn::mbOK});
  return false;
}

void GetItemDetails(LPCITEMIDLIST AbsIdList, SFGAOF Attributes, AnsiString& SizeText, AnsiString& ModifiedText,
                    AnsiString& TypeText) {
  SizeText.clear();
  ModifiedText.clear();
  TypeText.clear();
  const AnsiString path = IdListToPath(AbsIdList);
  struct stat st {};
  // lstat describes a symbolic link itself, not its target. If it fails, size and date stay empty.
  if (path.size() > 1 && ::lstat(ToNativePath(path).c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      // Sizes round up to whole kilobytes: 1 byte shows as 1 and 1025 bytes as 2.
      const double kb = static_cast<double>((static_cast<std::uint64_t>(st.st_size) + 1023) / 1024);
      SizeText = Format("%sKB", {Format("%.0n", {kb})});
    }
    struct tm local {};
    const time_t when = st.st_mtime;
    ::localtime_r(&when, &local);
    // struct tm counts years from 1900 and months from 0.
    const TDateTime dt = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
    const TFormatSettings& fs = FormatSettings();
    ModifiedText = FormatDateTime(fs.ShortDateFormat + " " + fs.ShortTimeFormat, dt);
  }
  if (!(Attributes & SFGAO_FILESYSTEM)) {
    TypeText = "System Folder";
    return;
  }
  SHFILEINFO info;
  if (SHGetFileInfo(AbsIdList, 0, &info, SHGFI_TYPENAME | SHGFI_PIDL)) TypeText = info.szTypeName;
}

void SetWindowStyleBit(HWND Wnd, DWORD Mask, bool On) {
  if (!Wnd) return;
  const DWORD style = static_cast<DWORD>(GetWindowLong(Wnd, GWL_STYLE));
  const DWORD next = On ? (style | Mask) : (style & ~Mask);
  // Writing only a changed style avoids needless style messages to the window.
  if (next != style) SetWindowLong(Wnd, GWL_STYLE, static_cast<LONG>(next));
}

void ScrollIfPossible(HWND Wnd, int Bar, int Code) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  if (!GetScrollInfo(Wnd, Bar, &si)) return;
  // A range of 0 to 99 with a page of 20 leaves 79, so the message is sent; when the page covers
  // the range nothing is.
  if (si.nMax - si.nMin - static_cast<int>(si.nPage) > 0)
    SendMessage(Wnd, Bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, static_cast<WPARAM>(Code), 0);
}

bool AutoScroll(HWND Wnd, int Bar, int LineCode, int PageCode) {
  // This default stays in force if the system setting can't be read.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  if (lines == WHEEL_PAGESCROLL) {
    ScrollIfPossible(Wnd, Bar, PageCode);
    return true;
  }
  // Sideways scrolling moves one step per call, whatever the wheel setting.
  const int times = Bar == SB_HORZ ? 1 : static_cast<int>(lines % 256);
  for (int i = 0; i < times; ++i) ScrollIfPossible(Wnd, Bar, LineCode);
  return true;
}

bool WheelScroll(HWND Wnd, int WheelDelta) {
  if (!Wnd || WheelDelta == 0) return false;
  // Only the sign of the delta counts, so 120 and 240 scroll equally far.
  return WheelDelta > 0 ? AutoScroll(Wnd, SB_VERT, SB_LINEUP, SB_PAGEUP) : AutoScroll(Wnd, SB_VERT, SB_LINEDOWN, SB_PAGEDOWN);
}

void DiffFolderItems(const std::shared_ptr<IShellFolder>& Folder,
                     const std::vector<std::pair<LPCITEMIDLIST, void*>>& Have, std::vector<LPITEMIDLIST>& Now,
                     std::vector<void*>& Gone, std::vector<LPITEMIDLIST>& New) {
  Gone.clear();
  New.clear();
  auto bytes = [](LPCITEMIDLIST l) {
    return std::string_view(reinterpret_cast<const char*>(l), l ? IdListSize(l) : 0);
  };
  // The keys are views into the lists in Have, which must stay alive during the call. Byte
  // comparison settles unchanged items cheaply, before the folder has to compare any.
  std::unordered_multimap<std::string_view, size_t> shown;
  shown.reserve(Have.size());
  for (size_t i = 0; i < Have.size(); ++i) shown.emplace(bytes(Have[i].first), i);
  std::vector<bool> matched(Have.size(), false);
  std::vector<LPITEMIDLIST> unmatched;
  for (LPITEMIDLIST l : Now) {
    auto it = shown.find(bytes(l));
    if (it != shown.end()) {
      matched[it->second] = true;
      // Erasing the match pairs items one to one: two equal lists in Have and three in Now leave
      // one as new.
      shown.erase(it);
      ShellMemFree(l);
    } else {
      unmatched.push_back(l);
    }
  }
  Now.clear();
  // What is left is compared the folder's way.
  TUiPidlList have, now;
  have.SetShellFolder(Folder);
  now.SetShellFolder(Folder);
  now.SetMalloc(ShellMalloc());
  have.SetSorted(true);
  now.SetSorted(true);
  have.SetDuplicates(TDuplicates::dupAccept);
  now.SetDuplicates(TDuplicates::dupAccept);
  std::vector<void*> objects;
  for (size_t i = 0; i < Have.size(); ++i)
    if (!matched[i]) {
      objects.push_back(Have[i].second);
      // The tag is the object's position plus one, so the first is 1 and not null. It leads back
      // to the right object after sorting has moved the entries.
      have.AddObject(const_cast<LPITEMIDLIST>(Have[i].first), reinterpret_cast<TObject*>(objects.size()));
    }
  for (LPITEMIDLIST l : unmatched) now.Add(l);
  // Going backwards, a deletion shifts only entries already visited.
  for (int i = have.Count() - 1; i >= 0; --i) {
    int at = 0;
    if (now.Find(have.IdLists(i), at)) {
      now.Delete(at);
      have.Delete(i);
    }
  }
  for (int i = 0; i < have.Count(); ++i)
    Gone.push_back(objects[reinterpret_cast<size_t>(have.Objects(i)) - 1]);
  for (int i = 0; i < now.Count(); ++i) New.push_back(CopyIdList(nullptr, now.IdLists(i)));
}
