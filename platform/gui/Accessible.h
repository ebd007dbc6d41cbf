#pragma once
// Accessibility: the objects a window hands to screen readers. A window
// answers WM_GETOBJECT with an object of its own (LresultFromObject); the
// layer shows such objects to the desktop's accessibility bridge, with
// their children, names, roles, states and default actions, and passes
// the window's events (NotifyWinEvent) on. The calls are there only while
// a screen reader listens (IsFunctionPresent answers so for them).

#include <string>
#include <vector>

#include "platform/gui/WinError.h"
#include "platform/gui/Windows.h"

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);

enum : UINT { WM_GETOBJECT = 0x003D };
enum : long { OBJID_WINDOW = 0, OBJID_CLIENT = -4, CHILDID_SELF = 0 };

// Roles.
enum : long {
  ROLE_SYSTEM_MENUBAR = 2, ROLE_SYSTEM_CLIENT = 10, ROLE_SYSTEM_MENUPOPUP = 11, ROLE_SYSTEM_MENUITEM = 12,
  ROLE_SYSTEM_SEPARATOR = 21, ROLE_SYSTEM_TOOLBAR = 22, ROLE_SYSTEM_TEXT = 42, ROLE_SYSTEM_PUSHBUTTON = 43,
  ROLE_SYSTEM_BUTTONMENU = 57
};
// States.
enum : long {
  STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_SELECTED = 0x2, STATE_SYSTEM_FOCUSED = 0x4,
  STATE_SYSTEM_PRESSED = 0x8, STATE_SYSTEM_CHECKED = 0x10, STATE_SYSTEM_HOTTRACKED = 0x80,
  STATE_SYSTEM_EXPANDED = 0x200, STATE_SYSTEM_COLLAPSED = 0x400, STATE_SYSTEM_INVISIBLE = 0x8000,
  STATE_SYSTEM_OFFSCREEN = 0x10000, STATE_SYSTEM_FOCUSABLE = 0x100000, STATE_SYSTEM_SELECTABLE = 0x200000,
  STATE_SYSTEM_HASPOPUP = 0x40000000
};
// Navigation, selection.
enum : long {
  NAVDIR_UP = 1, NAVDIR_DOWN = 2, NAVDIR_LEFT = 3, NAVDIR_RIGHT = 4, NAVDIR_NEXT = 5, NAVDIR_PREVIOUS = 6,
  NAVDIR_FIRSTCHILD = 7, NAVDIR_LASTCHILD = 8
};
enum : long { SELFLAG_TAKEFOCUS = 0x1 };
// Events.
enum : DWORD {
  EVENT_SYSTEM_MENUSTART = 0x0004, EVENT_SYSTEM_MENUEND = 0x0005, EVENT_SYSTEM_MENUPOPUPSTART = 0x0006,
  EVENT_SYSTEM_MENUPOPUPEND = 0x0007, EVENT_OBJECT_FOCUS = 0x8005, EVENT_OBJECT_STATECHANGE = 0x800A
};

class IAccessibleObject;

// What an accessible call answers for "which one": nothing, a child of the
// object by its id (CHILDID_SELF for the object itself), or another object
// (with a reference the receiver releases).
struct TAccVariant {
  enum class Kind { Empty, ChildId, Object };
  Kind kind = Kind::Empty;
  long childId = 0;
  IAccessibleObject* object = nullptr;
};

// An accessible object, counted by references. Every method clears its
// outputs first and answers a result code; a child id outside what the
// object has gives E_INVALIDARG, an object whose subject is gone E_FAIL.
class IAccessibleObject {
public:
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

