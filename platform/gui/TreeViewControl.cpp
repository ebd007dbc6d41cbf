// TCustomTreeView, TTreeNodes and TTreeNode over the layer's tree view
// window: the window holds the items, each item's lParam is its node, and
// the node keeps its text and images, which the window asks for when it
// paints.

#include <algorithm>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"

namespace {

// The walking code steps through items with this. A null i is passed for codes that need no
// starting item, such as TVGN_ROOT, TVGN_CARET or TVGN_DROPHILITE, and a null result means there
// is no such item.
HTREEITEM NextItem(HWND h, HTREEITEM i, WPARAM code) {
  return reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(i)));
}

}  // namespace

// ---------------------------------------------------------------------------
// TCommonControl

void TCommonControl::DefaultHandler(TMessage& m) {
  // Until the window exists there is no procedure to call, so the base class answers. Afterwards
  // the message goes straight to the class's own window procedure through CallWindowProcedure, and
  // its return value becomes m.Result.
  if (!handle_) {
    TWinControl::DefaultHandler(m);
    return;
  }
  m.Result = CallWindowProcedure(handle_, m.Msg, m.WParam, m.LParam);
}

void TCommonControl::WndProc(TMessage& m) {
  // With automatic dragging the press still reaches the window, whose drag
  // detection starts the drag (its BEGINDRAG notice).
  if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic && !Dragging()) {
    // This path returns without reaching TWinControl::WndProc, so the pressed state is noted here
    // before the message is dispatched.
    ControlState() += csLButtonDown;
    Dispatch(m);
    return;
  }
  TWinControl::WndProc(m);
}

void TCommonControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: CNNotify(m); return;
    // WindowGoing runs before the base class sees WM_DESTROY, because saving the nodes means
    // asking the window about items it still holds.
    case WM_DESTROY: WindowGoing(); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // The mouse events, then the window's own handling.
      TWinControl::Dispatch(m);
      // The handle is tested again because a mouse event handler that just ran may have destroyed
      // the window.
      if (handle_) DefaultHandler(m);
      return;
    default: break;
  }
  TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TTreeNode

TTreeNode::TTreeNode(TTreeNodes* AOwner) : owner_(AOwner) {}

// A node can go in two ways: its owner deletes it, or the window reports its item deleted and
// CNNotify frees it. Both end here, and deleting_ tells CNNotify which one started, so that the
// node is freed once.
TTreeNode::~TTreeNode() {
  // Set before TVM_DELETEITEM is sent: the window's TVN_DELETEITEM comes back during that call,
  // and CNNotify would delete this node a second time if the flag were still false.
  deleting_ = true;
  TCustomTreeView* tree = owner_->owner_;
  if (itemId_ && tree->HandleAllocated()) {
    // The window tells each child's going (which frees it), then this one's.
    SendMessage(tree->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(itemId_));
  } else {
    // Kept while the window was remade: taken out with its children.
    auto& saved = tree->saved_;
    auto it = std::find_if(saved.begin(), saved.end(), [&](const auto& s) { return s.node == this; });
    if (it != saved.end()) {
      // saved_ is in tree order, so the descendants are the entries right after this one with a
      // greater level. With levels 0, 1, 2, 1, 0, removing the second entry also takes the third
      // and stops at the fourth, whose level 1 is not greater.
      int level = it->level;
      auto end = std::find_if(it + 1, saved.end(), [&](const auto& s) { return s.level <= level; });
      std::vector<TTreeNode*> children;
      for (auto c = it + 1; c != end; ++c) children.push_back(c->node);
      // Erased before the children are deleted, since each child's destructor searches saved_ too.
      // Finding itself gone, it leaves the list alone and does not delete its own descendants,
      // which are already in children.
      saved.erase(it, end);
      for (TTreeNode* c : children) {
        c->deleting_ = true;
        delete c;
      }
    }
  }
  // The tree's plain pointers to this node are dropped, so that none outlives it, and then the
  // node leaves the list of held nodes.
  if (tree->rClickNode_ == this) tree->rClickNode_ = nullptr;
  if (tree->dragNode_ == this) tree->dragNode_ = nullptr;
  if (tree->savedTop_ == this) tree->savedTop_ = nullptr;
  owner_->LetGo(this);
}

// Returns nullptr when the node has no item or the tree has no window. The other methods rely on
// this: without a window, setters that only reach the item do nothing and queries give 0, false or
// nullptr.
HWND TTreeNode::Window() const {
  TCustomTreeView* tree = owner_->owner_;
  if (!itemId_) return nullptr;
  return tree->HandleAllocated() ? tree->Handle() : nullptr;
}

TCustomTreeView* TTreeNode::TreeView() const { return owner_->owner_; }

UINT TTreeNode::State(UINT mask) const {
  HWND h = Window();
  if (!h) return 0;
  return static_cast<UINT>(SendMessage(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(itemId_), mask));
}

