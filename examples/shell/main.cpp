// The file browser of the side panel: the shell tree over the shell list
// linked to it, a button whose menu chooses the tree's root (Desktop,
// Documents, Computer, Network) and the list's view (list, icons, table),
// and the eight file filters; beside it Desktop's and Computer's items with
// the icons of the system image lists and their names. The "..." button
// opens the folder-selection dialog, whose folder becomes the tree's root.
//
//   example_shell [FOLDER]     the window, the tree on FOLDER

#include <memory>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "shell/UiShellDialogs.h"
#include "shell/UiShellList.h"
#include "shell/UiShellTree.h"
#include "shell/UiShellUtils.h"

namespace {

// Shows a shell tree and list at the left and a painted overview of the desktop and the computer
// at the right. MakeBrowser builds the left side and links the list to the tree, so changing the
// tree's base folder, from a menu, the folder dialog or the command line, drives both. ShellView
// reads its items once, through ItemsOf in its constructor, and Paint draws from that copy, so
// later changes to the folders do not appear there. The controls and menus belong to the form,
// while item ID lists are freed by hand after use.
struct Entry {
  AnsiString name;
  int icon = 0;
  bool link = false;
  bool folder = false;
};

// The items of one folder of the namespace, in the folder's own order.
std::vector<Entry> ItemsOf(LPCITEMIDLIST folderList) {
  std::vector<Entry> out;
  std::shared_ptr<IShellFolder> folder;
  // A folder that cannot be bound or enumerated yields an empty result, so its column shows just
  // the title.
  if (FAILED(BindToFolder(folderList, folder))) return out;
  std::unique_ptr<IEnumIDList> e;
  if (FAILED(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e))) return out;
  TUiPidlList items;
  items.SetMalloc(ShellMalloc());
  items.SetShellFolder(folder);
  items.SetDuplicates(TDuplicates::dupAccept);
  LPITEMIDLIST item;
  while (e->Next(1, &item, nullptr) == S_OK) items.Add(item);
  // Sorting is switched on after the last Add, so the loop below walks the finished order by
  // index.
  items.SetSorted(true);
  for (int i = 0; i < items.Count(); ++i) {
    LPCITEMIDLIST rel = items.IdLists(i);
    Entry entry;
    entry.name = GetDisplayNameOf(folder.get(), rel, TUiDisplayNameKind::dnkInFolder);
    // The icon lookup needs an ID list that starts at the desktop, while rel starts at this
    // folder. The joined list is a new allocation and is freed in the same pass.
    LPITEMIDLIST abs = ConcatIdLists(nullptr, folderList, rel);
    entry.icon = GetIconIndex(abs, SHGFI_SMALLICON);
    ShellMemFree(abs);
    // Used in both directions: on entry the bits to ask about, on return those that hold for the
    // item.
    SFGAOF attrs = SFGAO_LINK | SFGAO_FOLDER;
    folder->GetAttributesOf(1, &rel, &attrs);
    entry.link = attrs & SFGAO_LINK;
    entry.folder = attrs & SFGAO_FOLDER;
    out.push_back(entry);
  }
  return out;
}

// Two columns of items under the large icons of the special folders.
class ShellView : public TCustomControl {
public:
  explicit ShellView(TComponent* owner) : TCustomControl(owner) {
    ControlStyle().Include(csOpaque);
    for (int csidl : {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_DRIVES, CSIDL_NETWORK}) {
      LPITEMIDLIST list = nullptr;
      // A special folder that is not available is left out, and the ones after it move one place
      // to the left in Paint.
      if (FAILED(SpecialFolderIdList(nullptr, csidl, list))) continue;
      places_.push_back({AbsIdListDisplayName(list), GetIconIndex(list, SHGFI_LARGEICON)});
      ShellMemFree(list);
    }
    // A null ID list stands for the desktop, the root of the namespace.
    desktop_ = ItemsOf(nullptr);
    LPITEMIDLIST drives = nullptr;
    SpecialFolderIdList(nullptr, CSIDL_DRIVES, drives);
    computer_ = ItemsOf(drives);
    ShellMemFree(drives);
  }

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->FillRect(ClientRect());
    c->Font()->SetName("Tahoma");
    c->Font()->SetSize(9);
    c->Brush()->SetStyle(bsClear);
    // These lists belong to the system and are shared, so they are not destroyed here. The indexes
    // stored in places_ fit the large list, those in Entry the small one.
    HIMAGELIST small = SystemImageList(TUiIconSize::isSmall), large = SystemImageList(TUiIconSize::isLarge);
    int x = 12;
    for (const Place& p : places_) {
      // A 32 pixel icon at x + 24 has its middle at x + 40, the point the name is centred on: a
      // name 60 pixels wide starts at x + 10.
      ImageList_Draw(large, p.icon, c->Handle(), x + 24, 10, ILD_NORMAL);
      int w = c->TextWidth(p.name);
      c->TextOut(x + 40 - w / 2, 46, p.name);
      x += 110;
    }
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(8, 70);
    c->LineTo(Width() - 8, 70);
    DrawColumn(c, small, 12, "Рабочий стол"_a, desktop_);
    DrawColumn(c, small, Width() / 2 + 6, "Компьютер"_a, computer_);
  }

