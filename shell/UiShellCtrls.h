#pragma once
// The shell controls' shared pieces. So far: the locator that names one
// place of the namespace for a control, and the column details of a folder.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Cursors.h"
#include "platform/core/ShortCuts.h"
#include "platform/gui/Clipbrd.h"
#include "shell/UiShellIntf.h"

class TFiler;

// An id list (kind 0; null is the desktop) or a special folder (kind 1,
// whose list is found on first request and kept). OnChange is called when
// the place really changes.
class TUiShellLocator : public TPersistent {
public:
  TUiShellLocator() = default;
  ~TUiShellLocator() override;
  TUiShellLocator(const TUiShellLocator&) = delete;
  TUiShellLocator& operator=(const TUiShellLocator&) = delete;

  Byte Kind() const { return kind_; }
  // Not a copy: the locator keeps it.
  LPCITEMIDLIST IdList();
  // Takes a copy; an empty list is kept as null (the desktop).
  void SetIdList(LPCITEMIDLIST Value);
  Byte CSIDL() const { return csidl_; }
  void SetCSIDL(Byte Value);
  // "" when the place has no file-system path.
  AnsiString PathName();
  void Clear() { SetIdList(nullptr); }
  bool IsEqual(TUiShellLocator* Other);

  void Assign(TPersistent* Source) override;
  // The binary property "Pidl".
  void DefineProperties(TFiler* Filer) override;

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  void FreeList();
  void ReadPidl(TStream& Stream);
  void WritePidl(TStream& Stream);

  Byte kind_ = 0;
  LPITEMIDLIST idList_ = nullptr;
  Byte csidl_ = 0;
};

// The column details of a folder as one interface: the folder's own, or its
// IShellFolder2 behind an adapter that offers only the columns shown by
// default. Null when the folder has none.
std::shared_ptr<IShellDetails> GetShellDetails(const std::shared_ptr<IShellFolder>& Folder);

class TShellFolder2ToShellDetailsAdapter final : public IShellDetails {
public:
  explicit TShellFolder2ToShellDetailsAdapter(std::shared_ptr<IShellFolder2> Folder2)
      : folder2_(std::move(Folder2)) {}
  // A column not shown by default answers E_INVALIDARG.
  HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* pDetails) override;
  HRESULT ColumnClick(UINT iColumn) override;

private:
  std::shared_ptr<IShellFolder2> folder2_;
};

// ---------------------------------------------------------------------------
// What the shell tree and list share: their keys, the CF_HDROP and id-list
// array blocks, and new folders.

// Key names as the shell controls write them ("Ctrl+C", "Del", "F5").
AnsiString ShellShortCutToText(TShortCut ShortCut);
// 0 for a text that names no key.
TShortCut ShellTextToShortCut(const AnsiString& Text);

// The controls' keys, in this order: select all, delete, copy, cut, paste,
// refresh, rename; made from their texts on first use.
struct TUiShellControlDefKeyRec {
  AnsiString Text;
  TShortCut ShortCut;
};
constexpr int ShellControlDefKeyCount = 7;
const TUiShellControlDefKeyRec* ShellControlDefKeys();

// The CF_HDROP block of full paths (exactly the size its names take).
HRESULT MakeHDropData(const std::vector<AnsiString>& Paths, HGLOBAL* Global);
// The "Shell IDList Array" block: the count, n + 1 offsets, the parent's
// absolute list (a null parent as the empty list) and the items' lists.
HRESULT MakeIdListArrayData(LPCITEMIDLIST ParentAbsIdList, const std::vector<LPCITEMIDLIST>& ItemIdLists,
                            HGLOBAL* Global);
// Reads such a block from elsewhere: every offset and every list is checked
// against the block's size; false for a block that does not hold together.
bool ReadIdListArray(const std::string& Block, std::string* ParentIdList, std::vector<std::string>* ItemIdLists);

// Makes "New Folder", "New Folder (2)" ... (then "fldr", "fldr2" ...) in
// the folder ParentPath and gives its name. An error other than a taken
// name is shown at once in one warning box and no further name is tried;
// a parent without a path gives false.
bool CreateNewFolder(const AnsiString& ParentPath, AnsiString& NewName);

