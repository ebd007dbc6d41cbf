// Themed popup windows and the themed chevron.

#include "platform/core/SysUtils.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WindowPrint.h"
#include "platform/gui/Windows.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinLists.h"
#include "themes/SkinUtils.h"
#include "toolbars/BarAnim.h"
#include "toolbars/BarCommon.h"

// Gives a popup its themed border, background and shadow, and places it against the item that
// opened it. ViewType picks the look from the item, and the size, paint and shadow code asks it
// each time. Messages arrive in Dispatch, which paints the frame and background itself and
// rebuilds the shadow after the popup is displayed, moved or rethemed. With no current theme,
// Dispatch, GetNCSize and the chevron's Paint hand over to the base classes.
TSkinPopupWindow::TSkinPopupWindow(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item, bool Customizing)
    : TBarPopupWindow(AOwner, ParentView, Item, Customizing), item_(Item), parentView_(ParentView) {
  // A theme switched while the popup shows repaints it.
  AddThemeNotification(this);
}

// The flag is set first because MakeShadow tests it, so a message arriving during teardown can't
// build a new shadow.
TSkinPopupWindow::~TSkinPopupWindow() {
  destroying_ = true;
  RemoveThemeNotification(this);
  shadow_.reset();
}

// The order of the tests matters: an item whose single child is a list gives a list popup even
// when it would also pass a tool box test below. A null item_ falls through to svtPopup.
TSkinViewType TSkinPopupWindow::ViewType() const {
  if (item_ && item_->Count() == 1 && dynamic_cast<TSkinCustomList*>(item_->GetItem(0))) return svtListPopup;
  if (auto* item = dynamic_cast<TSkinCustomItem*>(item_); item && item->ToolBoxPopup()) return svtToolBoxPopup;
  if (dynamic_cast<TSkinEditItem*>(item_)) return svtToolBoxPopup;
  return svtPopup;
}

TSize TSkinPopupWindow::GetNCSize() const {
  if (!CurrentTheme) return TBarPopupWindow::GetNCSize();
  TPoint border{};
  CurrentTheme->GetViewBorder(ViewType(), border);
  return TSize{border.X, border.Y};
}

// F4 closes the popup only when a drop-down item in the parent view opened it. Key is zeroed
// before the close to mark it as handled; other keys go to the base.
void TSkinPopupView::KeyDown(Word& Key, TShiftState Shift) {
  TBarView* parent = ParentView();
  if (Key == VK_F4 && parent && dynamic_cast<TSkinDropDownItemViewer*>(parent->OpenViewer)) {
    Key = 0;
    // This view goes with its window: nothing of it is touched after.
    parent->CloseChildPopups();
    return;
  }
  TBarPopupView::KeyDown(Key, Shift);
}

TBarView* TSkinPopupWindow::CreateView(TBarView* ParentView, TBarCustomItem* Item, bool Customizing) {
  return new TSkinPopupView(nullptr, ParentView, Item, this, false, Customizing, false);
}

bool TSkinPopupWindow::WantsShadow() const { return ViewType() != svtListPopup; }

void TSkinPopupWindow::CreateParams(TCreateParams& Params) {
  TBarPopupWindow::CreateParams(Params);
  Params.WindowClass.style &= ~(CS_DROPSHADOW | CS_SAVEBITS);
  // Type 1 is the shadow Windows draws itself. It is a style of the window class, shared by every
  // window of that class, so popups with it need a class name of their own, hence the added "S".
  if (WantsShadow() && CurrentTheme && CurrentTheme->GetPopupShadowType() == 1 && IsWindowsXP()) {
    Params.WindowClass.style |= CS_DROPSHADOW;
    Params.WinClassName += "S";
  }
}

// The shadow was shown against this handle, so it goes before the handle does.
void TSkinPopupWindow::DestroyWindowHandle() {
  shadow_.reset();
  TBarPopupWindow::DestroyWindowHandle();
}

