// The documents of the main window: new, open, save, save as, reopen,
// history, switching and closing tabs, and what each change and status
// change shows.

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/NoteForm.h"
#include "app/ParamHints.h"
#include "controls/FlatMenus.h"
#include "controls/UiStatus.h"
#include "editor/CodeEditHighlighter.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "tabs/DocTabSet.h"
#include "themes/Skin.h"

namespace {

// The two images a tab can show for its document: changed since the last save, or not.
constexpr int kImageModified = 19;
constexpr int kImageSaved = 30;
constexpr TColor kRed = 0x0000FF;

// The key is the address of the text and not its characters, so pass string literals only: a
// buffer filled anew would get the message of its first use. The returned reference stays good
// while further messages are added, because a map doesn't move its entries. There is no lock, so
// all calls belong on one thread.
const AnsiString& Msg(const char* utf8) {
  // Each message is turned into 1251 once.
  static std::map<const char*, AnsiString> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, Utf8ToAnsi(utf8)).first;
  return it->second;
}

AnsiString ErrorText(const std::exception& e) { return e.what(); }

}  // namespace

// Returns the button's ID, such as IDYES. Callers compare with the answer that lets them go on, so
// any other result counts as a refusal.
int TNoteForm::Ask(const AnsiString& Question, UINT Flags) {
  return Application->MessageBox(Question, "Vellumar 2007", Flags);
}

void TNoteForm::Report(const AnsiString& Message) {
  Application->MessageBox(Message, "Vellumar 2007", MB_OK | MB_ICONERROR);
}

// The current page's place in Pages, found by address, or -1 when no page is current. SetTabImage
// ignores -1, but code that indexes Pages or the tabs with it must check first.
int TNoteForm::CurrentIndex() const {
  for (std::size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].get() == CurrentPage) return static_cast<int>(i);
  return -1;
}

// Both parts are needed: while a page is being closed its tab can still be there although
// CurrentPage is already null. Commands test this before they touch CurrentPage.
bool TNoteForm::HasDocuments() const { return Tab->DocTabs()->Count() > 0 && CurrentPage; }

// For edits made to a page from elsewhere. The current page gets the full refresh of panes, save
// items and tab image; another page changes only its own tab's image, as the panes don't describe
// it.
void TNoteForm::PageEdited(int Index) {
  if (Index < 0 || Index >= PageCount()) return;
  TDocPage* p = Page(Index);
  if (p == CurrentPage) {
    CodeEdit1Change(p->CodeEdit);
    return;
  }
  SetTabImage(Index, p->Modified());
}

void TNoteForm::SetTabImage(int Index, bool Modified) {
  if (Index >= 0 && Index < Tab->DocTabs()->Count())
    Tab->DocTabs()->Items(Index)->SetImageIndex(Modified ? kImageModified : kImageSaved);
}

// --- new and open --------------------------------------------------------------

void TNoteForm::N7Click(TObject*) {
  // The count before adding is the index the new tab will have. Pages and the tab items run in
  // parallel, entry i of one belonging to entry i of the other, and each place that adds or
  // removes must keep them in step.
  const int n = Tab->DocTabs()->Count();
  auto page = std::make_unique<TDocPage>(Application, Options);
  TCodeEdit* e = page->CodeEdit;
  // The page goes into Pages before its tab is added and selected, because TabChange ignores an
  // index that has no page yet. The editor pointer taken above stays good: only the owning pointer
  // moves, not the page.
  Pages.push_back(std::move(page));
  e->SetParent(Panel2);
  e->SetPopupMenu(PopupMenu1);
  e->SetSearchEngine(Search);
  e->BookMarkOptions()->SetBookmarkImages(BookImage);
  e->OnPlaceBookmark = [this](TObject*, TCodeEditMark*&) { DrawBookImages(); };
  e->OnChange = [this](TObject* Sender) { CodeEdit1Change(Sender); };
  e->OnStatusChange = [this](TObject* Sender, TCodeStatusChanges Changes) { CodeEdit1StatusChange(Sender, Changes); };
  e->OnExit = [this](TObject* Sender) { CodeEdit1Exit(Sender); };
  e->OnDragOver = [this](TObject* Sender, TObject* Source, int X, int Y, TDragState, bool& Accept) {
    CodeEdit1DragOver(Sender, Source, X, Y, Accept);
  };
  e->OnDragDrop = [this](TObject* Sender, TObject* Source, int X, int Y) { CodeEdit1DragDrop(Sender, Source, X, Y); };
  e->OnSpecialLineColors = [this](TObject* Sender, int Line, bool& Special, TColor& FG, TColor& BG) {
    CodeEdit1SpecialLineColors(Sender, Line, Special, FG, BG);
  };
  e->OnPaintTransient = [this](TObject* Sender, TCanvas* Canvas, TTransientType Type) {
    CodeEdit1PaintTransient(Sender, Canvas, Type);
  };
  TTabCollectionItem* tab = Tab->DocTabs()->Add();
  // The image first, so that the tab is measured with it.
  tab->SetImageIndex(kImageSaved);
  tab->SetCaption(" " + UntitledName());
  Tab->SetTabIndex(n);
  tab->SetShowClose(true);
  // Only the step from no document to one needs this; TabTabClose disables the submenu again with
  // the last page.
  if (n == 0) SkinSMSyntax->SetEnabled(true);
}

