// The find and replace dialog.

#include "app/FindReplaceDlg.h"

#include <chrono>
#include <cstdint>

#include "app/NoteForm.h"
#include "controls/UiBorder.h"
#include "controls/UiSplit.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "shell/UiShellDialogs.h"
#include "tabs/DocTabSet.h"

namespace {

const char* const kFindTitle = "Vellumar 2007";
const char* const kFindCurrentDocument = "[Текущий документ]";

AnsiString FindU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

void* FindPositionData(int Position) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(Position)); }

template <typename T>
T* FindPut(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H) {
  T* c = new T(Owner);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

}  // namespace

bool IsWordDelimiter(char C) {
  static constexpr std::string_view kDelimiters = "\t !\"'()*+,-./:;<=>?[\\]^{|}";
  return kDelimiters.find(C) != std::string_view::npos;
}

int ListMatches(const AnsiString& Text, const AnsiString& Find, bool WholeWord,
                const std::function<void(int Position)>& Found) {
  if (Find.empty()) return 0;
  // The text's edges and its line breaks end a word as the delimiters do.
  auto edge = [&](std::size_t i) {
    if (i >= Text.size()) return true;
    const char c = Text[i];
    return c == '\r' || c == '\n' || IsWordDelimiter(c);
  };
  int count = 0;
  for (std::size_t p = Text.find(Find); p != AnsiString::npos; p = Text.find(Find, p + Find.size())) {
    if (WholeWord && !((p == 0 || edge(p - 1)) && edge(p + Find.size()))) continue;
    ++count;
    if (Found) Found(static_cast<int>(p) + 1);
  }
  return count;
}

