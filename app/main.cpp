// The program's entry: a later start hands its files to the running
// instance and ends without a window; the first start builds the
// application and runs its loop.
//
// Until the main window exists, the first instance shows a window of the
// main window's class with the hidden hand-over edit `buf` only, and writes
// each path it is given (on its command line or handed over) to standard
// output, one "open: <path>" line each.

#include <cstdio>
#include <vector>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceLink.h"
#include "platform/gui/StdCtrls.h"

namespace {

constexpr const char* kTitle = "Vellumar 2007";

void Open(const std::vector<AnsiString>& paths) {
  for (const AnsiString& p : paths) std::printf("open: %s\n", ToNativePath(p).c_str());
  std::printf("handed over: %zu\n", paths.size());
  std::fflush(stdout);
}

// Until the main window exists: the main window's class with its hand-over
// edit and nothing else.
class TNoteForm : public TForm {
public:
  explicit TNoteForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption(kTitle);
    SetBounds(180, 130, 700, 500);
    // `buf`: off the visible client area, out of the tab order.
    buf = new TEdit(this);
    buf->SetParent(this);
    buf->SetBounds(-50, 72, 20, 21);
    buf->SetTabStop(false);
    buf->OnChange = [this](TObject*) { bufChange(); };
  }

  TEdit* buf;

private:
  // Every WM_SETTEXT is a change, also one that sets the same text.
  void bufChange() {
    Open(HandOverPaths(buf->Text()));
    Application->Restore();
    SetForegroundWindow(Handle());
  }
};

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  if (!IsFirstInstance("_Vellumar"))
    return HandOverToFirstInstance(CommandLinePaths());

  Application->Initialize();
  Application->SetTitle(kTitle);
  Application->CreateForm<TNoteForm>();
  Data = Application->CreateForm<TData>();
  Open(CommandLinePaths());
  Application->Run();
  StopServingWindows();
  return 0;
}
