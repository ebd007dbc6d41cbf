// The edit item and its viewer: the text and its case, the action link,
// measuring and painting the box, and editing in a real edit window with
// a loop of its own.

#include "toolbars/BarExtItems.h"

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/KeyNames.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WideText.h"
#include "toolbars/BarCommon.h"

namespace {

// The key that switches an input method. Pressed with Alt it must not end the editing, so
// DoExecute exempts it along with Alt and Shift.
constexpr Word kVkKanji = 0x19;

// The case of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters (the letters an editor's users type into a box).
char16_t CaseOf(char16_t c, bool upper) {
  // The range names the small letters and the capitals lie distance below it. The result is -1
  // when c is outside the range being converted from, so callers test for >= 0. With ('a', 'z',
  // 32) and upper, 0x62 gives 0x42.
  auto shift = [&](char16_t lowFirst, char16_t lowLast, int distance) -> int {
    if (upper && c >= lowFirst && c <= lowLast) return c - distance;
    if (!upper && c >= lowFirst - distance && c <= lowLast - distance) return c + distance;
    return -1;
  };
  int r = -1;
  if ((r = shift(u'a', u'z', 32)) >= 0) return static_cast<char16_t>(r);
  // 0xF7 and 0xD7 are the division and multiplication signs. They sit 32 apart inside the letter
  // ranges and would otherwise turn into each other.
  if (c != 0xF7 && c != 0xD7 && (r = shift(0xE0, 0xFE, 32)) >= 0) return static_cast<char16_t>(r);
  // The capital of 0xFF lies outside Latin-1, so this pair is mapped by hand. It must come before
  // the Extended-A test, whose even/odd rule would pair 0x178 with 0x179.
  if (upper && c == 0xFF) return 0x178;
  if (!upper && c == 0x178) return 0xFF;
  // The excluded units have no partner next to them. They match none of the later ranges either
  // and come back unchanged.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs: even upper, odd lower, except 0x139..0x148 and 0x179..0x17E.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example 0x101 is odd and outside the two special runs, so it is small and its capital is
    // 0x100. 0x13A is even but inside a special run, so it is small too and its capital is 0x139.
    const bool isUpper = oddUpper ? (c & 1) : !(c & 1);
    if (upper && !isUpper) return static_cast<char16_t>(c - 1);
    if (!upper && isUpper) return static_cast<char16_t>(c + 1);
    return c;
  }
  // The final sigma 0x3C2 has no capital 32 below it, as 0x3A2 is unassigned, so it stays as it
  // is.
  if (c != 0x3C2 && (r = shift(0x3B1, 0x3C9, 32)) >= 0 && r != 0x3A2) return static_cast<char16_t>(r);
  if ((r = shift(0x430, 0x44F, 32)) >= 0) return static_cast<char16_t>(r);
  // These small letters lie 80 above their capitals, not 32: 0x451 pairs with 0x401.
  if ((r = shift(0x450, 0x45F, 80)) >= 0) return static_cast<char16_t>(r);
  return c;
}

// Works unit by unit, so the length never changes: a sharp s stays one unit in upper case, and
// surrogate halves pass through untouched.
WideString WideCase(const WideString& s, bool upper) {
  WideString r = s;
  for (char16_t& c : r) c = CaseOf(c, upper);
  return r;
}

// The viewer a subclassed edit window belongs to (its user data), so that
// messages arriving after the viewer is gone go to the default handling.
TBarEditItemViewer* ViewerOfEdit(HWND Wnd) {
  return reinterpret_cast<TBarEditItemViewer*>(GetWindowLongPtr(Wnd, GWLP_USERDATA));
}

// Bits 16 to 23 of the key data hold the scan code. Comparing that instead of the virtual key
// recognises a keypad digit with Num Lock off too, when the same key reports Home, End or an
// arrow.
bool IsKeypadDigitKey(LPARAM KeyData) {
  const UINT scan = (static_cast<UINT>(KeyData) >> 16) & 0xFF;
  if (scan == 0) return false;
  for (UINT vk = VK_NUMPAD0; vk <= VK_NUMPAD9; ++vk)
    if (MapVirtualKey(vk, 0) == scan) return true;
  return false;
}