// Loads Path into the current page, which is meant to be the fresh one N7Click has just made. On
// failure the page and its tab are removed again and the result is false.
bool TNoteForm::OpenFileInPage(const AnsiString& Path) {
  TDocPage* p = CurrentPage;
  if (!p) return false;
  const int index = CurrentIndex();
  try {
    p->CodeEdit->Lines()->LoadFromFile(Path);
  } catch (const std::exception& e) {
    // The page never holds that file: it goes, so that no save can write
    // its empty text over the real file.
    Report(ErrorText(e));
    // The page goes first and its tab second, both by the same index, which was taken before the
    // load because CurrentIndex no longer finds the page once it is closed.
    TabTabClose(index);
    delete Tab->DocTabs()->Items(index);
    return false;
  }
  // The name and stamp are set only after the load has succeeded. The modified flag is cleared
  // before CodeEdit1Change below, which derives the tab image, the status pane and the save items
  // from it.
  p->FileName = Path;
  p->Stamp = FileStampOf(Path);
  p->CodeEdit->SetModified(false);
  ShowFilePath();
  Tab->DocTabs()->Items(index)->SetCaption(TabCaptionOf(Path, Options && Options->Expansion, true));
  p->Syntax = 0;
  const int syntax = SyntaxOfFile(Path);
  if (syntax != 0) {
    if (Data) Data->SetSyntax(p->CodeEdit, syntax);
    p->Syntax = static_cast<Byte>(syntax);
  }
  CodeEdit1Change(p->CodeEdit);
  CodeEdit1StatusChange(p->CodeEdit, TCodeStatusChanges{TCodeStatusChange::scAll});
  // A path already in the history keeps its place and is not added a second time; a new one goes
  // to the top. The comparison is of the exact text of the path.
  if (StoryOn()) {
    for (int i = 0; i < HistoryCount(); ++i)
      if (HistoryItem(i) == Path) return true;
    AddHistoryItem(Path, true);
  }
  return true;
}

// The first page that holds the file, or -1. Untitled pages are skipped, and SameFile decides
// instead of a plain comparison of the names.
int TNoteForm::PageOfFile(const AnsiString& Path) const {
  for (int i = 0; i < PageCount(); ++i)
    if (!Page(i)->Untitled() && SameFile(Page(i)->FileName, Path)) return i;
  return -1;
}

bool TNoteForm::OpenDocument(const AnsiString& Path) {
  if (!FileExists(Path)) {
    Report(Msg("Файл не найден:") + " " + Path);
    return false;
  }
  // A file has one page: a second would save over the first one's edits.
  if (const int open = PageOfFile(Path); open >= 0) {
    Tab->SetTabIndex(open);
    // Selecting the tab may not have switched the page, for instance when the tab bar already
    // stood on that index. The check then makes the switch directly, so that the page shown is the
    // file asked for.
    if (CurrentPage != Page(open)) TabChange(open);
    return true;
  }
  // N7Click makes the new page current, and OpenFileInPage then fills the current page, so nothing
  // that could change the current page may come between the two.
  N7Click(this);
  return OpenFileInPage(Path);
}

void TNoteForm::FileOpen1Accept(const AnsiString& FileName) { OpenDocument(FileName); }

// --- history -------------------------------------------------------------------

