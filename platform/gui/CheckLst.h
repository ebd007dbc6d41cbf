#pragma once
// The check list box: a list box with a check box before each item. A click
// on the box or Space toggles the item's check (unchecked, checked and, with
// AllowGrayed, grayed); a click on the text selects it as in a list box.

#include <vector>

#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsListBox.h"

class TCheckListBox : public TCustomListBox {
public:
  explicit TCheckListBox(TComponent* AOwner);

  // Raise EListError for an index out of range.
  bool Checked(int Index) const { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool v) { SetState(Index, v ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState v);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  // The box of an item at its rectangle's left (client coordinates).
  TRect CheckRect(int Index) const;

  // After the user toggled an item's check.
  TNotifyEvent OnClickCheck;

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void FontChanged() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void KeyPress(char& Key) override;
  // Moves the item's check on by one, as a click on its box does.
  virtual void ToggleClickCheck(int Index);
  virtual void ClickCheck();

private:
  void FitItemHeight();
  // The items' states in the window's order; while the window is made
  // again, the states its items come back with.
  std::vector<TCheckBoxState> states_;
  std::vector<TCheckBoxState> pending_;
  size_t nextPending_ = 0;
  bool allowGrayed_ = false;
};
