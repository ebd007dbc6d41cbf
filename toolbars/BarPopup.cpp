// Popup windows: the window of a popup menu (frame, scroll arrows, hints,
// showing with or without animation), opening an item's popup and placing
// it on its monitor.

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MMSystem.h"
#include "platform/gui/WindowPrint.h"
#include "toolbars/BarAcc.h"
#include "toolbars/BarAnim.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarExtItems.h"
#include "toolbars/BarHint.h"
#include "toolbars/BarItem.h"

// ---------------------------------------------------------------------------
// Placing a popup

namespace {

bool Overlaps(const TRect& a, const TRect& b) {
  // Rectangles that only touch do not overlap: a popup with its top at 20 is clear of an item
  // whose bottom is 20.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The parent viewers the popup at (X, Y) covers wholly.
int Covered(const TBarPopupPlacement& P, int X, int Y, int W, int H) {
  const TRect popup = Bounds(X, Y, W, H);
  int n = 0;
  // Shared edges count as covered, so a viewer exactly as large as the popup is counted.
  for (const TRect& r : P.ParentViewerRects)
    if (r.Left >= popup.Left && r.Right <= popup.Right && r.Top >= popup.Top && r.Bottom <= popup.Bottom) ++n;
  return n;
}

}  // namespace

// Takes the proposed place in R and corrects it in screen coordinates: first vertically, then
// horizontally, then off the parent item, and last it derives the direction of the animation. The
// result is true if a sub-menu went to the left side.
bool PlacePopup(TBarPopupPositionRec& R, const TBarPopupPlacement& P) {
  const TRect& pir = R.ParentItemRect;
  const TRect& mon = R.MonitorRect;
  bool opposite = false;
  // Reads R at the time of the call, so it can be asked again after each move.
  auto overlapsItem = [&] { return Overlaps(Bounds(R.X, R.Y, R.W, R.H), pir); };

  // Vertically: above the item when there is no room below.
  if (R.Y + R.H > mon.Bottom && !P.BelowVerticalToolbar) {
    // A sub-menu is aligned with the bottom of its item, other popups stand on top of it. With an
    // item from 560 to 580, a frame of 3 and a height of 100, the sub-menu goes to 580 + 3 - 100 =
    // 483.
    const int y = R.PositionAsSubmenu ? pir.Bottom + R.NCSizeY - R.H : pir.Top - R.H;
    if (y >= mon.Top) R.Y = y;
  }
  if (R.Y + R.H > mon.Bottom) R.Y = mon.Bottom - R.H;
  // Comes after the bottom limit, so a popup taller than the monitor keeps its top in view.
  if (R.Y < mon.Top) R.Y = mon.Top;

  if (R.PositionAsSubmenu) {
    // Runs at most twice: only an inherited left side without room repeats it, and Opposite is
    // cleared then. The second pass takes the right side if it fits and the left one if not.
    for (;;) {
      if (!R.Opposite && R.X + R.W <= mon.Right) break;
      // Beside a parent view the popup laps over the item by the width of its own frame, as it
      // does on the right side.
      const int x = P.HasParentView ? pir.Left + R.NCSizeX - R.W : R.X - R.W;
      if (R.Opposite && x < mon.Left) {
        R.Opposite = false;
        continue;
      }
      // Also when it fits on neither side: the left one, clamped below.
      R.X = x;
      opposite = true;
      break;
    }
    if (R.X < mon.Left) R.X = mon.Left;
  } else {
    // Undoes the right alignment at a point too near the left edge: at Pt.X = 50 with a width of
    // 80, X goes from -30 back to 50 and the popup opens to the right of the point.
    if (!P.HasParentView && R.Alignment == bpaRight && R.X < mon.Left) R.X += R.W;
    if (R.X + R.W > mon.Right) {
      // A popup with a parent view, or one not aligned left, slides back onto the monitor. A
      // left-aligned one at a point flips over, so that its right edge is at the point.
      if (P.HasParentView || R.Alignment != bpaLeft)
        R.X = mon.Right - R.W;
      else
        R.X -= R.W;
    }
    if (R.X < mon.Left) R.X = mon.Left;

    if (P.BelowVerticalToolbar) {
      // Beside a vertical toolbar the right side is tried too. It is taken if it fits and either
      // hides fewer of the toolbar's items or frees the parent item.
      const int x = pir.Right;
      if (x + R.W <= mon.Right &&
          (Covered(P, x, R.Y, R.W, R.H) < Covered(P, R.X, R.Y, R.W, R.H) || overlapsItem()))
        R.X = x;
      // Still over the item: below it if there is room, else above. The limit at the monitor's top
      // comes last and wins even if the item is covered again.
      if (overlapsItem()) {
        R.Y = pir.Bottom + R.H > mon.Bottom ? pir.Top - R.H : pir.Bottom;
        if (R.Y < mon.Top) R.Y = mon.Top;
      }
    } else {
      // Otherwise the place above the item is weighed in the same way, and if the item is still
      // covered the popup goes beside it.
      const int y = pir.Top - R.H;
      if (y >= mon.Top && (Covered(P, R.X, y, R.W, R.H) < Covered(P, R.X, R.Y, R.W, R.H) || overlapsItem()))
        R.Y = y;
      if (overlapsItem()) {
        R.X = pir.Right + R.W > mon.Right ? pir.Left - R.W : pir.Right;
        if (R.X < mon.Left) R.X = mon.Left;
      }
    }
  }

  // Where it grows from.
  R.AnimDir = {};
  if (R.PositionAsSubmenu) {
    // The middles are compared, since a sub-menu laps over its item and its edges would not tell
    // the side.
    R.AnimDir += R.X + R.W / 2 < pir.Left + (pir.Right - pir.Left) / 2 ? badLeft : badRight;
  } else {
    // A popup diagonal to the item gets two directions, one that overlaps it gets none.
    // ShowingChanged does not animate without a direction unless fading is on.
    if (R.Y >= pir.Bottom) R.AnimDir += badDown;
    else if (R.Y + R.H <= pir.Top) R.AnimDir += badUp;
    if (R.X >= pir.Right) R.AnimDir += badRight;
    else if (R.X + R.W <= pir.Left) R.AnimDir += badLeft;
  }
  return opposite;
}

void TBarCustomItem::GetPopupPosition(TBarView* ParentView, TBarPopupWindow* PopupWindow, TBarPopupPositionRec& Rec) {
  TBarPopupPlacement p;
  if (ParentView) {
    p.HasParentView = true;
    p.BelowVerticalToolbar =
        !Rec.PositionAsSubmenu && ParentView->IsToolbar() && ParentView->Orientation() == bvoVertical;
    // The viewers' rectangles are moved to screen coordinates to match Rec. Without a window
    // handle the list stays empty, so no place covers more than another and only the overlap with
    // the item counts.
    if (TWinControl* w = ParentView->Window(); w && w->HandleAllocated()) {
      const TPoint origin = w->ClientOrigin();
      for (int i = 0; i < ParentView->ViewerCount(); ++i) {
        TBarItemViewer* v = ParentView->Viewers(i);
        if (!v->Show) continue;
        TRect r = v->BoundsRect;
        OffsetRect(r, origin.X, origin.Y);
        p.ParentViewerRects.push_back(r);
      }
    }
  }
  // PlacePopup stands first because it has to adjust Rec even without a popup window. The state is
  // kept in the new view so that its own sub-menus start on the same side.
  if (PlacePopup(Rec, p) && PopupWindow && PopupWindow->View()) PopupWindow->View()->State += vsOppositePopup;
}

TBarPopupWindowClass TBarCustomItem::GetPopupWindowClass() { return PopupWindowClassOf<TBarPopupWindow>(); }

// ---------------------------------------------------------------------------
// Opening a popup

namespace {

// Shared by all popups and never reset: it tells the first sound of the run from the later ones.
bool g_popupSoundPlayed = false;

}  // namespace

// Runs the popup events, builds the window, measures it, places it and shows it. Pt counts only
// without a ParentView; with one, ParentViewer must belong to it. Returns null if the events
// removed or disabled the item; otherwise the caller receives a window that has no owner
// component.
TWinControl* TBarCustomItem::CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer, int Alignment, TPoint Pt,
                                         bool Customizing, bool SelectFirstItem, bool PositionAsSubmenu) {
  {
    // OnPopup may change the tree, this item included.
    TBarFreeWatch watch(this);
    std::unique_ptr<TBarFreeWatch> viewWatch;
    if (ParentView) viewWatch = std::make_unique<TBarFreeWatch>(ParentView);
    if (linkSubitems_) linkSubitems_->DoPopup(this, true);
    // Asked before any member is touched again, because the handler may have freed this item.
    if (watch.Freed()) return nullptr;
    DoPopup(this, false);
    if (watch.Freed() || (viewWatch && viewWatch->Freed())) return nullptr;
    // The objects may have survived while the viewer left its view or the item was hidden or
    // disabled; there is nothing to open then.
    if (ParentView && (ParentView->IndexOf(ParentViewer) < 0 || !Visible() || !Enabled())) return nullptr;
  }

  TBarView* chevronParent = GetChevronParentView();
  // The popup of a chevron shows the items of the toolbar it belongs to, not those of the chevron
  // item.
  TBarCustomItem* shown = chevronParent && chevronParent->ParentItem() ? chevronParent->ParentItem() : this;
  TBarPopupPositionRec rec;
  rec.PositionAsSubmenu = PositionAsSubmenu;
  rec.Alignment = Alignment;
  // A sub-menu starts on the side its parent had to use, so a chain of menus does not swing back
  // and forth.
  rec.Opposite = ParentView && ParentView->State.Contains(vsOppositePopup);

  // Held here until the place is settled, so an exception on the way frees the half-built popup.
  std::unique_ptr<TBarPopupWindow> window(GetPopupWindowClass()(nullptr, ParentView, shown, Customizing));
  TBarView* view = window->View();
  if (chevronParent) {
    // Each view asks to be told when the other goes, as the popup's view keeps a plain pointer to
    // the chevron's parent.
    view->FreeNotification(chevronParent);
    chevronParent->FreeNotification(view);
    view->ChevronParentView = chevronParent;
    view->SetIsToolbar(true);
    if (chevronParent->Style.Contains(vsAlwaysShowHints)) view->Style += vsAlwaysShowHints;
    window->SetColor(clBtnFace);
  }
  const TSize nc = window->GetNCSize();
  rec.NCSizeX = nc.cx;
  rec.NCSizeY = nc.cy;

  if (ParentView) {
    ParentView->ValidatePositions();
    rec.ParentItemRect = ParentViewer->BoundsRect;
    if (TWinControl* pw = ParentView->Window()) {
      const TPoint o = pw->ClientOrigin();
      OffsetRect(rec.ParentItemRect, o.X, o.Y);
    }
    // The parent's monitor is passed on, so a chain of popups stays on one monitor even if an item
    // reaches over its edge.
    rec.MonitorRect = !IsRectEmpty(ParentView->MonitorRect)
                          ? ParentView->MonitorRect
                          : GetRectOfMonitorContainingRect(rec.ParentItemRect, false);
  } else {
    // An empty rectangle stands in for the item. A popup with its corner at Pt touches it without
    // overlapping, so PlacePopup leaves it there if it fits.
    rec.ParentItemRect = Rect(Pt.X, Pt.Y, Pt.X, Pt.Y);
    rec.MonitorRect = GetRectOfMonitorContainingPoint(Pt, false);
  }
  view->MonitorRect = rec.MonitorRect;
  // A chevron popup wraps its items at the monitor's width, other popups are limited in height.
  // The frame counts on both sides: 768 with a frame of 3 leaves 762.
  if (chevronParent)
    view->WrapOffset = rec.MonitorRect.Width() - 2 * rec.NCSizeX;
  else
    view->MaxHeight = rec.MonitorRect.Height() - 2 * rec.NCSizeY;

  // Selectable viewers are those the layout shows.
  if (SelectFirstItem) {
    view->ValidatePositions();
    view->SetSelected(view->FirstSelectable());
  }
  view->UpdatePositions();

  // The proposed place.
  const TRect& pir = rec.ParentItemRect;
  // Read after UpdatePositions, since the size depends on the layout and its limits.
  rec.W = window->Width();
  rec.H = window->Height();
  if (!ParentView) {
    rec.X = Pt.X;
    rec.Y = Pt.Y;
    if (Alignment == bpaRight) rec.X -= rec.W;
    else if (Alignment == bpaCenter) rec.X -= rec.W / 2;
  } else if (PositionAsSubmenu) {
    // Steps back by the frame so that the first row lines up with the item: for a right edge of
    // 200, a top of 100 and a frame of 3 the window starts at (197, 97) and its inside at (200,
    // 100).
    rec.X = pir.Right - rec.NCSizeX;
    rec.Y = pir.Top - rec.NCSizeY;
  } else if (chevronParent) {
    if (chevronParent->Orientation() == bvoVertical) {
      rec.X = pir.Left - rec.W;
      rec.Y = pir.Top;
    } else {
      rec.X = pir.Right - rec.W;
      rec.Y = pir.Bottom;
    }
  } else if (ParentView->IsToolbar() && ParentView->Orientation() == bvoVertical) {
    // Opens to the left of a vertical toolbar first; PlacePopup may move it to the right side.
    rec.X = pir.Left - rec.W;
    rec.Y = pir.Top;
  } else {
    // Windows reports a non-zero value when drop-down menus are right-aligned; the right edges of
    // popup and item then meet.
    rec.X = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? pir.Right - rec.W : pir.Left;
    rec.Y = pir.Bottom;
  }
  GetPopupPosition(ParentView, window.get(), rec);
  // Must be set before the window is shown, because ShowingChanged reads it to choose the
  // animation.
  window->AnimationDirection = rec.AnimDir;
  window->SetBounds(rec.X, rec.Y, rec.W, rec.H);

  TBarPopupWindow* result = window.release();
  if (ParentView) {
    // Set before the parent repaints: DrawItem shows a viewer pushed when it is the OpenViewer.
    // The Update below paints that before the popup appears.
    ParentView->OpenViewerWindow = result;
    ParentView->OpenViewerView = view;
    ParentView->OpenViewer = ParentViewer;
    result->FreeNotification(ParentView);
    if (ParentView->IsToolbar()) ParentView->State += vsDropDownMenus;
    ParentViewer->Invalidate();
    if (TWinControl* pw = ParentView->Window(); pw && pw->HandleAllocated()) pw->Update();
  }
  view->State += vsDrawInOrder;

  // The "MenuPopup" sound of the desktop's scheme, when it has one.
  if (!rec.PlaySound || !NeedToPlaySound("MenuPopup")) {
    result->SetVisible(true);
  } else if (!g_popupSoundPlayed) {
    // The first sound of the run waits until the popup is shown and painted; later ones start
    // before the popup is shown.
    g_popupSoundPlayed = true;
    result->SetVisible(true);
    result->Update();
    PlaySound("MenuPopup", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
  } else {
    PlaySound("MenuPopup", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
    result->SetVisible(true);
  }
  // Readers hear of the menu whether it slides in or shows at once.
  if (result->HandleAllocated()) {
    // The start of the menu is announced before the focus in it, so that a reader knows the menu
    // the item belongs to.
    CallNotifyWinEvent(EVENT_SYSTEM_MENUPOPUPSTART, result->Handle(), OBJID_CLIENT, CHILDID_SELF);
    if (view->Selected()) NotifyViewerFocus(view->Selected());
  }
  return result;
}

// ---------------------------------------------------------------------------
// TBarPopupWindow

TBarPopupWindow::TBarPopupWindow(TComponent* AOwner, TBarView*, TBarCustomItem*, bool) : TCustomControl(AOwner) {
  // Hidden until CreatePopup has placed it; the bounds below are only a start.
  SetVisible(false);
  SetBounds(0, 0, 240, 320);
  ControlStyle() -= csCaptureMouse;
  SetShowHint(true);
  SetColor(clMenu);
  // CreateParams makes this a WS_POPUP window, so Windows treats the handle as its owner: the
  // popup stays above it but is not clipped to it.
  SetParentWindow(Application ? Application->Handle() : GetDesktopWindow());
}

// The constructor leaves its view arguments unused. Until this has run view_ is null, which is why
// the methods below test it.
void TBarPopupWindow::InitView(TBarView* ParentView, TBarCustomItem* Item, bool Customizing) {
  view_.reset(CreateView(ParentView, Item, Customizing));
  view_->State += vsModal;
  if (!ParentView) {
    SetParentFont(false);
    // A popup at the root takes the menu font, a sub-menu the font of its parent, so a chain of
    // menus looks alike. If the parent has no font the window keeps its own.
    Font()->Assign(BarMenuFont());
  } else if (TFont* f = ParentView->GetFont()) {
    SetParentFont(false);
    Font()->Assign(f);
  }
}

TBarView* TBarPopupWindow::CreateView(TBarView* ParentView, TBarCustomItem* Item, bool Customizing) {
  return new TBarPopupView(nullptr, ParentView, Item, this, false, Customizing, false);
}

TBarPopupWindow::~TBarPopupWindow() {
  // The order matters: the child popups close while their parent view is alive, then the handle
  // goes, which still stops the view's timers, and the view is freed last.
  if (view_) view_->CloseChildPopups();
  DestroyHandle();
  view_.reset();
}

void TBarPopupWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Shown only through ShowingChanged, animated or not.
  Params.Style = (Params.Style & ~(WS_CHILD | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE)) | WS_POPUP;
  // Keeps the popup above ordinary windows and off the taskbar.
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  // Drop shadows are left to the themes.
  Params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
}

void TBarPopupWindow::CreateWnd() {
  TCustomControl::CreateWnd();
  ResetAccessibleWindow(Handle());
  // Done once and only for a root popup, so creating the handle anew does not reset the
  // underlines. The first message sets the state from the last input, keyboard or mouse; the
  // second reads it for the view.
  if (!accelsInitialized_ && view_ && !view_->ParentView()) {
    accelsInitialized_ = true;
    SendMessage(Handle(), WM_CHANGEUISTATE, 3 /* UIS_INITIALIZE */, 0);
    const LRESULT state = SendMessage(Handle(), WM_QUERYUISTATE, 0, 0);
    view_->UpdateAccelVisibility((state & UISF_HIDEACCEL) == 0);
  }
}

void TBarPopupWindow::DestroyWindowHandle() {
  // The animation is stopped first and the end of the menu announced next, both while the handle
  // is still valid.
  if (HandleAllocated()) StopPopupAnimation(Handle());
  if (HandleAllocated()) CallNotifyWinEvent(EVENT_SYSTEM_MENUPOPUPEND, Handle(), OBJID_CLIENT, CHILDID_SELF);
  if (view_) view_->StopAllTimers();
  TCustomControl::DestroyWindowHandle();
}

void TBarPopupWindow::DrawNCArea(HDC DC) {
  TRect r;
  GetWindowRect(Handle(), &r);
  // A window DC starts at the window's corner, so the screen rectangle is moved to (0, 0).
  OffsetRect(r, -r.Left, -r.Top);
  // Both looks draw three pixels: one shadow line and two in the window's colour, or a raised edge
  // of two and one of the face. GetNCSize must leave as much, since WM_NCCALCSIZE takes the client
  // area from it.
  if (AreFlatMenusEnabled()) {
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    HBRUSH inner = CreateSolidBrush(ColorToRGB(Color()));
    for (int i = 0; i < 2; ++i) {
      InflateRect(r, -1, -1);
      FrameRect(DC, &r, inner);
    }
    DeleteObject(inner);
  } else {
    DrawEdge(DC, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TBarPopupWindow::Paint() {
  if (view_) view_->DrawSubitems(Canvas());
  // After the items, so that the arrow bands cover those scrolled beneath them.
  PaintScrollArrows();
}

void TBarPopupWindow::PaintScrollArrows() {
  if (!view_) return;
  HDC dc = Canvas()->Handle();
  const TRect client = ClientRect();
  auto band = [&](int top, bool up) {
    TRect r = Rect(client.Left, top, client.Right, top + kPopupScrollArrowSize);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // A triangle 7 wide and 4 high.
    TPoint pts[3];
    if (up) {
      pts[0] = {cx - 3, cy + 1};
      pts[1] = {cx + 3, cy + 1};
      pts[2] = {cx, cy - 2};
    } else {
      pts[0] = {cx - 3, cy - 2};
      pts[1] = {cx + 3, cy - 2};
      pts[2] = {cx, cy + 1};
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_MENUTEXT));
    HBRUSH oldBrush = SelectObject(dc, brush);
    HPEN oldPen = SelectObject(dc, pen);
    // The outline is drawn in the colour of the filling and takes in the corner points, which
    // gives the triangle its full size.
    Polygon(dc, pts, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  };
  if (view_->ShowUpArrow) band(client.Top, true);
  if (view_->ShowDownArrow) band(client.Bottom - kPopupScrollArrowSize, false);
}

void TBarPopupWindow::ShowingChanged() {
  // Asking for Handle could create the window, which is not wanted for a popup that is hidden
  // anyway.
  if (!HandleAllocated() && !Visible()) return;
  HWND h = Handle();
  TBarView* parent = view_ ? view_->ParentView() : nullptr;
  // Animates only a popup that is not yet on screen and has no selected item; a parent view with
  // vsNoAnimation also turns it off for its popups.
  if (Visible() && (!parent || !parent->State.Contains(vsNoAnimation)) && view_ && !view_->Selected() &&
      !IsWindowVisible(h)) {
    BOOL animation = 0, fade = 0;
    SystemParametersInfo(SPI_GETMENUANIMATION, 0, &animation, 0);
    SystemParametersInfo(SPI_GETMENUFADE, 0, &fade, 0);
    // Sliding needs a direction, fading does not. A non-zero answer to the message refuses the
    // animation, and the popup then shows at once.
    if (animation && (fade || !AnimationDirection.Empty()) && SendMessage(h, WM_BARPOPUPDISPLAY, 1, 0) == 0) {
      StartPopupAnimation(h, fade != 0, AnimationDirection);
      // The animation brings the window up itself, so the plain showing below is skipped.
      return;
    }
  }
  if (!Visible()) StopPopupAnimation(h);
  // SWP_NOACTIVATE leaves the active window and the keyboard focus where they are.
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               Visible() ? SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW
                         : SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  if (Visible()) {
    // The value 3 reports a popup shown at once; an animated one reports 2 when WM_BARANIMEND
    // arrives.
    SendNotifyMessage(h, WM_BARPOPUPDISPLAY, 3, 0);
  }
}

// Returns 0 with the hint filled in, or 1 for no hint. Info is not changed until GetHintAt has
// found a text, which may also replace the area that starts as the viewer's bounds.
LRESULT AnswerViewerHint(TBarItemViewer* Viewer, LPARAM Info) {
  auto* info = reinterpret_cast<THintInfo*>(Info);
  if (!info || !Viewer) return 1;
  TRect area = Viewer->BoundsRect;
  WideString text;
  if (!Viewer->GetHintAt(info->CursorPos, area, text)) return 1;
  info->CursorRect = area;
  info->HintStr = WideToUtf8(text);
  info->HintWindowClass = &HintWindowMaker<TBarHintWindow>;
  return 0;
}

void TBarPopupWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_VISIBLECHANGED:
    case CM_SHOWINGCHANGED:
      ShowingChanged();
      return;
    // Swallowed, so a close command does not destroy the popup behind its view's back.
    case WM_CLOSE:
      return;
    case WM_ERASEBKGND:
    case WM_PAINT:
      // The window is about to draw for itself, so a running animation ends first; the message
      // then goes on to the base class.
      if (HandleAllocated()) StopPopupAnimation(Handle());
      break;
    case WM_NCCALCSIZE: {
      TCustomControl::Dispatch(Message);
      if (!Message.LParam) return;
      TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
      const TSize nc = GetNCSize();
      InflateRect(r, -nc.cx, -nc.cy);
      // A window smaller than its frame would turn the rectangle inside out: 4 wide with a frame
      // of 3 gives a left of 3 and a right of 1, which is raised to 3.
      r.Right = std::max(r.Right, r.Left);
      r.Bottom = std::max(r.Bottom, r.Top);
      return;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(Handle());
      // Limits the drawing to the part of the frame that needs it.
      SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
      DrawNCArea(dc);
      ReleaseDC(Handle(), dc);
      Message.Result = 0;
      return;
    }
    case WM_PRINT:
      // Printing the window into another DC uses the same frame routine as WM_NCPAINT, so both
      // look the same.
      Message.Result = HandleWMPrint(
          Handle(), Message, [this](HWND, HDC DC, void*) { DrawNCArea(DC); }, nullptr);
      return;
    case WM_PRINTCLIENT:
      HandleWMPrintClient(this, Message);
      return;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (ReflectChildWindowColor(Message)) return;
      break;
    case WM_GETOBJECT:
      if (HandleViewGetObject(view_.get(), Message)) return;
      break;
    case CM_HINTSHOW:
      // The hint is that of the selected viewer; without one the answer is 1 and no hint appears.
      Message.Result = AnswerViewerHint(view_ ? view_->Selected() : nullptr, Message.LParam);
      return;
    case WM_BARANIMSTEP:
      ProcessPopupAnimationStep(Message);
      return;
    case WM_BARANIMEND:
      if (HandleAllocated()) SendNotifyMessage(Handle(), WM_BARPOPUPDISPLAY, 2, 0);
      return;
    default:
      break;
  }
  // Reached by the messages that left the switch with break, including those their helpers did not
  // answer.
  TCustomControl::Dispatch(Message);
}
