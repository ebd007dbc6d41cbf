/*
 * Keeps wide strings with an attached object pointer in one vector and moves them between lists,
 * 1251 string lists and form streams. Insertions go through Insert, which does the range check,
 * the growth and the change notice. Assign and ReadStrings wrap their work in BeginUpdate and
 * EndUpdate, so that a listener hears of one change instead of one per entry. The object pointers
 * are only carried along: nothing here deletes them.
 */
#include "themes/SkinStrUtils.h"

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/WideCompare.h"
#include "toolbars/BarCommon.h"

void TStringListW::IndexError(int Index) {
  throw EStringListError(Format("List index out of bounds (%d)", {Index}));
}

int TStringListW::AddObject(const WideString& S, TObject* AObject) {
  const int index = Count();
  Insert(index, S, AObject);
  return index;
}

void TStringListW::Insert(int Index, const WideString& S, TObject* AObject) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (Count() == capacity_) {
    // Grows in steps that widen with the list: from 0 the capacities run 4, 8, 12, 28, 44, 60, 76,
    // 95. The vector is reserved to the same figure.
    const int delta = capacity_ >= 65 ? capacity_ / 4 : (capacity_ >= 9 ? 16 : 4);
    capacity_ += delta;
    items_.reserve(static_cast<size_t>(capacity_));
  }
  items_.insert(items_.begin() + Index, Item{S, AObject});
  Changed();
}

WideString TStringListW::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return items_[static_cast<size_t>(Index)].string;
}

TObject* TStringListW::Objects(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return items_[static_cast<size_t>(Index)].object;
}

int TStringListW::IndexOf(const WideString& S) const {
  // The first match wins. The comparison is virtual and follows the case setting, so a change of
  // CaseSensitive changes what is found.
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].string, S) == 0) return i;
  return -1;
}

int TStringListW::CompareStrings(const WideString& A, const WideString& B) const {
  if (caseSensitive_) return A < B ? -1 : (A == B ? 0 : 1);
  return WideCompareText(A, B);
}

void TStringListW::Clear() {
  items_.clear();
  items_.shrink_to_fit();
  capacity_ = 0;
  Changed();
}

void TStringListW::BeginUpdate() { ++updateCount_; }

void TStringListW::EndUpdate() {
  // A surplus call is ignored, so the count cannot go below zero and silence later notices.
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) Changed();
}

void TStringListW::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TStringListW::AddFromAnsi(TStrings* Source) {
  for (int i = 0; i < Source->Count(); ++i) AddObject(AnsiToWide(Source->Strings(i)), Source->Objects(i));
}

void TStringListW::AddFromWide(TStringListW* Source) {
  // A list assigned to itself keeps what it had.
  const std::vector<Item> copy = Source->items_;
  for (const Item& it : copy) AddObject(it.string, it.object);
}

void TStringListW::Assign(TPersistent* Source) {
  if (Source == this) return;
  auto* wide = dynamic_cast<TStringListW*>(Source);
  auto* ansi = dynamic_cast<TStrings*>(Source);
  if (wide || ansi) {
    BeginUpdate();
    ScopeGuard endUpdate([this] { EndUpdate(); });
    // Must come before the Add calls, which append to what is there.
    Clear();
    if (wide) AddFromWide(wide);
    else AddFromAnsi(ansi);
    return;
  }
  TPersistent::Assign(Source);
}

void TStringListW::AssignTo(TPersistent* Dest) {
  if (auto* ansi = dynamic_cast<TStrings*>(Dest)) {
    ansi->BeginUpdate();
    ScopeGuard endUpdate([ansi] { ansi->EndUpdate(); });
    ansi->Clear();
    for (const Item& it : items_) ansi->AddObject(WideToAnsi(it.string), it.object);
    return;
  }
  TPersistent::AssignTo(Dest);
}

bool TStringListW::SameAsAncestor(TPersistent* Ancestor) const {
  auto* a = dynamic_cast<TStringListW*>(Ancestor);
  // Without an ancestor list only an empty list counts as unchanged, so nothing is written for it.
  // Objects are not compared, as they are not streamed either.
  if (!a) return Count() == 0;
  if (a->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (a->items_[static_cast<size_t>(i)].string != items_[static_cast<size_t>(i)].string) return false;
  return true;
}

void TStringListW::DefineProperties(TFiler* Filer) {
  Filer->DefineProperty(
      "Strings", [this](TReader& r) { ReadStrings(r); }, [this](TWriter& w) { WriteStrings(w); },
      !SameAsAncestor(Filer->Ancestor()));
}

void TStringListW::WriteStrings(TWriter& Writer) {
  Writer.WriteListBegin();
  for (const Item& it : items_) WriteWideStringProperty(Writer, it.string);
  Writer.WriteListEnd();
}

void TStringListW::ReadStrings(TReader& Reader) {
  // Taken ahead of the list's opening mark, because SkipValue has to start at the head of the
  // value.
  const Int64 start = Reader.Stream().Position();
  BeginUpdate();
  ScopeGuard endUpdate([this] { EndUpdate(); });
  try {
    Reader.ReadListBegin();
    // Stands after ReadListBegin: if that call throws, the former entries are still there.
    Clear();
    while (!Reader.EndOfList()) Add(ReadWideStringProperty(Reader));
    Reader.ReadListEnd();
  } catch (const Exception&) {
    // The entries read so far stay; the rest of the list is passed over so
    // that the properties after it are read from their own place. When
    // even that fails the form data cannot be read on.
    ShowMessage("could not read stringlistw property");
    Reader.Stream().SetPosition(start);
    Reader.SkipValue();
  }
}

WideString WideStringOfChar(char16_t Ch, int N) {
  return N <= 0 ? WideString() : WideString(static_cast<size_t>(N), Ch);
}
