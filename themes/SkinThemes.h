#pragma once
// The theme interface every themed control paints through, the registry of
// themes by name with one shared, counted instance each, and the theme
// manager that watches the desktop (colours, depth, styles, flat menus,
// the application's activation) and tells themes and controls about it.

#include <array>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/core/Message.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"
#include "toolbars/BarDock.h"

// Private messages of the themed layer.
enum : UINT {
  SKM_GETVIEWTYPE = 1261,   // a view window answers its view type
  SKM_THEMECREATED = 1336,  // the manager's notices (wParam 1 to 5)
  SKM_THEMECHANGE = 1338,   // the theme-change broadcast to controls
};

// What kind of window an item is drawn in: the kind in the low 16 bits
// (its high byte the group), flags above.
using TSkinViewType = int;
enum : TSkinViewType {
  svtToolbar = 0x101,
  svtMenuBar = 0x102,
  svtPopup = 0x201,
  svtListPopup = 0x202,
  svtToolBoxPopup = 0x203,
  svtChevronPopup = 0x204,
  svtStatusBar = 0x300,
  svtPanel = 0x400,
  svtToolbarColored = 0x500,
  svtDock = 0x601,
  svtMultiDock = 0x602,
  svtFloating = 0x10000,
  svtResizable = 0x20000,
  svtOpaque = 0x40000,
};
// The group of a view type (0x100 toolbars, 0x200 popups ...).
constexpr int ViewGroup(TSkinViewType V) { return V & 0xFF00; }
constexpr int ViewKind(TSkinViewType V) { return V & 0xFFFF; }

// Item option flags of TSkinItemInfo::ItemOptions.
enum : int {
  sioToolbarStyle = 0x01,
  sioHasSubmenu = 0x04,
  sioSplit = 0x08,
  sioRadio = 0x10,
  sioDesigning = 0x20,
  sioAppActive = 0x40,
};

// What a viewer tells the theme about the item it draws.
struct TSkinItemInfo {
  TSkinViewType ViewType = 0;
  int ItemOptions = 0;
  bool Enabled = true;
  bool Pushed = false;
  Byte HoverKind = 0;  // 0 not selected, 1 selected while disabled, 2 selected
  bool Selected = false;  // checked
  bool ImageShown = false;
  int ImageWidth = 0;
  int ImageHeight = 0;
  bool IsVertical = false;
  Byte ComboPart = 0;  // 0 ordinary, 1 whole split item, 2 its button, 3 its arrow
  bool IsPopupParent = false;
  int PopupMargin = 0;
};

// The button inside an edit frame: type 1 a drop-down button, 2 a pair of
// spin buttons; state flags 0x01 disabled, 0x02 hot, 0x04 pressed (the
// upper spin button), 0x08 the lower spin button pressed.
struct TSkinButtonInfo {
  int ButtonType = 0;
  int ButtonState = 0;
};
struct TSkinEditFrameInfo {
  int LeftBtnWidth = 0;
  int RightBtnWidth = 0;
  TSkinButtonInfo LeftBtnInfo;
  TSkinButtonInfo RightBtnInfo;
};

// The leading fields of the non-client records of docked toolbars and
// panels.
struct TSkinDockedNCInfo {
  HWND Wnd = nullptr;
  TSkinViewType ViewType = 0;
  bool IsVertical = false;
  bool AllowDrag = false;
  TBorderStyle BorderStyle = TBorderStyle::bsNone;
  TPoint BorderSize;
  int ClientWidth = 0;
  int ClientHeight = 0;
};

// The non-client area of a docked toolbar.
struct TSkinToolbarInfo : TSkinDockedNCInfo {
  TBarDragHandleStyle DragHandleStyle = TBarDragHandleStyle::dhSingle;
  int CloseButtonState = 0;  // 1 shown, 2 hot, 4 pushed
  AnsiString Caption;
  TColor EffectiveColor = clDefault;
};

// The non-client area of a docked panel: whether the caption shows in the
// place of the drag-handle style.
struct TSkinPanelInfo : TSkinDockedNCInfo {
  bool ShowCaption = false;
  int CloseButtonState = 0;  // 1 shown, 2 hot, 4 pushed
  AnsiString Caption;
  TColor EffectiveColor = clDefault;
};

// The border and caption of a floating window.
struct TSkinWindowInfo {
  HWND FloatingWnd = nullptr;
  HWND DockedWnd = nullptr;
  TSkinViewType ViewType = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  bool ShowCaption = false;
  TPoint FloatingBorderSize;
  int CloseButtonState = 0;  // 1 shown, 3 shown and hot, 5 shown and pushed
  int RedrawParts = 0;       // 1 border, 2 caption, 4 close button
  AnsiString Caption;
  TColor Color = clDefault;
  bool Active = false;
};

