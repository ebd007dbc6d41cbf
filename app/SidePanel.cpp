// The side panel: its frame with the library and browser pages, the
// dockable panel and the small tab set holding them in the main window,
// and the snippets dropped on the editors.

#include "app/SidePanel.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "app/SnippetLibrary.h"
#include "app/SymbolsDlg.h"
#include "controls/ToolPanel.h"
#include "controls/UiButton.h"
#include "controls/UiCmboBx.h"
#include "controls/UiPanel.h"
#include "controls/UiSplit.h"
#include "controls/UiTreeVw.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/shell/ShlObj.h"
#include "shell/UiShellList.h"
#include "shell/UiShellTree.h"
#include "tabs/DocTabSet.h"
#include "themes/SkinDkPanels.h"

namespace {

// Builds the side panel and connects it to the library file, the shell and the editors. Tree nodes
// carry plain numbers in their data pointers: a line index in the library tree, a text position in
// the outline. An edit changes the lines held by library_, then SaveLibrary writes them, then
// FillTree rebuilds the nodes, because an insert or a delete shifts the indexes the old nodes
// hold. The main window makes the frame in BuildSidePanel, and its tab index picks the page in
// front. The shell controls stay null until CreateShellTView runs, so code reaching them tests the
// pointer or calls that method first.
AnsiString Ru(const char* Utf8) { return Utf8ToAnsi(Utf8); }

struct TFilterEntry {
  const char* Caption;
  const char* Mask;
};

// The order is shared with the filter box: BuildBrowserPage adds the captions one by one, and the
// chosen index goes straight to FilterMask. A new entry also needs the array size and the limit of
// 8 in FilterMask changed.
constexpr TFilterEntry kFilters[8] = {
    {"Все файлы (*.*)", "*.*"},
    {"PHP files (*.php;*.php3*.php4*.phtml)", "*.php;*.php3;*.php4;*.phtml"},
    {"Perl files (*.pl;*.cgi)", "*.pl;*.cgi"},
    {"HTML files (*.htm;*.html;*.xhtml)", "*.htm;*.html;*.xhtml"},
    {"CSS files (*.css)", "*.css"},
    {"Java Script files (*.js)", "*.js"},
    {"Plain Text files (*.txt)", "*.txt"},
    {"XML files (*.xml; *.xsl)", "*.xml;*.xsl"},
};

// The panel's glyphs, 16 by 16 on a magenta that is left out, in the order
// of TFL_Panel::TImage.
TImageList* MakePanelImages(TComponent* Owner) {
  // One 16-pixel cell for each TImage value, imSnippet = 0 to imBrowse = 12. The glyph of value i
  // starts at x = 16 * i, so imBrowse is drawn from x = 192. A glyph out of place would shift the
  // pictures of the tabs, buttons and nodes.
  constexpr int kCount = 13;
  auto* list = new TImageList(Owner);
  list->SetSize(16, 16);
  TBitmap strip;
  strip.SetSize(16 * kCount, 16);
  TCanvas* c = strip.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, 16 * kCount, 16});
  // The rectangle is given relative to its cell, whose left edge is x. The brush and the pen keep
  // these colours afterwards, so the polygons below set both for themselves.
  auto box = [c](int x, TRect r, TColor fill, TColor ink) {
    c->Brush()->SetColor(fill);
    c->Pen()->SetColor(ink);
    c->Rectangle(x + r.Left, r.Top, x + r.Right, r.Bottom);
  };
  auto line = [c](int x, int x1, int y1, int x2, int y2, TColor ink) {
    c->Pen()->SetColor(ink);
    c->MoveTo(x + x1, y1);
    c->LineTo(x + x2, y2);
  };
  // Colours are written blue, green, red from the high byte down: the folder's 0x40C0F0 is red F0,
  // green C0, blue 40, a warm yellow.
  const TColor ink = static_cast<TColor>(0x404040);
  // A snippet: a page with lines.
  box(0, {3, 1, 13, 15}, clWhite, ink);
  // Draws three text lines, at y = 4, 7 and 10.
  for (int y = 4; y <= 11; y += 3) line(0, 5, y, 11, y, static_cast<TColor>(0xB06020));
  // A closed group: a folder.
  box(16, {1, 3, 7, 6}, static_cast<TColor>(0x40C0F0), ink);
  // Drawn after the folder's small tab, so that the body covers the tab's lower edge and the two
  // read as one shape.
  box(16, {1, 5, 15, 14}, static_cast<TColor>(0x40C0F0), ink);
  // An open group: a folder with its flap down.
  box(32, {1, 3, 7, 6}, static_cast<TColor>(0x40C0F0), ink);
  box(32, {1, 5, 13, 14}, static_cast<TColor>(0x80E0FF), ink);
  c->Brush()->SetColor(static_cast<TColor>(0x40C0F0));
  c->Pen()->SetColor(ink);
  c->Polygon({{32 + 3, 8}, {32 + 15, 8}, {32 + 12, 14}, {32 + 1, 14}});
  // The browser's tab: a folder with a file in front.
  box(48, {1, 4, 12, 13}, static_cast<TColor>(0x40C0F0), ink);
  box(48, {7, 6, 15, 15}, clWhite, ink);
  // The library's tab: a book.
  box(64, {2, 1, 14, 15}, static_cast<TColor>(0x3030A0), ink);
  line(64, 4, 2, 4, 14, static_cast<TColor>(0xC0C0FF));
  box(64, {6, 4, 12, 7}, clWhite, clWhite);
  // Add: a green cross.
  box(80, {7, 2, 10, 15}, static_cast<TColor>(0x20A020), static_cast<TColor>(0x107010));
  box(80, {2, 7, 15, 10}, static_cast<TColor>(0x20A020), static_cast<TColor>(0x107010));
  // Include: a page with an arrow in.
  box(96, {6, 1, 15, 15}, clWhite, ink);
  line(96, 1, 8, 10, 8, static_cast<TColor>(0xC04000));
  line(96, 7, 5, 10, 8, static_cast<TColor>(0xC04000));
  line(96, 7, 11, 10, 8, static_cast<TColor>(0xC04000));
  // Class: an orange block.
  box(112, {2, 2, 14, 14}, static_cast<TColor>(0x2090F0), static_cast<TColor>(0x104880));
  box(112, {5, 5, 11, 11}, static_cast<TColor>(0x80D0FF), static_cast<TColor>(0x104880));
  // Function: a purple diamond.
  c->Brush()->SetColor(static_cast<TColor>(0xA03080));
  c->Pen()->SetColor(static_cast<TColor>(0x601850));
  c->Polygon({{128 + 8, 1}, {128 + 15, 8}, {128 + 8, 15}, {128 + 1, 8}});
  // Variable: a teal square.
  box(144, {3, 3, 13, 13}, static_cast<TColor>(0xA0A020), static_cast<TColor>(0x606010));
  // Delete: a red cross.
  for (int i = 0; i < 2; ++i) {
    // Each diagonal is drawn twice, one pixel apart (from x = 3 and from x = 4), which makes the
    // strokes thicker.
    line(160, 3 + i, 3, 13 + i, 13, static_cast<TColor>(0x2020D0));
    line(160, 13 + i, 3, 3 + i, 13, static_cast<TColor>(0x2020D0));
  }
  // Edit: a pencil.
  for (int i = 0; i < 3; ++i) line(176, 3 + i, 13, 12 + i, 4, static_cast<TColor>(0x2080C0));
  line(176, 2, 14, 4, 12, ink);
  // Browse: a screen.
  box(192, {1, 2, 15, 12}, static_cast<TColor>(0xC08040), ink);
  box(192, {5, 12, 11, 15}, static_cast<TColor>(0xA0A0A0), ink);
  // Fuchsia becomes the transparent colour here, so no glyph may be painted with it.
  list->AddMasked(&strip, clFuchsia);
  return list;
}