TFindReplaceDlg::TFindReplaceDlg(TNoteForm* AOwner) : TForm(AOwner), main_(AOwner) {
  Files = std::make_unique<TStringList>();
  SetCaption(FindU("Расширенный поиск"));
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetBorderStyle(TFormBorderStyle::bsSingle);
  SetKeyPreview(true);
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(492);
  SetClientHeight(243);

  Label1 = FindPut<TLabel>(this, this, 8, 12, 60, 13);
  Label1->SetCaption(FindU("Найти в:"));
  cbxDocument = FindPut<TComboBox>(this, this, 88, 8, 130, 21);
  cbxDocument->SetStyle(TComboBoxStyle::csDropDownList);
  cbxDocument->Items()->Add(FindU("Текущий документ"));
  cbxDocument->Items()->Add(FindU("Папка..."));
  cbxDocument->SetItemIndex(0);
  cbxDocument->OnSelect = [this](TObject*) { cbxDocumentSelect(); };
  eDir = FindPut<TEdit>(this, this, 222, 8, 236, 21);
  eDir->SetEnabled(false);
  eDir->SetColor(clBtnFace);
  eDir->OnChange = [this](TObject*) { E_FindChange(); };
  BtnOpen = FindPut<TSpeedButton>(this, this, 462, 8, 22, 21);
  BtnOpen->SetFlat(true);
  BtnOpen->SetCaption("...");
  BtnOpen->SetEnabled(false);
  BtnOpen->OnClick = [this](TObject*) { BtnOpenClick(); };
  FolderDialog = new TUiSelectFolderDialog(this);

  Label2 = FindPut<TLabel>(this, this, 8, 38, 60, 13);
  Label2->SetCaption(FindU("Найти:"));
  E_Find = FindPut<TMemo>(this, this, 88, 36, 284, 44);
  E_Find->SetScrollBars(TScrollStyle::ssVertical);
  E_Find->OnChange = [this](TObject*) { E_FindChange(); };
  Label3 = FindPut<TLabel>(this, this, 8, 88, 78, 13);
  Label3->SetCaption(FindU("Заменить на:"));
  E_Replace = FindPut<TMemo>(this, this, 88, 86, 284, 44);
  E_Replace->SetScrollBars(TScrollStyle::ssVertical);

  cbxEntirely = FindPut<TCheckBox>(this, this, 88, 138, 144, 17);
  cbxEntirely->SetCaption(FindU("Только слово целиком"));
  cbxRegister = FindPut<TCheckBox>(this, this, 88, 158, 144, 17);
  cbxRegister->SetCaption(FindU("С учетом регистра"));
  cbxBack = FindPut<TCheckBox>(this, this, 88, 178, 200, 17);
  cbxBack->SetCaption(FindU("В обратном направлении"));
  cbxSelected = FindPut<TCheckBox>(this, this, 236, 138, 146, 17);
  cbxSelected->SetCaption(FindU("Только в выделеном"));
  cbxAutoClose = FindPut<TCheckBox>(this, this, 236, 158, 146, 17);
  cbxAutoClose->SetCaption(FindU("Закрывать автоматически"));

  BtnFind = FindPut<TButton>(this, this, 384, 36, 100, 25);
  BtnFind->SetCaption(FindU("Найти"));
  BtnFind->SetDefault(true);
  BtnFind->OnClick = [this](TObject*) { BtnFindClick(); };
  BtnFindAll = FindPut<TButton>(this, this, 384, 64, 100, 25);
  BtnFindAll->SetCaption(FindU("Найти все"));
  BtnFindAll->OnClick = [this](TObject* Sender) { BtnFindAllClick(Sender); };
  BtnReplace = FindPut<TButton>(this, this, 384, 92, 100, 25);
  BtnReplace->SetCaption(FindU("Заменить"));
  BtnReplace->OnClick = [this](TObject* Sender) { BtnReplaceClick(Sender); };
  BtnReplaceAll = FindPut<TButton>(this, this, 384, 120, 100, 25);
  BtnReplaceAll->SetCaption(FindU("Заменить все"));
  BtnReplaceAll->OnClick = [this](TObject*) { BtnReplaceAllClick(); };
  BtnClose = FindPut<TButton>(this, this, 384, 170, 100, 25);
  BtnClose->SetCaption(FindU("Закрыть"));
  BtnClose->OnClick = [this](TObject*) { Close(); };

  // The result area: the splitter's hot spot folds it in and out; the list,
  // the status line and the meter sit in its lower pane.
  SizePanel = FindPut<TUiSplitter>(this, this, 0, 204, 492, 191);
  SizePanel->SetOrientation(orVertical);
  SizePanel->SetHotSpotVisible(true);
  SizePanel->SetHotSpotDirection(THotSpotDirection::hsdMin);
  SizePanel->SetPosition(0);
  SizePanel->OnHotSpotClick = [this](TObject*) { SizePanelHotSpotClick(); };
  TWinControl* pane = SizePanel->LowerRightPane();
  lvFind = FindPut<TListView>(pane, this, 4, 4, 476, 128);
  lvFind->SetViewStyle(TViewStyle::vsReport);
  lvFind->SetReadOnly(true);
  lvFind->SetRowSelect(true);
  lvFind->SetOwnerData(true);
  lvFind->OnData = [this](TObject*, TListItem* Item) { lvFindData(Item); };
  TListColumn* c = lvFind->Columns()->Add();
  c->SetCaption(FindU("Файл"));
  c->SetWidth(185);
  c = lvFind->Columns()->Add();
  c->SetCaption(FindU("Строка"));
  c->SetWidth(185);
  lvFind->OnDblClick = [this](TObject*) { lvFindDblClick(); };
  Label4 = FindPut<TLabel>(pane, this, 4, 138, 476, 13);
  Progress = FindPut<TUiMeter>(pane, this, 4, 156, 476, 14);
  Progress->SetMeterType(TUiMeterType::mtNormal);
  Progress->SetBarColor(clHighlight);
  Progress->SetVisible(false);

  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == '\r' && ActiveControl() != lvFind) {
      Key = 0;
      BtnFindClick();
    } else if (Key == '\x1b' && searching_) {
      Key = 0;
      CancelSearch();
    }
  };
  // Closing while a folder search runs ends the search first; the dialog
  // closes once the search has stopped.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    if (!searching_) return;
    CanClose = false;
    closePending_ = true;
    cancelled_ = true;
  };
  OnClose = [this](TObject*, TCloseAction& Action) {
    Action = caFree;
    if (main_ && main_->FindReplaceDlg == this) main_->FindReplaceDlg = nullptr;
  };
}

// Freed by its close (which has told the main window) or with the main
// window, which is then no longer whole: nothing to tell it here.
TFindReplaceDlg::~TFindReplaceDlg() = default;

TCodeSearchOptions TFindReplaceDlg::Options() const {
  TCodeSearchOptions o;
  if (cbxEntirely->Checked()) o += TCodeSearchOption::soWholeWord;
  if (cbxRegister->Checked()) o += TCodeSearchOption::soMatchCase;
  if (cbxSelected->Checked()) o += TCodeSearchOption::soSelectedOnly;
  if (cbxBack->Checked()) o += TCodeSearchOption::soBackwards;
  return o;
}

