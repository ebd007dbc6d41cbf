#pragma once
// The item tree of toolbars and menus. An item owns an ordered list of
// sub-items, carries what a viewer shows of it, and reports every change to
// the handlers registered on it (the views); changes of items inside
// embedded groups and linked sub-item sources climb to the items shown.
// Clicks chosen in a menu are queued and run after the menu loop.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Filer.h"
#include "platform/core/Method.h"
#include "platform/core/ShortCuts.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"

class TBarCustomItem;
class TBarItemViewer;
class TBarView;
class TBarCustomItemActionLink;
class TBarPopupWindow;
struct TBarPopupPositionRec;
class TBarViewAccObject;
class TBarItemViewerAccObject;

// Makes a popup window of one class (AOwner, ParentView, Item, Customizing).
using TBarPopupWindowClass = TBarPopupWindow* (*)(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item,
                                                  bool Customizing);

// The class of viewer an item shows itself with: it makes viewers of that
// class. ViewerClassOf<T>() is the class of T.
struct TBarItemViewerClassInfo {
  TBarItemViewer* (*Create)(TBarView* View, TBarCustomItem* Item, int GroupLevel);
};
using TBarItemViewerClass = const TBarItemViewerClassInfo*;
template <typename T>
TBarItemViewerClass ViewerClassOf() {
  static const TBarItemViewerClassInfo info{
      [](TBarView* v, TBarCustomItem* i, int level) -> TBarItemViewer* { return new T(v, i, level); }};
  return &info;
}

VELLUMAR_EXCEPTION(EBarItemError, Exception);

enum class TBarItemOption {
  boDefault, boDropdownArrow, boImageAboveCaption, boLongHintInMenuOnly, boNoAutoHint,
  boNoRotation, boSameWidth, boShowHint, boToolbarStyle, boToolbarSize
};
using enum TBarItemOption;
using TBarItemOptions = Set<TBarItemOption>;

enum class TBarItemDisplayMode { nbdmDefault, nbdmTextOnly, nbdmTextOnlyInMenus, nbdmImageAndText };
using enum TBarItemDisplayMode;

// Behaviour flags the item classes set.
enum class TBarItemStyleE {
  isSubmenu = 0, isSelectable = 1, isSeparator = 2, isEmbeddedGroup = 3, isClicksTransparent = 4,
  isSplitButton = 5, isNoAutoOpen = 6, isNoLineBreak = 8, isRightAlign = 9, isDontSelectFirst = 10,
  isRedrawOnSelChange = 11, isRedrawOnMouseOverChange = 12, isStretch = 13
};
using enum TBarItemStyleE;
using TBarItemStyle = Set<TBarItemStyleE>;

enum class TBarItemChangeCode {
  chInserted, chDeleting, chRelinked, chBeginUpdate, chEndUpdate, chInvalidate,
  chInvalidateAndResize, chRecreateViewers, chNameChanged, chSubMenuImagesChanged
};
using enum TBarItemChangeCode;

// A change handler: the item whose list changed (the origin), whether the
// notice was relayed from another item, the code, and the index and item
// it is about.
using TBarItemChangeEvent =
    TMethod<void(TBarCustomItem* Sender, bool Relayed, TBarItemChangeCode Code, int Index, TBarCustomItem* Item)>;
using TBarPopupEvent = std::function<void(TBarCustomItem* Sender, bool FromLink)>;
using TBarSelectEvent = std::function<void(TBarCustomItem* Sender, TBarItemViewer* Viewer, bool Selecting)>;

// What a component that stands for an item tree (a toolbar) hands out to
// items streamed as its children: its root item.
class IBarItems {
public:
  virtual TBarCustomItem* GetItems() = 0;

protected:
  ~IBarItems() = default;
};

// An object whose click (or other deferred event) can be queued on this
// thread to run after the menu loop: items and viewers.
class TBarQueueClient {
public:
  // Runs the queued event; Flag is the flag it was queued with.
  virtual void QueuedClick(WPARAM Flag) = 0;

protected:
  ~TBarQueueClient() = default;
};

// The message that runs a queued click.
constexpr UINT WM_BARQUEUEDCLICK = 0x0500;

