// The shell controls' items and context menus: splitting an absolute list
// into its folder and item, filling a menu, finding and running verbs, and
// the help of the command under the mouse.

#include <chrono>
#include <thread>

#include "platform/core/Message.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/WinMenus.h"
#include "platform/shell/ShellDropTarget.h"
#include "shell/UiShellCtrls.h"
#include "shell/UiShellUtils.h"

// Splits absolute id lists into a folder and its last item, builds context menus from such
// folders, and finds or runs their commands. A popup goes through GetContextMenu and then
// TrackShellContextMenu, and messages that arrive while it is open reach the menu extension
// through HandleShellMenuMessage. Extension commands start at id 1000, so a command's offset is
// its id minus 1000; the searches fill a hidden menu from the same base, and the code that reads
// ids back relies on it. Id lists returned through the split routines belong to the caller, who
// frees them with ShellMemFree.
HRESULT SplitAbsIdList(LPCITEMIDLIST AbsIdList, std::shared_ptr<IShellFolder>& ParentFolder,
                       LPITEMIDLIST& ParentIdList, LPITEMIDLIST& ItemIdList) {
  ParentFolder.reset();
  ParentIdList = nullptr;
  ItemIdList = nullptr;
  LPITEMIDLIST desktopDir = nullptr;
  // The guard holds the variable by reference, so it frees the list that PathToIdList stores
  // later, whichever return is taken.
  ScopeGuard freeDesktopDir([&] { ShellMemFree(desktopDir); });
  // A list of two bytes is just its terminator and has no last item to split off, so the desktop's
  // folder on disk stands in for it.
  if (IdListSize(AbsIdList) <= 2) {
    // The desktop itself: its folder on disk.
    if (HRESULT hr = PathToIdList(SpecialFolderPath(nullptr, CSIDL_DESKTOP), desktopDir); FAILED(hr)) return hr;
    AbsIdList = desktopDir;
  }
  TUiIdListArray items(AbsIdList);
  if (items.Count() == 0) return E_INVALIDARG;
  // A single item lies directly on the desktop. This succeeds with ParentIdList still null, so
  // callers must not take a null parent list for a failure.
  if (items.Count() == 1) {
    if (HRESULT hr = GetDesktopFolder(ParentFolder); FAILED(hr)) return hr;
    ItemIdList = CopyIdList(nullptr, items.Item(0));
    return ItemIdList ? S_OK : E_OUTOFMEMORY;
  }
  // For items A, B, C the item becomes a copy of C and the parent list a copy of A, B.
  ItemIdList = CopyIdList(nullptr, items.Item(items.Count() - 1));
  ParentIdList = CopyIdList(nullptr, items.Head(1));
  HRESULT hr = ItemIdList && ParentIdList ? BindToFolder(ParentIdList, ParentFolder) : E_OUTOFMEMORY;
  // If either copy or the bind failed, whatever was made is undone, so a failed call leaves the
  // caller nothing to free.
  if (FAILED(hr)) {
    ShellMemFree(ItemIdList);
    ShellMemFree(ParentIdList);
    ItemIdList = ParentIdList = nullptr;
    ParentFolder.reset();
  }
  return hr;
}

HRESULT GetUIObjectOfAbsIdList(LPCITEMIDLIST AbsIdList, std::shared_ptr<IContextMenu>& ContextMenu) {
  ContextMenu.reset();
  std::shared_ptr<IShellFolder> parent;
  LPITEMIDLIST parentList = nullptr, item = nullptr;
  HRESULT hr = SplitAbsIdList(AbsIdList, parent, parentList, item);
  ScopeGuard release([&] {
    ShellMemFree(parentList);
    ShellMemFree(item);
  });
  if (FAILED(hr)) return hr;
  LPCITEMIDLIST items[] = {item};
  return parent->GetUIObjectOf(nullptr, 1, items, &ContextMenu);
}