// The detail texts of a file-system item: its size in kilobytes rounded up
// ("2KB"; empty for a folder), its last change (short date and short time)
// and its type ("System Folder" without SFGAO_FILESYSTEM). The item's own
// path is asked, never a pattern, so names with "*" or "?" are themselves.
void GetItemDetails(LPCITEMIDLIST AbsIdList, SFGAOF Attributes, AnsiString& SizeText, AnsiString& ModifiedText,
                    AnsiString& TypeText);

// What changed in a folder: Have holds the relative lists shown (each with
// its owner's object), Now the lists enumerated now (taken over: those
// still shown are freed). Gone gets the objects of lists no longer there,
// New the lists that are new (the caller frees them). Lists alike to the
// byte are matched at once; the rest are compared by the folder
// (CompareIDs), so one change in a large folder costs one pass.
void DiffFolderItems(const std::shared_ptr<IShellFolder>& Folder,
                     const std::vector<std::pair<LPCITEMIDLIST, void*>>& Have, std::vector<LPITEMIDLIST>& Now,
                     std::vector<void*>& Gone, std::vector<LPITEMIDLIST>& New);

// Sets or clears bits of a window's style (written only on a change;
// nothing for a null window).
void SetWindowStyleBit(HWND Wnd, DWORD Mask, bool On);
// Sends the window the scroll code for the bar (SB_HORZ, SB_VERT) when the
// bar has room to scroll.
void ScrollIfPossible(HWND Wnd, int Bar, int Code);
// While dragging near an edge: the wheel's line count of line steps (one on
// the horizontal bar), or a page step when the wheel scrolls by pages.
bool AutoScroll(HWND Wnd, int Bar, int LineCode, int PageCode);
// The wheel's scrolling of a tree or list that its own handling left: the
// wheel's line count of lines per notch, or a page when the wheel scrolls
// by pages (WheelDelta > 0 scrolls up).
bool WheelScroll(HWND Wnd, int WheelDelta);

// ---------------------------------------------------------------------------
// Shell items, context menus and verbs

struct TMessage;
class TControl;

// The parent folder, the parent's list and the last item of an absolute
// list (copies, the caller frees them). The desktop (an empty list) is first
// taken as the desktop folder's path; a single item gives the desktop as the
// parent and a null parent list.
HRESULT SplitAbsIdList(LPCITEMIDLIST AbsIdList, std::shared_ptr<IShellFolder>& ParentFolder,
                       LPITEMIDLIST& ParentIdList, LPITEMIDLIST& ItemIdList);
// The context menu of one item named by its absolute list.
HRESULT GetUIObjectOfAbsIdList(LPCITEMIDLIST AbsIdList, std::shared_ptr<IContextMenu>& ContextMenu);
// The drop target of one folder named by its absolute list (a new object
// with one reference; the desktop is its folder on disk). E_NOINTERFACE,
// and no target, for an item that is no folder on disk.
HRESULT GetUIObjectOfAbsIdList(LPCITEMIDLIST AbsIdList, IDropTarget*& Target);
// The drop target of the desktop's folder on disk.
HRESULT GetDesktopDirDropTarget(IDropTarget*& Target);
// The desktop folder's list split into its parent part and its last item.
HRESULT SplitDesktopDirIdList(LPITEMIDLIST& ParentIdList, LPITEMIDLIST& ItemIdList);
// A name with raw SHGDN flags (Folder null: the desktop); empty on failure.
AnsiString GetDisplayNameOfEx(IShellFolder* Folder, LPCITEMIDLIST RelIdList, SHGDNF Flags);
// Longer than 3 characters (1251 has no double-byte lead bytes).
bool IsLongDrivePath(const AnsiString& Path);

// The items' context menu filled into a new popup menu from FirstId; on
// failure both are null. A menu that fails to fill raises EOleSysError
// (the menu and interface are freed first).
HRESULT GetContextMenu(HWND Owner, IShellFolder* Folder, UINT Count, const LPCITEMIDLIST* Items, UINT Flags,
                       UINT FirstId, HMENU& Menu, std::shared_ptr<IContextMenu>& ContextMenu);
// Runs the command at an offset of the menu.
HRESULT InvokeVerb(HWND Owner, IContextMenu* ContextMenu, UINT Offset);
// Runs the command of a verb ("cut", "copy", "paste", "delete" ...). A verb
// the menu does not have runs nothing: a beep, and E_INVALIDARG.
HRESULT InvokeVerb(HWND Owner, IContextMenu* ContextMenu, const AnsiString& Verb);
// The offset of a verb's command (without regard to case); -1 when the
// menu has no such command.
int FindVerbOffset(IContextMenu* ContextMenu, const AnsiString& Verb);

