// The editor control as a drag target: a selection dragged within one editor
// moves (copies with Ctrl); dragged from another editor it is copied (moved
// with Shift). The caret follows the mouse while the drag runs.

#include <algorithm>

#include "editor/control/CodeEdit.h"

using R = TCodeUndoReason;

namespace {

bool Before(const TBufferCoord& a, const TBufferCoord& b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

void TCustomCodeEdit::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TCustomControl::DragOver(Source, X, Y, State, Accept);
  if (!dynamic_cast<TCustomCodeEdit*>(Source) || ReadOnly()) return;
  Accept = true;
  SetDragCursor(KeyHeld(VK_CONTROL) ? TCursor(crMultiDrag) : TCursor(crDrag));
  if (Dragging()) {
    if (State == dsDragLeave) {
      // Back to where the mouse went down.
      MoveCaretToPixel(mouseDownX_, mouseDownY_);
    } else {
      TDisplayCoord d = PixelsToNearestRowColumn(X, Y);
      d.Column = std::clamp<Int64>(d.Column, leftChar_, leftChar_ + std::max(0, charsInWindow_ - 1));
      d.Row = MinMax(d.Row, topLine_, topLine_ + std::max(0, linesInWindow_ - 1));
      InternalSetCaretXY(DisplayToBufferPos(d));
      ComputeScroll(X, Y);
    }
  } else {
    MoveCaretToPixel(X, Y);
  }
}

void TCustomCodeEdit::DragDrop(TObject* Source, int X, int Y) {
  auto group = EditGroup();
  auto* src = dynamic_cast<TCustomCodeEdit*>(Source);
  if (ReadOnly() || !src || !src->SelAvail()) {
    TCustomControl::DragDrop(Source, X, Y);
    return;
  }
  auto lock = LockPaint();
  TCustomControl::DragDrop(Source, X, Y);
  MoveCaretToPixel(X, Y);
  TBufferCoord newCaret = CaretXY();
  const bool same = src == this;
  const TBufferCoord bb = src->BlockBegin();
  const TBufferCoord be = src->BlockEnd();
  const TCodeSelectionMode srcMode = src->ActiveSelectionMode();
  bool move;
  bool counts;
  if (same) {
    move = !KeyHeld(VK_CONTROL);
    bool after = move ? Before(be, newCaret) : !Before(newCaret, be);
    bool before = move ? Before(newCaret, bb) : !Before(bb, newCaret);
    counts = after || before;
  } else {
    counts = true;
    move = KeyHeld(VK_SHIFT);
  }
  // Text is never taken out of a read-only editor: it is copied.
  if (src->ReadOnly()) move = false;
  if (counts) {
    AnsiString text = src->SelText();
    if (move) {
      src->SetSelText(AnsiString());
      if (same && Before(be, newCaret)) {
        // The drop point moves with the text after the removed block.
        switch (srcMode) {
          case smNormal:
            if (newCaret.Line == be.Line) {
              newCaret.Char = bb.Char + (newCaret.Char - be.Char);
              newCaret.Line = bb.Line;
            } else {
              newCaret.Line -= be.Line - bb.Line;
            }
            break;
          case smLine:
            if (newCaret.Line > be.Line)
              newCaret.Line -= be.Line - bb.Line + 1;
            else
              newCaret = BufferCoord(1, bb.Line);
            break;
          case smColumn: {
            int left = std::min(bb.Char, be.Char), right = std::max(bb.Char, be.Char);
            if (newCaret.Line >= bb.Line && newCaret.Line <= be.Line && newCaret.Char >= right)
              newCaret.Char -= right - left;
            break;
          }
        }
      }
    }
    // The drop point may lie past its line's end (a column block moved
    // out of the line before it).
    SetCaretPastEol(newCaret);
    SetBlockBeginLimited(newCaret, CaretLimit::PastEol);
    // The insertion records what it adds besides the text: the blanks that
    // carry a short line out to the drop point, and a column's pieces one
    // by one. So undo gives the text back exactly.
    TCodeEditInsert insert;
    insert.Reason = same ? R::crDragDropInsert : R::crInsert;
    insert.RecordAt = newCaret;
    insert.RecordMode = activeSelectionMode_;
    insert.Mode = activeSelectionMode_;
    insert.Text = text;
    ReplaceSelection(R::crNothing, blockBegin_, blockEnd_, insert);
    SetBlockEnd(CaretXY());
    ProcessCommand(ecSelGotoXY, 0, &newCaret);
  }
}