// Counts presses on window frames as well as in client areas, so that a click on a title bar also
// ends the editing in DoExecute.
bool IsPress(UINT Msg) {
  switch (Msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
      return true;
    default: return false;
  }
}

}  // namespace

bool ReflectChildWindowColor(TMessage& Message) {
  if (Message.Msg != WM_CTLCOLOREDIT && Message.Msg != WM_CTLCOLORSTATIC && Message.Msg != WM_COMMAND) return false;
  HWND child = reinterpret_cast<HWND>(Message.LParam);
  // A WM_COMMAND from a menu or accelerator carries no window and stops here. Controls of the
  // class library are left to their own handling, and an edit whose viewer has let go has zero
  // user data and is not asked.
  if (!child || FindControl(child) || !ViewerOfEdit(child)) return false;
  Message.Result = SendMessage(child, CN_BASE + Message.Msg, Message.WParam, Message.LParam);
  return true;
}

// ---------------------------------------------------------------------------
// TBarEditItem

TBarEditItem::TBarEditItem(TComponent* AOwner) : TBarCustomItem(AOwner) {}

TBarEditItem::~TBarEditItem() {
  // A viewer still editing (the item freed from a handler) lets go of it.
  if (editingViewer_) editingViewer_->status_ = 0;
}

void TBarEditItem::SetCharCase(TEditCharCase Value) {
  if (Value == charCase_) return;
  charCase_ = Value;
  // Setting the text to itself sends it through DoTextChanging, which applies the new case. If
  // nothing differs, SetText stops early. Going back to ecNormal does not bring back the earlier
  // case.
  SetText(text_);
}

void TBarEditItem::SetEditCaption(const WideString& Value) {
  if (Value == editCaption_) return;
  editCaption_ = Value;
  // The caption and the width enter CalcSize, so their setters pass true. The text and its limit
  // do not affect the size and pass false.
  Change(true);
}

void TBarEditItem::SetEditOptions(TBarEditItemOptions Value) {
  if (Value == editOptions_) return;
  editOptions_ = Value;
  // The options decide in UsesEditIn which kind of viewer a vertical view needs. The new value
  // must be stored before this call, because NeedToRecreateViewer reads it.
  Notify(chRecreateViewers, -1, this);
  Change(true);
}

void TBarEditItem::SetEditWidth(int Value) {
  if (Value == editWidth_) return;
  editWidth_ = Value;
  Change(true);
}

void TBarEditItem::SetMaxLength(int Value) {
  if (Value == maxLength_) return;
  maxLength_ = Value;
  // An open edit window gets the new limit at once; otherwise SetupEditControl sends it at the
  // next editing. A negative value is sent as 0. The item's present text is not shortened.
  if (editingViewer_ && editingViewer_->editWnd_)
    SendMessage(editingViewer_->editWnd_, EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, Value)), 0);
  Change(false);
}

void TBarEditItem::SetText(const WideString& Value) {
  // DoTextChanging edits its argument, so it gets a copy. The comparison comes after it: with
  // upper case on and "ABC" stored, setting "abc" changes nothing and calls neither Change nor
  // DoTextChanged.
  WideString v = Value;
  DoTextChanging(text_, v);
  if (v == text_) return;
  text_ = v;
  if (editingViewer_) editingViewer_->SetEditText(text_);
  Change(false);
  DoTextChanged();
}

// The handler may rewrite NewText in place. AcceptText stores the rewritten text, and only when
// the result is true.
bool TBarEditItem::DoAcceptText(WideString& NewText) {
  bool accept = true;
  if (OnAcceptText) OnAcceptText(this, NewText, accept);
  return accept;
}

void TBarEditItem::DoTextChanging(const WideString&, WideString& NewText) {
  if (charCase_ == TEditCharCase::ecUpperCase) NewText = WideCase(NewText, true);
  else if (charCase_ == TEditCharCase::ecLowerCase) NewText = WideCase(NewText, false);
}

// No view counts as a horizontal one, so the answer is then true.
bool TBarEditItem::UsesEditIn(TBarView* View) const {
  return !View || View->Orientation() != bvoVertical ||
         editOptions_.Contains(TBarEditItemOption::boUseEditWhenVertical);
}

