// The main window's "Правка", "Закладки" and "Вид" commands, their toolbar
// items, the standard edit actions and the find bar.

#include <algorithm>
#include <memory>

#include "app/CodePages.h"
#include "app/FormParts.h"
#include "app/NoteForm.h"
#include "app/Options.h"
#include "app/ParamHints.h"
#include "app/PosDlg.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/CodeEditSearch.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdActns.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinGraphics.h"

namespace {

// Plain ASCII, so it goes to MessageBox as it stands, while the Russian message texts pass through
// Utf8ToAnsi first.
const char* const kTitle = "Vellumar 2007";

// T is one of the standard edit action classes; it needs a constructor taking the owner,
// SetCaption and SetShortCut. Captions are UTF-8 literals here, while the action takes ANSI text,
// hence the conversion.
template <class T>
T* MakeEditAction(TComponent* Owner, const char* Caption, TShortCut Key) {
  auto* a = new T(Owner);
  a->SetCaption(Utf8ToAnsi(Caption));
  a->SetShortCut(Key);
  return a;
}

}  // namespace

// --- "Правка" --------------------------------------------------------------------

void TNoteForm::BuildEditActions() {
  EditUndo1 = MakeEditAction<TEditUndo>(this, "Отменить", scCtrl | 'Z');
  EditCut1 = MakeEditAction<TEditCut>(this, "Вырезать", scCtrl | 'X');
  EditCopy1 = MakeEditAction<TEditCopy>(this, "Копировать", scCtrl | 'C');
  EditPaste1 = MakeEditAction<TEditPaste>(this, "Вставить", scCtrl | 'V');
  EditSelectAll1 = MakeEditAction<TEditSelectAll>(this, "Выделить Все", scCtrl | 'A');
  FontEdit1 = new TFontEdit(this);
  FontEdit1->SetCaption(Utf8ToAnsi("Шрифт..."));
  // The font dialog is filled from the current editor just before it opens, and its choice reaches
  // the editor only when it is accepted.
  FontEdit1->BeforeExecute = [this](TObject*) { FontEdit1BeforeExecute(); };
  FontEdit1->OnAccept = [this](TObject*) { FontEdit1Accept(); };
}

void TNoteForm::ItemHintClick() { ParamsExecute(true); }

// SetSelText replaces the selection, so the selected text is read and converted first and then
// written over itself.
void TNoteForm::N60Click() { CurrentEditor->SetSelText(AnsiUpperCase(CurrentEditor->SelText())); }

void TNoteForm::N59Click() { CurrentEditor->SetSelText(AnsiLowerCase(CurrentEditor->SelText())); }

void TNoteForm::N111Click() { CurrentEditor->SetSelText(FormatByLetters("D:M:Y", LocalTimeNow())); }

void TNoteForm::N54Click() { CurrentEditor->SetSelText(FormatByLetters("h:m:s", LocalTimeNow())); }

// Borrows the dialog of the open action just to pick a name: the chosen path is written over the
// selection and no document is opened here. Cancelling leaves the text as it was.
void TNoteForm::N56Click() {
  TOpenDialog* d = FileOpen1->Dialog();
  if (d->Execute()) CurrentEditor->SetSelText(d->FileName());
}

void TNoteForm::ConvertText(AnsiString (*Convert)(const AnsiString&)) {
  TCustomCodeEdit* e = CurrentEditor;
  const AnsiString before = e->Text();
  const AnsiString after = Convert(before);
  // A text that the conversion leaves alone is not written back, so the command makes no change to
  // undo.
  if (after == before) return;
  // The whole text in one change, undone by one undo; the caret stays.
  const TBufferCoord caret = e->CaretXY();
  // The caret is read before this line because selecting and replacing the text may both move it.
  e->SelectAll();
  e->SetSelText(after);
  e->SetCaretXY(caret);
}

void TNoteForm::DosWindows1Click() { ConvertText(DosToWin); }
void TNoteForm::WindowsDos1Click() { ConvertText(WinToDos); }
void TNoteForm::Koi81Click() { ConvertText(Koi8ToWin); }

