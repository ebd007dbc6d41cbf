#pragma once
// Status panes: graphic controls for a status bar showing a caption in a
// framed cell; panes refreshed by one shared polling timer; and a pane
// showing a lock key or the insert mode.

#include <memory>
#include <vector>

#include "controls/UiCommon.h"
#include "platform/core/Alignment.h"

class TUiCustomStatusPane : public TGraphicControl, public IFrameControllerNotification {
public:
  explicit TUiCustomStatusPane(TComponent* AOwner);
  ~TUiCustomStatusPane() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  // The width follows the caption (DefaultWidth without one).
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  int DefaultWidth() const { return defaultWidth_; }
  void SetDefaultWidth(int v);
  int CaptionOffset() const { return captionOffset_; }
  void SetCaptionOffset(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle v);
  TColor FillColor() const { return fillColor_; }
  void SetFillColor(TColor v);
  TColor FlatColor() const { return flatColor_; }
  void SetFlatColor(TColor v);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  void SetFlatColorAdjustment(int v);
  TUiFrameController* FrameController() const { return frameController_; }
  void SetFrameController(TUiFrameController* v);
  bool Blinking() const { return blinking_; }
  void SetBlinking(bool v);
  TColor BlinkColor() const { return blinkColor_; }
  void SetBlinkColor(TColor v);
  // The shared blinking list's phases.
  Word BlinkIntervalOn() const { return ::BlinkIntervalOn(); }
  void SetBlinkIntervalOn(Word v) { ::SetBlinkIntervalOn(v); }
  Word BlinkIntervalOff() const { return ::BlinkIntervalOff(); }
  void SetBlinkIntervalOff(Word v) { ::SetBlinkIntervalOff(v); }
  // The colour the caption is drawn in now.
  TColor TextColor() const { return textColor_; }
  // Where the caption goes: the client area less the frame.
  TRect TextArea();

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  void FrameControllerChanged(TUiFrameController* Controller, TFrameChangeKind Kind) override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void FontChanged() override;
  void SetText(const AnsiString& v) override;
  // The caption painted (the key pane shows its key's string).
  virtual AnsiString PaintCaption() { return Caption(); }
  // Where the caption is painted (beside a glyph in the glyph pane).
  virtual TRect CaptionArea() { return TextArea(); }
  void PaintFrameAndCaption(const TRect& Area);
  void AdjustSize();
  // The caption changed from Before (the pane Width wide then): what shows
  // it anew is invalidated.
  void InvalidateCaptionChange(const AnsiString& Before, int WidthBefore);
  template <typename T>
  void Store(T& field, T v) {
    if (field == v) return;
    field = v;
    Repaint();
  }

private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = false;
  int defaultWidth_ = 40;
  int captionOffset_ = 2;
  int borderWidth_ = 1;
  TFrameStyle frameStyle_ = fsFlat;
  TColor fillColor_ = clBtnFace;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
  TUiFrameController* frameController_ = nullptr;
  bool blinking_ = false;
  TColor blinkColor_ = clHighlight;
  TColor textColor_ = clWindowText;
};

class TUiStatusPane : public TUiCustomStatusPane {
public:
  using TUiCustomStatusPane::TUiCustomStatusPane;
};

class TCustomImageList;
class TChangeLink;

enum class TGlyphAlignment { gaLeft, gaRight };
using enum TGlyphAlignment;