int TFindReplaceDlg::Say(const char* Utf8, UINT Icon) {
  return Application->MessageBox(FindU(Utf8), kFindTitle, MB_OK | Icon);
}

bool TFindReplaceDlg::FindTextGiven() {
  if (!E_Find->Text().empty()) return true;
  Say("Введите текст для поиска\t", MB_ICONWARNING);
  return false;
}

void TFindReplaceDlg::cbxDocumentSelect() {
  const bool folder = cbxDocument->ItemIndex() == 1;
  eDir->SetEnabled(folder);
  eDir->SetColor(folder ? clWindow : clBtnFace);
  BtnOpen->SetEnabled(folder);
  cbxBack->SetEnabled(!folder);
  cbxSelected->SetEnabled(!folder);
  BtnFind->SetEnabled(!folder);
  BtnReplace->SetEnabled(!folder);
}

void TFindReplaceDlg::BtnOpenClick() {
  if (searching_ || FolderDialog->Executing()) return;
  // The chooser opens at the folder typed so far, when there is one.
  LPITEMIDLIST start = nullptr;
  if (DirectoryExists(eDir->Text()) && PathToIdList(ExpandFileName(eDir->Text()), start) == S_OK) {
    FolderDialog->SelectedFolder()->SetIdList(start);
    ShellMemFree(start);
  }
  // A place without a path (the computer, the network) keeps the folder typed.
  if (FolderDialog->Execute() && !FolderDialog->GetSelectedPathName().empty())
    eDir->SetText(FolderDialog->GetSelectedPathName());
}

void TFindReplaceDlg::BtnFindClick() {
  if (searching_ || !main_->HasDocuments()) return;
  if (!FindTextGiven()) return;
  if (CurrentEditor->SearchReplace(E_Find->Text(), "", Options()) == 0) {
    Say("По запросу ничего не найдено\t", MB_ICONINFORMATION);
    return;
  }
  if (cbxAutoClose->Checked()) Close();
}

void TFindReplaceDlg::lvFindData(TListItem* Item) {
  const TFoundMatch& m = found_[static_cast<std::size_t>(Item->Index())];
  Item->SetCaption(m.File < 0 ? FindU(kFindCurrentDocument) : Files->Strings(m.File));
  Item->SetData(FindPositionData(m.Position));
  Item->SubItems()->Add(foundText_);
}

void TFindReplaceDlg::ShowFound() {
  if (lvFind->Items()->Count() != static_cast<int>(found_.size()))
    lvFind->Items()->SetCount(static_cast<int>(found_.size()));
}

void TFindReplaceDlg::ClearFound() {
  found_.clear();
  lvFind->Items()->Clear();
}

int TFindReplaceDlg::ListText(int File, const AnsiString& Text, const AnsiString& Find, int Offset) {
  foundText_ = Find;
  return ListMatches(Text, Find, cbxEntirely->Checked(),
                     [&](int Position) { found_.push_back({File, Position + Offset}); });
}

void TFindReplaceDlg::SetSearching(bool Value) {
  searching_ = Value;
  for (TWinControl* c : {static_cast<TWinControl*>(BtnFind), static_cast<TWinControl*>(BtnFindAll),
                         static_cast<TWinControl*>(BtnReplace), static_cast<TWinControl*>(BtnReplaceAll),
                         static_cast<TWinControl*>(cbxDocument), static_cast<TWinControl*>(eDir),
                         static_cast<TWinControl*>(E_Find)})
    c->SetEnabled(!Value);
  BtnOpen->SetEnabled(!Value && cbxDocument->ItemIndex() == 1);
  if (!Value) cbxDocumentSelect();
}

