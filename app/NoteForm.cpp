// The main window's components and menus, as its description gives them.

#include "app/NoteForm.h"

#include "controls/UiPanel.h"
#include "controls/UiStatus.h"
#include "editor/CodeEditGutter.h"
#include "editor/CodeEditSearch.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Process.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "tabs/DocTabSet.h"
#include "themes/Skin.h"

// Builds the main window: the constructor creates the components, gives each an owner, and ties
// their events to the form's command methods through lambdas that capture the window. Images,
// dialogs and menu come first, then the bars, the tab bar, the editors and the panels, since later
// steps use what earlier ones made. The globals here are shared state: CurrentEditor points at the
// hidden CodeEdit1 until a document takes its place, while CurrentPage is null whenever no
// document is open. Commands therefore test for an open document before they act on either. The
// destructor clears the globals and destroys the pages before the owned components go.
TDocPage* CurrentPage = nullptr;
TCustomCodeEdit* CurrentEditor = nullptr;
TNoteForm* NoteForm = nullptr;

namespace {

// Modifier bits to be combined with a key code by OR, so kCtrl | kShift | 'S' is Ctrl+Shift+S. A
// letter key is given by its capital.
constexpr TShortCut kCtrl = scCtrl, kShift = scShift, kAlt = scAlt;

}  // namespace

// Appends one item to Parent and returns it, so that the caller can keep it or set it up further.
// The form owns the item. Captions are UTF-8 literals and are converted here, and a caption of "-"
// makes a separator. Items are added at the end, so the order of the calls is the order in the
// menu.
TMenuItem* TNoteForm::AddItem(TMenuItem* Parent, const char* Caption, TShortCut Key,
                              std::function<void()> Click) {
  auto* it = new TMenuItem(this);
  it->SetCaption(Utf8ToAnsi(Caption));
  it->SetShortCut(Key);
  // With no Click given, OnClick stays unset, which is what submenus, separators and items driven
  // by an action need. The wrapper drops the sender, so handlers that want one are passed the form
  // instead.
  if (Click) it->OnClick = [Click](TObject*) { Click(); };
  Parent->Add(it);
  return it;
}

TNoteForm::TNoteForm(TComponent* AOwner) : TForm(AOwner) {
  // Set before anything is built, so that code reached from the builders can already find the
  // window through the global.
  NoteForm = this;
  SetCaption("Vellumar 2007");
  SetBounds(180, 130, 700, 500);
  SetKeyPreview(true);

  // The tab images must exist before the tab bar takes them with SetImages below.
  BuildTabImages();
  BuildBookImages();
  BuildDialogs();
  BuildMenu();

  BuildToolbars();
  BuildFindBar();
  BuildRunToolbar();
  BuildServiceHooks();

  Tab = new TDocTabSet(this);
  Tab->SetParent(this);
  Tab->SetAlign(alTop);
  Tab->SetHeight(24);
  Tab->SetFreeOnClose(true);
  Tab->SetTabRearrange(false);
  Tab->SetStartMargin(-8);
  Tab->SetLowerSelected(1);
  Tab->SetImages(TabImages);
  // The event's last argument is left unnamed, so TabChange has no way to refuse a switch. Closing
  // differs: TabCanClose gets CanClose by reference and can keep the tab open.
  Tab->OnChange = [this](TObject*, int NewTab, bool&) { TabChange(NewTab); };
  Tab->OnCanClose = [this](TObject*, int Index, bool& CanClose) { TabCanClose(Index, CanClose); };
  Tab->OnTabClose = [this](TObject*, int Index) { TabTabClose(Index); };

  BuildStatusBar();

  Panel2 = new TPanel(this);
  Panel2->SetParent(this);
  Panel2->SetAlign(alClient);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetCaption("");

  // The design-time editor: the current editor while no document is open,
  // never shown.
  CodeEdit1 = new TCodeEdit(this);
  // Hidden before it gets its parent, so it does not flash up inside Panel2.
  CodeEdit1->SetVisible(false);
  CodeEdit1->SetParent(Panel2);
  CurrentEditor = CodeEdit1;
  CurrentPage = nullptr;

  // The messages pane's editor; it goes into the messages panel once the
  // dockable panels exist.
  seDebug = new TCodeEdit(this);
  seDebug->SetBorderStyle(bsNone);
  seDebug->SetReadOnly(true);
  seDebug->SetScrollBars(ssVertical);
  {
    // Handed over at once: the editor measures its gutter font on every
    // change of the gutter.
    TCodeGutter gutter;
    // The gutter's present settings are copied first, so the final Assign changes just the digit
    // count and the two offsets and leaves the rest as it was.
    gutter.Assign(seDebug->Gutter());
    gutter.SetDigitCount(5);
    gutter.SetLeftOffset(1);
    gutter.SetRightOffset(3);
    seDebug->Gutter()->Assign(&gutter);
  }
  BuildRunPanels();
  BuildSidePanel();

  // The hand-over edit: off the visible client area, out of the tab order.
  buf = new TEdit(this);
  buf->SetParent(this);
  // From x = -50 with a width of 20 the edit ends at -30, wholly left of the client area. It still
  // has a window and can receive text, which is what fires bufChange.
  buf->SetBounds(-50, 72, 20, 21);
  buf->SetTabStop(false);
  buf->OnChange = [this](TObject*) { bufChange(); };

  Search = new TCodeEditSearch(this);
  MakeSharedComponents();
}

