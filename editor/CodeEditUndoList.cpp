#include "editor/CodeEditUndoList.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

// ---------------------------------------------------------------------------
// What a record holds apart
//
// A record is as small as one that only names its change: the exact edits
// of the lines, the text it holds once undone and the view states of its
// step are kept in one block of its own, and only when it has any. The view
// states are shared by the records of a step. The block:
//
//   [view states: pointer, 8 bytes][word: 4 bytes][inverse text][edits]
//
// The word holds the bytes after it and whether an inverse text leads them
// (its length as a number, then its bytes). Numbers are written 7 bits a
// byte, low bits first. An edit is:
//
//   number: Index * 2 + 1 for a one-line edit, Index * 2 for whole lines
//   one line:    Offset, Inserted, the removed length and bytes
//   whole lines: Inserted, the removed count, each line's length and bytes
//   the edit's length so far, written to be read from its end backwards
//
// so that the edits can be walked newest first and the last one found
// without walking the others.

namespace {

constexpr std::uint8_t kHeld = 1;     // the slot holds a block, not view states
constexpr std::uint8_t kSwapped = 2;  // the view states are read the other way round
constexpr std::uint8_t kInverseEmpty = 4;  // an inverse text, empty, that takes no bytes
constexpr std::uint32_t kHeldInverse = 1u << 31;
constexpr std::uint32_t kSizeMask = kHeldInverse - 1;
constexpr std::size_t kHeader = sizeof(void*) + sizeof(std::uint32_t);

void PutHeldNumber(std::string& Out, std::uint64_t V) {
  while (V >= 0x80) {
    Out.push_back(static_cast<char>((V & 0x7F) | 0x80));
    V >>= 7;
  }
  Out.push_back(static_cast<char>(V));
}

std::uint64_t GetHeldNumber(const char*& P, const char* End) {
  std::uint64_t v = 0;
  for (int shift = 0; P < End && shift < 64; shift += 7) {
    const auto b = static_cast<unsigned char>(*P++);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return v;
}

std::uint64_t GetHeldBackNumber(const char* Begin, const char*& P) {
  std::uint64_t v = 0;
  for (int shift = 0; P > Begin && shift < 64; shift += 7) {
    const auto b = static_cast<unsigned char>(*--P);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return v;
}

// The same into a buffer of at least 10 bytes; returns the bytes written.
std::size_t WriteHeldNumber(char* Out, std::uint64_t V) {
  std::size_t n = 0;
  while (V >= 0x80) {
    Out[n++] = static_cast<char>((V & 0x7F) | 0x80);
    V >>= 7;
  }
  Out[n++] = static_cast<char>(V);
  return n;
}

// A number read from its last byte backwards: the low bits come last, and
// every byte but the first one written carries the mark that more of the
// number lie before it.
std::size_t WriteHeldBackNumber(char* Out, std::uint64_t V) {
  char groups[10];
  int n = 0;
  do {
    groups[n++] = static_cast<char>(V & 0x7F);
    V >>= 7;
  } while (V != 0);
  for (int i = n - 1; i >= 0; --i) *Out++ = static_cast<char>(groups[i] | (i < n - 1 ? 0x80 : 0));
  return static_cast<std::size_t>(n);
}

// A one-line edit's leading numbers into Out (at least 40 bytes).
std::size_t WritePartialHead(char* Out, int Index, int Offset, int Inserted, std::size_t Removed) {
  std::size_t n = WriteHeldNumber(Out, static_cast<std::uint64_t>(std::max(Index, 0)) * 2 + 1);
  n += WriteHeldNumber(Out + n, static_cast<std::uint64_t>(std::max(Offset, 0)));
  n += WriteHeldNumber(Out + n, static_cast<std::uint64_t>(std::max(Inserted, 0)));
  n += WriteHeldNumber(Out + n, Removed);
  return n;
}

// How many bytes A and B share at their start, and at their end (within
// the bytes after their common start).
std::size_t CommonHead(std::string_view A, std::string_view B) {
  const std::size_t n = std::min(A.size(), B.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, A.data() + i, 8);
    std::memcpy(&b, B.data() + i, 8);
    if (a != b) break;
  }
  while (i < n && A[i] == B[i]) ++i;
  return i;
}

std::size_t CommonTail(std::string_view A, std::string_view B, std::size_t Head) {
  const std::size_t n = std::min(A.size(), B.size()) - Head;
  const char* a = A.data() + A.size();
  const char* b = B.data() + B.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a - i - 8, 8);
    std::memcpy(&y, b - i - 8, 8);
    if (x != y) break;
  }
  while (i < n && a[-1 - static_cast<std::ptrdiff_t>(i)] == b[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
  return i;
}

std::size_t HeldNumberSize(std::uint64_t V) {
  std::size_t n = 1;
  while (V >= 0x80) {
    V >>= 7;
    ++n;
  }
  return n;
}

// The edit whose bytes end at End (its trailing length included); Begin is
// where the record's edits start. Returns where the edit starts.
const char* DecodeEditBackwards(const char* Begin, const char* End, TCodeEditLineEdit& Edit) {
  const char* p = End;
  const auto length = static_cast<std::size_t>(GetHeldBackNumber(Begin, p));
  const char* start = p - std::min(length, static_cast<std::size_t>(p - Begin));
  const char* q = start;
  const std::uint64_t head = GetHeldNumber(q, p);
  Edit.Index = static_cast<int>(head >> 1);
  Edit.Partial = (head & 1) != 0;
  if (Edit.Partial) {
    Edit.Offset = static_cast<int>(GetHeldNumber(q, p));
    Edit.Inserted = static_cast<int>(GetHeldNumber(q, p));
    const auto n = std::min(static_cast<std::size_t>(GetHeldNumber(q, p)), static_cast<std::size_t>(p - q));
    Edit.Removed = std::string_view(q, n);
  } else {
    Edit.Offset = 0;
    Edit.Inserted = static_cast<int>(GetHeldNumber(q, p));
    Edit.Removed = std::string_view(q, static_cast<std::size_t>(p - q));
  }
  return start;
}

std::uint32_t HeldWord(const char* Block) {
  std::uint32_t w;
  std::memcpy(&w, Block + sizeof(void*), sizeof w);
  return w;
}

char* HeldData(char* Block) { return Block + kHeader; }
const char* HeldData(const char* Block) { return Block + kHeader; }

}  // namespace

struct TCodeEditUndoItem::StepViews {
  int refs = 1;
  TCodeEditViewState before;
  TCodeEditViewState after;
};

void TCodeEditUndoItem::Release(StepViews* V) {
  if (V && --V->refs == 0) delete V;
}

void TCodeEditEditWriter::Finish(std::size_t Start) {
  char trailer[10];
  bytes_.append(trailer, WriteHeldBackNumber(trailer, bytes_.size() - Start));
}

void TCodeEditEditWriter::AddLines(int Index, const std::vector<std::string_view>& Removed, int Inserted) {
  const std::size_t start = bytes_.size();
  PutHeldNumber(bytes_, static_cast<std::uint64_t>(std::max(Index, 0)) * 2);
  PutHeldNumber(bytes_, static_cast<std::uint64_t>(std::max(Inserted, 0)));
  PutHeldNumber(bytes_, Removed.size());
  for (std::string_view line : Removed) {
    PutHeldNumber(bytes_, line.size());
    bytes_.append(line);
  }
  Finish(start);
}

void TCodeEditEditWriter::AddPartial(int Index, int Offset, std::string_view Removed, int Inserted) {
  char head[40];
  char trailer[10];
  const std::size_t h = WritePartialHead(head, Index, Offset, Inserted, Removed.size());
  const std::size_t t = WriteHeldBackNumber(trailer, h + Removed.size());
  bytes_.append(head, h);
  bytes_.append(Removed);
  bytes_.append(trailer, t);
}

TCodeEditUndoItem::StepViews* TCodeEditUndoItem::SharedViews() const {
  if (!(flags_ & kHeld)) return static_cast<StepViews*>(slot_);
  StepViews* v;
  std::memcpy(&v, slot_, sizeof v);
  return v;
}

void TCodeEditUndoItem::SetSharedViews(StepViews* V) {
  StepViews* old = SharedViews();
  if (flags_ & kHeld)
    std::memcpy(slot_, &V, sizeof V);
  else
    slot_ = V;
  Release(old);
}

void TCodeEditUndoItem::ReleaseSlot() {
  Release(SharedViews());
  if (flags_ & kHeld) std::free(slot_);
  slot_ = nullptr;
  flags_ = static_cast<std::uint8_t>(flags_ & ~kHeld);
}

std::string_view TCodeEditUndoItem::InverseBytes() const {
  if (!(flags_ & kHeld)) return {};
  const char* b = static_cast<const char*>(slot_);
  const std::uint32_t w = HeldWord(b);
  if (!(w & kHeldInverse)) return {};
  const char* p = HeldData(b);
  const char* end = p + (w & kSizeMask);
  const auto n = static_cast<std::size_t>(GetHeldNumber(p, end));
  return {p, std::min(n, static_cast<std::size_t>(end - p))};
}

std::string_view TCodeEditUndoItem::EditBytes() const {
  if (!(flags_ & kHeld)) return {};
  const char* b = static_cast<const char*>(slot_);
  const std::uint32_t w = HeldWord(b);
  const char* p = HeldData(b);
  const char* end = p + (w & kSizeMask);
  if (w & kHeldInverse) {
    const auto n = static_cast<std::size_t>(GetHeldNumber(p, end));
    p += std::min(n, static_cast<std::size_t>(end - p));
  }
  return {p, static_cast<std::size_t>(end - p)};
}

void TCodeEditUndoItem::Rebuild(bool WithInverse, std::string_view Inverse, std::string_view Edits) {
  StepViews* views = SharedViews();
  // An empty inverse text is only a mark.
  const bool emptyInverse = WithInverse && Inverse.empty();
  if (emptyInverse) WithInverse = false;
  flags_ = static_cast<std::uint8_t>(emptyInverse ? flags_ | kInverseEmpty : flags_ & ~kInverseEmpty);
  if (!WithInverse && Edits.empty()) {
    // Nothing but the view states (if any): they go back into the slot.
    if (flags_ & kHeld) std::free(slot_);
    slot_ = views;
    flags_ = static_cast<std::uint8_t>(flags_ & ~kHeld);
    return;
  }
  const std::size_t inverse = WithInverse ? HeldNumberSize(Inverse.size()) + Inverse.size() : 0;
  const std::size_t size = inverse + Edits.size();
  if (size > kSizeMask) throw std::length_error("Undo record too large");
  char* block = static_cast<char*>(std::malloc(kHeader + size));
  if (!block) throw std::bad_alloc();
  const std::uint32_t word = static_cast<std::uint32_t>(size) | (WithInverse ? kHeldInverse : 0u);
  std::memcpy(block, &views, sizeof views);
  std::memcpy(block + sizeof(void*), &word, sizeof word);
  char* p = HeldData(block);
  if (WithInverse) {
    p += WriteHeldNumber(p, Inverse.size());
    if (!Inverse.empty()) std::memcpy(p, Inverse.data(), Inverse.size());
    p += Inverse.size();
  }
  if (!Edits.empty()) std::memcpy(p, Edits.data(), Edits.size());
  // Inverse and Edits may lie in the old block: it goes last.
  if (flags_ & kHeld) std::free(slot_);
  slot_ = block;
  flags_ = static_cast<std::uint8_t>(flags_ | kHeld);
}

void TCodeEditUndoItem::AppendPartial(int Index, int Offset, std::string_view Removed, int Inserted,
                                      std::size_t ReplaceFrom) {
  char head[40];
  char trailer[10];
  const std::size_t h = WritePartialHead(head, Index, Offset, Inserted, Removed.size());
  const std::size_t t = WriteHeldBackNumber(trailer, h + Removed.size());
  const std::size_t n = h + Removed.size() + t;
  char* at = EditRoom(ReplaceFrom, n);
  std::memcpy(at, head, h);
  if (!Removed.empty()) std::memcpy(at + h, Removed.data(), Removed.size());
  std::memcpy(at + h + Removed.size(), trailer, t);
}

char* TCodeEditUndoItem::EditRoom(std::size_t ReplaceFrom, std::size_t Bytes) {
  if (!(flags_ & kHeld)) {
    // The first edit: a block of just the size needed.
    StepViews* views = SharedViews();
    if (Bytes > kSizeMask) throw std::length_error("Undo record too large");
    char* block = static_cast<char*>(std::malloc(kHeader + Bytes));
    if (!block) throw std::bad_alloc();
    const auto word = static_cast<std::uint32_t>(Bytes);
    std::memcpy(block, &views, sizeof views);
    std::memcpy(block + sizeof(void*), &word, sizeof word);
    slot_ = block;
    flags_ = static_cast<std::uint8_t>(flags_ | kHeld);
    return HeldData(block);
  }
  const std::string_view edits = EditBytes();
  ReplaceFrom = std::min(ReplaceFrom, edits.size());
  char* block = static_cast<char*>(slot_);
  const std::uint32_t w = HeldWord(block);
  const std::size_t before = (w & kSizeMask) - edits.size();  // the inverse text's bytes
  const std::size_t size = before + ReplaceFrom + Bytes;
  if (size > kSizeMask) throw std::length_error("Undo record too large");
  if (kHeader + size > malloc_usable_size(block)) {
    // Room for as much again, so that a record of many edits grows in
    // few steps.
    const std::size_t want = kHeader + std::max<std::size_t>(size, 2 * static_cast<std::size_t>(w & kSizeMask));
    char* grown = static_cast<char*>(std::realloc(block, want));
    if (!grown) throw std::bad_alloc();
    block = grown;
    slot_ = block;
  }
  const std::uint32_t word = static_cast<std::uint32_t>(size) | (w & kHeldInverse);
  std::memcpy(block + sizeof(void*), &word, sizeof word);
  return HeldData(block) + before + ReplaceFrom;
}

void TCodeEditUndoItem::AppendEdit(std::string_view Encoded, std::size_t ReplaceFrom) {
  if (!(flags_ & kHeld) && Encoded.empty()) return;
  char* at = EditRoom(ReplaceFrom, Encoded.size());
  if (!Encoded.empty()) std::memcpy(at, Encoded.data(), Encoded.size());
}

bool TCodeEditUndoItem::HasEdits() const { return !EditBytes().empty(); }

void TCodeEditUndoItem::EditsBackwards(std::vector<TCodeEditLineEdit>& Out) const {
  Out.clear();
  const std::string_view bytes = EditBytes();
  const char* begin = bytes.data();
  const char* p = begin + bytes.size();
  while (p > begin) {
    TCodeEditLineEdit e;
    p = DecodeEditBackwards(begin, p, e);
    Out.push_back(e);
  }
}

std::vector<TCodeEditLineEdit> TCodeEditUndoItem::Edits() const {
  std::vector<TCodeEditLineEdit> out;
  EditsBackwards(out);
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<std::string_view> TCodeEditUndoItem::RemovedLines(const TCodeEditLineEdit& Edit) {
  std::vector<std::string_view> out;
  if (Edit.Partial) return out;
  const char* p = Edit.Removed.data();
  const char* end = p + Edit.Removed.size();
  const auto count = static_cast<std::size_t>(GetHeldNumber(p, end));
  out.reserve(std::min(count, Edit.Removed.size()));
  for (std::size_t i = 0; i < count && p <= end; ++i) {
    const auto n = std::min(static_cast<std::size_t>(GetHeldNumber(p, end)), static_cast<std::size_t>(end - p));
    out.emplace_back(p, n);
    p += n;
  }
  return out;
}

void TCodeEditUndoItem::AddPutEdit(int Index, std::string_view Old, std::string_view New) {
  // The middle that changed: what the two lines do not share at their
  // start and at their end.
  const std::size_t head = CommonHead(Old, New);
  if (head == Old.size() && head == New.size()) return;  // the line is as it was
  const std::size_t tail = CommonTail(Old, New, head);

  const std::string_view edits = EditBytes();
  if (!edits.empty()) {
    TCodeEditLineEdit last;
    const char* start = DecodeEditBackwards(edits.data(), edits.data() + edits.size(), last);
    if (!last.Partial && Index >= last.Index && Index - last.Index < last.Inserted)
      return;  // a line the last edit put in: undo takes it whole
    const auto lastFrom = static_cast<std::size_t>(last.Offset);
    const std::size_t lastTo = lastFrom + static_cast<std::size_t>(last.Inserted);
    if (last.Partial && last.Index == Index && lastTo <= Old.size()) {
      // The two edits as one: their middles joined in Old, with the bytes
      // the last edit took in place of what it had put in.
      const std::size_t from = std::min(head, lastFrom);
      const std::size_t to = std::max(Old.size() - tail, lastTo);
      std::string merged;
      merged.reserve(to - from - (lastTo - lastFrom) + last.Removed.size());
      merged.append(Old.substr(from, lastFrom - from));
      merged.append(last.Removed);
      merged.append(Old.substr(lastTo, to - lastTo));
      const auto replaceFrom = static_cast<std::size_t>(start - edits.data());
      // What the two share at the ends of the joined middle stays out.
      const std::string_view put = New.substr(from, New.size() - from - (Old.size() - to));
      const std::size_t h = CommonHead(merged, put);
      const std::size_t t = CommonTail(merged, put, h);
      const std::string_view removed = std::string_view(merged).substr(h, merged.size() - h - t);
      const std::size_t inserted = put.size() - h - t;
      if (removed.empty() && inserted == 0) {
        // The line is back as it was before the last edit.
        AppendEdit({}, replaceFrom);
        if (EditBytes().empty() && !HasInverseText()) Rebuild(false, {}, {});
        return;
      }
      AppendPartial(Index, static_cast<int>(from + h), removed, static_cast<int>(inserted), replaceFrom);
      return;
    }
  }
  AppendPartial(Index, static_cast<int>(head), Old.substr(head, Old.size() - tail - head),
                static_cast<int>(New.size() - head - tail), edits.size());
}

void TCodeEditUndoItem::AddTextEdit(int Index, int Offset, std::string_view Removed, int Inserted) {
  if (Removed.empty() && Inserted == 0) return;
  const std::string_view edits = EditBytes();
  if (!edits.empty()) {
    TCodeEditLineEdit last;
    DecodeEditBackwards(edits.data(), edits.data() + edits.size(), last);
    if (!last.Partial && Index >= last.Index && Index - last.Index < last.Inserted)
      return;  // a line the last edit put in: undo takes it whole
  }
  AppendPartial(Index, Offset, Removed, Inserted, edits.size());
}

void TCodeEditUndoItem::AddLinesEdit(int Index, const std::vector<std::string_view>& Removed, int Inserted) {
  TCodeEditEditWriter w;
  w.AddLines(Index, Removed, Inserted);
  AppendEdit(w.Bytes(), EditBytes().size());
}

void TCodeEditUndoItem::TakeEditsFrom(TCodeEditUndoItem& Other) {
  const std::string_view edits = Other.EditBytes();
  if (edits.empty()) return;
  if (EditBytes().empty() && !(flags_ & kHeld) && !Other.HasInverseText() && !Other.SharedViews()) {
    // The usual case, a record without edits yet: the block changes hands
    // and takes this record's view states along.
    StepViews* views = SharedViews();
    slot_ = Other.slot_;
    flags_ = static_cast<std::uint8_t>(flags_ | kHeld);
    std::memcpy(slot_, &views, sizeof views);
    Other.slot_ = nullptr;
    Other.flags_ = static_cast<std::uint8_t>(Other.flags_ & ~kHeld);
    return;
  }
  AppendEdit(edits, EditBytes().size());
  Other.Rebuild(Other.HasInverseText(), std::string(Other.InverseBytes()), {});
}

void TCodeEditUndoItem::ClearEdits() {
  if (!HasEdits()) return;
  if (HasInverseText())
    Rebuild(true, std::string(InverseBytes()), {});
  else
    Rebuild(false, {}, {});
}

const TCodeEditViewState& TCodeEditUndoItem::ViewBefore() const {
  static const TCodeEditViewState unknown;
  const StepViews* v = SharedViews();
  if (!v) return unknown;
  return (flags_ & kSwapped) ? v->after : v->before;
}

const TCodeEditViewState& TCodeEditUndoItem::ViewAfter() const {
  static const TCodeEditViewState unknown;
  const StepViews* v = SharedViews();
  if (!v) return unknown;
  return (flags_ & kSwapped) ? v->before : v->after;
}

void TCodeEditUndoItem::SetViews(const TCodeEditViewState& Before, const TCodeEditViewState& After) {
  auto* v = new StepViews{1, Before, After};
  SetSharedViews(v);
  flags_ = static_cast<std::uint8_t>(flags_ & ~kSwapped);
}

void TCodeEditUndoItem::ShareViews(const TCodeEditUndoItem& Other) {
  StepViews* v = Other.SharedViews();
  if (v == SharedViews()) {
    flags_ = static_cast<std::uint8_t>((flags_ & ~kSwapped) | (Other.flags_ & kSwapped));
    return;
  }
  if (v) ++v->refs;
  SetSharedViews(v);
  flags_ = static_cast<std::uint8_t>((flags_ & ~kSwapped) | (Other.flags_ & kSwapped));
}

bool TCodeEditUndoItem::HasInverseText() const {
  return (flags_ & kInverseEmpty) || ((flags_ & kHeld) && (HeldWord(static_cast<const char*>(slot_)) & kHeldInverse));
}

void TCodeEditUndoItem::SetInverseText(const AnsiString& v) {
  const std::string_view edits = EditBytes();
  Rebuild(true, v, edits);
}

void TCodeEditUndoItem::Reverse(const TCodeEditEditWriter& Inverse, const AnsiString* Turned) {
  flags_ = static_cast<std::uint8_t>(flags_ ^ kSwapped);
  if (Turned && !HasInverseText()) {
    // The first turn: the record's text waits, Turned is held.
    Rebuild(true, text_, Inverse.Bytes());
    text_ = *Turned;
  } else if (HasInverseText()) {
    AnsiString turned(InverseBytes());
    Rebuild(true, text_, Inverse.Bytes());
    text_ = std::move(turned);
  } else {
    Rebuild(false, {}, Inverse.Bytes());
  }
}

std::size_t TCodeEditUndoItem::HeldBytes() const {
  std::size_t n = 0;
  if (flags_ & kHeld) n += malloc_usable_size(slot_);
  if (const StepViews* v = SharedViews()) n += sizeof(StepViews) / static_cast<std::size_t>(v->refs);
  return n;
}

void TCodeEditUndoItem::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeEditUndoItem*>(Source)) {
    if (src == this) return;
    reason_ = src->reason_;
    selMode_ = src->selMode_;
    startPos_ = src->startPos_;
    endPos_ = src->endPos_;
    text_ = src->text_;
    changeNumber_ = src->changeNumber_;
    ReleaseSlot();
    StepViews* views = src->SharedViews();
    if (views) ++views->refs;
    slot_ = views;
    if (src->flags_ & kHeld) {
      try {
        Rebuild(src->HasInverseText(), src->InverseBytes(), src->EditBytes());
      } catch (...) {
        ReleaseSlot();
        throw;
      }
    }
    flags_ = static_cast<std::uint8_t>((flags_ & kHeld) | (src->flags_ & (kSwapped | kInverseEmpty)));
    return;
  }
  TPersistent::Assign(Source);
}

