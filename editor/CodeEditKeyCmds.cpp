/*
 * Maps editor commands to names, binds them to keys and runs chains of keyboard and mouse
 * handlers. One table serves name lookup in both directions and also supplies the text shown for a
 * key stroke. A stroke holds a command with one key combination and optionally a second; the
 * collection searches its strokes by these combinations, and the stroke's shortcut setters use
 * that search to refuse duplicates. ResetDefaults fills the collection through AddKey. The handler
 * chains are independent of the strokes, and each kind of event has its own flag against re-entry.
 */
#include "editor/CodeEditKeyCmds.h"

#include <iterator>

#include "platform/core/ScopeGuard.h"

namespace {

struct CommandName {
  TCodeEditorCommand code;
  const char* name;
};

// Both lookups scan from the top and stop at the first match, so each code and each name should
// appear once. A command left out can still be bound, but is then shown as a number.
const CommandName kCommandNames[] = {
    {ecNone, "ecNone"},
    {ecLeft, "ecLeft"},
    {ecRight, "ecRight"},
    {ecUp, "ecUp"},
    {ecDown, "ecDown"},
    {ecWordLeft, "ecWordLeft"},
    {ecWordRight, "ecWordRight"},
    {ecLineStart, "ecLineStart"},
    {ecLineEnd, "ecLineEnd"},
    {ecPageUp, "ecPageUp"},
    {ecPageDown, "ecPageDown"},
    {ecPageLeft, "ecPageLeft"},
    {ecPageRight, "ecPageRight"},
    {ecPageTop, "ecPageTop"},
    {ecPageBottom, "ecPageBottom"},
    {ecEditorTop, "ecEditorTop"},
    {ecEditorBottom, "ecEditorBottom"},
    {ecGotoXY, "ecGotoXY"},
    {ecSelLeft, "ecSelLeft"},
    {ecSelRight, "ecSelRight"},
    {ecSelUp, "ecSelUp"},
    {ecSelDown, "ecSelDown"},
    {ecSelWordLeft, "ecSelWordLeft"},
    {ecSelWordRight, "ecSelWordRight"},
    {ecSelLineStart, "ecSelLineStart"},
    {ecSelLineEnd, "ecSelLineEnd"},
    {ecSelPageUp, "ecSelPageUp"},
    {ecSelPageDown, "ecSelPageDown"},
    {ecSelPageLeft, "ecSelPageLeft"},
    {ecSelPageRight, "ecSelPageRight"},
    {ecSelPageTop, "ecSelPageTop"},
    {ecSelPageBottom, "ecSelPageBottom"},
    {ecSelEditorTop, "ecSelEditorTop"},
    {ecSelEditorBottom, "ecSelEditorBottom"},
    {ecSelGotoXY, "ecSelGotoXY"},
    {ecSelWord, "ecSelWord"},
    {ecSelectAll, "ecSelectAll"},
    {ecCopy, "ecCopy"},
    {ecScrollUp, "ecScrollUp"},
    {ecScrollDown, "ecScrollDown"},
    {ecScrollLeft, "ecScrollLeft"},
    {ecScrollRight, "ecScrollRight"},
    {ecInsertMode, "ecInsertMode"},
    {ecOverwriteMode, "ecOverwriteMode"},
    {ecToggleMode, "ecToggleMode"},
    {ecNormalSelect, "ecNormalSelect"},
    {ecColumnSelect, "ecColumnSelect"},
    {ecLineSelect, "ecLineSelect"},
    {ecMatchBracket, "ecMatchBracket"},
    {ecCommentBlock, "ecCommentBlock"},
    {ecGotoMarker0, "ecGotoMarker0"},
    {ecGotoMarker1, "ecGotoMarker1"},
    {ecGotoMarker2, "ecGotoMarker2"},
    {ecGotoMarker3, "ecGotoMarker3"},
    {ecGotoMarker4, "ecGotoMarker4"},
    {ecGotoMarker5, "ecGotoMarker5"},
    {ecGotoMarker6, "ecGotoMarker6"},
    {ecGotoMarker7, "ecGotoMarker7"},
    {ecGotoMarker8, "ecGotoMarker8"},
    {ecGotoMarker9, "ecGotoMarker9"},
    {ecSetMarker0, "ecSetMarker0"},
    {ecSetMarker1, "ecSetMarker1"},
    {ecSetMarker2, "ecSetMarker2"},
    {ecSetMarker3, "ecSetMarker3"},
    {ecSetMarker4, "ecSetMarker4"},
    {ecSetMarker5, "ecSetMarker5"},
    {ecSetMarker6, "ecSetMarker6"},
    {ecSetMarker7, "ecSetMarker7"},
    {ecSetMarker8, "ecSetMarker8"},
    {ecSetMarker9, "ecSetMarker9"},
    {ecContextHelp, "ecContextHelp"},
    {ecDeleteLastChar, "ecDeleteLastChar"},
    {ecDeleteChar, "ecDeleteChar"},
    {ecDeleteWord, "ecDeleteWord"},
    {ecDeleteLastWord, "ecDeleteLastWord"},
    {ecDeleteBOL, "ecDeleteBOL"},
    {ecDeleteEOL, "ecDeleteEOL"},
    {ecDeleteLine, "ecDeleteLine"},
    {ecClearAll, "ecClearAll"},
    {ecLineBreak, "ecLineBreak"},
    {ecInsertLine, "ecInsertLine"},
    {ecChar, "ecChar"},
    {ecImeStr, "ecImeStr"},
    {ecUndo, "ecUndo"},
    {ecRedo, "ecRedo"},
    {ecCut, "ecCut"},
    {ecPaste, "ecPaste"},
    {ecBlockIndent, "ecBlockIndent"},
    {ecBlockUnindent, "ecBlockUnindent"},
    {ecTab, "ecTab"},
    {ecShiftTab, "ecShiftTab"},
    {ecUpperCase, "ecUpperCase"},
    {ecLowerCase, "ecLowerCase"},
    {ecToggleCase, "ecToggleCase"},
    {ecTitleCase, "ecTitleCase"},
    {ecUpperCaseBlock, "ecUpperCaseBlock"},
    {ecLowerCaseBlock, "ecLowerCaseBlock"},
    {ecToggleCaseBlock, "ecToggleCaseBlock"},
    {ecString, "ecString"},
    {ecAutoCompletion, "ecAutoCompletion"},
    {ecUserFirst, "ecUserFirst"},
};
// Stops the build when an entry is added or dropped without adjusting the count. It does not check
// that a code and its name belong together.
static_assert(std::size(kCommandNames) == 101);

// Virtual keys of the default set.
constexpr Word kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kPrior = 0x21, kNext = 0x22, kEnd = 0x23,
               kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D,
               kDelete = 0x2E, kF1 = 0x70;

}  // namespace

