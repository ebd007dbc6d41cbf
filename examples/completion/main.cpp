// A window with an editor and the completion list of PHP functions, set up
// as the application sets it up. Ctrl+Space opens the list; "~" opens it
// after a short pause. With --open the list opens by itself once the window
// is shown (for looking at it).
//
//   completion-example [--open] PATTERNS_FOLDER [TEXT]

#include <cstdio>
#include <cstring>

#include "editor/completion/CodeCompletionProposal.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

// Parses the arguments, builds a form with a PHP editor, configures a completion proposal and ties
// the two together before entering the message loop. The word lists come from two files in the
// given folder; without them the window still opens, with nothing loaded into the lists. A
// one-shot timer on the stack opens the list on request, after the form is shown and the editor
// has the focus.
int main(int argc, char** argv) {
  Application->Initialize();
  bool open = false;
  AnsiString folder, text = "<?php\n$n = str";
  // Counts only arguments other than --open, so the option may stand anywhere. A third positional
  // argument replaces the text again.
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--open") == 0) open = true;
    else if (positional++ == 0) folder = argv[i];
    else text = Utf8ToAnsi(argv[i]);
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: completion-example [--open] PATTERNS_FOLDER [TEXT]\n");
    return 2;
  }
  // The file names below are appended directly to the folder.
  folder = IncludeTrailingPathDelimiter(folder);

  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("Completion");
  form->SetBounds(100, 100, 640, 420);
  auto* ed = new TCodeEdit(form);
  ed->SetParent(form);
  ed->SetAlign(alClient);
  ed->SetHighlighter(new TPHPHighlighter(form));
  ed->SetText(text);
  ed->SetCaretXY(BufferCoord(static_cast<int>(ed->Lines()->Strings(ed->Lines()->Count() - 1).size()) + 1,
                             ed->Lines()->Count()));

  auto* images = new TImageList(form);
  images->SetSize(12, 12);
  TBitmap icon;
  icon.SetSize(12, 12);
  icon.Canvas()->Brush()->SetColor(clWhite);
  icon.Canvas()->FillRect(TRect{0, 0, 12, 12});
  icon.Canvas()->Brush()->SetColor(static_cast<TColor>(0x993366));
  icon.Canvas()->FillRect(TRect{2, 2, 10, 10});
  // White is the mask colour, leaving only the inner 8 by 8 square visible.
  images->AddMasked(&icon, clWhite);

  auto* scp = new TCodeCompletionProposal(form);
  scp->SetOptions({scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText, scoUseBuiltInTimer,
                   scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter});
  scp->SetNbLinesInWindow(12);
  scp->SetWidth(400);
  scp->SetEndOfTokenChr("()[]. ");
  scp->SetTriggerChars("~");
  scp->SetTitle("PHP Функции"_a);
  scp->Font()->SetName("Tahoma");
  scp->Font()->SetHeight(-11);
  scp->TitleFont()->SetName("Tahoma");
  scp->TitleFont()->SetHeight(-11);
  scp->TitleFont()->SetStyle({fsBold});
  scp->Columns()->Add()->SetBiggestWord("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  scp->SetItemHeight(14);
  scp->SetImages(images);
  // 16416 is 16384 for Ctrl plus 32 for the space key.
  scp->SetShortCut(16416);
  scp->SetTimerInterval(100);
  // Loads both lists or neither, because a shown entry and the text it inserts are matched by
  // position.
  if (FileExists(folder + "autocomp_full.dat") && FileExists(folder + "autocomp_lite.dat")) {
    scp->ItemList()->LoadFromFile(folder + "autocomp_full.dat");
    scp->InsertList()->LoadFromFile(folder + "autocomp_lite.dat");
  } else {
    std::fprintf(stderr, "completion-example: no completion lists in %s\n", folder.c_str());
  }
  scp->SetEditor(ed);

  TTimer opener(nullptr);
  opener.SetEnabled(false);
  opener.SetInterval(300);
  opener.OnTimer = [&](TObject*) {
    // Switched off before the list opens, so the timer fires once and no further tick can open it
    // again.
    opener.SetEnabled(false);
    scp->DoExecute(ed);
  };
  form->Show();
  ed->SetFocus();
  if (open) opener.SetEnabled(true);
  Application->Run();
  return 0;
}
