// The tree view window: items in a hierarchy, expanded and collapsed,
// selected by keys and mouse, painted with lines, buttons, images and
// overlays, labels edited in place, and every step told to the parent
// with WM_NOTIFY.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/detail/LabelEdit.h"
#include "platform/gui/detail/WindowClasses.h"

// Implements the tree view control: a window procedure turns messages into changes of a per-window
// Tree, whose items are linked nodes under a hidden root. Rows are not stored; they come from
// walking the open branches from `top`, with the row numbers cached and recounted when marked -1.
// Changes invalidate just the affected rows, or gather them in a region while redrawing is off,
// and scroll bars are updated later through a posted message. Notifications run the parent's code
// in the middle of an operation, so handles are checked with Valid again after them before the
// item is used.
struct TREEITEM_ {
  TREEITEM_* parent = nullptr;
  TREEITEM_* first = nullptr;
  TREEITEM_* last = nullptr;
  TREEITEM_* next = nullptr;
  TREEITEM_* prev = nullptr;
  std::string text;
  // While set, `text` is not used for display; ItemText asks the parent, unless an answer marked
  // TVIF_DI_SETITEM is stored and clears this flag.
  bool textCallback = false;
  int image = 0;
  int selImage = 0;
  int children = 0;  // cChildren: 0, 1 or I_CHILDRENCALLBACK
  UINT state = 0;
  LPARAM param = 0;
  // One more than the parent's level. The hidden root has -1, so top items have 0, which ItemLeft
  // multiplies into the indent.
  int level = 0;
  bool dying = false;  // unlinked, its deletion being told
};

