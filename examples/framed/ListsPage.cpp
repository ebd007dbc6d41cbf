// The lists page of the framed example: a framed tree, a framed report list
// (its last column filling the width, sorting on a header click with the
// header's own marks, check boxes) and framed combo boxes (completing what
// is typed, a drop-down list with flat buttons, a read-only one) under a
// main menu drawn flat (checked and radio items, an image-less gutter,
// shortcuts, a disabled item and separators).

#include "controls/FlatMenus.h"
#include "controls/UiCmboBx.h"
#include "controls/UiListVw.h"
#include "controls/UiTreeVw.h"
#include "platform/core/ShortCuts.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Builds a sample page on the form it is given: first the menu, then a tree, a list and three
// combo boxes placed side by side at fixed positions. The helper creates a menu item, attaches it
// to its parent and returns it, so callers can nest items under it or set further properties. Menu
// items and controls are created with the form as owner, so nothing here deletes them.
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
  // A caption of a single dash makes the item a separator line.
  AddItem(form, file, "-");
  AddItem(form, file, "&Print", ShortCut('P', TShiftState{TShiftStateE::ssCtrl}))->SetEnabled(false);
  AddItem(form, file, "-");
  // The handler keeps a plain pointer to the form, which is valid because the form owns the item
  // and so outlives it.
  AddItem(form, file, "E&xit")->OnClick = [form](TObject*) { form->Close(); };
  TMenuItem* view = AddItem(form, bar->Items(), "&View");
  TMenuItem* status = AddItem(form, view, "&Status bar");
  status->SetAutoCheck(true);
  status->SetChecked(true);
  AddItem(form, view, "-");
  for (const char* c : {"&Tree", "&List", "&Both"}) {
    TMenuItem* r = AddItem(form, view, c);
    r->SetRadioItem(true);
    // The shared group index ties the three radio items together, so checking one clears the other
    // two.
    r->SetGroupIndex(1);
    r->SetAutoCheck(true);
  }
  // Items are counted from 0 with the separator included: status bar 0, separator 1, then Tree 2,
  // List 3 and Both 4. Adding an item above these shifts the index.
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
  tree->SetFrameHotTrack(true);
  tree->SetHideSelection(false);
  for (const char* top : {"htdocs", "includes", "templates"}) {
    // A null sibling adds the node at the top level; the three file names then go under it as
    // children.
    TTreeNode* n = tree->Items()->Add(nullptr, top);
    for (const char* f : {"index.php", "style.css", "script.js"}) tree->Items()->AddChild(n, f);
  }
  // Opens only the first folder, htdocs; false keeps the expansion to one level.
  tree->Items()->Item(0)->Expand(false);

  auto* list = new TUiListView(form);
  list->SetParent(form);
  list->SetBounds(236, 8, 300, 300);
  list->SetViewStyle(TViewStyle::vsReport);
  list->SetRowSelect(true);
  list->SetCheckboxes(true);
  list->SetAlphaSortAll(true);
  list->SetFrameHotTrack(true);
  const char* heads[] = {"Name", "Size", "Type"};
  const int widths[] = {120, 70, 90};
  for (int i = 0; i < 3; ++i) {
    TListColumn* c = list->Columns()->Add();
    c->SetCaption(heads[i]);
    c->SetWidth(widths[i]);
  }
  // The first string of a row is the item's caption and the other two are its subitems, in the
  // order of the column heads. README has an empty type, yet still gets its second subitem.
  const char* rows[][3] = {{"index.php", "4 KB", "PHP"}, {"style.css", "2 KB", "CSS"}, {"script.js", "7 KB", "JavaScript"},
                           {"about.html", "3 KB", "HTML"}, {"README", "1 KB", ""}};
  for (auto& row : rows) {
    TListItem* it = list->Items()->Add();
    it->SetCaption(row[0]);
    it->SubItems()->Add(row[1]);
    it->SubItems()->Add(row[2]);
  }

  // Needs the columns to exist already. Their set widths add up to 120 + 70 + 90 = 280 in a list
  // 300 wide, and the last column is resized from there.
  list->SizeLastColumn();

  const char* fruit[] = {"Apple", "apricot", "Banana", "Cherry", "Date"};
  auto* combo = new TUiComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(548, 8, 180, 22);
  combo->SetFrameHotTrack(true);
  for (const char* s : fruit) combo->Items()->Add(s);
  // Indexes count from 0 in the order the items were added, so this shows Apple; the 2 and 3 used
  // for the boxes below show Banana and Cherry.
  combo->SetItemIndex(0);

  auto* pick = new TUiComboBox(form);
  pick->SetParent(form);
  pick->SetBounds(548, 40, 180, 22);
  pick->SetStyle(csDropDownList);
  pick->SetAutoDropDown(true);  // typing a letter opens the list
  pick->SetFlatButtons(true);
  pick->SetFrameVisible(true);
  for (const char* s : fruit) pick->Items()->Add(s);
  pick->SetItemIndex(2);

  auto* fixed = new TUiComboBox(form);
  fixed->SetParent(form);
  fixed->SetBounds(548, 72, 180, 22);
  fixed->SetReadOnly(true);
  fixed->SetColor(clBtnFace);
  fixed->SetFrameVisible(true);
  for (const char* s : fruit) fixed->Items()->Add(s);
  fixed->SetItemIndex(3);
}
