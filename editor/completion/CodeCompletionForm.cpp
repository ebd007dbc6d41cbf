// The completion popup: a list that filters itself while the user types
// (ctCode), or a tool-tip of lines (ctHint, ctParams). It is a frameless
// top-level window that never takes activation; while a list is open it
// takes the keys of its editor (platform/gui/PopupKeys.h).

#include <algorithm>
#include <string_view>

#include "editor/completion/CodeCompletionProposal.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/PopupKeys.h"

namespace {

// Keeps three things in step: the typed text, the lines that match it and the part of the list on
// view. Typing and caret keys go through SetCurrentString, which refills assignedList_ from
// itemList_ or moves the selection to the first match. position_ is an index into assignedList_
// and the scroll bar's position is the top visible line; SetPosition and ScrollBarChange correct
// each other until nothing changes. Heights are measured on first need and then kept current by
// the font, title and height setters. ActivatePopup takes the editor's keys for a list, and
// DeactivatePopup, DoHide and DestroyWnd give them back.
TShiftState Modifiers(TShiftState s) {
  return s * TShiftState{TShiftStateE::ssShift, TShiftStateE::ssAlt, TShiftStateE::ssCtrl};
}

// Carries an itemList_ index in the object slot of an assignedList_ line. The pointer is never
// dereferenced, and index 0 is stored as null, so null here means the first line and not a missing
// index.
TObject* IndexObject(int i) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(i)); }
int ObjectIndex(TObject* o) { return static_cast<int>(reinterpret_cast<std::intptr_t>(o)); }

}  // namespace

// ---------------------------------------------------------------------------
// The scroll bar: a child window whose whole area is its vertical bar.

TProposalScrollBar::TProposalScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = GetSystemMetrics(SM_CXVSCROLL);
  height_ = 100;
}

void TProposalScrollBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
}

void TProposalScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  Sync();
}

// Values set before the window exists are only kept in the fields; CreateWnd calls this again to
// apply them. SIF_DISABLENOSCROLL keeps a bar with nothing to scroll in place, greyed, where
// Windows would otherwise hide it.
void TProposalScrollBar::Sync() {
  if (!HandleAllocated()) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = max_;
  si.nPage = static_cast<UINT>(pageSize_);
  si.nPos = position_;
  SetScrollInfo(handle_, SB_VERT, &si, true);
  EnableScrollBar(handle_, SB_VERT, Enabled() ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

// OnChange fires only when the clamped position really differs. That ends the loop in which the
// form moves the bar and the bar's OnChange moves the form's selection.
void TProposalScrollBar::SetParams(int Position, int Min, int Max) {
  (void)Min;
  max_ = std::max(Max, 0);
  int p = std::clamp(Position, 0, max_);
  bool changed = p != position_;
  position_ = p;
  Sync();
  if (changed && OnChange) OnChange(this);
}

void TProposalScrollBar::SetPosition(int v) { SetParams(v, 0, max_); }

void TProposalScrollBar::SetPageSize(int v) {
  pageSize_ = std::max(v, 1);
  Sync();
}

void TProposalScrollBar::SetEnabled(bool v) {
  TWinControl::SetEnabled(v);
  Sync();
}

void TProposalScrollBar::WndProc(TMessage& m) {
  if (m.Msg == WM_VSCROLL) {
    int code = LOWORD(m.WParam);
    int pos = position_;
    switch (code) {
      case SB_LINEUP: pos -= 1; break;
      case SB_LINEDOWN: pos += 1; break;
      case SB_PAGEUP: pos -= largeChange_; break;
      case SB_PAGEDOWN: pos += largeChange_; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: pos = HIWORD(m.WParam); break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = max_; break;
      default: break;
    }
    // Codes without a case, such as SB_ENDSCROLL, keep the position but still reach OnScroll,
    // where the form hands the focus back to the editor. SetPosition clamps again because the
    // handler receives pos by reference.
    pos = std::clamp(pos, 0, max_);
    if (OnScroll) OnScroll(this, code, pos);
    SetPosition(pos);
    m.Result = 0;
    return;
  }
  TWinControl::WndProc(m);
}

// ---------------------------------------------------------------------------
// The form

TCodeBaseCompletionProposalForm::TCodeBaseCompletionProposalForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  itemList_ = new TStringList();
  insertList_ = new TStringList();
  assignedList_ = new TStringList();
  font_ = new TFont();
  font_->SetName("MS Sans Serif");
  font_->SetSize(8);
  titleFont_ = new TFont();
  titleFont_->SetName("MS Sans Serif");
  titleFont_->SetSize(8);
  titleFont_->SetStyle({fsBold});
  titleFont_->SetColor(clBtnText);
  columns_ = new TProposalColumns(this);
  bitmap_ = new TBitmap();
  // One pixel is enough for a canvas on which fonts can be measured before the popup has a size.
  bitmap_->SetSize(1, 1);
  titleBitmap_ = new TBitmap();
  titleBitmap_->SetSize(1, 1);
  scrollBar_ = new TProposalScrollBar(this);
  scrollBar_->SetParent(this);
  scrollBar_->OnChange = [this](TObject* s) { ScrollBarChange(s); };
  scrollBar_->OnScroll = [this](TObject* s, int code, int& pos) { ScrollBarScroll(s, code, pos); };
  scrollBar_->OnEnter = [this](TObject*) { SetActiveControl(nullptr); };
  itemList_->OnChange = [this](TObject*) {
    // The flag is needed besides the size test in Matches: replacing a line leaves the count the
    // same, and the old plain text would go on being matched.
    plainValid_ = false;
    scrollBar_->SetPosition(position_);
  };
  font_->OnChange = [this](TObject* s) { FontsChanged(s); };
  titleFont_->OnChange = [this](TObject* s) { FontsChanged(s); };
  OnDblClick = [this](TObject*) {
    if (displayType_ == ctCode && OnValidate) OnValidate(this, {}, '\0');
  };
}

TCodeBaseCompletionProposalForm::~TCodeBaseCompletionProposalForm() {
  Destroying();
  // The keys are given back while the window handle is still valid, and SetImages(nullptr) cancels
  // the free notification so that the image list keeps no reference to this form. The scroll bar
  // is not deleted below, as the form owns it as a component.
  if (HandleAllocated()) PopupReleaseKeys(handle_);
  SetImages(nullptr);
  delete bitmap_;
  delete titleBitmap_;
  delete itemList_;
  delete insertList_;
  delete assignedList_;
  delete font_;
  delete titleFont_;
  delete columns_;
}

void TCodeBaseCompletionProposalForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  Params.Style = (Params.Style & ~(WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_SYSMENU)) | WS_POPUP;
  Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  // The list has a frame (one to drag when resizeable); the hints have none.
  if (defaultType_ == ctCode) Params.Style |= resizeable_ ? DWORD(WS_THICKFRAME) : DWORD(WS_BORDER);
}

