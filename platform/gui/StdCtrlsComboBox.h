#pragma once
// The combo box control of the class library over the layer's combo box
// window (platform/gui/ComboBox.h): Items bound to the window with their
// objects as the items' data, the edit part reachable by its handle and
// subclassed through the virtual EditWndProc.

#include <memory>

#include "platform/core/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsListBox.h"

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
using enum TComboBoxStyle;

class TCustomComboBox : public TWinControl {
public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle v);
  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* v) { items_->Assign(v); }
  // The selected item; -1: none. Setting it tells nothing.
  int ItemIndex() const;
  void SetItemIndex(int v);
  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& v) override;
  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  AnsiString SelText();
  void SetSelText(const AnsiString& v);
  void SelectAll();
  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  // How many items the dropped list shows before it scrolls.
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int v);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  bool DroppedDown() const;
  void SetDroppedDown(bool v);
  // The items' height; set, it applies to the owner-drawn styles.
  int ItemHeight() const;
  void SetItemHeight(int v);
  // A sunken 3-D border, else a flat line.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v);
  // The edit part's window (null for csDropDownList and the owner-drawn styles).
  HWND EditHandle() const { return editHandle_; }
  HWND ListHandle() const { return listHandle_; }
  void Clear();
  bool Focused() const override;
  // The canvas an owner-drawn item is drawn on (while it is drawn).
  TCanvas* Canvas() const { return canvas_.get(); }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  AnsiString GetText() const override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void FontChanged() override;
  void ColorChanged() override;
  // The edit part's messages, before the edit's own handling: the control's
  // keys and focus, then the edit's procedure (CallEditDefault).
  virtual void EditWndProc(TMessage& Message);
  // Hands a message of the edit part to the edit's own procedure.
  void CallEditDefault(TMessage& Message);
  virtual void Change();
  // A choice from the list: OnSelect, else Change.
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);

private:
  friend class TComboBoxStrings;
  // The focus came into the box or left it (the edit part included).
  void FocusMoved();
  std::unique_ptr<TStrings> items_;
  std::unique_ptr<TCanvas> canvas_;
  std::unique_ptr<TStringList> saved_;  // the items while there is no window
  int savedIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int maxLength_ = 0;
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  int dropDownCount_ = 8;
  bool sorted_ = false;
  int itemHeight_ = 0;  // 0: the font's
  bool ctl3D_ = true;
  bool hasFocus_ = false;
  HWND editHandle_ = nullptr;
  HWND listHandle_ = nullptr;
  ::WindowProc defEditProc_;
  TMessage* routedEdit_ = nullptr;  // the edit part's message going through the control's handlers
  HBRUSH brush_ = nullptr;
  // False once the box is being destroyed: a handler may free it while
  // one of its messages is being handled.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TComboBox : public TCustomComboBox {
public:
  using TCustomComboBox::TCustomComboBox;
};
