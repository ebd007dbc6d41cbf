// The folder-selection form.

#include "shell/UiShellFolderForm.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gui/Canvas.h"

namespace {

constexpr int kImageSize = 16;
using TPicture16 = std::array<std::uint32_t, kImageSize * kImageSize>;

// Right and bottom are exclusive, and nothing is clipped, so the box must lie within 0 to 16. For
// example, 1, 4, 6, 6 paints columns 1 to 5 of rows 4 and 5.
void FillBox(TPicture16& p, int left, int top, int right, int bottom, std::uint32_t argb) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) p[static_cast<size_t>(y * kImageSize + x)] = argb;
}

// Four one-pixel strips along the inside of the box, with the same exclusive right and bottom as
// FillBox; hence the "- 1" for the far edges.
void Frame(TPicture16& p, int left, int top, int right, int bottom, std::uint32_t argb) {
  FillBox(p, left, top, right, top + 1, argb);
  FillBox(p, left, bottom - 1, right, bottom, argb);
  FillBox(p, left, top, left + 1, bottom, argb);
  FillBox(p, right - 1, top, right, bottom, argb);
}

// A yellow folder with a green plus at its top right.
TPicture16 NewFolderPicture() {
  // Later fills cover earlier ones, so each edge is drawn after the body it surrounds. The plus
  // takes rows 0 to 4 and columns 10 to 14: above the main box, which starts at row 5, and right
  // of the tab, which ends at column 6.
  TPicture16 p{};
  const std::uint32_t edge = 0xFF7F5F10, body = 0xFFF0C850, light = 0xFFFFE9A0;
  FillBox(p, 1, 4, 6, 6, body);   // the tab
  Frame(p, 1, 3, 7, 6, edge);
  FillBox(p, 1, 5, 14, 14, body);
  FillBox(p, 2, 6, 13, 7, light);
  Frame(p, 1, 5, 14, 14, edge);
  const std::uint32_t plus = 0xFF108010;
  FillBox(p, 10, 0, 15, 1, 0);
  FillBox(p, 12, 0, 13, 5, plus);
  FillBox(p, 10, 2, 15, 3, plus);
  return p;
}

// A red cross.
TPicture16 DeletePicture() {
  TPicture16 p{};
  const std::uint32_t red = 0xFFC81E1E, dark = 0xFF801010;
  // Both diagonals are two pixels wide. Row 2 gets columns 2 and 3 from one and 13 and 12 from the
  // other; in row 13 the second reaches down to column 1, so no index leaves its row.
  for (int i = 2; i < 14; ++i) {
    for (int d = 0; d < 2; ++d) {
      p[static_cast<size_t>(i * kImageSize + i + d)] = d ? dark : red;
      p[static_cast<size_t>(i * kImageSize + (15 - i) - d)] = d ? dark : red;
    }
  }
  return p;
}

// The same picture in greys, lighter: the disabled look.
TPicture16 Disabled(const TPicture16& p) {
  TPicture16 g{};
  for (size_t i = 0; i < p.size(); ++i) {
    const std::uint32_t c = p[i];
    // A fully transparent pixel stays 0, so the grey picture keeps the outline of the coloured
    // one.
    if ((c >> 24) == 0) continue;
    const unsigned r = (c >> 16) & 0xFF, gr = (c >> 8) & 0xFF, b = c & 0xFF;
    // Brightness from 0 to 255 is squeezed into 96 to 255: black gives 96, and white gives 96 +
    // 255 * 5 / 8 = 255. The result fits one byte, as the shifts below need.
    const unsigned v = 96 + (r * 30 + gr * 59 + b * 11) / 100 * 5 / 8;
    g[i] = 0xFF000000u | (v << 16) | (v << 8) | v;
  }
  return g;
}

void AddPicture(TImageList* List, const TPicture16& p) {
  ImageList_AddArgb(List->Handle(), kImageSize, kImageSize, p.data());
}