// Items and viewers count themselves on their thread; the hidden window of
// the queue lives while the count is above 0.
void BarQueueAddRef();
void BarQueueRelease();
// Queues an event of an object (Flag goes back to QueuedClick).
void QueueClick(TBarQueueClient* Obj, WPARAM Flag = 0);
// The object's queued events will be skipped.
void CancelQueuedClicks(TBarQueueClient* Obj);
// The hidden window of this thread's queue; null while none is needed.
HWND BarQueueWindow();

// Hears whether a component is freed while a handler runs (an OnPopup that
// rebuilds its menu).
class TBarFreeWatch : public TComponent {
public:
  explicit TBarFreeWatch(TComponent* Watched);
  ~TBarFreeWatch() override;
  bool Freed() const { return watched_ == nullptr; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TComponent* watched_;
};

// The action a menu loop leaves to run after it ended.
enum class TBarDoneActionKind { daNone, daEnd, daClick, daSysMenu, daHelp };
struct TBarDoneAction {
  TBarDoneActionKind Kind = TBarDoneActionKind::daNone;
  TBarCustomItem* ClickItem = nullptr;  // click
  bool ClickFromPopup = false;          // click: chosen in a popup menu
  HWND Wnd = nullptr;                   // system menu
  char Key = 0;                         // system menu
  int HelpContext = 0;                  // help
};
// Click: the "MenuCommand" sound for a popup menu's click when the scheme
// has one, then the click is queued. System menu: WM_SYSCOMMAND
// SC_KEYMENU with the key. Help: context help as a pop-up when the active
// form offers context help, else the application's help for the context.
void ExecuteDoneAction(const TBarDoneAction& Action);

class TBarCustomItem : public TComponent, public TBarQueueClient {
public:
  explicit TBarCustomItem(TComponent* AOwner);
  ~TBarCustomItem() override;

  // The tree
  int Count() const { return static_cast<int>(items_.size()); }
  // "Toolbar item index out of range" outside 0..Count-1.
  TBarCustomItem* GetItem(int Index) const;
  TBarCustomItem* Items(int Index) const { return GetItem(Index); }
  TBarCustomItem* Parent() const { return parent_; }
  int IndexOf(TBarCustomItem* Item) const;
  void Add(TBarCustomItem* Item) { Insert(Count(), Item); }
  // "Toolbar item already inserted" for an item with a parent, "Toolbar item
  // index out of range" outside 0..Count, "Toolbar item cannot be its own
  // sub-item" for this item or one above it.
  void Insert(int NewIndex, TBarCustomItem* Item);
  // Takes the item out of the list; it is not freed.
  void Delete(int Index);
  void Remove(TBarCustomItem* Item);
  void Move(int CurIndex, int NewIndex);
  // The item whose sub-items are shown for this one: LinkSubitems or itself.
  TBarCustomItem* SubitemSource() { return linkSubitems_ ? linkSubitems_ : this; }

  // Change handlers; a handler registered twice is counted, not repeated.
  void RegisterNotification(TBarItemChangeEvent Method);
  void UnregisterNotification(TBarItemChangeEvent Method);
  // Tells this item's handlers, relayed up through embedded groups and the
  // groups that link to this item.
  void Notify(TBarItemChangeCode Code, int Index, TBarCustomItem* Item);
  // Tells the parent that this item needs repainting (and re-measuring).
  virtual void Change(bool NeedResize);
  virtual void Invalidate() { Change(false); }

