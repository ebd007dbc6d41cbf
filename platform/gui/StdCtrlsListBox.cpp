// TCustomListBox and TListBox over the layer's list box window.

#include "platform/gui/StdCtrlsListBox.h"

#include <algorithm>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Messages.h"

// The items of a list box: the window's items while it has one, else a
// string list kept until the window is made.
class TListBoxStrings : public TStrings {
public:
  explicit TListBoxStrings(TCustomListBox* box) : box_(box) {}

  void Clear() override {
    if (!Window()) return box_->saved_->Clear();
    SendMessage(Window(), LB_RESETCONTENT);
  }

  void Delete(int Index) override {
    if (!Window()) return box_->saved_->Delete(Index);
    if (SendMessage(Window(), LB_DELETESTRING, static_cast<WPARAM>(Index)) == LB_ERR)
      throw EListError(Format("List index out of bounds (%d)", {Index}));
  }

  void Insert(int Index, const AnsiString& S) override { InsertObject(Index, S, nullptr); }

  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override {
    if (!Window()) {
      if (Index < 0 || Index > box_->saved_->Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
      box_->saved_->InsertObject(Index, S, AObject);
      return;
    }
    LRESULT at = SendMessage(Window(), LB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str()));
    if (at < 0) throw EListError(Format("List index out of bounds (%d)", {Index}));
    SendMessage(Window(), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(AObject));
  }

  int AddObject(const AnsiString& S, TObject* AObject) override {
    if (!Window()) {
      if (!box_->sorted_) return box_->saved_->AddObject(S, AObject);
      int i = 0;
      while (i < box_->saved_->Count() && AnsiCompareText(box_->saved_->Strings(i), S) <= 0) ++i;
      box_->saved_->InsertObject(i, S, AObject);
      return i;
    }
    LRESULT at = SendMessage(Window(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
    if (at < 0) throw EListError("List box: out of room for items");
    SendMessage(Window(), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(AObject));
    return static_cast<int>(at);
  }
  int Add(const AnsiString& S) override { return AddObject(S, nullptr); }

protected:
  AnsiString Get(int Index) const override {
    if (!Window()) return box_->saved_->Strings(Index);
    LRESULT n = SendMessage(Window(), LB_GETTEXTLEN, static_cast<WPARAM>(Index));
    if (n < 0) throw EListError(Format("List index out of bounds (%d)", {Index}));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessage(Window(), LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return AnsiString(s);
  }
  int GetCount() const override {
    if (!Window()) return box_->saved_->Count();
    return static_cast<int>(SendMessage(Window(), LB_GETCOUNT));
  }
  TObject* GetObject(int Index) const override {
    if (!Window()) return box_->saved_->Objects(Index);
    LRESULT d = SendMessage(Window(), LB_GETITEMDATA, static_cast<WPARAM>(Index));
    if (d == LB_ERR) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return reinterpret_cast<TObject*>(d);
  }
  void PutObject(int Index, TObject* AObject) override {
    if (!Window()) return box_->saved_->SetObjects(Index, AObject);
    if (SendMessage(Window(), LB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject)) == LB_ERR)
      throw EListError(Format("List index out of bounds (%d)", {Index}));
  }
  void Put(int Index, const AnsiString& S) override {
    // Keeps the object and, where the item was selected, the selection.
    TObject* o = GetObject(Index);
    int index = box_->ItemIndex();
    Delete(Index);
    InsertObject(Index, S, o);
    if (index == Index) box_->SetItemIndex(index);
  }

private:
  HWND Window() const { return box_->HandleAllocated() ? box_->Handle() : nullptr; }
  TCustomListBox* box_;
};

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      items_(std::make_unique<TListBoxStrings>(this)),
      canvas_(std::make_unique<TCanvas>()),
      saved_(std::make_unique<TStringList>()) {
  ControlStyle() = {csSetCaption, csDoubleClicks, csOpaque};
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() { DestroyHandle(); }

void TCustomListBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= DWORD{WS_TABSTOP} | DWORD{WS_VSCROLL} | DWORD{LBS_NOTIFY} | DWORD{LBS_HASSTRINGS};
  if (sorted_) p.Style |= LBS_SORT;
  if (multiSelect_) p.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!integralHeight_) p.Style |= LBS_NOINTEGRALHEIGHT;
  if (style_ == lbOwnerDrawFixed) p.Style |= LBS_OWNERDRAWFIXED;
  else if (style_ == lbOwnerDrawVariable) p.Style |= LBS_OWNERDRAWVARIABLE;
  p.ExStyle |= WS_EX_CLIENTEDGE;
  p.WindowClass.style = CS_DBLCLKS;
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = handle_;
  // An identifier of its own, by which the parent finds it when measuring.
  static std::intptr_t nextId = 0x7000;
  SetWindowLongPtr(h, GWLP_ID, ++nextId);
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 0);
  if (itemHeight_ > 0) SendMessage(h, LB_SETITEMHEIGHT, 0, itemHeight_);
  for (int i = 0; i < saved_->Count(); ++i) {
    LRESULT at = SendMessage(h, sorted_ ? LB_ADDSTRING : LB_INSERTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(saved_->Strings(i).c_str()));
    if (at >= 0) SendMessage(h, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(saved_->Objects(i)));
  }
  saved_->Clear();
  if (savedIndex_ >= 0) SetItemIndex(savedIndex_);
}

