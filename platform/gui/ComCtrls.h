#pragma once
// The class library's common controls over the layer's windows
// (platform/gui/CommCtrl.h): the tree view with its nodes, the list view
// with its items and columns, and the header. The controls hear their
// windows' notifications as CN_NOTIFY and turn them into virtual methods
// and events, which subclasses override or extend.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Alignment.h"
#include "platform/core/Classes.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"

// Versions GetComCtlVersion answers are compared with.
constexpr DWORD ComCtlVersionIE3 = 0x00040046;
constexpr DWORD ComCtlVersionIE4 = 0x00040047;
constexpr DWORD ComCtlVersionIE401 = 0x00040048;
constexpr DWORD ComCtlVersionIE5 = 0x00050050;
constexpr DWORD ComCtlVersionIE6 = 0x00060000;

// What the common controls share: the window's own procedure handles what
// the control leaves, the mouse events come before the window's handling
// of a press, and automatic dragging starts from the window's drag notice.
class TCommonControl : public TWinControl {
public:
  using TWinControl::TWinControl;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  // The window class's procedure.
  virtual LRESULT CallWindowProcedure(HWND h, UINT msg, WPARAM w, LPARAM l) = 0;
  // A notification of the window (CN_NOTIFY).
  virtual void CNNotify(TMessage& Message) = 0;
  // The window is about to go (WM_DESTROY).
  virtual void WindowGoing() {}
};

// ---------------------------------------------------------------------------
// Tree view

class TCustomTreeView;
class TTreeNodes;

// A sort's compare: the two nodes (as LPARAM) and the sort's own value.
using TTVCompare = int (*)(LPARAM Node1, LPARAM Node2, LPARAM Data);

class TTreeNode : public TPersistent {
public:
  explicit TTreeNode(TTreeNodes* AOwner);
  // Takes the node and its children out of the tree.
  ~TTreeNode() override;

  AnsiString Text() const { return text_; }
  void SetText(const AnsiString& v);
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int v);
  // The overlay image (0..14) drawn over the image; -1: none.
  int OverlayIndex() const { return overlayIndex_; }
  void SetOverlayIndex(int v);
  // A button before the node even while it has no children yet.
  bool HasChildren() const;
  void SetHasChildren(bool v);
  bool Expanded() const;
  void SetExpanded(bool v);
  bool Selected() const;
  void SetSelected(bool v);
  bool Focused() const { return Selected(); }
  void SetFocused(bool v) { SetSelected(v); }
  // Shown ghosted (cut to the clipboard, hidden files).
  bool Cut() const;
  void SetCut(bool v);
  bool DropTarget() const;
  void SetDropTarget(bool v);
  bool Deleting() const { return deleting_; }

  // The place of the node counted through the whole tree from its first node.
  int AbsoluteIndex() const;
  int Level() const;
  int Index() const;
  int Count() const;
  TTreeNode* Item(int Index) const;
  TTreeNode* Parent() const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetLastChild() const;
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  bool IsVisible() const;
  bool HasAsParent(TTreeNode* Value) const;

  HTREEITEM ItemId() const { return itemId_; }
  TTreeNodes* Owner() const { return owner_; }
  TCustomTreeView* TreeView() const;

  void Delete() { delete this; }
  void DeleteChildren();
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  void MakeVisible();
  // The node's row, or with TextOnly its label, in client coordinates.
  TRect DisplayRect(bool TextOnly) const;
  bool EditText();
  void EndEdit(bool Cancel);
  bool AlphaSort(bool Recurse = false);
  bool CustomSort(TTVCompare SortProc, LPARAM Data, bool Recurse = false);

private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  HWND Window() const;
  UINT State(UINT mask) const;
  void SetState(UINT mask, UINT value);
  TTreeNodes* owner_;
  HTREEITEM itemId_ = nullptr;
  AnsiString text_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  int overlayIndex_ = -1;
  bool deleting_ = false;
  // The nodes its tree holds, linked apart from the window, which may go
  // without telling (its parent's going takes it along).
  TTreeNode* prevHeld_ = nullptr;
  TTreeNode* nextHeld_ = nullptr;
};

