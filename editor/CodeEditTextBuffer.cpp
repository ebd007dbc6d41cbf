#include "editor/CodeEditTextBuffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <new>
#include <utility>

namespace {

constexpr std::uint8_t kHasTabs = 1u << static_cast<unsigned>(TCodeLineFlag::lfHasTabs);
constexpr std::uint8_t kHasNoTabs = 1u << static_cast<unsigned>(TCodeLineFlag::lfHasNoTabs);
constexpr std::uint8_t kLengthUnknown =
    1u << static_cast<unsigned>(TCodeLineFlag::lfExpandedLengthUnknown);

// The line writer fills this much before it writes to the file.
constexpr int kWriterBufferSize = 1 << 18;
// Streams move at most this many bytes per call.
constexpr int kChunk = 1 << 30;
// Loading reads this many bytes at a time and splits them into lines at once.
constexpr std::size_t kReadChunk = 1 << 18;

std::size_t BreakLength(TCodeLineBreakFormat f) { return f == TCodeLineBreakFormat::lbCRLF ? 2 : 1; }

char* AppendBreak(char* p, TCodeLineBreakFormat f) {
  if (f != TCodeLineBreakFormat::lbLF) *p++ = '\r';
  if (f != TCodeLineBreakFormat::lbCR) *p++ = '\n';
  return p;
}

// The first CR or LF in [p, end), or end. Looks at eight bytes at a time.
const char* FindLineBreak(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t lf = w ^ (ones * '\n');
      const std::uint64_t cr = w ^ (ones * '\r');
      // A byte of lf or cr is zero where w holds a break; the lowest flagged
      // byte is always a true one.
      const std::uint64_t hit = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
      if (hit) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

// Room for the bytes of a loaded file and for its line records (freed with
// std::free). Large blocks ask for huge pages where the system offers them: a
// 100 MB file then costs fifty page faults instead of twenty-five thousand,
// measured in a fresh process (bench/editor_buffer.cpp, the cold variants)
// the cheaper way by far.
char* AllocateBytes(std::size_t size) {
#ifdef __linux__
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size >= 4 * kHugePage) {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (void* p = std::aligned_alloc(kHugePage, rounded)) {
      ::madvise(p, rounded, MADV_HUGEPAGE);
      return static_cast<char*>(p);
    }
  }
#endif
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return static_cast<char*>(p);
}

// Opens and closes an update bracket of a string list, also on the way out
// of an exception.
class UpdateBracket {
public:
  explicit UpdateBracket(TStrings& s) : s_(s) { s_.BeginUpdate(); }
  ~UpdateBracket() { s_.EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
  TStrings& s_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Buffered file writer

TCodeEditFiler::TCodeEditFiler(const AnsiString& FileName, Word Mode)
    : buffer_(kWriterBufferSize), stream_(std::make_unique<TFileStream>(FileName, Mode)) {}

TCodeEditFiler::~TCodeEditFiler() = default;

void TCodeEditFiler::Flush() {
  const char* p = buffer_.data();
  std::size_t left = fillPos_;
  fillPos_ = 0;
  while (left > 0) {
    const int n = static_cast<int>(std::min<std::size_t>(left, kChunk));
    stream_->WriteBuffer(p, n);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

TCodeEditFileWriter::TCodeEditFileWriter(const AnsiString& FileName) : TCodeEditFiler(FileName, fmCreate) {}

void TCodeEditFileWriter::MakeRoom(std::size_t n) {
  if (fillPos_ + n <= buffer_.size()) return;
  Flush();
  if (n > buffer_.size()) buffer_.resize(n);
}

void TCodeEditFileWriter::WriteBytes(const char* Data, std::size_t Size) {
  if (fillPos_ + Size <= buffer_.size()) {
    if (Size) std::memcpy(buffer_.data() + fillPos_, Data, Size);
    fillPos_ += Size;
    return;
  }
  // More than the buffer holds: straight to the file after what is buffered.
  Flush();
  while (Size > 0) {
    const int n = static_cast<int>(std::min<std::size_t>(Size, kChunk));
    stream_->WriteBuffer(Data, n);
    Data += n;
    Size -= static_cast<std::size_t>(n);
  }
}

void TCodeEditFileWriter::Commit() {
  Flush();
  stream_->Commit();
}

// ---------------------------------------------------------------------------
// Line records

TCodeEditStringList::TCodeEditStringList() {
  SetTabWidth(8);
}

TCodeEditStringList::~TCodeEditStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  FreeAll();
}

void TCodeEditStringList::FreeBytes::operator()(char* p) const { std::free(p); }

TCodeEditStringList::LineRec TCodeEditStringList::NewRec() {
  return LineRec{nullptr, 0, CodeEditRangeUnscanned, -1, kLengthUnknown, 0};
}

// Gives the record its own copy of the text.
void TCodeEditStringList::StoreText(LineRec& Rec, const char* Text, int Length) {
  Rec.text = nullptr;
  Rec.length = 0;
  Rec.ownsText = 0;
  if (Length <= 0) return;
  char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(Length) + 1));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, Text, static_cast<std::size_t>(Length));
  p[Length] = '\0';
  Rec.text = p;
  Rec.length = Length;
  Rec.ownsText = 1;
  textBytes_ += Length;
}

void TCodeEditStringList::ReleaseText(LineRec& Rec) {
  textBytes_ -= Rec.length;
  if (Rec.ownsText)
    std::free(Rec.text);
  else if (Rec.text && --sharedLines_ == 0)
    loaded_.reset();
  Rec.text = nullptr;
  Rec.length = 0;
  Rec.ownsText = 0;
}

void TCodeEditStringList::FreeAll() {
  for (int i = 0; i < count_; ++i) ReleaseText(list_[i]);
  std::free(list_);
  list_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  objects_.clear();
  objects_.shrink_to_fit();
  loaded_.reset();
  sharedLines_ = 0;
  textBytes_ = 0;
  ForgetLengths();  // listeners of the cleared event may ask for it
}

void TCodeEditStringList::ListIndexOutOfBounds(int Index) const {
  throw ECodeEditStringList(Format("Invalid stringlist index %d", {Index}));
}

void TCodeEditStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < count_) throw EListError("Stringlist capacity cannot be smaller than count");
  if (NewCapacity == capacity_) return;
  if (NewCapacity == 0) {
    std::free(list_);
    list_ = nullptr;
  } else {
    void* p = std::realloc(list_, static_cast<std::size_t>(NewCapacity) * sizeof(LineRec));
    if (!p) throw std::bad_alloc();
    list_ = static_cast<LineRec*>(p);
  }
  capacity_ = NewCapacity;
}

