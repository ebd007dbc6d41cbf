#pragma once
// The document tab bar: one tab per open document, drawn by the bar itself
// in two styles along any of the four sides, with per-tab or bar close
// buttons, an arrow scroller for tabs that do not fit, hover highlighting
// and rearranging by dragging.
//
// Tabs live in a collection (DocTabs); the bar keeps the shown tabs in
// display order in two parallel lists (the tab list of padded captions and
// the index list of collection indices). TabIndex is a display position.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"
#include "tabs/DocTabDraw.h"
#include "tabs/DocTabLayout.h"
#include "tabs/DocTabTypes.h"

class TDocTabSet;

// ---------------------------------------------------------------------------
// One tab.
class TTabCollectionItem : public TCollectionItem {
public:
  explicit TTabCollectionItem(TCollection* Collection);
  ~TTabCollectionItem() override;

  // Copies the caption, visibility, close button, colours, gradient
  // directions, image and tag (not Enable), without touching the bar.
  void Assign(TPersistent* Source) override;
  // "Tab " + collection index + " : " + caption.
  AnsiString DisplayName() const override;
  void DefineProperties(TFiler* Filer) override;
  // Moves a shown tab to another display position; false when it is there
  // already. Raises "Invalid Index" for a position past the shown tabs.
  bool MoveTo(int Position);

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool ShowClose() const { return showClose_; }
  void SetShowClose(bool v);
  int Tag() const { return tag_; }
  void SetTag(int v) { tag_ = v; }
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor v);
  TColor TabColor() const { return tabColor_; }
  void SetTabColor(TColor v);
  TColor TabColorTo() const { return tabColorTo_; }
  void SetTabColorTo(TColor v);
  TGradientDirection TabGradientDirection() const { return tabGradientDirection_; }
  void SetTabGradientDirection(TGradientDirection v);
  TGradientDirection HoverGradientDirection() const { return hoverGradientDirection_; }
  void SetHoverGradientDirection(TGradientDirection v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool Enable() const { return enable_; }
  void SetEnable(bool v);
  // Index among the shown tabs; meaningful only while Visible.
  int DisplayPosition() const { return displayPos_; }

private:
  friend class TDocTabSet;
  TDocTabSet* Bar() const;
  AnsiString caption_;
  bool visible_ = true;
  bool showClose_ = false;
  int tag_ = 0;
  TColor textColor_ = clBlack;
  TColor tabColor_ = clWindow;
  TColor tabColorTo_ = clNone;
  TGradientDirection tabGradientDirection_ = gdVertical;
  TGradientDirection hoverGradientDirection_ = gdVertical;
  int imageIndex_ = 0;
  int displayPos_ = 0;
  bool enable_ = true;
};

// The bar's tabs.
class TTabCollection : public TCollection {
public:
  explicit TTabCollection(TDocTabSet* Bar);
  TTabCollectionItem* Add();
  TTabCollectionItem* Items(int Index) const;
  TTabCollectionItem* operator[](int Index) const { return Items(Index); }
  TDocTabSet* TabSet() const { return bar_; }

private:
  TDocTabSet* bar_;
};

// The captions of the shown tabs in display order. Its edits keep the bar's
// selection in step (without OnChange) and repaint the bar.
class TTabList : public TStringList {
public:
  explicit TTabList(TDocTabSet* Bar) : bar_(Bar) {}
  int AddObject(const AnsiString& S, TObject* AObject) override;
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void AddStrings(TStrings* Strings) override;

protected:
  void Put(int Index, const AnsiString& S) override;

private:
  TDocTabSet* bar_;
};

// The margins of a tab's content. A change of one margin through its writer
// fires OnChange; Assign copies all three without notice.
class TTabMargin : public TPersistent {
public:
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;
  int LeftMargin() const { return left_; }
  void SetLeftMargin(int v);
  int TopMargin() const { return top_; }
  void SetTopMargin(int v);
  int RightMargin() const { return right_; }
  void SetRightMargin(int v);
  TNotifyEvent OnChange;

private:
  int left_ = 0, top_ = 0, right_ = 0;
};

// ---------------------------------------------------------------------------
// The pair of arrows that pages the bar's first drawn tab.
class TScroller : public TCustomControl {
public:
  explicit TScroller(TComponent* AOwner);