// Gives a drop target just for a directory that exists on disk; a virtual folder or a plain file
// answers E_NOINTERFACE.
HRESULT GetUIObjectOfAbsIdList(LPCITEMIDLIST AbsIdList, IDropTarget*& Target) {
  Target = nullptr;
  // The desktop itself is its folder on disk, as SplitAbsIdList takes it.
  const AnsiString path =
      IdListSize(AbsIdList) <= 2 ? SpecialFolderPath(nullptr, CSIDL_DESKTOP) : IdListToPath(AbsIdList);
  if (path.empty() || !DirectoryExists(path)) return E_NOINTERFACE;
  Target = shellops::CreateFolderDropTarget(nullptr, ToNativePath(path));
  return Target ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetDesktopDirDropTarget(IDropTarget*& Target) {
  Target = nullptr;
  LPITEMIDLIST list = nullptr;
  if (HRESULT hr = PathToIdList(SpecialFolderPath(nullptr, CSIDL_DESKTOP), list); FAILED(hr)) return hr;
  ScopeGuard freeList([&] { ShellMemFree(list); });
  return GetUIObjectOfAbsIdList(list, Target);
}

// Both lists are set on success and both are null on failure, even when just one of the copies
// could not be made.
HRESULT SplitDesktopDirIdList(LPITEMIDLIST& ParentIdList, LPITEMIDLIST& ItemIdList) {
  ParentIdList = ItemIdList = nullptr;
  LPITEMIDLIST list = nullptr;
  if (HRESULT hr = PathToIdList(SpecialFolderPath(nullptr, CSIDL_DESKTOP), list); FAILED(hr)) return hr;
  ScopeGuard freeList([&] { ShellMemFree(list); });
  TUiIdListArray items(list);
  if (items.Count() == 0) return E_FAIL;
  ParentIdList = CopyIdList(nullptr, items.Head(1));
  ItemIdList = CopyIdList(nullptr, items.Item(items.Count() - 1));
  if (!ParentIdList || !ItemIdList) {
    ShellMemFree(ParentIdList);
    ShellMemFree(ItemIdList);
    ParentIdList = ItemIdList = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// A null Folder means the desktop's folder. Failure comes back as an empty string, which callers
// can't tell from an empty name.
AnsiString GetDisplayNameOfEx(IShellFolder* Folder, LPCITEMIDLIST RelIdList, SHGDNF Flags) {
  std::shared_ptr<IShellFolder> desktop;
  if (!Folder) {
    if (FAILED(GetDesktopFolder(desktop))) return {};
    Folder = desktop.get();
  }
  STRRET name;
  name.uType = STRRET_CSTR;
  if (FAILED(Folder->GetDisplayNameOf(RelIdList, Flags, &name))) return {};
  // The text is copied out before FreeStrRet, since the STRRET may own the memory it points to.
  AnsiString s = StrRetToString(RelIdList, name);
  FreeStrRet(name);
  return s;
}

// A drive root such as "C:\" has three characters, so a path needs at least four to count.
bool IsLongDrivePath(const AnsiString& Path) { return Path.size() > 3; }

// ---------------------------------------------------------------------------
// Menus and verbs

HRESULT GetContextMenu(HWND Owner, IShellFolder* Folder, UINT Count, const LPCITEMIDLIST* Items, UINT Flags,
                       UINT FirstId, HMENU& Menu, std::shared_ptr<IContextMenu>& ContextMenu) {
  Menu = nullptr;
  ContextMenu.reset();
  if (!Folder) return E_INVALIDARG;
  HRESULT hr = Folder->GetUIObjectOf(Owner, Count, Items, &ContextMenu);
  // A folder may report success and still give no menu object; that becomes E_FAIL, so success
  // guarantees a usable ContextMenu.
  if (FAILED(hr) || !ContextMenu) {
    ContextMenu.reset();
    return FAILED(hr) ? hr : E_FAIL;
  }
  try {
    Menu = CreatePopupMenu();
    // A failing QueryContextMenu throws here instead of returning its code. The handler below
    // first clears both outputs, so nothing is left over when the exception reaches the caller.
    OleCheck(ContextMenu->QueryContextMenu(Menu, 0, FirstId, 0x7FFF, Flags));
  } catch (...) {
    ContextMenu.reset();
    if (Menu) DestroyMenu(Menu);
    Menu = nullptr;
    throw;
  }
  return hr;
}

// Offset counts from the first id given to QueryContextMenu: with a base of 1000, item 1005 is
// offset 5.
HRESULT InvokeVerb(HWND Owner, IContextMenu* ContextMenu, UINT Offset) {
  if (!ContextMenu) return E_INVALIDARG;
  CMINVOKECOMMANDINFO info;
  info.hwnd = Owner;
  info.verbOffset = Offset;
  info.nShow = SW_SHOWNORMAL;
  return ContextMenu->InvokeCommand(&info);
}

HRESULT InvokeVerb(HWND Owner, IContextMenu* ContextMenu, const AnsiString& Verb) {
  // Offset 0 is a valid command, so only a negative result means that the verb wasn't found.
  const int offset = FindVerbOffset(ContextMenu, Verb);
  if (offset < 0) {
    // Not the menu's first command: nothing at all.
    MessageBeep(0);
    return E_INVALIDARG;
  }
  return InvokeVerb(Owner, ContextMenu, static_cast<UINT>(offset));
}

namespace {

// Searches depth first and returns the command's offset, or -1. Verb names are compared without
// regard to case.
int FindIn(HMENU menu, IContextMenu* contextMenu, const AnsiString& verb) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (int found = FindIn(sub, contextMenu, verb); found >= 0) return found;
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    // Items without an id of their own and ids below 1000 are not the extension's; subtracting
    // 1000 from those would wrap around to a huge offset.
    if (id == 0xFFFFFFFFu || id < 1000) continue;
    AnsiString name;
    if (SUCCEEDED(contextMenu->GetCommandString(id - 1000, GCS_VERBA, &name)) && AnsiSameText(name, verb))
      return static_cast<int>(id - 1000);
  }
  return -1;
}

}  // namespace

int FindVerbOffset(IContextMenu* ContextMenu, const AnsiString& Verb) {
  if (!ContextMenu || Verb.empty()) return -1;
  HMENU menu = CreatePopupMenu();
  ScopeGuard destroy([&] { DestroyMenu(menu); });
  // The base of 1000 must match the one FindIn subtracts.
  if (FAILED(ContextMenu->QueryContextMenu(menu, 0, 1000, 0x7FFF, CMF_EXPLORE))) return -1;
  return FindIn(menu, ContextMenu, Verb);
}

TUiShellMenuChoice TrackShellContextMenu(HWND Owner, HMENU Menu, IContextMenu* ContextMenu, TPoint ScreenPt) {
  TUiShellMenuChoice choice;
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 means that
  // nothing was chosen.
  const UINT id = TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ScreenPt.X, ScreenPt.Y, 0, Owner, nullptr);
  if (id == 0) return choice;
  // Ids 1 to 999 are the caller's own items, reported from zero: id 3 gives Index 2.
  if (id < 1000) {
    choice.Kind = TUiShellMenuChoice::TKind::Own;
    choice.Index = id - 1;
    return choice;
  }
  choice.Index = id - 1000;
  AnsiString verb;
  // Rename is reported apart from the other commands, but Index still holds its offset.
  const bool rename = ContextMenu && SUCCEEDED(ContextMenu->GetCommandString(choice.Index, GCS_VERBA, &verb)) &&
                      AnsiSameText(verb, "rename");
  choice.Kind = rename ? TUiShellMenuChoice::TKind::Rename : TUiShellMenuChoice::TKind::Command;
  return choice;
}