void TNoteForm::AddHistoryItem(const AnsiString& Path, bool AtTop) {
  auto* it = new TMenuItem(this);
  it->SetCaption(MenuCaptionOfPath(Path));
  // The hint holds the full path, and HistoryItem and History read it from there; the caption is
  // only for display. An item whose hint is changed would open another file.
  it->SetHint(Path);
  it->OnClick = [this, it](TObject*) { History(it); };
  if (AtTop)
    HistoryMenu->Insert(0, it);
  else
    HistoryMenu->Add(it);
  // The loop below keeps five entries. With five present, a sixth added at the top pushes the last
  // one to index 5, where it is deleted; one added at the end of a full list is itself the one
  // that goes.
  InstallFlatMenu(MainMenu1, it);
  while (HistoryMenu->Count() >= 6) delete HistoryMenu->Items(5);
}

int TNoteForm::HistoryCount() const { return HistoryMenu->Count(); }

AnsiString TNoteForm::HistoryItem(int Index) const { return HistoryMenu->Items(Index)->Hint(); }

// An entry whose file has gone is passed over silently; the check comes first because OpenDocument
// would report the missing file.
void TNoteForm::History(TMenuItem* Item) {
  const AnsiString path = Item->Hint();
  if (FileExists(path)) OpenDocument(path);
}

// --- saving --------------------------------------------------------------------

void TNoteForm::PageSaved(TDocPage* P, const AnsiString& FileName) {
  P->FileName = FileName;
  // The stamp is taken after the write, so that the program's own save doesn't look like another
  // program's change the next time SavePageTo compares.
  P->Stamp = FileStampOf(FileName);
  P->CodeEdit->SetModified(false);
  // The page saved need not be the current one, since closing a background tab can save it too.
  // Its tab is therefore found by address, and the save items and the pane below change only when
  // it is the current page.
  int index = -1;
  for (std::size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].get() == P) index = static_cast<int>(i);
  SetTabImage(index, false);
  if (P == CurrentPage) {
    SetSaveEnabled(false);
    StatusPane3->SetCaption(" Default");
  }
}

