// Themed items on a "Stripes" toolbar: a tool palette of six drawing tools,
// a button whose popup is a colour palette, a combo box listing the
// screen's fonts (typing completes a name), an edit, a password edit and a
// label. What is chosen shows in the window's title.
//
//   themeditems-example [--theme=Default|Stripes]

#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinThemes.h"
#include "themes/SkinToolPals.h"
#include "toolbars/BarToolbar.h"

namespace {

// Six tool images of 16 by 16 drawn in code: a pen, a box, a circle, a
// line, a fill and an eraser.
void DrawTools(TImageList* list) {
  // The six images lie side by side in one strip, 6 * 16 = 96 pixels wide, so a single AddMasked
  // call at the end can take them all.
  TBitmap strip;
  strip.SetSize(96, 16);
  HDC dc = strip.Canvas()->Handle();
  // Takes a rectangle in the image's own 0 to 16 coordinates and shifts its private copy by image
  // * 16: the fill image's {3, 6, 13, 14} lands at x 67 to 77 of the strip. FillRect leaves out
  // the right and bottom edges.
  auto box = [&](int image, TRect r, COLORREF fill) {
    OffsetRect(r, image * 16, 0);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  // The ground must go first, since every later box paints over it. What stays in this colour
  // becomes transparent through AddMasked, so no tool may be drawn in it.
  box(0, TRect{0, 0, 96, 16}, 0xFF00FF);
  // Ten 2 x 2 squares climb one pixel a step, from (3, 12) to (12, 3). The fills are COLORREFs,
  // with red in the low byte, so this one is a dark red.
  for (int i = 0; i < 10; ++i) box(0, TRect{3 + i, 12 - i, 5 + i, 14 - i}, 0x202080);
  box(1, TRect{2, 3, 14, 13}, 0x404040);
  // Inset by one pixel on each side, the white leaves a one-pixel outline of the box before it.
  box(1, TRect{3, 4, 13, 12}, 0xFFFFFF);
  box(2, TRect{4, 2, 12, 14}, 0x208020);
  box(2, TRect{2, 4, 14, 12}, 0x208020);
  for (int i = 0; i < 12; ++i) box(3, TRect{2 + i, 2 + i, 4 + i, 4 + i}, 0x800000);
  box(4, TRect{3, 6, 13, 14}, 0x00A0E0);
  box(4, TRect{6, 2, 10, 6}, 0x606060);
  box(5, TRect{2, 6, 14, 12}, 0xC0C0FF);
  box(5, TRect{2, 6, 6, 12}, 0x4040C0);
  list->AddMasked(&strip, static_cast<TColor>(0xFF00FF));
}

// The three builders each fill one toolbar and dock it; the handlers they install all report
// through Show. Items, bars and images are created with the form as owner.
class MainForm : public TForm {
public:
  // The images are drawn before the builders run because BuildTools and BuildFind hand tools_ to
  // their bars. The title takes the theme's name as it is now, so the theme has to be selected
  // before the form is created.
  explicit MainForm(TComponent* owner) : TForm(owner) {
    SetCaption("Themed items - " + GetCurrentThemeName());
    SetColor(clAppWorkSpace);
    tools_ = new TImageList(this);
    tools_->SetSize(16, 16);
    DrawTools(tools_);
    auto* dock = new TSkinDock(this);
    dock->SetPosition(dpTop);
    dock->SetParent(this);
    BuildFormat(dock);
    BuildTools(dock);
    BuildFind(dock);
  }

private:
  // Replaces the whole title, so the first choice drops the theme's name from it. It also hides
  // the form's inherited Show() inside this class.
  void Show(const WideString& what) { SetCaption("Themed items - " + WideToAnsi(what)); }

  void BuildFormat(TBarDock* dock) {
    auto* bar = new TSkinToolbar(this);
    bar->SetCaption(u"Format");
    auto* label = new TSkinLabelItem(this);
    label->SetCaption(u"&Font:");
    label->SetMargin(2);
    bar->Items()->Add(label);
    auto* fonts = new TSkinComboBoxItem(this);
    fonts->SetEditWidth(160);
    fonts->SetMaxVisibleItems(12);
    fonts->SetHint(u"Font name");
    TStringListW names;
    // The screen's fonts are read once, while the bar is built.
    names.Assign(Screen->Fonts());
    fonts->SetLines(&names);
    fonts->SetText(u"Arial");
    // A pick from the list is read back from the item, while typed text arrives as the handler's
    // argument; the two titles differ so that the route taken is visible.
    fonts->OnItemClick = [this, fonts](TObject*) { Show(u"font " + fonts->Text()); };
    fonts->OnAcceptText = [this](TObject*, WideString& text, bool&) { Show(u"font typed " + text); };
    bar->Items()->Add(fonts);
    auto* color = new TSkinSubmenuItem(this);
    color->SetCaption(u"&Colour");
    color->SetToolBoxPopup(true);
    color->SetOptions(color->Options() + boDropdownArrow);
    auto* palette = new TSkinColorPalette(this);
    palette->OnChange = [this, palette](TObject*) { Show(u"colour " + SkinColorToString(palette->Color())); };
    // The palette goes into the button's item, not the bar's, which puts it in the popup.
    color->Add(palette);
    bar->Items()->Add(color);
    bar->SetParent(dock);
  }

  void BuildTools(TBarDock* dock) {
    auto* bar = new TSkinToolbar(this);
    bar->SetCaption(u"Tools");
    bar->SetDockRow(1);
    bar->SetImages(tools_);
    auto* palette = new TSkinToolPalette(this);
    // Six columns in one row, one cell for each image of DrawTools; the hint names below follow
    // the same order.
    palette->SetColCount(6);
    palette->SetRowCount(1);
    palette->SetOptions(palette->Options() + boShowHint);
    palette->SelectedCell = TSkinCell{0, 0};
    palette->OnGetCellHint = [](TObject*, int col, int, WideString& hint) {
      static const char16_t* names[] = {u"Pen", u"Box", u"Circle", u"Line", u"Fill", u"Eraser"};
      // The range check keeps a column outside the six names from indexing past the array; it gets
      // an empty hint.
      hint = col >= 0 && col < 6 ? names[col] : u"";
    };
    palette->OnCellClick = [this](TObject*, int col, int row, bool&) {
      Show(AnsiToWide("tool " + std::to_string(col) + "," + std::to_string(row)));
    };
    bar->Items()->Add(palette);
    bar->SetParent(dock);
  }

  void BuildFind(TBarDock* dock) {
    auto* bar = new TSkinToolbar(this);
    bar->SetCaption(u"Find");
    bar->SetDockRow(1);
    // The row is shared with the Tools bar, and the offset places this bar further along it.
    bar->SetDockPos(260);
    bar->SetImages(tools_);
    auto* find = new TSkinEditItem(this);
    find->SetEditWidth(120);
    find->SetShowImage(true);
    find->SetImageIndex(3);
    find->SetText(u"needle");
    find->OnAcceptText = [this](TObject*, WideString& text, bool&) { Show(u"find " + text); };
    bar->Items()->Add(find);
    // This edit gets no handler, so its text never reaches the title.
    auto* password = new TSkinEditItem(this);
    password->SetEditWidth(90);
    password->SetPassword(true);
    password->SetText(u"secret");
    bar->Items()->Add(password);
    bar->SetParent(dock);
  }

  TImageList* tools_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  AnsiString theme = "Stripes";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The prefix is 8 characters long, so "--theme=Default" yields "Default". The last such
    // argument wins and others are ignored.
    if (a.rfind("--theme=", 0) == 0) theme = a.substr(8);
  }
  Application->Initialize();
  StartSkinThemes();
  StartSkin();
  // Selected after the skin starts and before the form exists, because the form's constructor puts
  // the current theme's name in the title.
  SelectThemeByName(theme);
  MainForm* form = Application->CreateForm<MainForm>();
  form->SetBounds(60, 60, 640, 320);
  Application->Run();
  EndSkin();
  EndSkinThemes();
  return 0;
}