void TCodeEditStringList::Grow() {
  const int delta = capacity_ < 65 ? 16 : capacity_ / 4;
  if (capacity_ > std::numeric_limits<int>::max() - delta) throw EOutOfResources("Out of memory");
  SetCapacity(capacity_ + delta);
}

void TCodeEditStringList::InsertItem(int Index, const char* Text, int Length) {
  if (count_ == capacity_) Grow();
  LineRec rec = NewRec();
  StoreText(rec, Text, Length);
  if (Index < count_)
    std::memmove(list_ + Index + 1, list_ + Index,
                 static_cast<std::size_t>(count_ - Index) * sizeof(LineRec));
  list_[Index] = rec;
  if (!objects_.empty()) objects_.insert(objects_.begin() + Index, nullptr);
  ++count_;
  CountLine(Index);
}

// ---------------------------------------------------------------------------
// Reading

AnsiString TCodeEditStringList::Get(int Index) const {
  if (Index < 0 || Index >= count_) return AnsiString();
  const LineRec& r = list_[Index];
  return r.length ? AnsiString(r.text, static_cast<std::size_t>(r.length)) : AnsiString();
}

TObject* TCodeEditStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= count_ || objects_.empty()) return nullptr;
  return objects_[static_cast<std::size_t>(Index)];
}

