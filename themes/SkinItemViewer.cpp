// The themed items, their font settings and their viewers: sizes and
// painting through the current theme.

#include <algorithm>
#include <cstdlib>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "themes/Skin.h"
#include "themes/SkinUtils.h"
#include "toolbars/BarCommon.h"

// ---------------------------------------------------------------------------
// Font settings

void TFontSettings::Assign(TPersistent* Source) {
  // A null source or one of another class ends up with TPersistent::Assign, since the cast gives
  // null for both.
  auto* s = dynamic_cast<TFontSettings*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  // All seven fields are compared first, so assigning equal settings raises no OnChange. In a
  // TSkinCustomItem that event leads to Change(true), so this saves a needless re-measure.
  const bool same = bold_ == s->bold_ && italic_ == s->italic_ && underline_ == s->underline_ &&
                    strikeOut_ == s->strikeOut_ && size_ == s->size_ && color_ == s->color_ && name_ == s->name_;
  if (same) return;
  bold_ = s->bold_, italic_ = s->italic_, underline_ = s->underline_, strikeOut_ = s->strikeOut_;
  size_ = s->size_, color_ = s->color_, name_ = s->name_;
  // Raised once, after the last field is copied, so a handler sees the complete new settings and
  // not a mixture of old and new.
  if (OnChange) OnChange(this);
}

namespace {

// Rounded half away from zero, so that a logical font's negative (character)
// height scales as its size does.
int ScaledSize(int size, int pct) {
  // The magnitude is scaled and the sign put back afterwards. Height -11 at 150 percent gives
  // (1650 + 50) / 100 = 17, so -17; adding 50 to the negative product directly would give -16.
  const int scaled = (std::abs(size) * pct + 50) / 100;
  return size < 0 ? -scaled : scaled;
}

// The third state matches neither branch and leaves the style as the font had it.
void ApplyStyle(TFontStyles& styles, TFontStyle style, TTriState state) {
  if (state == TTriState::tsTrue) styles = styles + style;
  else if (state == TTriState::tsFalse) styles = styles - style;
}

}  // namespace

// Settings are laid over the font passed in. 100 percent, clNone, an empty name and the third
// state each keep what the font already has, so default settings change nothing.
void TFontSettings::Apply(TFont* Font) const {
  if (!Font) return;
  if (size_ != 100) Font->SetSize(ScaledSize(Font->Size(), size_));
  if (color_ != clNone) Font->SetColor(color_);
  if (!name_.empty()) Font->SetName(name_);
  TFontStyles styles = Font->Style();
  ApplyStyle(styles, fsBold, bold_);
  ApplyStyle(styles, fsItalic, italic_);
  ApplyStyle(styles, fsUnderline, underline_);
  ApplyStyle(styles, fsStrikeOut, strikeOut_);
  Font->SetStyle(styles);
}

// Follows the same rules for a logical font. That structure has no colour member, so color_ plays
// no part here.
void TFontSettings::Apply(LOGFONT& Font) const {
  if (size_ != 100) Font.lfHeight = ScaledSize(Font.lfHeight, size_);
  if (!name_.empty()) {
    // lfFaceName is a fixed array of 32 characters, so a longer name is cut to 31 to leave room
    // for the terminating zero.
    const std::size_t n = std::min(name_.size(), sizeof(Font.lfFaceName) - 1);
    std::copy_n(name_.c_str(), n, Font.lfFaceName);
    Font.lfFaceName[n] = '\0';
  }
  auto flag = [](Byte& field, TTriState state) {
    if (state == TTriState::tsTrue) field = 1;
    else if (state == TTriState::tsFalse) field = 0;
  };
  // 700 and 400 are the Windows bold and normal weights. The third state keeps any weight in
  // between, such as 600.
  if (bold_ == TTriState::tsTrue) Font.lfWeight = 700;
  else if (bold_ == TTriState::tsFalse) Font.lfWeight = 400;
  flag(Font.lfItalic, italic_);
  flag(Font.lfUnderline, underline_);
  flag(Font.lfStrikeOut, strikeOut_);
}

// ---------------------------------------------------------------------------
// Items

TSkinCustomItem::TSkinCustomItem(TComponent* AOwner)
    : TBarCustomItem(AOwner), fontSettings_(std::make_unique<TFontSettings>()) {
  // A change inside the font settings can alter the caption's size, so it re-measures the item
  // just as the item's own setters do. The item owns the settings object, which therefore dies
  // with the captured pointer's target.
  fontSettings_->OnChange = [this](TObject*) { Change(true); };
}

TSkinCustomItem::~TSkinCustomItem() = default;

