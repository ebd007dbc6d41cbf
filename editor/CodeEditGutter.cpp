/*
 * Holds the settings for selection colours, gutter and bookmarks, and turns line numbers into
 * display text and a pixel width. Setters store a value and then call Changed, which forwards to
 * OnChange when a handler is attached. The digits reserved for numbers are cached:
 * AutoSizeDigitCount derives them from the line count, and FormatLineNumber and RealGutterWidth
 * read them. It therefore has to run after the line count or the numbering changes, before text
 * and width are asked for.
 */
#include "editor/CodeEditGutter.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"

// ---------------------------------------------------------------------------
// TCodeSelectedColor

void TCodeSelectedColor::Changed() {
  if (OnChange) OnChange(this);
}

void TCodeSelectedColor::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeSelectedColor*>(Source)) {
    background_ = src->background_;
    foreground_ = src->foreground_;
    Changed();
  } else {
    TPersistent::Assign(Source);
  }
}

void TCodeSelectedColor::SetBackground(TColor Value) {
  if (background_ != Value) {
    background_ = Value;
    Changed();
  }
}

void TCodeSelectedColor::SetForeground(TColor Value) {
  if (foreground_ != Value) {
    foreground_ = Value;
    Changed();
  }
}

// ---------------------------------------------------------------------------
// TCodeGutter

TCodeGutter::TCodeGutter() : font_(new TFont) {
  font_->SetName("Courier New");
  font_->SetSize(8);
  font_->SetStyle({});
  // Attached once the defaults are set. From here on, an edit made directly on the object returned
  // by Font() also reaches the gutter's OnChange.
  font_->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TCodeGutter::~TCodeGutter() { delete font_; }

void TCodeGutter::Changed() {
  if (OnChange) OnChange(this);
}

void TCodeGutter::FontChanged(TObject*) {
  if (!assigning_) Changed();
}

void TCodeGutter::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCodeGutter*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  {
    // The font reports its own change while it is copied. The flag makes FontChanged ignore that,
    // so listeners are not called while the other fields still hold old values. The guard clears
    // the flag even if the copy throws; otherwise later font edits would go unreported.
    assigning_ = true;
    ScopeGuard assigned([&] { assigning_ = false; });
    font_->Assign(src->font_);
  }
  color_ = src->color_;
  borderColor_ = src->borderColor_;
  width_ = src->width_;
  showLineNumbers_ = src->showLineNumbers_;
  digitCount_ = src->digitCount_;
  leadingZeros_ = src->leadingZeros_;
  zeroStart_ = src->zeroStart_;
  leftOffset_ = src->leftOffset_;
  rightOffset_ = src->rightOffset_;
  cursor_ = src->cursor_;
  visible_ = src->visible_;
  useFontStyle_ = src->useFontStyle_;
  autoSize_ = src->autoSize_;
  // The cached reserve is copied as well, so the width matches the source's until
  // AutoSizeDigitCount runs for this gutter's own text.
  autoSizeDigitCount_ = src->autoSizeDigitCount_;
  borderStyle_ = src->borderStyle_;
  lineNumberStart_ = src->lineNumberStart_;
  gradient_ = src->gradient_;
  gradientStartColor_ = src->gradientStartColor_;
  gradientEndColor_ = src->gradientEndColor_;
  gradientSteps_ = src->gradientSteps_;
  Changed();
}

int TCodeGutter::ShownNumber(int Line) const {
  if (zeroStart_) return Line - 1;
  if (lineNumberStart_ > 1) return Line + lineNumberStart_ - 1;
  return Line;
}

void TCodeGutter::AutoSizeDigitCount(int LinesCount) {
  if (visible_ && autoSize_ && showLineNumbers_) {
    const int largest = ShownNumber(LinesCount);
    // DigitCount acts as a minimum. With 4, a text of 99 lines keeps 4 digits and one of 12345
    // lines gets 5. Changed fires only when the count differs, so adding lines within the same
    // number of digits causes no new layout.
    const int digits = std::max(static_cast<int>(IntToStr(largest).size()), digitCount_);
    if (digits != autoSizeDigitCount_) {
      autoSizeDigitCount_ = digits;
      Changed();
    }
  } else {
    autoSizeDigitCount_ = digitCount_;
  }
}

AnsiString TCodeGutter::FormatLineNumber(int Line) const {
  AnsiString s = IntToStr(ShownNumber(Line));
  // A number longer than the reserve gives a negative pad and is shown whole, not cut. With 4
  // digits, 42 becomes 0042 or is led by two spaces.
  const int pad = autoSizeDigitCount_ - static_cast<int>(s.size());
  if (pad > 0) s.insert(0, static_cast<size_t>(pad), leadingZeros_ ? '0' : ' ');
  return s;
}

int TCodeGutter::RealGutterWidth(int CharWidth) const {
  if (!visible_) return 0;
  // With the default offsets 16 and 2, 4 digits and a character width of 8, this is 16 + 2 + 32 +
  // 2 = 52 pixels. Width plays no part while numbers are shown.
  if (showLineNumbers_) return leftOffset_ + rightOffset_ + autoSizeDigitCount_ * CharWidth + 2;
  return width_;
}

void TCodeGutter::SetFont(TFont* Value) { font_->Assign(Value); }

