// Running the current document through the PHP interpreter: the preview of
// its output in the browser pane, Stop, and the syntax check into the
// messages pane with the reported line marked. The interpreter runs as a
// separate process while the window keeps answering; Stop (offered after
// about a second) kills it, and its temporary files go on every path.

#include <exception>

#include "app/DataRoot.h"
#include "app/DocPage.h"
#include "app/FormParts.h"
#include "app/NoteForm.h"
#include "app/OptionsDlg.h"
#include "app/ScriptRun.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Process.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/WebBrowser.h"
#include "themes/Skin.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinDkPanels.h"

namespace {

constexpr unsigned kStopDelay = 1000;  // ms before Stop is offered during a run

// The run toolbar's glyphs: run (a green triangle), stop (a red square),
// check (a blue tick on a page).
void DrawRunGlyphs(TImageList* List, int& First) {
  TBitmap strip;
  strip.SetSize(48, 16);
  TCanvas* c = strip.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, 48, 16});
  c->Pen()->SetColor(static_cast<TColor>(0x208020));
  for (int x = 4; x <= 12; ++x) {  // run: rows narrowing to the tip
    const int half = (12 - x) * 6 / 8;
    c->MoveTo(x, 8 - half);
    c->LineTo(x, 8 + half + 1);
  }
  c->Brush()->SetColor(static_cast<TColor>(0x2020C0));
  c->FillRect(TRect{16 + 3, 3, 16 + 13, 13});
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(static_cast<TColor>(0x404040));
  c->Rectangle(32 + 2, 1, 32 + 12, 15);
  c->Pen()->SetColor(static_cast<TColor>(0xB05020));
  for (int i = 0; i < 2; ++i) {
    c->MoveTo(32 + 4, 8 + i);
    c->LineTo(32 + 7, 11 + i);
    c->LineTo(32 + 14, 4 + i);
  }
  First = List->AddMasked(&strip, clFuchsia);
}

}  // namespace

void TNoteForm::BuildPanelDocks() {
  // The docks of the window's panels: the side panel's on the left, the
  // messages panel's at the bottom (above the status bar). A dock with
  // nothing visible in it takes no room.
  LeftMultiDock = new TSkinMultiDock(this);
  LeftMultiDock->SetName("LeftMultiDock");
  LeftMultiDock->SetPosition(TBarDockPosition::dpLeft);
  LeftMultiDock->SetParent(this);
  BottomMultiDock = new TSkinMultiDock(this);
  BottomMultiDock->SetName("BottomMultiDock");
  BottomMultiDock->SetPosition(TBarDockPosition::dpBottom);
  BottomMultiDock->SetParent(this);
}

void TNoteForm::BuildRunPanels() {
  BuildPanelDocks();
  // The messages panel docked below the editors, hidden until a check
  // fills it; its close button hides it again.
  Debug_Panel = new TSkinDockablePanel(this);
  Debug_Panel->SetName("Debug_Panel");
  Debug_Panel->SetCaption(Utf8ToWide("Отладка"));
  Debug_Panel->SetDockedHeight(74);
  Debug_Panel->SetVisible(false);
  Debug_Panel->SetParent(BottomMultiDock);
  seDebug->SetParent(Debug_Panel);
  seDebug->SetAlign(alClient);

  // The browser pane over the editors while a preview shows.
  WebPanel = new TPanel(this);
  WebPanel->SetName("WebPanel");
  WebPanel->SetParent(Panel2);
  WebPanel->SetAlign(alClient);
  WebPanel->SetBevelOuter(bvNone);
  WebPanel->SetCaption("");
  WebPanel->SetVisible(false);
  WebBrowser = new TWebBrowser(this);
  WebBrowser->SetParent(WebPanel);
  WebBrowser->SetAlign(alClient);

  stopTimer_ = new TTimer(this);
  stopTimer_->SetEnabled(false);
  stopTimer_->SetInterval(kStopDelay);
  stopTimer_->OnTimer = [this](TObject*) {
    stopTimer_->SetEnabled(false);
    if (Running()) BtnStop->SetEnabled(true);
  };
}