void TNoteForm::N87Click() {
  // The menu item's check mark is the source of the mode; it is applied to the current editor
  // alone.
  CurrentEditor->SetSelectionMode(N87->Checked() ? TCodeSelectionMode::smColumn : TCodeSelectionMode::smNormal);
}

void TNoteForm::SkinItem8Click() { CurrentEditor->ProcessCommand(ecBlockIndent, '\0', nullptr); }
void TNoteForm::SkinItem19Click() { CurrentEditor->ProcessCommand(ecBlockUnindent, '\0', nullptr); }
void TNoteForm::SkinItem0Click() { CurrentEditor->JumpToMatchingBracket(); }

void TNoteForm::N70Click() {
  if (!HasDocuments()) return;
  // The form is passed as owner, yet the unique_ptr destroys the dialog as soon as the modal call
  // is over.
  std::unique_ptr<TPosDlg> dlg(new TPosDlg(this, CurrentEditor));
  dlg->ShowModal();
}

// --- "Закладки" ------------------------------------------------------------------

void TNoteForm::N02Click(int N) {
  if (!HasDocuments()) return;
  TCustomCodeEdit* e = CurrentEditor;
  if (e->IsBookmark(N))
    e->ClearBookMark(N);
  else
    e->SetBookMark(N, e->CaretX(), e->CaretY());
}

void TNoteForm::N01Click(int N) {
  if (HasDocuments()) CurrentEditor->GotoBookMark(N);
}

void TNoteForm::N97Click() {
  if (!HasDocuments()) return;
  for (int n = 0; n <= 9; ++n) CurrentEditor->ClearBookMark(n);
}

// --- "Вид" -----------------------------------------------------------------------

void TNoteForm::FontEdit1BeforeExecute() {
  if (HasDocuments()) FontEdit1->Dialog()->SetFont(CurrentEditor->Font());
}

void TNoteForm::FontEdit1Accept() {
  if (!HasDocuments()) return;
  TFont* f = FontEdit1->Dialog()->Font();
  CurrentEditor->SetFont(f);
  // The editor gets the whole font, but the options keep its name and size alone, so style and
  // colour are not stored here.
  if (Options) {
    Options->FontName = f->Name();
    Options->FontSize = f->Size();
  }
}

// Shared by the two size buttons, which pass 1 and -1. The change is made on a copy of the font
// and handed to the editor in one call.
void TNoteForm::ChangeFontSize(int Delta) {
  if (!HasDocuments()) return;
  TCustomCodeEdit* e = CurrentEditor;
  TFont f;
  f.Assign(e->Font());
  // The clamp stops the steps at the limits: at kMaxFontSize a Delta of 1 gives kMaxFontSize
  // again.
  f.SetSize(std::clamp(f.Size() + Delta, TOptions::kMinFontSize, TOptions::kMaxFontSize));
  e->SetFont(&f);
  // The size is read back from the editor, so the options store what the editor really uses.
  if (Options) Options->FontSize = e->Font()->Size();
}

void TNoteForm::ToolButton15Click() { ChangeFontSize(1); }
void TNoteForm::ToolButton16Click() { ChangeFontSize(-1); }

// --- the find bar ----------------------------------------------------------------