// Takes an int so that any number can be asked about. Ident is written only on success, and
// EditorCommandToCodeString relies on the false result for its fallback.
bool EditorCommandToIdent(int Command, AnsiString& Ident) {
  for (const auto& c : kCommandNames) {
    if (c.code == Command) {
      Ident = c.name;
      return true;
    }
  }
  return false;
}

// The name must match exactly, including case. Command keeps its old value when nothing matches.
bool IdentToEditorCommand(const AnsiString& Ident, int& Command) {
  for (const auto& c : kCommandNames) {
    if (Ident == c.name) {
      Command = c.code;
      return true;
    }
  }
  return false;
}

AnsiString EditorCommandToCodeString(TCodeEditorCommand Command) {
  AnsiString ident;
  // A command without a name is written as its decimal number, so the result still identifies it.
  if (!EditorCommandToIdent(Command, ident)) ident = IntToStr(Command);
  return ident;
}

// ---------------------------------------------------------------------------
// Key strokes

void TCodeEditKeyStroke::SetShortCut(TShortCut Value) {
  Word newKey = 0;
  TShiftState newShift;
  ShortCutToKey(Value, newKey, newShift);
  // A shortcut of 0 means no key, and any number of strokes may have none, so it is not checked
  // for duplicates.
  if (Value != 0) {
    // A stroke outside a TCodeEditKeyStrokes collection has no siblings to compare with and takes
    // any value.
    if (auto* strokes = dynamic_cast<TCodeEditKeyStrokes*>(Collection())) {
      // The new first combination is checked together with the present second one. Two strokes may
      // therefore both start with Ctrl+K as long as their second combinations differ.
      const int dup = strokes->FindKeycode2(newKey, newShift, key2_, shift2_);
      // Finding this stroke itself is no conflict, so setting the same shortcut again is allowed.
      // The exception comes before any field changes and leaves the stroke as it was.
      if (dup >= 0 && strokes->Items(dup) != this) throw ECodeKeyError("Shortcut already exists");
    }
  }
  if (newKey != key_) key_ = newKey;
  if (newShift != shift_) shift_ = newShift;
}

