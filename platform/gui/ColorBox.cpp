// The colour box over the owner-drawn combo box.

#include "platform/gui/ColorBox.h"

#include <cstdint>

#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"

namespace {

// The colour an entry holds, kept as the entry's object.
TObject* AsObject(TColor c) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(c)); }
// Keeps each entry's colour in the entry's object pointer, which is a number here and must never
// be dereferenced or freed. Populate builds the list from GetColorValues according to the style
// and then restores the selection through SetSelected. A choice by the user goes through Select,
// which may run the colour dialog first. selected_ remembers the last colour set or chosen, and
// both a cancelled dialog and a list with nothing selected fall back on it.
TColor FromObject(TObject* o) { return static_cast<TColor>(reinterpret_cast<std::intptr_t>(o)); }

// These rely on the order in which GetColorValues lists the colours: places 0 to 15 are standard,
// 16 to 19 extended, later ones system.
constexpr int kStandardColors = 16;
constexpr int kExtendedColors = 4;

}  // namespace

TCustomColorBox::TCustomColorBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  // Qualified, because this class's own SetStyle takes the colour styles and hides the combo
  // box's.
  TCustomComboBox::SetStyle(csOwnerDrawFixed);
  Populate();
}

int TCustomColorBox::CustomIndex() const { return colorStyle_.Contains(TColorBoxStyles::cbCustomColor) ? 0 : -1; }

void TCustomColorBox::Populate() {
  // Read before Clear, since the answer comes from the selected entry.
  const TColor keep = Selected();
  TStrings* items = Items();
  items->BeginUpdate();
  items->Clear();
  if (colorStyle_.Contains(TColorBoxStyles::cbCustomColor)) items->AddObject("Custom...", AsObject(clBlack));
  const bool pretty = colorStyle_.Contains(TColorBoxStyles::cbPrettyNames);
  int place = 0;
  GetColorValues([&](const AnsiString& ident, TColor c) {
    // Counted for skipped colours too; otherwise leaving out one group would shift the places of
    // the next.
    const int i = place++;
    bool wanted;
    if (c == clNone) wanted = colorStyle_.Contains(TColorBoxStyles::cbIncludeNone);
    else if (c == clDefault) wanted = colorStyle_.Contains(TColorBoxStyles::cbIncludeDefault);
    else if (i < kStandardColors) wanted = colorStyle_.Contains(TColorBoxStyles::cbStandardColors);
    else if (i < kStandardColors + kExtendedColors) wanted = colorStyle_.Contains(TColorBoxStyles::cbExtendedColors);
    else wanted = colorStyle_.Contains(TColorBoxStyles::cbSystemColors);
    if (!wanted) return;
    AnsiString name = ident;
    // Only the prefix goes, "clBlack" becoming "Black"; a name of just "cl" is kept rather than
    // emptied.
    if (pretty && name.size() > 2 && name.compare(0, 2, "cl") == 0) name = name.substr(2);
    items->AddObject(name, AsObject(c));
  });
  items->EndUpdate();
  SetSelected(keep);
}

void TCustomColorBox::SetStyle(TColorBoxStyle v) {
  if (v == colorStyle_) return;
  colorStyle_ = v;
  Populate();
}

TColor TCustomColorBox::Colors(int Index) const {
  if (Index < 0 || Index >= Items()->Count()) return clBlack;
  return FromObject(Items()->Objects(Index));
}

AnsiString TCustomColorBox::ColorNames(int Index) const {
  if (Index < 0 || Index >= Items()->Count()) return AnsiString();
  return Items()->Strings(Index);
}

TColor TCustomColorBox::Selected() const {
  const int i = ItemIndex();
  return i >= 0 ? Colors(i) : selected_;
}

void TCustomColorBox::SetSelected(TColor v) {
  selected_ = v;
  int i = -1;
  // The custom entry is passed over, so a listed colour gets its named entry even when the custom
  // one holds the same value.
  for (int k = 0; k < Items()->Count(); ++k)
    if (k != CustomIndex() && Colors(k) == v) {
      i = k;
      break;
    }
  // Without a custom entry the index stays -1, and Selected() then answers v from selected_.
  if (i < 0 && CustomIndex() >= 0) {
    Items()->SetObjects(CustomIndex(), AsObject(v));
    i = CustomIndex();
  }
  SetItemIndex(i);
  Invalidate();
}

void TCustomColorBox::SetNoneColorColor(TColor v) {
  if (v == noneColorColor_) return;
  noneColorColor_ = v;
  Invalidate();
}

void TCustomColorBox::SetDefaultColorColor(TColor v) {
  if (v == defaultColorColor_) return;
  defaultColorColor_ = v;
  Invalidate();
}

void TCustomColorBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  // The brush arrives with the row's background colour; it is put back before the name is written,
  // after the swatch and frame have changed it.
  const TColor back = c->Brush()->Color();
  c->FillRect(Rect);
  if (Index < 0 || Index >= Items()->Count()) return;
  TColor swatch = Colors(Index);
  if (swatch == clNone) swatch = noneColorColor_;
  else if (swatch == clDefault) swatch = defaultColorColor_;
  // A square swatch framed in black, the name after it.
  const int side = std::max(0, Rect.Height() - 4);
  const TRect box{Rect.Left + 2, Rect.Top + 2, Rect.Left + 2 + side, Rect.Top + 2 + side};
  c->Brush()->SetColor(swatch);
  c->FillRect(box);
  c->Brush()->SetColor(clBlack);
  c->FrameRect(box);
  c->Brush()->SetColor(back);
  const AnsiString name = Items()->Strings(Index);
  c->TextOut(box.Right + 4, Rect.Top + (Rect.Height() - c->TextHeight(name)) / 2, name);
}

void TCustomColorBox::Select() {
  const int custom = CustomIndex();
  if (custom >= 0 && ItemIndex() == custom) {
    if (!PickCustomColor()) {
      // selected_ still holds the colour from before, as it is updated only after a confirmed
      // choice.
      SetSelected(selected_);
      return;
    }
  }
  selected_ = Selected();
  TCustomComboBox::Select();
}

bool TCustomColorBox::PickCustomColor() {
  TColorDialog dialog(nullptr);
  dialog.SetOptions({TColorDialogOption::cdFullOpen});
  dialog.SetColor(Colors(CustomIndex()));
  if (!dialog.Execute()) return false;
  // Stored only after confirmation, so cancelling leaves the entry's colour as it was.
  Items()->SetObjects(CustomIndex(), AsObject(dialog.Color()));
  Invalidate();
  return true;
}