private:
  void DrawColumn(TCanvas* c, HIMAGELIST small, int x, const AnsiString& title, const std::vector<Entry>& items) {
    c->Font()->SetStyle({fsBold});
    c->TextOut(x, 80, title);
    // Back to plain, or the item names below would be bold like the title.
    c->Font()->SetStyle({});
    int y = 102;
    for (const Entry& e : items) {
      // Items that do not fit are dropped, as there is no scrolling. At height 200 the rows at
      // 102, 122, 142 and 162 are drawn and 182 ends the loop.
      if (y > Height() - 20) break;
      // The macro moves the overlay's number into the style bits, so the link arrow is drawn over
      // the icon in the same call.
      unsigned style = e.link ? INDEXTOOVERLAYMASK(SHELL_OVERLAY_LINK) : ILD_NORMAL;
      ImageList_Draw(small, e.icon, c->Handle(), x, y, style);
      c->TextOut(x + 22, y + 1, e.name);
      y += 20;
    }
  }

  struct Place {
    AnsiString name;
    int icon;
  };
  std::vector<Place> places_;
  std::vector<Entry> desktop_, computer_;
};

// The owner frees the item, while the parent decides where it is shown; they may differ, as in the
// view submenu. The item is returned so that callers can attach OnClick.
TMenuItem* AddMenuItem(TComponent* owner, TMenuItem* parent, const AnsiString& caption) {
  auto* it = new TMenuItem(owner);
  it->SetCaption(caption);
  parent->Add(it);
  return it;
}

void SetRoot(TUiShellTree* tree, int csidl) {
  TUiShellLocator base;
  // The narrowing loses nothing for the four folders used here, whose numbers all lie below 256.
  base.SetCSIDL(static_cast<Byte>(csidl));
  tree->SetBaseFolder(&base);
}

// The browser page: its header, the places button and the filters at the
// top, the tree (129 pixels high) over the list.
struct Browser {
  // Plain pointers that own nothing: the form passed to MakeBrowser frees these controls.
  TPanel* page;
  TUiShellTree* tree;
  TUiShellList* list;
  TComboBox* filter;
};