// One static record serves every edit item, so the function in it must take all it needs from its
// arguments and capture nothing.
TBarItemViewerClass TBarEditItem::GetViewerClass() {
  // The view decides: a vertical one shows a plain button.
  static const TBarItemViewerClassInfo info{[](TBarView* v, TBarCustomItem* i, int level) -> TBarItemViewer* {
    if (static_cast<TBarEditItem*>(i)->UsesEditIn(v)) return new TBarEditItemViewer(v, i, level);
    return new TBarItemViewer(v, i, level);
  }};
  return &info;
}

// Compares the kind of viewer that exists with the kind the view needs now. Viewers derived from
// the edit viewer count as edit viewers.
bool TBarEditItem::NeedToRecreateViewer(TBarItemViewer* Viewer) {
  const bool isEdit = dynamic_cast<TBarEditItemViewer*>(Viewer) != nullptr;
  return isEdit != UsesEditIn(Viewer->View());
}

void TBarEditItem::DefineProperties(TFiler* Filer) {
  TBarCustomItem::DefineProperties(Filer);
  Filer->DefineProperty(
      "EditCaption", [this](TReader& r) { SetEditCaption(ReadWideStringProperty(r)); },
      [this](TWriter& w) { WriteWideStringProperty(w, editCaption_); },
      !editCaption_.empty() && IsEditCaptionStored());
  // Unlike the caption, the text is written whenever it is not empty, even while it equals the
  // action's. Reading goes through SetText, so CharCase applies to it.
  Filer->DefineProperty(
      "Text", [this](TReader& r) { SetText(ReadWideStringProperty(r)); },
      [this](TWriter& w) { WriteWideStringProperty(w, text_); }, !text_.empty());
}

// Without an action link there is nothing to take the caption from at loading, so it has to be
// stored.
bool TBarEditItem::IsEditCaptionStored() const {
  auto* link = dynamic_cast<TBarEditItemActionLink*>(ActionLink());
  return !link || !link->IsEditCaptionLinked();
}

bool TBarEditItem::IsEditOptionsStored() const {
  auto* link = dynamic_cast<TBarEditItemActionLink*>(ActionLink());
  return !editOptions_.Empty() && (!link || !link->IsEditOptionsLinked());
}

bool TBarEditItem::IsEditWidthStored() const {
  auto* link = dynamic_cast<TBarEditItemActionLink*>(ActionLink());
  // 64 is the initial value of editWidth_ in the header, and ActionChange tests for it too. The
  // three must stay equal, or a default width would be taken for a chosen one.
  return editWidth_ != 64 && (!link || !link->IsEditWidthLinked());
}

// With CheckDefaults an action's value replaces only a value still at its default, so what was set
// on the item itself survives. Without it the action's values replace all five.
void TBarEditItem::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
  TBarCustomItem::ActionChange(Sender, CheckDefaults);
  auto* a = dynamic_cast<TBarEditAction*>(Sender);
  if (!a) return;
  if (!CheckDefaults || editCaption_.empty()) SetEditCaption(a->EditCaption());
  if (!CheckDefaults || editOptions_.Empty()) SetEditOptions(a->EditOptions());
  if (!CheckDefaults || editWidth_ == 64) SetEditWidth(a->EditWidth());
  if (!CheckDefaults || text_.empty()) SetText(a->Text());
  if (!CheckDefaults || !OnAcceptText) OnAcceptText = a->OnAcceptText;
}

TBarCustomItemActionLink* TBarEditItem::CreateActionLink() { return new TBarEditItemActionLink(this); }

// ---------------------------------------------------------------------------
// The action and its link

void TBarEditAction::SetEditCaption(const WideString& Value) {
  if (Value == editCaption_) return;
  // The items are updated before editCaption_ is. An item counts as linked while its value equals
  // the action's, so storing the new value first would make the linked items look unlinked and
  // leave them behind.
  for (TBasicActionLink* l : Clients())
    if (auto* el = dynamic_cast<TBarEditItemActionLink*>(l); el && el->IsEditCaptionLinked())
      static_cast<TBarEditItem*>(el->Client())->SetEditCaption(Value);
  editCaption_ = Value;
  Change();
}

