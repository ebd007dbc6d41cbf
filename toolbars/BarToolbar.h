#pragma once
// The toolbar: a dockable window that shows an item tree through a view.
// It lays itself out for the dock it is on (a row, a column, a floating
// window of chosen width), wraps or hides its tail behind a chevron when
// its row is too short, turns its child controls into control items, and
// with MenuBar set it is the form's menu bar: Alt and Alt+letter open its
// menus. Toolbars that process shortcuts take their items' shortcuts for
// their form.

#include <memory>
#include <vector>

#include "toolbars/BarDock.h"
#include "toolbars/BarHook.h"
#include "toolbars/BarItem.h"

class TBarCustomToolbar;

enum class TBarChevronPriorityForNewItems { bcpHighest, bcpLowest };
using enum TBarChevronPriorityForNewItems;

// The view of a toolbar: it reports its layout's size to the toolbar.
class TBarToolbarView : public TBarView {
public:
  TBarToolbarView(TBarCustomToolbar* AToolbar, TBarCustomItem* AParentItem, bool AUsePriorityList);
  TBarCustomToolbar* Toolbar() const { return toolbar_; }

  // The size becomes the toolbar's base size; the toolbar re-arranges when
  // the size changed outside its own arranging.
  void AutoSize(int Width, int Height) override;
  void DoUpdatePositions(TPoint& Size) override;
  TBarCustomItem* GetChevronItem() override;
  // The system font with SystemFont, else the toolbar's font.
  TFont* GetFont() override;
  // Also forgets the length the dock shrank the toolbar to.
  void InvalidatePositions() override;

private:
  TBarCustomToolbar* toolbar_;
};

// The button at the end of a toolbar too short for its items: its popup
// shows the items that did not fit.
class TBarChevronItem : public TBarCustomItem {
public:
  explicit TBarChevronItem(TBarCustomToolbar* AToolbar);
  TBarView* GetChevronParentView() override;
  TBarItemViewerClass GetViewerClass() override;

private:
  TBarCustomToolbar* toolbar_;
};

class TBarChevronItemViewer : public TBarItemViewer {
public:
  using TBarItemViewer::TBarItemViewer;
  // 12 pixels along the flow.
  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  // The button's frame (sunken when pushed, raised when hot) and the
  // chevron glyph, one pixel lower and further when pushed.
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  bool UsesSameWidth() override { return false; }
};

// The 8 by 8 glyphs of the chevron, rows from the top, the high bit the
// leftmost pixel: for a vertical view and for the others.
extern const unsigned char kChevronGlyphVertical[8];
extern const unsigned char kChevronGlyphHorizontal[8];

class TBarCustomToolbar : public TBarCustomDockableWindow, public IBarItems {
public:
  explicit TBarCustomToolbar(TComponent* AOwner);
  ~TBarCustomToolbar() override;

