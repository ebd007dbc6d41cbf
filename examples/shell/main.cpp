// The shell tree with a menu that chooses its root (Desktop, Documents,
// Computer, Network), and Desktop's and Computer's items with the icons of
// the system image lists and their names.
//
//   example_shell [FOLDER]     the window, the tree on FOLDER

#include <memory>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Menus.h"
#include "shell/UiShellTree.h"
#include "shell/UiShellUtils.h"

namespace {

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
  if (FAILED(BindToFolder(folderList, folder))) return out;
  std::unique_ptr<IEnumIDList> e;
  if (FAILED(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e))) return out;
  TUiPidlList items;
  items.SetMalloc(ShellMalloc());
  items.SetShellFolder(folder);
  items.SetDuplicates(TDuplicates::dupAccept);
  LPITEMIDLIST item;
  while (e->Next(1, &item, nullptr) == S_OK) items.Add(item);
  items.SetSorted(true);
  for (int i = 0; i < items.Count(); ++i) {
    LPCITEMIDLIST rel = items.IdLists(i);
    Entry entry;
    entry.name = GetDisplayNameOf(folder.get(), rel, TUiDisplayNameKind::dnkInFolder);
    LPITEMIDLIST abs = ConcatIdLists(nullptr, folderList, rel);
    entry.icon = GetIconIndex(abs, SHGFI_SMALLICON);
    ShellMemFree(abs);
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
      if (FAILED(SpecialFolderIdList(nullptr, csidl, list))) continue;
      places_.push_back({AbsIdListDisplayName(list), GetIconIndex(list, SHGFI_LARGEICON)});
      ShellMemFree(list);
    }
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
    HIMAGELIST small = SystemImageList(TUiIconSize::isSmall), large = SystemImageList(TUiIconSize::isLarge);
    int x = 12;
    for (const Place& p : places_) {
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
    c->Font()->SetStyle({});
    int y = 102;
    for (const Entry& e : items) {
      if (y > Height() - 20) break;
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

TMenuItem* AddMenuItem(TForm* form, TMenuItem* parent, const AnsiString& caption) {
  auto* it = new TMenuItem(form);
  it->SetCaption(caption);
  parent->Add(it);
  return it;
}

}  // namespace

// example_shell [FOLDER]: the shell tree on FOLDER (else the desktop), whose
// menu chooses the root; beside it the desktop's and the computer's items.
int main(int argc, char** argv) {
  Application->Initialize();
  Application->SetTitle("Vellumar shell example");
  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("Vellumar — оболочка"_a);
  form->SetBounds(40, 40, 760, 460);
  auto* tree = new TUiShellTree(form);
  tree->SetParent(form);
  tree->SetWidth(260);
  tree->SetAlign(alLeft);
  auto* view = new ShellView(form);
  view->SetParent(form);
  view->SetAlign(alClient);
  auto* bar = new TMainMenu(form);
  TMenuItem* root = AddMenuItem(form, bar->Items(), "&Корень"_a);
  const std::pair<const char*, int> places[] = {
      {"&Рабочий стол", CSIDL_DESKTOP}, {"&Документы", CSIDL_PERSONAL}, {"&Компьютер", CSIDL_DRIVES},
      {"&Сеть", CSIDL_NETWORK}};
  for (const auto& [caption, csidl] : places)
    AddMenuItem(form, root, Utf8ToAnsi(caption))->OnClick = [tree, id = csidl](TObject*) {
      TUiShellLocator base;
      base.SetCSIDL(static_cast<Byte>(id));
      tree->SetBaseFolder(&base);
    };
  form->SetMenu(bar);
  if (argc > 1) {
    LPITEMIDLIST l = nullptr;
    if (SUCCEEDED(PathToIdList(FromNativePath(argv[1]), l))) {
      TUiShellLocator base;
      base.SetIdList(l);
      tree->SetBaseFolder(&base);
    }
    ShellMemFree(l);
  }
  Application->Run();
  return 0;
}
