// The find and replace dialog.

#include "app/FindReplaceDlg.h"

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>

#include "app/AppUtils.h"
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
const char* const kFindDocumentClosed = "Документ, в котором найдено совпадение, закрыт\t";
const char* const kFindMatchGone = "Найденного текста больше нет на прежнем месте документа\t";

AnsiString FindU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

void* FindPositionData(int Position) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(Position)); }

template <typename T>
T* FindPut(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H) {
  T* c = new T(Owner);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// The case table over every byte, read once.
struct TFoldTable {
  unsigned char Lower[256];
  // Same: every byte stays itself.
  explicit TFoldTable(bool Same = false) {
    for (int b = 0; b < 256; ++b)
      Lower[b] = static_cast<unsigned char>(Same ? b : cp1251::ToLower(static_cast<char>(b)));
  }
};

const TFoldTable& Fold() {
  static const TFoldTable table;
  return table;
}

bool IsBreak(char C) { return C == '\r' || C == '\n'; }

// 16 bytes compared at once.
using TBlock = unsigned char __attribute__((vector_size(16)));

// True when every break of Text is already CR LF: each CR is followed by LF
// and each LF follows a CR.
bool BreaksAreCrLf(std::string_view Text) {
  const std::size_t n = Text.size();
  if (n == 0) return true;
  const auto* t = reinterpret_cast<const unsigned char*>(Text.data());
  if (t[0] == '\n' || t[n - 1] == '\r') return false;
  std::size_t i = 0;
  TBlock odd{};
  const TBlock cr = TBlock{} + '\r', lf = TBlock{} + '\n';
  for (; i + 16 < n; i += 16) {
    TBlock a, b;
    std::memcpy(&a, t + i, 16);
    std::memcpy(&b, t + i + 1, 16);
    odd |= (a == cr) ^ (b == lf);
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &odd, sizeof halves);
  if (halves[0] | halves[1]) return false;
  for (; i + 1 < n; ++i)
    if ((t[i] == '\r') != (t[i + 1] == '\n')) return false;
  return true;
}

// Maps positions of a text to those it has with its breaks written as CR LF,
// reading the breaks left to right as far as asked (breaks pair as
// UnifyLineBreaks pairs them).
class TBreakMap {
public:
  explicit TBreakMap(std::string_view Text) : text_(Text), nextCr_(Next('\r')), nextLf_(Next('\n')) {}
  // The unified place of Pos, which lies on no break; calls come in
  // increasing order.
  std::size_t Map(std::size_t Pos) {
    while (true) {
      if (nextCr_ < read_) nextCr_ = Next('\r');
      if (nextLf_ < read_) nextLf_ = Next('\n');
      const std::size_t b = std::min(nextCr_, nextLf_);
      if (b >= Pos) break;
      const char other = text_[b] == '\r' ? '\n' : '\r';
      if (b + 1 < text_.size() && text_[b + 1] == other) {
        read_ = b + 2;
      } else {
        read_ = b + 1;
        ++added_;
      }
    }
    return Pos + added_;
  }

private:
  std::size_t Next(char C) const {
    const void* p = std::memchr(text_.data() + read_, C, text_.size() - read_);
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - text_.data()) : text_.size();
  }
  std::string_view text_;
  std::size_t read_ = 0, added_ = 0;
  // The first CR and LF at or after read_ when last looked for.
  std::size_t nextCr_, nextLf_;
};

}  // namespace

bool IsWordDelimiter(char C) {
  static constexpr std::string_view kDelimiters = "\t !\"'()*+,-./:;<=>?[\\]^{|}";
  return kDelimiters.find(C) != std::string_view::npos;
}

int ListMatches(const AnsiString& Text, const AnsiString& Find, bool WholeWord,
                const std::function<void(int Position)>& Found) {
  return ListMatches(std::string_view(Text), std::string_view(Find), TMatchRule{WholeWord, true, false}, Found);
}