TNoteForm::~TNoteForm() {
  // A window never closed lets go of the application's event here (a
  // closed one did in FormClose).
  if (!closing_ && created_ && Application) Application->OnDeactivate = nullptr;
  // The pages' editors go before the components they are bound to.
  CurrentEditor = nullptr;
  // Both globals are null before the pages are destroyed, so nothing that runs during their
  // destruction can follow a pointer to a page or editor already gone.
  CurrentPage = nullptr;
  Pages.clear();
  // Cleared only while it still names this window; a form created later keeps its own entry.
  if (NoteForm == this) NoteForm = nullptr;
}

void TNoteForm::BuildTabImages() {
  // Our own page glyphs: 30 a document as saved, 19 one with changes (a
  // pen over the page); the other places of the list stay empty.
  TabImages = new TImageList(this);
  TabImages->SetSize(16, 16);
  // Draws one 16 by 16 glyph. Fuchsia is the mask colour and becomes transparent in the list, so
  // the page itself must not use it. The text lines fall at y = 4, 6, 8 and 10; the pen is three
  // parallel diagonals, the first from (8, 15) towards (15, 8).
  auto page = [](bool modified) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(16, 16);
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(TRect{0, 0, 16, 16});
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(RGB(0x60, 0x60, 0x60));
    c->Rectangle(3, 1, 13, 15);
    c->Pen()->SetColor(RGB(0xA0, 0xA0, 0xA0));
    for (int y = 4; y <= 11; y += 2) {
      c->MoveTo(5, y);
      c->LineTo(11, y);
    }
    if (modified) {
      c->Pen()->SetColor(RGB(0xC0, 0x20, 0x20));
      for (int i = 0; i < 3; ++i) {
        c->MoveTo(8 + i, 15);
        c->LineTo(15, 8 + i);
      }
    }
    return bmp;
  };
  TBitmap blank;
  blank.SetSize(16, 16);
  blank.Canvas()->Brush()->SetColor(clFuchsia);
  blank.Canvas()->FillRect(TRect{0, 0, 16, 16});
  auto plain = page(false);
  auto changed = page(true);
  // Images are appended, so the loop counter is the image's index and no step may be skipped. Of
  // the 31 places, 29 take the same blank bitmap, which is fuchsia throughout and so shows
  // nothing.
  for (int i = 0; i <= 30; ++i)
    TabImages->AddMasked(i == 19 ? changed.get() : i == 30 ? plain.get() : &blank, clFuchsia);
}

void TNoteForm::BuildBookImages() {
  // The marks are drawn when the first bookmark is placed (DrawBookImages):
  // a start shows none.
  BookImage = new TImageList(this);
  BookImage->SetSize(kBookImageWidth, kBookImageHeight);
}

void TNoteForm::DrawBookImages() {
  // Makes repeated calls harmless: a second pass would append ten more images to the list.
  if (BookImage->Count() > 0) return;
  // A red ribbon with its number in white, notched at the foot.
  for (int n = 0; n < 10; ++n) {
    TBitmap bmp;
    bmp.SetSize(kBookImageWidth, kBookImageHeight);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(TRect{0, 0, kBookImageWidth, kBookImageHeight});
    c->Brush()->SetColor(kBookRibbon);
    c->FillRect(TRect{1, 0, kBookImageWidth - 1, kBookImageHeight - 3});
    // Cuts the notch, one pixel row at a time, as a left and a right piece that draw apart. With a
    // width of 12 the gap spans x 5 to 7 in the first row, 4 to 8 in the second and 3 to 9 in the
    // last.
    for (int i = 0; i < 3; ++i) {
      c->FillRect(TRect{1, kBookImageHeight - 3 + i, kBookImageWidth / 2 - 1 - i, kBookImageHeight - 2 + i});
      c->FillRect(TRect{kBookImageWidth / 2 + 1 + i, kBookImageHeight - 3 + i, kBookImageWidth - 1,
                        kBookImageHeight - 2 + i});
    }
    // Without the clear brush the text would be drawn on a filled box of the brush's colour.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Font()->SetName("Tahoma");
    c->Font()->SetHeight(-9);
    c->Font()->SetStyle({TFontStyle::fsBold});
    c->Font()->SetColor(clWhite);
    const AnsiString digit = IntToStr(n);
    // Centred by the measured width, so the font has to be set before this: a digit 6 pixels wide
    // starts at x = 3.
    c->TextOut((kBookImageWidth - c->TextWidth(digit)) / 2, 1, digit);
    // Added in order from 0, so the image index equals the bookmark number.
    BookImage->AddMasked(&bmp, clFuchsia);
  }
}