// The rectangle is in screen coordinates, or empty when no item viewer or parent window handle is
// found. A viewer at (10,2)-(33,24) in a window whose client origin is (100,200) gives
// (110,202)-(133,224).
TRect TSkinPopupWindow::ParentItemRect() const {
  TBarView* parent = parentView_;
  TBarItemViewer* viewer = nullptr;
  if (ViewType() == svtChevronPopup) {
    // The chevron button of the toolbar the items come from.
    TBarView* chevronParent = View() ? View()->ChevronParentView : nullptr;
    if (chevronParent) {
      parent = chevronParent;
      if (TBarCustomItem* chevron = chevronParent->GetChevronItem()) {
        for (int i = 0; i < chevronParent->ViewerCount() && !viewer; ++i)
          if (chevronParent->Viewers(i)->Item() == chevron) viewer = chevronParent->Viewers(i);
      }
    }
  } else if (parent && parent->OpenViewerWindow == this && parent->IsToolbar() &&
             dynamic_cast<TSkinItemViewer*>(parent->OpenViewer)) {
    viewer = parent->OpenViewer;
  }
  if (!viewer || !parent || !parent->Window() || !parent->Window()->HandleAllocated()) return TRect{};
  TRect r = viewer->BoundsRect;
  const TPoint origin = parent->Window()->ClientOrigin();
  OffsetRect(r, origin.X, origin.Y);
  return r;
}

// The old shadow is dropped before the tests, so each early return leaves the popup without one.
// Only types 2 and 3 are built here; type 1 is set up in CreateParams.
void TSkinPopupWindow::MakeShadow() {
  shadow_.reset();
  if (destroying_ || !CurrentTheme || !HandleAllocated() || !IsWindowVisible(Handle()) || !WantsShadow()) return;
  const int type = CurrentTheme->GetPopupShadowType();
  if (type != 2 && type != 3) return;
  TRect bounds;
  GetWindowRect(Handle(), &bounds);
  // The popup's own exclusion rectangle is never set here: type 3 shadows
  // the whole window.
  const TRect exclude = type == 2 ? ParentItemRect() : TRect{};
  shadow_ = std::make_unique<TShadows>(bounds, exclude, 4, 61, SkinState.LowColorDisplay);
  shadow_->Show(Handle());
}

void TSkinPopupWindow::Dispatch(TMessage& Message) {
  if (!CurrentTheme) {
    TBarPopupWindow::Dispatch(Message);
    return;
  }
  switch (Message.Msg) {
    case SKM_GETVIEWTYPE:
      Message.Result = ViewType();
      return;
    case SKM_THEMECHANGE:
      // The frame is recalculated first, then the items are laid out and everything repainted. The
      // shadow comes last because it is built from the window's current bounds.
      if (Message.WParam == 3 && HandleAllocated()) {
        // The border may have changed size: measured and painted again.
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (View()) {
          View()->InvalidatePositions();
          View()->UpdatePositions();
        }
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        MakeShadow();
      }
      return;
    case WM_BARPOPUPDISPLAY:
      TBarPopupWindow::Dispatch(Message);
      // MakeShadow does nothing for a hidden window, so the base handles the message first.
      if (Message.WParam == 2 || Message.WParam == 3) MakeShadow();
      return;
    case WM_WINDOWPOSCHANGED: {
      TBarPopupWindow::Dispatch(Message);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      if (!pos) return;
      // Hiding drops the shadow. Any other change except a show rebuilds one that already exists,
      // so it follows a move or resize; a show builds none here.
      if (pos->flags & SWP_HIDEWINDOW) shadow_.reset();
      else if (!(pos->flags & SWP_SHOWWINDOW) && shadow_) MakeShadow();
      return;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(Handle());
      if (!dc) throw EAssertionFailed("TSkinPopupWindow.WMNCPaint");
      SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
      TRect r;
      GetWindowRect(Handle(), &r);
      // A window DC starts at the window's corner, so the screen rectangle is moved to zero:
      // (300,150)-(420,350) becomes (0,0)-(120,200).
      OffsetRect(r, -r.Left, -r.Top);
      CurrentTheme->PaintPopupNCArea(dc, r, TSkinPopupInfo{Handle(), ViewType()});
      ReleaseDC(Handle(), dc);
      Message.Result = 0;
      return;
    }
    case WM_PRINT:
      Message.Result = HandleWMPrint(
          Handle(), Message,
          [this](HWND, HDC DC, void*) {
            TRect r;
            GetWindowRect(Handle(), &r);
            OffsetRect(r, -r.Left, -r.Top);
            CurrentTheme->PaintPopupNCArea(DC, r, TSkinPopupInfo{Handle(), ViewType()});
          },
          nullptr);
      return;
    case WM_ERASEBKGND: {
      StopPopupAnimation(Handle());
      const TColor colour = CurrentTheme->GetViewColor(ViewType());
      // The view gets the same colour that the background is painted with below.
      if (View()) View()->BackgroundColor = colour;
      const TRect client = ClientRect();
      CurrentTheme->PaintBackgnd(reinterpret_cast<HDC>(Message.WParam), client, client, client, colour, ViewType());
      Message.Result = 1;
      return;
    }
    default: break;
  }
  TBarPopupWindow::Dispatch(Message);
}

