#pragma once
// The colour box: an owner-drawn drop-down list of colours, each shown as a
// swatch with its name. Which colours it offers is its Style; a custom
// entry (first, "Custom...") runs the colour dialog and keeps its answer,
// and shows a Selected colour that is not in the list. The no-colour entry
// stands for clNone (0x1FFFFFFF) and the default entry for clDefault; their
// swatches are drawn in NoneColorColor and DefaultColorColor.

#include "platform/gui/StdCtrlsComboBox.h"

enum class TColorBoxStyles {
  cbStandardColors,  // the sixteen colours from clBlack to clWhite
  cbExtendedColors,  // clMoneyGreen, clSkyBlue, clCream, clMedGray
  cbSystemColors,    // clBtnFace, clWindow ... (the desktop's values)
  cbIncludeNone,
  cbIncludeDefault,
  cbCustomColor,
  cbPrettyNames,  // "Black" in place of "clBlack"
};
using TColorBoxStyle = Set<TColorBoxStyles>;

class TCustomColorBox : public TCustomComboBox {
public:
  explicit TCustomColorBox(TComponent* AOwner);

  TColorBoxStyle Style() const { return colorStyle_; }
  // Lists the colours anew; the selected colour stays selected.
  void SetStyle(TColorBoxStyle v);
  // The colour of the selected entry; while none is, the colour last set.
  TColor Selected() const;
  // Selects the entry of the colour; one not in the list goes into the
  // custom entry where there is one, else nothing is selected. Tells
  // nothing.
  void SetSelected(TColor v);
  TColor NoneColorColor() const { return noneColorColor_; }
  void SetNoneColorColor(TColor v);
  TColor DefaultColorColor() const { return defaultColorColor_; }
  void SetDefaultColorColor(TColor v);
  // The colour and the name of an entry.
  TColor Colors(int Index) const;
  AnsiString ColorNames(int Index) const;

protected:
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  // A choice of the custom entry runs the colour dialog first: confirmed,
  // the entry takes its colour and the choice is told; cancelled, the
  // entry selected before comes back and nothing is told.
  void Select() override;
  // Runs the colour dialog for the custom entry; true when confirmed.
  virtual bool PickCustomColor();

private:
  void Populate();
  int CustomIndex() const;
  TColorBoxStyle colorStyle_{TColorBoxStyles::cbStandardColors, TColorBoxStyles::cbExtendedColors,
                             TColorBoxStyles::cbSystemColors};
  TColor selected_ = clBlack;
  TColor noneColorColor_ = clBlack;
  TColor defaultColorColor_ = clBlack;
};

class TColorBox : public TCustomColorBox {
public:
  using TCustomColorBox::TCustomColorBox;
};
