// The editor control: creation, destruction and the property writers.

#include <algorithm>
#include <climits>

#include "editor/control/CodeEdit.h"
#include "platform/gui/ImgList.h"

namespace {
// Registers a window for dropped files, or withdraws it.
void AcceptDroppedFiles(HWND h, bool accept) {
  // The current extended style is read first and only the one bit is changed, so the window's
  // other extended styles survive.
  LONG ex = GetWindowLong(h, GWL_EXSTYLE);
  SetWindowLong(h, GWL_EXSTYLE,
                accept ? (ex | static_cast<LONG>(WS_EX_ACCEPTFILES))
                       : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES)));
}
}  // namespace

TCustomCodeEdit::TCustomCodeEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  // The document, told of its changes.
  fontDummy_ = std::make_unique<TFont>();
  ownDocument_ = std::make_unique<TCodeEditDocument>();
  // The document is attached this early because lines_ is already needed further down, when the
  // tab width is passed on.
  UseDocument(ownDocument_.get());
  activeLineColor_ = clNone;
  selectedColor_ = std::make_unique<TCodeSelectedColor>();
  selectedColor_->OnChange = [this](TObject* s) { SelectedColorsChanged(s); };
  bookMarkOpt_ = std::make_unique<TCodeBookMarkOpt>(this);
  bookMarkOpt_->OnChange = [this](TObject* s) { BookMarkOptionsChanged(s); };
  rightEdge_ = 80;
  gutter_ = std::make_unique<TCodeGutter>();
  gutter_->OnChange = [this](TObject* s) { GutterChanged(s); };
  gutterWidth_ = gutter_->Width();
  wordWrapGlyph_ = std::make_unique<TCodeGlyph>("CodeEditWrapped", 0x00FF00);
  wordWrapGlyph_->OnChange = [this](TObject* s) { WordWrapGlyphChanged(s); };
  // The text starts two units to the right of the gutter, so a gutter width of 30 gives an offset
  // of 32. SetWordWrap uses the same sum.
  textOffset_ = gutterWidth_ + 2;
  ControlStyle().Include(csOpaque);
  ControlStyle().Include(csSetCaption);
  ControlStyle().Include(csNeedsBorderPaint);
  SetHeight(150);
  SetWidth(200);
  SetCursor(crIBeam);
  SetColor(clWindow);
  fontDummy_->SetName("Courier New");
  fontDummy_->SetSize(10);
  fontDummy_->SetCharset(DEFAULT_CHARSET);
  // The drawer is built from fontDummy_, so the name, size and charset have to be set before this
  // line.
  textDrawer_ = std::make_unique<TheTextDrawer>(TFontStyles{fsBold}, fontDummy_.get());
  Font()->Assign(fontDummy_.get());
  SetParentFont(false);
  SetParentColor(false);
  SetTabStop(true);
  insertMode_ = true;
  maxScrollWidth_ = 1024;
  scrollBars_ = ssBoth;
  borderStyle_ = bsSingle;
  insertCaret_ = ctVerticalLine;
  overwriteCaret_ = ctBlock;
  selectionMode_ = smNormal;
  activeSelectionMode_ = smNormal;
  focusList_ = std::make_unique<std::vector<TWinControl*>>();
  kbdHandler_ = std::make_unique<TCodeEditKbdHandler>();
  keystrokes_ = std::make_unique<TCodeEditKeyStrokes>(this);
  marks_ = std::make_unique<TCodeEditMarkList>(this);
  marks_->OnChange = [this](TObject* s) { MarkListChange(s); };
  SetDefaultKeystrokes();
  rightEdgeColor_ = 0xC0C0C0;
  imeCount_ = 0;
  mbcsStepAside_ = false;
  wantReturns_ = true;
  wantTabs_ = false;
  tabWidth_ = 8;
  // The tab width is kept both here and in the lines, and the two must agree. SetTabWidth updates
  // them together as well.
  lines_->SetTabWidth(tabWidth_);
  // Lines, columns and rows count from 1, whereas the strings in lines_ count from 0, which is why
  // LineText subtracts one.
  leftChar_ = 1;
  topLine_ = 1;
  caretX_ = 1;
  lastCaretX_ = 1;
  caretY_ = 1;
  // Equal ends mean an empty selection.
  blockBegin_ = BufferCoord(1, 1);
  blockEnd_ = blockBegin_;
  options_ = CodeEditDefaultOptions;
  // The timer is owned by this control as a component and is freed with it, so the destructor has
  // no line for it.
  scrollTimer_ = new TTimer(this);
  scrollTimer_->SetEnabled(false);
  scrollTimer_->SetInterval(100);
  scrollHintColor_ = clInfoBk;
  scrollHintFormat_ = shfTopLineOnly;
  RecalcCharExtent();
  SizeOrFontChanged(true);
}