AnsiString TCodeEditStringList::GetTextStr() const {
  if (count_ == 0) return AnsiString();
  std::size_t size = 2 * static_cast<std::size_t>(count_ - 1);
  for (int i = 0; i < count_; ++i) size += static_cast<std::size_t>(list_[i].length);
  AnsiString result(size, '\0');
  char* p = result.data();
  for (int i = 0; i < count_; ++i) {
    if (i > 0) {
      *p++ = '\r';
      *p++ = '\n';
    }
    if (list_[i].length) std::memcpy(p, list_[i].text, static_cast<std::size_t>(list_[i].length));
    p += list_[i].length;
  }
  return result;
}

TCodeEditRange TCodeEditStringList::Ranges(int Index) const {
  if (Index < 0 || Index >= count_) return 0;
  return list_[Index].range;
}

// ---------------------------------------------------------------------------
// Changing

void TCodeEditStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

int TCodeEditStringList::Add(const AnsiString& S) {
  UpdateBracket bracket(*this);
  const int index = count_;
  Replacing(index, 0);
  InsertItem(index, S.data(), static_cast<int>(S.size()));
  Replaced(index, 1);
  if (OnLinesInserted) OnLinesInserted(this, index, 1);
  return index;
}

// Appends a line of the loaded block; loading holds the update bracket and
// has just cleared the list, so no line has an object.
void TCodeEditStringList::AddLoaded(const char* Text, int Length) {
  if (count_ == capacity_) Grow();
  const int index = count_;
  list_[index] = LineRec{Length > 0 ? const_cast<char*>(Text) : nullptr, Length, CodeEditRangeUnscanned, -1,
                         kLengthUnknown, 0};
  textBytes_ += Length;
  ++count_;
  CountLine(index);
  if (OnLinesInserted) OnLinesInserted(this, index, 1);
}

void TCodeEditStringList::Insert(int Index, const AnsiString& S) {
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  Replacing(Index, 0);
  InsertItem(Index, S.data(), static_cast<int>(S.size()));
  Replaced(Index, 1);
  if (OnLinesInserted) OnLinesInserted(this, Index, 1);
}

void TCodeEditStringList::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  const int n = Strings->Count();
  if (n == 0) return;
  UpdateBracket bracket(*this);
  if (count_ > std::numeric_limits<int>::max() - n - 15) throw EOutOfResources("Out of memory");
  if (count_ + n > capacity_) SetCapacity((count_ + n + 15) / 16 * 16);
  const int first = count_;
  Replacing(first, 0);
  for (int i = 0; i < n; ++i) {
    const AnsiString s = Strings->Strings(i);
    TObject* o = Strings->Objects(i);
    LineRec rec = NewRec();
    StoreText(rec, s.data(), static_cast<int>(s.size()));
    list_[count_] = rec;
    if (o && objects_.empty()) objects_.assign(static_cast<std::size_t>(count_), nullptr);
    if (!objects_.empty()) objects_.push_back(o);
    ++count_;
    CountLine(count_ - 1);
  }
  Replaced(first, n);
  if (OnLinesInserted) OnLinesInserted(this, first, n);
}

void TCodeEditStringList::Clear() {
  if (count_ != 0) {
    UpdateBracket bracket(*this);
    Replacing(0, count_);
    FreeAll();
    Replaced(0, 0);
    if (OnCleared) OnCleared(this);
  } else {
    FreeAll();
  }
}

void TCodeEditStringList::Delete(int Index) {
  if (Index < 0 || Index >= count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  Replacing(Index, 1);
  UncountLine(Index);
  ReleaseText(list_[Index]);
  --count_;
  if (Index < count_)
    std::memmove(list_ + Index, list_ + Index + 1, static_cast<std::size_t>(count_ - Index) * sizeof(LineRec));
  if (!objects_.empty()) objects_.erase(objects_.begin() + Index);
  Replaced(Index, 0);
  if (OnLinesDeleted) OnLinesDeleted(this, Index, 1);
}

void TCodeEditStringList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= count_) ListIndexOutOfBounds(Index1);
  if (Index2 < 0 || Index2 >= count_) ListIndexOutOfBounds(Index2);
  UpdateBracket bracket(*this);
  const int low = std::min(Index1, Index2), span = std::max(Index1, Index2) - low + 1;
  Replacing(low, span);
  std::swap(list_[Index1], list_[Index2]);
  Replaced(low, span);
  if (!objects_.empty()) std::swap(objects_[static_cast<std::size_t>(Index1)], objects_[static_cast<std::size_t>(Index2)]);
}