void TCodeEditKeyStroke::SetShortCut2(TShortCut Value) {
  Word newKey = 0;
  TShiftState newShift;
  ShortCutToKey(Value, newKey, newShift);
  if (Value != 0) {
    if (auto* strokes = dynamic_cast<TCodeEditKeyStrokes*>(Collection())) {
      // Mirrors SetShortCut: here the first combination is the present one and the second is new.
      // When a stroke gets both, the order of the two calls matters, because each check sees the
      // other half as it stands at that moment.
      const int dup = strokes->FindKeycode2(key_, shift_, newKey, newShift);
      if (dup >= 0 && strokes->Items(dup) != this) throw ECodeKeyError("Shortcut already exists");
    }
  }
  if (newKey != key2_) key2_ = newKey;
  if (newShift != shift2_) shift2_ = newShift;
}

void TCodeEditKeyStroke::Assign(TPersistent* Source) {
  // Fields are copied directly, without the duplicate check of the shortcut setters, so a copy may
  // carry the same keys as its source within one collection.
  if (auto* src = dynamic_cast<TCodeEditKeyStroke*>(Source)) {
    command_ = src->command_;
    key_ = src->key_;
    key2_ = src->key2_;
    shift_ = src->shift_;
    shift2_ = src->shift2_;
    return;
  }
  TCollectionItem::Assign(Source);
}

// Gives, for example, "ecCopy - Ctrl+C"; a second combination follows after a blank, and only if
// its key is set.
AnsiString TCodeEditKeyStroke::DisplayName() const {
  AnsiString result = EditorCommandToCodeString(command_);
  result += " - ";
  result += ShortCutToText(ShortCut());
  if (key2_ != 0) {
    result += ' ';
    result += ShortCutToText(ShortCut2());
  }
  if (result.empty()) result = TCollectionItem::DisplayName();
  return result;
}

// ---------------------------------------------------------------------------
// Key-stroke collection

TCodeEditKeyStrokes::TCodeEditKeyStrokes(TPersistent* AOwner)
    : TCollection([](TCollection* c) -> TCollectionItem* { return new TCodeEditKeyStroke(c); }) {
  // The factory passed to TCollection above makes every new item a TCodeEditKeyStroke.
  SetOwner(AOwner);
}

void TCodeEditKeyStrokes::AddKey(TCodeEditorCommand ACmd, Word AKey, TShiftState AShift) {
  // The stroke joins the collection before it has a key or command, which is why a failure in one
  // of the setters has to take it out again. Only the first combination is set here.
  TCodeEditKeyStroke* stroke = Add();
  // A stroke that cannot be set up leaves the collection again.
  ScopeGuard remove([&] { delete stroke; });
  stroke->SetKey(AKey);
  stroke->SetShift(AShift);
  stroke->SetCommand(ACmd);
  // From here on the collection keeps the stroke. Any further step that can fail belongs above
  // this line.
  remove.Dismiss();
}

int TCodeEditKeyStrokes::FindKeycode(Word Code, TShiftState SS) const {
  for (int i = 0; i < Count(); ++i) {
    const TCodeEditKeyStroke* k = Items(i);
    // A stroke with a second key is passed over even if its first combination matches, because
    // that combination alone does not complete it. FindKeycode2 finds such strokes.
    if (k->Key() == Code && k->Shift() == SS && k->Key2() == 0) return i;
  }
  return -1;
}

// All four parts must match. With Code2 0 and an empty SS2 it finds strokes of a single
// combination, which is how SetShortCut checks a stroke without a second key.
int TCodeEditKeyStrokes::FindKeycode2(Word Code1, TShiftState SS1, Word Code2, TShiftState SS2) const {
  for (int i = 0; i < Count(); ++i) {
    const TCodeEditKeyStroke* k = Items(i);
    if (k->Key() == Code1 && k->Shift() == SS1 && k->Key2() == Code2 && k->Shift2() == SS2) return i;
  }
  return -1;
}

// The same search as FindKeycode2, but on packed shortcut values. The first match is returned, or
// -1 if there is none.
int TCodeEditKeyStrokes::FindShortcut2(TShortCut SC, TShortCut SC2) const {
  for (int i = 0; i < Count(); ++i) {
    const TCodeEditKeyStroke* k = Items(i);
    if (k->ShortCut() == SC && k->ShortCut2() == SC2) return i;
  }
  return -1;
}