// True only when the file has been written. After a refusal or a write error the page keeps its
// name, its stamp and its modified flag, so callers can leave it open with nothing lost.
bool TNoteForm::SavePageTo(TDocPage* P, const AnsiString& FileName) {
  // Another program's change since this document read or wrote the file
  // is not overwritten unasked.
  if (FileName == P->FileName && P->Stamp.Exists) {
    const TFileStamp now = FileStampOf(FileName);
    if (now.Exists && !(now == P->Stamp) &&
        Ask(Msg("Файл был изменен другой программой. Перезаписать?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
  }
  try {
    P->CodeEdit->Lines()->SaveToFile(FileName);
  } catch (const std::exception& e) {
    Report(ErrorText(e));
    return false;
  }
  PageSaved(P, FileName);
  return true;
}

void TNoteForm::ToolButton3Click(TObject*) {
  if (!HasDocuments()) return;
  if (CurrentPage->Untitled())
    SavePageAs(CurrentPage);
  else
    SavePageTo(CurrentPage, CurrentPage->FileName);
}

// Saves P under a name chosen in the dialog, even when P is not the current page. The write
// happens inside FileSaveAs1SaveDialogCanClose, which takes the page from savingPage_ and reports
// success through savedAs_; a cancelled dialog leaves savedAs_ false.
bool TNoteForm::SavePageAs(TDocPage* P) {
  TSaveDialog* dialog = FileSaveAs1->Dialog();
  dialog->SetFileName(P->FileName);
  TDocPage* const before = savingPage_;
  savingPage_ = P;
  savedAs_ = false;
  FileSaveAs1->Execute();
  savingPage_ = before;
  // Reads the result and clears it in one step, so that a later call can't see this one's success.
  return std::exchange(savedAs_, false);
}

bool TNoteForm::FileSaveAs1SaveDialogCanClose(const AnsiString& DialogName, int FilterIndex) {
  // savingPage_ is set only while SavePageAs runs; when the dialog was started another way, the
  // current page is the one saved.
  TDocPage* p = savingPage_ ? savingPage_ : CurrentPage;
  if (!p) return false;
  const AnsiString name = SaveAsFileName(DialogName, FilterIndex);
  // One question before a file is replaced (the dialog asks none), about
  // the name written. A file has one page: where another tab holds it, the
  // question says that tab closes too, and it goes first, its own edits
  // asked about; kept, nothing is saved.
  int holder = -1;
  for (int i = 0; i < PageCount() && holder < 0; ++i)
    if (Page(i) != p && !Page(i)->Untitled() && SameFile(Page(i)->FileName, name)) holder = i;
  if (holder >= 0) {
    if (Ask(name + Msg(" открыт в другой вкладке.\nЗаменить его? Та вкладка будет закрыта."),
            MB_YESNO | MB_ICONWARNING) != IDYES ||
        !ClosePage(holder))
      return false;
  } else if (FileExists(name) &&
             Ask(name + Msg(" уже существует.\nЗаменить его?"), MB_YESNO | MB_ICONWARNING) != IDYES) {
    return false;
  }
  if (!SavePageTo(p, name)) return false;
  // Looked up only now, because closing the other tab may have moved this page: with p at index 3
  // and the closed tab at index 1, p is now at index 2.
  int index = -1;
  for (std::size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].get() == p) index = static_cast<int>(i);
  if (p == CurrentPage) ShowFilePath();
  if (index >= 0)
    Tab->DocTabs()->Items(index)->SetCaption(TabCaptionOf(name, Options && Options->Expansion, true));
  savedAs_ = true;
  return true;
}

// Reads the current file again from disk and drops the edits. It does nothing for a page without
// changes, without a name or whose file has gone, so the question appears only when there is
// something to lose and something to load.
void TNoteForm::N81Click(TObject*) {
  if (!HasDocuments()) return;
  TDocPage* p = CurrentPage;
  if (!p->CodeEdit->Modified() || p->Untitled() || !FileExists(p->FileName)) return;
  const AnsiString question = Msg("Файл был изменен, вы хотите открыть его заного ?") + "\n\r" +
                              Msg("Внимание при этом все несохраннные данные будут потерянны");
  if (Ask(question, 0x21) != IDOK) return;
  try {
    p->CodeEdit->Lines()->LoadFromFile(p->FileName);
  } catch (const std::exception& e) {
    Report(ErrorText(e));
    return;
  }
  // Without a new stamp the next save would ask about a change on disk that has just been read in.
  p->Stamp = FileStampOf(p->FileName);
  p->CodeEdit->SetModified(false);
  SetTabImage(CurrentIndex(), false);
  SetSaveEnabled(false);
  StatusPane3->SetCaption(" Default");
}

// --- switching and closing -------------------------------------------------------

void TNoteForm::TabChange(int NewTab) {
  if (NewTab < 0 || NewTab >= PageCount()) return;
  TDocPage* p = Pages[static_cast<std::size_t>(NewTab)].get();
  // Both members are set before the refresh calls below, because CodeEdit1Change and
  // CodeEdit1StatusChange ignore an editor that is not CurrentEditor.
  CurrentPage = p;
  CurrentEditor = p->CodeEdit;
  // These rows were recorded for the editor being left. With the lists empty,
  // InvalidateTransientRows can't take its early return and marks the new editor's rows afresh.
  markedRows_.clear();
  drawnRows_.clear();
  p->CodeEdit->BringToFront();
  if (p->CodeEdit->CanFocus()) p->CodeEdit->SetFocus();
  CodeEdit1Change(p->CodeEdit);
  CodeEdit1StatusChange(p->CodeEdit, TCodeStatusChanges{TCodeStatusChange::scAll});
  N33->SetChecked(p->CodeEdit->WordWrap());
  ToolButton19->SetChecked(p->CodeEdit->WordWrap());
  HandOverEditor(p->CodeEdit);
  ShowFilePath();
  // A preview (or a run starting one) belongs to the page it was made of.
  if (WebPanel->Visible() || Running()) BtnStopClick(this);
}

// CanClose is changed only for a modified page, so the caller must set it to true beforehand. On a
// yes, closing depends on the save: a cancelled dialog or a write error keeps the page open with
// its edits.
void TNoteForm::TabCanClose(int Index, bool& CanClose) {
  if (Index < 0 || Index >= PageCount()) return;
  TDocPage* p = Pages[static_cast<std::size_t>(Index)].get();
  if (!p->Modified()) return;
  const AnsiString question = Msg("Сохранить изменения в") + " \"" + p->FileName + "\"";
  switch (Ask(question, 0x23)) {
    case IDCANCEL: CanClose = false; break;
    case IDNO: break;
    case IDYES:
      // The page asked about is the one saved, whichever is current.
      CanClose = p->Untitled() ? SavePageAs(p) : SavePageTo(p, p->FileName);
      break;
    // An answer that is none of the three buttons, such as a message box that failed to show,
    // counts as cancel and keeps the page.
    default: CanClose = false; break;
  }
}

// Closes any page with its tab, after the question about its edits, and returns false when the
// page stays. FileSaveAs1SaveDialogCanClose uses it to remove another tab while its own page
// remains current.
bool TNoteForm::ClosePage(int Index) {
  TDocPage* const current = CurrentPage;
  bool canClose = true;
  TabCanClose(Index, canClose);
  if (!canClose) return false;
  TabTabClose(Index);
  delete Tab->DocTabs()->Items(Index);
  // The tab bar keeps its place, not its page: the page that was current
  // stays so.
  for (int i = 0; i < PageCount(); ++i) {
    if (Page(i) != current) continue;
    Tab->SetTabIndex(i);
    if (CurrentPage != current) TabChange(i);
  }
  return true;
}

// Removes the page but not its tab item, which the caller deletes afterwards, as ClosePage and
// OpenFileInPage do. It asks nothing: unsaved edits must have been dealt with by TabCanClose
// before.
void TNoteForm::TabTabClose(int Index) {
  if (Index < 0 || Index >= PageCount()) return;
  if ((PageCount() == 1 && WebPanel->Visible()) || Running()) BtnStopClick(this);
  if (PageCount() == 1) {
    StatusPane1->SetCaption("");
    StatusPane2->SetCaption("");
    StatusPane3->SetCaption("");
    StatusPane4->SetCaption("");
    SkinSMSyntax->SetEnabled(false);
    SetSaveEnabled(false);
    EditRedo->SetEnabled(false);
    // CurrentEditor goes back to the form's own CodeEdit1 so that it doesn't point at the editor
    // of a page that is gone. CurrentPage becomes null, and that is what the handlers test to see
    // that no document is current.
    CurrentEditor = CodeEdit1;
    CurrentPage = nullptr;
  } else if (Pages[static_cast<std::size_t>(Index)].get() == CurrentPage) {
    // Until the tab bar names the next current tab, no page is current.
    CurrentEditor = CodeEdit1;
    CurrentPage = nullptr;
  }
  markedRows_.clear();
  drawnRows_.clear();
  TCodeEdit* e = Pages[static_cast<std::size_t>(Index)]->CodeEdit;
  // Must come before the erase, which destroys the page: afterwards there would be no editor left
  // to name.
  ForgetEditor(e);
  Pages.erase(Pages.begin() + Index);
}

// --- change and status ----------------------------------------------------------

namespace {

// The size of the file the editor's text is saved as: its line breaks as
// the document writes them, one after the last line when it ends with one.
Int64 SavedSize(const TCodeEditStringList* Lines) {
  // For the lines "ab" and "cd", TextLength is 6, with two counted for the break between them.
  // Taking off 2 * 1 leaves 4 characters of text; LF breaks with a final one add 1 * 2, giving 6
  // bytes, and CRLF breaks with a final one add 2 * 2, giving 8.
  const Int64 lines = Lines->Count();
  // No lines must be caught here, since the formula would work with -1 breaks.
  if (lines == 0) return 0;
  const Int64 breakLength = Lines->LineBreakFormat() == TCodeLineBreakFormat::lbCRLF ? 2 : 1;
  const Int64 breaks = Lines->FinalLineBreak() ? lines : lines - 1;
  // TextLength counts CR LF between the lines.
  return Lines->TextLength() - 2 * (lines - 1) + breakLength * breaks;
}

}  // namespace

void TNoteForm::UpdateEditorPanes() {
  TCustomCodeEdit* e = CurrentEditor;
  if (!CurrentPage || !e) return;
  StatusPane2->SetCaption(Format(" %d " + Msg("байт"), {SavedSize(e->Lines())}));
}

// Brings the size pane, the modified pane, redo, the save items and the tab image into line with
// the editor. A sender other than the current editor is ignored, as all of these but the tab image
// describe only the current page. It is also called directly, after a load and on a change of tab.
void TNoteForm::CodeEdit1Change(TObject* Sender) {
  TCustomCodeEdit* e = CurrentEditor;
  if (!CurrentPage || Sender != e) return;
  UpdateEditorPanes();
  const bool modified = e->Modified();
  StatusPane3->SetCaption(modified ? Msg(" Изменен") : AnsiString(" Default"));
  EditRedo->SetEnabled(e->CanRedo());
  SetSaveEnabled(modified);
  // The current page's own tab: while the tab bar changes tabs its index still
  // names the tab being left.
  SetTabImage(CurrentIndex(), modified);
}

void TNoteForm::CodeEdit1StatusChange(TObject* Sender, TCodeStatusChanges Changes) {
  TCustomCodeEdit* e = CurrentEditor;
  if (!CurrentPage || Sender != e) return;
  StatusPane1->SetCaption(Format(Msg(" Строк %2d : %1d  Позиция %2d  Выделено %2d"),
                                 {e->CaretY(), e->Lines()->Count(), e->CaretX(), e->SelLength()}));
  // The parameter hint after "(" (the character before the caret counts
  // only when it is inside the line).
  const std::string_view line = e->Lines()->StringView(e->CaretY() - 1);
  const int before = e->CaretX() - 1;
  if (!line.empty() && !SnippetDragging() && before >= 1 && before <= static_cast<int>(line.size()) &&
      line[before - 1] == '(')
    ParamsExecute(false);
  // True only when the top line is the sole change; a caret move that also scrolls is not counted.
  const bool scrollOnly = Changes == TCodeStatusChanges{TCodeStatusChange::scTopLine};
  // A tag of 1 means that ErrorLine is shown in the error colours. Any change but a plain scroll
  // ends that. The tag is reset before the line is repainted, because CodeEdit1SpecialLineColors
  // reads it while painting.
  if (e->Tag() == 1 && !scrollOnly) {
    e->SetTag(0);
    e->InvalidateLine(ErrorLine);
  }
  if (scrollOnly) CloseParamWindow();
  InvalidateTransientRows(e, Changes);
  if (ParamWindow) ParamWindow->UpdateParams(e);
  if (Changes.Contains(TCodeStatusChange::scModified) || Changes.Contains(TCodeStatusChange::scAll))
    CodeEdit1Change(Sender);
}

void TNoteForm::CodeEdit1Exit(TObject*) { CloseParamWindow(); }

void TNoteForm::CodeEdit1SpecialLineColors(TObject*, int Line, bool& Special, TColor& FG, TColor& BG) {
  if (CurrentEditor && CurrentEditor->Tag() == 1 && Line == ErrorLine) {
    Special = true;
    FG = static_cast<TColor>(0xFF000005);
    BG = kRed;
  }
}

// --- transient marks ----------------------------------------------------------------

bool TNoteForm::BracketPair(TCustomCodeEdit* Editor, TBufferCoord& Open, TBufferCoord& Close) const {
  // Looks for the bracket at the caret and its partner; Open and Close are written only when both
  // exist. Open is the bracket beside the caret, which may well be a closing one. Missing options
  // count as bracket marking switched on.
  if (Editor->SelAvail() || (Options && !Options->Bracket)) return false;
  const TBufferCoord caret = Editor->CaretXY();
  const std::string_view line = Editor->Lines()->StringView(caret.Line - 1);
  auto isBracket = [](char c) { return c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']'; };
  // Positions past the line's end hold no character.
  auto charAt = [&line](int x) { return x >= 1 && x <= static_cast<int>(line.size()) ? line[x - 1] : '\0'; };
  TBufferCoord at{};
  // The character at the caret goes before the one to its left. In "()" with the caret at column 2
  // the ")" is taken; at column 3, past the end, the second test finds the same ")".
  if (isBracket(charAt(caret.Char)))
    at = BufferCoord(caret.Char, caret.Line);
  else if (isBracket(charAt(caret.Char - 1)))
    at = BufferCoord(caret.Char - 1, caret.Line);
  else
    return false;
  const TBufferCoord match = Editor->GetMatchingBracketAt(at);
  if (match.Line <= 0 || match.Char <= 0) return false;
  Open = at;
  Close = match;
  return true;
}

// Works out which rows carry marks now, and repaints the rows that had them and the rows that get
// them. markedRows_ and marks_ remember the last result, while drawnRows_ holds the rows really
// painted since then, as reported by MarkDrawnRow.
void TNoteForm::InvalidateTransientRows(TCustomCodeEdit* Editor, TCodeStatusChanges Changes) {
  if (!Editor->HandleAllocated()) return;
  using S = TCodeStatusChange;
  // A scroll moves the marks with the text: the whole window repaints.
  if (Changes.Contains(S::scAll) || Changes.Contains(S::scTopLine) || Changes.Contains(S::scLeftChar)) {
    Editor->Invalidate();
    markedRows_.clear();
    drawnRows_.clear();
  }
  // Each mark's row, with the pixel row below it that the lower caret line
  // takes; the marks start no further left than the caret lines.
  const int left = std::min(kCaretLineLeft, Editor->GutterWidth());
  std::vector<TRect> rows;
  std::vector<TPoint> marks;
  auto markAt = [&](TPoint at) {
    marks.push_back(at);
    // With a row at 32 and a line height of 16 the rectangle runs from 32 to 49, which takes in
    // pixel 48, where the lower dotted line lies.
    rows.push_back(TRect{left, at.Y, kMarkedRowRight, at.Y + Editor->LineHeight() + 1});
  };
  // X is 0 and not the caret's column, because the dotted lines span the row: moving along the row
  // then leaves this mark equal. Bracket marks keep their real X, so a bracket that moves within
  // its row does count as a change.
  markAt(TPoint{0, Editor->RowColumnToPixels(Editor->DisplayXY()).Y});
  TBufferCoord a{}, b{};
  if (BracketPair(Editor, a, b)) {
    markAt(Editor->RowColumnToPixels(Editor->BufferToDisplayPos(a)));
    markAt(Editor->RowColumnToPixels(Editor->BufferToDisplayPos(b)));
  }
  // Marks where they were stand on the screen already, and a paint of
  // their rows draws them again: typing along a row repaints only the row.
  const bool drawnThere = std::all_of(drawnRows_.begin(), drawnRows_.end(), [&](const TRect& d) {
    return std::find(rows.begin(), rows.end(), d) != rows.end();
  });
  // An empty markedRows_ means that nothing is recorded, after a change of tab or a scroll, and
  // never allows the early return.
  if (!markedRows_.empty() && marks == marks_ && rows == markedRows_ && drawnThere) return;
  // The old rows, the painted rows and the new rows are all invalidated before the lists are
  // replaced; leaving out the first two would let old lines and red brackets stay on the screen.
  for (const TRect& r : markedRows_) InvalidateRect(Editor->Handle(), &r, false);
  for (const TRect& r : drawnRows_) InvalidateRect(Editor->Handle(), &r, false);
  for (const TRect& r : rows) InvalidateRect(Editor->Handle(), &r, false);
  markedRows_ = std::move(rows);
  marks_ = std::move(marks);
  drawnRows_.clear();
}

void TNoteForm::MarkDrawnRow(TCustomCodeEdit* Editor, int Y) {
  if (Editor != CurrentEditor) return;
  // Must be built just like the rectangle in InvalidateTransientRows, since the two are compared
  // for equality there. A row painted repeatedly is recorded once.
  const TRect row{std::min(kCaretLineLeft, Editor->GutterWidth()), Y, kMarkedRowRight, Y + Editor->LineHeight() + 1};
  if (std::find(drawnRows_.begin(), drawnRows_.end(), row) == drawnRows_.end()) drawnRows_.push_back(row);
}

void TNoteForm::CodeEdit1PaintTransient(TObject* Sender, TCanvas* Canvas, TTransientType TransientType) {
  auto* e = dynamic_cast<TCustomCodeEdit*>(Sender);
  // Only the pass after the text is used, so that the marks lie on top of it.
  if (!e || TransientType != TTransientType::ttAfter) return;
  // Dotted lines above and below the caret's row.
  const TPoint caret = e->RowColumnToPixels(e->DisplayXY());
  // A clear brush leaves the gaps between the dots as they are, so the text and background show
  // through.
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Pen()->SetColor(0x808080);
  Canvas->Pen()->SetStyle(psDot);
  for (int y : {caret.Y, caret.Y + e->LineHeight()}) {
    Canvas->MoveTo(kCaretLineLeft, y);
    Canvas->LineTo(e->Width(), y);
  }
  MarkDrawnRow(e, caret.Y);
  Canvas->Pen()->SetStyle(psSolid);
  TBufferCoord open{}, close{};
  if (!BracketPair(e, open, close)) return;
  for (const TBufferCoord& p : {open, close}) {
    const TPoint px = e->RowColumnToPixels(e->BufferToDisplayPos(p));
    // A bracket scrolled behind the gutter or out of the window is skipped, or its character would
    // be drawn over the gutter.
    if (px.X < e->GutterWidth() || px.Y < 0 || px.Y >= e->ClientHeight()) continue;
    MarkDrawnRow(e, px.Y);
    AnsiString token;
    TCodeHighlighterAttributes* attr = nullptr;
    Canvas->Font()->Assign(e->Font());
    // The highlighter's style is kept, so a bold bracket is redrawn bold and covers the character
    // beneath; only its colour changes.
    if (e->GetHighlighterAttriAt(p, token, attr) && attr) Canvas->Font()->SetStyle(attr->Style());
    Canvas->Font()->SetColor(kRed);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextOut(px.X, px.Y, AnsiString(1, e->Lines()->StringView(p.Line - 1)[static_cast<std::size_t>(p.Char - 1)]));
  }
}

// --- paths and syntax -----------------------------------------------------------------

void TNoteForm::ShowFilePath() {
  StatusPane4->SetCaption(CurrentPage && !CurrentPage->Untitled() ? CurrentPage->FileName : AnsiString());
}

void TNoteForm::RefreshTabCaptions() {
  const bool expansion = Options && Options->Expansion;
  // Both counts limit the loop because pages and tabs briefly differ in number while one is being
  // added or closed.
  for (int i = 0; i < PageCount() && i < Tab->DocTabs()->Count(); ++i) {
    TDocPage* p = Page(i);
    // An untitled page keeps its caption.
    if (!p->Untitled()) Tab->DocTabs()->Items(i)->SetCaption(TabCaptionOf(p->FileName, expansion, false));
  }
}

void TNoteForm::SkinSMSyntaxPopup() {
  for (int i = 0; i < SkinSMSyntax->Count(); ++i) SkinSMSyntax->Items(i)->SetChecked(false);
  const int syntax = CurrentPage ? CurrentPage->Syntax : 0;
  // Steps over the separator at position 1: syntax 0 is at position 0, syntax 2 at position 3 and
  // syntax 10 at position 11.
  SkinSMSyntax->Items(syntax == 0 ? 0 : syntax + 1)->SetChecked(true);
}

// Sets the highlighter and records the number in the page, from which SkinSMSyntaxPopup later
// takes the check mark.
void TNoteForm::SetPageSyntax(int Syntax) {
  if (!HasDocuments()) return;
  if (Data) Data->SetSyntax(CurrentEditor, Syntax);
  CurrentPage->Syntax = static_cast<Byte>(Syntax);
}

// --- hand-over and dropped files ----------------------------------------------------------

void TNoteForm::bufChange() {
  const AnsiString text = buf->Text();
  // An empty text names no files; the window is only brought to the front.
  if (text.empty()) {
    SetForegroundWindow(Handle());
    return;
  }
  buf->SetText("");
  // The later start waits for the edit's answer: the files open after it
  // has it, so that a question or an error shown meanwhile keeps nobody
  // waiting.
  for (AnsiString& path : HandOverPaths(text)) handedOver_.push_back(std::move(path));
  PostMessage(Handle(), kOpenHandedOver, 0, 0);
}

void TNoteForm::OpenHandedOver() {
  // The list is taken over whole before anything opens. A message box shown by OpenDocument lets
  // further messages in, and paths arriving then go into the emptied member, not into the list
  // being walked. If two hand-overs arrive before the first message is handled, that message opens
  // both and the second finds nothing and returns.
  const std::vector<AnsiString> paths = std::exchange(handedOver_, {});
  if (paths.empty()) return;
  for (const AnsiString& path : paths) OpenDocument(path);
  Application->Restore();
  SetForegroundWindow(Handle());
}

void TNoteForm::WMDropFiles(TMessage& Message) {
  auto drop = reinterpret_cast<HDROP>(Message.WParam);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<AnsiString> files;
  for (UINT i = 0; i < count; ++i) files.push_back(DragQueryFileName(drop, i));
  // DragFinish frees the drop handle, so all names are copied out first. The files open only
  // afterwards, so that a question about one of them doesn't hold the handle.
  DragFinish(drop);
  Message.Result = 0;
  for (const AnsiString& f : files) OpenDocument(f);
}