int ListMatches(std::string_view Text, std::string_view Find, const TMatchRule& Rule,
                const std::function<void(int Position)>& Found) {
  if (Find.empty()) return 0;
  if (Rule.BreaksAsCrLf && Find.find_first_of("\r\n") != std::string_view::npos) {
    // A break in what is sought meets every kind of break: the text is
    // searched as written with CR LF.
    const AnsiString unified = UnifyLineBreaks(AnsiString(Text), "\r\n");
    return ListMatches(std::string_view(unified), Find, TMatchRule{Rule.WholeWord, Rule.MatchCase, false}, Found);
  }
  // What is sought holds no break here, so no match touches a break and the
  // text around a match reads alike before and after unifying.
  std::optional<TBreakMap> map;
  if (Rule.BreaksAsCrLf && !BreaksAreCrLf(Text)) map.emplace(Text);
  // The text's edges and its line breaks end a word as the delimiters do.
  auto edge = [&](std::size_t i) {
    if (i >= Text.size()) return true;
    const char c = Text[i];
    return IsBreak(c) || IsWordDelimiter(c);
  };
  const std::size_t m = Find.size();
  int count = 0;
  auto take = [&](std::size_t p) {
    if (Rule.WholeWord && !((p == 0 || edge(p - 1)) && edge(p + m))) return;
    ++count;
    if (Found) Found(static_cast<int>(map ? map->Map(p) : p) + 1);
  };
  // Each byte is compared as its fold: itself with case, its lower case
  // without.
  static const TFoldTable kSame(true);
  const unsigned char* fold = Rule.MatchCase ? kSame.Lower : Fold().Lower;
  const std::size_t n = Text.size();
  if (n < m) return 0;
  const auto* t = reinterpret_cast<const unsigned char*>(Text.data());
  std::vector<unsigned char> folded(m);
  for (std::size_t k = 0; k < m; ++k) folded[k] = fold[static_cast<unsigned char>(Find[k])];
  auto matchesAt = [&](std::size_t p) {
    for (std::size_t k = 0; k < m; ++k)
      if (fold[t[p + k]] != folded[k]) return false;
    return true;
  };
  // The bytes that fold as the first and the last byte sought: blocks of 16
  // places are sifted by both at once when each has at most two.
  unsigned char first[2], last[2];
  int firstCount = 0, lastCount = 0;
  for (int c = 0; c < 256; ++c) {
    if (fold[c] == folded[0] && firstCount++ < 2) first[firstCount - 1] = static_cast<unsigned char>(c);
    if (fold[c] == folded[m - 1] && lastCount++ < 2) last[lastCount - 1] = static_cast<unsigned char>(c);
  }
  std::size_t p = 0;
  if (firstCount <= 2 && lastCount <= 2) {
    if (firstCount == 1) first[1] = first[0];
    if (lastCount == 1) last[1] = last[0];
    const TBlock first0 = TBlock{} + first[0], first1 = TBlock{} + first[1];
    const TBlock last0 = TBlock{} + last[0], last1 = TBlock{} + last[1];
    while (p + 16 + m - 1 <= n) {
      TBlock a, z;
      std::memcpy(&a, t + p, 16);
      std::memcpy(&z, t + p + m - 1, 16);
      const auto sift = ((a == first0) | (a == first1)) & ((z == last0) | (z == last1));
      std::uint64_t halves[2];
      static_assert(sizeof sift == sizeof halves);
      std::memcpy(halves, &sift, sizeof halves);
      std::size_t next = p + 16;
      if (halves[0] | halves[1]) {
        for (std::size_t j = 0; j < 16; ++j) {
          if (!sift[j] || !matchesAt(p + j)) continue;
          take(p + j);
          next = p + j + m;
          break;
        }
      }
      p = next;
    }
  }
  for (; p + m <= n; ++p) {
    if (!matchesAt(p)) continue;
    take(p);
    p += m - 1;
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
  BtnClose = FindPut<TButton>(this, this, 384, 176, 100, 25);
  BtnClose->SetCaption(FindU("Закрыть"));
  BtnClose->OnClick = [this](TObject*) { Close(); };

  // The result area: the splitter's hot spot folds it in and out; the list,
  // the status line and the meter sit in its lower pane.
  SizePanel = FindPut<TUiSplitter>(this, this, 0, kResultsTop, 492, kResultsHeight);
  SizePanel->SetOrientation(orVertical);
  SizePanel->SetHotSpotVisible(true);
  SizePanel->SetHotSpotDirection(THotSpotDirection::hsdMin);
  SizePanel->SetPosition(0);
  // Folded at first: the first click on the hot spot opens the results.
  SizePanel->ToggleHotSpot();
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
  // What is not done yet shows the dialog's face (the meter's own default is
  // black).
  Progress->SetBackColor(clBtnFace);
  Progress->SetVisible(false);

  // The checks take the room their captions need.
  for (TCheckBox* c : {cbxEntirely, cbxRegister, cbxBack, cbxSelected, cbxAutoClose}) FitCheck(c);
  OnResize = [this](TObject*) { Arrange(); };
  Arrange();
  // The replace section is hidden until the replace command asks for it.
  SetReplaceMode(false);

  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == '\r') {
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
TFindReplaceDlg::~TFindReplaceDlg() { DropFollowers(); }

void TFindReplaceDlg::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == foundEditor_) foundEditor_ = nullptr;
}