void TCodeBaseCompletionProposalForm::DestroyWnd() {
  if (HandleAllocated()) PopupReleaseKeys(handle_);
  TForm::DestroyWnd();
}

void TCodeBaseCompletionProposalForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == images_) images_ = nullptr;
}

void TCodeBaseCompletionProposalForm::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_) images_->FreeNotification(this);
}

// While the popup is active the key capture moves along: it is released for the old editor before
// the field changes, then taken for the new one, if that has a window and a list is showing.
void TCodeBaseCompletionProposalForm::SetCurrentEditor(TCustomCodeEdit* Value) {
  if (currentEditor_ == Value) return;
  if (active_ && HandleAllocated()) PopupReleaseKeys(handle_);
  currentEditor_ = Value;
  if (active_ && displayType_ == ctCode && currentEditor_ && currentEditor_->HandleAllocated())
    PopupTakeKeys(Handle(), currentEditor_->Handle());
}

// CreateParams picks the frame from defaultType_, not from the kind on display, so an existing
// window must be recreated for the new style to take effect.
void TCodeBaseCompletionProposalForm::SetDefaultType(TCodeCompletionType Value) {
  defaultType_ = Value;
  displayType_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCodeBaseCompletionProposalForm::SetResizeable(bool Value) {
  if (resizeable_ == Value) return;
  resizeable_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

int TCodeBaseCompletionProposalForm::FrameSize() const { return GetSystemMetrics(SM_CYFRAME); }

// ---- lists, filter, position ----

void TCodeBaseCompletionProposalForm::SetItemList(TStrings* Value) {
  itemList_->Assign(Value);
  assignedList_->Assign(Value);
  SetCurrentString(currentString_);
}

bool TCodeBaseCompletionProposalForm::Matches(int i) const {
  // The text matched: a line of the insert list, the plain text of a display
  // line (made once for the whole list and compared where it is kept), or
  // the display line itself.
  AnsiString line;
  const AnsiString* text = &line;
  if (useInsertList_) {
    // An insert list shorter than the item list is allowed; the lines without a counterpart never
    // match.
    if (i >= insertList_->Count()) return false;
    line = insertList_->Strings(i);
  } else if (usePrettyText_) {
    if (!plainValid_ || plainItems_.size() != static_cast<std::size_t>(itemList_->Count())) {
      plainItems_.clear();
      plainItems_.reserve(static_cast<std::size_t>(itemList_->Count()));
      for (int k = 0; k < itemList_->Count(); ++k) plainItems_.push_back(PrettyTextToPlainText(itemList_->Strings(k)));
      plainValid_ = true;
    }
    text = &plainItems_[static_cast<std::size_t>(i)];
  } else {
    line = itemList_->Strings(i);
  }
  const AnsiString& cur = currentString_;
  // Only a prefix as long as the typed text is compared. With "Be" typed, "begin" is cut to "be"
  // and matches when case is ignored, while "b" stays too short and fails. An empty text matches
  // any line that gets this far.
  const std::string_view s = std::string_view(*text).substr(0, cur.size());
  if (ansi_) return caseSensitive_ ? cp1251::CompareStr(s, cur) == 0 : cp1251::CompareText(s, cur) == 0;
  if (s.size() != cur.size()) return false;
  if (caseSensitive_) return s == cur;
  // Without the ANSI option only a to z are folded; any other byte has to be equal, even when case
  // is ignored.
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t k = 0; k < s.size(); ++k)
    if (fold(s[k]) != fold(cur[k])) return false;
  return true;
}

void TCodeBaseCompletionProposalForm::SetCurrentString(const AnsiString& Value) {
  currentString_ = Value;
  if (displayType_ != ctCode) return;
  if (matchText_) {
    assignedList_->BeginUpdate();
    assignedList_->Clear();
    for (int i = 0; i < itemList_->Count(); ++i)
      if (Matches(i)) assignedList_->AddObject(itemList_->Strings(i), IndexObject(i));
    assignedList_->EndUpdate();
    AdjustMetrics();
    position_ = 0;
    scrollBar_->SetPosition(0);
    if (Visible() && OnChangePosition) OnChangePosition(this, LogicalToPhysicalIndex(0));
    Invalidate();
  } else {
    // The list stays whole in this mode, and a text that matches nothing selects the first line.
    int found = 0;
    for (int i = 0; i < itemList_->Count(); ++i)
      if (Matches(i)) {
        found = i;
        break;
      }
    SetPosition(found);
  }
}

// Turns a line of the filtered list into its index in itemList_, which is what handlers receive.
// With the items add, bar, baz and "ba" typed, assignedList_ holds bar and baz, and index 1 gives
// 2. Without filtering the two lists run in parallel and the index is returned as it is.
int TCodeBaseCompletionProposalForm::LogicalToPhysicalIndex(int Index) const {
  if (matchText_ && Index >= 0 && Index < assignedList_->Count()) return ObjectIndex(assignedList_->Objects(Index));
  return Index;
}

void TCodeBaseCompletionProposalForm::SetPosition(int Value) {
  // A line past the last one is ignored (a click in the blank area below a
  // short list selects nothing); one above the first is the first line, so
  // a wheel step past the top never leaves the list without a selection.
  int last = assignedList_->Count() - 1;
  if (last < 0 || Value > last) return;
  Value = std::max(Value, 0);
  if (Value == position_) return;
  // Stored before the bar is adjusted, since moving the bar calls ScrollBarChange, which reads
  // position_ to decide whether the selection is on view.
  position_ = Value;
  AdjustScrollBarPosition();
  if (Visible() && displayType_ == ctCode && OnChangePosition)
    OnChangePosition(this, LogicalToPhysicalIndex(position_));
  Invalidate();
}

void TCodeBaseCompletionProposalForm::MoveLine(int n) {
  if (n < 1) {
    SetPosition(std::max(position_ + n, 0));
  } else {
    int count = assignedList_->Count();
    SetPosition(count - n > position_ ? position_ + n : count - 1);
  }
}

void TCodeBaseCompletionProposalForm::SetNbLinesInWindow(int Value) {
  linesInWindow_ = std::max(Value, 1);
  if (!metricsStale_) AdjustMetrics();
}

void TCodeBaseCompletionProposalForm::ScrollBarChange(TObject*) {
  int top = scrollBar_->Position();
  int lines = std::max(linesInWindow_, 1);
  // Pulls the selection into view after scrolling. With 8 visible lines, a top of 5 moves a
  // selection at 2 to 5, and a top of 0 moves one at 10 to 7.
  if (top > position_) SetPosition(top);
  else if (position_ > top + lines - 1) SetPosition(top + lines - 1);
  else Invalidate();
}

void TCodeBaseCompletionProposalForm::ScrollBarScroll(TObject*, int, int&) {
  // The editor keeps (or gets back) the focus and shows its caret.
  if (currentEditor_ && !currentEditor_->Focused() && currentEditor_->CanFocus()) currentEditor_->SetFocus();
  if (currentEditor_) {
    // Switched to the opposite value and back, so that the setter sees a real change and the
    // editor's setting still ends as it was.
    bool v = currentEditor_->AlwaysShowCaret();
    currentEditor_->SetAlwaysShowCaret(!v);
    currentEditor_->SetAlwaysShowCaret(v);
  }
}

// ---- metrics ----

void TCodeBaseCompletionProposalForm::FontsChanged(TObject*) {
  // Until something has asked for a height there is nothing to refresh; the first EnsureMetrics
  // will read the fonts as they are then.
  if (metricsStale_) return;
  RecalcItemHeight();
  AdjustMetrics();
  Invalidate();
}

void TCodeBaseCompletionProposalForm::SetTitle(const AnsiString& Value) {
  title_ = Value;
  if (!metricsStale_) AdjustMetrics();
}

void TCodeBaseCompletionProposalForm::SetItemHeight(int Value) {
  if (Value == itemHeight_) return;
  itemHeight_ = Value;
  if (!metricsStale_) RecalcItemHeight();
}

void TCodeBaseCompletionProposalForm::EnsureMetrics() const {
  if (metricsStale_) const_cast<TCodeBaseCompletionProposalForm*>(this)->RecalcItemHeight();
}

int TCodeBaseCompletionProposalForm::EffectiveItemHeight() const {
  EnsureMetrics();
  return effectiveItemHeight_;
}

int TCodeBaseCompletionProposalForm::FontHeight() const {
  EnsureMetrics();
  return fontHeight_;
}

// Measures both fonts on the bitmap's canvas and leaves the list font selected there. From this
// call on the metrics count as known, so later font, title and height changes take effect at once.
// An itemHeight_ of 0 or less means the height of the font.
void TCodeBaseCompletionProposalForm::RecalcItemHeight() {
  metricsStale_ = false;
  TCanvas* c = bitmap_->Canvas();
  c->Font()->Assign(font_);
  fontHeight_ = c->TextHeight("CompletionProposal");
  c->Font()->Assign(titleFont_);
  titleFontHeight_ = c->TextHeight("CompletionProposal");
  c->Font()->Assign(font_);
  effectiveItemHeight_ = itemHeight_ > 0 ? itemHeight_ : fontHeight_;
}

// Divides the client area between title, lines and bar. A client area of 200 x 121 with a bar 17
// wide and a title 17 high gives a line bitmap of 183 x 104 and a bar at (183, 17) that is 104
// high. Bitmaps are kept at least 1 x 1.
void TCodeBaseCompletionProposalForm::AdjustMetrics() {
  EnsureMetrics();
  int cw = ClientWidth(), ch = ClientHeight();
  if (displayType_ == ctCode) {
    titleHeight_ = title_.empty() ? 0 : titleFontHeight_ + 4;
    int sbw = scrollBar_->Width();
    if (cw >= sbw && ch >= titleHeight_) bitmap_->SetSize(std::max(cw - sbw, 1), std::max(ch - titleHeight_, 1));
    if (cw >= 1 && titleHeight_ >= 1) titleBitmap_->SetSize(cw, titleHeight_);
    scrollBar_->SetBounds(std::max(cw - sbw, 0), titleHeight_, sbw, std::max(ch - titleHeight_, 0));
    AdjustScrollBarRange();
  } else {
    bitmap_->SetSize(std::max(cw, 1), std::max(ch, 1));
  }
}

void TCodeBaseCompletionProposalForm::AdjustScrollBarRange() {
  int count = assignedList_->Count();
  int lines = std::max(linesInWindow_, 1);
  if (count < lines) {
    scrollBar_->SetEnabled(false);
    scrollBar_->SetParams(0, 0, 0);
  } else {
    // The bar's range counts possible top lines, not items: 20 items in 8 lines give 12, which
    // shows items 12 to 19. With a page size of 1 Windows lets the thumb reach nMax itself; a
    // larger page would stop it short.
    int max = count - lines;
    scrollBar_->SetLargeChange(lines);
    scrollBar_->SetPageSize(1);
    scrollBar_->SetParams(scrollBar_->Position(), 0, max);
    scrollBar_->SetEnabled(max != 0);
  }
}

void TCodeBaseCompletionProposalForm::AdjustScrollBarPosition() {
  // The range comes first because the bar clamps a new position to its current maximum, which may
  // belong to an earlier, shorter list. After that it scrolls no further than needed: position 10
  // with 8 lines from top 0 gives a top of 3.
  AdjustScrollBarRange();
  // Before the popup was sized it counts as one line high.
  int top = scrollBar_->Position();
  int lines = std::max(linesInWindow_, 1);
  if (position_ < top) scrollBar_->SetPosition(position_);
  else if (position_ > top + lines - 1) scrollBar_->SetPosition(position_ - lines + 1);
}

// Changes the proposed size in place: the height is rounded to whole lines plus title and frame,
// and the width never drops below the bar and the frame. At least one line remains. Hints keep the
// size they were given.
bool TCodeBaseCompletionProposalForm::CanResize(int& NewWidth, int& NewHeight) {
  if (displayType_ != ctCode) return true;
  EnsureMetrics();
  int b = FrameSize();
  int h = std::max(effectiveItemHeight_, 1);
  int lines = std::max((NewHeight - titleHeight_) / h, 1);
  linesInWindow_ = lines;
  NewHeight = lines * h + titleHeight_ + 2 * b;
  NewWidth = std::max(NewWidth, scrollBar_->Width() + 2 * b);
  return true;
}

void TCodeBaseCompletionProposalForm::Resize() {
  EnsureMetrics();
  if (displayType_ == ctCode) {
    int h = std::max(effectiveItemHeight_, 1);
    if (!title_.empty()) titleHeight_ = titleFontHeight_ + 4;
    else titleHeight_ = 0;
    // Counted before AdjustMetrics, which derives the scroll range from it. A client height of 121
    // with a title of 17 and lines of 13 gives 8 lines.
    linesInWindow_ = std::max((ClientHeight() - titleHeight_) / h, 1);
  }
  AdjustMetrics();
  AdjustScrollBarPosition();
  Invalidate();
  TForm::Resize();
}

// ---- showing ----

void TCodeBaseCompletionProposalForm::ActivatePopup() {
  active_ = true;
  if (!Visible()) SetVisible(true);
  // Only a list takes the keys; under a hint the editor goes on receiving them itself.
  if (displayType_ == ctCode && currentEditor_ && currentEditor_->HandleAllocated())
    PopupTakeKeys(Handle(), currentEditor_->Handle());
  Invalidate();
}

void TCodeBaseCompletionProposalForm::DeactivatePopup() {
  active_ = false;
  if (HandleAllocated()) PopupReleaseKeys(handle_);
  if (Visible()) SetVisible(false);
}

void TCodeBaseCompletionProposalForm::DoShow() {
  if (currentEditor_) {
    // Remembered so that DoHide can put it back. While the popup is open the caret is forced
    // visible only if the editor had the focus when it appeared.
    savedCaret_ = currentEditor_->AlwaysShowCaret();
    currentEditor_->SetAlwaysShowCaret(currentEditor_->Focused());
  }
  auto* owner = dynamic_cast<TCodeBaseCompletionProposal*>(Owner());
  if (owner && owner->OnShow) owner->OnShow(this);
  TForm::DoShow();
}

void TCodeBaseCompletionProposalForm::DoHide() {
  // Repeats the steps of DeactivatePopup so that hiding the form by other means also gives the
  // keys back.
  active_ = false;
  if (HandleAllocated()) PopupReleaseKeys(handle_);
  if (currentEditor_ && !currentEditor_->ComponentState().Contains(TComponentStateE::csDestroying))
    currentEditor_->SetAlwaysShowCaret(savedCaret_);
  auto* owner = dynamic_cast<TCodeBaseCompletionProposal*>(Owner());
  if (owner && displayType_ == ctCode) {
    // A width the list was widened to for its lines stays this showing's.
    if (Width() != widenedTo_) owner->SetWidth(Width());
    // Makes a height the user dragged the list to the starting height of the next Execute.
    owner->SetNbLinesInWindow(linesInWindow_);
  }
  if (owner && owner->OnClose) owner->OnClose(this);
  TForm::DoHide();
}

// ---- keys and mouse ----

void TCodeBaseCompletionProposalForm::SendEditorCommand(TCodeEditorCommand Command, char AChar) {
  if (currentEditor_) currentEditor_->ProcessCommand(Command, AChar, nullptr);
}

void TCodeBaseCompletionProposalForm::KeyDown(Word& Key, TShiftState Shift) {
  TForm::KeyDown(Key, Shift);
  if (displayType_ != ctCode) return;
  TShiftState mods = Modifiers(Shift);
  bool ctrl = mods.Contains(TShiftStateE::ssCtrl);
  switch (Key) {
    case VK_RETURN:
      if (completeWithEnter_ && OnValidate) OnValidate(this, Shift, '\0');
      break;
    case VK_TAB:
      if (completeWithTab_ && OnValidate) OnValidate(this, Shift, '\0');
      break;
    case VK_ESCAPE:
      if (OnCancel) OnCancel(this);
      break;
    case VK_PRIOR: MoveLine(-linesInWindow_); break;
    case VK_NEXT: MoveLine(linesInWindow_); break;
    case VK_HOME: SetPosition(0); break;
    case VK_END: SetPosition(assignedList_->Count() - 1); break;
    case VK_UP:
      if (ctrl) SetPosition(0);
      else MoveLine(-1);
      break;
    case VK_DOWN:
      if (ctrl) SetPosition(assignedList_->Count() - 1);
      else MoveLine(1);
      break;
    case VK_LEFT: {
      TCustomCodeEdit* ed = currentEditor_;
      // The typed text shrinks together with the caret move, so it stays equal to the part of the
      // word before the caret: Left on "be" leaves "b". With no text left, the caret leaves the
      // word and the list is cancelled.
      if (!currentString_.empty()) {
        SetCurrentString(currentString_.substr(0, currentString_.size() - 1));
        if (ed) ed->ProcessCommand(ecLeft, '\0', nullptr);
      } else {
        if (ed) ed->ProcessCommand(ecLeft, '\0', nullptr);
        if (OnCancel) OnCancel(this);
      }
      break;
    }
    case VK_RIGHT: {
      TCustomCodeEdit* ed = currentEditor_;
      if (!ed) break;
      AnsiString line = ed->LineText();
      int x = ed->CaretX();
      // CaretX counts from 1, so index x - 1 is the character the caret is about to pass. In
      // "begin" with the caret at column 3 that is 'g', and "be" becomes "beg". Past the end of
      // the line it reads as a blank, which cancels the list.
      char c = x >= 1 && x <= static_cast<int>(line.size()) ? line[static_cast<std::size_t>(x - 1)] : ' ';
      if (c != '\t' && c != ' ' && !endOfTokenChr_.Contains(c)) SetCurrentString(currentString_ + c);
      else if (OnCancel) OnCancel(this);
      // Uses the local pointer, so the caret still moves in this editor if OnCancel has changed
      // currentEditor_.
      ed->ProcessCommand(ecRight, '\0', nullptr);
      break;
    }
    case VK_BACK:
      if (mods.Empty()) {
        TCustomCodeEdit* ed = currentEditor_;
        if (!currentString_.empty()) {
          SetCurrentString(currentString_.substr(0, currentString_.size() - 1));
          if (ed) ed->ProcessCommand(ecDeleteLastChar, '\0', nullptr);
        } else {
          if (ed) ed->ProcessCommand(ecDeleteLastChar, '\0', nullptr);
          if (OnCancel) OnCancel(this);
        }
      }
      break;
    case VK_DELETE: SendEditorCommand(ecDeleteChar); break;
    default: break;
  }
  Invalidate();
}

void TCodeBaseCompletionProposalForm::KeyPress(char& Key) {
  TForm::KeyPress(Key);
  if (displayType_ != ctCode) return;
  auto u = static_cast<unsigned char>(Key);
  if (Key == '\r' || Key == 27) {
    // Enter and Escape are keys, not characters, here.
  } else if (Key == '\b') {
    // KeyDown has already shortened the text and deleted the character; only the handler is told
    // here.
    if (OnKeyPress) OnKeyPress(this, Key);
  } else if (u >= ' ' && u <= 'z') {
    // Validation runs before the character joins currentString_, so the handler still sees the
    // bare word. A blank is passed as '\0', the same value that Enter and Tab pass.
    if (endOfTokenChr_.Contains(Key) && OnValidate) OnValidate(this, {}, Key == ' ' ? '\0' : Key);
    SetCurrentString(currentString_ + Key);
    if (OnKeyPress) OnKeyPress(this, Key);
  } else {
    // Characters above 'z', such as '{' and the national letters of the code page, go straight
    // into the editor and close the list.
    SendEditorCommand(ecChar, Key);
    if (OnCancel) OnCancel(this);
  }
  Invalidate();
}

void TCodeBaseCompletionProposalForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  if (displayType_ != ctCode) return;
  int h = std::max(effectiveItemHeight_, 1);
  // Truncating division: a click in the title strip counts as the first
  // visible line.
  int line = (Y - titleHeight_) / h;
  SetPosition(scrollBar_->Position() + line);
}