  // Properties
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool Value);
  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& Value);
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  TBarItemDisplayMode DisplayMode() const { return displayMode_; }
  void SetDisplayMode(TBarItemDisplayMode Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  TBarItemOptions EffectiveOptions() const { return effectiveOptions_; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value);
  const WideString& Hint() const { return hint_; }
  void SetHint(const WideString& Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  // None while the list is being freed.
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* Value);
  TCustomImageList* SubMenuImages() const;
  void SetSubMenuImages(TCustomImageList* Value);
  bool InheritOptions() const { return inheritOptions_; }
  void SetInheritOptions(bool Value);
  TBarItemOptions MaskOptions() const { return maskOptions_; }
  void SetMaskOptions(TBarItemOptions Value);
  TBarItemOptions Options() const { return options_; }
  // boToolbarSize is dropped without boToolbarStyle.
  void SetOptions(TBarItemOptions Value);
  TBarItemStyle ItemStyle() const { return itemStyle_; }
  TBarCustomItem* LinkSubitems() const { return linkSubitems_; }
  // The item itself counts as none.
  void SetLinkSubitems(TBarCustomItem* Value);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool Value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);

  // Whether each property is stored: always without an action, else only
  // while the action does not provide it.
  bool IsAutoCheckStored() const;
  bool IsCaptionStored() const;
  bool IsCheckedStored() const;
  bool IsEnabledStored() const;
  bool IsHelpContextStored() const;
  bool IsHintStored() const;
  bool IsImageIndexStored() const;
  bool IsShortCutStored() const;
  bool IsVisibleStored() const;
  bool IsOnClickStored() const;

  // Shortcuts
  // Depth-first through the sub-item sources (at most 25 links deep) for an
  // item with the shortcut; Parent is the item in whose list it was found.
  TBarCustomItem* FindItemWithShortCut(TShortCut AShortCut, TBarCustomItem*& Parent);
  // A key message (WParam the key, LParam the key data) taken as the
  // shortcut of an enabled item below this one, which is clicked.
  bool IsShortCut(TMessage& Message);
  // The caption's text after a TAB, else the shortcut's text.
  WideString GetShortCutText() const;

  // Viewers
  // The class of the viewers that show this item.
  virtual TBarItemViewerClass GetViewerClass();
  // Whether a view must replace the item's viewer by one of another class
  // before measuring it.
  virtual bool NeedToRecreateViewer(TBarItemViewer* Viewer);
  // For the item that opens a chevron popup: the toolbar view whose hidden
  // items the popup shows.
  virtual TBarView* GetChevronParentView() { return nullptr; }
  // Opens the item's sub-menu in a popup window beside the parent viewer
  // (or at the screen point Pt, aligned there, without a parent view) and
  // answers the shown window.
  virtual TWinControl* CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer, int Alignment, TPoint Pt,
                                   bool Customizing, bool SelectFirstItem, bool PositionAsSubmenu);
  // Places a popup on its monitor: may change X, Y, AnimDir and PlaySound.
  virtual void GetPopupPosition(TBarView* ParentView, TBarPopupWindow* PopupWindow, TBarPopupPositionRec& Rec);
  virtual TBarPopupWindowClass GetPopupWindowClass();
  // The link to an action, made when an action is first assigned.
  virtual TBarCustomItemActionLink* CreateActionLink();

  // Actions, popups, clicks
  virtual void Click();
  // OnPopup, then (unless a split button) Click.
  virtual void DoPopup(TBarCustomItem* Sender, bool FromLink);
  // Asks the action to update.
  virtual void InitiateAction();
  void QueuedClick(WPARAM Flag) override;

  // Streaming: the sub-items are the item's children.
  void GetChildren(const std::function<void(TComponent* Child)>& Proc, TComponent* Root);
  void SetChildOrder(TComponent* Child, int Order);
  bool HasParent() const { return true; }
  TComponent* GetParentComponent() const;
  // Appends the item to the new parent item, or to the item a component
  // that stands for a tree hands out.
  void SetParentComponent(TComponent* Value);
  // A component standing for this item's parent while streaming (a toolbar
  // for its root item).
  TComponent* ParentComponent() const { return parentComponent_; }
  void SetParentComponentField(TComponent* Value) { parentComponent_ = Value; }
  // "Caption" and "Hint" as wide strings.
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  void SetName(const AnsiString& NewName) override;

  TNotifyMethod OnClick;
  TBarPopupEvent OnPopup;
  TBarSelectEvent OnSelect;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Applies an action's values (with CheckDefaults only where the item
  // still has its default).
  virtual void ActionChange(TBasicAction* Sender, bool CheckDefaults);
  void SetItemStyle(TBarItemStyle Value) { itemStyle_ = Value; }
  TBarCustomItemActionLink* ActionLink() const { return actionLink_.get(); }