TCustomCodeEdit::~TCustomCodeEdit() {
  // Entering the destroying state first makes IsDestroying() true for the calls below, so
  // SetHighlighter lets go of the highlighter without running HighlighterAttrChanged on a control
  // that is being taken apart.
  Destroying();
  // Editors showing this one's text go back to their own while it is whole
  // (the removal notices come only when the buffer is gone).
  while (!textUsers_.empty()) textUsers_.back()->UnlinkText();
  // Going through the setter, rather than clearing the pointer, also unhooks the change event and
  // withdraws the free notification, so the highlighter, which may outlive this control, keeps no
  // reference to it. SetSearchEngine does the same for its notification.
  SetHighlighter(nullptr);
  UnlinkText();
  SetSearchEngine(nullptr);
  // The window goes first (the base class would do it later, when the
  // control's own parts are gone).
  DestroyHandle();
  // The owned parts go in this order (the members would go in another).
  if (plugins_) {
    // The editor deletes the plug-ins still registered with it, last one first. Each is taken off
    // the list and loses its owner_ before the delete, so that its destructor skips its own search
    // and removal in this same vector.
    while (!plugins_->empty()) {
      TCodeEditPlugin* p = plugins_->back();
      plugins_->pop_back();
      p->owner_ = nullptr;
      delete p;
    }
    plugins_.reset();
  }
  marks_.reset();
  bookMarkOpt_.reset();
  keystrokes_.reset();
  kbdHandler_.reset();
  focusList_.reset();
  selectedColor_.reset();
  undoList_ = nullptr;
  redoList_ = nullptr;
  gutter_.reset();
  wordWrapGlyph_.reset();
  wordWrapPlugin_.reset();
  gutterDrawer_.reset();
  textDrawer_.reset();
  internalBookmarkImage_.reset();
  fontDummy_.reset();
  // The document tells this control nothing more.
  UseDocument(nullptr);
  ownDocument_.reset();
}

void TCustomCodeEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // With these two class styles Windows would repaint the whole client area at every change of
  // size. Without them only the newly exposed part becomes invalid.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  Params.Style |= WS_CLIPCHILDREN;
  // The border is part of the style given at window creation, which is why SetBorderStyle has to
  // recreate the window.
  if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomCodeEdit::CreateWnd() {
  TCustomControl::CreateWnd();
  // The drop registration is a style of the window, not of the control, so it is made again for
  // each new window.
  if (options_.Contains(eoDropFiles) && !IsDesigning()) AcceptDroppedFiles(Handle(), true);
  SizeOrFontChanged(false);
  UpdateScrollBars();
}

void TCustomCodeEdit::DestroyWnd() {
  // HandleAllocated() is asked before Handle(), because Handle() would create a window if there
  // were none.
  if (options_.Contains(eoDropFiles) && !IsDesigning() && HandleAllocated())
    AcceptDroppedFiles(Handle(), false);
  // The caret goes while its window still exists, and the flag is cleared so that it does not
  // claim a caret for the next window.
  if (caretCreated_) {
    DestroyCaret();
    caretCreated_ = false;
  }
  TCustomControl::DestroyWnd();
}

void TCustomCodeEdit::Loaded() {
  TCustomControl::Loaded();
  GutterChanged(this);
  UpdateScrollBars();
}

void TCustomCodeEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Insertions need no action; what follows only drops references to a component that is going
  // away.
  if (Operation != TOperation::opRemove) return;
  // The component is being destroyed: it is forgotten without calling it
  // any more (its own parts are gone already).
  if (searchEngine_ && AComponent == searchEngine_) searchEngine_ = nullptr;
  if (highlighter_ && AComponent == highlighter_) {
    highlighter_ = nullptr;
    if (!IsDestroying()) HighlighterAttrChanged(nullptr);
  }
  if (linkedTo_ && AComponent == linkedTo_) {
    // The other editor unlinks its users before it goes; should its text be
    // gone already, nothing of it is touched.
    bool wrapped = WordWrap();
    // The wrapping state was read above because it is lost with the plug-in; TextSwitched receives
    // it afterwards.
    wordWrapPlugin_.reset();
    DropTextLink(false);
    if (!IsDestroying()) TextSwitched(wrapped);
  }
  if (!textUsers_.empty()) std::erase(textUsers_, AComponent);
  if (bookMarkOpt_ && bookMarkOpt_->BookmarkImages() &&
      AComponent == static_cast<TComponent*>(bookMarkOpt_->BookmarkImages())) {
    bookMarkOpt_->SetBookmarkImages(nullptr);
    InvalidateGutter();
  }
}

// ---------------------------------------------------------------------------
// Text

void TCustomCodeEdit::SetLines(TStrings* Value) { lines_->Assign(Value); }

AnsiString TCustomCodeEdit::Text() const { return lines_->Text(); }

void TCustomCodeEdit::SetText(const AnsiString& Value) { lines_->SetText(Value); }

// Returns the line under the caret: caretY_ 3 reads string 2. A caret below the last line gives an
// empty string.
AnsiString TCustomCodeEdit::LineText() const {
  if (caretY_ >= 1 && caretY_ <= lines_->Count()) return lines_->Strings(caretY_ - 1);
  return {};
}

// An empty buffer still accepts its first line: with Count() 0 the limit is 1, so caretY_ 1 passes
// and the value is added. With 5 lines, caretY_ 5 replaces string 4 and caretY_ 6 is ignored.
void TCustomCodeEdit::SetLineText(const AnsiString& Value) {
  if (caretY_ >= 1 && caretY_ <= std::max(1, lines_->Count())) {
    if (caretY_ > lines_->Count())
      lines_->Add(Value);
    else
      lines_->SetStrings(caretY_ - 1, Value);
  }
}

// ---------------------------------------------------------------------------
// Property writers

void TCustomCodeEdit::SetActiveLineColor(TColor Value) {
  if (activeLineColor_ == Value) return;
  activeLineColor_ = Value;
  InvalidateLine(caretY_);
}

void TCustomCodeEdit::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TCustomCodeEdit::SetExtraLineSpacing(int Value) {
  extraLineSpacing_ = Value;
  FontChanged();
}

// The font is measured in a memory device context, so this works before the control has a window.
// Equal average and maximum widths count as fixed pitch: 8 and 8 is taken as it is, while 7 and 19
// goes through fontDummy_, which keeps colour, size, style and name but asks for a fixed pitch.
void TCustomCodeEdit::SetFont(TFont* Value) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONT lf = LogFontOf(*Value);
  HFONT f = CreateFontIndirect(&lf);
  HFONT old = SelectObject(dc, f);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The old font is selected back first, since a font must not be deleted while a device context
  // holds it.
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  if (tm.tmAveCharWidth == tm.tmMaxCharWidth) {
    Font()->Assign(Value);
  } else {
    fontDummy_->SetColor(Value->Color());
    fontDummy_->SetPitch(fpFixed);
    fontDummy_->SetSize(Value->Size());
    fontDummy_->SetStyle(Value->Style());
    fontDummy_->SetName(Value->Name());
    Font()->Assign(fontDummy_.get());
  }
  if (gutter_->ShowLineNumbers()) GutterChanged(this);
}