TCodeEditUndoList::~TCodeEditUndoList() = default;

void TCodeEditUndoList::AdvanceNextNumber() {
  // Numbers run on past the largest integer and skip 0.
  nextNumber_ = nextNumber_ == std::numeric_limits<int>::max() ? std::numeric_limits<int>::min()
                                                                : nextNumber_ + 1;
  if (nextNumber_ == 0) nextNumber_ = 1;
}

void TCodeEditUndoList::AddUndoChange(TCodeUndoReason AReason, const TBufferCoord& AStart,
                                      const TBufferCoord& AEnd, const AnsiString& ChangeText,
                                      TCodeSelectionMode SelMode) {
  if (lockCount_ > 0) return;
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->SetReason(AReason);
  item->SetSelMode(SelMode);
  item->SetStartPos(AStart);
  item->SetEndPos(AEnd);
  item->SetText(ChangeText);
  if (blockNumber_ != 0) {
    item->SetChangeNumber(blockNumber_);
  } else {
    item->SetChangeNumber(nextNumber_);
    AdvanceNextNumber();
  }
  PushItem(std::move(item));
}

void TCodeEditUndoList::BeginBlock() {
  ++blockDepth_;
  blockNumber_ = nextNumber_;
}

void TCodeEditUndoList::EndBlock() {
  if (blockDepth_ == 0) return;
  if (--blockDepth_ != 0) return;
  const int closed = blockNumber_;
  blockNumber_ = 0;
  AdvanceNextNumber();
  if (!items_.empty() && items_.back()->ChangeNumber() == closed && OnAddedUndo) OnAddedUndo(this);
}