// Keeps the closing slash: "/a/b.txt" gives "/a/", and a bare name gives an empty string.
// MinimizePath relies on this to cut the name off by length.
AnsiString DirPartOf(const AnsiString& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == AnsiString::npos ? AnsiString() : Path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shortening

AnsiString ShortenDirPart(const AnsiString& Dir) {
  // The steps for "/a/b/" are "/.../b/", then "/.../". Each call drops the first real folder and
  // leaves the mark in its place; a lone root slash gives way to nothing.
  if (Dir == "/") return AnsiString();
  AnsiString d = Dir;
  const bool rooted = !d.empty() && d[0] == '/';
  if (rooted) d.erase(0, 1);
  // A mark left by an earlier step goes first (a folder whose name begins
  // with "." is a folder like any other).
  if (d.compare(0, 4, ".../") == 0) d.erase(0, 4);
  const size_t slash = d.find('/');
  // With no slash left there is no folder to replace, so the mark goes as well: ".../" becomes
  // empty.
  if (slash == AnsiString::npos) d.clear();
  else d = ".../" + d.substr(slash + 1);
  if (rooted) d.insert(0, "/");
  return d;
}

// Tries ever shorter forms until one fits. "C:/a/b/f" becomes "C:/.../b/f", "C:/.../f", ".../f"
// and at last "f". The name itself is not cut, so the result can still be wider than MaxWidth.
AnsiString MinimizePath(const AnsiString& Path, TCanvas* Canvas, int MaxWidth) {
  AnsiString result = Path;
  AnsiString drive;
  AnsiString rest = Path;
  if (Path.size() >= 2 && Path[1] == ':') {
    drive = Path.substr(0, 2);
    rest = Path.substr(2);
  }
  AnsiString dir = DirPartOf(rest);
  const AnsiString name = rest.substr(dir.size());
  while ((!dir.empty() || !drive.empty()) && Canvas->TextWidth(result) > MaxWidth) {
    // With no named folder left, the drive and the root slash go together in one step.
    if (dir == "/.../") {
      drive.clear();
      dir = ".../";
    } else if (!dir.empty()) {
      const AnsiString shorter = ShortenDirPart(dir);
      // A part that no longer changes ends the shortening.
      if (shorter == dir) break;
      dir = shorter;
    } else {
      // Reached when a drive is left without a folder part: "C:f" becomes "f".
      drive.clear();
    }
    result = drive + dir + name;
  }
  return result;
}

// ---------------------------------------------------------------------------
// The form

TUiSelectFolderForm::TUiSelectFolderForm(TComponent* AOwner) : TForm(AOwner) {
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSizeable);
  SetBorderIcons({biSystemMenu, biMaximize});
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  SetClientWidth(358);
  SetClientHeight(325);
  Constraints()->SetMinWidth(366);
  Constraints()->SetMinHeight(340);

  ImageList1 = new TImageList(this);
  ImageList1->SetSize(kImageSize, kImageSize);
  const TPicture16 newFolder = NewFolderPicture(), del = DeletePicture();
  // The order fixes the indexes the buttons use: 0 and 1 for the new-folder picture and its grey
  // copy, 2 and 3 for the delete picture and its grey copy.
  AddPicture(ImageList1, newFolder);
  AddPicture(ImageList1, Disabled(newFolder));
  AddPicture(ImageList1, del);
  AddPicture(ImageList1, Disabled(del));

  BtnNewFolder = new TUiToolButton(this);
  BtnNewFolder->SetParent(this);
  BtnNewFolder->SetBounds(8, 4, 101, 25);
  BtnNewFolder->SetShowCaption(true);
  BtnNewFolder->SetImages(ImageList1);
  BtnNewFolder->SetImageIndex(0);
  BtnNewFolder->SetDisabledIndex(1);
  BtnNewFolder->SetCaption("Create Folder");
  BtnNewFolder->OnClick = [this](TObject* Sender) { CreateBtnClick(Sender); };

  BtnDeleteFolder = new TUiToolButton(this);
  BtnDeleteFolder->SetParent(this);
  BtnDeleteFolder->SetBounds(117, 4, 68, 25);
  BtnDeleteFolder->SetShowCaption(true);
  BtnDeleteFolder->SetImages(ImageList1);
  BtnDeleteFolder->SetImageIndex(2);
  BtnDeleteFolder->SetDisabledIndex(3);
  BtnDeleteFolder->SetCaption("&Delete");
  BtnDeleteFolder->OnClick = [this](TObject* Sender) { DeleteBtnClick(Sender); };

  ShellTree = new TUiShellTree(this);
  // Starts without options, so stoAutoFill is off too; DoShow adds it and fills the tree once the
  // caller has set the folders.
  ShellTree->SetOptions({});
  ShellTree->SetParent(this);
  ShellTree->SetBounds(8, 32, 341, 241);
  ShellTree->SetDragMode(dmAutomatic);
  ShellTree->SetHideSelection(false);
  ShellTree->SetIndent(19);
  ShellTree->OnChange = [this](TObject* Sender, TTreeNode* Node) { ShellTreeChange(Sender, Node); };

  UiStatusBar1 = new TUiStatusBar(this);
  UiStatusBar1->SetParent(this);
  UiStatusBar1->SetSimpleStatus(true);

  ButtonPanel = new TPanel(this);
  ButtonPanel->SetParent(this);
  ButtonPanel->SetBevelOuter(bvNone);
  ButtonPanel->SetCaption("");
  ButtonPanel->SetHeight(29);
  ButtonPanel->SetAlign(alBottom);

  OkBtn = new TButton(this);
  OkBtn->SetParent(ButtonPanel);
  OkBtn->SetBounds(196, 2, 75, 23);
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);

  CancelBtn = new TButton(this);
  CancelBtn->SetParent(ButtonPanel);
  CancelBtn->SetBounds(276, 2, 75, 23);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  // The texts of the form.
  OkBtn->SetCaption("OK");
  CancelBtn->SetCaption("Cancel");
  BtnNewFolder->SetCaption("Create Folder");
  BtnDeleteFolder->SetCaption("Delete");
  if (Caption().empty()) SetCaption("Browse for Folder");

  // The keys go to the tree first.
  SetActiveControl(ShellTree);
  OnResize = [this](TObject* Sender) { FormResize(Sender); };
  // Must come last: it uses the tree, the button panel and both tool buttons.
  FormCreate(this);
}

