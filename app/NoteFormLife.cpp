// The main window's creation, first showing and closing, and the state the
// settings object reads from it and writes into it.

#include <exception>

#include "app/AppUtils.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "app/OptionsDlg.h"
#include "app/SidePanel.h"
#include "controls/FlatMenus.h"
#include "controls/UiPanel.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/Menus.h"
#include "tabs/DocTabSet.h"
#include "themes/Skin.h"
#include "themes/SkinDkPanels.h"
#include "toolbars/BarDock.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinUtils.h"

void TNoteForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  FormCreate();
  OnShow = [this](TObject*) { FormShow(); };
  OnCloseQuery = [this](TObject*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
}

void TNoteForm::FormCreate() {
  // 1. The flat menu styling (item height 20) for the main menu, the
  //    editors' popup menu and the side panel's menu.
  FlatMenu()->SetItemHeight(20);
  InstallFlatMenu(MainMenu1);
  InstallFlatMenu(PopupMenu1);
  InstallFlatMenu(FL_Panel->BrowseMenu);
  SkinUtils::Startup();
  RegisterPNGBitmap();
  // 2. Pages: the vector is there from the start.
  // 3. The settings, which also fill the recent files.
  Options = new TOptions(SettingsFileName());
  Options->Load(*this);
  ApplyTabColors(Tab, *Options);
  // 4. Templates, auto-correct items and the completion lists (read once
  //    the window has shown: ReadCompletionLists).
  LoadSharedComponents();
  // 5. The "Stripes" theme (the default one stays when it is not
  //    registered), then the saved positions of the window's toolbars and
  //    panels.
  if (IsThemeRegistered("Stripes")) SelectThemeByName("Stripes");
  KeepEditorRoom();
  OnResize = [this](TObject*) { KeepEditorRoom(); };
  try {
    LoadDockPositionsFromIni(this, Options->IniFileName(), "");
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  // 6. The messages panel stays hidden until a check (its saved place and
  //    size stay).
  Debug_Panel->SetVisible(false);
  // 7. The side panel's snippet libraries.
  FL_Panel->LoadFiles();
  // 8. The HTML toolbar's font combo: the screen's font names.
  FillFontList();
  // 9. Dropped files.
  DragAcceptFiles(Handle(), true);
  // 10. The menu of new documents from templates.
  BuildTemplatesMenu();
  // 11. The parameter hints are read with the completion lists.
  // 12. The save dialog shares the open dialog's filter.
  FileSaveAs1->Dialog()->SetFilter(FileOpen1->Dialog()->Filter());
  // 13. The parameter hint also closes when the program loses the focus.
  Application->OnDeactivate = [this](TObject* Sender) { CodeEdit1Exit(Sender); };
}

void TNoteForm::FormShow() {
  if (shown_) return;
  shown_ = true;
  // 1. The documents open at the last close, each at its caret line; a
  //    file deleted since is passed over without a word, a bad entry opens
  //    at line 1.
  if (Options) {
    std::unique_ptr<TMemIniFile> file = ReadSettingsFile(Options->IniFileName());
    TMemIniFile& ini = *file;
    const int count = ini.ReadInteger("AutoOpen", "Count", 0);
    for (int i = 0; i < count && i < 10000; ++i) {
      AnsiString path;
      int line = 1;
      if (!ParseAutoOpenEntry(ini.ReadString("AutoOpen", IntToDecStr(i), ""), path, line)) continue;
      if (FileExists(path) && OpenDocument(path)) CurrentEditor->SetCaretY(line);
    }
  }
  // 2. The command line.
  const int params = CmdLineParamCount();
  if (params != 0) {
    for (const AnsiString& path : CommandLinePaths()) OpenDocument(path);
  } else if (Options && Options->NewDocument && PageCount() == 0) {
    // 3. A new document, filled with the default template when it exists.
    N7Click(this);
    InsertDefaultTemplate();
  }
  // 4. What the start could not read, said once in the messages panel.
  ReportUnreadable();
  // 5. The completion lists once the window is painted: a timer comes when
  //    no message (paints included) waits. A key, the settings dialog or a
  //    hint that comes first reads them itself.
  if (!listsRead_) SetTimer(Handle(), kReadListsTimer, 0, nullptr);
}

void TNoteForm::ReportUnreadable() {
  std::vector<AnsiString> lines = Options ? Options->Unreadable() : std::vector<AnsiString>();
  for (const AnsiString& line : UnreadableDataFolders()) lines.push_back(line);
  if (lines.empty()) return;
  AnsiString text = Utf8ToAnsi("При запуске не удалось прочитать:");
  for (const AnsiString& line : lines) text += "\n" + line;
  seDebug->SetText(text);
  Debug_Panel->Show();
}

void TNoteForm::FormCloseQuery(bool& CanClose) {
  for (int i = PageCount() - 1; i >= 0 && CanClose; --i) {
    if (!Page(i)->CodeEdit->Modified()) continue;
    TabCanClose(i, CanClose);
  }
}

void TNoteForm::FormClose() {
  if (closing_) return;
  closing_ = true;
  Application->OnDeactivate = nullptr;
  StopScriptOnClose();
  if (Options) {
    // Settings that cannot be written are said to be lost once, with where
    // and why, whichever part failed first.
    bool saved = true;
    try {
      SaveDockPositionsToIni(this, Options->IniFileName(), "");
    } catch (const std::exception&) {
      saved = false;
    }
    try {
      Options->SaveForm(*this);
    } catch (const std::exception&) {
      saved = false;
    }
    if (!saved) Report(SettingsNotSavedText(Options->IniFileName()));
    delete Options;
    Options = nullptr;
  }
  Hints.reset();
  TemplateFiles.reset();
  CurrentEditor = CodeEdit1;
  CurrentPage = nullptr;
  Pages.clear();
  SkinUtils::Shutdown();
}

void TNoteForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    WMDropFiles(Message);
    return;
  }
  if (Message.Msg == kOpenHandedOver) {
    if (!closing_) OpenHandedOver();
    return;
  }
  if (Message.Msg == WM_TIMER && Message.WParam == kReadListsTimer) {
    KillTimer(Handle(), kReadListsTimer);
    if (!closing_) ReadCompletionLists();
    return;
  }
  TForm::WndProc(Message);
}

