#pragma once
// The editor control: a custom-painted window that shows one text buffer
// with a gutter, a caret, a selection in one of three modes, optional word
// wrap and syntax colouring through an assigned highlighter.
//
// The class is large; its implementation is split by concern:
//   control/CodeEditCreate.cpp   creation, destruction, properties, options
//   control/CodeEditCoords.cpp   buffer/display coordinates, character index,
//                                rows, caret and block positions, scrolling
//   control/CodeEditPaint.cpp    painting of the gutter and the text rows
//   control/CodeEditMarks.cpp    marks and bookmarks
//   control/CodeEditEvents.cpp   notifications, status reports, paint lock,
//                                invalidation, font and size reactions,
//                                buffer reactions, caret shape

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "editor/control/CodeEditGlyphs.h"
#include "editor/control/CodeEditPaintedRows.h"
#include "editor/CodeEditDocument.h"
#include "editor/CodeEditGutter.h"
#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/CodeEditSearch.h"
#include "editor/CodeEditTextBuffer.h"
#include "editor/control/CodeEditTextDrawer.h"
#include "editor/CodeEditTypes.h"
#include "editor/CodeEditUndoList.h"
#include "editor/CodeEditWordWrap.h"
#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"

class TBasicAction;

// ---------------------------------------------------------------------------
// Enumerations and sets

enum class TCodeEditCaretType { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
using enum TCodeEditCaretType;

enum class TScrollHintFormat { shfTopLineOnly, shfTopToBottom };
using enum TScrollHintFormat;

enum class TCodeStatusChange {
  scAll, scCaretX, scCaretY, scLeftChar, scTopLine, scInsertMode, scModified, scSelection,
  scReadOnly
};
using enum TCodeStatusChange;
using TCodeStatusChanges = Set<TCodeStatusChange>;

enum class TCodeReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };
using enum TCodeReplaceAction;

enum class TTransientType { ttBefore, ttAfter };
using enum TTransientType;

using enum TCodeSelectionMode;

enum class TCodeEditorOption {
  eoAltSetsColumnMode,       // 0
  eoAutoIndent,              // 1
  eoAutoSizeMaxScrollWidth,  // 2
  eoDisableScrollArrows,     // 3
  eoDragDropEditing,         // 4
  eoDropFiles,               // 5
  eoEnhanceHomeKey,          // 6
  eoEnhanceEndKey,           // 7
  eoGroupUndo,               // 8
  eoHalfPageScroll,          // 9
  eoHideShowScrollbars,      // 10
  eoKeepCaretX,              // 11
  eoNoCaret,                 // 12
  eoNoSelection,             // 13
  eoRightMouseMovesCursor,   // 14
  eoScrollByOneLess,         // 15
  eoScrollHintFollows,       // 16
  eoScrollPastEof,           // 17
  eoScrollPastEol,           // 18
  eoShowScrollHint,          // 19
  eoShowSpecialChars,        // 20
  eoSmartTabDelete,          // 21
  eoSmartTabs,               // 22
  eoSpecialLineDefaultFg,    // 23
  eoTabIndent,               // 24
  eoTabsToSpaces,            // 25
  eoTrimTrailingSpaces,      // 26
};
using enum TCodeEditorOption;
using TCodeEditorOptions = Set<TCodeEditorOption>;

// eoAutoIndent, eoDragDropEditing, eoEnhanceEndKey, eoGroupUndo,
// eoScrollPastEol, eoShowScrollHint, eoSmartTabDelete, eoSmartTabs,
// eoTabsToSpaces.
inline constexpr TCodeEditorOptions CodeEditDefaultOptions = TCodeEditorOptions::FromMask(0x026C0192);

// The options that change the scroll bars.
inline constexpr TCodeEditorOptions CodeEditScrollOptions = TCodeEditorOptions::FromMask(0x00060408);

class TCustomCodeEdit;

// ---------------------------------------------------------------------------
// Marks

class TCodeEditMark : public TObject {
public:
  explicit TCodeEditMark(TCustomCodeEdit* AOwner);

  int Line() const { return line_; }
  virtual void SetLine(int Value);
  int Column() const { return column_; }
  virtual void SetColumn(int Value) { column_ = Value; }
  int ImageIndex() const { return imageIndex_; }
  virtual void SetImageIndex(int Value);
  int BookmarkNumber() const { return bookmarkNumber_; }
  void SetBookmarkNumber(int Value) { bookmarkNumber_ = Value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool InternalImage() const { return internalImage_; }
  void SetInternalImage(bool Value);
  bool IsBookmark() const { return bookmarkNumber_ >= 0; }
  // The editor, or null once the editor's list no longer holds this mark.
  virtual TCustomCodeEdit* GetEdit();

private:
  void InvalidateOwnLine();

  int line_ = 0;
  int column_ = 0;
  int imageIndex_ = 0;
  TCustomCodeEdit* edit_;
  bool visible_ = false;
  bool internalImage_ = false;
  int bookmarkNumber_ = -1;
};

// The line a mark on Line moves to when Count lines are inserted at
// FirstLine, or deleted from FirstLine on: marks follow their lines.
inline int MarkLineAfterInsert(int Line, int FirstLine, int Count) { return Line >= FirstLine ? Line + Count : Line; }
inline int MarkLineAfterDelete(int Line, int FirstLine, int Count) {
  if (Line >= FirstLine + Count) return Line - Count;
  return Line > FirstLine ? FirstLine : Line;
}

// At most this many marks of one line are painted.
inline constexpr int MaxMarks = 16;
using TCodeEditMarks = std::array<TCodeEditMark*, MaxMarks>;

// The marks of one editor; owns them.
class TCodeEditMarkList : public TList {
public:
  explicit TCodeEditMarkList(TCustomCodeEdit* AOwner) : edit_(AOwner) {}
  ~TCodeEditMarkList() override;

