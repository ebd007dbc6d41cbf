// The themed toolbar and dock.

#include <cstdlib>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WindowPrint.h"
#include "platform/gui/Windows.h"
#include "themes/Skin.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarHint.h"

namespace {

// The offset of a window's client area within its window rectangle.
TPoint ClientOffset(HWND Wnd) {
  // The screen position of client point 0,0 less the window's corner gives the thickness of the
  // left and top frame: a window at 100,200 whose client area starts at 103,205 yields 3,5.
  TRect wr;
  GetWindowRect(Wnd, &wr);
  TPoint origin{0, 0};
  ::ClientToScreen(Wnd, &origin);
  return TPoint{origin.X - wr.Left, origin.Y - wr.Top};
}

void FillColor(HDC DC, const TRect& R, TColor Colour) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Colour));
  TRect r = R;
  FillRect(DC, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// Paints what the parent would show behind Control. R and the DC's origin are in the control's
// window coordinates. The parent is first asked to erase itself into DC, suitably shifted; if it
// declines, a dock draws its background and another parent is reduced to a flat fill in its
// colour. A parent without a handle leaves DC untouched.
void DrawParentBackground(TControl* Control, HDC DC, const TRect& R) {
  TWinControl* parent = Control->Parent();
  if (!parent) {
    FillColor(DC, R, clBtnFace);
    return;
  }
  if (!parent->HandleAllocated()) return;
  // The control's window rectangle within the parent's client area.
  TPoint at{Control->Left(), Control->Top()};
  if (auto* w = dynamic_cast<TWinControl*>(Control); w && w->HandleAllocated()) {
    TRect wr;
    GetWindowRect(w->Handle(), &wr);
    TPoint parentOrigin{0, 0};
    ::ClientToScreen(parent->Handle(), &parentOrigin);
    at = TPoint{wr.Left - parentOrigin.X, wr.Top - parentOrigin.Y};
  }
  LRESULT erased = 0;
  {
    const int saved = SaveDC(DC);
    TPoint brushOrigin{0, 0};
    // This first call serves to read the present brush origin. The next one moves it along with
    // the viewport, so that a pattern brush keeps the parent's phase and the pattern runs on
    // without a seam.
    SetBrushOrgEx(DC, 0, 0, &brushOrigin);
    SetBrushOrgEx(DC, brushOrigin.X - at.X, brushOrigin.Y - at.Y, nullptr);
    // With the control at 30,10 in the parent, the parent's pixel 30,10 now lands on 0,0 of DC.
    OffsetViewportOrgEx(DC, -at.X, -at.Y, nullptr);
    erased = SendMessage(parent->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    SetBrushOrgEx(DC, brushOrigin.X, brushOrigin.Y, nullptr);
    RestoreDC(DC, saved);
  }
  if (erased != 0) return;
  if (auto* dock = dynamic_cast<TBarDock*>(parent)) {
    const int saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, -at.X, -at.Y, nullptr);
    TRect r = R;
    OffsetRect(r, at.X, at.Y);
    dock->DrawBackground(DC, r);
    RestoreDC(DC, saved);
    return;
  }
  TColor colour = parent->Color();
  if (auto* form = dynamic_cast<TCustomForm*>(parent); form && form->FormStyle() == fsMDIForm) colour = clBtnFace;
  FillColor(DC, R, colour);
}

void TSkinToolbarView::GetMargins(TBarViewOrientation AOrientation, TRect& Margins) {
  auto* bar = dynamic_cast<TSkinToolbar*>(Toolbar());
  if (!bar || !CurrentTheme) {
    TBarToolbarView::GetMargins(AOrientation, Margins);
    return;
  }
  TSkinViewType type = bar->ViewType();
  // The orientation asked about decides the floating bit. ViewType() reports how the bar stands
  // now, which need not be the state being measured.
  if (AOrientation == bvoFloating) type |= svtFloating;
  else type &= ~svtFloating;
  TSkinMargins m;
  CurrentTheme->GetViewMargins(type, m);
  Margins = TRect{m.Left, m.Top, m.Right, m.Bottom};
}

TSkinToolbar::TSkinToolbar(TComponent* AOwner) : TBarToolbar(AOwner) {
  Init();
  SetDblClickUndock(false);
  SetParentColor(false);
  UpdateThemeColor();
  AddThemeNotification(this);
}

// The registration made in the constructor has to end here, or the theme code would keep a pointer
// to a destroyed toolbar.
TSkinToolbar::~TSkinToolbar() { RemoveThemeNotification(this); }

TBarChevronItem* TSkinToolbar::CreateChevronItem() { return new TSkinChevronItem(this); }

TBarToolbarView* TSkinToolbar::CreateView() {
  const bool designing = ComponentState().Contains(TComponentStateE::csDesigning);
  return new TSkinToolbarView(this, Items(), ChevronMoveItems() && !designing);
}

void TSkinToolbar::SetSnapDistance(int V) {
  snapDistance_ = std::max(V, 0);
  if (auto* fp = dynamic_cast<TSkinFloatingWindowParent*>(FloatingParent())) fp->SetSnapDistance(snapDistance_);
}

TBarFloatingWindowParent* TSkinToolbar::CreateFloatingWindowParent() {
  auto* fp = new TSkinFloatingWindowParent(nullptr);
  fp->SetSnapDistance(snapDistance_);
  return fp;
}

void TSkinToolbar::SetItemTransparency(TSkinItemTransparency V) {
  if (itemTransparency_ == V) return;
  itemTransparency_ = V;
  Invalidate();
}

void TSkinToolbar::SetUseThemeColor(bool V) {
  if (ChangeThemeColorUse(*this, useThemeColor_, V)) UpdateThemeColor();
}

void TSkinToolbar::UpdateThemeColor() { ApplyThemeColor(*this, useThemeColor_, settingColor_, ViewType()); }

TSkinViewType TSkinToolbar::ViewType() {
  TSkinViewType v = MenuBar() ? svtMenuBar : svtToolbar;
  if (Floating()) v |= svtFloating;
  if (Resizable()) v |= svtResizable;
  // itAuto makes the bar opaque only while it neither floats nor is docked, that is, when it lies
  // directly on some other parent.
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

// Lays the parent's background under the toolbar where it has to show through, and returns the
// colour to hand to the theme: clDefault for the theme's own, the bar's Color, or clNone when the
// parent's background serves instead. R is in window coordinates, as DrawParentBackground needs.
// CurrentTheme must be set, since a docked bar uses it without a test.
TColor TSkinToolbar::DrawDockBackground(HDC DC, const TRect& R, int OwnBackgroundMetric) {
  TColor colour = useThemeColor_ ? TColor(clDefault) : Color();
  // A floating toolbar's form shows nothing of its own behind it.
  if (Floating()) return colour;
  const bool themeOwn = CurrentTheme->GetBooleanMetrics(OwnBackgroundMetric);
  auto* dock = Docked() ? CurrentDock() : nullptr;
  const bool dockBackground = dock && dock->UsingBackground();
  if (!themeOwn || dockBackground) DrawParentBackground(this, DC, R);
  if (dockBackground || (useThemeColor_ && !themeOwn)) colour = clNone;
  return colour;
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
  TColor colour = useThemeColor_ ? TColor(clDefault) : Color();
  if (HandleAllocated()) {
    // In window coordinates for the parent's background.
    const TPoint offset = ClientOffset(Handle());
    const int saved = SaveDC(DC);
    // DrawParentBackground counts from the window's corner, but DC starts at the client area here.
    // The origin therefore goes back by the frame's thickness and r moves forward by the same
    // amount.
    OffsetViewportOrgEx(DC, -offset.X, -offset.Y, nullptr);
    TRect r = client;
    OffsetRect(r, offset.X, offset.Y);
    colour = DrawDockBackground(DC, r, 7);
    RestoreDC(DC, saved);
  }
  CurrentTheme->PaintBackgnd(DC, outer, client, client, colour, ViewType());
}

// Paints the docked bar's frame on a window DC, whose origin is the window's corner. The client
// rectangle is moved into the same coordinates and clipped out, so that the theme can paint the
// whole rectangle without touching the items.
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
    // The handle sits at the top of a vertical bar and at the left of a horizontal one. A client
    // origin of 13,2 with a handle 11 wide leaves a border of 2,2, and a window 200 wide then
    // gives a ClientWidth of 196, handle included.
    if (info.IsVertical) info.BorderSize.Y -= handle;
    else info.BorderSize.X -= handle;
  }
  info.ClientWidth = whole.Width() - 2 * info.BorderSize.X;
  info.ClientHeight = whole.Height() - 2 * info.BorderSize.Y;
  info.DragHandleStyle = DragHandleStyle();
  info.CloseButtonState = 0;
  // Bit 1 says the button is there, 2 that it is hot, 4 that it is pushed; a button both hot and
  // pushed gives 7.
  if (info.AllowDrag && CloseButtonWhenDocked())
    info.CloseButtonState = 1 | (DockedCloseHot() ? 2 : 0) | (DockedClosePushed() ? 4 : 0);
  const int saved = SaveDC(DC);
  ExcludeClipRect(DC, cr.Left, cr.Top, cr.Right, cr.Bottom);
  DrawDockBackground(DC, whole, 6);
  info.EffectiveColor = useThemeColor_ ? TColor(clDefault) : Color();
  CurrentTheme->PaintToolbarNCArea(DC, whole, info);
  RestoreDC(DC, saved);
}

