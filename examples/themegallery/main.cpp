// Every painting operation of the current theme on a grid: a row for each
// kind of item or frame, a column for each state (quiet, hot, pushed,
// checked, checked and hot, disabled, disabled and selected), then the
// frames of docked toolbars and panels, popups and floating windows.
//
//   themegallery-example [--flat-menus=auto|on|off] [--low-colour] [--theme=NAME]
//
// Keys: F cycles the flat-menu style, X switches the visual styles (the
// value is stored and announced; no styles exist here), Escape quits.

#include <functional>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinSwitcher.h"
#include "themes/SkinUtils.h"

namespace {

// One column of the grid. The lambda info in Paint copies these flags into the item description
// that the theme's painters receive.
struct State {
  const char* name;
  bool enabled, pushed, checked;
  Byte hover;
};
// The order matters: several loops in Paint count to 7, checkStates is indexed by the same column,
// and the edit row singles out column 4, "checked hot". Adding or moving a state means changing
// those too.
const State kStates[] = {
    {"quiet", true, false, false, 0},  {"hot", true, false, false, 2},     {"pushed", true, true, false, 2},
    {"checked", true, false, true, 0}, {"checked hot", true, false, true, 2}, {"disabled", false, false, false, 0},
    {"dis. selected", false, false, false, 1},
};
// The pitch of the grid and its origin. Seven columns end at 120 + 7 * 96 = 792, within the form's
// 1000 pixels.
constexpr int kCol = 96, kRow = 30, kLeft = 120, kTop = 28;

// Keeps nothing but its icon between paints. Paint asks for the current theme and lays out the
// whole picture anew, so Invalidate is enough to show a change of theme.
class Gallery : public TCustomControl {
public:
  explicit Gallery(TComponent* owner) : TCustomControl(owner), images_(new TImageList(this)) {
    // A 16 x 16 icon drawn here: a blue disc with a white spot.
    TDIB32 icon(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Distances are measured from (8, 8). Pixel (1, 8) gives 49, below 56, and is blue; (0, 8)
        // gives 64 and stays 0, fully transparent. The spot is centred three pixels up and left,
        // at (5, 5), and is tested only inside the disc.
        const int dx = x - 8, dy = y - 8;
        Cardinal p = 0;
        if (dx * dx + dy * dy < 56) p = (dx + 3) * (dx + 3) + (dy + 3) * (dy + 3) < 6 ? 0xFFFFFFFF : 0xFF2060C0;
        icon.Scanline(y)[x] = p;
      }
    ImageList_AddArgb(images_->Handle(), 16, 16, icon.Scanline(0));
  }

protected:
  void Paint() override {
    HDC dc = Canvas()->Handle();
    // Read at each paint and not stored in the control, because the switcher can replace the theme
    // while the window shows.
    TSkinTheme* t = CurrentTheme;
    const TRect all = ClientRect();
    // The ground covers the whole client area, so it has to precede everything else.
    t->PaintBackgnd(dc, all, all, all, clDefault, svtDock);
    SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The text colour is set for each label, so a label does not depend on what a theme painter
    // left in the device context.
    auto label = [&](int x, int y, const std::string& s) {
      TRect r = Rect(x, y, x + 200, y + 16);
      SetTextColor(dc, ColorToRGB(clBtnText));
      DrawText(dc, s.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    };
    // Parameter 1 is the one main sets from --flat-menus. The stored number stands beside the
    // resulting flag, so with the automatic setting one can see which way it was resolved.
    label(4, 4, "Theme " + GetCurrentThemeName() + ", flat menus " + std::to_string(GetSkinSysParam(1)) +
                    (SkinState.UseFlatMenus ? " (flat)" : " (raised)") + (SkinState.LowColorDisplay ? ", low colour" : ""));
    for (int c = 0; c < 7; ++c) label(kLeft + c * kCol, kTop - 14, kStates[c].name);

    // Shared by reference with cell and eachCell: each block of the grid paints at the current row
    // and must then increment it, or the next block paints over it.
    int row = 0;
    // Cells are 88 by 24, leaving gaps of 8 and 6 pixels. Column 3 of row 2 starts at x 120 + 288
    // = 408 and y 28 + 60 = 88.
    auto cell = [&](int c) { return Rect(kLeft + c * kCol, kTop + row * kRow, kLeft + c * kCol + kCol - 8, kTop + row * kRow + 24); };
    // Builds a fresh description for a column, marked as belonging to an active application. It is
    // returned by value, so callers can change fields without affecting other cells.
    auto info = [&](int c, TSkinViewType v, int options) {
      TSkinItemInfo i;
      i.ViewType = v;
      i.ItemOptions = options | sioAppActive;
      i.Enabled = kStates[c].enabled;
      i.Pushed = kStates[c].pushed;
      i.Selected = kStates[c].checked;
      i.HoverKind = kStates[c].hover;
      i.ImageShown = true;
      i.ImageWidth = i.ImageHeight = 16;
      i.PopupMargin = 24;
      return i;
    };
    // A row: its name, then each state's cell.
    auto eachCell = [&](const char* name, const std::function<void(int, const TRect&)>& paint) {
      label(4, kTop + row * kRow + 4, name);
      for (int c = 0; c < 7; ++c) paint(c, cell(c));
      ++row;
    };
    // Paints each cell from the back forward: ground, button, image, then text, since a later
    // layer would be hidden if the button came after it.
    auto buttonRow = [&](const char* name, TSkinViewType v, int options, Byte combo) {
      eachCell(name, [&](int c, const TRect& r) {
        TSkinItemInfo i = info(c, v, options);
        i.ComboPart = combo;
        t->PaintBackgnd(dc, r, r, r, clDefault, v);
        t->PaintButton(dc, r, i);
        TRect img = Rect(r.Left + 4, r.Top + 4, r.Left + 20, r.Top + 20);
        TPoint off;
        t->GetImageOffset(dc, i, images_, off);
        t->PaintImage(dc, img, i, images_, 0);
        // Text starts past the 16-pixel image and its margins. Combo part 3 gives up 12 pixels at
        // the right, leaving room for the arrow.
        TRect text = Rect(r.Left + 24, r.Top, r.Right - (combo == 3 ? 12 : 0), r.Bottom);
        t->PaintItemFrame(dc, text, i, "&Item", DT_SINGLELINE | DT_VCENTER, clDefault);
      });
    };
    buttonRow("Toolbar button", svtToolbar, sioToolbarStyle, 0);
    buttonRow("Opaque toolbar", svtToolbar | svtOpaque, sioToolbarStyle, 0);
    buttonRow("Split arrow part", svtToolbar, sioToolbarStyle | sioSplit, 3);
    buttonRow("Menu bar item", svtMenuBar, sioToolbarStyle, 0);

    // Like buttonRow, but for menu items, whose first 24 pixels are the image and mark column;
    // that matches the PopupMargin set by info.
    auto popupRow = [&](const char* name, int options, bool image) {
      eachCell(name, [&](int c, const TRect& r) {
        TSkinItemInfo i = info(c, svtPopup, options);
        i.ImageShown = image;
        t->PaintBackgnd(dc, r, r, r, clDefault, svtPopup);
        t->PaintCheck(dc, r, i);
        TRect mark = Rect(r.Left, r.Top, r.Left + 24, r.Bottom);
        if (image) t->PaintImage(dc, Rect(r.Left + 4, r.Top + 4, r.Left + 20, r.Top + 20), i, images_, 0);
        else if (i.Selected || (options & sioRadio)) t->PaintItemPart(dc, mark, i);
        TRect text = Rect(r.Left + 28, r.Top, r.Right - 12, r.Bottom);
        t->PaintItemFrame(dc, text, i, "Menu", DT_SINGLELINE | DT_VCENTER, clDefault);
      });
    };
    popupRow("Popup, image", sioHasSubmenu, true);
    popupRow("Popup, check", 0, false);
    popupRow("Popup, radio", sioRadio, false);
    popupRow("Popup, split", sioSplit, false);

    label(4, kTop + row * kRow + 4, "Chevron, arrow");
    for (int c = 0; c < 7; ++c) {
      TRect r = cell(c);
      TSkinItemInfo i = info(c, svtToolbar, sioToolbarStyle);
      // This row does not show the checked state, so its "checked" column is described just like
      // "quiet".
      i.Selected = false;
      t->PaintChevron(dc, Rect(r.Left, r.Top, r.Left + 14, r.Bottom), i);
      // The same description serves four parts, so the vertical flag is raised for the second
      // chevron alone and lowered again before the arrow and the separator.
      i.IsVertical = true;
      t->PaintChevron(dc, Rect(r.Left + 18, r.Top, r.Left + 42, r.Top + 14), i);
      i.IsVertical = false;
      t->PaintDropDownArrow(dc, Rect(r.Left + 48, r.Top, r.Left + 60, r.Bottom), i);
      t->PaintSeparator(dc, Rect(r.Left + 62, r.Top, r.Left + 68, r.Bottom), i, false, false);
    }
    ++row;

    label(4, kTop + row * kRow + 4, "Edit, spin");
    for (int c = 0; c < 7; ++c) {
      TRect r = cell(c);
      TSkinItemInfo i = info(c, svtToolbar, sioToolbarStyle);
      TSkinEditFrameInfo f;
      f.RightBtnWidth = 13;
      // Even columns get button type 1 and odd columns type 2, so both kinds show in one row.
      f.RightBtnInfo.ButtonType = c % 2 ? 2 : 1;
      // The state is a set of bits: 1 disabled, 2 hover, 4 pushed, and 8 for column 4 only.
      // "Pushed" gives 2 | 4 = 6, "checked hot" 2 | 8 = 10, and "dis. selected" 1 | 2 = 3, since
      // any nonzero hover kind counts.
      f.RightBtnInfo.ButtonState = (i.Enabled ? 0 : 1) | (i.HoverKind ? 2 : 0) | (i.Pushed ? 4 : 0) | (c == 4 ? 8 : 0);
      t->PaintEditFrame(dc, Rect(r.Left, r.Top + 2, r.Right, r.Bottom - 2), i, f);
    }
    ++row;

    label(4, kTop + row * kRow + 4, "Check, radio");
    // One entry for each column, in the order of kStates. Bit 0x08 marks the two hot columns, 0x10
    // the pushed one and 0x04 the disabled one.
    const int checkStates[7] = {0x01, 0x01 | 0x08, 0x01 | 0x10, 0x02, 0x02 | 0x08, 0x01 | 0x04, 0x00};
    for (int c = 0; c < 7; ++c) {
      TRect r = cell(c);
      t->PaintCheckMark(dc, Rect(r.Left, r.Top + 5, r.Left + 13, r.Top + 18), 1, checkStates[c], 0);
      // The second kind of mark is drawn without bit 0x02, so column 4 passes 0x08 where the first
      // kind got 0x0A.
      t->PaintCheckMark(dc, Rect(r.Left + 20, r.Top + 5, r.Left + 33, r.Top + 18), 2, checkStates[c] & ~0x02, 0);
      // The direction runs 1, 2, 3, 4 and then starts over, with the last argument true from
      // column 4 on. Each direction from 1 to 3 thus appears both ways.
      t->PaintScrollArrowButton(dc, Rect(r.Left + 40, r.Top + 4, r.Left + 56, r.Top + 20), c % 4 + 1, c >= 4);
    }
    ++row;

    label(4, kTop + row * kRow + 4, "Status parts");
    {
      TRect r = cell(0);
      // Joins columns 0 to 3 into one bar, 120 to 496. Part 0 fills it first and the other parts
      // go on top: 1 and 2 meet 120 pixels from the left, and 3 takes the 16-pixel corner.
      r.Right = cell(3).Right;
      t->PaintFramedPartByIndex(dc, r, 0);
      t->PaintFramedPartByIndex(dc, Rect(r.Left + 2, r.Top + 2, r.Left + 120, r.Bottom), 1);
      t->PaintFramedPartByIndex(dc, Rect(r.Left + 120, r.Top + 2, r.Right, r.Bottom), 2);
      t->PaintFramedPartByIndex(dc, Rect(r.Right - 16, r.Bottom - 16, r.Right, r.Bottom), 3);
      TRect g = cell(4);
      // Part 3 again at sides of 8, 10 and 13 pixels, to show how it adapts to a small rectangle.
      t->PaintFramedPartByIndex(dc, Rect(g.Left, g.Top, g.Left + 8, g.Top + 8), 3);
      t->PaintFramedPartByIndex(dc, Rect(g.Left + 12, g.Top, g.Left + 22, g.Top + 10), 3);
      t->PaintFramedPartByIndex(dc, Rect(g.Left + 26, g.Top, g.Left + 39, g.Top + 13), 3);
      TSkinItemInfo sep = info(0, svtPopup, 0);
      t->PaintSeparator(dc, Rect(g.Left + 44, g.Top, cell(6).Right, g.Top + 8), sep, false, true);
    }
    ++row;

    // Frames: docked toolbars with their handles and close buttons.
    const int y = kTop + row * kRow + 8;
    label(4, y + 4, "Docked toolbars");
    const TBarDragHandleStyle styles[3] = {TBarDragHandleStyle::dhDouble, TBarDragHandleStyle::dhSingle,
                                           TBarDragHandleStyle::dhNone};
    // The first three bars have a border and no close button, the last three the reverse. Within
    // each half the three handle styles take turns, and bars 4 and 5 add a further close-button
    // bit.
    for (int k = 0; k < 6; ++k) {
      TSkinToolbarInfo ti;
      ti.ViewType = svtToolbar;
      ti.AllowDrag = true;
      ti.BorderStyle = k < 3 ? TBorderStyle::bsSingle : TBorderStyle::bsNone;
      ti.BorderSize = {2, 2};
      ti.DragHandleStyle = styles[k % 3];
      ti.CloseButtonState = k >= 3 ? 1 | (k == 4 ? 2 : 0) | (k == 5 ? 4 : 0) : 0;
      // The handle's size depends on its style and on the close button, so both fields must be set
      // before this call. The window is then border, handle, client and border: 2 + handle + 60 +
      // 2 wide and 2 + 22 + 2 = 26 high.
      const int handle = GetDragHandleSize(true, ti.DragHandleStyle, ti.CloseButtonState & 1);
      ti.ClientWidth = 60;
      ti.ClientHeight = 22;
      const int x = kLeft + k * (kCol + 10);
      const TRect w = Rect(x, y, x + 2 + handle + 60 + 2, y + 26);
      // Paint the frame into a work image of the window's size.
      TDIB32 img(w.Width(), w.Height());
      t->PaintToolbarNCArea(img.DC(), Rect(0, 0, w.Width(), w.Height()), ti);
      BitBlt(dc, w.Left, w.Top, w.Width(), w.Height(), img.DC(), 0, 0, SRCCOPY);
      // The client area is painted after the copy, which would otherwise cover it. It starts past
      // the border and the handle, matching the sizes given in ti.
      TRect client = Rect(w.Left + 2 + handle, w.Top + 2, w.Right - 2, w.Bottom - 2);
      t->PaintBackgnd(dc, client, client, client, clDefault, svtToolbar);
    }
    // A popup frame, a list popup, a floating window and docked panels.
    const int y2 = y + 40;
    label(4, y2 + 4, "Popups, windows");
    const TSkinViewType popups[3] = {svtPopup, svtListPopup, svtToolBoxPopup};
    for (int k = 0; k < 3; ++k) {
      const TRect w = Rect(kLeft + k * 70, y2, kLeft + k * 70 + 60, y2 + 60);
      TDIB32 img(w.Width(), w.Height());
      TPoint border;
      t->GetViewBorder(popups[k], border);
      // Filled before the frame is painted, so the inside, where a frame painter may draw nothing,
      // has defined pixels. The top byte makes the fill opaque.
      img.Fill(0xFF000000 | static_cast<Cardinal>(ColorToRGB(t->GetViewColor(popups[k])) & 0xFFFFFF));
      t->PaintPopupNCArea(img.DC(), Rect(0, 0, w.Width(), w.Height()), TSkinPopupInfo{nullptr, popups[k]});
      BitBlt(dc, w.Left, w.Top, w.Width(), w.Height(), img.DC(), 0, 0, SRCCOPY);
    }
    for (int k = 0; k < 2; ++k) {
      const TRect w = Rect(kLeft + 220 + k * 150, y2, kLeft + 220 + k * 150 + 140, y2 + 70);
      TSkinWindowInfo wi;
      // No floating window exists here, so the gallery's own handle stands in for one.
      wi.FloatingWnd = Handle();
      wi.ShowCaption = true;
      wi.Active = k == 0;
      // The theme decides the border's thickness, so it is asked before PaintFloatingBorder uses
      // the value.
      t->GetViewBorder(svtToolbar | svtFloating, wi.FloatingBorderSize);
      // The inactive window's 5 is 1 | 4, the same pair of bits as on the last docked toolbar.
      wi.CloseButtonState = k == 0 ? 1 : 5;
      TDIB32 img(w.Width(), w.Height());
      img.Fill(0xFF000000 | static_cast<Cardinal>(ColorToRGB(t->GetViewColor(svtToolbar)) & 0xFFFFFF));
      t->PaintFloatingBorder(img.DC(), Rect(0, 0, w.Width(), w.Height()), wi);
      BitBlt(dc, w.Left, w.Top, w.Width(), w.Height(), img.DC(), 0, 0, SRCCOPY);
    }
    for (int k = 0; k < 2; ++k) {
      const bool vertical = k == 1;
      // The vertical panel is painted second but stands to the left, at x 650 to 740; the
      // horizontal one runs from 750 to 880.
      const TRect w = vertical ? Rect(kLeft + 530, y2, kLeft + 620, y2 + 80) : Rect(kLeft + 630, y2, kLeft + 760, y2 + 80);
      TSkinPanelInfo pi;
      pi.ViewType = svtPanel;
      pi.IsVertical = vertical;
      pi.BorderSize = {2, 2};
      pi.ShowCaption = true;
      pi.CloseButtonState = 1 | (vertical ? 2 : 0);
      pi.Caption = vertical ? "Panel" : "A docked panel with a long caption";
      TDIB32 img(w.Width(), w.Height());
      t->PaintDockPanelNCArea(img.DC(), Rect(0, 0, w.Width(), w.Height()), pi);
      BitBlt(dc, w.Left, w.Top, w.Width(), w.Height(), img.DC(), 0, 0, SRCCOPY);
    }
  }

private:
  TImageList* images_;
};

}  // namespace

int main(int argc, char** argv) {
  // -1 means that no option was given, and the flat-menu setting is then left as the skin's start
  // made it. The options store 0 for auto, 1 for off and 2 for on.
  int flat = -1;
  bool low = false;
  AnsiString theme;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--flat-menus=auto") flat = 0;
    else if (a == "--flat-menus=off") flat = 1;
    else if (a == "--flat-menus=on") flat = 2;
    else if (a == "--low-colour") low = true;
    else if (a.rfind("--theme=", 0) == 0) theme = a.substr(8);
  }
  Application->Initialize();
  // A display of few colours, as the desktop would report it.
  if (low) guitest::SetScreenBitsPerPixel(8);
  StartSkinThemes();
  StartSkin();
  if (flat >= 0) SetSkinSysParam(1, flat);
  // An empty name, from no option or a bare "--theme=", keeps the theme that start-up chose.
  if (!theme.empty()) SelectThemeByName(theme);

