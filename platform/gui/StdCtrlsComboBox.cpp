// TCustomComboBox and TComboBox over the layer's combo box window.

#include "platform/gui/StdCtrlsComboBox.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"
#include "platform/gui/detail/ItemStrings.h"

// Presents a native combo box window, with its edit and list parts, as one control. Members hold
// what must outlive the window: CreateParams turns some into style bits, CreateWnd sends the rest
// and refills the items, and DestroyWnd reads index, items and text back. The edit part is
// subclassed so that its messages reach EditWndProc; keys go on through Dispatch, and routedEdit_
// lets DefaultHandler return the leftovers to the edit. Since handlers may free the control,
// EditWndProc and the focus branch of Dispatch keep a copy of alive_ to tell whether it still
// exists.
TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      items_(std::make_unique<TItemWindowStrings>(
          kComboBoxItems,
          TItemWindowStrings::Owner{[this] { return handle_; }, [this] { return saved_.get(); },
                                    [this] { return sorted_; }, [this] { return ItemIndex(); },
                                    [this](int i) { SetItemIndex(i); }})),
      canvas_(std::make_unique<TCanvas>()),
      saved_(std::make_unique<TStringList>()) {
  classProc_ = ComboBoxWindowProc;
  ControlStyle() = {csSetCaption, csDoubleClicks, csFixedHeight};
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
}

// The flag is cleared first, so a message call still on the stack, holding its own copy of the
// pointer, sees that the members are gone.
TCustomComboBox::~TCustomComboBox() {
  *alive_ = false;
  // The window goes before the brush its parts may still ask for.
  DestroyHandle();
  if (brush_) DeleteObject(brush_);
}

void TCustomComboBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // CBS_HASSTRINGS matters for the owner-drawn styles: without it such a box keeps only the items'
  // data and not their strings.
  p.Style |= DWORD{WS_TABSTOP} | DWORD{WS_VSCROLL} | DWORD{CBS_HASSTRINGS} | DWORD{CBS_AUTOHSCROLL};
  switch (style_) {
    case csDropDown: p.Style |= CBS_DROPDOWN; break;
    case csSimple: p.Style |= CBS_SIMPLE; break;
    case csDropDownList: p.Style |= CBS_DROPDOWNLIST; break;
    // Both owner-drawn styles build on the drop-down list, so they have no edit part; CreateWnd
    // then skips the subclassing.
    case csOwnerDrawFixed: p.Style |= DWORD{CBS_DROPDOWNLIST} | DWORD{CBS_OWNERDRAWFIXED}; break;
    case csOwnerDrawVariable: p.Style |= DWORD{CBS_DROPDOWNLIST} | DWORD{CBS_OWNERDRAWVARIABLE}; break;
  }
  if (sorted_) p.Style |= CBS_SORT;
  if (charCase_ == TEditCharCase::ecUpperCase) p.Style |= CBS_UPPERCASE;
  else if (charCase_ == TEditCharCase::ecLowerCase) p.Style |= CBS_LOWERCASE;
  if (ctl3D_) p.ExStyle |= WS_EX_CLIENTEDGE;
  // Assigned, not or-ed, so it replaces the class style the base set. CS_DBLCLKS is what makes the
  // window receive double-click messages.
  p.WindowClass.style = CS_DBLCLKS;
}

