// Header and footer blocks of printed pages.

#include "editor/print/CodeEditPrintHeaderFooter.h"

#include <algorithm>

#include "editor/print/CodeEditPrintMargins.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"

// Lays out and draws the text blocks at the top and bottom of printed pages, expanding macros such
// as page numbers, optionally Roman, as items are drawn. InitPrint must run after the items are
// set and before Print: it sorts them, closes gaps in their line numbers, measures the lines and
// works out the frame height. Print reads those results from shared members and draws the frame
// first, then the text over it. Both work on the caller's canvas and put its font, pen and brush
// back. A block owns its items and deletes them in Clear.
AnsiString IntToRoman(int Value) {
  AnsiString r;
  if (Value <= 0) return r;
  static const struct {
    int value;
    const char* text;
    bool repeat;
  } steps[] = {{1000, "M", true}, {900, "CM", false}, {500, "D", false}, {400, "CD", false},
               {100, "C", true},  {90, "XC", false},  {50, "L", false},  {40, "XL", false},
               {10, "X", true},   {9, "IX", false},   {5, "V", false},   {4, "IV", false},
               {1, "I", true}};
  // After "CM", "D" or "CD" (and their smaller kin) at most one of the three
  // is taken; the repeated letter then counts what is left.
  for (size_t i = 0; i < std::size(steps); ++i) {
    // 1994 gives M, then CM for 900, passes over D and CD, then takes XC for 90 and IV for 4:
    // MCMXCIV.
    if (steps[i].repeat) {
      while (Value >= steps[i].value) {
        r += steps[i].text;
        Value -= steps[i].value;
      }
    } else if (Value >= steps[i].value) {
      r += steps[i].text;
      Value -= steps[i].value;
      // Skip the other single steps of this group.
      while (i + 1 < std::size(steps) && !steps[i + 1].repeat) ++i;
    }
  }
  return r;
}

