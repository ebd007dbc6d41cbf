#pragma once
// The framed panel: an outer and an inner frame with a border band between,
// on chosen sides; flat frames tinted from a colour; an optional grid; a
// caption placed in both directions; transparency; the children's enabled
// states kept while the panel is disabled; a frame-controller link; and, as
// a dock site, a dock manager drawing captioned grabbers with a close cross.

#include <map>
#include <memory>

#include "controls/UiCommon.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/DockTree.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"

class TUiCustomPanel;

// Grabbers with the docked control's caption and a close cross.
class TUiPanelDockManager : public TDockTree {
public:
  explicit TUiPanelDockManager(TUiCustomPanel* Panel);
  ~TUiPanelDockManager() override;

  void AdjustDockRect(TControl* Control, TRect& ARect) override;
  void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) override;
  void PaintSite(HDC DC) override;
  TRect DockArea() override;
  TFont* CaptionFont() const { return captionFont_.get(); }
  // The close cross in a rectangle, in the canvas's text colour.
  static void DrawCloseCross(TCanvas* Canvas, const TRect& R);

private:
  TUiCustomPanel* panel_;
  std::unique_ptr<TFont> captionFont_;
  TWndMethod oldWndProc_;
};

class TUiCustomPanel : public TCustomPanel, public IFrameControllerNotification, public IDockSite {
public:
  explicit TUiCustomPanel(TComponent* AOwner);
  ~TUiCustomPanel() override;

  TFrameStyle BorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyle v);
  TFrameStyle BorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyle v);
  TSides BorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides v);
  TColor BorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor v);
  TColor BorderHighlight() const { return borderHighlight_; }
  virtual void SetBorderHighlight(TColor v);
  TColor BorderShadow() const { return borderShadow_; }
  virtual void SetBorderShadow(TColor v);
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor v);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(int v);
  TUiFrameController* FrameController() const { return frameController_; }
  virtual void SetFrameController(TUiFrameController* v);
  TColor GridColor() const { return gridColor_; }
  virtual void SetGridColor(TColor v);
  // 0 dots, 1 dotted lines, 2 solid lines.
  Byte GridStyle() const { return gridStyle_; }
  virtual void SetGridStyle(Byte v);
  Word GridXSize() const { return gridXSize_; }
  virtual void SetGridXSize(Word v);
  Word GridYSize() const { return gridYSize_; }
  virtual void SetGridYSize(Word v);
  bool ShowGrid() const { return showGrid_; }
  virtual void SetShowGrid(bool v);
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool v);
  bool ShowDockClientCaptions() const { return showDockClientCaptions_; }
  void SetShowDockClientCaptions(bool v);
  bool ThemeAware() const { return themeAware_; }
  virtual void SetThemeAware(bool v);
  TAlignmentVertical VerticalAlignment() const { return verticalAlignment_; }
  virtual void SetVerticalAlignment(TAlignmentVertical v);

  // Docking by code (ManualDock): with both set the panel has a dock
  // manager.
  bool DockSite() const { return dockSite_; }
  void SetDockSite(bool v);
  bool UseDockManager() const { return useDockManager_; }
  void SetUseDockManager(bool v);
  TDockTree* DockManager() override { return dockManager_.get(); }
  // The client area less what the frames take, where docked controls go.
  TRect DockClientRect();

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnPaint;

  // The screen cursor in client coordinates.
  virtual TPoint GetClientCursorPos();
  // Shrinks rect by the frames on BorderSides (and, with the flag, by
  // BorderWidth on all sides).
  virtual void AdjustRectForBorders(TRect& Rect, bool IncludeBorderWidth);
  virtual TRect GetControlRect();
  virtual void DrawCaption(TRect Rect);
  virtual void DrawGrid(const TRect& Rect);
  virtual void ApplyFrameController();
  void FrameControllerChanged(TUiFrameController* Controller, TFrameChangeKind Kind) override;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;
  void DefineProperties(TFiler* Filer) override;
  TCanvas* Canvas() const { return TCustomPanel::Canvas(); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  // The dock manager the panel makes when it becomes a dock site.
  virtual std::unique_ptr<TUiPanelDockManager> CreateDockManager();

private:
  // Draws one frame layer by its style's rules; answers what is left inside.
  TRect DrawFrameLayer(const TRect& R, TFrameStyle Style);
  void EnabledChanged();
  void UpdateDockManager();

  TFrameStyle borderInner_ = fsNone;
  TFrameStyle borderOuter_ = fsRaised;
  TSides borderSides_ = AllSides;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
  TUiFrameController* frameController_ = nullptr;
  TColor gridColor_ = clBtnShadow;
  Byte gridStyle_ = 0;
  Word gridXSize_ = 8;
  Word gridYSize_ = 8;
  bool showGrid_ = false;
  bool transparent_ = false;
  bool showDockClientCaptions_ = true;
  // The children's enabled states while the panel is disabled.
  std::map<TControl*, bool> childStates_;
  bool themeAware_ = true;
  TAlignmentVertical verticalAlignment_ = avCenter;
  bool dockSite_ = false;
  bool useDockManager_ = true;
  bool mouseInside_ = false;
  std::unique_ptr<TUiPanelDockManager> dockManager_;
};

