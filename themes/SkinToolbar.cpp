// The themed toolbar and dock.

#include <cstdlib>

#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Windows.h"
#include "themes/Skin.h"
#include "toolbars/BarCommon.h"

TSkinToolbar::TSkinToolbar(TComponent* AOwner) : TBarToolbar(AOwner) {
  SetDblClickUndock(false);
  SetParentColor(false);
  UpdateThemeColor();
  AddThemeNotification(this);
}

TSkinToolbar::~TSkinToolbar() { RemoveThemeNotification(this); }

void TSkinToolbar::SetItemTransparency(TSkinItemTransparency V) {
  if (itemTransparency_ == V) return;
  itemTransparency_ = V;
  Invalidate();
}

void TSkinToolbar::SetUseThemeColor(bool V) {
  if (useThemeColor_ == V) return;
  useThemeColor_ = V;
  if (V) {
    SetParentColor(false);
    UpdateThemeColor();
  }
}

void TSkinToolbar::UpdateThemeColor() {
  if (!useThemeColor_ || !CurrentTheme) return;
  ++settingColor_;
  SetColor(CurrentTheme->GetViewColor(ViewType()));
  --settingColor_;
}

TSkinViewType TSkinToolbar::ViewType() {
  TSkinViewType v = MenuBar() ? svtMenuBar : svtToolbar;
  if (Floating()) v |= svtFloating;
  if (Resizable()) v |= svtResizable;
  if (itemTransparency_ == TSkinItemTransparency::itDisable ||
      (itemTransparency_ == TSkinItemTransparency::itAuto && !Floating() && !Docked()))
    v |= svtOpaque;
  return v;
}

void TSkinToolbar::GetFloatingBorderSize(TPoint& Size) {
  if (!CurrentTheme) {
    TBarToolbar::GetFloatingBorderSize(Size);
    return;
  }
  CurrentTheme->GetViewBorder((ViewType() & ~svtOpaque) | svtFloating, Size);
}

void TSkinToolbar::PaintBackground(HDC DC) {
  const TRect client = ClientRect();
  // The dock's rectangle in this window's client coordinates, so that the
  // stripes of every toolbar on a dock line up.
  TRect outer{};
  if (Docked() && CurrentDock() && CurrentDock()->HandleAllocated() && HandleAllocated()) {
    TPoint mine{0, 0}, dock{0, 0};
    ::ClientToScreen(Handle(), &mine);
    ::ClientToScreen(CurrentDock()->Handle(), &dock);
    outer = CurrentDock()->ClientRect();
    OffsetRect(outer, dock.X - mine.X, dock.Y - mine.Y);
  }
  const TColor colour = useThemeColor_ ? TColor(clDefault) : Color();
  CurrentTheme->PaintBackgnd(DC, outer, client, client, colour, ViewType());
}

void TSkinToolbar::PaintFrame(HDC DC) {
  TRect wr;
  GetWindowRect(Handle(), &wr);
  TRect cr = ClientRect();
  TPoint origin{0, 0};
  ::ClientToScreen(Handle(), &origin);
  OffsetRect(cr, origin.X - wr.Left, origin.Y - wr.Top);
  const TRect whole{0, 0, wr.Width(), wr.Height()};
  TSkinToolbarInfo info;
  info.Wnd = Handle();
  info.ViewType = ViewType();
  info.IsVertical = CurrentDock() && (CurrentDock()->Position() == dpLeft || CurrentDock()->Position() == dpRight);
  info.AllowDrag = CurrentDock() && CurrentDock()->AllowDrag();
  info.BorderStyle = BorderStyle() == TFormBorderStyle::bsSingle ? TBorderStyle::bsSingle : TBorderStyle::bsNone;
  info.BorderSize = TPoint{cr.Left, cr.Top};
  if (info.AllowDrag) {
    // The border round the client, without the drag handle.
    const int handle = GetDragHandleSize(true, DragHandleStyle(), CloseButtonWhenDocked());
    if (info.IsVertical) info.BorderSize.Y -= handle;
    else info.BorderSize.X -= handle;
  }
  info.ClientWidth = whole.Width() - 2 * info.BorderSize.X;
  info.ClientHeight = whole.Height() - 2 * info.BorderSize.Y;
  info.DragHandleStyle = DragHandleStyle();
  info.CloseButtonState = info.AllowDrag && CloseButtonWhenDocked() ? 1 : 0;
  info.EffectiveColor = useThemeColor_ ? TColor(clDefault) : Color();
  const int saved = SaveDC(DC);
  ExcludeClipRect(DC, cr.Left, cr.Top, cr.Right, cr.Bottom);
  CurrentTheme->PaintToolbarNCArea(DC, whole, info);
  RestoreDC(DC, saved);
}

