// TCustomListBox and TListBox over the layer's list box window.

#include "platform/gui/StdCtrlsListBox.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/Messages.h"
#include "platform/gui/detail/ItemStrings.h"

namespace {
// Keeps the items of a list or combo box readable and writable whether or not its window exists.
// TItemWindowStrings asks its owner for the window: with one it sends the box's messages, without
// one it works on the owner's saved string list. TCustomListBox moves the contents between the
// two, out through SaveItems before its window goes and back through RestoreItems once a new one
// is up, with the current index carried in savedIndex_. What the parent reports arrives in
// Dispatch, which turns it into clicks, colours, owner drawing and measuring.
AnsiString OutOfBounds(int Index) { return Format("List index out of bounds (%d)", {Index}); }
}  // namespace

// The order must match the fields of ItemMessages, and the combo box table below follows the same
// one. Handing over one table or the other is all that makes TItemWindowStrings serve either kind
// of box.
const ItemMessages kListBoxItems{LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
                                 LB_GETTEXT,     LB_GETTEXTLEN,   LB_GETITEMDATA,  LB_SETITEMDATA};
const ItemMessages kComboBoxItems{CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,
                                  CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETITEMDATA,  CB_SETITEMDATA};

void TItemWindowStrings::Clear() {
  if (HWND h = o_.window()) SendMessage(h, m_.reset);
  else o_.saved()->Clear();
}

void TItemWindowStrings::Delete(int Index) {
  HWND h = o_.window();
  if (!h) return o_.saved()->Delete(Index);
  // The combo box's CB_ERR is -1 just as LB_ERR is, so one comparison serves both tables.
  if (SendMessage(h, m_.remove, static_cast<WPARAM>(Index)) == LB_ERR) throw EListError(OutOfBounds(Index));
}

void TItemWindowStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  HWND h = o_.window();
  if (!h) {
    if (Index < 0 || Index > o_.saved()->Count()) throw EListError(OutOfBounds(Index));
    o_.saved()->InsertObject(Index, S, AObject);
    return;
  }
  LRESULT at = SendMessage(h, m_.insert, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str()));
  // Both failure answers, LB_ERR (-1) and LB_ERRSPACE (-2), are negative. The object is attached
  // only after this test, at the position the box answered.
  if (at < 0) throw EListError(OutOfBounds(Index));
  SendMessage(h, m_.setData, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(AObject));
}

int TItemWindowStrings::AddObject(const AnsiString& S, TObject* AObject) {
  HWND h = o_.window();
  if (!h) {
    if (!o_.sorted()) return o_.saved()->AddObject(S, AObject);
    // Without a window nothing sorts the items, so the place is searched here, ignoring case.
    // Equal texts are stepped over and a duplicate lands behind its twin: adding "pear" to
    // "apple", "pear", "plum" stops at i = 2. The scan relies on the list being in order already.
    int i = 0;
    while (i < o_.saved()->Count() && AnsiCompareText(o_.saved()->Strings(i), S) <= 0) ++i;
    o_.saved()->InsertObject(i, S, AObject);
    return i;
  }
  LRESULT at = SendMessage(h, m_.add, 0, reinterpret_cast<LPARAM>(S.c_str()));
  if (at < 0) throw EListError("Out of room for items");
  // A sorted box picks the position itself, so the object must go to the returned at and not to
  // the last item.
  SendMessage(h, m_.setData, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(AObject));
  return static_cast<int>(at);
}

AnsiString TItemWindowStrings::Get(int Index) const {
  HWND h = o_.window();
  if (!h) return o_.saved()->Strings(Index);
  LRESULT n = SendMessage(h, m_.getTextLen, static_cast<WPARAM>(Index));
  if (n < 0) throw EListError(OutOfBounds(Index));
  // The length leaves out the terminating null that the box writes as well, so the buffer is one
  // byte longer and is cut back afterwards: a text of 5 characters takes 6 bytes, an empty one
  // takes 1.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessage(h, m_.getText, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return AnsiString(s);
}

int TItemWindowStrings::GetCount() const {
  HWND h = o_.window();
  return h ? static_cast<int>(SendMessage(h, m_.count)) : o_.saved()->Count();
}

TObject* TItemWindowStrings::GetObject(int Index) const {
  HWND h = o_.window();
  if (!h) return o_.saved()->Objects(Index);
  // The range is tested beforehand because the answer cannot show a failure: LB_ERR is -1, and -1
  // is also a value that an item's data may hold.
  if (Index < 0 || Index >= GetCount()) throw EListError(OutOfBounds(Index));
  return reinterpret_cast<TObject*>(SendMessage(h, m_.getData, static_cast<WPARAM>(Index)));
}

