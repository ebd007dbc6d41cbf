// Dockable tool panels: a multi dock at the left holding three panels
// (drag the edges between them, or the right edge to make them all wider),
// a standard dock at the bottom with a messages panel (drag its top edge),
// and a floating panel. Their places and sizes are read from panels.ini in
// the current folder at the start and written there at the end.
//
//   panels-example [--theme=Default|Stripes] [--bar] [--no-ini]
//
// --bar resizes with a halftone bar applied on release instead of live.

#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "themes/Skin.h"
#include "themes/SkinDkPanels.h"
#include "themes/SkinThemes.h"

namespace {

bool g_bar = false;
bool g_ini = true;

class MainForm : public TForm {
public:
  explicit MainForm(TComponent* owner) : TForm(owner) {
    SetCaption("Panels - " + GetCurrentThemeName());
    SetColor(clAppWorkSpace);
    auto* left = new TSkinMultiDock(this);
    left->SetName("LeftMultiDock");
    left->SetPosition(dpLeft);
    left->SetParent(this);
    auto* bottom = new TSkinDock(this);
    bottom->SetName("BottomDock");
    bottom->SetPosition(dpBottom);
    bottom->SetParent(this);
    const char16_t* names[] = {u"Files", u"Functions", u"Snippets"};
    for (int i = 0; i < 3; ++i) {
      TSkinDockablePanel* p = Panel("Side" + IntToStr(i + 1), names[i]);
      p->SetDockPos(i * 100);
      p->SetDockedWidth(150);
      p->SetParent(left);
    }
    TSkinDockablePanel* messages = Panel("Messages", u"Messages");
    messages->SetDockedHeight(90);
    messages->SetParent(bottom);
    floating_ = Panel("Clips", u"Clip board");
    floating_->SetFloatingWidth(180);
    floating_->SetFloatingHeight(120);
    floating_->SetParent(this);
    OnClose = [](TObject* sender, TCloseAction&) {
      if (!g_ini) return;
      try {
        SaveDockPositionsToIni(static_cast<TComponent*>(sender), "panels.ini", "");
      } catch (const Exception& e) {
        ShowMessage(e.Message());
      }
    };
  }
  void FloatPanel() {
    floating_->SetFloatingPosition(TPoint{Left() + Width() + 20, Top() + 40});
    floating_->MakeFloating(true);
  }

private:
  TSkinDockablePanel* Panel(const AnsiString& name, const char16_t* caption) {
    auto* p = new TSkinDockablePanel(this);
    p->SetName(name);
    p->SetCaption(caption);
    p->SetBorderSize(2);
    p->SetSmoothDockedResize(!g_bar);
    auto* memo = new TMemo(p);
    memo->SetAlign(alClient);
    memo->SetText(WideToAnsi(caption) + " panel");
    memo->SetParent(p);
    return p;
  }
  TSkinDockablePanel* floating_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  AnsiString theme = "Stripes";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--theme=", 0) == 0) theme = a.substr(8);
    if (a == "--bar") g_bar = true;
    if (a == "--no-ini") g_ini = false;
  }
  Application->Initialize();
  StartSkinThemes();
  StartSkin();
  SelectThemeByName(theme);
  MainForm* form = Application->CreateForm<MainForm>();
  form->SetBounds(60, 60, 640, 460);
  form->Show();
  form->FloatPanel();
  if (g_ini) LoadDockPositionsFromIni(form, "panels.ini", "");
  Application->Run();
  EndSkin();
  EndSkinThemes();
  return 0;
}
