// The editor control: marks in the gutter and the ten bookmarks. Marks
// follow their lines when lines are inserted or deleted above them.

#include <algorithm>
#include <memory>

#include "editor/control/CodeEdit.h"

// ---------------------------------------------------------------------------
// A mark

TCodeEditMark::TCodeEditMark(TCustomCodeEdit* AOwner) : edit_(AOwner) {}

// The owner counts only while its mark list contains this mark. A failed lookup clears edit_, so
// later calls return null without searching again.
TCustomCodeEdit* TCodeEditMark::GetEdit() {
  if (edit_ && edit_->Marks() && edit_->Marks()->IndexOf(this) < 0) edit_ = nullptr;
  return edit_;
}

void TCodeEditMark::InvalidateOwnLine() {
  if (TCustomCodeEdit* e = GetEdit()) {
    // Line numbers start at 1; a mark without a line has nothing to repaint.
    if (line_ > 0) e->InvalidateGutterLine(line_);
  }
}

void TCodeEditMark::SetLine(int Value) {
  if (visible_ && GetEdit()) {
    // Both gutter lines are repainted, the old one to remove the picture and the new one to show
    // it. The old line must be invalidated before line_ is overwritten. GetEdit has just checked
    // edit_, so it can be used directly.
    if (line_ > 0) edit_->InvalidateGutterLine(line_);
    line_ = Value;
    edit_->InvalidateGutterLine(line_);
  } else {
    line_ = Value;
  }
}

void TCodeEditMark::SetImageIndex(int Value) {
  imageIndex_ = Value;
  if (visible_) InvalidateOwnLine();
}

void TCodeEditMark::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  // Runs after a change in either direction, since hiding a mark also has to repaint its line. The
  // other setters repaint only while the mark is visible.
  InvalidateOwnLine();
}

void TCodeEditMark::SetInternalImage(bool Value) {
  internalImage_ = Value;
  if (visible_) InvalidateOwnLine();
}

// ---------------------------------------------------------------------------
// The mark list

TCodeEditMarkList::~TCodeEditMarkList() {
  // Detached first, so that emptying the list does not call back into an owner that may be being
  // destroyed itself.
  OnChange = nullptr;
  // Has to happen in this destructor: once the base destructor runs, virtual calls no longer reach
  // this class's Notify, and the marks would not be deleted.
  Clear();
}

// The list owns its marks: one reported as removed is deleted here. OnChange comes last and so
// sees the list without it, and must not use the old pointer.
void TCodeEditMarkList::Notify(void* p, bool added) {
  TList::Notify(p, added);
  if (!added) delete static_cast<TCodeEditMark*>(p);
  if (OnChange) OnChange(this);
}

// Removing from the end keeps the remaining indexes valid and moves no entries.
void TCodeEditMarkList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
  TList::Clear();
}

void TCodeEditMarkList::GetMarksForLine(int Line, TCodeEditMarks& Marks) const {
  // Unused places stay null, so a reader can stop at the first null. Marks beyond MaxMarks on the
  // same line are left out, in list order.
  Marks.fill(nullptr);
  int j = 0;
  for (int i = 0; i < Count() && j < MaxMarks; ++i) {
    TCodeEditMark* m = Items(i);
    if (m->Line() == Line) Marks[static_cast<std::size_t>(j++)] = m;
  }
}

// ---------------------------------------------------------------------------
// Bookmarks

