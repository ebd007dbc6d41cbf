// Themed toolbars on a themed dock: a menu bar with sub-menus (its View menu
// switches between the "Default" and "Stripes" themes while everything
// shows), a toolbar with images, a split button and a drop-down button, and
// a long toolbar that hides its tail behind a chevron in a narrow window,
// and a floating toolbar that snaps to the screen's edges.
//
//   themedbars-example [--theme=Default|Stripes]

#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "themes/Skin.h"
#include "themes/SkinThemes.h"
#include "toolbars/BarToolbar.h"

namespace {

// Four images of 16 by 16 drawn in code: a page, a folder, a disk, a star.
void DrawImages(TImageList* list) {
  TBitmap strip;
  strip.SetSize(64, 16);
  HDC dc = strip.Canvas()->Handle();
  auto box = [&](int image, TRect r, COLORREF fill) {
    OffsetRect(r, image * 16, 0);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  box(0, TRect{0, 0, 64, 16}, 0xFF00FF);
  box(0, TRect{3, 1, 13, 15}, 0x606060);
  box(0, TRect{4, 2, 12, 14}, 0xFFFFFF);
  box(1, TRect{1, 4, 15, 14}, 0x30A0E0);
  box(1, TRect{1, 2, 7, 5}, 0x30A0E0);
  box(2, TRect{2, 2, 14, 14}, 0x993300);
  box(2, TRect{5, 2, 11, 7}, 0xE0E0E0);
  box(3, TRect{7, 1, 9, 15}, 0x00C0FF);
  box(3, TRect{1, 7, 15, 9}, 0x00C0FF);
  box(3, TRect{4, 4, 12, 12}, 0x00A0FF);
  list->AddMasked(&strip, static_cast<TColor>(0xFF00FF));
}

class MainForm : public TForm {
public:
  explicit MainForm(TComponent* owner) : TForm(owner) {
    SetCaption("Themed bars - " + GetCurrentThemeName());
    SetColor(clAppWorkSpace);
    images_ = new TImageList(this);
    images_->SetSize(16, 16);
    DrawImages(images_);
    auto* dock = new TSkinDock(this);
    dock->SetPosition(dpTop);
    dock->SetParent(this);
    BuildMenuBar(dock);
    BuildStandard(dock);
    BuildLong(dock);
    BuildFloating();
  }
  // The floating toolbar leaves the form once the form shows.
  void FloatTools() {
    tools_->SetFloatingPosition(TPoint{Left() + Width() + 20, Top() + 40});
    tools_->MakeFloating(true);
  }

private:
  template <class T = TSkinItem>
  T* Add(TBarCustomItem* parent, const char16_t* caption, int image = -1) {
    auto* i = new T(this);
    i->SetCaption(caption);
    i->SetImageIndex(image);
    parent->Add(i);
    return i;
  }
  void Theme(const char* name) {
    SelectThemeByName(name);
    SetCaption("Themed bars - " + GetCurrentThemeName());
  }
  void BuildMenuBar(TBarDock* dock) {
    auto* bar = new TSkinToolbar(this);
    bar->SetCaption(u"Menu bar");
    bar->SetMenuBar(true);
    bar->SetFullSize(true);
    bar->SetProcessShortCuts(true);
    bar->SetImages(images_);
    TBarCustomItem* root = bar->Items();
    TBarCustomItem* file = Add<TSkinSubmenuItem>(root, u"&File");
    Add(file, u"&New\tCtrl+N", 0);
    Add(file, u"&Open...", 1);
    Add(file, u"&Save", 2);
    TBarCustomItem* recent = Add<TSkinSubmenuItem>(file, u"&Recent");
    Add(recent, u"&1 index.php");
    Add(recent, u"&2 style.css");
    file->Add(new TSkinSeparatorItem(this));
    Add(file, u"E&xit")->OnClick = MakeMethod<&MainForm::ExitClick>(this);
    TBarCustomItem* view = Add<TSkinSubmenuItem>(root, u"&View");
    TBarCustomItem* wrap = Add(view, u"&Word Wrap");
    wrap->SetAutoCheck(true);
    wrap->SetChecked(true);
    view->Add(new TSkinSeparatorItem(this));
    TBarCustomItem* plain = Add(view, u"&Default theme");
    TBarCustomItem* stripes = Add(view, u"&Stripes theme");
    for (TBarCustomItem* r : {plain, stripes}) {
      r->SetRadioItem(true);
      r->SetGroupIndex(1);
      r->SetAutoCheck(true);
    }
    (GetCurrentThemeName() == "Stripes" ? stripes : plain)->SetChecked(true);
    plain->OnClick = MakeMethod<&MainForm::DefaultClick>(this);
    stripes->OnClick = MakeMethod<&MainForm::StripesClick>(this);
    Add<TSkinSubmenuItem>(root, u"&Help");
    bar->SetParent(dock);
  }
  void BuildStandard(TBarDock* dock) {
    auto* bar = new TSkinToolbar(this);
    bar->SetCaption(u"Standard");
    bar->SetDockRow(1);
    bar->SetImages(images_);
    bar->SetChevronPriorityForNewItems(bcpLowest);
    TBarCustomItem* root = bar->Items();
    Add(root, u"&New", 0)->SetHint(u"New");
    auto* open = Add<TSkinSubmenuItem>(root, u"&Open", 1);
    open->SetDropdownCombo(true);
    open->SetHint(u"Open (the arrow lists recent files)");
    Add(open, u"&1 index.php");
    Add(open, u"&2 style.css");
    Add(root, u"&Save", 2)->SetHint(u"Save");
    root->Add(new TSkinSeparatorItem(this));
    auto* fav = Add<TSkinSubmenuItem>(root, u"Fa&vourites", 3);
    fav->SetOptions(fav->Options() + boDropdownArrow);
    fav->SetDisplayMode(nbdmImageAndText);
    Add(fav, u"&Home");
    Add(fav, u"&Work");
    TBarCustomItem* bold = Add(root, u"&Bold");
    bold->SetAutoCheck(true);
    bar->SetParent(dock);
  }
  void BuildLong(TBarDock* dock) {
    auto* bar = new TSkinToolbar(this);
    bar->SetCaption(u"Format");
    bar->SetDockRow(1);
    bar->SetDockPos(300);
    // Items added in code would each take the highest priority, so that
    // the first would be the first to go behind the chevron: the lowest
    // keeps them in their order and the tail goes first.
    bar->SetChevronPriorityForNewItems(bcpLowest);
    TBarCustomItem* root = bar->Items();
    for (const char16_t* c : {u"&Left", u"&Centre", u"&Right", u"&Justify", u"&Indent", u"&Outdent", u"&Upper",
                              u"Lo&wer", u"&Title"})
      Add(root, c);
    bar->SetParent(dock);
  }
  void BuildFloating() {
    auto* bar = new TSkinToolbar(this);
    tools_ = bar;
    bar->SetCaption(u"Tools");
    bar->SetImages(images_);
    bar->SetSnapDistance(8);  // moved near a screen edge it lands flush
    bar->SetCloseButtonWhenDocked(true);
    TBarCustomItem* root = bar->Items();
    Add(root, u"&Page", 0)->SetHint(u"Page");
    Add(root, u"&Folder", 1)->SetHint(u"Folder");
    Add(root, u"&Star", 3)->SetHint(u"Star");
    bar->SetParent(this);
  }
  void ExitClick(TObject*) { Close(); }
  void DefaultClick(TObject*) { Theme("Default"); }
  void StripesClick(TObject*) { Theme("Stripes"); }
  TImageList* images_ = nullptr;
  TSkinToolbar* tools_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  AnsiString theme = "Stripes";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--theme=", 0) == 0) theme = a.substr(8);
  }
  Application->Initialize();
  StartSkinThemes();
  StartSkin();
  SelectThemeByName(theme);
  MainForm* form = Application->CreateForm<MainForm>();
  form->SetBounds(60, 60, 560, 300);
  form->Show();
  form->FloatTools();
  Application->Run();
  EndSkin();
  EndSkinThemes();
  return 0;
}
