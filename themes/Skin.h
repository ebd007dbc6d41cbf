#pragma once
// The current theme and its selection: the nexus owns the current theme,
// switches it by name and tells every registered control, and passes the
// theme manager's desktop notices on to them.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/gui/Gdi.h"
#include "themes/SkinThemes.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarToolbar.h"

// The theme every themed control paints with; null before StartSkin.
extern TSkinTheme* CurrentTheme;

class TSkinNexus : public TObject {
public:
  // Acquires the named theme as the current one and joins the manager's
  // notification list.
  explicit TSkinNexus(const AnsiString& AThemeName);
  // Leaves the manager's list and releases the current theme.
  ~TSkinNexus() override;
  TSkinNexus(const TSkinNexus&) = delete;
  TSkinNexus& operator=(const TSkinNexus&) = delete;

  // A registered name becomes the current theme (the new one acquired
  // before the old one is released, so the same name keeps its instance),
  // then SKM_THEMECHANGE 1, 2, 3 with lParam 1 go to every listed control.
  // An unknown name changes nothing.
  void SetTheme(const AnsiString& AName);
  // Sends the message to every listed object in list order. Objects may
  // leave or join meanwhile: the list as it was is walked, leaving out
  // those gone; an object that raises keeps no other one from the message,
  // and the first exception is raised again at the end.
  void Broadcast(UINT Msg, WPARAM WParam, LPARAM LParam);
  void AddNotification(TObject* AObject);
  void RemoveNotification(TObject* AObject);
  int NotificationCount() const { return static_cast<int>(list_.size()); }

  // The manager's notices arrive here (SKM_THEMECREATED) and go on as
  // SKM_THEMECHANGE with lParam 0.
  void Dispatch(TMessage& Message) override;

private:
  void Send(std::initializer_list<WPARAM> Notices, UINT Msg, LPARAM LParam);
  std::vector<TObject*> list_;
};

extern TSkinNexus* SkinNexus;

void SelectThemeByName(const AnsiString& AName);
AnsiString GetCurrentThemeName();
// Adds a control (once) to the nexus's list, and removes it.
void AddThemeNotification(TObject* AObject);
void RemoveThemeNotification(TObject* AObject);

// Start and end of the themed layer, called in this order after
// StartSkinThemes and before EndSkinThemes: the start registers "Default"
// and makes the nexus with it current; the end frees the nexus.
void StartSkin();
void EndSkin();

// ---------------------------------------------------------------------------
// Themed items and their viewers: the framework's items measured and painted
// entirely through the current theme.

enum class TTriState { tsDefault, tsTrue, tsFalse };
enum class TSkinItemLayout { sklAuto, sklGlyphLeft, sklGlyphTop };

// Changes one item's caption font: styles added or removed, the size as a
// percentage, a colour and a face (clNone and an empty name: unchanged).
class TFontSettings : public TPersistent {
public:
  TFontSettings() = default;
  TTriState Bold() const { return bold_; }
  void SetBold(TTriState V) { Set(bold_, V); }
  TTriState Italic() const { return italic_; }
  void SetItalic(TTriState V) { Set(italic_, V); }
  TTriState Underline() const { return underline_; }
  void SetUnderline(TTriState V) { Set(underline_, V); }
  TTriState StrikeOut() const { return strikeOut_; }
  void SetStrikeOut(TTriState V) { Set(strikeOut_, V); }
  int Size() const { return size_; }
  void SetSize(int V) { Set(size_, V); }
  TColor Color() const { return color_; }
  void SetColor(TColor V) { Set(color_, V); }
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& V) { Set(name_, V); }
  // Another TFontSettings' seven values; OnChange once when any differs.
  void Assign(TPersistent* Source) override;
  // The settings applied: size (size x Size + 50) div 100.
  void Apply(TFont* Font) const;
  void Apply(LOGFONT& Font) const;
  // Called after every change.
  TNotifyEvent OnChange;

private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange(this);
  }
  TTriState bold_ = TTriState::tsDefault, italic_ = TTriState::tsDefault, underline_ = TTriState::tsDefault,
            strikeOut_ = TTriState::tsDefault;
  int size_ = 100;
  TColor color_ = clNone;
  AnsiString name_;
};

class TSkinItemViewer;
// (item, viewer, font, state flags 0x01 disabled, 0x02 hot, 0x04 pushed,
// 0x08 checked)
using TSkinAdjustFontEvent = std::function<void(TBarCustomItem*, TSkinItemViewer*, TFont*, int)>;
// (item, viewer, canvas, image rectangle, image offset, state flags)
using TSkinDrawImageEvent =
    std::function<void(TBarCustomItem*, TSkinItemViewer*, TCanvas*, TRect, TPoint, int)>;