void TFindReplaceDlg::SetFoundDocument() {
  if (foundEditor_) RemoveFreeNotification(foundEditor_);
  foundEditor_ = CurrentPage ? CurrentPage->CodeEdit : nullptr;
  foundFile_ = CurrentPage && !CurrentPage->Untitled() ? CurrentPage->FileName : AnsiString();
  if (foundEditor_) FreeNotification(foundEditor_);
}

bool TFindReplaceDlg::ActivateDocument(const TCodeEdit* Editor, const AnsiString& Path) {
  int open = -1;
  for (int i = 0; i < main_->PageCount() && open < 0; ++i)
    if (Editor ? main_->Page(i)->CodeEdit == Editor : main_->Page(i)->FileName == Path) open = i;
  if (open < 0) return false;
  main_->Tab->SetTabIndex(open);
  if (CurrentPage != main_->Page(open)) main_->TabChange(open);
  return true;
}

void TFindReplaceDlg::SetReplaceMode(bool Value) {
  if (replaceMode_ == Value) return;
  replaceMode_ = Value;
  // A focus in the section that goes moves to the find text.
  if (!Value && E_Find->CanFocus())
    for (TWinControl* c : {static_cast<TWinControl*>(E_Replace), static_cast<TWinControl*>(BtnReplace),
                           static_cast<TWinControl*>(BtnReplaceAll), static_cast<TWinControl*>(cbxAutoClose)})
      if (c->Focused()) E_Find->SetFocus();
  for (TControl* c : {static_cast<TControl*>(Label3), static_cast<TControl*>(E_Replace),
                      static_cast<TControl*>(BtnReplace), static_cast<TControl*>(BtnReplaceAll),
                      static_cast<TControl*>(cbxAutoClose)})
    c->SetVisible(Value);
  // Hidden, it would close the dialog after every find unseen.
  if (!Value) cbxAutoClose->SetChecked(false);
}

void TFindReplaceDlg::FitCheck(TCheckBox* Check) {
  // The box, the gap before the caption and the caption itself.
  Canvas()->Font()->Assign(Check->Font());
  Check->SetWidth(std::max(Check->Width(), Canvas()->TextWidth(Check->Caption()) + 24));
}

void TFindReplaceDlg::Arrange() {
  // The controls as placed for the client width of 492 follow a wider or
  // narrower dialog: the find texts and the folder stretch, the buttons
  // keep to the right edge, the result area takes the height below them.
  const int grow = ClientWidth() - kDesignWidth;
  eDir->SetWidth(std::max(236 + grow, 40));
  BtnOpen->SetLeft(eDir->Left() + eDir->Width() + 4);
  E_Find->SetWidth(std::max(284 + grow, 60));
  E_Replace->SetWidth(E_Find->Width());
  for (TButton* b : {BtnFind, BtnFindAll, BtnReplace, BtnReplaceAll, BtnClose}) b->SetLeft(384 + std::max(grow, -96));
  SizePanel->SetBounds(0, kResultsTop, ClientWidth(), std::max(ClientHeight() - kResultsTop, kResultsHeight));
  // The list takes the pane's room; the status line and the meter stay
  // under it.
  TWinControl* pane = SizePanel->LowerRightPane();
  const int w = std::max(pane->ClientWidth() - 8, 0);
  const int h = pane->ClientHeight();
  lvFind->SetBounds(4, 4, w, std::max(h - 57, 0));
  Label4->SetBounds(4, std::max(h - 47, 0), w, 13);
  Progress->SetBounds(4, std::max(h - 29, 0), w, 14);
}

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