void TTreeNode::SetState(UINT mask, UINT value) {
  HWND h = Window();
  if (!h) return;
  TVITEM it;
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = itemId_;
  // The mask limits the change to these bits, so the item's other states stay as they are.
  it.stateMask = mask;
  it.state = value;
  SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

void TTreeNode::SetText(const AnsiString& v) {
  // Stored before the window is looked for, so text set while there is no window is kept, and
  // RestoreNodes passes it to the next window.
  text_ = v;
  HWND h = Window();
  if (!h) return;
  TVITEM it;
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = itemId_;
  it.pszText = const_cast<char*>(text_.c_str());
  SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

namespace {
// A node's row is painted again (nothing when it is out of view).
void RepaintRow(HWND h, const TTreeNode* n) {
  if (!h) return;
  TRect r = n->DisplayRect(false);
  // The last argument leaves the background unerased.
  InvalidateRect(h, &r, false);
}
}  // namespace

void TTreeNode::SetImageIndex(int v) {
  // An unchanged index must not repaint. OnGetImageIndex handlers usually set the index while the
  // window is painting, and without this test each paint would ask for another one.
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  RepaintRow(Window(), this);
}

void TTreeNode::SetSelectedIndex(int v) {
  // The same guard as in SetImageIndex, here for handlers of OnGetSelectedIndex.
  if (selectedIndex_ == v) return;
  selectedIndex_ = v;
  RepaintRow(Window(), this);
}

void TTreeNode::SetOverlayIndex(int v) {
  overlayIndex_ = v;
  // Overlay numbers in the item state start at 1, with 0 for none, and have four bits. So v = 0
  // becomes overlay 1 and v = 14 becomes 15, the highest, while -1 or 15 and above clears the
  // overlay.
  SetState(TVIS_OVERLAYMASK, v >= 0 && v < 15 ? INDEXTOOVERLAYSTATE(v + 1) : 0);
}

// Reads the item's own flag and does not look for child nodes. After SetHasChildren(true) it can
// be true for a node that has none yet, for example one whose children are added when it is
// expanded.
bool TTreeNode::HasChildren() const {
  HWND h = Window();
  if (!h) return false;
  TVITEM it;
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = itemId_;
  SendMessage(h, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  return it.cChildren > 0;
}

void TTreeNode::SetHasChildren(bool v) {
  HWND h = Window();
  if (!h) return;
  TVITEM it;
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = itemId_;
  it.cChildren = v ? 1 : 0;
  SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

bool TTreeNode::Expanded() const { return State(TVIS_EXPANDED) != 0; }

void TTreeNode::SetExpanded(bool v) {
  if (v) Expand(false);
  else Collapse(false);
}

bool TTreeNode::Selected() const { return State(TVIS_SELECTED) != 0; }

// Clearing acts only if this node is the selected one, because selecting null clears the whole
// tree's selection and would otherwise deselect some other node.
void TTreeNode::SetSelected(bool v) {
  HWND h = Window();
  if (!h) return;
  if (v) SendMessage(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(itemId_));
  else if (Selected()) SendMessage(h, TVM_SELECTITEM, TVGN_CARET, 0);
}

bool TTreeNode::Cut() const { return State(TVIS_CUT) != 0; }
void TTreeNode::SetCut(bool v) { SetState(TVIS_CUT, v ? UINT{TVIS_CUT} : 0u); }

bool TTreeNode::DropTarget() const { return Window() && NextItem(Window(), nullptr, TVGN_DROPHILITE) == itemId_; }

// As with SetSelected, false removes the highlight only if this node has it, since the tree has
// one drop target at a time.
void TTreeNode::SetDropTarget(bool v) {
  HWND h = Window();
  if (!h) return;
  if (v) SendMessage(h, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(itemId_));
  else if (DropTarget()) SendMessage(h, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
}

// Counts nodes in tree order from the first one, so the cost grows with the position. Gives -1 if
// the walk never meets this node, as when there is no window.
int TTreeNode::AbsoluteIndex() const {
  int n = 0;
  for (TTreeNode* i = owner_->GetFirstNode(); i; i = i->GetNext(), ++n)
    if (i == this) return n;
  return -1;
}

// A top-level node has no parent and so is at level 0. SaveNodes stores this number, and
// RestoreNodes rebuilds the nesting from it.
int TTreeNode::Level() const {
  int n = 0;
  for (TTreeNode* p = Parent(); p; p = p->Parent()) ++n;
  return n;
}

int TTreeNode::Index() const {
  int n = 0;
  for (TTreeNode* s = getPrevSibling(); s; s = s->getPrevSibling()) ++n;
  return n;
}

// Counts direct children only, not deeper descendants.
int TTreeNode::Count() const {
  int n = 0;
  for (TTreeNode* c = GetFirstChild(); c; c = c->getNextSibling()) ++n;
  return n;
}

TTreeNode* TTreeNode::Item(int Index) const {
  TTreeNode* c = GetFirstChild();
  for (int n = 0; c && n < Index; ++n) c = c->getNextSibling();
  // The walk handles an index that is too large and this test a negative one. With three children,
  // Index 3 steps past the last to nullptr and throws; Index -1 skips the loop, leaving the first
  // child, and throws because of its sign.
  if (!c || Index < 0) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return c;
}

TTreeNode* TTreeNode::Parent() const {
  HWND h = Window();
  return h ? owner_->GetNode(NextItem(h, itemId_, TVGN_PARENT)) : nullptr;
}
TTreeNode* TTreeNode::GetFirstChild() const {
  HWND h = Window();
  return h ? owner_->GetNode(NextItem(h, itemId_, TVGN_CHILD)) : nullptr;
}
TTreeNode* TTreeNode::GetLastChild() const {
  TTreeNode* c = GetFirstChild();
  while (c && c->getNextSibling()) c = c->getNextSibling();
  return c;
}
TTreeNode* TTreeNode::getNextSibling() const {
  HWND h = Window();
  return h ? owner_->GetNode(NextItem(h, itemId_, TVGN_NEXT)) : nullptr;
}
TTreeNode* TTreeNode::getPrevSibling() const {
  HWND h = Window();
  return h ? owner_->GetNode(NextItem(h, itemId_, TVGN_PREVIOUS)) : nullptr;
}
TTreeNode* TTreeNode::GetNextVisible() const {
  HWND h = Window();
  return h ? owner_->GetNode(NextItem(h, itemId_, TVGN_NEXTVISIBLE)) : nullptr;
}
TTreeNode* TTreeNode::GetPrevVisible() const {
  HWND h = Window();
  return h ? owner_->GetNode(NextItem(h, itemId_, TVGN_PREVIOUSVISIBLE)) : nullptr;
}

// Tree order, parent before children: the first child if there is one, otherwise the next sibling
// of the node itself or of its nearest ancestor that has one. If A holds B, B holds C, and D
// follows A, then GetNext on C climbs past B and A and returns D.
TTreeNode* TTreeNode::GetNext() const {
  if (TTreeNode* c = GetFirstChild()) return c;
  for (const TTreeNode* n = this; n; n = n->Parent())
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

// The reverse of GetNext. Without a previous sibling the parent comes before this node; otherwise
// it is the last, deepest descendant of that sibling, or the sibling itself if it has no children.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* p = getPrevSibling();
  if (!p) return Parent();
  while (TTreeNode* c = p->GetLastChild()) p = c;
  return p;
}

// True when every ancestor is expanded. Scrolling is not considered, so the row may still lie
// outside the window's visible area.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    if (!p->Expanded()) return false;
  return true;
}

// Looks at all ancestors, not just the direct parent. A node does not count as its own parent, and
// nullptr gives false.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    if (p == Value) return true;
  return false;
}

// Each delete removes the item from the window, so GetFirstChild then returns the next child and
// the loop ends. Without a window GetFirstChild finds nothing and no node is deleted.
void TTreeNode::DeleteChildren() {
  while (TTreeNode* c = GetFirstChild()) delete c;
}

// The node itself is expanded first and its children are read afterwards, so children that an
// OnExpanding handler adds are expanded as well. The recursion goes on even if a handler refuses
// to expand this node.
void TTreeNode::Expand(bool Recurse) {
  if (HWND h = Window()) SendMessage(h, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(itemId_));
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->getNextSibling()) c->Expand(true);
}

// Works from the inside out: with Recurse the descendants are collapsed before this node is.
void TTreeNode::Collapse(bool Recurse) {
  if (Recurse)
    for (TTreeNode* c = GetFirstChild(); c; c = c->getNextSibling()) c->Collapse(true);
  if (HWND h = Window()) SendMessage(h, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(itemId_));
}

void TTreeNode::MakeVisible() {
  if (HWND h = Window()) SendMessage(h, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(itemId_));
}

TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TRect r{};
  HWND h = Window();
  if (!h) return r;
  // The item's handle goes in at the start of the rectangle.
  HTREEITEM id = itemId_;
  std::memcpy(static_cast<void*>(&r), &id, sizeof id);
  // On failure the rectangle would still hold the bytes of the item handle, so it is emptied. That
  // happens when the item is not shown, for example under a collapsed parent.
  if (!SendMessage(h, TVM_GETITEMRECT, TextOnly ? 1 : 0, reinterpret_cast<LPARAM>(&r))) r = TRect{};
  return r;
}

// False also when the edit was refused: the window sends TVN_BEGINLABELEDIT during this call, and
// CNNotify can turn it down.
bool TTreeNode::EditText() {
  HWND h = Window();
  return h && SendMessage(h, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(itemId_)) != 0;
}

void TTreeNode::EndEdit(bool Cancel) {
  if (HWND h = Window()) SendMessage(h, TVM_ENDEDITLABELNOW, Cancel ? 1 : 0, 0);
}

namespace {

// The window passes the lParams of two items, which are their nodes. OnCompare decides if it is
// set, and its result starts at 0, so a handler that leaves it alone makes the two nodes equal.
// Otherwise the texts are compared.
int AlphaCompare(LPARAM a, LPARAM b, LPARAM data) {
  auto* n1 = reinterpret_cast<TTreeNode*>(a);
  auto* n2 = reinterpret_cast<TTreeNode*>(b);
  auto* tree = reinterpret_cast<TCustomTreeView*>(data);
  if (tree && tree->OnCompare) {
    int result = 0;
    tree->OnCompare(tree, n1, n2, 0, result);
    return result;
  }
  return AnsiCompareText(n1->Text(), n2->Text());
}

// Sorts the children of one item and, with recurse, those of each descendant. The result tells
// only about the given level; what the nested calls return is not used.
bool SortLevel(HWND h, HTREEITEM parent, TTVCompare proc, LPARAM data, bool recurse) {
  if (!h) return false;
  TVSORTCB cb;
  cb.hParent = parent;
  cb.lpfnCompare = proc;
  cb.lParam = data;
  bool ok = SendMessage(h, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb)) != 0;
  // TVI_ROOT is a marker and not a real item, so the first top-level item is asked for with a null
  // handle instead.
  if (recurse)
    for (HTREEITEM c = NextItem(h, parent == TVI_ROOT ? nullptr : parent, TVGN_CHILD); c; c = NextItem(h, c, TVGN_NEXT))
      SortLevel(h, c, proc, data, true);
  return ok;
}

}  // namespace