void TCodeEditKeyStrokes::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeEditKeyStrokes*>(Source)) {
    // Without this test, assigning a collection to itself would clear the strokes it is about to
    // copy.
    if (src == this) return;
    BeginUpdate();
    // The guard pairs EndUpdate with BeginUpdate even if copying a stroke throws.
    ScopeGuard endUpdate([&] { EndUpdate(); });
    Clear();
    for (int i = 0; i < src->Count(); ++i) Add()->Assign(src->Items(i));
    return;
  }
  TPersistent::Assign(Source);
}

// Discards all present strokes, custom ones included, and builds the default set within one
// update. A command may be bound several times: ecCopy gets both Ctrl+Insert and Ctrl+C.
void TCodeEditKeyStrokes::ResetDefaults() {
  using S = TShiftStateE;
  const TShiftState none{}, shift{S::ssShift}, ctrl{S::ssCtrl}, shiftCtrl{S::ssShift, S::ssCtrl},
      alt{S::ssAlt}, shiftAlt{S::ssShift, S::ssAlt};
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  Clear();
  AddKey(ecUp, kUp, none);
  AddKey(ecSelUp, kUp, shift);
  AddKey(ecScrollUp, kUp, ctrl);
  AddKey(ecDown, kDown, none);
  AddKey(ecSelDown, kDown, shift);
  AddKey(ecScrollDown, kDown, ctrl);
  AddKey(ecLeft, kLeft, none);
  AddKey(ecSelLeft, kLeft, shift);
  AddKey(ecWordLeft, kLeft, ctrl);
  AddKey(ecSelWordLeft, kLeft, shiftCtrl);
  AddKey(ecRight, kRight, none);
  AddKey(ecSelRight, kRight, shift);
  AddKey(ecWordRight, kRight, ctrl);
  AddKey(ecSelWordRight, kRight, shiftCtrl);
  AddKey(ecPageDown, kNext, none);
  AddKey(ecSelPageDown, kNext, shift);
  AddKey(ecPageBottom, kNext, ctrl);
  AddKey(ecSelPageBottom, kNext, shiftCtrl);
  AddKey(ecPageUp, kPrior, none);
  AddKey(ecSelPageUp, kPrior, shift);
  AddKey(ecPageTop, kPrior, ctrl);
  AddKey(ecSelPageTop, kPrior, shiftCtrl);
  AddKey(ecLineStart, kHome, none);
  AddKey(ecSelLineStart, kHome, shift);
  AddKey(ecEditorTop, kHome, ctrl);
  AddKey(ecSelEditorTop, kHome, shiftCtrl);
  AddKey(ecLineEnd, kEnd, none);
  AddKey(ecSelLineEnd, kEnd, shift);
  AddKey(ecEditorBottom, kEnd, ctrl);
  AddKey(ecSelEditorBottom, kEnd, shiftCtrl);
  AddKey(ecToggleMode, kInsert, none);
  AddKey(ecCopy, kInsert, ctrl);
  AddKey(ecCut, kDelete, shift);
  AddKey(ecPaste, kInsert, shift);
  AddKey(ecDeleteChar, kDelete, none);
  AddKey(ecDeleteLastChar, kBack, none);
  AddKey(ecDeleteLastChar, kBack, shift);
  AddKey(ecDeleteLastWord, kBack, ctrl);
  AddKey(ecUndo, kBack, alt);
  AddKey(ecRedo, kBack, shiftAlt);
  AddKey(ecLineBreak, kReturn, none);
  AddKey(ecLineBreak, kReturn, shift);
  AddKey(ecTab, kTab, none);
  AddKey(ecShiftTab, kTab, shift);
  AddKey(ecContextHelp, kF1, none);
  // The virtual-key codes of letters and digits equal their ASCII capitals and digits, so the
  // literals serve as key codes. Lower case would be wrong: 'a' is 0x61, the code of the numeric
  // keypad's 1.
  AddKey(ecSelectAll, 'A', ctrl);
  AddKey(ecCopy, 'C', ctrl);
  AddKey(ecPaste, 'V', ctrl);
  AddKey(ecCut, 'X', ctrl);
  AddKey(ecBlockIndent, 'I', shiftCtrl);
  AddKey(ecBlockUnindent, 'U', shiftCtrl);
  AddKey(ecLineBreak, 'M', ctrl);
  AddKey(ecInsertLine, 'N', ctrl);
  AddKey(ecDeleteWord, 'T', ctrl);
  AddKey(ecDeleteLine, 'Y', ctrl);
  AddKey(ecDeleteEOL, 'Y', shiftCtrl);
  AddKey(ecUndo, 'Z', ctrl);
  AddKey(ecRedo, 'Z', shiftCtrl);
  // Relies on the ten marker commands having consecutive values: n = 3 binds ecGotoMarker0 + 3,
  // that is ecGotoMarker3, to Ctrl+3.
  for (int n = 0; n <= 9; ++n)
    AddKey(static_cast<TCodeEditorCommand>(ecGotoMarker0 + n), static_cast<Word>('0' + n), ctrl);
  // The same digits with Shift added set the marker that Ctrl alone jumps to, again counting on
  // consecutive command values.
  for (int n = 0; n <= 9; ++n)
    AddKey(static_cast<TCodeEditorCommand>(ecSetMarker0 + n), static_cast<Word>('0' + n), shiftCtrl);
  // Shift+Ctrl+N does not clash with Ctrl+N for ecInsertLine, since lookups compare the whole
  // shift state.
  AddKey(ecNormalSelect, 'N', shiftCtrl);
  AddKey(ecColumnSelect, 'C', shiftCtrl);
  AddKey(ecLineSelect, 'L', shiftCtrl);
  AddKey(ecMatchBracket, 'B', shiftCtrl);
}