private:
  friend class TBarCustomItemActionLink;
  struct HandlerRecord {
    TBarItemChangeEvent method;
    int count = 0;
  };
  struct ImageLink;
  using HandlerList = std::vector<HandlerRecord>;

  void RelayNotify(TBarCustomItem* Origin, int Depth, TBarItemChangeCode Code, int Index,
                   TBarCustomItem* Item);
  void RecalcEffectiveOptions();
  void UncheckGroup();
  void ImagesChanged();
  void SubMenuImagesChanged();
  void CheckIndex(int Index, int Limit) const;
  TBarCustomItem* FindShortCut(TShortCut AShortCut, TBarCustomItem*& Parent, TBarCustomItem*& Via,
                               int LinkDepth);

  std::vector<TBarCustomItem*> items_;
  TBarCustomItem* parent_ = nullptr;
  TComponent* parentComponent_ = nullptr;
  std::unique_ptr<TBarCustomItemActionLink> actionLink_;
  bool autoCheck_ = false;
  WideString caption_;
  bool checked_ = false;
  TBarItemDisplayMode displayMode_ = nbdmDefault;
  bool enabled_ = true;
  TBarItemOptions effectiveOptions_;
  int groupIndex_ = 0;
  int helpContext_ = 0;
  WideString hint_;
  int imageIndex_ = -1;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<ImageLink> imagesLink_;
  TCustomImageList* subMenuImages_ = nullptr;
  std::unique_ptr<ImageLink> subMenuImagesLink_;
  TBarItemStyle itemStyle_ = TBarItemStyle::FromMask(0x1802);
  std::vector<TBarCustomItem*> linkParents_;
  TBarItemOptions maskOptions_;
  TBarItemOptions options_;
  bool inheritOptions_ = true;
  // Shared with a running notification walk, so that a handler that
  // removes the last record does not free the list under it.
  std::shared_ptr<HandlerList> handlers_;
  bool radioItem_ = false;
  TShortCut shortCut_ = 0;
  TBarCustomItem* linkSubitems_ = nullptr;
  bool visible_ = true;
};

// The link between an item and its action: values are copied into the item
// while the item's value still equals the action's.
class TBarCustomItemActionLink : public TActionLink {
public:
  explicit TBarCustomItemActionLink(TBarCustomItem* AClient) : TActionLink(AClient), item_(AClient) {}

  bool IsAutoCheckLinked() override;
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;

  void SetAutoCheck(bool Value) override;
  void SetCaption(const AnsiString& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHelpContext(int Value) override;
  void SetHint(const AnsiString& Value) override;
  void SetImageIndex(int Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(TNotifyMethod Value) override;

private:
  TBarCustomItem* item_;
};

// The invisible root of a toolbar's or popup menu's tree.
class TBarRootItem : public TBarCustomItem {
public:
  using TBarCustomItem::TBarCustomItem;
};

class TBarSeparatorItem : public TBarCustomItem {
public:
  explicit TBarSeparatorItem(TComponent* AOwner);
  // The separator takes its room but draws nothing.
  bool Blank() const { return blank_; }
  void SetBlank(bool Value);
  TBarItemViewerClass GetViewerClass() override;

private:
  bool blank_ = false;
};

// An item that shows a control in a toolbar.
class TBarControlItem : public TBarCustomItem {
public:
  explicit TBarControlItem(TComponent* AOwner);
  TBarControlItem(TComponent* AOwner, TControl* AControl);
  // Frees the control too, unless DontFreeControl or it is being freed.
  ~TBarControlItem() override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* Value);
  bool DontFreeControl() const { return dontFreeControl_; }
  void SetDontFreeControl(bool Value) { dontFreeControl_ = Value; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TControl* control_ = nullptr;
  bool dontFreeControl_ = false;
};

// ---------------------------------------------------------------------------
// Item viewers: one item shown in one view. The view owns its viewers,
// asks them for their size, places, paints them and routes input to them;
// items with a look of their own bring their own viewer class.

enum class TBarViewOrientation { bvoHorizontal, bvoVertical, bvoFloating };
using enum TBarViewOrientation;

class TBarItemViewer : public TBarQueueClient {
public:
  TBarItemViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel);
  virtual ~TBarItemViewer();
  TBarItemViewer(const TBarItemViewer&) = delete;
  TBarItemViewer& operator=(const TBarItemViewer&) = delete;

  TBarView* View() const { return view_; }
  TBarCustomItem* Item() const { return item_; }
  int GroupLevel() const { return groupLevel_; }

  // Place in the view's window (client coordinates) and layout flags.
  TRect BoundsRect;
  bool Show = false;
  bool Clipped = false;  // scrolled out of a popup
  bool OffEdge = false;  // behind the chevron
  bool OffscreenPaint = false;  // the next paint goes through a bitmap
  bool LineSep = false;  // a separator turned into a line break
  // The accessible object of the viewer, once a reader asked for it.
  TBarItemViewerAccObject* AccObject = nullptr;

  // Width and Height come in as 0 and are added to.
  virtual void CalcSize(TCanvas* Canvas, int& Width, int& Height);
  // Records the click on the root view; true.
  virtual bool DoExecute();
  virtual void DrawItemCaption(TCanvas* Canvas, TRect R, const WideString& Caption, bool DrawDisabledShadow,
                               UINT Format);
  virtual void Entering(TBarItemViewer* OldSelected);
  // The accessibility role of the viewer.
  virtual int GetAccRole();
  virtual bool GetAccValue(WideString& Value);
  // The caption up to its first TAB.
  virtual WideString GetCaptionText();
  virtual void GetCursor(int X, int Y, HCURSOR& Cursor);
  virtual bool IsToolbarSize();
  virtual bool IsPtInButtonPart(int X, int Y);
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void Leaving();
  virtual void Invalidate();
  virtual void MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu);
  virtual void MouseMove(int X, int Y);
  virtual void MouseUp(int X, int Y, bool MouseWasDownOnMenu);
  virtual void MouseWheel(int WheelDelta, int X, int Y);
  // Paints the viewer in ClientAreaRect (at 0,0 of the canvas).
  virtual void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                     bool UseDisabledShadow);
  virtual bool UsesSameWidth();
  virtual bool IsToolbarStyle();

  int GetIndex() const;
  bool IsRotated();
  virtual bool CaptionShown();
  bool ImageShown();
  TCustomImageList* GetImageList();
  WideString GetHintText();
  // The hint at a point of the view's window: the area it holds for and its
  // text; false when none shows there. Here the viewer's bounds and
  // GetHintText.
  virtual bool GetHintAt(TPoint P, TRect& Area, WideString& Text);
  // The viewer's hints come from its parts, not only from its item's Hint.
  virtual bool HasOwnHints() { return false; }
  // Runs DoExecute; moves the item to the front of the priority list when
  // it answered true and AGivePriority.
  void Execute(bool AGivePriority);
  TPoint ScreenToClient(TPoint P);
  void QueuedClick(WPARAM Flag) override;