void TCodeEditStringList::Put(int Index, const AnsiString& S) {
  if (Index == count_) {
    Add(S);
    return;
  }
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  Replacing(Index, 1);
  UncountLine(Index);
  LineRec& r = list_[Index];
  LineRec fresh = r;
  StoreText(fresh, S.data(), static_cast<int>(S.size()));
  ReleaseText(r);
  r = fresh;
  r.flags = kLengthUnknown;
  CountLine(Index);
  Replaced(Index, 1);
  lastChange_ = {};
  if (OnLinePut) OnLinePut(this, Index, 1);
}

void TCodeEditStringList::ReplaceText(int Index, int Offset, int Count, std::string_view With) {
  if (Index < 0 || Index >= count_) ListIndexOutOfBounds(Index);
  LineRec& r = list_[Index];
  const std::size_t length = static_cast<std::size_t>(r.length);
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(Offset, 0)), length);
  const std::size_t removed = std::min(static_cast<std::size_t>(std::max(Count, 0)), length - at);
  if (removed == 0 && With.empty()) return;
  const std::size_t grown = length - removed + With.size();
  if (grown > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EOutOfResources("Line too long");
  UpdateBracket bracket(*this);
  // The kept columns of the characters up to the change still hold.
  if (columns_.Index == Index)
    while (columns_.Points.size() > 1 && columns_.Points.back().first > static_cast<int>(at) + 1)
      columns_.Points.pop_back();
  if (recorder_)
    recorder_->TextReplacing(Index, static_cast<int>(at), std::string_view(r.text ? r.text : "", length).substr(at, removed),
                             static_cast<int>(With.size()));
  UncountLine(Index);
  // Text without tabs that stays without them keeps its length known.
  const bool noTabs = (r.flags & kHasNoTabs) && !(r.flags & kLengthUnknown) &&
                      With.find('\t') == std::string_view::npos;
  const std::size_t after = length - at - removed;
  if (grown == 0) {
    ReleaseText(r);
  } else if (!r.ownsText && !(r.text && r.text == loaded_.get() && sharedLines_ == 1)) {
    // A line still in the loaded block gets room of its own, put together
    // in one pass (in large pages where it is large, as the block is).
    char* p = AllocateBytes(grown + 1 + std::max<std::size_t>(grown / 16, 16));
    if (at) std::memcpy(p, r.text, at);
    if (!With.empty()) std::memcpy(p + at, With.data(), With.size());
    if (after) std::memcpy(p + at + With.size(), r.text + at + removed, after);
    p[grown] = '\0';
    const bool shared = r.text != nullptr;
    r.text = p;
    r.ownsText = 1;
    if (shared && --sharedLines_ == 0) loaded_.reset();
  } else {
    if (!r.ownsText) {
      // The one line of the loaded block (a file of one line) takes the
      // block over instead of a copy of it.
      static_cast<void>(loaded_.release());
      sharedLines_ = 0;
      r.ownsText = 1;
    }
    // With may lie in the line itself: it is put in place from a copy of
    // its own then.
    std::string own;
    if (With.data() >= r.text && With.data() < r.text + length) {
      own.assign(With);
      With = own;
    }
    if (grown + 1 > malloc_usable_size(r.text)) {
      // A sixteenth to spare: a line typed on grows in few steps, and a
      // large block grows without a copy where the system can move its
      // pages.
      char* p = static_cast<char*>(std::realloc(r.text, grown + 1 + std::max<std::size_t>(grown / 16, 16)));
      if (!p) throw std::bad_alloc();
      r.text = p;
    }
    if (after && removed != With.size()) std::memmove(r.text + at + With.size(), r.text + at + removed, after);
    if (!With.empty()) std::memcpy(r.text + at, With.data(), With.size());
    r.text[grown] = '\0';
  }
  if (grown != 0) {
    textBytes_ += static_cast<Int64>(grown) - static_cast<Int64>(length);
    r.length = static_cast<std::int32_t>(grown);
  }
  if (noTabs) {
    r.expandedLength = r.length;
    r.flags = kHasNoTabs;
  } else {
    r.flags = kLengthUnknown;
  }
  CountLine(Index);
  lastChange_ = {Index, static_cast<int>(at), static_cast<int>(removed), static_cast<int>(With.size())};
  if (OnLinePut) OnLinePut(this, Index, 1);
}