void TNoteForm::DrawRunBarGlyphs() { DrawRunGlyphs(BarGlyphs, runGlyphs_); }

void TNoteForm::BuildRunToolbar() {
  const int first = runGlyphs_;
  RunToolbar = new TSkinToolbar(this);
  RunToolbar->SetName("RunToolbar");
  RunToolbar->SetCaption(u"Run");
  RunToolbar->SetImages(BarImages);
  RunToolbar->SetDockRow(2);
  TBarCustomItem* root = RunToolbar->Items();
  // The items are laid out once, when all are in, not once an item.
  RunToolbar->BeginUpdate();
  ScopeGuard laidOut([this] { RunToolbar->EndUpdate(); });
  TToolbarBuildOrder order(RunToolbar);
  BtnRun = AddBarItem(root, "Запуск скрипта", first, [this] { BtnRunClick(this); });
  BtnRun->SetShortCut(VK_F9);
  BtnStop = AddBarItem(root, "Остановка скрипта", first + 1, [this] { BtnStopClick(this); });
  BtnStop->SetEnabled(false);
  BtnDebug = AddBarItem(root, "Проверка синтаксиса", first + 2, [this] { BtnDebugClick(this); });
  laidOut.Dismiss();
  RunToolbar->EndUpdate();
  RunToolbar->SetParent(TopDock);
}

bool TNoteForm::Running() const { return process_ && process_->Running(); }

void TNoteForm::SetRunCommandsEnabled(bool Value) {
  BtnRun->SetEnabled(Value);
  BtnDebug->SetEnabled(Value);
  ItemRun->SetEnabled(Value);
}

bool TNoteForm::CheckPhpPath() {
  const AnsiString path = Options ? Options->PhpPath : AnsiString();
  // A folder or a file that cannot be run is no interpreter either.
  if (!path.empty() && FileIsExecutable(path)) return true;
  Application->MessageBox(Utf8ToAnsi("Внимание файл интерпретатора не найден!\r"
                                     "Укажите полный путь к файлу, в настройках запуска скриптов."),
                          "Vellumar 2007", 0x30);
  // The settings dialog on its interpreter page.
  ShowOptionsDlg(this, 6);
  return false;
}

bool TNoteForm::SaveTempScript() {
  // The interpreter runs in the document's folder whatever folder takes
  // the copy, so that the script's relative names mean what they mean
  // beside the document.
  TDocPage* const page = CurrentPage;
  RunWorkDir = ScriptRunFolder(page->FileName, page->Untitled());
  // The file holds what the editor shows: saved since, and no other
  // program's change after that.
  const bool saved = !page->Untitled() && !page->Modified() && page->Stamp.Exists &&
                     FileStampOf(page->FileName) == page->Stamp;
  AnsiString error;
  RunName = CreateRunScript(RunWorkDir, CurrentEditor->Lines(), saved, RunDir, RunCopied, error);
  if (RunName.empty()) {
    Report(error);
    return false;
  }
  // A copy is named from the folder it runs in, or in full where it lies
  // elsewhere; the document itself by its full name.
  RunFile = !RunCopied ? page->FileName : RunDir == RunWorkDir ? RunName : RunDir + RunName;
  return true;
}

bool TNoteForm::RunScript(const std::vector<AnsiString>& Args, AnsiString* Output) {
  process_ = std::make_unique<TProcess>();
  runCancelled_ = false;
  SetRunCommandsEnabled(false);
  BtnStop->SetEnabled(false);
  stopTimer_->SetEnabled(true);
  AnsiString error;
  const bool ran = RunCaptured(RunWorkDir, Options->PhpPath, Args, Output, RunDir + "Debug_" + RunName, *process_, error);
  stopTimer_->SetEnabled(false);
  if (!error.empty() && !closing_) Report(error);
  return ran && !runCancelled_ && !closing_;
}