bool TCodeBaseCompletionProposalForm::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  (void)MousePos;
  if (ComponentState().Contains(TComponentStateE::csDesigning)) return false;
  int lines = linesInWindow_;
  // With Ctrl held, or when the system setting asks for pages or for more lines than are visible,
  // one notch moves a whole window. The initial 3 stands if the system call fails.
  if (!Shift.Contains(TShiftStateE::ssCtrl)) {
    UINT setting = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &setting, 0);
    if (setting != WHEEL_PAGESCROLL && static_cast<int>(setting) <= linesInWindow_) lines = static_cast<int>(setting);
  }
  // Fine-grained wheels send parts of WHEEL_DELTA (120). Three deltas of 40 add up to one notch,
  // and the remainder is carried over to the next message.
  mouseWheelAccumulator_ += WheelDelta;
  int notches = mouseWheelAccumulator_ / WHEEL_DELTA;
  mouseWheelAccumulator_ %= WHEEL_DELTA;
  if (notches != 0) SetPosition(position_ - lines * notches);
  return true;
}

// ---- painting ----

void TCodeBaseCompletionProposalForm::ResetCanvas(TCanvas* c) {
  c->Pen()->SetColor(clBackground_);
  c->Brush()->SetColor(clBackground_);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Font()->Assign(font_);
}

