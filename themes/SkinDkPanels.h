#pragma once
// Tool panels for the docking framework: a dockable panel that holds
// ordinary controls under a caption bar with a close button, remembers its
// docked, floating and split sizes apart and can be resized while docked;
// and the multi dock that holds only such panels in one row, sharing its
// length among them and giving them one thickness. Both paint and colour
// themselves through the current theme.

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/core/Classes.h"
#include "themes/Skin.h"
#include "toolbars/BarDock.h"

// Which way a docked panel's caption runs: dpcrAuto is vertical (a bar
// along the left edge) in a top or bottom dock; floating panels always get
// a horizontal caption.
enum class TDPCaptionRotation { dpcrAuto, dpcrAlwaysHorz, dpcrAlwaysVert };
// The kinds of dock a panel may go to.
enum class TDockKind { dkStandard, dkMultiDock };
using TDockKinds = Set<TDockKind>;
enum class TSkinResizingStage { rsBeginResizing, rsResizing, rsEndResizing };
// Asked while a docked panel is resized across its dock: Vertical when the
// height changes (a top or bottom edge); NewSize is the window's new width
// or height, which the handler may change; AllowResize false refuses it.
using TSkinDockedResizing =
    std::function<void(TObject* Sender, bool Vertical, int& NewSize, TSkinResizingStage Stage, bool& AllowResize)>;

// Hit codes of the edges a docked panel shares with its neighbours in a
// multi dock.
constexpr int HT_DP_SPLIT_LEFT = 86;
constexpr int HT_DP_SPLIT_RIGHT = 87;
constexpr int HT_DP_SPLIT_TOP = 88;
constexpr int HT_DP_SPLIT_BOTTOM = 89;

// One panel's size along a multi dock with its limits.
struct TSkinSplitSize {
  int Size = 0;
  int Min = 0;
  int Max = 0;
};

// The limits of a size along a dock of length Length: a max below the min
// becomes Length (and then at least the min); the size is clamped into
// them.
TSkinSplitSize SkinBoundSplitSize(int Size, int Min, int Max, int Length);
// Shares Length among the sizes (each already within its limits): all at
// their mins when those fill it, all at their maxes when those do not,
// else the difference is spread over the panels that can still move, the
// rounding carried along the row, until none is left or none can move.
std::vector<int> SkinSpreadSizes(const std::vector<TSkinSplitSize>& Sizes, int Length);
// The sizes after the edge below (or right of) panel Split moved by D:
// that panel and those before it take the change towards the first one,
// those after it give it up towards the last one; what the limits stop
// on either side stops the edge. The sum never changes.
std::vector<int> SkinSplitSizes(const std::vector<TSkinSplitSize>& Start, int Split, int D);

class TSkinMultiDock;

class TSkinDockablePanel : public TBarCustomDockableWindow {
public:
  explicit TSkinDockablePanel(TComponent* AOwner);
  ~TSkinDockablePanel() override;

  int MinClientWidth() const { return minClientWidth_; }
  void SetMinClientWidth(int Value);
  int MinClientHeight() const { return minClientHeight_; }
  void SetMinClientHeight(int Value);
  // 0: no limit.
  int MaxClientWidth() const { return maxClientWidth_; }
  void SetMaxClientWidth(int Value) { maxClientWidth_ = std::max(Value, 0); }
  int MaxClientHeight() const { return maxClientHeight_; }
  void SetMaxClientHeight(int Value) { maxClientHeight_ = std::max(Value, 0); }
  int DockedWidth() const { return dockedWidth_; }
  void SetDockedWidth(int Value);
  int DockedHeight() const { return dockedHeight_; }
  void SetDockedHeight(int Value);
  int FloatingWidth() const { return floatingWidth_; }
  void SetFloatingWidth(int Value);
  int FloatingHeight() const { return floatingHeight_; }
  void SetFloatingHeight(int Value);
  int SplitWidth() const { return splitWidth_; }
  void SetSplitWidth(int Value);
  int SplitHeight() const { return splitHeight_; }
  void SetSplitHeight(int Value);
  int BorderSize() const { return borderSize_; }
  void SetBorderSize(int Value);
  TDPCaptionRotation CaptionRotation() const { return captionRotation_; }
  void SetCaptionRotation(TDPCaptionRotation Value);
  bool ShowCaptionWhenDocked() const { return showCaptionWhenDocked_; }
  void SetShowCaptionWhenDocked(bool Value);
  bool SmoothDockedResize() const { return smoothDockedResize_; }
  void SetSmoothDockedResize(bool Value) { smoothDockedResize_ = Value; }
  // Handed to the themed floating form whenever the panel floats in one.
  int SnapDistance() const { return snapDistance_; }
  void SetSnapDistance(int Value);
  TDockKinds SupportedDocks() const { return supportedDocks_; }
  void SetSupportedDocks(TDockKinds Value) { supportedDocks_ = Value; }
  // On: the colour is the theme's for the panel's view type; a colour set
  // by hand turns it off.
  bool UseThemeColor() const { return useThemeColor_; }
  void SetUseThemeColor(bool Value);