void TCustomComboBox::CreateWnd() {
  // The window makes its parts of these classes.
  RegisterComboBoxClass();
  TWinControl::CreateWnd();
  HWND h = handle_;
  // An identifier of its own, by which the parent finds it when measuring.
  SetWindowLongPtr(h, GWLP_ID, NextItemControlId());
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 0);
  COMBOBOXINFO info;
  SendMessage(h, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  editHandle_ = info.hwndItem;
  listHandle_ = info.hwndList;
  if (editHandle_) {
    // The edit part's messages come to the control first.
    defEditProc_ = SetWindowProc(editHandle_, [this](HWND e, UINT msg, WPARAM w, LPARAM l) {
      // Once the box has let go of its window (its parent going before it),
      // the part is the edit's own again.
      if (!handle_) return CallWindowProc(defEditProc_, e, msg, w, l);
      // The result starts at 0, which is what the edit's caller gets if a handler throws before
      // setting it.
      TMessage m{msg, w, l, 0};
      // Exceptions are stopped here because they must not unwind through the window procedure
      // calls that led to this one.
      try {
        EditWndProc(m);
      } catch (...) {
        if (Application) Application->HandleException(this);
      }
      return m.Result;
    });
  }
  SendMessage(h, CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_));
  SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_));
  // Index -1 addresses the selection field and 0 the list's items; both need the height for the
  // closed and the dropped box to agree. An itemHeight_ of 0 means none was set, and the window's
  // own stays.
  if (itemHeight_ > 0 && (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)) {
    SendMessage(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight_);
    SendMessage(h, CB_SETITEMHEIGHT, 0, itemHeight_);
  }
  // The index that comes back is used for the selection, not savedIndex_ itself. Only when there
  // is none does the kept text go into the edit part.
  int selected = static_cast<TItemWindowStrings*>(items_.get())->RestoreItems(savedIndex_);
  if (selected >= 0) SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(selected));
  else if (editHandle_ && !text_.empty()) ::SetWindowText(h, text_);
}

void TCustomComboBox::DestroyWnd() {
  // All of this must be read while handle_ is set, for ItemIndex and GetText fall back on the
  // saved members once it is null. The edit gets its own procedure back before the window goes, so
  // no late message enters the lambda.
  if (handle_) {
    // The items, the selected one and the text outlive the window.
    savedIndex_ = ItemIndex();
    static_cast<TItemWindowStrings*>(items_.get())->SaveItems();
    text_ = GetText();
    if (editHandle_ && IsWindow(editHandle_)) SetWindowProc(editHandle_, defEditProc_);
  }
  editHandle_ = listHandle_ = nullptr;
  defEditProc_ = nullptr;
  hasFocus_ = false;
  TWinControl::DestroyWnd();
}

void TCustomComboBox::DefaultHandler(TMessage& m) {
  // The test is on the message's address, not its number: only the very object that EditWndProc is
  // routing belongs to the edit, and the same kind of message sent to the box itself goes to the
  // box's procedure below.
  if (&m == routedEdit_) {
    // An edit part's message the control's handlers left over.
    CallEditDefault(m);
    return;
  }
  if (!handle_) {
    TWinControl::DefaultHandler(m);
    return;
  }
  m.Result = ComboBoxWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

void TCustomComboBox::CallEditDefault(TMessage& m) {
  // Does nothing before CreateWnd has subclassed the edit and after DestroyWnd has cleared both
  // fields, and leaves Result as it was.
  if (!editHandle_ || !defEditProc_) return;
  m.Result = CallWindowProc(defEditProc_, editHandle_, m.Msg, m.WParam, m.LParam);
}

void TCustomComboBox::EditWndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: {
      // The control's keys (dialog keys, OnKeyDown, OnKeyPress), then the
      // edit's own handling of what they leave.
      // (A handler may free the box meanwhile.)
      std::shared_ptr<bool> alive = alive_;
      // The earlier value is put back instead of null, so a key message nested inside a handler
      // doesn't make the outer one lose its route to the edit. The guard also runs when a handler
      // throws.
      TMessage* was = routedEdit_;
      routedEdit_ = &m;
      ScopeGuard back([&] {
        if (*alive) routedEdit_ = was;
      });
      Dispatch(m);
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      std::shared_ptr<bool> alive = alive_;
      // The edit acts on the focus change first; FocusMoved then looks at where the focus really
      // is.
      CallEditDefault(m);
      if (*alive) FocusMoved();
      return;
    }
    case WM_LBUTTONDBLCLK: {
      std::shared_ptr<bool> alive = alive_;
      CallEditDefault(m);
      if (*alive && ControlStyle().Contains(csDoubleClicks)) DblClick();
      return;
    }
    default: CallEditDefault(m); return;
  }
}

// Turns the focus messages of two windows into one enter or exit. When the focus passes from the
// box to its edit, Focused() is still true and equals hasFocus_, so nothing fires.
void TCustomComboBox::FocusMoved() {
  if (ComponentState().Contains(TComponentStateE::csDestroying)) return;
  bool now = Focused();
  if (now == hasFocus_) return;
  // Stored before the handlers run, so a focus change they cause is compared with the new state.
  hasFocus_ = now;
  if (now) {
    if (auto* form = GetParentForm(this)) form->FocusChanged(this);
    DoEnter();
  } else {
    DoExit();
  }
}