Browser MakeBrowser(TForm* form) {
  Browser b{};
  b.page = new TPanel(form);
  b.page->SetParent(form);
  b.page->SetWidth(300);
  b.page->SetAlign(alLeft);
  b.page->SetBevelOuter(TBevelCut::bvNone);
  auto* header = new TPanel(form);
  header->SetParent(b.page);
  header->SetHeight(22);
  header->SetAlign(alTop);
  header->SetCaption("Обзор файлов"_a);
  auto* tools = new TPanel(form);
  tools->SetParent(b.page);
  tools->SetHeight(28);
  tools->SetAlign(alTop);
  tools->SetBevelOuter(TBevelCut::bvNone);

  b.tree = new TUiShellTree(form);
  b.tree->SetParent(b.page);
  b.tree->SetHeight(129);
  b.tree->SetAlign(alTop);
  b.tree->SetOptions(b.tree->Options() - TUiShellTreeOption::stoContextMenus -
                     TUiShellTreeOption::stoDynamicRefresh);
  b.list = new TUiShellList(form);
  b.list->SetParent(b.page);
  b.list->SetAlign(alClient);
  b.list->SetViewStyle(TViewStyle::vsReport);
  b.list->SetGridLines(true);
  b.list->SetShellTree(b.tree);
  // A double-clicked file is the owner's to open (here: named in the
  // caption); folders are not entered.
  b.list->OnDblClickOpen = [form, list = b.list](TObject*, bool& Handled) {
    // Set before the test, so the list's own opening is suppressed for folders and for an empty
    // selection too.
    Handled = true;
    if (TUiShellListData* d = list->GetSelectedItem(); d && FileExists(d->GetPathName()))
      form->SetCaption("Vellumar — "_a + d->GetPathName());
  };

  auto* places = new TPopupMenu(form);
  const std::pair<const char*, int> roots[] = {
      {"Рабочий стол", CSIDL_DESKTOP}, {"Мои документы", CSIDL_PERSONAL}, {"Диски", CSIDL_DRIVES},
      {"Сеть", CSIDL_NETWORK}};
  // The handlers run long after this loop has ended, so each one keeps its own copy of the tree
  // pointer and the folder number.
  for (const auto& [caption, csidl] : roots)
    AddMenuItem(form, places->Items(), Utf8ToAnsi(caption))->OnClick = [tree = b.tree, id = csidl](TObject*) {
      SetRoot(tree, id);
    };
  AddMenuItem(form, places->Items(), "-");
  TMenuItem* view = AddMenuItem(form, places->Items(), "Вид"_a);
  const std::pair<const char*, TViewStyle> styles[] = {
      {"Список", TViewStyle::vsList}, {"Значки", TViewStyle::vsIcon}, {"Таблица", TViewStyle::vsReport}};
  for (const auto& [caption, style] : styles) {
    TMenuItem* it = AddMenuItem(form, view, Utf8ToAnsi(caption));
    it->SetRadioItem(true);
    // Radio items with the same group index exclude one another, so checking one in OnClick clears
    // the mark on the others. The initial mark matches the view style set on the list above.
    it->SetGroupIndex(1);
    it->SetChecked(style == TViewStyle::vsReport);
    it->OnClick = [list = b.list, it, st = style](TObject*) {
      it->SetChecked(true);
      list->SetViewStyle(st);
    };
  }
  auto* button = new TButton(form);
  button->SetParent(tools);
  button->SetBounds(4, 2, 90, 24);
  button->SetCaption("Папки"_a);
  button->OnClick = [button, places](TObject*) {
    // Popup expects screen coordinates; the point (0, Height) is the button's lower left corner,
    // so the menu opens right under it.
    TPoint p = button->ClientToScreen(TPoint{0, button->Height()});
    places->Popup(p.X, p.Y);
  };

  // The folder-selection dialog: the chosen folder becomes the tree's root.
  auto* choose = new TButton(form);
  choose->SetParent(tools);
  choose->SetBounds(96, 2, 28, 24);
  choose->SetCaption("...");
  auto* dialog = new TUiSelectFolderDialog(form);
  choose->OnClick = [dialog, tree = b.tree](TObject*) {
    // Cancelling leaves the tree's root as it was.
    if (!dialog->Execute()) return;
    LPITEMIDLIST l = nullptr;
    if (SUCCEEDED(PathToIdList(dialog->GetSelectedPathName(), l))) {
      TUiShellLocator base;
      base.SetIdList(l);
      tree->SetBaseFolder(&base);
    }
    // Stands after SetBaseFolder, because the locator is given this list and the tree must have
    // taken its folder before the memory goes.
    ShellMemFree(l);
  };

  b.filter = new TComboBox(form);
  b.filter->SetParent(tools);
  b.filter->SetBounds(128, 3, 168, 22);
  b.filter->SetStyle(TComboBoxStyle::csDropDownList);
  // Static because OnSelect reads the table after this function has returned. The first string is
  // the label shown, the second the pattern given to the list.
  static const std::pair<const char*, const char*> filters[] = {
      {"Все файлы (*.*)", "*.*"},
      {"PHP files (*.php;*.php3*.php4*.phtml)", "*.php;*.php3;*.php4;*.phtml"},
      {"Perl files (*.pl;*.cgi)", "*.pl;*.cgi"},
      {"HTML files (*.htm;*.html;*.xhtml)", "*.htm;*.html;*.xhtml"},
      {"CSS files (*.css)", "*.css"},
      {"Java Script files (*.js)", "*.js"},
      {"Plain Text files (*.txt)", "*.txt"},
      {"XML files (*.xml; *.xsl)", "*.xml;*.xsl"}};
  for (const auto& f : filters) b.filter->Items()->Add(Utf8ToAnsi(f.first));
  b.filter->SetItemIndex(0);
  b.filter->OnSelect = [list = b.list, combo = b.filter](TObject*) {
    const int i = combo->ItemIndex();
    // The index is -1 when nothing is selected. The 8 is the length of the table and has to grow
    // with it.
    if (i >= 0 && i < 8) list->SetFileFilter(filters[i].second);
  };
  return b;
}

}  // namespace

// example_shell [FOLDER]: the shell tree on FOLDER (else the desktop), whose
// menu chooses the root; beside it the desktop's and the computer's items.
int main(int argc, char** argv) {
  Application->Initialize();
  Application->SetTitle("Vellumar shell example");
  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("Vellumar — оболочка"_a);
  form->SetBounds(40, 40, 900, 560);
  Browser browser = MakeBrowser(form);
  // The browser page is aligned left with a width of 300, so this view, aligned to the client
  // area, takes the rest.
  auto* view = new ShellView(form);
  view->SetParent(form);
  view->SetAlign(alClient);
  auto* bar = new TMainMenu(form);
  TMenuItem* root = AddMenuItem(form, bar->Items(), "&Корень"_a);
  const std::pair<const char*, int> places[] = {
      {"&Рабочий стол", CSIDL_DESKTOP}, {"&Документы", CSIDL_PERSONAL}, {"&Компьютер", CSIDL_DRIVES},
      {"&Сеть", CSIDL_NETWORK}};
  for (const auto& [caption, csidl] : places)
    AddMenuItem(form, root, Utf8ToAnsi(caption))->OnClick = [tree = browser.tree, id = csidl](TObject*) {
      SetRoot(tree, id);
    };
  form->SetMenu(bar);
  if (argc > 1) {
    LPITEMIDLIST l = nullptr;
    // If the path cannot be turned into an ID list, the tree keeps its default root and the window
    // still opens.
    if (SUCCEEDED(PathToIdList(FromNativePath(argv[1]), l))) {
      TUiShellLocator base;
      base.SetIdList(l);
      browser.tree->SetBaseFolder(&base);
    }
    ShellMemFree(l);
  }
  Application->Run();
  return 0;
}
