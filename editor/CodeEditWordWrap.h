#pragma once
// Word wrap: the row structure of a text shown in a window of limited width.
// For every line the plug-in keeps how many screen rows it occupies, for
// every row its length in display cells, and converts between buffer and
// display positions. The editor tells it about every inserted, deleted and
// changed line and about changes of the window width.

#include <cstdint>
#include <vector>

#include "editor/CodeEditTypes.h"
#include "platform/core/Types.h"

// What the plug-in needs of its editor.
class ICodeWordWrapOwner {
public:
  virtual ~ICodeWordWrapOwner() = default;
  // Width of the text area in characters; never negative.
  virtual int CharsInWindow() const = 0;
  virtual int LinesCount() const = 0;
  // Line Index (0-based) with its tabs expanded to runs of tab characters.
  virtual AnsiString ExpandedLine(int Index) const = 0;
  // The characters that make up words (the highlighter's, or the editor's own).
  virtual TCodeCharSet IdentChars() const = 0;
  virtual int TabWidth() const = 0;
};

// The editor's view of a plug-in that maps lines to rows.
class ICodeEditBufferPlugin {
public:
  virtual ~ICodeEditBufferPlugin() = default;
  virtual TDisplayCoord BufferToDisplayPos(const TBufferCoord& Pos) const = 0;
  virtual TBufferCoord DisplayToBufferPos(const TDisplayCoord& Pos) const = 0;
  virtual int RowCount() const = 0;
  virtual int GetRowLength(int Row) const = 0;
  // Lines Index .. Index+Count-1 (0-based) were inserted; answers the rows added.
  virtual int LinesInserted(int Index, int Count) = 0;
  // Answers the rows removed.
  virtual int LinesDeleted(int Index, int Count) = 0;
  // The lines changed; answers the change in rows.
  virtual int LinesPutted(int Index, int Count) = 0;
  virtual void DisplayChanged() = 0;
  virtual void Reset() = 0;
};

class TCodeWordWrapPlugin : public ICodeEditBufferPlugin {
public:
  // Rows are at most this long, whatever the window's width.
  static constexpr int MaxRowLength = 255;

  // Raises Exception "TCodeWordWrapPlugin must be owned by TCustomCodeEdit"
  // without an owner; then Reset.
  explicit TCodeWordWrapPlugin(ICodeWordWrapOwner* Owner);
  TCodeWordWrapPlugin(const TCodeWordWrapPlugin&) = delete;
  TCodeWordWrapPlugin& operator=(const TCodeWordWrapPlugin&) = delete;

  TDisplayCoord BufferToDisplayPos(const TBufferCoord& Pos) const override;
  TBufferCoord DisplayToBufferPos(const TDisplayCoord& Pos) const override;
  int RowCount() const override;
  // Raises EListError for a Row outside 1..RowCount.
  int GetRowLength(int Row) const override;
  int LinesInserted(int Index, int Count) override;
  int LinesDeleted(int Index, int Count) override;
  int LinesPutted(int Index, int Count) override;
  // Resets when the width in characters changed.
  void DisplayChanged() override;
  // Takes the window width and word characters again and rebuilds every row.
  void Reset() override;

  // Rebuilds every row from the owner's lines.
  void WrapLines();
  // The window width in characters limited to MaxRowLength; 0: wrapping is
  // off and every line is one row.
  int MaxRowWidth() const { return maxRowLength_; }
  int MinRowWidth() const { return minRowLength_; }
  // Lines covered by the row table.
  int LineCount() const { return lineCount_; }

private:
  // The row lengths of one expanded line.
  void BreakLine(const AnsiString& Line, std::vector<std::uint8_t>& Rows) const;
  // Rewraps line Index; answers the change in its rows.
  int ReWrapLine(int Index);
  void GrowLines(int Count);
  void GrowRows(int Count);
  // Row count of the lines before Index (0-based).
  int RowsBefore(int Index) const { return Index > 0 ? lineOffsets_[Index - 1] : 0; }

  // Entry i: rows of lines 0..i together.
  std::vector<int> lineOffsets_;
  // Entry r: length of row r (0-based).
  std::vector<std::uint8_t> rowLengths_;
  int lineCount_ = 0;
  ICodeWordWrapOwner* editor_;
  int minRowLength_ = 1;
  int maxRowLength_ = 0;
  TCodeCharSet breakChars_;
};
