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
class TBarCustomItemActionLink;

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
