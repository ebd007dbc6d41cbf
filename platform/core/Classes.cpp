#include "platform/core/Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <typeinfo>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/detail/SafeFile.h"

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  // Reached when neither side knows the other: the class library's error.
  AnsiString src = ClassName();
  if (Dest == this) src = "nil";
  throw EConvertError(Format("Cannot assign a %s to a %s", {src, Dest->ClassName()}));
}

// ---------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everyone who asked that this component goes away.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    c->RemoveNotification(this);
    c->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  // Case is folded byte for byte, so only names of the same length can
  // match; most components have none, and a window checking each new name
  // against hundreds of them compares no more than it must.
  for (TComponent* c : components_)
    if (c->name_.size() == name.size() && SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent->name_.empty() && FindComponent(AComponent->name_))
    throw EInvalidOperation(Format("A component named %s already exists", {AComponent->name_}));
  if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  Notification(AComponent, TOperation::opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // Owned components are freed last first; each removes itself on the way.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    Remove(c);
    delete c;
  }
}

void TComponent::Destroying() {
  if (state_.Contains(TComponentStateE::csDestroying)) return;
  state_.Include(TComponentStateE::csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::SetName(const AnsiString& NewName) {
  if (NewName == name_) return;
  if (owner_ && !NewName.empty()) {
    TComponent* other = owner_->FindComponent(NewName);
    if (other && other != this)
      throw EInvalidOperation(Format("A component named %s already exists", {NewName}));
  }
  name_ = NewName;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
    freeNotifies_.push_back(AComponent);
    AComponent->FreeNotification(this);
  }
  state_.Include(TComponentStateE::csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  RemoveNotification(AComponent);
  if (AComponent) AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* c) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), c);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // An insertion is told to the new owner alone: nothing acts on another
  // component's arrival, and telling every owned component of each one
  // made a window of n components cost n * n calls to build.
  if (Operation != TOperation::opRemove) return;
  if (AComponent) RemoveNotification(AComponent);
  // Owned components hear of a removal too, as in the class library.
  for (size_t i = components_.size(); i > 0; --i) {
    if (i - 1 < components_.size()) components_[i - 1]->Notification(AComponent, Operation);
  }
}

