#pragma once
// The framed combo box: the shared colour and frame state with the frame
// painted over the client area after the box has painted, flat drop-down
// buttons, a read-only mode, type-ahead completion in the edit part (the
// typed prefix completed from the list, the completed tail left selected)
// and, in the drop-down list, a typed buffer selecting the first matching
// item that starts afresh after 1.5 s.

#include "controls/UiFramedControl.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"

using TUiDeleteComboItemEvent = std::function<void(TObject* Sender, void* Item)>;

class TUiCustomComboBox : public TUiFramedControl<TCustomComboBox> {
  using Base = TUiFramedControl<TCustomComboBox>;

public:
  explicit TUiCustomComboBox(TComponent* AOwner);
  ~TUiCustomComboBox() override;

  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool v) { autoComplete_ = v; }
  // Text matching no item may be typed, cut and pasted.
  bool AllowEdit() const { return allowEdit_; }
  void SetAllowEdit(bool v) { allowEdit_ = v; }
  bool AutoCloseUp() const { return autoCloseUp_; }
  void SetAutoCloseUp(bool v) { autoCloseUp_ = v; }
  bool AutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool v) { autoDropDown_ = v; }
  bool BeepOnInvalidKey() const { return beepOnInvalidKey_; }
  void SetBeepOnInvalidKey(bool v) { beepOnInvalidKey_ = v; }
  // Completion keeps the letters as typed and appends the item's tail.
  bool KeepSearchCase() const { return keepSearchCase_; }
  void SetKeepSearchCase(bool v) { keepSearchCase_ = v; }
  // No typing, no dropping down by the mouse, no button, no wheel.
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool v);
  int DropDownWidth() const { return dropDownWidth_; }
  virtual void SetDropDownWidth(int v);
  bool FlatButtons() const { return flatButtons_; }
  virtual void SetFlatButtons(bool v);
  TColor FlatButtonColor() const { return flatButtonColor_; }
  virtual void SetFlatButtonColor(TColor v);
  // Enter in a closed box moves the focus on as Tab does.
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
  // A dotted focus frame around the selected owner-drawn item.
  bool ShowFocusFrame() const { return showFocusFrame_; }
  void SetShowFocusFrame(bool v) { showFocusFrame_ = v; }
  // What has been typed so far (the edit part's or the list's buffer).
  const AnsiString& SearchString() const { return searchString_; }

  // The first item beginning with Text, case-insensitive; -1: none.
  virtual int FindItemPrefix(const AnsiString& Text);
  // The item whose text is Text, case-insensitive; -1: none.
  virtual int IndexOfText(const AnsiString& Text);
  // Sets the text without completing it.
  virtual void SetTextNoComplete(const AnsiString& Text);
  virtual void BeepIfAllowed();

  // The box's own sunken border goes while the frame shows.
  void SetFrameVisible(bool v) override;
  void PushFlatButtonColor(TColor v) override { SetFlatButtonColor(v); }
  void PushFlatButtons(bool v) override { SetFlatButtons(v); }

  TNotifyEvent OnMatch;
  TNotifyEvent OnNotInList;
  TNotifyEvent OnSelEndOk;
  TNotifyEvent OnSelEndCancel;
  TUiDeleteComboItemEvent OnDeleteItem;

protected:
  void UpdateFrame(bool ViaMouse, bool InFrame) override;
  void RepaintFrame() override;
  virtual bool SelectMatch(const AnsiString& Text);
  virtual bool CompleteText(const AnsiString& Text);
  virtual void DeleteItem(void* Item);
  void CreateWnd() override;
  void DoExit() override;
  void KeyPress(char& Key) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void WndProc(TMessage& Message) override;
  void EditWndProc(TMessage& Message) override;

private:
  bool DropDownStyle() const { return Style() == csDropDown; }
  bool HasListBuffer() const;
  // OnChange and OnSelect, as a choice from the list tells them.
  void NotifyChangeAndSelect();
  // Selects an item by the list's buffer and tells it; nothing in an
  // empty list.
  void SelectFirstItem();
  void ListChar(TMessage& Message);
  void EditChar(TMessage& Message);
  void EditBackspace(TMessage& Message);
  void PaintOver();
  void DrawOwnerDrawnItem(const DRAWITEMSTRUCT& Item);
  bool autoComplete_ = true;
  bool allowEdit_ = true;
  bool autoCloseUp_ = false;
  bool autoDropDown_ = false;
  bool beepOnInvalidKey_ = true;
  bool keepSearchCase_ = false;
  bool readOnly_ = false;
  int dropDownWidth_ = 0;
  bool flatButtons_ = false;
  TColor flatButtonColor_ = clBtnFace;
  bool tabOnEnter_ = false;
  bool showFocusFrame_ = true;
  AnsiString searchString_;
  bool typing_ = false;
  std::unique_ptr<TTimer> resetTimer_;
  bool listChange_ = false;
  bool enterPressed_ = false;
  bool escapeWhileDropped_ = false;
  bool sysKey_ = false;
  bool pasteMarked_ = false;
  bool frameFocused_ = false;
};

class TUiComboBox : public TUiCustomComboBox {
public:
  using TUiCustomComboBox::TUiCustomComboBox;
};