namespace {

// Runs between the release of a click on an already selected label and the start of editing; a
// double click within that time kills it.
constexpr UINT_PTR kEditTimer = 0x2A;
// Posted to itself: the scroll bars are brought up to date once the changes
// of a step are done, whether or not any row is painted again.
constexpr UINT kScrollBarsMessage = TVM_FIRST + 0xF0;

// All state of one tree window. It owns the items through `items`, while fonts and image lists
// belong to whoever set them.
struct Tree {
  HWND h = nullptr;
  // A sentinel that stands above the top items. It is not in `items`, so Valid refuses it and code
  // that accepts the root has to test for it separately.
  TREEITEM_ root;
  std::unordered_set<TREEITEM_*> items;  // every live item, for checking handles
  // The selected item, or null. Its TVIS_SELECTED bit is kept in step by Select and Delete;
  // inserting or setting an item masks that bit out.
  HTREEITEM caret = nullptr;
  HTREEITEM drop = nullptr;
  // The item on the first row shown. Scrolling moves this pointer, and painting and hit testing
  // walk down from it.
  HTREEITEM top = nullptr;
  long long topRow = 0;        // the row of `top`; -1: to be counted
  long long visibleCount = 0;  // rows the expanded tree has; -1: to be counted
  int xOffset = 0;
  int itemHeight = 16;
  // A height set by the program; above 0 it overrides the height measured from font and icons.
  int customHeight = 0;
  int indent = 19;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  HIMAGELIST stateImages = nullptr;
  // CLR_NONE in either colour means that the system's window colour is looked up at each painting.
  COLORREF bk = CLR_NONE;
  COLORREF fg = CLR_NONE;
  bool focused = false;
  bool redraw = true;
  // The bars do not yet match the rows. Whichever comes first clears it: the posted message, a
  // painting, or redrawing being turned on.
  bool scrollPending = false;
  bool scrollPosted = false;
  // While redrawing is off: the area to paint once it is on again.
  HRGN pending = nullptr;
  // Set once the whole client needs painting; the region is then dropped and further areas are not
  // collected.
  bool wholePending = false;
  // Label editing.
  HWND edit = nullptr;
  HTREEITEM editItem = nullptr;
  // Keeps EndEdit from entering itself, since the parent's handler of the end notification may ask
  // to end editing again.
  bool ending = false;
  // A press waiting to become a click or a drag.
  bool tracking = false;
  bool rightTracking = false;
  // Also carries the item from a click to the edit timer, so it can be set while no button is
  // down. Delete clears it when its item goes.
  HTREEITEM pressItem = nullptr;
  UINT pressFlags = 0;
  TPoint pressPt;
  // Taken at the press, because the release needs to know whether the item was the caret before
  // this click.
  bool pressWasSelected = false;
  // Typed prefix search.
  std::string search;
  std::chrono::steady_clock::time_point lastChar;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
  // The set is searched before the pointer is followed, so a stale handle is merely compared and
  // not read. An item being deleted is refused although its memory is still there.
  bool Valid(HTREEITEM i) const { return i && items.count(i) && !i->dying; }
  // Frees the items without telling the parent; TVN_DELETEITEM comes from Delete alone.
  ~Tree() {
    for (TREEITEM_* i : items) delete i;
    if (pending) DeleteObject(pending);
  }
};

std::unordered_map<HWND, std::unique_ptr<Tree>>& Trees() {
  // Allocated once and not freed, so windows torn down during exit still find the map. The
  // unique_ptr keeps a Tree at the same address when the map grows, which the references held
  // across messages depend on.
  static auto* m = new std::unordered_map<HWND, std::unique_ptr<Tree>>;
  return *m;
}

void ImageSize(HIMAGELIST himl, int& cx, int& cy) {
  cx = cy = 0;
  if (himl) ImageList_GetIconSize(himl, &cx, &cy);
}

// Without a custom height, a row fits the font plus 3 pixels or the icon, whichever is taller.
// Font height 14 with icons of 16 gives max(17, 16) = 17, rounded up to 18. A custom height is
// taken as it is, odd or not.
void MeasureRows(Tree& t) {
  if (t.customHeight > 0) {
    t.itemHeight = t.customHeight;
    return;
  }
  int cx, cy;
  ImageSize(t.images, cx, cy);
  int h = std::max(FontHeight(t.font) + 3, cy);
  t.itemHeight = h + (h & 1);  // even, so the dotted lines meet
}

// Creates the state on the first message that reaches a window. The root is marked expanded so
// that the walks and the row count treat its children as shown.
Tree& State(HWND h) {
  auto& m = Trees();
  auto it = m.find(h);
  if (it != m.end()) return *it->second;
  auto e = std::make_unique<Tree>();
  e->h = h;
  e->root.level = -1;
  e->root.state = TVIS_EXPANDED;
  MeasureRows(*e);
  return *(m[h] = std::move(e));
}

// ---------------------------------------------------------------------------
// Notifications

LRESULT Notify(Tree& t, int code, NMHDR* hdr) {
  // Fills the common header and returns the parent's answer, or 0 without a parent. SendMessage
  // returns after the handler has run, and that handler may have deleted items or the whole
  // window.
  HWND parent = GetParent(t.h);
  hdr->hwndFrom = t.h;
  hdr->idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(t.h, GWLP_ID));
  hdr->code = code;
  if (!parent) return 0;
  return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT NotifySimple(Tree& t, int code) {
  NMHDR hdr;
  return Notify(t, code, &hdr);
}

void FillItem(const TREEITEM_* i, TVITEM& it) {
  // A null item leaves the structure as it was built, which is how a notification says that there
  // is no old or no new item.
  if (!i) return;
  it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  it.hItem = const_cast<TREEITEM_*>(i);
  it.state = i->state;
  it.stateMask = 0xFFFF;
  it.lParam = i->param;
}

LRESULT NotifyTree(Tree& t, int code, UINT action, const TREEITEM_* oldItem, const TREEITEM_* newItem,
                   TPoint pt = {}) {
  NMTREEVIEW nm;
  nm.action = action;
  FillItem(oldItem, nm.itemOld);
  FillItem(newItem, nm.itemNew);
  nm.ptDrag = pt;
  return Notify(t, code, &nm.hdr);
}

bool HasChildren(Tree& t, TREEITEM_* i);

// The text shown for an item: its own, or the parent's answer.
std::string ItemText(Tree& t, TREEITEM_* i) {
  if (!i->textCallback) return i->text;
  NMTVDISPINFO di;
  char buffer[1024] = {};
  // The mask tells the parent what is wanted, and on return it may carry TVIF_DI_SETITEM as well.
  di.item.mask = TVIF_TEXT;
  di.item.hItem = i;
  di.item.state = i->state;
  di.item.lParam = i->param;
  di.item.pszText = buffer;
  di.item.cchTextMax = sizeof buffer;
  Notify(t, TVN_GETDISPINFO, &di.hdr);
  // The handler may have deleted the item, so it is checked before being written to.
  if (!t.Valid(i)) return {};
  const char* s = di.item.pszText;
  if (!s || s == LPSTR_TEXTCALLBACK) return {};
  // The parent may have filled the buffer or pointed pszText at its own string. At most 1023
  // characters are taken in both cases, so a missing terminator in the buffer does not lead past
  // its end.
  std::string text(s, strnlen(s, s == buffer ? sizeof buffer - 1 : 1023));
  if (di.item.mask & TVIF_DI_SETITEM) {
    i->text = text;
    i->textCallback = false;
  }
  return text;
}

int ItemImage(Tree& t, TREEITEM_* i, bool selected) {
  int v = selected ? i->selImage : i->image;
  if (v != I_IMAGECALLBACK) return v;
  NMTVDISPINFO di;
  di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
  di.item.hItem = i;
  di.item.state = i->state;
  di.item.lParam = i->param;
  Notify(t, TVN_GETDISPINFO, &di.hdr);
  // -1 here means that the item went away during the question; callers check Valid again rather
  // than rely on the number.
  if (!t.Valid(i)) return -1;
  int answer = selected ? di.item.iSelectedImage : di.item.iImage;
  if (di.item.mask & TVIF_DI_SETITEM) (selected ? i->selImage : i->image) = answer;
  return answer;
}

bool HasChildren(Tree& t, TREEITEM_* i) {
  // A real child settles the question before the declared count is looked at, so an item with
  // children gets its button even if cChildren says 0.
  if (i->first) return true;
  if (i->children != I_CHILDRENCALLBACK) return i->children > 0;
  NMTVDISPINFO di;
  di.item.mask = TVIF_CHILDREN;
  di.item.hItem = i;
  di.item.lParam = i->param;
  Notify(t, TVN_GETDISPINFO, &di.hdr);
  if (!t.Valid(i)) return false;
  // The answer is stored as 0 or 1, which replaces the callback value and ends further questions.
  if (di.item.mask & TVIF_DI_SETITEM) i->children = di.item.cChildren ? 1 : 0;
  return di.item.cChildren != 0;
}

// ---------------------------------------------------------------------------
// The visible rows

bool Expanded(const TREEITEM_* i) { return (i->state & TVIS_EXPANDED) != 0; }

// Steps through the rows in the order they are shown: into an open item's first child, otherwise
// to the next sibling of the item or of its nearest ancestor that has one. After the last row the
// climb reaches the root and gives null.
TREEITEM_* NextVisible(const Tree& t, TREEITEM_* i) {
  if (i->first && Expanded(i)) return i->first;
  while (i && i != &t.root) {
    if (i->next) return i->next;
    i = i->parent;
  }
  return nullptr;
}

// The mirror of NextVisible: the row above is the previous sibling's last open descendant, or the
// parent when there is no previous sibling. The root is not a row, so the first top item gives
// null.
TREEITEM_* PrevVisible(const Tree& t, TREEITEM_* i) {
  if (i->prev) {
    i = i->prev;
    while (Expanded(i) && i->last) i = i->last;
    return i;
  }
  return i->parent == &t.root ? nullptr : i->parent;
}

// Means that no ancestor is closed, not that the row is within the scrolled view; the item's own
// open state plays no part.
bool IsVisible(const Tree& t, const TREEITEM_* i) {
  for (const TREEITEM_* p = i->parent; p && p != &t.root; p = p->parent)
    if (!Expanded(p)) return false;
  return true;
}

TREEITEM_* LastVisible(const Tree& t) {
  TREEITEM_* i = t.root.last;
  while (i && Expanded(i) && i->last) i = i->last;
  return i;
}

long long VisibleCount(Tree& t) {
  // Counting walks the open tree, so it is done once after a change and kept until
  // StructureChanged sets -1 again.
  if (t.visibleCount < 0) {
    long long n = 0;
    for (TREEITEM_* i = t.root.first; i; i = NextVisible(t, i)) ++n;
    t.visibleCount = n;
  }
  return t.visibleCount;
}

// Walks from the first row, so the cost grows with the row number. An item under a closed parent
// is not met and gives -1.
long long RowOf(const Tree& t, const TREEITEM_* item) {
  long long n = 0;
  for (TREEITEM_* i = t.root.first; i; i = NextVisible(t, i), ++n)
    if (i == item) return n;
  return -1;
}

long long TopRow(Tree& t) {
  if (!t.top) return 0;
  if (t.topRow < 0) t.topRow = std::max(0LL, RowOf(t, t.top));
  return t.topRow;
}

int ClientHeight(const Tree& t) {
  TRect r;
  GetClientRect(t.h, &r);
  return r.Height();
}

int ClientWidth(const Tree& t) {
  TRect r;
  GetClientRect(t.h, &r);
  return r.Width();
}

// Counts full rows and gives at least 1, so paging and clamping work in a tiny window. A client of
// 100 pixels with rows of 16 gives 6.
int PageRows(const Tree& t) { return std::max(1, ClientHeight(t) / t.itemHeight); }

// Row of an item counted from the top one shown; a short walk for rows in
// view, the whole tree otherwise.
long long RowFromTop(Tree& t, const TREEITEM_* item) {
  if (!t.top) return RowOf(t, item);
  // Near the rows shown (a page or two either way) first.
  int near = 3 * PageRows(t) + 2;
  TREEITEM_* i = t.top;
  for (int n = 0; i && n <= near; ++n, i = NextVisible(t, i))
    if (i == item) return n;
  i = t.top;
  for (int n = 0; i && n >= -near; --n, i = PrevVisible(t, i))
    if (i == item) return n;
  long long row = RowOf(t, item);
  return row < 0 ? row : row - TopRow(t);
}

// An area of the client (null: all of it) is painted again, now or, while
// redrawing is off, once it is on again.
void InvalidateArea(Tree& t, const TRect* r) {
  if (t.redraw) {
    // Nothing is erased, because Paint fills the background itself.
    InvalidateRect(t.h, r, false);
    return;
  }
  if (t.wholePending) return;
  if (!r) {
    t.wholePending = true;
    if (t.pending) DeleteObject(t.pending);
    t.pending = nullptr;
    return;
  }
  if (r->Width() <= 0 || r->Height() <= 0) return;
  // The first region is handed over to `pending`, which then owns it; later ones are merged into
  // it by CombineRgn and deleted here.
  HRGN add = CreateRectRgnIndirect(r);
  if (!t.pending) {
    t.pending = add;
    return;
  }
  CombineRgn(t.pending, t.pending, add, RGN_OR);
  DeleteObject(add);
}

void Redraw(Tree& t) { InvalidateArea(t, nullptr); }

// Redrawing is on again: what changed meanwhile is painted.
void FlushPending(Tree& t) {
  if (t.wholePending) InvalidateRect(t.h, nullptr, false);
  else if (t.pending) InvalidateRgn(t.h, t.pending, false);
  // InvalidateRgn has added the area to the window's update region, so this region is no longer
  // needed.
  if (t.pending) DeleteObject(t.pending);
  t.pending = nullptr;
  t.wholePending = false;
}

// Whether one visible item comes before another in the rows: their branches
// below the nearest shared ancestor are compared as siblings, walking from
// one both ways (the ends of a long list are found at once).
bool Precedes(const Tree& t, const TREEITEM_* a, const TREEITEM_* b) {
  // For a at A/B and b at A/C/D the shared part is A, and the answer is whether B comes before C
  // among A's children.
  std::vector<const TREEITEM_*> pa, pb;  // from the root down
  for (const TREEITEM_* i = a; i && i != &t.root; i = i->parent) pa.push_back(i);
  for (const TREEITEM_* i = b; i && i != &t.root; i = i->parent) pb.push_back(i);
  std::reverse(pa.begin(), pa.end());
  std::reverse(pb.begin(), pb.end());
  size_t k = 0;
  while (k < pa.size() && k < pb.size() && pa[k] == pb[k]) ++k;
  if (k == pa.size()) return k < pb.size();  // a is b or an ancestor of it
  if (k == pb.size()) return false;           // b is an ancestor of a
  const TREEITEM_* forward = pa[k];
  const TREEITEM_* back = pa[k];
  for (;;) {
    forward = forward ? forward->next : nullptr;
    back = back ? back->prev : nullptr;
    // Both ends move one sibling per turn. Meeting b's branch ahead, or running out behind without
    // having met it, means that a comes first; the next line is the opposite case. The walk
    // therefore ends by the time the nearer end of the list is passed.
    if (forward == pb[k] || !back) return true;
    if (back == pb[k] || !forward) return false;
  }
}

// Where an item's row is against the rows in view: its row counted from the
// top one shown, kAbove or kBelow out of view, kNotShown under a closed
// parent, kUnknown when all is to be painted anyway.
constexpr long long kNotShown = LLONG_MAX;
constexpr long long kBelow = LLONG_MAX - 1;
constexpr long long kAbove = -1;
// The values are ordered so that std::min combines them: kUnknown is the smallest and wins, giving
// a full redraw, kAbove is clamped to the top row, and kBelow and kNotShown lose to a row in view.
constexpr long long kUnknown = LLONG_MIN;

long long Where(Tree& t, const TREEITEM_* item) {
  if (!item || item == &t.root) return kNotShown;
  if (!t.redraw && t.wholePending) return kUnknown;
  if (!IsVisible(t, item)) return kNotShown;
  if (!t.top) return kUnknown;
  // One more than the full rows, so a row cut off at the bottom is still found by the short walk.
  const int rows = PageRows(t) + 1;
  TREEITEM_* i = t.top;
  for (int n = 0; i && n <= rows; ++n, i = NextVisible(t, i))
    if (i == item) return n;
  // Telling the side through Precedes avoids counting rows from the start of a long tree.
  return Precedes(t, item, t.top) ? kAbove : kBelow;
}

// Rows shown, the last perhaps in part.
long long RowsInView(const Tree& t) { return (ClientHeight(t) + t.itemHeight - 1) / t.itemHeight; }

TRect RowRect(const Tree& t, long long row, bool toBottom) {
  int y = static_cast<int>(row * t.itemHeight);
  // The max keeps the rectangle from having a negative height when the row starts below the
  // client.
  return TRect{0, y, ClientWidth(t), toBottom ? std::max(y, ClientHeight(t)) : y + t.itemHeight};
}

// One row painted again (a row out of view: nothing).
void RedrawRow(Tree& t, long long row) {
  if (row == kUnknown) return Redraw(t);
  if (row < 0 || row >= RowsInView(t)) return;
  TRect r = RowRect(t, row, false);
  InvalidateArea(t, &r);
}

void RedrawItem(Tree& t, const TREEITEM_* item) {
  // Valid comes first, so callers may pass null or an item that has just been deleted, and nothing
  // is painted.
  if (t.Valid(const_cast<TREEITEM_*>(item))) RedrawRow(t, Where(t, item));
}

// The rows from one down to the bottom painted again; rows above the view
// stand for its top.
void RedrawFrom(Tree& t, long long row) {
  if (row == kUnknown) return Redraw(t);
  row = std::max(0LL, row);
  if (row >= RowsInView(t)) return;
  TRect r = RowRect(t, row, true);
  InvalidateArea(t, &r);
}

// Rows come or go at an item's row (`at`, before the change for a removal,
// after it for an insertion): that row and those below change, and above it
// the rows that draw differently now - the previous sibling with its rows
// when the item is (or was) the last, the parent when it is (or was) the only
// child. The view keeps its top item, so a change above it shows nothing.
void RowsChangedAt(Tree& t, long long at, const TREEITEM_* prev, bool last, const TREEITEM_* parent, bool only) {
  if (at == kNotShown) {
    // Under a closed parent: its button may come or go.
    if (only) RedrawItem(t, parent);
    return;
  }
  // kUnknown is negative too, so it is let through by name; other negative values mean that the
  // change lies above the view.
  if (at != kUnknown && at < 0) return;
  long long from = at;
  // An earlier sibling or parent moves the start of the painting up, since the connecting line or
  // the button of that row changes as well.
  if (last && prev) from = std::min(from, Where(t, prev));
  if (only) from = std::min(from, Where(t, parent));
  RedrawFrom(t, from);
}

void UpdateScrollBars(Tree& t) {
  t.scrollPending = false;
  if (!t.redraw) {
    // Stays marked, so WM_SETREDRAW or a later message brings the bars up to date.
    t.scrollPending = true;
    return;
  }
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  // The maximum is the last row's index and is inclusive. With 50 rows and a page of 10 it is 49,
  // and the thumb reaches at most 49 - 10 + 1 = 40, the same limit that SetTopRow clamps to.
  si.nMax = static_cast<int>(std::max(0LL, VisibleCount(t) - 1));
  si.nPage = static_cast<UINT>(PageRows(t));
  si.nPos = static_cast<int>(TopRow(t));
  SetScrollInfo(t.h, SB_VERT, &si, true);
}

// Scroll bars are brought up to date once the changes of a step are done.
void ScrollBarsLater(Tree& t) {
  t.scrollPending = true;
  // At most one message is waiting at a time, so adding a thousand items costs one update. The
  // flag is set after a successful post, so a failed one is tried again at the next change.
  if (t.redraw && !t.scrollPosted && PostMessage(t.h, kScrollBarsMessage, 0, 0)) t.scrollPosted = true;
}

// Rows came, went or moved; the caller paints the rows that changed.
void StructureChanged(Tree& t) {
  // Marks both cached numbers as unknown. They are counted again when asked for, so several
  // changes in a row cost one walk.
  t.visibleCount = -1;
  t.topRow = -1;
  ScrollBarsLater(t);
}

// Sets the first row shown, kept so that the last page is full.
void SetTopRow(Tree& t, long long row) {
  long long count = VisibleCount(t);
  // With 100 rows and a page of 10 the top row lies between 0 and 90; a tree shorter than a page
  // stays at 0.
  row = std::clamp(row, 0LL, std::max(0LL, count - PageRows(t)));
  long long cur = TopRow(t);
  if (!t.top) t.top = t.root.first;
  if (!t.top || row == cur) return;
  // The row is reached by walking, from whichever known row is nearer. From row 1000 to row 20 the
  // distance 980 exceeds 20, so the walk starts at the first item; from 1000 to 990 it goes back
  // 10 steps.
  TREEITEM_* i = t.top;
  long long n = cur;
  // From the current top when that is nearer than the first row.
  if (std::llabs(row - cur) > row) {
    i = t.root.first;
    n = 0;
  }
  while (n < row && i) {
    TREEITEM_* nx = NextVisible(t, i);
    // If the rows end early, `n` has counted just the steps made, so `topRow` still matches `top`.
    if (!nx) break;
    i = nx;
    ++n;
  }
  while (n > row && i) {
    TREEITEM_* pv = PrevVisible(t, i);
    if (!pv) break;
    i = pv;
    --n;
  }
  t.top = i;
  t.topRow = n;
  Redraw(t);
  UpdateScrollBars(t);
}

// After a change: the top row is a visible item and no page is left half empty.
void FixTop(Tree& t) {
  // An empty tree has no top item; row 0 is stored so that nothing is counted for it.
  if (!t.root.first) {
    t.top = nullptr;
    t.topRow = 0;
    return;
  }
  if (!t.top || !t.Valid(t.top)) {
    t.top = t.root.first;
    t.topRow = 0;
  }
  // A hidden top gives way to its nearest shown ancestor.
  TREEITEM_* shown = t.top;
  // The loop runs up to the root and the last closed ancestor found wins, so `shown` ends on the
  // outermost one, which has no closed parent above it.
  for (TREEITEM_* p = t.top->parent; p && p != &t.root; p = p->parent)
    if (!Expanded(p)) shown = p;
  if (shown != t.top) {
    t.top = shown;
    t.topRow = -1;
    Redraw(t);
  }
  // Setting the same row again is not idle: it clamps to the present row count, which pulls the
  // view up after rows have gone or the window has grown.
  SetTopRow(t, TopRow(t));
}

// Opens closed ancestors by setting their state directly, without the expanding notifications that
// DoExpand sends, so the parent cannot refuse it.
void EnsureVisible(Tree& t, TREEITEM_* item) {
  bool opened = false;
  for (TREEITEM_* p = item->parent; p && p != &t.root; p = p->parent)
    if (!Expanded(p)) {
      p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      opened = true;
    }
  if (opened) {
    // Has to come before the row is looked up, since opening ancestors makes the cached row
    // numbers wrong.
    StructureChanged(t);
    Redraw(t);
  }
  if (!t.top) t.top = t.root.first;
  long long row = RowFromTop(t, item);
  if (row < 0) return;
  int page = PageRows(t);
  if (row >= 0 && row < page) return;
  long long abs = row + TopRow(t);
  SetTopRow(t, row < 0 ? abs : abs - page + 1);
}

// ---------------------------------------------------------------------------
// Geometry

int ItemLeft(const Tree& t, const TREEITEM_* i) {
  // Gives the x where the icon or label starts; the cell for button and lines lies one indent to
  // its left. Top items have that cell just with TVS_LINESATROOT together with lines or buttons.
  // Level 1 with a root cell and an indent of 19 starts at 2 * 19 = 38, less the scroll offset.
  DWORD s = t.Style();
  int cells = i->level + (((s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS))) ? 1 : 0);
  return cells * t.indent - t.xOffset;
}