private:
  TBarView* view_;
  TBarCustomItem* item_;
  int groupLevel_;
};

class TBarSeparatorItemViewer : public TBarItemViewer {
public:
  using TBarItemViewer::TBarItemViewer;
  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool UsesSameWidth() override { return false; }
};

// ---------------------------------------------------------------------------
// Views: the sub-items of one item shown in one window (a toolbar, a popup
// menu, a chevron popup).

enum class TBarViewStateE {
  vsModal, vsMouseInWindow, vsDrawInOrder, vsOppositePopup, vsIgnoreFirstMouseUp, vsShowAccels,
  vsDropDownMenus, vsNoAnimation
};
using enum TBarViewStateE;
using TBarViewState = Set<TBarViewStateE>;

enum class TBarViewStyleE { vsMenuBar, vsUseHiddenAccels, vsAlwaysShowHints };
using enum TBarViewStyleE;
using TBarViewStyle = Set<TBarViewStyleE>;

// The view's timers: 0 opens the selected viewer's popup, 1 closes child
// popups, 2 and 3 scroll a popup up and down.
enum class TBarViewTimerID { tiOpen, tiClose, tiScrollUp, tiScrollDown };
using enum TBarViewTimerID;
// Window timers of popup views are 9000 + the id.
constexpr UINT_PTR kBarViewTimerBase = 9000;

constexpr int kPopupScrollArrowSize = 19;

// How a menu loop starts. bmoMouseDown: as if the mouse had been pressed on
// the selected viewer; bmoRightButton: the right button acts like the left
// one; bmoKeyboard: a viewer is selected by keyboard and the accelerators
// are underlined; bmoExecute (with bmoKeyboard): that viewer's popup opens
// with its first item selected, or the viewer is executed.
enum class TBarModalOption { bmoMouseDown, bmoRightButton, bmoKeyboard, bmoExecute };
using enum TBarModalOption;
using TBarModalOptions = Set<TBarModalOption>;