// Known names match in any letter case. Inserted values are not scanned again, so a title
// containing "$PAGENUM$" appears literally. Text made only of blanks gives an empty string, and a
// "$" without a partner is kept.
AnsiString ExpandHeaderFooterMacros(const AnsiString& Text, int PageNum, int PageCount, bool Roman,
                                    const AnsiString& Title, const AnsiString& DateText,
                                    const AnsiString& TimeText) {
  if (Trim(Text).empty()) return {};
  auto number = [Roman](int v) { return Roman ? IntToRoman(v) : IntToStr(v); };
  AnsiString out;
  size_t i = 0;
  const size_t n = Text.size();
  while (i < n) {
    size_t open = Text.find('$', i);
    if (open == AnsiString::npos) {
      out.append(Text, i, AnsiString::npos);
      break;
    }
    out.append(Text, i, open - i);
    size_t close = Text.find('$', open + 1);
    if (close == AnsiString::npos) {
      out.append(Text, open, AnsiString::npos);
      break;
    }
    AnsiString macro = UpperCase(Text.substr(open, close - open + 1));
    AnsiString value;
    bool known = true;
    if (macro == "$PAGENUM$") value = number(PageNum);
    else if (macro == "$PAGECOUNT$") value = number(PageCount);
    else if (macro == "$TITLE$") value = Title;
    else if (macro == "$DATE$") value = DateText;
    else if (macro == "$TIME$") value = TimeText;
    else if (macro == "$DATETIME$") value = DateText + " " + TimeText;
    else if (macro == "$TIMEDATE$") value = TimeText + " " + DateText;
    else known = false;
    if (known) {
      out += value;
      i = close + 1;
    } else {
      // Not a macro: its closing "$" may open the next one.
      out.append(Text, open, close - open);
      // In "$5 $PAGENUM$" the first pair is "$5 $": only "$5 " is copied and the scan resumes at
      // the second "$", so the page number is still found.
      i = close;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// THeaderFooterItem

THeaderFooterItem::THeaderFooterItem() : font_(new TFont) {}
THeaderFooterItem::~THeaderFooterItem() { delete font_; }

// ---------------------------------------------------------------------------
// THeaderFooter

THeaderFooter::THeaderFooter(THeaderFooterType type)
    : type_(type), defaultFont_(new TFont), oldFont_(new TFont), oldPen_(new TPen), oldBrush_(new TBrush) {
  defaultFont_->SetName("Arial");
  defaultFont_->SetSize(10);
  defaultFont_->SetColor(clBlack);
}

THeaderFooter::~THeaderFooter() {
  Clear();
  delete defaultFont_;
  delete oldFont_;
  delete oldPen_;
  delete oldBrush_;
}

// A null font selects the default font. The line number is stored as given, gaps included, until
// InitPrint renumbers it.
int THeaderFooter::Add(const AnsiString& Text, TFont* AFont, TAlignment Alignment, int LineNumber) {
  auto* item = new THeaderFooterItem;
  item->SetText(Text);
  item->SetFont(AFont ? AFont : defaultFont_);
  item->SetAlignment(Alignment);
  item->SetLineNumber(LineNumber);
  item->SetIndex(Count());
  items_.push_back(item);
  return item->Index();
}

void THeaderFooter::Clear() {
  for (auto* item : items_) delete item;
  items_.clear();
  lineInfo_.clear();
}

THeaderFooterItem* THeaderFooter::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return items_[static_cast<size_t>(Index)];
}

void THeaderFooter::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<THeaderFooter*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Without this test, Clear would delete the very items about to be copied.
  if (src == this) return;
  Clear();
  type_ = src->type_;
  frameTypes_ = src->frameTypes_;
  shadedColor_ = src->shadedColor_;
  lineColor_ = src->lineColor_;
  for (auto* item : src->items_) Add(item->Text(), item->Font(), item->Alignment(), item->LineNumber());
  defaultFont_->Assign(src->defaultFont_);
  romanNumbers_ = src->romanNumbers_;
  mirrorPosition_ = src->mirrorPosition_;
}

void THeaderFooter::SetPixelsPerInch(int Value) {
  for (auto* item : items_) {
    // The point size is read before the resolution changes and set again after it, so the font
    // keeps its size on paper: 10 points take about 83 pixels at 600 per inch.
    int size = item->Font()->Size();
    item->Font()->SetPixelsPerInch(Value);
    item->Font()->SetSize(size);
  }
}

// There is one saved set per block, so each save needs its restore before the next save, or the
// caller's state is overwritten.
void THeaderFooter::SaveFontPenBrush(TCanvas* c) {
  // At the canvas's resolution, so that the very height comes back.
  oldFont_->SetPixelsPerInch(c->Font()->PixelsPerInch());
  oldFont_->Assign(c->Font());
  oldPen_->Assign(c->Pen());
  oldBrush_->Assign(c->Brush());
}

void THeaderFooter::RestoreFontPenBrush(TCanvas* c) {
  c->Font()->Assign(oldFont_);
  c->Pen()->Assign(oldPen_);
  c->Brush()->Assign(oldBrush_);
}

void THeaderFooter::InitPrint(TCanvas* ACanvas, int NumPages, TCodeEditPrintMargins* Margins,
                              const AnsiString& Title) {
  SaveFontPenBrush(ACanvas);
  // Read once per run, so that date and time agree on every page, even past midnight.
  TDateTime now = Now();
  date_ = DateToStr(now);
  time_ = TimeToStr(now);
  numPages_ = NumPages;
  margins_ = Margins;
  title_ = Title;
  // Items sharing a line keep their relative order. Both the measuring below and Print need the
  // items of a line to be adjacent.
  std::stable_sort(items_.begin(), items_.end(), [](const THeaderFooterItem* a, const THeaderFooterItem* b) {
    return a->LineNumber() < b->LineNumber();
  });
  // Lines are numbered 1, 2, 3 ... without gaps.
  lineInfo_.clear();
  int lastSource = 0;
  for (auto* item : items_) {
    // Compares the numbers as given, kept in lastSource because the items' own are overwritten: 2,
    // 2, 5 becomes 1, 1, 2. The empty test lets a first item numbered 0 open a line.
    if (lineInfo_.empty() || item->LineNumber() != lastSource) {
      lastSource = item->LineNumber();
      lineInfo_.push_back(TLineInfo{});
    }
    item->SetLineNumber(static_cast<int>(lineInfo_.size()));
  }
  // Stays negative when there are no items, which makes Print return before it touches them.
  frameHeight_ = -1;
  if (!items_.empty()) {
    frameHeight_ = 0;
    int currentLine = 0;
    int lineStart = 0;
    for (auto* item : items_) {
      ACanvas->Font()->Assign(item->Font());
      int h = ACanvas->TextHeight("W");
      TEXTMETRIC tm;
      GetTextMetrics(ACanvas->Handle(), &tm);
      TLineInfo& li = lineInfo_[static_cast<size_t>(item->LineNumber() - 1)];
      if (item->LineNumber() != currentLine) {
        currentLine = item->LineNumber();
        lineStart = frameHeight_;
      }
      li.LineHeight = std::max(li.LineHeight, h);
      // Height less descent is the distance from the top of the text to its baseline; the largest
      // one serves the whole line.
      li.MaxBaseLine = std::max<int>(li.MaxBaseLine, tm.tmHeight - tm.tmDescent);
      frameHeight_ = std::max(frameHeight_, lineStart + h);
    }
    frameHeight_ += 2 * Margins->HFInternalMarginPixels();
  }
  RestoreFontPenBrush(ACanvas);
}

void THeaderFooter::DrawFrame(TCanvas* c) {
  if (frameTypes_.Empty()) return;
  const TCodeEditPrintMargins& m = *margins_;
  c->Pen()->SetColor(lineColor_);
  c->Brush()->SetColor(shadedColor_);
  c->Brush()->SetStyle(frameTypes_.Contains(ftShaded) ? bsSolid : bsClear);
  c->Pen()->SetStyle(frameTypes_.Contains(ftBox) ? psSolid : psClear);
  if (frameTypes_.Contains(ftBox) || frameTypes_.Contains(ftShaded)) {
    // A header's frame grows upwards from its line and a footer's downwards, so the frame extends
    // away from that line in both cases.
    if (type_ == hftHeader)
      c->Rectangle(m.TextLeft(), m.HeaderLine() - frameHeight_, m.TextRight(), m.HeaderLine());
    else
      c->Rectangle(m.TextLeft(), m.FooterLine(), m.TextRight(), m.FooterLine() + frameHeight_);
  }
  if (frameTypes_.Contains(ftLine)) {
    // The pen may still be clear from a frame that has shading but no box.
    c->Pen()->SetStyle(psSolid);
    int y = type_ == hftHeader ? m.HeaderLine() : m.FooterLine();
    c->MoveTo(m.TextLeft(), y);
    c->LineTo(m.TextRight(), y);
  }
}

void THeaderFooter::Print(TCanvas* ACanvas, int PageNum) {
  if (frameHeight_ <= 0 || !margins_) return;
  const TCodeEditPrintMargins& m = *margins_;
  SaveFontPenBrush(ACanvas);
  DrawFrame(ACanvas);
  // Keeps the text background transparent, so the shading just drawn shows through.
  ACanvas->Brush()->SetStyle(bsClear);
  int y = (type_ == hftHeader ? m.HeaderLine() - frameHeight_ : m.FooterLine()) + m.HFInternalMarginPixels();
  HDC dc = ACanvas->Handle();
  // With baseline alignment, the y passed to TextOut is the baseline, so items in different font
  // sizes on one line stand level.
  UINT oldAlign = SetTextAlign(dc, TA_BASELINE);
  int currentLine = items_.front()->LineNumber();
  for (auto* item : items_) {
    ACanvas->Font()->Assign(item->Font());
    if (item->LineNumber() != currentLine) {
      // Moves down by the height of the line being left, hence before currentLine changes. One
      // step is enough because the numbers have no gaps.
      y += lineInfo_[static_cast<size_t>(currentLine - 1)].LineHeight;
      currentLine = item->LineNumber();
    }
    AnsiString text =
        ExpandHeaderFooterMacros(item->Text(), PageNum, numPages_, romanNumbers_, title_, date_, time_);
    int width = ACanvas->TextWidth(text);
    TAlignment align = item->Alignment();
    // Even pages swap left and right, as for facing pages; centred items stay where they are.
    if (mirrorPosition_ && PageNum % 2 == 0) {
      if (align == taLeftJustify) align = taRightJustify;
      else if (align == taRightJustify) align = taLeftJustify;
    }
    // Centring between 100 and 900 with a width of 200 gives x = 400, leaving 300 on both sides.
    int x = m.HFTextLeft();
    if (align == taRightJustify) x = m.HFTextRight() - width;
    else if (align == taCenter) x = (m.TextLeft() + m.TextRight() - width) / 2;
    ACanvas->TextOut(x, y + lineInfo_[static_cast<size_t>(currentLine - 1)].MaxBaseLine, text);
  }
  // The alignment belongs to the device context and is not covered by the saved font, pen and
  // brush, so it is put back separately.
  SetTextAlign(dc, oldAlign);
  RestoreFontPenBrush(ACanvas);
}
