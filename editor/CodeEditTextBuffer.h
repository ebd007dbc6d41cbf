#pragma once
// The editor's line store: a string list whose lines also carry the
// highlighter's scanner state at their end and a cache of their length with
// tabs expanded. It loads and saves text files and keeps their line-break
// style (CR, LF or CR LF).

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/CodeEditTextUtils.h"
#include "editor/CodeEditTypes.h"
#include "platform/core/Classes.h"

enum class TCodeLineBreakFormat : std::uint8_t { lbCRLF, lbLF, lbCR };

enum class TCodeLineFlag {
  lfHasTabs,                // the line holds at least one tab
  lfHasNoTabs,              // the line holds no tab: its expanded text is its text
  lfExpandedLengthUnknown,  // the expanded length must be computed again
};
using TCodeLineFlags = Set<TCodeLineFlag>;

VELLUMAR_EXCEPTION(ECodeEditStringList, Exception);

// Lines Index .. Index + Count - 1 were inserted, deleted or replaced.
using TStringListChangeEvent = std::function<void(TObject* Sender, int Index, int Count)>;

// A buffered writer of lines to a file. The file is written into a temporary
// file beside the target; Commit() flushes it and puts it in place. A writer
// freed without Commit() leaves the target as it was.
class TCodeEditFiler : public TObject {
public:
  TCodeEditFiler(const AnsiString& FileName, Word Mode);
  ~TCodeEditFiler() override;
  TCodeEditFiler(const TCodeEditFiler&) = delete;
  TCodeEditFiler& operator=(const TCodeEditFiler&) = delete;

  TCodeLineBreakFormat LineBreakFormat() const { return lineBreakFormat_; }
  void SetLineBreakFormat(TCodeLineBreakFormat Value) { lineBreakFormat_ = Value; }

  // Writes the filled part of the buffer to the file; raises EWriteError.
  void Flush();

protected:
  std::vector<char> buffer_;
  std::size_t fillPos_ = 0;
  TCodeLineBreakFormat lineBreakFormat_ = TCodeLineBreakFormat::lbLF;
  std::unique_ptr<TFileStream> stream_;
};

class TCodeEditFileWriter : public TCodeEditFiler {
public:
  // Creates the file (through a temporary file beside it).
  explicit TCodeEditFileWriter(const AnsiString& FileName);

  // The text and a line break.
  void WriteLine(std::string_view S) {
    const std::size_t need = S.size() + (lineBreakFormat_ == TCodeLineBreakFormat::lbCRLF ? 2 : 1);
    if (fillPos_ + need > buffer_.size()) MakeRoom(need);
    char* p = buffer_.data() + fillPos_;
    if (!S.empty()) std::memcpy(p, S.data(), S.size());
    p += S.size();
    if (lineBreakFormat_ != TCodeLineBreakFormat::lbLF) *p++ = '\r';
    if (lineBreakFormat_ != TCodeLineBreakFormat::lbCR) *p++ = '\n';
    fillPos_ = static_cast<std::size_t>(p - buffer_.data());
  }
  // The text alone.
  void WriteLineNoEol(std::string_view S) {
    if (fillPos_ + S.size() > buffer_.size()) MakeRoom(S.size());
    if (!S.empty()) std::memcpy(buffer_.data() + fillPos_, S.data(), S.size());
    fillPos_ += S.size();
  }
  // Bytes as they stand; a block larger than the buffer is written directly.
  void WriteBytes(const char* Data, std::size_t Size);
  // Flushes, syncs and renames the file over the target; raises
  // EWriteError when anything failed, and the target then stays as it was.
  void Commit();

private:
  void MakeRoom(std::size_t n);
};