  virtual HRESULT get_accParent(IAccessibleObject** Parent) = 0;
  virtual HRESULT get_accChildCount(long* Count) = 0;
  // Child ids start at 1; the answer carries a reference.
  virtual HRESULT get_accChild(long ChildId, IAccessibleObject** Child) = 0;
  virtual HRESULT get_accName(long ChildId, WideString* Name) = 0;
  virtual HRESULT get_accValue(long ChildId, WideString* Value) = 0;
  virtual HRESULT get_accDescription(long ChildId, WideString* Description) = 0;
  virtual HRESULT get_accRole(long ChildId, long* Role) = 0;
  virtual HRESULT get_accState(long ChildId, long* State) = 0;
  virtual HRESULT get_accHelp(long ChildId, WideString* Help) = 0;
  virtual HRESULT get_accHelpTopic(WideString* HelpFile, long ChildId, long* Topic) = 0;
  virtual HRESULT get_accKeyboardShortcut(long ChildId, WideString* Shortcut) = 0;
  virtual HRESULT get_accFocus(TAccVariant* Child) = 0;
  virtual HRESULT get_accSelection(TAccVariant* Children) = 0;
  virtual HRESULT get_accDefaultAction(long ChildId, WideString* Action) = 0;
  virtual HRESULT accSelect(long Flags, long ChildId) = 0;
  // Screen coordinates.
  virtual HRESULT accLocation(long* Left, long* Top, long* Width, long* Height, long ChildId) = 0;
  virtual HRESULT accNavigate(long NavDir, long Start, TAccVariant* End) = 0;
  virtual HRESULT accHitTest(long X, long Y, TAccVariant* Child) = 0;
  virtual HRESULT accDoDefaultAction(long ChildId) = 0;
  virtual HRESULT put_accName(long ChildId, const WideString& Name) = 0;
  virtual HRESULT put_accValue(long ChildId, const WideString& Value) = 0;

protected:
  ~IAccessibleObject() = default;
};

// The answer to WM_GETOBJECT for an object: the layer keeps a reference
// until the bridge has taken the object.
LRESULT LresultFromObject(IAccessibleObject* Object);
// The standard object of a window (as the bridge sees the window without
// an object of its own); OBJID_WINDOW only. E_FAIL without a bridge.
HRESULT AccessibleObjectFromWindow(HWND Wnd, long ObjectId, IAccessibleObject** Object);
// An event of a window or one of its children (ChildId, or CHILDID_SELF)
// for the bridge.
void NotifyWinEvent(DWORD Event, HWND Wnd, long ObjectId, long ChildId);
// A window that has an object of its own now (its procedure is in place):
// a reader that asked the window before it could answer asks again.
void ResetAccessibleWindow(HWND Wnd);
// The object stops answering for its subject: the bridge drops what it
// shows of it.
void AccessibleObjectDisconnected(IAccessibleObject* Object);
// Whether the desktop's accessibility bridge is listening.
bool AccessibilityActive();
// Lets windows made from now on answer for themselves (the bridge asks a
// window once and keeps the answer): called before making windows whose
// objects a reader may ask for.
void PrepareAccessibility();

// The tree as the desktop's bridge sees it, for tests: a node is reached
// from a window by child indexes (0-based). Role and state names are the
// bridge's ("MenuBar", "ToolBar", "PushButton", "MenuItem", "PopupMenu",
// "Separator", "EditableText", "ButtonMenu", "Client"; "disabled",
// "focused", "checked", "hotTracked", "pressed", "hasPopup", "expanded",
// "invisible").
namespace acctree {
struct Node {
  bool found = false;
  bool valid = false;
  std::string role;
  std::vector<std::string> states;
  WideString name;
  WideString value;
  WideString accelerator;
  TRect rect;
  int childCount = 0;
  std::vector<std::string> actions;  // "Press", "ShowMenu", ...
  unsigned id = 0;                   // the bridge's id of the node
};
Node At(HWND Wnd, const std::vector<int>& Path);
// The node a bridge id stands for now (found false when it is gone).
Node ById(unsigned Id);
// Runs an action of the node; false when it has none of that name.
bool DoAction(HWND Wnd, const std::vector<int>& Path, const std::string& Action);
// The child of a node at a screen point (its index), -1 when none.
int ChildAt(HWND Wnd, const std::vector<int>& Path, TPoint ScreenPoint);
// The events windows send (NotifyWinEvent), kept while recording is on.
struct Event {
  DWORD event = 0;
  HWND wnd = nullptr;
  long childId = 0;
};
void RecordEvents(bool On);
// The events kept since the last call; the record starts empty again.
std::vector<Event> TakeEvents();
}  // namespace acctree