namespace {
// Answers whether the field really changed, so that setting a property to its current value does
// not trigger a notification.
template <class T>
bool Store(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TCodeGutter::SetColor(TColor Value) {
  if (Store(color_, Value)) Changed();
}
void TCodeGutter::SetBorderColor(TColor Value) {
  if (Store(borderColor_, Value)) Changed();
}
void TCodeGutter::SetWidth(int Value) {
  // The limit is applied before the comparison, so setting -5 on a width of 0 counts as no change.
  if (Store(width_, std::max(0, Value))) Changed();
}
void TCodeGutter::SetShowLineNumbers(bool Value) {
  if (Store(showLineNumbers_, Value)) Changed();
}
void TCodeGutter::SetDigitCount(int Value) {
  Value = std::clamp(Value, 2, 12);
  if (Store(digitCount_, Value)) {
    // The reserve goes back to the new minimum at once. With AutoSize on, the next
    // AutoSizeDigitCount widens it again if the text needs more.
    autoSizeDigitCount_ = digitCount_;
    Changed();
  }
}
void TCodeGutter::SetLeadingZeros(bool Value) {
  if (Store(leadingZeros_, Value)) Changed();
}
void TCodeGutter::SetZeroStart(bool Value) {
  if (Store(zeroStart_, Value)) Changed();
}
void TCodeGutter::SetLeftOffset(int Value) {
  if (Store(leftOffset_, std::max(0, Value))) Changed();
}
void TCodeGutter::SetRightOffset(int Value) {
  if (Store(rightOffset_, std::max(0, Value))) Changed();
}
void TCodeGutter::SetCursor(TCursor Value) {
  if (Store(cursor_, Value)) Changed();
}
void TCodeGutter::SetVisible(bool Value) {
  if (Store(visible_, Value)) Changed();
}
void TCodeGutter::SetUseFontStyle(bool Value) {
  if (Store(useFontStyle_, Value)) Changed();
}
void TCodeGutter::SetAutoSize(bool Value) {
  if (Store(autoSize_, Value)) Changed();
}
void TCodeGutter::SetBorderStyle(TCodeGutterBorderStyle Value) {
  borderStyle_ = Value;
  Changed();
}
void TCodeGutter::SetLineNumberStart(int Value) {
  Value = std::max(0, Value);
  if (Store(lineNumberStart_, Value)) {
    // A start of 0 turns ZeroStart on and any other new start turns it off. This precedes Changed
    // so that listeners see the two settings agree.
    zeroStart_ = lineNumberStart_ == 0;
    Changed();
  }
}
void TCodeGutter::SetGradient(bool Value) {
  if (Store(gradient_, Value)) Changed();
}
void TCodeGutter::SetGradientStartColor(TColor Value) {
  if (Store(gradientStartColor_, Value)) Changed();
}
void TCodeGutter::SetGradientEndColor(TColor Value) {
  if (Store(gradientEndColor_, Value)) Changed();
}
void TCodeGutter::SetGradientSteps(int Value) {
  if (Store(gradientSteps_, std::max(2, Value))) Changed();
}

// ---------------------------------------------------------------------------
// TCodeBookMarkOpt

TCodeBookMarkOpt::TCodeBookMarkOpt(TComponent* AOwner) : owner_(AOwner) {}

void TCodeBookMarkOpt::Changed() {
  if (OnChange) OnChange(this);
}

void TCodeBookMarkOpt::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCodeBookMarkOpt*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  bookmarkImages_ = src->bookmarkImages_;
  imagesComponent_ = src->imagesComponent_;
  // Only plain pointers to the list are kept. Without this request the owner would not learn that
  // the list was freed, and the pointers would dangle unnoticed.
  if (imagesComponent_ && owner_) imagesComponent_->FreeNotification(owner_);
  drawBookmarksFirst_ = src->drawBookmarksFirst_;
  enableKeys_ = src->enableKeys_;
  glyphsVisible_ = src->glyphsVisible_;
  leftMargin_ = src->leftMargin_;
  xoffset_ = src->xoffset_;
  Changed();
}

void TCodeBookMarkOpt::SetImages(TCustomImageList* Value, TComponent* AsComponent) {
  if (bookmarkImages_ == Value) return;
  bookmarkImages_ = Value;
  // The image list type is incomplete here and cannot be converted to TComponent, so the caller
  // passes both views of the same object and they are replaced together.
  imagesComponent_ = AsComponent;
  if (imagesComponent_ && owner_) imagesComponent_->FreeNotification(owner_);
  Changed();
}

void TCodeBookMarkOpt::SetDrawBookmarksFirst(bool Value) {
  if (Store(drawBookmarksFirst_, Value)) Changed();
}
void TCodeBookMarkOpt::SetEnableKeys(bool Value) {
  if (Store(enableKeys_, Value)) Changed();
}
void TCodeBookMarkOpt::SetGlyphsVisible(bool Value) {
  if (Store(glyphsVisible_, Value)) Changed();
}
void TCodeBookMarkOpt::SetLeftMargin(int Value) {
  if (Store(leftMargin_, Value)) Changed();
}
void TCodeBookMarkOpt::SetXoffset(int Value) {
  if (Store(xoffset_, Value)) Changed();
}
