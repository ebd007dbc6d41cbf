// The completion component bound to editors: opens the popup on its
// shortcut or, after its timer, on a trigger character; works out the token
// before the caret; and replaces it by the chosen proposal as one undo step.

#include "editor/completion/CodeCompletionProposal.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"

namespace {

TShiftState Modifiers(TShiftState s) {
  // Shift states can also carry mouse buttons; masking them out lets EditorKeyDown compare the
  // keyboard modifiers alone.
  return s * TShiftState{TShiftStateE::ssShift, TShiftStateE::ssAlt, TShiftStateE::ssCtrl};
}

// A reference to a component that becomes null when the component is freed.
class TComponentGuard : public TComponent {
public:
  explicit TComponentGuard(TComponent* target) : TComponent(nullptr), target_(target) {
    if (target_) target_->FreeNotification(this);
  }
  ~TComponentGuard() override {
    // If the target died first, Notification has already cleared target_, so a freed component is
    // not touched here.
    if (target_) target_->RemoveFreeNotification(this);
  }
  TComponent* Get() const { return target_; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == target_) target_ = nullptr;
  }

private:
  TComponent* target_;
};

}  // namespace

TCodeCompletionProposal::TCodeCompletionProposal(TComponent* AOwner) : TCodeBaseCompletionProposal(AOwner) {
  form_->OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
  form_->OnValidate = [this](TObject* s, TShiftState sh, char e) { FormValidate(s, sh, e); };
  form_->OnCancel = [this](TObject* s) { FormCancel(s); };
  // A double click accepts the proposal without an end character, which makes FormValidate replace
  // up to the word's end.
  form_->OnDblClick = [this](TObject* s) { FormValidate(s, {}, '\0'); };
  SetEndOfTokenChr("()[]. ");
  SetTriggerChars(".");
  timerInterval_ = 1000;
  noNextKey_ = false;
  shortCut_ = 16416;
  // Comes after timerInterval_ is set, because SetOptions reads it when it creates the timer.
  SetOptions(DefaultProposalOptions);
}

TCodeCompletionProposal::~TCodeCompletionProposal() {
  // The popup is closed first; then the main editor and the remaining ones are detached while
  // alive, so their handlers no longer point at this object.
  InternalCancelCompletion();
  SetEditor(nullptr);
  while (!editors_.empty()) DetachEditor(editors_.size() - 1, false);
}

bool TCodeCompletionProposal::IsAttached(TCustomCodeEdit* e) const {
  return e && std::any_of(editors_.begin(), editors_.end(), [e](const Attached& a) { return a.Edit == e; });
}

void TCodeCompletionProposal::SetEditor(TCustomCodeEdit* Value) {
  if (editor_ == Value) return;
  // Detaching also clears editor_, so the new value is stored afterwards. Other attached editors
  // are not affected.
  if (editor_) RemoveEditor(editor_);
  editor_ = Value;
  if (editor_) AddEditor(editor_);
}

void TCodeCompletionProposal::AddEditor(TCustomCodeEdit* AEditor) {
  // A second attachment would register the handlers twice for one entry, so duplicates are
  // refused.
  if (!AEditor || IsAttached(AEditor)) return;
  AEditor->FreeNotification(this);
  // The same editor is kept under two pointer types. The component pointer is converted now, while
  // the object is whole, so that Notification can later match it by address alone.
  editors_.push_back(Attached{AEditor, AEditor});
  AEditor->KbdHandler()->AddKeyDownHandler(MakeMethod<&TCodeCompletionProposal::EditorKeyDown>(this));
  AEditor->KbdHandler()->AddKeyPressHandler(MakeMethod<&TCodeCompletionProposal::EditorKeyPress>(this));
  AEditor->RegisterCommandHandler(MakeMethod<&TCodeCompletionProposal::CommandHook>(this), nullptr);
}

bool TCodeCompletionProposal::RemoveEditor(TCustomCodeEdit* AEditor) {
  for (std::size_t i = 0; i < editors_.size(); ++i)
    if (editors_[i].Edit == AEditor) {
      DetachEditor(i, false);
      return true;
    }
  return false;
}