void TCodeBaseCompletionProposalForm::Paint() {
  TCanvas* c = bitmap_->Canvas();
  int h = std::max(effectiveItemHeight_, 1);
  if (displayType_ == ctCode) {
    int sbw = scrollBar_->Width();
    ResetCanvas(c);
    c->Pen()->SetColor(clBtnFace);
    c->Rectangle(0, 0, ClientWidth() - sbw, ClientHeight());
    int count = assignedList_->Count();
    int top = scrollBar_->Position();
    for (int i = 0; i < std::min(linesInWindow_, count); ++i) {
      int k = top + i;
      if (k >= count) break;
      bool selected = k == position_;
      TRect r{0, i * h, ClientWidth() - sbw, (i + 1) * h};
      if (selected) {
        c->Brush()->SetColor(clSelect_);
        c->Pen()->SetColor(clSelectedText_);
        c->FillRect(r);
        c->Font()->SetColor(clSelectedText_);
      }
      bool custom = false;
      if (OnPaintItem) OnPaintItem(this, LogicalToPhysicalIndex(k), c, r, custom);
      if (!custom) {
        if (usePrettyText_) {
          // Centres the text in a line taller than the font: height 20 and font height 13 start it
          // 3 pixels down.
          DrawPrettyText(c, TRect{margin_, (h - fontHeight_) / 2 + i * h, bitmap_->Width(), (i + 1) * h},
                         assignedList_->Strings(k), selected, columns_, images_);
        } else {
          c->TextOut(margin_, i * h, assignedList_->Strings(k));
        }
      }
      // A selected line has changed the colours and a handler may have changed anything on the
      // canvas, so the defaults are restored before the next line.
      if (selected || custom) ResetCanvas(c);
    }
    Canvas()->Draw(0, titleHeight_, bitmap_);
    if (!title_.empty()) {
      TCanvas* t = titleBitmap_->Canvas();
      titleBitmap_->SetSize(ClientWidth() + 1, titleHeight_);
      t->Brush()->SetStyle(TBrushStyle::bsSolid);
      t->Brush()->SetColor(clTitleBackground_);
      t->FillRect(TRect{0, 0, titleBitmap_->Width(), titleHeight_});
      t->Pen()->SetColor(clBtnShadow);
      t->MoveTo(0, titleHeight_ - 1);
      t->LineTo(titleBitmap_->Width(), titleHeight_ - 1);
      t->Font()->Assign(titleFont_);
      t->Brush()->SetStyle(TBrushStyle::bsClear);
      int x = 2;
      // The lower limit of 2 keeps the beginning of a title wider than the popup readable.
      if (centerTitle_) x = std::max((titleBitmap_->Width() - t->TextWidth(title_)) / 2, 2);
      t->TextOut(x, 1, title_);
      Canvas()->Draw(0, 0, titleBitmap_);
    }
    return;
  }
  // ctHint, ctParams
  int cw = ClientWidth(), ch = ClientHeight();
  bitmap_->SetSize(std::max(cw, 1), std::max(ch, 1));
  ResetCanvas(c);
  c->FillRect(TRect{0, 0, cw, ch});
  // Light edge up the left side and along the top, dark edge down the right side and back along
  // the bottom. LineTo leaves out its end point, hence the last target of -1, which still paints
  // pixel 0.
  c->Pen()->SetColor(cl3DLight);
  c->MoveTo(0, ch - 1);
  c->LineTo(0, 0);
  c->LineTo(cw - 1, 0);
  c->Pen()->SetColor(cl3DDkShadow);
  c->LineTo(cw - 1, ch - 1);
  c->LineTo(-1, ch - 1);
  ResetCanvas(c);
  for (int i = 0; i < assignedList_->Count(); ++i) {
    bool custom = false;
    TRect r{0, i * h + margin_, cw, (i + 1) * h + margin_};
    if (OnPaintItem) OnPaintItem(this, i, c, r, custom);
    if (!custom) {
      AnsiString line = assignedList_->Strings(i);
      // Formatted at paint time, so a change of currentIndex_ needs only a repaint and leaves the
      // stored line as it is.
      if (displayType_ == ctParams) line = FormatParameterList(line, currentIndex_);
      DrawPrettyText(c, TRect{margin_ + 1, (h - fontHeight_) / 2 + i * h + margin_, bitmap_->Width() - 1, (i + 1) * h + margin_},
                     line, false, nullptr, images_);
    } else {
      ResetCanvas(c);
    }
  }
  Canvas()->Draw(0, 0, bitmap_);
}