// Hears of every change of the lines' text, before it is made (the lines
// Index .. Index + Count - 1 are about to go) and after it (Count lines now
// stand from Index on). A change that fails between the two is not told
// after.
//
// A change inside one line (ReplaceText) is told once, before it is made:
// from the 0-based byte Offset on, the bytes Removed are about to give way
// to Inserted bytes.
class TCodeEditLineRecorder {
public:
  virtual void LinesReplacing(int Index, int Count) = 0;
  virtual void LinesReplaced(int Index, int Count) = 0;
  virtual void TextReplacing(int Index, int Offset, std::string_view Removed, int Inserted) = 0;

protected:
  ~TCodeEditLineRecorder() = default;
};

class TCodeEditStringList : public TStrings {
public:
  TCodeEditStringList();
  ~TCodeEditStringList() override;
  TCodeEditStringList(const TCodeEditStringList&) = delete;
  TCodeEditStringList& operator=(const TCodeEditStringList&) = delete;

  int Add(const AnsiString& S) override;
  void AddStrings(TStrings* Strings) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  void Insert(int Index, const AnsiString& S) override;
  void LoadFromFile(const AnsiString& FileName) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToFile(const AnsiString& FileName) override;
  void SaveToStream(TStream& Stream) override;

  // Inserts NumLines empty lines before Index.
  void InsertLines(int Index, int NumLines);
  // Removes NumLines lines from Index on; a run past the end is cut there.
  void DeleteLines(int Index, int NumLines);
  // Replaces Count bytes of line Index from the 0-based Offset on (both cut
  // to the line) by With, in place: the rest of the line is not copied
  // elsewhere, and a line that grows keeps room to grow further. Told as a
  // put of the line.
  void ReplaceText(int Index, int Offset, int Count, std::string_view With);
  // The last line put, as the watchers of OnLinePut may ask: Index is the
  // line ReplaceText changed, Removed bytes at Offset giving way to
  // Inserted; -1 after a put of a whole line.
  struct TextChange {
    int Index = -1;
    int Offset = 0;
    int Removed = 0;
    int Inserted = 0;
  };
  const TextChange& LastTextChange() const { return lastChange_; }
  // The line's bytes followed by a NUL where the line holds them so (the
  // line's own text, not a line still in a loaded block); null otherwise.
  // Valid until the line changes.
  const char* TerminatedText(int Index) const {
    if (Index < 0 || Index >= count_) return nullptr;
    if (list_[Index].length == 0) return "";
    return list_[Index].ownsText ? list_[Index].text : nullptr;
  }