// An empty Click leaves the button without a handler. The browse button is made that way, since it
// opens a drop-down menu instead.
TUiToolButton* ToolButton(TUiToolbar* Bar, int Image, const char* Hint, std::function<void()> Click) {
  auto* b = new TUiToolButton(Bar);
  b->SetParent(Bar);
  b->SetImageIndex(Image);
  b->SetHint(Ru(Hint));
  if (Click) b->OnClick = [Click](TObject*) { Click(); };
  return b;
}

TToolPanel* Header(TComponent* Owner, TWinControl* Parent, const char* Caption) {
  auto* h = new TToolPanel(Owner);
  h->SetParent(Parent);
  h->SetAlign(alTop);
  h->SetHeight(TToolPanel::BandHeight);
  h->SetCaption(Ru(Caption));
  return h;
}

TUiToolbar* ButtonRow(TComponent* Owner, TWinControl* Parent, TImageList* Images) {
  auto* bar = new TUiToolbar(Owner);
  bar->SetParent(Parent);
  bar->SetAlign(alTop);
  bar->SetImages(Images);
  bar->SetShowHint(true);
  return bar;
}

// Read-only keeps node captions from being edited in place, which would not reach the library's
// lines. The selection stays visible without focus because the tool buttons act on the selected
// node while the user is elsewhere.
TUiCustomTreeView* Tree(TComponent* Owner, TWinControl* Parent, TImageList* Images) {
  auto* t = new TUiCustomTreeView(Owner);
  t->SetParent(Parent);
  t->SetAlign(alClient);
  t->SetReadOnly(true);
  t->SetHideSelection(false);
  t->SetImages(Images);
  return t;
}

}  // namespace

