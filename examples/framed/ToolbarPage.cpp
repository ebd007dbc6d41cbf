// The toolbar page of the framed example: a toolbar of flat tool buttons
// (images, a group of two, a split button with its menu, captions under the
// images on a second toolbar), and below it the fields of a print dialog
// and a go-to-line box: framed edits, spin edits and numeric edits.

#include <cstring>

#include "controls/UiButton.h"
#include "controls/UiEdit.h"
#include "controls/UiPanel.h"
#include "controls/UiSpnEdt.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

namespace {

// The parent passed in is also the owner, so the control is freed with it and callers never delete
// the result. The bounds are measured inside that parent.
template <typename T>
T* Place(TWinControl* parent, int left, int top, int width, int height) {
  auto* c = new T(parent);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

void Caption(TWinControl* parent, int left, int top, const char* utf8) {
  auto* l = Place<TLabel>(parent, left, top, 160, 14);
  // The literal operator is called by name because the text arrives as a pointer, not a literal.
  // The length is in bytes, not letters: the five characters of "Файл:" take 9 bytes in UTF-8.
  l->SetCaption(operator""_a(utf8, std::strlen(utf8)));
}

// Six 16-pixel pictures drawn here: a page, a folder, a disk, two arrows
// and a magnifier, on a magenta that is left out.
TImageList* MakeImages(TForm* form) {
  auto* images = new TImageList(form);
  images->SetSize(16, 16);
  TBitmap strip;
  strip.SetSize(16 * 6, 16);
  TCanvas* c = strip.Canvas();
  // The whole strip starts as the mask colour, so whatever the pictures leave unpainted becomes
  // transparent. No picture may use this colour itself.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, 96, 16));
  c->Pen()->SetColor(clBlack);
  // Page.
  c->Brush()->SetColor(clWhite);
  c->Rectangle(3, 1, 13, 15);
  c->MoveTo(5, 5), c->LineTo(11, 5), c->MoveTo(5, 8), c->LineTo(11, 8), c->MoveTo(5, 11), c->LineTo(11, 11);
  // Folder.
  c->Brush()->SetColor(clYellow);
  // Picture n occupies x from 16n to 16n + 15. The folder is picture 1, and since the right edge
  // is exclusive, 17 to 31 paints columns 17 to 30, inside its cell of 16 to 31.
  c->Rectangle(17, 4, 31, 13);
  c->Rectangle(17, 2, 23, 5);
  // Disk.
  c->Brush()->SetColor(clNavy);
  c->Rectangle(34, 1, 47, 15);
  c->Brush()->SetColor(clSilver);
  c->Rectangle(37, 2, 44, 7);
  // Left and right arrows.
  c->Brush()->SetColor(clGreen);
  c->Polygon({{50, 8}, {56, 2}, {56, 14}});
  c->Rectangle(56, 6, 62, 11);
  c->Polygon({{77, 8}, {71, 2}, {71, 14}});
  c->Rectangle(65, 6, 71, 11);
  // Magnifier.
  c->Brush()->SetColor(clAqua);
  c->Ellipse(81, 1, 91, 11);
  // Widened only after the ellipse, so just the handle is thick and the earlier outlines keep the
  // thinner pen.
  c->Pen()->SetWidth(2);
  c->MoveTo(89, 10), c->LineTo(94, 15);
  // The list's 16-pixel width cuts the 96-pixel strip into six images, numbered 0 to 5 in drawing
  // order. Tool buttons refer to these numbers, so reordering the drawings changes the buttons.
  images->AddMasked(&strip, clFuchsia);
  return images;
}

// The image number refers to the list set on the bar. No bounds are given, so placement is left to
// the toolbar.
TUiToolButton* Tool(TUiToolbar* bar, int image, const char* hint) {
  auto* b = new TUiToolButton(bar);
  b->SetParent(bar);
  b->SetImageIndex(image);
  b->SetHint(hint);
  return b;
}

}  // namespace

void ToolbarPage(TForm* form) {
  TImageList* images = MakeImages(form);
  auto* bar = new TUiToolbar(form);
  bar->SetParent(form);
  bar->SetImages(images);
  Tool(bar, 0, "New");
  Tool(bar, 1, "Open");
  Tool(bar, 2, "Save");
  auto* back = Tool(bar, 3, "Back");
  auto* forward = Tool(bar, 4, "Forward");
  // Sharing group 1 ties the two arrows together; Back is then set as the pressed one.
  back->SetGroupIndex(1);
  forward->SetGroupIndex(1);
  back->SetDown(true);
  auto* menu = new TPopupMenu(form);
  for (const char* caption : {"Find...", "Find next", "Replace..."}) {
    // The form owns each item, while the menu only lists it for display.
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  }
  auto* find = Tool(bar, 5, "Find");
  find->SetToolStyle(TUiToolStyle::tsDropDown);
  find->SetDropDownMenu(menu);
  // An empty handler: clicking the button itself performs no action.
  find->OnClick = [](TObject*) {};
  auto* raised = Tool(bar, 2, "Raised");
  raised->SetFlat(false);
  auto* off = Tool(bar, 1, "Disabled");
  off->SetEnabled(false);

  // Captions under the images.
  auto* labels = new TUiToolbar(form);
  labels->SetParent(form);
  labels->SetTop(40);
  labels->SetImages(images);
  labels->SetTextOptions(TUiToolbarTextOptions::ttoShowTextLabels);
  for (auto [image, caption] : {std::pair{0, "New"}, std::pair{1, "Open"}, std::pair{2, "Save"}}) {
    auto* b = Tool(labels, image, caption);
    b->SetCaption(caption);
  }

  // The print dialog's fields.
  auto* page = new TPanel(form);
  page->SetParent(form);
  // The page takes the space the toolbars leave, so the field coordinates below count from its own
  // corner, not the form's.
  page->SetAlign(alClient);
  page->SetBevelOuter(bvNone);
  Caption(page, 12, 14, "Файл:");
  auto* file = Place<TUiEdit>(page, 110, 10, 230, 21);
  file->SetText("C:\\Work\\index.php");
  file->SetFrameVisible(true);
  file->SetFrameHotTrack(true);
  file->SetFrameHotColor(clHighlight);
  Caption(page, 12, 44, "Копии:");
  auto* copies = Place<TUiSpinEdit>(page, 110, 40, 60, 21);
  copies->SetMin(1);
  copies->SetMax(99);
  copies->SetValue(2);
  Caption(page, 12, 74, "Страницы с / по:");
  auto* from = Place<TUiSpinEdit>(page, 110, 70, 60, 21);
  from->SetMin(1);
  from->SetMax(9999);
  from->SetValue(1);
  auto* to = Place<TUiSpinEdit>(page, 180, 70, 60, 21);
  to->SetMin(1);
  to->SetMax(9999);
  to->SetValue(12);
  to->SetFrameVisible(true);
  Caption(page, 12, 104, "Поля, см:");
  auto* margin = Place<TUiSpinEdit>(page, 110, 100, 60, 21);
  margin->SetIntegersOnly(false);
  margin->SetDecimals(2);
  // A step of 0.25 needs the two decimals set above: one step up from 1.50 gives 1.75.
  margin->SetIncrement(0.25L);
  margin->SetValue(1.5L);
  margin->SetFlatButtons(true);
  margin->SetFrameVisible(true);

  Caption(page, 380, 14, "Перейти к строке:");
  auto* line = Place<TUiNumericEdit>(page, 500, 10, 80, 21);
  line->SetMin(1);
  line->SetMax(100000);
  line->SetValue(1234);
  Caption(page, 380, 44, "Сдвиг:");
  auto* shift = Place<TUiNumericEdit>(page, 500, 40, 80, 21);
  // No limits are set for this field, unlike the line number above, and its starting value is
  // negative.
  shift->SetValue(-1234);
  shift->SetFrameVisible(true);
  Caption(page, 380, 74, "Недоступно:");
  auto* disabled = Place<TUiEdit>(page, 500, 70, 80, 21);
  disabled->SetText("---");
  disabled->SetEnabled(false);

  // Spin buttons alone, both ways.
  auto* upDown = Place<TUiSpinButtons>(page, 380, 104, 16, 25);
  (void)upDown;
  auto* leftRight = Place<TUiSpinButtons>(page, 404, 110, 32, 17);
  leftRight->SetDirection(TSpinDirection::sdLeftRight);
  leftRight->SetOrientation(orHorizontal);
  // The bounds are repeated after the direction and orientation, so the final size is 32 by 17
  // even if those setters change it.
  leftRight->SetBounds(404, 110, 32, 17);
}