bool TCustomComboBox::Focused() const {
  HWND f = GetFocus();
  return f && handle_ && (f == handle_ || f == editHandle_);
}

void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Notifications from the box's window end here and don't reach the base class; codes not
    // listed are dropped.
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case CBN_DBLCLK: DblClick(); break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_SELCHANGE:
          Click();
          Select();
          break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
      }
      return;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
      // The box's field and its parts take the control's colours.
      m.Result = ControlColors(this, reinterpret_cast<HDC>(m.WParam), brush_);
      return;
    case CN_DRAWITEM:
      DrawOwnerItem(this, canvas_.get(), *reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam),
                    [this](int i, TRect r, TOwnerDrawState st) { DrawItem(i, r, st); });
      // A result of 1 tells the sender that the item was drawn.
      m.Result = 1;
      return;
    case CN_MEASUREITEM:
      MeasureOwnerItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam), [this](int i, int& h) { MeasureItem(i, h); });
      m.Result = 1;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The box hands its focus to the edit part: entering and leaving is
      // the focus coming into the two or leaving both.
      std::shared_ptr<bool> alive = alive_;
      // The default handling comes first because it is what moves the focus on to the edit part;
      // asked earlier, Focused() would judge a state about to change.
      DefaultHandler(m);
      if (*alive) FocusMoved();
      return;
    }
    case CM_TEXTCHANGED:
      // The window has the text already.
      if (handle_) return;
      break;
    case CM_BIDIMODECHANGED:
      // The button and the text change sides: a window made anew.
      TWinControl::Dispatch(m);
      if (handle_) RecreateWnd();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The box opens its list first; then the mouse events.
      if (&m != routedEdit_) DefaultHandler(m);
      break;
    default: break;
  }
  TWinControl::Dispatch(m);
}

AnsiString TCustomComboBox::GetText() const {
  if (!handle_) return text_;
  return GetWindowText(handle_);
}

// An equal text returns early, so CM_TEXTCHANGED is sent only on a real change. With a window
// Dispatch stops that message; without one it goes on to the base class.
void TCustomComboBox::SetText(const AnsiString& v) {
  if (!handle_) {
    if (text_ == v) return;
    text_ = v;
    Perform(CM_TEXTCHANGED);
    return;
  }
  if (GetText() == v) return;
  // A style without an edit part can only show one of its items, so the text is looked up and
  // selected instead of written.
  if (editHandle_) ::SetWindowText(handle_, v);
  else SetItemIndex(items_->IndexOf(v));
  Perform(CM_TEXTCHANGED);
}

int TCustomComboBox::ItemIndex() const {
  if (!handle_) return savedIndex_;
  return static_cast<int>(SendMessage(handle_, CB_GETCURSEL));
}

void TCustomComboBox::SetItemIndex(int v) {
  // The index is stored unchecked, since the items may be set later; it is applied when CreateWnd
  // restores them.
  if (!handle_) {
    savedIndex_ = v;
    return;
  }
  if (ItemIndex() == v) return;
  SendMessage(handle_, CB_SETCURSEL, static_cast<WPARAM>(v));
}

int TCustomComboBox::SelStart() {
  DWORD a = 0;
  if (handle_) SendMessage(handle_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), 0);
  return static_cast<int>(a);
}

void TCustomComboBox::SetSelStart(int v) {
  if (handle_) SendMessage(handle_, CB_SETEDITSEL, 0, MAKELPARAM(v, v));
}