void TSkinCustomItem::SetStyleBit(TBarItemStyleE Bit, bool On) {
  // Setting a bit to the state it already has must not cause a re-measure, so this test comes
  // before Change.
  if (ItemStyle().Contains(Bit) == On) return;
  SetItemStyle(On ? ItemStyle() + Bit : ItemStyle() - Bit);
  Change(true);
}

namespace {

// A property's new value, and a re-measure when it changed.
template <class T>
void SetAndResize(TBarCustomItem* item, T& field, const T& value) {
  // The field is stored before Change runs, so measuring started from there already reads the new
  // value.
  if (field == value) return;
  field = value;
  item->Change(true);
}

}  // namespace

void TSkinCustomItem::SetLayout(TSkinItemLayout V) { SetAndResize(this, layout_, V); }
void TSkinCustomItem::SetMinHeight(int V) { SetAndResize(this, minHeight_, V); }
void TSkinCustomItem::SetMinWidth(int V) { SetAndResize(this, minWidth_, V); }
// This flag lives in the item's style set and not in a field of its own, hence SetStyleBit in
// place of SetAndResize.
void TSkinCustomItem::SetStretch(bool V) { SetStyleBit(isStretch, V); }
void TSkinCustomItem::SetToolBoxPopup(bool V) { SetAndResize(this, toolBoxPopup_, V); }
void TSkinCustomItem::SetAlwaysSelectFirst(bool V) { SetAndResize(this, alwaysSelectFirst_, V); }

TBarItemViewerClass TSkinCustomItem::GetViewerClass() { return ViewerClassOf<TSkinItemViewer>(); }

TWinControl* TSkinCustomItem::CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer, int Alignment, TPoint Pt,
                                          bool Customizing, bool SelectFirstItem, bool PositionAsSubmenu) {
  // The item's flag can only add the selection of the first item; a caller that asks for it gets
  // it whatever the flag says.
  return TBarCustomItem::CreatePopup(ParentView, ParentViewer, Alignment, Pt, Customizing,
                                     SelectFirstItem || alwaysSelectFirst_, PositionAsSubmenu);
}

TSkinSubmenuItem::TSkinSubmenuItem(TComponent* AOwner) : TSkinCustomItem(AOwner) {
  // A sub-menu whose sub-items can be edited.
  SetItemStyle(ItemStyle() + isSubmenu + static_cast<TBarItemStyleE>(7));
}

void TSkinSubmenuItem::SetDropdownCombo(bool V) { SetStyleBit(isSplitButton, V); }

// Every negative value is stored as -1, which CalcSize reads as "use the themed size". 0 is a real
// size: the separator takes no room of its own and Paint draws nothing.
void TSkinSeparatorItem::SetSize(int V) { SetAndResize(this, size_, std::max(V, -1)); }

TBarItemViewerClass TSkinSeparatorItem::GetViewerClass() { return ViewerClassOf<TSkinSeparatorItemViewer>(); }

// ---------------------------------------------------------------------------
// View types and shared measures

TSkinViewType GetWinViewType(HWND Wnd) {
  // The window itself answers for its view type. 0 stands for "not known", and ViewType() and the
  // separator's Paint then work out a type from the view.
  if (!Wnd) return 0;
  return static_cast<TSkinViewType>(SendMessage(Wnd, SKM_GETVIEWTYPE, 0, 0));
}

TSkinViewType GetViewType(TBarView* View) {
  // A view whose window has no handle yet gives 0 here, so no message is sent before the window
  // exists.
  if (!View || !View->Window() || !View->Window()->HandleAllocated()) return 0;
  return GetWinViewType(View->Window()->Handle());
}

namespace {

// Null when no theme is current. The item viewer's CalcSize and Paint then hand over to the base
// class.
TSkinTheme* Theme() { return CurrentTheme; }

TSize ImageSize(TBarItemViewer* v) {
  TCustomImageList* images = v->GetImageList();
  // A missing list and a list without a usable size both give 0 by 0, so callers need only test
  // the size.
  if (!images || images->Width() < 1 || images->Height() < 1) return TSize{0, 0};
  return TSize{images->Width(), images->Height()};
}

TEXTMETRIC Metrics(HDC dc) {
  // Zeroed first, so the fields are 0 and not random if GetTextMetrics fails.
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  return tm;
}

// The view's font in a memory context, for measuring without a canvas.
struct ViewFontDC {
  // Works without a window or canvas. With no view or no font the context keeps its default font,
  // and measuring goes on with that.
  explicit ViewFontDC(TBarView* view) : dc(CreateCompatibleDC(nullptr)) {
    TFont* f = view ? view->GetFont() : nullptr;
    if (f) font = CachedFontHandle(LogFontOfFont(*f));
    if (font) old = SelectObject(dc, font);
  }
  // The former font is selected back before the context is deleted. The font handle comes from the
  // cache and is not deleted here.
  ~ViewFontDC() {
    if (font) SelectObject(dc, old);
    DeleteDC(dc);
  }
  HDC dc;
  HFONT font = nullptr;
  HFONT old = nullptr;
};

// Needs a current theme; GetPopupMargin, its caller, has checked that already.
int Margin2Vertical() {
  TSkinMargins m;
  Theme()->GetMargins(2, m);
  return m.Top + m.Bottom;
}

}  // namespace

