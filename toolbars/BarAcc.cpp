// The accessible objects of views and viewers.

#include "toolbars/BarAcc.h"

#include <mutex>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/KeyNames.h"
#include "platform/gui/SysInfo.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarDock.h"

namespace {

// The live objects, first to last; a recursive lock, since releasing an
// object while the list is walked unlinks it.
std::recursive_mutex g_listLock;
TBarCustomAccObject* g_head = nullptr;

// The queued work of a viewer's object for a client.
enum : WPARAM { kAccExecute = 1, kAccSelect = 2 };

// Runs body and turns any C++ exception into E_UNEXPECTED, so that none leaves an accessible
// method and reaches the client that called it. Methods that build strings, vectors or new objects
// go through it, as those steps can throw.
template <typename F>
HRESULT Guarded(F body) {
  try {
    return body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Resets an out parameter to its default value before any early return, so a client does not read
// a stale result. Null is accepted.
void Clear(TAccVariant* v) {
  if (v) *v = TAccVariant{};
}

// Tells whether a client may act on the view now: its window must exist, be visible and not be in
// destruction. Outside a menu loop it must also belong to the active window.
bool WindowUsable(TBarView* view) {
  TWinControl* w = view->Window();
  if (!w || !w->HandleAllocated() || w->ComponentState().Contains(TComponentStateE::csDestroying)) return false;
  HWND h = w->Handle();
  if (!IsWindowVisible(h)) return false;
  // GetParent gives the owner of an owned popup window as well as the parent of a child, so a
  // disabled owner, such as a form under a modal dialog, also makes the view unusable.
  for (HWND p = h; p; p = GetParent(p))
    if (!IsWindowEnabled(p)) return false;
  // During a menu loop the check of the active window is skipped.
  if (view->GetRootView()->State.Contains(vsModal)) return true;
  HWND active = GetActiveWindow();
  // Four cases pass: the window is active itself, it is a child of the active window, its root
  // window is active, or the active window owns its root, as with a floating toolbar over its
  // form.
  return active && (active == h || IsChild(active, h) || GetAncestor(h, GA_ROOT) == active ||
                    GetWindow(GetAncestor(h, GA_ROOT), GW_OWNER) == active);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

bool InitializeOleAcc() {
  // Both entry points are needed: LresultFromObject answers WM_GETOBJECT and
  // AccessibleObjectFromWindow fetches the system's objects. If either is absent, both features
  // stay off.
  return IsFunctionPresent("LresultFromObject") && IsFunctionPresent("AccessibleObjectFromWindow");
}

void CallNotifyWinEvent(DWORD Event, HWND Wnd, long ObjectId, long ChildId) {
  if (IsFunctionPresent("NotifyWinEvent")) NotifyWinEvent(Event, Wnd, ObjectId, ChildId);
}

// Gets the system's object for the window as a whole (OBJID_WINDOW). On success the caller owns a
// reference; on failure *Acc should be ignored. Acc itself must not be null.
bool AccObjectFromWindow(HWND Wnd, IAccessibleObject** Acc) {
  *Acc = nullptr;
  if (!InitializeOleAcc()) return false;
  return AccessibleObjectFromWindow(Wnd, OBJID_WINDOW, Acc) == S_OK && *Acc;
}

WideString GetAltKeyName() {
  char16_t buffer[64] = {};
  // GetKeyNameText expects the scan code in bits 16-23 of its argument, hence the shift by 16. The
  // result is the name in the user's keyboard layout; "Alt" is used when the call returns nothing.
  const int n = GetKeyNameText(static_cast<LONG>(MapVirtualKey(VK_MENU, MAPVK_VK_TO_VSC) << 16), buffer, 64);
  return n > 0 ? WideString(buffer, static_cast<size_t>(n)) : WideString(u"Alt");
}

// The one test of which viewers clients can see. Clipped viewers count although they are not
// shown, but an item that is not visible never does. Child numbers, navigation and focus events
// all depend on it, so a change here renumbers the children everywhere.
bool IsNavigableViewer(TBarItemViewer* Viewer) {
  return (Viewer->Show || Viewer->Clipped) && Viewer->Item()->Visible();
}

// Only queues the work, under flag 0; no event is raised during this call. ViewerFocusEvent
// therefore tests the selection and the viewer again.
void NotifyViewerFocus(TBarItemViewer* Viewer) {
  if (!IsFunctionPresent("NotifyWinEvent") || !IsNavigableViewer(Viewer)) return;
  QueueClick(Viewer, 0);
}

void ViewerFocusEvent(TBarItemViewer* Viewer, WPARAM) {
  TBarView* view = Viewer->View();
  // The selection may have moved on since the event was asked for; a focus event for a viewer no
  // longer selected would mislead the client.
  if (view->Selected() != Viewer || !IsNavigableViewer(Viewer)) return;
  TWinControl* w = view->Window();
  if (!w || !w->HandleAllocated()) return;
  // Child numbers start at 1 and count navigable viewers only, in step with
  // TBarViewAccObject::get_accChild. With viewers A, hidden B and C, the loop gives 1 for A, stays
  // at 1 for B and ends with 2 for C.
  long child = 0;
  for (int i = 0; i < view->ViewerCount(); ++i) {
    if (IsNavigableViewer(view->Viewers(i))) ++child;
    if (view->Viewers(i) == Viewer) break;
  }
  CallNotifyWinEvent(EVENT_OBJECT_FOCUS, w->Handle(), OBJID_CLIENT, child);
}

bool HandleViewGetObject(TBarView* View, TMessage& Message) {
  // OBJID_CLIENT is negative (-4). The cast to the 32-bit long makes the comparison hold whether
  // the upper half of a 64-bit LParam was filled with zeros or with the sign.
  if (Message.Msg != WM_GETOBJECT || static_cast<long>(Message.LParam) != OBJID_CLIENT || !View) return false;
  if (!InitializeOleAcc()) return false;
  IAccessibleObject* obj = GetViewAccObject(View);
  Message.Result = LresultFromObject(obj);
  // Drops the reference GetViewAccObject added for this call; LresultFromObject takes care of the
  // references the client needs.
  obj->Release();
  return true;
}

// Creates the object on first demand and hands out the same one while the view's AccObject points
// to it. Each call adds a reference that the caller must release or pass on.
IAccessibleObject* GetViewAccObject(TBarView* View) {
  if (!View->AccObject) View->AccObject = new TBarViewAccObject(View);
  View->AccObject->AddRef();
  return View->AccObject;
}

// As GetViewAccObject, but for a viewer: one object per viewer, with a reference added for the
// caller on each call.
IAccessibleObject* GetViewerAccObject(TBarItemViewer* Viewer) {
  if (!Viewer->AccObject) Viewer->AccObject = new TBarItemViewerAccObject(Viewer);
  Viewer->AccObject->AddRef();
  return Viewer->AccObject;
}

void ViewAccObjectGone(TBarView* View) {
  // The pointer is kept in obj because ClientDestroying sets the view's AccObject to null. Cutting
  // the link first means that client calls arriving during the disconnect get E_FAIL and do not
  // touch the view.
  if (TBarViewAccObject* obj = View->AccObject) {
    obj->ClientDestroying();
    AccessibleObjectDisconnected(obj);
    obj->Release();
  }
}

void ViewerAccObjectGone(TBarItemViewer* Viewer) {
  // Same order as in ViewAccObjectGone; here ClientDestroying also withdraws the work the object
  // still has in the queue.
  if (TBarItemViewerAccObject* obj = Viewer->AccObject) {
    obj->ClientDestroying();
    AccessibleObjectDisconnected(obj);
    obj->Release();
  }
}

void DisconnectAccObjects() {
  // A snapshot with a reference on each: cutting one off may release and
  // unlink it, or others.
  std::vector<TBarCustomAccObject*> objects;
  {
    // The lock covers only the taking of the snapshot. The references added here keep every object
    // in the vector alive until its own turn in the loop below, whatever the earlier turns
    // release.
    std::lock_guard<std::recursive_mutex> g(g_listLock);
    for (TBarCustomAccObject* p = g_head; p; p = p->next_) {
      p->AddRef();
      objects.push_back(p);
    }
  }
  for (TBarCustomAccObject* p : objects) {
    p->ClientDestroying();
    AccessibleObjectDisconnected(p);
    p->Release();
  }
}

int LiveAccObjectCount() {
  std::lock_guard<std::recursive_mutex> g(g_listLock);
  int n = 0;
  for (TBarCustomAccObject* p = g_head; p; p = p->next_) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// TBarCustomAccObject

TBarCustomAccObject::TBarCustomAccObject() {
  // New objects go in at the head, so a walk meets the newest first. The destructor takes the same
  // lock to unlink.
  std::lock_guard<std::recursive_mutex> g(g_listLock);
  next_ = g_head;
  if (g_head) g_head->prev_ = this;
  g_head = this;
}

TBarCustomAccObject::~TBarCustomAccObject() {
  std::lock_guard<std::recursive_mutex> g(g_listLock);
  // An object without a predecessor is the head, so g_head must move on to the next one; otherwise
  // it would point to freed memory.
  if (prev_) prev_->next_ = next_;
  else g_head = next_;
  if (next_) next_->prev_ = prev_;
}

unsigned long TBarCustomAccObject::AddRef() { return ++refs_; }

unsigned long TBarCustomAccObject::Release() {
  // The count is copied to a local since the object, and refs_ with it, is gone after the delete.
  const unsigned long r = --refs_;
  if (r == 0) delete this;
  return r;
}

// The defaults from here on serve both kinds of object: outputs are emptied, and S_FALSE says that
// there is no such value, which is not an error. Null outputs are accepted.
HRESULT TBarCustomAccObject::get_accDescription(long, WideString* Description) {
  if (Description) Description->clear();
  return S_FALSE;
}
HRESULT TBarCustomAccObject::get_accHelp(long, WideString* Help) {
  if (Help) Help->clear();
  return S_FALSE;
}
HRESULT TBarCustomAccObject::get_accHelpTopic(WideString* HelpFile, long, long* Topic) {
  if (HelpFile) HelpFile->clear();
  if (Topic) *Topic = 0;
  return S_FALSE;
}
HRESULT TBarCustomAccObject::get_accSelection(TAccVariant* Children) {
  Clear(Children);
  return S_FALSE;
}
// Names and values cannot be set by a client; the call changes nothing.
HRESULT TBarCustomAccObject::put_accName(long, const WideString&) { return S_FALSE; }
HRESULT TBarCustomAccObject::put_accValue(long, const WideString&) { return S_FALSE; }

// ---------------------------------------------------------------------------
// TBarViewAccObject

namespace {

// Lists the viewers in view order; a child number is the index in this list plus 1. It is rebuilt
// on each call, so a number a client has kept may mean another viewer once items are shown or
// hidden.
std::vector<TBarItemViewer*> Navigable(TBarView* view) {
  std::vector<TBarItemViewer*> list;
  for (int i = 0; i < view->ViewerCount(); ++i)
    if (IsNavigableViewer(view->Viewers(i))) list.push_back(view->Viewers(i));
  return list;
}

// Adds no reference of its own: the one obtained with obj goes to the client along with the
// variant.
void SetObject(TAccVariant* v, IAccessibleObject* obj) {
  v->kind = TAccVariant::Kind::Object;
  v->object = obj;
}

}  // namespace

TBarViewAccObject::TBarViewAccObject(TBarView* AView) : view_(AView) {}

TBarViewAccObject::~TBarViewAccObject() {
  // Clears the view's pointer only if it still refers to this object, so a newer object of the
  // same view is left in place.
  if (view_ && view_->AccObject == this) view_->AccObject = nullptr;
}

// After this the object may live on in a client's hands, but view_ is null and the methods that
// need the view answer E_FAIL. The view can get a fresh object on the next request.
void TBarViewAccObject::ClientDestroying() {
  if (view_ && view_->AccObject == this) view_->AccObject = nullptr;
  view_ = nullptr;
}

// The common guard: E_FAIL once the view is gone, E_INVALIDARG for anything but the object itself,
// since children are full objects and not simple numbered elements. After S_OK view_ may be used
// without a further test.
HRESULT TBarViewAccObject::Check(long ChildId) const {
  if (!view_) return E_FAIL;
  return ChildId == CHILDID_SELF ? S_OK : E_INVALIDARG;
}

HRESULT TBarViewAccObject::get_accParent(IAccessibleObject** Parent) {
  return Guarded([&]() -> HRESULT {
    *Parent = nullptr;
    if (!view_) return E_FAIL;
    TBarView* pv = view_->ParentView();
    // An open submenu has the viewer that opened it as its parent, which mirrors that viewer's
    // get_accChild. Other views have the system's object of their window.
    if (pv && pv->OpenViewerView == view_ && pv->OpenViewer) {
      *Parent = GetViewerAccObject(pv->OpenViewer);
      return S_OK;
    }
    TWinControl* w = view_->Window();
    if (w && w->HandleAllocated() && AccObjectFromWindow(w->Handle(), Parent)) return S_OK;
    return S_FALSE;
  });
}

HRESULT TBarViewAccObject::get_accChildCount(long* Count) {
  return Guarded([&]() -> HRESULT {
    *Count = 0;
    if (!view_) return E_FAIL;
    *Count = static_cast<long>(Navigable(view_).size());
    return S_OK;
  });
}

HRESULT TBarViewAccObject::get_accChild(long ChildId, IAccessibleObject** Child) {
  return Guarded([&]() -> HRESULT {
    *Child = nullptr;
    if (!view_) return E_FAIL;
    const std::vector<TBarItemViewer*> list = Navigable(view_);
    if (ChildId < 1 || ChildId > static_cast<long>(list.size())) return E_INVALIDARG;
    TBarItemViewer* v = list[static_cast<size_t>(ChildId - 1)];
    // An item that hosts a windowed control is represented by that control's own window object, so
    // a client reaches, say, an edit box directly. Without a window handle, or if the system gives
    // no object, the viewer's object is used.
    if (auto* ci = dynamic_cast<TBarControlItem*>(v->Item()))
      if (auto* wc = dynamic_cast<TWinControl*>(ci->Control()); wc && wc->HandleAllocated())
        if (AccObjectFromWindow(wc->Handle(), Child)) return S_OK;
    *Child = GetViewerAccObject(v);
    return S_OK;
  });
}

HRESULT TBarViewAccObject::get_accName(long ChildId, WideString* Name) {
  return Guarded([&]() -> HRESULT {
    Name->clear();
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    // The name comes from the first source that applies: the caption of the item that opened this
    // popup, without its accelerator marks, then the caption of a dockable window, then the
    // window's text.
    TBarView* pv = view_->ParentView();
    if (pv && pv->OpenViewerView == view_ && pv->OpenViewer) {
      *Name = StripAccelCharsW(pv->OpenViewer->GetCaptionText());
    } else if (auto* d = dynamic_cast<TBarCustomDockableWindow*>(view_->Window())) {
      *Name = d->Caption();
    } else if (TWinControl* w = view_->Window(); w && w->HandleAllocated()) {
      *Name = AnsiToWide(GetWindowText(w->Handle()));
    }
    return Name->empty() ? S_FALSE : S_OK;
  });
}

HRESULT TBarViewAccObject::get_accValue(long ChildId, WideString* Value) {
  Value->clear();
  const HRESULT r = Check(ChildId);
  // A valid request gets S_FALSE, as a view has no value; the errors of Check pass through
  // unchanged. The default action and selection methods of the view follow the same pattern.
  return r == S_OK ? S_FALSE : r;
}

HRESULT TBarViewAccObject::get_accRole(long ChildId, long* Role) {
  *Role = 0;
  if (HRESULT r = Check(ChildId); r != S_OK) return r;
  *Role = view_->IsPopup() ? ROLE_SYSTEM_MENUPOPUP
          : view_->Style.Contains(vsMenuBar) ? ROLE_SYSTEM_MENUBAR
                                              : ROLE_SYSTEM_TOOLBAR;
  return S_OK;
}

HRESULT TBarViewAccObject::get_accState(long ChildId, long* State) {
  *State = 0;
  return Check(ChildId);
}

HRESULT TBarViewAccObject::get_accKeyboardShortcut(long ChildId, WideString* Shortcut) {
  return Guarded([&]() -> HRESULT {
    Shortcut->clear();
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    // Only a menu bar proper is reached by the Alt key alone; a popup that carries the menu bar
    // style is excluded.
    if (view_->Style.Contains(vsMenuBar) && !view_->IsPopup()) *Shortcut = GetAltKeyName();
    return Shortcut->empty() ? S_FALSE : S_OK;
  });
}

HRESULT TBarViewAccObject::get_accFocus(TAccVariant* Child) {
  Clear(Child);
  return view_ ? S_FALSE : E_FAIL;
}

HRESULT TBarViewAccObject::get_accDefaultAction(long ChildId, WideString* Action) {
  Action->clear();
  const HRESULT r = Check(ChildId);
  return r == S_OK ? S_FALSE : r;
}

HRESULT TBarViewAccObject::accSelect(long, long ChildId) {
  const HRESULT r = Check(ChildId);
  return r == S_OK ? S_FALSE : r;
}

HRESULT TBarViewAccObject::accLocation(long* Left, long* Top, long* Width, long* Height, long ChildId) {
  *Left = *Top = *Width = *Height = 0;
  if (HRESULT r = Check(ChildId); r != S_OK) return r;
  TWinControl* w = view_->Window();
  if (!w || !w->HandleAllocated()) return S_FALSE;
  TRect r;
  GetWindowRect(w->Handle(), &r);
  *Left = r.Left;
  *Top = r.Top;
  *Width = r.Width();
  *Height = r.Height();
  return S_OK;
}

HRESULT TBarViewAccObject::accNavigate(long NavDir, long Start, TAccVariant* End) {
  return Guarded([&]() -> HRESULT {
    Clear(End);
    if (HRESULT r = Check(Start); r != S_OK) return r;
    // Only moves down into the children are handled here; moves between siblings get S_FALSE.
    if (NavDir != NAVDIR_FIRSTCHILD && NavDir != NAVDIR_LASTCHILD) return S_FALSE;
    const std::vector<TBarItemViewer*> list = Navigable(view_);
    if (list.empty()) return S_FALSE;
    SetObject(End, GetViewerAccObject(NavDir == NAVDIR_FIRSTCHILD ? list.front() : list.back()));
    return S_OK;
  });
}

HRESULT TBarViewAccObject::accHitTest(long X, long Y, TAccVariant* Child) {
  return Guarded([&]() -> HRESULT {
    Clear(Child);
    if (!view_) return E_FAIL;
    TWinControl* w = view_->Window();
    if (!w || !w->HandleAllocated()) return S_FALSE;
    HWND h = w->Handle();
    TRect wr;
    GetWindowRect(h, &wr);
    const TPoint p{static_cast<int>(X), static_cast<int>(Y)};
    if (!PtInRect(wr, p)) return S_FALSE;
    // ChildWindowFromPoint and ViewerFromPoint both work in client coordinates, while the client
    // passes screen coordinates.
    const TPoint c = w->ScreenToClient(p);
    HWND under = ChildWindowFromPoint(h, c);
    // ChildWindowFromPoint returns h itself when no child lies there, and it also finds hidden
    // children, so both are ruled out. A visible child window takes precedence over the viewer
    // beneath it.
    if (under && under != h && IsWindowVisible(under)) {
      IAccessibleObject* obj = nullptr;
      if (AccObjectFromWindow(under, &obj)) {
        SetObject(Child, obj);
        return S_OK;
      }
    }
    if (TBarItemViewer* v = view_->ViewerFromPoint(c); v && IsNavigableViewer(v)) {
      SetObject(Child, GetViewerAccObject(v));
      return S_OK;
    }
    // A point inside the window but on no navigable viewer, such as a border or a gap, belongs to
    // the view itself.
    Child->kind = TAccVariant::Kind::ChildId;
    Child->childId = CHILDID_SELF;
    return S_OK;
  });
}

HRESULT TBarViewAccObject::accDoDefaultAction(long ChildId) {
  const HRESULT r = Check(ChildId);
  return r == S_OK ? S_FALSE : r;
}

// ---------------------------------------------------------------------------
// TBarItemViewerAccObject

TBarItemViewerAccObject::TBarItemViewerAccObject(TBarItemViewer* AViewer) : viewer_(AViewer) {}

TBarItemViewerAccObject::~TBarItemViewerAccObject() {
  if (viewer_ && viewer_->AccObject == this) viewer_->AccObject = nullptr;
  // Work still in the queue refers to this object by its address, so it must be withdrawn before
  // the memory goes.
  CancelQueue();
}

void TBarItemViewerAccObject::ClientDestroying() {
  if (viewer_ && viewer_->AccObject == this) viewer_->AccObject = nullptr;
  viewer_ = nullptr;
  CancelQueue();
}

// Defers work until the client's call has returned. Flag is kAccExecute or kAccSelect and comes
// back through QueuedClick.
void TBarItemViewerAccObject::Queue(WPARAM Flag) {
  // The thread's queue window lives while work of this object waits in it.
  if (!queued_) BarQueueAddRef();
  // However many clicks are queued, queued_ stands for one reference on the queue, which
  // CancelQueue gives back once.
  queued_ = true;
  QueueClick(this, Flag);
}

void TBarItemViewerAccObject::CancelQueue() {
  if (!queued_) return;
  // Reset first, so that a second call does nothing and the next Queue takes a new reference on
  // the queue.
  queued_ = false;
  CancelQueuedClicks(this);
  BarQueueRelease();
}

HRESULT TBarItemViewerAccObject::Check(long ChildId) const {
  if (!viewer_) return E_FAIL;
  return ChildId == CHILDID_SELF ? S_OK : E_INVALIDARG;
}

// Tests the present state in full, since time passes between the client's request and the queued
// work. A null viewer_ gives false.
bool TBarItemViewerAccObject::IsExecutable() {
  return viewer_ && IsNavigableViewer(viewer_) && viewer_->Item()->Enabled() && WindowUsable(viewer_->View());
}

void TBarItemViewerAccObject::HandleAccSelect(bool AExecute) {
  if (!IsExecutable()) return;
  TBarView* view = viewer_->View();
  view->SetSelected(viewer_);
  view->ScrollSelectedIntoView();
  // If a menu loop is already running, the new selection is enough, or it is executed within that
  // loop; a second loop must not be nested in it.
  if (view->GetRootView()->State.Contains(vsModal)) {
    if (AExecute) view->ExecuteSelected(true);
    return;
  }
  // Only a view without a parent may start the loop, and not while a window of this thread holds
  // the mouse capture, as during a drag. bmoExecute is added only when the item is to be executed
  // and not just selected.
  if (!view->ParentView() && !GetCapture())
    view->EnterModalLoop(AExecute ? TBarModalOptions{bmoKeyboard, bmoExecute} : TBarModalOptions{bmoKeyboard},
                         viewer_);
}

void TBarItemViewerAccObject::QueuedClick(WPARAM Flag) {
  // The client's call returned long ago: the viewer may be gone.
  CancelQueue();
  if (!viewer_) return;
  // Closing popups or running the menu loop can lead to the release of this object. The extra
  // reference, dropped by Releaser on every way out, keeps it valid until the method ends.
  AddRef();
  struct Releaser {
    TBarItemViewerAccObject* o;
    ~Releaser() { o->Release(); }
  } releaser{this};
  TBarView* view = viewer_->View();
  // Executing an item whose popup is already open closes it, in agreement with the "Close" that
  // get_accDefaultAction reports. On a view that is not a popup the menu loop ends as well.
  if (Flag == kAccExecute && view->OpenViewer == viewer_ && view->OpenViewerWindow) {
    view->CloseChildPopups();
    if (!view->IsPopup() && view->State.Contains(vsModal)) view->EndModal();
    return;
  }
  HandleAccSelect(Flag == kAccExecute);
}

HRESULT TBarItemViewerAccObject::get_accParent(IAccessibleObject** Parent) {
  return Guarded([&]() -> HRESULT {
    *Parent = nullptr;
    if (!viewer_) return E_FAIL;
    *Parent = GetViewAccObject(viewer_->View());
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accChildCount(long* Count) {
  *Count = 0;
  if (!viewer_) return E_FAIL;
  TBarView* view = viewer_->View();
  *Count = view->OpenViewer == viewer_ && view->OpenViewerView ? 1 : 0;
  return S_OK;
}

HRESULT TBarItemViewerAccObject::get_accChild(long ChildId, IAccessibleObject** Child) {
  return Guarded([&]() -> HRESULT {
    *Child = nullptr;
    if (!viewer_) return E_FAIL;
    TBarView* view = viewer_->View();
    const bool open = view->OpenViewer == viewer_ && view->OpenViewerView;
    if (ChildId != 1 || !open) return E_INVALIDARG;
    *Child = GetViewAccObject(view->OpenViewerView);
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accName(long ChildId, WideString* Name) {
  return Guarded([&]() -> HRESULT {
    Name->clear();
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    *Name = StripAccelCharsW(viewer_->GetCaptionText());
    // Outside the toolbar style the shortcut follows the caption after a tab, as in a menu line: a
    // caption of "&Save" with Ctrl+S gives "Save", a tab and "Ctrl+S".
    if (!viewer_->IsToolbarStyle()) {
      const WideString shortcut = viewer_->Item()->GetShortCutText();
      if (!shortcut.empty()) *Name += u"\t" + shortcut;
    }
    return Name->empty() ? S_FALSE : S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accValue(long ChildId, WideString* Value) {
  return Guarded([&]() -> HRESULT {
    Value->clear();
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    return viewer_->GetAccValue(*Value) ? S_OK : S_FALSE;
  });
}

HRESULT TBarItemViewerAccObject::get_accRole(long ChildId, long* Role) {
  *Role = 0;
  if (HRESULT r = Check(ChildId); r != S_OK) return r;
  *Role = viewer_->GetAccRole();
  return S_OK;
}

HRESULT TBarItemViewerAccObject::get_accState(long ChildId, long* State) {
  return Guarded([&]() -> HRESULT {
    *State = 0;
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    TBarView* view = viewer_->View();
    TBarCustomItem* item = viewer_->Item();
    const bool selected = view->Selected() == viewer_;
    const bool modal = view->GetRootView()->State.Contains(vsModal);
    long s = 0;
    if (!item->Enabled()) s |= STATE_SYSTEM_UNAVAILABLE;
    if (item->ItemStyle().Contains(isSelectable) && item->Enabled()) s |= STATE_SYSTEM_FOCUSABLE;
    // Focus here means the selection during a menu loop; mere hovering with the mouse gives only
    // the hot-tracked state. An enabled, selectable submenu item that is selected and open in a
    // loop is thus focusable, focused, hot-tracked, has a popup and is expanded.
    if (selected && modal) s |= STATE_SYSTEM_FOCUSED;
    if (item->Checked()) s |= STATE_SYSTEM_CHECKED;
    if (selected && (modal || view->MouseOverSelected)) s |= STATE_SYSTEM_HOTTRACKED;
    if (selected && view->Captured && view->MouseOverSelected) s |= STATE_SYSTEM_PRESSED;
    if (item->ItemStyle().Contains(isSubmenu)) {
      s |= STATE_SYSTEM_HASPOPUP;
      s |= view->OpenViewer == viewer_ && view->OpenViewerView ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
    }
    // The two bits are independent: a viewer that is clipped and not shown gets both, yet it
    // remains navigable.
    if (!viewer_->Show) s |= STATE_SYSTEM_INVISIBLE;
    if (viewer_->Clipped) s |= STATE_SYSTEM_OFFSCREEN;
    *State = s;
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accKeyboardShortcut(long ChildId, WideString* Shortcut) {
  return Guarded([&]() -> HRESULT {
    Shortcut->clear();
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    const char16_t key = FindAccelCharW(viewer_->GetCaptionText());
    if (!key) return S_FALSE;
    // Only a to z are raised to capitals: for "&File" written as "&file" the key is f (102), and
    // 102 - 32 = 70 gives F. Other characters are shown as they are.
    const char16_t shown = key >= u'a' && key <= u'z' ? static_cast<char16_t>(key - 32) : key;
    // Inside a popup the letter alone chooses the item; elsewhere it needs Alt, so F becomes
    // "Alt+F", with Alt under its local name.
    if (viewer_->View()->IsPopup()) *Shortcut = WideString(1, shown);
    else *Shortcut = GetAltKeyName() + u"+" + WideString(1, shown);
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::get_accFocus(TAccVariant* Child) {
  Clear(Child);
  if (!viewer_) return E_FAIL;
  TBarView* view = viewer_->View();
  if (view->GetRootView()->State.Contains(vsModal) && view->Selected() == viewer_) {
    Child->kind = TAccVariant::Kind::ChildId;
    Child->childId = CHILDID_SELF;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT TBarItemViewerAccObject::get_accDefaultAction(long ChildId, WideString* Action) {
  return Guarded([&]() -> HRESULT {
    Action->clear();
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    TBarView* view = viewer_->View();
    // A separator does nothing.
    if (viewer_->Item()->ItemStyle().Contains(isSeparator)) return S_FALSE;
    // The order matters: an open submenu item is also a submenu item, so "Close" must be tested
    // before "Open".
    if (view->OpenViewer == viewer_ && view->OpenViewerWindow) *Action = u"Close";
    else if (viewer_->Item()->ItemStyle().Contains(isSubmenu)) *Action = u"Open";
    else if (view->IsPopup() || view->Style.Contains(vsMenuBar)) *Action = u"Execute";
    else *Action = u"Press";
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::accSelect(long Flags, long ChildId) {
  return Guarded([&]() -> HRESULT {
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    // Of the selection flags only SELFLAG_TAKEFOCUS has an effect; a request without it changes
    // nothing.
    if (!(Flags & SELFLAG_TAKEFOCUS)) return S_FALSE;
    TBarView* view = viewer_->View();
    if (!WindowUsable(view) || !viewer_->Show) return S_FALSE;
    // The selection changes at once, within the client's call; only the start of keyboard mode
    // waits in the queue.
    view->SetSelected(viewer_);
    view->ScrollSelectedIntoView();
    // Keyboard mode runs a menu loop: after the client's call.
    if (!view->GetRootView()->State.Contains(vsModal) && !view->ParentView()) Queue(kAccSelect);
    return S_OK;
  });
}

HRESULT TBarItemViewerAccObject::accLocation(long* Left, long* Top, long* Width, long* Height, long ChildId) {
  *Left = *Top = *Width = *Height = 0;
  if (HRESULT r = Check(ChildId); r != S_OK) return r;
  TWinControl* w = viewer_->View()->Window();
  if (!w || !w->HandleAllocated()) return S_FALSE;
  const TRect b = viewer_->BoundsRect;
  // BoundsRect is in the window's client coordinates; only the corner needs converting, as width
  // and height are the same on the screen.
  const TPoint p = w->ClientToScreen(b.TopLeft());
  *Left = p.X;
  *Top = p.Y;
  *Width = b.Width();
  *Height = b.Height();
  return S_OK;
}

HRESULT TBarItemViewerAccObject::accNavigate(long NavDir, long Start, TAccVariant* End) {
  return Guarded([&]() -> HRESULT {
    Clear(End);
    if (HRESULT r = Check(Start); r != S_OK) return r;
    TBarView* view = viewer_->View();
    if (NavDir == NAVDIR_FIRSTCHILD || NavDir == NAVDIR_LASTCHILD) {
      // First and last child are the same here, the view of the open submenu; a closed one gives
      // S_FALSE.
      if (view->OpenViewer != viewer_ || !view->OpenViewerView) return S_FALSE;
      SetObject(End, GetViewAccObject(view->OpenViewerView));
      return S_OK;
    }
    const bool back = NavDir == NAVDIR_UP || NavDir == NAVDIR_LEFT || NavDir == NAVDIR_PREVIOUS;
    const bool forward = NavDir == NAVDIR_DOWN || NavDir == NAVDIR_RIGHT || NavDir == NAVDIR_NEXT;
    if (!back && !forward) return S_FALSE;
    const int step = back ? -1 : 1;
    // Steps over viewers a client cannot see and stops at the ends without wrapping round. With
    // five viewers of which number 2 is hidden, going back from 3 skips 2 and returns 1; going
    // back from 0 gives S_FALSE.
    for (int i = view->IndexOf(viewer_) + step; i >= 0 && i < view->ViewerCount(); i += step)
      if (IsNavigableViewer(view->Viewers(i))) {
        SetObject(End, GetViewerAccObject(view->Viewers(i)));
        return S_OK;
      }
    return S_FALSE;
  });
}

HRESULT TBarItemViewerAccObject::accHitTest(long X, long Y, TAccVariant* Child) {
  Clear(Child);
  if (!viewer_) return E_FAIL;
  TWinControl* w = viewer_->View()->Window();
  if (!w || !w->HandleAllocated()) return S_FALSE;
  const TPoint c = w->ScreenToClient(TPoint{static_cast<int>(X), static_cast<int>(Y)});
  // The viewer answers only for its own area; an open submenu is not searched, as it has its own
  // window and object.
  if (!PtInRect(viewer_->BoundsRect, c)) return S_FALSE;
  Child->kind = TAccVariant::Kind::ChildId;
  Child->childId = CHILDID_SELF;
  return S_OK;
}

HRESULT TBarItemViewerAccObject::accDoDefaultAction(long ChildId) {
  return Guarded([&]() -> HRESULT {
    if (HRESULT r = Check(ChildId); r != S_OK) return r;
    // The action runs a menu loop: it is queued, so that the client's call
    // returns at once.
    Queue(kAccExecute);
    return S_OK;
  });
}
