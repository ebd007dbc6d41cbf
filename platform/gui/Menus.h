#pragma once
// The class library's menus over the window system's menu handles: menu
// items (captions, shortcuts, check and radio marks, images, owner drawing,
// actions), the main menu shown as a form's bar and the popup menu.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/ShortCuts.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/WinMenus.h"

class TMenu;
class TMenuItem;
class TCanvas;
class TCustomImageList;
struct TMessage;

VELLUMAR_EXCEPTION(EMenuError, Exception);

enum class TOwnerDrawStateE {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit,
};
using TOwnerDrawState = Set<TOwnerDrawStateE>;
using enum TOwnerDrawStateE;

using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)>;

// The link of a menu item to its action: the item follows the action's
// caption, checked, enabled, image, shortcut and visible state.
class TMenuActionLink : public TActionLink {
public:
  explicit TMenuActionLink(TMenuItem* AClient);
  bool IsAutoCheckLinked() override;
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsGroupIndexLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  void SetAutoCheck(bool Value) override;
  void SetCaption(const AnsiString& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetGroupIndex(int Value) override;
  void SetImageIndex(int Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetVisible(bool Value) override;

private:
  TMenuItem* item_;
};

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  bool Checked() const { return checked_; }
  // Checking a radio item unchecks the other items of its group.
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v) { autoCheck_ = v; }
  bool Default() const { return default_; }
  void SetDefault(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  // The images of this item's submenu (else the parent's, else the menu's).
  TCustomImageList* SubMenuImages() const { return subMenuImages_; }
  void SetSubMenuImages(TCustomImageList* v);
  AnsiString Hint() const { return hint_; }
  void SetHint(const AnsiString& v) { hint_ = v; }
  // A caption of "-" is a separator.
  bool IsLine() const { return caption_ == "-"; }
  TBasicAction* Action() const;
  void SetAction(TBasicAction* v);

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  TMenuItem* operator[](int i) const { return Items(i); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  // Adding an item that has a parent already raises "Menu inserted twice".
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Delete(int index);  // removes without freeing
  void Remove(TMenuItem* item);
  void Clear();            // frees the sub-items
  int IndexOf(TMenuItem* item) const;
  TMenuItem* Find(const AnsiString& caption) const;

  // The menu holding the item tree, and the item's images (its parent's
  // SubMenuImages, else the menu's Images).
  TMenu* GetParentMenu() const;
  TCustomImageList* GetImageList() const;
  // The command the window system reports when the item is chosen.
  UINT Command() const { return command_; }
  // The menu handle of the item's submenu (made on first use).
  HMENU Handle();
  bool HasHandle(HMENU menu) const { return menu && handle_ == menu; }

  // AutoCheck toggles Checked first; then the action runs, else OnClick.
  // The item may be freed by what it runs.
  virtual void Click();
  // Owner drawing: the handlers when set, else the classic look.
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  virtual void AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel);
  // The menu's parts changed: the handles follow.
  void MenuChanged(bool Rebuild);
  // Changes to the item's submenu between BeginUpdate and the last EndUpdate
  // rebuild its handle (and its parents', and repaint the bar) once, at the end.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TMenu;
  friend class TMenuActionLink;
  void ActionChanged();
  void Populate();
  void RebuildHandle();
  void RebuildAll();
  void AppendTo(HMENU menu);
  void TurnSiblingsOff();
  bool OwnerDrawn() const;

  AnsiString caption_;
  TShortCut shortCut_ = 0;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool radioItem_ = false;
  bool autoCheck_ = false;
  bool default_ = false;
  int groupIndex_ = 0;
  int imageIndex_ = -1;
  AnsiString hint_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // the root item's menu
  std::vector<TMenuItem*> items_;
  UINT command_ = 0;
  HMENU handle_ = nullptr;
  int updating_ = 0;
  bool rebuildPending_ = false;
  TCustomImageList* subMenuImages_ = nullptr;
  std::unique_ptr<TMenuActionLink> actionLink_;
};

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_; }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  // Every item draws itself (OnMeasureItem, OnAdvancedDrawItem).
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v);
  // The handle of the menu (made on first use).
  HMENU Handle() { return items_->Handle(); }
  // The window that hears the menu's messages.
  virtual HWND WindowHandle() const;
  // The item whose shortcut this is: the first visible, enabled one.
  TMenuItem* FindItemByShortCut(TShortCut sc) const;
  // A key message (WM_KEYDOWN, WM_SYSKEYDOWN) that is the shortcut of one
  // of the visible and enabled items clicks that item and answers true.
  bool IsShortCut(TMessage& Message);
  // The items of a command, of a submenu handle.
  TMenuItem* FindItem(UINT command) const;
  TMenuItem* FindItemByHandle(HMENU menu) const;
  // The menu messages of the owner window (WM_COMMAND, WM_INITMENUPOPUP,
  // WM_MENUCHAR, WM_MEASUREITEM, WM_DRAWITEM); true when handled.
  bool DispatchMenuMessage(TMessage& Message);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A change of the item tree or its states.
  virtual void MenuChanged();
  friend class TMenuItem;

private:
  TMenuItem* items_;
  TCustomImageList* images_ = nullptr;
  bool ownerDraw_ = false;
};

// A form's menu bar: the form shows it (TCustomForm::SetMenu).
class TMainMenu : public TMenu {
public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  HWND WindowHandle() const override { return window_; }
  // The form showing the bar (0: none).
  void SetWindowHandle(HWND v);

protected:
  void MenuChanged() override;

private:
  HWND window_ = nullptr;
};

enum class TPopupAlignment { paLeft, paRight, paCenter };
using enum TPopupAlignment;

class TPopupMenu : public TMenu {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool v) { autoPopup_ = v; }
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment v) { alignment_ = v; }
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* c);
  HWND WindowHandle() const override;
  // Shows the menu at a screen point and runs the menu loop until it
  // closes; the chosen item's Click runs after the menu is gone.
  virtual void Popup(int X, int Y);
  // True while the menu is shown.
  bool Showing() const { return showing_; }

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool autoPopup_ = true;
  TPopupAlignment alignment_ = paLeft;
  TComponent* popupComponent_ = nullptr;
  bool showing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