TUiShellMenuChoice ShowShellContextMenu(HWND Owner, HWND UiWindow, IShellFolder* Folder,
                                        const std::vector<LPCITEMIDLIST>& Items, UINT Flags, TPoint ScreenPt,
                                        bool& InMenu, std::shared_ptr<IContextMenu>& Current,
                                        std::shared_ptr<IContextMenu>& ContextMenu) {
  ContextMenu.reset();
  HMENU menu = nullptr;
  if (Items.empty() || FAILED(GetContextMenu(UiWindow, Folder, static_cast<UINT>(Items.size()), Items.data(), Flags,
                                             1000, menu, ContextMenu)))
    return {};
  // Current must be set before tracking starts, because the menu messages are handled while
  // TrackPopupMenu is still running and HandleShellMenuMessage ignores them when Current is null.
  InMenu = true;
  Current = ContextMenu;
  // Tracking state and the menu are cleaned up even if tracking throws. ContextMenu stays with the
  // caller, who can still invoke the chosen command after the menu is gone.
  ScopeGuard ended([&] {
    Current.reset();
    DestroyMenu(menu);
    InMenu = false;
  });
  return TrackShellContextMenu(Owner, menu, ContextMenu.get(), ScreenPt);
}

// True means the message was consumed; with no shell menu open it returns false and the window
// handles the message as usual.
bool HandleShellMenuMessage(TMessage& Message, IContextMenu* Current, TObject* Sender,
                            const TUiShPopupHintEvent& OnPopupHint) {
  if (!Current) return false;
  switch (Message.Msg) {
    case WM_MENUSELECT: HandleMenuSelect(Message, Current, Sender, OnPopupHint); return true;
    case WM_INITMENUPOPUP:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_MENUCHAR: HandleMenuMsg(Message, Current); return true;
    default: return false;
  }
}