// Gives the width of the image column in a popup, scaled by how far the text makes the row taller
// than the image. With a 16 by 16 image and vertical margins of 6, a text height of 20 gives 22 *
// max(26, 22) / 22 = 26; a text height of 13 gives 22.
int GetPopupMargin(TBarItemViewer* Viewer) {
  if (!Theme() || !Viewer) return 0;
  TSize s = ImageSize(Viewer);
  if (s.cx == 0 && s.cy == 0) {
    TCustomImageList* images = Viewer->Item()->Images();
    if (images) s = TSize{images->Width(), images->Height()};
  }
  // An item without any image size still gets a column, as wide as for 16 by 16 images.
  if (s.cx == 0 && s.cy == 0) s = TSize{16, 16};
  ViewFontDC f(Viewer->View());
  const TEXTMETRIC tm = Metrics(f.dc);
  const int v = Margin2Vertical();
  const int h = s.cy + v;
  return (s.cx + v) * std::max(tm.tmHeight + tm.tmExternalLeading + v, h) / h;
}

void PaintItemlessImage(TCanvas* Canvas, const TRect& R, TCustomImageList* ImageList, int ImageIndex, int Flags) {
  if (!Theme() || !Canvas) return;
  TSkinItemInfo info;
  // Bits 8 to 11 choose the view type and the low bits the state. Flags 0x10A, for example, means
  // a panel with an enabled, hovered and selected image. Other values in bits 8 to 11 leave the
  // view type at its default.
  switch (Flags & 0xF00) {
    case 0: info.ViewType = svtToolbar, info.ItemOptions = sioToolbarStyle; break;
    case 0x100: info.ViewType = svtPanel; break;
    case 0x200: info.ViewType = svtStatusBar; break;
    default: break;
  }
  info.Enabled = (Flags & 0x01) == 0;
  info.Pushed = (Flags & 0x04) != 0;
  info.HoverKind = (Flags & 0x02) ? 2 : 0;
  info.Selected = (Flags & 0x08) != 0;
  Theme()->PaintImage(Canvas->Handle(), R, info, ImageList, ImageIndex);
}

// ---------------------------------------------------------------------------
// The item viewer

bool TSkinItemViewer::IsToolbarStyle() {
  // A tool box popup lays its items out like a toolbar, so it counts as one here. CalcSize, Paint
  // and the caption rotation all branch on this answer.
  return TBarItemViewer::IsToolbarStyle() || ViewKind(ViewType()) == svtToolBoxPopup;
}

bool TSkinItemViewer::IsToolbarSize() {
  return TBarItemViewer::IsToolbarSize() || ViewKind(ViewType()) == svtToolBoxPopup;
}

TSkinViewType TSkinItemViewer::ViewType() {
  // The window's own answer comes first because it can name kinds that the view cannot tell, such
  // as the tool box popup. The view's toolbar, menu bar or popup nature is only the fallback for
  // an answer of 0.
  const TSkinViewType v = GetViewType(View());
  if (v != 0) return v;
  if (View()->IsToolbar()) return View()->Style.Contains(vsMenuBar) ? svtMenuBar : svtToolbar;
  return View()->IsPopup() ? svtPopup : 0;
}

int TSkinItemViewer::GetMarginKind() { return IsToolbarStyle() ? 1 : 2; }

bool TSkinItemViewer::IsImageShown() {
  // A negative index means that the item has no image. The image list's size is not looked at
  // here; ItemInfo and Paint add that test.
  if (Item()->ImageIndex() < 0) return false;
  switch (Item()->DisplayMode()) {
    case nbdmDefault: case nbdmImageAndText: return true;
    case nbdmTextOnlyInMenus: return IsToolbarStyle();
    case nbdmTextOnly: return false;
  }
  return false;
}

TSkinItemLayout TSkinItemViewer::EffectiveLayout() {
  auto* item = dynamic_cast<TSkinCustomItem*>(Item());
  const TSkinItemLayout l = item ? item->Layout() : TSkinItemLayout::sklAuto;
  // A layout set on the item wins over everything. Only the automatic one looks at
  // boImageAboveCaption and the view's orientation.
  if (l != TSkinItemLayout::sklAuto) return l;
  if (Item()->EffectiveOptions().Contains(boImageAboveCaption) || View()->Orientation() == bvoVertical)
    return TSkinItemLayout::sklGlyphTop;
  return TSkinItemLayout::sklGlyphLeft;
}

