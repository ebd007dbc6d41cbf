#pragma once
// Menu items and the popup menu, shown as a desktop menu through our own
// modal loop.

#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/ShortCuts.h"

class TMenu;
struct TMessage;

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& v) { caption_ = v; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v) { shortCut_ = v; }
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool v) { radioItem_ = v; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v) { groupIndex_ = v; }
  bool Default() const { return default_; }
  void SetDefault(bool v) { default_ = v; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v) { imageIndex_ = v; }
  AnsiString Hint() const { return hint_; }
  void SetHint(const AnsiString& v) { hint_ = v; }
  // A caption of "-" is a separator.
  bool IsLine() const { return caption_ == "-"; }

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  TMenuItem* operator[](int i) const { return Items(i); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Delete(int index);  // removes without freeing
  void Remove(TMenuItem* item);
  void Clear();            // frees the sub-items
  int IndexOf(TMenuItem* item) const;
  TMenuItem* Find(const AnsiString& caption) const;

  // Runs OnClick (a checked radio item unchecks the others of its group
  // only when AutoCheck does it; here the caller decides).
  virtual void Click();

  TNotifyEvent OnClick;

private:
  AnsiString caption_;
  TShortCut shortCut_ = 0;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool radioItem_ = false;
  bool default_ = false;
  int groupIndex_ = 0;
  int imageIndex_ = -1;
  AnsiString hint_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_; }
  // The item whose shortcut this is, among the visible and enabled items.
  TMenuItem* FindItemByShortCut(TShortCut sc) const;
  // A key message (WM_KEYDOWN, WM_SYSKEYDOWN) that is the shortcut of one
  // of the visible and enabled items clicks that item and answers true.
  bool IsShortCut(TMessage& Message);

private:
  TMenuItem* items_;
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
  void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
  // Shows the menu at a screen point and runs our loop until it closes; the
  // chosen item's Click runs after the menu is gone.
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
};