class TSkinCustomItem : public TBarCustomItem {
public:
  explicit TSkinCustomItem(TComponent* AOwner);
  ~TSkinCustomItem() override;
  TFontSettings* FontSettings() const { return fontSettings_.get(); }
  TSkinItemLayout Layout() const { return layout_; }
  void SetLayout(TSkinItemLayout V);
  int MinHeight() const { return minHeight_; }
  void SetMinHeight(int V);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int V);
  bool Stretch() const { return ItemStyle().Contains(isStretch); }
  void SetStretch(bool V);
  bool ToolBoxPopup() const { return toolBoxPopup_; }
  void SetToolBoxPopup(bool V);
  bool AlwaysSelectFirst() const { return alwaysSelectFirst_; }
  void SetAlwaysSelectFirst(bool V);
  TSkinAdjustFontEvent OnAdjustFont;
  TSkinDrawImageEvent OnDrawImage;

  TBarItemViewerClass GetViewerClass() override;
  TBarPopupWindowClass GetPopupWindowClass() override;
  TWinControl* CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer, int Alignment, TPoint Pt,
                           bool Customizing, bool SelectFirstItem, bool PositionAsSubmenu) override;
  // Where the theme joins popups to their items (boolean metric 1), the
  // popup overlaps the item's edge by one pixel.
  void GetPopupPosition(TBarView* ParentView, TBarPopupWindow* PopupWindow, TBarPopupPositionRec& Rec) override;

protected:
  void SetStyleBit(TBarItemStyleE Bit, bool On);

private:
  std::unique_ptr<TFontSettings> fontSettings_;
  TSkinItemLayout layout_ = TSkinItemLayout::sklAuto;
  int minHeight_ = 0;
  int minWidth_ = 0;
  bool toolBoxPopup_ = false;
  bool alwaysSelectFirst_ = false;
};

class TSkinItem : public TSkinCustomItem {
public:
  using TSkinCustomItem::TSkinCustomItem;
};

// An item with a sub-menu; DropdownCombo splits it into a button and an
// arrow that opens the sub-menu.
class TSkinSubmenuItem : public TSkinCustomItem {
public:
  explicit TSkinSubmenuItem(TComponent* AOwner);
  bool DropdownCombo() const { return ItemStyle().Contains(isSplitButton); }
  void SetDropdownCombo(bool V);
};

class TSkinSeparatorItem : public TBarSeparatorItem {
public:
  using TBarSeparatorItem::TBarSeparatorItem;
  // -1: the theme's size; anything below -1 is kept as -1.
  int Size() const { return size_; }
  void SetSize(int V);
  TBarItemViewerClass GetViewerClass() override;

private:
  int size_ = -1;
};

class TSkinItemViewer : public TBarItemViewer {
public:
  using TBarItemViewer::TBarItemViewer;
  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  int GetAccRole() override;
  bool IsToolbarSize() override;
  bool IsPtInButtonPart(int X, int Y) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool IsToolbarStyle() override;

  // Before the caption is drawn: may move it or clear DefaultPaint.
  virtual void DoPaintCaption(TCanvas* Canvas, const TRect& ClientAreaRect, TRect& CaptionRect, bool IsRotated,
                              bool& DefaultPaint);
  // 1 in toolbar style, 2 in popups.
  virtual int GetMarginKind();
  virtual void DrawItemImage(TCanvas* Canvas, const TRect& R, const TSkinItemInfo& ItemInfo);
  virtual void DoAdjustFont(TFont* Font, int State);
  virtual bool IsImageShown();

  // The view type the view's window answers, or the framework's own kind
  // for a window that does not answer.
  TSkinViewType ViewType();
  // The layout in use (sklAuto resolved).
  TSkinItemLayout EffectiveLayout();
  bool CaptionRotated();
  // The item-info record of the viewer in a state.
  TSkinItemInfo ItemInfo(bool IsSelected, bool IsPushed);
};

class TSkinSeparatorItemViewer : public TBarSeparatorItemViewer {
public:
  using TBarSeparatorItemViewer::TBarSeparatorItemViewer;
  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  bool IsToolbarSize() override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool IsToolbarStyle() override;
};

// SKM_GETVIEWTYPE asked of the view's window (or a window); 0 without one.
TSkinViewType GetViewType(TBarView* View);
TSkinViewType GetWinViewType(HWND Wnd);