int TextWidth(const Tree& t, const std::string& s) {
  HDC dc = GetDC(t.h);
  if (!dc) return 0;
  ScopeGuard release([&] { ReleaseDC(t.h, dc); });
  // The same font choice as in Paint; a different one would make the measured label differ from
  // the drawn one. The old font goes back before the guard releases the DC.
  HFONT old = SelectObject(dc, t.font ? t.font : GetStockFont(DEFAULT_GUI_FONT));
  TSize size;
  GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

int LabelLeft(const Tree& t, const TREEITEM_* i) {
  int cx, cy;
  ImageSize(t.images, cx, cy);
  int x = ItemLeft(t, i);
  if (t.images) x += cx + 3;
  return x;
}

TRect LabelRect(Tree& t, TREEITEM_* i, int y, const std::string& text) {
  int x = LabelLeft(t, i);
  // The 4 extra pixels are a margin of 2 on each side; PaintItem starts the text at Left + 2.
  return TRect{x, y, x + TextWidth(t, text) + 4, y + t.itemHeight};
}

// The item on a row of the client (from the top row shown).
TREEITEM_* ItemAtRow(Tree& t, long long row) {
  // A row past the last item gives null, because the walk runs out.
  if (row < 0 || !t.top) return nullptr;
  TREEITEM_* i = t.top;
  for (long long n = 0; i && n < row; ++n) i = NextVisible(t, i);
  return i;
}

HTREEITEM HitTest(Tree& t, TPoint pt, UINT& flags) {
  TRect client;
  GetClientRect(t.h, &client);
  flags = 0;
  if (pt.Y < 0) flags |= TVHT_ABOVE;
  if (pt.Y >= client.Bottom) flags |= TVHT_BELOW;
  if (pt.X < 0) flags |= TVHT_TOLEFT;
  if (pt.X >= client.Right) flags |= TVHT_TORIGHT;
  // Outside the client the direction flags are the whole answer, and two can be set at once, such
  // as above and to the left.
  if (flags) return nullptr;
  TREEITEM_* i = ItemAtRow(t, pt.Y / t.itemHeight);
  if (!i) {
    flags = TVHT_NOWHERE;
    return nullptr;
  }
  int left = ItemLeft(t, i);
  int cx, cy;
  ImageSize(t.images, cx, cy);
  DWORD s = t.Style();
  if (pt.X < left) {
    // The button counts over its whole cell, one indent wide and the full row high, not just its
    // drawn box. Left of that cell, or without children, the point is on the indent.
    bool button = (s & TVS_HASBUTTONS) && pt.X >= left - t.indent && (i->level > 0 || (s & TVS_LINESATROOT)) &&
                  HasChildren(t, i);
    flags = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (t.images && pt.X < left + cx) {
    flags = TVHT_ONITEMICON;
  } else {
    int y = static_cast<int>(pt.Y / t.itemHeight) * t.itemHeight;
    TRect label = LabelRect(t, i, y, ItemText(t, i));
    // Asking for the text may have run the parent's handler, which can have removed the item.
    if (!t.Valid(i)) {
      flags = TVHT_NOWHERE;
      return nullptr;
    }
    flags = pt.X < label.Right ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
  }
  return i;
}

// ---------------------------------------------------------------------------
// Painting

COLORREF Bk(const Tree& t) { return t.bk == CLR_NONE ? static_cast<COLORREF>(GetSysColor(COLOR_WINDOW)) : t.bk; }
COLORREF Fg(const Tree& t) {
  return t.fg == CLR_NONE ? static_cast<COLORREF>(GetSysColor(COLOR_WINDOWTEXT)) : t.fg;
}

// Dotted lines: every other pixel, counted from the client's origin.
void DotsV(HDC dc, int x, int y0, int y1, COLORREF c) {
  // Dots fall where x + y is even. For x = 5 and y0 = 2 the sum 7 is odd, so the first dot is at y
  // = 3. Rows painted separately therefore continue one pattern.
  for (int y = y0 + ((x + y0) & 1); y < y1; y += 2) SetPixel(dc, x, y, c);
}
void DotsH(HDC dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 + y) & 1); x < x1; x += 2) SetPixel(dc, x, y, c);
}