  int Min() const { return min_; }
  // Taken only when below Max.
  void SetMin(int v);
  int Max() const { return max_; }
  // Taken only when not below Min.
  void SetMax(int v);
  int Position() const { return position_; }
  // Clamped to Min .. Max; a change repaints and fires OnClick.
  void SetPosition(int v);
  int Change() const { return change_; }
  void SetChange(int v) { change_ = v; }
  TColor ArrowColor() const { return arrowColor_; }
  void SetArrowColor(TColor v);
  TScrollPosition ScrollPosition() const { return scrollPosition_; }
  void SetScrollPosition(TScrollPosition v);

  // Keeps the scroller at its fixed size.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;

private:
  int AlongOf(int X, int Y) const { return scrollPosition_ == spVertical ? Y : X; }
  bool InSide(int X, int Y) const;
  int min_ = 0, max_ = 0, position_ = 0, change_ = 1;
  TColor arrowColor_ = cl3DDkShadow;
  TScrollPosition scrollPosition_ = spHorizontal;
  bool tracking_ = false;
  bool pressed_ = false;
  int side_ = 0;
};

// ---------------------------------------------------------------------------
class TDocTabSet : public TCustomControl {
public:
  explicit TDocTabSet(TComponent* AOwner);
  ~TDocTabSet() override;

  // --- Tabs and selection
  TTabCollection* DocTabs() const { return docTabs_.get(); }
  // Display position of the selected tab, -1 when none.
  int TabIndex() const { return tabIndex_; }
  // Selects a shown tab: raises "Tab index out of bounds" outside -1 .. shown
  // count - 1; a disabled tab or a refused OnChange leaves it as it was.
  // -1 clears the selection without asking OnChange (there is no tab to name).
  void SetTabIndex(int v);
  // Steps the selection forwards or backwards, wrapping around.
  void SelectNext(bool GoForward);
  // Closes the selected tab as its close button does.
  void CloseActiveTab();
  // The captions of the shown tabs as drawn (padded for close boxes).
  TTabList* Tabs() const { return tabList_.get(); }
  // Collection index of the tab at a display position.
  int CollectionIndexAt(int Position) const;
  // The number of tabs that fit from the first drawn one.
  int VisibleTabs() const { return visibleTabs_; }
  // Display position of the first drawn tab.
  int FirstIndex() const { return firstIndex_; }
  void SetFirstIndex(int v);
  // The tabs drawn by the last paint.
  const std::vector<doctabs::Slot>& Slots() const { return slots_; }
  // Thickness of the tab row.
  int TabRowExtent() const { return extent_; }
  // Display position of the tab under the mouse, -1 when none.
  int HoverIndex() const { return hoverIndex_; }
  TScroller* Scroller() const { return scroller_.get(); }
  AnsiString Version() const { return "1.5.0.0"; }
  void SetVersion(const AnsiString&) {}

