// The framed tree view.

#include "controls/UiTreeVw.h"

#include "platform/core/ScopeGuard.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/Windows.h"

// Adds an unfocused-selection outline, node context menus, line-wise wheel scrolling and node
// image callbacks to a framed tree view. Window messages enter through WndProc and reflected
// notifications through CNNotify; both hand on to the base what they don't settle themselves.
// Right button, menu keys and WM_CONTEXTMENU each pick a node and a position, let NodeContextMenu
// change position and menu, then end in ShowMenuAt. The node held during a right-click is shared
// state: GetContextNode reads it, and WndProc opens no menu of its own while it is set.
TUiCustomTreeView::TUiCustomTreeView(TComponent* AOwner) : TUiFramedControl<TCustomTreeView>(AOwner) {
  selectionPen_ = std::make_unique<TPen>();
  selectionPen_->SetColor(clBtnShadow);
  // Hooked up after the first colour is set, so construction asks for no repaint; later pen
  // changes do.
  selectionPen_->OnChange = [this](TObject*) { Invalidate(); };
}

TUiCustomTreeView::~TUiCustomTreeView() = default;

void TUiCustomTreeView::CreateParams(TCreateParams& Params) {
  Base::CreateParams(Params);
  // Tool tips of items came with the common controls of 4.72.
  if (Win32Platform == VER_PLATFORM_WIN32_NT && GetComCtlVersion() < ComCtlVersionIE401) Params.Style |= TVS_NOTOOLTIPS;
}

// Auto-expand and select-on-expand exclude each other: turning one on turns the other off, while
// turning one off leaves the other as it is.
void TUiCustomTreeView::SetAutoExpand(bool v) {
  TCustomTreeView::SetAutoExpand(v);
  if (TCustomTreeView::AutoExpand()) selectOnExpand_ = false;
}

void TUiCustomTreeView::SetSelectOnExpand(bool v) {
  if (v == selectOnExpand_) return;
  selectOnExpand_ = v;
  if (v) TCustomTreeView::SetAutoExpand(false);
}

// Selects before the base expands, whereas Collapse selects afterwards. A null node goes to the
// base without touching the selection.
void TUiCustomTreeView::Expand(TTreeNode* Node) {
  if (selectOnExpand_ && Node) SetSelected(Node);
  TCustomTreeView::Expand(Node);
}

void TUiCustomTreeView::Collapse(TTreeNode* Node) {
  TCustomTreeView::Collapse(Node);
  if (selectOnExpand_ && Node) SetSelected(Node);
}

// Copies the pen's settings; the caller keeps its own pen.
void TUiCustomTreeView::SetSelectionPen(TPen* v) { selectionPen_->Assign(v); }

// Around the context node's text while another control has the focus.
void TUiCustomTreeView::PaintSelectionOutline() {
  if (HideSelection() || Focused()) return;
  TTreeNode* node = GetContextNode();
  if (!node) return;
  HDC dc = GetDC(Handle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.SetPen(selectionPen_.get());
  canvas.Brush()->SetStyle(bsClear);
  canvas.Rectangle(node->DisplayRect(true));
  // The canvas must let go of the DC before it is released, since the canvas outlives the
  // ReleaseDC call.
  canvas.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
}

TTreeNode* TUiCustomTreeView::GetContextNode() {
  if (!HandleAllocated()) return nullptr;
  if (RightClickSelect() && rightClickedNode_) return rightClickedNode_;
  return Selected();
}

// Position and menu are references, so a handler can move the menu, swap it, or set it to null to
// show none.
void TUiCustomTreeView::NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu) {
  if (OnNodeContextMenu) OnNodeContextMenu(this, Node, Pos, Menu);
}

void TUiCustomTreeView::ShowMenuAt(TPopupMenu* Menu, TPoint ClientPos) {
  if (!Menu) return;
  // Set before the popup opens, so menu handlers can tell which control it belongs to.
  Menu->SetPopupComponent(this);
  TPoint p = ClientToScreen(ClientPos);
  Menu->Popup(p.X, p.Y);
}