bool TTreeNode::AlphaSort(bool Recurse) {
  return SortLevel(Window(), itemId_, AlphaCompare, reinterpret_cast<LPARAM>(TreeView()), Recurse);
}

// SortProc is called by the window with two item lParams, which it can cast to TTreeNode pointers,
// and with Data unchanged. Without a SortProc this is AlphaSort.
bool TTreeNode::CustomSort(TTVCompare SortProc, LPARAM Data, bool Recurse) {
  if (!SortProc) return AlphaSort(Recurse);
  return SortLevel(Window(), itemId_, SortProc, Data, Recurse);
}

// ---------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::~TTreeNodes() = default;

HWND TTreeNodes::Window() const { return owner_->HandleAllocated() ? owner_->Handle() : nullptr; }

int TTreeNodes::Count() const {
  // Between two windows the nodes wait in saved_, one entry for each, so the count stays right
  // while the window is remade.
  if (!Window()) return static_cast<int>(owner_->saved_.size());
  return static_cast<int>(SendMessage(Window(), TVM_GETCOUNT));
}

// Turns an item handle into its node by reading the item's lParam. A missing window, a null handle
// or a failed query gives nullptr, so callers can pass on the result of NextItem unchecked.
TTreeNode* TTreeNodes::GetNode(HTREEITEM ItemId) const {
  HWND h = Window();
  if (!h || !ItemId) return nullptr;
  TVITEM it;
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = ItemId;
  if (!SendMessage(h, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return reinterpret_cast<TTreeNode*>(it.lParam);
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  HWND h = Window();
  return h ? GetNode(NextItem(h, nullptr, TVGN_ROOT)) : nullptr;
}

// Index counts all nodes in tree order, children included, as AbsoluteIndex does. Each call walks
// from the first node, so a loop over many nodes is cheaper with GetNext.
TTreeNode* TTreeNodes::Item(int Index) const {
  TTreeNode* n = GetFirstNode();
  for (int i = 0; n && i < Index; ++i) n = n->GetNext();
  if (!n || Index < 0) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return n;
}

// All the Add and Insert methods end here. The mode is turned into a parent and a place among its
// children, the node is made first so that the item can carry its pointer, and the node goes to
// the caller once the window has accepted it.
TTreeNode* TTreeNodes::InternalAdd(TTreeNode* Relative, const AnsiString& S, void* Ptr, TNodeAttachMode Mode) {
  // Makes the window if needed, since items can be inserted only into a window. CreateWnd restores
  // saved nodes on the way, so Relative has its item handle again by the time it is read below.
  owner_->HandleNeeded();
  HWND h = Window();
  TVINSERTSTRUCT ins;
  HTREEITEM rel = Relative ? Relative->itemId_ : nullptr;
  switch (Mode) {
    case TNodeAttachMode::naAdd:
    case TNodeAttachMode::naAddFirst:
      ins.hParent = rel ? NextItem(h, rel, TVGN_PARENT) : TVI_ROOT;
      ins.hInsertAfter = Mode == TNodeAttachMode::naAdd ? TVI_LAST : TVI_FIRST;
      break;
    case TNodeAttachMode::naAddChild:
    case TNodeAttachMode::naAddChildFirst:
      ins.hParent = rel ? rel : TVI_ROOT;
      ins.hInsertAfter = Mode == TNodeAttachMode::naAddChild ? TVI_LAST : TVI_FIRST;
      break;
    case TNodeAttachMode::naInsert: {
      ins.hParent = rel ? NextItem(h, rel, TVGN_PARENT) : TVI_ROOT;
      HTREEITEM before = rel ? NextItem(h, rel, TVGN_PREVIOUS) : nullptr;
      // The window can only insert after an item, so inserting before Relative means after its
      // previous sibling. If Relative is the first child the new node goes first, and without
      // Relative it goes last at the top level.
      ins.hInsertAfter = before ? before : rel ? TVI_FIRST : TVI_LAST;
      break;
    }
  }
  // A top-level Relative has no parent, so NextItem returned null above; the new item then belongs
  // at the root.
  if (!ins.hParent) ins.hParent = TVI_ROOT;
  auto node = std::make_unique<TTreeNode>(this);
  node->text_ = S;
  node->data_ = Ptr;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  ins.item.pszText = const_cast<char*>(node->text_.c_str());
  // The window keeps no image numbers of its own and asks for them with TVN_GETDISPINFO, so
  // changing an index on the node needs only a repaint.
  ins.item.iImage = I_IMAGECALLBACK;
  ins.item.iSelectedImage = I_IMAGECALLBACK;
  ins.item.lParam = reinterpret_cast<LPARAM>(node.get());
  node->itemId_ = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
  if (!node->itemId_) {
    // The node goes with the unique_ptr when the exception leaves. It has no item and is not yet
    // held, so its destructor sends nothing to the window, and LetGo leaves held_ as it is.
    node->deleting_ = true;
    throw EOutOfResources("Failed to create a tree view item");
  }
  // Held only after the insertion succeeded. From here the window's delete notice, the node's own
  // destructor or Clear ends its life, so the unique_ptr gives it up.
  Hold(node.get());
  return node.release();
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
  return InternalAdd(Sibling, S, Ptr, TNodeAttachMode::naAdd);
}
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
  return InternalAdd(Sibling, S, Ptr, TNodeAttachMode::naAddFirst);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const AnsiString& S, void* Ptr) {
  return InternalAdd(Parent, S, Ptr, TNodeAttachMode::naAddChild);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const AnsiString& S, void* Ptr) {
  return InternalAdd(Parent, S, Ptr, TNodeAttachMode::naAddChildFirst);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
  return InternalAdd(Sibling, S, Ptr, TNodeAttachMode::naInsert);
}

// Puts the node at the head of a doubly linked list that runs through the nodes themselves. The
// list is independent of the window, which lets Clear find the nodes when there is none.
void TTreeNodes::Hold(TTreeNode* Node) {
  Node->prevHeld_ = nullptr;
  Node->nextHeld_ = held_;
  if (held_) held_->prevHeld_ = Node;
  held_ = Node;
}

// A node without a predecessor is either the head or not in the list at all. Comparing with held_
// tells them apart, so letting go of a node that was never held does not disturb the list.
void TTreeNodes::LetGo(TTreeNode* Node) {
  if (Node->prevHeld_) Node->prevHeld_->nextHeld_ = Node->nextHeld_;
  else if (held_ == Node) held_ = Node->nextHeld_;
  if (Node->nextHeld_) Node->nextHeld_->prevHeld_ = Node->prevHeld_;
  Node->prevHeld_ = Node->nextHeld_ = nullptr;
}

void TTreeNodes::Clear() {
  if (HWND h = Window()) {
    // The window sends TVN_DELETEITEM for each item, and CNNotify raises OnDeletion and frees the
    // node.
    SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    return;
  }
  // No window: the nodes kept for the next one, or left behind by a window
  // that went with its parent's without a word. The tree hears of each going
  // as the window would tell it, then they are freed.
  owner_->saved_.clear();
  // saved_ has to be empty before the nodes are deleted below: a destructor that found its entry
  // there would delete its descendants too, and the last loop would free them again.
  owner_->savedTop_ = nullptr;
  // The nodes are copied out first because each destructor unlinks its node from the held list.
  std::vector<TTreeNode*> nodes;
  for (TTreeNode* n = held_; n; n = n->nextHeld_) nodes.push_back(n);
  for (TTreeNode* n : nodes) {
    n->deleting_ = true;
    // The old item handles mean nothing to a later window, so they are dropped before a handler
    // can run.
    n->itemId_ = nullptr;
  }
  for (TTreeNode* n : nodes) {
    if (owner_->rClickNode_ == n) owner_->rClickNode_ = nullptr;
    owner_->Delete(n);
  }
  // A separate loop, so that OnDeletion handlers can still read the text and data of the other
  // nodes.
  for (TTreeNode* n : nodes) delete n;
}

// Calls can be nested: only the first turns painting off and only the matching last EndUpdate
// turns it on. Two BeginUpdate calls and two EndUpdate calls take the count through 1, 2, 1, 0 and
// send one message each way.
void TTreeNodes::BeginUpdate() {
  if (updateCount_++ == 0)
    if (HWND h = Window()) SendMessage(h, WM_SETREDRAW, 0, 0);
}

void TTreeNodes::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count cannot fall below zero and upset the next pair.
  if (updateCount_ == 0) return;
  // The window paints the rows that changed meanwhile.
  if (--updateCount_ == 0)
    if (HWND h = Window()) SendMessage(h, WM_SETREDRAW, 1, 0);
}