void TComponent::BeginLoading() {
  state_.Include(TComponentStateE::csLoading);
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::Loaded() { state_.Exclude(TComponentStateE::csLoading); }

// ---------------------------------------------------------------------------
// TList

TList::~TList() = default;

void TList::Error(int index) const { throw EListError(Format("List index out of bounds (%d)", {index})); }

void TList::SetCount(int n) {
  if (n < 0) throw EListError(Format("List count out of bounds (%d)", {n}));
  if (n < Count()) {
    for (int i = Count() - 1; i >= n; --i) {
      void* p = items_[static_cast<size_t>(i)];
      items_.pop_back();
      if (p) Notify(p, false);
    }
  } else {
    items_.resize(static_cast<size_t>(n), nullptr);
  }
}

void TList::SetCapacity(int n) {
  if (n < Count()) throw EListError(Format("List capacity out of bounds (%d)", {n}));
  items_.reserve(static_cast<size_t>(n));
}

void* TList::Items(int index) const {
  if (index < 0 || index >= Count()) Error(index);
  return items_[static_cast<size_t>(index)];
}

void TList::SetItems(int index, void* p) {
  if (index < 0 || index >= Count()) Error(index);
  void* old = items_[static_cast<size_t>(index)];
  if (old == p) return;
  items_[static_cast<size_t>(index)] = p;
  if (old) Notify(old, false);
  if (p) Notify(p, true);
}

int TList::Add(void* p) {
  items_.push_back(p);
  if (p) Notify(p, true);
  return Count() - 1;
}

void TList::Insert(int index, void* p) {
  if (index < 0 || index > Count()) Error(index);
  items_.insert(items_.begin() + index, p);
  if (p) Notify(p, true);
}

void TList::Delete(int index) {
  if (index < 0 || index >= Count()) Error(index);
  void* p = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  if (p) Notify(p, false);
}

int TList::Remove(void* p) {
  int i = IndexOf(p);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* p) {
  int i = IndexOf(p);
  if (i < 0) return nullptr;
  items_.erase(items_.begin() + i);
  return p;
}

int TList::IndexOf(void* p) const {
  auto it = std::find(items_.begin(), items_.end(), p);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Exchange(int a, int b) {
  if (a < 0 || a >= Count()) Error(a);
  if (b < 0 || b >= Count()) Error(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

void TList::Move(int cur, int dst) {
  if (cur == dst) return;
  if (dst < 0 || dst >= Count()) Error(dst);
  if (cur < 0 || cur >= Count()) Error(cur);
  void* p = items_[static_cast<size_t>(cur)];
  items_.erase(items_.begin() + cur);
  items_.insert(items_.begin() + dst, p);
}

void* TList::First() const { return Items(0); }
void* TList::Last() const { return Items(Count() - 1); }
void TList::Clear() { SetCount(0); }
void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  std::stable_sort(items_.begin(), items_.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Notify(void*, bool) {}

TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(void* p, bool added) {
  if (!added && owns_) delete static_cast<TObject*>(p);
}

// ---------------------------------------------------------------------------
// Collections

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* c) {
  if (c == collection_) return;
  if (collection_) collection_->RemoveItem(this);
  if (c) c->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& v = collection_->items_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TCollectionItem::SetIndex(int value) {
  int cur = Index();
  if (cur < 0 || value == cur || value < 0) return;
  auto& v = collection_->items_;
  if (value >= static_cast<int>(v.size())) value = static_cast<int>(v.size()) - 1;
  v.erase(v.begin() + cur);
  v.insert(v.begin() + value, this);
  Changed(true);
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory factory) : factory_(std::move(factory)) {}

TCollection::~TCollection() {
  updateCount_ = 1;  // no change notifications while tearing down
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = factory_(this);
  if (item->collection_ != this) item->SetCollection(this);
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) { delete Items(index); }

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty()) delete items_.back();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (auto* i : items_)
    if (i->id_ == id) return i;
  return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCollection*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  Clear();
  for (auto* it : src->items_) Add()->Assign(it);
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem* Item) {
  if (OnUpdate) OnUpdate(Item);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
  Changed();
}

// ---------------------------------------------------------------------------
// TStrings

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::Error(const char* msg, int data) const { throw EStringListError(Format(msg, {data})); }

AnsiString TStrings::GetTextStr() const {
  const int n = GetCount();
  size_t size = 0;
  for (int i = 0; i < n; ++i) size += Get(i).size() + 2;
  AnsiString r;
  r.reserve(size);
  for (int i = 0; i < n; ++i) {
    r += Get(i);
    r += "\r\n";
  }
  return r;
}

void TStrings::Put(int Index, const AnsiString& S) {
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

void TStrings::PutObject(int, TObject*) {}
void TStrings::SetCapacity(int) {}

namespace {

static_assert(std::endian::native == std::endian::little, "the break search and count read words low byte first");

constexpr std::uint64_t kBytes01 = 0x0101010101010101u;
constexpr std::uint64_t kBytes7F = 0x7F7F7F7F7F7F7F7Fu;

// 0x80 in each byte of W that is zero, 0 in the others.
constexpr std::uint64_t ZeroBytes(std::uint64_t W) { return ~(((W & kBytes7F) + kBytes7F) | W | kBytes7F); }

// The number of bytes of M that are 0x80, the others being 0 (a sum by
// multiplication: no popcount instruction in the baseline instruction set).
constexpr std::size_t MarkedBytes(std::uint64_t M) { return static_cast<std::size_t>(((M >> 7) * kBytes01) >> 56); }

// The first CR or LF in [P, End), or nullptr when there is none. Compares
// sixteen bytes at a time: most lines are short, and a call per kind of
// byte per line costs more than the search.
const char* NextBreak(const char* P, const char* End) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  const Bytes cr = Bytes{} + '\r', lf = Bytes{} + '\n';
  for (; End - P >= 16; P += 16) {
    Bytes v;
    std::memcpy(&v, P, sizeof v);
    const auto breaks = (v == cr) | (v == lf);
    std::uint64_t halves[2];
    std::memcpy(halves, &breaks, sizeof halves);
    if (halves[0]) return P + std::countr_zero(halves[0]) / 8;
    if (halves[1]) return P + 8 + std::countr_zero(halves[1]) / 8;
  }
  for (; P < End; ++P)
    if (*P == '\r' || *P == '\n') return P;
  return nullptr;
}

// Calls <Add>(begin, end) for each line of [P, End), split at CR, LF or
// CR LF (LF CR ends two lines); a break at the very end adds no empty line.
// A NUL is text like any other byte.
template <class AddLine>
void SplitLines(const char* P, const char* End, AddLine&& Add) {
  while (P < End) {
    const char* b = NextBreak(P, End);
    if (!b) {
      Add(P, End);
      return;
    }
    Add(P, b);
    P = b + 1;
    if (*b == '\r' && P < End && *P == '\n') ++P;
  }
}

// The number of lines SplitLines finds in Size bytes at P: one for each CR,
// each LF not just after a CR, and a last line with no break.
std::size_t CountLines(const char* P, std::size_t Size) {
  if (Size == 0) return 0;
  std::size_t breaks = 0;
  std::uint64_t crBefore = 0;  // 0x80 in the low byte when the previous word ended in CR
  std::size_t i = 0;
  for (; Size - i >= 8; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, P + i, sizeof w);
    const std::uint64_t cr = ZeroBytes(w ^ (kBytes01 * '\r'));
    const std::uint64_t lf = ZeroBytes(w ^ (kBytes01 * '\n'));
    breaks += MarkedBytes(cr) + MarkedBytes(lf & ~((cr << 8) | crBefore));
    crBefore = cr >> 56;
  }
  for (bool afterCr = crBefore != 0; i < Size; ++i) {
    breaks += P[i] == '\r' || (P[i] == '\n' && !afterCr);
    afterCr = P[i] == '\r';
  }
  const char last = P[Size - 1];
  return breaks + (last != '\r' && last != '\n');
}

// Where a string list's line points into its text (see TStringList below).
constexpr std::uint64_t kMaxStart = 0xFFFFFFFFu;  // the furthest start a line can point at
constexpr std::uint64_t kMaxLength = 0x7FFFFFFFu;
constexpr std::uint64_t TextLine(std::uint64_t Start, std::uint64_t Length) { return 1 | Start << 1 | Length << 33; }

}  // namespace

namespace platform_detail {

// A text taken a piece at a time into one block and split into lines as it
// comes, each line pointing at its stretch of the block (past what a line
// can point at, a text of over 4 GB, a line has a string of its own). Each
// piece is split while it is still in the cache, and the block is written
// once: one pass over memory the text needs anyway, and a word per line.
class TextLines {
public:
  // Expect: the size the whole text is said to have.
  explicit TextLines(std::size_t Expect) : room_(Expect), text_(new char[Expect]) {}

  void Append(const char* P, std::size_t N) {
    constexpr std::size_t kStep = 64 * 1024;
    while (N > 0) {
      const std::size_t n = std::min(N, kStep);
      Take(P, n);
      P += n;
      N -= n;
      Split(false);
    }
  }

  // After the last piece: the text, its size, the lines and the strings of
  // their own.
  std::unique_ptr<char[]> Finish(std::size_t& Size, std::vector<std::uint64_t>& Lines, std::vector<AnsiString>& Strings) {
    Split(true);
    Size = size_;
    Lines = std::move(lines_);
    Strings = std::move(strings_);
    return std::move(text_);
  }

private:
  void Take(const char* P, std::size_t N) {
    if (room_ - size_ < N) {
      // The text holds more than it said.
      room_ = std::max(room_ + room_ / 2, size_ + N);
      std::unique_ptr<char[]> grown(new char[room_]);
      std::memcpy(grown.get(), text_.get(), size_);
      text_ = std::move(grown);
    }
    if (lines_.capacity() == 0) {
      // Room for as many lines as the whole text has at the rate of its
      // first piece. Room not filled is never touched.
      const double scale = static_cast<double>(std::max(room_, N)) / static_cast<double>(N);
      const auto estimate = static_cast<std::size_t>(static_cast<double>(CountLines(P, N)) * scale * 1.125) + 16;
      lines_.reserve(std::min(estimate, std::max(room_, N) + 1));
    }
    std::memcpy(text_.get() + size_, P, N);
    size_ += N;
  }

  // Adds the lines that end in what has come so far; a CR at its end waits
  // for the byte after it unless this is the end.
  void Split(bool Last) {
    const char* base = text_.get();
    const char* p = base + scanFrom_;
    const char* end = base + size_;
    const char* line = base + lineStart_;  // kept here, not in the member the lines' stores might change
    while (const char* b = NextBreak(p, end)) {
      if (!Last && *b == '\r' && b + 1 == end) {
        end = b;
        break;
      }
      Add(static_cast<std::size_t>(line - base), static_cast<std::size_t>(b - base));
      p = b + 1;
      if (*b == '\r' && p < end && *p == '\n') ++p;
      line = p;
    }
    lineStart_ = static_cast<std::size_t>(line - base);
    scanFrom_ = static_cast<std::size_t>(end - base);
    if (Last && lineStart_ < size_) Add(lineStart_, size_);
  }

  void Add(std::size_t Begin, std::size_t End) {
    const std::uint64_t length = End - Begin;
    if (lines_.size() < lines_.capacity() && Begin <= kMaxStart && length <= kMaxLength) [[likely]] {
      lines_.push_back(TextLine(Begin, length));
      return;
    }
    AddOther(Begin, End);
  }

  // A line when the room for lines is full, or one past what a line can
  // point at.
  void AddOther(std::size_t Begin, std::size_t End) {
    if (lines_.size() == lines_.capacity()) {
      // More lines than the first piece promised: room for the rest at the
      // rate so far.
      const double rate = static_cast<double>(lines_.size()) / static_cast<double>(std::max<std::size_t>(End, 1));
      const auto rest = static_cast<std::size_t>(rate * static_cast<double>(room_ - std::min(End, room_)) * 1.125);
      lines_.reserve(lines_.size() + std::max(rest, lines_.size() / 2) + 16);
    }
    const std::uint64_t length = End - Begin;
    if (Begin <= kMaxStart && length <= kMaxLength) {
      lines_.push_back(TextLine(Begin, length));
      return;
    }
    strings_.emplace_back(text_.get() + Begin, text_.get() + End);
    lines_.push_back(static_cast<std::uint64_t>(strings_.size() - 1) << 1);
  }

  std::size_t room_;
  std::size_t size_ = 0;
  std::unique_ptr<char[]> text_;
  std::size_t lineStart_ = 0;  // where the line not yet ended starts
  std::size_t scanFrom_ = 0;   // no break between lineStart_ and here
  std::vector<std::uint64_t> lines_;
  std::vector<AnsiString> strings_;
};

}  // namespace platform_detail

void TStrings::SetTextStr(const AnsiString& Value) {
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  Clear();
  SplitLines(Value.data(), Value.data() + Value.size(), [this](const char* b, const char* e) { Add(AnsiString(b, e)); });
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  return AnsiCompareText(S1, S2);
}

int TStrings::Add(const AnsiString& S) {
  int r = GetCount();
  Insert(r, S);
  return r;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
  int r = Add(S);
  PutObject(r, AObject);
  return r;
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  AnsiString t = Get(Index1);
  TObject* o = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, t);
  PutObject(Index2, o);
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

int TStrings::IndexOf(const AnsiString& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

AnsiString TStrings::Names(int index) const {
  AnsiString s = Get(index);
  auto p = s.find(nameValueSeparator_);
  return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

int TStrings::IndexOfName(const AnsiString& Name) const {
  for (int i = 0; i < GetCount(); ++i) {
    AnsiString s = Get(i);
    auto p = s.find(nameValueSeparator_);
    if (p != AnsiString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

AnsiString TStrings::Values(const AnsiString& name) const {
  int i = IndexOfName(name);
  return i < 0 ? AnsiString() : ValueFromIndex(i);
}

AnsiString TStrings::ValueFromIndex(int index) const {
  AnsiString s = Get(index);
  auto p = s.find(nameValueSeparator_);
  return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    if (i < 0) i = Add("");
    Put(i, name + nameValueSeparator_ + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  AnsiString s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
}

bool TStrings::Equals(TStrings* Strings) const {
  if (!Strings || Strings->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TStrings*>(Source)) {
    if (s == this) return;
    BeginUpdate();
    ScopeGuard endUpdate([&] { EndUpdate(); });
    Clear();
    delimiter_ = s->delimiter_;
    quoteChar_ = s->quoteChar_;
    nameValueSeparator_ = s->nameValueSeparator_;
    AddStrings(s);
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ <= 0) return;
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

AnsiString TStrings::DelimitedText() const {
  AnsiString r;
  const int n = Count();
  if (n == 1 && Get(0).empty()) return AnsiString(2, quoteChar_);
  for (int i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    bool quote = false;
    for (char c : s) {
      if (static_cast<unsigned char>(c) <= ' ' || c == quoteChar_ || c == delimiter_) {
        quote = true;
        break;
      }
    }
    if (i > 0) r += delimiter_;
    r += quote ? AnsiQuotedStr(s, quoteChar_) : s;
  }
  return r;
}

void TStrings::SetDelimitedText(const AnsiString& s) {
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  Clear();
  const char* p = s.data();
  const char* end = p + s.size();
  auto skipBlanks = [&] {
    while (p < end && static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= ' ') ++p;
  };
  skipBlanks();
  while (p < end && *p != '\0') {
    AnsiString item;
    if (*p == quoteChar_) {
      item = AnsiExtractQuotedStr(p, end, quoteChar_);
    } else {
      const char* start = p;
      while (p < end && static_cast<unsigned char>(*p) > ' ' && *p != delimiter_) ++p;
      item.assign(start, p);
    }
    Add(item);
    skipBlanks();
    if (p < end && *p == delimiter_) {
      const char* after = p + 1;
      ++p;
      skipBlanks();
      // A delimiter at the very end stands for one more empty item.
      if (p >= end) {
        (void)after;
        Add("");
      }
    }
  }
}

AnsiString TStrings::CommaText() const {
  // Always "," and '"', whatever Delimiter and QuoteChar hold.
  TStringList tmp;
  tmp.SetDelimiter(',');
  tmp.SetQuoteChar('"');
  for (int i = 0; i < Count(); ++i) tmp.Add(Get(i));
  return tmp.DelimitedText();
}

void TStrings::SetCommaText(const AnsiString& s) {
  char d = delimiter_, q = quoteChar_;
  delimiter_ = ',';
  quoteChar_ = '"';
  ScopeGuard restore([&] {
    delimiter_ = d;
    quoteChar_ = q;
  });
  SetDelimitedText(s);
}

void TStrings::LoadFromFile(const AnsiString& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyNone, kDataReadLimit);
  LoadFromStream(f);
}

void TStrings::LoadFromStream(TStream& Stream) {
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  // To the stream's end: a file may tell no size (the kernel's own files
  // say 0) and still hold text.
  const Int64 said = Stream.Size() - Stream.Position();
  AnsiString s;
  if (said > 0) s.reserve(static_cast<size_t>(said));
  char piece[64 * 1024];
  int got;
  while ((got = Stream.Read(piece, sizeof piece)) > 0) s.append(piece, static_cast<size_t>(got));
  SetTextStr(s);
}

void TStrings::SaveToFile(const AnsiString& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
  f.Commit();
}

void TStrings::SaveToStream(TStream& Stream) {
  AnsiString s = GetTextStr();
  Stream.WriteBuffer(s.data(), static_cast<int>(s.size()));
}

// ---------------------------------------------------------------------------
// TStringList
//
// A line is one 64-bit word. With its low bit set it is a stretch of text_,
// the whole text the list was last loaded from or set to: bits 1-32 hold
// where it starts and bits 33-63 its length. That is what most lines of a
// large file stay, so loading one costs a single block for the text and a
// word per line, instead of a string per line. With the low bit clear, the
// word's upper bits are the index of the line's own string in strings_ (a
// line added, inserted or changed). Objects live apart, in objects_, which
// stays empty until a line is given one.

static const char* kListIndexError = "List index out of bounds (%d)";

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (TObject* o : objects_) delete o;
  // The large blocks go before the many small strings: freed after them, a
  // large block makes the allocator sort every small one freed just before
  // (a list built line by line spent a tenth of its time there).
  std::vector<Line>().swap(lines_);
  std::vector<std::uint32_t>().swap(freeStrings_);
  std::vector<TObject*>().swap(objects_);
}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) Error(kListIndexError, index);
}

std::string_view TStringList::View(Line L) const {
  if (!(L & 1)) return strings_[static_cast<size_t>(L >> 1)];
  const std::size_t length = static_cast<std::size_t>(L >> 33);
  if (length == 0) return {};
  return {text_.get() + ((L >> 1) & kMaxStart), length};
}

const AnsiString& TStringList::StringOf(Line L, AnsiString& Scratch) const {
  if (!(L & 1)) return strings_[static_cast<size_t>(L >> 1)];
  Scratch.assign(View(L));
  return Scratch;
}

// The memory a string holds beside itself.
static std::size_t HeapBytes(const AnsiString& S) {
  const std::size_t inPlace = AnsiString().capacity();  // what a string holds in itself
  return S.capacity() > inPlace ? S.capacity() + 1 : 0;
}

// Room for one more, grown by half as push_back grows (reserve alone takes
// exactly what it is asked for).
template <typename T>
static void RoomForOneMore(std::vector<T>& v, std::size_t size) {
  if (v.capacity() > size) return;
  v.reserve(std::max<std::size_t>(16, size + size / 2));
}

inline TStringList::Line TStringList::NewString(const AnsiString& S) {
  if (!freeStrings_.empty()) {
    const std::uint32_t slot = freeStrings_.back();
    const std::size_t kept = HeapBytes(strings_[slot]);
    strings_[slot] = S;
    freeStrings_.pop_back();
    freeBytes_ -= kept;
    return static_cast<Line>(slot) << 1;
  }
  strings_.push_back(S);
  return static_cast<Line>(strings_.size() - 1) << 1;
}

// The free list has room for the slot (Delete makes it before changing
// anything), so freeing never fails.
void TStringList::FreeString(Line L) {
  if (L & 1) return;
  const auto slot = static_cast<std::uint32_t>(L >> 1);
  AnsiString().swap(strings_[slot]);
  freeStrings_.push_back(slot);
}

// Takes back the string NewString has just made for a line that could not
// go in: the last slot goes, a slot taken from the free list goes back to it
// (where its room is still kept).
void TStringList::DropNewString(Line L) noexcept {
  const auto slot = static_cast<std::uint32_t>(L >> 1);
  if (slot + std::size_t{1} == strings_.size()) {
    strings_.pop_back();
  } else {
    AnsiString().swap(strings_[slot]);
    freeStrings_.push_back(slot);
  }
}

void TStringList::SwapLines(int Index1, int Index2) {
  std::swap(lines_[static_cast<size_t>(Index1)], lines_[static_cast<size_t>(Index2)]);
  if (!objects_.empty()) std::swap(objects_[static_cast<size_t>(Index1)], objects_[static_cast<size_t>(Index2)]);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

int TStringList::Add(const AnsiString& S) { return AddObject(S, nullptr); }

// The lines as TStrings takes them, put straight into the list: the text
// kept whole and each line pointing into it (a large file's million lines).
// A sorted list, or a kind of list with adding of its own, adds line by
// line.
bool TStringList::AddsDirectly() const { return !sorted_ && typeid(*this) == typeid(TStringList); }

void TStringList::TakeText(platform_detail::TextLines& Text) {
  std::size_t size;
  std::vector<Line> lines;
  std::vector<AnsiString> strings;
  std::shared_ptr<const char[]> text = Text.Finish(size, lines, strings);
  BeginUpdate();
  ScopeGuard endUpdate([&] { EndUpdate(); });
  Clear();
  Changing();
  lines_ = std::move(lines);
  strings_ = std::move(strings);
  freeStrings_.clear();
  freeBytes_ = 0;
  if (!lines_.empty()) text_ = std::move(text);
  Changed();
}

void TStringList::SetTextStr(const AnsiString& Value) {
  if (!AddsDirectly()) {
    TStrings::SetTextStr(Value);
    return;
  }
  platform_detail::TextLines text(Value.size());
  text.Append(Value.data(), Value.size());
  TakeText(text);
}

// A plain list reads the stream a piece at a time into the one block its
// lines point into. The list changes only once all is read: a failed read
// leaves it as it was.
void TStringList::LoadFromStream(TStream& Stream) {
  if (!AddsDirectly()) {
    TStrings::LoadFromStream(Stream);
    return;
  }
  const Int64 said = Stream.Size() - Stream.Position();
  platform_detail::TextLines text(said > 0 ? static_cast<std::size_t>(said) : 0);
  char piece[64 * 1024];
  int got;
  while ((got = Stream.Read(piece, sizeof piece)) > 0) text.Append(piece, static_cast<std::size_t>(got));
  TakeText(text);
}

int TStringList::AddObject(const AnsiString& S, TObject* AObject) {
  int index;
  if (!sorted_) {
    index = static_cast<int>(lines_.size());
  } else if (Find(S, index)) {
    switch (duplicates_) {
      case TDuplicates::dupIgnore:
        return index;
      case TDuplicates::dupError:
        throw EStringListError("String list does not allow duplicates");
      case TDuplicates::dupAccept:
        break;
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

// A failed insert leaves the list as it was: the objects' room is made
// first, and the line's string is taken back when the line cannot go in.
// Adding a line is most of building a list line by line, so the usual way
// through costs no more than it must.
void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject) {
  Changing();
  const std::size_t count = lines_.size();
  const bool objects = AObject || !objects_.empty();
  if (objects) RoomForOneMore(objects_, count);
  const Line line = NewString(S);
  try {
    if (static_cast<std::size_t>(Index) == count)
      lines_.push_back(line);
    else
      lines_.insert(lines_.begin() + Index, line);
  } catch (...) {
    DropNewString(line);
    throw;
  }
  if (objects) {  // in the room made above
    if (objects_.size() != count) objects_.resize(count);
    if (static_cast<std::size_t>(Index) == count)
      objects_.push_back(AObject);
    else
      objects_.insert(objects_.begin() + Index, AObject);
  }
  Changed();
}

// A list emptied and filled again (the completion list's filter, on every
// key) writes its new lines into the strings its old ones had: their room is
// kept and their slots freed, the first line's taken first. When that would
// keep more than this in all (the strings' memory and the free slots), they
// are freed instead, so an emptied list keeps little.
static constexpr std::size_t kKeptStringBytes = 1u << 20;

bool TStringList::KeepStrings() noexcept {
  std::size_t bytes = freeBytes_, own = 0;
  for (const Line line : lines_)
    if (!(line & 1)) {
      bytes += HeapBytes(strings_[static_cast<size_t>(line >> 1)]);
      ++own;
    }
  if (bytes + (freeStrings_.size() + own) * sizeof(std::uint32_t) > kKeptStringBytes) return false;
  try {
    freeStrings_.resize(freeStrings_.size() + own);
  } catch (...) {
    return false;
  }
  // The last slot freed is the first taken: the first line's goes last.
  std::uint32_t* slot = freeStrings_.data() + freeStrings_.size();
  for (const Line line : lines_)
    if (!(line & 1)) *--slot = static_cast<std::uint32_t>(line >> 1);
  freeBytes_ = bytes;
  return true;
}

void TStringList::Clear() {
  if (lines_.empty()) return;
  Changing();
  std::vector<TObject*> objects;
  objects.swap(objects_);
  if (!KeepStrings()) {
    strings_.clear();
    freeStrings_.clear();
    freeBytes_ = 0;
  }
  lines_.clear();
  text_.reset();
  if (ownsObjects_)
    for (TObject* o : objects) delete o;
  // The room stays for the next filling, as the lines' and strings' does.
  objects.clear();
  if (objects_.empty()) objects_.swap(objects);
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index, Count());
  const auto at = static_cast<size_t>(Index);
  if (!(lines_[at] & 1)) RoomForOneMore(freeStrings_, freeStrings_.size());
  Changing();
  TObject* o = objects_.empty() ? nullptr : objects_[at];
  FreeString(lines_[at]);
  lines_.erase(lines_.begin() + Index);
  if (!objects_.empty()) objects_.erase(objects_.begin() + Index);
  if (lines_.empty()) {
    // Nothing points into the text or at a string any more.
    text_.reset();
    strings_.clear();
    freeStrings_.clear();
    freeBytes_ = 0;
    objects_.clear();
  }
  if (ownsObjects_) delete o;
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  Changing();
  SwapLines(Index1, Index2);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(CurIndex, Count());
  CheckIndex(NewIndex, Count());
  Changing();
  auto move = [&](auto& v) {
    const auto from = v.begin() + CurIndex, to = v.begin() + NewIndex;
    if (CurIndex < NewIndex)
      std::rotate(from, from + 1, to + 1);
    else
      std::rotate(to, from, from + 1);
  };
  move(lines_);
  if (!objects_.empty()) move(objects_);
  Changed();
}

bool TStringList::Find(const AnsiString& S, int& Index) const {
  AnsiString scratch;
  return FindSorted(
      Count(), duplicates_,
      [&](int i) { return CompareStrings(StringOf(lines_[static_cast<size_t>(i)], scratch), S); }, Index);
}

int TStringList::IndexOf(const AnsiString& S) const {
  if (!sorted_) return TStrings::IndexOf(S);
  int i;
  return Find(S, i) ? i : -1;
}

void TStringList::Insert(int Index, const AnsiString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index, Count() + 1);
  InsertItem(Index, S, AObject);
}

AnsiString TStringList::Get(int Index) const {
  CheckIndex(Index, static_cast<int>(lines_.size()));
  const Line line = lines_[static_cast<size_t>(Index)];
  if (!(line & 1)) return strings_[static_cast<size_t>(line >> 1)];
  return AnsiString(View(line));
}

int TStringList::GetCapacity() const { return static_cast<int>(lines_.capacity()); }
int TStringList::GetCount() const { return static_cast<int>(lines_.size()); }

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index, Count());
  return objects_.empty() ? nullptr : objects_[static_cast<size_t>(Index)];
}

void TStringList::Put(int Index, const AnsiString& S) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index, Count());
  Changing();
  Line& line = lines_[static_cast<size_t>(Index)];
  if (line & 1)
    line = NewString(S);
  else
    strings_[static_cast<size_t>(line >> 1)] = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index, Count());
  if (AObject && objects_.empty()) objects_.resize(lines_.size());
  Changing();
  if (!objects_.empty()) objects_[static_cast<size_t>(Index)] = AObject;
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) Error("List capacity out of bounds (%d)", NewCapacity);
  lines_.reserve(static_cast<size_t>(NewCapacity));
  if (!objects_.empty()) objects_.reserve(static_cast<size_t>(NewCapacity));
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
  return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::SetSorted(bool v) {
  if (sorted_ == v) return;
  if (v) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (caseSensitive_ == v) return;
  caseSensitive_ = v;
  if (sorted_) Sort();
}

void TStringList::Sort() {
  AnsiString scratch1, scratch2;
  CustomSort([&](TStringList* l, int a, int b) {
    return l->CompareStrings(l->StringOf(l->lines_[static_cast<size_t>(a)], scratch1),
                             l->StringOf(l->lines_[static_cast<size_t>(b)], scratch2));
  });
}

void TStringList::CustomSort(const std::function<int(TStringList*, int, int)>& compare) {
  if (sorted_ || Count() <= 1) {
    if (Count() <= 1) return;
  }
  Changing();
  QuickSort(0, Count() - 1, compare);
  Changed();
}

void TStringList::QuickSort(int l, int r, const std::function<int(TStringList*, int, int)>& compare) {
  // The class library's quicksort, exchanging items in place so a custom
  // comparison sees the current order.
  while (l < r) {
    int i = l, j = r, p = (l + r) / 2;
    do {
      while (compare(this, i, p) < 0) ++i;
      while (compare(this, j, p) > 0) --j;
      if (i <= j) {
        SwapLines(i, j);
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(l, j, compare);
    l = i;
  }
}

// ---------------------------------------------------------------------------
// Streams

void TStream::ReadBuffer(void* Buffer, int Count) {
  if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
  if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream& Source, Int64 Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  Int64 result = Count;
  std::vector<char> buf(static_cast<size_t>(std::min<Int64>(Count, 0xF000) > 0 ? std::min<Int64>(Count, 0xF000) : 1));
  while (Count > 0) {
    int n = static_cast<int>(std::min<Int64>(Count, static_cast<Int64>(buf.size())));
    Source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    Count -= n;
  }
  return result;
}

Int64 TStream::Size() {
  Int64 pos = Seek(0, TSeekOrigin::soCurrent);
  Int64 size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

TFileStream::TFileStream(const AnsiString& FileName, Word Mode, Int64 ReadLimit) : fileName_(FileName) {
  if (Mode == fmCreate) {
    created_ = std::make_unique<platform_detail::SafeFile>(FileName);
    fd_ = created_->Fd();
    return;
  }
  int flags = O_RDONLY;
  switch (Mode & 3) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: break;
  }
  fd_ = platform_detail::OpenRegularFile(FileName, flags);
  if (ReadLimit < 0) return;
  struct stat st;
  const Int64 reported = ::fstat(fd_, &st) == 0 ? static_cast<Int64>(st.st_size) : 0;
  try {
    readCap_ = platform_detail::ReadCap(FileName, reported, ReadLimit);
  } catch (...) {
    ::close(std::exchange(fd_, -1));
    throw;
  }
}

TFileStream::~TFileStream() {
  // A created file never committed: the target stays as it was.
  if (!created_ && fd_ >= 0) ::close(fd_);
}

void TFileStream::Commit() {
  if (!created_) return;
  fd_ = -1;
  auto file = std::move(created_);
  file->Commit();
}

namespace {
[[noreturn]] void FileError(const AnsiString& fileName, bool reading, int err) {
  AnsiString message = Format(reading ? "Cannot read file \"%s\". %s" : "Cannot write file \"%s\". %s",
                              {fileName, SysErrorMessage(err)});
  if (reading) throw EReadError(message);
  throw EWriteError(message);
}
}  // namespace

int TFileStream::Read(void* Buffer, int Count) {
  if (fd_ < 0 || Count <= 0) return 0;
  // The limit is on how far into the file a read reaches: a reader that
  // seeks back and reads again is not held to less.
  Int64 pos = readCap_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0;
  if (pos < 0) FileError(fileName_, true, errno);
  int done = 0;
  while (done < Count) {
    ssize_t n = ::read(fd_, static_cast<char*>(Buffer) + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileError(fileName_, true, errno);
    if (n == 0) break;
    pos += n;
    if (readCap_ >= 0 && pos > readCap_) platform_detail::TooLarge(fileName_, readCap_);
    done += static_cast<int>(n);
  }
  return done;
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (fd_ < 0 || Count <= 0) return 0;
  // A failed write names the file and the reason (a full disk, the file
  // size limit) instead of coming back short.
  if (const int err = platform_detail::WriteWhole(fd_, Buffer, static_cast<std::size_t>(Count))) FileError(fileName_, false, err);
  return Count;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  if (fd_ < 0) return -1;
  int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(fd_, Offset, whence);
}

void TFileStream::SetSize(Int64 NewSize) {
  if (fd_ < 0) FileError(fileName_, false, EBADF);
  if (::ftruncate(fd_, NewSize) != 0) FileError(fileName_, false, errno);
  if (Position() > NewSize) Seek(NewSize, TSeekOrigin::soBeginning);
}

// Memory and string streams share one way of moving the position.
namespace {
Int64 SeekIn(Int64& pos, Int64 size, Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: pos = Offset; break;
    case TSeekOrigin::soCurrent: pos += Offset; break;
    case TSeekOrigin::soEnd: pos = size + Offset; break;
  }
  if (pos < 0) pos = 0;
  return pos;
}

int ReadFrom(const std::string& data, Int64& pos, void* Buffer, int Count) {
  if (Count <= 0 || pos >= static_cast<Int64>(data.size())) return 0;
  int n = static_cast<int>(std::min<Int64>(Count, static_cast<Int64>(data.size()) - pos));
  std::memcpy(Buffer, data.data() + pos, static_cast<size_t>(n));
  pos += n;
  return n;
}

int WriteTo(std::string& data, Int64& pos, const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  size_t end = static_cast<size_t>(pos) + static_cast<size_t>(Count);
  if (end > data.size()) data.resize(end);
  std::memcpy(data.data() + pos, Buffer, static_cast<size_t>(Count));
  pos += Count;
  return Count;
}
}  // namespace

int TMemoryStream::Read(void* Buffer, int Count) { return ReadFrom(data_, pos_, Buffer, Count); }
int TMemoryStream::Write(const void* Buffer, int Count) { return WriteTo(data_, pos_, Buffer, Count); }
Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) { return SeekIn(pos_, Size(), Offset, Origin); }

void TMemoryStream::SetSize(Int64 NewSize) {
  data_.resize(static_cast<size_t>(NewSize < 0 ? 0 : NewSize));
  if (pos_ > NewSize) pos_ = NewSize;
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  Int64 n = Stream.Size();
  SetSize(n);
  if (n > 0) Stream.ReadBuffer(data_.data(), static_cast<int>(n));
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
  // To the file's end, also where its size is not told.
  data_ = ReadFileBytes(FileName, kDataReadLimit);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) {
  if (!data_.empty()) Stream.WriteBuffer(data_.data(), static_cast<int>(data_.size()));
}

void TMemoryStream::SaveToFile(const AnsiString& FileName) { WriteFileAtomic(FileName, data_); }

int TStringStream::Read(void* Buffer, int Count) { return ReadFrom(data_, pos_, Buffer, Count); }
int TStringStream::Write(const void* Buffer, int Count) { return WriteTo(data_, pos_, Buffer, Count); }
Int64 TStringStream::Seek(Int64 Offset, TSeekOrigin Origin) { return SeekIn(pos_, Size(), Offset, Origin); }

void TStringStream::SetSize(Int64 NewSize) {
  data_.resize(static_cast<size_t>(NewSize < 0 ? 0 : NewSize));
  if (pos_ > NewSize) pos_ = NewSize;
}

AnsiString TStringStream::ReadString(int Count) {
  AnsiString r;
  r.resize(static_cast<size_t>(std::max(0, Count)));
  r.resize(static_cast<size_t>(Read(r.data(), Count)));
  return r;
}