void TFindReplaceDlg::BtnFindAllClick(TObject* Sender) {
  if (searching_ || !main_->HasDocuments()) return;
  if (E_Find->Text().empty()) {
    Label4->SetCaption(FindU("Введите текст для поиска\t"));
    Say("Введите текст для поиска\t", MB_ICONWARNING);
    return;
  }
  ClearFound();
  Files->Clear();
  skipped_ = 0;
  cancelled_ = false;
  SizePanel->RestoreHotSpot();
  SetHeight(kHeightOpen);
  Label4->SetCaption(FindU("Поиск в: Текущем документе"));

  const bool matchCase = cbxRegister->Checked();
  const AnsiString find = matchCase ? E_Find->Text() : AnsiLowerCase(E_Find->Text());
  int offset = 0;
  AnsiString text;
  if (cbxSelected->Checked() && cbxDocument->ItemIndex() == 0) {
    // The selection's matches are listed at their places in the document.
    text = CurrentEditor->SelText();
    offset = CurrentEditor->SelStart();
  } else {
    text = CurrentEditor->Text();
  }
  int count = ListText(-1, matchCase ? text : AnsiLowerCase(text), find, offset);
  ShowFound();
  int documents = 1;

  if (cbxDocument->ItemIndex() == 1 && DirectoryExists(eDir->Text())) {
    const AnsiString dir = IncludeTrailingPathDelimiter(eDir->Text());
    // "*" here is what "*.*" is on Windows: every name, with or without
    // a dot.
    for (const AnsiString& name : ListDirectory(dir, "*", false)) Files->Add(name);
    if (Files->Count() > 0) {
      SetSearching(true);
      Progress->SetMax(Files->Count());
      Progress->SetValue(0);
      Progress->SetVisible(true);
      // The main window asked to close while the loop runs ends the search
      // first and closes once the loop is over: nothing it frees may go
      // under the loop.
      TCloseQueryEvent mainCloseQuery = main_->OnCloseQuery;
      main_->OnCloseQuery = [this](TObject*, bool& CanClose) {
        CanClose = false;
        mainClosePending_ = true;
        cancelled_ = true;
      };
      {
        // The dialog stays whole while the loop lets the window work: its
        // buttons are off, and a close waits until the loop has ended.
        auto done = ScopeGuard([this, &mainCloseQuery] {
          main_->OnCloseQuery = std::move(mainCloseQuery);
          Progress->SetVisible(false);
          // The pane paints again where the meter stood.
          SizePanel->LowerRightPane()->Invalidate();
          SetSearching(false);
        });
        // The window is served, the meter moved and the file named at most
        // every 30 ms (and before the first file): once per file made the
        // painting cost more than the search over small files.
        auto lastServed = std::chrono::steady_clock::now();
        for (int i = 0; i < Files->Count() && !cancelled_; ++i) {
          const AnsiString name = Files->Strings(i);
          const auto now = std::chrono::steady_clock::now();
          if (i == 0 || now - lastServed >= std::chrono::milliseconds(30)) {
            lastServed = now;
            Application->ProcessMessages();
            // The program is ending (a quit taken by the loop above).
            if (Application->Terminated()) cancelled_ = true;
            if (cancelled_) break;
            Progress->SetValue(i);
            Label4->SetCaption(Format(FindU("Поиск в: %s"), {name}));
            Label4->Update();
          }
          AnsiString bytes;
          try {
            const Int64 size = FileSize(dir + name);
            if (size < 0 || size > kMaxFileSize) {
              ++skipped_;
              continue;
            }
            bytes = ReadFileBytes(dir + name);
          } catch (const Exception&) {
            // A file that vanished or cannot be read does not end the search.
            ++skipped_;
            continue;
          }
          bytes = UnifyLineBreaks(bytes, "\r\n");
          if (!matchCase) bytes = AnsiLowerCase(bytes);
          count += ListText(i, bytes, find, 0);
          ShowFound();
          ++documents;
        }
      }
    }
  }

  if (closePending_ || mainClosePending_) {
    const bool closeSelf = closePending_, closeMain = mainClosePending_;
    closePending_ = mainClosePending_ = false;
    TNoteForm* main = main_;
    if (closeSelf) Close();
    // The main window's close comes again, now that nothing runs.
    if (closeMain) PostMessage(main->Handle(), WM_CLOSE, 0, 0);
    return;
  }
  if (Sender != BtnFindAll || Application->Terminated()) return;
  AnsiString status;
  if (count > 0) {
    status = Format(FindU("Готово. %d cовпадений найдено в %d документах\t"), {count, documents});
  } else {
    status = FindU("По запросу ничего не найдено\t");
  }
  AnsiString extra;
  if (cancelled_) extra += FindU(" Поиск прерван.");
  if (skipped_ > 0) extra += Format(FindU(" Пропущено файлов: %d."), {skipped_});
  // What was stopped or skipped follows the sentence, before its tab.
  if (!extra.empty()) status = status.substr(0, status.size() - 1) + "." + extra + "\t";
  Label4->SetCaption(status);
  Application->MessageBox(status, kFindTitle, MB_OK | MB_ICONINFORMATION);
}