class TFindReplaceDlg::TFoundFollower : public TCodeEditPlugin {
public:
  TFoundFollower(TFindReplaceDlg* Dlg, TCustomCodeEdit* Editor, int File)
      : TCodeEditPlugin(Editor), dlg_(Dlg), file_(File) {}
  // Freed by its editor as well: its matches are no longer followed.
  ~TFoundFollower() override {
    auto it = dlg_->followers_.find(file_);
    if (it == dlg_->followers_.end() || it->second != this) return;
    dlg_->followers_.erase(it);
    for (TFoundMatch& m : dlg_->found_)
      if (m.File == file_) m.Line = m.Char = 0;
  }
  void LinesInserted(int FirstLine, int Count) override {
    for (TFoundMatch& m : dlg_->found_)
      if (m.File == file_ && m.Line > 0) m.Line = MarkLineAfterInsert(m.Line, FirstLine, Count);
  }
  void LinesDeleted(int FirstLine, int Count) override {
    for (TFoundMatch& m : dlg_->found_)
      if (m.File == file_ && m.Line > 0) m.Line = MarkLineAfterDelete(m.Line, FirstLine, Count);
  }

private:
  TFindReplaceDlg* dlg_;
  int file_;
};

void TFindReplaceDlg::Follow(int File, TCustomCodeEdit* Editor) {
  if (!Editor || followers_.contains(File)) return;
  std::vector<TFoundMatch*> matches;
  for (TFoundMatch& m : found_)
    if (m.File == File) matches.push_back(&m);
  if (matches.empty()) return;
  std::sort(matches.begin(), matches.end(),
            [](const TFoundMatch* a, const TFoundMatch* b) { return a->Position < b->Position; });
  // Positions count every line break as two characters, as the editor's
  // text does.
  TCodeEditStringList* lines = Editor->Lines();
  int line = 0, start = 1;
  for (TFoundMatch* m : matches) {
    while (line < lines->Count() && m->Position >= start + static_cast<int>(lines->Strings(line).size()) + 2) {
      start += static_cast<int>(lines->Strings(line).size()) + 2;
      ++line;
    }
    m->Line = line + 1;
    m->Char = m->Position - start + 1;
  }
  followers_[File] = new TFoundFollower(this, Editor, File);
}

void TFindReplaceDlg::FollowOpenDocuments() {
  if (foundEditor_) Follow(-1, foundEditor_);
  if (Files->Count() == 0) return;
  const AnsiString dir = IncludeTrailingPathDelimiter(eDir->Text());
  std::vector<bool> listed(static_cast<std::size_t>(Files->Count()), false);
  for (const TFoundMatch& m : found_)
    if (m.File >= 0 && m.File < Files->Count()) listed[static_cast<std::size_t>(m.File)] = true;
  for (int i = 0; i < Files->Count(); ++i) {
    if (!listed[static_cast<std::size_t>(i)]) continue;
    const int page = OpenPageOf(dir + Files->Strings(i));
    if (page >= 0) Follow(i, main_->Page(page)->CodeEdit);
  }
}

void TFindReplaceDlg::DropFollowers() {
  std::map<int, TFoundFollower*> followers;
  followers.swap(followers_);
  for (auto& [file, follower] : followers) delete follower;
  for (TFoundMatch& m : found_) m.Line = m.Char = 0;
}