void TCustomListBox::DestroyWnd() {
  if (handle_) {
    // The items and the selected one outlive the window.
    saved_->Clear();
    int n = static_cast<int>(SendMessage(handle_, LB_GETCOUNT));
    for (int i = 0; i < n; ++i) saved_->AddObject(items_->Strings(i), items_->Objects(i));
    savedIndex_ = ItemIndex();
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
      switch (HIWORD(m.WParam)) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
      }
      return;
    case CN_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      TOwnerDrawState state;
      if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
      if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
      if (dis->itemState & ODS_FOCUS) state.Include(odFocused);
      canvas_->SetHandle(dis->hDC);
      canvas_->Font()->Assign(Font());
      canvas_->Brush()->SetColor(Color());
      if (state.Contains(odSelected)) {
        canvas_->Brush()->SetColor(clHighlight);
        canvas_->Font()->SetColor(clHighlightText);
      }
      DrawItem(static_cast<int>(dis->itemID), dis->rcItem, state);
      if (state.Contains(odFocused)) DrawFocusRect(dis->hDC, &dis->rcItem);
      canvas_->SetHandle(nullptr);
      m.Result = 1;
      return;
    }
    case CN_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      int height = static_cast<int>(mis->itemHeight);
      MeasureItem(static_cast<int>(mis->itemID), height);
      mis->itemHeight = static_cast<UINT>(std::max(0, height));
      m.Result = 1;
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The list selects first; then the mouse events. A double click is
      // told by LBN_DBLCLK, so the control's own is left out.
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
  if (ItemIndex() == v) return;
  if (multiSelect_) SendMessage(handle_, LB_SETCARETINDEX, static_cast<WPARAM>(v));
  else SendMessage(handle_, LB_SETCURSEL, static_cast<WPARAM>(v));
}

int TCustomListBox::SelCount() const {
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
  if (Index < 0 || Index >= items_->Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  if (!handle_ || !multiSelect_) {
    if (v) SetItemIndex(Index);
    else if (ItemIndex() == Index) SetItemIndex(-1);
    return;
  }
  SendMessage(handle_, LB_SETSEL, v ? 1 : 0, Index);
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (multiSelect_ == v) return;
  multiSelect_ = v;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool v) {
  if (extendedSelect_ == v) return;
  extendedSelect_ = v;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool v) {
  if (sorted_ == v) return;
  sorted_ = v;
  if (v && !handle_) saved_->Sort();
  RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (style_ == v) return;
  style_ = v;
  RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool v) {
  if (integralHeight_ == v) return;
  integralHeight_ = v;
  RecreateWnd();
}

int TCustomListBox::ItemHeight() const {
  if (handle_) return static_cast<int>(SendMessage(handle_, LB_GETITEMHEIGHT));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(int v) {
  // 0 or less keeps the height the font gives.
  if (v <= 0 || v > 255) return;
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
  canvas_->FillRect(Rect);
  if (Index >= 0 && Index < items_->Count()) canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Strings(Index));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}