struct TSkinPopupInfo {
  HWND Wnd = nullptr;
  TSkinViewType ViewType = 0;
};

struct TSkinMargins {
  int Left = 0;
  int Right = 0;
  int Top = 0;
  int Bottom = 0;
  constexpr bool operator==(const TSkinMargins&) const = default;
};

// A theme: every painting and most sizing of the themed controls goes
// through the current one. Subclasses join the manager's notification list
// in their constructors and leave it in their destructors.
class TSkinTheme : public TObject {
public:
  explicit TSkinTheme(const AnsiString& AName) : name_(AName) {}
  ~TSkinTheme() override = default;
  TSkinTheme(const TSkinTheme&) = delete;
  TSkinTheme& operator=(const TSkinTheme&) = delete;

  // The name the instance was created under.
  const AnsiString& Name() const { return name_; }

  virtual void GetImageOffset(HDC DC, const TSkinItemInfo& ItemInfo, TCustomImageList* ImageList, TPoint& Offset) = 0;
  virtual TColor GetItemColor(const TSkinItemInfo& ItemInfo) = 0;
  virtual TColor GetItemTextColor(const TSkinItemInfo& ItemInfo) = 0;
  virtual TColor GetItemImageBackground(const TSkinItemInfo& ItemInfo) = 0;
  // 1 toolbar-button content, 2 popup-item image, 3 status-bar pane.
  virtual void GetMargins(int MarginID, TSkinMargins& Margins) = 0;
  virtual int GetPopupShadowType() = 0;
  virtual void GetViewBorder(TSkinViewType ViewType, TPoint& Border) = 0;
  virtual TColor GetViewColor(TSkinViewType ViewType) = 0;
  virtual void GetViewMargins(TSkinViewType ViewType, TSkinMargins& Margins) = 0;
  virtual void PaintBackgnd(HDC DC, const TRect& AOuterRect, const TRect& ARect, const TRect& AClipRect, TColor AColor,
                            TSkinViewType ViewType) = 0;
  virtual void PaintButton(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintItemFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, const AnsiString& Caption,
                              UINT Format, TColor AColor) = 0;
  virtual void PaintItemPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintChevron(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintEditFrame(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                              const TSkinEditFrameInfo& EditFrameInfo) = 0;
  virtual void PaintFramedButtonPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo,
                                     const TSkinButtonInfo& ButtonInfo) = 0;
  // DockPosition: top 1, bottom 2, left 3, right 4.
  virtual void PaintDock(HDC DC, const TRect& ClientRect, const TRect& DockRect, int DockPosition) = 0;
  virtual void PaintDockPanelNCArea(HDC DC, const TRect& ARect, const TSkinPanelInfo& PanelInfo) = 0;
  virtual void PaintDropDownArrow(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintFloatingBorder(HDC DC, const TRect& ARect, const TSkinWindowInfo& WindowInfo) = 0;
  virtual void PaintEdgedPart(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintImage(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, TCustomImageList* ImageList,
                          int ImageIndex) = 0;
  // ButtonKind: 0 close, 1 minimize, 2 maximize, 3 restore.
  virtual void PaintCaptionButton(HDC DC, const TRect& ARect, int ButtonKind, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintCheck(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  virtual void PaintImageBackground(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo) = 0;
  // Kind: 1 up, 2 down, 3 left, 4 right.
  virtual void PaintScrollArrowButton(HDC DC, const TRect& ARect, int Kind, bool Pushed) = 0;
  virtual void PaintPopupNCArea(HDC DC, const TRect& ARect, const TSkinPopupInfo& PopupInfo) = 0;
  virtual void PaintSeparator(HDC DC, const TRect& ARect, const TSkinItemInfo& ItemInfo, bool LineBreak,
                              bool Horizontal) = 0;
  virtual void PaintToolbarNCArea(HDC DC, const TRect& ARect, const TSkinToolbarInfo& ToolbarInfo) = 0;
  // Kind 1 check box, 2 radio button; State flags 0x01 checked, 0x02 mixed,
  // 0x04 disabled, 0x08 hot, 0x10 pressed; Reserved is not read.
  virtual void PaintCheckMark(HDC DC, const TRect& ARect, int Kind, int State, int Reserved) = 0;
  // Status-bar parts: 0 background, 1 pane, 2 last pane, 3 size grip.
  virtual void PaintFramedPartByIndex(HDC DC, const TRect& ARect, int Part) = 0;
  virtual int GetIntegerMetrics(int Index) = 0;
  virtual bool GetBooleanMetrics(int Index) = 0;

private:
  AnsiString name_;
};

// What the registry makes an instance with.
using TSkinThemeClass = TSkinTheme* (*)(const AnsiString& AName);
template <class T>
TSkinTheme* CreateSkinTheme(const AnsiString& AName) {
  return new T(AName);
}

// ---------------------------------------------------------------------------
// The registry. Failures raise Exception with the texts the users see;
// the registry is unchanged after one.

// "Cannot register theme" for an empty name or no class; "Theme %s is
// already registered" for a name present in any case.
void RegisterTheme(const AnsiString& AName, TSkinThemeClass AClass);
int FindThemeIndex(const AnsiString& AName);
bool IsThemeRegistered(const AnsiString& AName);
// The shared instance, made on first use (and sent SKM_THEMECREATED with
// the application's active flag); "Unknown theme <name>" when none.
TSkinTheme* AcquireTheme(const AnsiString& AName);
// One reference less; the last frees the instance and sets ATheme to null.
// "Cannot release theme" for a theme that is not in the registry (null
// included), "Cannot release theme <name>" when nothing holds it.
void ReleaseTheme(TSkinTheme*& ATheme);
int RegisteredThemeCount();
// References held on the registered theme (0 when unknown).
int ThemeRefCount(const AnsiString& AName);

// ---------------------------------------------------------------------------
// The desktop state the manager keeps for every theme.

struct HTHEME__;
using HTHEME = HTHEME__*;

enum TSkinThemeClassIndex : int {
  stcButton, stcScrollBar, stcRebar, stcToolbar, stcWindow, stcComboBox, stcExplorerBar, stcStatus, stcSpin,
};

struct TSkinSystemState {
  bool UseVisualStyles = false;
  bool UseFlatMenus = false;
  TColor MenuColor = clMenu;
  TColor MenuTextColor = clMenuText;
  TColor ToolbarColor = clBtnFace;
  TColor ToolbarTextColor = clBtnText;
  bool LowColorDisplay = false;
  bool BtnFaceIsWhite = false;
  bool UseSimpleColors = false;
  TColor HotLightColor = clHighlight;
  // One per visual-style class (TSkinThemeClassIndex); null without styles.
  std::array<HTHEME, 9> ThemeData{};
};
extern TSkinSystemState SkinState;

// ---------------------------------------------------------------------------
// System parameters: 1 the flat-menu style (0 auto, 1 off, 2 on), 2 the
// visual styles (0 on, anything else off). A change re-reads the desktop and
// sends the notices 1, 2, 3; the same value does nothing.
void SetSkinSysParam(int Param, int Value);
// 1: the flat-menu style; 2: 0 when styles are on, 2 when off; else -1.
int GetSkinSysParam(int Param);

// Objects told about desktop changes: SKM_THEMECREATED with wParam 1, 2, 3
// after each re-read (2: read colours and metrics again; 3: repaint and
// resize), 4 when the application becomes active, 5 when inactive.
void AddSkinSysChangeNotification(TObject* AObject);
void RemoveSkinSysChangeNotification(TObject* AObject);

// Sends { Msg, each of WParams in turn, LParam } to the listed objects
// through their Dispatch, answering the last Result. The list may change
// meanwhile: each message goes to the objects listed when it began, passing
// over those removed since. An object that raises keeps no other one from
// its messages; the first exception is raised again after the last.
LRESULT DispatchToEach(const std::vector<TObject*>& List, UINT Msg, std::initializer_list<WPARAM> WParams,
                       LPARAM LParam);

// The manager's hidden window (it hears the desktop's broadcasts).
HWND SkinThemeManagerWindow();

// ---------------------------------------------------------------------------
// Geometry of floating and docked windows' frames.

// The caption of a floating window: (0, 0, width, SM_CYSMCAPTION - 1);
// without the close button its right edge moves left by its height;
// WithClientOrigin offsets it by the window's client origin.
TRect GetFloatingCaptionRect(HWND Wnd, bool ExcludeCloseButton, bool WithClientOrigin);
TRect GetFloatingCloseButtonRect(HWND Wnd, bool WithClientOrigin);
// The caption's rightmost square.
TRect CloseButtonOfCaption(const TRect& Caption);
// The drag handle of a docked toolbar: 9, 0 or 6 by style, 14 with a close
// button, 0 without a handle.
int GetDragHandleSize(bool ShowHandle, TBarDragHandleStyle Style, bool CloseButton);
// The close button of a docked toolbar: a square of DragHandleSize - 1 at
// the border offset; on a vertical toolbar at its right end.
TRect GetDockedCloseButtonRect(const TPoint& BorderSize, int ClientWidth, int DragHandleSize, bool IsVertical);

// Start and end of the theme layer: the hot-light colour, an empty
// registry and the manager; the end frees the manager and empties the
// registry.
void StartSkinThemes();
void EndSkinThemes();
bool SkinThemesStarted();