// An index outside 0 to 7, such as the -1 of a box with nothing chosen, falls back to the first
// entry, which shows all files.
const char* TFL_Panel::FilterMask(int Index) {
  return Index >= 0 && Index < 8 ? kFilters[Index].Mask : kFilters[0].Mask;
}

// The images come before the pages because both hand them to their toolbars. library_ starts as an
// empty library, not null, so the handlers can use it before any file has been loaded.
TFL_Panel::TFL_Panel(TComponent* AOwner, TNoteForm* Form)
    : TFrame(AOwner), form_(Form), library_(std::make_unique<TSnippetLibrary>()) {
  SetName("FL_Panel");
  Images = MakePanelImages(this);
  BuildBrowserPage();
  BuildLibraryPage();
}

// Defined here, where TSnippetLibrary is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFL_Panel::~TFL_Panel() = default;

void TFL_Panel::BuildBrowserPage() {
  LF_Panel1 = new TPanel(this);
  LF_Panel1->SetName("LF_Panel1");
  LF_Panel1->SetParent(this);
  LF_Panel1->SetAlign(alClient);
  LF_Panel1->SetBevelOuter(bvNone);
  LF_Panel1->SetCaption("");
  ToolPanel1 = Header(this, LF_Panel1, "Обзор файлов");
  UiToolbar1 = ButtonRow(this, LF_Panel1, Images);

  BrowseMenu = new TPopupMenu(this);
  const char* roots[4] = {"Рабочий стол", "Мои документы", "Диски", "Сеть"};
  const int csidls[4] = {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_DRIVES, CSIDL_NETWORK};
  for (int i = 0; i < 4; ++i) {
    RootItems[i] = new TMenuItem(this);
    RootItems[i]->SetCaption(Ru(roots[i]));
    // A copy for each pass, captured by value, so every menu item keeps its own folder number
    // after the loop's arrays are gone.
    const int csidl = csidls[i];
    RootItems[i]->OnClick = [this, csidl](TObject*) { Item1Click(csidl); };
    BrowseMenu->Items()->Add(RootItems[i]);
  }
  auto* line = new TMenuItem(this);
  line->SetCaption("-");
  BrowseMenu->Items()->Add(line);
  auto* view = new TMenuItem(this);
  view->SetCaption(Ru("Вид"));
  BrowseMenu->Items()->Add(view);
  const char* views[3] = {"Список", "Значки", "Таблица"};
  for (int i = 0; i < 3; ++i) {
    ViewItems[i] = new TMenuItem(this);
    ViewItems[i]->SetCaption(Ru(views[i]));
    ViewItems[i]->SetRadioItem(true);
    // The shared group index makes the three views exclude each other: checking one in Item6Click
    // clears the mark on the others.
    ViewItems[i]->SetGroupIndex(1);
    ViewItems[i]->OnClick = [this, i](TObject*) { Item6Click(i); };
    view->Add(ViewItems[i]);
  }
  // Matches the report style that CreateShellTView gives the list, so the menu is right before any
  // view has been picked.
  ViewItems[2]->SetChecked(true);
  BtnBrowse = ToolButton(UiToolbar1, imBrowse, "Обзор", nullptr);
  BtnBrowse->SetToolStyle(TUiToolStyle::tsDropDown);
  BtnBrowse->SetDropDownMenu(BrowseMenu);

  cbFIlter = new TUiComboBox(this);
  cbFIlter->SetParent(UiToolbar1);
  cbFIlter->SetStyle(csDropDownList);
  cbFIlter->SetWidth(140);
  for (const TFilterEntry& f : kFilters) cbFIlter->Items()->Add(Ru(f.Caption));
  cbFIlter->SetItemIndex(0);
  cbFIlter->OnSelect = [this](TObject*) { cbFIlterSelect(); };

  SizePanel1 = new TUiSizePanel(this);
  SizePanel1->SetName("SizePanel1");
  SizePanel1->SetParent(LF_Panel1);
  SizePanel1->SetAlign(alTop);
  SizePanel1->SetHeight(160);
  SizePanel1->SetBevelOuter(bvNone);
  SizePanel1->SetCaption("");
}

