// The lists page of the framed example: a framed tree, a report list and a
// combo box under a main menu drawn flat (checked and radio items, an
// image-less gutter, shortcuts, a disabled item and separators).

#include "controls/FlatMenus.h"
#include "controls/UiTreeVw.h"
#include "platform/core/ShortCuts.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"

namespace {

TMenuItem* AddItem(TForm* form, TMenuItem* parent, const char* caption, TShortCut sc = 0) {
  auto* it = new TMenuItem(form);
  it->SetCaption(caption);
  it->SetShortCut(sc);
  parent->Add(it);
  return it;
}

}  // namespace

void ListsPage(TForm* form) {
  auto* bar = new TMainMenu(form);
  TMenuItem* file = AddItem(form, bar->Items(), "&File");
  AddItem(form, file, "&New", ShortCut('N', TShiftState{TShiftStateE::ssCtrl}));
  AddItem(form, file, "&Open...", ShortCut('O', TShiftState{TShiftStateE::ssCtrl}));
  AddItem(form, file, "-");
  AddItem(form, file, "&Print", ShortCut('P', TShiftState{TShiftStateE::ssCtrl}))->SetEnabled(false);
  AddItem(form, file, "-");
  AddItem(form, file, "E&xit")->OnClick = [form](TObject*) { form->Close(); };
  TMenuItem* view = AddItem(form, bar->Items(), "&View");
  TMenuItem* status = AddItem(form, view, "&Status bar");
  status->SetAutoCheck(true);
  status->SetChecked(true);
  AddItem(form, view, "-");
  for (const char* c : {"&Tree", "&List", "&Both"}) {
    TMenuItem* r = AddItem(form, view, c);
    r->SetRadioItem(true);
    r->SetGroupIndex(1);
    r->SetAutoCheck(true);
  }
  view->Items(4)->SetChecked(true);
  AddItem(form, bar->Items(), "&Help");
  FlatMenu()->SetItemHeight(20);
  InstallFlatMenu(bar);
  form->SetMenu(bar);

  auto* tree = new TUiCustomTreeView(form);
  tree->SetParent(form);
  tree->SetBounds(8, 8, 220, 300);
  tree->SetFocusColor(static_cast<TColor>(0xE0FFFF));
  tree->SetSelectOnExpand(true);
  for (const char* top : {"htdocs", "includes", "templates"}) {
    TTreeNode* n = tree->Items()->Add(nullptr, top);
    for (const char* f : {"index.php", "style.css", "script.js"}) tree->Items()->AddChild(n, f);
  }
  tree->Items()->Item(0)->Expand(false);

  auto* list = new TListView(form);
  list->SetParent(form);
  list->SetBounds(236, 8, 300, 300);
  list->SetViewStyle(TViewStyle::vsReport);
  const char* heads[] = {"Name", "Size", "Type"};
  const int widths[] = {120, 70, 90};
  for (int i = 0; i < 3; ++i) {
    TListColumn* c = list->Columns()->Add();
    c->SetCaption(heads[i]);
    c->SetWidth(widths[i]);
  }
  const char* rows[][3] = {{"index.php", "4 KB", "PHP"}, {"style.css", "2 KB", "CSS"}, {"script.js", "7 KB", "JavaScript"},
                           {"about.html", "3 KB", "HTML"}};
  for (auto& row : rows) {
    TListItem* it = list->Items()->Add();
    it->SetCaption(row[0]);
    it->SubItems()->Add(row[1]);
    it->SubItems()->Add(row[2]);
  }

  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(548, 8, 180, 22);
  for (const char* s : {"Apple", "apricot", "Banana", "Cherry", "Date"}) combo->Items()->Add(s);
  combo->SetItemIndex(0);
}