bool TSkinItemViewer::CaptionRotated() {
  auto* item = dynamic_cast<TSkinCustomItem*>(Item());
  // An item of another class has no layout property and counts as automatic. An explicit layout or
  // boImageAboveCaption keeps the caption upright even in a vertical toolbar.
  const bool automatic = !item || item->Layout() == TSkinItemLayout::sklAuto;
  return View()->Orientation() == bvoVertical && IsToolbarStyle() && automatic &&
         !Item()->EffectiveOptions().Contains(boImageAboveCaption);
}

// The order decides who wins: bold for a default item comes first, the item's font settings can
// take it away again, and the event handler has the last word. CalcSize passes State 0, so a font
// size that depends on State is measured for the plain state.
void TSkinItemViewer::DoAdjustFont(TFont* Font, int State) {
  if (Item()->EffectiveOptions().Contains(boDefault)) Font->SetStyle(Font->Style() + fsBold);
  auto* item = dynamic_cast<TSkinCustomItem*>(Item());
  if (!item) return;
  item->FontSettings()->Apply(Font);
  if (item->OnAdjustFont) item->OnAdjustFont(item, this, Font, State);
}

// Hook for derived viewers. Paint passes the caption rectangle and the default-paint flag by
// reference, so an override can move the text or clear the flag and draw the caption itself. Left
// alone, the flag stays true.
void TSkinItemViewer::DoPaintCaption(TCanvas*, const TRect&, TRect&, bool, bool&) {}

int TSkinItemViewer::GetAccRole() {
  auto* item = dynamic_cast<TSkinCustomItem*>(Item());
  // Only an item that has both the tool box flag and a sub-menu reports this role; all others keep
  // the base class's.
  if (item && item->ToolBoxPopup() && Item()->ItemStyle().Contains(isSubmenu)) return 58;
  return TBarItemViewer::GetAccRole();
}

// Without a sub-menu the whole item is the button, and with a plain sub-menu none of it is. A
// split item is divided at its arrow: 40 wide with an arrow of 12, X 27 is the button and X 28 the
// arrow.
bool TSkinItemViewer::IsPtInButtonPart(int X, int) {
  const TBarItemStyle style = Item()->ItemStyle();
  if (!style.Contains(isSubmenu)) return true;
  if (!style.Contains(isSplitButton)) return false;
  // On a toolbar this must be the same metric that CalcSize adds and Paint cuts off for the split
  // arrow, or clicks near the border would go to the wrong part.
  const int arrow = IsToolbarStyle() ? Theme()->GetIntegerMetrics(10) : GetSystemMetrics(SM_CXMENUCHECK);
  return X < BoundsRect.Width() - arrow;
}