class TBarView : public TComponent {
public:
  TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem, TWinControl* AWindow,
           bool AIsToolbar, bool ACustomizing, bool AUsePriorityList);
  ~TBarView() override;

  // Virtual operations
  // The window takes the size the layout found (nothing in the base).
  virtual void AutoSize(int Width, int Height);
  virtual void DoUpdatePositions(TPoint& Size);
  virtual TBarCustomItem* GetChevronItem() { return nullptr; }
  virtual void GetMargins(TBarViewOrientation AOrientation, TRect& Margins);
  virtual TBarCustomItem* GetTrailingItemGroup() { return nullptr; }
  virtual TBarCustomItem* GetLeadingItem() { return nullptr; }
  virtual void KeyDown(Word& Key, TShiftState Shift);
  // The menu font of the desktop, else the window's font.
  virtual TFont* GetFont();
  virtual void InvalidatePositions();

  // Viewers
  int ViewerCount() const { return static_cast<int>(viewers_.size()); }
  TBarItemViewer* Viewers(int Index) const { return viewers_[static_cast<size_t>(Index)]; }
  int IndexOf(TBarItemViewer* Viewer) const;
  // "An item viewer associated the specified item could not be found"
  // when the item has no viewer here.
  TBarItemViewer* Find(TBarCustomItem* Item) const;
  TBarItemViewer* ViewerFromPoint(TPoint P);
  void RecreateAllViewers();
  const std::vector<TBarItemViewer*>& PriorityList() const { return priority_; }
  int LeadingCount() const { return leadingCount_; }
  int TrailingCount() const { return trailingCount_; }

  // Positions
  void BeginUpdate();
  void EndUpdate();
  void ValidatePositions();
  void TryValidatePositions();
  TPoint UpdatePositions();
  // The layout's size as things stand, without moving controls, resizing
  // or repainting the window (the viewers' places are those of this
  // layout until the next one).
  TPoint MeasurePositions();
  void InvalidateViewer(TBarItemViewer* Viewer);
  bool ValidatedPositions() const { return validatedPositions_; }

  // Painting
  void DrawItem(TCanvas* Canvas, TBarItemViewer* Viewer, bool Offscreen);
  // Every viewer, the selected one last unless the first paint asks for
  // list order.
  void DrawSubitems(TCanvas* Canvas);

  // Selection
  TBarItemViewer* Selected() const { return selected_; }
  void SetSelected(TBarItemViewer* Value, bool ViaMouse = false);
  TBarItemViewer* NextSelectable(TBarItemViewer* Current, bool GoForward);
  TBarItemViewer* FirstSelectable();
  void SelectNext(bool GoForward);
  void ScrollSelectedIntoView();
  // P in screen coordinates, or none.
  void UpdateSelection(const TPoint* P, bool AllowNewSelection);
  TBarItemViewer* NextAccel(char16_t Key, bool& IsOnlyItemWithAccel);
  void UpdateAccelVisibility(bool AShow);

  // Popups
  bool OpenChildPopup(bool SelectFirstItem);
  void CloseChildPopups();
  void CancelChildPopups();
  void ExecuteSelected(bool AGivePriority);
  void GivePriority(TBarItemViewer* Viewer);
  void Scroll(bool Down);

  // Timers (on popup windows only)
  void StartTimer(TBarViewTimerID ID, UINT Interval);
  void StopTimer(TBarViewTimerID ID);
  void StopAllTimers();
  bool TimerRunning(TBarViewTimerID ID) const;
  // A timer message of the view's window (9000..9003).
  void TimerAction(TBarViewTimerID ID);

  // Done actions (recorded on the root view)
  void EndModal();
  void EndModalWithClick(TBarCustomItem* Item, bool FromPopup);
  void EndModalWithSystemMenu(HWND Wnd, char Key);
  void EndModalWithHelp(int HelpContext);
  const TBarDoneAction& DoneAction() const { return doneAction_; }
  void ClearDoneAction() { doneAction_ = TBarDoneAction{}; }
  bool IsModalEnding();

  // The menu loop of this (root) view: see TBarModalOption. Only when no
  // loop runs yet. KeyboardViewer: the viewer the keyboard entry selects
  // (none: the first selectable one).
  void EnterModalLoop(TBarModalOptions Options, TBarItemViewer* KeyboardViewer = nullptr);

  TBarView* GetRootView();
  TBarView* GetParentToolbarView();
  // Adds the controls of control items hidden behind the chevron.
  void GetOffEdgeControlList(std::vector<TWinControl*>& List);

  // Fields
  TBarView* ParentView() const { return parentView_; }
  TBarCustomItem* ParentItem() const { return parentItem_; }
  TBarCustomItem* CurParentItem() const { return curParentItem_; }
  TWinControl* Window() const { return window_; }
  bool IsToolbar() const { return isToolbar_; }
  void SetIsToolbar(bool Value) { isToolbar_ = Value; isPopup_ = !Value; }
  bool IsPopup() const { return isPopup_; }
  bool Customizing() const { return customizing_; }
  TBarViewOrientation Orientation() const { return orientation_; }
  void SetOrientation(TBarViewOrientation Value);
  TBarViewState State;
  TBarViewStyle Style;
  TColor BackgroundColor = clDefault;
  TPoint TotalSize{0, 0};
  bool Captured = false;
  // The menu loop's capture window while a loop runs.
  HWND CaptureWnd = nullptr;
  int ChevronOffset = 0;
  int ChevronSize = 0;
  TBarView* ChevronParentView = nullptr;
  int MaxHeight = 0;
  int ScrollOffset = 0;
  int WrapOffset = 0;
  bool ShowUpArrow = false;
  bool ShowDownArrow = false;
  bool MouseOverSelected = false;
  bool SelectedViaMouse = false;
  bool NewViewersGetHighestPriority = true;
  TBarItemViewer* OpenViewer = nullptr;
  TBarView* OpenViewerView = nullptr;
  TWinControl* OpenViewerWindow = nullptr;
  bool UsePriorityList() const { return usePriorityList_; }
  void SetUsePriorityList(bool Value);
  // The monitor a popup was placed on (empty: none yet).
  TRect MonitorRect;
  // The accessible object of the view, once a reader asked for it.
  TBarViewAccObject* AccObject = nullptr;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TBarItemViewer;
  struct Layout;

  void ItemNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangeCode Code, int Index,
                        TBarCustomItem* Item);
  void ParentItemNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangeCode Code, int Index,
                              TBarCustomItem* Item);
  void ReadSubitemSource();
  int InsertItemViewers(int Index, TBarCustomItem* Item, int GroupLevel, bool AddToPriorityList,
                        bool HighestPriority);
  void InsertRelayed(TBarCustomItem* Sender, int Index, TBarCustomItem* Item);
  void RemoveViewerAt(int Index);
  void RecreateItemViewers(TBarCustomItem* Item);
  bool RunLayout(bool MoveControls, TPoint& Size);
  bool IsPopupWindow() const;

  TBarView* parentView_;
  TBarCustomItem* parentItem_;
  TBarCustomItem* curParentItem_ = nullptr;
  TWinControl* window_;
  bool isToolbar_;
  bool isPopup_;
  bool customizing_;
  bool usePriorityList_;
  TBarViewOrientation orientation_ = bvoHorizontal;
  std::vector<TBarItemViewer*> viewers_;
  std::vector<TBarItemViewer*> priority_;
  int leadingCount_ = 0;
  int trailingCount_ = 0;
  int updateCounter_ = 0;
  bool validatedPositions_ = false;
  TBarItemViewer* selected_ = nullptr;
  unsigned activeTimers_ = 0;
  TBarDoneAction doneAction_;
};