// From the keyboard: the context node's menu at the centre of its text;
// without a node the tree's own menu at its corner.
void TUiCustomTreeView::KeyboardContextMenu() {
  if (TTreeNode* node = GetContextNode()) {
    TRect r = node->DisplayRect(true);
    // A text rectangle from 20 to 80 across and 16 to 32 down gives the point 50, 24.
    TPoint pos{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    TPopupMenu* menu = PopupMenu();
    NodeContextMenu(node, pos, menu);
    ShowMenuAt(menu, pos);
  } else {
    ShowMenuAt(PopupMenu(), TPoint{0, 0});
  }
}

// From the mouse, where no node took the click: the node there (none asks
// no one) and the tree's menu.
void TUiCustomTreeView::PointContextMenu(TPoint ClientPos) {
  TPopupMenu* menu = PopupMenu();
  if (TTreeNode* node = GetNodeAt(ClientPos.X, ClientPos.Y)) {
    NodeContextMenu(node, ClientPos, menu);
    if (menu != PopupMenu()) contextMenuHandled_ = true;
  }
  ShowMenuAt(menu, ClientPos);
}

void TUiCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
  bool shift = Shift.Contains(TShiftStateE::ssShift), ctrl = Shift.Contains(TShiftStateE::ssCtrl);
  bool shiftOnly = Shift == TShiftState{TShiftStateE::ssShift};
  if ((Key == VK_APPS && !shift && !ctrl) || (Key == VK_F10 && shiftOnly)) {
    // Cleared before the menu opens, so the base call below sees no key to act on.
    Key = 0;
    KeyboardContextMenu();
  }
  Base::KeyDown(Key, Shift);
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
  // Stays 3 if the system setting can't be read.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // Only the sign of the delta counts. With 3 lines, position 2 scrolled up gives -1, which
  // becomes 0; scrolled down it gives 5.
  int pos = si.nPos + (WheelDelta < 0 ? int(lines) : -int(lines));
  if (pos < 0) pos = 0;
  SendMessage(Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
  si.nPos = pos;
  SetScrollInfo(Handle(), SB_VERT, &si, true);
  return true;
}

void TUiCustomTreeView::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  switch (hdr->code) {
    case TVN_GETDISPINFO: {
      // The images are asked once, here; the base fills in the rest.
      auto* di = reinterpret_cast<NMTVDISPINFO*>(Message.LParam);
      // The item may carry its node directly; otherwise the node is looked up by handle.
      TTreeNode* node = di->item.lParam ? reinterpret_cast<TTreeNode*>(di->item.lParam) : Items()->GetNode(di->item.hItem);
      UINT mask = di->item.mask;
      if (node) {
        if (mask & TVIF_IMAGE) {
          GetImageIndex(node);
          di->item.iImage = node->ImageIndex();
        }
        if (mask & TVIF_SELECTEDIMAGE) {
          GetSelectedIndex(node);
          di->item.iSelectedImage = node->SelectedIndex();
        }
        // With these bits cleared the base doesn't ask for the images again. The full mask is put
        // back after the call, so the control finds its request unchanged.
        di->item.mask &= ~UINT{TVIF_IMAGE | TVIF_SELECTEDIMAGE};
      }
      Base::CNNotify(Message);
      di->item.mask = mask;
      return;
    }
    case NM_RCLICK:
      if (!Designing()) {
        TPoint screen;
        // The notification header carries no position, so the cursor's is used.
        GetCursorPos(&screen);
        TPoint pos = ScreenToClient(screen);
        rightClickedNode_ = GetNodeAt(pos.X, pos.Y);
        // A click beside the nodes falls back to the selected one; with neither, no menu opens
        // here.
        if (!rightClickedNode_) rightClickedNode_ = Selected();
        if (TTreeNode* node = rightClickedNode_) {
          TPopupMenu* menu = PopupMenu();
          NodeContextMenu(node, pos, menu);
          ShowMenuAt(menu, pos);
          // Held until the popup returns, so that GetContextNode can answer with the clicked node
          // under RightClickSelect.
          rightClickedNode_ = nullptr;
          contextMenuHandled_ = true;
        }
      }
      Base::CNNotify(Message);
      return;
    default: Base::CNNotify(Message);
  }
}

void TUiCustomTreeView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      Base::WndProc(Message);
      // Drawn after the base has painted, or the base would paint over it.
      PaintSelectionOutline();
      return;
    case WM_CONTEXTMENU: {
      if (!Designing() && !rightClickedNode_ && !contextMenuHandled_) {
        // Signed extraction matters: screens left of or above the primary one have negative
        // coordinates. The pair -1, -1 means the keyboard asked.
        int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        if (x == -1 && y == -1) KeyboardContextMenu();
        else PointContextMenu(ScreenToClient(TPoint{x, y}));
        Message.Result = 1;
        return;
      }
      Base::WndProc(Message);
      return;
    }
    default: Base::WndProc(Message);
  }
}
