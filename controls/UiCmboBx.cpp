// The framed combo box.

#include "controls/UiCmboBx.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/WinMenus.h"
#include "platform/gui/Windows.h"

// Drives a framed combo box on top of the native one: it paints a border, button and frame over
// the finished box and completes typed text from the list. Edit messages come in through
// EditWndProc and list ones through WndProc; both paths look up a prefix with FindItemPrefix,
// select the hit and raise the change events. searchString_ holds what the user typed, apart from
// the tail that completion adds. listChange_ must be set before the code changes the text itself,
// or CM_TEXTCHANGED would take the change for typing and complete it again. Window settings are
// kept in fields and sent again by CreateWnd.
TUiCustomComboBox::TUiCustomComboBox(TComponent* AOwner) : Base(AOwner) {
  nonClientFrame_ = false;
  ControlStyle().Exclude(csSetCaption);
  // The timer gets no owner because the unique_ptr owns it. It therefore goes with the box, and
  // its handler can capture this.
  resetTimer_ = std::make_unique<TTimer>(nullptr);
  resetTimer_->SetEnabled(false);
  resetTimer_->SetInterval(1500);  // ms the list's typed buffer lasts
  resetTimer_->OnTimer = [this](TObject*) {
    // A tick during a keystroke leaves the timer running, so the buffer isn't emptied while
    // SelectMatch and the event handlers are still at work with it.
    if (typing_) return;
    resetTimer_->SetEnabled(false);
    searchString_.clear();
  };
}

TUiCustomComboBox::~TUiCustomComboBox() = default;

// ---------------------------------------------------------------------------
// Properties

void TUiCustomComboBox::SetReadOnly(bool v) {
  // The field is set even without an edit part; CreateWnd sends the state once the window exists.
  readOnly_ = v;
  if (HWND edit = EditHandle()) SendMessage(edit, EM_SETREADONLY, v ? 1 : 0, 0);
  Invalidate();
}

void TUiCustomComboBox::SetDropDownWidth(int v) {
  dropDownWidth_ = v;
  // A negative width is sent as 0, while the field keeps the value as given. CreateWnd sends the
  // field again only when it is above 0.
  if (HandleAllocated()) SendMessage(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(0, v)), 0);
}

void TUiCustomComboBox::SetFlatButtons(bool v) {
  if (v == flatButtons_) return;
  flatButtons_ = v;
  Invalidate();
}

void TUiCustomComboBox::SetFlatButtonColor(TColor v) {
  if (v == flatButtonColor_) return;
  flatButtonColor_ = v;
  Invalidate();
}

void TUiCustomComboBox::SetFrameVisible(bool v) {
  Base::SetFrameVisible(v);
  // The box's own sunken border goes while the frame shows.
  SetCtl3D(!v);
  Invalidate();
}

void TUiCustomComboBox::CreateWnd() {
  Base::CreateWnd();
  // The width the list drops down with outlives the window.
  if (dropDownWidth_ > 0) SendMessage(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropDownWidth_), 0);
  // A new edit part starts out writable, so the read-only state has to be sent again for each new
  // window.
  if (readOnly_ && EditHandle()) SendMessage(EditHandle(), EM_SETREADONLY, 1, 0);
}

// The search is the list box's own: a start index of -1 makes it begin at the first item, and
// CB_FINDSTRING ignores case. It needs a window, so the result is -1 before one is allocated.
int TUiCustomComboBox::FindItemPrefix(const AnsiString& Text) {
  if (!HandleAllocated()) return -1;
  auto i = SendMessage(Handle(), CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(Text.c_str()));
  return i < 0 ? -1 : static_cast<int>(i);
}

// Compares whole texts one by one and returns the first match, so duplicates give the lowest
// index. Unlike FindItemPrefix it sends no message itself and makes no check for a window.
int TUiCustomComboBox::IndexOfText(const AnsiString& Text) {
  for (int i = 0; i < Items()->Count(); ++i)
    if (AnsiCompareText(Items()->Strings(i), Text) == 0) return i;
  return -1;
}