// Paint makes the same layout decisions from the same helpers and metrics, so a change to the
// spacing here needs its counterpart there.
void TSkinItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  if (!Theme()) {
    TBarItemViewer::CalcSize(Canvas, Width, Height);
    return;
  }
  HDC dc = Canvas->Handle();
  const bool toolbar = IsToolbarStyle();
  const bool rotated = CaptionRotated();
  const TBarItemStyle style = Item()->ItemStyle();
  const TSkinItemLayout layout = EffectiveLayout();
  const bool image = IsImageShown();
  const TSize is = ImageSize(this);
  // 1. The caption in the adjusted view font.
  int cw = 0, ch = 0;
  const bool caption = CaptionShown();
  if (caption) {
    TFont* font = Canvas->Font();
    if (View()->GetFont()) font->Assign(View()->GetFont());
    DoAdjustFont(font, 0);
    // The handle is read again after the font was adjusted, so that measuring uses the adjusted
    // font.
    dc = Canvas->Handle();
    const AnsiString text = WideToAnsi(GetCaptionText());
    // For turned text the two measures swap: a text 60 wide in a font 13 high gives a width of 13
    // and a height of 60.
    if (rotated) {
      HFONT r = CreateRotatedFont(dc);
      HFONT old = SelectObject(dc, r);
      cw = Metrics(dc).tmHeight;
      ch = GetTextWidthA(dc, text, true);
      // The former font must go back first, since GDI does not delete a font properly while it is
      // selected. Unlike the cached fonts, this one belongs to this block.
      SelectObject(dc, old);
      DeleteObject(r);
    } else {
      TRect m{0, 0, 0, 0};
      UINT format = DT_CALCRECT;
      if (!toolbar) format |= DT_SINGLELINE;
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &m, format);
      cw = m.Width();
      ch = m.Height();
    }
  }
  if (toolbar) {
    // 2. From 6 by 6.
    Width = 6, Height = 6;
    if (caption) {
      Width += cw, Height += ch;
      (rotated ? Height : Width) += 4;
    }
    // With a caption of 40 by 13, the size so far is 50 by 19. A 16 by 16 image beside it gives 67
    // by 22, and above it 50 by 35.
    if (image) {
      if (layout == TSkinItemLayout::sklGlyphTop) {
        Height += is.cy;
        Width = std::max(Width, is.cx + 7);
      } else {
        Width += is.cx + 1;
        Height = std::max(Height, is.cy + 6);
      }
    }
    if (style.Contains(isSubmenu)) {
      const bool vertical = View()->Orientation() == bvoVertical;
      // A split arrow always adds to the width, in a vertical view too, because Paint puts it at
      // the right edge in both orientations.
      if (style.Contains(isSplitButton)) {
        Width += Theme()->GetIntegerMetrics(10);
      } else if (Item()->EffectiveOptions().Contains(boDropdownArrow)) {
        const int arrow = Theme()->GetIntegerMetrics(20);
        // Here the arrow only sets a least size and is not added. With an arrow of 8 and an image
        // of 16 the item must reach 8 + 16 + 9 = 33 along the view's direction.
        if (layout == TSkinItemLayout::sklGlyphTop && image && !rotated) {
          if (vertical) Height = std::max(Height, arrow + is.cy + 2 + 7);
          else Width = std::max(Width, arrow + is.cx + 2 + 7);
        } else {
          (vertical ? Height : Width) += arrow;
        }
      }
    }
  } else {
    // 3. A popup item.
    const TEXTMETRIC tm = Metrics(dc);
    Width = cw;
    // A row without an image is still at least 16 high before margins, the same size that
    // GetPopupMargin falls back to.
    Height = std::max(ch + static_cast<int>(tm.tmExternalLeading), image ? is.cy : 16);
    TSkinMargins m;
    Theme()->GetMargins(2, m);
    Width += m.Left + m.Right;
    Height += m.Top + m.Bottom;
    Width += Theme()->GetIntegerMetrics(32) + GetPopupMargin(this) + Theme()->GetIntegerMetrics(33) +
             Theme()->GetIntegerMetrics(34);
    const WideString shortcut = Item()->GetShortCutText();
    // Height has to be final before this point, as it also serves as horizontal spacing. With a
    // Height of 22, a shortcut 30 wide adds 30 + 16 = 46.
    if (!shortcut.empty()) Width += GetTextWidthA(dc, WideToAnsi(shortcut), false) + Height - 6;
    // Reserves a square at the right end; Paint ends the shortcut text at its left border.
    Width += Height;
  }
  // 4. The item's least size.
  if (auto* item = dynamic_cast<TSkinCustomItem*>(Item())) {
    // The minimum can only enlarge the item, so 0 has no effect. It is applied last, over the
    // toolbar and popup sizes alike.
    Width = std::max(Width, item->MinWidth());
    Height = std::max(Height, item->MinHeight());
  }
}

TSkinItemInfo TSkinItemViewer::ItemInfo(bool IsSelected, bool IsPushed) {
  TSkinItemInfo info;
  const TBarItemStyle style = Item()->ItemStyle();
  const bool toolbar = IsToolbarStyle();
  info.ViewType = ViewType();
  if (toolbar) info.ItemOptions |= sioToolbarStyle;
  if (style.Contains(isSubmenu)) info.ItemOptions |= sioHasSubmenu;
  if (style.Contains(isSplitButton)) info.ItemOptions |= sioSplit;
  if (Item()->ComponentState().Contains(TComponentStateE::csDesigning)) info.ItemOptions |= sioDesigning;
  if (GetActiveWindow()) info.ItemOptions |= sioAppActive;  // one of ours is active
  // While the view is being customized, disabled items count as enabled and so show the full hover
  // too.
  info.Enabled = Item()->Enabled() || View()->Customizing();
  info.Pushed = IsPushed;
  // A disabled item selected by keyboard gets the weaker hover 1, so that the selection stays
  // visible; selected by mouse it gets none.
  if (IsSelected) info.HoverKind = info.Enabled ? 2 : (View()->SelectedViaMouse ? 0 : 1);
  info.Selected = Item()->Checked();
  const TSize is = ImageSize(this);
  info.ImageShown = IsImageShown() && is.cx > 0;
  info.ImageWidth = is.cx;
  info.ImageHeight = is.cy;
  // A split item is never marked vertical, since its two parts lie side by side in either
  // orientation.
  info.IsVertical = View()->Orientation() == bvoVertical && !style.Contains(isSplitButton);
  // Selection alone is not enough: the open popup must belong to this very viewer and its window
  // must exist.
  info.IsPopupParent = IsSelected && View()->OpenViewer == this && View()->OpenViewerWindow &&
                       (toolbar || style.Contains(isSplitButton) || style.Contains(isSubmenu));
  if (!toolbar) info.PopupMargin = GetPopupMargin(this);
  return info;
}