// The theme colour of the themed toolbar, dock, panel and multi dock. While
// Use is on, the control takes the current theme's colour for its view
// type; Setting counts that assignment so the control's colour-change
// handler can tell it from one made by the user (which switches Use off).
template <class C>
void ApplyThemeColor(C& Control, bool Use, int& Setting, TSkinViewType Type) {
  if (!Use || !CurrentTheme) return;
  ++Setting;
  struct TDone {
    int& Count;
    ~TDone() { --Count; }
  } done{Setting};
  Control.SetColor(CurrentTheme->GetViewColor(Type));
}
// Switches Use to Value; switching it on leaves the parent's colour. True
// when the theme colour is now to be applied.
template <class C>
bool ChangeThemeColorUse(C& Control, bool& Use, bool Value) {
  if (Value == Use) return false;
  Use = Value;
  if (Value) Control.SetParentColor(false);
  return Value;
}
// The width of a popup menu's image column for the viewer.
int GetPopupMargin(TBarItemViewer* Viewer);
// An image through the theme for lists and extra items: Flags 0x01
// disabled, 0x02 hot, 0x04 pushed, 0x08 checked; Flags and 0xF00 choose the
// view (0 a toolbar, 0x100 a panel, 0x200 a status bar).
void PaintItemlessImage(TCanvas* Canvas, const TRect& R, TCustomImageList* ImageList, int ImageIndex, int Flags);

// ---------------------------------------------------------------------------
// Themed toolbar and dock: they answer their view type, paint their
// background and frame through the current theme and follow its colours.

enum class TSkinItemTransparency { itAuto, itEnable, itDisable };

// Paints what Control's parent shows behind it over R in DC, whose logical
// coordinates are Control's window coordinates: the parent erases into DC
// with the origins moved by Control's place in it; a parent that does not
// erase gives a dock's background or its colour (clBtnFace for an MDI
// frame). Without a parent: clBtnFace; a parent without a window: nothing.
void DrawParentBackground(TControl* Control, HDC DC, const TRect& R);

// The view of a themed toolbar: its margins are the theme's for the
// toolbar's view type, floating or not as the view is.
class TSkinToolbarView : public TBarToolbarView {
public:
  using TBarToolbarView::TBarToolbarView;
  void GetMargins(TBarViewOrientation AOrientation, TRect& Margins) override;
};

class TSkinToolbar : public TBarToolbar {
public:
  explicit TSkinToolbar(TComponent* AOwner);
  ~TSkinToolbar() override;
  TSkinItemTransparency ItemTransparency() const { return itemTransparency_; }
  void SetItemTransparency(TSkinItemTransparency V);
  int SnapDistance() const { return snapDistance_; }
  // Also the floating form's.
  void SetSnapDistance(int V);
  // On: the colour is the theme's for the view type; any colour set
  // otherwise turns it off.
  bool UseThemeColor() const { return useThemeColor_; }
  void SetUseThemeColor(bool V);
  // 0x101, or 0x102 as a menu bar; 0x10000 floating, 0x20000 resizable,
  // 0x40000 items opaque.
  TSkinViewType ViewType();
  void GetFloatingBorderSize(TPoint& Size) override;
  void Dispatch(TMessage& Message) override;
  // The frame, the background and the item viewers (control items
  // excepted) painted again: what a dock with a background asks of its
  // toolbars when it moves.
  void RedrawBackground();

protected:
  TBarToolbarView* CreateView() override;
  TBarChevronItem* CreateChevronItem() override;
  void DrawDockedNCArea(HDC DC) override;
  TBarFloatingWindowParent* CreateFloatingWindowParent() override;

private:
  void UpdateThemeColor();
  // The dock's background under R of DC (window coordinates) when the
  // theme or the dock wants it there; answers the colour PaintBackgnd
  // then takes (clNone: the dock's background stays).
  TColor DrawDockBackground(HDC DC, const TRect& R, int OwnBackgroundMetric);
  void PaintBackground(HDC DC);
  void PaintFrame(HDC DC);
  // After a resize in a dock with a background, only what lies between
  // the items is erased.
  void EraseBetweenItems();
  TSkinItemTransparency itemTransparency_ = TSkinItemTransparency::itAuto;
  int snapDistance_ = 0;
  bool useThemeColor_ = true;
  int settingColor_ = 0;
};

class TSkinDock : public TBarDock {
public:
  explicit TSkinDock(TComponent* AOwner);
  ~TSkinDock() override;
  bool UseThemeColor() const { return useThemeColor_; }
  void SetUseThemeColor(bool V);
  // On: the dock shows its parent's background.
  bool UseParentBackground() const { return useParentBackground_; }
  void SetUseParentBackground(bool V);
  // No background bitmap, the theme colour on, and the theme paints docks
  // (boolean metric 5).
  bool ThemedBackground();
  // Whether the dock is being moved or sized now.
  bool Moving() const { return moving_ > 0; }
  void DrawBackground(HDC DC, const TRect& DrawRect) override;
  bool UsingBackground() override;
  void Dispatch(TMessage& Message) override;

private:
  void UpdateThemeColor();
  // Every docked window painted again over the moved background.
  void RedrawDockedWindows();
  bool useThemeColor_ = true;
  bool useParentBackground_ = false;
  int settingColor_ = 0;
  int moving_ = 0;
};