// A pane with a glyph beside its caption: a cell of Glyph (the second cell
// while disabled, when there is one), or an image of an image list.
class TUiCustomGlyphStatus : public TUiCustomStatusPane {
public:
  explicit TUiCustomGlyphStatus(TComponent* AOwner);
  ~TUiCustomGlyphStatus() override;

  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* v);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int v);
  TGlyphAlignment GlyphAlignment() const { return glyphAlignment_; }
  void SetGlyphAlignment(TGlyphAlignment v);
  int GlyphOffset() const { return glyphOffset_; }
  void SetGlyphOffset(int v);
  bool ShowGlyph() const { return showGlyph_; }
  void SetShowGlyph(bool v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int DisabledIndex() const { return disabledIndex_; }
  void SetDisabledIndex(int v);
  // The glyph's size; 0 x 0 without one.
  TSize GlyphSize() const;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  TRect CaptionArea() override;

private:
  bool GlyphShown() const;
  std::unique_ptr<TBitmap> glyph_;
  int numGlyphs_ = 1;
  TGlyphAlignment glyphAlignment_ = gaLeft;
  int glyphOffset_ = 2;
  bool showGlyph_ = true;
  TCustomImageList* images_ = nullptr;
  int imageIndex_ = -1;
  int disabledIndex_ = -1;
  std::unique_ptr<TChangeLink> imageLink_;
};

class TUiGlyphStatus : public TUiCustomGlyphStatus {
public:
  using TUiCustomGlyphStatus::TUiCustomGlyphStatus;
};

// A pane refreshed on the ticks of the one timer all polling panes share;
// Active and Interval are that timer's, so they act on every polling pane.
class TUiPollingStatus : public TUiCustomStatusPane {
public:
  explicit TUiPollingStatus(TComponent* AOwner);
  ~TUiPollingStatus() override;

  bool Active() const;
  void SetActive(bool v);
  Word Interval() const;
  void SetInterval(Word v);

  TNotifyEvent OnTimerExpired;

  // Called on each tick while the pane is visible.
  virtual void TimerExpired();
};

// Whether the shared polling list exists (between the first polling pane
// and the destruction of the last).
bool PollingListExists();

enum class TUiToggleKey { tkCapsLock, tkNumLock, tkScrollLock, tkInsert };
using enum TUiToggleKey;
enum class TUiInsertState { isInsert, isOverwrite };
using enum TUiInsertState;

class TUiKeyStatus;

// The strings a key pane shows.
class TUiKeyStrings : public TPersistent {
public:
  explicit TUiKeyStrings(TUiKeyStatus* Pane) : pane_(Pane) {}
  const AnsiString& CapsLock() const { return caps_; }
  void SetCapsLock(const AnsiString& v);
  const AnsiString& NumLock() const { return num_; }
  void SetNumLock(const AnsiString& v);
  const AnsiString& ScrollLock() const { return scroll_; }
  void SetScrollLock(const AnsiString& v);
  const AnsiString& Insert() const { return insert_; }
  void SetInsert(const AnsiString& v);
  const AnsiString& Overwrite() const { return overwrite_; }
  void SetOverwrite(const AnsiString& v);

private:
  void Changed(AnsiString& field, const AnsiString& v);
  TUiKeyStatus* pane_;
  AnsiString caps_ = "CAPS", num_ = "NUM", scroll_ = "SCR", insert_ = "Insert", overwrite_ = "Overwrite";
};

class TUiKeyStatus : public TUiPollingStatus {
public:
  explicit TUiKeyStatus(TComponent* AOwner);
  ~TUiKeyStatus() override;

  TUiToggleKey Key() const { return key_; }
  void SetKey(TUiToggleKey v);
  TUiKeyStrings* KeyStrings() const { return strings_.get(); }
  // Shown now; setting it sets the state the pane was placed with, which
  // holds while the Insert key's toggle is as it was at construction.
  TUiInsertState InsertState() const { return shownInsert_; }
  void SetInsertState(TUiInsertState v);
  // A lock key shown as on (after the first tick).
  bool KeyOn() const { return keyOn_; }

  void TimerExpired() override;

protected:
  AnsiString PaintCaption() override;

private:
  TUiToggleKey key_ = tkCapsLock;
  std::unique_ptr<TUiKeyStrings> strings_;
  TUiInsertState placedInsert_ = isInsert;
  TUiInsertState shownInsert_ = isInsert;
  bool keyOn_ = false;
  bool insertToggleAtStart_ = false;
};
