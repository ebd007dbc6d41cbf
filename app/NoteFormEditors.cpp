// The components every document editor is handed in turn: the completion
// popup, auto-correct and auto-complete. (Kept apart from the status bar's
// units, whose names clash with the completion's.)

#include <exception>

#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "editor/addons/CodeAutoCorrect.h"
#include "editor/addons/CodeEditAutoComplete.h"
#include "editor/completion/CodeCompletionProposal.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ImgList.h"

namespace {

// The glyph every line of the completion lists names first: a function, a
// small violet block with a light top and left edge, sized to the list's
// 14-pixel rows.
TImageList* MakeCompletionImages(TComponent* Owner) {
  auto* list = new TImageList(Owner);
  list->SetName("CompletionImages");
  list->SetSize(14, 14);
  TBitmap bmp;
  bmp.SetSize(14, 14);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, 14, 14});
  c->Brush()->SetColor(RGB(0xA0, 0x60, 0xD0));
  c->Pen()->SetColor(RGB(0x60, 0x20, 0x80));
  c->Rectangle(2, 2, 13, 13);
  c->Pen()->SetColor(RGB(0xE0, 0xC8, 0xF0));
  c->MoveTo(3, 11);
  c->LineTo(3, 3);
  c->LineTo(12, 3);
  list->AddMasked(&bmp, clFuchsia);
  return list;
}

}  // namespace

void TNoteForm::MakeSharedComponents() {
  CompletionImages = MakeCompletionImages(this);
  scpCode = new TCodeCompletionProposal(this);
  scpCode->SetImages(CompletionImages);
  using C = TCodeCompletionOption;
  scpCode->SetOptions(TCodeCompletionOptions{C::scoLimitToMatchedText, C::scoUseInsertList, C::scoUsePrettyText,
                                             C::scoUseBuiltInTimer, C::scoEndCharCompletion,
                                             C::scoCompleteWithTab, C::scoCompleteWithEnter});
  scpCode->SetNbLinesInWindow(12);
  scpCode->SetWidth(400);
  scpCode->SetEndOfTokenChr("()[]. ");
  scpCode->SetTriggerChars("~");
  scpCode->SetTitle(Utf8ToAnsi("PHP Функции"));
  scpCode->Font()->SetName("Tahoma");
  scpCode->Font()->SetHeight(-11);
  scpCode->TitleFont()->SetName("Tahoma");
  scpCode->TitleFont()->SetHeight(-11);
  scpCode->TitleFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
  scpCode->Columns()->Add()->SetBiggestWord("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  scpCode->SetItemHeight(14);
  scpCode->SetShortCut(ShortCut(VK_SPACE, TShiftState{TShiftStateE::ssCtrl}));
  scpCode->SetTimerInterval(100);
  // After an accepted proposal ending in "()" the caret steps back between
  // the parentheses; closing the popup otherwise leaves it where it is.
  scpCode->OnAfterCodeCompletion = [](TObject*, const AnsiString& Value, TShiftState, int, char) {
    if (Value.size() >= 2 && Value.compare(Value.size() - 2, 2, "()") == 0 && CurrentEditor)
      CurrentEditor->SetCaretX(CurrentEditor->CaretX() - 1);
  };

  AutoCorrect = new TCodeAutoCorrect(this);
  AutoCorrect->SetItemSepChar('=');
  AutoCorrect->Items()->Add("abc=cba");
  AutoCorrect->Items()->Add("v=b");
}

void TNoteForm::LoadSharedComponents() {
  AutoComplete = new TCodeAutoComplete(this);
  Hints = std::make_unique<TStringList>();
}

void TNoteForm::ReadCompletionLists() {
  if (listsRead_ || !AutoComplete || !Hints) return;
  listsRead_ = true;
  // A missing file is skipped without a word, a damaged one is reported.
  auto load = [](TStrings* list, const char* relative) {
    const AnsiString name = DataFileToRead(relative);
    if (!FileExists(name)) return;
    try {
      list->LoadFromFile(name);
    } catch (const std::exception& e) {
      Application->ShowException(e);
    }
  };
  load(AutoComplete->AutoCompleteList(), "Patterns\\AComplete.dci");
  load(AutoCorrect->Items(), "Patterns\\ACorrect.dci");
  if (FileExists(DataFileToRead("Patterns\\autocomp_full.dat")) &&
      FileExists(DataFileToRead("Patterns\\autocomp_lite.dat"))) {
    load(scpCode->ItemList(), "Patterns\\autocomp_full.dat");
    load(scpCode->InsertList(), "Patterns\\autocomp_lite.dat");
  }
  load(Hints.get(), "Patterns\\phphints.dat");
}

void TNoteForm::HandOverEditor(TCustomCodeEdit* Editor) {
  if (AutoComplete) AutoComplete->SetEditor(Editor);
  scpCode->SetEditor(Editor);
  AutoCorrect->SetEditor(Editor);
}

void TNoteForm::ForgetEditor(TCustomCodeEdit* Editor) {
  (void)scpCode->RemoveEditor(Editor);
  if (AutoCorrect->Editor() == Editor) AutoCorrect->SetEditor(nullptr);
  if (AutoComplete && AutoComplete->Editor() == Editor) AutoComplete->SetEditor(nullptr);
}