void TSkinToolbar::DrawDockedNCArea(HDC DC) {
  if (CurrentTheme && Docked() && HandleAllocated()) PaintFrame(DC);
  else TBarToolbar::DrawDockedNCArea(DC);
}

// Makes a resized bar repaint the gaps between its items. The whole window, frame included, is
// invalidated with erasing; then the rectangle of each shown item that holds no control is
// validated and handed back through the view. Nothing is done unless the dock has a background,
// nor while the dock reports Moving.
void TSkinToolbar::EraseBetweenItems() {
  auto* dock = dynamic_cast<TSkinDock*>(Docked() ? CurrentDock() : nullptr);
  if (!dock || !dock->UsingBackground() || dock->Moving() || !HandleAllocated()) return;
  RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
  TBarView* view = View();
  if (!view->ValidatedPositions()) return;
  for (int i = 0; i < view->ViewerCount(); ++i) {
    TBarItemViewer* v = view->Viewers(i);
    if (!v->Show || IsRectEmpty(v->BoundsRect) || dynamic_cast<TBarControlItem*>(v->Item())) continue;
    ValidateRect(Handle(), &v->BoundsRect);
    view->InvalidateViewer(v);
  }
}

void TSkinToolbar::RedrawBackground() {
  if (!HandleAllocated()) return;
  TBarView* view = View();
  for (int i = 0; i < view->ViewerCount(); ++i) view->InvalidateViewer(view->Viewers(i));
  RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

void TSkinToolbar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case SKM_GETVIEWTYPE:
      Message.Result = ViewType();
      return;
    case SKM_THEMECHANGE:
      switch (Message.WParam) {
        // BeginUpdate here is matched by the EndUpdate under 3, so the two notices have to come as
        // a pair; a 1 without its 3 would leave the bar in an update.
        case 1: BeginUpdate(); break;
        case 3:
          EndUpdate();
          UpdateThemeColor();
          // The margins come from the theme through GetMargins, so positions worked out under the
          // previous theme no longer hold and are dropped before Arrange.
          View()->InvalidatePositions();
          if (TBarFloatingWindowParent* fp = Floating() ? FloatingParent() : nullptr; fp && fp->HandleAllocated()) {
            // The floating form's frame is the theme's: measured and
            // painted again around the toolbar.
            RecalcNCArea(fp);
            Arrange();
            RedrawWindow(fp->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
          } else {
            Arrange();
          }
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
      TBarToolbar::Dispatch(Message);
      // While settingColor_ is above 0 the change comes from the theme's colour being applied. At
      // other times the bar has been given a colour of its own, and the theme's is switched off.
      if (settingColor_ > 0) return;
      useThemeColor_ = false;
      // A colour of its own: frame, background and children anew.
      if (Docked() && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return;
    case WM_ERASEBKGND:
      if (CurrentTheme) {
        PaintBackground(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 1;
        return;
      }
      break;
    case WM_SIZE:
      TBarToolbar::Dispatch(Message);
      EraseBetweenItems();
      return;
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
  if (ChangeThemeColorUse(*this, useThemeColor_, V)) UpdateThemeColor();
}

void TSkinDock::UpdateThemeColor() { ApplyThemeColor(*this, useThemeColor_, settingColor_, svtDock); }

void TSkinDock::SetUseParentBackground(bool V) {
  if (useParentBackground_ == V) return;
  useParentBackground_ = V;
  RepaintBackgrounds();
}

bool TSkinDock::ThemedBackground() {
  // A background of the dock's own wins over the theme, and so does a colour of its own, which
  // clears useThemeColor_.
  return !Background() && useThemeColor_ && CurrentTheme && CurrentTheme->GetBooleanMetrics(5);
}

bool TSkinDock::UsingBackground() {
  // While a move or resize is being handled the theme's background does not count, though the
  // parent's still does.
  if (useParentBackground_ || (ThemedBackground() && moving_ == 0)) return true;
  return TBarDock::UsingBackground();
}

void TSkinDock::DrawBackground(HDC DC, const TRect& DrawRect) {
  // The parent's background has first claim, then the theme's, and the base class draws when
  // neither applies. The theme paints the full client area whatever DrawRect says.
  if (useParentBackground_) {
    DrawParentBackground(this, DC, DrawRect);
  } else if (ThemedBackground()) {
    // The dock's colour first, for a theme that leaves parts unpainted.
    const TRect client = ClientRect();
    FillColor(DC, client, Color());
    CurrentTheme->PaintDock(DC, client, client, static_cast<int>(Position()) + 1);
  } else {
    TBarDock::DrawBackground(DC, DrawRect);
  }
}

void TSkinDock::RedrawDockedWindows() {
  for (int i = 0; i < ControlCount(); ++i) {
    auto* w = dynamic_cast<TWinControl*>(Controls(i));
    if (!w || !w->HandleAllocated()) continue;
    if (auto* bar = dynamic_cast<TSkinToolbar*>(w)) bar->RedrawBackground();
    else RedrawWindow(w->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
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
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      Message.Result = 1;
      if (useParentBackground_ || (ThemedBackground() && moving_ == 0)) {
        DrawBackground(dc, ClientRect());
        return;
      }
      if (UsingBackground()) break;  // the background bitmap
      FillColor(dc, ClientRect(), Color());
      return;
    }
    case WM_MOVE:
    case WM_SIZE: {
      // Asked before the counter goes up: once moving_ is above 0 UsingBackground no longer counts
      // the theme's background, and the docked windows would miss their redraw.
      const bool background = UsingBackground();
      // A counter rather than a flag lets a WM_SIZE sent during WM_MOVE nest; the guard lowers it
      // even if the base class throws.
      ++moving_;
      ScopeGuard done([this] { --moving_; });
      TBarDock::Dispatch(Message);
      if (background && HandleAllocated()) RedrawDockedWindows();
      return;
    }
    default: break;
  }
  TBarDock::Dispatch(Message);
}

// Pulls a moved window to an edge of the work area less than Distance pixels away. With a right
// edge at 1920, a width of 300 and Distance 10, X = 1613 puts the window's right side at 1913, so
// X becomes 1620. If the size is changing, or Distance is 0 or less, Pos comes back as it was.
TPoint SnapToWorkArea(const TRect& WorkArea, TPoint Pos, TSize Size, TSize OldSize, int Distance) {
  if (Distance <= 0 || Size.cx != OldSize.cx || Size.cy != OldSize.cy) return Pos;
  auto near = [Distance](int a, int b) { return std::abs(a - b) < Distance; };
  if (near(Pos.X + Size.cx, WorkArea.Right)) Pos.X = WorkArea.Right - Size.cx;
  if (near(Pos.Y + Size.cy, WorkArea.Bottom)) Pos.Y = WorkArea.Bottom - Size.cy;
  // Left and top are tested last, so they win when the window nearly fills the work area and both
  // sides are close.
  if (near(Pos.X, WorkArea.Left)) Pos.X = WorkArea.Left;
  if (near(Pos.Y, WorkArea.Top)) Pos.Y = WorkArea.Top;
  return Pos;
}

// ---------------------------------------------------------------------------

bool TSkinFloatingWindowParent::IsActive() {
  // Counts as active when either the floating window or its parent form is the active one, so the
  // frame does not dim when the user returns to the form.
  if (!HandleAllocated()) return false;
  HWND active = GetActiveWindow();
  TCustomForm* form = ParentForm();
  return active == Handle() || (form && form->HandleAllocated() && active == form->Handle());
}

TSkinWindowInfo TSkinFloatingWindowParent::WindowInfo(int RedrawParts, bool Active) {
  TBarCustomDockableWindow* bar = DockableWindow();
  const TBarFloatingFrame frame = Frame();
  const TRect client = BarFloatingClientRect(frame);
  TSkinWindowInfo info;
  info.FloatingWnd = HandleAllocated() ? Handle() : nullptr;
  info.DockedWnd = bar && bar->HandleAllocated() ? bar->Handle() : nullptr;
  info.ViewType = info.DockedWnd ? GetWinViewType(info.DockedWnd) : 0;
  info.ClientWidth = client.Width();
  info.ClientHeight = client.Height();
  info.ShowCaption = frame.CaptionHeight > 0;
  info.FloatingBorderSize = TPoint{frame.Border.cx, frame.Border.cy};
  // The bits match those of the docked button: 5 is shown and pushed, 3 shown and hot, 1 just
  // shown. Pushed takes precedence over hot.
  if (frame.CloseButton && info.ShowCaption)
    info.CloseButtonState = pushedNow_ || ClosePushed() ? 5 : closeHot_ ? 3 : 1;
  info.RedrawParts = RedrawParts;
  info.Caption = WideToAnsi(Caption());
  info.Color = bar ? bar->Color() : clBtnFace;
  info.Active = Active;
  return info;
}

void TSkinFloatingWindowParent::PaintParts(HDC DC, int RedrawParts, bool Active) {
  const TBarFloatingFrame frame = Frame();
  const TRect window{0, 0, frame.WindowSize.cx, frame.WindowSize.cy};
  const TRect client = BarFloatingClientRect(frame);
  const int saved = SaveDC(DC);
  ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
  CurrentTheme->PaintFloatingBorder(DC, window, WindowInfo(RedrawParts, Active));
  RestoreDC(DC, saved);
}

void TSkinFloatingWindowParent::RedrawParts(int Parts) {
  if (!HandleAllocated() || !CurrentTheme) return;
  HDC dc = GetWindowDC(Handle());
  PaintParts(dc, Parts, IsActive());
  ReleaseDC(Handle(), dc);
}

void TSkinFloatingWindowParent::DrawCloseButton(HDC DC, const TRect& ButtonRect, bool Pushed) {
  if (!CurrentTheme) {
    TBarFloatingWindowParent::DrawCloseButton(DC, ButtonRect, Pushed);
    return;
  }
  // WindowInfo reads pushedNow_, so the field carries the Pushed argument through PaintParts for
  // this one call and is cleared right after.
  pushedNow_ = Pushed;
  PaintParts(DC, 4, IsActive());
  pushedNow_ = false;
}

void TSkinFloatingWindowParent::SetCloseHot(bool V) {
  if (closeHot_ == V) return;
  closeHot_ = V;
  RedrawParts(4);
}

void TSkinFloatingWindowParent::Dispatch(TMessage& Message) {
  if (!CurrentTheme) {
    TBarFloatingWindowParent::Dispatch(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
      // A result of 1 lets the change of activation go ahead. The message ends here, so the base
      // class does not draw its own frame over the theme's.
      if (Message.Msg == WM_NCACTIVATE) Message.Result = 1;
      if (!HandleAllocated()) return;
      HDC dc = GetWindowDC(Handle());
      if (Message.Msg == WM_NCPAINT) SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
      // On deactivation WParam is 0, yet the frame stays active if the parent form is the active
      // window.
      const bool active = Message.Msg == WM_NCACTIVATE ? Message.WParam != 0 || IsActive() : IsActive();
      PaintParts(dc, 1 | 2 | 4, active);
      ReleaseDC(Handle(), dc);
      return;
    }
    case WM_PRINT:
      Message.Result = HandleWMPrint(
          Handle(), Message, [this](HWND, HDC DC, void*) { PaintParts(DC, 1 | 2 | 4, true); }, nullptr);
      return;
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_NCMOUSEMOVE: {
      TBarFloatingWindowParent::Dispatch(Message);
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
      tme.hwndTrack = Handle();
      TrackMouseEvent(&tme);
      SetCloseHot(Message.WParam == static_cast<WPARAM>(HT_BAR_CLOSE));
      return;
    }
    case WM_NCMOUSELEAVE:
      if (!GetCapture()) SetCloseHot(false);
      break;
    case CM_SHOWINGCHANGED:
      TBarFloatingWindowParent::Dispatch(Message);
      SetCloseHot(false);
      return;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
      // With SWP_NOMOVE the x and y of WINDOWPOS carry no meaning and must not be snapped. The
      // current window rectangle serves as the old size, by which SnapToWorkArea tells a move from
      // a resize.
      if (pos && snapDistance_ > 0 && !(pos->flags & SWP_NOMOVE) && HandleAllocated()) {
        TRect wr;
        GetWindowRect(Handle(), &wr);
        MONITORINFO mi;
        if (GetMonitorInfo(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &mi)) {
          const TPoint p = SnapToWorkArea(mi.rcWork, TPoint{pos->x, pos->y}, TSize{pos->cx, pos->cy},
                                          TSize{wr.Width(), wr.Height()}, snapDistance_);
          pos->x = p.X;
          pos->y = p.Y;
        }
      }
      break;
    }
    default: break;
  }
  TBarFloatingWindowParent::Dispatch(Message);
}