using TUiShPopupHintEvent = std::function<void(TObject* Sender, const AnsiString& Hint)>;
// WM_MENUSELECT of a context menu: the help text of the command under the
// mouse, or an empty hint for anything else.
void HandleMenuSelect(TMessage& Message, IContextMenu* ContextMenu, TObject* Sender,
                      const TUiShPopupHintEvent& OnPopupHint);
// The menu messages (WM_INITMENUPOPUP, WM_DRAWITEM, WM_MEASUREITEM,
// WM_MENUCHAR) go to a menu that takes them; the menus here hold plain
// items, so nothing else is drawn. (There is no Send To folder here.)
void HandleMenuMsg(TMessage& Message, IContextMenu* ContextMenu);
// A menu message while a shell menu is up (Current not null): the help of
// the command under the mouse to OnPopupHint, the others to the menu. True
// when the message was the menu's.
bool HandleShellMenuMessage(TMessage& Message, IContextMenu* Current, TObject* Sender,
                            const TUiShPopupHintEvent& OnPopupHint);

// What was chosen in a shell context menu filled from id 1000.
struct TUiShellMenuChoice {
  enum class TKind { None, Own, Rename, Command };
  TKind Kind = TKind::None;
  // Own: the item's index (id - 1); Command: the command's offset.
  UINT Index = 0;
};
// Shows the menu at a screen point for the owner window (which receives the
// menu messages meanwhile) and tells what was chosen: an item of our own
// below 1000, the rename command (known by its verb, whatever its id), or
// another command of the shell's.
TUiShellMenuChoice TrackShellContextMenu(HWND Owner, HMENU Menu, IContextMenu* ContextMenu, TPoint ScreenPt);
// The shell's menu of items of a folder (filled from id 1000 with Flags,
// UiWindow the parent of what its commands show) at a screen point for the
// owner window. While it is up InMenu is set and Current holds its
// interface, so that the owner routes the menu messages to it (see
// HandleShellMenuMessage); ContextMenu keeps the interface for running the
// command chosen. A menu that cannot be made answers None.
TUiShellMenuChoice ShowShellContextMenu(HWND Owner, HWND UiWindow, IShellFolder* Folder,
                                        const std::vector<LPCITEMIDLIST>& Items, UINT Flags, TPoint ScreenPt,
                                        bool& InMenu, std::shared_ptr<IContextMenu>& Current,
                                        std::shared_ptr<IContextMenu>& ContextMenu);
// The offset of the menu's default command (the one shown in bold); -1
// when it has none.
int DefaultCommandOffset(IContextMenu* ContextMenu);

// The top-most parent's window when it is a form, else null.
HWND GetParentFormHandle(TControl* Control);
// The hour-glass for a scope (nothing without a screen).
class TUiWaitCursor {
public:
  TUiWaitCursor();
  ~TUiWaitCursor();
  TUiWaitCursor(const TUiWaitCursor&) = delete;
  TUiWaitCursor& operator=(const TUiWaitCursor&) = delete;

private:
  TCursor old_ = crDefault;
};
// The hour-glass for the time of a pause.
void WaitCursorSleep(int Milliseconds);
// Raises an Exception with the system's message for the error.
[[noreturn]] void RaiseSysError(int Code);

// ---------------------------------------------------------------------------
// Dragging: the formats offered, the drop source and the effects a dragged
// set of items allows.

// The registered number of the "Shell IDList Array" format (registered by
// the controls' start-up).
UINT ShellIdListFormat();

// Owned FORMATETC copies (a target device is copied whole by its size).
class TUiFormatEtcList : public TObject {
public:
  TUiFormatEtcList() = default;
  ~TUiFormatEtcList() override { Clear(); }
  TUiFormatEtcList(const TUiFormatEtcList&) = delete;
  TUiFormatEtcList& operator=(const TUiFormatEtcList&) = delete;

  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  const FORMATETC& Items(int Index) const { return items_.at(static_cast<size_t>(Index)); }
  void Add(const FORMATETC& Format);
  // One entry per format: no target device, the content, lindex -1, global
  // memory.
  void AddFormats(const std::vector<UINT>& Formats);
  // S_OK for a format held with a shared medium; DV_E_TYMED when only the
  // medium differs; DV_E_FORMATETC for another aspect or an absent format.
  HRESULT QueryFormat(const FORMATETC& Format) const;
  // An enumerator at the first entry (one reference); the list must outlive it.
  IEnumFORMATETC* CreateEnumerator() const;

private:
  std::vector<FORMATETC> items_;
};

