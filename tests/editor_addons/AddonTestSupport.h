#pragma once
// A shown form holding one editor, driven by real keys and clicks.

#include "editor/control/CodeEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

struct EditorForm {
  EditorForm() {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 400);
    ed = new TCodeEdit(form);
    ed->SetBorderStyle(bsNone);
    ed->SetScrollBars(ssNone);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 600, 300);
    // The key the application gives to template expansion.
    ed->AddKey(ecAutoCompletion, 'J', {TShiftStateE::ssCtrl});
    form->Show();
    guitest::SetCaretBlinking(false);
    ::SetFocus(ed->Handle());
    guitest::RunUntilIdle();
  }
  ~EditorForm() { delete form; }
  EditorForm(const EditorForm&) = delete;
  EditorForm& operator=(const EditorForm&) = delete;

  // Keys go to the focus window: the editor takes the focus first.
  void Type(const AnsiString& text) {
    ::SetFocus(ed->Handle());
    guitest::Type(ed->Handle(), text);
    guitest::RunUntilIdle();
  }
  void Key(Word vk, unsigned mods = guitest::None) {
    ::SetFocus(ed->Handle());
    guitest::Key(ed->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  void Expand() { Key('J', guitest::Ctrl); }
  void Undo() { Key('Z', guitest::Ctrl); }
  // A left click at the left edge of text cell (col, line).
  void ClickAt(int col, int line) {
    int x = ed->TextOffset() + (col - 1) * ed->CharWidth() + 1;
    int y = (line - ed->TopLine()) * ed->LineHeight() + ed->LineHeight() / 2;
    guitest::Click(ed->Handle(), x, y);
    guitest::RunUntilIdle();
  }

  TForm* form;
  TCodeEdit* ed;
};