TUiSelectFolderForm::~TUiSelectFolderForm() {
  // The tree's events may come while its nodes go; the form's parts are
  // going too.
  if (ShellTree) ShellTree->OnChange = nullptr;
  OnResize = nullptr;
}

void TUiSelectFolderForm::FormCreate(TObject*) {
  ShellTree->SetShowRoot(true);
  // Below everything else at the bottom: the OK/Cancel row becomes the
  // lowest bottom-aligned control, under the status bar.
  ButtonPanel->SetTop(Height());
  FormResize(this);
}

void TUiSelectFolderForm::CreateWnd() { TForm::CreateWnd(); }

void TUiSelectFolderForm::SetOptions(TUiSelectFolderDialogOptions Value) {
  using O = TUiSelectFolderDialogOption;
  using T = TUiShellTreeOption;
  options_ = Value;
  const bool buttons = Value.Contains(O::sfdoCreateDeleteButtons);
  BtnNewFolder->SetVisible(buttons);
  BtnDeleteFolder->SetVisible(buttons);
  // Starts from the tree's present options, so one without a partner in the table, such as
  // stoAutoFill, keeps its setting.
  TUiShellTreeOptions tree = ShellTree->Options();
  const std::pair<O, T> map[] = {{O::sfdoContextMenus, T::stoContextMenus},
                                 {O::sfdoIncludeNonFolders, T::stoIncludeNonFolders},
                                 {O::sfdoOleDrag, T::stoOleDrag},
                                 {O::sfdoOleDrop, T::stoOleDrop},
                                 {O::sfdoVirtualFolders, T::stoVirtualFolders},
                                 {O::sfdoShowHidden, T::stoShowHidden}};
  for (const auto& [option, treeOption] : map) {
    if (Value.Contains(option)) tree.Include(treeOption);
    else tree.Exclude(treeOption);
  }
  ShellTree->SetOptions(tree);
  ShellTree->SetReadOnly(Value.Contains(O::sfdoReadOnly));
  // An index of -1 shows the button without a picture; 0 and 2 are the places given in the
  // constructor.
  BtnNewFolder->SetImageIndex(Value.Contains(O::sfdoCreateFolderIcon) ? 0 : -1);
  BtnDeleteFolder->SetImageIndex(Value.Contains(O::sfdoDeleteFolderIcon) ? 2 : -1);
  // Hiding or showing the tool buttons moves the upper edge of the tree.
  FormResize(this);
}