void TCustomCodeEdit::SetHideSelection(bool Value) {
  if (hideSelection_ == Value) return;
  hideSelection_ = Value;
  InvalidateSelection();
}

void TCustomCodeEdit::SetHighlighter(TCodeCustomHighlighter* Value) {
  if (Value == highlighter_) return;
  // The hook is made from the method and this object, so the same value serves to unhook the old
  // highlighter and to hook the new one.
  auto hook = MakeMethod<&TCustomCodeEdit::HighlighterAttrChanged>(this);
  if (highlighter_) {
    highlighter_->UnhookChangeEvent(hook);
    highlighter_->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->HookChangeEvent(hook);
    // This makes the highlighter's destruction arrive in Notification, which then clears the
    // pointer.
    Value->FreeNotification(this);
  }
  highlighter_ = Value;
  if (!IsDestroying()) HighlighterAttrChanged(highlighter_);
}

void TCustomCodeEdit::SetInsertCaret(TCodeEditCaretType Value) {
  if (insertCaret_ == Value) return;
  insertCaret_ = Value;
  InitializeCaret();
}

void TCustomCodeEdit::SetOverwriteCaret(TCodeEditCaretType Value) {
  if (overwriteCaret_ == Value) return;
  overwriteCaret_ = Value;
  InitializeCaret();
}

void TCustomCodeEdit::SetInsertMode(bool Value) {
  if (insertMode_ == Value) return;
  insertMode_ = Value;
  if (!IsDesigning()) InitializeCaret();
  StatusChanged({scInsertMode});
}

// Values are clamped to the range from 1 to INT_MAX - 1, so 0 is stored as 1.
void TCustomCodeEdit::SetMaxScrollWidth(int Value) { StoreMaxScrollWidth(MinMax(Value, 1, INT_MAX - 1)); }

void TCustomCodeEdit::StoreMaxScrollWidth(Int64 Value) {
  if (maxScrollWidth_ == Value) return;
  maxScrollWidth_ = Value;
  if (options_.Contains(eoScrollPastEol)) UpdateScrollBars();
}

// Negative limits are ignored. Undo and redo share one limit.
void TCustomCodeEdit::SetMaxUndo(int Value) {
  if (Value < 0) return;
  undoList_->SetMaxUndoActions(Value);
  redoList_->SetMaxUndoActions(Value);
}

void TCustomCodeEdit::SetModified(bool Value) {
  if (modified_ == Value) return;
  modified_ = Value;
  // When the text becomes unmodified under eoGroupUndo, the running undo group is closed before
  // the list is marked, so later edits do not join a group from before the mark.
  if (options_.Contains(eoGroupUndo) && !Value) document_->GroupBreak();
  undoList_->MarkUnmodified(!Value);
  StatusChanged({scModified});
}

void TCustomCodeEdit::SetOptions(TCodeEditorOptions Value) {
  if (Value == options_) return;
  bool dropFilesChanged = options_.Contains(eoDropFiles) != Value.Contains(eoDropFiles);
  TCodeEditorOptions old = options_;
  // The two differences together hold the options that were switched either way: from {A, B} to
  // {B, C} they give {A, C}. The scroll bars are updated only if one of those is a scroll option.
  bool scrollChanged = ((old - Value) + (Value - old)).ToMask() & CodeEditScrollOptions.ToMask();
  options_ = Value;
  // Leaving either scroll-past option clamps the view again. This runs after
  // the options are stored, so that the new limits apply at once.
  if (!options_.Contains(eoScrollPastEol)) SetLeftChar(leftChar_);
  if (!options_.Contains(eoScrollPastEof)) SetTopLine(topLine_);
  InternalSetCaretXY(CaretXY());
  if (options_.Contains(eoScrollPastEol)) {
    TBufferCoord bb = blockBegin_, be = blockEnd_;  // SetBlockBegin moves both ends
    SetBlockBegin(bb);
    SetBlockEnd(be);
  }
  // Without a window nothing is done here, because CreateWnd reads the stored option when it makes
  // one.
  if (dropFilesChanged && !IsDesigning() && HandleAllocated())
    AcceptDroppedFiles(Handle(), options_.Contains(eoDropFiles));
  bool special = options_.Contains(eoShowSpecialChars);
  if (special != showSpecialChars_) {
    showSpecialChars_ = special;
    Invalidate();
  }
  if (scrollChanged) UpdateScrollBars();
}

