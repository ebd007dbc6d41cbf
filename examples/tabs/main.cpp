// Document tab bars with a dozen tabs each. Click a tab to select it, its
// close box to close it, drag it to move it; the arrows page the tabs that
// do not fit. Modified documents carry a red mark.
//
//   tabs-example [--style classic|dotnet] [--position top|bottom|left|right]
//   tabs-example --all        (both styles along the top and down the left)

#include <cstring>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "tabs/DocTabSet.h"

namespace {

const char* const kFiles[] = {"index.php", "header.inc", "style.css", "menu.js", "config.php", "README",
                              "login.php", "db.php", "footer.inc", "admin.php", "print.css", "ajax.js"};

// Two 16 x 16 images: a page, and a page with the red mark of a modified
// document.
TImageList* MakeImages(TComponent* owner) {
  auto* list = new TImageList(owner);
  list->SetSize(16, 16);
  for (int modified = 0; modified < 2; ++modified) {
    TBitmap b;
    b.SetSize(16, 16);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 16, 16));
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clGray);
    c->Rectangle(3, 1, 13, 15);
    c->Pen()->SetColor(clSilver);
    for (int y = 4; y < 13; y += 2) {
      c->MoveTo(5, y);
      c->LineTo(11, y);
    }
    if (modified) {
      c->Brush()->SetColor(clRed);
      c->Pen()->SetColor(clMaroon);
      c->Ellipse(7, 8, 15, 16);
    }
    list->AddMasked(&b, clFuchsia);
  }
  return list;
}

TDocTabSet* MakeBar(TForm* form, TImageList* images, TDocTabStyle style, TDocTabPosition pos) {
  auto* bar = new TDocTabSet(form);
  bar->SetParent(form);
  bar->SetTabStyle(style);
  bar->SetTabPosition(pos);
  bar->SetImages(images);
  bar->SetTabRearrange(true);
  bar->SetFreeOnClose(true);
  bar->SetStartMargin(-8);
  bar->SetLowerSelected(1);
  bar->SetSelectedColor(clWhite);
  if (style == tsDotNet) {
    bar->SetUnselectedColor(RGB(0xEE, 0xEE, 0xE8));
    bar->SetTabHoverColor(RGB(0xFF, 0xF4, 0xD0));
  } else {
    bar->SetSelectedColorTo(RGB(0xDD, 0xE6, 0xF4));
    bar->SetUnselectedColor(RGB(0xF4, 0xF4, 0xF0));
    bar->SetTabHoverColor(RGB(0xFF, 0xF8, 0xE0));
    bar->SetTabHoverColorTo(RGB(0xFF, 0xE8, 0xB0));
  }
  int i = 0;
  for (const char* name : kFiles) {
    TTabCollectionItem* tab = bar->DocTabs()->Add();
    tab->SetCaption(name);
    tab->SetShowClose(true);
    tab->SetImageIndex(i % 3 == 1 ? 1 : 0);  // every third document is modified
    ++i;
  }
  bar->SetTabIndex(2);
  bar->OnChange = [form, bar](TObject*, int newTab, bool&) {
    form->SetCaption("Tab bar example - " + bar->DocTabs()->Items(newTab)->Caption());
  };
  return bar;
}

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  TDocTabStyle style = tsClassic;
  TDocTabPosition pos = pTop;
  bool all = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--all") all = true;
    else if (a == "--style" && i + 1 < argc) style = std::string(argv[++i]) == "dotnet" ? tsDotNet : tsClassic;
    else if (a == "--position" && i + 1 < argc) {
      std::string p = argv[++i];
      pos = p == "left" ? pLeft : p == "right" ? pRight : p == "bottom" ? pBottom : pTop;
    }
  }
  TForm* form = Application->CreateForm<TForm>();
  form->SetBounds(40, 40, 760, 520);
  form->SetCaption("Tab bar example");
  TImageList* images = MakeImages(form);
  if (all) {
    TDocTabSet* classicTop = MakeBar(form, images, tsClassic, pTop);
    classicTop->SetBounds(0, 0, 760, 24);
    TDocTabSet* dotnetTop = MakeBar(form, images, tsDotNet, pTop);
    dotnetTop->SetBounds(0, 30, 760, 24);
    TDocTabSet* classicLeft = MakeBar(form, images, tsClassic, pLeft);
    classicLeft->SetBounds(0, 62, 24, 458);
    TDocTabSet* dotnetLeft = MakeBar(form, images, tsDotNet, pLeft);
    dotnetLeft->SetBounds(40, 62, 24, 458);
  } else {
    TDocTabSet* bar = MakeBar(form, images, style, pos);
    bar->SetAlign(pos == pLeft ? alLeft : pos == pRight ? alRight : pos == pBottom ? alBottom : alTop);
    if (doctabs::IsSide(pos)) bar->SetWidth(24);
    else bar->SetHeight(24);
  }
  Application->Run();
  return 0;
}
