// The framed tree view.

#include "controls/UiTreeVw.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

TUiCustomTreeView::TUiCustomTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {
  SetTabStop(true);
  SetParentColor(false);
  TCustomTreeView::SetColor(clWindow);
}

TUiCustomTreeView::~TUiCustomTreeView() = default;

// The window paints its background in the control's colour.
void TUiCustomTreeView::ApplyWindowColor() {
  if (HandleAllocated()) SendMessage(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(TCustomTreeView::Color())));
}

void TUiCustomTreeView::CreateWnd() {
  TCustomTreeView::CreateWnd();
  ApplyWindowColor();
}

void TUiCustomTreeView::ColorChanged() {
  TCustomTreeView::ColorChanged();
  ApplyWindowColor();
}

void TUiCustomTreeView::SetColor(TColor NewColor) {
  if (NewColor == TCustomTreeView::Color()) return;
  TCustomTreeView::SetColor(NewColor);
  if (updatingColors_) return;
  if (focusColor_ == normalColor_) focusColor_ = NewColor;
  normalColor_ = NewColor;
}

void TUiCustomTreeView::UpdateColors() {
  if (ComponentState().Contains(TComponentStateE::csLoading)) return;
  updatingColors_ = true;
  TColor c = !Enabled() ? disabledColor_ : (Focused() ? focusColor_ : normalColor_);
  TCustomTreeView::SetColor(c);
  updatingColors_ = false;
}

void TUiCustomTreeView::SetDisabledColor(TColor v) {
  disabledColor_ = v;
  if (!Enabled()) UpdateColors();
}

void TUiCustomTreeView::SetFocusColor(TColor v) {
  focusColor_ = v;
  if (Focused()) UpdateColors();
}

void TUiCustomTreeView::SetAutoExpand(bool v) {
  TCustomTreeView::SetAutoExpand(v);
  if (TCustomTreeView::AutoExpand()) selectOnExpand_ = false;
}

void TUiCustomTreeView::SetSelectOnExpand(bool v) {
  if (v == selectOnExpand_) return;
  selectOnExpand_ = v;
  if (v) TCustomTreeView::SetAutoExpand(false);
}

void TUiCustomTreeView::Expand(TTreeNode* Node) {
  if (selectOnExpand_ && Node) SetSelected(Node);
  TCustomTreeView::Expand(Node);
}

void TUiCustomTreeView::Collapse(TTreeNode* Node) {
  TCustomTreeView::Collapse(Node);
  if (selectOnExpand_ && Node) SetSelected(Node);
}

void TUiCustomTreeView::DoEnter() {
  UpdateColors();
  TCustomTreeView::DoEnter();
}

void TUiCustomTreeView::DoExit() {
  TCustomTreeView::DoExit();
  UpdateColors();
}

TTreeNode* TUiCustomTreeView::GetContextNode() {
  if (!HandleAllocated()) return nullptr;
  if (RightClickSelect() && rightClickedNode_) return rightClickedNode_;
  return Selected();
}

void TUiCustomTreeView::NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu) {
  if (OnNodeContextMenu) OnNodeContextMenu(this, Node, Pos, Menu);
}

void TUiCustomTreeView::ShowMenuAt(TPopupMenu* Menu, TPoint ClientPos) {
  if (!Menu) return;
  Menu->SetPopupComponent(this);
  TPoint p = ClientToScreen(ClientPos);
  Menu->Popup(p.X, p.Y);
}

void TUiCustomTreeView::KeyboardContextMenu() {
  if (TTreeNode* node = GetContextNode()) {
    TRect r = node->DisplayRect(true);
    TPoint pos{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    TPopupMenu* menu = PopupMenu();
    NodeContextMenu(node, pos, menu);
    ShowMenuAt(menu, pos);
  } else {
    ShowMenuAt(PopupMenu(), TPoint{0, 0});
  }
}

void TUiCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
  bool shift = Shift.Contains(TShiftStateE::ssShift), ctrl = Shift.Contains(TShiftStateE::ssCtrl);
  bool shiftOnly = Shift == TShiftState{TShiftStateE::ssShift};
  if ((Key == VK_APPS && !shift && !ctrl) || (Key == VK_F10 && shiftOnly)) {
    Key = 0;
    KeyboardContextMenu();
  }
  TCustomTreeView::KeyDown(Key, Shift);
}

// One notch scrolls the wheel's line count; upwards the position stops at
// the top instead of not moving at all.
bool TUiCustomTreeView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  (void)Shift;
  (void)MousePos;
  if (!HandleAllocated() || WheelDelta == 0) return true;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS;
  if (!GetScrollInfo(Handle(), SB_VERT, &si)) return true;
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int pos = si.nPos + (WheelDelta < 0 ? int(lines) : -int(lines));
  if (pos < 0) pos = 0;
  SendMessage(Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
  si.nPos = pos;
  SetScrollInfo(Handle(), SB_VERT, &si, true);
  return true;
}

void TUiCustomTreeView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
      TCustomTreeView::WndProc(Message);
      UpdateColors();
      return;
    case CM_SYSCOLORCHANGE:
      TCustomTreeView::WndProc(Message);
      if (static_cast<int>(TCustomTreeView::Color()) < 0) Perform(CM_COLORCHANGED, Message.WParam, Message.LParam);
      return;
    default:
      TCustomTreeView::WndProc(Message);
  }
}
