// The program's entry: a later start hands its files to the running
// instance and ends without a window; the first start builds the
// application (the highlighter data module, then the main window) and runs
// its loop.

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/NoteForm.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/FontSetup.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceLink.h"
#include "platform/gui/WebBrowser.h"
#include "themes/Skin.h"
#include "toolbars/BarAcc.h"

int main(int argc, char** argv) {
  // Before anything starts a thread or the window system (the web engine's
  // flags are settled in the environment here). The font configuration is
  // read beside the rest of the start, once the environment is set.
  UseWebEngine();
  StartReadingFonts();
  SetCommandLine(argc, argv);
  if (!IsFirstInstance("_Vellumar"))
    return HandOverToFirstInstance(CommandLinePaths());

  Application->Initialize();
  Application->SetTitle("Vellumar 2007");
  Data = Application->CreateForm<TData>();
  TNoteForm* form = Application->CreateForm<TNoteForm>();
  form->AfterConstruction();
  Application->Run();
  // The window's themed toolbars go before the themed layer ends.
  delete form;
  // Readers that still hold objects of the toolbars and menus are cut off.
  DisconnectAccObjects();
  EndSkin();
  EndSkinThemes();
  StopServingWindows();
  return 0;
}