void TBarEditAction::SetEditOptions(TBarEditItemOptions Value) {
  if (Value == editOptions_) return;
  for (TBasicActionLink* l : Clients())
    if (auto* el = dynamic_cast<TBarEditItemActionLink*>(l); el && el->IsEditOptionsLinked())
      static_cast<TBarEditItem*>(el->Client())->SetEditOptions(Value);
  editOptions_ = Value;
  Change();
}

void TBarEditAction::SetEditWidth(int Value) {
  if (Value == editWidth_) return;
  // For example, with the action at 64 and items at 64 and 100, setting 80 moves the first item to
  // 80 and leaves the second at 100.
  for (TBasicActionLink* l : Clients())
    if (auto* el = dynamic_cast<TBarEditItemActionLink*>(l); el && el->IsEditWidthLinked())
      static_cast<TBarEditItem*>(el->Client())->SetEditWidth(Value);
  editWidth_ = Value;
  Change();
}

void TBarEditAction::SetText(const WideString& Value) {
  if (Value == text_) return;
  // An item whose text was edited away from the action's is passed over here until the two texts
  // are equal again.
  for (TBasicActionLink* l : Clients())
    if (auto* el = dynamic_cast<TBarEditItemActionLink*>(l); el && el->IsTextLinked())
      static_cast<TBarEditItem*>(el->Client())->SetText(Value);
  text_ = Value;
  Change();
}

// Null when the linked action is of another kind. The linked tests below then all answer false.
TBarEditAction* TBarEditItemActionLink::EditAction() const { return dynamic_cast<TBarEditAction*>(Action()); }

bool TBarEditItemActionLink::IsEditCaptionLinked() {
  TBarEditAction* a = EditAction();
  return a && item_->EditCaption() == a->EditCaption();
}
bool TBarEditItemActionLink::IsEditOptionsLinked() {
  TBarEditAction* a = EditAction();
  return a && item_->EditOptions() == a->EditOptions();
}
bool TBarEditItemActionLink::IsEditWidthLinked() {
  TBarEditAction* a = EditAction();
  return a && item_->EditWidth() == a->EditWidth();
}
bool TBarEditItemActionLink::IsOnAcceptTextLinked() {
  TBarEditAction* a = EditAction();
  // Function objects cannot be compared with each other, so this only checks that both are set or
  // both are empty.
  return a && static_cast<bool>(a->OnAcceptText) == static_cast<bool>(item_->OnAcceptText);
}
bool TBarEditItemActionLink::IsTextLinked() {
  TBarEditAction* a = EditAction();
  return a && item_->Text() == a->Text();
}

// ---------------------------------------------------------------------------
// The viewer

TBarEditItemViewer::TBarEditItemViewer(TBarView* AView, TBarCustomItem* AItem, int AGroupLevel)
    : TBarItemViewer(AView, AItem, AGroupLevel) {}

TBarEditItemViewer::~TBarEditItemViewer() {
  if (editWnd_) {
    // Destroying the window still sends it messages. With the user data cleared first, the window
    // procedure finds no viewer and uses the default handling.
    SetWindowLongPtr(editWnd_, GWLP_USERDATA, 0);
    if (IsWindow(editWnd_)) DestroyWindow(editWnd_);
    editWnd_ = nullptr;
  }
  if (editBrush_) DeleteObject(editBrush_);
  if (auto* item = dynamic_cast<TBarEditItem*>(Item()); item && item->editingViewer_ == this)
    item->editingViewer_ = nullptr;
}

int TBarEditItemViewer::CaptionWidth(HDC DC) {
  return GetTextWidthW(DC, StripAccelCharsW(EditItem()->EditCaption()), false);
}

void TBarEditItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  HDC dc = Canvas->Handle();
  const int textHeight = GetTextHeight(dc);
  Width = EditItem()->EditWidth();
  Height = textHeight;
  // The 10 is made of the 6 and the 4 that Paint adds round the caption, and GetEditRect adds the
  // same. All three must agree, or the edit window would open beside the painted box. A caption 40
  // wide with a width of 64 gives 114.
  if (!IsToolbarStyle() && !EditItem()->EditCaption().empty()) Width += CaptionWidth(dc) + 10;
  Height = std::max(Height, textHeight + 7);
}

