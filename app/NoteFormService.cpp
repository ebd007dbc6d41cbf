// The window's options: the toolbars' own close buttons keeping the menu
// "Сервис" in step, the window's key handler (Esc by the chosen action, F4
// the side panel), its least size, and the side panel's items.

#include "app/NoteForm.h"
#include "app/OptionsDlg.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "themes/Skin.h"

void TNoteForm::BuildServiceHooks() {
  Constraints()->SetMinWidth(550);
  Constraints()->SetMinHeight(435);
  // Closed with their own buttons, the toolbars uncheck their menu items.
  Toolbar->OnClose = [this](TObject*) { SetToolBarChecked(false); };
  HtmlToolbar->OnClose = [this](TObject*) { SetHtmlBarChecked(false); };
  OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
}

void TNoteForm::FormKeyDown(Word& Key, TShiftState Shift) {
  // The completion, auto-correct and hints a key may start want the lists.
  ReadCompletionLists();
  using S = TShiftStateE;
  if (Shift.Contains(S::ssShift) || Shift.Contains(S::ssCtrl) || Shift.Contains(S::ssAlt)) return;
  if (Key == VK_ESCAPE) {
    if (EscapeItems[0]->Checked()) {
      Key = 0;
      Close();
    } else if (EscapeItems[1]->Checked()) {
      Key = 0;
      Application->Minimize();
    }
  } else if (Key == VK_F4) {
    Key = 0;
    SkinItem2Click();
  }
}

void TNoteForm::SkinItem2Click() { SetSidePanelVisible(!SidePanelVisible()); }

void TNoteForm::SkinItem9Click() { SetSidePanelVisible(true); }

void TNoteForm::N44Click() { ShowOptionsDlg(this, -1); }
