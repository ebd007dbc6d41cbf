// The print engine: preparation, pagination and page drawing.

#include "editor/print/CodeEditPrint.h"

#include <algorithm>

#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditTextUtils.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Printers.h"

namespace {

bool IsBreak1(char c) { return c == ' ' || c == '\t' || c == ',' || c == '-'; }
bool IsBreak2(char c) { return c == ')' || c == '.' || c == ';'; }

// Wrap positions after break characters; empty when some part has none.
template <class Pred>
std::vector<int> BreakAt(const AnsiString& s, int cols, Pred isBreak) {
  std::vector<int> pos;
  const int len = static_cast<int>(s.size());
  int start = 0;
  while (len - start > cols) {
    int candidate = -1;
    for (int i = start; i < start + cols; ++i)
      if (isBreak(s[static_cast<size_t>(i)])) candidate = i;
    if (candidate < 0) return {};
    start = candidate + 1;  // the break character ends the first part
    pos.push_back(start);
  }
  return pos;
}

}  // namespace

std::vector<int> TCodeEditPrint::WrapPositions(const AnsiString& Text, int Columns) {
  Columns = std::max(1, Columns);
  const int len = static_cast<int>(Text.size());
  if (len <= Columns) return {};
  std::vector<int> pos = BreakAt(Text, Columns, IsBreak1);
  if (pos.empty()) pos = BreakAt(Text, Columns, IsBreak2);
  if (pos.empty())
    for (int p = Columns; p < len; p += Columns) pos.push_back(p);
  return pos;
}

TCodeEditPrint::TCodeEditPrint(TComponent* AOwner)
    : TComponent(AOwner),
      header_(new THeader),
      footer_(new TFooter),
      margins_(new TCodeEditPrintMargins),
      lines_(new TStringList),
      font_(new TFont),
      runFont_(new TFont) {
  lines_->OnChange = [this](TObject*) { rangesOK_ = false; };
  charSpacing_.assign(1024, 0);
}

TCodeEditPrint::~TCodeEditPrint() {
  SetHighlighter(nullptr);
  delete header_;
  delete footer_;
  delete margins_;
  delete lines_;
  delete font_;
  delete runFont_;
}

void TCodeEditPrint::SetLines(TStrings* Value) {
  sourceLines_.clear();
  sourceTabWidth_ = tabWidth_;
  TCodeTabExpanderPlain expand = GetBestTabExpanderPlain(tabWidth_);
  lines_->BeginUpdate();
  lines_->Clear();
  if (Value) {
    for (int i = 0; i < Value->Count(); ++i) {
      AnsiString src = Value->Strings(i);
      AnsiString s = expand(src, tabWidth_);
      std::replace(s.begin(), s.end(), '\t', ' ');
      lines_->Add(s);
      sourceLines_.push_back(std::move(src));
    }
  }
  lines_->EndUpdate();
  rangesOK_ = false;
}

void TCodeEditPrint::SetHighlighter(TCodeCustomHighlighter* v) {
  if (highlighter_ == v) return;
  if (highlighter_) highlighter_->RemoveFreeNotification(this);
  highlighter_ = v;
  if (highlighter_) highlighter_->FreeNotification(this);
  rangesOK_ = false;
}

void TCodeEditPrint::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == highlighter_) {
    highlighter_ = nullptr;
    rangesOK_ = false;
  }
}

void TCodeEditPrint::SetSelection(bool Available, TBufferCoord BlockBegin, TBufferCoord BlockEnd,
                                  TCodeSelectionMode Mode) {
  selAvail_ = Available;
  blockBegin_ = MinPoint(BlockBegin, BlockEnd);
  blockEnd_ = blockBegin_ == BlockBegin ? BlockEnd : BlockBegin;
  selMode_ = Mode;
}