void TFL_Panel::BuildLibraryPage() {
  LF_Panel2 = new TPanel(this);
  LF_Panel2->SetName("LF_Panel2");
  LF_Panel2->SetParent(this);
  // Both pages fill the same frame and lie on top of each other. ShowPage switches between them by
  // bringing one to the front, not by hiding the other.
  LF_Panel2->SetAlign(alClient);
  LF_Panel2->SetBevelOuter(bvNone);
  LF_Panel2->SetCaption("");
  ToolPanel2 = Header(this, LF_Panel2, "Инспектор кода");
  UiToolbar2 = ButtonRow(this, LF_Panel2, Images);
  BtnAdd = ToolButton(UiToolbar2, imAdd, "Добавить", [this] { BtnAdd1Click(); });
  BtnDel = ToolButton(UiToolbar2, imDelete, "Удалить", [this] { BtnDel1Click(); });
  BtnEdit = ToolButton(UiToolbar2, imEdit, "Изменить", [this] { BtnEdit1Click(); });
  CBFiles = new TUiComboBox(this);
  CBFiles->SetParent(UiToolbar2);
  CBFiles->SetStyle(csDropDownList);
  CBFiles->SetWidth(110);
  CBFiles->OnSelect = [this](TObject*) { CBFilesChange(); };

  // The outline below the library's tree, hidden until it is built.
  SizePanel2 = new TUiSizePanel(this);
  SizePanel2->SetName("SizePanel2");
  SizePanel2->SetParent(LF_Panel2);
  SizePanel2->SetAlign(alBottom);
  SizePanel2->SetHeight(180);
  SizePanel2->SetBevelOuter(bvNone);
  SizePanel2->SetCaption("");
  SizePanel2->SetVisible(false);
  tvCode = Tree(this, SizePanel2, Images);
  tvCode->OnDblClick = [this](TObject*) { tvCodeDblClick(); };

  TVInsert = Tree(this, LF_Panel2, Images);
  // The tree starts drags by itself; the editors recognise them by comparing the drag source with
  // this control.
  TVInsert->SetDragMode(dmAutomatic);
  TVInsert->OnDblClick = [this](TObject*) { TVInsertDblClick(); };
  TVInsert->OnExpanded = [](TObject*, TTreeNode* Node) {
    // The normal and the selected picture are set together, otherwise the folder would change its
    // glyph when the selection moved onto or off it.
    Node->SetImageIndex(imGroupOpen);
    Node->SetSelectedIndex(imGroupOpen);
  };
  TVInsert->OnCollapsed = [](TObject*, TTreeNode* Node) {
    Node->SetImageIndex(imGroupClosed);
    Node->SetSelectedIndex(imGroupClosed);
  };
  TVInsert->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
    // Only Delete without modifiers counts. Zeroing the key marks it as used, and the deletion
    // then goes through the same checks and question as the button.
    if (Key == VK_DELETE && Shift.Empty()) {
      Key = 0;
      BtnDel1Click();
    }
  };
}

// --- the library page ---------------------------------------------------------------------

void TFL_Panel::LoadFiles() {
  // The user's libraries (written where the program's folder cannot be)
  // and the program's, by name; the first library comes up at once.
  std::vector<AnsiString> files = ListDirectory(ProgramDataDir() + "Patterns/", "*.lbr", false);
  // A file present in both folders is listed once. Which copy gets read is decided later, by
  // DataFileToRead in CBFilesChange.
  for (const AnsiString& f : ListDirectory(UserDataDir() + "Patterns/", "*.lbr", false))
    if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  std::sort(files.begin(), files.end(),
            [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; });
  CBFiles->Items()->Clear();
  for (const AnsiString& f : files) {
    const AnsiString name = f.substr(0, f.find('.'));
    if (CBFiles->Items()->IndexOf(name) < 0) CBFiles->Items()->Add(name);
  }
  if (CBFiles->Items()->Count() > 0) {
    CBFiles->SetItemIndex(0);
    // Called directly, so loading the first library does not depend on the box raising OnSelect
    // for a change made in code. With no libraries found, nothing is loaded.
    CBFilesChange();
  }
}

void TFL_Panel::CBFilesChange() {
  const int index = CBFiles->ItemIndex();
  if (index < 0) return;
  const AnsiString name = CBFiles->Items()->Strings(index);
  const AnsiString path = DataFileToRead("Patterns\\" + name + ".lbr");
  if (!FileExists(path)) return;
  // The file is read into a new object, and library_ is replaced only once that has worked. After
  // a failed read, the old lines, libraryName_ and the tree still belong together.
  auto loaded = std::make_unique<TSnippetLibrary>();
  try {
    loaded->Load(path);
  } catch (const std::exception& e) {
    Application->MessageBox(e.what(), "Vellumar 2007", MB_OK | MB_ICONERROR);
    return;
  }
  library_ = std::move(loaded);
  libraryName_ = name;
  FillTree(-1);
}

