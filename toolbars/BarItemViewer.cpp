// Item viewers: measuring, hints, hit tests and the mouse. Painting is in
// BarPaint.cpp.

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "toolbars/BarAcc.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

// ---------------------------------------------------------------------------
// The viewer classes of items

TBarItemViewerClass TBarCustomItem::GetViewerClass() { return ViewerClassOf<TBarItemViewer>(); }

bool TBarCustomItem::NeedToRecreateViewer(TBarItemViewer*) { return false; }

TBarItemViewerClass TBarSeparatorItem::GetViewerClass() { return ViewerClassOf<TBarSeparatorItemViewer>(); }

// ---------------------------------------------------------------------------
// TBarItemViewer

TBarItemViewer::TBarItemViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel)
    : view_(AView), item_(AItem), groupLevel_(AGroupLevel) {
  BarQueueAddRef();
}

// BarQueueRelease balances the constructor's BarQueueAddRef and comes last, after this viewer's
// queued clicks are cancelled: a click delivered later would run QueuedClick on a destroyed
// object.
TBarItemViewer::~TBarItemViewer() {
  ViewerAccObjectGone(this);
  CancelQueuedClicks(this);
  BarQueueRelease();
}

void TBarItemViewer::QueuedClick(WPARAM Flag) { ViewerFocusEvent(this, Flag); }

int TBarItemViewer::GetIndex() const { return view_->IndexOf(const_cast<TBarItemViewer*>(this)); }

bool TBarItemViewer::IsToolbarStyle() {
  return view_->IsToolbar() || item_->EffectiveOptions().Contains(boToolbarStyle);
}

bool TBarItemViewer::IsToolbarSize() {
  return view_->IsToolbar() || item_->EffectiveOptions().Contains(boToolbarSize);
}

bool TBarItemViewer::UsesSameWidth() {
  const TBarItemOptions o = item_->EffectiveOptions();
  return o.Contains(boImageAboveCaption) && o.Contains(boSameWidth) && IsToolbarSize();
}

// Only a vertical view turns its captions, and boImageAboveCaption keeps an item upright even
// there.
bool TBarItemViewer::IsRotated() {
  const TBarItemOptions o = item_->EffectiveOptions();
  return view_->Orientation() == bvoVertical && !o.Contains(boNoRotation) && !o.Contains(boImageAboveCaption);
}

// At toolbar size an item with an image index shows its caption only when the display mode asks
// for text; without an image index a non-empty caption shows in every mode. boImageAboveCaption
// answers true even for an empty caption, so CalcSize still reserves a text line.
bool TBarItemViewer::CaptionShown() {
  const TBarItemDisplayMode mode = item_->DisplayMode();
  return (!item_->Caption().empty() &&
          (!IsToolbarSize() || item_->ImageIndex() < 0 || mode == nbdmTextOnly || mode == nbdmImageAndText)) ||
         item_->EffectiveOptions().Contains(boImageAboveCaption);
}

bool TBarItemViewer::ImageShown() {
  const TBarItemDisplayMode mode = item_->DisplayMode();
  return item_->ImageIndex() >= 0 &&
         (mode == nbdmDefault || mode == nbdmImageAndText || (mode == nbdmTextOnlyInMenus && IsToolbarStyle()));
}

// The item's own list wins. Otherwise the search climbs from this view through its parents, trying
// ParentItem before CurParentItem at each level, and the nearest list found is used. The result
// can be null, so callers must test it.
TCustomImageList* TBarItemViewer::GetImageList() {
  if (item_->Images()) return item_->Images();
  for (TBarView* v = view_; v; v = v->ParentView()) {
    if (v->ParentItem() && v->ParentItem()->SubMenuImages()) return v->ParentItem()->SubMenuImages();
    if (v->CurParentItem() && v->CurParentItem()->SubMenuImages()) return v->CurParentItem()->SubMenuImages();
  }
  return nullptr;
}

// Cuts the caption at the first tab, so "Open\tCtrl+O" gives "Open". Without a tab, find returns
// npos and substr keeps the whole text.
WideString TBarItemViewer::GetCaptionText() {
  const WideString& c = item_->Caption();
  return c.substr(0, c.find(u'\t'));
}

WideString TBarItemViewer::GetHintText() {
  WideString hint = GetShortHintW(item_->Hint());
  const TBarItemStyle style = item_->ItemStyle();
  // With no hint of its own, the item borrows its caption, except for a plain submenu whose
  // caption is already on view.
  if (hint.empty() && !item_->EffectiveOptions().Contains(boNoAutoHint) &&
      !(style.Contains(isSubmenu) && !style.Contains(isSplitButton) && CaptionShown()))
    hint = StripAccelCharsW(StripTrailingPunctuationW(GetCaptionText()));
  // The shortcut is only ever added to a hint: "Save" with "Ctrl+S" becomes "Save (Ctrl+S)", while
  // an empty hint stays empty.
  if (!hint.empty() && BarHintShortCuts && item_->ShortCut() != 0)
    hint += u" (" + item_->GetShortCutText() + u")";
  return hint;
}