void TCodeEditPrint::PrintStatus(TCodePrintStatus Status, int PageNumber, bool& Abort) {
  Abort = false;
  if (OnPrintStatus) OnPrintStatus(this, Status, PageNumber, Abort);
  if (Abort && printing_ && !aborted_) {
    Printer()->Abort();
    aborted_ = true;
  }
}

void TCodeEditPrint::PrintLine(int LineNumber, int PageNumber) {
  if (OnPrintLine) OnPrintLine(this, LineNumber, PageNumber);
}

// ---------------------------------------------------------------------------
// Preparation

void TCodeEditPrint::ComputeRanges() {
  if (rangesOK_) return;
  ranges_.clear();
  if (highlighter_ && lines_->Count() > 0) {
    const int n = lines_->Count();
    ranges_.resize(static_cast<size_t>(n));
    highlighter_->ResetRange();
    ranges_[0] = highlighter_->GetRange();
    AnsiString text;
    for (int i = 1; i < n; ++i) {
      text = lines_->Strings(i - 1);
      highlighter_->SetRange(ranges_[static_cast<size_t>(i - 1)]);
      highlighter_->SetLine(text, i - 1);
      highlighter_->NextToEol();
      ranges_[static_cast<size_t>(i)] = highlighter_->GetRange();
    }
  }
  rangesOK_ = true;
}

int TCodeEditPrint::SourceColumn(int line, int ch) const {
  // Block positions count characters of the line as given; the printed text
  // has its tabs expanded, so a position moves to its display column.
  if (line >= 0 && line < static_cast<int>(sourceLines_.size()) &&
      static_cast<int>(sourceLines_.size()) == lines_->Count())
    return CharIndexToColumn(std::max(1, ch), sourceTabWidth_, sourceLines_[static_cast<size_t>(line)]) - 1;
  return std::max(1, ch) - 1;
}

void TCodeEditPrint::BuildPrintedLines() {
  printed_.clear();
  const int n = lines_->Count();
  int first = 0, last = n - 1;
  if (selectedOnly_) {
    if (!selAvail_) return;
    first = std::max(0, blockBegin_.Line - 1);
    last = std::min(n - 1, blockEnd_.Line - 1);
  }
  // Columns of a column block: the display columns of its two corners.
  int colA = 0, colB = 0;
  if (selectedOnly_ && selMode_ == TCodeSelectionMode::smColumn) {
    colA = SourceColumn(blockBegin_.Line - 1, blockBegin_.Char);
    colB = SourceColumn(blockEnd_.Line - 1, blockEnd_.Char);
    if (colB < colA) std::swap(colA, colB);
  }
  for (int i = first; i <= last; ++i) {
    PrintedLine pl;
    pl.index = i;
    AnsiString s = lines_->Strings(i);
    if (selectedOnly_ && selMode_ != TCodeSelectionMode::smLine) {
      int from = 0, to = static_cast<int>(s.size());
      if (selMode_ == TCodeSelectionMode::smColumn) {
        from = colA;
        to = colB;
      } else {
        if (i == blockBegin_.Line - 1) from = SourceColumn(i, blockBegin_.Char);
        if (i == blockEnd_.Line - 1) to = SourceColumn(i, blockEnd_.Char);
      }
      from = std::clamp(from, 0, static_cast<int>(s.size()));
      to = std::clamp(to, from, static_cast<int>(s.size()));
      s = s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
      pl.startCol = from;
    }
    pl.text = std::move(s);
    pl.parts.push_back(0);
    if (wrap_ && static_cast<int>(pl.text.size()) > maxCol_)
      for (int p : WrapPositions(pl.text, maxCol_)) pl.parts.push_back(p);
    printed_.push_back(std::move(pl));
  }
}