void TItemWindowStrings::PutObject(int Index, TObject* AObject) {
  HWND h = o_.window();
  if (!h) return o_.saved()->SetObjects(Index, AObject);
  if (SendMessage(h, m_.setData, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject)) == LB_ERR)
    throw EListError(OutOfBounds(Index));
}

void TItemWindowStrings::SaveItems() {
  HWND h = o_.window();
  TStringList* saved = o_.saved();
  saved->Clear();
  if (!h) return;
  int n = static_cast<int>(SendMessage(h, m_.count));
  for (int i = 0; i < n; ++i) saved->AddObject(Get(i), GetObject(i));
}

// Refills a new window from the saved list and returns where the item once at selectedIndex now
// stands, or -1 if no such item went in. The result can differ from selectedIndex, since a sorted
// box places the items itself.
int TItemWindowStrings::RestoreItems(int selectedIndex) {
  HWND h = o_.window();
  TStringList* saved = o_.saved();
  LRESULT selected = -1;
  for (int i = 0; h && i < saved->Count(); ++i) {
    // An insert at -1 appends, which keeps the saved order in an unsorted box. A sorted box needs
    // the add message, because an insert does not sort.
    LRESULT at = SendMessage(h, o_.sorted() ? m_.add : m_.insert, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(saved->Strings(i).c_str()));
    if (at < 0) continue;
    SendMessage(h, m_.setData, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(saved->Objects(i)));
    // An item landing at or before the chosen one pushes it down. With "b", "a" saved and index 0
    // chosen, "b" goes to 0 and selected becomes 0; in a sorted box "a" then goes to 0 too and
    // selected moves to 1. The shift precedes the assignment so that the chosen item does not
    // shift itself.
    if (selected >= at) ++selected;
    if (i == selectedIndex) selected = at;
  }
  saved->Clear();
  return static_cast<int>(selected);
}

// The counter is shared by all callers and raised before use, so the first identifier is 0x7001
// and the next box gets 0x7002.
std::intptr_t NextItemControlId() {
  static std::intptr_t next = 0x7000;
  return ++next;
}

void TItemWindowStrings::Put(int Index, const AnsiString& S) {
  // The box has no message for replacing a text, so the item is deleted and inserted again, its
  // object and selection carried across by hand. With a window, GetObject raises for a bad Index
  // before anything has been deleted.
  TObject* o = GetObject(Index);
  int index = o_.itemIndex();
  Delete(Index);
  InsertObject(Index, S, o);
  // Deleting the selected item takes the window's selection with it, so it is set again once the
  // new text is in place.
  if (index == Index) o_.setItemIndex(index);
}

// The brush belongs to the caller, which must delete and null it when the control's colour
// changes: one that is already there is returned as it is. TCustomListBox does this in
// ColorChanged.
LRESULT ControlColors(TWinControl* control, HDC dc, HBRUSH& brush) {
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(control->Enabled() ? control->Font()->Color() : clGrayText)));
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(control->Color())));
  if (!brush) brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(control->Color())));
  return reinterpret_cast<LRESULT>(brush);
}

void MeasureOwnerItem(MEASUREITEMSTRUCT& mis, const std::function<void(int, int&)>& measure) {
  int height = static_cast<int>(mis.itemHeight);
  measure(static_cast<int>(mis.itemID), height);
  // Clamped before the cast, as -1 turned into a UINT would be 4294967295.
  mis.itemHeight = static_cast<UINT>(std::max(0, height));
}

void DrawItemText(TCanvas* canvas, TStrings* items, int index, TRect rect) {
  canvas->FillRect(rect);
  // An empty box may ask for item -1 to be drawn, so that it can show the focus; then only the
  // background is filled.
  if (index >= 0 && index < items->Count()) canvas->TextOut(rect.Left + 2, rect.Top, items->Strings(index));
}

TOwnerDrawState OwnerDrawState(UINT st) {
  TOwnerDrawState state;
  if (st & ODS_SELECTED) state.Include(odSelected);
  if (st & ODS_GRAYED) state.Include(odGrayed);
  if (st & ODS_DISABLED) state.Include(odDisabled);
  if (st & ODS_CHECKED) state.Include(odChecked);
  if (st & ODS_FOCUS) state.Include(odFocused);
  if (st & ODS_DEFAULT) state.Include(odDefault);
  if (st & ODS_COMBOBOXEDIT) state.Include(odComboBoxEdit);
  return state;
}

void DrawOwnerItem(TWinControl* control, TCanvas* canvas, const DRAWITEMSTRUCT& dis,
                   const std::function<void(int, TRect, TOwnerDrawState)>& draw) {
  TOwnerDrawState state = OwnerDrawState(dis.itemState);
  canvas->SetHandle(dis.hDC);
  // The context is lent for this one item. The guard takes it off the canvas even when draw
  // throws, so that no later drawing goes to a context that is gone.
  ScopeGuard release([&] { canvas->SetHandle(nullptr); });
  canvas->Font()->Assign(control->Font());
  canvas->Brush()->SetColor(control->Color());
  if (state.Contains(odSelected)) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  }
  draw(static_cast<int>(dis.itemID), dis.rcItem, state);
  // Comes after draw, whose background fill would otherwise cover the rectangle.
  if (state.Contains(odFocused)) DrawFocusRect(dis.hDC, &dis.rcItem);
}