// ---- frame sizing and messages ----

LRESULT TCodeBaseCompletionProposalForm::FrameHitTest(TPoint p) const {
  TRect wr;
  GetWindowRect(handle_, &wr);
  int b = FrameSize();
  if (!PtInRect(wr, p)) return HTNOWHERE;
  bool left = p.X < wr.Left + b, right = p.X >= wr.Right - b;
  bool top = p.Y < wr.Top + b, bottom = p.Y >= wr.Bottom - b;
  // Corners are tested before edges, because a point in a corner also lies on two edges and would
  // otherwise size in one direction only.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  return HTCLIENT;
}

namespace {
// The state of one frame drag. One instance is shared by the popups, which works because a single
// window holds the mouse capture at a time. bounds is the rectangle at the start, so moves are
// measured from there and rounding does not add up.
struct FrameTrack {
  LRESULT hit = HTNOWHERE;
  TPoint start;
  TRect bounds;
};
FrameTrack g_track;
}  // namespace

void TCodeBaseCompletionProposalForm::TrackFrame(LRESULT hit, TPoint screenPt) {
  g_track.hit = hit;
  g_track.start = screenPt;
  g_track.bounds = BoundsRect();
  tracking_ = true;
  SetCapture(handle_);
}

void TCodeBaseCompletionProposalForm::PaintFrame() {
  HDC dc = GetWindowDC(handle_);
  if (!dc) return;
  TCanvas c;
  c.SetHandle(dc);
  TRect wr;
  GetWindowRect(handle_, &wr);
  int w = wr.Width(), hgt = wr.Height(), b = FrameSize();
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(TRect{0, 0, w, b});
  c.FillRect(TRect{0, hgt - b, w, hgt});
  c.FillRect(TRect{0, 0, b, hgt});
  c.FillRect(TRect{w - b, 0, w, hgt});
  c.Brush()->SetColor(clBtnShadow);
  c.FrameRect(TRect{0, 0, w, hgt});
  // Detached before the release, so the canvas does not hold a device context that has been given
  // back.
  c.SetHandle(nullptr);
  ReleaseDC(handle_, dc);
}