int TCustomComboBox::SelLength() {
  DWORD a = 0, b = 0;
  if (handle_) SendMessage(handle_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  // The box reports start and end, so the length is their difference: 2 and 5 give 3. Without a
  // window both stay 0.
  return static_cast<int>(b) - static_cast<int>(a);
}

void TCustomComboBox::SetSelLength(int v) {
  int start = SelStart();
  // The message takes an end position, not a length: start 2 and v 3 select 2 to 5. A negative v
  // leaves an empty selection at start.
  if (handle_) SendMessage(handle_, CB_SETEDITSEL, 0, MAKELPARAM(start, start + std::max(0, v)));
}

AnsiString TCustomComboBox::SelText() {
  AnsiString t = GetText();
  // Both values are forced into the text, since substr throws on a start past its end. With 5
  // characters, start 3 and length 4, n becomes 2.
  int a = std::clamp(SelStart(), 0, static_cast<int>(t.size()));
  int n = std::clamp(SelLength(), 0, static_cast<int>(t.size()) - a);
  return t.substr(static_cast<size_t>(a), static_cast<size_t>(n));
}

void TCustomComboBox::SetSelText(const AnsiString& v) {
  // The 0 makes the replacement one that can't be undone. Styles without an edit part ignore the
  // call.
  if (editHandle_) SendMessage(editHandle_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

void TCustomComboBox::SelectAll() {
  // An end of -1 means up to the end of the text.
  if (handle_) SendMessage(handle_, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void TCustomComboBox::SetMaxLength(int v) {
  // A negative value is stored as 0, which stands for no limit. CreateWnd sends the stored value
  // again to each new window.
  maxLength_ = std::max(0, v);
  if (handle_) SendMessage(handle_, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_));
}

// The case is a style bit that CreateParams sets, so an existing window doesn't follow a new value
// until it is made anew.
void TCustomComboBox::SetCharCase(TEditCharCase v) { SetWindowProperty(*this, charCase_, v); }

void TCustomComboBox::SetDropDownCount(int v) {
  dropDownCount_ = std::max(1, v);
  if (handle_) SendMessage(handle_, CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_));
}

void TCustomComboBox::SetSorted(bool v) {
  // Without a window the items are in saved_, so they are sorted here, and only on the change from
  // unsorted to sorted. A live window holds the items itself and sorts by CBS_SORT.
  if (v && !sorted_ && !handle_) saved_->Sort();
  SetWindowProperty(*this, sorted_, v);
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) { SetWindowProperty(*this, style_, v); }

void TCustomComboBox::SetCtl3D(bool v) { SetWindowProperty(*this, ctl3D_, v); }

bool TCustomComboBox::DroppedDown() const {
  return handle_ && SendMessage(handle_, CB_GETDROPPEDSTATE) != 0;
}

void TCustomComboBox::SetDroppedDown(bool v) {
  // Only opening calls for a window; closing a box that has none does nothing.
  if (v) HandleNeeded();
  if (handle_) SendMessage(handle_, CB_SHOWDROPDOWN, v ? 1 : 0);
}

int TCustomComboBox::ItemHeight() const {
  // With a window this is the list's item 0 as measured there; without one it is the value last
  // set, or 0.
  if (handle_) return static_cast<int>(SendMessage(handle_, CB_GETITEMHEIGHT, 0));
  return itemHeight_;
}

void TCustomComboBox::SetItemHeight(int v) {
  // 0 or less (or more than the box can show) keeps the height there is.
  if (v <= 0 || v > 255) return;
  // The value is kept for every style, but only the owner-drawn ones need a new window, as
  // CreateWnd sends it for them alone.
  itemHeight_ = v;
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) RecreateWnd();
}

void TCustomComboBox::Clear() {
  items_->Clear();
  SetText("");
}

void TCustomComboBox::FontChanged() {
  TWinControl::FontChanged();
  if (handle_) SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 1);
}

void TCustomComboBox::ColorChanged() {
  // The cached brush has the old colour and must go before the repaint below asks for colours
  // again.
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  TWinControl::ColorChanged();
  if (handle_) {
    InvalidateRect(handle_, nullptr, true);
    if (editHandle_) InvalidateRect(editHandle_, nullptr, true);
  }
}

// A handler may free the box: each runs from a copy of itself, and nothing
// of the box is used afterwards.
void TCustomComboBox::Change() {
  if (TNotifyEvent handler = OnChange) handler(this);
}

void TCustomComboBox::Select() {
  if (TNotifyEvent handler = OnSelect) handler(this);
  else Change();
}

void TCustomComboBox::DropDown() {
  if (TNotifyEvent handler = OnDropDown) handler(this);
}

void TCustomComboBox::CloseUp() {
  if (TNotifyEvent handler = OnCloseUp) handler(this);
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // A handler replaces the default text drawing entirely.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  DrawItemText(canvas_.get(), items_.get(), Index, Rect);
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  // Without a handler Height keeps the value the caller passed in.
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}
