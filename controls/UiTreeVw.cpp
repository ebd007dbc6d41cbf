// The framed tree view.

#include "controls/UiTreeVw.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

TUiCustomTreeView::TUiCustomTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {
  SetTabStop(true);
  SetParentColor(false);
  TCustomTreeView::SetColor(clWindow);
  selectionPen_ = std::make_unique<TPen>();
  selectionPen_->SetColor(clBtnShadow);
  selectionPen_->OnChange = [this](TObject*) { Invalidate(); };
}

TUiCustomTreeView::~TUiCustomTreeView() = default;

// The window paints its background in the control's colour.
void TUiCustomTreeView::ApplyWindowColor() {
  if (HandleAllocated()) SendMessage(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(TCustomTreeView::Color())));
}

void TUiCustomTreeView::CreateWnd() {
  TCustomTreeView::CreateWnd();
  ApplyWindowColor();
  // A window made again for the frame shows it from its first painting.
  if (frameVisible_ && !UseThemes()) PostMessage(Handle(), WM_NCPAINT, 1, 0);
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
  UpdateFrame(false, true);
  TCustomTreeView::DoEnter();
}

void TUiCustomTreeView::DoExit() {
  TCustomTreeView::DoExit();
  UpdateFrame(false, false);
}

void TUiCustomTreeView::UpdateFrame(bool ViaMouse, bool InFrame) {
  if (ViaMouse) mouseInControl_ = InFrame;
  if (frameHotTrack_) RepaintFrame();
  UpdateColors();
}

void TUiCustomTreeView::RepaintFrame() {
  if (!HandleAllocated()) return;
  TRect r{0, 0, Width(), Height()};
  RedrawWindow(Handle(), &r, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}

bool TUiCustomTreeView::UseThemes() const { return false; }

void TUiCustomTreeView::SetFrameColor(TColor v) {
  if (v == frameColor_) return;
  frameColor_ = v;
  RepaintFrame();
}

void TUiCustomTreeView::SetFrameHotColor(TColor v) {
  if (v == frameHotColor_) return;
  frameHotColor_ = v;
  RepaintFrame();
}

void TUiCustomTreeView::SetFrameHotStyle(TFrameStyle v) {
  if (v == frameHotStyle_) return;
  frameHotStyle_ = v;
  RepaintFrame();
}

void TUiCustomTreeView::SetFrameSides(TSides v) {
  if (v == frameSides_) return;
  frameSides_ = v;
  RepaintFrame();
}

void TUiCustomTreeView::SetFrameStyle(TFrameStyle v) {
  if (v == frameStyle_) return;
  frameStyle_ = v;
  RepaintFrame();
}

void TUiCustomTreeView::SetFrameHotTrack(bool v) {
  frameHotTrack_ = v;
  if (v) {
    SetFrameVisible(true);
    if (!ComponentState().Contains(TComponentStateE::csLoading)) frameSides_ = AllSides;
  }
  RepaintFrame();
  Invalidate();
}

void TUiCustomTreeView::SetFrameVisible(bool v) {
  frameVisible_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TUiCustomTreeView::SetFramingPreference(TFramingPreference v) {
  framingPreference_ = v;
  if (v == TFramingPreference::fpCustomFraming) RepaintFrame();
}

void TUiCustomTreeView::SetSelectionPen(TPen* v) { selectionPen_->Assign(v); }

// The frame over the window's border: hot while focused or under the mouse.
void TUiCustomTreeView::PaintFrame() {
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  bool hot = frameHotTrack_ && (Focused() || mouseInControl_);
  TColor current = TCustomTreeView::Color();
  DrawControlFrame(&canvas, Width(), Height(), false, frameSides_, hot ? frameHotColor_ : frameColor_, current,
                   hot ? frameHotStyle_ : frameStyle_);
  canvas.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
}

// Around the selected node's text while another control has the focus.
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
  canvas.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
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
    case WM_NCPAINT:
      TCustomTreeView::WndProc(Message);
      if (frameVisible_ && !UseThemes()) {
        PaintFrame();
        Message.Result = 0;
      }
      return;
    case WM_PAINT:
      TCustomTreeView::WndProc(Message);
      PaintSelectionOutline();
      return;
    case WM_SIZE:
      TCustomTreeView::WndProc(Message);
      if (frameVisible_ && !UseThemes()) RepaintFrame();
      return;
    case CM_MOUSEENTER:
      TCustomTreeView::WndProc(Message);
      if (!ComponentState().Contains(TComponentStateE::csDesigning)) {
        UpdateFrame(true, true);
        if (OnMouseEnter) OnMouseEnter(this);
      }
      return;
    case CM_MOUSELEAVE:
      TCustomTreeView::WndProc(Message);
      if (!ComponentState().Contains(TComponentStateE::csDesigning)) {
        UpdateFrame(true, false);
        if (OnMouseLeave) OnMouseLeave(this);
      }
      return;
    case CM_SYSCOLORCHANGE:
      TCustomTreeView::WndProc(Message);
      if (static_cast<int>(TCustomTreeView::Color()) < 0) Perform(CM_COLORCHANGED, Message.WParam, Message.LParam);
      return;
    default:
      TCustomTreeView::WndProc(Message);
  }
}