WideString TBarEditItemViewer::GetCaptionText() { return EditItem()->EditCaption(); }

bool TBarEditItemViewer::GetAccValue(WideString& Value) {
  Value = EditItem()->Text();
  return true;
}

TFont* TBarEditItemViewer::GetEditControlFont() { return View()->GetFont(); }

void TBarEditItemViewer::GetEditRect(TRect& R) {
  R = BoundsRect;
  if (!IsToolbarStyle() && !EditItem()->EditCaption().empty()) {
    // This is called outside painting, so the caption is measured on a memory DC of its own, with
    // the view's font selected to match what is painted.
    HDC dc = CreateCompatibleDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    ScopeGuard done([&] {
      // The canvas lets go of the DC before it is deleted, so that it does not go on using a dead
      // handle.
      canvas.SetHandle(nullptr);
      DeleteDC(dc);
    });
    if (TFont* f = View()->GetFont()) canvas.SetFont(f);
    R.Left += CaptionWidth(canvas.Handle()) + 10;
  }
}

// Both Paint and DoExecute ask for these margins, so an override moves the painted text and the
// edit window together.
void TBarEditItemViewer::GetEditMargins(TRect& Margins) { Margins = Rect(3, 3, 3, 3); }

bool TBarEditItemViewer::HandleEditMessage(TMessage&) { return false; }

void TBarEditItemViewer::SetupEditControl(HWND Wnd) {
  SendMessage(Wnd, EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, EditItem()->MaxLength())), 0);
  // Selects the whole text, so that typing replaces it. DoExecute therefore fills the window
  // before it calls this.
  SendMessage(Wnd, EM_SETSEL, 0, -1);
  SendMessage(Wnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void TBarEditItemViewer::GetCursor(int X, int Y, HCURSOR& Cursor) {
  if (!Item()->Enabled()) return;
  TRect r;
  GetEditRect(r);
  // X and Y count from the item's corner while the box is in the view's coordinates, so the box is
  // shifted: an item at 100 with its box at 150 gives 50. The inset below keeps the I-beam off the
  // frame.
  OffsetRect(r, -BoundsRect.Left, -BoundsRect.Top);
  InflateRect(r, -2, -2);
  if (PtInRect(r, TPoint{X, Y})) Cursor = LoadCursor(IDC_IBEAM);
}

void TBarEditItemViewer::MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) {
  startedByPress_ = false;
  TRect r;
  GetEditRect(r);
  OffsetRect(r, -BoundsRect.Left, -BoundsRect.Top);
  if (Item()->Enabled() && PtInRect(r, TPoint{X, Y})) {
    // A press on the box edits at once.
    startedByPress_ = true;
    View()->CancelChildPopups();
    // Returns only when the editing is over. The flag is set before it because the release of the
    // button can arrive while the edit loop is running.
    Execute(true);
    return;
  }
  TBarItemViewer::MouseDown(Shift, X, Y, MouseDownOnMenu);
}

void TBarEditItemViewer::MouseUp(int X, int Y, bool MouseWasDownOnMenu) {
  if (startedByPress_) {
    // The release of the press that started the editing.
    startedByPress_ = false;
    // Gives up the capture so that the mouse reaches the edit window. The base handling is
    // skipped, since this click has already done its work.
    View()->Captured = false;
    return;
  }
  TBarItemViewer::MouseUp(X, Y, MouseWasDownOnMenu);
}

void TBarEditItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool, bool) {
  HDC dc = Canvas->Handle();
  TRect r = ClientAreaRect;
  const bool enabled = Item()->Enabled();
  const WideString& caption = EditItem()->EditCaption();
  if (!IsToolbarStyle() && !caption.empty()) {
    TRect cap = r;
    // 3 to the left of the text and 3 to the right; the box starts another 4 further on.
    cap.Right = cap.Left + CaptionWidth(dc) + 6;
    if (IsSelected) FillRect(dc, &cap, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : IsSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    TRect text = cap;
    text.Left += 3;
    UINT flags = DT_SINGLELINE | DT_VCENTER;
    if (!View()->State.Contains(vsShowAccels)) flags |= DT_HIDEPREFIX;
    DrawTextWide(dc, caption, -1, text, flags);
    r.Left = cap.Right + 4;
  }
  // The box: a sunken frame round the text.
  TRect box = r;
  FillRect(dc, &box, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  DrawEdge(dc, &box, IsSelected || editWnd_ ? BDR_SUNKENOUTER : BDR_SUNKENOUTER, BF_RECT);
  if (!IsSelected && !editWnd_) {
    // Not hot: a flat frame in the shadow colour.
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  // The edit window shows the text while it is open, so only the frame and background are painted
  // here.
  if (editWnd_) return;
  TRect margins;
  GetEditMargins(margins);
  TRect text = Rect(box.Left + margins.Left, box.Top + margins.Top, box.Right - margins.Right,
                    box.Bottom - margins.Bottom);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  // An ampersand typed by the user is text and not an accelerator mark, unlike in the caption,
  // hence DT_NOPREFIX.
  DrawTextWide(dc, EditItem()->Text(), -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void TBarEditItemViewer::SetEditText(const WideString& Text) {
  // Setting the window's text can send notifications whose handling sets the item's text again.
  // The flag stops that from coming back in here.
  if (!editWnd_ || settingText_) return;
  settingText_ = true;
  ScopeGuard done([this] { settingText_ = false; });
  SetEditWideText(editWnd_, Text);
}

void TBarEditItemViewer::FinishEditing(bool Accept) {
  // Does nothing once Tab, Enter or Escape has ended the editing. The zero status set below has
  // neither esMoveOn nor esLeave, so DoExecute returns false and the menu loop goes on.
  if (!editWnd_ || !(status_ & esEditing)) return;
  if (Accept) AcceptText();
  status_ = 0;
}

void TBarEditItemViewer::AcceptText() {
  if (!editWnd_) return;
  TBarEditItem* item = EditItem();
  // The box holds 1251 text (with escapes when it holds names): unchanged,
  // it stands for the item's own text, whatever characters that has.
  WideString text = SendMessage(editWnd_, EM_GETMODIFY, 0, 0) ? EditWideText(editWnd_) : item->Text();
  if (item->DoAcceptText(text)) item->SetText(text);
}

LRESULT TBarEditItemViewer::EditProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  if (HandleEditMessage(m)) return m.Result;
  switch (Msg) {
    case WM_CHAR:
      switch (WParam) {
        case VK_TAB:
          // The status is set before the text is offered, so the editing ends even when
          // DoAcceptText refuses; the item then keeps its former text.
          status_ = esMoveOn;
          AcceptText();
          return 0;
        case VK_RETURN:
          // esLeave makes DoExecute end the menu loop, and esMoveOn with it makes the result true.
          status_ = esMoveOn | esLeave;
          AcceptText();
          return 0;
        case VK_ESCAPE:
          // Without esEditing DoExecute does not keep the typed text, so the item's text stays as
          // it was.
          status_ = 0;
          return 0;
        default: break;
      }
      break;
    case WM_GETDLGCODE:
      // Asks for all keys, so that Tab, Enter and Escape arrive as WM_CHAR above and are not used
      // up as dialog navigation.
      return CallWindowProc(oldProc_, Wnd, Msg, WParam, LParam) | static_cast<LRESULT>(DLGC_WANTALLKEYS) | static_cast<LRESULT>(DLGC_WANTCHARS);
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(WParam);
      TFont* f = GetEditControlFont();
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(f ? f->Color() : clWindowText)));
      SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(editColor_)));
      // The brush remains the viewer's own; it is deleted when the editing ends.
      return reinterpret_cast<LRESULT>(editBrush_);
    }
    default: break;
  }
  return CallWindowProc(oldProc_, Wnd, Msg, WParam, LParam);
}

namespace {

// Editing ended without Tab, Enter or Escape: the text typed becomes the
// item's text without being offered for acceptance (which may act on it, as
// Enter does), so that it is neither lost nor acted on.
void KeepTypedText(HWND Edit, TBarEditItem* Item) {
  if (IsWindow(Edit) && SendMessage(Edit, EM_GETMODIFY, 0, 0)) Item->SetText(EditWideText(Edit));
}

}  // namespace