// ---------------------------------------------------------------------------
// TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCommonControl(AOwner), items_(std::make_unique<TTreeNodes>(this)), imageLink_(std::make_unique<TChangeLink>()) {
  classProc_ = TreeViewWindowProc;
  // The window captures the mouse itself while it waits for a click or a drag.
  ControlStyle() = {csClickEvents, csDoubleClicks, csOpaque};
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
  // When the image list changes its contents it calls this link, which hands the list to the
  // window again and repaints.
  imageLink_->OnChange = [this](TObject*) { ImagesChanged(); };
}

TCustomTreeView::~TCustomTreeView() {
  // Set first so that WindowGoing does not save the nodes when the window is destroyed below. They
  // are cleared while the window still exists, so the usual delete notices reach OnDeletion.
  destroying_ = true;
  items_->Clear();
  // Nodes kept for a window that was never made again.
  if (!saved_.empty()) {
    DestroyHandle();
    items_->Clear();
  }
  // The image list can outlive this control, so it must not keep a pointer to the link.
  if (images_) images_->UnRegisterChanges(imageLink_.get());
  DestroyHandle();
}

// Works out the style from the flags, for CreateParams and SetStyleFlag alike. readOnly_ and
// hideSelection_ count in reverse: the window styles say that labels can be edited and that the
// selection always shows.
DWORD TCustomTreeView::WindowStyle() const {
  DWORD s = 0;
  if (showLines_) s |= TVS_HASLINES;
  if (showButtons_) s |= TVS_HASBUTTONS;
  if (showRoot_) s |= TVS_LINESATROOT;
  if (!readOnly_) s |= TVS_EDITLABELS;
  if (!hideSelection_) s |= TVS_SHOWSELALWAYS;
  if (autoExpand_) s |= TVS_SINGLEEXPAND;
  if (rowSelect_) s |= TVS_FULLROWSELECT;
  return s;
}

