#pragma once
// Accessibility of toolbars and menus: a view hands out an object for
// itself (a toolbar, menu bar or popup menu) and one for each viewer (a
// button, menu item, separator, edit box). The objects outlive what they
// describe and then answer E_FAIL; the live ones are kept in one list so
// that they can all be cut off when the framework goes away.

#include "platform/gui/Accessible.h"
#include "toolbars/BarItem.h"

class TBarCustomAccObject : public IAccessibleObject {
public:
  TBarCustomAccObject();
  TBarCustomAccObject(const TBarCustomAccObject&) = delete;
  TBarCustomAccObject& operator=(const TBarCustomAccObject&) = delete;
  unsigned long AddRef() override;
  unsigned long Release() override;
  // The subject is going: every call answers E_FAIL from now on.
  virtual void ClientDestroying() = 0;

  HRESULT get_accDescription(long ChildId, WideString* Description) override;
  HRESULT get_accHelp(long ChildId, WideString* Help) override;
  HRESULT get_accHelpTopic(WideString* HelpFile, long ChildId, long* Topic) override;
  HRESULT get_accSelection(TAccVariant* Children) override;
  HRESULT put_accName(long ChildId, const WideString& Name) override;
  HRESULT put_accValue(long ChildId, const WideString& Value) override;

protected:
  virtual ~TBarCustomAccObject();

private:
  friend void DisconnectAccObjects();
  friend int LiveAccObjectCount();
  TBarCustomAccObject* prev_ = nullptr;
  TBarCustomAccObject* next_ = nullptr;
  unsigned long refs_ = 1;
};

class TBarViewAccObject : public TBarCustomAccObject {
public:
  explicit TBarViewAccObject(TBarView* AView);
  TBarView* View() const { return view_; }
  void ClientDestroying() override;

  HRESULT get_accParent(IAccessibleObject** Parent) override;
  HRESULT get_accChildCount(long* Count) override;
  HRESULT get_accChild(long ChildId, IAccessibleObject** Child) override;
  HRESULT get_accName(long ChildId, WideString* Name) override;
  HRESULT get_accValue(long ChildId, WideString* Value) override;
  HRESULT get_accRole(long ChildId, long* Role) override;
  HRESULT get_accState(long ChildId, long* State) override;
  HRESULT get_accKeyboardShortcut(long ChildId, WideString* Shortcut) override;
  HRESULT get_accFocus(TAccVariant* Child) override;
  HRESULT get_accDefaultAction(long ChildId, WideString* Action) override;
  HRESULT accSelect(long Flags, long ChildId) override;
  HRESULT accLocation(long* Left, long* Top, long* Width, long* Height, long ChildId) override;
  HRESULT accNavigate(long NavDir, long Start, TAccVariant* End) override;
  HRESULT accHitTest(long X, long Y, TAccVariant* Child) override;
  HRESULT accDoDefaultAction(long ChildId) override;

protected:
  ~TBarViewAccObject() override;

private:
  HRESULT Check(long ChildId) const;
  TBarView* view_;
};

class TBarItemViewerAccObject : public TBarCustomAccObject, public TBarQueueClient {
public:
  explicit TBarItemViewerAccObject(TBarItemViewer* AViewer);
  TBarItemViewer* Viewer() const { return viewer_; }
  void ClientDestroying() override;
  // Whether a client may run the viewer now.
  bool IsExecutable();
  // Runs (or only selects) the viewer for a client, after the client's
  // call has returned.
  void HandleAccSelect(bool AExecute);
  void QueuedClick(WPARAM Flag) override;

  HRESULT get_accParent(IAccessibleObject** Parent) override;
  HRESULT get_accChildCount(long* Count) override;
  HRESULT get_accChild(long ChildId, IAccessibleObject** Child) override;
  HRESULT get_accName(long ChildId, WideString* Name) override;
  HRESULT get_accValue(long ChildId, WideString* Value) override;
  HRESULT get_accRole(long ChildId, long* Role) override;
  HRESULT get_accState(long ChildId, long* State) override;
  HRESULT get_accKeyboardShortcut(long ChildId, WideString* Shortcut) override;
  HRESULT get_accFocus(TAccVariant* Child) override;
  HRESULT get_accDefaultAction(long ChildId, WideString* Action) override;
  HRESULT accSelect(long Flags, long ChildId) override;
  HRESULT accLocation(long* Left, long* Top, long* Width, long* Height, long ChildId) override;
  HRESULT accNavigate(long NavDir, long Start, TAccVariant* End) override;
  HRESULT accHitTest(long X, long Y, TAccVariant* Child) override;
  HRESULT accDoDefaultAction(long ChildId) override;

protected:
  ~TBarItemViewerAccObject() override;

private:
  HRESULT Check(long ChildId) const;
  void Queue(WPARAM Flag);
  void CancelQueue();
  TBarItemViewer* viewer_;
  bool queued_ = false;
};

// The object of a view or a viewer (made on first use, with a reference
// for the caller).
IAccessibleObject* GetViewAccObject(TBarView* View);
IAccessibleObject* GetViewerAccObject(TBarItemViewer* Viewer);
// Called by a view or viewer being destroyed.
void ViewAccObjectGone(TBarView* View);
void ViewerAccObjectGone(TBarItemViewer* Viewer);

// Whether the accessibility entry points are there now.
bool InitializeOleAcc();
void CallNotifyWinEvent(DWORD Event, HWND Wnd, long ObjectId, long ChildId);
bool AccObjectFromWindow(HWND Wnd, IAccessibleObject** Acc);
// Cuts every live object off its subject.
void DisconnectAccObjects();
int LiveAccObjectCount();
// The name of the Alt key on this keyboard ("Alt" when it has none).
WideString GetAltKeyName();
// The viewers a reader walks: shown (or scrolled away) and visible.
bool IsNavigableViewer(TBarItemViewer* Viewer);
// A viewer was selected: readers hear of the focus once the current
// message is done (when one listens); the queued event itself.
void NotifyViewerFocus(TBarItemViewer* Viewer);
void ViewerFocusEvent(TBarItemViewer* Viewer, WPARAM Flag);
// The answer of a view window to WM_GETOBJECT; false when it is not ours
// to answer.
bool HandleViewGetObject(TBarView* View, TMessage& Message);