bool TBarEditItemViewer::DoExecute() {
  TBarEditItem* item = EditItem();
  TWinControl* window = View()->Window();
  if (!window || !window->HandleAllocated()) return false;
  // 1. The box.
  TRect r;
  GetEditRect(r);
  if (IsRectEmpty(r)) return false;
  VASSERT(item->editingViewer_ == nullptr);
  HWND viewWnd = window->Handle();
  // The active window and the focus are noted before the edit window takes the focus, so that they
  // can be given back at the end.
  HWND activeWnd = GetActiveWindow();
  HWND focusWnd = GetFocus();
  // 2. The edit window over it.
  TRect margins;
  GetEditMargins(margins);
  // Created without WS_VISIBLE and shown only after font, text and limit are in place. A box
  // narrower than its margins gives a width of 0: 4 - 3 - 3 is raised from -2.
  DWORD style = DWORD{WS_CHILD} | DWORD{ES_AUTOHSCROLL} | DWORD{ES_AUTOVSCROLL} | GetEditControlStyle();
  if (item->CharCase() == TEditCharCase::ecUpperCase) style |= ES_UPPERCASE;
  else if (item->CharCase() == TEditCharCase::ecLowerCase) style |= ES_LOWERCASE;
  RegisterEditClass();
  HWND wnd = CreateWindowEx(0, "EDIT", "", style, r.Left + margins.Left, r.Top + margins.Top,
                            std::max(0, r.Width() - margins.Left - margins.Right),
                            std::max(0, r.Height() - margins.Top - margins.Bottom), viewWnd, nullptr, nullptr);
  if (!wnd) throw EOSError("The edit window of the item could not be created");
  editColor_ = clWindow;
  editBrush_ = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(editColor_)));
  editWnd_ = wnd;
  // 3. Its messages come here first.
  SetWindowLongPtr(wnd, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(this));
  // The procedure captures nothing and finds the viewer through the user data, which is why that
  // is set first. EditProc passes on to oldProc_ what it does not handle.
  oldProc_ = SetWindowProc(wnd, [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (TBarEditItemViewer* v = ViewerOfEdit(h)) return v->EditProc(h, msg, w, l);
    return EditWindowProc(h, msg, w, l);
  });
  // Runs once: through the guard when something below throws, otherwise by the direct call after
  // the loop, which dismisses the guard first.
  auto restore = [&] {
    // 6. Everything back as it was.
    if (item->editingViewer_ == this) item->editingViewer_ = nullptr;
    if (editBrush_) DeleteObject(editBrush_);
    editBrush_ = nullptr;
    editColor_ = clNone;
    // Cleared before the window is destroyed, so that code reached by the messages of its
    // destruction sees no open edit.
    editWnd_ = nullptr;
    if (IsWindow(wnd)) {
      SetWindowLongPtr(wnd, GWLP_USERDATA, 0);
      SetWindowProc(wnd, oldProc_);
      DestroyWindow(wnd);
    }
    oldProc_ = nullptr;
    if (focusWnd && IsWindow(focusWnd)) SetFocus(focusWnd);
    // The menu loop follows the mouse through the capture, so the view's window takes it back
    // unless another window holds it.
    if (!GetCapture() && IsWindow(viewWnd)) SetCapture(viewWnd);
    if (activeWnd && IsWindow(activeWnd)) SendMessage(activeWnd, WM_NCACTIVATE, GetActiveWindow() == activeWnd, 0);
    if (View()->IsPopup() && IsWindow(viewWnd))
      SetWindowPos(viewWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
  };
  ScopeGuard cleanup([&] { restore(); });
  if (TFont* f = GetEditControlFont()) SendMessage(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*f))), 0);
  // Comes before the text is set, because it decides how characters outside 1251 are held in the
  // window.
  SetEditHoldsNames(wnd, item->HoldsNames());
  SetEditText(item->Text());
  SetupEditControl(wnd);
  ShowWindow(wnd, SW_SHOW);
  SetFocus(wnd);
  InvalidateRect(wnd, nullptr, true);
  // Keeps the title bar of the active window drawn as active while the focus is in the edit
  // window.
  if (activeWnd) SendMessage(activeWnd, WM_NCACTIVATE, 1, 0);

  // 4. The edit loop.
  item->editingViewer_ = this;
  status_ = esEditing;
  bool altKeypad = false;  // Alt is down with keypad digits: a character comes
  // Tested again before each message, because the one just dispatched may have ended the menu,
  // moved the focus or disabled the item.
  while ((status_ & esEditing) && !View()->IsModalEnding() && GetFocus() == wnd && item->Enabled() &&
         item->editingViewer_ == this) {
    MSG msg;
    // Only looks at the message. One that ends the editing, such as a press on another button,
    // stays queued for the loop outside.
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    // A quit stays queued: the loops outside end on it and the program's
    // loop takes it.
    if (msg.message == WM_QUIT) {
      status_ = 0;
      break;
    }
    // Alt released on its own leaves the menu. After keypad digits the release is what produces
    // the character, so it is let through to TranslateMessage.
    if (msg.message == WM_SYSKEYUP && msg.wParam == VK_MENU && !altKeypad) {
      status_ = esLeave;
      break;
    }
    if (msg.message == WM_SYSKEYDOWN && msg.wParam != VK_MENU && msg.wParam != VK_SHIFT && msg.wParam != kVkKanji) {
      // Alt with a letter leaves the editing and the key stays queued. Alt with a keypad digit
      // begins a character code and the editing goes on.
      if (!IsKeypadDigitKey(msg.lParam)) {
        status_ = esLeave;
        break;
      }
      altKeypad = true;
    }
    if (IsPress(msg.message) && msg.hwnd != wnd) {
      // A press elsewhere (another box, a button) ends the editing; what was
      // typed stays in the box, before the press goes on.
      KeepTypedText(wnd, item);
      status_ = 0;
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      const HWND under = WindowFromPoint(msg.pt);
      const bool overEdit = under == wnd || IsChild(wnd, under);
      // Over the edit window the view gives up the capture so that the edit gets the mouse;
      // elsewhere the view takes it. While the edit holds the capture itself, as when text is
      // selected by dragging, neither branch applies.
      if (GetCapture() == viewWnd && overEdit) ReleaseCapture();
      else if (!GetCapture() && !overEdit) SetCapture(viewWnd);
      if (GetCapture() == viewWnd) SetCursor(LoadCursor(IDC_ARROW));
    }
    // Takes the message out by its number. If it has gone meanwhile, the loop starts over.
    if (!PeekMessage(&msg, nullptr, msg.message, msg.message, PM_REMOVE)) continue;
    // PeekMessage can return WM_QUIT whatever the filter. It has been removed from the queue here,
    // so it is posted again for the loops outside.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      status_ = 0;
      break;
    }
    if (msg.message == WM_SYSKEYUP && msg.wParam == VK_MENU) altKeypad = false;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // Still editing: the box lost the focus, or the menu loop or the item
  // ended it. What was typed stays in the box.
  if ((status_ & esEditing) && item->editingViewer_ == this) KeepTypedText(wnd, item);
  // The status is copied and cleared before restore moves the focus, so that FinishEditing called
  // from there finds nothing to end.
  const unsigned status = status_;
  status_ = 0;
  cleanup.Dismiss();
  restore();
  // 7. After Tab the next (Shift: the previous) item is selected.
  if (!(status & esLeave) && (status & esMoveOn) && GetCapture() == viewWnd) {
    // GetKeyState is negative while Shift is down, so >= 0 means forward.
    if (TBarItemViewer* next = View()->NextSelectable(this, GetKeyState(VK_SHIFT) >= 0)) {
      View()->SetSelected(next);
      View()->ScrollSelectedIntoView();
    }
  }
  if (status & esLeave) {
    View()->EndModal();
    // Enter leaves status 6 and gives true, while Alt leaves 4 and gives false, though both end
    // the menu loop. Tab with 2 and Escape with 0 reach the false below.
    return (status & esMoveOn) != 0;
  }
  return false;
}
