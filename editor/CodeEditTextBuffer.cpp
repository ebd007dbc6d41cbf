#include "editor/CodeEditTextBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::uint8_t kHasTabs = 1u << static_cast<unsigned>(TCodeLineFlag::lfHasTabs);
constexpr std::uint8_t kHasNoTabs = 1u << static_cast<unsigned>(TCodeLineFlag::lfHasNoTabs);
constexpr std::uint8_t kLengthUnknown =
    1u << static_cast<unsigned>(TCodeLineFlag::lfExpandedLengthUnknown);

constexpr int kWriterBufferSize = 16384;
// Streams move at most this many bytes per call.
constexpr int kChunk = 1 << 30;

std::size_t BreakLength(TCodeLineBreakFormat f) { return f == TCodeLineBreakFormat::lbCRLF ? 2 : 1; }

char* AppendBreak(char* p, TCodeLineBreakFormat f) {
  if (f != TCodeLineBreakFormat::lbLF) *p++ = '\r';
  if (f != TCodeLineBreakFormat::lbCR) *p++ = '\n';
  return p;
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

void TCodeEditFileWriter::WriteLine(std::string_view S) {
  MakeRoom(S.size() + BreakLength(lineBreakFormat_));
  if (!S.empty()) std::memcpy(buffer_.data() + fillPos_, S.data(), S.size());
  char* end = AppendBreak(buffer_.data() + fillPos_ + S.size(), lineBreakFormat_);
  fillPos_ = static_cast<std::size_t>(end - buffer_.data());
}

void TCodeEditFileWriter::WriteLineNoEol(std::string_view S) {
  MakeRoom(S.size());
  if (!S.empty()) std::memcpy(buffer_.data() + fillPos_, S.data(), S.size());
  fillPos_ += S.size();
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

TCodeEditStringList::LineRec TCodeEditStringList::NewRec() {
  return LineRec{nullptr, 0, CodeEditRangeUnscanned, -1, kLengthUnknown, 0};
}

void TCodeEditStringList::StoreText(LineRec& Rec, const char* Text, int Length, bool Shared) {
  if (Length <= 0) {
    Rec.text = nullptr;
    Rec.length = 0;
    Rec.ownsText = 0;
    return;
  }
  if (Shared) {
    Rec.text = const_cast<char*>(Text);
    Rec.ownsText = 0;
  } else {
    char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(Length)));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, Text, static_cast<std::size_t>(Length));
    Rec.text = p;
    Rec.ownsText = 1;
  }
  Rec.length = Length;
}

void TCodeEditStringList::ReleaseText(LineRec& Rec) {
  if (Rec.ownsText) std::free(Rec.text);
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

void TCodeEditStringList::InsertItem(int Index, const char* Text, int Length, bool Shared) {
  if (count_ == capacity_) Grow();
  LineRec rec = NewRec();
  StoreText(rec, Text, Length, Shared);
  if (Index < count_)
    std::memmove(list_ + Index + 1, list_ + Index,
                 static_cast<std::size_t>(count_ - Index) * sizeof(LineRec));
  list_[Index] = rec;
  if (!objects_.empty()) objects_.insert(objects_.begin() + Index, nullptr);
  ++count_;
  longestLineIndex_ = -1;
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
  InsertItem(index, S.data(), static_cast<int>(S.size()), false);
  if (OnLinesInserted) OnLinesInserted(this, index, 1);
  return index;
}

void TCodeEditStringList::AddLoaded(const char* Text, int Length) {
  UpdateBracket bracket(*this);
  const int index = count_;
  InsertItem(index, Text, Length, true);
  if (OnLinesInserted) OnLinesInserted(this, index, 1);
}

void TCodeEditStringList::Insert(int Index, const AnsiString& S) {
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  InsertItem(Index, S.data(), static_cast<int>(S.size()), false);
  if (OnLinesInserted) OnLinesInserted(this, Index, 1);
}

void TCodeEditStringList::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  const int n = Strings->Count();
  if (n == 0) return;
  longestLineIndex_ = -1;
  UpdateBracket bracket(*this);
  if (count_ > std::numeric_limits<int>::max() - n - 15) throw EOutOfResources("Out of memory");
  if (count_ + n > capacity_) SetCapacity((count_ + n + 15) / 16 * 16);
  const int first = count_;
  for (int i = 0; i < n; ++i) {
    const AnsiString s = Strings->Strings(i);
    TObject* o = Strings->Objects(i);
    LineRec rec = NewRec();
    StoreText(rec, s.data(), static_cast<int>(s.size()), false);
    list_[count_] = rec;
    if (o && objects_.empty()) objects_.assign(static_cast<std::size_t>(count_), nullptr);
    if (!objects_.empty()) objects_.push_back(o);
    ++count_;
  }
  if (OnLinesInserted) OnLinesInserted(this, first, n);
}

void TCodeEditStringList::Clear() {
  if (count_ != 0) {
    UpdateBracket bracket(*this);
    FreeAll();
    if (OnCleared) OnCleared(this);
  } else {
    FreeAll();
  }
  longestLineIndex_ = -1;
}

void TCodeEditStringList::Delete(int Index) {
  if (Index < 0 || Index >= count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  ReleaseText(list_[Index]);
  --count_;
  if (Index < count_)
    std::memmove(list_ + Index, list_ + Index + 1, static_cast<std::size_t>(count_ - Index) * sizeof(LineRec));
  if (!objects_.empty()) objects_.erase(objects_.begin() + Index);
  longestLineIndex_ = -1;
  if (OnLinesDeleted) OnLinesDeleted(this, Index, 1);
}

void TCodeEditStringList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= count_) ListIndexOutOfBounds(Index1);
  if (Index2 < 0 || Index2 >= count_) ListIndexOutOfBounds(Index2);
  UpdateBracket bracket(*this);
  std::swap(list_[Index1], list_[Index2]);
  if (!objects_.empty()) std::swap(objects_[static_cast<std::size_t>(Index1)], objects_[static_cast<std::size_t>(Index2)]);
  if (longestLineIndex_ == Index1)
    longestLineIndex_ = Index2;
  else if (longestLineIndex_ == Index2)
    longestLineIndex_ = Index1;
}