void TSkinItemViewer::DrawItemImage(TCanvas* Canvas, const TRect& R, const TSkinItemInfo& ItemInfo) {
  TCustomImageList* images = GetImageList();
  const int index = Item()->ImageIndex();
  // An index outside the list draws nothing from the list, but OnDrawImage below is still called,
  // so a handler can supply the picture.
  if (images && index >= 0 && index < images->Count())
    Theme()->PaintImage(Canvas->Handle(), R, ItemInfo, images, index);
  auto* item = dynamic_cast<TSkinCustomItem*>(Item());
  if (!item || !item->OnDrawImage) return;
  TPoint offset{};
  Theme()->GetImageOffset(Canvas->Handle(), ItemInfo, images, offset);
  // These bits have the same meaning as the state that Paint passes to DoAdjustFont: 1 disabled, 2
  // hovered, 4 pushed, 8 checked.
  int state = 0;
  if (!ItemInfo.Enabled) state |= 0x01;
  if (ItemInfo.HoverKind != 0) state |= 0x02;
  if (ItemInfo.Pushed) state |= 0x04;
  if (ItemInfo.Selected) state |= 0x08;
  item->OnDrawImage(item, this, Canvas, R, offset, state);
}

void TSkinItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                            bool UseDisabledShadow) {
  TSkinTheme* theme = Theme();
  if (!theme) {
    TBarItemViewer::Paint(Canvas, ClientAreaRect, IsSelected, IsPushed, UseDisabledShadow);
    return;
  }
  const TBarItemStyle style = Item()->ItemStyle();
  const bool split = style.Contains(isSplitButton);
  // 1. A split item pressed outside its button part: only the arrow is.
  bool arrowPushed = false;
  // IsPushed is cleared before the record is built, so the button half is drawn unpressed. The
  // press is kept in arrowPushed, which only the arrow's own record takes up.
  if (split && IsPushed && !View()->Captured) {
    arrowPushed = true;
    IsPushed = false;
  }
  // 2. The record.
  TSkinItemInfo info = ItemInfo(IsSelected, IsPushed);
  const bool toolbar = IsToolbarStyle();
  const bool rotated = CaptionRotated();
  const TSkinItemLayout layout = EffectiveLayout();
  const bool image = IsImageShown() && info.ImageWidth > 0;
  const int iw = info.ImageWidth, ih = info.ImageHeight;
  // 3. The font.
  TFont* font = Canvas->Font();
  if (View()->GetFont()) font->Assign(View()->GetFont());
  // The theme's colour goes in before DoAdjustFont, so that a colour from the item's settings or
  // the event handler replaces it.
  font->SetColor(theme->GetItemTextColor(info));
  int state = 0;
  if (!info.Enabled) state |= 0x01;
  if (IsSelected) state |= 0x02;
  if (IsPushed) state |= 0x04;
  if (info.Selected) state |= 0x08;
  DoAdjustFont(font, state);
  HDC dc = Canvas->Handle();
  TRect r = ClientAreaRect;
  bool arrowUnderImage = false;
  if (toolbar) {
    // 4. The button, its split arrow or drop-down arrow.
    TSkinMargins margins;
    theme->GetMargins(GetMarginKind(), margins);
    const bool vertical = View()->Orientation() == bvoVertical;
    TRect arrow{};
    bool dropArrow = false;
    if (style.Contains(isSubmenu) && !split && Item()->EffectiveOptions().Contains(boDropdownArrow)) {
      dropArrow = true;
      info.ComboPart = 1;
      const int a = theme->GetIntegerMetrics(20);
      // The arrow's place depends on the image here, so its rectangle is worked out only after the
      // button is painted.
      if (layout == TSkinItemLayout::sklGlyphTop && image && !rotated) {
        arrowUnderImage = true;
      } else if (vertical) {
        arrow = TRect{r.Left, r.Bottom - a, r.Right, r.Bottom};
      } else {
        arrow = TRect{r.Right - a, r.Top, r.Right, r.Bottom};
      }
    }
    TRect button = r;
    if (split) {
      info.ComboPart = 2;
      const int a = theme->GetIntegerMetrics(10);
      arrow = TRect{r.Right - a, r.Top, r.Right, r.Bottom};
      button.Right = arrow.Left;
    }
    theme->PaintButton(dc, button, info);
    if (split) {
      // The arrow part has its own copy of the record, with its own pressed state and no check
      // mark, so a checked split item looks checked on its button half only.
      TSkinItemInfo part = info;
      part.ComboPart = 3;
      part.Pushed = arrowPushed;
      part.Selected = false;
      theme->PaintButton(dc, arrow, part);
      // From here on the content lies in the button half, so caption and image are centred there
      // and stay off the arrow.
      r = button;
    } else if (dropArrow) {
      if (arrowUnderImage) {
        // Centred under the image, at the bottom of the content.
        const int a = theme->GetIntegerMetrics(20);
        const int cx = (r.Left + r.Right) / 2;
        // Image and arrow are centred together as one block. For a button 40 high at top 0, an
        // image 16 high and an arrow of 8, this is 2 + 9 / 2 + 16 + 1 = 23, and the arrow ends at
        // 28.
        const int top = r.Top + 2 + (r.Height() - 4 - ih - 3 - a) / 2 + ih + 1;
        arrow = TRect{cx - a / 2, top, cx - a / 2 + a, top + a / 2 + 1};
      }
      theme->PaintDropDownArrow(dc, arrow, info);
      // An arrow at the side takes its strip away from the content; one under the image shares the
      // content area with it.
      if (!arrowUnderImage) {
        if (vertical) r.Bottom = arrow.Top;
        else r.Right = arrow.Left;
      }
    }
    r = TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
  } else {
    TSkinMargins margins;
    theme->GetMargins(2, margins);
    // Painted over the full row before the margins come off, so that the text and image drawn
    // later lie on top.
    theme->PaintCheck(dc, ClientAreaRect, info);
    r = TRect{r.Left + margins.Left, r.Top + margins.Top, r.Right - margins.Right, r.Bottom - margins.Bottom};
  }
  // 5. The caption.
  const AnsiString text = WideToAnsi(GetCaptionText());
  if (CaptionShown()) {
    UINT format = DT_SINGLELINE | DT_VCENTER;
    TRect cr = r;
    if (toolbar) {
      if (layout == TSkinItemLayout::sklGlyphLeft && image && !rotated) {
        TRect m{0, 0, 0, 0};
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &m, DT_CALCRECT | DT_SINGLELINE);
        // Centres the text in the space right of the image, which itself stays at the left. With r
        // from 2 to 78, an image 16 wide and text 40 wide this is (2 + 16 + 3 + 78 - 40) / 2 = 29.
        cr.Left = (r.Left + iw + 3 + r.Right - m.Width()) / 2;
      } else {
        format |= DT_CENTER;
        if (layout == TSkinItemLayout::sklGlyphTop && image) {
          cr.Top = r.Top + ih + 1 + (arrowUnderImage ? 3 : 0);
          // Text under an image starts right below it; vertical centring would move it down into
          // the remaining space.
          format &= ~UINT(DT_VCENTER);
        }
      }
    } else {
      cr.Left = r.Left + theme->GetIntegerMetrics(32) + info.PopupMargin + theme->GetIntegerMetrics(33);
      TRect m{0, 0, 0, 0};
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &m, DT_CALCRECT | DT_SINGLELINE);
      // Makes the space around the text even, so that centring is exact: a row of 19 with text 14
      // high becomes 18, with 2 above and 2 below.
      if ((cr.Height() - m.Height()) % 2 != 0) cr.Bottom -= 1;
    }
    if (rotated) format |= SkinUtils::DT_ROTATE_270;
    bool defaultPaint = true;
    DoPaintCaption(Canvas, ClientAreaRect, cr, rotated, defaultPaint);
    if (defaultPaint) {
      if (rotated) {
        HFONT rf = CreateRotatedFont(dc);
        HFONT old = SelectObject(dc, rf);
        theme->PaintItemFrame(dc, cr, info, text, format, clDefault);
        SelectObject(dc, old);
        DeleteObject(rf);
      } else {
        theme->PaintItemFrame(dc, cr, info, text, format, clDefault);
      }
    }
  }
  // 6. The shortcut, right-aligned before the sub-menu arrow.
  if (!toolbar) {
    const WideString shortcut = Item()->GetShortCutText();
    if (!shortcut.empty()) {
      TRect sr = r;
      // Measured from the full row and not from the inset r, to match the square of the row's
      // height that CalcSize reserves for the arrow.
      sr.Right = ClientAreaRect.Right - ClientAreaRect.Height();
      theme->PaintItemFrame(dc, sr, info, WideToAnsi(shortcut), DT_SINGLELINE | DT_VCENTER | DT_RIGHT, clDefault);
    }
  }
  // 7. The image (or a popup item's check).
  if (image || (!toolbar && info.Selected)) {
    TRect ir;
    if (!toolbar) {
      ir = TRect{ClientAreaRect.Left, ClientAreaRect.Top, ClientAreaRect.Left + info.PopupMargin,
                 ClientAreaRect.Bottom};
    } else if (layout == TSkinItemLayout::sklGlyphLeft && !rotated) {
      ir = TRect{r.Left, r.Top, r.Left + iw + 2, r.Bottom};
      // With no caption to make room for, the image is centred in the whole content area.
      if (!CaptionShown()) ir = r;
    } else {
      ir = TRect{r.Left, r.Top, r.Right, r.Top + ih};
      if (!CaptionShown() && !arrowUnderImage) ir = r;
    }
    if (image) {
      // The image keeps its own size and is only moved: 16 wide in a column of 22, it starts 3
      // pixels in.
      const TRect centred{ir.Left + (ir.Width() - iw) / 2, ir.Top + (ir.Height() - ih) / 2,
                          ir.Left + (ir.Width() - iw) / 2 + iw, ir.Top + (ir.Height() - ih) / 2 + ih};
      DrawItemImage(Canvas, centred, info);
    } else {
      TSkinItemInfo part = info;
      if (Item()->RadioItem()) part.ItemOptions |= sioRadio;
      theme->PaintItemPart(dc, ir, part);
    }
  }
}

