// The editor control in a form description: its key bindings are stored as
// the differences from a reference set (the ancestor's bindings, or the
// default set), so a form with the default bindings stores nothing.

#include "editor/control/CodeEdit.h"

namespace {

// A key binding as a stored collection item: its command (by name where it
// has one) and its two shortcuts.
class TStoredKeyStroke : public TCodeEditKeyStroke {
public:
  explicit TStoredKeyStroke(TCollection* c) : TCodeEditKeyStroke(c) {}

  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Command",
        [this](TReader& r) {
          int cmd = 0;
          // NextValue looks ahead without consuming anything, so a command is accepted either as
          // an identifier or as a plain number, the two forms the writer below produces. An
          // identifier that names no command stops loading with EReadError.
          if (r.NextValue() == TValueType::vaIdent) {
            AnsiString ident = r.ReadIdent();
            if (!IdentToEditorCommand(ident, cmd)) throw EReadError("Invalid property value");
          } else {
            cmd = static_cast<int>(r.ReadInteger());
          }
          SetCommand(static_cast<TCodeEditorCommand>(cmd));
        },
        [this](TWriter& w) {
          AnsiString ident;
          if (EditorCommandToIdent(Command(), ident))
            w.WriteIdent(ident);
          else
            w.WriteInteger(Command());
        },
        true);
    Filer->DefineProperty(
        "ShortCut", [this](TReader& r) { SetChord(static_cast<TShortCut>(r.ReadInteger()), false); },
        [this](TWriter& w) { w.WriteInteger(ShortCut()); }, true);
    // Stored only when a second shortcut exists; the first one is written even when it is 0.
    Filer->DefineProperty(
        "ShortCut2", [this](TReader& r) { SetChord(static_cast<TShortCut>(r.ReadInteger()), true); },
        [this](TWriter& w) { w.WriteInteger(ShortCut2()); }, ShortCut2() != 0);
  }

private:
  // Splits a packed shortcut into the key and shift state that a binding keeps separately, for the
  // first or the second chord.
  void SetChord(TShortCut sc, bool second) {
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(sc, key, shift);
    if (second) {
      SetKey2(key);
      SetShift2(shift);
    } else {
      SetKey(key);
      SetShift(shift);
    }
  }
};

// The factory creates TStoredKeyStroke items, so items made while reading or by Add carry the
// DefineProperties above.
class TStoredKeyStrokes : public TCollection {
public:
  TStoredKeyStrokes()
      : TCollection([](TCollection* c) -> TCollectionItem* { return new TStoredKeyStroke(c); }) {}
  TCodeEditKeyStroke* Items(int i) const { return static_cast<TCodeEditKeyStroke*>(TCollection::Items(i)); }
  void AddCopy(const TCodeEditKeyStroke* k) {
    auto* item = static_cast<TCodeEditKeyStroke*>(Add());
    item->SetCommand(k->Command());
    item->SetKey(k->Key());
    item->SetShift(k->Shift());
    item->SetKey2(k->Key2());
    item->SetShift2(k->Shift2());
  }
};

}  // namespace

void TCustomCodeEdit::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  TCodeEditKeyStrokes defaults(nullptr);
  const TCodeEditKeyStrokes* reference = &defaults;
  // A form that inherits from another is compared with its ancestor's bindings, so only what it
  // changed itself is stored. The defaults are filled in only when there is no such ancestor.
  if (auto* ancestor = dynamic_cast<TCustomCodeEdit*>(Filer->Ancestor()))
    reference = ancestor->Keystrokes();
  else
    defaults.ResetDefaults();
  TCodeKeystrokeDiff diff = DiffKeystrokes(*keystrokes_, *reference);

  Filer->DefineProperty(
      "RemovedKeystrokes",
      [this](TReader& r) {
        TStoredKeyStrokes removed;
        r.ReadCollection(&removed);
        for (int i = 0; i < removed.Count(); ++i) {
          TCodeEditKeyStroke* k = removed.Items(i);
          // Both shortcuts and the command must match before a binding is deleted. A shortcut that
          // now runs another command keeps its binding, and an entry that is not found is skipped.
          int at = keystrokes_->FindShortcut2(k->ShortCut(), k->ShortCut2());
          if (at >= 0 && keystrokes_->Items(at)->Command() == k->Command()) keystrokes_->Delete(at);
        }
      },
      [&diff](TWriter& w) {
        // The differences are copied into a temporary collection because its items know how to
        // write themselves in the stored form. The lambda holds diff by reference, so it must run
        // before this method returns.
        TStoredKeyStrokes removed;
        for (TCodeEditKeyStroke* k : diff.Removed) removed.AddCopy(k);
        w.WriteCollection(&removed);
      },
      !diff.Removed.empty());
  Filer->DefineProperty(
      "AddedKeystrokes",
      [this](TReader& r) {
        TStoredKeyStrokes added;
        r.ReadCollection(&added);
        for (int i = 0; i < added.Count(); ++i) {
          TCodeEditKeyStroke* k = added.Items(i);
          // Replays the stored entry as an ordinary key addition on top of the bindings already
          // present.
          AddKey(k->Command(), k->Key(), k->Shift(), k->Key2(), k->Shift2());
        }
      },
      [&diff](TWriter& w) {
        TStoredKeyStrokes added;
        for (TCodeEditKeyStroke* k : diff.Added) added.AddCopy(k);
        w.WriteCollection(&added);
      },
      !diff.Added.empty());
}