  // The scanner state at the end of line Index: 0 outside the list when read,
  // ECodeEditStringList when written.
  TCodeEditRange Ranges(int Index) const;
  void SetRanges(int Index, TCodeEditRange ARange);
  // The line with tabs expanded; the empty string outside the list.
  AnsiString ExpandedStrings(int Index);
  // The expanded length; 0 outside the list. Held at the largest int; the
  // 64-bit form counts a line wider than that in full.
  int ExpandedStringLengths(int Index);
  Int64 ExpandedStringLength64(int Index);
  // Whether line Index holds a tab, looked for once and known until the line
  // changes; false outside the list.
  bool HasTabs(int Index);
  // The 1-based display column of character Char of line Index, positions
  // past the end one column each. Of a long line with tabs the columns of
  // every kColumnStep-th character are counted in one pass and kept until
  // the text changes, so that each answer after it reads at most that many
  // characters.
  Int64 DisplayColumn(int Index, int Char);
  // The character of line Index whose columns hold display column Column
  // (0 for a column below 1), and the first column of that character; found
  // from the kept columns in the same way.
  int CharAtColumn(int Index, Int64 Column, Int64* Start = nullptr);
  static constexpr int kColumnStep = 4096;
  // The bytes of line Index without a copy, valid until the line changes;
  // empty outside the list.
  std::string_view StringView(int Index) const {
    if (Index < 0 || Index >= count_ || list_[Index].length == 0) return {};
    return {list_[Index].text, static_cast<std::size_t>(list_[Index].length)};
  }
  // The length in bytes, tabs unexpanded; 0 outside the list.
  int StringLength(int Index) const {
    return Index < 0 || Index >= count_ ? 0 : list_[Index].length;
  }
  // The greatest expanded length of all lines (0 for none).
  int LengthOfLongestLine();
  // The length of the whole text with CR LF between lines, kept as lines
  // change (no walk over the lines).
  Int64 TextLength() const { return count_ == 0 ? 0 : textBytes_ + 2 * static_cast<Int64>(count_ - 1); }

  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int Value);
  TCodeLineBreakFormat LineBreakFormat() const { return lineBreakFormat_; }
  void SetLineBreakFormat(TCodeLineBreakFormat Value) { lineBreakFormat_ = Value; }
  bool FinalLineBreak() const { return finalLineBreak_; }
  void SetFinalLineBreak(bool Value) { finalLineBreak_ = Value; }

  // The one recorder of the lines' changes (null: none).
  TCodeEditLineRecorder* Recorder() const { return recorder_; }
  void SetRecorder(TCodeEditLineRecorder* Value) { recorder_ = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;
  TNotifyEvent OnCleared;
  TStringListChangeEvent OnLinesDeleted;
  TStringListChangeEvent OnLinesInserted;
  TStringListChangeEvent OnLinePut;

protected:
  AnsiString Get(int Index) const override;
  int GetCapacity() const override { return capacity_; }
  int GetCount() const override { return count_; }
  TObject* GetObject(int Index) const override;
  AnsiString GetTextStr() const override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;

private:
  // One line. The text either points into the block read by the last load
  // (shared, not freed on its own) or into memory of its own, which holds
  // a NUL after the text.
  struct LineRec {
    char* text;
    std::int32_t length;
    TCodeEditRange range;
    std::int32_t expandedLength;
    std::uint8_t flags;  // TCodeLineFlags mask
    std::uint8_t ownsText;
  };

  [[noreturn]] void ListIndexOutOfBounds(int Index) const;
  void Grow();
  void InsertItem(int Index, const char* Text, int Length);
  void AddLoaded(const char* Text, int Length);
  void StoreText(LineRec& Rec, const char* Text, int Length);
  void ReleaseText(LineRec& Rec);
  static LineRec NewRec();
  void ExpandLine(int Index, AnsiString* Expanded);
  void FreeAll();

  LineRec* list_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  // The objects of the lines, kept only once a line has one (then one per line).
  std::vector<TObject*> objects_;
  // The bytes of the last loaded file; lines refer into it.
  struct FreeBytes {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], FreeBytes> loaded_;
  // Lines whose text still lies in loaded_; the block goes when none is left.
  int sharedLines_ = 0;
  // The bytes of all lines' texts.
  Int64 textBytes_ = 0;
  TCodeLineBreakFormat lineBreakFormat_ = TCodeLineBreakFormat::lbCRLF;
  bool finalLineBreak_ = false;
  TCodeTabExpander tabExpander_ = nullptr;
  // Once the longest line has been asked for, the expanded lengths of all
  // lines are counted by length and kept up to date line by line, so that
  // the answer after an edit costs the changed lines, not the whole file.
  std::map<int, int> lengthCounts_;
  bool lengthsTracked_ = false;
  void ForgetLengths();
  void CountLine(int Index);
  void UncountLine(int Index);
  int tabWidth_ = 0;
  TCodeEditLineRecorder* recorder_ = nullptr;
  TextChange lastChange_;
  // The kept columns: (character, its first column) of line Index, every
  // kColumnStep-th character from the first on.
  struct {
    int Index = -1;
    std::vector<std::pair<int, Int64>> Points;
  } columns_;
  // The kept point nearest before a character (ByColumn false) or a column.
  std::pair<int, Int64> ColumnPoint(int Index, Int64 Value, bool ByColumn);
  void Replacing(int Index, int Count) {
    columns_.Index = -1;
    if (recorder_) recorder_->LinesReplacing(Index, Count);
  }
  void Replaced(int Index, int Count) {
    if (recorder_) recorder_->LinesReplaced(Index, Count);
  }
};