  // --- Appearance and behaviour
  TDocTabStyle TabStyle() const { return tabStyle_; }
  void SetTabStyle(TDocTabStyle v);
  TDocTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TDocTabPosition v);
  TCloseButtonPos CloseButtonAt() const { return closeButtonAt_; }
  void SetCloseButtonAt(TCloseButtonPos v);
  TShowScroller ShowScroller() const { return showScroller_; }
  void SetShowScroller(TShowScroller v);
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool v);
  bool TabRearrange() const { return tabRearrange_; }
  void SetTabRearrange(bool v) { tabRearrange_ = v; }
  bool FreeOnClose() const { return freeOnClose_; }
  void SetFreeOnClose(bool v) { freeOnClose_ = v; }
  int StartMargin() const { return startMargin_; }
  void SetStartMargin(int v);
  int EndMargin() const { return endMargin_; }
  void SetEndMargin(int v);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int v);
  TTabMargin* TabMargin() const { return tabMargin_.get(); }
  void SetTabMargin(TTabMargin* v);
  int TabOverlap() const { return tabOverlap_; }
  void SetTabOverlap(int v);
  int LowerSelected() const { return lowerSelected_; }
  void SetLowerSelected(int v);
  bool SoftTop() const { return softTop_; }
  void SetSoftTop(bool v);
  bool ShowFocus() const { return showFocus_; }
  void SetShowFocus(bool v);

  TColor SelectedColor() const { return selectedColor_; }
  void SetSelectedColor(TColor v);
  TColor SelectedColorTo() const { return selectedColorTo_; }
  void SetSelectedColorTo(TColor v);
  TColor UnselectedColor() const { return unselectedColor_; }
  void SetUnselectedColor(TColor v);
  TColor UnSelectedColorTo() const { return unselectedColorTo_; }
  void SetUnSelectedColorTo(TColor v);
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor v);
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor v);
  TColor TabBorderColor() const { return tabBorderColor_; }
  void SetTabBorderColor(TColor v);
  TColor TabHoverColor() const { return tabHoverColor_; }
  void SetTabHoverColor(TColor v);
  TColor TabHoverColorTo() const { return tabHoverColorTo_; }
  void SetTabHoverColorTo(TColor v);
  TColor TabHoverBorder() const { return tabHoverBorder_; }
  void SetTabHoverBorder(TColor v);
  TGradientDirection GradientDirection() const { return gradientDirection_; }
  void SetGradientDirection(TGradientDirection v);
  TGradientDirection HoverGradientDirection() const { return hoverGradientDirection_; }
  void SetHoverGradientDirection(TGradientDirection v) { hoverGradientDirection_ = v; }

  TBitmap* TabBackGround() const { return tabBackGround_.get(); }
  void SetTabBackGround(TBitmap* v);
  TBitmap* TabBackGroundSelected() const { return tabBackGroundSelected_.get(); }
  void SetTabBackGroundSelected(TBitmap* v);
  TBitmap* CloseGlyph() const { return closeGlyph_.get(); }
  void SetCloseGlyph(TBitmap* v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  TFont* ActiveFont() const { return activeFont_.get(); }
  void SetActiveFont(TFont* v);

  // --- Events
  TTabChangeEvent OnChange;
  TCanCloseEvent OnCanClose;
  TTabCloseEvent OnTabClose;
  TTabMovedEvent OnTabMoved;
  TMeasureTabEvent OnMeasureTab;
  // The unpublished drawing event behind DrawTab.
  std::function<void(TObject* Sender, int Index, const TRect& Rect, bool Selected)> OnDrawTab;

  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  // The stored properties; "TabOrder" and "TabStop" of older forms are read
  // and dropped.
  void DefineProperties(TFiler* Filer) override;

  // The length of the tab at a display position, as fitted.
  int TabLength(int Position);
  // Refreshes the tab-list texts: trims them and pads captions of tabs with
  // their own close box.
  void RefreshTabTexts();

protected:
  void Paint() override;
  virtual void DrawTab(int Index, const TRect& Rect, bool Selected);
  virtual void MeasureTab(int Index, int& TabWidth);
  void CreateParams(TCreateParams& Params) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void FontChanged() override;
  void Resize() override;

private:
  friend class TTabCollectionItem;
  friend class TTabList;

  struct IndexEntry {
    AnsiString caption;
    int index = 0;
  };

  // Model
  int ShownCount() const { return tabList_ ? tabList_->Count() : 0; }
  TTabCollectionItem* ItemAt(int Position) const;
  void ItemAdded(TTabCollectionItem* Item);
  void ItemFreed(TTabCollectionItem* Item, int Index, int SelectedBefore);
  void ItemShown(TTabCollectionItem* Item);
  void ItemHidden(TTabCollectionItem* Item);
  void RemoveShown(TTabCollectionItem* Item);
  void DoClick();
  // ID of the selected tab's item, -1 when none.
  int SelectedId() const;
  // Brackets a change of the lists. When it leaves another tab selected,
  // OnChange reports the new one and OnClick follows, so a host never keeps
  // following a tab that went away; clicks of the lists wait till the end.
  void BeginWatch();
  void EndWatch(int OldId);
  void Changed();  // repaint
  bool Destroying() const { return ComponentState().Contains(TComponentStateE::csDestroying); }
  bool Designing() const { return ComponentState().Contains(TComponentStateE::csDesigning); }
  void MarginChanged(TObject* Sender);

  // Layout
  bool Side() const { return doctabs::IsSide(tabPosition_); }
  int BarLength() { return Side() ? Height() : Width(); }
  int SpanStart() const { return startMargin_ + 9; }
  int SpanEnd();
  int ScrollerLength() const { return 23; }
  void Fit(int end);
  void LayoutForPaint();
  void ScrollInView();
  void ResizeRefit();
  void UpdateExtent();
  TRect SlotRect(int Slot) const;

  // Painting
  void SizeBuffer(int Width, int Height);
  // Draws the tab of a slot; answers false when it is put aside to be
  // drawn last on its own background bitmap.
  bool PaintTab(HDC dc, int Slot);
  void PaintPutAside(HDC dc, int Slot);
  void DrawTabContent(HDC dc, int Position, const TRect& R, bool Selected);
  void DrawCloseBoxAt(HDC dc, const TRect& R, doctabs::TCloseBoxState State, bool Lowered);
  void DrawBaseLine(HDC dc);
  void DrawBarButtonOn(HDC dc, bool Pressed, bool Bold);
  void RebuildGreyGlyph();
  doctabs::Glyph GlyphOf(TBitmap* b);
  int TextWidthOf(TFont* Font, const AnsiString& Text);
  int ImageWidth() const;
  int ImageHeight() const;
  bool SelectedHasClose() const;
  // Slot of the selected tab among the drawn ones, -1 when it is not drawn.
  int SelectedSlot() const;
  void DrawSelectedCloseBox(doctabs::TCloseBoxState State);

  // Mouse
  int HitTest(int X, int Y) const;
  bool InTabRow(int X, int Y) const;
  bool InSelectedCloseBox(int X, int Y) const;
  void MouseLeft();

  std::unique_ptr<TTabCollection> docTabs_;
  std::unique_ptr<TTabList> tabList_;
  std::vector<IndexEntry> indexList_;
  int tabIndex_ = -1;
  int firstIndex_ = 0;
  int visibleTabs_ = 0;
  TDocTabStyle tabStyle_ = tsClassic;
  TDocTabPosition tabPosition_ = pTop;
  TCloseButtonPos closeButtonAt_ = cbTabs;
  TShowScroller showScroller_ = ssAlways;
  bool autoScroll_ = true;
  bool tabRearrange_ = false;
  bool freeOnClose_ = false;
  int startMargin_ = 5;
  int endMargin_ = 5;
  int tabHeight_ = 20;
  std::unique_ptr<TTabMargin> tabMargin_;
  int tabOverlap_ = 0;
  int lowerSelected_ = 2;
  bool softTop_ = false;
  bool showFocus_ = false;
  TColor selectedColor_ = clBtnFace;
  TColor selectedColorTo_ = clNone;
  TColor unselectedColor_ = clWindow;
  TColor unselectedColorTo_ = clNone;
  TColor backgroundColor_ = clBtnFace;
  TColor textColor_ = clBlack;
  TColor tabBorderColor_ = 0x808080;
  TColor tabHoverColor_ = clNone;
  TColor tabHoverColorTo_ = clNone;
  TColor tabHoverBorder_ = clNone;
  TGradientDirection gradientDirection_ = gdVertical;
  TGradientDirection hoverGradientDirection_ = gdVertical;
  std::unique_ptr<TBitmap> tabBackGround_;
  std::unique_ptr<TBitmap> tabBackGroundSelected_;
  std::unique_ptr<TBitmap> closeGlyph_;
  std::unique_ptr<TBitmap> greyGlyph_;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TFont> activeFont_;

  // The drawing buffer (a memory context with a bitmap of the client size)
  // and a context for measuring text.
  HDC bufferDC_ = nullptr;
  HBITMAP bufferBitmap_ = nullptr;
  HBITMAP bufferOld_ = nullptr;
  int bufferWidth_ = 0, bufferHeight_ = 0;
  HDC measureDC_ = nullptr;
  std::unique_ptr<TScroller> scroller_;
  int extent_ = 20;
  std::vector<doctabs::Slot> slots_;
  int spanEnd_ = 0;  // end of the span of the last fitting
  int hoverIndex_ = -1;
  bool closeHot_ = false;
  bool barButtonPressed_ = false;
  bool resized_ = false;
  bool trackingLeave_ = false;  // mouse-leave tracking requested
  bool placingScroller_ = false;
  int watching_ = 0;
  bool clickPending_ = false;
  int lastWidth_ = -1, lastHeight_ = -1;
};