void TCodeEditStringList::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  if (objects_.empty()) {
    if (!AObject) return;
    objects_.assign(static_cast<std::size_t>(count_), nullptr);
  }
  objects_[static_cast<std::size_t>(Index)] = AObject;
}

void TCodeEditStringList::SetRanges(int Index, TCodeEditRange ARange) {
  if (Index < 0 || Index >= count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  list_[Index].range = ARange;
}

void TCodeEditStringList::InsertLines(int Index, int NumLines) {
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  if (NumLines <= 0) return;
  UpdateBracket bracket(*this);
  if (count_ > std::numeric_limits<int>::max() - NumLines) throw EOutOfResources("Out of memory");
  SetCapacity(count_ + NumLines);
  Replacing(Index, 0);
  if (Index < count_)
    std::memmove(list_ + Index + NumLines, list_ + Index,
                 static_cast<std::size_t>(count_ - Index) * sizeof(LineRec));
  for (int i = Index; i < Index + NumLines; ++i) list_[i] = NewRec();
  if (!objects_.empty()) objects_.insert(objects_.begin() + Index, static_cast<std::size_t>(NumLines), nullptr);
  count_ += NumLines;
  for (int i = Index; i < Index + NumLines; ++i) CountLine(i);
  Replaced(Index, NumLines);
  if (OnLinesInserted) OnLinesInserted(this, Index, NumLines);
}

void TCodeEditStringList::DeleteLines(int Index, int NumLines) {
  if (NumLines <= 0) return;
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  NumLines = std::min(NumLines, count_ - Index);
  Replacing(Index, NumLines);
  for (int i = Index; i < Index + NumLines; ++i) {
    UncountLine(i);
    ReleaseText(list_[i]);
  }
  const int after = count_ - (Index + NumLines);
  if (after > 0)
    std::memmove(list_ + Index, list_ + Index + NumLines, static_cast<std::size_t>(after) * sizeof(LineRec));
  if (!objects_.empty())
    objects_.erase(objects_.begin() + Index, objects_.begin() + Index + NumLines);
  count_ -= NumLines;
  Replaced(Index, 0);
  if (OnLinesDeleted) OnLinesDeleted(this, Index, NumLines);
}

// ---------------------------------------------------------------------------
// Expanded lengths

void TCodeEditStringList::SetTabWidth(int Value) {
  if (Value == tabWidth_) return;
  tabWidth_ = Value;
  tabExpander_ = GetBestTabExpander(Value);
  columns_.Index = -1;
  ForgetLengths();
  for (int i = 0; i < count_; ++i) {
    list_[i].expandedLength = -1;
    list_[i].flags = static_cast<std::uint8_t>((list_[i].flags & ~kHasNoTabs) | kLengthUnknown);
  }
}

void TCodeEditStringList::ExpandLine(int Index, AnsiString* Expanded) {
  LineRec& r = list_[Index];
  if (r.length == 0) {
    if (Expanded) Expanded->clear();
    r.expandedLength = 0;
    r.flags = kHasNoTabs;
    return;
  }
  const std::string_view text(r.text, static_cast<std::size_t>(r.length));
  bool hasTabs = std::memchr(r.text, '\t', static_cast<std::size_t>(r.length)) != nullptr;
  if (Expanded) {
    *Expanded = tabExpander_(AnsiString(text), tabWidth_, hasTabs);
    r.expandedLength = static_cast<int>(Expanded->size());
  } else if (hasTabs && r.length >= kColumnStep) {
    // The length alone, from the kept columns: after a change near the end
    // of a long line only its last stretch is counted again.
    r.flags = kHasTabs;
    r.expandedLength = SaturatedColumn(DisplayColumn(Index, r.length + 1) - 1);
  } else {
    // The length alone: every expander advances a tab to the next multiple of
    // the width (one column for widths below 2).
    r.expandedLength = hasTabs ? DisplayColumnOf(text, tabWidth_, r.length + 1) - 1 : r.length;
  }
  r.flags = hasTabs ? kHasTabs : kHasNoTabs;
}

AnsiString TCodeEditStringList::ExpandedStrings(int Index) {
  if (Index < 0 || Index >= count_) return AnsiString();
  if (list_[Index].flags & kHasNoTabs) return Get(Index);
  AnsiString result;
  ExpandLine(Index, &result);
  return result;
}

bool TCodeEditStringList::HasTabs(int Index) {
  if (Index < 0 || Index >= count_) return false;
  if (list_[Index].flags & kLengthUnknown) ExpandLine(Index, nullptr);
  return (list_[Index].flags & kHasTabs) != 0;
}

std::pair<int, Int64> TCodeEditStringList::ColumnPoint(int Index, Int64 Value, bool ByColumn) {
  const std::string_view line = StringView(Index);
  const int end = static_cast<int>(line.size()) + 1;
  if (end <= kColumnStep) return {1, 1};
  if (columns_.Index != Index) {
    columns_.Index = Index;
    columns_.Points.assign(1, {1, 1});
  }
  // The points are counted on as far as the answer needs them: after a
  // change near a long line's end only its last stretch is counted again.
  auto& points = columns_.Points;
  for (;;) {
    const std::pair<int, Int64> p = points.back();
    if (end - p.first < kColumnStep || (ByColumn ? p.second > Value : p.first > Value)) break;
    const int next = p.first + kColumnStep;
    points.emplace_back(next, DisplayColumnFrom64(line, tabWidth_, p.first, p.second, next));
  }
  const auto after = ByColumn ? std::upper_bound(points.begin(), points.end(), Value,
                                                 [](Int64 v, const std::pair<int, Int64>& q) { return v < q.second; })
                              : std::upper_bound(points.begin(), points.end(), Value,
                                                 [](Int64 v, const std::pair<int, Int64>& q) { return v < q.first; });
  return after == points.begin() ? std::pair<int, Int64>{1, 1} : *(after - 1);
}

Int64 TCodeEditStringList::DisplayColumn(int Index, int Char) {
  if (!HasTabs(Index)) return std::max(Char, 1);
  const std::string_view line = StringView(Index);
  const int c = std::min(std::max(Char, 1), static_cast<int>(line.size()) + 1);
  const auto [from, column] = ColumnPoint(Index, c, false);
  return DisplayColumnFrom64(line, tabWidth_, from, column, c) + std::max(Char, 1) - c;
}

int TCodeEditStringList::CharAtColumn(int Index, Int64 Column, Int64* Start) {
  if (Start) *Start = Column;
  if (Column < 1) return 0;
  if (!HasTabs(Index)) return static_cast<int>(std::min<Int64>(Column, INT_MAX));
  const auto [from, column] = ColumnPoint(Index, Column, true);
  Int64 start = 0;
  const int c = CharAtDisplayColumnFrom(StringView(Index), tabWidth_, from, column, Column, start);
  if (Start) *Start = start;
  return c;
}

int TCodeEditStringList::ExpandedStringLengths(int Index) {
  if (Index < 0 || Index >= count_) return 0;
  if (list_[Index].flags & kLengthUnknown) ExpandLine(Index, nullptr);
  return list_[Index].expandedLength;
}

Int64 TCodeEditStringList::ExpandedStringLength64(int Index) {
  const int kept = ExpandedStringLengths(Index);
  // The kept length is held at the largest int; a line reaching it is
  // counted (from its kept columns) in full.
  if (kept < INT_MAX) return kept;
  return DisplayColumn(Index, StringLength(Index) + 1) - 1;
}

int TCodeEditStringList::LengthOfLongestLine() {
  if (!lengthsTracked_) {
    lengthCounts_.clear();
    lengthsTracked_ = true;
    for (int i = 0; i < count_; ++i) CountLine(i);
  }
  return lengthCounts_.empty() ? 0 : lengthCounts_.rbegin()->first;
}

void TCodeEditStringList::ForgetLengths() {
  lengthsTracked_ = false;
  lengthCounts_.clear();
}

void TCodeEditStringList::CountLine(int Index) {
  if (lengthsTracked_) ++lengthCounts_[ExpandedStringLengths(Index)];
}

void TCodeEditStringList::UncountLine(int Index) {
  if (!lengthsTracked_) return;
  // While lengths are tracked every line's length is known.
  auto it = lengthCounts_.find(list_[Index].expandedLength);
  if (list_[Index].flags & kLengthUnknown || it == lengthCounts_.end()) {
    ForgetLengths();
    return;
  }
  if (--it->second == 0) lengthCounts_.erase(it);
}

// ---------------------------------------------------------------------------
// Loading and saving

void TCodeEditStringList::LoadFromFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyNone, kDocumentReadLimit);
  if (stream.Size() > 0) {
    LoadFromStream(stream);
    return;
  }
  // A file that tells no size (the kernel's own files) is read to its end,
  // within the limit of such files.
  TStringStream bytes(ReadFileBytes(FileName, kDocumentReadLimit));
  LoadFromStream(bytes);
}