void TCodeCompletionProposal::DetachEditor(std::size_t Index, bool Dying) {
  // A copy is taken because the erase invalidates the entry. Erasing first also means IsAttached
  // already answers false while the popup closes, so DoExecute cannot reopen it for this editor.
  Attached a = editors_[Index];
  editors_.erase(editors_.begin() + static_cast<std::ptrdiff_t>(Index));
  if (form_->CurrentEditor() == a.Edit) {
    // A dying editor is let go of before the popup closes, so that closing
    // does not reach into it.
    if (Dying) form_->SetCurrentEditor(nullptr);
    if (form_->Visible()) InternalCancelCompletion();
    form_->SetCurrentEditor(nullptr);
  }
  // A living editor gets back exactly what AddEditor registered; a dying one can no longer be
  // called.
  if (!Dying) {
    a.Edit->KbdHandler()->RemoveKeyDownHandler(MakeMethod<&TCodeCompletionProposal::EditorKeyDown>(this));
    a.Edit->KbdHandler()->RemoveKeyPressHandler(MakeMethod<&TCodeCompletionProposal::EditorKeyPress>(this));
    a.Edit->UnregisterCommandHandler(MakeMethod<&TCodeCompletionProposal::CommandHook>(this));
    a.Comp->RemoveFreeNotification(this);
  }
  if (editor_ == a.Edit) editor_ = nullptr;
}

void TCodeCompletionProposal::Notification(TComponent* AComponent, TOperation Operation) {
  TCodeBaseCompletionProposal::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // The editor's own class part is gone by now (only its component part is
  // left): it is found by its address and only forgotten.
  for (std::size_t i = 0; i < editors_.size(); ++i)
    if (editors_[i].Comp == AComponent) {
      DetachEditor(i, true);
      // Stopping here is enough, as AddEditor keeps entries unique, and the erase has shifted the
      // indexes anyway.
      break;
    }
}

void TCodeCompletionProposal::SetTimerInterval(int v) {
  // The value is kept even without a timer, for SetOptions to use later; negative values count as
  // 0 when handed to the timer.
  timerInterval_ = v;
  if (timer_) timer_->SetInterval(static_cast<unsigned>(std::max(v, 0)));
}

void TCodeCompletionProposal::SetOptions(TCodeCompletionOptions Value) {
  TCodeBaseCompletionProposal::SetOptions(Value);
  // The timer exists just while this option is set, and the handlers read a null timer_ as "no
  // opening by trigger character".
  if (Value.Contains(scoUseBuiltInTimer)) {
    if (!timer_) {
      timer_ = new TTimer(this);
      // It stays idle until EditorKeyPress sees a trigger character.
      timer_->SetEnabled(false);
      timer_->SetInterval(static_cast<unsigned>(std::max(timerInterval_, 0)));
      timer_->OnTimer = [this](TObject* s) { TimerExecute(s); };
    }
  } else if (timer_) {
    delete timer_;
    timer_ = nullptr;
  }
}

void TCodeCompletionProposal::Execute(const AnsiString& s, int x, int y, TCodeCompletionType kind) {
  TCodeBaseCompletionProposal::Execute(s, x, y, kind);
  // Once a list has been asked for, a trigger still waiting must not ask again.
  if (timer_) timer_->SetEnabled(false);
}

// ---- editor handlers ----

void TCodeCompletionProposal::EditorKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  auto* ed = dynamic_cast<TCustomCodeEdit*>(Sender);
  if (!ed) return;
  Word key = 0;
  TShiftState shift;
  ShortCutToKey(shortCut_, key, shift);
  // Code proposals would change the text, so a read-only editor keeps its keystroke; hints and
  // parameters may still open.
  if (DefaultType() == ctCode && ed->ReadOnly()) return;
  if (Modifiers(Shift) == shift && Key == key) {
    form_->SetCurrentEditor(ed);
    // Zeroing the key marks the shortcut as used up.
    Key = 0;
    DoExecute(ed);
  }
}

void TCodeCompletionProposal::EditorKeyPress(TObject* Sender, char& Key) {
  // Swallows one character, the one DoExecute found queued behind the shortcut, and then lets
  // typing through again.
  if (noNextKey_) {
    noNextKey_ = false;
    Key = '\0';
    return;
  }
  if (!timer_) return;
  if (Key != '\0' && TriggerChars().find(Key) != AnsiString::npos) {
    // TimerExecute has no sender to go by, so the editor is remembered in the form.
    form_->SetCurrentEditor(dynamic_cast<TCustomCodeEdit*>(Sender));
    // Switching off and on restarts the interval, so the wait counts from the latest trigger
    // character.
    timer_->SetEnabled(false);
    timer_->SetEnabled(true);
  } else {
    timer_->SetEnabled(false);
  }
}