void TFindReplaceDlg::lvFindDblClick() {
  TListItem* item = lvFind->Selected();
  if (!item || searching_) return;
  // The row's match, kept: the list may paint other rows while a file opens.
  const TFoundMatch match = found_[static_cast<std::size_t>(item->Index())];
  if (match.File >= 0) {
    const AnsiString path = IncludeTrailingPathDelimiter(eDir->Text()) + Files->Strings(match.File);
    int open = -1;
    for (int i = 0; i < main_->PageCount(); ++i)
      if (main_->Page(i)->FileName == path) open = i;
    if (open >= 0) {
      main_->Tab->SetTabIndex(open);
      if (CurrentPage != main_->Page(open)) main_->TabChange(open);
    } else if (!main_->OpenDocument(path)) {
      return;
    }
  }
  if (!main_->HasDocuments()) return;
  CurrentEditor->SetSelStart(match.Position - 1);
  CurrentEditor->SetSelLength(static_cast<int>(foundText_.size()));
  if (!cbxAutoClose->Checked()) ShowWindow(Handle(), SW_MINIMIZE);
}

void TFindReplaceDlg::E_FindChange() {
  if (searching_ || lvFind->Items()->Count() == 0) return;
  SizePanel->ToggleHotSpot();
  SetHeight(kHeightFolded);
  ClearFound();
  Label4->SetCaption("");
}

void TFindReplaceDlg::SizePanelHotSpotClick() { SetHeight(SizePanel->HotSpotClosed() ? kHeightFolded : kHeightOpen); }

void TFindReplaceDlg::BtnReplaceClick(TObject* Sender) {
  if (searching_ || !main_->HasDocuments()) return;
  if (!FindTextGiven()) return;
  TCodeSearchOptions o = Options();
  o += (Sender == BtnReplace ? TCodeSearchOption::soReplace : TCodeSearchOption::soReplaceAll);
  const int n = CurrentEditor->SearchReplace(E_Find->Text(), E_Replace->Text(), o);
  if (n == 0) {
    Say("Нет строк для замены\t", MB_ICONINFORMATION);
  } else if (Sender != BtnReplace) {
    Application->MessageBox(Format(FindU("Готово. %d cовпадений заменено в %d документах\t"), {n, 1}), kFindTitle,
                            MB_OK | MB_ICONINFORMATION);
  }
  if (cbxAutoClose->Checked()) Close();
}

void TFindReplaceDlg::BtnReplaceAllClick() {
  if (searching_ || !main_->HasDocuments()) return;
  if (!FindTextGiven()) return;
  // Only the current document's matches are replaced, as one edit that
  // one undo takes back; the folder's files are listed, never written.
  const bool matchCase = cbxRegister->Checked();
  const AnsiString find = E_Find->Text();
  const AnsiString replacement = E_Replace->Text();
  const AnsiString text = CurrentEditor->Text();
  int from = 0;
  int to = static_cast<int>(text.size());
  if (cbxSelected->Checked()) {
    from = CurrentEditor->SelStart();
    to = from + CurrentEditor->SelLength();
  }
  const AnsiString scope = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  std::vector<int> positions;
  ListMatches(matchCase ? scope : AnsiLowerCase(scope), matchCase ? find : AnsiLowerCase(find),
              cbxEntirely->Checked(), [&](int p) { positions.push_back(p - 1 + from); });

  ClearFound();
  Files->Clear();
  if (positions.empty()) {
    Say("Нет строк для замены\t", MB_ICONINFORMATION);
    return;
  }
  SizePanel->RestoreHotSpot();
  SetHeight(kHeightOpen);
  AnsiString result;
  std::size_t at = 0;
  foundText_ = replacement;
  found_.reserve(positions.size());
  for (int p : positions) {
    result.append(text, at, static_cast<std::size_t>(p) - at);
    found_.push_back({-1, static_cast<int>(result.size()) + 1});
    result += replacement;
    at = static_cast<std::size_t>(p) + find.size();
  }
  ShowFound();
  result.append(text, at, AnsiString::npos);
  CurrentEditor->SelectAll();
  CurrentEditor->SetSelText(result);
  const AnsiString done =
      Format(FindU("Готово. %d cовпадений заменено в %d документах\t"), {static_cast<int>(positions.size()), 1});
  Label4->SetCaption(done);
  Application->MessageBox(done, kFindTitle, MB_OK | MB_ICONINFORMATION);
  if (cbxAutoClose->Checked()) Close();
}