void PaintButton(HDC dc, int cx, int cy, bool expanded, COLORREF bk) {
  // The box is 9 pixels on a side around its centre, from cx - 4 to cx + 4, since right and bottom
  // edges are exclusive. The minus is 5 wide, and a closed item gets a crossing bar of 5 high.
  TRect box{cx - 4, cy - 4, cx + 5, cy + 5};
  HBRUSH frame = CreateSolidBrush(static_cast<COLORREF>(GetSysColor(COLOR_BTNSHADOW)));
  HBRUSH fill = CreateSolidBrush(bk);
  HBRUSH sign = CreateSolidBrush(static_cast<COLORREF>(GetSysColor(COLOR_WINDOWTEXT)));
  ScopeGuard free([&] {
    DeleteObject(frame);
    DeleteObject(fill);
    DeleteObject(sign);
  });
  FillRect(dc, &box, fill);
  FrameRect(dc, &box, frame);
  TRect minus{cx - 2, cy, cx + 3, cy + 1};
  FillRect(dc, &minus, sign);
  if (!expanded) {
    TRect plus{cx, cy - 2, cx + 1, cy + 3};
    FillRect(dc, &plus, sign);
  }
}

void PaintItem(Tree& t, HDC dc, TREEITEM_* i, int y, const TRect& client) {
  DWORD s = t.Style();
  int h = t.itemHeight;
  int left = ItemLeft(t, i);
  int cy = y + h / 2;
  COLORREF line = static_cast<COLORREF>(GetSysColor(COLOR_BTNSHADOW));
  bool rootCell = (s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS));
  bool hasCell = i->level > 0 || rootCell;
  // The centre of the cell left of the item, shared by the vertical line, the horizontal line and
  // the button so that they meet.
  int cx = left - t.indent + t.indent / 2;
  if ((s & TVS_HASLINES) && hasCell) {
    // The ancestors' lines pass by where they have later siblings.
    for (TREEITEM_* a = i->parent; a && a != &t.root; a = a->parent) {
      // An ancestor without a later sibling has its line end at its own row, and a top ancestor
      // has no line without a root cell.
      if (!a->next || (a->level == 0 && !rootCell)) continue;
      int ax = ItemLeft(t, a) - t.indent + t.indent / 2;
      DotsV(dc, ax, y, y + h, line);
    }
    // The first top item has nothing above it, so its line starts at the middle of the row. A last
    // sibling's line stops at the middle, one pixel further so that the corner is drawn.
    bool above = i->prev || i->parent != &t.root;
    DotsV(dc, cx, above ? y : cy, i->next ? y + h : cy + 1, line);
    DotsH(dc, cx, left, cy, line);
  }
  bool children = hasCell && HasChildren(t, i);
  if (!t.Valid(i)) return;
  // Painted after the lines so that the box covers them. An item marked open that has no child yet
  // still shows the plus.
  if ((s & TVS_HASBUTTONS) && children) PaintButton(dc, cx, cy, Expanded(i) && i->first, Bk(t));

  bool selected = i == t.caret;
  // The drop target is highlighted like a focused selection, also while the tree has no focus; the
  // caret without focus gets the grey fill below, and just with TVS_SHOWSELALWAYS.
  bool highlighted = (selected && t.focused) || i == t.drop || (i->state & TVIS_DROPHILITED);
  bool inactive = selected && !t.focused && (s & TVS_SHOWSELALWAYS) && !highlighted;
  if (t.images) {
    int icx, icy;
    ImageSize(t.images, icx, icy);
    int index = ItemImage(t, i, selected);
    if (!t.Valid(i)) return;
    // The overlay number sits in the same bits of the item state as in the drawing style, so it is
    // passed on without shifting.
    unsigned style = (i->state & TVIS_OVERLAYMASK);
    if ((i->state & TVIS_CUT) || highlighted) style |= ILD_BLEND50;
    // A highlighted icon is tinted with the highlight colour, a cut one ghosted.
    ImageList_DrawEx(t.images, index, dc, left, y + (h - icy) / 2, 0, 0, CLR_NONE,
                     highlighted ? CLR_DEFAULT : CLR_NONE, style);
  }
  std::string text = ItemText(t, i);
  if (!t.Valid(i)) return;
  TRect label = LabelRect(t, i, y, text);
  // With lines shown, the full-row style does not apply, and the highlight covers the label alone.
  if ((s & TVS_FULLROWSELECT) && !(s & TVS_HASLINES)) label.Right = std::max(label.Right, client.Right);
  COLORREF textColour = Fg(t);
  if (highlighted || inactive) {
    COLORREF fill = static_cast<COLORREF>(GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &label, b);
    DeleteObject(b);
    if (highlighted) textColour = static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColour);
  TRect clip = label;
  ExtTextOut(dc, label.Left + 2, y + (h - FontHeight(t.font)) / 2, ETO_CLIPPED, &clip, text.data(),
             static_cast<int>(text.size()), nullptr);
  // No focus frame is drawn while a label is edited, since the edit window has the focus and lies
  // over the label.
  if (selected && t.focused && !t.edit) DrawFocusRect(dc, &label);
}

void Paint(Tree& t, HDC dc) {
  // The posted update may still be waiting; doing it here makes the bars match the rows being
  // drawn.
  if (t.scrollPending) UpdateScrollBars(t);
  TRect client;
  GetClientRect(t.h, &client);
  HBRUSH bk = CreateSolidBrush(Bk(t));
  FillRect(dc, &client, bk);
  DeleteObject(bk);
  HFONT oldFont = SelectObject(dc, t.font ? t.font : GetStockFont(DEFAULT_GUI_FONT));
  ScopeGuard restore([&] { SelectObject(dc, oldFont); });
  int y = 0;
  for (TREEITEM_* i = t.top; i && y < client.Bottom; y += t.itemHeight) {
    // Only the rows to be painted again are asked about.
    TRect row{client.Left, y, client.Right, y + t.itemHeight};
    if (RectVisible(dc, &row)) {
      PaintItem(t, dc, i, y, client);
      if (!t.Valid(i)) break;  // taken away while it was being asked about
    }
    // Rows outside the update area are still walked, because the position of the later ones
    // depends on them.
    i = NextVisible(t, i);
  }
}

// ---------------------------------------------------------------------------
// Items

TREEITEM_* Insert(Tree& t, const TVINSERTSTRUCT& ins) {
  TREEITEM_* parent = (!ins.hParent || ins.hParent == TVI_ROOT) ? &t.root : ins.hParent;
  // A parent that has been deleted makes the insertion fail before anything is allocated.
  if (parent != &t.root && !t.Valid(parent)) return nullptr;
  auto item = std::make_unique<TREEITEM_>();
  const TVITEM& v = ins.item;
  if (v.mask & TVIF_TEXT) {
    if (v.pszText == LPSTR_TEXTCALLBACK) item->textCallback = true;
    else if (v.pszText) item->text = v.pszText;
  }
  if (v.mask & TVIF_IMAGE) item->image = v.iImage;
  if (v.mask & TVIF_SELECTEDIMAGE) item->selImage = v.iSelectedImage;
  if (v.mask & TVIF_CHILDREN) item->children = v.cChildren;
  if (v.mask & TVIF_PARAM) item->param = v.lParam;
  // The selected bit is left out: taking it would mark an item selected without it being the
  // caret.
  if (v.mask & TVIF_STATE) item->state = (v.state & v.stateMask) & ~UINT{TVIS_SELECTED};
  item->parent = parent;
  item->level = parent->level + 1;
  TREEITEM_* raw = item.get();
  // Where it goes among its siblings.
  TREEITEM_* after = nullptr;  // null: first
  HTREEITEM where = ins.hInsertAfter;
  if (where == TVI_FIRST) after = nullptr;
  else if (where == TVI_SORT) {
    std::string text = raw->text;
    // Goes after the last sibling that is not greater, so equal texts keep their order of
    // insertion. A sibling with callback text has no stored text to compare and ends the search.
    for (TREEITEM_* c = parent->first; c; c = c->next) {
      if (c->textCallback || cp1251::CompareText(c->text, text) > 0) break;
      after = c;
    }
  } else if (where && where != TVI_LAST && t.Valid(where) && where->parent == parent)
    after = where;
  else
    after = parent->last;
  raw->prev = after;
  raw->next = after ? after->next : parent->first;
  if (raw->next) raw->next->prev = raw;
  else parent->last = raw;
  if (after) after->next = raw;
  else parent->first = raw;
  // The set takes over ownership here, after the links are in place; from now on Valid accepts the
  // handle.
  t.items.insert(item.release());
  TREEITEM_* oldTop = t.top;
  if (!t.top) t.top = t.root.first;
  // A new row changes the count only where its parent's children show.
  if (t.visibleCount >= 0 && Expanded(parent) && IsVisible(t, parent)) ++t.visibleCount;
  // A new first item becomes the top row, so a tree shown from its start stays at its start.
  if (raw == t.root.first) t.top = raw;
  t.topRow = -1;
  ScrollBarsLater(t);
  if (t.top != oldTop) Redraw(t);
  else RowsChangedAt(t, Where(t, raw), raw->prev, !raw->next, parent, parent != &t.root && !raw->prev && !raw->next);
  return raw;
}

bool Select(Tree& t, TREEITEM_* item, UINT action, bool notify = true);
void EndEdit(Tree& t, bool cancel);

// An item counts as within itself, so one call covers both deleting the item and deleting
// something above it.
bool Within(const Tree& t, const TREEITEM_* i, const TREEITEM_* ancestor) {
  for (; i && i != &t.root; i = i->parent)
    if (i == ancestor) return true;
  return false;
}

void Collect(TREEITEM_* i, std::vector<TREEITEM_*>& out) {
  // Children are put in before their parent. Delete goes through the list in this order, so an
  // item is freed after its descendants.
  for (TREEITEM_* c = i->first; c; c = c->next) Collect(c, out);
  out.push_back(i);
}