void TCodeEditPrint::Paginate() {
  pages_.clear();
  pages_.push_back(PageStart{0, 0});
  const int top = margins_->TextTop();
  const int bottom = margins_->TextBottom();
  int y = top;
  bool pageHasRows = false;
  for (int i = 0; i < static_cast<int>(printed_.size()); ++i) {
    const int parts = static_cast<int>(printed_[static_cast<size_t>(i)].parts.size());
    for (int k = 0; k < parts; ++k) {
      // A part that would pass the bottom goes to a new page; a page never
      // starts without a row, even when a single row does not fit.
      if (y + lineHeight_ > bottom && pageHasRows) {
        pages_.push_back(PageStart{i, k});
        y = top;
      }
      y += lineHeight_;
      pageHasRows = true;
    }
  }
}

// The widest number the line-number column holds: the last line's, so
// that no number reaches into the margin.
int TCodeEditPrint::HighestLineNumber() const { return lines_->Count() + lineOffset_; }

void TCodeEditPrint::Prepare() {
  canvas_ = Printer()->Canvas();
  printerInfo_.UpdatePrinter();
  canvas_->Font()->Assign(font_);
  TFontStyles saved = canvas_->Font()->Style();
  canvas_->Font()->SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
  canvas_->TextWidth("W");  // selects the font
  TEXTMETRIC tm;
  GetTextMetrics(canvas_->Handle(), &tm);
  charWidth_ = std::max<int>(1, tm.tmAveCharWidth);
  lineHeight_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  canvas_->Font()->SetStyle(saved);
  // The drawing font at the printer's resolution (same height in pixels).
  runFont_->SetPixelsPerInch(canvas_->Font()->PixelsPerInch());
  runFont_->Assign(canvas_->Font());
  margins_->InitPage(canvas_, 1, &printerInfo_, lineNumbers_, lineNumbersInMargin_, HighestLineNumber());
  ComputeRanges();
  // Columns per line: the most "W" narrower than the text width, at least
  // one, so that hard wrapping always advances.
  int textWidth = margins_->TextRight() - margins_->TextLeft();
  int wWidth = std::max(1, canvas_->TextWidth("W"));
  maxCol_ = textWidth > 0 ? (textWidth - 1) / wWidth : 0;
  maxCol_ = std::max(1, maxCol_);
  maxWidth_ = maxCol_ * wWidth;
  if (static_cast<int>(charSpacing_.size()) < maxCol_ + 1) charSpacing_.resize(static_cast<size_t>(maxCol_ + 1));
  std::fill(charSpacing_.begin(), charSpacing_.end(), charWidth_);
  BuildPrintedLines();
  Paginate();
  header_->InitPrint(canvas_, static_cast<int>(pages_.size()), margins_, title_);
  footer_->InitPrint(canvas_, static_cast<int>(pages_.size()), margins_, title_);
  canHighlight_ = highlight_ && highlighter_ && lines_->Count() > 0;
}

int TCodeEditPrint::PageCount() {
  Prepare();
  return static_cast<int>(pages_.size());
}

// ---------------------------------------------------------------------------
// Printing

bool TCodeEditPrint::Print() { return PrintRange(1, -1); }

bool TCodeEditPrint::PrintRange(int StartPage, int EndPage) {
  if (printing_) return false;
  if (selectedOnly_ && !selAvail_) return false;
  if (copies_ < 1) return false;
  TPrinter* printer = Printer();
  // The page count decides the range, so the text is laid out before a job
  // is opened: an empty range opens none.
  Prepare();
  const int count = static_cast<int>(pages_.size());
  int first = std::max(1, StartPage);
  int last = EndPage < 0 || EndPage > count ? count : EndPage;
  if (first > last) return false;
  printing_ = true;
  aborted_ = false;
  ScopeGuard done([&] { printing_ = false; });
  printer->SetTitle(docTitle_.empty() ? title_ : docTitle_);
  printer->BeginDoc();
  {
    // A job that fails half-way is abandoned, not ended.
    ScopeGuard abandon([&] { printer->Abort(); });
    bool abort = false;
    PrintStatus(psBegin, first, abort);
    for (int copy = 1; copy <= copies_ && !aborted_; ++copy) {
      for (int page = first; page <= last && !aborted_; ++page) {
        PrintPage(page);
        if (!(page == last && copy == copies_) && !aborted_) printer->NewPage();
      }
    }
    if (!aborted_) PrintStatus(psEnd, last, abort);
    abandon.Dismiss();
  }
  // Ending an aborted job does nothing.
  printer->EndDoc();
  return !aborted_;
}