void TNoteForm::BuildFindBar() {
  FindReplaceBar = new TSkinToolbar(this);
  FindReplaceBar->SetName("FindReplaceBar");
  FindReplaceBar->SetCaption(Utf8ToWide("Поиск и замена"));
  FindReplaceBar->SetImages(BarImages);
  FindReplaceBar->SetDockRow(2);
  TBarCustomItem* root = FindReplaceBar->Items();
  // The items are laid out once, when all are in, not once an item.
  FindReplaceBar->BeginUpdate();
  // Covers an exception during the building. The normal path dismisses the guard and calls
  // EndUpdate itself, so BeginUpdate is matched exactly once either way.
  ScopeGuard laidOut([this] { FindReplaceBar->EndUpdate(); });
  TToolbarBuildOrder order(FindReplaceBar);
  auto* label = new TSkinLabelItem(this);
  label->SetCaption(Utf8ToWide("Поиск: "));
  root->Add(label);
  auto button = [this, root](const char* Hint, const char* Caption, std::function<void()> Click) {
    TSkinItem* it = AddBarItem(root, Hint, -1, std::move(Click));
    it->SetCaption(Utf8ToWide(Caption));
    it->SetDisplayMode(TBarItemDisplayMode::nbdmImageAndText);
    return it;
  };
  auto edit = [this, root] {
    auto* e = new TSkinEditItem(this);
    e->SetEditWidth(150);
    root->Add(e);
    return e;
  };
  // The handler reads B_Find_back when clicked, not when created, so it passes the finished button
  // although the member is assigned only after the lambda is made.
  B_Find_back = button("Поиск назад", "<", [this] { B_Find_backClick(B_Find_back); });
  E_Find = edit();
  B_Find_Forward = button("Поиск вперед", ">", [this] { B_Find_backClick(B_Find_Forward); });
  // Has no click handler: its checked state is read at the start of each search or replacement.
  B_Register = button("Поиск, замена с учетом регистра", "Aa", nullptr);
  B_Register->SetAutoCheck(true);
  AddBarSeparator(root);
  B_Replace_back = button("Замена назад", "<", [this] { B_Replace_backClick(B_Replace_back); });
  E_Replace = edit();
  B_Replace_Forward = button("Замена вперед", ">", [this] { B_Replace_backClick(B_Replace_Forward); });
  B_Replace_All = button("Заменять все", "*", nullptr);
  B_Replace_All->SetAutoCheck(true);
  laidOut.Dismiss();
  FindReplaceBar->EndUpdate();
  // Docked last, after EndUpdate, when the bar holds all its items.
  FindReplaceBar->SetParent(TopDock);
}

// The form as Sender matches no button, so this searches forward.
void TNoteForm::N86Click() { B_Find_backClick(this); }

// Shared guard of searching and replacing: on an empty search field it tells the user and returns
// false, and the caller must then stop.
bool TNoteForm::FindTextGiven() {
  if (!E_Find->Text().empty()) return true;
  Application->MessageBox(Utf8ToAnsi("Введите текст для поиска\t"), kTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void TNoteForm::B_Find_backClick(TObject* Sender) {
  // The order matters: with no document open the command ends silently, without asking for a
  // search text.
  if (!HasDocuments() || !FindTextGiven()) return;
  using O = TCodeSearchOption;
  TCodeSearchOptions options;
  if (B_Register->Checked()) options.Include(O::soMatchCase);
  // Only the back button reverses the direction; any other Sender means forward.
  if (Sender == B_Find_back) options.Include(O::soBackwards);
  // Neither soReplace nor soReplaceAll is included, so the empty replacement text is not used and
  // the call just finds.
  if (CurrentEditor->SearchReplace(WideToAnsi(E_Find->Text()), "", options) == 0)
    Application->MessageBox(Utf8ToAnsi("По запросу ничего не найдено\t"), kTitle, MB_OK | MB_ICONINFORMATION);
}

void TNoteForm::B_Replace_backClick(TObject* Sender) {
  if (!HasDocuments() || !FindTextGiven()) return;
  using O = TCodeSearchOption;
  const bool all = B_Replace_All->Checked();
  // Exactly one of the two replace options is set, depending on the "*" button; case and direction
  // are then added as in the search.
  TCodeSearchOptions options{all ? O::soReplaceAll : O::soReplace};
  if (B_Register->Checked()) options.Include(O::soMatchCase);
  if (Sender == B_Replace_back) options.Include(O::soBackwards);
  const int count = CurrentEditor->SearchReplace(WideToAnsi(E_Find->Text()), WideToAnsi(E_Replace->Text()), options);
  // Zero is reported in both modes, but success only when replacing all; a single replacement
  // passes without a message. The document count is the constant 1, as only the current editor is
  // searched.
  if (count == 0)
    Application->MessageBox(Utf8ToAnsi("Нет строк для замены\t"), kTitle, MB_OK | MB_ICONINFORMATION);
  else if (all)
    Application->MessageBox(Format(Utf8ToAnsi("Готово. %d cовпадений заменено в %d документах\t"), {count, 1}),
                            kTitle, MB_OK | MB_ICONINFORMATION);
}