// The drop source of a drag started with one mouse button: Escape or
// another button pressed cancels, letting the button go drops.
class TDropSource final : public TUnknownImpl<IDropSource> {
public:
  explicit TDropSource(TMouseButton Button);
  HRESULT QueryContinueDrag(bool EscapePressed, DWORD KeyState) override;
  HRESULT GiveFeedback(DWORD Effect) override;

private:
  ~TDropSource() override = default;
  DWORD buttonMask_;
};

// A new movable block holding a copy of the block's bytes, or null.
HGLOBAL DuplicateGlobal(HGLOBAL Global);

// The effects the items of a dragged id-list array allow (their copy, move
// and link attributes), all three when the data carries no array. A block
// that does not hold together allows none.
DWORD GetDataObjectEffects(IDataObject* DataObject);

// Milliseconds of a steady clock, for the timing of drags.
DWORD ShellTickCount();
// Scrolling while a drag rests near an edge of a control: within 26 pixels
// of the left or right edge one line across, within 20 of the top or bottom
// one line up or down, at most every 100 ms; without Across only up or
// down. True when it scrolled; the time is then stamped in LastScroll.
bool DragEdgeScroll(HWND Wnd, const TRect& Client, TPoint ClientPt, DWORD& LastScroll, bool Across = true);
// A drop on an item's own target: entered and moved over with the keys,
// then dropped on (under the hour-glass) when it takes anything, else left.
// Answers the effect taken.
DWORD DropOnShellTarget(IDropTarget* Target, IDataObject* Data, DWORD KeyState, TPoint Pt, DWORD Allowed);
// The data of a drag coming in, held (and the one held before let go) for
// the targets entered while it lasts; null lets go.
void HoldDragData(IDataObject*& Held, IDataObject* Data);
// An item's target made for a drag already under way: entered with every
// effect and the keys the drag came in with. Answers the target.
IDropTarget* EnterShellTarget(IDropTarget* Target, IDataObject* Data, DWORD KeyState);
// The drag moved over an item's target: the effect it takes of the allowed
// ones; with no target none, and the control may scroll.
DWORD OverShellTarget(IDropTarget* Target, DWORD KeyState, TPoint Pt, DWORD Allowed);
// A control's registered drop target, kept with the window it was
// registered for: it is revoked from that window even while the window is
// being destroyed (when the control no longer reports a handle).
class TUiControlDropTarget {
public:
  TUiControlDropTarget() = default;
  ~TUiControlDropTarget() { Set(nullptr, nullptr); }
  TUiControlDropTarget(const TUiControlDropTarget&) = delete;
  TUiControlDropTarget& operator=(const TUiControlDropTarget&) = delete;
  // Revokes and releases the one registered, then registers Target for Wnd
  // (taking its reference; a null window or target registers nothing).
  void Set(HWND Wnd, IDropTarget* Target);
  IDropTarget* Get() const { return target_; }

private:
  HWND wnd_ = nullptr;
  IDropTarget* target_ = nullptr;
};

// The drop target a shell control registers: each call goes to the
// control's own method of that name.
template <class TOwner>
class TUiForwardingDropTarget final : public TUnknownImpl<IDropTarget> {
public:
  explicit TUiForwardingDropTarget(TOwner* Owner) : owner_(Owner) {}
  HRESULT DragEnter(IDataObject* d, DWORD k, TPoint p, DWORD* e) override { return owner_->DragEnter(d, k, p, e); }
  HRESULT DragOver(DWORD k, TPoint p, DWORD* e) override { return owner_->DragOver(k, p, e); }
  HRESULT DragLeave() override { return owner_->DragLeave(); }
  HRESULT Drop(IDataObject* d, DWORD k, TPoint p, DWORD* e) override { return owner_->Drop(d, k, p, e); }

private:
  ~TUiForwardingDropTarget() override = default;
  TOwner* owner_;
};