class TUiPanel : public TUiCustomPanel {
public:
  using TUiCustomPanel::TUiCustomPanel;
};

// The bottom-aligned bar holding status panes side by side: a size grip in
// its lower-right corner that resizes the form, a simple mode showing one
// caption instead of the panes, and panes widened or narrowed in proportion
// when the bar is resized.
class TUiStatusBar : public TUiCustomPanel {
public:
  explicit TUiStatusBar(TComponent* AOwner);
  ~TUiStatusBar() override;

  // The standard look on construction and after loading; cleared by a
  // change of BorderInner, BorderOuter or BorderSides.
  bool AutoStyle() const { return autoStyle_; }
  void SetAutoStyle(bool v) { autoStyle_ = v; }
  bool SimpleStatus() const { return simpleStatus_; }
  virtual void SetSimpleStatus(bool v);
  const AnsiString& SimpleCaption() const { return simpleCaption_; }
  virtual void SetSimpleCaption(const AnsiString& v);
  TFrameStyle SimpleFrameStyle() const { return simpleFrameStyle_; }
  virtual void SetSimpleFrameStyle(TFrameStyle v);
  bool ShowSizeGrip() const { return showSizeGrip_; }
  virtual void SetShowSizeGrip(bool v);
  bool AutoScalePanes() const { return autoScalePanes_; }
  void SetAutoScalePanes(bool v) { autoScalePanes_ = v; }

  void SetBorderInner(TFrameStyle v) override;
  void SetBorderOuter(TFrameStyle v) override;
  void SetBorderSides(TSides v) override;

  virtual void DrawSimpleFrame(TRect R);
  virtual void ApplyAutoStyle();
  // Whether the parent form can be resized by the grip (sizeable and not
  // maximised), as found at the last check.
  bool GripAllowed() const { return gripAllowed_; }
  TRect GripRect() { return Rect(Width() - 13, 0, Width(), Height()); }

  // The rectangle the panes are aligned in.
  TRect ClientRect() override;
  void Loaded() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

protected:
  void CreateWnd() override;
  void Paint() override;

private:
  void UpdateGripAllowed();
  void PaintGrip();
  void ScalePanes();
  bool autoStyle_ = true;
  bool simpleStatus_ = false;
  AnsiString simpleCaption_;
  TFrameStyle simpleFrameStyle_ = fsFlat;
  bool showSizeGrip_ = true;
  bool autoScalePanes_ = false;
  bool gripAllowed_ = false;
  int previousWidth_ = 0;
  int widthChange_ = 0;
  bool firstResize_ = true;
  std::unique_ptr<TControlCanvas> gripCanvas_;
};

// ---------------------------------------------------------------------------
// The toolbar panel: its controls laid out in rows (or columns) in the order
// of its control list, wrapped where they do not fit, with one button size,
// caption setting and glyph layout for its tool buttons, a divider groove on
// the side facing the window's edge and an optional tiled background.

enum class TUiToolbarTextOptions { ttoNoTextLabels, ttoShowTextLabels, ttoSelectiveTextOnRight, ttoCustom };

class TUiToolbar;
class TReader;
class TWriter;

// The toolbar's controls in layout order, each with its name; while a form
// is read, the names read wait here until the controls exist.
class TUiToolbarControlList {
public:
  explicit TUiToolbarControlList(TUiToolbar* Toolbar);
  ~TUiToolbarControlList();

  int Count() const { return static_cast<int>(items_.size()); }
  // Null for an entry that has only a name.
  TControl* Controls(int Index) const { return items_.at(static_cast<size_t>(Index)).control; }
  const AnsiString& Names(int Index) const { return items_.at(static_cast<size_t>(Index)).name; }
  int IndexOfControl(const TControl* Control) const;
  // Names compare without regard to case.
  int IndexOfName(const AnsiString& Name) const;
  void AddControl(TControl* Control);
  void AddName(const AnsiString& Name);
  void RemoveControl(TControl* Control);
  void RemoveName(const AnsiString& Name);
  // The entry of a component being freed (compared as a component: it may
  // be no whole control any more).
  bool RemoveComponent(const TComponent* Component);
  void Clear() { items_.clear(); }

  // The stored list: the names of the controls, in list order.
  void WriteNames(TWriter& Writer) const;
  void ReadNames(TReader& Reader);
  // After loading: the names read, in stored order, are found among the
  // owner's components and their controls taken into the list.
  void ResolveNames(TComponent* Owner);
  bool HasReadNames() const { return readNames_ != nullptr; }

private:
  struct Item {
    TControl* control = nullptr;
    AnsiString name;
  };
  TUiToolbar* toolbar_;
  std::vector<Item> items_;
  std::unique_ptr<TStringList> readNames_;
};