enum class TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

class TTreeNodes : public TPersistent {
public:
  explicit TTreeNodes(TCustomTreeView* AOwner) : owner_(AOwner) {}
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const { return owner_; }
  int Count() const;
  // The node at an absolute index.
  TTreeNode* Item(int Index) const;
  TTreeNode* GetFirstNode() const;
  TTreeNode* GetNode(HTREEITEM ItemId) const;

  // After Sibling (a root node when Sibling is null), first among
  // Sibling's siblings, as Parent's last or first child, or before Sibling.
  TTreeNode* Add(TTreeNode* Sibling, const AnsiString& S) { return AddObject(Sibling, S, nullptr); }
  TTreeNode* AddObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
  TTreeNode* AddFirst(TTreeNode* Sibling, const AnsiString& S) { return AddObjectFirst(Sibling, S, nullptr); }
  TTreeNode* AddObjectFirst(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
  TTreeNode* AddChild(TTreeNode* Parent, const AnsiString& S) { return AddChildObject(Parent, S, nullptr); }
  TTreeNode* AddChildObject(TTreeNode* Parent, const AnsiString& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const AnsiString& S) { return AddChildObjectFirst(Parent, S, nullptr); }
  TTreeNode* AddChildObjectFirst(TTreeNode* Parent, const AnsiString& S, void* Ptr);
  TTreeNode* Insert(TTreeNode* Sibling, const AnsiString& S) { return InsertObject(Sibling, S, nullptr); }
  TTreeNode* InsertObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
  void Delete(TTreeNode* Node) { delete Node; }
  void Clear();
  void BeginUpdate();
  void EndUpdate();

private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InternalAdd(TTreeNode* Relative, const AnsiString& S, void* Ptr, TNodeAttachMode Mode);
  HWND Window() const;
  void Hold(TTreeNode* Node);
  void LetGo(TTreeNode* Node);
  TCustomTreeView* owner_;
  TTreeNode* held_ = nullptr;
  int updateCount_ = 0;
};

using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(TObject* Sender, TTreeNode* Node, AnsiString& S)>;
using TTVCompareEvent = std::function<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>;

class TCustomTreeView : public TCommonControl {
public:
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return items_.get(); }
  // The selected node; while a right click is told with RightClickSelect,
  // the node clicked.
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* Node);
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* Node);
  TTreeNode* DropTarget() const;
  void SetDropTarget(TTreeNode* Node);
  TTreeNode* GetNodeAt(int X, int Y);
  // The TVHT_* flags of a client point.
  UINT GetHitTestInfoAt(int X, int Y);
  bool IsEditing() const;
  HWND EditHandle() const;
  void FullExpand();
  void FullCollapse();
  bool AlphaSort(bool Recurse = true);
  bool CustomSort(TTVCompare SortProc, LPARAM Data, bool Recurse = true);

  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool v) { SetStyleFlag(showLines_, v); }
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool v) { SetStyleFlag(showButtons_, v); }
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool v) { SetStyleFlag(showRoot_, v); }
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v) { SetStyleFlag(rowSelect_, v); }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { SetStyleFlag(hideSelection_, v); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { SetStyleFlag(readOnly_, v); }
  // The labels are names (of files, say): the box a label is edited in is
  // a names edit (EditWindow.h), which shows a name's escapes as their
  // characters, steps over each as one and keeps the bytes of what is not
  // edited.
  bool HoldsNames() const { return holdsNames_; }
  void SetHoldsNames(bool v) { holdsNames_ = v; }
  // A selected node opens, the one left closes.
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool v) { SetStyleFlag(autoExpand_, v); }
  bool RightClickSelect() const { return rightClickSelect_; }
  void SetRightClickSelect(bool v) { rightClickSelect_ = v; }
  int Indent() const;
  void SetIndent(int v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);

  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnExpanded;
  TTVExpandedEvent OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandedEvent OnDeletion;
  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;
  TTVCompareEvent OnCompare;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void FontChanged() override;
  // The window paints its background in the control's colour.
  void ColorChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  virtual bool CanExpand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual void Collapse(TTreeNode* Node);
  virtual bool CanEdit(TTreeNode* Node);
  virtual void Edit(const TVITEM& Item);
  virtual void Delete(TTreeNode* Node);
  virtual void GetImageIndex(TTreeNode* Node);
  virtual void GetSelectedIndex(TTreeNode* Node);
  // A notification of the window: the base handling of each code.
  void CNNotify(TMessage& Message) override;
  LRESULT CallWindowProcedure(HWND h, UINT msg, WPARAM w, LPARAM l) override;
  void WindowGoing() override;

