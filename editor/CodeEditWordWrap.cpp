/*
 * Turns each line into one or more screen rows and keeps the result in two flat tables: the row
 * lengths of all lines one after another, and a running row total per line. BreakLine decides
 * where the rows of one line end. WrapLines fills both tables from scratch, while the edit
 * notifications patch them through ReWrapLine or by closing a gap, so that every running total
 * after the edited line shifts by the same amount. The position conversions only read the tables,
 * so the editor must report an edit before it asks for positions.
 */
#include "editor/CodeEditWordWrap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "editor/CodeEditTextUtils.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr int kLineGrowth = 256;
constexpr int kRowGrowth = 512;

// Rounds a count up to a whole number of steps: 300 with step 256 gives 512.
int RoundUp(int n, int step) { return (n + step - 1) / step * step; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TCodeWordWrapPlugin::TCodeWordWrapPlugin(ICodeWordWrapOwner* Owner) : editor_(Owner) {
  if (!editor_) throw Exception("TCodeWordWrapPlugin must be owned by TCustomCodeEdit");
  Reset();
}

void TCodeWordWrapPlugin::Reset() {
  const int width = editor_->CharsInWindow();
  VASSERT(width >= 0);
  // Rows never exceed MaxRowLength cells, so a wider window wraps at that
  // length instead of losing its high bits.
  maxRowLength_ = std::min(width, MaxRowLength);
  // Two thirds of the maximum, rounded up: 80 gives 80 - 26 = 54. The floor of 1 also covers a
  // width of 0.
  minRowLength_ = std::max(maxRowLength_ - maxRowLength_ / 3, 1);
  breakChars_ = TCodeCharSet::Range(0, 255) - editor_->IdentChars();
  WrapLines();
}

void TCodeWordWrapPlugin::DisplayChanged() {
  // Compares the limited widths, so going from 300 to 400 characters rebuilds nothing: both count
  // as 255.
  if (std::min(editor_->CharsInWindow(), MaxRowLength) != maxRowLength_) Reset();
}

int TCodeWordWrapPlugin::RowCount() const {
  // The last running total is the row count. Entries past lineCount_ are spare room and mean
  // nothing, so the vector's size must not be used here.
  return lineCount_ > 0 ? lineOffsets_[lineCount_ - 1] : 0;
}

int TCodeWordWrapPlugin::GetRowLength(int Row) const {
  if (Row < 1 || Row > RowCount()) throw EListError(Format("List index out of bounds (%d)", {Row}));
  return rowLengths_[Row - 1];
}

void TCodeWordWrapPlugin::GrowLines(int Count) {
  if (Count > static_cast<int>(lineOffsets_.size()))
    lineOffsets_.resize(static_cast<size_t>(RoundUp(Count, kLineGrowth)));
}

void TCodeWordWrapPlugin::GrowRows(int Count) {
  if (Count > static_cast<int>(rowLengths_.size()))
    rowLengths_.resize(static_cast<size_t>(RoundUp(Count, kRowGrowth)));
}

// Works on the expanded line, where one character is one display cell. Each pass of the loop moves
// rowStart forward by at least one cell, and no row exceeds 255, which is what lets a length fit
// in one byte.
void TCodeWordWrapPlugin::BreakLine(const AnsiString& Line, std::vector<std::uint8_t>& Rows) const {
  Rows.clear();
  const int end = static_cast<int>(Line.size());
  const int tabWidth = std::max(editor_->TabWidth(), 1);
  int rowStart = 0;
  int cut = rowStart + maxRowLength_;
  while (cut < end) {
    if (IsBlank(Line[cut])) {
      // A blank run stays on the row it follows.
      while (cut < end && IsBlank(Line[cut])) ++cut;
    } else {
      // End the row after the last break character past the minimum
      // length; without one, cut hard at the maximum.
      for (int p = cut - 1; p > rowStart + minRowLength_; --p) {
        // With a maximum of 80 and a minimum of 54, p runs from 79 down to 55. A break character
        // at 70 stays on this row, which becomes 71 cells long.
        if (breakChars_.Contains(Line[p])) {
          cut = p + 1;
          break;
        }
      }
    }
    if (cut - rowStart > MaxRowLength) {
      cut = rowStart + MaxRowLength;
      // Keep the cut out of a tab's run of cells; a row made only of one
      // tab's cells (a tab wider than a row) is cut where it is.
      const int minCut = cut - MaxRowLength % tabWidth;
      // With a tab width of 8 the cut moves back at most 255 % 8 = 7 cells, from 255 to no lower
      // than 248.
      int c = cut;
      while (c > minCut && Line[c] == '\t') --c;
      if (c > rowStart) cut = c;
    }
    // A lead byte at the end of the row would be parted from its trail byte, so it moves to the
    // next row. A row of one cell keeps it, as an empty row would stop the loop from advancing.
    if (cut > rowStart + 1 && IsLeadByte(Line[cut - 1])) --cut;
    Rows.push_back(static_cast<std::uint8_t>(cut - rowStart));
    rowStart = cut;
    cut = rowStart + maxRowLength_;
  }
  // An empty line still gets one row of length 0. The conversions rely on each line having at
  // least one row.
  if (rowStart < end || end == 0) Rows.push_back(static_cast<std::uint8_t>(end - rowStart));
}

void TCodeWordWrapPlugin::WrapLines() {
  const int lines = editor_->LinesCount();
  if (lines <= 0 || maxRowLength_ <= 0) {
    // With an empty table the conversions take their past-the-end branch, which maps line n to row
    // n.
    lineCount_ = 0;
    lineOffsets_.clear();
    lineOffsets_.shrink_to_fit();
    rowLengths_.clear();
    rowLengths_.shrink_to_fit();
    return;
  }
  GrowLines(lines);
  std::vector<std::uint8_t> rows;
  int rowCount = 0;
  for (int i = 0; i < lines; ++i) {
    BreakLine(editor_->ExpandedLine(i), rows);
    GrowRows(rowCount + static_cast<int>(rows.size()));
    std::copy(rows.begin(), rows.end(), rowLengths_.begin() + rowCount);
    rowCount += static_cast<int>(rows.size());
    lineOffsets_[i] = rowCount;
  }
  lineCount_ = lines;
}

// The owner must already hold the new text of the line. The old row count comes from the running
// totals, so those may change only after it has been read.
int TCodeWordWrapPlugin::ReWrapLine(int Index) {
  std::vector<std::uint8_t> rows;
  BreakLine(editor_->ExpandedLine(Index), rows);
  const int first = RowsBefore(Index);
  const int oldRows = lineOffsets_[Index] - first;
  const int newRows = static_cast<int>(rows.size());
  const int d = newRows - oldRows;
  const int rowCount = RowCount();
  const int oldEnd = lineOffsets_[Index];
  if (d > 0) {
    // Grow before taking the data pointers, since a resize can move the storage.
    GrowRows(rowCount + d);
    std::memmove(rowLengths_.data() + oldEnd + d, rowLengths_.data() + oldEnd,
                 static_cast<size_t>(rowCount - oldEnd));
    for (int i = Index; i < lineCount_; ++i) lineOffsets_[i] += d;
  } else if (d < 0) {
    std::memmove(rowLengths_.data() + oldEnd + d, rowLengths_.data() + oldEnd,
                 static_cast<size_t>(rowCount - oldEnd));
    for (int i = Index; i < lineCount_; ++i) lineOffsets_[i] += d;
  }
  // The gap now has exactly the size of the new rows; first is unaffected by the shift.
  std::copy(rows.begin(), rows.end(), rowLengths_.begin() + first);
  return d;
}

int TCodeWordWrapPlugin::LinesInserted(int Index, int Count) {
  if (maxRowLength_ <= 0) return 0;
  VASSERT(Index >= 0 && Count >= 0 && Index <= lineCount_);
  if (Count == 0) return 0;
  GrowLines(lineCount_ + Count);
  if (Index < lineCount_)
    std::memmove(lineOffsets_.data() + Index + Count, lineOffsets_.data() + Index,
                 static_cast<size_t>(lineCount_ - Index) * sizeof(int));
  const int before = RowsBefore(Index);
  // New lines start with zero rows, so ReWrapLine sees a pure insertion. Totals {2, 3} with one
  // line inserted at index 1 become {2, 2, 3}, and {2, 4, 5} once that line has wrapped to two
  // rows.
  for (int i = Index; i < Index + Count; ++i) lineOffsets_[i] = before;
  lineCount_ += Count;
  int added = 0;
  for (int i = Index; i < Index + Count; ++i) added += ReWrapLine(i);
  return added;
}

int TCodeWordWrapPlugin::LinesDeleted(int Index, int Count) {
  if (maxRowLength_ <= 0) return 0;
  VASSERT(Index >= 0 && Count >= 0 && Index + Count <= lineCount_);
  if (Count == 0) return 0;
  const int start = RowsBefore(Index);
  const int end = lineOffsets_[Index + Count - 1];
  const int removed = end - start;
  const int rowCount = RowCount();
  std::memmove(rowLengths_.data() + start, rowLengths_.data() + end,
               static_cast<size_t>(rowCount - end));
  for (int i = Index + Count; i < lineCount_; ++i) lineOffsets_[i - Count] = lineOffsets_[i] - removed;
  lineCount_ -= Count;
  return removed;
}

int TCodeWordWrapPlugin::LinesPutted(int Index, int Count) {
  if (maxRowLength_ <= 0) return 0;
  VASSERT(Index >= 0 && Count >= 0 && Index + Count <= lineCount_);
  int delta = 0;
  for (int i = Index; i < Index + Count; ++i) delta += ReWrapLine(i);
  return delta;
}

TDisplayCoord TCodeWordWrapPlugin::BufferToDisplayPos(const TBufferCoord& Pos) const {
  VASSERT(Pos.Char >= 1 && Pos.Line >= 1);
  if (Pos.Line > lineCount_) return DisplayCoord(Pos.Char, RowCount() + Pos.Line - lineCount_);
  const int first = RowsBefore(Pos.Line - 1);
  const int last = lineOffsets_[Pos.Line - 1];  // 1-based number of the line's last row
  int total = 0;
  for (int r = first; r < last; ++r) {
    total += rowLengths_[r];
    // With rows of 10 and 8 cells, Char 10 is column 10 of the first row and Char 11 is column 1
    // of the second.
    if (total >= Pos.Char) return DisplayCoord(Pos.Char - (total - rowLengths_[r]), r + 1);
  }
  // Past the end of the line: on its last row.
  return DisplayCoord(Pos.Char - (total - rowLengths_[last - 1]), last);
}

TBufferCoord TCodeWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord& Pos) const {
  VASSERT(Pos.Column >= 1 && Pos.Row >= 1);
  if (Pos.Row > RowCount())
    return BufferCoord(static_cast<int>(std::min<std::int64_t>(Pos.Column, INT_MAX)), Pos.Row - RowCount() + lineCount_);
  // The first line whose last row is at or after Row.
  const auto it = std::lower_bound(lineOffsets_.begin(), lineOffsets_.begin() + lineCount_, Pos.Row);
  // With totals {2, 5}, row 3 belongs to line index 1. The search stops at lineCount_ because the
  // spare entries behind it are not in order.
  const int line = static_cast<int>(it - lineOffsets_.begin());
  const int first = RowsBefore(line);
  const int row = Pos.Row - 1;  // 0-based
  const bool lastRow = Pos.Row == lineOffsets_[line];
  int column = static_cast<int>(std::min<std::int64_t>(Pos.Column, lastRow ? maxRowLength_ + 1 : rowLengths_[row] + 1));
  // Adds the cells of the line's earlier rows: column 3 on the second row, after a row of 10, is
  // character 13.
  for (int r = first; r < row; ++r) column += rowLengths_[r];
  return BufferCoord(column, line + 1);
}