// Deletes an item with its subtree (the root: everything). The items are
// unlinked first, then each one's going is told, children first.
bool Delete(Tree& t, TREEITEM_* item) {
  bool all = item == &t.root;
  if (!all && !t.Valid(item)) return false;
  // Editing is cancelled while the item is still whole, because EndEdit tells the parent about it.
  // That handler may delete the item itself, hence the second check below.
  if (t.edit && t.Valid(t.editItem) && (all || Within(t, t.editItem, item))) EndEdit(t, true);
  if (!all && !t.Valid(item)) return false;
  std::vector<TREEITEM_*> going;
  if (all)
    for (TREEITEM_* c = t.root.first; c; c = c->next) Collect(c, going);
  else
    Collect(item, going);
  TREEITEM_* oldCaret = t.caret;
  TREEITEM_* const oldTop = t.top;
  bool caretGoes = t.caret && (all || Within(t, t.caret, item));
  TREEITEM_* newCaret = nullptr;
  // The caret moves to the next sibling, then the previous one, then the parent. The links have to
  // be read now, before unlinking. A parent that is the root becomes no caret.
  if (caretGoes && !all) newCaret = item->next ? item->next : item->prev ? item->prev : item->parent;
  if (newCaret == &t.root) newCaret = nullptr;
  if (t.top && (all || Within(t, t.top, item))) {
    // The view goes on with the next sibling, or with the row above when there is none.
    t.top = all ? nullptr : (item->next ? item->next : PrevVisible(t, item));
    if (!t.top) t.top = nullptr;
  }
  if (t.drop && (all || Within(t, t.drop, item))) t.drop = nullptr;
  if (t.pressItem && (all || Within(t, t.pressItem, item))) t.pressItem = nullptr;
  // The rows that change, placed before the item goes.
  if (all || t.top != oldTop) Redraw(t);
  else
    RowsChangedAt(t, Where(t, item), item->prev, !item->next, item->parent,
                  item->parent != &t.root && !item->prev && !item->next);
  // Unlink.
  if (all) {
    t.root.first = t.root.last = nullptr;
  } else {
    TREEITEM_* p = item->parent;
    if (item->prev) item->prev->next = item->next;
    else p->first = item->next;
    if (item->next) item->next->prev = item->prev;
    else p->last = item->prev;
    // An item that has lost its last child is closed, so that children added later do not appear
    // open by themselves.
    if (!p->first && p != &t.root) p->state &= ~UINT{TVIS_EXPANDED};
  }
  // Marked all at once before the first notification: a handler can still read the item it is told
  // about, but calls with handles of the subtree are refused.
  for (TREEITEM_* g : going) g->dying = true;
  if (caretGoes) {
    t.caret = newCaret;
    if (newCaret) {
      newCaret->state |= TVIS_SELECTED;
      RedrawItem(t, newCaret);
    }
  }
  if (!t.top) {
    t.top = t.root.first;
    Redraw(t);
  }
  StructureChanged(t);
  HWND h = t.h;
  for (TREEITEM_* g : going) {
    NotifyTree(t, TVN_DELETEITEM, 0, g, nullptr);
    // The handler may have destroyed the window, which erased the Tree and freed the remaining
    // items with it, so neither may be touched here.
    if (!IsWindow(h) || !Trees().count(h)) return true;  // the window went with it
    t.items.erase(g);
    delete g;
  }
  if (t.top && !t.Valid(t.top)) t.top = t.root.first;
  FixTop(t);
  // If a handler has chosen another item meanwhile, Select has reported that already and this
  // message is left out.
  if (caretGoes && t.caret == newCaret) {
    NotifyTree(t, TVN_SELCHANGED, TVC_UNKNOWN, nullptr, t.Valid(newCaret) ? newCaret : nullptr);
    (void)oldCaret;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Expanding, selecting

bool Expand(Tree& t, TREEITEM_* item, UINT code, bool byUser);

bool DoExpand(Tree& t, TREEITEM_* item, bool open) {
  // Being in the wanted state already returns false without any notification.
  if (open == Expanded(item)) return false;
  if (open && !HasChildren(t, item)) return false;
  if (!t.Valid(item)) return false;
  // A non-zero answer refuses the change. Parents that fill branches on demand add the children
  // during this call, so the state is changed after it.
  if (NotifyTree(t, TVN_ITEMEXPANDING, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item) != 0) return false;
  // The handler may have deleted the item or opened or closed it itself; there is then nothing
  // left to do.
  if (!t.Valid(item) || open == Expanded(item)) return false;
  if (open) item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else item->state &= ~UINT{TVIS_EXPANDED};
  StructureChanged(t);
  // Its button and the rows below it change.
  RowsChangedAt(t, Where(t, item), nullptr, false, nullptr, false);
  // Collapsing may have hidden the top row or left the last page short.
  FixTop(t);
  NotifyTree(t, TVN_ITEMEXPANDED, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, t.Valid(item) ? item : nullptr);
  if (!t.Valid(item)) return true;
  // A caret inside a collapsed item moves up to it.
  if (!open && t.caret && t.caret != item && Within(t, t.caret, item)) Select(t, item, TVC_UNKNOWN);
  return true;
}

bool Expand(Tree& t, TREEITEM_* item, UINT code, bool) {
  if (!t.Valid(item)) return false;
  // The low two bits hold the action; TVE_COLLAPSERESET is a separate flag above them.
  UINT action = code & 3;
  if (action == TVE_TOGGLE) action = Expanded(item) ? TVE_COLLAPSE : TVE_EXPAND;
  bool done = false;
  if (action == TVE_EXPAND) done = DoExpand(t, item, true);
  else if (action == TVE_COLLAPSE) {
    done = DoExpand(t, item, false);
    // Resetting deletes the children and forgets that the item was ever expanded, so the next
    // opening is like the first. Valid is checked in the loop because each deletion notifies the
    // parent.
    if ((code & TVE_COLLAPSERESET) && t.Valid(item)) {
      while (item->first && t.Valid(item->first)) Delete(t, item->first);
      if (t.Valid(item)) item->state &= ~UINT{TVIS_EXPANDEDONCE | TVIS_EXPANDED};
      done = true;
    }
  }
  return done;
}

// Moves the caret to an item, or to none for null. The parent may refuse before the change and is
// told after it; the two affected rows are painted in between.
bool Select(Tree& t, TREEITEM_* item, UINT action, bool notify) {
  if (item && !t.Valid(item)) return false;
  // Choosing the caret again sends no notification.
  if (item == t.caret) {
    if (item) EnsureVisible(t, item);
    return true;
  }
  TREEITEM_* old = t.caret;
  if (notify && NotifyTree(t, TVN_SELCHANGING, action, old, item) != 0) return false;
  if (item && !t.Valid(item)) return false;
  // The old caret may have been deleted by the handler, and its state bits must then not be
  // written.
  if (old && !t.Valid(old)) old = nullptr;
  if (old) old->state &= ~UINT{TVIS_SELECTED};
  t.caret = item;
  if (item) {
    item->state |= TVIS_SELECTED;
    EnsureVisible(t, item);
  }
  RedrawItem(t, old);
  RedrawItem(t, item);
  if (notify) NotifyTree(t, TVN_SELCHANGED, action, old, item);
  // One open branch at a time: the new item opens, the old one closes.
  if ((t.Style() & TVS_SINGLEEXPAND) && action != TVC_UNKNOWN && t.Valid(item)) {
    // The old branch stays open when the new item lies inside it, otherwise the selection would be
    // hidden at once. TVC_UNKNOWN is excluded above, so a selection made by the program or by a
    // collapse does not open or close branches here.
    if (old && t.Valid(old) && !Within(t, item, old)) DoExpand(t, old, false);
    if (t.Valid(item)) DoExpand(t, item, true);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Label editing

void EndEdit(Tree& t, bool cancel) {
  if (!t.edit || t.ending) return;
  t.ending = true;
  HWND edit = t.edit;
  TREEITEM_* item = t.editItem;
  // The text is read and both fields are cleared before the window is destroyed: losing the window
  // can call back into EndEdit, which then finds no edit.
  std::string text = GetWindowText(edit);
  t.edit = nullptr;
  t.editItem = nullptr;
  DestroyWindow(edit);
  HWND h = t.h;
  if (t.Valid(item)) {
    NMTVDISPINFO di;
    FillItem(item, di.item);
    di.item.mask |= TVIF_TEXT;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // A null text tells the parent that editing was cancelled.
    di.item.pszText = cancel ? nullptr : buffer.data();
    di.item.cchTextMax = static_cast<int>(buffer.size());
    LRESULT keep = Notify(t, TVN_ENDLABELEDIT, &di.hdr);
    // When the handler has destroyed the tree, `t` is gone with it, so not even `ending` may be
    // reset.
    if (!Trees().count(h)) return;
    // The new text is kept if the parent answers non-zero, and it is read from pszText afterwards,
    // so a handler may have changed it. Items with callback text are left to the parent.
    if (!cancel && keep && t.Valid(item) && di.item.pszText && !item->textCallback) item->text = di.item.pszText;
  }
  t.ending = false;
  if (t.Valid(item)) RedrawItem(t, item);
  else Redraw(t);
}

HWND EditLabel(Tree& t, TREEITEM_* item) {
  // Starting on another label finishes the current one and offers its text, as if it had been
  // accepted.
  if (t.edit) EndEdit(t, false);
  if (!t.Valid(item)) return nullptr;
  EnsureVisible(t, item);
  // Paints the scrolled rows before the edit window is laid over them.
  UpdateWindow(t.h);
  long long row = RowFromTop(t, item);
  std::string text = ItemText(t, item);
  if (!t.Valid(item) || row < 0) return nullptr;
  TRect r = LabelRect(t, item, static_cast<int>(row) * t.itemHeight, text);
  HWND tree = t.h;
  // Leaves room to type: a label 30 wide gives max(54, 60) = 60, one 100 wide gives 124.
  TRect box{r.Left - 1, r.Top, r.Left - 1 + std::max(r.Width() + 24, 60), r.Bottom};
  // The callback keeps the window handle instead of the Tree and looks it up again, since the tree
  // may be gone by then. The comparison ignores an edit window that is no longer the current one.
  HWND e = CreateLabelEdit(t.h, text, box, t.font, [tree](HWND edit, bool cancel) {
    auto it = Trees().find(tree);
    if (it != Trees().end() && it->second->edit == edit) EndEdit(*it->second, cancel);
  });
  if (!e) return nullptr;
  t.edit = e;
  t.editItem = item;
  NMTVDISPINFO di;
  FillItem(item, di.item);
  di.item.mask |= TVIF_TEXT;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  di.item.pszText = buffer.data();
  di.item.cchTextMax = static_cast<int>(buffer.size());
  // The edit window exists and is stored before the parent is asked, so the handler can reach it
  // through TVM_GETEDITCONTROL. It is shown after the parent has agreed.
  LRESULT refused = Notify(t, TVN_BEGINLABELEDIT, &di.hdr);
  if (!Trees().count(tree)) return nullptr;
  if (refused || !t.Valid(item) || t.edit != e) {
    // If the handler has ended the editing itself, this window is already destroyed and must not
    // be destroyed again.
    if (t.edit == e) {
      t.edit = nullptr;
      t.editItem = nullptr;
      DestroyWindow(e);
    }
    return nullptr;
  }
  ShowWindow(e, SW_SHOW);
  SetFocus(e);
  RedrawItem(t, item);
  return e;
}

// ---------------------------------------------------------------------------
// Keys and mouse

void MoveTo(Tree& t, TREEITEM_* i) {
  if (i) Select(t, i, TVC_BYKEYBOARD);
}

void ExpandAll(Tree& t, TREEITEM_* item) {
  if (!t.Valid(item)) return;
  if (!Expanded(item)) DoExpand(t, item, true);
  if (!t.Valid(item)) return;
  // Children are gathered first: a handler may add or take away items.
  std::vector<TREEITEM_*> kids;
  for (TREEITEM_* c = item->first; c; c = c->next) kids.push_back(c);
  // A child removed meanwhile leaves a stale pointer in the list; the Valid check at the start of
  // the call drops it.
  for (TREEITEM_* c : kids) ExpandAll(t, c);
}

void KeyDown(Tree& t, Word key) {
  NMTVKEYDOWN kd;
  kd.wVKey = key;
  // The parent hears of the key first and its answer is not used. The caret is read afterwards,
  // since the handler may have moved it.
  Notify(t, TVN_KEYDOWN, &kd.hdr);
  if (!t.root.first) return;
  TREEITEM_* c = t.Valid(t.caret) ? t.caret : nullptr;
  int page = PageRows(t);
  switch (key) {
    case VK_UP:
      if (!c) MoveTo(t, t.root.first);
      else MoveTo(t, PrevVisible(t, c));
      break;
    case VK_DOWN:
      if (!c) MoveTo(t, t.root.first);
      else MoveTo(t, NextVisible(t, c));
      break;
    case VK_HOME: MoveTo(t, t.root.first); break;
    case VK_END: MoveTo(t, LastVisible(t)); break;
    case VK_PRIOR:
    case VK_NEXT: {
      TREEITEM_* i = c ? c : t.root.first;
      // A page moves one row less than fits, so one row stays in view for orientation: with 10
      // rows it goes 9 down. Near an end it stops at the last row it reached.
      for (int n = 0; n < page - 1; ++n) {
        TREEITEM_* step = key == VK_NEXT ? NextVisible(t, i) : PrevVisible(t, i);
        if (!step) break;
        i = step;
      }
      MoveTo(t, i);
      break;
    }
    case VK_LEFT:
      if (!c) break;
      // Left first closes an open branch and goes to the parent on the next press, or at once from
      // a leaf.
      if (Expanded(c) && c->first) DoExpand(t, c, false);
      else if (c->parent != &t.root) MoveTo(t, c->parent);
      break;
    case VK_BACK:
      if (c && c->parent != &t.root) MoveTo(t, c->parent);
      break;
    case VK_RIGHT:
      if (!c) break;
      // An item marked open but without children goes to DoExpand, which finds it already open and
      // does nothing. An open item with children moves the caret to the first one.
      if (!Expanded(c) || !c->first) DoExpand(t, c, true);
      else MoveTo(t, c->first);
      break;
    case VK_ADD:
      if (c) DoExpand(t, c, true);
      break;
    case VK_SUBTRACT:
      if (c) DoExpand(t, c, false);
      break;
    case VK_MULTIPLY:
      if (c) ExpandAll(t, c);
      break;
    case VK_RETURN: NotifySimple(t, NM_RETURN); break;
    default: break;
  }
}

void Char(Tree& t, unsigned char ch) {
  // Control characters such as Return and Backspace come here as well as through KeyDown and are
  // not part of a search.
  if (ch < ' ' || !t.root.first) return;
  // Keypad signs were keys, not a search.
  auto now = std::chrono::steady_clock::now();
  // Characters typed within a second of each other extend the prefix; after a longer pause the
  // search starts anew.
  bool goOn = !t.search.empty() && now - t.lastChar < std::chrono::milliseconds(1000);
  t.lastChar = now;
  if (!goOn) t.search.clear();
  t.search.push_back(static_cast<char>(ch));
  TREEITEM_* start = t.Valid(t.caret) ? t.caret : t.root.first;
  // A new search starts after the caret; a longer prefix may stay on it.
  TREEITEM_* i = goOn ? start : NextVisible(t, start);
  if (!i) i = t.root.first;
  TREEITEM_* first = i;
  // Goes through the rows once around, from the start item past the end back to it. Closed
  // branches are not searched.
  do {
    std::string text = ItemText(t, i);
    if (!t.Valid(i)) return;
    if (text.size() >= t.search.size() &&
        cp1251::CompareText(std::string_view(text).substr(0, t.search.size()), t.search) == 0) {
      MoveTo(t, i);
      return;
    }
    i = NextVisible(t, i);
    if (!i) i = t.root.first;
  } while (i != first);
  // A repeated letter steps through the items starting with it.
  if (t.search.size() > 1 && std::all_of(t.search.begin(), t.search.end(), [&](char x) { return x == t.search[0]; })) {
    // Typing "aa" with no item starting with "aa" falls back to "a". Resetting the time makes the
    // call below begin a new search, which starts after the caret. It cannot repeat, as the prefix
    // then has one character.
    t.search.resize(1);
    t.lastChar = {};
    Char(t, ch);
  }
}

void ButtonDown(Tree& t, LPARAM l, bool right) {
  // The focus moves before the hit test, because focus notifications may change the tree.
  if (GetFocus() != t.h) SetFocus(t.h);
  if (t.edit) EndEdit(t, false);
  TPoint pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  UINT flags = 0;
  TREEITEM_* i = HitTest(t, pt, flags);
  if (!right && i && (flags & TVHT_ONITEMBUTTON)) {
    Expand(t, i, TVE_TOGGLE, true);
    return;
  }
  // To the right of the label counts as on the item just when whole rows can be selected.
  bool onItem = i && ((flags & TVHT_ONITEM) || ((t.Style() & TVS_FULLROWSELECT) && (flags & TVHT_ONITEMRIGHT)));
  // A press on empty space is still tracked with a null item, so the release reports a click.
  t.pressItem = onItem ? i : nullptr;
  t.pressFlags = flags;
  t.pressPt = pt;
  t.pressWasSelected = onItem && i == t.caret;
  (right ? t.rightTracking : t.tracking) = true;
  SetCapture(t.h);
}

void MouseMove(Tree& t, LPARAM l) {
  if ((!t.tracking && !t.rightTracking) || GetCapture() != t.h) return;
  // Without dragging a press only waits for its release (a click).
  if (t.Style() & TVS_DISABLEDRAGDROP) return;
  TPoint pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  // A drag needs a movement beyond the system's limit in one direction: with a limit of 4, it
  // starts at 5 pixels.
  if (std::abs(pt.X - t.pressPt.X) <= GetSystemMetrics(SM_CXDRAG) &&
      std::abs(pt.Y - t.pressPt.Y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  // Read before both flags are cleared; ReleaseCapture may bring WM_CAPTURECHANGED, which clears
  // them as well.
  bool right = t.rightTracking;
  t.tracking = t.rightTracking = false;
  ReleaseCapture();
  TREEITEM_* i = t.pressItem;
  t.pressItem = nullptr;
  if (!t.Valid(i)) return;
  // Reports the point of the press, not the present one, so the parent knows where the item was
  // grabbed.
  NotifyTree(t, right ? TVN_BEGINRDRAG : TVN_BEGINDRAG, 0, nullptr, i, t.pressPt);
}

void ButtonUp(Tree& t, LPARAM l, bool right) {
  bool& tracking = right ? t.rightTracking : t.tracking;
  // A press that became a drag, or lost the capture, has its flag cleared, so its release is not a
  // click.
  if (!tracking) return;
  tracking = false;
  if (GetCapture() == t.h) ReleaseCapture();
  TREEITEM_* i = t.pressItem;
  t.pressItem = nullptr;
  HWND h = t.h;
  // The click is told first; a non-zero answer keeps the selection.
  if (NotifySimple(t, right ? NM_RCLICK : NM_CLICK) != 0) return;
  if (!Trees().count(h)) return;
  if (right) {
    TPoint screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    // WM_CONTEXTMENU carries screen coordinates, while the mouse message has client ones.
    ClientToScreen(h, &screen);
    SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(screen.X, screen.Y));
    return;
  }
  if (!t.Valid(i)) return;
  // A click on the label of the item already selected starts editing it.
  if (t.pressWasSelected && (t.pressFlags & TVHT_ONITEMLABEL) && (t.Style() & TVS_EDITLABELS)) {
    // Waiting for the double-click time tells a slow second click from a double click, which kills
    // the timer.
    SetTimer(h, kEditTimer, GetDoubleClickTime(), {});
    // Put back for the timer handler, which needs to know the item after this function has let go
    // of it.
    t.pressItem = i;
    return;
  }
  Select(t, i, TVC_BYMOUSE);
}

void DoubleClick(Tree& t, LPARAM l) {
  // The first click may have started the edit timer; a double click opens or closes the item
  // instead of editing it.
  KillTimer(t.h, kEditTimer);
  TPoint pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  UINT flags = 0;
  TREEITEM_* i = HitTest(t, pt, flags);
  if (i && (flags & TVHT_ONITEMBUTTON)) {
    Expand(t, i, TVE_TOGGLE, true);
    return;
  }
  HWND h = t.h;
  // A non-zero answer means that the parent has dealt with the double click, and the branch is
  // left as it is.
  if (NotifySimple(t, NM_DBLCLK) != 0 || !Trees().count(h)) return;
  if (t.Valid(i) && (flags & TVHT_ONITEM)) Expand(t, i, TVE_TOGGLE, true);
}

void VScroll(Tree& t, WPARAM w) {
  long long top = TopRow(t);
  int page = PageRows(t);
  switch (LOWORD(w)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = VisibleCount(t); break;
    case SB_THUMBTRACK: {
      // The message holds just 16 bits of the position, too few beyond row 65535. The scroll info
      // has the full value; the message's is the fallback.
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      top = GetScrollInfo(t.h, SB_VERT, &si) ? si.nTrackPos : HIWORD(w);
      break;
    }
    case SB_THUMBPOSITION: top = HIWORD(w); break;
    default: return;
  }
  // The edit window would stay in place while its row moves away.
  if (t.edit) EndEdit(t, false);
  // The cases above may leave the range, such as -1 or one past the end; SetTopRow clamps them.
  SetTopRow(t, top);
}

void HScroll(Tree& t, WPARAM w) {
  int x = t.xOffset;
  switch (LOWORD(w)) {
    case SB_LINELEFT: x -= t.indent; break;
    case SB_LINERIGHT: x += t.indent; break;
    case SB_PAGELEFT: x -= ClientWidth(t); break;
    case SB_PAGERIGHT: x += ClientWidth(t); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = HIWORD(w); break;
    case SB_TOP: x = 0; break;
    default: return;
  }
  // Stops at the left edge, so content is not pushed right of its starting place.
  t.xOffset = std::max(0, x);
  Redraw(t);
}

// TVM_GETNEXTITEM.
TREEITEM_* Next(Tree& t, WPARAM code, TREEITEM_* i) {
  switch (code) {
    case TVGN_ROOT: return t.root.first;
    case TVGN_CARET: return t.caret;
    case TVGN_DROPHILITE: return t.drop;
    case TVGN_FIRSTVISIBLE: return t.top;
    case TVGN_LASTVISIBLE: return LastVisible(t);
    default: break;
  }
  // These codes need no item, unlike the ones below. A null item with TVGN_CHILD means the root's
  // first child; other invalid handles give null.
  if (!t.Valid(i)) return code == TVGN_CHILD && !i ? t.root.first : nullptr;
  switch (code) {
    case TVGN_NEXT: return i->next;
    case TVGN_PREVIOUS: return i->prev;
    // The hidden root is not given out; a top item has no parent for the caller.
    case TVGN_PARENT: return i->parent == &t.root ? nullptr : i->parent;
    case TVGN_CHILD: return i->first;
    case TVGN_NEXTVISIBLE: return IsVisible(t, i) ? NextVisible(t, i) : nullptr;
    case TVGN_PREVIOUSVISIBLE: return IsVisible(t, i) ? PrevVisible(t, i) : nullptr;
    default: return nullptr;
  }
}

// Sorts the children of an item (and, recursively, theirs).
// Returns the first child (at any depth) whose place changed, or null.
template <class Less>
TREEITEM_* SortChildren(Tree& t, TREEITEM_* parent, bool recurse, Less less) {
  std::vector<TREEITEM_*> kids;
  for (TREEITEM_* c = parent->first; c; c = c->next) kids.push_back(c);
  std::vector<TREEITEM_*> before = kids;
  // Stable, so children that compare equal stay in their order, and sorting twice moves nothing.
  std::stable_sort(kids.begin(), kids.end(), less);
  TREEITEM_* moved = nullptr;
  // For C, A, B sorted to A, B, C the first place already differs, so A is returned. An unchanged
  // order leaves null unless a deeper level reports a move.
  for (size_t k = 0; k < kids.size() && !moved; ++k)
    if (kids[k] != before[k]) moved = kids[k];
  TREEITEM_* prev = nullptr;
  for (TREEITEM_* c : kids) {
    // The links are rebuilt from the sorted list; `next` is cleared first, so the last child ends
    // the chain.
    c->prev = prev;
    c->next = nullptr;
    if (prev) prev->next = c;
    prev = c;
  }
  parent->first = kids.empty() ? nullptr : kids.front();
  parent->last = kids.empty() ? nullptr : kids.back();
  if (recurse)
    for (TREEITEM_* c : kids)
      if (TREEITEM_* m = SortChildren(t, c, true, less); m && !moved) moved = m;
  return moved;
}

// After a sort: the rows from the first one moved down are painted again.
void Sorted(Tree& t, TREEITEM_* moved) {
  if (!moved) return;
  // The top item is kept, but its row number may be different after the sort.
  StructureChanged(t);
  RedrawFrom(t, Where(t, moved));
}

bool GetItem(Tree& t, TVITEM* v) {
  if (!v || !t.Valid(v->hItem)) return false;
  TREEITEM_* i = v->hItem;
  if (v->mask & TVIF_TEXT) {
    // The marker goes back in place of a string, and the caller's buffer is not written; the
    // parent is not asked here.
    if (i->textCallback) v->pszText = LPSTR_TEXTCALLBACK;
    else if (v->pszText && v->cchTextMax > 0) {
      // Cuts the text to leave room for the terminator: a size of 5 turns "Folder" into "Fold".
      size_t n = std::min(i->text.size(), static_cast<size_t>(v->cchTextMax - 1));
      std::memcpy(v->pszText, i->text.data(), n);
      v->pszText[n] = '\0';
    }
  }
  if (v->mask & TVIF_IMAGE) v->iImage = i->image;
  if (v->mask & TVIF_SELECTEDIMAGE) v->iSelectedImage = i->selImage;
  // A callback value is handed back as it is. Otherwise the answer is 1 for an item that has
  // children or was declared to have them, and 0 if neither holds.
  if (v->mask & TVIF_CHILDREN) v->cChildren = i->children == I_CHILDRENCALLBACK ? i->children : (i->first || i->children) ? 1 : 0;
  if (v->mask & TVIF_PARAM) v->lParam = i->param;
  // The caller's stateMask chooses the bits, so it has to be filled in before the call.
  if (v->mask & TVIF_STATE) v->state = i->state & v->stateMask;
  return true;
}

bool SetItem(Tree& t, const TVITEM* v) {
  if (!v || !t.Valid(v->hItem)) return false;
  TREEITEM_* i = v->hItem;
  // A copy for comparing at the end, so that setting the same values again paints nothing.
  const TREEITEM_ was = *i;
  TREEITEM_* const oldDrop = t.drop;
  if (v->mask & TVIF_TEXT) {
    i->textCallback = v->pszText == LPSTR_TEXTCALLBACK;
    i->text = (!i->textCallback && v->pszText) ? v->pszText : "";
  }
  if (v->mask & TVIF_IMAGE) i->image = v->iImage;
  if (v->mask & TVIF_SELECTEDIMAGE) i->selImage = v->iSelectedImage;
  if (v->mask & TVIF_CHILDREN) i->children = v->cChildren;
  if (v->mask & TVIF_PARAM) i->param = v->lParam;
  if (v->mask & TVIF_STATE) {
    // The selected bit is ignored, as in Insert; the selection changes through TVM_SELECTITEM.
    UINT mask = v->stateMask & ~UINT{TVIS_SELECTED};
    bool wasOpen = Expanded(i);
    i->state = (i->state & ~mask) | (v->state & mask);
    // The highlight bit also moves `drop`, so setting it through the item state and through
    // TVM_SELECTITEM share one current target.
    if (v->stateMask & TVIS_DROPHILITED) {
      if (v->state & TVIS_DROPHILITED) t.drop = i;
      else if (t.drop == i) t.drop = nullptr;
    }
    // Changing the open state this way adjusts rows and view but sends no expanding notification.
    if (wasOpen != Expanded(i)) {
      StructureChanged(t);
      RowsChangedAt(t, Where(t, i), nullptr, false, nullptr, false);
      FixTop(t);
    }
  }
  // Only what shows: its row, and the one that was the drop target.
  if (oldDrop != t.drop && t.Valid(oldDrop)) RedrawItem(t, oldDrop);
  if (i->text != was.text || i->textCallback != was.textCallback || i->image != was.image ||
      i->selImage != was.selImage || i->children != was.children || i->state != was.state || oldDrop != t.drop)
    RedrawItem(t, i);
  return true;
}

}  // namespace

DWORD GetComCtlVersion() { return 0x00060000; }

// True from the first message that created the state until WM_NCDESTROY removes it.
bool TreeViewStateKept(HWND h) { return Trees().count(h) != 0; }

LRESULT TreeViewWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // A new window never finds the state of a destroyed one under its handle.
  if (msg == WM_NCCREATE) Trees().erase(h);
  if (msg == WM_NCDESTROY) {
    // Removed and returned before State is called, because that call would create a fresh entry
    // for the dying window.
    Trees().erase(h);
    return DefWindowProc(h, msg, w, l);
  }
  Tree& t = State(h);
  // Just a cast of `l`; each use has to go through Valid or compare it with TVI_ROOT before
  // following it.
  auto item = [&] { return reinterpret_cast<TREEITEM_*>(l); };
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      t.font = reinterpret_cast<HFONT>(w);
      MeasureRows(t);
      StructureChanged(t);
      Redraw(t);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
    case WM_SIZE:
      // A different height changes the page, which can leave space after the last row.
      FixTop(t);
      UpdateScrollBars(t);
      Redraw(t);
      break;
    case WM_SETREDRAW:
      // Repeating the present setting does nothing, so calls do not nest: one turning on ends
      // several turnings off.
      if (t.redraw == (w != 0)) return 0;
      t.redraw = w != 0;
      if (t.redraw) {
        // Only the rows that changed meanwhile are painted.
        UpdateScrollBars(t);
        FlushPending(t);
      }
      return 0;
    case kScrollBarsMessage:
      // Cleared before the update, so changes made from here on can post a new message.
      t.scrollPosted = false;
      if (t.scrollPending && t.redraw) UpdateScrollBars(t);
      return 0;
    case WM_SETFOCUS:
      t.focused = true;
      RedrawItem(t, t.caret);
      NotifySimple(t, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      t.focused = false;
      RedrawItem(t, t.caret);
      NotifySimple(t, NM_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      // A device context in `w` is a request to draw into it, which is honoured even while
      // redrawing is off.
      if (!t.redraw && !w) {
        // Kept until redrawing is on again.
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        // Nothing to add: the whole client is due anyway or the window has no update area.
        // Otherwise `pending` takes the region over or is merged with it.
        if (t.wholePending || GetUpdateRgn(h, update, false) == NULLREGION) {
          DeleteObject(update);
        } else if (!t.pending) {
          t.pending = update;
        } else {
          CombineRgn(t.pending, t.pending, update, RGN_OR);
          DeleteObject(update);
        }
        // Marks the window as painted, or WM_PAINT would come again and again while redrawing is
        // off.
        ValidateRect(h, nullptr);
        return 0;
      }
      return PaintMessage(h, w, [&](HDC dc) { Paint(t, dc); });
    case WM_KEYDOWN: KeyDown(t, static_cast<Word>(w)); return 0;
    case WM_CHAR: Char(t, static_cast<unsigned char>(w)); return 0;
    case WM_LBUTTONDOWN: ButtonDown(t, l, false); return 0;
    case WM_RBUTTONDOWN: ButtonDown(t, l, true); return 0;
    case WM_MOUSEMOVE: MouseMove(t, l); return 0;
    case WM_LBUTTONUP: ButtonUp(t, l, false); return 0;
    case WM_RBUTTONUP: ButtonUp(t, l, true); return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window drops the waiting press, so no click or drag comes of
      // it.
      if (reinterpret_cast<HWND>(l) != h) t.tracking = t.rightTracking = false;
      return 0;
    case WM_LBUTTONDBLCLK: DoubleClick(t, l); return 0;
    case WM_RBUTTONDBLCLK: NotifySimple(t, NM_RDBLCLK); return 0;
    case WM_TIMER:
      if (w == kEditTimer) {
        KillTimer(h, kEditTimer);
        // Editing starts if the item still exists, is still the caret and the tree still has the
        // focus; a change of any of these within the delay means the user went on to something
        // else.
        if (t.Valid(t.pressItem) && t.pressItem == t.caret && t.focused) EditLabel(t, t.pressItem);
        t.pressItem = nullptr;
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      int steps = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      // Ended before scrolling for the same reason as in VScroll.
      if (t.edit) EndEdit(t, false);
      SetTopRow(t, TopRow(t) - static_cast<long long>(steps) * std::min(static_cast<int>(lines), PageRows(t)));
      return 0;
    }
    case WM_VSCROLL: VScroll(t, w); return 0;
    case WM_HSCROLL: HScroll(t, w); return 0;

    case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(l ? Insert(t, *reinterpret_cast<TVINSERTSTRUCT*>(l)) : nullptr);
    case TVM_DELETEITEM: return Delete(t, (!l || item() == TVI_ROOT) ? &t.root : item()) ? 1 : 0;
    case TVM_EXPAND: return Expand(t, item(), static_cast<UINT>(w), false) ? 1 : 0;
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<TRect*>(l);
      if (!r) return 0;
      TREEITEM_* i = nullptr;
      // The caller puts the item handle into the first bytes of the rectangle that receives the
      // answer, so it is copied out before the rectangle is written.
      std::memcpy(&i, static_cast<const void*>(r), sizeof i);
      if (!t.Valid(i) || !IsVisible(t, i)) return 0;
      long long row = RowFromTop(t, i);
      int y = static_cast<int>(row * t.itemHeight);
      // Non-zero `w` asks for the label alone, whose width needs the text; otherwise the rectangle
      // spans the client's width.
      if (w) {
        std::string text = ItemText(t, i);
        if (!t.Valid(i)) return 0;
        *r = LabelRect(t, i, y, text);
      } else {
        *r = TRect{0, y, ClientWidth(t), y + t.itemHeight};
      }
      return 1;
    }
    // Counts items in closed branches too, unlike the visible count. Items being deleted are
    // counted until their notification is done.
    case TVM_GETCOUNT: return static_cast<LRESULT>(t.items.size());
    case TVM_GETINDENT: return t.indent;
    case TVM_SETINDENT:
      t.indent = std::max(static_cast<int>(w), 5);
      Redraw(t);
      return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(w == TVSIL_STATE ? t.stateImages : t.images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = w == TVSIL_STATE ? t.stateImages : t.images;
      HIMAGELIST old = slot;
      // The old list goes back to the caller, and the tree does not destroy either one.
      slot = reinterpret_cast<HIMAGELIST>(l);
      MeasureRows(t);
      StructureChanged(t);
      Redraw(t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Next(t, w, item()));
    case TVM_SELECTITEM:
      switch (w & 0xFF) {
        case TVGN_CARET: return Select(t, item(), TVC_UNKNOWN) ? 1 : 0;
        case TVGN_DROPHILITE: {
          if (l && !t.Valid(item())) return 0;
          TREEITEM_* old = t.drop;
          // Null is allowed here and takes the highlight away.
          t.drop = item();
          if (old != t.drop) {
            RedrawItem(t, old);
            RedrawItem(t, t.drop);
          }
          return 1;
        }
        case TVGN_FIRSTVISIBLE: {
          if (!t.Valid(item())) return 0;
          // Opens the ancestors first, so that RowOf finds the item. Near the end of the tree
          // SetTopRow's clamp may leave it lower than the first row.
          EnsureVisible(t, item());
          long long row = RowOf(t, item());
          if (row >= 0) SetTopRow(t, row);
          return 1;
        }
        default: return 0;
      }
    case TVM_GETITEM: return GetItem(t, reinterpret_cast<TVITEM*>(l)) ? 1 : 0;
    case TVM_SETITEM: return SetItem(t, reinterpret_cast<const TVITEM*>(l)) ? 1 : 0;
    // The parameters are swapped against the other item messages: the item is in `w` and the mask
    // in `l`.
    case TVM_GETITEMSTATE: return t.Valid(reinterpret_cast<TREEITEM_*>(w)) ? reinterpret_cast<TREEITEM_*>(w)->state & l : 0;
    case TVM_EDITLABEL: return reinterpret_cast<LRESULT>(EditLabel(t, item()));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t.edit);
    case TVM_ENDEDITLABELNOW: EndEdit(t, w != 0); return 1;
    case TVM_GETVISIBLECOUNT: return PageRows(t);
    case TVM_HITTEST: {
      auto* hi = reinterpret_cast<TVHITTESTINFO*>(l);
      if (!hi) return 0;
      hi->hItem = HitTest(t, hi->pt, hi->flags);
      return reinterpret_cast<LRESULT>(hi->hItem);
    }
    case TVM_ENSUREVISIBLE:
      if (!t.Valid(item())) return 0;
      EnsureVisible(t, item());
      return 1;
    case TVM_SORTCHILDREN: {
      TREEITEM_* p = (!l || item() == TVI_ROOT) ? &t.root : item();
      if (p != &t.root && !t.Valid(p)) return 0;
      Sorted(t, SortChildren(t, p, w != 0, [](const TREEITEM_* a, const TREEITEM_* b) {
               return cp1251::CompareText(a->text, b->text) < 0;
             }));
      return 1;
    }
    case TVM_SORTCHILDRENCB: {
      auto* cb = reinterpret_cast<const TVSORTCB*>(l);
      if (!cb || !cb->lpfnCompare) return 0;
      // Null and TVI_ROOT both stand for the top level, as in the other messages that take a
      // parent.
      TREEITEM_* p = (!cb->hParent || cb->hParent == TVI_ROOT) ? &t.root : cb->hParent;
      if (p != &t.root && !t.Valid(p)) return 0;
      PFNTVCOMPARE cmp = cb->lpfnCompare;
      LPARAM data = cb->lParam;
      // The program's function receives the items' lParam values rather than their handles, and
      // deeper levels are not sorted.
      Sorted(t, SortChildren(t, p, false,
                             [&](const TREEITEM_* a, const TREEITEM_* b) { return cmp(a->param, b->param, data) < 0; }));
      return 1;
    }
    case TVM_SETITEMHEIGHT: {
      int old = t.itemHeight;
      // Zero or a negative value, such as -1, goes back to the height measured from font and
      // icons. The previous height is returned.
      t.customHeight = static_cast<int>(static_cast<std::intptr_t>(w)) > 0 ? static_cast<int>(w) : 0;
      MeasureRows(t);
      StructureChanged(t);
      Redraw(t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return t.itemHeight;
    case TVM_SETBKCOLOR: {
      COLORREF old = t.bk;
      t.bk = static_cast<COLORREF>(l);
      Redraw(t);
      // Going through a signed 32-bit value makes CLR_NONE come back as -1 on 64-bit systems too,
      // which callers can compare with.
      return static_cast<LRESULT>(static_cast<std::int32_t>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(t.bk));
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t.fg;
      t.fg = static_cast<COLORREF>(l);
      Redraw(t);
      return static_cast<LRESULT>(static_cast<std::int32_t>(old));
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(t.fg));
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

void RegisterTreeViewClass() {
  WNDCLASS existing;
  // A class that is already registered is left as it is, so calling this again changes nothing.
  if (GetClassInfo(WC_TREEVIEW, existing)) return;
  WNDCLASS wc;
  // Without this style Windows sends a second press instead of WM_LBUTTONDBLCLK, and DoubleClick
  // would not be reached.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TreeViewWindowProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_TREEVIEW;
  RegisterClass(wc);
}
