#pragma once
// The speed button: a windowless button with a glyph and a caption, flat
// or raised, alone or in a group of which one stays down.

#include "platform/gui/StdCtrls.h"

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using enum TButtonLayout;
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Glyph holds NumGlyphs pictures side by side: up, disabled, down and
// stay-down; missing ones are made from the first (a disabled one etched).
// Its bottom-left pixel's colour is transparent. Buttons of one parent
// with the same GroupIndex (not 0) act like radio buttons: pressing one
// lets the others up (CM_BUTTONPRESSED); with AllowAllUp a down button
// goes up again when pressed.
class TSpeedButton : public TGraphicControl {
public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* v);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);
  // True while the pointer is over the button.
  bool MouseInControl() const { return mouseIn_; }

  void Click() override;
  void Dispatch(TMessage& Message) override;

protected:
  friend class TSpeedButtonActionLink;
  // Down follows the action's Checked, GroupIndex its GroupIndex.
  std::unique_ptr<TControlActionLink> CreateActionLink() override;
  void ActionChange(TBasicAction* Sender) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  void UpdateExclusive();
  void DrawGlyph(int x, int y, TButtonState state);
  std::unique_ptr<TBitmap> glyph_;
  bool flat_ = false;
  int numGlyphs_ = 1;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  bool dragging_ = false;  // the mouse button went down on it
  bool pressed_ = false;   // shown pressed while dragging over it
  bool mouseIn_ = false;
};

class TSpeedButtonActionLink : public TControlActionLink {
public:
  explicit TSpeedButtonActionLink(TSpeedButton* AClient) : TControlActionLink(AClient), button_(AClient) {}
  void SetChecked(bool Value) override;
  void SetGroupIndex(int Value) override;

private:
  TSpeedButton* button_;
};