void TCodeBaseCompletionProposalForm::WndProc(TMessage& m) {
  bool thick = HandleAllocated() && (GetWindowLong(handle_, GWL_STYLE) & WS_THICKFRAME) != 0;
  switch (m.Msg) {
    case CM_POPUPCLOSE:
      DeactivatePopup();
      return;
    case WM_ERASEBKGND:
      // Reports the background as erased; Paint covers the area from its bitmap, and a separate
      // erase would flicker.
      m.Result = 1;
      return;
    case WM_GETDLGCODE:
      TForm::WndProc(m);
      m.Result |= DLGC_WANTTAB;
      return;
    case WM_NCCALCSIZE:
      TForm::WndProc(m);
      // Moves each side in by the same width that PaintFrame fills and FrameHitTest tests, so the
      // three must change together. The max calls keep a very small window from getting a negative
      // client size.
      if (thick && m.LParam) {
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
        int b = FrameSize();
        TRect& r = p->rgrc[0];
        r.Left += b;
        r.Top += b;
        r.Right = std::max(r.Left, r.Right - b);
        r.Bottom = std::max(r.Top, r.Bottom - b);
      }
      return;
    case WM_NCHITTEST:
      if (thick && resizeable_) {
        m.Result = FrameHitTest(TPoint{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        return;
      }
      break;
    case WM_NCPAINT:
      if (thick) {
        PaintFrame();
        m.Result = 0;
        return;
      }
      break;
    case WM_NCLBUTTONDOWN:
      // The codes from HTLEFT to HTBOTTOMRIGHT are consecutive and cover the four edges and four
      // corners. Returning here keeps the message from the default handling, which would start the
      // system's own sizing loop.
      if (thick && m.WParam >= HTLEFT && m.WParam <= HTBOTTOMRIGHT) {
        TrackFrame(static_cast<LRESULT>(m.WParam), TPoint{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (tracking_) {
        TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        ::ClientToScreen(handle_, &p);
        // Compared in screen coordinates, because the window's own origin moves while its left or
        // top edge is dragged.
        int dx = p.X - g_track.start.X, dy = p.Y - g_track.start.Y;
        TRect r = g_track.bounds;
        LRESULT hit = g_track.hit;
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.Left += dx;
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.Right += dx;
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.Top += dy;
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.Bottom += dy;
        int w = r.Width(), h = r.Height();
        CanResize(w, h);
        // The dragged edge moves; the opposite one stays.
        int left = r.Left != g_track.bounds.Left ? r.Right - w : r.Left;
        int top = r.Top != g_track.bounds.Top ? r.Bottom - h : r.Top;
        SetBounds(left, top, w, h);
        return;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (tracking_) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window; that
        // second message then finds no drag and goes to the base class. Losing the capture in
        // another way ends the drag too.
        tracking_ = false;
        if (m.Msg == WM_LBUTTONUP) ReleaseCapture();
        return;
      }
      break;
    default: break;
  }
  TForm::WndProc(m);
}