void TCustomTreeView::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= DWORD{WS_TABSTOP} | WindowStyle();
  p.ExStyle |= WS_EX_CLIENTEDGE;
  // Assigned, not added, so class styles from the base are replaced and only double clicks are
  // asked for.
  p.WindowClass.style = CS_DBLCLKS;
}

// flag refers to one of the members that WindowStyle reads, so it must be assigned before the
// style is worked out. Without a window the value waits for CreateParams.
void TCustomTreeView::SetStyleFlag(bool& flag, bool v) {
  if (flag == v) return;
  flag = v;
  if (!HandleAllocated()) return;
  // These must cover the styles WindowStyle can return. They are cleared and then set afresh, so a
  // style missing here could be switched on in a live window but never off again.
  constexpr DWORD own = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS |
                        TVS_SINGLEEXPAND | TVS_FULLROWSELECT;
  DWORD style = static_cast<DWORD>(GetWindowLong(handle_, GWL_STYLE));
  SetWindowLong(handle_, GWL_STYLE, static_cast<LONG>((style & ~own) | WindowStyle()));
  Invalidate();
}

void TCustomTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  // Shared by all trees and raised before use, so the first window gets 0x7801 and the second
  // 0x7802. A remade window gets a new number too.
  static std::intptr_t nextId = 0x7800;
  SetWindowLongPtr(handle_, GWLP_ID, ++nextId);
  SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 0);
  SendMessage(handle_, TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
  SendMessage(handle_, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
  if (images_) SendMessage(handle_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_->Handle()));
  // Comes last, so that the items are added to a window that already has its font, indent and
  // images.
  RestoreNodes();
}