// The data pointer is a number in disguise and must never be dereferenced. A missing node gives
// -1, which callers reject as out of range or pass on as "no line". The outline's positions are
// read back the same way.
int TFL_Panel::NodeLine(const TTreeNode* Node) {
  return Node ? static_cast<int>(reinterpret_cast<std::intptr_t>(Node->Data())) : -1;
}

// Reads the library's line instead of the node's picture or children, so a group with no snippets
// is still recognised. "Loops=" has its "=" at 5 and a length of 6, so 5 + 1 == 6 makes it a
// group; a line with no "=" is one too. The test agrees with the empty-text rule in
// TSnippetLibrary::Tree, and it needs the tree to be in step with the lines.
bool TFL_Panel::IsGroup(const TTreeNode* Node) const {
  if (!Node || Node->Level() != 0) return false;
  const int line = NodeLine(Node);
  if (line < 0 || line >= library_->Lines()->Count()) return false;
  const AnsiString& s = library_->Lines()->Strings(line);
  const auto eq = s.find('=');
  return eq == AnsiString::npos || eq + 1 == s.size();
}

void TFL_Panel::FillTree(int Select) {
  TTreeNodes* items = TVInsert->Items();
  items->BeginUpdate();
  items->Clear();
  TTreeNode* selected = nullptr;
  // Stores the index itself in the pointer-sized data field, so there is nothing to free when the
  // nodes are cleared.
  auto lineData = [](int Line) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(Line)); };
  for (const TSnippetNode& n : library_->Tree()) {
    TTreeNode* top = items->AddObject(nullptr, n.Name, lineData(n.Line));
    const int image = n.Group ? imGroupClosed : imSnippet;
    top->SetImageIndex(image);
    top->SetSelectedIndex(image);
    // Nodes are matched by line, not by name, so two snippets with the same name cannot be
    // confused. A Select of -1 matches nothing, since indexes start at 0.
    if (n.Line == Select) selected = top;
    for (const TSnippetNode& child : n.Children) {
      TTreeNode* node = items->AddChildObject(top, child.Name, lineData(child.Line));
      node->SetImageIndex(imSnippet);
      node->SetSelectedIndex(imSnippet);
      if (child.Line == Select) selected = node;
    }
  }
  items->EndUpdate();
  if (selected) {
    // Rebuilding makes new nodes, so the group around the selected snippet has to be opened again;
    // its OnExpanded handler then also sets the open folder glyph.
    if (selected->Parent()) selected->Parent()->Expand(false);
    selected->SetSelected(true);
    selected->MakeVisible();
  }
}

bool TFL_Panel::SnippetDragging() const { return TVInsert->Dragging(); }

// Serves both the double click and the drop on an editor. Groups are left out, whether or not they
// have children, and nothing happens without an open document.
void TFL_Panel::TVInsertDblClick() {
  TTreeNode* node = TVInsert->Selected();
  if (!node || node->HasChildren() || IsGroup(node) || !form_->HasDocuments()) return;
  const int line = NodeLine(node);
  if (line < 0 || line >= library_->Lines()->Count()) return;
  AnsiString text;
  int back = 0;
  // For the text "<b>|</b>" the mark is at 3 of 8 characters, so back is 8 - 3 - 1 = 4 and text
  // becomes "<b></b>"; going back 4 columns puts the caret between the tags.
  library_->SnippetText(line, text, back);
  form_->InsertTag(text, back);
}

bool TFL_Panel::SaveLibrary() {
  try {
    // The path is set anew before each save because the library may have been read from a place
    // other than the one it is to be written to.
    library_->SetPath(DataFileToWrite("Patterns\\" + libraryName_ + ".lbr"));
    library_->Save();
    return true;
  } catch (const std::exception& e) {
    // The file stays as it was, and the tree shows it again.
    Application->MessageBox(e.what(), "Vellumar 2007", MB_OK | MB_ICONERROR);
    // Reloading drops the change that could not be written and refills the tree. Callers therefore
    // call FillTree only on true; after a failure their line number may mean another entry.
    CBFilesChange();
    return false;
  }
}