// ---------------------------------------------------------------------------

TBarPopupWindowClass TSkinCustomItem::GetPopupWindowClass() { return PopupWindowClassOf<TSkinPopupWindow>(); }

namespace {

// A theme that joins popups to their items (boolean metric 1) has the popup
// overlap the item's edge by one pixel: the item's rectangle is taken one
// pixel smaller on every side, a proposal against one of its edges moves
// with it, and the record gets the item's rectangle back afterwards.
void PlaceThemedPopup(TBarCustomItem* Item, TBarView* ParentView, TBarPopupWindow* PopupWindow,
                      TBarPopupPositionRec& Rec) {
  const TRect item = Rec.ParentItemRect;
  // An item 2 pixels wide or high would have nothing left after losing one on each side, so it is
  // placed the plain way.
  const bool joined = CurrentTheme && CurrentTheme->GetBooleanMetrics(1) && item.Width() > 2 && item.Height() > 2;
  if (!joined) {
    // The qualified call skips virtual dispatch; a virtual one would come back into this function
    // without end.
    Item->TBarCustomItem::GetPopupPosition(ParentView, PopupWindow, Rec);
    return;
  }
  TRect inner = item;
  InflateRect(inner, -1, -1);
  // For an item at (100,50)-(180,72), a popup proposed below at Y 72 moves to 71, and one 40 high
  // proposed above at Y 10 moves to 11. A Y touching neither edge is left as it is.
  if (Rec.Y == item.Bottom) Rec.Y = inner.Bottom;
  else if (Rec.Y + Rec.H == item.Top) Rec.Y = inner.Top - Rec.H;
  // With the same item and an NCSizeX of 3, a submenu proposed at X 177 moves to 176.
  if (Rec.PositionAsSubmenu && Rec.X == item.Right - Rec.NCSizeX) Rec.X = inner.Right - Rec.NCSizeX;
  else if (Rec.X + Rec.W == item.Left) Rec.X = inner.Left - Rec.W;
  Rec.ParentItemRect = inner;
  Item->TBarCustomItem::GetPopupPosition(ParentView, PopupWindow, Rec);
  Rec.ParentItemRect = item;
}

}  // namespace

void TSkinCustomItem::GetPopupPosition(TBarView* ParentView, TBarPopupWindow* PopupWindow, TBarPopupPositionRec& Rec) {
  PlaceThemedPopup(this, ParentView, PopupWindow, Rec);
}

void TSkinChevronItem::GetPopupPosition(TBarView* ParentView, TBarPopupWindow* PopupWindow, TBarPopupPositionRec& Rec) {
  PlaceThemedPopup(this, ParentView, PopupWindow, Rec);
}

TBarItemViewerClass TSkinChevronItem::GetViewerClass() { return ViewerClassOf<TSkinChevronItemViewer>(); }

TBarPopupWindowClass TSkinChevronItem::GetPopupWindowClass() { return PopupWindowClassOf<TSkinChevronPopupWindow>(); }

TSkinItemInfo TSkinChevronItemViewer::ItemInfo(bool IsSelected, bool IsPushed) {
  TSkinItemInfo info;
  info.ViewType = GetViewType(View());
  info.ItemOptions = sioToolbarStyle;
  if (Item()->ComponentState().Contains(TComponentStateE::csDesigning)) info.ItemOptions |= sioDesigning;
  info.Enabled = Item()->Enabled() || View()->Customizing();
  info.Pushed = IsPushed;
  // An enabled chevron gets 2 when selected. A disabled one gets 1 when selected by other means
  // than the mouse, and 0 under the mouse, so pointing at it shows no hover.
  if (IsSelected) info.HoverKind = info.Enabled ? 2 : (View()->SelectedViaMouse ? 0 : 1);
  info.IsVertical = View()->Orientation() == bvoVertical;
  info.IsPopupParent = IsPushed;
  return info;
}

void TSkinChevronItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                                   bool UseDisabledShadow) {
  if (!CurrentTheme) {
    TBarChevronItemViewer::Paint(Canvas, ClientAreaRect, IsSelected, IsPushed, UseDisabledShadow);
    return;
  }
  CurrentTheme->PaintChevron(Canvas->Handle(), ClientAreaRect, ItemInfo(IsSelected, IsPushed));
}
