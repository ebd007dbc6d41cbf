#pragma once
// Printing a text on the printer: pagination with optional wrapping at
// break characters, highlighting, line numbers, a header and a footer on
// every page, collated copies, a page range and selection-only printing.
// Text is laid on a fixed grid: every character advances by the same width.
//
// The engine takes what it prints as plain properties (Lines, Highlighter,
// Font, TabWidth and the selection), so any source of text can be printed.

#include <functional>
#include <vector>

#include "editor/print/CodeEditPrintHeaderFooter.h"
#include "editor/print/CodeEditPrintMargins.h"
#include "editor/CodeEditTypes.h"
#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"

class TCanvas;
class TCodeCustomHighlighter;

enum class TCodePrintStatus { psBegin, psNewPage, psEnd };
using enum TCodePrintStatus;

// LineNumber is the 1-based line of Lines; PageNumber the 1-based page.
using TPrintLineEvent = std::function<void(TObject* Sender, int LineNumber, int PageNumber)>;
using TPrintStatusEvent =
    std::function<void(TObject* Sender, TCodePrintStatus Status, int PageNumber, bool& Abort)>;

class TCodeEditPrint : public TComponent {
public:
  explicit TCodeEditPrint(TComponent* AOwner);
  ~TCodeEditPrint() override;

  // Prints every page. Answers whether a job was printed to its end: false
  // when nothing was printed (selection-only without a selection, fewer
  // than one copy, an empty page range) or the job was aborted, so the
  // caller can tell the user. Raises EPrinter when there is no printer to
  // print on.
  bool Print();
  // Prints pages StartPage..EndPage (-1: to the last page); the range is
  // kept to the pages that exist.
  bool PrintRange(int StartPage, int EndPage);
  // The number of pages the text takes on the current printer.
  int PageCount();

  // The selection of the text's source (BlockBegin before BlockEnd, as
  // 1-based characters and lines of the text before its tabs were
  // expanded), used by SelectedOnly.
  void SetSelection(bool Available, TBufferCoord BlockBegin, TBufferCoord BlockEnd,
                    TCodeSelectionMode Mode = TCodeSelectionMode::smNormal);
  bool SelAvail() const { return selAvail_; }
  TBufferCoord BlockBegin() const { return blockBegin_; }
  TBufferCoord BlockEnd() const { return blockEnd_; }
  TCodeSelectionMode SelectionMode() const { return selMode_; }

  // Properties
  int Copies() const { return copies_; }
  void SetCopies(int v) { copies_ = v; }
  THeader* Header() const { return header_; }
  void SetHeader(THeader* v) { header_->Assign(v); }
  TFooter* Footer() const { return footer_; }
  void SetFooter(TFooter* v) { footer_->Assign(v); }
  TCodeEditPrintMargins* Margins() const { return margins_; }
  void SetMargins(TCodeEditPrintMargins* v) { margins_->Assign(v); }
  // The text with its tabs expanded.
  TStrings* Lines() const { return lines_; }
  // Takes the lines, expanding tabs for TabWidth (a tab left over becomes
  // one blank).
  void SetLines(TStrings* Value);
  TFont* Font() const { return font_; }
  void SetFont(TFont* v) { font_->Assign(v); }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }
  const AnsiString& DocTitle() const { return docTitle_; }
  void SetDocTitle(const AnsiString& v) { docTitle_ = v; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool v) { wrap_ = v; }
  bool Highlight() const { return highlight_; }
  void SetHighlight(bool v) { highlight_ = v; }
  bool Colors() const { return colors_; }
  void SetColors(bool v) { colors_ = v; }
  bool LineNumbers() const { return lineNumbers_; }
  void SetLineNumbers(bool v) { lineNumbers_ = v; }
  bool LineNumbersInMargin() const { return lineNumbersInMargin_; }
  void SetLineNumbersInMargin(bool v) { lineNumbersInMargin_ = v; }
  int LineOffset() const { return lineOffset_; }
  void SetLineOffset(int v) { lineOffset_ = v; }
  int PageOffset() const { return pageOffset_; }
  void SetPageOffset(int v) { pageOffset_ = v; }
  TCodeCustomHighlighter* Highlighter() const { return highlighter_; }
  void SetHighlighter(TCodeCustomHighlighter* v);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int v) { tabWidth_ = v; }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  bool SelectedOnly() const { return selectedOnly_; }
  void SetSelectedOnly(bool v) { selectedOnly_ = v; }
  bool Printing() const { return printing_; }

  // Layout of the last preparation (printer pixels).
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int MaxColumns() const { return maxCol_; }

  TPrintLineEvent OnPrintLine;
  TPrintStatusEvent OnPrintStatus;

  // Wrap positions of a line for a number of columns: after the last blank,
  // tab, "," or "-" within each part, else after ")", "." or ";", else every
  // Columns characters. Each position starts a part; none when it fits.
  static std::vector<int> WrapPositions(const AnsiString& Text, int Columns);

protected:
  virtual void PrintStatus(TCodePrintStatus Status, int PageNumber, bool& Abort);
  virtual void PrintLine(int LineNumber, int PageNumber);
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // A line as printed: its index in Lines, the column of Lines where the
  // printed text starts (selection-only prints a part of a line), the
  // text, and where its wrapped parts start.
  struct PrintedLine {
    int index = 0;
    int startCol = 0;
    AnsiString text;
    std::vector<int> parts;  // starts of the parts, the first is 0
  };
  // The first row of a page: a printed line and one of its parts.
  struct PageStart {
    int line = 0;
    int part = 0;
  };

  void Prepare();
  void ComputeRanges();
  void BuildPrintedLines();
  void Paginate();
  void PrintPage(int Page);
  void PrintRows(const PrintedLine& pl, int firstPart, int endPart);
  void DrawCells(int x, int y, const char* text, int count, TFontStyles style, TColor fg, TColor bg);
  int SourceColumn(int line, int ch) const;
  int HighestLineNumber() const;

  int copies_ = 1;
  THeader* header_;
  TFooter* footer_;
  TCodeEditPrintMargins* margins_;
  TStringList* lines_;
  std::vector<AnsiString> sourceLines_;  // the lines as given, for the selection
  int sourceTabWidth_ = 8;
  TFont* font_;
  AnsiString title_, docTitle_;
  bool wrap_ = true, highlight_ = true, colors_ = false;
  bool lineNumbers_ = false, lineNumbersInMargin_ = false;
  int lineOffset_ = 0, pageOffset_ = 0;
  TCodeCustomHighlighter* highlighter_ = nullptr;
  int tabWidth_ = 8;
  TColor color_ = clWhite;
  bool selectedOnly_ = false;

  TCodeEditPrinterInfo printerInfo_;
  TCanvas* canvas_ = nullptr;
  TFont* runFont_;
  std::vector<int> charSpacing_;
  int charWidth_ = 0, lineHeight_ = 0, maxCol_ = 0, maxWidth_ = 0;
  int rowY_ = 0;  // top of the next row while a page prints
  std::vector<PrintedLine> printed_;
  std::vector<PageStart> pages_;
  std::vector<TCodeEditRange> ranges_;
  bool rangesOK_ = false, canHighlight_ = false;
  bool printing_ = false, aborted_ = false;
  bool selAvail_ = false;
  TBufferCoord blockBegin_, blockEnd_;
  TCodeSelectionMode selMode_ = TCodeSelectionMode::smNormal;
};