void TCodeEditUndoList::PushItem(std::unique_ptr<TCodeEditUndoItem> Item) {
  if (!Item) return;
  const bool isBreak = Item->Reason() == TCodeUndoReason::crGroupBreak;
  if (ChangesText(Item->Reason())) {
    if (steps_.empty() || steps_.back().Number != Item->ChangeNumber())
      steps_.push_back({Item->ChangeNumber(), 1});
    else
      ++steps_.back().Records;
  }
  items_.push_back(std::move(Item));
  EnsureMaxEntries();
  if (!isBreak && OnAddedUndo) OnAddedUndo(this);
}

std::unique_ptr<TCodeEditUndoItem> TCodeEditUndoList::PopItem() {
  if (items_.empty()) return nullptr;
  auto item = std::move(items_.back());
  items_.pop_back();
  if (ChangesText(item->Reason()) && !steps_.empty() && --steps_.back().Records == 0) steps_.pop_back();
  return item;
}

TCodeEditUndoItem* TCodeEditUndoList::PeekItem() const {
  return items_.empty() ? nullptr : items_.back().get();
}

TCodeUndoReason TCodeEditUndoList::LastChangeReason() const {
  return items_.empty() ? TCodeUndoReason::crNothing : items_.back()->Reason();
}

void TCodeEditUndoList::AddGroupBreak() {
  if (LastChangeReason() != TCodeUndoReason::crGroupBreak)
    AddUndoChange(TCodeUndoReason::crGroupBreak, TBufferCoord{}, TBufferCoord{}, AnsiString(),
                  TCodeSelectionMode::smNormal);
}