// ---------------------------------------------------------------------------
// The separator viewer

namespace {

int SeparatorSize(TBarItemViewer* v) {
  auto* item = dynamic_cast<TSkinSeparatorItem*>(v->Item());
  // A separator item of another class has no size of its own and is treated as -1, the themed
  // size.
  return item ? item->Size() : -1;
}

}  // namespace

// The separator viewer has another base class than TSkinItemViewer, so the rule that a tool box
// popup counts as a toolbar is repeated here.
bool TSkinSeparatorItemViewer::IsToolbarStyle() {
  return TBarSeparatorItemViewer::IsToolbarStyle() || ViewKind(GetViewType(View())) == svtToolBoxPopup;
}

bool TSkinSeparatorItemViewer::IsToolbarSize() {
  return TBarSeparatorItemViewer::IsToolbarSize() || ViewKind(GetViewType(View())) == svtToolBoxPopup;
}

void TSkinSeparatorItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  const int size = SeparatorSize(this);
  // The size is looked for in three places: the item's own value, then the theme's metric, and the
  // base class when there is no theme or its metric is negative.
  if (size < 0) {
    const int themed = Theme() ? Theme()->GetIntegerMetrics(IsToolbarStyle() ? 50 : 35) : -1;
    if (themed < 0) {
      TBarSeparatorItemViewer::CalcSize(Canvas, Width, Height);
      return;
    }
    if (IsToolbarStyle()) Width = Height = themed;
    else Width = 0, Height = themed;
    return;
  }
  // On a toolbar both measures are set, which serves either orientation. In a popup the width is
  // 0, so a separator never widens the menu.
  if (IsToolbarStyle()) Width = Height = size;
  else Width = 0, Height = size;
}

void TSkinSeparatorItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool, bool, bool) {
  if (SeparatorSize(this) == 0 || !Theme()) return;
  TSkinItemInfo info;
  TSkinViewType vt = GetViewType(View());
  if (vt == 0) vt = View()->IsToolbar() ? svtToolbar : svtPopup;
  info.ViewType = vt;
  const bool toolbar = IsToolbarStyle();
  if (toolbar) info.ItemOptions |= sioToolbarStyle;
  if (Item()->ComponentState().Contains(TComponentStateE::csDesigning)) info.ItemOptions |= sioDesigning;
  auto* sep = dynamic_cast<TBarSeparatorItem*>(Item());
  // A blank separator is passed to the theme as a disabled one.
  info.Enabled = !(sep && sep->Blank());
  const bool vertical = View()->Orientation() == bvoVertical;
  info.IsVertical = vertical;
  if (!toolbar) info.PopupMargin = GetPopupMargin(this);
  // Across a popup menu; across a toolbar's flow, or along it at a line
  // break.
  bool horizontal = vertical != LineSep;
  // Must be tested before IsPopup, which would otherwise force a horizontal line in a chevron
  // popup as well. There the line is horizontal only at a line break, as on a horizontal toolbar.
  if (ViewKind(vt) == svtChevronPopup) horizontal = LineSep;
  else if (View()->IsPopup()) horizontal = true;
  Theme()->PaintSeparator(Canvas->Handle(), ClientAreaRect, info, LineSep, horizontal);
}