void TCodeCompletionProposal::CommandHook(TObject* Sender, bool AfterProcessing, bool& Handled,
                                          TCodeEditorCommand& Command, char& AChar, void* Data, void* HandlerData) {
  HookedEditorCommand(Sender, AfterProcessing, Handled, Command, AChar, Data, HandlerData);
}

void TCodeCompletionProposal::HookedEditorCommand(TObject* Sender, bool AfterProcessing, bool& Handled,
                                                  TCodeEditorCommand& Command, char& AChar, void* Data,
                                                  void* HandlerData) {
  (void)Handled, (void)Data, (void)HandlerData;
  if (AfterProcessing && form_->Visible()) {
    // An open hint closes on any command, a parameter list is worked out afresh for the new caret
    // position, and a code list stays as it is.
    switch (DisplayType()) {
      case ctHint: CancelCompletion(); break;
      case ctParams:
        if (Command == ecGotFocus || Command == ecLostFocus || (Command == ecChar && AChar == 27))
          CancelCompletion();
        else if (auto* ed = dynamic_cast<TCustomCodeEdit*>(Sender))
          DoExecute(ed);
        break;
      case ctCode: break;
    }
  } else if (timer_ && !form_->Visible()) {
    // A command such as a caret move cancels the wait, but the trigger character itself also
    // passes through here and must not stop the timer EditorKeyPress has just started.
    bool trigger = Command == ecChar && AChar != '\0' && TriggerChars().find(AChar) != AnsiString::npos;
    if (!trigger) timer_->SetEnabled(false);
  }
}

void TCodeCompletionProposal::TimerExecute(TObject*) {
  // The timer would otherwise fire repeatedly; one wait gives one attempt.
  if (timer_) timer_->SetEnabled(false);
  if (GetActiveWindow() != nullptr) {
    if (TCustomCodeEdit* ed = form_->CurrentEditor()) ExecuteForTrigger(ed);
    // This list was opened by the timer, not by a shortcut, so the next typed character belongs to
    // the editor.
    noNextKey_ = false;
  } else if (form_->Visible()) {
    form_->DeactivatePopup();
  }
}

void TCodeCompletionProposal::ExecuteForTrigger(TCustomCodeEdit* AEditor) {
  byTrigger_ = true;
  // The flag is lowered even if DoExecute throws; otherwise a later shortcut would be taken for a
  // trigger.
  ScopeGuard reset([this] { byTrigger_ = false; });
  DoExecute(AEditor);
}

void TCodeCompletionProposal::EditorCancelMode(TObject*) {
  if (DisplayType() == ctParams) CancelCompletion();
}

// ---- opening ----