void TFL_Panel::BtnAdd1Click() {
  // An empty library takes its first group at its end; otherwise the new
  // entry goes before the selected node's line and at its level, and a new
  // top-level entry is a group with its placeholder.
  TTreeNode* node = TVInsert->Selected();
  const bool empty = TVInsert->Items()->Count() == 0;
  // With entries in the tree but none selected there is no place to insert, so nothing happens.
  if (!node && !empty) return;
  const bool group = !node || node->Level() == 0;
  TSymbolsDlg dlg(this, TSymbolsDlg::TMode::Add, !node || IsGroup(node));
  if (dlg.ShowModal() != mrOk) return;
  const int line = library_->Insert(node ? NodeLine(node) : -1, dlg.EditName->Text(), dlg.EditText->Text(), group);
  if (SaveLibrary()) FillTree(line);
}

void TFL_Panel::BtnEdit1Click() {
  TTreeNode* node = TVInsert->Selected();
  if (!node) return;
  const int line = NodeLine(node);
  if (line < 0 || line >= library_->Lines()->Count()) return;
  const bool group = IsGroup(node);
  TSymbolsDlg dlg(this, TSymbolsDlg::TMode::Edit, group);
  const AnsiString& s = library_->Lines()->Strings(line);
  const auto eq = s.find('=');
  // Without an "=" the position is npos, and substr then takes the whole line as the name.
  dlg.EditName->SetText(s.substr(0, eq));
  if (!group && eq != AnsiString::npos) dlg.EditText->SetText(s.substr(eq + 1));
  if (dlg.ShowModal() != mrOk) return;
  // A group is written back with an empty text, which is what keeps it a group. The line is
  // replaced in place, so its index still fits for FillTree below.
  library_->Edit(line, dlg.EditName->Text(), group ? AnsiString() : dlg.EditText->Text());
  if (SaveLibrary()) FillTree(line);
}