namespace {

int FindDefault(HMENU menu, UINT first) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (int found = FindDefault(sub, first); found >= 0) return found;
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    if (id == 0xFFFFFFFFu || id < first) continue;
    // MF_BYPOSITION is needed because i is a position; without it the number would be looked up as
    // a command id.
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_DEFAULT) return static_cast<int>(id - first);
  }
  return -1;
}

}  // namespace

// Returns the offset of the default command, the one a double click would run, or -1 when the menu
// marks none.
int DefaultCommandOffset(IContextMenu* ContextMenu) {
  if (!ContextMenu) return -1;
  HMENU menu = CreatePopupMenu();
  ScopeGuard destroy([&] { DestroyMenu(menu); });
  if (FAILED(ContextMenu->QueryContextMenu(menu, 0, 1000, 0x7FFF, CMF_DEFAULTONLY | CMF_EXPLORE))) return -1;
  return FindDefault(menu, 1000);
}

void HandleMenuSelect(TMessage& Message, IContextMenu* ContextMenu, TObject* Sender,
                      const TUiShPopupHintEvent& OnPopupHint) {
  if (!ContextMenu || !OnPopupHint) return;
  const UINT id = Message.WParamLo();
  const UINT flags = Message.WParamHi();
  AnsiString hint;
  // Submenus, the system menu and the caller's own items give an empty hint. The event still fires
  // for them, so the previous command's help doesn't linger.
  if (id >= 1000 && !(flags & (MF_POPUP | MF_SYSMENU)) &&
      FAILED(ContextMenu->GetCommandString(id - 1000, GCS_HELPTEXTA, &hint)))
    hint.clear();
  OnPopupHint(Sender, hint);
}

void HandleMenuMsg(TMessage& Message, IContextMenu* ContextMenu) {
  // Owner-drawn and late-filled menus need IContextMenu2; a menu without it just ignores the
  // message.
  if (auto* menu2 = dynamic_cast<IContextMenu2*>(ContextMenu))
    menu2->HandleMenuMsg(Message.Msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------------------
// Small routines

HWND GetParentFormHandle(TControl* Control) {
  if (!Control) return nullptr;
  TControl* top = Control;
  while (top->Parent()) top = top->Parent();
  auto* form = dynamic_cast<TCustomForm*>(top);
  return form ? form->Handle() : nullptr;
}

// Wait cursors can be nested: an inner one saves the hourglass and puts it back, and the outermost
// restores the original cursor.
TUiWaitCursor::TUiWaitCursor() {
  if (Screen) {
    old_ = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
  }
}

TUiWaitCursor::~TUiWaitCursor() {
  if (Screen) Screen->SetCursor(old_);
}

// Blocks the calling thread for the whole time, so no messages are handled meanwhile.
void WaitCursorSleep(int Milliseconds) {
  TUiWaitCursor wait;
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void RaiseSysError(int Code) { throw Exception(SysErrorMessage(Code)); }
