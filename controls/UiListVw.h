#pragma once
// The framed list view: the shared colour and frame state, a last column
// filling the remaining width in the report view, sort marks in the header
// (the header's own or drawn by the list), an alphabetic sort on a column
// click, check-box changes that may be refused, label editing only on the
// label in a row-select report, an item context menu with its own event and
// keys, and wheel scrolling by pixel steps.

#include "controls/UiFramedControl.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"

enum class TUiLVHeaderSortDisplayMode { hsdmNone, hsdmLeftAlign, hsdmRightOfText, hsdmRightAlign };

using TUiLVOnItemContextMenuEvent =
    std::function<void(TObject* Sender, TListItem* Item, TPoint& Pos, TPopupMenu*& Menu)>;
using TUiLVCheckStateChanging =
    std::function<void(TObject* Sender, TListItem* Item, bool ToBeChecked, bool& AllowChange)>;
using TLVNotifyEvent = std::function<void(TObject* Sender, TListItem* Item)>;

// Posted by the list to itself (and by its users) to have the header's
// item formats written again.
constexpr UINT UM_UPDATEHEADERFORMATS = 1124;

class TUiCustomListView : public TUiFramedControl<TCustomListView> {
  using Base = TUiFramedControl<TCustomListView>;

public:
  explicit TUiCustomListView(TComponent* AOwner);
  ~TUiCustomListView() override;

  bool FillLastColumn() const { return fillLastColumn_; }
  virtual void SetFillLastColumn(bool v);
  bool AlphaSortAll() const { return alphaSortAll_; }
  void SetAlphaSortAll(bool v) { alphaSortAll_ = v; }
  bool EditOnRowClick() const { return editOnRowClick_; }
  void SetEditOnRowClick(bool v) { editOnRowClick_ = v; }
  TUiLVHeaderSortDisplayMode HeaderSortDisplayMode() const { return headerSortDisplayMode_; }
  void SetHeaderSortDisplayMode(TUiLVHeaderSortDisplayMode v);
  bool HeaderDefaultDrawing() const { return headerDefaultDrawing_; }
  void SetHeaderDefaultDrawing(bool v);

  // The column showing the sort mark (-1: none) and its direction.
  int HeaderSortColumn() const { return headerSortColumn_; }
  void SetHeaderSortColumn(int Index);
  bool HeaderSortDescending() const { return headerSortDescending_; }
  void SetHeaderSortDescending(bool Value);
  // Writes the header items' formats: the list draws them itself, or the
  // header shows its own sort mark.
  void UpdateHeaderFormats();
  // In the report view the last column takes the width the others leave.
  virtual void SizeLastColumn();
  // Fires OnItemContextMenu; a subclass may show a menu of its own and set
  // Menu to null so that no other appears.
  virtual void ItemContextMenu(TListItem* Item, TPoint& Pos, TPopupMenu*& Menu);
  // A drag began since the list was made (or the flag was cleared).
  bool DragStarted() const { return dragStarted_; }
  void SetDragStarted(bool v) { dragStarted_ = v; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetViewStyle(TViewStyle v) override;
  void Loaded() override;

  TUiLVOnItemContextMenuEvent OnItemContextMenu;
  TUiLVCheckStateChanging OnCheckStateChanging;
  TLVNotifyEvent OnCheckStateChange;

protected:
  void CreateWnd() override;
  void ColorChanged() override;
  void ColumnClick(TListColumn* Column) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void WndProc(TMessage& Message) override;
  void CNNotify(TMessage& Message) override;

private:
  void ApplyWindowColors();
  void InvalidateHeaderItem(int Index);
  void HeaderNotify(TMessage& Message);
  void DrawHeaderItem(const DRAWITEMSTRUCT& Item);
  // The menu at a client point for the selected item.
  void ItemMenuAt(TPoint ClientPos);
  void KeyboardContextMenu();
  bool fillLastColumn_ = true;
  bool alphaSortAll_ = false;
  bool editOnRowClick_ = false;
  TUiLVHeaderSortDisplayMode headerSortDisplayMode_ = TUiLVHeaderSortDisplayMode::hsdmRightOfText;
  bool headerDefaultDrawing_ = true;
  int headerSortColumn_ = -1;
  bool headerSortDescending_ = false;
  int lastSortedColumn_ = -1;
  int headerUpdates_ = 0;
  bool dragStarted_ = false;
  bool editByCode_ = false;
};

class TUiListView : public TUiCustomListView {
public:
  using TUiCustomListView::TUiCustomListView;
};