void TCodeEditStringList::LoadFromStream(TStream& Stream) {
  UpdateBracket bracket(*this);
  const Int64 size64 = Stream.Size();
  if (size64 < 0) throw EReadError("Stream read error");
  const std::size_t size = static_cast<std::size_t>(size64);

  // The lines are split off into records beside the list, so that a failed
  // read leaves the list as it was. They refer into the block of bytes read.
  struct Block {
    LineRec* recs = nullptr;
    int count = 0;
    int capacity = 0;
    ~Block() { std::free(recs); }
  } block;
  auto append = [&block](const char* text, std::size_t len) {
    if (len > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw EOutOfResources("Line too long");
    if (block.count == block.capacity) {
      // The growth of Add, so that the capacity ends where adding would.
      const int delta = block.capacity < 65 ? 16 : block.capacity / 4;
      if (block.capacity > std::numeric_limits<int>::max() - delta) throw EOutOfResources("Out of memory");
      void* p = std::realloc(block.recs, static_cast<std::size_t>(block.capacity + delta) * sizeof(LineRec));
      if (!p) throw std::bad_alloc();
      block.recs = static_cast<LineRec*>(p);
      block.capacity += delta;
    }
    // An empty line keeps its place in the block too (see SaveToFile).
    block.recs[block.count++] = LineRec{const_cast<char*>(text), static_cast<std::int32_t>(len),
                                        CodeEditRangeUnscanned, -1, kLengthUnknown, 0};
  };

  std::unique_ptr<char[], FreeBytes> data;
  bool sawCR = false, sawLF = false;
  if (size > 0) {
    data.reset(AllocateBytes(size));
    Stream.SetPosition(0);
    char* const base = data.get();
    std::size_t done = 0;
    while (done < size) {
      const int n = static_cast<int>(std::min<std::size_t>(size - done, kReadChunk));
      Stream.ReadBuffer(base + done, n);
      done += static_cast<std::size_t>(n);
    }
    // Each line runs to the next CR or LF; CR LF is one break.
    auto eachLine = [&](auto&& onLine) {
      const char* p = base;
      const char* const end = base + size;
      while (p < end) {
        const char* stop = FindLineBreak(p, end);
        onLine(p, static_cast<std::size_t>(stop - p));
        p = stop;
        if (p < end && *p == '\r') {
          sawCR = true;
          ++p;
        }
        if (p < end && *p == '\n') {
          sawLF = true;
          ++p;
        }
      }
    };
    // Counted first, so that the records are allocated once, at the
    // capacity adding them one by one would reach, in memory of the kind the
    // bytes get: growing a large array page by page costs more than reading
    // the file.
    long long lines = 0;
    eachLine([&lines](const char*, std::size_t) { ++lines; });
    long long capacity = 0;
    while (capacity < lines) capacity += capacity < 65 ? 16 : capacity / 4;
    if (capacity > std::numeric_limits<int>::max()) throw EOutOfResources("Out of memory");
    if (capacity > 0) {
      block.recs = reinterpret_cast<LineRec*>(AllocateBytes(static_cast<std::size_t>(capacity) * sizeof(LineRec)));
      block.capacity = static_cast<int>(capacity);
    }
    eachLine(append);
  }

  Clear();
  Replacing(0, 0);
  if (size > 0) {
    loaded_ = std::move(data);
    sharedLines_ = block.count;
    list_ = std::exchange(block.recs, nullptr);
    capacity_ = block.capacity;
    for (int i = 0; i < block.count; ++i) textBytes_ += list_[i].length;
    ForgetLengths();
    if (OnLinesInserted) {
      for (int i = 0; i < block.count; ++i) {
        count_ = i + 1;
        OnLinesInserted(this, i, 1);
      }
    }
    count_ = block.count;
    ForgetLengths();  // a listener above may have asked while lines were still coming
    const char last = loaded_[size - 1];
    if (!finalLineBreak_ && (last == '\r' || last == '\n')) AddLoaded(nullptr, 0);
  }
  Replaced(0, count_);
  if (sawCR && !sawLF)
    lineBreakFormat_ = TCodeLineBreakFormat::lbCR;
  else if (sawLF && !sawCR)
    lineBreakFormat_ = TCodeLineBreakFormat::lbLF;
  else
    lineBreakFormat_ = TCodeLineBreakFormat::lbCRLF;
}

void TCodeEditStringList::SaveToStream(TStream& Stream) {
  if (count_ == 0) return;
  const std::size_t breakLen = BreakLength(lineBreakFormat_);
  const int breaks = finalLineBreak_ ? count_ : count_ - 1;
  std::size_t size = breakLen * static_cast<std::size_t>(breaks);
  for (int i = 0; i < count_; ++i) size += static_cast<std::size_t>(list_[i].length);
  std::unique_ptr<char[], FreeBytes> text(AllocateBytes(size));
  char* p = text.get();
  for (int i = 0; i < count_; ++i) {
    if (list_[i].length) std::memcpy(p, list_[i].text, static_cast<std::size_t>(list_[i].length));
    p += list_[i].length;
    if (i < breaks) p = AppendBreak(p, lineBreakFormat_);
  }
  for (std::size_t done = 0; done < size;) {
    const int n = static_cast<int>(std::min<std::size_t>(size - done, kChunk));
    Stream.WriteBuffer(text.get() + done, n);
    done += static_cast<std::size_t>(n);
  }
}

void TCodeEditStringList::SaveToFile(const AnsiString& FileName) {
  TCodeEditFileWriter writer(FileName);
  writer.SetLineBreakFormat(lineBreakFormat_);
  const std::size_t breakLen = BreakLength(lineBreakFormat_);
  char breakBytes[2];
  AppendBreak(breakBytes, lineBreakFormat_);
  int i = 0;
  while (i < count_) {
    const LineRec& r = list_[i];
    if (!r.ownsText && r.text) {
      // Lines still as loaded that follow each other in the loaded block,
      // separated by exactly the break to be written, go out in one piece.
      const char* const runStart = r.text;
      const char* runEnd = r.text + r.length;
      int j = i;
      while (j + 1 < count_) {
        const LineRec& n = list_[j + 1];
        if (n.ownsText || n.text != runEnd + breakLen || std::memcmp(runEnd, breakBytes, breakLen) != 0) break;
        runEnd = n.text + n.length;
        ++j;
      }
      writer.WriteBytes(runStart, static_cast<std::size_t>(runEnd - runStart));
      if (j < count_ - 1 || finalLineBreak_) writer.WriteLineNoEol(std::string_view(breakBytes, breakLen));
      i = j + 1;
      continue;
    }
    const std::string_view line(r.text ? r.text : "", static_cast<std::size_t>(r.length));
    if (i == count_ - 1 && !finalLineBreak_)
      writer.WriteLineNoEol(line);
    else
      writer.WriteLine(line);
    ++i;
  }
  writer.Commit();
}
