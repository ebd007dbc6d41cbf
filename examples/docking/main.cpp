// A form with a dock on each of its four sides and three dockable windows
// of fixed sizes, each painting its name: two on the top dock, one
// floating. Drag a window by its handle or its body to another dock, away
// from the docks to float it, or by its floating caption back; Ctrl held
// keeps it from docking; a double click floats or docks it again. Where
// the windows are is read from docking.ini beside the program when the form
// shows and written there when it closes.
//
//   docking-example [--outline]
//
// --outline moves and sizes the windows by an outline on the screen, the
// window following on release, instead of live.

#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarDock.h"

namespace {

// A window whose contents are a label of a fixed size, turned along a
// vertical dock.
class LabelBar : public TBarCustomDockableWindow {
public:
  LabelBar(TComponent* owner, const WideString& text, TPoint size, TColor fill)
      : TBarCustomDockableWindow(owner), size_(size), fill_(fill) {
    SetCaption(text);
  }
  TPoint ArrangeControls(TBarDockType type) override {
    vertical_ = type == dtLeftRight;
    return Size();
  }
  void GetBaseSize(TPoint& s) override { s = Size(); }

protected:
  void Paint() override {
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(fill_);
    Canvas()->FillRect(r);
    HDC dc = Canvas()->Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clBlack));
    if (!vertical_) DrawTextWide(dc, Caption(), -1, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }

private:
  TPoint Size() const { return vertical_ ? TPoint{size_.Y, size_.X} : size_; }
  TPoint size_;
  TColor fill_;
  bool vertical_ = false;
};

class DockForm : public TForm {
public:
  explicit DockForm(TComponent* owner) : TForm(owner) {
    SetCaption("Docking");
    SetColor(clWindow);
    TBarDock* top = AddDock("TopDock", dpTop);
    AddDock("BottomDock", dpBottom);
    AddDock("LeftDock", dpLeft);
    AddDock("RightDock", dpRight);
    auto* standard = new LabelBar(this, u"\u0421\u0442\u0430\u043D\u0434\u0430\u0440\u0442\u043D\u0430\u044F", {160, 22},
                                  RGB(0xDD, 0xEE, 0xFF));
    standard->SetName("Standard");
    standard->SetDragHandleStyle(dhDouble);
    standard->SetParent(top);
    auto* format = new LabelBar(this, u"Format", {120, 22}, RGB(0xEE, 0xFF, 0xDD));
    format->SetName("Format");
    format->SetDockPos(200);
    format->SetCloseButtonWhenDocked(true);
    format->SetParent(top);
    floating_ = new LabelBar(this, u"Tools", {140, 40}, RGB(0xFF, 0xEE, 0xDD));
    floating_->SetName("Tools");
    floating_->SetDefaultDock(top);
    floating_->SetParent(this);  // floats from its form once the form shows
    OnClose = [this](TObject*, TCloseAction&) {
      try {
        SaveDockPositionsToIni(this, IniPath(), "");
      } catch (const Exception& e) {
        ShowMessage(e.Message());
      }
    };
  }
  void DoShow() override {
    TForm::DoShow();
    if (!floating_->Floating()) {
      floating_->SetFloatingPosition(ClientToScreen(TPoint{180, 140}));
      floating_->MakeFloating(true);
    }
    if (!loaded_) {
      loaded_ = true;
      try {
        LoadDockPositionsFromIni(this, IniPath(), "");
      } catch (const Exception& e) {
        ShowMessage(e.Message());
      }
    }
  }

private:
  TBarDock* AddDock(const char* name, TBarDockPosition position) {
    auto* dock = new TBarDock(this);
    dock->SetName(name);
    dock->SetPosition(position);
    dock->SetFixAlign(true);
    dock->SetParent(this);
    return dock;
  }
  static AnsiString IniPath() { return ExtractFilePath(Application->ExeName()) + "docking.ini"; }
  LabelBar* floating_ = nullptr;
  bool loaded_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  DockForm* form = Application->CreateForm<DockForm>();
  form->SetBounds(60, 60, 560, 380);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--outline")
      for (int c = 0; c < form->ComponentCount(); ++c)
        if (auto* bar = dynamic_cast<TBarCustomDockableWindow*>(form->Components(c))) bar->SetSmoothDrag(false);
  Application->Run();
  return 0;
}