// --- what the settings read and write -----------------------------------------------------

TRect TNoteForm::Desktop() const { return Screen->DesktopRect(); }

int TNoteForm::EscapeIndex() const {
  for (int i = 0; i < 3; ++i)
    if (EscapeItems[i]->Checked()) return i;
  return -1;
}

void TNoteForm::SetEscapeIndex(int Index) {
  if (Index >= 0 && Index <= 2) EscapeItems[Index]->SetChecked(true);
}

// The settings set only the items' checks; the toolbars' own visibility
// comes with their saved positions.
bool TNoteForm::ToolBarChecked() const { return ToolBarItem->Checked(); }
void TNoteForm::SetToolBarChecked(bool Value) { ToolBarItem->SetChecked(Value); }
bool TNoteForm::HtmlBarChecked() const { return HtmlBarItem->Checked(); }
void TNoteForm::SetHtmlBarChecked(bool Value) { HtmlBarItem->SetChecked(Value); }

bool TNoteForm::StatusBarShown() const { return StatusBarItem->Checked(); }
void TNoteForm::ToggleStatusBar() {
  StatusBarItem->SetChecked(!StatusBarItem->Checked());
  StatusBar1->SetVisible(StatusBarItem->Checked());
}

bool TNoteForm::OnTop() const { return OnTopItem->Checked(); }
void TNoteForm::ToggleOnTop() {
  OnTopItem->SetChecked(!OnTopItem->Checked());
  SetFormStyle(OnTopItem->Checked() ? fsStayOnTop : fsNormal);
}

bool TNoteForm::Transparent() const { return TransparentItem->Checked(); }
void TNoteForm::ToggleTransparent() {
  TransparentItem->SetChecked(!TransparentItem->Checked());
  SetAlphaBlendValue(200);
  SetAlphaBlend(TransparentItem->Checked());
}

bool TNoteForm::StoryOn() const { return StoryItem->Checked(); }
void TNoteForm::ToggleStory() {
  StoryItem->SetChecked(!StoryItem->Checked());
  HistoryMenu->SetVisible(StoryItem->Checked());
  if (!StoryItem->Checked()) {
    HistoryMenu->Clear();
    if (Options) Options->EraseHistory();
  }
}

AnsiString TNoteForm::DocumentFileName(int Index) const {
  const TDocPage* p = Page(Index);
  return p->Untitled() ? AnsiString() : p->FileName;
}

int TNoteForm::DocumentCaretLine(int Index) const { return Page(Index)->CodeEdit->CaretY(); }