// Completion is switched off around SetText because CM_TEXTCHANGED tests autoComplete_ before it
// looks for an item. The guard puts the earlier value back, so a box with completion already off
// stays that way.
void TUiCustomComboBox::SetTextNoComplete(const AnsiString& Text) {
  if (Text == this->Text()) return;
  bool was = autoComplete_;
  autoComplete_ = false;
  ScopeGuard back([&] { autoComplete_ = was; });
  SetText(Text);
}

void TUiCustomComboBox::BeepIfAllowed() {
  if (beepOnInvalidKey_) MessageBeep(0);
}

void TUiCustomComboBox::DeleteItem(void* Item) {
  if (OnDeleteItem) OnDeleteItem(this, Item);
}

// Code that sets the item or text itself calls this afterwards to report the choice. Change comes
// first, then OnSelect.
void TUiCustomComboBox::NotifyChangeAndSelect() {
  Change();
  if (TNotifyEvent handler = OnSelect) handler(this);
}

// ---------------------------------------------------------------------------
// Frame state

void TUiCustomComboBox::UpdateFrame(bool ViaMouse, bool InFrame) {
  // Mouse and focus are kept in separate flags. PaintOver lights the box when either is set, so a
  // focused box stays lit after the mouse leaves.
  if (ViaMouse) mouseInControl_ = InFrame;
  else frameFocused_ = InFrame;
  // The repaint is skipped while the list is open and when neither the flat button nor the frame
  // depends on the state.
  if ((flatButtons_ || FrameHotTrack()) && HandleAllocated() && !DroppedDown()) {
    TRect r = ClientRect();
    // Without hot tracking only the button changes (at the left when read
    // right to left).
    if (!FrameHotTrack()) {
      // With a scroll bar width of 17 and a client width of 100, the strip is 0 to 19 here and 81
      // to 100 in the other case.
      if (UseRightToLeftScrollBar()) r.Right = r.Left + GetSystemMetrics(SM_CXVSCROLL) + 2;
      else r.Left = r.Right - GetSystemMetrics(SM_CXVSCROLL) - 2;
    }
    // RDW_UPDATENOW has WM_PAINT handled before the call returns, and that ends in PaintOver with
    // the new flags. RDW_NOERASE leaves the background alone, which avoids flicker.
    RedrawWindow(Handle(), &r, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
  }
  UpdateColors();
}

void TUiCustomComboBox::RepaintFrame() { Invalidate(); }

void TUiCustomComboBox::DoExit() {
  // The typed buffer doesn't outlast the focus, so the next visit starts with an empty one.
  searchString_.clear();
  Base::DoExit();
  // Text typed in the edit part that names no item.
  if (DropDownStyle() && !Text().empty() && IndexOfText(Text()) == -1)
    if (TNotifyEvent handler = OnNotInList) handler(this);
}

// ---------------------------------------------------------------------------
// Painting over the box: its border covered, a flat or hidden button and
// the frame.

void TUiCustomComboBox::PaintOver() {
  // Runs after the box's own WM_PAINT, on a separate client DC, and draws in layers: the old
  // border is covered first, then the button, then the frame on top.
  HDC dc = GetDC(Handle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  // The canvas must let go of the DC before ReleaseDC, and the guard does this on the early return
  // below as well.
  ScopeGuard release([&] {
    canvas.SetHandle(nullptr);
    ReleaseDC(Handle(), dc);
  });
  // The button sits this far inside the client edge. Unthemed, with a 120 by 22 client and a
  // scroll bar width of 17, it spans 101 to 118 across and 2 to 20 down.
  const int b = UseThemes() ? 1 : 2;
  TRect client = ClientRect();
  TColor colour = TCustomComboBox::Color();
  // Over the box's own button: at the right, at the left when read right to
  // left.
  TRect button{client.Right - b - GetSystemMetrics(SM_CXVSCROLL), client.Top + b, client.Right - b, client.Bottom - b};
  if (UseRightToLeftScrollBar()) {
    button.Left = client.Left + b;
    button.Right = button.Left + GetSystemMetrics(SM_CXVSCROLL);
  }
  // A simple combo box has no drop-down button; the empty rectangle skips the whole button block.
  if (Style() == csSimple) button = TRect{};
  // The box's own border, in the control's colour.
  DrawSidesRepeated(&canvas, client, colour, colour, 2, AllSides);
  bool dropped = DroppedDown();
  bool lit = frameFocused_ || mouseInControl_;
  if (button.Width() > 0) {
    // A read-only box shows no button: its place is filled with the control's colour.
    if (readOnly_) {
      canvas.Brush()->SetColor(colour);
      canvas.FillRect(button);
    } else if (flatButtons_) {
      // With neither focus nor mouse the flat button loses its border and shows just the arrow on
      // the control's colour. Lit, its border changes with the dropped state.
      if (lit) {
        TRect inner;
        if (flatButtonColor_ != clBtnFace)
          inner = DrawTintedBorderAll(&canvas, button, flatButtonColor_, dropped ? fsStatus : fsPopup);
        else if (dropped)
          inner = DrawSidesRepeated(&canvas, button, clBtnShadow, clBtnHighlight, 1, AllSides);
        else
          inner = DrawSidesRepeated(&canvas, button, clBtnHighlight, clBtnShadow, 1, AllSides);
        canvas.Brush()->SetColor(flatButtonColor_);
        canvas.FillRect(inner);
        DrawComboArrow(&canvas, button, false, true, dropped);
      } else {
        canvas.Brush()->SetColor(colour);
        canvas.FillRect(button);
        DrawComboArrow(&canvas, button, false, Enabled(), false);
      }
    }
  }
  // Under themes the frame is not drawn here, though the border and button above have already been
  // painted over.
  if (!FrameVisible() || UseThemes()) return;
  bool hot = FrameHotTrack() && lit;
  TFrameStyle style = hot ? FrameHotStyle() : FrameStyle();
  TColor frame = hot ? FrameHotColor() : FrameColor();
  if (style == fsFlat) DrawSides(&canvas, client, frame, frame, FrameSides());
  else if (style == fsFlatBold) DrawSidesRepeated(&canvas, client, frame, frame, 2, FrameSides());
  else if (colour != clWindow) DrawTintedBorder(&canvas, client, colour, style, FrameSides());
  else DrawStyledBorder(&canvas, client, style, FrameSides());
}

// Selected items in the highlight colours; the field without an item
// shows only the focus frame.
void TUiCustomComboBox::DrawOwnerDrawnItem(const DRAWITEMSTRUCT& Item) {
  TCanvas* canvas = Canvas();
  canvas->SetHandle(Item.hDC);
  // The DC belongs to the draw message, so the shared canvas must not keep it after this call.
  ScopeGuard detach([&] { canvas->SetHandle(nullptr); });
  canvas->SetFont(Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(TCustomComboBox::Color());
  // Windows passes an itemID of all ones when there is no item; the cast turns that into -1, which
  // the tests below rely on.
  int index = static_cast<int>(Item.itemID);
  bool selected = (Item.itemState & ODS_SELECTED) != 0;
  TRect r = Item.rcItem;
  if (selected && index >= 0) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  }
  if (index < 0) {
    if (selected) DrawDottedFocusFrame(canvas, r);
    else canvas->FillRect(r);
    return;
  }
  // The state is masked to the flags listed here, so other bits from Windows don't reach DrawItem.
  DrawItem(index, r, OwnerDrawState(Item.itemState & (ODS_SELECTED | ODS_DISABLED | ODS_FOCUS | ODS_COMBOBOXEDIT | ODS_DEFAULT)));
  if (selected && showFocusFrame_) DrawDottedFocusFrame(canvas, r);
}

// ---------------------------------------------------------------------------
// Typing in the edit part

bool TUiCustomComboBox::CompleteText(const AnsiString& Text) {
  int index = FindItemPrefix(Text);
  if (index < 0) return false;
  AnsiString item = Items()->Strings(index);
  if (keepSearchCase_) {
    // Only the window text changes on this path and no item is selected by index. "ba" and
    // "Banana" give "banana", where the other branch shows "Banana".
    listChange_ = true;
    ::SetWindowText(Handle(), Text + item.substr(std::min(Text.size(), item.size())));
  } else {
    listChange_ = true;
    SetItemIndex(index);
  }
  // Cleared here too, in case the change above brought no CM_TEXTCHANGED to clear it.
  listChange_ = false;
  NotifyChangeAndSelect();
  SetSelStart(static_cast<int>(Text.size()));
  SetSelLength(static_cast<int>(item.size()) - static_cast<int>(Text.size()));
  if (TNotifyEvent handler = OnMatch) handler(this);
  return true;
}

// Backspace shortens what was typed, not the completed tail. With "ban" typed and "Banana" shown,
// the caret is at 3, the buffer becomes "ba" and completion runs again with "nana" selected.
// Deleting just the selected tail would let completion bring it straight back.
void TUiCustomComboBox::EditBackspace(TMessage& m) {
  if (searchString_.empty()) {
    BeepIfAllowed();
    Base::EditWndProc(m);
    return;
  }
  int n = static_cast<int>(searchString_.size());
  int start = SelStart(), length = SelLength();
  if (start < n) {
    // The caret within what was typed: the selection, or the character
    // before the caret, goes from it.
    if (allowEdit_) {
      if (length > 0) {
        searchString_.erase(static_cast<size_t>(start), static_cast<size_t>(std::min(length, n - start)));
        SetSelText("");
        SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      } else if (start > 0) {
        searchString_.erase(static_cast<size_t>(start - 1), 1);
      }
    }
  } else {
    searchString_.pop_back();
  }
  // Nothing typed remains, so the item and the text are cleared with listChange_ set. The message
  // stops here, which is why KeyPress is called by hand.
  if (searchString_.empty()) {
    listChange_ = true;
    SetItemIndex(-1);
    if (keepSearchCase_ || !Text().empty()) ::SetWindowText(Handle(), "");
    listChange_ = false;
    NotifyChangeAndSelect();
    char key = VK_BACK;
    KeyPress(key);
    m.Result = 0;
    return;
  }
  if (CompleteText(searchString_)) {
    m.Result = 0;
    return;
  }
  Base::EditWndProc(m);
}

// Handles a character for the edit part when completion is on. Printable ones are merged into the
// text and completed, while Backspace, Escape, Enter, cut and paste have their own paths.
void TUiCustomComboBox::EditChar(TMessage& m) {
  auto c = static_cast<unsigned char>(m.WParam);
  // This character follows an Alt combination noted at WM_SYSKEYDOWN; it is passed on and not
  // treated as typing.
  if (sysKey_) {
    sysKey_ = false;
    Base::EditWndProc(m);
    return;
  }
  // Read-only: only copying.
  if (readOnly_ && c != 3) return;
  if (c == VK_ESCAPE) {
    bool dropped = DroppedDown();
    // With the list closed, Escape clears the choice and ends here. With it open, the item is kept
    // and the key also goes on to the base.
    if (!dropped) {
      listChange_ = true;
      SetItemIndex(-1);
      listChange_ = false;
    }
    searchString_.clear();
    NotifyChangeAndSelect();
    char key = VK_ESCAPE;
    KeyPress(key);
    if (!dropped) return;
    Base::EditWndProc(m);
    return;
  }
  if (c >= 32) {
    // The key-press event first; what it leaves is completed.
    char key = static_cast<char>(c);
    KeyPress(key);
    // A handler that sets the key to 0 has consumed it; nothing has been changed up to this point.
    if (key == 0) return;
    c = static_cast<unsigned char>(key);
    AnsiString before = searchString_;
    // The text with the letters as typed where it begins with them.
    AnsiString text = Text();
    size_t n = searchString_.size();
    if (n <= text.size() && AnsiCompareText(text.substr(0, n), searchString_) == 0)
      text = searchString_ + text.substr(n);
    // The positions come from the window and the text from a separate call. Clamping keeps the
    // substr calls below in range.
    int start = std::clamp(SelStart(), 0, static_cast<int>(text.size()));
    int length = std::clamp(SelLength(), 0, static_cast<int>(text.size()) - start);
    // The new character replaces the selection. With "ba" typed, "Banana" shown and "nana"
    // selected, "n" gives "ban", which completes to "Banana" with "ana" selected.
    AnsiString typed = text.substr(0, static_cast<size_t>(start)) + static_cast<char>(c) +
                       text.substr(static_cast<size_t>(start + length));
    searchString_ = typed;
    if (CompleteText(searchString_)) return;
    if (allowEdit_) {
      // The text as typed (a completed tail dropped), then the character by
      // the edit's own handling.
      AnsiString kept = text.substr(0, static_cast<size_t>(start)) + text.substr(static_cast<size_t>(start + length));
      if (kept != Text()) {
        listChange_ = true;
        ::SetWindowText(Handle(), kept);
        listChange_ = false;
        SetSelStart(start);
        SetSelLength(0);
      }
      // KeyPress may have replaced the character, so the message must carry the new one. If "x"
      // follows "ba" in the example above, the text is first cut back to "ba" and the edit then
      // adds "x" at the caret.
      m.WParam = c;
      CallEditDefault(m);
      searchString_ = Text();
      return;
    }
    BeepIfAllowed();
    // Text that fits no item is refused here, so the buffer returns to what it held before the
    // key.
    searchString_ = before;
    return;
  }
  if (c == VK_BACK) {
    EditBackspace(m);
    return;
  }
  // Tells the next CM_TEXTCHANGED not to complete the text.
  if (c == VK_RETURN) enterPressed_ = true;
  // Cutting and pasting need text that may match no item.
  if ((c == 24 || c == 22) && !allowEdit_) return;
  Base::EditWndProc(m);
  // The base has already changed the text, so the buffer is read back from it and completed as if
  // typed.
  if ((c == 24 || c == 22) && allowEdit_) {
    searchString_ = Text();
    CompleteText(searchString_);
  }
}

// Keeps searchString_ in step with keys, mouse and clipboard in the edit part. Cases that return
// are finished; those that break go on to the Shift+Insert step at the end.
void TUiCustomComboBox::EditWndProc(TMessage& m) {
  if (!autoComplete_) {
    if ((m.Msg == WM_CUT || m.Msg == WM_PASTE) && !allowEdit_) return;
    Base::EditWndProc(m);
    return;
  }
  switch (m.Msg) {
    case WM_KEYDOWN: {
      sysKey_ = false;
      auto vk = static_cast<Word>(m.WParam);
      bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (vk) {
        case VK_INSERT:
          if (!allowEdit_) return;
          if (shift) pasteMarked_ = true;
          break;
        case VK_DELETE: {
          AnsiString text = Text();
          int start = std::clamp(SelStart(), 0, static_cast<int>(text.size()));
          int length = std::clamp(SelLength(), 0, static_cast<int>(text.size()) - start);
          // Without a selection, Delete takes the one character after the caret: "Banana" with the
          // caret at 2 leaves "Baana" in the buffer. This is worked out before the base performs
          // the deletion.
          if (length == 0 && start < static_cast<int>(text.size())) length = 1;
          // When free text isn't allowed, Delete passes only if it removes the whole text.
          if (!allowEdit_ && length < static_cast<int>(text.size())) return;
          searchString_ = text.substr(0, static_cast<size_t>(start)) + text.substr(static_cast<size_t>(start + length));
          break;
        }
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
          if (readOnly_) return;
          // Moving through the list changes the text, and the flag keeps that change from being
          // completed as typing.
          listChange_ = true;
          searchString_.clear();
          break;
        case VK_F4:
          if (readOnly_) return;
          break;
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        // Once the caret is moved, the whole shown text counts as typed, including a completed
        // tail.
        case VK_RIGHT: searchString_ = Text(); break;
        default: break;
      }
      Base::EditWndProc(m);
      break;
    }
    case WM_SYSKEYDOWN:
      sysKey_ = true;
      if (readOnly_ && m.WParam != VK_F4) return;
      Base::EditWndProc(m);
      break;
    case WM_LBUTTONDOWN:
      if (DropDownStyle()) searchString_ = Text();
      Base::EditWndProc(m);
      break;
    case WM_CHAR: EditChar(m); return;
    case WM_CUT:
      if (!allowEdit_) return;
      CompleteText(Text());
      Base::EditWndProc(m);
      return;
    case WM_PASTE:
      if (!allowEdit_) return;
      Base::EditWndProc(m);
      searchString_ = Text();
      CompleteText(searchString_);
      pasteMarked_ = false;
      return;
    default: Base::EditWndProc(m); return;
  }
  // Shift+Insert pastes while the base handles the key, so completion has to wait until here.
  // WM_PASTE clears the mark when it has already completed the text.
  if (pasteMarked_) {
    pasteMarked_ = false;
    if (allowEdit_) {
      searchString_ = Text();
      CompleteText(searchString_);
    }
  }
}

// ---------------------------------------------------------------------------
// Typing in the drop-down list

bool TUiCustomComboBox::HasListBuffer() const {
  return autoComplete_ && Style() != csDropDown && Style() != csSimple;
}

// The list's counterpart of CompleteText: it selects the first item beginning with Text, with no
// tail to mark. Without a match the selection stays, no change is reported and the result is
// false.
bool TUiCustomComboBox::SelectMatch(const AnsiString& Text) {
  int index = FindItemPrefix(Text);
  if (index < 0) {
    BeepIfAllowed();
    return false;
  }
  SetItemIndex(index);
  searchString_ = Text;
  NotifyChangeAndSelect();
  return true;
}

void TUiCustomComboBox::SelectFirstItem() {
  // An empty list has no first item to choose.
  if (Items()->Count() == 0) return;
  SetItemIndex(0);
  NotifyChangeAndSelect();
}

// Extends or shortens the typed buffer and selects the first match: "b" then "a" looks for "ba",
// and Backspace goes back to "b". An emptied buffer selects the first item. Other control
// characters go to the base.
void TUiCustomComboBox::ListChar(TMessage& m) {
  auto c = static_cast<unsigned char>(m.WParam);
  if (c == VK_BACK) {
    if (searchString_.empty()) {
      BeepIfAllowed();
      return;
    }
    searchString_.pop_back();
    if (searchString_.empty()) SelectFirstItem();
    else SelectMatch(searchString_);
    return;
  }
  if (c == VK_ESCAPE) {
    // An Escape pressed while the list was open just closes it and must not change the choice as
    // well. WndProc notes this at WM_KEYDOWN, because the list may be closed by the time the
    // character arrives.
    if (escapeWhileDropped_) escapeWhileDropped_ = false;
    else SelectFirstItem();
    return;
  }
  if (c >= 32) {
    char key = static_cast<char>(c);
    KeyPress(key);
    if (key == 0) return;
    typing_ = true;
    ScopeGuard done([this] { typing_ = false; });
    searchString_ += key;
    SelectMatch(searchString_);
    // Switching the timer off and on restarts it, so the 1.5 s count from the latest key.
    resetTimer_->SetEnabled(false);
    resetTimer_->SetEnabled(true);
    return;
  }
  Base::WndProc(m);
}

// ---------------------------------------------------------------------------
// Keys, wheel and messages

void TUiCustomComboBox::KeyPress(char& Key) {
  // Tab is posted, not sent, so it is handled after this key. Setting Key to 0 consumes Enter and
  // makes the tests below fail.
  if (tabOnEnter_ && Key == '\r' && !DroppedDown()) {
    Key = 0;
    PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
  }
  // At the limit a character is refused only when nothing is selected, since it would otherwise
  // replace the selection. With MaxLength 5 and "Maria" shown, a selected completed tail still
  // lets typing go on. A limit below 1 means none.
  if (DropDownStyle() && MaxLength() >= 1 && static_cast<unsigned char>(Key) >= 32 &&
      static_cast<int>(Text().size()) >= MaxLength() && SelLength() == 0) {
    MessageBeep(0);
    Key = 0;
  }
  Base::KeyPress(Key);
  // Typing into a closed list opens it.
  if (autoDropDown_ && !readOnly_ && static_cast<unsigned char>(Key) >= 32 && Style() != csSimple &&
      HandleAllocated() && !DroppedDown())
    SetDroppedDown(true);
}

// Returns true on all paths, so the wheel counts as handled even when nothing moves. An open list
// scrolls and keeps its selection; a closed box steps through the items.
bool TUiCustomComboBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  (void)Shift;
  (void)MousePos;
  // A read-only box keeps its choice.
  if (readOnly_ || WheelDelta == 0 || !HandleAllocated()) return true;
  if (DroppedDown()) {
    // This value stays in use if the system setting can't be read.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int top = static_cast<int>(SendMessage(Handle(), CB_GETTOPINDEX));
    // Scrolling up stops at the first item: with 3 lines, a top index of 10 becomes 7 and 1
    // becomes 0.
    top = WheelDelta < 0 ? top + static_cast<int>(lines) : std::max(0, top - static_cast<int>(lines));
    SendMessage(Handle(), CB_SETTOPINDEX, static_cast<WPARAM>(top));
    return true;
  }
  int count = Items()->Count();
  if (count == 0) return true;
  int index = ItemIndex();
  if (WheelDelta < 0) {
    // The last item stays chosen.
    if (index + 1 < count) {
      SetItemIndex(index + 1);
      NotifyChangeAndSelect();
    }
  } else if (index >= 1) {
    SetItemIndex(index - 1);
    NotifyChangeAndSelect();
  } else {
    SetItemIndex(0);
  }
  return true;
}

void TUiCustomComboBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      Base::WndProc(m);
      // The box must finish painting first, or it would draw over the border, button and frame.
      if (HandleAllocated()) PaintOver();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (readOnly_) return;
      break;
    case WM_KEYDOWN:
      if (HasListBuffer()) {
        auto vk = static_cast<Word>(m.WParam);
        if (vk == VK_ESCAPE && DroppedDown()) escapeWhileDropped_ = true;
        // The codes 33 to 40 run from Page Up to the Down arrow. Moving the selection this way
        // ends the typed prefix, so the next character starts a new one.
        if (vk == VK_ESCAPE || (vk >= 33 && vk <= 40)) searchString_.clear();
        if (readOnly_ && ((vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_F4)) return;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt+Up and Alt+Down open no list of a read-only box.
      if (readOnly_ && (m.WParam == VK_UP || m.WParam == VK_DOWN)) return;
      break;
    case WM_CHAR:
      if (HasListBuffer()) {
        if (readOnly_) return;
        ListChar(m);
        // The base doesn't see the character, so the native list's own search by letter doesn't
        // compete with the buffer.
        return;
      }
      break;
    case CM_TEXTCHANGED:
      Base::WndProc(m);
      // Catches text changes that no other path has completed. Changes made by the code itself, by
      // picking from the list or while the list is open are left alone.
      if (autoComplete_ && !Designing() && !listChange_ && HandleAllocated() && !DroppedDown() && DropDownStyle()) {
        if (enterPressed_) {
          enterPressed_ = false;
        } else {
          searchString_ = Text();
          int index = searchString_.empty() ? -1 : FindItemPrefix(searchString_);
          if (index >= 0) {
            listChange_ = true;
            SetItemIndex(index);
            SetSelStart(static_cast<int>(searchString_.size()));
            // Selects the tail of the found item: "ba" against "Banana" gives start 2 and length
            // 4.
            SetSelLength(static_cast<int>(Items()->Strings(index).size() - searchString_.size()));
          }
        }
      }
      // Cleared with each text change, so listChange_ has to be set anew before the next change
      // that should be left alone.
      listChange_ = false;
      return;
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case CBN_SELENDOK:
          // Picking an item changes the text in the edit part, and that text must not be completed
          // as typing.
          listChange_ = true;
          Base::WndProc(m);
          if (TNotifyEvent handler = OnSelEndOk) handler(this);
          return;
        case CBN_SELENDCANCEL:
          Base::WndProc(m);
          if (TNotifyEvent handler = OnSelEndCancel) handler(this);
          return;
        case CBN_CLOSEUP:
          Base::WndProc(m);
          // The button is drawn differently while the list is open, so closing it needs a repaint.
          Invalidate();
          return;
        default: break;
      }
      break;
    case CN_DRAWITEM:
      if (m.LParam) {
        DrawOwnerDrawnItem(*reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam));
        // A result of 1 tells Windows the item has been drawn.
        m.Result = 1;
        return;
      }
      break;
    case CN_DELETEITEM:
    case WM_DELETEITEM:
      // Items without data raise no event. The pointer is cleared before DeleteItem runs, so a
      // later handler of the same structure finds nothing and the item isn't reported twice.
      if (auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam); d && d->itemData) {
        void* item = reinterpret_cast<void*>(d->itemData);
        d->itemData = 0;
        DeleteItem(item);
      }
      break;
    default: break;
  }
  Base::WndProc(m);
}