void TNoteForm::BtnRunClick(TObject*) {
  if (Running() || previewing_ || !HasDocuments() || !CheckPhpPath() || !SaveTempScript()) return;
  TDocPage* const page = CurrentPage;
  // The side panel and the messages panel make room for the preview; the
  // side panel comes back with its end (or at once when no preview comes).
  PanelWasVisible = SidePanelVisible();
  SetSidePanelVisible(false);
  Debug_Panel->SetVisible(false);
  const bool ran = RunScript({RunFile}, nullptr);
  // The page may have gone meanwhile (its tab closed, the window closing).
  bool pageLives = false;
  for (const auto& p : Pages) pageLives = pageLives || p.get() == page;
  if (!ran || !pageLives) {
    DeleteTempScript(RunDir, RunName, RunCopied);
    RunName.clear();
    if (PanelWasVisible && !closing_) SetSidePanelVisible(true);
    SetRunCommandsEnabled(true);
    BtnStop->SetEnabled(false);
    return;
  }
  previewing_ = true;
  WebPanel->Show();
  // Output kept away from the document's folder is shown as if it stood
  // beside the document, so that its relative links find the document's
  // pictures, style sheets and scripts.
  const WideString output = Utf8ToWide(ToNativePath(RunDir + "Debug_" + RunName));
  if (RunDir == RunWorkDir) WebBrowser->Navigate(output);
  else WebBrowser->Navigate(Utf8ToWide(ToNativePath(RunWorkDir + "Debug_" + RunName)), output);
  WebPanel->BringToFront();
  SetRunCommandsEnabled(false);
  BtnStop->SetEnabled(true);
}

void TNoteForm::BtnStopClick(TObject*) {
  if (Running()) {
    // The run waiting for the interpreter cleans up after it.
    runCancelled_ = true;
    process_->Kill();
    return;
  }
  if (CurrentEditor && CurrentEditor->Tag() == 1) {
    CurrentEditor->SetTag(0);
    CurrentEditor->InvalidateLine(ErrorLine);
  }
  WebPanel->Hide();
  WebBrowser->Navigate(u"about:blank");
  if (PanelWasVisible) SetSidePanelVisible(true);
  SetRunCommandsEnabled(true);
  BtnStop->SetEnabled(false);
  previewing_ = false;
  DeleteTempScript(RunDir, RunName, RunCopied);
  RunName.clear();
}

void TNoteForm::BtnDebugClick(TObject*) {
  if (Running() || previewing_ || !HasDocuments() || !CheckPhpPath() || !SaveTempScript()) return;
  TDocPage* const page = CurrentPage;
  AnsiString output;
  bool ran = false;
  {
    ScopeGuard cleanUp([this] {
      DeleteTempScript(RunDir, RunName, RunCopied);
      RunName.clear();
      SetRunCommandsEnabled(true);
      BtnStop->SetEnabled(false);
    });
    ran = RunScript({"-l", RunFile}, &output);
  }
  bool pageLives = false;
  for (const auto& p : Pages) pageLives = pageLives || p.get() == page;
  if (!ran || !pageLives) return;
  seDebug->SetText(output);
  TCustomCodeEdit* e = page->CodeEdit;
  const int line = ErrorLineOf(output);
  if (line > 0) {
    ErrorLine = line;
    e->SetCaretX(1);
    e->SetCaretY(line);
    e->SetTag(1);
    e->InvalidateLine(line);
  }
  Debug_Panel->Show();
}

void TNoteForm::StopScriptOnClose() {
  // The run or its page ends as Stop ends it, before the settings are
  // stored: the side panel the run hid is stored as it was before. (The
  // run waiting for the interpreter cleans up after the window closed,
  // without showing the panel again.)
  if (Running()) {
    BtnStopClick(this);
    if (PanelWasVisible) SetSidePanelVisible(true);
  }
  if (previewing_) BtnStopClick(this);
}