// The form of a floating themed toolbar: border, caption and close button
// painted by the theme, the close button lit while the pointer is over it,
// and moves that bring an edge within SnapDistance of the work area's edge
// put it flush.
class TSkinFloatingWindowParent : public TBarFloatingWindowParent {
public:
  using TBarFloatingWindowParent::TBarFloatingWindowParent;
  int SnapDistance() const { return snapDistance_; }
  void SetSnapDistance(int V) { snapDistance_ = std::max(V, 0); }
  bool CloseButtonHot() const { return closeHot_; }
  // The record PaintFloatingBorder gets for the parts (1 border, 2
  // caption, 4 close button).
  TSkinWindowInfo WindowInfo(int RedrawParts, bool Active);
  void Dispatch(TMessage& Message) override;

protected:
  void DrawCloseButton(HDC DC, const TRect& ButtonRect, bool Pushed) override;

private:
  void PaintParts(HDC DC, int RedrawParts, bool Active);
  // Paints the parts on the window's own context.
  void RedrawParts(int Parts);
  bool IsActive();
  void SetCloseHot(bool V);
  int snapDistance_ = 0;
  bool closeHot_ = false;
  bool pushedNow_ = false;
};

// ---------------------------------------------------------------------------
// Themed popups and the chevron.

class TShadows;

class TSkinPopupView : public TBarPopupView {
public:
  using TBarPopupView::TBarPopupView;
  // F4 closes the list of a drop-down or combo box as it opened it.
  void KeyDown(Word& Key, TShiftState Shift) override;
};

// A popup menu's window: border and background through the theme, and a
// shadow of its own when the theme asks for one (type 2 leaving out the
// toolbar item it drops from), made once the popup shows and again after
// it moves.
class TSkinPopupWindow : public TBarPopupWindow {
public:
  TSkinPopupWindow(TComponent* AOwner, TBarView* ParentView, TBarCustomItem* Item, bool Customizing);
  ~TSkinPopupWindow() override;
  // 0x201; 0x202 when the item's only sub-item is a themed list; 0x203
  // for a tool-box item's popup; 0x204 for the chevron's.
  virtual TSkinViewType ViewType() const;
  TSize GetNCSize() const override;
  // The shadow now shown; null when none.
  TShadows* Shadow() const { return shadow_.get(); }
  void Dispatch(TMessage& Message) override;

protected:
  TBarView* CreateView(TBarView* ParentView, TBarCustomItem* Item, bool Customizing) override;
  void CreateParams(TCreateParams& Params) override;
  void DestroyWindowHandle() override;

private:
  bool WantsShadow() const;
  void MakeShadow();
  // The screen rectangle of the toolbar item the popup drops from, when
  // the shadow leaves it out.
  TRect ParentItemRect() const;
  TBarCustomItem* item_;
  TBarView* parentView_;
  std::unique_ptr<TShadows> shadow_;
  bool destroying_ = false;
};

class TSkinChevronPopupWindow : public TSkinPopupWindow {
public:
  using TSkinPopupWindow::TSkinPopupWindow;
  TSkinViewType ViewType() const override { return svtChevronPopup; }
};

class TSkinChevronItem : public TBarChevronItem {
public:
  using TBarChevronItem::TBarChevronItem;
  TBarItemViewerClass GetViewerClass() override;
  TBarPopupWindowClass GetPopupWindowClass() override;
  // Placed as a themed item's popup.
  void GetPopupPosition(TBarView* ParentView, TBarPopupWindow* PopupWindow, TBarPopupPositionRec& Rec) override;
};

class TSkinChevronItemViewer : public TBarChevronItemViewer {
public:
  using TBarChevronItemViewer::TBarChevronItemViewer;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  // The record PaintChevron gets.
  TSkinItemInfo ItemInfo(bool IsSelected, bool IsPushed);
};

// Where a floating window asked to move to Pos lands: when Distance > 0 and
// its size stays OldSize (a move, not a resize), an edge within Distance of
// the work area's edge is put flush with it (left and top win over right
// and bottom).
TPoint SnapToWorkArea(const TRect& WorkArea, TPoint Pos, TSize Size, TSize OldSize, int Distance);