void TCodeCompletionProposal::DoExecute(TCustomCodeEdit* AEditor) {
  if (!IsAttached(AEditor)) return;
  if (DefaultType() == ctCode && AEditor->ReadOnly()) return;
  TPoint p;
  // A hint opens at the mouse; the other kinds open one line below the caret so the text stays
  // visible.
  if (DefaultType() == ctHint) {
    GetCursorPos(&p);
  } else {
    p = AEditor->ClientToScreen(AEditor->RowColumnToPixels(AEditor->DisplayXY()));
    p.Y += AEditor->LineHeight();
  }
  form_->SetCurrentEditor(AEditor);
  // This is a reference to the form's own set, rebuilt at each opening so that changed options or
  // another highlighter take effect.
  TCodeCharSet& end = form_->EndOfTokenChr();
  end = TCodeCharSet();
  if (options_.Contains(scoConsiderWordBreakChars)) {
    TCodeCustomHighlighter* hl = AEditor->Highlighter();
    end = hl ? hl->WordBreakChars() : DefaultWordBreakChars();
  }
  for (char c : EndOfTokenChr()) end.Include(c);

  AnsiString line = AEditor->LineText();
  const int len = static_cast<int>(line.size());
  // Columns count from 1, string indexes from 0.
  auto at = [&](int x) { return line[static_cast<std::size_t>(x - 1)]; };
  // A trigger character ends the token before it like an end-of-token
  // character: the list it opens completes what follows it.
  TCodeCharSet tokenEnd = end;
  for (char c : TriggerChars()) tokenEnd.Include(c);
  // The word before the caret, stepping over one end-of-token character.
  currentInput_.clear();
  // For "foo." with the caret at column 5, x starts on the dot, steps over it and collects "foo".
  // For "foo.ba" with the caret at 7 it collects "ba".
  int x = AEditor->CaretX() - 1;
  if (x != 0 && len > 0 && x <= len) {
    if (tokenEnd.Contains(at(x))) --x;
    TCodeCharSet stop = tokenEnd;
    stop.Include('\t').Include(' ');
    while (x >= 1 && !stop.Contains(at(x))) {
      currentInput_.insert(currentInput_.begin(), at(x));
      --x;
    }
  }
  // The token being completed and where it starts.
  AnsiString token;
  // Unlike the walk above, this one does not step over an end character: "foo." with the caret at
  // 5 gives an empty token starting at 5, and "foo.ba" gives "ba", also from 5. The cast to
  // unsigned keeps letters above 127 from comparing as less than a blank.
  x = AEditor->CaretX() - 1;
  if (x <= len) {
    while (x >= 1 && static_cast<unsigned char>(at(x)) > ' ' && !tokenEnd.Contains(at(x))) --x;
    completionStart_ = x + 1;
    token = line.substr(static_cast<std::size_t>(x), static_cast<std::size_t>(AEditor->CaretX() - 1 - x));
  } else {
    // The caret stands beyond the end of the line, so there is no text to take and the token
    // starts at the caret.
    completionStart_ = AEditor->CaretX();
  }
  // Remembers the trigger's column for FormValidate, which then replaces it too. This happens just
  // for a trigger that is not also an end-of-token character: with the constructor's settings the
  // dot is both, so it stays in the text.
  triggerColumn_ = 0;
  if (byTrigger_ && completionStart_ >= 2 && completionStart_ - 1 <= len) {
    const char t = at(completionStart_ - 1);
    if (TriggerChars().find(t) != AnsiString::npos && !end.Contains(t)) triggerColumn_ = completionStart_ - 1;
  }
  Execute(token, p.X, p.Y, DefaultType());
  // The character of the keystroke that opened the list (the shortcut's
  // blank) must not reach the editor; only one that is on its way counts.
  MSG pending;
  // The handle test comes first so that no window is created merely to look; PM_NOREMOVE leaves
  // the message queued for EditorKeyPress to swallow.
  bool charQueued = AEditor->HandleAllocated() &&
                    PeekMessage(&pending, AEditor->Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE);
  noNextKey_ = DefaultType() == ctCode && canExecute_ && form_->Visible() && charQueued;
}

// ---- the popup's events ----

void TCodeCompletionProposal::FormKeyPress(TObject*, char& Key) {
  TCustomCodeEdit* ed = form_->CurrentEditor();
  if (!ed) return;
  ed->ProcessCommand(ecChar, Key, nullptr);
  // Pending messages may close the document meanwhile: the editor is held
  // by a guarded reference and nothing more happens once it is gone.
  TComponentGuard guard(ed);
  if (Application) Application->ProcessMessages();
  if (guard.Get() != ed || form_->CurrentEditor() != ed) return;
  // Typing a trigger may have closed the list; a new one for the text after it opens at once,
  // without the timer.
  if (TriggerChars().find(Key) != AnsiString::npos && !form_->Visible()) ExecuteForTrigger(ed);
}