void TNoteForm::BuildDialogs() {
  FileOpen1 = new TFileOpen(this);
  FileOpen1->SetCaption(Utf8ToAnsi("Открыть..."));
  FileOpen1->SetShortCut(kCtrl | 'O');
  FileOpen1->Dialog()->SetFilter(FileFilter());
  FileOpen1->OnAccept = [this](TObject*) { FileOpen1Accept(FileOpen1->Dialog()->FileName()); };

  FileSaveAs1 = new TFileSaveAs(this);
  FileSaveAs1->SetCaption(Utf8ToAnsi("Сохранить Как..."));
  FileSaveAs1->SetShortCut(kCtrl | kShift | 'S');
  using O = TOpenOption;
  // Replacing a file is asked about by the handler below, once, with the
  // name written and the tab that holds the file.
  FileSaveAs1->Dialog()->SetOptions(TOpenOptions{O::ofHideReadOnly, O::ofEnableSizing});
  // The save happens inside this event, while the dialog is still open. The answer is whether the
  // page was written, so a refused or failed save leaves the dialog up for another name.
  FileSaveAs1->Dialog()->OnCanClose = [this](TObject*, bool& CanClose) {
    CanClose = FileSaveAs1SaveDialogCanClose(FileSaveAs1->Dialog()->FileName(), FileSaveAs1->Dialog()->FilterIndex());
  };
}

void TNoteForm::BuildStatusBar() {
  StatusBar1 = new TUiStatusBar(this);
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetHeight(19);
  // A width of 0 means the width is left to the alignment, as for the last pane, which fills what
  // the others leave: in a bar 700 wide, 700 - 270 - 100 - 80 - 50 = 200.
  auto pane = [this](int width, TAlign align) {
    auto* p = new TUiStatusPane(StatusBar1);
    p->SetParent(StatusBar1);
    p->SetAlign(align);
    if (width) p->SetWidth(width);
    return p;
  };
  StatusPane1 = pane(270, alLeft);
  StatusPane2 = pane(100, alLeft);
  StatusPane3 = pane(80, alLeft);
  KeyStatus = new TUiKeyStatus(StatusBar1);
  KeyStatus->SetParent(StatusBar1);
  KeyStatus->SetAlign(alRight);
  KeyStatus->SetWidth(50);
  StatusPane4 = pane(0, alClient);
}