bool TFindReplaceDlg::StillThere(TCustomCodeEdit* Editor, const TFoundMatch& Match) const {
  TCodeEditStringList* lines = Editor->Lines();
  if (Match.Line < 1 || Match.Line > lines->Count() || Match.Char < 1) return false;
  // The text from the match's place on, its lines joined by CR LF, as
  // long as the text found.
  const std::size_t n = foundText_.size();
  AnsiString text;
  std::size_t from = static_cast<std::size_t>(Match.Char - 1);
  for (int line = Match.Line; line <= lines->Count() && text.size() < n; ++line, from = 0) {
    const AnsiString& l = lines->Strings(line - 1);
    if (from > l.size()) return false;
    text.append(l, from, n - text.size());
    if (text.size() < n && line < lines->Count()) text += "\r\n";
  }
  if (text.size() > n) text.resize(n);
  return foundMatchCase_ ? text == foundText_ : AnsiLowerCase(text) == AnsiLowerCase(foundText_);
}

void TFindReplaceDlg::ClearFound() {
  DropFollowers();
  found_.clear();
  lvFind->Items()->Clear();
}

int TFindReplaceDlg::ListText(int File, std::string_view Text, const AnsiString& Find, int Offset,
                              bool BreaksAsCrLf) {
  const TMatchRule rule{cbxEntirely->Checked(), cbxRegister->Checked(), BreaksAsCrLf};
  foundText_ = rule.MatchCase ? Find : AnsiLowerCase(Find);
  foundMatchCase_ = rule.MatchCase;
  return ListMatches(Text, Find, rule, [&](int Position) { found_.push_back({File, Position + Offset}); });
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

bool TFindReplaceDlg::BtnFindAllClick(TObject* Sender) {
  if (searching_ || !main_->HasDocuments()) return false;
  if (E_Find->Text().empty()) {
    Label4->SetCaption(FindU("Введите текст для поиска\t"));
    Say("Введите текст для поиска\t", MB_ICONWARNING);
    return false;
  }
  ClearFound();
  Files->Clear();
  skipped_ = 0;
  cancelled_ = false;
  SizePanel->RestoreHotSpot();
  SetHeight(kHeightOpen);
  Label4->SetCaption(FindU("Поиск в: Текущем документе"));

  const AnsiString find = E_Find->Text();
  int offset = 0;
  AnsiString text;
  if (cbxSelected->Checked() && cbxDocument->ItemIndex() == 0) {
    // The selection's matches are listed at their places in the document.
    text = CurrentEditor->SelText();
    offset = CurrentEditor->SelStart();
  } else {
    text = CurrentEditor->Text();
  }
  SetFoundDocument();
  int count = ListText(-1, text, find, offset, false);
  // Edits made while the folder is searched move the matches too.
  Follow(-1, foundEditor_);
  ShowFound();
  int documents = 1;

  if (cbxDocument->ItemIndex() == 1 && DirectoryExists(eDir->Text())) {
    const AnsiString dir = IncludeTrailingPathDelimiter(eDir->Text());
    // "*" here is what "*.*" is on Windows: every name, with or without
    // a dot; hidden files are left out.
    for (const AnsiString& name : ListVisibleFiles(dir, "*")) Files->Add(name);
    if (Files->Count() > 0) {
      SetSearching(true);
      Progress->SetMax(Files->Count() * kMeterSteps);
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
            // The list takes the rows found so far when the window is served.
            ShowFound();
            Application->ProcessMessages();
            // The program is ending (a quit taken by the loop above).
            if (Application->Terminated()) cancelled_ = true;
            if (cancelled_) break;
            Progress->SetValue(i * kMeterSteps);
            Label4->SetCaption(Format(FindU("Поиск в: %s"), {name}));
            // The label has no window of its own: its pane paints it.
            SizePanel->LowerRightPane()->Update();
          }
          // A file open in a tab is searched as the tab holds it, edits not
          // yet saved included, and its matches follow the tab's edits from
          // now on.
          const int page = OpenPageOf(dir + name);
          if (page >= 0) {
            TCodeEdit* editor = main_->Page(page)->CodeEdit;
            count += ListText(i, editor->Text(), find, 0, false);
            Follow(i, editor);
            ++documents;
            continue;
          }
          AnsiString bytes;
          try {
            const Int64 size = FileSize(dir + name);
            if (size < 0 || size > kMaxFileSize) {
              ++skipped_;
              continue;
            }
            // The size told beforehand may be wrong (procfs says 0): the read
            // stops at the limit too.
            bytes = ReadServed(dir + name, i, size);
          } catch (const std::exception&) {
            // A file that vanished, cannot be read, is too large or does not
            // fit in memory does not end the search.
            ++skipped_;
            continue;
          }
          // A search stopped while a large file was read does not list it.
          if (cancelled_) break;
          // The positions listed are those of the file read with CR LF breaks,
          // as the editor holds it once opened.
          count += ListText(i, bytes, find, 0, true);
          ++documents;
        }
        ShowFound();
      }
    }
  }
  FollowOpenDocuments();

  // What the search found, and whether it went through: a stopped search
  // says so first, its list holding only the files read before the stop.
  AnsiString status;
  if (cancelled_ && count > 0) {
    status = Format(FindU("Поиск прерван. %d совпадений найдено в %d документах\t"), {count, documents});
  } else if (cancelled_) {
    status = FindU("Поиск прерван. По запросу ничего не найдено\t");
  } else if (count > 0) {
    status = Format(FindU("Готово. %d cовпадений найдено в %d документах\t"), {count, documents});
  } else {
    status = FindU("По запросу ничего не найдено\t");
  }
  // Skipped files follow the sentence, before its tab.
  if (skipped_ > 0)
    status = status.substr(0, status.size() - 1) + "." + Format(FindU(" Пропущено файлов: %d."), {skipped_}) + "\t";
  if (closePending_ || mainClosePending_) {
    const bool closeSelf = closePending_, closeMain = mainClosePending_;
    closePending_ = mainClosePending_ = false;
    // The main window may stay after all (a document's question answered
    // with Cancel), and the dialog with it.
    Label4->SetCaption(status);
    TNoteForm* main = main_;
    if (closeSelf) Close();
    // The main window's close comes again, now that nothing runs.
    if (closeMain) PostMessage(main->Handle(), WM_CLOSE, 0, 0);
    return false;
  }
  if (Application->Terminated()) return false;
  if (Sender != BtnFindAll) return !cancelled_;
  Label4->SetCaption(status);
  Application->MessageBox(status, kFindTitle, MB_OK | MB_ICONINFORMATION);
  return !cancelled_;
}