// The lambdas hold this, so the items object sees the current handle_, sorted_ and saved list
// whenever it asks. items_ is declared before saved_ and is therefore built first; this holds only
// as long as nothing calls the lambdas during construction.
TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      items_(std::make_unique<TItemWindowStrings>(
          kListBoxItems, TItemWindowStrings::Owner{[this] { return handle_; }, [this] { return saved_.get(); }, [this] { return sorted_; },
                                                   [this] { return ItemIndex(); }, [this](int i) { SetItemIndex(i); }})),
      canvas_(std::make_unique<TCanvas>()),
      saved_(std::make_unique<TStringList>()) {
  classProc_ = ListBoxWindowProc;
  ControlStyle() = {csSetCaption, csDoubleClicks, csOpaque};
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() {
  // The window goes before the brush it may still ask for.
  DestroyHandle();
  if (brush_) DeleteObject(brush_);
}

void TCustomListBox::ColorChanged() {
  // ControlColors keeps returning a brush that exists, so the old one must go before the window
  // asks for its colours again.
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  TWinControl::ColorChanged();
  if (handle_) InvalidateRect(handle_, nullptr, false);
}

void TCustomListBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // LBS_NOTIFY brings the selection and double click notifications that Dispatch handles.
  // LBS_HASSTRINGS makes an owner-drawn box keep the texts too, which Get and the default drawing
  // read back.
  p.Style |= DWORD{WS_TABSTOP} | DWORD{WS_VSCROLL} | DWORD{LBS_NOTIFY} | DWORD{LBS_HASSTRINGS};
  if (sorted_) p.Style |= LBS_SORT;
  // extendedSelect_ starts out true but counts for nothing until multiSelect_ is set.
  if (multiSelect_) p.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!integralHeight_) p.Style |= LBS_NOINTEGRALHEIGHT;
  if (style_ == lbOwnerDrawFixed) p.Style |= LBS_OWNERDRAWFIXED;
  else if (style_ == lbOwnerDrawVariable) p.Style |= LBS_OWNERDRAWVARIABLE;
  p.ExStyle |= WS_EX_CLIENTEDGE;
  // Without this class style, Windows' rules give a window no double click messages.
  p.WindowClass.style = CS_DBLCLKS;
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = handle_;
  // An identifier of its own, by which the parent finds it when measuring.
  SetWindowLongPtr(h, GWLP_ID, NextItemControlId());
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 0);
  // Sent after the font, so that a height set by the program wins over the one the font gives.
  // With itemHeight_ at 0 the font decides.
  if (itemHeight_ > 0) SendMessage(h, LB_SETITEMHEIGHT, 0, itemHeight_);
  // The items have to be back before the selection, which needs an item to point at; the returned
  // index already allows for sorting.
  int selected = static_cast<TItemWindowStrings*>(items_.get())->RestoreItems(savedIndex_);
  if (selected >= 0) SetItemIndex(selected);
}

void TCustomListBox::DestroyWnd() {
  if (handle_) {
    // The items and the selected one outlive the window.
    savedIndex_ = ItemIndex();
    // As long as handle_ is set, ItemIndex and SaveItems both read from the window, so both must
    // run before the base class destroys it.
    static_cast<TItemWindowStrings*>(items_.get())->SaveItems();
  }
  TWinControl::DestroyWnd();
}

void TCustomListBox::DefaultHandler(TMessage& m) {
  if (!handle_) {
    TWinControl::DefaultHandler(m);
    return;
  }
  m.Result = ListBoxWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      // The high word of WParam is the notification code; the low word, the control's identifier,
      // is not needed here.
      switch (HIWORD(m.WParam)) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
      }
      return;
    case CN_CTLCOLORLISTBOX:
      m.Result = ControlColors(this, reinterpret_cast<HDC>(m.WParam), brush_);
      return;
    case CN_DRAWITEM:
      DrawOwnerItem(this, canvas_.get(), *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam),
                    [this](int i, TRect r, TOwnerDrawState st) { DrawItem(i, r, st); });
      m.Result = 1;
      return;
    case CN_MEASUREITEM:
      MeasureOwnerItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam), [this](int i, int& h) { MeasureItem(i, h); });
      m.Result = 1;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // The list selects first (and ends its tracking of the mouse, giving
      // the capture back); then the mouse events. A double click is told by
      // LBN_DBLCLK, so the control's own is left out.
      DefaultHandler(m);
      if (m.Msg == WM_LBUTTONDBLCLK) return;
      break;
    default: break;
  }
  TWinControl::Dispatch(m);
}