bool TBarItemViewer::GetHintAt(TPoint, TRect& Area, WideString& Text) {
  Area = BoundsRect;
  Text = GetHintText();
  return true;
}

// X is relative to the viewer's left edge. A plain item is all button and a plain submenu has no
// button part; a split button is divided at its arrow. On a toolbar, a split button 34 wide is
// button for X below 23.
bool TBarItemViewer::IsPtInButtonPart(int X, int) {
  const TBarItemStyle style = item_->ItemStyle();
  if (!style.Contains(isSplitButton)) return !style.Contains(isSubmenu);
  const int arrow = IsToolbarStyle() ? 11 : GetSystemMetrics(SM_CXMENUCHECK);
  return X < BoundsRect.Width() - arrow;
}

// Goes from screen to window coordinates, then to an origin at the viewer's own corner, which is
// what MouseDown, MouseUp and IsPtInButtonPart expect. Without a window handle the first step is
// skipped.
TPoint TBarItemViewer::ScreenToClient(TPoint P) {
  TPoint p = P;
  if (view_->Window() && view_->Window()->HandleAllocated()) ::ScreenToClient(view_->Window()->Handle(), &p);
  return TPoint{p.X - BoundsRect.Left, p.Y - BoundsRect.Top};
}

// The click is handed to the root view, whichever popup this viewer sits in, because the root is
// the view that runs the menu loop.
bool TBarItemViewer::DoExecute() {
  view_->GetRootView()->EndModalWithClick(item_, view_->IsPopup());
  return true;
}

void TBarItemViewer::Execute(bool AGivePriority) {
  if (DoExecute() && AGivePriority) view_->GivePriority(this);
}

void TBarItemViewer::Entering(TBarItemViewer*) {
  if (item_->OnSelect) item_->OnSelect(item_, this, true);
}

void TBarItemViewer::Leaving() {
  if (item_->OnSelect) item_->OnSelect(item_, this, false);
}

// The order of the tests decides: a submenu item in a popup or menu bar answers 12 before the
// button roles are reached, and a control item answers 10 wherever it is.
int TBarItemViewer::GetAccRole() {
  if (dynamic_cast<TBarControlItem*>(item_)) return 10;  // client
  if (item_->ItemStyle().Contains(isSeparator)) return 21;
  if (view_->IsPopup() || view_->Style.Contains(vsMenuBar)) return 12;  // menu item
  if (!item_->ItemStyle().Contains(isSubmenu)) return 43;  // push button
  return 57;  // button menu
}

bool TBarItemViewer::GetAccValue(WideString&) { return false; }
void TBarItemViewer::GetCursor(int, int, HCURSOR&) {}
// Key is passed by reference. Leaving it unchanged lets the menu loop offer the key to the view
// next; an override that has used the key sets it to 0.
void TBarItemViewer::KeyDown(Word&, TShiftState) {}
void TBarItemViewer::MouseMove(int, int) {}
void TBarItemViewer::MouseWheel(int, int, int) {}

void TBarItemViewer::Invalidate() { view_->InvalidateViewer(this); }

// ---------------------------------------------------------------------------
// Measuring

namespace {

TEXTMETRIC Metrics(HDC dc) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  return tm;
}

// The ANSI width of a text without its accelerator marks.
int AnsiTextWidth(HDC dc, const WideString& s) { return GetTextWidthA(dc, WideToAnsi(s), true); }

}  // namespace