void TNoteForm::BuildMenu() {
  MainMenu1 = new TMainMenu(this);
  TMenuItem* bar = MainMenu1->Items();
  const TShortCut cs = kCtrl | kShift;

  // "Файл"
  TMenuItem* file = AddItem(bar, "Файл");
  AddItem(file, "Новый", kCtrl | 'N', [this] { N7Click(this); });
  TemplatesMenu = AddItem(file, "Новый из шаблонов...");
  // This separator and the command after it are the submenu's two fixed items; template items go
  // in before them.
  AddItem(TemplatesMenu, "-");
  AddItem(TemplatesMenu, "Редактировать шаблоны ", 0, [this] { N95Click(); });
  AddItem(file, "Открыть...", kCtrl | 'O', [this] { FileOpen1->Execute(); });
  AddItem(file, "Открыть заново", VK_F5, [this] { N81Click(this); });
  AddItem(file, "-");
  SaveItem = AddItem(file, "Сохранить", kCtrl | 'S', [this] { ToolButton3Click(this); });
  SaveItem->SetEnabled(false);
  AddItem(file, "Сохранить Как...", cs | 'S', [this] {
    // CurrentPage is null without a document, so the test must come before the call.
    if (HasDocuments()) SavePageAs(CurrentPage);
  });
  AddItem(file, "Сохранить Как шаблон", 0, [this] { ItemSaveAsTmpClick(); });
  AddItem(file, "-");
  TMenuItem* coding = AddItem(file, "Кодировка");
  AddItem(coding, "Dos => Windows", cs | 'W', [this] { DosWindows1Click(); });
  AddItem(coding, "Windows => Dos", cs | 'D', [this] { WindowsDos1Click(); });
  AddItem(coding, "-");
  AddItem(coding, "KOI8 => WIN", 0, [this] { Koi81Click(); });
  AddItem(file, "-");
  AddItem(file, "Печать", kCtrl | 'P', [this] { N79Click(); });
  AddItem(file, "Настройки печати", cs | 'P', [this] { N80Click(); });
  AddItem(file, "-");
  ItemRun = AddItem(file, "Просмотр в браузере", VK_F9, [this] { BtnRunClick(this); });
  AddItem(file, "-");
  HistoryMenu = AddItem(file, "История");
  AddItem(file, "-");
  AddItem(file, "Выход", kAlt | VK_F4, [this] { Close(); });

  // "Правка"
  auto onEditor = [this](void (TCustomCodeEdit::*op)()) {
    return [this, op] {
      if (HasDocuments()) (CurrentEditor->*op)();
    };
  };
  // The standard edit actions act on the focused control.
  BuildEditActions();
  TMenuItem* edit = AddItem(bar, "Правка");
  AddItem(edit, "Подсказка для функции", VK_F2, [this] { ItemHintClick(); });
  AddItem(edit, "-");
  // The action does the work, so no handler is given. It must exist by now, which is why
  // BuildEditActions has to stay ahead of these items.
  AddItem(edit, "Отменить")->SetAction(EditUndo1);
  EditRedo = AddItem(edit, "Повторить", cs | 'Z', onEditor(&TCustomCodeEdit::Redo));
  EditRedo->SetEnabled(false);
  AddItem(edit, "-");
  AddItem(edit, "Вырезать")->SetAction(EditCut1);
  AddItem(edit, "Копировать")->SetAction(EditCopy1);
  AddItem(edit, "Вставить")->SetAction(EditPaste1);
  AddItem(edit, "-");
  TMenuItem* convert = AddItem(edit, "Преобразовать");
  AddItem(convert, "В верхний регистр", kCtrl | 'U', [this] { N60Click(); });
  AddItem(convert, "В нижний регистр", kCtrl | 'L', [this] { N59Click(); });
  TMenuItem* insert = AddItem(edit, "Вставить");
  AddItem(insert, "Дату", kCtrl | 'D', [this] { N111Click(); });
  AddItem(insert, "Время", kCtrl | 'T', [this] { N54Click(); });
  AddItem(insert, "-");
  AddItem(insert, "Имя файла", kCtrl | VK_INSERT, [this] { N56Click(); });
  AddItem(edit, "-");
  AddItem(edit, "Найти...", kCtrl | 'F', [this] { ToolButton12Click(); });
  AddItem(edit, "Найти далее", VK_F3, [this] { N86Click(); });
  AddItem(edit, "Заменить", kCtrl | 'R', [this] { ToolButton12Click(true); })->SetVisible(false);
  AddItem(edit, "-");
  AddItem(edit, "Перейти", kCtrl | 'G', [this] { N70Click(); });
  AddItem(edit, "-");
  N87 = AddItem(edit, "Произвольное выделение", cs | 'C', [this] { N87Click(); });
  // The check is flipped before the handler runs, so N87Click finds the new state in the item.
  N87->SetAutoCheck(true);
  AddItem(edit, "Выделить Все")->SetAction(EditSelectAll1);

  // "Закладки"
  TMenuItem* marks = AddItem(bar, "Закладки");
  SetMarkMenu = AddItem(marks, "Установить");
  GotoMarkMenu = AddItem(marks, "Перейти на закладку");
  for (int n = 0; n <= 9; ++n) {
    const std::string caption = "Закладка " + std::to_string(n);
    // '0' + n is the key code of the digit, so n = 3 gives Ctrl+Shift+3 here and Ctrl+3 in the
    // loop below. n is captured by value; a reference would outlive the loop variable.
    AddItem(SetMarkMenu, caption.c_str(), cs | static_cast<TShortCut>('0' + n), [this, n] { N02Click(n); });
  }
  for (int n = 0; n <= 9; ++n) {
    const std::string caption = "Закладка " + std::to_string(n);
    AddItem(GotoMarkMenu, caption.c_str(), kCtrl | static_cast<TShortCut>('0' + n), [this, n] { N01Click(n); });
  }
  AddItem(marks, "-");
  AddItem(marks, "Удалить закладки", 0, [this] { N97Click(); });

  // "Вид"
  TMenuItem* view = AddItem(bar, "Вид");
  AddItem(view, "Шрифт...")->SetAction(FontEdit1);
  AddItem(view, "-");
  AddItem(view, "Увеличить", 0, [this] { ToolButton15Click(); });
  AddItem(view, "Уменьшить", 0, [this] { ToolButton16Click(); });
  AddItem(view, "-");
  N33 = AddItem(view, "Перенос по словам", kCtrl | 'W', [this] { ToolButton19Click(); });

  // "Сервис"
  TMenuItem* tools = AddItem(bar, "Сервис");
  ToolBarItem = AddItem(tools, "Панель инструментов");
  ToolBarItem->SetChecked(true);
  // The check is flipped first and the visibility then taken from it, so the two agree. Toolbar is
  // read at the click and need not exist yet while the menu is built.
  ToolBarItem->OnClick = [this](TObject*) {
    SetToolBarChecked(!ToolBarChecked());
    Toolbar->SetVisible(ToolBarChecked());
  };
  HtmlBarItem = AddItem(tools, "Панель HTML");
  HtmlBarItem->SetChecked(true);
  HtmlBarItem->OnClick = [this](TObject*) {
    SetHtmlBarChecked(!HtmlBarChecked());
    HtmlToolbar->SetVisible(HtmlBarChecked());
  };
  StatusBarItem = AddItem(tools, "Панель состояния", 0, [this] { ToggleStatusBar(); });
  StatusBarItem->SetChecked(true);
  AddItem(tools, "-");
  OnTopItem = AddItem(tools, "Поверх остальных окон", 0, [this] { ToggleOnTop(); });
  TransparentItem = AddItem(tools, "Режим прозрачности", 0, [this] { ToggleTransparent(); });
  StoryItem = AddItem(tools, "Помнить последнии файлы", 0, [this] { ToggleStory(); });
  StoryItem->SetChecked(true);
  AddItem(tools, "-");
  AddItem(tools, "Настройки", 0, [this] { N44Click(); });
  AddItem(tools, "-");
  TMenuItem* esc = AddItem(tools, "Действие кнопки Esc");
  const char* escNames[3] = {"Выйти", "Свернуть", "Без действия"};
  for (int i = 0; i < 3; ++i) {
    EscapeItems[i] = AddItem(esc, escNames[i]);
    EscapeItems[i]->SetRadioItem(true);
    // Radio items with one group index exclude each other: checking one unchecks the other two,
    // and AutoCheck does it on a click without a handler.
    EscapeItems[i]->SetGroupIndex(1);
    EscapeItems[i]->SetAutoCheck(true);
  }
  EscapeItems[2]->SetChecked(true);

  // "Помощь"
  TMenuItem* help = AddItem(bar, "Помощь");
  AddItem(help, "Справка Stelvane", VK_F1, [this] { N35Click(); });
  AddItem(help, "-");
  AddItem(help, "Справка PHP", kCtrl | VK_F1, [this] { PHP1Click(); });
  AddItem(help, "Справка HTML", kCtrl | VK_F2, [this] { HTML1Click(); });
  AddItem(help, "-");
  AddItem(help, "Обратная связь", 0, [this] { N88Click(); });
  AddItem(help, "Проверка обновления", 0, [this] { N90Click(); });
  AddItem(help, "-");
  AddItem(help, "О программе", VK_F12, [this] { N17Click(); });

  SetMenu(MainMenu1);

  // The editors' context menu: the standard edit actions, on the control
  // that has the focus; each item shows whether its action can run now.
  PopupMenu1 = new TPopupMenu(this);
  TMenuItem* pop = PopupMenu1->Items();
  AddItem(pop, "Отменить")->SetAction(EditUndo1);
  AddItem(pop, "-");
  AddItem(pop, "Вырезать")->SetAction(EditCut1);
  AddItem(pop, "Копировать")->SetAction(EditCopy1);
  AddItem(pop, "Вставить")->SetAction(EditPaste1);
  AddItem(pop, "-");
  AddItem(pop, "Выделить Все")->SetAction(EditSelectAll1);
  // Updated just before the menu appears, because what can be undone, cut or pasted depends on the
  // control focused at that moment. An action added to this menu belongs in this list too.
  PopupMenu1->OnPopup = [this](TObject*) {
    for (TAction* a : {EditUndo1, EditCut1, EditCopy1, EditPaste1, EditSelectAll1}) a->Update();
  };
}