  int Add(TCodeEditMark* Item) { return TList::Add(Item); }
  // Takes the mark out without freeing it.
  void Remove(TCodeEditMark* Item) {
    if (TList::Extract(Item) && OnChange) OnChange(this);
  }
  TCodeEditMark* Items(int Index) const { return static_cast<TCodeEditMark*>(TList::Items(Index)); }
  void Clear() override;
  // The marks of Line in list order, at most MaxMarks; the rest is null.
  void GetMarksForLine(int Line, TCodeEditMarks& Marks) const;
  TCustomCodeEdit* Edit() const { return edit_; }

  TNotifyEvent OnChange;

protected:
  void Notify(void* p, bool added) override;

private:
  TCustomCodeEdit* edit_;
  bool clearing_ = false;
};

// ---------------------------------------------------------------------------
// Plug-ins: told about inserted and deleted lines and about painting.

class TCodeEditPlugin : public TObject {
public:
  // Registers itself with the editor, which frees it.
  explicit TCodeEditPlugin(TCustomCodeEdit* AOwner);
  ~TCodeEditPlugin() override;
  TCustomCodeEdit* Editor() const { return owner_; }

  virtual void AfterPaint(TCanvas* ACanvas, const TRect& AClip, int FirstLine, int LastLine) {
    (void)ACanvas, (void)AClip, (void)FirstLine, (void)LastLine;
  }
  virtual void LinesInserted(int FirstLine, int Count) { (void)FirstLine, (void)Count; }
  virtual void LinesDeleted(int FirstLine, int Count) { (void)FirstLine, (void)Count; }

private:
  friend class TCustomCodeEdit;
  TCustomCodeEdit* owner_;
};

// ---------------------------------------------------------------------------
// Events

using TPlaceMarkEvent = std::function<void(TObject* Sender, TCodeEditMark*& Mark)>;
using TProcessCommandEvent = std::function<void(TObject* Sender, TCodeEditorCommand& Command,
                                                char& AChar, void* Data)>;
using TContextHelpEvent = std::function<void(TObject* Sender, const AnsiString& word)>;
using TDropFilesEvent = std::function<void(TObject* Sender, int X, int Y, TStrings* AFiles)>;
using TGutterClickEvent = std::function<void(TObject* Sender, TMouseButton Button, int X, int Y,
                                             int Line, TCodeEditMark* Mark)>;
using TGutterGetTextEvent = std::function<void(TObject* Sender, int aLine, AnsiString& aText)>;
using TGutterPaintEvent = std::function<void(TObject* Sender, int aLine, int X, int Y)>;
using TMouseCursorEvent =
    std::function<void(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor)>;
using TPaintEvent = std::function<void(TObject* Sender, TCanvas* ACanvas)>;
using TPaintTransient =
    std::function<void(TObject* Sender, TCanvas* Canvas, TTransientType TransientType)>;
using TReplaceTextEvent =
    std::function<void(TObject* Sender, const AnsiString& ASearch, const AnsiString& AReplace,
                       int Line, int Column, TCodeReplaceAction& Action)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollBarKind ScrollBar)>;
using TSpecialLineColorsEvent =
    std::function<void(TObject* Sender, int Line, bool& Special, TColor& FG, TColor& BG)>;
using TStatusChangeEvent = std::function<void(TObject* Sender, TCodeStatusChanges Changes)>;

// Key bindings stored in a form description as differences from a
// reference set (an ancestor's or the defaults): the bindings the control
// has that the reference lacks (same shortcut pair and command), and the
// reference bindings the control lacks.
struct TCodeKeystrokeDiff {
  std::vector<TCodeEditKeyStroke*> Added;
  std::vector<TCodeEditKeyStroke*> Removed;
  bool Empty() const { return Added.empty() && Removed.empty(); }
};
TCodeKeystrokeDiff DiffKeystrokes(const TCodeEditKeyStrokes& Own,
                                  const TCodeEditKeyStrokes& Reference);

// ---------------------------------------------------------------------------
// Editing: the focus commands, the error of the clipboard operations and the
// private clipboard format ("CodeEdit Control Block Type": one byte of
// selection mode, then the text and a NUL).

inline constexpr TCodeEditorCommand ecGotFocus = 480, ecLostFocus = 481;
VELLUMAR_EXCEPTION(ECodeEditError, Exception);
UINT CodeEditClipboardFormat();

// ---------------------------------------------------------------------------
// The control

