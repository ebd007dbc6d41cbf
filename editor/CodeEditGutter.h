#pragma once
// Option objects the editor control owns and publishes: selection colours,
// the gutter at the left edge with its line numbers, and the bookmark
// options. Each reports every change through OnChange; the control then
// recomputes its layout and repaints.

#include <cstddef>

#include "platform/core/Classes.h"
#include "platform/core/Cursors.h"
#include "platform/core/Graphics.h"

// The GUI layer's image list (a component); these options only refer to it.
class TCustomImageList;

// ---------------------------------------------------------------------------

class TCodeSelectedColor : public TPersistent {
public:
  TCodeSelectedColor() = default;
  TCodeSelectedColor(const TCodeSelectedColor&) = delete;
  TCodeSelectedColor& operator=(const TCodeSelectedColor&) = delete;

  // From another selection colour: both colours, then OnChange once.
  void Assign(TPersistent* Source) override;

  TColor Background() const { return background_; }
  void SetBackground(TColor Value);
  TColor Foreground() const { return foreground_; }
  void SetForeground(TColor Value);

  TNotifyEvent OnChange;

private:
  void Changed();

  TColor background_ = clHighlight;
  TColor foreground_ = clHighlightText;
};

// ---------------------------------------------------------------------------

enum class TCodeGutterBorderStyle { gbsNone, gbsMiddle, gbsRight };

class TCodeGutter : public TPersistent {
public:
  TCodeGutter();
  ~TCodeGutter() override;
  TCodeGutter(const TCodeGutter&) = delete;
  TCodeGutter& operator=(const TCodeGutter&) = delete;

  // From another gutter: every setting and the font, then OnChange once.
  void Assign(TPersistent* Source) override;

  // Reserves digits for the largest line number a text of LinesCount lines
  // shows (when visible, AutoSize and ShowLineNumbers are on; else DigitCount).
  void AutoSizeDigitCount(int LinesCount);
  // The text shown for the 1-based Line, right-aligned in the reserved digits.
  AnsiString FormatLineNumber(int Line) const;
  // The gutter's width in pixels for a character width.
  int RealGutterWidth(int CharWidth) const;

  // Properties
  TFont* Font() const { return font_; }
  // Takes the given font's properties.
  void SetFont(TFont* Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor Value);
  // Width in pixels when line numbers are off; at least 0.
  int Width() const { return width_; }
  void SetWidth(int Value);
  bool ShowLineNumbers() const { return showLineNumbers_; }
  void SetShowLineNumbers(bool Value);
  // Least number of digits, 2..12.
  int DigitCount() const { return digitCount_; }
  void SetDigitCount(int Value);
  bool LeadingZeros() const { return leadingZeros_; }
  void SetLeadingZeros(bool Value);
  // Numbers the first line 0.
  bool ZeroStart() const { return zeroStart_; }
  void SetZeroStart(bool Value);
  int LeftOffset() const { return leftOffset_; }
  void SetLeftOffset(int Value);
  int RightOffset() const { return rightOffset_; }
  void SetRightOffset(int Value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool UseFontStyle() const { return useFontStyle_; }
  void SetUseFontStyle(bool Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  // Digits reserved now (DigitCount, or more with AutoSize).
  int AutoSizeDigits() const { return autoSizeDigitCount_; }
  TCodeGutterBorderStyle BorderStyle() const { return borderStyle_; }
  // Fires OnChange even for the current value.
  void SetBorderStyle(TCodeGutterBorderStyle Value);
  // Number shown for the first line, at least 0; 0 turns ZeroStart on.
  int LineNumberStart() const { return lineNumberStart_; }
  void SetLineNumberStart(int Value);
  bool Gradient() const { return gradient_; }
  void SetGradient(bool Value);
  TColor GradientStartColor() const { return gradientStartColor_; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return gradientEndColor_; }
  void SetGradientEndColor(TColor Value);
  // At least 2.
  int GradientSteps() const { return gradientSteps_; }
  void SetGradientSteps(int Value);

  TNotifyEvent OnChange;

private:
  void Changed();
  void FontChanged(TObject* Sender);
  // The number shown for a 1-based line.
  int ShownNumber(int Line) const;

  TFont* font_;
  TColor color_ = clBtnFace;
  TColor borderColor_ = clWindow;
  int width_ = 30;
  bool showLineNumbers_ = false;
  int digitCount_ = 4;
  bool leadingZeros_ = false;
  bool zeroStart_ = false;
  int leftOffset_ = 16;
  int rightOffset_ = 2;
  TCursor cursor_ = crDefault;
  bool visible_ = true;
  bool useFontStyle_ = true;
  bool autoSize_ = false;
  int autoSizeDigitCount_ = 4;
  TCodeGutterBorderStyle borderStyle_ = TCodeGutterBorderStyle::gbsMiddle;
  int lineNumberStart_ = 1;
  bool gradient_ = false;
  TColor gradientStartColor_ = clWindow;
  TColor gradientEndColor_ = clBtnFace;
  int gradientSteps_ = 48;
  bool assigning_ = false;
};

// ---------------------------------------------------------------------------

class TCodeBookMarkOpt : public TPersistent {
public:
  // AOwner (the editor) is told when the bookmark image list is freed.
  explicit TCodeBookMarkOpt(TComponent* AOwner);
  TCodeBookMarkOpt(const TCodeBookMarkOpt&) = delete;
  TCodeBookMarkOpt& operator=(const TCodeBookMarkOpt&) = delete;

  // From other bookmark options: every setting, then OnChange once.
  void Assign(TPersistent* Source) override;

  // User mark images; not owned.
  TCustomImageList* BookmarkImages() const { return bookmarkImages_; }
  // Instantiated where the image list class is complete, so this unit needs
  // no GUI: the list is a component, and the owner asks to be told when it
  // is freed.
  template <class TImageList>
  void SetBookmarkImages(TImageList* Value) {
    SetImages(Value, static_cast<TComponent*>(Value));
  }
  void SetBookmarkImages(std::nullptr_t) { SetImages(nullptr, nullptr); }
  // Bookmarks are drawn before the other marks of a line.
  bool DrawBookmarksFirst() const { return drawBookmarksFirst_; }
  void SetDrawBookmarksFirst(bool Value);
  // The bookmark commands work.
  bool EnableKeys() const { return enableKeys_; }
  void SetEnableKeys(bool Value);
  // Marks are drawn in the gutter.
  bool GlyphsVisible() const { return glyphsVisible_; }
  void SetGlyphsVisible(bool Value);
  // X position of the internal bookmark images.
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int Value);
  TComponent* Owner() const { return owner_; }
  // Distance between the marks of one line.
  int Xoffset() const { return xoffset_; }
  void SetXoffset(int Value);

  TNotifyEvent OnChange;

private:
  void Changed();
  void SetImages(TCustomImageList* Value, TComponent* AsComponent);

  TCustomImageList* bookmarkImages_ = nullptr;
  TComponent* imagesComponent_ = nullptr;  // the same list, as a component
  bool drawBookmarksFirst_ = true;
  bool enableKeys_ = true;
  bool glyphsVisible_ = true;
  int leftMargin_ = 2;
  TComponent* owner_;
  int xoffset_ = 12;
};
