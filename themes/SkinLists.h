#pragma once
// Scrollable lists of strings inside menus and toolbars: a themed item whose
// viewer draws a column of rows and, when they do not all fit, a scroll bar
// of its own beside them. The combo-box item opens such a list in its popup.

#include <functional>
#include <memory>
#include <vector>

#include "themes/Skin.h"
#include "themes/SkinStrUtils.h"

// A scroll bar drawn on a window's context by the list that owns it (no
// window of its own): five parts, the thumb dragged, the buttons and page
// areas repeating while held, and an automatic scroll by steps.
class TSkinScrollBar : public TObject {
public:
  enum : int { sbpNone = 0, sbpLineBack = 1, sbpPageBack = 2, sbpThumb = 3, sbpPageForward = 4, sbpLineForward = 5 };
  // Timer ids on the bar's utility window.
  enum : UINT_PTR { kRepeatTimer = 1, kAutoScrollTimer = 2 };

  TSkinScrollBar();
  ~TSkinScrollBar() override;
  TSkinScrollBar(const TSkinScrollBar&) = delete;
  TSkinScrollBar& operator=(const TSkinScrollBar&) = delete;

  // In the coordinates of the window it is drawn on.
  const TRect& BoundsRect() const { return bounds_; }
  void SetBounds(const TRect& R);
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  // 1 vertical, anything else horizontal.
  int Kind() const { return kind_; }
  void SetKind(int V);
  int Position() const { return position_; }
  // Kept within 0..Range - PageSize; a change repaints and tells OnChange.
  void SetPosition(int V);
  int Range() const { return range_; }
  void SetRange(int V);
  int Increment() const { return increment_; }
  void SetIncrement(int V) { increment_ = V; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int V);
  // There is something to scroll.
  bool Enabled() const { return range_ > 0 && range_ > pageSize_; }
  bool HasThumb() const;
  // A part's rectangle (empty when the part is not there).
  TRect PartRect(int Part) const;
  int PartAt(TPoint P) const;
  int PressedPart() const { return pressedPart_; }

  // The mouse, in the coordinates of BoundsRect.
  void MouseDown(int X, int Y);
  void MouseMove(int X, int Y);
  void MouseUp(int X, int Y);

  // Position + Step every Interval milliseconds until stopped; one step at
  // once.
  void StartAutoScroll(int Step, int Interval);
  void StopAutoScroll();
  bool AutoScrolling() const { return autoScrolling_; }
  int AutoScrollStep() const { return autoStep_; }
  int AutoScrollInterval() const { return autoInterval_; }

  void Paint(HDC DC);
  // The window the bar draws itself on when it changes outside painting.
  HWND PaintWindow = nullptr;
  // Where the bar's coordinates start in that window.
  TPoint PaintOrigin{0, 0};
  std::function<void(TSkinScrollBar* Sender)> OnChange;

  // The bar's utility window (made on demand; its timers tick through it).
  HWND UtilWindow();

private:
  struct Layout {
    int button = 0;     // each button's length
    int track = 0;      // between the buttons
    int thumb = 0;      // 0: no thumb
    int offset = 0;     // of the thumb in the track
    bool minimum = false;  // the thumb took its least length
  };
  Layout ComputeLayout() const;
  int Length() const { return kind_ == 1 ? bounds_.Height() : bounds_.Width(); }
  int Along(int X, int Y) const { return kind_ == 1 ? Y : X; }
  TRect Span(int From, int To) const;
  void Step(int Part);
  void Redraw();
  void TimerMessage(TMessage& Message);

  TRect bounds_{0, 0, 0, 0};
  int kind_ = 1;
  int position_ = 0;
  int range_ = 0;
  int increment_ = 1;
  int pageSize_ = 0;
  int pressedPart_ = sbpNone;
  TPoint pressPoint_{0, 0};
  int pressPosition_ = 0;
  TPoint mousePoint_{0, 0};
  HWND util_ = nullptr;
  int autoStep_ = 0;
  int autoInterval_ = 0;
  bool autoScrolling_ = false;
  bool repeating_ = false;
  bool updating_ = false;
};

class TSkinCustomListViewer;

// (Sender, ACanvas, ARect, AIndex, AHoverIndex, DrawDefault)
using TSkinLPaintEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex,
                       bool& DrawDefault)>;
using TSkinLMeasureHeight = std::function<void(TObject* Sender, TCanvas* ACanvas, int& AHeight)>;
using TSkinLMeasureWidth = std::function<void(TObject* Sender, TCanvas* ACanvas, int AIndex, int& AWidth)>;
using TSkinLAdjustImageIndex = std::function<void(TObject* Sender, int AItemIndex, int& ImageIndex)>;

// A list of rows in a menu or toolbar. MinWidth (the item's) starts at 32.
class TSkinCustomList : public TSkinCustomItem {
public:
  explicit TSkinCustomList(TComponent* AOwner);
  ~TSkinCustomList() override;