void TCodeEditPrint::DrawCells(int x, int y, const char* text, int count, TFontStyles style, TColor fg,
                               TColor bg) {
  // Each character takes exactly one cell; nothing passes the text's right
  // edge.
  const int room = (margins_->TextLeft() + maxWidth_ - x) / charWidth_;
  count = std::min(count, std::max(0, room));
  if (count <= 0) return;
  if (static_cast<int>(charSpacing_.size()) < count) charSpacing_.resize(static_cast<size_t>(count), charWidth_);
  runFont_->SetStyle(style);
  HDC dc = canvas_->Handle();
  SelectObject(dc, CachedFontHandle(LogFontOfFont(*runFont_)));
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(fg)) & 0xFFFFFF);
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(bg)) & 0xFFFFFF);
  // The page's text area is already filled with the paper colour: a run on
  // that colour inside it needs no fill of its own (on a PDF page each fill
  // is one more object to write and compress).
  const bool onPaper = ColorToRGB(bg) == ColorToRGB(color_) && y >= margins_->TextTop() &&
                       y + lineHeight_ <= margins_->TextBottom();
  SetBkMode(dc, onPaper ? TRANSPARENT : OPAQUE);
  ExtTextOut(dc, x, y, 0, nullptr, text, count, charSpacing_.data());
}

void TCodeEditPrint::PrintRows(const PrintedLine& pl, int firstPart, int endPart) {
  const int left = margins_->TextLeft();
  auto partStart = [&](int k) { return pl.parts[static_cast<size_t>(k)]; };
  auto partEnd = [&](int k) {
    return k + 1 < static_cast<int>(pl.parts.size()) ? pl.parts[static_cast<size_t>(k + 1)]
                                                       : static_cast<int>(pl.text.size());
  };
  TColor fontColor = font_->Color();
  if (lineNumbers_ && firstPart == 0) {
    AnsiString num = IntToStr(pl.index + 1 + lineOffset_) + ": ";
    runFont_->SetStyle({});
    HDC dc = canvas_->Handle();
    SelectObject(dc, CachedFontHandle(LogFontOfFont(*runFont_)));
    TSize size;
    GetTextExtentPoint32(dc, num.data(), static_cast<int>(num.size()), &size);
    const int w = size.cx;
    SetTextColor(dc, 0);
    SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(color_)) & 0xFFFFFF);
    // The number stands in the margin, on the bare sheet: a white
    // background there is the sheet's own.
    SetBkMode(dc, ColorToRGB(color_) == ColorToRGB(clWhite) ? TRANSPARENT : OPAQUE);
    ExtTextOut(dc, left - w, rowY_, 0, nullptr, num.data(), static_cast<int>(num.size()), nullptr);
  }
  if (!canHighlight_) {
    for (int k = firstPart; k < endPart; ++k) {
      int a = partStart(k), b = partEnd(k);
      DrawCells(left, rowY_, pl.text.data() + a, b - a, font_->Style(), fontColor, color_);
      rowY_ += lineHeight_;
    }
    return;
  }
  // Highlighted: the whole line is scanned from its stored range; tokens
  // are cut to the printed text and to the parts on this page.
  AnsiString full = lines_->Strings(pl.index);
  highlighter_->SetRange(ranges_[static_cast<size_t>(pl.index)]);
  highlighter_->SetLine(full, pl.index);
  const int rowTop = rowY_;
  const int base = pl.startCol;
  // Draws the printed characters [tokStart, tokEnd) wherever they fall on
  // this page's rows.
  auto drawRun = [&](int tokStart, int tokEnd, TFontStyles style, TColor fg, TColor bg) {
    for (int k = firstPart; k < endPart; ++k) {
      int a = std::max(tokStart, partStart(k));
      int b = std::min(tokEnd, partEnd(k));
      if (a >= b) continue;
      int x = left + (a - partStart(k)) * charWidth_;
      DrawCells(x, rowTop + (k - firstPart) * lineHeight_, full.data() + base + a, b - a, style, fg, bg);
    }
  };
  // Neighbouring tokens of one look are drawn as one run: the same cells,
  // fewer text objects on the page.
  struct Run {
    int start = 0, end = 0;
    TFontStyles style;
    TColor fg = clNone, bg = clNone;
    bool open = false;
  } run;
  auto flush = [&] {
    if (run.open) drawRun(run.start, run.end, run.style, run.fg, run.bg);
    run.open = false;
  };
  int scannedTo = 0;
  while (!highlighter_->GetEol()) {
    int tokStart = highlighter_->GetTokenPos() - base;
    int tokEnd = tokStart + static_cast<int>(highlighter_->GetToken().size());
    scannedTo = std::max(scannedTo, tokEnd);
    TCodeHighlighterAttributes* attr = highlighter_->GetTokenAttribute();
    TFontStyles style = attr ? attr->Style() : font_->Style();
    TColor fg = fontColor, bg = color_;
    if (colors_ && attr) {
      if (attr->Foreground() != clNone) fg = attr->Foreground();
      if (attr->Background() != clNone) bg = attr->Background();
    }
    if (run.open && run.end == tokStart && run.style == style && run.fg == fg && run.bg == bg) {
      run.end = tokEnd;
    } else {
      flush();
      run = Run{tokStart, tokEnd, style, fg, bg, true};
    }
    highlighter_->Next();
  }
  flush();
  // A scanner may end a line early (at a NUL byte): the rest is printed
  // plain, as the editor shows it.
  drawRun(std::max(scannedTo, 0), static_cast<int>(pl.text.size()), font_->Style(), fontColor, color_);
  rowY_ = rowTop + (endPart - firstPart) * lineHeight_;
}