void TFindReplaceDlg::lvFindDblClick() {
  TListItem* item = lvFind->Selected();
  if (!item || searching_) return;
  // The row's match, kept: the list may paint other rows while a file opens.
  const std::size_t index = static_cast<std::size_t>(item->Index());
  const TFoundMatch match = found_[index];
  // A match of the document searched goes to that document, never to
  // whichever is current now. Once it is closed, its file is opened again;
  // an untitled one is gone, which is said.
  AnsiString path;
  if (match.File >= 0) {
    path = IncludeTrailingPathDelimiter(eDir->Text()) + Files->Strings(match.File);
  } else if (foundEditor_) {
    if (!ActivateDocument(foundEditor_, AnsiString())) return;
  } else if (foundFile_.empty() || !FileExists(foundFile_)) {
    Say(kFindDocumentClosed, MB_ICONINFORMATION);
    return;
  } else {
    path = foundFile_;
  }
  if (!path.empty() && !ActivateDocument(nullptr, path) && !main_->OpenDocument(path)) return;
  if (!main_->HasDocuments()) return;
  // The file opened again is the document of the current matches.
  if (match.File < 0 && !foundEditor_) SetFoundDocument();
  // A document opened now follows its matches from its text as read; one
  // that was open has followed them since the search.
  Follow(match.File, CurrentEditor);
  const TFoundMatch& placed = found_[index];
  if (!StillThere(CurrentEditor, placed)) {
    // Edited away: nothing is selected, so that no key typed next takes
    // another text.
    CurrentEditor->SetSelLength(0);
    Say(kFindMatchGone, MB_ICONINFORMATION);
    return;
  }
  CurrentEditor->SetSelStart(CurrentEditor->RowColToCharIndex(BufferCoord(placed.Char, placed.Line)));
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
  if (cbxDocument->ItemIndex() == 1) {
    ReplaceAllInFolder();
    return;
  }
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
  ListMatches(scope, find, TMatchRule{cbxEntirely->Checked(), matchCase, false},
              [&](int p) { positions.push_back(p - 1 + from); });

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
  foundMatchCase_ = true;
  SetFoundDocument();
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
  FollowOpenDocuments();
  const AnsiString done =
      Format(FindU("Готово. %d cовпадений заменено в %d документах\t"), {static_cast<int>(positions.size()), 1});
  Label4->SetCaption(done);
  Application->MessageBox(done, kFindTitle, MB_OK | MB_ICONINFORMATION);
  if (cbxAutoClose->Checked()) Close();
}