void TUiSelectFolderForm::DoShow() {
  Font()->SetName("MS Sans Serif");
  ShellTree->SetOptions(ShellTree->Options() + TUiShellTreeOption::stoAutoFill);
  // Filled before the inherited show and OnFormShow, so a handler of that event already finds
  // nodes and a selection.
  ShellTree->FillTree();
  // The fill selects quietly: the buttons and the status line follow the
  // first selection too.
  if (TTreeNode* sel = ShellTree->Selected()) ShellTreeChange(ShellTree, sel);
  TForm::DoShow();
  if (OnFormShow) OnFormShow(this);
}

void TUiSelectFolderForm::DoHide() {
  TForm::DoHide();
  if (OnFormClose) OnFormClose(this);
}

void TUiSelectFolderForm::ShowPath(TTreeNode* Node) {
  auto* data = Node ? static_cast<TUiShellTreeData*>(Node->Data()) : nullptr;
  // Without a record the status line keeps its last text.
  if (!data) return;
  UiStatusBar1->SetSimpleCaption(MinimizePath(data->GetPathName(), UiStatusBar1->Canvas(), UiStatusBar1->Width() - 20));
}

void TUiSelectFolderForm::FormResize(TObject*) {
  if (!ShellTree || !ButtonPanel) return;
  int top = 8;
  // The tree starts below the first visible tool button: 4 + 25 + 4 = 33 with the bounds from the
  // constructor, or 8 when both are hidden.
  if (BtnNewFolder->Visible()) top = BtnNewFolder->Top() + BtnNewFolder->Height() + 4;
  else if (BtnDeleteFolder->Visible()) top = BtnDeleteFolder->Top() + BtnDeleteFolder->Height() + 4;
  const int bottom = ButtonPanel->Top() - 4;
  // A very low form would give a negative height; it is held at 0.
  ShellTree->SetBounds(ShellTree->Left(), top, Width() - 24, std::max(0, bottom - top));
  const int right = ShellTree->Left() + ShellTree->Width();
  // Placed from the right edge of the tree inwards. With that edge at 349 and buttons 75 wide,
  // Cancel goes to 266 and OK to 183.
  CancelBtn->SetLeft(right - 8 - CancelBtn->Width());
  OkBtn->SetLeft(CancelBtn->Left() - 8 - OkBtn->Width());
  // The status line's width may have changed, so the path is shortened again from its full text.
  if (TTreeNode* sel = ShellTree->Selected()) ShowPath(sel);
}

void TUiSelectFolderForm::ShellTreeChange(TObject*, TTreeNode* Node) {
  auto* data = Node ? static_cast<TUiShellTreeData*>(Node->Data()) : nullptr;
  if (!data) return;
  ShowPath(Node);
  const bool hasPath = !data->GetPathName().empty();
  BtnNewFolder->SetEnabled(hasPath);
  // A place without a path allows neither button, and the tree's very first node cannot be deleted
  // from here.
  BtnDeleteFolder->SetEnabled(hasPath && Node->AbsoluteIndex() != 0);
  if (OnSelChange) OnSelChange(this, data->AbsIdList());
}

void TUiSelectFolderForm::CreateBtnClick(TObject*) { ShellTree->CreateNewFolder(); }

void TUiSelectFolderForm::DeleteBtnClick(TObject*) {
  ShellTree->InvokeVerb(ShellTree->Selected(), "delete");
  // The verb works on the folder itself, not on the nodes, so the tree is read again to follow it.
  ShellTree->Refresh();
}