private:
  friend class TTreeNode;
  friend class TTreeNodes;
  struct Saved {
    TTreeNode* node;
    int level;
    UINT state;
    bool hasChildren;
  };
  void SetStyleFlag(bool& flag, bool v);
  DWORD WindowStyle() const;
  void SaveNodes();
  void RestoreNodes();
  void ImagesChanged();
  std::unique_ptr<TTreeNodes> items_;
  std::vector<Saved> saved_;  // the nodes while the window is remade
  TTreeNode* savedTop_ = nullptr;
  TTreeNode* rClickNode_ = nullptr;
  TTreeNode* dragNode_ = nullptr;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TChangeLink> imageLink_;
  int indent_ = 19;
  bool showLines_ = true;
  bool showButtons_ = true;
  bool showRoot_ = true;
  bool rowSelect_ = false;
  bool hideSelection_ = true;
  bool readOnly_ = false;
  bool holdsNames_ = false;
  bool autoExpand_ = false;
  bool rightClickSelect_ = false;
  bool destroying_ = false;
  bool restoring_ = false;
};

class TTreeView : public TCustomTreeView {
public:
  using TCustomTreeView::TCustomTreeView;
};

// ---------------------------------------------------------------------------
// List view

class TCustomListView;
class TListItems;

enum class TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// What changes about an item (OnChanging, OnChange).
enum class TItemChange { ctText, ctImage, ctState };

class TListItem : public TPersistent {
public:
  explicit TListItem(TListItems* AOwner);
  // Takes the item out of its list.
  ~TListItem() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  // Sub-items: the texts of the report view's further columns.
  TStrings* SubItems() const { return subItems_.get(); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  // The overlay image (0..14) drawn over the image; -1: none.
  int OverlayIndex() const { return overlayIndex_; }
  void SetOverlayIndex(int v);
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  bool Checked() const;
  void SetChecked(bool v);
  bool Selected() const { return State(LVIS_SELECTED) != 0; }
  void SetSelected(bool v) { SetState(LVIS_SELECTED, v); }
  bool Focused() const { return State(LVIS_FOCUSED) != 0; }
  void SetFocused(bool v) { SetState(LVIS_FOCUSED, v); }
  bool Cut() const { return State(LVIS_CUT) != 0; }
  void SetCut(bool v) { SetState(LVIS_CUT, v); }
  bool DropTarget() const { return State(LVIS_DROPHILITED) != 0; }
  void SetDropTarget(bool v) { SetState(LVIS_DROPHILITED, v); }
  bool Deleting() const { return deleting_; }

  int Index() const;
  TListItems* Owner() const { return owner_; }
  TCustomListView* ListView() const;
  TRect DisplayRect(TDisplayCode Code) const;
  void Delete() { delete this; }
  bool EditCaption();
  void CancelEdit();
  void MakeVisible(bool PartialOK);

private:
  friend class TListItems;
  friend class TCustomListView;
  HWND Window() const;
  HWND PaintWindow() const;
  UINT State(UINT mask) const;
  void SetState(UINT mask, bool on);
  void SubItemsChanged();
  TListItems* owner_;
  // An owner-data list's item (TListItems::Item): the row it was filled for.
  int virtualIndex_ = -1;
  AnsiString caption_;
  std::unique_ptr<TStringList> subItems_;
  int imageIndex_ = -1;
  int overlayIndex_ = -1;
  void* data_ = nullptr;
  UINT savedState_ = 0;  // the state bits while there is no window
  bool inWindow_ = false;
  bool deleting_ = false;
};

class TListItems : public TPersistent {
public:
  explicit TListItems(TCustomListView* AOwner) : owner_(AOwner) {}
  ~TListItems() override;