void TCustomTreeView::FontChanged() {
  TWinControl::FontChanged();
  if (HandleAllocated())
    SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 1);
}

void TCustomTreeView::ColorChanged() {
  TWinControl::ColorChanged();
  if (HandleAllocated()) SendMessage(handle_, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

// The nodes outlive the window: their places and states are noted before
// it goes and given to the next one.
void TCustomTreeView::SaveNodes() {
  saved_.clear();
  // Tree order puts each parent before its children, which RestoreNodes needs to find the parent's
  // new handle.
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNext()) {
    TVITEM it;
    it.mask = TVIF_STATE | TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = n->itemId_;
    it.stateMask = 0xFFFF;
    SendMessage(handle_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    saved_.push_back({n, n->Level(), it.state, it.cChildren > 0});
  }
  savedTop_ = TopItem();
  // Done in a second loop because GetNext and Level need the item handles. From here each node's
  // Window() is null until RestoreNodes gives it a new item.
  for (auto& s : saved_) s.node->itemId_ = nullptr;
}

void TCustomTreeView::RestoreNodes() {
  if (saved_.empty()) return;
  // Taken out of the member so that saved_ is empty once the nodes have items again; node
  // destructors and Count use it only for the time without a window.
  auto saved = std::move(saved_);
  saved_.clear();
  std::vector<HTREEITEM> parents;
  HTREEITEM selected = nullptr;
  for (auto& s : saved) {
    // parents holds the new handles of the current node's ancestors. For levels 0, 1, 2, 1 the
    // fourth node cuts it back to one entry, the top-level node, whose handle is then its parent.
    // At level 0 it is empty and the root is used.
    parents.resize(static_cast<size_t>(s.level));
    TVINSERTSTRUCT ins;
    ins.hParent = parents.empty() ? TVI_ROOT : parents.back();
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    ins.item.pszText = const_cast<char*>(s.node->text_.c_str());
    ins.item.iImage = I_IMAGECALLBACK;
    ins.item.iSelectedImage = I_IMAGECALLBACK;
    ins.item.lParam = reinterpret_cast<LPARAM>(s.node);
    // The selected state is left out here and set after the loop through the caret, so that the
    // window itself knows which item is selected.
    ins.item.state = s.state & ~UINT{TVIS_SELECTED};
    ins.item.stateMask = 0xFFFF;
    // Carried over as a flag, since a node may show as having children while none have been added.
    ins.item.cChildren = s.hasChildren ? 1 : 0;
    s.node->itemId_ = reinterpret_cast<HTREEITEM>(SendMessage(handle_, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    parents.push_back(s.node->itemId_);
    if (s.state & TVIS_SELECTED) selected = s.node->itemId_;
  }
  // The selection comes back without being told again.
  if (selected) {
    // While this is set, CNNotify passes neither TVN_SELCHANGING nor TVN_SELCHANGED on, so no
    // handler can refuse the selection or take it for a user's choice.
    restoring_ = true;
    SendMessage(handle_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
    restoring_ = false;
  }
  // After the selection, because selecting an item can scroll the tree. savedTop_ is null if its
  // node was deleted in the meantime.
  if (savedTop_ && savedTop_->itemId_) SetTopItem(savedTop_);
  savedTop_ = nullptr;
}

LRESULT TCustomTreeView::CallWindowProcedure(HWND h, UINT msg, WPARAM w, LPARAM l) {
  return TreeViewWindowProc(h, msg, w, l);
}

void TCustomTreeView::WindowGoing() {
  if (!destroying_) SaveNodes();
}

// Turns the window's notices into the virtual methods and events. A result of 0 lets the window go
// on; for the notices that ask permission, 1 refuses.
void TCustomTreeView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  auto* nm = reinterpret_cast<NMTREEVIEW*>(m.LParam);
  auto node = [&](const TVITEM& it) { return reinterpret_cast<TTreeNode*>(it.lParam); };
  m.Result = 0;
  switch (hdr->code) {
    case TVN_GETDISPINFO: {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(m.LParam);
      // The notice may come without an lParam, in which case the node is found through the item
      // handle.
      TTreeNode* n = di->item.lParam ? node(di->item) : items_->GetNode(di->item.hItem);
      if (!n) return;
      if (di->item.mask & TVIF_IMAGE) {
        // The handler runs first and may set the index on the node, which is then read and given
        // to the window.
        GetImageIndex(n);
        di->item.iImage = n->ImageIndex();
      }
      if (di->item.mask & TVIF_SELECTEDIMAGE) {
        GetSelectedIndex(n);
        di->item.iSelectedImage = n->SelectedIndex();
      }
      if (di->item.mask & TVIF_TEXT) {
        // Copies at most cchTextMax - 1 characters and then ends the text. With room for 5,
        // "Folder" becomes "Fold" and a terminator; with a size of 0 nothing is written.
        std::strncpy(di->item.pszText, n->Text().c_str(), static_cast<size_t>(std::max(0, di->item.cchTextMax - 1)));
        if (di->item.cchTextMax > 0) di->item.pszText[di->item.cchTextMax - 1] = '\0';
      }
      return;
    }
    case TVN_SELCHANGING:
      if (restoring_) return;
      // Node may be null here and in Change, for example when the selection is cleared, so
      // handlers of OnChanging and OnChange must allow for it.
      m.Result = CanChange(node(nm->itemNew)) ? 0 : 1;
      return;
    case TVN_SELCHANGED:
      if (restoring_) return;
      Change(node(nm->itemNew));
      return;
    case TVN_ITEMEXPANDING: {
      TTreeNode* n = node(nm->itemNew);
      if (!n) return;
      bool allow = nm->action == TVE_EXPAND ? CanExpand(n) : CanCollapse(n);
      m.Result = allow ? 0 : 1;
      return;
    }
    case TVN_ITEMEXPANDED: {
      TTreeNode* n = node(nm->itemNew);
      if (!n) return;
      if (nm->action == TVE_EXPAND) Expand(n);
      else Collapse(n);
      return;
    }
    case TVN_BEGINLABELEDIT: {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(m.LParam);
      TTreeNode* n = node(di->item);
      m.Result = (readOnly_ || !n || !CanEdit(n)) ? 1 : 0;
      // The edit window already exists when this notice arrives, so it can be set up before the
      // user types.
      if (!m.Result && holdsNames_) SetEditHoldsNames(EditHandle(), true);
      return;
    }
    // The result stays 0, so the window does not take the typed text by itself; Edit stores it
    // through SetText, after OnEdited has had its chance to change it.
    case TVN_ENDLABELEDIT: Edit(reinterpret_cast<NMTVDISPINFO*>(m.LParam)->item); return;
    case TVN_DELETEITEM: {
      TTreeNode* n = node(nm->itemOld);
      if (!n) return;
      // With the item handle gone, the destructor will not ask the window to delete the item
      // again. It also means that in OnDeletion the node's text and data can be read, but Parent,
      // GetNext and the like return nullptr.
      n->itemId_ = nullptr;
      if (rClickNode_ == n) rClickNode_ = nullptr;
      Delete(n);
      // False when the window started the deletion, as in Clear or for the children of a deleted
      // node, and then the node is freed here. When ~TTreeNode started it, that destructor is
      // still running and finishes the job.
      if (!n->deleting_) {
        n->deleting_ = true;
        delete n;
      }
      return;
    }
    case TVN_BEGINDRAG:
    case TVN_BEGINRDRAG:
      dragNode_ = node(nm->itemNew);
      // Both buttons record the node, but only the left one starts an automatic drag. The node is
      // selected first, so the drag begins with it as the selection.
      if (hdr->code == TVN_BEGINDRAG && DragMode() == dmAutomatic && dragNode_) {
        dragNode_->SetSelected(true);
        BeginDrag(true);
      }
      return;
    case NM_RCLICK:
      if (rightClickSelect_) {
        TPoint screen;
        GetCursorPos(&screen);
        TPoint pt = ScreenToClient(screen);
        // Set only while the context menu message is handled, so that Selected() reports the
        // clicked node to the menu's handlers without moving the real selection.
        rClickNode_ = GetNodeAt(pt.X, pt.Y);
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_), MAKELPARAM(screen.X, screen.Y));
        rClickNode_ = nullptr;
        // Tells the window that the click has been dealt with, so it does no further handling of
        // its own.
        m.Result = 1;
      }
      return;
    default: return;
  }
}

// allow starts as true, so without a handler the node expands. The other Can methods work the same
// way.
bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, Node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, allow);
  return allow;
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, Node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  bool allow = true;
  if (OnEditing) OnEditing(this, Node, allow);
  return allow;
}