// The texts of a customise dialog (indexes 1 to 9), kept and stored only.
class TUiCustomizeCaptions : public TPersistent {
public:
  TUiCustomizeCaptions();
  const AnsiString& Captions(int Index) const;
  void SetCaptions(int Index, const AnsiString& Value);
  const AnsiString& Title() const { return Captions(1); }
  const AnsiString& Hint() const { return Captions(2); }
  const AnsiString& Close() const { return Captions(3); }
  const AnsiString& MoveUp() const { return Captions(4); }
  const AnsiString& MoveDown() const { return Captions(5); }
  const AnsiString& TextOptions() const { return Captions(6); }
  const AnsiString& NoTextLabels() const { return Captions(7); }
  const AnsiString& ShowTextLabels() const { return Captions(8); }
  const AnsiString& SelectiveTextOnRight() const { return Captions(9); }
  void Assign(TPersistent* Source) override;

private:
  AnsiString captions_[9];
};

class TUiToolbar : public TUiCustomPanel {
public:
  explicit TUiToolbar(TComponent* AOwner);
  ~TUiToolbar() override;

  TAlign Align() const { return TUiCustomPanel::Align(); }
  virtual void SetAlign(TAlign v);
  bool AutoResize() const { return autoResize_; }
  virtual void SetAutoResize(bool v);
  bool AutoStyle() const { return autoStyle_; }
  void SetAutoStyle(bool v) { autoStyle_ = v; }
  TBitmap* Background() const { return background_.get(); }
  virtual void SetBackground(TBitmap* v);
  TUiCustomizeCaptions* CustomizeCaptions() const { return customizeCaptions_.get(); }
  virtual void SetCustomizeCaptions(TUiCustomizeCaptions* v);
  TCustomImageList* Images() const { return images_; }
  virtual void SetImages(TCustomImageList* v);
  int Margin() const { return margin_; }
  virtual void SetMargin(int v);
  int TopMargin() const { return topMargin_; }
  virtual void SetTopMargin(int v);
  TOrientation Orientation() const { return orientation_; }
  virtual void SetOrientation(TOrientation v);
  int RowHeight() const { return rowHeight_; }
  virtual void SetRowHeight(int v);
  bool ShowButtonCaptions() const { return showButtonCaptions_; }
  virtual void SetShowButtonCaptions(bool v);
  TButtonLayout ButtonLayout() const { return buttonLayout_; }
  virtual void SetButtonLayout(TButtonLayout v);
  int ButtonWidth() const { return buttonWidth_; }
  virtual void SetButtonWidth(int v);
  int ButtonHeight() const { return buttonHeight_; }
  virtual void SetButtonHeight(int v);
  bool ShowDivider() const { return showDivider_; }
  virtual void SetShowDivider(bool v);
  TUiToolbarTextOptions TextOptions() const { return textOptions_; }
  virtual void SetTextOptions(TUiToolbarTextOptions v);
  bool WrapControls() const { return wrapControls_; }
  virtual void SetWrapControls(bool v);
  TUiRegIniFile* RegIniFile() const { return regIniFile_; }
  virtual void SetRegIniFile(TUiRegIniFile* v);
  TUiToolbarControlList* ControlList() const { return controlList_.get(); }

  TNotifyEvent OnVisibleChanged;

  // The pitch of a row (column).
  virtual int GetRowHeight(int Row);
  virtual void PositionControl(int Index, int Row, int& Position);
  virtual void ApplyAutoStyle(TAlign Value);
  // False on a parent that lays out its own children (class "TPageScroller"
  // or "TToolbar").
  virtual void CheckAutoResizeParent(bool& Value);
  virtual void PositionControls();
  virtual void SetButtonSize(int Width, int Height, bool ShowCaptions, TButtonLayout Layout);

  void SetParent(TWinControl* AParent) override;
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void DrawCaption(TRect Rect) override;
  void SetBorderInner(TFrameStyle v) override;
  void SetBorderOuter(TFrameStyle v) override;
  void SetBorderSides(TSides v) override;
  void Dispatch(TMessage& Message) override;

protected:
  virtual std::unique_ptr<TUiToolbarControlList> CreateControlList();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;

private:
  void ButtonSettingChanged(UINT Notice);
  void ResizeTo(int Width, int Height);
  bool autoResize_ = true;
  bool autoStyle_ = true;
  std::unique_ptr<TBitmap> background_;
  std::unique_ptr<TUiCustomizeCaptions> customizeCaptions_;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TChangeLink> imageChangeLink_;
  int margin_ = 4;
  int topMargin_ = 2;
  TOrientation orientation_ = orHorizontal;
  int rowHeight_ = 25;
  bool showButtonCaptions_ = false;
  TButtonLayout buttonLayout_ = blGlyphLeft;
  int buttonWidth_ = 25;
  int buttonHeight_ = 25;
  bool showDivider_ = true;
  TUiToolbarTextOptions textOptions_ = TUiToolbarTextOptions::ttoNoTextLabels;
  bool wrapControls_ = true;
  TUiRegIniFile* regIniFile_ = nullptr;
  std::unique_ptr<TUiToolbarControlList> controlList_;
  bool changingTextOptions_ = false;
  bool positioning_ = false;
};