// ---------------------------------------------------------------------------
// Handler chains

namespace {

// Sets a chain's re-entry flag for the length of one run.
class RunGuard {
public:
  // The flag is held by reference and so must outlive the guard. Clearing it in the destructor
  // frees the chain even when a handler throws; otherwise later events of that kind would be
  // ignored.
  explicit RunGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunGuard() { flag_ = false; }
  // A copy would clear the flag when it is destroyed, while the first guard's run is still going
  // on.
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

private:
  bool& flag_;
};

}  // namespace

void TCodeEditKbdHandler::ExecuteKeyPress(TObject* Sender, char& Key) {
  // A handler that causes another key press on the same object gets no nested run, which prevents
  // endless recursion. Its other chains can still run, as their flags are separate.
  if (inKeyPress_) return;
  RunGuard guard(inKeyPress_);
  // The condition reads the caller's Key through a reference, so it turns false as soon as Key
  // becomes '\0', the sign that the key has been dealt with.
  keyPressChain_.RunBackwards([&] { return Key != '\0'; }, Sender, Key);
}

void TCodeEditKbdHandler::ExecuteKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (inKeyDown_) return;
  RunGuard guard(inKeyDown_);
  // Key is a virtual-key code here, and 0 marks it as dealt with. Being a reference, it also tells
  // the caller.
  keyDownChain_.RunBackwards([&] { return Key != 0; }, Sender, Key, Shift);
}

void TCodeEditKbdHandler::ExecuteKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
  if (inKeyUp_) return;
  RunGuard guard(inKeyUp_);
  keyUpChain_.RunBackwards([&] { return Key != 0; }, Sender, Key, Shift);
}

void TCodeEditKbdHandler::ExecuteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                           int X, int Y) {
  if (inMouseDown_) return;
  RunGuard guard(inMouseDown_);
  // Mouse events have no value that marks them as dealt with, so the condition is constantly true.
  mouseDownChain_.RunBackwards([] { return true; }, Sender, Button, Shift, X, Y);
}

void TCodeEditKbdHandler::ExecuteMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                         int X, int Y) {
  if (inMouseUp_) return;
  RunGuard guard(inMouseUp_);
  mouseUpChain_.RunBackwards([] { return true; }, Sender, Button, Shift, X, Y);
}

void TCodeEditKbdHandler::ExecuteMouseCursor(TObject* Sender, const TBufferCoord& aLineCharPos,
                                             TCursor& aCursor) {
  // Asking for the cursor again from within a cursor handler returns at once and leaves aCursor as
  // it was passed in.
  if (inMouseCursor_) return;
  RunGuard guard(inMouseCursor_);
  // The answer travels back through aCursor, and the constant condition means that choosing a
  // cursor does not end the run.
  mouseCursorChain_.RunBackwards([] { return true; }, Sender, aLineCharPos, aCursor);
}
