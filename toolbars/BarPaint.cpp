// The classic look of item viewers and the painting of views: frames of
// buttons, dither fills, the disabled emboss, check and radio marks, the
// sub-menu arrow, separators, and each viewer painted in place or through
// an off-screen bitmap.

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MonoBitmap.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

// The colours are read at each call and not kept, so a change of the system colours shows at the
// next paint.
COLORREF Sys(int index) { return static_cast<COLORREF>(ColorToRGB(GetSysColor(index))); }

// The dither of a checked button: alternate pixels of the face and the
// highlight colour.
void DitherFill(HDC dc, const TRect& r) {
  // The two colours set below must not reach the caller: a checked button's caption is drawn later
  // on the same DC with its text colour.
  TSavedDC saved(dc);
  HBRUSH brush = CreateHalftoneBrush();
  // A monochrome pattern brush takes its colours from the DC's text and background colours, so
  // both are set before the fill.
  SetTextColor(dc, Sys(COLOR_BTNFACE));
  SetBkColor(dc, Sys(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Puts a mark drawn by DrawFrameControl (DFC_MENU) on the canvas in a
// colour, at the mark box r: the mark's black pixels take the colour, its
// white ones leave the canvas as it was.
void DrawMenuMark(HDC dc, const TRect& r, UINT kind, COLORREF colour) {
  const int w = r.Width(), h = r.Height();
  // An empty box leaves before any GDI object exists, so there is nothing to free here.
  if (w <= 0 || h <= 0) return;
  HDC memDC = CreateCompatibleDC(dc);
  HBITMAP mark = CreateBitmap(w, h);
  HBITMAP oldBitmap = SelectObject(memDC, mark);
  TRect box = Rect(0, 0, w, h);
  DrawFrameControl(memDC, &box, DFC_MENU, kind);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((GetPixel(memDC, x, y) & 0xFFFFFF) == 0) SetPixel(dc, r.Left + x, r.Top + y, colour);
  // The bitmap has to be out of the DC before it is deleted, as GDI does not delete a bitmap that
  // is still selected.
  SelectObject(memDC, oldBitmap);
  DeleteObject(mark);
  DeleteDC(memDC);
}

// The small arrow of a drop-down button: pointing down (5 by 3), or left
// (3 by 5) in a vertical view, its tip centred in r.
void DrawDropArrow(HDC dc, const TRect& r, bool vertical, COLORREF colour) {
  const int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  HBRUSH b = CreateSolidBrush(colour);
  for (int k = 0; k < 3; ++k) {
    // FillRect leaves out the right and bottom edges, so each rectangle is one pixel thick. With
    // cx = cy = 10 the down arrow is x 8 to 12 in row 9, 9 to 11 in row 10 and 10 in row 11; the
    // left arrow is one pixel in column 9, three in column 10 and five in column 11.
    const TRect line = vertical ? Rect(cx - 1 + k, cy - k, cx + k, cy + k + 1)
                                : Rect(cx - 2 + k, cy - 1 + k, cx + 3 - k, cy + k);
    FillRect(dc, &line, b);
  }
  DeleteObject(b);
}

// Draws something disabled: moved by (1,1) in the highlight colour, then in
// place in the shadow colour.
template <typename Draw>
void Embossed(const TRect& r, Draw draw) {
  TRect moved = r;
  OffsetRect(moved, 1, 1);
  // The highlight goes first: where the two copies overlap, the shadow copy has to stay on top.
  draw(moved, Sys(COLOR_BTNHIGHLIGHT));
  draw(r, Sys(COLOR_BTNSHADOW));
}

// The points are relative to (dx, dy), so a mark can be written down once around its own origin.
// GDI leaves out the last pixel of a polyline; a closed figure therefore repeats its first point.
void Polyline(HDC dc, std::initializer_list<TPoint> pts, int dx, int dy, COLORREF colour) {
  std::vector<TPoint> p;
  for (TPoint q : pts) p.push_back(TPoint{q.X + dx, q.Y + dy});
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HPEN old = SelectObject(dc, pen);
  ::Polyline(dc, p.data(), static_cast<int>(p.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// ---------------------------------------------------------------------------
// Captions

void TBarItemViewer::DrawItemCaption(TCanvas* Canvas, TRect R, const WideString& Caption, bool DrawDisabledShadow,
                                     UINT Format) {
  HDC dc = Canvas->Handle();
  // Underlines of access keys are hidden only if the system hides keyboard cues, the view follows
  // that setting and the view has not been told to show them. The ampersand itself is still taken
  // out of the text.
  if (!AreKeyboardCuesEnabled() && View()->Style.Contains(vsUseHiddenAccels) &&
      !View()->State.Contains(vsShowAccels))
    Format |= DT_HIDEPREFIX;
  auto draw = [&](TRect r) {
    if (IsRotated())
      DrawRotatedText(dc, Caption, r, Format);
    else
      DrawTextWide(dc, Caption, -1, r, Format);
  };
  // The text colour is put back after the two passes because Paint may draw a shortcut text after
  // the caption on the same DC.
  if (DrawDisabledShadow) {
    const COLORREF old = GetTextColor(dc);
    SetTextColor(dc, Sys(COLOR_BTNHIGHLIGHT));
    TRect shadow = R;
    OffsetRect(shadow, 1, 1);
    draw(shadow);
    SetTextColor(dc, Sys(COLOR_BTNSHADOW));
    draw(R);
    SetTextColor(dc, old);
  } else {
    draw(R);
  }
}

// ---------------------------------------------------------------------------
// The base viewer

void TBarItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                           bool UseDisabledShadow) {
  // Relies on DrawItem for the state of the canvas: font, brush, text colour and transparent
  // background are set there, and the item's corner is at (0, 0).
  HDC dc = Canvas->Handle();
  TBarCustomItem* item = Item();
  const TBarItemStyle style = item->ItemStyle();
  const TBarItemOptions options = item->EffectiveOptions();
  const bool toolbarStyle = IsToolbarStyle();
  const bool designing = item->ComponentState().Contains(TComponentStateE::csDesigning);
  // A disabled item can be selected but gets no active frame, except while the view is being
  // customized.
  const bool active = IsSelected && (item->Enabled() || View()->Customizing());
  const bool split = style.Contains(isSplitButton);
  const bool rotated = IsRotated();
  const bool vertical = View()->Orientation() == bvoVertical;
  TCustomImageList* images = GetImageList();
  // r is what is left for the content; the steps below cut it down, so their order matters.
  TRect r = ClientAreaRect;
  // 1. The image column of menus; what is shown.
  const int imageColumn = images ? MulDiv(images->Width() + 3, r.Height(), images->Height() + 3) : r.Height();
  const bool showImage = ImageShown() && images;
  // A split button with a sub-menu has its arrow regardless of the options, any other item only
  // with boDropdownArrow.
  const bool dropArrow = style.Contains(isSubmenu) && (split || options.Contains(boDropdownArrow));
  const int menuCheck = GetSystemMetrics(SM_CXMENUCHECK);
  // Taken before anything is drawn; the arrows use it so that they match the caption in the colour
  // DrawItem chose.
  const COLORREF textColour = GetTextColor(dc);

  // 2. The highlight of a selected menu item.
  if (!toolbarStyle && IsSelected) {
    TRect h = r;
    // The image column is left out because step 7 draws it with its own frame. Its width follows
    // the proportions of the images: for images of 24 by 16 in a row 22 high it is 27 * 22 / 19,
    // rounded to 31.
    if (showImage || item->Checked()) h.Left += imageColumn + 1;
    // The arrow cell of an active split item is filled in step 6, so the highlight stops before
    // it.
    if (active && split) h.Right -= menuCheck;
    Canvas->FillRect(h);
  }

  // 3. The frame of a button.
  if (toolbarStyle) {
    TRect arrowPart;
    TRect button = r;
    if (split) {
      // A split button 40 wide has its button part from 0 to 29 and its arrow from 29 to 38; the
      // frame of the arrow part runs on to 40.
      arrowPart = Rect(r.Right - 11, r.Top, r.Right - 2, r.Bottom);
      button.Right = r.Right - 11;
    } else if (dropArrow) {
      arrowPart = vertical ? Rect(r.Left, r.Bottom - 11, r.Right, r.Bottom - 3)
                           : Rect(r.Right - 11, r.Top, r.Right - 3, r.Bottom);
    }
    if (active || item->Checked() || designing) {
      // The halves of a split button go down separately: with the mouse captured it is the button
      // half, pushed without capture it is the arrow half. A checked item is sunken in either
      // case.
      const bool sunken = (split ? (IsPushed && View()->Captured) : IsPushed) || item->Checked();
      TRect f = split ? button : r;
      DrawEdge(dc, &f, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      // The arrow half is framed only while active, so a checked split button at rest shows just
      // its button half sunken.
      if (split && active) {
        TRect a = Rect(r.Right - 11, r.Top, r.Right, r.Bottom);
        DrawEdge(dc, &a, (IsPushed && !View()->Captured) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      }
    }
    if (dropArrow) {
      TRect a = arrowPart;
      // The arrow moves with the content of a pushed button, but the arrow of a split button stays
      // in its own half.
      if (!split && IsPushed) OffsetRect(a, 1, 1);
      auto arrow = [&](const TRect& at, COLORREF c) { DrawDropArrow(dc, at, vertical, c); };
      if (!item->Enabled() && UseDisabledShadow)
        Embossed(a, arrow);
      else
        arrow(a, textColour);
    }
    if (split) r.Right -= 11;
    // Shrinks in two steps: the first clears the frame, so the dither fills right up to it, and
    // the second leaves a margin around the content.
    InflateRect(r, -1, -1);
    if (item->Checked() && !active) DitherFill(dc, r);
    InflateRect(r, -1, -1);
    if (item->Checked() || IsPushed) OffsetRect(r, 1, 1);
    // Keeps caption and image off the arrow. A plain button 40 wide that is not pushed has 2 to 38
    // after the margins and 2 to 30 after this.
    if (!split && dropArrow) (vertical ? r.Bottom : r.Right) -= 8;
  }

  // 4. Default items are bold.
  HFONT boldFont = nullptr;
  HFONT oldFont = nullptr;
  // The guard is set up before the font exists and tests boldFont, so it does nothing for ordinary
  // items. The old font goes back first, since a selected font must not be deleted.
  ScopeGuard restoreFont([&] {
    if (boldFont) {
      SelectObject(dc, oldFont);
      DeleteObject(boldFont);
    }
  });
  if (options.Contains(boDefault)) {
    LOGFONT lf;
    GetObject(GetCurrentFont(dc), &lf);
    // Only the weight differs from the current font. The bold font stays selected to the end of
    // the method, so the shortcut text is bold too.
    lf.lfWeight = FW_BOLD;
    boldFont = CreateFontIndirect(&lf);
    oldFont = SelectObject(dc, boldFont);
  }
  TEXTMETRIC tm;
  // Measured after the bold font is selected, so that the heights below belong to the font really
  // drawn with.
  GetTextMetrics(dc, &tm);

  // 5. The caption.
  if (CaptionShown()) {
    TRect t = r;
    UINT format;
    if (!toolbarStyle) {
      t.Left += imageColumn + 3;
      // For a font 13 high without external leading, a row of 17 loses its bottom pixel before
      // centring, while rows of 16 or 18 keep theirs.
      if (t.Height() - (tm.tmHeight + tm.tmExternalLeading) == 4) --t.Bottom;
      t.Top += tm.tmExternalLeading;
      format = DT_SINGLELINE | DT_VCENTER;
    } else {
      if (showImage) {
        // The same test places the image in step 7; the two must agree, or the caption would run
        // over the image.
        if (rotated || options.Contains(boImageAboveCaption))
          t.Top += images->Height() + 1;
        else
          t.Left += images->Width() + 1;
      }
      format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    }
    DrawItemCaption(Canvas, t, GetCaptionText(), UseDisabledShadow && !item->Enabled(), format);
  }

  // 6. Shortcut text and the sub-menu arrow of menus.
  if (!toolbarStyle) {
    const WideString shortcut = item->GetShortCutText();
    if (!shortcut.empty()) {
      TRect s = r;
      // A square as wide as the row is high stays free at the right for the sub-menu arrow.
      s.Right -= r.Height();
      DrawItemCaption(Canvas, s, shortcut, UseDisabledShadow && !item->Enabled(),
                      DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    if (style.Contains(isSubmenu)) {
      if (split) {
        TRect e = Rect(r.Right - menuCheck, r.Top, r.Right, r.Bottom);
        // The active arrow cell is filled and framed on all sides; otherwise a single line on its
        // left divides it from the item.
        if (active) {
          DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
        } else {
          DrawEdge(dc, &e, IsSelected ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_LEFT);
        }
      }
      const int markSize = menuCheck;
      TRect m = Rect(r.Right - markSize, r.Top + (r.Height() - markSize) / 2, r.Right,
                     r.Top + (r.Height() - markSize) / 2 + markSize);
      // BF_MIDDLE has just filled this cell with the button face, so the arrow takes the button
      // text colour and not that of highlighted text.
      if (active && split) {
        OffsetRect(m, 1, 1);
        DrawMenuMark(dc, m, DFCS_MENUARROW, Sys(COLOR_BTNTEXT));
      } else if (!item->Enabled() && UseDisabledShadow) {
        Embossed(m, [&](const TRect& at, COLORREF c) { DrawMenuMark(dc, at, DFCS_MENUARROW, c); });
      } else {
        DrawMenuMark(dc, m, DFCS_MENUARROW, textColour);
      }
    }
  }

  // 7. The image, or the check mark of a menu item without one.
  if (showImage || (!toolbarStyle && item->Checked())) {
    TRect box;
    if (!toolbarStyle) {
      box = Rect(r.Left, r.Top, r.Left + imageColumn, r.Bottom);
      if (active || item->Checked()) {
        TRect f = box;
        DrawEdge(dc, &f, item->Checked() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
        // The dither marks a checked item at rest; when it is selected the plain face filled by
        // DrawEdge stays. The fill keeps one pixel off the frame.
        if (item->Checked() && !IsSelected) {
          TRect inner = box;
          InflateRect(inner, -1, -1);
          DitherFill(dc, inner);
        }
      }
      if (item->Checked()) OffsetRect(box, 1, 1);
    } else {
      box = r;
      if (showImage) {
        if (rotated || options.Contains(boImageAboveCaption))
          box.Bottom = box.Top + images->Height() + 2;
        else
          box.Right = box.Left + images->Width() + 2;
      }
    }
    if (showImage) {
      // Centred in the box: a 24 by 16 image in a column 31 wide and 22 high starts 3 pixels in
      // from the left and 3 from the top.
      const int x = box.Left + (box.Width() - images->Width()) / 2;
      const int y = box.Top + (box.Height() - images->Height()) / 2;
      images->Draw(Canvas, x, y, item->ImageIndex(), item->Enabled());
    } else {
      const int cx = box.Left + box.Width() / 2, cy = box.Top + box.Height() / 2;
      if (item->RadioItem()) {
        HBRUSH b = CreateSolidBrush(Sys(COLOR_BTNTEXT));
        HPEN p = CreatePen(PS_SOLID, 1, Sys(COLOR_BTNTEXT));
        HBRUSH ob = SelectObject(dc, b);
        HPEN op = SelectObject(dc, p);
        // Two overlapping shapes, one 6 by 6 and one 4 wide and 8 high, make up the round dot. Pen
        // and brush share a colour, so no outline shows between them.
        RoundRect(dc, cx - 3, cy - 3, cx + 3, cy + 3, 2, 2);
        RoundRect(dc, cx - 2, cy - 4, cx + 2, cy + 4, 6, 6);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(b);
        DeleteObject(p);
      } else {
        const int ox = cx - 2, oy = cy + 1;
        // The tick is a closed outline around (ox, oy), the lower corner of its stroke; the
        // highlight line after it follows its lower edge.
        Polyline(dc, {{-2, -2}, {0, 0}, {4, -4}, {4, -3}, {0, 1}, {-2, -1}, {-2, -2}}, ox, oy,
                 Sys(COLOR_BTNTEXT));
        Polyline(dc, {{-3, -2}, {-3, -1}, {0, 2}, {5, -3}, {5, -5}}, ox, oy, Sys(COLOR_BTNHIGHLIGHT));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Separators

void TBarSeparatorItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool, bool, bool) {
  auto* separator = dynamic_cast<TBarSeparatorItem*>(Item());
  // A blank separator keeps its place in the layout but draws nothing.
  if (separator && separator->Blank()) return;
  HDC dc = Canvas->Handle();
  TRect r = ClientAreaRect;
  const bool toolbarStyle = IsToolbarStyle();
  const bool vertical = View()->Orientation() == bvoVertical;
  bool horizontalLine = !toolbarStyle || vertical;
  // LineSep turns the line across its usual direction: upright in a menu or vertical toolbar,
  // level in other toolbars.
  if (LineSep) horizontalLine = !horizontalLine;
  if (horizontalLine) {
    // Halving Bottom gives the middle only because the rectangle starts at 0. At a height of 6 the
    // etched line, two pixels thick, takes rows 2 and 3.
    r.Top = r.Bottom / 2 - 1;
    if (!toolbarStyle)
      InflateRect(r, -12, 0);
    else if (LineSep)
      InflateRect(r, View()->Orientation() == bvoFloating ? -1 : -4, 0);
    DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
  } else {
    r.Left = r.Right / 2 - 1;
    if (LineSep) InflateRect(r, 0, -4);
    DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
  }
}

// ---------------------------------------------------------------------------
// Views

void TBarView::DrawItem(TCanvas* Canvas, TBarItemViewer* Viewer, bool Offscreen) {
  // The layout must be up to date before BoundsRect is read.
  ValidatePositions();
  // The viewer's request for off-screen painting holds for one paint; it is cleared even if the
  // method leaves early below.
  if (Viewer->OffscreenPaint) Offscreen = true;
  Viewer->OffscreenPaint = false;
  const TRect r = Viewer->BoundsRect;
  if (!Viewer->Show || IsRectEmpty(r) || dynamic_cast<TBarControlItem*>(Viewer->Item())) return;
  TBarCustomItem* item = Viewer->Item();
  const bool selected = Viewer == selected_;
  // An item looks pushed while its popup is open, or while the mouse is captured and over it.
  const bool pushed = selected && (Viewer == OpenViewer || (MouseOverSelected && Captured));
  HDC windowDC = Canvas->Handle();
  TSavedDC saved(windowDC);
  IntersectClipRect(windowDC, r.Left, r.Top, r.Right, r.Bottom);
  TRect clip;
  // Nothing of the item is visible, so neither the bitmap nor the painting is needed.
  if (GetClipBox(windowDC, &clip) == NULLREGION) return;

  TCanvas bitmapCanvas;
  HDC memDC = nullptr;
  HBITMAP bitmap = nullptr;
  HBITMAP oldBitmap = nullptr;
  TCanvas* canvas = Canvas;
  if (Offscreen) {
    memDC = CreateCompatibleDC(windowDC);
    bitmap = CreateCompatibleBitmap(windowDC, r.Width(), r.Height());
    oldBitmap = SelectObject(memDC, bitmap);
    bitmapCanvas.SetHandle(memDC);
    canvas = &bitmapCanvas;
    // The window erases in its own coordinates. The shifted origin brings the part behind the item
    // to the bitmap's corner: with r.Left at 30, window column 30 lands in column 0.
    SetViewportOrgEx(memDC, -r.Left, -r.Top, nullptr);
    if (window_ && window_->HandleAllocated())
      SendMessage(window_->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), 0);
    // The viewer paints from (0, 0), so the shift may last only for the erasing.
    SetViewportOrgEx(memDC, 0, 0, nullptr);
  } else {
    OffsetViewportOrgEx(windowDC, r.Left, r.Top, nullptr);
    // The dither repeats every two pixels. Following the parity of the item's corner gives it the
    // same phase here as in a bitmap, where the corner is at (0, 0).
    SetBrushOrgEx(windowDC, r.Left & 1, r.Top & 1, nullptr);
  }
  // Runs on every way out, also when Paint throws. The canvas lets go of the DC first, then the
  // bitmap is taken out of it, and only then are both deleted.
  ScopeGuard freeBitmap([&] {
    if (!memDC) return;
    bitmapCanvas.SetHandle(nullptr);
    SelectObject(memDC, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memDC);
  });

  const bool toolbarStyle = Viewer->IsToolbarStyle();
  // Paint fills the highlight of a selected menu item with this brush.
  if (selected && !toolbarStyle) {
    canvas->Brush()->SetColor(AreFlatMenusEnabled() ? clMenuHighlight : clHighlight);
  } else {
    canvas->Brush()->SetStyle(bsClear);
  }
  canvas->SetFont(GetFont());
  TColor colour = selected && !toolbarStyle ? clHighlightText : toolbarStyle ? clBtnText : clMenuText;
  bool useDisabledShadow = false;
  if (!item->Enabled()) {
    colour = clGrayText;
    const TColor windowColour = window_ ? window_->Color() : clBtnFace;
    // The emboss is for toolbars and for unselected items on a face-coloured window. It is also
    // used when the window has the colour of grey text, where plain grey text would vanish.
    useDisabledShadow = toolbarStyle || (!selected && ColorToRGB(windowColour) == ColorToRGB(clBtnFace)) ||
                        ColorToRGB(windowColour) == ColorToRGB(clGrayText);
  }
  canvas->Font()->SetColor(colour);
  HDC dc = canvas->Handle();
  SetBkMode(dc, TRANSPARENT);
  // The helpers draw with plain GDI calls, so the colour has to be on the DC as well as in the
  // canvas font.
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(colour)));
  Viewer->Paint(canvas, Rect(0, 0, r.Width(), r.Height()), selected, pushed, useDisabledShadow);
  // The window DC was not shifted in the off-screen case, so r still gives the target. The copy
  // comes before the guard frees the bitmap.
  if (Offscreen) BitBlt(windowDC, r.Left, r.Top, r.Width(), r.Height(), memDC, 0, 0, SRCCOPY);
}

void TBarView::DrawSubitems(TCanvas* Canvas) {
  const bool inOrder = State.Contains(vsDrawInOrder);
  // Walks a copy of the list, so a change to viewers_ during a paint cannot break the loop.
  for (TBarItemViewer* v : std::vector<TBarItemViewer*>(viewers_))
    if (inOrder || v != selected_) DrawItem(Canvas, v, false);
  // The selected viewer comes last so that its frame is not painted over by a neighbour.
  if (!inOrder && selected_) DrawItem(Canvas, selected_, false);
  // The request for plain order holds for one pass; CreatePopup sets it for the first paint of a
  // popup.
  State -= vsDrawInOrder;
}