void TCodeCompletionProposal::FormValidate(TObject*, TShiftState Shift, char EndToken) {
  TCustomCodeEdit* ed = form_->CurrentEditor();
  if (!ed) return;
  ed->BeginUpdate();
  ed->UndoList()->BeginBlock();
  // Closes the undo block and then the update on every way out, exceptions included, in the
  // reverse of the opening order.
  struct Close {
    TCustomCodeEdit* ed;
    ~Close() {
      ed->UndoList()->EndBlock();
      ed->EndUpdate();
    }
  } close{ed};

  TBufferCoord caret = ed->CaretXY();
  // The trigger that opened the list goes with the token, while it is
  // still there.
  int start = completionStart_;
  // The column is checked again against the current line, since typing while the list was open may
  // have changed it.
  if (triggerColumn_ > 0 && triggerColumn_ + 1 == completionStart_) {
    const AnsiString& line = ed->LineText();
    const auto i = static_cast<std::size_t>(triggerColumn_ - 1);
    if (i < line.size() && TriggerChars().find(line[i]) != AnsiString::npos) start = triggerColumn_;
  }
  TBufferCoord bb = BufferCoord(start, caret.Line);
  // With an end character the replacement stops at the caret; without one it runs to the word's
  // end. In "foobar" with the start at 1 and the caret at 3, the first replaces "fo", the second
  // the whole word.
  TBufferCoord be = EndToken != '\0' ? caret : BufferCoord(ed->GetWordEnd().Char, caret.Line);
  ed->SetCaretAndSelection(be, bb, be);

  int p = form_->Position();
  int count = form_->AssignedList()->Count();
  // Without this option an end character closes the list but does not insert the proposal.
  bool allowed = options_.Contains(scoEndCharCompletion) || EndToken == '\0';
  bool inAssigned = p >= 0 && p < count;
  AnsiString value;
  bool have = false;
  if (!options_.Contains(scoUseInsertList)) {
    if (inAssigned && allowed) {
      value = form_->AssignedList()->Strings(p);
      have = true;
    }
  } else if (options_.Contains(scoLimitToMatchedText)) {
    // The displayed list is filtered, so its position has to be mapped to an index in the full
    // insert list; without filtering the position is used directly.
    int idx = inAssigned ? form_->LogicalToPhysicalIndex(p) : -1;
    if (inAssigned && idx >= 0 && idx < InsertList()->Count() && allowed) {
      value = InsertList()->Strings(idx);
      have = true;
    }
  } else if (p >= 0 && p < InsertList()->Count() && allowed) {
    value = InsertList()->Strings(p);
    have = true;
  }
  // With nothing to insert, the value is the selected text itself, so the comparison below leaves
  // the line alone unless the value has changed.
  if (!have) value = ed->SelText();
  int index = form_->LogicalToPhysicalIndex(p);
  if (OnCodeCompletion) OnCodeCompletion(this, value, Shift, index, EndToken);
  if (ed->SelText() != value) ed->SetSelText(value);

  // Position and index were read before this, while the popup was still open.
  InternalCancelCompletion();
  if (!ed->Focused() && ed->CanFocus()) ed->SetFocus();
  ed->EnsureCursorPosVisible();
  // The caret goes to the end of the block and both block ends follow it, so nothing stays
  // selected.
  TBufferCoord endPos = ed->BlockEnd();
  ed->SetCaretXY(endPos);
  ed->SetBlockBegin(endPos);
  ed->SetBlockEnd(endPos);
  // Close has not run yet, so edits made to this editor in the handler join the same undo step.
  if (OnAfterCodeCompletion) OnAfterCodeCompletion(this, value, Shift, index, EndToken);
}

void TCodeCompletionProposal::FormCancel(TObject*) {
  noNextKey_ = false;
  TCustomCodeEdit* ed = form_->CurrentEditor();
  if (ed) {
    if (timer_) timer_->SetEnabled(false);
    form_->DeactivatePopup();
    // The editor keeps the focus while the popup is open; give it back
    // only when something else took it.
    if (!ed->Focused()) {
      auto* owner = dynamic_cast<TWinControl*>(ed->Owner());
      // The window owning the editor is focused before the editor itself.
      if (owner && owner->Visible() && owner->CanFocus() && owner != ed) owner->SetFocus();
      if (ed->CanFocus()) ed->SetFocus();
    }
  }
  // Reported even when no editor is current.
  if (OnCancelled) OnCancelled(this);
}

void TCodeCompletionProposal::InternalCancelCompletion() {
  // Closes without raising OnCancelled, which suits accepting a proposal, detaching and
  // destruction; CancelCompletion adds the event.
  if (timer_) timer_->SetEnabled(false);
  noNextKey_ = false;
  if (form_->Visible()) form_->DeactivatePopup();
}

void TCodeCompletionProposal::CancelCompletion() {
  InternalCancelCompletion();
  if (OnCancelled) OnCancelled(this);
}
