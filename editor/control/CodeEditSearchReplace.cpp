// The editor control: finding and replacing text through the assigned search
// engine, in the whole text, from the caret on (or back to it) or in the
// selection, optionally asking the host before each replacement.

#include <algorithm>
#include <utility>

#include "editor/control/CodeEdit.h"

using enum TCodeSearchOption;

namespace {

// The display column of character Char of a line (tabs expanded).
int CharToColumn(const AnsiString& Line, int Char, int TabWidth) {
  int w = 0;
  for (int i = 0; i < Char - 1; ++i) {
    if (i < static_cast<int>(Line.size()) && Line[static_cast<std::size_t>(i)] == '\t')
      w += TabWidth - w % TabWidth;
    else
      ++w;
  }
  return w + 1;
}

// The character of a line that display column Column falls on.
int ColumnToChar(const AnsiString& Line, int Column, int TabWidth) {
  int i = 0, w = 0;
  while (w < Column - 1) {
    if (i < static_cast<int>(Line.size()) && Line[static_cast<std::size_t>(i)] == '\t')
      w += TabWidth - w % TabWidth;
    else
      ++w;
    ++i;
  }
  return i + 1;
}

}  // namespace

int TCustomCodeEdit::SearchReplace(const AnsiString& ASearch, const AnsiString& AReplace,
                                   TCodeSearchOptions AOptions) {
  if (!searchEngine_) throw ECodeEditError("No search engine has been assigned");
  if (ASearch.empty()) return 0;
  const bool backwards = AOptions.Contains(soBackwards);
  bool prompt = AOptions.Contains(soPrompt);
  bool replace = AOptions.Contains(soReplace);
  bool replaceAll = AOptions.Contains(soReplaceAll);
  const bool fromCaret = !AOptions.Contains(soEntireScope);
  // A read-only text is searched, never changed.
  if (ReadOnly()) replace = replaceAll = false;
  if (!SelAvail()) AOptions.Exclude(soSelectedOnly);
  const bool selOnly = AOptions.Contains(soSelectedOnly);
  const TCodeSelectionMode scopeMode = activeSelectionMode_;

  TBufferCoord ptStart, ptEnd;
  // A column block's left and right display columns; each line maps them
  // to its own characters, so that tabs are taken into account.
  int colLeft = 0, colRight = 0;
  if (selOnly) {
    ptStart = BlockBegin();
    ptEnd = BlockEnd();
    if (scopeMode == smLine) {
      ptStart.Char = 1;
      ptEnd.Char = LineLength(ptEnd.Line) + 1;
    } else if (scopeMode == smColumn) {
      colLeft = CharToColumn(LineAt(ptStart.Line), ptStart.Char, tabWidth_);
      colRight = CharToColumn(LineAt(ptEnd.Line), ptEnd.Char, tabWidth_);
      if (colLeft > colRight) std::swap(colLeft, colRight);
      if (ptStart.Char > ptEnd.Char) std::swap(ptStart.Char, ptEnd.Char);
    }
  } else {
    ptStart = BufferCoord(1, 1);
    ptEnd = BufferCoord(LineLength(lines_->Count()) + 1, lines_->Count());
    if (fromCaret) {
      if (backwards)
        ptEnd = CaretXY();
      else
        ptStart = CaretXY();
    }
  }
  int line = backwards ? ptEnd.Line : ptStart.Line;

  searchEngine_->SetOptions(AOptions);
  searchEngine_->SetPattern(ASearch);
  int replaceLen = 0;
  int result = 0;
  DoOnPaintTransient(ttBefore);
  bool lockedForAll = false;
  bool blockOpen = false;
  if (replaceAll && !prompt) {
    IncPaintLock();
    lockedForAll = true;
    document_->BeginGroup(this);
    blockOpen = true;
  }
  // The lock and the block a replace-all opened are closed on every path.
  ScopeGuard finish([&] {
    if (lockedForAll) DecPaintLock();
    if (blockOpen) document_->EndGroup();
    DoOnPaintTransient(ttAfter);
  });
  bool done = false;
  while (!done && line >= ptStart.Line && line <= ptEnd.Line) {
    int shift = 0;
    const AnsiString text = LineAt(line);
    int n = searchEngine_->FindAll(text);
    int index = backwards ? searchEngine_->GetResultCount() - 1 : 0;
    for (int k = 0; k < n; ++k) {
      int col = searchEngine_->GetResult(index) + shift;
      int len = searchEngine_->GetLength(index);
      index += backwards ? -1 : 1;
      if (selOnly && scopeMode == smColumn) {
        int left = ColumnToChar(text, colLeft, tabWidth_);
        int right = ColumnToChar(text, colRight, tabWidth_);
        if (right > left && (col < left || col + len > right)) continue;
      } else if (!(selOnly && scopeMode == smLine)) {
        if (line == ptStart.Line && col < ptStart.Char) continue;
        if (line == ptEnd.Line && col + len > ptEnd.Char) continue;
      }
      ++result;
      SetBlockBegin(BufferCoord(col, line));
      SetCaretXYEx(false, BufferCoord(1, line));
      EnsureCursorPosVisibleEx(true);
      SetBlockEnd(BufferCoord(col + len, line));
      // A match lies within one line: in line mode it is selected as
      // text, so that replacing it leaves the rest of the line alone.
      if (activeSelectionMode_ == smLine) SetActiveSelectionMode(smNormal);
      InternalSetCaretXY(BufferCoord(col + len, line));
      if (backwards) InternalSetCaretXY(BufferCoord(col, line));
      if (!replace && !replaceAll) {
        done = true;
        break;
      }
      TCodeReplaceAction action = raReplace;
      if (prompt && OnReplaceText) {
        action = DoOnReplaceText(ASearch, AReplace, line, col);
        if (action == raCancel) {
          done = true;
          break;
        }
      }
      if (action == raReplaceAll) {
        replaceAll = true;
        if (!lockedForAll) {
          IncPaintLock();
          lockedForAll = true;
        }
        prompt = false;
        if (!blockOpen) {
          document_->BeginGroup(this);
          blockOpen = true;
        }
      }
      if (action == raReplace || action == raReplaceAll) {
        SetSelText(searchEngine_->Replace(SelText(), AReplace));
        replaceLen = caretX_ - col;
      }
      if (!backwards) {
        InternalSetCaretXY(BufferCoord(col + replaceLen, line));
        if (replaceLen != len && action != raSkip) {
          shift += replaceLen - len;
          if (activeSelectionMode_ != smColumn && caretY_ == ptEnd.Line) {
            ptEnd.Char += replaceLen - len;
            SetBlockEnd(ptEnd);
          }
        }
      }
      if (!replaceAll) {
        done = true;
        break;
      }
    }
    line += backwards ? -1 : 1;
  }
  return result;
}