// Overwrites both sizes. A toolbar item with caption width 100, text height 16 and a 16x16 image
// at its left gets Width 6+100+6+17 = 129 and Height max(22, 22) = 22; a split button adds 11 to
// the width.
void TBarItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  const bool toolbarStyle = IsToolbarStyle();
  HDC dc = Canvas->Handle();
  TCustomImageList* images = GetImageList();
  const TBarItemOptions options = item_->EffectiveOptions();
  const TBarItemStyle style = item_->ItemStyle();
  Width = Height = toolbarStyle ? 6 : 0;
  const int pad = toolbarStyle ? 6 : 0;
  // Menu items measure the text line even when the caption is empty, so that the row keeps its
  // height.
  if (!toolbarStyle || CaptionShown()) {
    if (IsRotated()) {
      HFONT rotated = CreateRotatedFont(dc);
      HFONT old = SelectObject(dc, rotated);
      Width += Metrics(dc).tmHeight;
      Height += GetTextWidthW(dc, GetCaptionText(), true) + pad;
      // The old font must go back into the DC first, since GDI does not delete a font that is
      // still selected.
      SelectObject(dc, old);
      DeleteObject(rotated);
    } else {
      Height += Metrics(dc).tmHeight;
      Width += GetTextWidthW(dc, GetCaptionText(), true) + pad;
    }
  }
  if (toolbarStyle && ImageShown() && images) {
    if (!IsRotated() && !options.Contains(boImageAboveCaption)) {
      Width += images->Width() + 1;
      Height = std::max(Height, images->Height() + 6);
    } else {
      Height += images->Height();
      Width = std::max(Width, images->Width() + 7);
    }
  }
  if (toolbarStyle && style.Contains(isSubmenu)) {
    if (style.Contains(isSplitButton))
      Width += 11;
    else if (options.Contains(boDropdownArrow))
      (view_->Orientation() == bvoVertical ? Height : Width) += 8;
  }
  // The image column is scaled to the row height. With text height 16, no external leading,
  // caption width 100 and 16x16 images, Height is 20 and column MulDiv(19, 20, 19) = 20, so Width
  // is 100+26+20 = 146. A shortcut 40 wide adds 40+20-6 = 54.
  if (!toolbarStyle) {
    const TEXTMETRIC tm = Metrics(dc);
    Height += tm.tmExternalLeading + 4;
    int column = Height;
    if (images) {
      Height = std::max(Height, images->Height() + 3);
      column = MulDiv(images->Width() + 3, Height, images->Height() + 3);
    }
    Width += column + 6;
    const WideString shortcut = item_->GetShortCutText();
    if (!shortcut.empty()) Width += AnsiTextWidth(dc, shortcut) + Height - 6;
    Width += Height;
  }
}

void TBarSeparatorItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  if (IsToolbarStyle()) {
    Width = 6;
    Height = 6;
  } else {
    // Two thirds of the text height: 15 gives 10. Unlike the base method, this adds to the Height
    // passed in and leaves Width alone, so the caller must set both beforehand.
    Height += DivRoundUp(Metrics(Canvas->Handle()).tmHeight * 2, 3);
  }
}

// ---------------------------------------------------------------------------
// The mouse

void TBarItemViewer::MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) {
  if (!item_->Enabled()) {
    if (!view_->ParentView() && !view_->IsPopup()) view_->EndModal();
    return;
  }
  const TBarItemStyle style = item_->ItemStyle();
  // The button part acts on release, in MouseUp. On a toolbar the press also sets Captured, which
  // keeps the selection updates on this view and lets MouseUp recognise the press as its own.
  if (IsPtInButtonPart(X, Y)) {
    if (IsToolbarStyle()) {
      view_->CancelChildPopups();
      view_->Captured = true;
      Invalidate();
    }
    return;
  }
  // Read before OpenChildPopup, which would otherwise make the popup look open already. A press on
  // an open title of a root toolbar sets MouseDownOnMenu, so that its release closes the menu; the
  // press that opens the popup leaves it open.
  const bool wasOpen = view_->OpenViewer == this && view_->OpenViewerWindow;
  view_->OpenChildPopup(false);
  if (wasOpen && view_->IsToolbar() && !view_->ParentView()) MouseDownOnMenu = true;
  // A double click on a plain submenu runs the first default item of its popup that is shown,
  // selectable, enabled and visible.
  if (Shift.Contains(TShiftStateE::ssDouble) && style.Contains(isSubmenu) && !style.Contains(isSplitButton) &&
      view_->OpenViewerView) {
    TBarView* child = view_->OpenViewerView;
    for (int i = 0; i < child->ViewerCount(); ++i) {
      TBarItemViewer* v = child->Viewers(i);
      TBarCustomItem* it = v->Item();
      if (v->Show && it->EffectiveOptions().Contains(boDefault) && it->ItemStyle().Contains(isSelectable) &&
          it->Enabled() && it->Visible()) {
        v->Execute(true);
        break;
      }
    }
  }
}

// Captured is saved and cleared before anything else, so the hold on the mouse ends on every path,
// including the early returns.
void TBarItemViewer::MouseUp(int X, int Y, bool MouseWasDownOnMenu) {
  const bool wasPushed = view_->Captured;
  view_->Captured = false;
  const bool rootToolbar = view_->IsToolbar() && !view_->ParentView();
  const TBarItemStyle style = item_->ItemStyle();
  if (view_->Selected() == this && view_->MouseOverSelected && item_->Enabled() &&
      !style.Contains(isClicksTransparent)) {
    if (style.Contains(isSubmenu) && !IsPtInButtonPart(X, Y)) {
      if (MouseWasDownOnMenu && rootToolbar) view_->EndModal();
      return;
    }
    // A toolbar button needs its press and release together; dragging onto it and letting go does
    // nothing. Menu items run on the release alone, which allows press, drag and release in one
    // movement.
    if (IsToolbarStyle() && !wasPushed) return;
    Execute(true);
    return;
  }
  // Reached when the release misses the selected item, or when that item is disabled or
  // transparent to clicks.
  if (rootToolbar) view_->EndModal();
}