  TSkinDockedResizing OnDockedResizing;

  // 0x400, 0x10000 floating, 0x20000 resizable.
  TSkinViewType ViewType();
  // Whether the caption runs along the left edge now.
  bool VerticalCaption();
  // Min and max window sizes from the client limits and the docked
  // non-client size; 0 where the client value is 0.
  void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // The panel is in the middle of a resize across its dock.
  bool ResizingAcross() const { return resizingAcross_; }
  // The docked frame's hit code for a point in window coordinates.
  int DockedHitTest(TPoint P);
  // Caption bar and close button in window coordinates (empty without).
  TRect DockedCaptionRect();
  TRect DockedCloseButtonRect();

  void WritePositionData(const TPositionHookData& Data) override;
  void ReadPositionData(const TPositionHookData& Data) override;
  void GetDockedNCAreaSize(TPoint& Size) override;
  void GetDockedNCAreaSizeFor(TBarDock* Dock, TPoint& Size) override;
  TPoint ArrangeControls(TBarDockType DockType) override;
  void GetBaseSize(TPoint& Size) override;
  bool CanDockTo(TBarDock* Dock) override;
  void GetMinMaxSize(TPoint& AMinClientSize, TPoint& AMaxClientSize) override;
  void SizeChanging(int AWidth, int AHeight) override;
  void GetFloatingBorderSize(TPoint& Size) override;
  TBarFloatingWindowParent* CreateFloatingWindowParent() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;

  // The two loops a press on the docked frame starts: resizing across the
  // dock by a sizing edge (HTLEFT, HTTOP, HTRIGHT, HTBOTTOM), and moving
  // the edge between two panels of a multi dock (the split codes).
  void DockedResizeLoop(int Edge);
  void SplitResizeLoop(int Edge);

protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;

private:
  friend class TSkinMultiDock;
  bool InMultiDock(bool Vertical);
  TSkinMultiDock* MultiDock();
  void FrameChanged();
  void UpdateThemeColor();
  void PaintNCArea(HDC DC);
  void PaintBackground(HDC DC);
  void TrackCloseButton();
  void ThemeChanged();
  // A size set by the panel itself: SizeChanging stores nothing meanwhile.
  void SetOwnBounds(int ALeft, int ATop, int AWidth, int AHeight);

  int minClientWidth_ = 32;
  int minClientHeight_ = 32;
  int maxClientWidth_ = 0;
  int maxClientHeight_ = 0;
  int dockedWidth_ = 128;
  int dockedHeight_ = 128;
  int floatingWidth_ = 0;
  int floatingHeight_ = 0;
  int splitWidth_ = 0;
  int splitHeight_ = 0;
  int borderSize_ = 0;
  TDPCaptionRotation captionRotation_ = TDPCaptionRotation::dpcrAuto;
  bool showCaptionWhenDocked_ = true;
  bool smoothDockedResize_ = true;
  int snapDistance_ = 0;
  TDockKinds supportedDocks_{TDockKind::dkStandard, TDockKind::dkMultiDock};
  bool useThemeColor_ = true;
  int settingColor_ = 0;
  int ownSize_ = 0;
  bool resizingAcross_ = false;
  bool closeHot_ = false;
  bool closePushed_ = false;
  // The floating window's client size before a theme change.
  TSize floatingClientBefore_{0, 0};
};

class TSkinMultiDock : public TBarDock {
public:
  explicit TSkinMultiDock(TComponent* AOwner);
  ~TSkinMultiDock() override;

  bool UseParentBackground() const { return useParentBackground_; }
  void SetUseParentBackground(bool Value);
  bool UseThemeColor() const { return useThemeColor_; }
  void SetUseThemeColor(bool Value);
  // The thickness the last arrange found (the cross size given to panels
  // dragged in).
  int Thickness() const { return thickness_; }

  bool AllowsDrag() override;
  void DrawBackground(HDC DC, const TRect& DrawRect) override;
  bool UsingBackground() override;
  void ArrangeToolbars() override;
  // Whether the theme paints the background: no Background component,
  // UseThemeColor, and the theme says it does.
  bool ThemePaintsBackground();
  // The length shared among the panels: the dock's inner length less what
  // its bound lines take.
  int InnerLength();
  // Only panels come in: "Cannot insert %s into TSkinMultiDock".
  void ValidateInsert(TControl* AControl) override;
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;

private:
  void UpdateThemeColor();
  void RedrawDocked();
  bool useParentBackground_ = false;
  bool useThemeColor_ = true;
  int settingColor_ = 0;
  int thickness_ = 0;
};