  int ItemIndex() const { return itemIndex_; }
  // Below 0 gives -1; open viewers take the index and scroll it into view.
  void SetItemIndex(int V);
  // 0: no limit; applies when above MinWidth.
  int MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int V);
  int MaxVisibleItems() const { return maxVisibleItems_; }
  void SetMaxVisibleItems(int V);
  bool ShowImages() const { return showImages_; }
  void SetShowImages(bool V);

  TSkinLAdjustImageIndex OnAdjustImageIndex;
  TNotifyEvent OnChange;
  TSkinLPaintEvent OnClearItem;
  TSkinLPaintEvent OnDrawItem;
  TSkinLMeasureHeight OnMeasureHeight;
  TSkinLMeasureWidth OnMeasureWidth;

  // True: draw the default.
  virtual bool DoClearItem(TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex);
  virtual bool DoDrawItem(TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex);
  virtual void DoMeasureHeight(TCanvas* ACanvas, int& AHeight);
  virtual void DoMeasureWidth(TCanvas* ACanvas, int AIndex, int& AWidth);
  virtual void DrawItem(TCanvas* ACanvas, const TRect& ARect, int AIndex, int AHoverIndex);
  virtual int GetImageIndex(int AIndex);
  virtual WideString GetItemText(int AIndex);
  virtual int GetCount() { return 0; }
  virtual void DoChange();
  // A viewer's hovered row changed.
  virtual void DoHover(int AIndex) { (void)AIndex; }

  TBarItemViewerClass GetViewerClass() override;

  // The open viewers of the list.
  const std::vector<TSkinCustomListViewer*>& Viewers() const { return viewers_; }

private:
  friend class TSkinCustomListViewer;
  int itemIndex_ = -1;
  int maxWidth_ = 0;
  int maxVisibleItems_ = 8;
  bool showImages_ = false;
  std::vector<TSkinCustomListViewer*> viewers_;
};

class TSkinStringList : public TSkinCustomList {
public:
  explicit TSkinStringList(TComponent* AOwner);
  ~TSkinStringList() override;
  TStringListW* Lines() const { return lines_.get(); }
  // Copies the lines.
  void SetLines(TStringListW* V);
  WideString GetItemText(int AIndex) override;
  int GetCount() override { return lines_->Count(); }

private:
  std::unique_ptr<TStringListW> lines_;
};

class TSkinCustomListViewer : public TSkinItemViewer {
public:
  TSkinCustomListViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel);
  ~TSkinCustomListViewer() override;

  void CalcSize(TCanvas* Canvas, int& Width, int& Height) override;
  int GetAccRole() override { return 33; }  // list
  bool IsToolbarSize() override { return true; }
  bool IsPtInButtonPart(int, int) override { return true; }
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) override;
  void MouseMove(int X, int Y) override;
  void MouseUp(int X, int Y, bool MouseWasDownOnMenu) override;
  void MouseWheel(int WheelDelta, int X, int Y) override;
  void Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
             bool UseDisabledShadow) override;
  // The row height ("Q" + 2, images, OnMeasureHeight), at least 1.
  virtual int GetItemHeight(TCanvas* Canvas);
  virtual int GetItemWidth(TCanvas* Canvas, int AIndex);

  TSkinCustomList* List() const { return static_cast<TSkinCustomList*>(Item()); }
  int HoverIndex() const { return hoverIndex_; }
  int TopIndex() const { return topIndex_; }
  int VisibleCount() const { return visibleCount_; }
  int ItemHeight() const { return itemHeight_; }
  int ItemCount() const { return itemCount_; }
  // Null while every row fits.
  TSkinScrollBar* ScrollBar() const { return scrollBar_.get(); }
  // The row at a point of the viewer, or -1.
  int ItemAt(int X, int Y) const;
  // Moves the hovered row, scrolling it into view, and redraws the rows
  // that changed.
  void SetHoverIndex(int Index);
  void SetTopIndex(int Index);
  // Takes the list's index: hovered and scrolled into view.
  void TakeItemIndex();

private:
  TRect RowRect(int Index) const;  // in the view's window
  void DrawRows(const std::vector<int>& Rows);
  void UpdateScrollBar();
  void ScrollIntoView(int Index);
  void AutoScroll(int Y);
  TFont* ViewFont();
  int ScrollBarLeft() const;

  int itemCount_ = 0;
  int itemHeight_ = 1;
  int hoverIndex_ = -1;
  int topIndex_ = 0;
  int visibleCount_ = 1;
  std::unique_ptr<TSkinScrollBar> scrollBar_;
  int scrollBarWidth_ = 0;
  int wheelAccumulator_ = 0;
  bool pressed_ = false;
  bool scrollBarPressed_ = false;
  bool measured_ = false;
};