void TCodeEditPrint::PrintPage(int Page) {
  bool abort = false;
  PrintStatus(psNewPage, Page, abort);
  if (aborted_) return;
  margins_->InitPage(canvas_, Page, &printerInfo_, lineNumbers_, lineNumbersInMargin_, HighestLineNumber());
  canvas_->Brush()->SetStyle(bsSolid);
  canvas_->Brush()->SetColor(color_);
  canvas_->FillRect(Rect(margins_->TextLeft(), margins_->TextTop(), margins_->TextRight(), margins_->TextBottom()));
  header_->Print(canvas_, Page + pageOffset_);
  rowY_ = margins_->TextTop();
  const PageStart from = pages_[static_cast<size_t>(Page - 1)];
  const PageStart to = Page < static_cast<int>(pages_.size())
                           ? pages_[static_cast<size_t>(Page)]
                           : PageStart{static_cast<int>(printed_.size()), 0};
  TFont saved;
  saved.SetPixelsPerInch(canvas_->Font()->PixelsPerInch());  // a copy of the very height
  saved.Assign(canvas_->Font());
  for (int i = from.line; i < static_cast<int>(printed_.size()) && (i < to.line || (i == to.line && to.part > 0));
       ++i) {
    const PrintedLine& pl = printed_[static_cast<size_t>(i)];
    int firstPart = i == from.line ? from.part : 0;
    int endPart = i == to.line ? to.part : static_cast<int>(pl.parts.size());
    PrintRows(pl, firstPart, endPart);
    canvas_->Refresh();
    if (endPart == static_cast<int>(pl.parts.size())) PrintLine(pl.index + 1, Page);
  }
  canvas_->Font()->Assign(&saved);
  footer_->Print(canvas_, Page + pageOffset_);
}