void TCodeEditUndoList::SetMaxUndoActions(int Value) {
  if (Value < 0) Value = 0;
  if (Value == maxUndoActions_) return;
  maxUndoActions_ = Value;
  EnsureMaxEntries();
}

bool TCodeEditUndoList::ChangesText(TCodeUndoReason Reason) {
  switch (Reason) {
    case TCodeUndoReason::crGroupBreak:
    case TCodeUndoReason::crCaret:
    case TCodeUndoReason::crSelection:
    case TCodeUndoReason::crNothing:
    case TCodeUndoReason::crGroup1Begin:
    case TCodeUndoReason::crGroup1End:
    case TCodeUndoReason::crPasteBegin:
    case TCodeUndoReason::crPasteEnd:
    case TCodeUndoReason::crGroup2Begin:
    case TCodeUndoReason::crGroup2End:
    case TCodeUndoReason::crGroup3Begin:
    case TCodeUndoReason::crGroup3End:
      return false;
    default:
      return true;
  }
}

namespace {

// A record that ends the step below it: a break or the end of a bracket.
bool ClosesStep(TCodeUndoReason Reason) {
  switch (Reason) {
    case TCodeUndoReason::crGroupBreak:
    case TCodeUndoReason::crGroup1End:
    case TCodeUndoReason::crPasteEnd:
    case TCodeUndoReason::crGroup2End:
    case TCodeUndoReason::crGroup3End:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TCodeEditUndoList::DropOldest() {
  std::unique_ptr<TCodeEditUndoItem> oldest = std::move(items_.front());
  items_.pop_front();
  const bool changes = ChangesText(oldest->Reason());
  if (changes && !steps_.empty() && --steps_.front().Records == 0) steps_.pop_front();
  // The state before the record goes with it unless the record changed
  // nothing; the state after its run is now the bottom of the list.
  if (unmodifiedNumber_ == 0) {
    if (changes) unmodifiedNumber_ = -1;
  } else if (unmodifiedNumber_ == oldest->ChangeNumber() &&
             (items_.empty() || items_.front()->ChangeNumber() != unmodifiedNumber_)) {
    unmodifiedNumber_ = 0;
  }
}

void TCodeEditUndoList::EnsureMaxEntries() {
  if (maxUndoActions_ == 0) {
    // Nothing is kept, not even the records that change nothing.
    if (!items_.empty()) truncated_ = true;
    while (!items_.empty()) DropOldest();
    return;
  }
  while (static_cast<int>(steps_.size()) > maxUndoActions_) {
    truncated_ = true;
    // The oldest step leaves whole, with what lies below it, the records
    // of its block that change nothing and the breaks and bracket ends
    // that closed it.
    const int oldest = steps_.front().Number;
    const std::size_t before = steps_.size();
    while (steps_.size() == before) DropOldest();
    while (!items_.empty() && (items_.front()->ChangeNumber() == oldest || ClosesStep(items_.front()->Reason())))
      DropOldest();
  }
}

void TCodeEditUndoList::Clear() {
  // The present text stays marked unmodified or not: an empty list then
  // reads as it did before.
  unmodifiedNumber_ = IsUnmodified() ? 0 : -1;
  items_.clear();
  steps_.clear();
  truncated_ = false;
}

void TCodeEditUndoList::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeEditUndoList*>(Source)) {
    if (src == this) return;
    // The mark stays as it was: it is not copied.
    const int mark = unmodifiedNumber_;
    Clear();
    unmodifiedNumber_ = mark;
    for (const auto& item : src->items_) {
      auto copy = std::make_unique<TCodeEditUndoItem>();
      copy->Assign(item.get());
      items_.push_back(std::move(copy));
    }
    steps_ = src->steps_;
    blockNumber_ = src->blockNumber_;
    blockDepth_ = src->blockDepth_;
    truncated_ = src->truncated_;
    lockCount_ = src->lockCount_;
    maxUndoActions_ = src->maxUndoActions_;
    nextNumber_ = src->nextNumber_;
    insideRedo_ = src->insideRedo_;
    return;
  }
  TPersistent::Assign(Source);
}

void TCodeEditUndoList::MarkUnmodified(bool Value) {
  if (Value) {
    unmodifiedNumber_ = items_.empty() ? 0 : items_.back()->ChangeNumber();
  } else if (items_.empty() ? unmodifiedNumber_ == 0 : items_.back()->ChangeNumber() == unmodifiedNumber_) {
    unmodifiedNumber_ = -1;
  }
}

bool TCodeEditUndoList::IsUnmodified() const {
  return items_.empty() ? unmodifiedNumber_ == 0 : items_.back()->ChangeNumber() == unmodifiedNumber_;
}