void TCustomCodeEdit::SetBookMark(int BookMark, int X, int Y) {
  if (BookMark < 0 || BookMark > 9 || Y < 1 || Y > std::max(1, lines_->Count())) return;
  auto mark = std::make_unique<TCodeEditMark>(this);
  mark->SetLine(Y);
  mark->SetColumn(X);
  mark->SetImageIndex(BookMark);
  mark->SetBookmarkNumber(BookMark);
  mark->SetVisible(true);
  // Without an image list for bookmarks the built-in pictures are used, and the image index set
  // above then picks the digit.
  mark->SetInternalImage(bookMarkOpt_->BookmarkImages() == nullptr);
  TCodeEditMark* placed = mark.get();
  DoOnPlaceBookmark(placed);
  // The handler may put a mark of its own in place of ours, or none.
  if (placed == mark.get()) mark.release();  // the mark list takes it below
  if (!placed) return;
  // The old mark of this number goes only after the handler has agreed to a new one, so a refusal
  // leaves the existing bookmark in place.
  if (bookmarks_[static_cast<std::size_t>(BookMark)]) ClearBookMark(BookMark);
  bookmarks_[static_cast<std::size_t>(BookMark)] = placed;
  marks_->Add(placed);
}

void TCustomCodeEdit::ClearBookMark(int BookMark) {
  if (BookMark < 0 || BookMark > 9) return;
  TCodeEditMark*& slot = bookmarks_[static_cast<std::size_t>(BookMark)];
  if (!slot) return;
  TCodeEditMark* m = slot;
  // The handler is called while the mark is still alive and listed, so it can read its line and
  // column.
  DoOnClearBookmark(m);
  marks_->Remove(slot);
  delete slot;
  slot = nullptr;
}

void TCustomCodeEdit::GotoBookMark(int BookMark) {
  if (BookMark < 0 || BookMark > 9) return;
  TCodeEditMark* m = bookmarks_[static_cast<std::size_t>(BookMark)];
  // A bookmark whose line lies beyond the end of the text is kept but cannot be jumped to.
  if (!m || m->Line() > lines_->Count()) return;
  auto lock = LockPaint();
  SetCaretXYEx(false, BufferCoord(m->Column(), m->Line()));
  EnsureCursorPosVisibleEx(true);
  // The old selection must be invalidated while its bounds are still known; the next two lines
  // collapse it onto the caret.
  if (SelAvail()) InvalidateSelection();
  blockBegin_ = CaretXY();
  blockEnd_ = blockBegin_;
}

// Searches the mark list instead of bookmarks_, and the first match wins. X and Y stay untouched
// when nothing is found.
bool TCustomCodeEdit::GetBookMark(int BookMark, int& X, int& Y) const {
  for (int i = 0; i < marks_->Count(); ++i) {
    TCodeEditMark* m = marks_->Items(i);
    if (m->IsBookmark() && m->BookmarkNumber() == BookMark) {
      X = m->Column();
      Y = m->Line();
      return true;
    }
  }
  return false;
}

bool TCustomCodeEdit::IsBookmark(int BookMark) const {
  int x = 0, y = 0;
  return GetBookMark(BookMark, x, y);
}

void TCustomCodeEdit::ClearMarks() {
  marks_->Clear();
  // Clearing the list has deleted the marks, so the slots would otherwise hold dangling pointers.
  bookmarks_.fill(nullptr);
}

// ---------------------------------------------------------------------------
// Line shifts

void TCustomCodeEdit::DoLinesInserted(int FirstLine, int Count) {
  for (int i = 0; i < marks_->Count(); ++i) {
    TCodeEditMark* m = marks_->Items(i);
    const int line = MarkLineAfterInsert(m->Line(), FirstLine, Count);
    // SetLine is called only for a mark that really moves, which spares the repaint of two gutter
    // lines for each of the others.
    if (line != m->Line()) m->SetLine(line);
  }
  if (plugins_)
    for (TCodeEditPlugin* p : *plugins_) p->LinesInserted(FirstLine, Count);
}

void TCustomCodeEdit::DoLinesDeleted(int FirstLine, int Count) {
  for (int i = 0; i < marks_->Count(); ++i) {
    TCodeEditMark* m = marks_->Items(i);
    const int line = MarkLineAfterDelete(m->Line(), FirstLine, Count);
    if (line != m->Line()) m->SetLine(line);
  }
  // Plugins are told after the marks have moved, so one that reads them sees the new line numbers.
  if (plugins_)
    for (TCodeEditPlugin* p : *plugins_) p->LinesDeleted(FirstLine, Count);
}