void TCustomCodeEdit::SetReadOnly(bool Value) {
  if (readOnly_ == Value) return;
  readOnly_ = Value;
  StatusChanged({scReadOnly});
}

void TCustomCodeEdit::SetRightEdge(int Value) {
  if (rightEdge_ == Value) return;
  rightEdge_ = Value;
  Invalidate();
}

void TCustomCodeEdit::SetRightEdgeColor(TColor Value) {
  if (rightEdgeColor_ == Value) return;
  rightEdgeColor_ = Value;
  if (HandleAllocated()) {
    // The edge lies at the left side of the column after it: for 80 that is the start of column
    // 81. If x is 650, the repainted strip covers pixels 649 and 650.
    int x = ColumnX(rightEdge_ + 1);
    TRect r{x - 1, 0, x + 1, ClientHeight()};
    InvalidateRect(r, false);
  }
}

void TCustomCodeEdit::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomCodeEdit::SetSearchEngine(TCodeEditSearchCustom* Value) {
  if (searchEngine_ == Value) return;
  if (searchEngine_) searchEngine_->RemoveFreeNotification(this);
  searchEngine_ = Value;
  if (searchEngine_) searchEngine_->FreeNotification(this);
}

void TCustomCodeEdit::SetSelectionMode(TCodeSelectionMode Value) {
  if (selectionMode_ == Value) return;
  selectionMode_ = Value;
  SetActiveSelectionMode(Value);
}

void TCustomCodeEdit::SetTabWidth(int Value) {
  // Clamping comes before the comparison, so 1000 counts as 256 and changes nothing if 256 is
  // already set.
  Value = MinMax(Value, 1, 256);
  if (Value == tabWidth_) return;
  tabWidth_ = Value;
  lines_->SetTabWidth(Value);
  Invalidate();
  // Tabs decide how wide a line is and so where it wraps, hence the rows are worked out again and
  // the gutter beside them is repainted.
  if (WordWrap()) {
    wordWrapPlugin_->Reset();
    InvalidateGutter();
  }
}

void TCustomCodeEdit::SetWordWrap(bool Value) {
  if (Value == WordWrap()) return;
  Invalidate();
  // The caret and the top row are display coordinates, which change meaning when wrapping is
  // switched, so both are evaluated before the plug-in comes or goes.
  TDisplayCoord caret = DisplayXY();
  bool caretInView = caret.Column >= leftChar_ && caret.Column <= leftChar_ + charsInWindow_ &&
                     caret.Row >= topLine_ && caret.Row <= topLine_ + linesInWindow_;
  int oldTopLine = RowToLine(topLine_);
  if (Value) {
    wordWrapPlugin_ = std::make_unique<TCodeWordWrapPlugin>(this);
    // Wrapped text starts unscrolled, so the first column and the matching text offset are set
    // together.
    leftChar_ = 1;
    textOffset_ = gutterWidth_ + 2;
  } else {
    wordWrapPlugin_.reset();
  }
  SetTopLine(LineToRow(oldTopLine));
  UpdateScrollBars();
  if (options_.Contains(eoScrollPastEol)) {
    InternalSetCaretXY(CaretXY());
    TBufferCoord bb = blockBegin_, be = blockEnd_;  // SetBlockBegin moves both ends
    SetBlockBegin(bb);
    SetBlockEnd(be);
  }
  // A caret that was out of view stays there, so the view does not jump away from what was being
  // read.
  if (caretInView) EnsureCursorPosVisible();
}

void TCustomCodeEdit::SetKeystrokes(TCodeEditKeyStrokes* Value) {
  if (!Value)
    keystrokes_->Clear();
  else
    keystrokes_->Assign(Value);
}

