// TCheckListBox: an owner-drawn list box keeping a check state per item.

#include "platform/gui/CheckLst.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/detail/WindowClasses.h"

namespace {
// Keeps one check state per item beside the window's own list and paints the box itself. While a
// window exists, DefaultHandler lets it handle a list message first and then makes the same change
// in states_. DestroyWnd moves the states to pending_, and CreateWnd has them dealt back as
// strings are added again. A press on the box and Space both end in ToggleClickCheck, which sets
// the state and then calls ClickCheck; SetState alone tells nothing.
constexpr int kBox = 13;     // the check box's side
constexpr int kMargin = 2;   // before and after it
}  // namespace

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) { SetStyle(lbOwnerDrawFixed); }

TCheckBoxState TCheckListBox::State(int Index) const {
  if (Index < 0 || Index >= Items()->Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  const std::vector<TCheckBoxState>& v = handle_ ? states_ : pending_;
  // The vector may be shorter than the item list; an item past its end counts as unchecked.
  return static_cast<size_t>(Index) < v.size() ? v[static_cast<size_t>(Index)] : cbUnchecked;
}

void TCheckListBox::SetState(int Index, TCheckBoxState v) {
  if (Index < 0 || Index >= Items()->Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  std::vector<TCheckBoxState>& states = handle_ ? states_ : pending_;
  // Index 4 on a vector of two makes five entries, the new ones unchecked.
  if (states.size() <= static_cast<size_t>(Index)) states.resize(static_cast<size_t>(Index) + 1, cbUnchecked);
  if (states[static_cast<size_t>(Index)] == v) return;
  states[static_cast<size_t>(Index)] = v;
  if (handle_) {
    TRect r = ItemRect(Index);
    InvalidateRect(handle_, &r, false);
  }
}

TRect TCheckListBox::CheckRect(int Index) const {
  TRect r = ItemRect(Index);
  // In a row 20 high the box starts (20 - 13) / 2 = 3 pixels down; a row lower than the box gives
  // 0.
  int top = r.Top + std::max(0, (r.Height() - kBox) / 2);
  return {r.Left + kMargin, top, r.Left + kMargin + kBox, top + kBox};
}

void TCheckListBox::DefaultHandler(TMessage& m) {
  // The window goes first: its Result says where a string landed, which in a sorted list need not
  // be the end.
  TCustomListBox::DefaultHandler(m);
  if (!handle_) return;
  // The states follow the window's items.
  switch (m.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      if (m.Result >= 0 && static_cast<size_t>(m.Result) <= states_.size()) {
        // pending_ is used up in the order of the adds; once CreateWnd has cleared it, new items
        // start unchecked.
        TCheckBoxState st = nextPending_ < pending_.size() ? pending_[nextPending_] : cbUnchecked;
        ++nextPending_;
        states_.insert(states_.begin() + m.Result, st);
      }
      break;
    case LB_DELETESTRING:
      if (m.Result != LB_ERR && m.WParam < states_.size()) states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(m.WParam));
      break;
    case LB_RESETCONTENT: states_.clear(); break;
    default: break;
  }
}

void TCheckListBox::CreateWnd() {
  // Reset before the inherited call, since adds made during it reach DefaultHandler; pending_ may
  // be cleared only afterwards.
  nextPending_ = 0;
  states_.clear();
  TCustomListBox::CreateWnd();
  pending_.clear();
  FitItemHeight();
}

void TCheckListBox::DestroyWnd() {
  if (handle_) {
    pending_ = states_;
    states_.clear();
  }
  TCustomListBox::DestroyWnd();
}

void TCheckListBox::FontChanged() {
  TCustomListBox::FontChanged();
  FitItemHeight();
}

void TCheckListBox::FitItemHeight() {
  // Each row holds the box whole.
  if (!handle_ || ItemHeight() >= kBox + kMargin) return;
  SendMessage(handle_, LB_SETITEMHEIGHT, 0, kBox + kMargin);
}

void TCheckListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas();
  TRect box = CheckRect(Index);
  // Only the horizontal place is taken from CheckRect; the vertical one follows the Rect being
  // painted.
  box.Top = Rect.Top + std::max(0, (Rect.Height() - kBox) / 2);
  box.Bottom = box.Top + kBox;
  // The box stands on the window's colour, whatever the item's state.
  TColor itemColor = c->Brush()->Color();
  c->Brush()->SetColor(Color());
  c->FillRect(TRect{Rect.Left, Rect.Top, box.Right + kMargin, Rect.Bottom});
  if (Index >= 0 && Index < Items()->Count()) {
    UINT st = DFCS_BUTTONCHECK;
    switch (this->State(Index)) {
      case cbChecked: st |= DFCS_CHECKED; break;
      case cbGrayed: st |= DFCS_BUTTON3STATE | DFCS_CHECKED; break;
      case cbUnchecked: break;
    }
    if (!Enabled()) st |= DFCS_INACTIVE;
    DrawFrameControl(c->Handle(), &box, DFC_BUTTON, st);
  }
  // The inherited drawing of the text needs the item's own brush colour back.
  c->Brush()->SetColor(itemColor);
  TRect text = Rect;
  text.Left = box.Right + kMargin;
  TCustomListBox::DrawItem(Index, text, State);
}

void TCheckListBox::ToggleClickCheck(int Index) {
  if (Index < 0 || Index >= Items()->Count() || !Enabled()) return;
  TCheckBoxState next = cbUnchecked;
  switch (State(Index)) {
    case cbUnchecked: next = cbChecked; break;
    case cbChecked: next = allowGrayed_ ? cbGrayed : cbUnchecked; break;
    case cbGrayed: next = cbUnchecked; break;
  }
  SetState(Index, next);
  ClickCheck();
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::KeyPress(char& Key) {
  TCustomListBox::KeyPress(Key);
  if (Key == ' ') {
    ToggleClickCheck(ItemIndex());
    // Zeroed even when nothing was toggled, so the space is not taken as a typed character.
    Key = 0;
  }
}

void TCheckListBox::Dispatch(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
    // Where the press is: the box toggles (the list selects the item too).
    TPoint p{m.XPos(), m.YPos()};
    // Found before the inherited dispatch, which may scroll the list or run handlers that change
    // it.
    int i = ItemAtPos(p, true);
    TRect box = i >= 0 ? CheckRect(i) : TRect{};
    bool onBox = i >= 0 && p.X >= box.Left && p.X < box.Right && p.Y >= box.Top && p.Y < box.Bottom;
    TCustomListBox::Dispatch(m);
    // A handler may have destroyed the window meanwhile; the index is checked again in
    // ToggleClickCheck.
    if (onBox && handle_) ToggleClickCheck(i);
    return;
  }
  TCustomListBox::Dispatch(m);
}