void TFL_Panel::BtnDel1Click() {
  TTreeNode* node = TVInsert->Selected();
  // A group that still has snippets is refused: with its heading line gone, they would join the
  // group above, because Tree hangs each snippet under the last heading before it.
  if (!node || node->HasChildren()) return;
  const int line = NodeLine(node);
  if (line < 0 || line >= library_->Lines()->Count()) return;
  if (Application->MessageBox(Ru("Вы уверенны что хотите удалить выделенный пункт ?\t"), "Vellumar 2007",
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  TTreeNode* parent = node->Parent();
  const int parentLine = NodeLine(parent);
  library_->Delete(line);
  if (SaveLibrary()) FillTree(parent ? parentLine : -1);
}

// --- the outline --------------------------------------------------------------------------

void TFL_Panel::BuildOutline() {
  TTreeNodes* items = tvCode->Items();
  items->BeginUpdate();
  items->Clear();
  struct Root {
    const char* Caption;
    int Image;
    const std::vector<TOutlineEntry>* Entries;
  };
  // Without an editor the outline is built from an empty string. The positions stored in the nodes
  // belong to the text as it is now; later typing does not update them until the outline is built
  // again.
  Outline.Build(CurrentEditor ? CurrentEditor->Text() : AnsiString());
  const Root roots[4] = {{"Includes", imInclude, &Outline.Includes},
                         {"Functions", imFunction, &Outline.Functions},
                         {"Variables", imVariable, &Outline.Variables},
                         {"Classes", imClass, &Outline.Classes}};
  for (const Root& r : roots) {
    // The four headings carry no position. tvCodeDblClick skips them by testing for a parent, as a
    // null data pointer would otherwise read as position 0.
    TTreeNode* root = items->AddObject(nullptr, r.Caption, nullptr);
    root->SetImageIndex(r.Image);
    root->SetSelectedIndex(r.Image);
    for (const TOutlineEntry& e : *r.Entries) {
      TTreeNode* n = items->AddChildObject(root, e.Name, reinterpret_cast<void*>(static_cast<std::intptr_t>(e.Position)));
      n->SetImageIndex(r.Image);
      n->SetSelectedIndex(r.Image);
    }
  }
  items->EndUpdate();
  SizePanel2->SetVisible(true);
}

void TFL_Panel::tvCodeDblClick() {
  TTreeNode* node = tvCode->Selected();
  if (!node || !node->Parent() || !form_->HasDocuments()) return;
  // The keyword's 1-based position: the caret goes just before it.
  const int position = NodeLine(node);
  // Position 25 becomes character index 24; the lower limit turns a position of 0 into index 0
  // instead of -1.
  CurrentEditor->SetCaretXY(CurrentEditor->CharIndexToRowCol(std::max(0, position - 1)));
  CurrentEditor->EnsureCursorPosVisible();
  CurrentEditor->SetFocus();
}

// --- the browser page ---------------------------------------------------------------------

void TFL_Panel::ShowPage(int Index) {
  // Index 0 must stay the browser's tab, in the order BuildSidePanel adds the tabs; any other
  // index shows the library.
  if (Index == 0) {
    CreateShellTView();
    LF_Panel1->BringToFront();
  } else {
    LF_Panel2->BringToFront();
  }
}

void TFL_Panel::CreateShellTView() {
  // ShowPage and the root and view menu handlers all call in here, so a second call must not make
  // a second pair of controls.
  if (ShellTree) return;
  ShellTree = new TUiShellTree(this);
  ShellTree->SetName("ShellTree");
  ShellTree->SetParent(SizePanel1);
  ShellTree->SetAlign(alClient);
  ShellTree->SetHeight(129);
  TUiShellTreeOptions options = ShellTree->Options();
  options -= TUiShellTreeOption::stoContextMenus;
  options -= TUiShellTreeOption::stoDynamicRefresh;
  ShellTree->SetOptions(options);
  ShellList = new TUiShellList(this);
  ShellList->SetName("ShellList");
  ShellList->SetParent(LF_Panel1);
  ShellList->SetAlign(alClient);
  ShellList->SetViewStyle(TViewStyle::vsReport);
  ShellList->SetGridLines(true);
  // Picks up a filter chosen while the list did not exist yet; cbFIlterSelect ignores the choice
  // in that case.
  ShellList->SetFileFilter(FilterMask(cbFIlter->ItemIndex()));
  ShellList->OnDblClickOpen = [this](TObject*, bool& Handled) { UiShellList1DblClickOpen(Handled); };
  // Linked last, when the list already has its filter, view style and handler.
  ShellList->SetShellTree(ShellTree);
}

void TFL_Panel::UiShellList1DblClickOpen(bool& Handled) {
  // Files open in a new tab; folders are not entered.
  Handled = true;
  TUiShellListData* data = ShellList ? ShellList->GetSelectedItem() : nullptr;
  if (!data) return;
  const AnsiString path = data->GetPathName();
  if (path.empty() || !FileExists(path)) return;
  form_->N7Click(form_);
  form_->OpenFileInPage(path);
}

void TFL_Panel::Item1Click(int Csidl) {
  CreateShellTView();
  TUiShellLocator base;
  // The cast loses nothing: the four folder numbers the menu uses all fit in a byte.
  base.SetCSIDL(static_cast<Byte>(Csidl));
  ShellTree->SetBaseFolder(&base);
  // The list shows the new root at once (the tree selects it without a
  // word to the list).
  if (ShellTree->Items()->Count() == 0) return;
  if (auto* root = static_cast<TUiShellTreeData*>(ShellTree->Items()->Item(0)->Data()))
    ShellList->TreeFolderSelected(root->AbsIdList());
}

void TFL_Panel::Item6Click(int View) {
  // Checked first because View indexes both ViewItems and the styles below, which follow the order
  // of the menu's captions.
  if (View < 0 || View > 2) return;
  ViewItems[View]->SetChecked(true);
  CreateShellTView();
  const TViewStyle styles[3] = {TViewStyle::vsList, TViewStyle::vsIcon, TViewStyle::vsReport};
  ShellList->SetViewStyle(styles[View]);
}

void TFL_Panel::cbFIlterSelect() {
  if (ShellList) ShellList->SetFileFilter(FilterMask(cbFIlter->ItemIndex()));
}

// --- the main window's side ---------------------------------------------------------------

void TNoteForm::BuildSidePanel() {
  // The panel docked on the left: the frame over the small tab set.
  Tool_Panel = new TSkinDockablePanel(this);
  Tool_Panel->SetName("Tool_Panel");
  Tool_Panel->SetCaption(u"Tools");
  Tool_Panel->SetDockedWidth(193);
  Tool_Panel->SetMinClientWidth(100);
  Tool_Panel->SetParent(LeftMultiDock);

  Tool_Tab = new TDocTabSet(this);
  Tool_Tab->SetName("Tool_Tab");
  Tool_Tab->SetParent(Tool_Panel);
  Tool_Tab->SetAlign(alBottom);
  Tool_Tab->SetHeight(24);
  Tool_Tab->SetTabPosition(TDocTabPosition::pBottom);
  Tool_Tab->SetStartMargin(2);

  // The form is passed twice, as the owner that frees the frame and as the window the frame calls
  // to insert text and open files.
  FL_Panel = new TFL_Panel(this, this);
  FL_Panel->SetParent(Tool_Panel);
  FL_Panel->SetAlign(alClient);
  Tool_Tab->SetImages(FL_Panel->Images);
  // The order gives the tab indexes that ShowPage expects: 0 for the browser, 1 for the library.
  for (int image : {TFL_Panel::imBrowserTab, TFL_Panel::imLibraryTab}) {
    TTabCollectionItem* tab = Tool_Tab->DocTabs()->Add();
    tab->SetImageIndex(image);
    tab->SetCaption("");
  }
  Tool_Tab->OnChange = [this](TObject*, int NewTab, bool&) { Tool_TabChange(NewTab); };
  Tool_Tab->SetTabIndex(1);
  // Called outright, so the library is in front whether or not setting the tab index raised
  // OnChange; a repeated call does no harm. Starting on this page also puts off making the shell
  // controls.
  FL_Panel->ShowPage(1);
}

void TNoteForm::Tool_TabChange(int NewTab) { FL_Panel->ShowPage(NewTab); }

void TNoteForm::KeepEditorRoom() {
  // What the window's client area has across (down) less the other bars
  // aligned beside (above and below) the editors.
  const auto room = [this](TControl* Dock, bool Across) {
    int left = Across ? ClientWidth() : ClientHeight();
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      // The dock being limited is left out of the sum, since its own size is what is being worked
      // out; hidden bars take no room.
      if (c == Dock || !c->Visible()) continue;
      const TAlign a = c->Align();
      if (Across && (a == TAlign::alLeft || a == TAlign::alRight)) left -= c->Width();
      if (!Across && (a == TAlign::alTop || a == TAlign::alBottom)) left -= c->Height();
    }
    return left;
  };
  const auto hold = [](TSkinDockablePanel* Panel, int Room, bool Across) {
    if (!Panel) return;
    TPoint nc;
    Panel->GetDockedNCAreaSize(nc);
    // Say the window is 1000 wide, other side bars take 40, the editors must keep 300 and the
    // panel's frame takes 10: the client part may be 1000 - 40 - 300 - 10 = 650. In a very small
    // window the result could fall below the panel's minimum or even below zero; then the minimum
    // wins and the editors get less than their share.
    const int most = std::max(Room - (Across ? nc.X : nc.Y), Across ? Panel->MinClientWidth() : Panel->MinClientHeight());
    if (Across) {
      Panel->SetMaxClientWidth(most);
      // A new maximum alone is not relied on to shrink a panel that is already wider, so its
      // docked size is cut back here. A narrower panel keeps its width.
      if (Panel->DockedWidth() > most) Panel->SetDockedWidth(most);
    } else {
      Panel->SetMaxClientHeight(most);
      if (Panel->DockedHeight() > most) Panel->SetDockedHeight(most);
    }
  };
  hold(Tool_Panel, room(LeftMultiDock, true) - kEditorLeastWidth, true);
  hold(Debug_Panel, room(BottomMultiDock, false) - kEditorLeastHeight, false);
}

int TNoteForm::ToolTabCount() const { return Tool_Tab->DocTabs()->Count(); }
int TNoteForm::ToolTabIndex() const { return Tool_Tab->TabIndex(); }
void TNoteForm::SetToolTabIndex(int Index) { Tool_Tab->SetTabIndex(Index); }
bool TNoteForm::SidePanelVisible() const { return Tool_Panel->Visible(); }
void TNoteForm::SetSidePanelVisible(bool Value) { Tool_Panel->SetVisible(Value); }
void TNoteForm::SkinItem3Click() { FL_Panel->BuildOutline(); }

// The pointer is tested because the question can come before BuildSidePanel has made the frame.
bool TNoteForm::SnippetDragging() const { return FL_Panel && FL_Panel->SnippetDragging(); }

void TNoteForm::CodeEdit1DragOver(TObject* Sender, TObject* Source, int X, int Y, bool& Accept) {
  auto* e = dynamic_cast<TCustomCodeEdit*>(Sender);
  // Only snippets from the side panel come in here (the editor takes
  // text dragged from editors itself).
  Accept = e && FL_Panel && Source == FL_Panel->TVInsert && !e->ReadOnly();
  if (!Accept) return;
  // The caret follows the mouse.
  e->SetCaretXY(e->DisplayToBufferPos(e->PixelsToRowColumn(X, Y)));
}

void TNoteForm::CodeEdit1DragDrop(TObject* Sender, TObject* Source, int X, int Y) {
  auto* e = dynamic_cast<TCustomCodeEdit*>(Sender);
  // The conditions are tested again for the drop, with one more: the target must be the current
  // editor. The snippet is inserted through the form, not into Sender, so otherwise the caret
  // would move in one editor and the text could land in another.
  if (!e || !FL_Panel || Source != FL_Panel->TVInsert || e != CurrentEditor) return;
  e->SetCaretXY(e->DisplayToBufferPos(e->PixelsToRowColumn(X, Y)));
  FL_Panel->TVInsertDblClick();
}