class TBarPopupView : public TBarView {
public:
  using TBarView::TBarView;
  // The window takes the size plus its non-client size on each side.
  void AutoSize(int Width, int Height) override;
  // The popup window's font.
  TFont* GetFont() override;
};

// Whether hints name the item's shortcut, as the application sets it.
inline bool BarHintShortCuts = true;

// The framework's menu font: the desktop's menu font, read again by
// UpdateMenuFont.
TFont* BarMenuFont();
void UpdateMenuFont();

// ---------------------------------------------------------------------------
// Popup windows and the menu loop

// The popup-display notice sent to a popup window: wParam 1 asks whether
// the popup may animate (a nonzero answer refuses), 2 tells that an
// animation ended, 3 that the popup was shown without one.
constexpr UINT WM_BARPOPUPDISPLAY = 0x062A;
// Steps and end of a popup's animation (see BarAnim.h).
constexpr UINT WM_BARANIMSTEP = 0x0955;
constexpr UINT WM_BARANIMEND = 0x0956;

// Where a popup grows from: bits 1 (to the left), 2 (to the right), 4
// (downward), 8 (upward).
enum class TBarAnimateDirectionE { badLeft, badRight, badDown, badUp };
using enum TBarAnimateDirectionE;
using TBarAnimateDirection = Set<TBarAnimateDirectionE>;