  TCustomListView* Owner() const { return owner_; }
  int Count() const;
  // Of an owner-data list (TCustomListView::OwnerData): the number of rows.
  void SetCount(int Value);
  // Of an owner-data list, one item filled by OnData for the row and valid
  // until the next call.
  TListItem* Item(int Index) const;
  int IndexOf(const TListItem* Value) const;
  TListItem* Add();
  TListItem* Insert(int Index);
  void Delete(int Index) { delete Item(Index); }
  void Clear();
  void BeginUpdate();
  void EndUpdate();

private:
  friend class TListItem;
  friend class TCustomListView;
  void Place(TListItem* Item, int Index);  // into the window
  HWND Window() const;
  // The item of a row the window names, or none.
  TListItem* AtRow(int Index) const;
  TCustomListView* owner_;
  std::vector<TListItem*> items_;
  int ownerCount_ = 0;
  mutable std::unique_ptr<TListItem> virtual_;
  std::uint64_t deletions_ = 0;  // items freed so far
  int updateCount_ = 0;
};

class TListColumns;

class TListColumn : public TPersistent {
public:
  explicit TListColumn(TListColumns* AOwner) : owner_(AOwner) {}
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  // The width the column has now (a dragged divider included).
  int Width() const;
  void SetWidth(int v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  int Index() const;

private:
  friend class TListColumns;
  friend class TCustomListView;
  void Update();
  TListColumns* owner_;
  AnsiString caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public TPersistent {
public:
  explicit TListColumns(TCustomListView* AOwner) : owner_(AOwner) {}
  ~TListColumns() override;
  TListColumn* Add();
  TListColumn* Item(int Index) const;
  int Count() const { return static_cast<int>(columns_.size()); }
  void Delete(int Index);
  void Clear();
  TCustomListView* Owner() const { return owner_; }

private:
  friend class TListColumn;
  friend class TCustomListView;
  TCustomListView* owner_;
  std::vector<std::unique_ptr<TListColumn>> columns_;
};

// A sort's compare: the two items (as LPARAM) and the sort's own value.
using TLVCompare = int (*)(LPARAM Item1, LPARAM Item2, LPARAM Data);

using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVEditingEvent = std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject* Sender, TListItem* Item, AnsiString& S)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVCompareEvent = std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVOwnerDataEvent = std::function<void(TObject* Sender, TListItem* Item)>;

class TCustomListView : public TCommonControl {
public:
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;