void TCustomListBox::FontChanged() {
  TWinControl::FontChanged();
  if (handle_) {
    SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 1);
    if (itemHeight_ > 0) SendMessage(handle_, LB_SETITEMHEIGHT, 0, itemHeight_);
  }
}

int TCustomListBox::ItemIndex() const {
  if (!handle_) return savedIndex_;
  if (multiSelect_) return static_cast<int>(SendMessage(handle_, LB_GETCARETINDEX));
  return static_cast<int>(SendMessage(handle_, LB_GETCURSEL));
}

void TCustomListBox::SetItemIndex(int v) {
  if (!handle_) {
    savedIndex_ = v;
    return;
  }
  // Naming the item that is already current sends nothing, so the list is not scrolled back to it.
  if (ItemIndex() == v) return;
  if (multiSelect_) SendMessage(handle_, LB_SETCARETINDEX, static_cast<WPARAM>(v));
  else SendMessage(handle_, LB_SETCURSEL, static_cast<WPARAM>(v));
}

int TCustomListBox::SelCount() const {
  // LB_GETSELCOUNT is an error in a single-selection box, so there the count of 1 or 0 comes from
  // ItemIndex.
  if (!handle_ || !multiSelect_) return handle_ && ItemIndex() >= 0 ? 1 : 0;
  return static_cast<int>(SendMessage(handle_, LB_GETSELCOUNT));
}

bool TCustomListBox::Selected(int Index) const {
  if (!handle_) {
    if (Index < 0 || Index >= saved_->Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return Index == savedIndex_;
  }
  LRESULT r = SendMessage(handle_, LB_GETSEL, static_cast<WPARAM>(Index));
  if (r == LB_ERR) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return r != 0;
}

void TCustomListBox::SetSelected(int Index, bool v) {
  // The test matters for more than the exception: LB_SETSEL takes -1 to mean all items.
  if (Index < 0 || Index >= items_->Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  if (!handle_ || !multiSelect_) {
    if (v) SetItemIndex(Index);
    else if (ItemIndex() == Index) SetItemIndex(-1);
    return;
  }
  SendMessage(handle_, LB_SETSEL, v ? 1 : 0, Index);
}

void TCustomListBox::SetMultiSelect(bool v) { SetWindowProperty(*this, multiSelect_, v); }

void TCustomListBox::SetExtendedSelect(bool v) { SetWindowProperty(*this, extendedSelect_, v); }

void TCustomListBox::SetSorted(bool v) {
  // Puts the saved items in order once; from then on AddObject finds the place for new ones. With
  // a window the items are not in saved_, so there is nothing to sort here.
  if (v && !sorted_ && !handle_) saved_->Sort();
  SetWindowProperty(*this, sorted_, v);
}

void TCustomListBox::SetStyle(TListBoxStyle v) { SetWindowProperty(*this, style_, v); }

void TCustomListBox::SetIntegralHeight(bool v) { SetWindowProperty(*this, integralHeight_, v); }

int TCustomListBox::ItemHeight() const {
  if (handle_) return static_cast<int>(SendMessage(handle_, LB_GETITEMHEIGHT));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(int v) {
  // 0 or less keeps the height the font gives.
  if (v <= 0 || v > 255) return;
  // A value outside 1 to 255 has already returned, so after 20 a call with 300 leaves 20 in force.
  // The kept value is sent again by CreateWnd and FontChanged.
  itemHeight_ = v;
  if (handle_) SendMessage(handle_, LB_SETITEMHEIGHT, 0, v);
}

int TCustomListBox::TopIndex() const { return handle_ ? static_cast<int>(SendMessage(handle_, LB_GETTOPINDEX)) : 0; }

void TCustomListBox::SetTopIndex(int v) {
  if (handle_) SendMessage(handle_, LB_SETTOPINDEX, static_cast<WPARAM>(v));
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
  if (!handle_) return -1;
  LRESULT r = SendMessage(handle_, LB_ITEMFROMPOINT, 0, MAKELPARAM(Pos.X, Pos.Y));
  // A high word of 0 means that the low word is the item hit. Otherwise the answer is -1, or the
  // item count when Existing is false: 5 in a list of five, the place where a new item would go.
  if (HIWORD(static_cast<std::uintptr_t>(r)) == 0) return LOWORD(static_cast<std::uintptr_t>(r));
  return Existing ? -1 : static_cast<int>(SendMessage(handle_, LB_GETCOUNT));
}

TRect TCustomListBox::ItemRect(int Index) const {
  TRect r;
  if (handle_) SendMessage(handle_, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  DrawItemText(canvas_.get(), items_.get(), Index, Rect);
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  // Without a handler Height keeps the value that MeasureOwnerItem took from the window's request.
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}