class TCustomCodeEdit : public TCustomControl,
                        public ICodeWordWrapOwner,
                        private TCodeEditDocumentWatcher,
                        private TCodeEditDocumentView {
public:
  explicit TCustomCodeEdit(TComponent* AOwner);
  ~TCustomCodeEdit() override;

  // ---- buffer and text ----
  TCodeEditStringList* Lines() const { return lines_; }
  // Copies the given strings into the buffer.
  void SetLines(TStrings* Value);
  AnsiString Text() const;
  void SetText(const AnsiString& Value) override;
  // The caret line's text; empty outside the buffer.
  AnsiString LineText() const;
  void SetLineText(const AnsiString& Value);
  TCodeEditUndoList* UndoList() const { return undoList_; }
  TCodeEditUndoList* RedoList() const { return redoList_; }
  // The document shown: the lines and the undo and redo lists.
  TCodeEditDocument* Document() const { return document_; }

  // ---- the shared-text link ----
  // Shows and edits the text of another editor: its lines and its undo and
  // redo lists, until UnlinkText or the removal of either editor. An editor
  // that itself shows another's text stands for that text's owner. Null, or
  // an editor showing this one's text, means this editor's own text. Editors
  // showing this one's text go back to their own first.
  void LinkText(TCustomCodeEdit* AEditor);
  // Goes back to this editor's own text and undo lists.
  void UnlinkText();
  // The editor whose text this one shows, or null.
  TCustomCodeEdit* LinkedEditor() const { return linkedTo_; }
  // Whether the text in use is shown by another editor as well.
  bool SharesText() const { return linkedTo_ != nullptr || !textUsers_.empty(); }

  // ---- coordinates ----
  TDisplayCoord BufferToDisplayPos(const TBufferCoord& P) const;
  TBufferCoord DisplayToBufferPos(const TDisplayCoord& D) const;
  int RowColToCharIndex(const TBufferCoord& P) const;
  TBufferCoord CharIndexToRowCol(int Index) const;
  int DisplayLineCount() const;
  int LineToRow(int Line) const;
  int RowToLine(int Row) const;
  TDisplayCoord PixelsToRowColumn(int X, int Y) const;
  TDisplayCoord PixelsToNearestRowColumn(int X, int Y) const;
  TPoint RowColumnToPixels(const TDisplayCoord& D) const;
  // The caret's display position (column at the end of the previous row
  // while the caret stands at the end of a wrapped row).
  TDisplayCoord DisplayXY() const;
  Int64 DisplayX() const { return DisplayXY().Column; }
  int DisplayY() const { return DisplayXY().Row; }
  bool CaretInView() const;
  // Word-wrap row helpers for Home and End: the caret row's first and
  // last character and whether the caret is on the last row of its line.
  TBufferCoord CaretRowStart() const;
  TBufferCoord CaretRowEnd() const;
  bool CaretOnLastRowOfLine() const;
  // Moves a position off the trailing byte of a double-byte character (the
  // 1251 code page has none, so positions stay as they are).
  void FixDoubleByteRange(const AnsiString& Line, int& First, int& Last) const;

  // ---- caret and selection (clamped) ----
  int CaretX() const { return caretX_; }
  int CaretY() const { return caretY_; }
  TBufferCoord CaretXY() const { return BufferCoord(caretX_, caretY_); }
  void SetCaretX(int Value) { SetCaretXY(BufferCoord(Value, caretY_)); }
  void SetCaretY(int Value) { SetCaretXY(BufferCoord(caretX_, Value)); }
  // Moves the caret and collapses the selection onto it.
  virtual void SetCaretXY(const TBufferCoord& Value);
  // Moves the caret, leaving the selection alone.
  virtual void InternalSetCaretXY(const TBufferCoord& Value);
  void SetInternalCaretX(int Value) { InternalSetCaretXY(BufferCoord(Value, caretY_)); }
  void SetInternalCaretY(int Value) { InternalSetCaretXY(BufferCoord(caretX_, Value)); }
  virtual void SetCaretXYEx(bool CallEnsureCursorPos, const TBufferCoord& Value);
  void SetInternalDisplayXY(const TDisplayCoord& D);
  void SetCaretAndSelection(const TBufferCoord& Caret, const TBufferCoord& BB,
                            const TBufferCoord& BE);
  bool CaretAtEndOfRow() const { return caretAtEndOfRow_; }
  Int64 LastCaretX() const { return lastCaretX_; }
  // The earlier and the later of the two stored block ends.
  TBufferCoord BlockBegin() const;
  TBufferCoord BlockEnd() const;
  void SetBlockBegin(TBufferCoord Value);
  void SetBlockEnd(TBufferCoord Value);
  bool SelAvail() const;
  void SelectAll();
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  TCodeSelectionMode SelectionMode() const { return selectionMode_; }
  void SetSelectionMode(TCodeSelectionMode Value);
  TCodeSelectionMode ActiveSelectionMode() const { return activeSelectionMode_; }
  void SetActiveSelectionMode(TCodeSelectionMode Value);
  // Scrolls so that the caret is visible (optionally centred vertically).
  void EnsureCursorPosVisible() { EnsureCursorPosVisibleEx(false); }
  void EnsureCursorPosVisibleEx(bool ForceToMiddle);

  // ---- view ----
  // The first shown display column (64 bits: a line of tabs passes 2^31
  // columns long before its bytes do).
  Int64 LeftChar() const { return leftChar_; }
  void SetLeftChar(Int64 Value);
  int TopLine() const { return topLine_; }
  void SetTopLine(int Value);
  int CharsInWindow() const override { return charsInWindow_; }
  int LinesInWindow() const { return linesInWindow_; }
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int GutterWidth() const { return gutterWidth_; }
  int TextOffset() const { return textOffset_; }
  // The left pixel of display column Column in the view.
  int ColumnX(Int64 Column) const;
  void UpdateScrollBars();
  void UpdateCaret();

  // ---- paint lock and status ----
  void IncPaintLock();
  void DecPaintLock();
  int PaintLock() const { return paintLock_; }
  void BeginUpdate() { IncPaintLock(); }
  void EndUpdate() { DecPaintLock(); }
  // Holds the paint lock until the scope is left, on every path:
  //   auto lock = editor->LockPaint();
  [[nodiscard]] auto LockPaint() {
    IncPaintLock();
    return ScopeGuard([this] { DecPaintLock(); });
  }
  // Adds changes; reported at once without a paint lock, else at its end.
  void StatusChanged(TCodeStatusChanges AChanges);
  TCodeStatusChanges PendingStatusChanges() const { return statusChanges_; }

  // ---- invalidation ----
  void Invalidate() override;
  void InvalidateLine(int Line);
  // Both -1: the whole text area.
  void InvalidateLines(int FirstLine, int LastLine);
  void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
  void InvalidateGutterLine(int Line) { InvalidateGutterLines(Line, Line); }
  void InvalidateGutterLines(int FirstLine, int LastLine);
  void InvalidateSelection();
  virtual void InvalidateRect(const TRect& ARect, bool AErase);

  // ---- marks and bookmarks ----
  TCodeEditMarkList* Marks() const { return marks_.get(); }
  void SetBookMark(int BookMark, int X, int Y);
  void ClearBookMark(int BookMark);
  void GotoBookMark(int BookMark);
  bool GetBookMark(int BookMark, int& X, int& Y) const;
  bool IsBookmark(int BookMark) const;
  // Marks (and plug-ins) follow inserted and deleted lines.
  void DoLinesInserted(int FirstLine, int Count);
  void DoLinesDeleted(int FirstLine, int Count);
  // Frees every mark and forgets the bookmarks.
  void ClearMarks();

  // ---- highlighter queries ----
  // The token at a buffer position: its text, attribute, kind and 1-based
  // start; false without a highlighter or outside the buffer.
  bool GetTokenAttributeAt(const TBufferCoord& XY, AnsiString& Token, int& TokenKind, int& Start,
                           TCodeHighlighterAttributes*& Attri);
  // The same without kind and start.
  bool GetHighlighterAttriAt(const TBufferCoord& XY, AnsiString& Token,
                             TCodeHighlighterAttributes*& Attri);
  TCodeCharSet IdentChars() const override;
  // Rescans the ranges of every line and stores them.
  void ScanRanges();
  // Lines scanned by range rescans since creation (for measurements).
  long long LinesScanned() const { return linesScanned_; }

  // ---- undo forwards ----
  void ClearUndo();
  void LockUndo();
  void UnlockUndo();

  // ---- keys ----
  TCodeEditKeyStrokes* Keystrokes() const { return keystrokes_.get(); }
  // Null clears the bindings, else copies them.
  void SetKeystrokes(TCodeEditKeyStrokes* Value);
  void AddKey(TCodeEditorCommand Command, Word Key1, TShiftState SS1, Word Key2 = 0,
              TShiftState SS2 = {});
  virtual void SetDefaultKeystrokes();
  TCodeEditKbdHandler* KbdHandler() const { return kbdHandler_.get(); }

  // ---- notifications (each calls its event when assigned) ----
  virtual void DoChange();
  virtual void DoOnStatusChange(TCodeStatusChanges Changes);
  virtual void DoOnPaint();
  virtual void DoOnPaintTransientLocked(TTransientType TransientType, bool Lock);
  virtual void DoOnPaintTransient(TTransientType TransientType);
  virtual bool DoOnSpecialLineColors(int Line, TColor& Foreground, TColor& Background);
  virtual void DoOnPlaceBookmark(TCodeEditMark*& Mark);
  virtual void DoOnClearBookmark(TCodeEditMark*& Mark);
  virtual TCodeReplaceAction DoOnReplaceText(const AnsiString& ASearch, const AnsiString& AReplace,
                                             int Line, int Column);
  virtual void DoOnProcessCommand(TCodeEditorCommand& Command, char& AChar, void* Data);
  virtual void DoOnCommandProcessed(TCodeEditorCommand& Command, char& AChar, void* Data);
  virtual void DoOnGutterClick(TMouseButton Button, int X, int Y);
  int PaintTransientLock() const { return paintTransientLock_; }

  // ---- caret shape ----
  void InitializeCaret();
  TPoint CaretOffset() const { return caretOffset_; }
  TSize CaretSize() const { return caretSize_; }
  bool AlwaysShowCaret() const { return alwaysShowCaret_; }
  void SetAlwaysShowCaret(bool Value);

  // ---- reactions ----
  void RecalcCharExtent();
  void SizeOrFontChanged(bool FontChanged);
  void GutterChanged(TObject* Sender);

  // ---- published properties ----
  TColor ActiveLineColor() const { return activeLineColor_; }
  void SetActiveLineColor(TColor Value);
  TCodeBookMarkOpt* BookMarkOptions() const { return bookMarkOpt_.get(); }
  void SetBookMarkOptions(TCodeBookMarkOpt* Value) { bookMarkOpt_->Assign(Value); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  int ExtraLineSpacing() const { return extraLineSpacing_; }
  void SetExtraLineSpacing(int Value);
  // Takes a fixed-pitch font as it is; a proportional one is replaced by a
  // fixed-pitch font of the same name, size, style and colour.
  void SetFont(TFont* Value);
  TCodeGutter* Gutter() const { return gutter_.get(); }
  void SetGutter(TCodeGutter* Value) { gutter_->Assign(Value); }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  TCodeCustomHighlighter* Highlighter() const { return highlighter_; }
  void SetHighlighter(TCodeCustomHighlighter* Value);
  TCodeEditCaretType InsertCaret() const { return insertCaret_; }
  void SetInsertCaret(TCodeEditCaretType Value);
  bool InsertMode() const { return insertMode_; }
  void SetInsertMode(bool Value);
  Int64 MaxScrollWidth() const { return maxScrollWidth_; }
  void SetMaxScrollWidth(int Value);
  int MaxUndo() const { return undoList_->MaxUndoActions(); }
  void SetMaxUndo(int Value);
  // Whether the document's text differs from the one last marked saved.
  bool Modified() const { return document_->Modified(); }
  void SetModified(bool Value);
  TCodeEditorOptions Options() const { return options_; }
  void SetOptions(TCodeEditorOptions Value);
  TCodeEditCaretType OverwriteCaret() const { return overwriteCaret_; }
  void SetOverwriteCaret(TCodeEditCaretType Value);
  virtual bool GetReadOnly() const { return readOnly_; }
  bool ReadOnly() const { return GetReadOnly(); }
  virtual void SetReadOnly(bool Value);
  int RightEdge() const { return rightEdge_; }
  void SetRightEdge(int Value);
  TColor RightEdgeColor() const { return rightEdgeColor_; }
  void SetRightEdgeColor(TColor Value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  TColor ScrollHintColor() const { return scrollHintColor_; }
  void SetScrollHintColor(TColor Value) { scrollHintColor_ = Value; }
  TScrollHintFormat ScrollHintFormat() const { return scrollHintFormat_; }
  void SetScrollHintFormat(TScrollHintFormat Value) { scrollHintFormat_ = Value; }
  TCodeEditSearchCustom* SearchEngine() const { return searchEngine_; }
  void SetSearchEngine(TCodeEditSearchCustom* Value);
  TCodeSelectedColor* SelectedColor() const { return selectedColor_.get(); }
  void SetSelectedColor(TCodeSelectedColor* Value) { selectedColor_->Assign(Value); }
  int TabWidth() const override { return tabWidth_; }
  void SetTabWidth(int Value);
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool Value) { wantReturns_ = Value; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value) { wantTabs_ = Value; }
  bool WordWrap() const { return wordWrapPlugin_ != nullptr; }
  void SetWordWrap(bool Value);
  TCodeGlyph* WordWrapGlyph() const { return wordWrapGlyph_.get(); }
  void SetWordWrapGlyph(TCodeGlyph* Value) { wordWrapGlyph_->Assign(Value); }
  TCodeWordWrapPlugin* WordWrapPlugin() const { return wordWrapPlugin_.get(); }
  TheTextDrawer* TextDrawer() const { return textDrawer_.get(); }

  // ---- events ----
  TNotifyEvent OnChange;
  TPlaceMarkEvent OnClearBookmark;
  TPlaceMarkEvent OnPlaceBookmark;
  TProcessCommandEvent OnCommandProcessed;
  TProcessCommandEvent OnProcessCommand;
  TProcessCommandEvent OnProcessUserCommand;
  TContextHelpEvent OnContextHelp;
  TDropFilesEvent OnDropFiles;
  TGutterClickEvent OnGutterClick;
  TGutterGetTextEvent OnGutterGetText;
  TGutterPaintEvent OnGutterPaint;
  TMouseCursorEvent OnMouseCursor;
  TPaintEvent OnPaint;
  TPaintTransient OnPaintTransient;
  TReplaceTextEvent OnReplaceText;
  TScrollEvent OnScroll;
  TSpecialLineColorsEvent OnSpecialLineColors;
  TStatusChangeEvent OnStatusChange;

  // ---- editing: selected text, commands, keys, mouse, clipboard, scrolling
  // (control/CodeEditSelection.cpp, CodeEditCommands.cpp, CodeEditTyping.cpp,
  // CodeEditKeyboard.cpp, CodeEditMouse.cpp, CodeEditClipboard.cpp,
  // CodeEditScroll.cpp)
  AnsiString SelText() const;
  // Replaces the selection (or inserts at the caret) as one undo step.
  void SetSelText(const AnsiString& Value);
  void SetSelTextPrimitive(const AnsiString& Value);
  void SetSelTextPrimitiveEx(TCodeSelectionMode PasteMode, const AnsiString& Value,
                             bool AddToUndoList);
  void SetColumnBlockText(const TBufferCoord& Start, const TBufferCoord& End,
                          const AnsiString& Value, bool AddToUndoList);
  bool SelTabBlock() const;
  bool SelTabLine() const;
  AnsiString GetWordAtCursor();
  int LeftSpaces(const AnsiString& Line) const;
  int LeftSpacesEx(const AnsiString& Line, bool WantTabs) const;
  AnsiString GetLeftSpacing(int CharCount, bool WantTabs) const;
  static AnsiString TrimTrailingSpaces(const AnsiString& S);
  bool TrimsTrailingSpaces() const { return options_.Contains(eoTrimTrailingSpaces); }
  bool CanUndo() const;
  bool CanRedo() const;
  bool CanPaste() const;
  virtual void Undo();
  virtual void Redo();
  void MoveCaretToPixel(int X, int Y);
  bool IsPointInSelection(const TBufferCoord& Value) const;
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // The standard edit actions (cut, copy, paste, delete, undo, select all):
  // ExecuteAction carries one out and answers true, false for any other
  // action; UpdateAction, while the control has the focus, enables one by
  // what it can do now and answers true.
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  // Puts Text on the desktop clipboard as text and as the private block
  // with the selection mode; the text is let go before the desktop's copy
  // is made, so that a large copy is held no more often than needed.
  void SetClipboardText(AnsiString Text);
  void SetWordBlock(TBufferCoord Value);
  void SetSelWord();
  // Empties the text, the marks and both undo lists.
  void ClearAll();

  // The one entry for commands: events, hooks before, execution, hooks
  // after, the processed event.
  virtual void ProcessCommand(TCodeEditorCommand Command, char AChar, void* Data);
  virtual void ExecuteEditorCommand(TCodeEditorCommand Command, char AChar, void* Data);
  virtual void CallCommandHooks(bool AfterProcessing, TCodeEditorCommand& Command, char& AChar,
                                void* Data);
  using THookedCommandEvent =
      TMethod<void(TObject* Sender, bool AfterProcessing, bool& Handled,
                   TCodeEditorCommand& Command, char& AChar, void* Data, void* HandlerData)>;
  void RegisterCommandHandler(const THookedCommandEvent& HookMethod, void* HandlerData);
  void UnregisterCommandHandler(const THookedCommandEvent& HookMethod);
  // The command bound to a key, remembering the start of a two-key chord.
  TCodeEditorCommand TranslateKeyCode(Word Code, TShiftState Shift, void*& Data);

  virtual TBufferCoord GetNextWordStart();
  virtual TBufferCoord GetNextWordStartAt(const TBufferCoord& Pos);
  virtual TBufferCoord GetWordStart();
  virtual TBufferCoord GetWordStartAt(const TBufferCoord& Pos);
  virtual TBufferCoord GetWordEnd();
  virtual TBufferCoord GetWordEndAt(const TBufferCoord& Pos);
  virtual TBufferCoord GetPrevWordStart();
  virtual TBufferCoord GetPrevWordStartAt(const TBufferCoord& Pos);
  // The partner of the bracket at a position; (0, 0) when there is none.
  virtual TBufferCoord GetMatchingBracket();
  virtual TBufferCoord GetMatchingBracketAt(const TBufferCoord& APoint);
  virtual void JumpToMatchingBracket();
  // Selection scrolling while the left button is held outside the text.
  void ComputeScroll(int X, int Y);
  void ScrollTimerHandler(TObject* Sender);
  int ScrollDeltaX() const { return scrollDeltaX_; }
  int ScrollDeltaY() const { return scrollDeltaY_; }
  bool IsScrolling() const { return isScrolling_; }
  // The text the scroll hint shows for the present view.
  AnsiString ScrollHintText() const;
  // ---- end of editing ----

  // ---- undo and redo, search and replace, drag and drop, wheel, cursor
  // and focus (control/CodeEditUndoRedo.cpp, CodeEditSearchReplace.cpp,
  // CodeEditDragDrop.cpp, CodeEditWheelFocus.cpp)
  // Finds (and replaces) ASearch through the assigned search engine;
  // answers the number of matches found and accepted.
  int SearchReplace(const AnsiString& ASearch, const AnsiString& AReplace,
                    TCodeSearchOptions AOptions);
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  virtual void UpdateMouseCursor();
  // Gives the focus to the last control added to the focus list, if any.
  void SetFocus() override;
  void AddFocusControl(TWinControl* AControl);
  void RemoveFocusControl(TWinControl* AControl);
  void AddKeyDownHandler(const TKeyMethod& AHandler) { kbdHandler_->AddKeyDownHandler(AHandler); }
  void RemoveKeyDownHandler(const TKeyMethod& AHandler) { kbdHandler_->RemoveKeyDownHandler(AHandler); }
  void AddKeyPressHandler(const TKeyPressMethod& AHandler) { kbdHandler_->AddKeyPressHandler(AHandler); }
  void RemoveKeyPressHandler(const TKeyPressMethod& AHandler) {
    kbdHandler_->RemoveKeyPressHandler(AHandler);
  }
  void AddMouseCursorHandler(const TMouseCursorMethod& AHandler) {
    kbdHandler_->AddMouseCursorHandler(AHandler);
  }
  void RemoveMouseCursorHandler(const TMouseCursorMethod& AHandler) {
    kbdHandler_->RemoveMouseCursorHandler(AHandler);
  }
  // Wheel deltas not yet turned into whole notches.
  int WheelAccumulator() const { return wheelAccumulator_; }
  // ---- end of undo, search, drag and drop, wheel, cursor and focus ----

  // ICodeWordWrapOwner
  int LinesCount() const override { return lines_->Count(); }
  AnsiString ExpandedLine(int Index) const override { return lines_->ExpandedStrings(Index); }

protected:
  void Paint() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Stores the key bindings as differences from the ancestor's or the
  // defaults: "RemovedKeystrokes" and "AddedKeystrokes"
  // (control/CodeEditStreaming.cpp).
  void DefineProperties(TFiler* Filer) override;

  virtual void PaintGutter(const TRect& AClip, int FirstRow, int LastRow);
  virtual void PaintTextLines(const TRect& AClip, int FirstRow, int LastRow, Int64 FirstCol,
                              Int64 LastCol);
  virtual void LinesChanged(TObject* Sender);

  // Buffer reactions.
  void LinesChanging(TObject* Sender);
  void ListCleared(TObject* Sender);
  void ListDeleted(TObject* Sender, int Index, int Count);
  void ListInserted(TObject* Sender, int Index, int Count);
  void ListPutted(TObject* Sender, int Index, int Count);
  // Grows MaxScrollWidth to the widest of Count lines from Index.
  void GrowScrollWidthToLines(int Index, int Count);
  // The scroll width as set or as grown to the lines (which may pass an int).
  void StoreMaxScrollWidth(Int64 Value);
  // Rescans ranges from line Index (0-based) until a stored range stays the
  // same; answers the last line scanned.
  int ScanFrom(int Index);

  // The font's change: re-measure the cell, then resize.
  void FontChanged() override;
  void HighlighterAttrChanged(TObject* Sender);
  void BookMarkOptionsChanged(TObject* Sender);
  void SelectedColorsChanged(TObject* Sender);
  void WordWrapGlyphChanged(TObject* Sender);
  void MarkListChange(TObject* Sender);
  void UndoRedoAdded(TObject* Sender);
  // Modified follows the undo list's unmodified mark.
  void UpdateModified();
  void SetGutterWidth(int Value);
  void UpdateLastCaretX();
  bool IsDestroying() const { return ComponentState().Contains(TComponentStateE::csDestroying); }
  bool IsLoading() const { return ComponentState().Contains(TComponentStateE::csLoading); }
  bool IsDesigning() const { return ComponentState().Contains(TComponentStateE::csDesigning); }
  bool HasFocus() const { return Focused(); }
  // The background of a row: the active line colour on the caret line, the
  // highlighter's white-space background, or Color.
  TColor EditorBackground(int Line) const;

  // How far right a caret write may go: as eoScrollPastEol says, or past
  // the end of its line up to the scroll width whatever the option says
  // (typing, tabs and deletions beyond a line's end).
  enum class CaretLimit { Options, PastEol };
  // SetCaretXYEx, EnsureCursorPosVisibleEx and SetLeftChar with an explicit
  // limit.
  void SetCaretXYLimited(bool CallEnsureCursorPos, const TBufferCoord& Value, CaretLimit Limit);
  // The farthest character the caret may stand at on a line of LineLength
  // characters.
  int MaxCaretX(int LineLength, CaretLimit Limit) const;
  // The widest line's display columns: the kept longest, or in full the
  // caret's line when that one passes the largest int.
  Int64 WidestColumns() const;
  void EnsureCursorPosVisibleLimited(bool ForceToMiddle, CaretLimit Limit);
  void SetLeftCharLimited(Int64 Value, CaretLimit Limit);
  void SetBlockBeginLimited(TBufferCoord Value, CaretLimit Limit);
  // The caret set past its line's end (InternalSetCaretXY without the
  // option's limit).
  void SetCaretPastEol(const TBufferCoord& Value) {
    SetCaretXYLimited(true, Value, CaretLimit::PastEol);
  }
  // The buffer's update bracket, closed when the scope is left.
  [[nodiscard]] auto LockLines() {
    lines_->BeginUpdate();
    return ScopeGuard([lines = lines_] { lines->EndUpdate(); });
  }

  // ---- editing internals ----
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  // Window messages of keys, scrolling, clipboard, text and dropped files;
  // true when handled.
  bool EditingWndProc(TMessage& Message);
  void WMHScroll(TMessage& Message);
  void WMVScroll(TMessage& Message);
  void WMDropFiles(TMessage& Message);
  void ShowScrollHint(bool Show);
  AnsiString LineAt(int Line) const;
  int LineLength(int Line) const;
  // The first character of line Line that the column block holds.
  int ColumnBlockStart(int Line) const;
  // Replaces the selection through the document: its deletion recorded
  // with DeleteReason from DeleteFrom to DeleteTo (crNothing: not
  // recorded), then Insert's text put in at the caret.
  void ReplaceSelection(TCodeUndoReason DeleteReason, TBufferCoord DeleteFrom, TBufferCoord DeleteTo,
                        TCodeEditInsert Insert);
  void DeleteSelection(TCodeUndoReason Reason, const TBufferCoord& RecordFrom, const TBufferCoord& RecordTo);
  // Text that replaces the selection in its mode, recorded with Reason from
  // the selection's beginning (character 1 in line mode).
  TCodeEditInsert InsertOverSelection(TCodeUndoReason Reason, const AnsiString& Text) const;
  void ExecuteCommandLocked(TCodeEditorCommand Command, char AChar, void* Data);
  void ExecuteTextCommand(TCodeEditorCommand Command, char AChar, void* Data);
  void MoveCaretAndSelection(const TBufferCoord& From, const TBufferCoord& To, bool Select);
  void MoveCaretHorz(int DX, bool Select);
  void MoveCaretVert(int DY, bool Select);
  void DoHomeKey(bool Select);
  void DoEndKey(bool Select);
  TCodeCharSet WordIdentChars() const;
  TCodeCharSet WordWhiteChars() const;
  void DeleteSelectionRecorded();
  // The two kinds of paste, inside the paste's undo bracket.
  void PastePrivateBlock(TCodeSelectionMode Mode, const AnsiString& Text);
  void PasteForeignText(const AnsiString& Text);
  AnsiString FillerForCaret(int LineLength) const;
  void ScrollAfterTyping();
  int LeadingWidth(std::string_view Line) const;
  static int StoredLength(std::string_view Head, std::string_view Tail);
  void DeleteRangeNormal(const TBufferCoord& From, const TBufferCoord& To, TCodeUndoReason Reason,
                         const TBufferCoord& RecordFrom, const TBufferCoord& RecordTo);
  void SetBlockPair(const TBufferCoord& Caret, const TBufferCoord& BB, const TBufferCoord& BE,
                    TCodeSelectionMode Mode);
  void DoChar(char AChar);
  void DoImeStr(const char* S);
  void DoLineBreak(bool MoveCaret);
  void DoDeleteLastChar();
  void DoDeleteChar();
  void DoDeleteRange(TCodeEditorCommand Command);
  void DoDeleteLine();
  void DoTab();
  void DoShiftTab();
  void DoBlockIndent();
  void DoBlockUnindent();
  void DoCaseChange(TCodeEditorCommand Command);

  struct HookedCommandEntry {
    THookedCommandEvent Event;
    void* HandlerData = nullptr;
  };
  std::vector<HookedCommandEntry> commandHooks_;
  Word lastKey_ = 0;         // the first key of a possible two-key chord
  TShiftState lastShift_;
  int scrollDeltaX_ = 0;
  int scrollDeltaY_ = 0;
  int mouseDownX_ = 0;
  int mouseDownY_ = 0;
  // ---- end of editing internals ----

  // ---- undo, search, drag and drop, wheel internals ----
  // Undoes or redoes one step of the document, the caret and selection
  // going back where they stood.
  void ReplayStep(bool Redoing);
  // What the document keeps of this view with each step and hands back.
  TCodeEditViewState ViewState() const override;
  void RestoreViewState(const TCodeEditViewState& State) override;
  void LinesReplayed(int Index, int Removed, int Inserted) override;
  TBufferCoord TextInserted(const TCodeEditInsertion& Done) override;
  // A command that changes the text: one undo step, whatever it records.
  [[nodiscard]] auto EditGroup() { return document_->Group(this); }
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  // The cursor message; true when handled.
  bool WheelCursorWndProc(TMessage& Message);
  int wheelAccumulator_ = 0;
  // ---- end of undo, search, drag and drop, wheel internals ----

  enum StateFlag : unsigned {
    sfCaretChanged = 1u << 0,
    sfScrollbarChanged = 1u << 1,
    sfLinesChanging = 1u << 2,
    sfIgnoreNextChar = 1u << 3,
    sfCaretVisible = 1u << 4,
    sfDblClicked = 1u << 5,
    sfPossibleGutterClick = 1u << 6,
    sfWaitForDragging = 1u << 7,
    sfGutterDragging = 1u << 8,
  };
  bool HasState(unsigned f) const { return (stateFlags_ & f) != 0; }
  void IncludeStateFlag(unsigned f) { stateFlags_ |= f; }
  void ExcludeStateFlag(unsigned f) { stateFlags_ &= ~f; }

  // ---- state ----
  // The document in use and the one this control created and owns, with
  // its lines and undo and redo lists at hand. They differ only while the
  // control shows the text of another editor (the shared-text link);
  // unlinking goes back to its own.
  TCodeEditDocument* document_ = nullptr;
  std::unique_ptr<TCodeEditDocument> ownDocument_;
  TCodeEditStringList* lines_ = nullptr;
  TCodeEditUndoList* undoList_ = nullptr;
  TCodeEditUndoList* redoList_ = nullptr;
  // The link: the editor whose text is shown, and the editors showing this
  // one's own text, in the order they linked.
  TCustomCodeEdit* linkedTo_ = nullptr;
  std::vector<TCustomCodeEdit*> textUsers_;
  // Shows Document and hears of its changes (null: none).
  void UseDocument(TCodeEditDocument* Document);
  // Brings the view to the text now in use: scroll width, positions,
  // modified flag, repaint, and word wrap as it was.
  void TextSwitched(bool WasWrapped);
  // Leaves the link and goes back to the own text and lists; the shared
  // document is left only while it is alive.
  void DropTextLink(bool TextAlive);
  // What the document tells its views.
  void DocumentChanging(TObject* Sender) override { LinesChanging(Sender); }
  void DocumentChanged(TObject* Sender) override { LinesChanged(Sender); }
  void DocumentCleared(TObject* Sender) override { ListCleared(Sender); }
  void DocumentLinesDeleted(TObject* Sender, int Index, int Count) override { ListDeleted(Sender, Index, Count); }
  void DocumentLinesInserted(TObject* Sender, int Index, int Count) override { ListInserted(Sender, Index, Count); }
  void DocumentLinesPut(TObject* Sender, int Index, int Count) override { ListPutted(Sender, Index, Count); }
  void DocumentUndoAdded(TObject* Sender) override { UndoRedoAdded(Sender); }
  TBufferCoord blockBegin_{1, 1};
  TBufferCoord blockEnd_{1, 1};
  int caretX_ = 1;
  int caretY_ = 1;
  Int64 lastCaretX_ = 1;
  bool caretAtEndOfRow_ = false;
  bool mbcsStepAside_ = false;
  bool insertMode_ = true;
  Int64 leftChar_ = 1;
  int topLine_ = 1;
  int charsInWindow_ = 0;
  int linesInWindow_ = 0;
  int charWidth_ = 0;
  int lineHeight_ = 0;
  int gutterWidth_ = 0;
  int textOffset_ = 0;
  void UpdateTextOffset();
  Int64 maxScrollWidth_ = 1024;
  int paintLock_ = 0;
  unsigned stateFlags_ = 0;
  TCodeStatusChanges statusChanges_;
  TRect invalidateRect_{};
  int imeCount_ = 0;
  bool showSpecialChars_ = false;
  bool isScrolling_ = false;
  bool alwaysShowCaret_ = false;
  TPoint caretOffset_{};
  TSize caretSize_{};
  bool caretCreated_ = false;
  std::unique_ptr<TFont> fontDummy_;  // the spare font that forces a fixed pitch
  std::unique_ptr<TheTextDrawer> textDrawer_;
  // The gutter's numbers in the gutter's own font (made when first wanted):
  // one drawer switched between the two fonts would measure both again on
  // every paint.
  std::unique_ptr<TheTextDrawer> gutterDrawer_;
  // The gutter's gradient bands, drawn once a look.
  TCodeGradientBrush gutterGradient_;
  std::unique_ptr<TCodeGutter> gutter_;
  std::unique_ptr<TCodeGlyph> wordWrapGlyph_;
  std::unique_ptr<TCodeInternalImage> internalBookmarkImage_;
  std::unique_ptr<TCodeSelectedColor> selectedColor_;
  std::unique_ptr<TCodeBookMarkOpt> bookMarkOpt_;
  std::unique_ptr<TCodeEditMarkList> marks_;
  std::array<TCodeEditMark*, 10> bookmarks_{};
  std::unique_ptr<TCodeEditKeyStrokes> keystrokes_;
  std::unique_ptr<TCodeEditKbdHandler> kbdHandler_;
  std::unique_ptr<std::vector<TWinControl*>> focusList_;
  std::unique_ptr<std::vector<TCodeEditPlugin*>> plugins_;
  std::unique_ptr<TCodeWordWrapPlugin> wordWrapPlugin_;
  TCodeCustomHighlighter* highlighter_ = nullptr;
  TCodeEditSearchCustom* searchEngine_ = nullptr;
  // Steps a mouse selection past the window's edges (disabled at rest).
  TTimer* scrollTimer_ = nullptr;

  TColor activeLineColor_ = clNone;
  TBorderStyle borderStyle_ = bsSingle;
  int extraLineSpacing_ = 0;
  bool hideSelection_ = false;
  TCodeEditCaretType insertCaret_ = ctVerticalLine;
  TCodeEditCaretType overwriteCaret_ = ctBlock;
  TCodeEditorOptions options_;
  bool readOnly_ = false;
  bool modified_ = false;  // as last reported (scModified)
  int rightEdge_ = 80;
  TColor rightEdgeColor_ = 0xC0C0C0;
  TScrollStyle scrollBars_ = ssBoth;
  TColor scrollHintColor_ = clInfoBk;
  TScrollHintFormat scrollHintFormat_ = shfTopLineOnly;
  TCodeSelectionMode selectionMode_ = smNormal;
  TCodeSelectionMode activeSelectionMode_ = smNormal;
  int tabWidth_ = 8;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  int paintTransientLock_ = 0;
  long long linesScanned_ = 0;
  // Points to scan a long line's colours from, found when the line was last
  // scanned from its start with a scanner that can start within a line:
  // the byte a token starts at and the scanner's range before it, one every
  // kResumeStep bytes. A paint of the line's far end scans from the last
  // point before it instead of from the line's start.
  struct {
    int Line = -1;  // 0-based; -1: none kept
    TCodeEditRange Start = 0;  // the range the line was scanned from
    TCodeEditRange End = 0;    // and the range it ended in
    int Length = 0;
    std::vector<std::pair<int, TCodeEditRange>> Points;
    // The change of the line told last, for the scan after it.
    TCodeEditStringList::TextChange Change;
  } resume_;
  // Bytes before a change a token may have looked at.
  static constexpr int kResumeMargin = 256;
  static constexpr int kResumeLine = 1 << 16;  // the shortest line that keeps points
  static constexpr int kResumeStep = 1 << 13;
  void ForgetResumePoints() {
    resume_.Line = -1;
    resume_.Points.clear();
  }
  // Scans line Index to its end from the range set, keeping resume points
  // when it is long.
  void ScanLine(int Index);

private:
  friend class TCodeEditPlugin;
  friend class TCodeEditMark;
  struct PaintState;
  void PaintRows(PaintState& ps);
  // What the text rows show, to draw a row again only from its first change
  // (kept only while nothing but the rows' own painting draws over them).
  TPaintedRows paintedRows_;
  bool windowPaint_ = false;  // painting the window itself, not a copy of it
};

// Only publishes what the custom control has.
class TCodeEdit : public TCustomCodeEdit {
public:
  explicit TCodeEdit(TComponent* AOwner) : TCustomCodeEdit(AOwner) {}
};
