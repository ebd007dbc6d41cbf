#pragma once
// The list box control of the class library over the layer's list box
// window (platform/gui/ListBox.h): Items bound to the window, with their
// objects kept as the items' data.

#include <functional>
#include <memory>

#include "platform/core/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Menus.h"

class TCustomListBox;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

struct DRAWITEMSTRUCT;

// The class library's states of an owner-drawn item (ODS_* bits).
TOwnerDrawState OwnerDrawState(UINT ItemState);
// Draws an owner-drawn item of a list or combo box (CN_DRAWITEM) on
// Canvas: the canvas takes the item's context with the control's font and
// colour (the highlight colours for a selected item), Draw paints, and a
// focused item gets the focus rectangle.
void DrawOwnerItem(TWinControl* Control, TCanvas* Canvas, const DRAWITEMSTRUCT& Item,
                   const std::function<void(int Index, TRect Rect, TOwnerDrawState State)>& Draw);

struct MEASUREITEMSTRUCT;
// Asks Measure for an owner-drawn item's height (CN_MEASUREITEM); a
// negative answer becomes 0, which the box ignores.
void MeasureOwnerItem(MEASUREITEMSTRUCT& Item, const std::function<void(int Index, int& Height)>& Measure);
// An owner-drawn item's plain look: the rectangle filled, the item's text.
void DrawItemText(TCanvas* Canvas, TStrings* Items, int Index, TRect Rect);

// Answers a colour question (WM_CTLCOLOR*, CN_CTLCOLOR*) with the
// control's colours: the context's text and background colours and a brush
// of the control's colour, made once into Brush and kept there.
LRESULT ControlColors(TWinControl* Control, HDC DC, HBRUSH& Brush);

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
using enum TListBoxStyle;

class TCustomListBox : public TWinControl {
public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* v) { items_->Assign(v); }
  // The selected item (single selection) or the focused one (multiple); -1: none.
  int ItemIndex() const;
  void SetItemIndex(int v);
  int SelCount() const;
  // Raises EListError for an index out of range.
  bool Selected(int Index) const;
  void SetSelected(int Index, bool v);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  // With MultiSelect: Shift and Ctrl select ranges (else each click toggles).
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool v);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle v);
  int ItemHeight() const;
  void SetItemHeight(int v);
  int TopIndex() const;
  void SetTopIndex(int v);
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool v);
  // The item under a client point; -1 past the items unless Existing is false.
  int ItemAtPos(TPoint Pos, bool Existing) const;
  TRect ItemRect(int Index) const;
  void Clear() { items_->Clear(); }
  // The canvas an owner-drawn item is drawn on (while it is drawn).
  TCanvas* Canvas() const { return canvas_.get(); }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void FontChanged() override;
  void ColorChanged() override;
  // An owner-drawn item: OnDrawItem, else the text on the item's colours.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);

private:
  std::unique_ptr<TStrings> items_;
  std::unique_ptr<TCanvas> canvas_;
  // The items while there is no window.
  std::unique_ptr<TStringList> saved_;
  int savedIndex_ = -1;
  int itemHeight_ = 0;  // 0: the font's
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  bool sorted_ = false;
  bool integralHeight_ = false;
  TListBoxStyle style_ = lbStandard;
  HBRUSH brush_ = nullptr;
};

class TListBox : public TCustomListBox {
public:
  using TCustomListBox::TCustomListBox;
};