void TCustomCodeEdit::SetDefaultKeystrokes() { keystrokes_->ResetDefaults(); }

void TCustomCodeEdit::AddKey(TCodeEditorCommand Command, Word Key1, TShiftState SS1, Word Key2,
                             TShiftState SS2) {
  TCodeEditKeyStroke* k = keystrokes_->Add();
  k->SetKey(Key1);
  k->SetShift(SS1);
  k->SetKey2(Key2);
  k->SetShift2(SS2);
  k->SetCommand(Command);
}

// Lists the keystrokes found in one set but not in the other. A shortcut bound to different
// commands in the two sets appears in both lists, its own stroke under Added and the reference
// stroke under Removed. The entries point into the sets passed in, so they are usable only while
// those keep their strokes.
TCodeKeystrokeDiff DiffKeystrokes(const TCodeEditKeyStrokes& Own,
                                  const TCodeEditKeyStrokes& Reference) {
  TCodeKeystrokeDiff d;
  auto has = [](const TCodeEditKeyStrokes& set, const TCodeEditKeyStroke* k) {
    // Both parts of the shortcut must match, and the command as well. A negative index means that
    // the shortcut is not there.
    int i = set.FindShortcut2(k->ShortCut(), k->ShortCut2());
    return i >= 0 && set.Items(i)->Command() == k->Command();
  };
  for (int i = 0; i < Own.Count(); ++i)
    if (!has(Reference, Own.Items(i))) d.Added.push_back(Own.Items(i));
  for (int i = 0; i < Reference.Count(); ++i)
    if (!has(Own, Reference.Items(i))) d.Removed.push_back(Reference.Items(i));
  return d;
}

// ---------------------------------------------------------------------------
// Option object reactions

void TCustomCodeEdit::BookMarkOptionsChanged(TObject*) { InvalidateGutter(); }

void TCustomCodeEdit::SelectedColorsChanged(TObject*) { InvalidateSelection(); }

void TCustomCodeEdit::WordWrapGlyphChanged(TObject*) {
  if (!IsLoading()) InvalidateGutter();
}

void TCustomCodeEdit::MarkListChange(TObject*) { InvalidateGutter(); }

// The flag follows the undo list, so undoing back to the unmodified mark clears it again.
void TCustomCodeEdit::UpdateModified() { SetModified(!undoList_->IsUnmodified()); }

void TCustomCodeEdit::UndoRedoAdded(TObject* Sender) {
  UpdateModified();
  // A new edit makes the redo steps obsolete. A redo also adds to the undo list, and without the
  // InsideRedo() test the first redo would wipe the remaining ones. A group break changes no text,
  // so it leaves them alone too.
  if (Sender == undoList_ && !undoList_->InsideRedo() && undoList_->ItemCount() > 0 &&
      undoList_->PeekItem()->Reason() != TCodeUndoReason::crGroupBreak)
    redoList_->Clear();
  auto* list = dynamic_cast<TCodeEditUndoList*>(Sender);
  // Inside an undo block DoChange is held back until the depth is 0, so a compound edit is not
  // reported at each of its steps.
  if (list && list->BlockDepth() == 0) DoChange();
}

// ---------------------------------------------------------------------------
// Plug-ins

TCodeEditPlugin::TCodeEditPlugin(TCustomCodeEdit* AOwner) : owner_(AOwner) {
  // A plug-in may be made without an owner and is then entered in no list. Otherwise the editor's
  // list is created with its first plug-in, and the editor deletes whatever is still in it when it
  // goes.
  if (!owner_) return;
  if (!owner_->plugins_) owner_->plugins_ = std::make_unique<std::vector<TCodeEditPlugin*>>();
  owner_->plugins_->push_back(this);
}

TCodeEditPlugin::~TCodeEditPlugin() {
  // A plug-in deleted on its own takes itself off the list, so the editor does not delete it a
  // second time. When the editor does the deleting, owner_ is already null and this is skipped.
  if (owner_ && owner_->plugins_) {
    auto& v = *owner_->plugins_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}