void TCustomTreeView::Edit(const TVITEM& Item) {
  auto* n = reinterpret_cast<TTreeNode*>(Item.lParam);
  // The text is null when the user cancelled the edit; then OnEdited is not raised and the node
  // keeps its text.
  if (!n || !Item.pszText) return;
  AnsiString s = Item.pszText;
  // s goes in by reference, and what the handler leaves in it becomes the node's text. Afterwards
  // n may be gone, so the item is looked up again and n is only compared with the result before it
  // is used.
  if (OnEdited) OnEdited(this, n, s);
  // The handler may have taken the node away.
  if (items_->GetNode(Item.hItem) == n) n->SetText(s);
}

void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

// While a right click is being handled with rightClickSelect_ on, the clicked node stands in for
// the selection; otherwise the window's caret item decides.
TTreeNode* TCustomTreeView::Selected() const {
  if (rightClickSelect_ && rClickNode_) return rClickNode_;
  if (!HandleAllocated()) return nullptr;
  return items_->GetNode(NextItem(handle_, nullptr, TVGN_CARET));
}

void TCustomTreeView::SetSelected(TTreeNode* Node) {
  if (Node) Node->SetSelected(true);
  else if (HandleAllocated()) SendMessage(handle_, TVM_SELECTITEM, TVGN_CARET, 0);
}