AnsiString TFindReplaceDlg::ReadServed(const AnsiString& Path, int Index, Int64 Size) {
  if (Size <= kServedPiece) return ReadFileBytes(Path, kMaxFileSize);
  // A large file is read piece by piece: the window is served between the
  // pieces, the meter moves through the file, Escape and a close stop it.
  Label4->SetCaption(Format(FindU("Поиск в: %s"), {ExtractFileName(Path)}));
  TFileStream file(Path, fmOpenRead | fmShareDenyNone, kMaxFileSize);
  AnsiString bytes;
  bytes.reserve(static_cast<std::size_t>(Size));
  std::vector<char> piece(kServedPiece);
  while (!cancelled_) {
    const int n = file.Read(piece.data(), kServedPiece);
    if (n <= 0) break;
    bytes.append(piece.data(), static_cast<std::size_t>(n));
    const Int64 done = std::min<Int64>(static_cast<Int64>(bytes.size()) * kMeterSteps / Size, kMeterSteps - 1);
    Progress->SetValue(Index * kMeterSteps + static_cast<int>(done));
    Application->ProcessMessages();
    if (Application->Terminated()) cancelled_ = true;
  }
  return bytes;
}

int TFindReplaceDlg::OpenPageOf(const AnsiString& Path) const {
  for (int i = 0; i < main_->PageCount(); ++i)
    if (main_->Page(i)->FileName == Path) return i;
  return -1;
}

int TFindReplaceDlg::ReplaceInEditor(TCustomCodeEdit* Editor, std::vector<int>& Replaced) {
  const AnsiString find = E_Find->Text();
  const AnsiString replacement = E_Replace->Text();
  const AnsiString text = Editor->Text();
  std::vector<std::size_t> positions;
  ListMatches(std::string_view(text), find, TMatchRule{cbxEntirely->Checked(), cbxRegister->Checked(), false},
              [&](int p) { positions.push_back(static_cast<std::size_t>(p - 1)); });
  if (positions.empty()) return 0;
  AnsiString result;
  result.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t p : positions) {
    result.append(text, at, p - at);
    Replaced.push_back(static_cast<int>(result.size()) + 1);
    result += replacement;
    at = p + find.size();
  }
  result.append(text, at, AnsiString::npos);
  // One edit, which one undo takes back.
  Editor->SelectAll();
  Editor->SetSelText(result);
  return static_cast<int>(positions.size());
}