  TForm* form = Application->CreateForm<TForm>();
  form->SetBounds(20, 20, 1000, 640);
  form->SetCaption("Theme gallery");
  auto* gallery = new Gallery(form);
  gallery->SetParent(form);
  gallery->SetAlign(alClient);
  auto* switcher = new TSkinSwitcher(form);
  // Installed after the command line's theme is selected, so it serves only later changes.
  // Repainting suffices because Paint fetches the current theme itself.
  switcher->OnThemeChange = [gallery](TObject*) { gallery->Invalidate(); };
  // The form sees keys before the focused control does, so the shortcuts work wherever the focus
  // is.
  form->SetKeyPreview(true);
  form->OnKeyDown = [switcher](TObject*, Word& key, TShiftState) {
    // Steps through the three styles and wraps: 2 + 1 = 3 becomes 0. Letter key codes equal the
    // capital letter, so F works with or without Shift.
    if (key == 'F') switcher->SetFlatMenuStyle(static_cast<TFlatMenuStyle>((static_cast<int>(switcher->FlatMenuStyle()) + 1) % 3));
    if (key == 'X') switcher->SetEnableXPStyles(!switcher->EnableXPStyles());
    // Terminate makes Run return, so the shutdown calls after it still take place, in the reverse
    // order of the start.
    if (key == VK_ESCAPE) Application->Terminate();
  };
  form->Show();
  Application->Run();
  EndSkin();
  EndSkinThemes();
  return 0;
}