void TCodeEditStringList::Put(int Index, const AnsiString& S) {
  if (Index == count_) {
    Add(S);
    return;
  }
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  UpdateBracket bracket(*this);
  longestLineIndex_ = -1;
  LineRec& r = list_[Index];
  LineRec fresh = r;
  StoreText(fresh, S.data(), static_cast<int>(S.size()), false);
  ReleaseText(r);
  r = fresh;
  r.flags = kLengthUnknown;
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
  if (Index < count_)
    std::memmove(list_ + Index + NumLines, list_ + Index,
                 static_cast<std::size_t>(count_ - Index) * sizeof(LineRec));
  for (int i = Index; i < Index + NumLines; ++i) list_[i] = NewRec();
  if (!objects_.empty()) objects_.insert(objects_.begin() + Index, static_cast<std::size_t>(NumLines), nullptr);
  longestLineIndex_ = -1;
  count_ += NumLines;
  if (OnLinesInserted) OnLinesInserted(this, Index, NumLines);
}

void TCodeEditStringList::DeleteLines(int Index, int NumLines) {
  if (NumLines <= 0) return;
  if (Index < 0 || Index > count_) ListIndexOutOfBounds(Index);
  NumLines = std::min(NumLines, count_ - Index);
  for (int i = Index; i < Index + NumLines; ++i) ReleaseText(list_[i]);
  const int after = count_ - (Index + NumLines);
  if (after > 0)
    std::memmove(list_ + Index, list_ + Index + NumLines, static_cast<std::size_t>(after) * sizeof(LineRec));
  if (!objects_.empty())
    objects_.erase(objects_.begin() + Index, objects_.begin() + Index + NumLines);
  longestLineIndex_ = -1;
  count_ -= NumLines;
  if (OnLinesDeleted) OnLinesDeleted(this, Index, NumLines);
}

// ---------------------------------------------------------------------------
// Expanded lengths

void TCodeEditStringList::SetTabWidth(int Value) {
  if (Value == tabWidth_) return;
  tabWidth_ = Value;
  tabExpander_ = GetBestTabExpander(Value);
  longestLineIndex_ = -1;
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
  } else {
    // The length alone: every expander advances a tab to the next multiple of
    // the width (one column for widths below 2).
    r.expandedLength = hasTabs ? GetExpandedLength(AnsiString(text), std::max(tabWidth_, 1)) : r.length;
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

int TCodeEditStringList::ExpandedStringLengths(int Index) {
  if (Index < 0 || Index >= count_) return 0;
  if (list_[Index].flags & kLengthUnknown) ExpandLine(Index, nullptr);
  return list_[Index].expandedLength;
}

int TCodeEditStringList::LengthOfLongestLine() {
  if (longestLineIndex_ < 0) {
    int best = 0;
    for (int i = 0; i < count_; ++i) {
      const int len = ExpandedStringLengths(i);
      if (len > best) {
        best = len;
        longestLineIndex_ = i;
      }
    }
  }
  return longestLineIndex_ >= 0 ? list_[longestLineIndex_].expandedLength : 0;
}

// ---------------------------------------------------------------------------
// Loading and saving

void TCodeEditStringList::LoadFromFile(const AnsiString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream);
}

void TCodeEditStringList::LoadFromStream(TStream& Stream) {
  UpdateBracket bracket(*this);
  const Int64 size64 = Stream.Size();
  if (size64 < 0) throw EReadError("Stream read error");
  const std::size_t size = static_cast<std::size_t>(size64);
  std::unique_ptr<char[]> data;
  if (size > 0) {
    data = std::make_unique_for_overwrite<char[]>(size);
    Stream.SetPosition(0);
    std::size_t done = 0;
    while (done < size) {
      const int n = static_cast<int>(std::min<std::size_t>(size - done, kChunk));
      Stream.ReadBuffer(data.get() + done, n);
      done += static_cast<std::size_t>(n);
    }
  }
  Clear();
  bool sawCR = false, sawLF = false;
  if (size > 0) {
    loaded_ = std::move(data);
    const char* p = loaded_.get();
    const char* const end = p + size;
    while (p < end) {
      const char* start = p;
      // The line runs to the next CR or LF.
      while (p < end && *p != '\r' && *p != '\n') ++p;
      const std::size_t len = static_cast<std::size_t>(p - start);
      if (len > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw EOutOfResources("Line too long");
      AddLoaded(start, static_cast<int>(len));
      if (p < end && *p == '\r') {
        sawCR = true;
        ++p;
      }
      if (p < end && *p == '\n') {
        sawLF = true;
        ++p;
      }
    }
    if (!finalLineBreak_ && (end[-1] == '\r' || end[-1] == '\n')) AddLoaded(nullptr, 0);
  }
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
  std::unique_ptr<char[]> text = std::make_unique_for_overwrite<char[]>(size ? size : 1);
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
  for (int i = 0; i < count_; ++i) {
    const std::string_view line(list_[i].text ? list_[i].text : "", static_cast<std::size_t>(list_[i].length));
    if (i == count_ - 1 && !finalLineBreak_)
      writer.WriteLineNoEol(line);
    else
      writer.WriteLine(line);
  }
  writer.Commit();
}