int ReplaceInFileText(AnsiString& Text, const AnsiString& Find, const AnsiString& Replacement,
                      const TMatchRule& Rule, std::vector<int>& Replaced) {
  // The file's breaks as the editor would write them back: CR alone, LF
  // alone, else CR LF; what is sought and put in is written with them.
  const bool cr = Text.find('\r') != AnsiString::npos, lf = Text.find('\n') != AnsiString::npos;
  const AnsiString lineBreak = cr && !lf ? "\r" : lf && !cr ? "\n" : "\r\n";
  const AnsiString find = UnifyLineBreaks(Find, lineBreak);
  const AnsiString replacement = UnifyLineBreaks(Replacement, lineBreak);
  std::vector<std::size_t> positions;
  ListMatches(std::string_view(Text), find, TMatchRule{Rule.WholeWord, Rule.MatchCase, false},
              [&](int p) { positions.push_back(static_cast<std::size_t>(p - 1)); });
  if (positions.empty()) return 0;
  AnsiString result;
  result.reserve(Text.size());
  std::size_t at = 0;
  std::vector<std::size_t> placed;
  for (std::size_t p : positions) {
    result.append(Text, at, p - at);
    placed.push_back(result.size());
    result += replacement;
    at = p + find.size();
  }
  result.append(Text, at, AnsiString::npos);
  TBreakMap map(result);
  for (std::size_t p : placed) Replaced.push_back(static_cast<int>(map.Map(p)) + 1);
  Text = std::move(result);
  return static_cast<int>(positions.size());
}

void TFindReplaceDlg::ReplaceAllInFolder() {
  // The matches are listed first (no messages), then the question; nothing
  // is changed before it is answered.
  if (!BtnFindAllClick(BtnReplaceAll)) return;
  if (found_.empty()) {
    Say("Нет строк для замены\t", MB_ICONINFORMATION);
    return;
  }
  if (Application->MessageBox(FindU("Эта операция не может быть отменена в документах, которые не открыты.\r"
                                    "Вы уверены, что хотите заменить все?"),
                              kFindTitle, MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  if (!main_->HasDocuments()) return;
  const AnsiString dir = IncludeTrailingPathDelimiter(eDir->Text());
  std::vector<bool> listed(static_cast<std::size_t>(Files->Count()), false);
  for (const TFoundMatch& m : found_)
    if (m.File >= 0) listed[static_cast<std::size_t>(m.File)] = true;

  std::vector<TFoundMatch> replaced;
  std::vector<int> positions;
  int count = 0, documents = 0;
  AnsiString failures;
  auto took = [&](int File, int n) {
    if (n == 0) return;
    count += n;
    ++documents;
    for (int p : positions) replaced.push_back({File, p});
  };
  // The current document first, through its editor.
  TDocPage* current = CurrentPage;
  took(-1, ReplaceInEditor(CurrentEditor, positions));
  main_->PageEdited(main_->CurrentIndex());
  const TMatchRule rule{cbxEntirely->Checked(), cbxRegister->Checked(), false};
  for (int i = 0; i < Files->Count(); ++i) {
    if (!listed[static_cast<std::size_t>(i)]) continue;
    const AnsiString path = dir + Files->Strings(i);
    positions.clear();
    const int page = OpenPageOf(path);
    if (page >= 0) {
      // An open document changes in its editor (the current one is done).
      if (main_->Page(page) == current) continue;
      took(i, ReplaceInEditor(main_->Page(page)->CodeEdit, positions));
      main_->PageEdited(page);
      continue;
    }
    try {
      // Read again: the file may have changed since it was listed.
      AnsiString text = ReadFileBytes(path, kMaxFileSize);
      const int n = ReplaceInFileText(text, E_Find->Text(), E_Replace->Text(), rule, positions);
      if (n > 0) WriteFileAtomic(path, text);
      took(i, n);
    } catch (const Exception& e) {
      failures += "\r\n" + e.Message();
    } catch (const std::exception& e) {
      // Out of memory, say: this file is named, the others are done.
      failures += "\r\n" + path + ": " + e.what();
    }
  }
  DropFollowers();
  found_ = std::move(replaced);
  foundText_ = E_Replace->Text();
  foundMatchCase_ = true;
  lvFind->Items()->Clear();
  ShowFound();
  FollowOpenDocuments();
  const AnsiString done = Format(FindU("Готово. %d cовпадений заменено в %d документах\t"), {count, documents});
  Label4->SetCaption(done);
  if (failures.empty()) {
    Application->MessageBox(done, kFindTitle, MB_OK | MB_ICONINFORMATION);
  } else {
    Application->MessageBox(done + FindU("\r\nНе удалось записать:") + failures, kFindTitle, MB_OK | MB_ICONWARNING);
  }
  if (cbxAutoClose->Checked()) Close();
}
