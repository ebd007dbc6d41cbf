#pragma once
// The header and footer printed above and below the text of every page: a
// block of text items on one or more lines, each with its own font and
// alignment, with macros for page numbers, page count, title, date and time,
// framed by a line, a box or a shaded background.

#include <vector>

#include "platform/core/Alignment.h"
#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/core/Types.h"

class TCanvas;
class TCodeEditPrintMargins;

enum class TFrameType { ftLine, ftBox, ftShaded };
using enum TFrameType;
using TFrameTypes = Set<TFrameType>;

enum class THeaderFooterType { hftHeader, hftFooter };
using enum THeaderFooterType;

// Roman numerals of a page number; empty for 0 and below.
AnsiString IntToRoman(int Value);

// An item's text with its macros replaced: $PAGENUM$, $PAGECOUNT$ (decimal,
// or Roman numerals), $TITLE$, $DATE$, $TIME$, $DATETIME$, $TIMEDATE$, in
// any case. Empty for an empty or blank text.
AnsiString ExpandHeaderFooterMacros(const AnsiString& Text, int PageNum, int PageCount, bool Roman,
                                    const AnsiString& Title, const AnsiString& DateText,
                                    const AnsiString& TimeText);

class THeaderFooterItem {
public:
  THeaderFooterItem();
  ~THeaderFooterItem();
  THeaderFooterItem(const THeaderFooterItem&) = delete;
  THeaderFooterItem& operator=(const THeaderFooterItem&) = delete;

  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& v) { text_ = v; }
  TFont* Font() const { return font_; }
  void SetFont(TFont* v) { font_->Assign(v); }
  // 1-based line of the block.
  int LineNumber() const { return lineNumber_; }
  void SetLineNumber(int v) { lineNumber_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; }
  // Its position when it was added.
  int Index() const { return index_; }
  void SetIndex(int v) { index_ = v; }

private:
  AnsiString text_;
  TFont* font_;
  int lineNumber_ = 1;
  TAlignment alignment_ = taLeftJustify;
  int index_ = 0;
};

struct TLineInfo {
  int LineHeight = 0;
  int MaxBaseLine = 0;  // from the line's top to its base line
};

class THeaderFooter : public TPersistent {
public:
  ~THeaderFooter() override;
  THeaderFooter(const THeaderFooter&) = delete;
  THeaderFooter& operator=(const THeaderFooter&) = delete;

  // Adds an item with a copy of AFont (of DefaultFont when null); answers
  // its index.
  int Add(const AnsiString& Text, TFont* AFont, TAlignment Alignment, int LineNumber);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  THeaderFooterItem* Items(int Index) const;
  void Assign(TPersistent* Source) override;

  // Every item font takes this resolution, keeping its point size.
  void SetPixelsPerInch(int Value);

  // Fixes the date and time texts, sorts the items by line, numbers the
  // lines without gaps and measures the block on the canvas.
  void InitPrint(TCanvas* ACanvas, int NumPages, TCodeEditPrintMargins* Margins, const AnsiString& Title);
  // Draws the block for a page (nothing when it has no height).
  void Print(TCanvas* ACanvas, int PageNum);

  THeaderFooterType Type() const { return type_; }
  TFrameTypes FrameTypes() const { return frameTypes_; }
  void SetFrameTypes(TFrameTypes v) { frameTypes_ = v; }
  TColor ShadedColor() const { return shadedColor_; }
  void SetShadedColor(TColor v) { shadedColor_ = v; }
  TColor LineColor() const { return lineColor_; }
  void SetLineColor(TColor v) { lineColor_ = v; }
  TFont* DefaultFont() const { return defaultFont_; }
  void SetDefaultFont(TFont* v) { defaultFont_->Assign(v); }
  bool RomanNumbers() const { return romanNumbers_; }
  void SetRomanNumbers(bool v) { romanNumbers_ = v; }
  bool MirrorPosition() const { return mirrorPosition_; }
  void SetMirrorPosition(bool v) { mirrorPosition_ = v; }

  // After InitPrint: the block's height in pixels (-1 without items), its
  // lines, and the date and time texts used.
  int Height() const { return frameHeight_; }
  const std::vector<TLineInfo>& LineInfo() const { return lineInfo_; }
  const AnsiString& DateText() const { return date_; }
  const AnsiString& TimeText() const { return time_; }

protected:
  explicit THeaderFooter(THeaderFooterType type);

private:
  void SaveFontPenBrush(TCanvas* c);
  void RestoreFontPenBrush(TCanvas* c);
  void DrawFrame(TCanvas* c);
  THeaderFooterType type_;
  TFrameTypes frameTypes_{ftLine};
  TColor shadedColor_ = clSilver;
  TColor lineColor_ = clBlack;
  std::vector<THeaderFooterItem*> items_;
  std::vector<TLineInfo> lineInfo_;
  TFont* defaultFont_;
  bool romanNumbers_ = false;
  bool mirrorPosition_ = false;
  AnsiString date_, time_, title_;
  int numPages_ = 0;
  TCodeEditPrintMargins* margins_ = nullptr;
  int frameHeight_ = -1;
  TFont* oldFont_;
  TPen* oldPen_;
  TBrush* oldBrush_;
};

class THeader : public THeaderFooter {
public:
  THeader() : THeaderFooter(hftHeader) {}
};

class TFooter : public THeaderFooter {
public:
  TFooter() : THeaderFooter(hftFooter) {}
};