void TSkinToolbar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case SKM_GETVIEWTYPE:
      Message.Result = ViewType();
      return;
    case SKM_THEMECHANGE:
      switch (Message.WParam) {
        case 1: BeginUpdate(); break;
        case 3:
          EndUpdate();
          UpdateThemeColor();
          View()->InvalidatePositions();
          Arrange();
          if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
          break;
        case 4: case 5:
          if (MenuBar()) Invalidate();
          break;
        default: break;
      }
      return;
    case CM_COLORCHANGED:
      if (settingColor_ == 0) useThemeColor_ = false;
      break;
    case WM_ERASEBKGND:
      if (CurrentTheme) {
        PaintBackground(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 1;
        return;
      }
      break;
    case WM_NCPAINT:
      if (CurrentTheme && Docked() && HandleAllocated()) {
        HDC dc = GetWindowDC(Handle());
        SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
        PaintFrame(dc);
        ReleaseDC(Handle(), dc);
        return;
      }
      break;
    default: break;
  }
  TBarToolbar::Dispatch(Message);
}

// ---------------------------------------------------------------------------

TSkinDock::TSkinDock(TComponent* AOwner) : TBarDock(AOwner) {
  UpdateThemeColor();
  AddThemeNotification(this);
}

TSkinDock::~TSkinDock() { RemoveThemeNotification(this); }

void TSkinDock::SetUseThemeColor(bool V) {
  if (useThemeColor_ == V) return;
  useThemeColor_ = V;
  if (V) {
    SetParentColor(false);
    UpdateThemeColor();
  }
}

void TSkinDock::UpdateThemeColor() {
  if (!useThemeColor_ || !CurrentTheme) return;
  ++settingColor_;
  SetColor(CurrentTheme->GetViewColor(svtDock));
  --settingColor_;
}

void TSkinDock::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case SKM_GETVIEWTYPE:
      Message.Result = svtDock;
      return;
    case SKM_THEMECHANGE:
      if (Message.WParam == 3) {
        UpdateThemeColor();
        Invalidate();
      }
      return;
    case CM_COLORCHANGED:
      if (settingColor_ == 0) useThemeColor_ = false;
      break;
    default: break;
  }
  TBarDock::Dispatch(Message);
}

TPoint SnapToWorkArea(const TRect& WorkArea, TPoint Pos, TSize Size, TSize OldSize, int Distance) {
  if (Distance <= 0 || Size.cx != OldSize.cx || Size.cy != OldSize.cy) return Pos;
  auto near = [Distance](int a, int b) { return std::abs(a - b) < Distance; };
  if (near(Pos.X + Size.cx, WorkArea.Right)) Pos.X = WorkArea.Right - Size.cx;
  if (near(Pos.Y + Size.cy, WorkArea.Bottom)) Pos.Y = WorkArea.Bottom - Size.cy;
  if (near(Pos.X, WorkArea.Left)) Pos.X = WorkArea.Left;
  if (near(Pos.Y, WorkArea.Top)) Pos.Y = WorkArea.Top;
  return Pos;
}