  // Properties
  const WideString& ChevronHint() const { return chevronHint_; }
  void SetChevronHint(const WideString& Value);
  bool ChevronMoveItems() const { return chevronMoveItems_; }
  void SetChevronMoveItems(bool Value);
  TBarChevronPriorityForNewItems ChevronPriorityForNewItems() const { return chevronPriorityForNewItems_; }
  void SetChevronPriorityForNewItems(TBarChevronPriorityForNewItems Value);
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* Value);
  TBarRootItem* Items() const { return items_; }
  TBarCustomItem* LinkSubitems() const;
  void SetLinkSubitems(TBarCustomItem* Value);
  bool MenuBar() const { return menuBar_; }
  void SetMenuBar(bool Value);
  TBarItemOptions Options() const;
  void SetOptions(TBarItemOptions Value);
  bool ProcessShortCuts() const { return processShortCuts_; }
  void SetProcessShortCuts(bool Value);
  TBarShrinkMode ShrinkMode() const { return shrinkMode_; }
  void SetShrinkMode(TBarShrinkMode Value);
  bool SystemFont() const { return systemFont_; }
  void SetSystemFont(bool Value);
  bool UpdateActions() const { return updateActions_; }
  void SetUpdateActions(bool Value) { updateActions_ = Value; }
  // The wrap width while floating; 0 for no limit.
  int FloatingWidth() const { return floatingWidth_; }
  void SetFloatingWidth(int Value);
  TShortCutEvent OnShortCut;

  TBarToolbarView* View() const { return view_.get(); }
  TBarChevronItem* ChevronItem() const { return chevronItem_; }
  // The size the view's layout last reported.
  TPoint BaseSize() const { return baseSize_; }

  void BeginUpdate();
  void EndUpdate();
  // A control item for a child control, inserted into Items at Index; at
  // design time named "BarControlItem%d" with the first free number.
  TBarControlItem* CreateControlItem(int Index, TControl* AControl);
  // OnShortCut first, then the item tree's shortcuts.
  bool IsShortCut(TMessage& Message);
  // Opens the top-level item whose accelerator is Key through the menu
  // loop's keyboard entry (Key 0: selects the first item); false when no
  // item has it.
  bool KeyboardOpen(char16_t Key, bool RequirePrimary);

  // The floating sizes the resize offers (client sizes, sorted by the
  // dragged edge's direction), as the resize computes them.
  virtual void BuildPotentialSizeList(std::vector<TPoint>& List);

  // IBarItems
  TBarCustomItem* GetItems() override { return items_; }

  // The dockable window
  TPoint ArrangeControls(TBarDockType DockType) override;
  void GetBaseSize(TPoint& Size) override;
  void GetMinShrinkSize(int& MinSize) override;
  TBarShrinkMode GetShrinkMode() override { return shrinkMode_; }
  bool ControlExistsAtPos(TPoint P) override;
  void WritePositionData(const TPositionHookData& Data) override;
  void ReadPositionData(const TPositionHookData& Data) override;
  void ResizeBegin(int Edge) override;
  bool ResizeTrack(int Edge, TPoint Cursor, TSize& ClientSize) override;
  void ResizeTrackAccept(TSize ClientSize) override;
  void ResizeEnd() override;
  void InitiateAction();

  void Dispatch(TMessage& Message) override;
  // The child controls in the order of their items in the view (those
  // without an item after them, in their own order).
  void GetTabOrderList(std::vector<TWinControl*>& List) override;

protected:
  void Loaded() override;
  void CreateWnd() override;
  void DefineProperties(TFiler* Filer) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  // The class choices of the root item, the chevron item and the view.
  virtual TBarRootItem* CreateRootItem();
  virtual TBarChevronItem* CreateChevronItem();
  virtual TBarToolbarView* CreateView();
  // Builds the chevron item and the view. The constructor calls it; a
  // derived toolbar whose class choices differ calls it again from its own
  // constructor, before any item is added.
  void Init();

private:
  friend class TBarToolbarView;
  struct ResizeState;

  void ViewAutoSized(int Width, int Height);
  TPoint LayoutFor(TBarDockType DockType);
  int ChevronLength();
  void SyncControlItems();
  void UpdateShortCutRegistration();
  void UpdateMenuBarHook();
  static void MenuBarHookProc(TBarHookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam);

  TBarRootItem* items_ = nullptr;
  TBarChevronItem* chevronItem_ = nullptr;
  std::unique_ptr<TBarToolbarView> view_;
  WideString chevronHint_;
  bool chevronMoveItems_ = true;
  TBarChevronPriorityForNewItems chevronPriorityForNewItems_ = bcpHighest;
  bool menuBar_ = false;
  bool processShortCuts_ = false;
  TBarShrinkMode shrinkMode_ = bsmChevron;
  bool systemFont_ = true;
  bool updateActions_ = true;
  int floatingWidth_ = 0;
  TPoint baseSize_{0, 0};
  int arranging_ = 0;
  int inArrange_ = 0;
  bool registeredForShortCuts_ = false;
  bool menuBarHooked_ = false;
  std::unique_ptr<ResizeState> resize_;
};

class TBarToolbar : public TBarCustomToolbar {
public:
  using TBarCustomToolbar::TBarCustomToolbar;
};

// The pattern of the names of control items made at design time.
constexpr const char* kBarControlItemNamePattern = "BarControlItem%d";