enum : int { bpaLeft = 0, bpaRight = 1, bpaCenter = 2 };

struct TBarPopupPositionRec {
  bool PositionAsSubmenu = false;  // beside a menu item, not below a button
  int Alignment = bpaLeft;         // at a point: bpaLeft, bpaRight, bpaCenter
  bool Opposite = false;           // try the left side first
  TRect MonitorRect;               // the whole monitor
  TRect ParentItemRect;            // the opening viewer on the screen; empty at the point
  int NCSizeX = 0, NCSizeY = 0;
  int X = 0, Y = 0, W = 0, H = 0;  // the proposed bounds
  TBarAnimateDirection AnimDir;
  bool PlaySound = true;
};

// What the placement needs to know of the parent view.
struct TBarPopupPlacement {
  bool HasParentView = false;
  // Below (beside) an item of a vertical toolbar, not as a sub-menu.
  bool BelowVerticalToolbar = false;
  // The parent view's shown viewers on the screen: a place covering fewer
  // of them is preferred.
  std::vector<TRect> ParentViewerRects;
};
// Adjusts X, Y and AnimDir of the record; answers true when a sub-menu
// went to the opposite (left) side, which its own sub-menus then try first.
bool PlacePopup(TBarPopupPositionRec& Rec, const TBarPopupPlacement& Placement);

// The window of a popup menu: a borderless top-most tool window with a
// 3-pixel frame, owning the view that shows the item's sub-items.
class TBarPopupWindow : public TCustomControl {
public:
  TBarPopupWindow(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item, bool Customizing);
  ~TBarPopupWindow() override;

  // The class function of T: a window of class T with its view.
  template <typename T>
  static TBarPopupWindow* CreatePopupWindow(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item,
                                            bool Customizing) {
    auto* w = new T(AOwner, ParentView, Item, Customizing);
    w->InitView(ParentView, Item, Customizing);
    return w;
  }

  TBarView* View() const { return view_.get(); }
  TBarAnimateDirection AnimationDirection;
  // The frame's width and height.
  virtual TSize GetNCSize() const { return TSize{3, 3}; }

  void Dispatch(TMessage& Message) override;

protected:
  // The class of the view.
  virtual TBarView* CreateView(TBarView* ParentView, TBarCustomItem* Item, bool Customizing);
  virtual void PaintScrollArrows();
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWindowHandle() override;
  void Paint() override;
  // The frame on a window context.
  void DrawNCArea(HDC DC);
  // Showing or hiding: animated, or at once with the notice.
  void ShowingChanged();

private:
  void InitView(TBarView* ParentView, TBarCustomItem* Item, bool Customizing);
  std::unique_ptr<TBarView> view_;
  bool accelsInitialized_ = false;
};

// The answer of a view's window to CM_HINTSHOW (lParam the THintInfo*) for
// the viewer the hint is about: its bounds, its hint and the framework's
// hint window; 1 (no hint) without a viewer.
LRESULT AnswerViewerHint(TBarItemViewer* Viewer, LPARAM Info);

template <typename T>
TBarPopupWindowClass PopupWindowClassOf() {
  return &TBarPopupWindow::CreatePopupWindow<T>;
}

// Holds the mouse for a menu loop: capture on the given window (or on a
// hidden window of its own, which ends the loop on WM_CANCELMODE), the
// arrow cursor, foreground changes locked; all released when freed.
class TBarModalHandler {
public:
  // RootView: the loop's view (its popups hide on WM_CANCELMODE).
  TBarModalHandler(HWND Wnd, TBarView* RootView);
  ~TBarModalHandler();
  TBarModalHandler(const TBarModalHandler&) = delete;
  TBarModalHandler& operator=(const TBarModalHandler&) = delete;
  HWND Wnd() const { return wnd_; }

private:
  HWND wnd_ = nullptr;
  bool createdWnd_ = false;
  bool accStarted_ = false;
};