  TListItems* Items() const { return items_.get(); }
  TListColumns* Columns() const { return columns_.get(); }
  TViewStyle ViewStyle() const { return viewStyle_; }
  virtual void SetViewStyle(TViewStyle v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool v);
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool v);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v) { SetStyleFlag(multiSelect_, v); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { SetStyleFlag(readOnly_, v); }
  // The captions are names: edited in a names edit, as a tree's labels.
  bool HoldsNames() const { return holdsNames_; }
  void SetHoldsNames(bool v) { holdsNames_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { SetStyleFlag(hideSelection_, v); }
  // The icon views keep their icons arranged (LVS_AUTOARRANGE).
  bool AutoArrange() const { return autoArrange_; }
  void SetAutoArrange(bool v) { SetStyleFlag(autoArrange_, v); }
  // How many items the list makes room for at once (LVM_SETITEMCOUNT).
  int AllocBy() const { return allocBy_; }
  void SetAllocBy(int v);
  // The rows are the program's: Items()->SetCount gives their number, and
  // OnData fills an item (caption, sub-items, image, data) for a row when
  // it is painted or asked for; the cost follows the rows shown. Set
  // before items are added.
  bool OwnerData() const { return ownerData_; }
  void SetOwnerData(bool v);
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool v) { SetStyleFlag(showColumnHeaders_, v); }
  TCustomImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TCustomImageList* v) { SetImageList(smallImages_, v, LVSIL_SMALL); }
  TCustomImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* v) { SetImageList(largeImages_, v, LVSIL_NORMAL); }

  // The first selected item.
  TListItem* Selected() const;
  void SetSelected(TListItem* Item);
  TListItem* ItemFocused() const;
  void SetItemFocused(TListItem* Item);
  int SelCount() const;
  TListItem* GetItemAt(int X, int Y);
  TListItem* TopItem() const;
  // Scrolls by pixels (the report view by whole rows).
  void Scroll(int DX, int DY);
  bool CustomSort(TLVCompare SortProc, LPARAM Data);
  bool AlphaSort();
  bool IsEditing() const { return EditHandle() != nullptr; }
  HWND EditHandle() const;
  HWND HeaderHandle() const;

  TLVChangeEvent OnChange;
  TLVChangingEvent OnChanging;
  TLVSelectItemEvent OnSelectItem;
  TLVColumnClickEvent OnColumnClick;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVDeletedEvent OnDeletion;
  TLVDeletedEvent OnInsert;
  TLVDeletedEvent OnGetImageIndex;
  TLVCompareEvent OnCompare;
  TLVOwnerDataEvent OnData;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  virtual bool CanChange(TListItem* Item, int Change);
  virtual void Change(TListItem* Item, int Change);
  virtual bool CanEdit(TListItem* Item);
  virtual void Edit(const LVITEM& Item);
  virtual void ColumnClick(TListColumn* Column);
  virtual void Delete(TListItem* Item);
  virtual void InsertItem(TListItem* Item);
  virtual void GetImageIndex(TListItem* Item);
  // A notification of the window: the base handling of each code.
  void CNNotify(TMessage& Message) override;
  LRESULT CallWindowProcedure(HWND h, UINT msg, WPARAM w, LPARAM l) override;
  void WindowGoing() override;

private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  void SetStyleFlag(bool& flag, bool v);
  DWORD WindowStyle() const;
  DWORD ExtendedStyle() const;
  void UpdateExtendedStyle();
  void SetImageList(TCustomImageList*& slot, TCustomImageList* v, WPARAM which);
  void ImagesChanged();
  void SaveItems();
  void SyncItemsFromWindow();
  std::unique_ptr<TListItems> items_;
  std::unique_ptr<TListColumns> columns_;
  TCustomImageList* smallImages_ = nullptr;
  TCustomImageList* largeImages_ = nullptr;
  std::unique_ptr<TChangeLink> imageLink_;  // the small images'
  std::unique_ptr<TChangeLink> largeLink_;
  TViewStyle viewStyle_ = TViewStyle::vsIcon;
  bool rowSelect_ = false;
  bool gridLines_ = false;
  bool checkboxes_ = false;
  bool multiSelect_ = false;
  bool readOnly_ = false;
  bool holdsNames_ = false;
  bool hideSelection_ = true;
  bool showColumnHeaders_ = true;
  bool autoArrange_ = false;
  int allocBy_ = 0;
  bool ownerData_ = false;
  bool destroying_ = false;
};

class TListView : public TCustomListView {
public:
  using TCustomListView::TCustomListView;
};