TTreeNode* TCustomTreeView::TopItem() const {
  if (!HandleAllocated()) return nullptr;
  return items_->GetNode(NextItem(handle_, nullptr, TVGN_FIRSTVISIBLE));
}

void TCustomTreeView::SetTopItem(TTreeNode* Node) {
  if (Node && HandleAllocated() && Node->itemId_)
    SendMessage(handle_, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(Node->itemId_));
}

TTreeNode* TCustomTreeView::DropTarget() const {
  if (!HandleAllocated()) return nullptr;
  return items_->GetNode(NextItem(handle_, nullptr, TVGN_DROPHILITE));
}

void TCustomTreeView::SetDropTarget(TTreeNode* Node) {
  if (Node) Node->SetDropTarget(true);
  else if (HandleAllocated()) SendMessage(handle_, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) {
  if (!HandleAllocated()) return nullptr;
  TVHITTESTINFO hi;
  hi.pt = TPoint{X, Y};
  return items_->GetNode(reinterpret_cast<HTREEITEM>(SendMessage(handle_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi))));
}

UINT TCustomTreeView::GetHitTestInfoAt(int X, int Y) {
  TVHITTESTINFO hi;
  hi.pt = TPoint{X, Y};
  SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
  return hi.flags;
}

bool TCustomTreeView::IsEditing() const { return EditHandle() != nullptr; }

HWND TCustomTreeView::EditHandle() const {
  if (!HandleAllocated()) return nullptr;
  return reinterpret_cast<HWND>(SendMessage(handle_, TVM_GETEDITCONTROL));
}

// Walks the top-level nodes only; Expand(true) goes down into each one.
void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->getNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = items_->GetFirstNode(); n; n = n->getNextSibling()) n->Collapse(true);
}

bool TCustomTreeView::AlphaSort(bool Recurse) {
  if (!HandleAllocated()) return false;
  return SortLevel(handle_, TVI_ROOT, AlphaCompare, reinterpret_cast<LPARAM>(this), Recurse);
}

bool TCustomTreeView::CustomSort(TTVCompare SortProc, LPARAM Data, bool Recurse) {
  if (!SortProc) return AlphaSort(Recurse);
  if (!HandleAllocated()) return false;
  return SortLevel(handle_, TVI_ROOT, SortProc, Data, Recurse);
}

// The window's own value is preferred, as it is the one in use; indent_ answers while there is no
// window and is sent to the next one by CreateWnd.
int TCustomTreeView::Indent() const {
  return HandleAllocated() ? static_cast<int>(SendMessage(handle_, TVM_GETINDENT)) : indent_;
}

void TCustomTreeView::SetIndent(int v) {
  indent_ = v;
  if (HandleAllocated()) SendMessage(handle_, TVM_SETINDENT, static_cast<WPARAM>(v), 0);
}

void TCustomTreeView::SetImages(TCustomImageList* v) {
  if (images_ == v) return;
  if (images_) {
    // The old list must stop reporting to this tree before the pointer changes; otherwise its
    // later changes would still call ImagesChanged.
    images_->UnRegisterChanges(imageLink_.get());
    images_->RemoveFreeNotification(this);
  }
  images_ = v;
  if (images_) {
    images_->RegisterChanges(imageLink_.get());
    // Asks to be told when the list is destroyed, which arrives in Notification.
    images_->FreeNotification(this);
  }
  ImagesChanged();
}

void TCustomTreeView::ImagesChanged() {
  if (!HandleAllocated()) return;
  // Without a list a null handle is sent, which takes the images away from the window.
  SendMessage(handle_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
  Invalidate();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == images_) {
    // Cleared before ImagesChanged, which would otherwise ask the list that is going away for its
    // handle.
    images_ = nullptr;
    ImagesChanged();
  }
}
