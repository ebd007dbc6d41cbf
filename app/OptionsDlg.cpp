// The settings dialog.

#include "app/OptionsDlg.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/FormParts.h"
#include "app/NoteForm.h"
#include "app/Options.h"
#include "app/ParamDlg.h"
#include "controls/ToolPanel.h"
#include "controls/UiLabel.h"
#include "editor/CodeEditGutter.h"
#include "editor/CodeEditHighlighter.h"
#include "editor/addons/CodeAutoCorrect.h"
#include "editor/addons/CodeEditAutoComplete.h"
#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterIni.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/HighlighterXML.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/ColorBox.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Spin.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/StdCtrlsListBox.h"
#include "tabs/DocTabSet.h"

// Builds a modal settings dialog of eight pages, fills it from the global Options and the main
// window's completion lists, and writes the choices back on OK. The constructor builds the pages,
// then takes a snapshot of the highlighter colours, then calls LoadValues, so handlers later work
// on finished controls. Plain settings stay in the controls until Button1Click copies them out,
// while colour edits go straight into the shared highlighters and are undone by FormClose unless
// OK confirmed them. Template and correction buttons change the main window's lists and their
// files at once, so Cancel does not bring those back. Three marks (colours, associations,
// template) tell OK what else has to be written.
TOptionsDlg* OptionsDlg = nullptr;

namespace {

const char* const kTitle = "Vellumar 2007";

// The literals here are UTF-8 while the controls take AnsiString, so text with Cyrillic letters
// has to pass through this on its way to a caption, hint or message.
AnsiString OptU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

int OptAsk(const char* Utf8, UINT Flags) { return Application->MessageBox(OptU(Utf8), kTitle, Flags); }

void OptReport(const AnsiString& Text) { Application->MessageBox(Text, kTitle, MB_OK | MB_ICONERROR); }

// An Exception gives its own Message, anything else its what(). The result may be empty:
// WriteAssociations throws Exception("") where there is no reason to tell and checks for that.
AnsiString ErrorText(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return e.what();
}

constexpr int kPageWidth = 440;
constexpr int kPageHeight = 388;

// The position in this array is the page number: node i, header i and Pages[i] belong together,
// and TreeView1Change relies on it. A new page needs an entry in both arrays at the same place,
// and the loops that run to 8 changed with them.
const char* const kNodes[8] = {"Редактор", "Синтаксис", "Вкладки",  "Настройки",
                               "Заготовки", "Корректировка", "Отладка", "Помощь"};
const char* const kHeaders[8] = {"Настройки редактора", "Настроки синтаксиса", "Настройки вкладок",
                                 "Настройки программы", "Завершение кода",     "Корректировка кода",
                                 "Отладка",             "Документация"};
// The order matches the cases of SchemeHighlighter, with entry 0 standing for no highlighter. The
// names are plain ASCII, so they go into the combo box without OptU.
const char* const kSchemes[11] = {"(none)",      "Pascal Code",  "C++ Code",  "HTML Document",
                                  "CSS Style",   "Configuration Files", "JavaScript", "VBScript",
                                  "XML Document", "PHP Script",  "Perl/CGI Script"};

// A colour box offering the named colours, a custom one and, with None,
// the entry for no colour.
TColorBox* PutColorBox(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, bool None) {
  auto* box = PutControl<TColorBox>(Parent, Owner, X, Y, W, 22);
  using S = TColorBoxStyles;
  // The style set is put together in full first and handed over once, so the box gets the optional
  // entry for no colour along with the other lists.
  TColorBoxStyle style{S::cbStandardColors, S::cbExtendedColors, S::cbSystemColors, S::cbCustomColor,
                       S::cbPrettyNames};
  if (None) style.Include(S::cbIncludeNone);
  box->SetStyle(style);
  return box;
}

TLabel* PutLabel(TWinControl* Parent, TComponent* Owner, int X, int Y, const char* Utf8, int W = 140) {
  auto* label = PutControl<TLabel>(Parent, Owner, X, Y, W, 13);
  label->SetCaption(OptU(Utf8));
  return label;
}

TCheckBox* PutCheck(TWinControl* Parent, TComponent* Owner, int X, int Y, const char* Utf8, int W = 200) {
  auto* box = PutControl<TCheckBox>(Parent, Owner, X, Y, W, 17);
  box->SetCaption(OptU(Utf8));
  return box;
}

TSpeedButton* PutSpeed(TWinControl* Parent, TComponent* Owner, int X, int Y, const char* Caption,
                       const char* HintUtf8) {
  auto* b = PutControl<TSpeedButton>(Parent, Owner, X, Y, 24, 22);
  b->SetFlat(true);
  b->SetCaption(Caption);
  b->SetHint(OptU(HintUtf8));
  return b;
}

TUiURLLabel* PutLink(TWinControl* Parent, TComponent* Owner, int X, int Y, const char* Url) {
  auto* link = PutControl<TUiURLLabel>(Parent, Owner, X, Y, 300, 13);
  link->SetCaption(Url);
  link->SetURL(Url);
  return link;
}

// Writes a list to a data file (its folder made when missing, the user's
// copy when the program's folder is read-only); reports a failure.
bool WriteDataList(TStrings* List, const char* Relative) {
  // DataFileToWrite is called inside the try as well, so a failure to find or make the place for
  // the file is reported in the same way as a failed write. The caller gets false and the dialog
  // goes on.
  try {
    List->SaveToFile(DataFileToWrite(Relative));
  } catch (const std::exception& e) {
    OptReport(ErrorText(e));
    return false;
  }
  return true;
}

// The lines of a template body (CRLF, LF or CR between them).
void AddBodyLines(TStrings* To, const AnsiString& Body) {
  // A body is one string with line breaks in it. Splitting it through a temporary list gives one
  // entry per line: "a\r\nb" adds "a" and "b", not a single entry with a break inside.
  auto lines = std::make_unique<TStringList>();
  lines->SetText(Body);
  for (int i = 0; i < lines->Count(); ++i) To->Add(lines->Strings(i));
}

}  // namespace

// Serves both the preview tabs in LoadValues and the main window's tabs in Button1Click, so the
// two look alike. The hover border has no setting of its own and takes the hover colour;
// TabColorChange does the same from the colour boxes and has to be kept in step.
void ApplyTabColors(TDocTabSet* Tab, const TOptions& Options) {
  Tab->SetSelectedColor(Options.TabColor);
  Tab->SetSelectedColorTo(Options.TabColorTo);
  Tab->SetTabHoverColor(Options.TabHoverColor);
  Tab->SetTabHoverColorTo(Options.TabHoverColorTo);
  Tab->SetTabHoverBorder(Options.TabHoverColor);
}

// Brings an extension to the one form the list holds: lower case with a leading dot, so "PHP" and
// ".php" both give ".php". An empty result means it was refused: "." has nothing after the dot,
// and ".tar.gz" fails on its second dot. Since only a-z, 0-9, "_", "+" and "-" pass, no backslash,
// comma or quote from the edit box reaches the registry path or the comma-separated list.
AnsiString AssociationItem(const AnsiString& Text) {
  AnsiString item = LowerCase(Text);
  if (item.empty()) return {};
  if (item[0] != '.') item.insert(item.begin(), '.');
  if (item.size() < 2) return {};
  for (std::size_t i = 1; i < item.size(); ++i) {
    const char c = item[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
    if (!ok) return {};
  }
  return item;
}

AnsiString AssociationKey(const AnsiString& Item) {
  // The leading dot is dropped: ".php" gives "phpfile\shell\Vellumar". The test for an empty item
  // is needed because substr(1) on an empty string would start past its end.
  return (Item.empty() ? AnsiString() : Item.substr(1)) + "file\\shell\\Vellumar";
}

// Maps a row of kSchemes to the shared highlighter. Null comes back for "(none)", for an index
// outside 1 to 10 (such as -1 with nothing selected) and while there is no Data. The snapshot and
// its restoring both walk entries 1 to 10 through this function, so they meet the highlighters in
// the same order.
TCodeCustomHighlighter* TOptionsDlg::SchemeHighlighter(int Entry) {
  if (!Data) return nullptr;
  switch (Entry) {
    case 1: return Data->Pas;
    case 2: return Data->Cpp;
    case 3: return Data->Html;
    case 4: return Data->Css;
    case 5: return Data->Ini;
    case 6: return Data->Js;
    case 7: return Data->Vb;
    case 8: return Data->Xml;
    case 9: return Data->php;
    case 10: return Data->perl;
    default: return nullptr;
  }
}

// Runs the dialog and returns its modal result. The global OptionsDlg points at it only while it
// lives: the destructor clears the pointer when the unique_ptr goes. A negative Page leaves the
// first page in front, as the constructor set it.
int ShowOptionsDlg(TNoteForm* Main, int Page) {
  std::unique_ptr<TOptionsDlg> dlg(new TOptionsDlg(Main));
  OptionsDlg = dlg.get();
  if (Page >= 0) dlg->ShowPage(Page);
  return dlg->ShowModal();
}

// ---------------------------------------------------------------------------
// Building

TOptionsDlg::TOptionsDlg(TNoteForm* Main) : TForm(Main), main_(Main) {
  // Its pages show the lists and write them back.
  if (main_) main_->ReadCompletionLists();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(OptU("Настройки"));
  SetPosition(TPosition::poMainFormCenter);
  SetShowHint(true);
  // Margin, tree, gap, page, margin: 8 + 150 + 8 + 440 + 8 = 614. The pages therefore start at x =
  // 166. The height is 8 + 388 + 8 + 25 + 8 = 437, which puts the buttons at y = 404.
  SetClientWidth(8 + 150 + 8 + kPageWidth + 8);
  SetClientHeight(8 + kPageHeight + 8 + 25 + 8);

  TreeView1 = PutControl<TTreeView>(this, this, 8, 8, 150, kPageHeight);
  TreeView1->SetReadOnly(true);
  TreeView1->SetRowSelect(true);
  TreeView1->SetShowLines(false);
  TreeView1->SetShowRoot(false);
  TreeView1->SetHideSelection(false);
  for (int i = 0; i < 8; ++i) {
    // The nodes are added without a parent, so they all lie on the top level and a node's
    // AbsoluteIndex equals its page number.
    TreeView1->Items()->Add(nullptr, OptU(kNodes[i]));
    Pages[i] = PutControl<TPanel>(this, this, 166, 8, kPageWidth, kPageHeight);
    Pages[i]->SetBevelOuter(TBevelCut::bvNone);
    Pages[i]->SetVisible(false);
    Headers[i] = PutControl<TToolPanel>(Pages[i], this, 0, 0, kPageWidth, TToolPanel::BandHeight);
    Headers[i]->SetCaption(OptU(kHeaders[i]));
  }
  BuildEditorPage();
  BuildColorPage();
  BuildTabPage();
  BuildProgramPage();
  BuildTemplatePage();
  BuildCorrectPage();
  BuildDebugPage();
  BuildHelpPage();
  OpenDialog1 = new TOpenDialog(this);

  Button1 = PutControl<TButton>(this, this, ClientWidth() - 8 - 75 - 6 - 75, ClientHeight() - 8 - 25, 75, 25);
  Button1->SetCaption("OK");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  Button2 = PutControl<TButton>(this, this, ClientWidth() - 8 - 75, ClientHeight() - 8 - 25, 75, 25);
  Button2->SetCaption(OptU("Отмена"));
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  // What every highlighter looks like now, for Cancel.
  for (int k = 1; k <= 10; ++k)
    if (TCodeCustomHighlighter* h = SchemeHighlighter(k))
      for (int a = 0; a < h->GetAttributeCount(); ++a) {
        TCodeHighlighterAttributes* attr = h->GetAttribute(a);
        // The snapshot is one flat list across the highlighters: if the first has 12 attributes,
        // they take entries 0 to 11 and the second starts at 12. FormClose counts through it in
        // the same way, so the number and order of attributes must not change while the dialog is
        // open.
        snapshot_.push_back({attr->Foreground(), attr->Background(), attr->GetStyleAsInteger()});
      }

  LoadValues();
  TreeView1->OnChange = [this](TObject*, TTreeNode* Node) { TreeView1Change(Node); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  // The page of the form's own order is in front until a node is chosen.
  Pages[0]->SetVisible(true);
}

// FormClose may run a second time here after a normal close. That does no harm, as it returns at
// once when the colours were confirmed or have already been put back.
TOptionsDlg::~TOptionsDlg() {
  if (OptionsDlg == this) OptionsDlg = nullptr;
  // A dialog ended without its close (the application quitting) gives the
  // colours back too.
  FormClose();
  // The preview lets go of the shared highlighter before it goes.
  SETest->SetHighlighter(nullptr);
}

void TOptionsDlg::BuildEditorPage() {
  TPanel* p = Pages[0];
  GroupEditor = PutControl<TGroupBox>(p, this, 0, 32, kPageWidth, kPageHeight - 32);
  GroupEditor->SetCaption(OptU("Редактор"));
  TGroupBox* g = GroupEditor;
  CbLine = PutCheck(g, this, 12, 22, "Нумерация строк");
  CbShowLine = PutCheck(g, this, 12, 44, "Полоса выделения");
  CbGradient = PutCheck(g, this, 12, 66, "Градиент заливка");
  cbBracket = PutCheck(g, this, 12, 88, "Подсвечивать скобки");
  PutLabel(g, this, 232, 22, "Ограничитель строк");
  SpinEdit1 = PutControl<TSpinEdit>(g, this, 232, 38, 90, 22);
  SpinEdit1->SetMinValue(0);
  // The same limits that TOptions::Load holds the value to, so what is offered here is what the
  // next start accepts. The undo count below follows the same rule.
  SpinEdit1->SetMaxValue(TOptions::kMaxRightEdge);
  SpinEdit1->SetIncrement(5);
  PutLabel(g, this, 232, 66, "Кол - во отмен");
  SpinEdit2 = PutControl<TSpinEdit>(g, this, 232, 82, 90, 22);
  SpinEdit2->SetMinValue(0);
  SpinEdit2->SetMaxValue(TOptions::kMaxUndo);
  struct Row {
    TColorBox** Box;
    const char* Caption;
    bool None;
  };
  // Each row carries the address of the member that receives its box, so one loop creates and
  // stores all five. Only the active line and the hint may have no colour. The boxes sit 32 apart,
  // at y = 124, 156, 188, 220 and 252.
  const Row rows[] = {{&ColorBox8, "Фон редактора", false},
                      {&ColorBox5, "Цвет текста", false},
                      {&ColorBox7, "Фон активной строки", true},
                      {&ColorBox6, "Фон выделения", false},
                      {&ColorBox3, "Цвет подсказки", true}};
  int y = 124;
  for (const Row& r : rows) {
    PutLabel(g, this, 12, y + 4, r.Caption, 160);
    *r.Box = PutColorBox(g, this, 180, y, 200, r.None);
    y += 32;
  }
}

void TOptionsDlg::BuildColorPage() {
  TPanel* p = Pages[1];
  PutLabel(p, this, 0, 34, "Схема:", 60);
  ComboBox1 = PutControl<TComboBox>(p, this, 64, 30, 220, 21);
  ComboBox1->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* s : kSchemes) ComboBox1->Items()->Add(s);
  ComboBox1->OnChange = [this](TObject*) { ComboBox1Change(); };
  PutLabel(p, this, 0, 58, "Элемент:", 100);
  LBAttr = PutControl<TListBox>(p, this, 0, 74, 160, 150);
  LBAttr->OnClick = [this](TObject*) { LBAttrClick(); };
  PutLabel(p, this, 172, 58, "Цвет Текста:", 120);
  ColorBox1 = PutColorBox(p, this, 172, 74, 150, true);
  ColorBox1->OnChange = [this](TObject*) { ColorBox1Change(); };
  PutLabel(p, this, 172, 102, "Цвет фона:", 120);
  ColorBox2 = PutColorBox(p, this, 172, 118, 150, true);
  ColorBox2->OnChange = [this](TObject*) { ColorBox2Change(); };
  GroupAttr = PutControl<TGroupBox>(p, this, 330, 58, kPageWidth - 330, 112);
  GroupAttr->SetCaption(OptU("Атрибуты"));
  CheckBox1 = PutCheck(GroupAttr, this, 8, 18, "Жирный", 96);
  CheckBox2 = PutCheck(GroupAttr, this, 8, 40, "Курсив", 96);
  CheckBox3 = PutCheck(GroupAttr, this, 8, 62, "Подчеркнутый", 96);
  CheckBox4 = PutCheck(GroupAttr, this, 8, 84, "Зачеркнутый", 96);
  TCheckBox* boxes[4] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
  // The index i is captured by value and picks the same style in StyleBoxClick, whose arrays must
  // keep this order: bold, italic, underline, strikeout.
  for (int i = 0; i < 4; ++i) boxes[i]->OnClick = [this, i](TObject*) { StyleBoxClick(i); };
  SETest = PutControl<TCodeEdit>(p, this, 0, 232, kPageWidth, kPageHeight - 232);
  SETest->SetReadOnly(true);
  SETest->Gutter()->SetVisible(false);
}

void TOptionsDlg::BuildTabPage() {
  TPanel* p = Pages[2];
  PutLabel(p, this, 0, 36, "Основной цвет", 150);
  ColorBox9 = PutColorBox(p, this, 0, 52, 180, true);
  PutLabel(p, this, 0, 80, "Доп цвет", 150);
  ColorBox11 = PutColorBox(p, this, 0, 96, 180, true);
  PutLabel(p, this, 220, 36, "Цвет при наведении", 150);
  ColorBox10 = PutColorBox(p, this, 220, 52, 180, true);
  PutLabel(p, this, 220, 80, "Доп цвет", 150);
  ColorBox12 = PutColorBox(p, this, 220, 96, 180, true);
  for (TColorBox* b : {ColorBox9, ColorBox11, ColorBox10, ColorBox12})
    b->OnChange = [this](TObject*) { TabColorChange(); };
  CheckBox6 = PutCheck(p, this, 0, 132, "Показывать расширение файлов", 260);
  CheckBox6->OnClick = [this](TObject*) { CheckBox6Click(); };
  Tab = PutControl<TDocTabSet>(p, this, 0, 166, kPageWidth, 24);
  Tab->SetLowerSelected(1);
  // Two sample tabs, the first of them selected, so that the selected colours and the hover
  // colours can both be seen. The captions are set again by CheckBox6Click.
  for (int i = 0; i < 2; ++i) Tab->DocTabs()->Add()->SetCaption(OptU(" Безымянный"));
  Tab->SetTabIndex(0);
}

void TOptionsDlg::BuildProgramPage() {
  TPanel* p = Pages[3];
  GroupAssoc = PutControl<TGroupBox>(p, this, 0, 32, kPageWidth, 220);
  GroupAssoc->SetCaption(OptU("Ассоциации"));
  Edit1 = PutControl<TEdit>(GroupAssoc, this, 12, 22, 200, 21);
  SButtonAdd = PutSpeed(GroupAssoc, this, 218, 22, "+", "Добавить расширение");
  SButtonAdd->OnClick = [this](TObject*) { SButtonAddClick(); };
  SButtonDel = PutSpeed(GroupAssoc, this, 244, 22, "-", "Удалить расширение");
  SButtonDel->OnClick = [this](TObject*) { SButtonDelClick(); };
  CheckListBox1 = PutControl<TCheckListBox>(GroupAssoc, this, 12, 50, 256, 158);
  // Only ticking or unticking an entry sets the mark. Adding or removing an extension changes the
  // list kept in the settings but by itself causes no registry write on OK.
  CheckListBox1->OnClickCheck = [this](TObject*) { assocMark_ = true; };
  CheckListBox1->OnClick = [this](TObject*) { CheckListBox1Click(); };
  GroupStart = PutControl<TGroupBox>(p, this, 0, 260, kPageWidth, kPageHeight - 260);
  GroupStart->SetCaption(OptU("Запуск программы"));
  CheckBox5 = PutCheck(GroupStart, this, 12, 22, "Новый документ");
  CBAutoSave = PutCheck(GroupStart, this, 12, 46, "Автосохранение");
  // This box, the interval with its labels and the last box of the group are hidden but still
  // filled by LoadValues and read back by Button1Click. That round trip is what keeps AutoSave,
  // AutoSaveTime and About at their stored values when OK is pressed.
  CBAutoSave->SetVisible(false);
  TLabel* every = PutLabel(GroupStart, this, 140, 48, "Каждые:", 60);
  every->SetVisible(false);
  SpinEdit3 = PutControl<TSpinEdit>(GroupStart, this, 200, 44, 60, 22);
  SpinEdit3->SetVisible(false);
  TLabel* minutes = PutLabel(GroupStart, this, 266, 48, "минут", 60);
  minutes->SetVisible(false);
  CheckBox7 = PutCheck(GroupStart, this, 12, 70, "Показывать заставку");
  CheckBox7->SetVisible(false);
}

void TOptionsDlg::BuildTemplatePage() {
  TPanel* p = Pages[4];
  BtnAdd = PutSpeed(p, this, 0, 30, "+", "Новый шаблон");
  BtnAdd->OnClick = [this](TObject*) { BtnAddClick(); };
  BtnDel = PutSpeed(p, this, 26, 30, "-", "Удалить шаблон");
  BtnDel->OnClick = [this](TObject*) { BtnDelClick(); };
  BtnApply = PutSpeed(p, this, 52, 30, "v", "Сохранить изменения");
  BtnApply->OnClick = [this](TObject*) { BtnApplyClick(); };
  tvComplete = PutControl<TTreeView>(p, this, 0, 56, 140, kPageHeight - 56);
  tvComplete->SetReadOnly(true);
  tvComplete->SetRowSelect(true);
  tvComplete->SetShowLines(false);
  tvComplete->SetShowRoot(false);
  tvComplete->SetHideSelection(false);
  PutLabel(p, this, 148, 30, "Описание шаблона:", 200);
  Edit2 = PutControl<TEdit>(p, this, 148, 46, kPageWidth - 148, 21);
  // The three template fields report edits through the same mark. Filling them from the code
  // raises it too, which is why tvCompleteChange clears it after the fill.
  Edit2->OnChange = [this](TObject*) { SetTemplateMark(); };
  PutLabel(p, this, 148, 72, "Текст для замены:", 200);
  Edit4 = PutControl<TEdit>(p, this, 148, 88, kPageWidth - 148, 21);
  Edit4->OnChange = [this](TObject*) { SetTemplateMark(); };
  seComplete = PutControl<TCodeEdit>(p, this, 148, 116, kPageWidth - 148, kPageHeight - 116 - 36);
  seComplete->Gutter()->SetVisible(false);
  // A template's body is plain lines: a click past a line's end puts the
  // caret at that end, so that no blanks are typed in front of the text.
  seComplete->SetOptions(seComplete->Options() - TCodeEditorOption::eoScrollPastEol);
  seComplete->OnChange = [this](TObject*) { SetTemplateMark(); };
  TLabel* hint = PutControl<TLabel>(p, this, 148, kPageHeight - 32, kPageWidth - 148, 30);
  hint->SetWordWrap(true);
  hint->SetCaption(OptU("После ввода начальной фразы, \r\nдля завершения кода нажмите клавиши Ctrl+J"));
  // The hint is as high as the lines it wraps into at its width, at the
  // page's foot; the editor takes the room above it.
  hint->SetTop(kPageHeight - hint->Height());
  // Word wrap, width and caption are set before the height is read, since the height depends on
  // them. With a hint 30 high its top is 388 - 30 = 358 and the editor gets 358 - 4 - 116 = 238. A
  // very tall hint leaves the editor at least 40.
  seComplete->SetHeight(std::max(hint->Top() - 4 - seComplete->Top(), 40));
  // Two handlers share the work of a selection change: this one deals with unsaved edits while the
  // fields still hold the old template, and OnChange then fills them with the new one.
  tvComplete->OnChanging = [this](TObject*, TTreeNode*, bool& Allow) { tvCompleteChanging(Allow); };
  tvComplete->OnChange = [this](TObject*, TTreeNode* Node) { tvCompleteChange(Node); };
}

void TOptionsDlg::BuildCorrectPage() {
  TPanel* p = Pages[5];
  BtnAddCorrect = PutSpeed(p, this, 0, 30, "+", "Добавить");
  BtnAddCorrect->OnClick = [this](TObject*) { BtnAddCorrectClick(); };
  BtnDelCorrect = PutSpeed(p, this, 26, 30, "-", "Удалить");
  BtnDelCorrect->OnClick = [this](TObject*) { BtnDelCorrectClick(); };
  BtnEditCorrect = PutSpeed(p, this, 52, 30, "*", "Изменить");
  BtnEditCorrect->OnClick = [this](TObject*) { BtnEditCorrectClick(); };
  lvCorrect = PutControl<TListView>(p, this, 0, 56, kPageWidth, kPageHeight - 56);
  lvCorrect->SetViewStyle(TViewStyle::vsReport);
  lvCorrect->SetRowSelect(true);
  lvCorrect->SetReadOnly(true);
  TListColumn* c1 = lvCorrect->Columns()->Add();
  c1->SetCaption(OptU("Оригинал"));
  c1->SetWidth(200);
  TListColumn* c2 = lvCorrect->Columns()->Add();
  c2->SetCaption(OptU("Исправления"));
  c2->SetWidth(200);
  lvCorrect->OnDblClick = [this](TObject*) { BtnEditCorrectClick(); };
}

void TOptionsDlg::BuildDebugPage() {
  TPanel* p = Pages[6];
  auto* g = PutControl<TGroupBox>(p, this, 0, 32, kPageWidth, 110);
  g->SetCaption(OptU("Настройки тестирования скриптов"));
  PutLabel(g, this, 12, 22, "Путь к php.exe", 200);
  ePhpPath = PutControl<TEdit>(g, this, 12, 38, kPageWidth - 12 - 12 - 30, 21);
  BtnPhpPath = PutControl<TButton>(g, this, kPageWidth - 12 - 26, 38, 26, 21);
  BtnPhpPath->SetCaption("...");
  // Any file the user may run: the interpreter has no fixed name here.
  BtnPhpPath->OnClick = [this](TObject*) {
    Browse(ePhpPath, OptU("Исполняемые файлы|") + kExecutableFilesMask);
  };
  PhpLink = PutLink(g, this, 12, 72, "https://www.php.net/downloads");
}

void TOptionsDlg::BuildHelpPage() {
  TPanel* p = Pages[7];
  auto* g = PutControl<TGroupBox>(p, this, 0, 32, kPageWidth, 180);
  g->SetCaption(OptU("Документация:"));
  const AnsiString filter = OptU("Файлы справок (*.chm;*.hlp)|*.chm;*.hlp|Все файлы (*.*)|*.*");
  PutLabel(g, this, 12, 22, "Путь к PHP документации:", 240);
  EditPhp = PutControl<TEdit>(g, this, 12, 38, kPageWidth - 12 - 12 - 30, 21);
  BtnPhpHelp = PutControl<TButton>(g, this, kPageWidth - 12 - 26, 38, 26, 21);
  BtnPhpHelp->SetCaption("...");
  // The filter is captured by copy because the handler runs long after this function and its local
  // string are gone.
  BtnPhpHelp->OnClick = [this, filter](TObject*) { Browse(EditPhp, filter); };
  PhpHelpLink = PutLink(g, this, 12, 64, "https://www.php.net/download-docs.php");
  PutLabel(g, this, 12, 92, "Путь к Html документации:", 240);
  EditHtm = PutControl<TEdit>(g, this, 12, 108, kPageWidth - 12 - 12 - 30, 21);
  BtnHtmHelp = PutControl<TButton>(g, this, kPageWidth - 12 - 26, 108, 26, 21);
  BtnHtmHelp->SetCaption("...");
  BtnHtmHelp->OnClick = [this, filter](TObject*) { Browse(EditHtm, filter); };
  HtmHelpLink = PutLink(g, this, 12, 134, "https://html.spec.whatwg.org/print.pdf");
}

// ---------------------------------------------------------------------------
// Values in and out

void TOptionsDlg::LoadValues() {
  // Marks the filling as the program's own, so that handlers which test loading_ do not take it
  // for edits by the user.
  loading_ = true;
  if (Options) {
    const TOptions& o = *Options;
    CbLine->SetChecked(o.ShowNumber);
    CbShowLine->SetChecked(o.ShowLine);
    CbGradient->SetChecked(o.Gradient);
    cbBracket->SetChecked(o.Bracket);
    SpinEdit1->SetValue(o.RightEdge);
    SpinEdit2->SetValue(o.MaxUndo);
    ColorBox8->SetSelected(o.Color);
    ColorBox5->SetSelected(o.SCForeground);
    ColorBox7->SetSelected(o.ActiveLineColor);
    ColorBox6->SetSelected(o.SCBackground);
    ColorBox3->SetSelected(o.HintColor);
    ColorBox9->SetSelected(o.TabColor);
    ColorBox11->SetSelected(o.TabColorTo);
    ColorBox10->SetSelected(o.TabHoverColor);
    ColorBox12->SetSelected(o.TabHoverColorTo);
    CheckBox6->SetChecked(o.Expansion);
    CheckBox5->SetChecked(o.NewDocument);
    CBAutoSave->SetChecked(o.AutoSave);
    // The interval goes in and out as text, in the form TOptions keeps it, with no conversion to a
    // number on either way.
    SpinEdit3->SetText(o.AutoSaveTime);
    CheckBox7->SetChecked(o.About);
    ePhpPath->SetText(o.PhpPath);
    EditPhp->SetText(o.PhpHelp);
    EditHtm->SetText(o.HtmHelp);
    ApplyTabColors(Tab, o);
    CheckBox6Click();

    auto list = std::make_unique<TStringList>();
    // The stored form is one comma-separated string: ".php,.html" gives two rows. Empty parts are
    // skipped, as they name no extension.
    list->SetCommaText(o.Associations);
    for (int i = 0; i < list->Count(); ++i)
      if (!list->Strings(i).empty()) AddAssociationItem(list->Strings(i));
  }
  // The tree gets one top-level node per template in list order. From here on a node's
  // AbsoluteIndex serves as the index into the names, comments and bodies, so tree and lists have
  // to grow and shrink together.
  if (TCodeAutoComplete* ac = main_->AutoComplete)
    for (int i = 0; i < ac->TemplateNames()->Count(); ++i) tvComplete->Items()->Add(nullptr, ac->TemplateNames()->Strings(i));
  TCodeAutoCorrect* cor = main_->AutoCorrect;
  for (int i = 0; cor && i < cor->Items()->Count(); ++i) {
    const AnsiString line = cor->Items()->Strings(i);
    // Split at the first "=": "teh=the" shows as "teh" and "the", and "a=b=c" as "a" and "b=c". A
    // line without "=" goes whole into the first column, with an empty second one. Row i stands
    // for item i, which the edit and delete buttons rely on.
    const std::size_t eq = line.find('=');
    TListItem* row = lvCorrect->Items()->Add();
    row->SetCaption(line.substr(0, eq));
    row->SubItems()->Add(eq == AnsiString::npos ? AnsiString() : line.substr(eq + 1));
  }
  ComboBox1->SetItemIndex(0);
  ComboBox1Change();
  // ComboBox1Change sets the mark on each call, this first one included. It has to be cleared
  // after that call, or opening the dialog and pressing OK would count as a change of colours.
  colorMark_ = false;
  loading_ = false;
}

// Copies the controls into Options, applies the tab colours and captions to the main window, then
// writes the settings. Colours, associations and the open template follow only if their marks are
// set. A failed write is reported and the remaining steps still run; the dialog closes with OK and
// the new values stay in memory even if the file could not be written.
void TOptionsDlg::Button1Click() {
  if (Options) {
    TOptions& o = *Options;
    o.ShowNumber = CbLine->Checked();
    o.ShowLine = CbShowLine->Checked();
    o.Gradient = CbGradient->Checked();
    o.Bracket = cbBracket->Checked();
    o.RightEdge = SpinEdit1->Value();
    o.MaxUndo = SpinEdit2->Value();
    o.Color = ColorBox8->Selected();
    o.SCForeground = ColorBox5->Selected();
    o.ActiveLineColor = ColorBox7->Selected();
    o.SCBackground = ColorBox6->Selected();
    o.HintColor = ColorBox3->Selected();
    o.TabColor = ColorBox9->Selected();
    o.TabColorTo = ColorBox11->Selected();
    o.TabHoverColor = ColorBox10->Selected();
    o.TabHoverColorTo = ColorBox12->Selected();
    o.Expansion = CheckBox6->Checked();
    o.NewDocument = CheckBox5->Checked();
    o.AutoSave = CBAutoSave->Checked();
    o.AutoSaveTime = SpinEdit3->Text();
    o.About = CheckBox7->Checked();
    o.PhpPath = ePhpPath->Text();
    o.PhpHelp = EditPhp->Text();
    o.HtmHelp = EditHtm->Text();
    // The list is stored with its unticked entries as well; which of them are associated is read
    // from the registry the next time, not from the settings.
    o.Associations = CheckListBox1->Items()->CommaText();
    ApplyTabColors(main_->Tab, o);
    main_->RefreshTabCaptions();
    try {
      o.SaveOptions();
    } catch (const std::exception& e) {
      OptReport(ErrorText(e));
    }
  }
  if (colorMark_ && Data) {
    try {
      Data->SaveSyntax();
    } catch (const std::exception& e) {
      OptReport(ErrorText(e));
    }
  }
  if (assocMark_) WriteAssociations();
  // Edits in the template fields that were not yet applied are kept by OK. The tree node's text is
  // left alone, as the dialog is about to go.
  if (templateMark_) SaveTemplate(shownNode_);
  // Has to be set before the dialog closes: FormClose looks at it to decide whether the edited
  // colours stay.
  confirmed_ = true;
  SetModalResult(mrOk);
}

void TOptionsDlg::FormClose() {
  // Colours are confirmed by OK alone; otherwise every attribute goes back.
  if (!colorMark_ || confirmed_) return;
  // Runs over all highlighters without a restart, matching the flat order of the snapshot. The
  // bound on n keeps the walk inside the snapshot if there are more attributes than were recorded.
  std::size_t n = 0;
  for (int k = 1; k <= 10; ++k)
    if (TCodeCustomHighlighter* h = SchemeHighlighter(k))
      for (int a = 0; a < h->GetAttributeCount() && n < snapshot_.size(); ++a, ++n) {
        TCodeHighlighterAttributes* attr = h->GetAttribute(a);
        attr->SetForeground(snapshot_[n].Foreground);
        attr->SetBackground(snapshot_[n].Background);
        attr->SetStyleFromInteger(snapshot_[n].Style);
      }
  // Cleared so that a second call, from the destructor after a normal close, does not put the
  // colours back again.
  colorMark_ = false;
}

bool TOptionsDlg::ColorsTouched() const { return colorMark_; }
bool TOptionsDlg::AssociationsTouched() const { return assocMark_; }
bool TOptionsDlg::TemplateTouched() const { return templateMark_; }

void TOptionsDlg::TreeView1Change(TTreeNode* Node) {
  // A change to no node leaves the current page in front, so the dialog does not go blank.
  if (!Node) return;
  const int index = Node->AbsoluteIndex();
  for (int i = 0; i < 8; ++i) Pages[i]->SetVisible(i == index);
}

void TOptionsDlg::ShowPage(int Index) {
  if (Index < 0 || Index >= TreeView1->Items()->Count()) return;
  TreeView1->SetSelected(TreeView1->Items()->Item(Index));
  // Called directly as well, so the page comes to the front even if setting the selection raises
  // no change event, for example because the node was already selected.
  TreeView1Change(TreeView1->Items()->Item(Index));
}

int TOptionsDlg::PageIndex() const {
  for (int i = 0; i < 8; ++i)
    if (Pages[i]->Visible()) return i;
  return -1;
}

void TOptionsDlg::Browse(TEdit* Edit, const AnsiString& Filter) {
  OpenDialog1->SetFilter(Filter);
  // Filter entries count from 1, so each use starts on the first entry of the filter just set. One
  // dialog object serves all path fields; cancelling it leaves the field as it was.
  OpenDialog1->SetFilterIndex(1);
  OpenDialog1->SetFileName(Edit->Text());
  if (OpenDialog1->Execute()) Edit->SetText(OpenDialog1->FileName());
}

// ---------------------------------------------------------------------------
// Colour page

void TOptionsDlg::ComboBox1Change() {
  // Choosing a scheme already counts as touching the colours. The handlers that edit an attribute
  // set no mark themselves: they need shown_, which is non-null only after a choice made here, so
  // the mark is up before the first edit.
  colorMark_ = true;
  LBAttr->Items()->Clear();
  // Set before the controls are cleared below. If clearing a box raises its handler, that handler
  // finds no highlighter for "(none)" and changes no attribute.
  shown_ = SchemeHighlighter(ComboBox1->ItemIndex());
  const bool on = shown_ != nullptr;
  for (TCheckBox* b : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
    b->SetEnabled(on);
    if (!on) b->SetChecked(false);
  }
  ColorBox1->SetEnabled(on);
  ColorBox2->SetEnabled(on);
  if (!on) {
    SETest->SetHighlighter(nullptr);
    SETest->SetText("");
    ColorBox1->SetSelected(clNone);
    ColorBox2->SetSelected(clNone);
    return;
  }
  // The preview uses the shared highlighter itself, not a copy, so it shows the attributes being
  // edited. This is also why the destructor has to detach it.
  SETest->SetHighlighter(shown_);
  SETest->SetText(shown_->GetSampleSource());
  for (int a = 0; a < shown_->GetAttributeCount(); ++a) LBAttr->Items()->Add(shown_->GetAttribute(a)->Name());
  if (LBAttr->Items()->Count() > 0) {
    LBAttr->SetItemIndex(0);
    ShowAttribute(0);
  }
}

void TOptionsDlg::LBAttrClick() { ShowAttribute(LBAttr->ItemIndex()); }

// Shows one attribute's colours and styles. An index out of range, such as -1 with no row
// selected, leaves the controls as they are.
void TOptionsDlg::ShowAttribute(int Index) {
  if (!shown_ || Index < 0 || Index >= shown_->GetAttributeCount()) return;
  TCodeHighlighterAttributes* attr = shown_->GetAttribute(Index);
  // The former value is put back at the end instead of false, so a call made inside another
  // filling does not end that filling's protection early. Without the flag, setting the first
  // control could run a handler that writes half-updated values into the attribute.
  const bool was = loading_;
  loading_ = true;
  ColorBox1->SetSelected(attr->Foreground());
  ColorBox2->SetSelected(attr->Background());
  const TFontStyles s = attr->Style();
  CheckBox1->SetChecked(s.Contains(TFontStyle::fsBold));
  CheckBox2->SetChecked(s.Contains(TFontStyle::fsItalic));
  CheckBox3->SetChecked(s.Contains(TFontStyle::fsUnderline));
  CheckBox4->SetChecked(s.Contains(TFontStyle::fsStrikeOut));
  loading_ = was;
}

void TOptionsDlg::StyleBoxClick(int Box) {
  if (loading_ || !shown_) return;
  TCodeHighlighterAttributes* attr = shown_->GetAttribute(LBAttr->ItemIndex());
  if (!attr) return;
  const TFontStyle styles[4] = {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline,
                                TFontStyle::fsStrikeOut};
  TCheckBox* boxes[4] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
  // Starts from the attribute's present styles and changes just one, so the other three stay. The
  // result goes straight into the shared highlighter; FormClose takes it back unless OK was
  // pressed.
  TFontStyles s = attr->Style();
  if (boxes[Box]->Checked())
    s.Include(styles[Box]);
  else
    s.Exclude(styles[Box]);
  attr->SetStyle(s);
}

void TOptionsDlg::ColorBox1Change() {
  if (loading_ || !shown_) return;
  if (TCodeHighlighterAttributes* attr = shown_->GetAttribute(LBAttr->ItemIndex()))
    attr->SetForeground(ColorBox1->Selected());
}

void TOptionsDlg::ColorBox2Change() {
  if (loading_ || !shown_) return;
  if (TCodeHighlighterAttributes* attr = shown_->GetAttribute(LBAttr->ItemIndex()))
    attr->SetBackground(ColorBox2->Selected());
}

// ---------------------------------------------------------------------------
// Tab page

void TOptionsDlg::TabColorChange() {
  Tab->SetSelectedColor(ColorBox9->Selected());
  Tab->SetSelectedColorTo(ColorBox11->Selected());
  Tab->SetTabHoverColor(ColorBox10->Selected());
  Tab->SetTabHoverColorTo(ColorBox12->Selected());
  Tab->SetTabHoverBorder(ColorBox10->Selected());
}

void TOptionsDlg::CheckBox6Click() {
  const AnsiString caption = OptU(CheckBox6->Checked() ? " Безымянный.txt" : " Безымянный");
  for (int i = 0; i < Tab->DocTabs()->Count(); ++i) Tab->DocTabs()->Items(i)->SetCaption(caption);
}

// ---------------------------------------------------------------------------
// Associations

void TOptionsDlg::SButtonAddClick() {
  if (Edit1->Text().empty()) return;
  const AnsiString item = AssociationItem(Edit1->Text());
  if (item.empty()) {
    OptAsk("Недопустимое расширение: после точки допустимы только латинские буквы, цифры, \"_\", \"+\" и \"-\".",
           MB_OK | MB_ICONWARNING);
    return;
  }
  // The comparison uses the normalised form, so typing "PHP" when ".php" is listed adds no second
  // row.
  if (CheckListBox1->Items()->IndexOf(item) >= 0) return;
  AddAssociationItem(item);
}

void TOptionsDlg::AddAssociationItem(const AnsiString& Item) {
  // Checked as the desktop has it now: an extension removed from the list
  // stays associated, and shows so when it comes back.
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  CheckListBox1->Items()->Add(Item);
  // The item just added is the last one, hence Count - 1. The tick shows whether the program's key
  // exists for this extension.
  CheckListBox1->SetChecked(CheckListBox1->Items()->Count() - 1, reg.KeyExists(AssociationKey(Item)));
}

void TOptionsDlg::SButtonDelClick() {
  bool any = false;
  // Looks through all rows first, so that without a selection no question is asked.
  for (int i = 0; i < CheckListBox1->Items()->Count(); ++i) any = any || CheckListBox1->Selected(i);
  if (!any) return;
  if (OptAsk("Удалить выделенное расширение из списка? Ассоциации останутся неизмененными.",
             MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // From the end to the start: deleting a row moves up only the rows after it, which have already
  // been looked at.
  for (int i = CheckListBox1->Items()->Count() - 1; i >= 0; --i)
    if (CheckListBox1->Selected(i)) CheckListBox1->Items()->Delete(i);
}

void TOptionsDlg::CheckListBox1Click() {
  const int i = CheckListBox1->ItemIndex();
  if (i >= 0) Edit1->SetText(CheckListBox1->Items()->Strings(i));
}

// Brings the registry in line with the ticks, row by row. A ticked extension gets its key with a
// menu caption and a "Command" subkey holding the command line; an unticked one loses its key. A
// failure does not stop the loop: the extensions that failed are gathered, one per line with the
// reason where there is one, and reported together.
void TOptionsDlg::WriteAssociations() {
  // Both the program's path and "%1", which the Windows shell replaces with the file's path, stand
  // in quotes, so paths with spaces stay one argument.
  const AnsiString command = "\"" + Application->ExeName() + "\" \"%1\"";
  AnsiString failed;
  for (int i = 0; i < CheckListBox1->Items()->Count(); ++i) {
    const AnsiString item = CheckListBox1->Items()->Strings(i);
    const AnsiString key = AssociationKey(item);
    // A new object for each row: opening "Command" below is relative to the key opened just before
    // it, and the next row has to start from the root again.
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    try {
      if (CheckListBox1->Checked(i)) {
        if (!reg.OpenKey(key, true)) throw Exception("");
        reg.WriteString("", OptU("Открыть в Vellumar"));
        if (!reg.OpenKey("Command", true)) throw Exception("");
        reg.WriteString("", command);
      } else if (!reg.DeleteKey(key) && reg.KeyExists(key)) {
        throw Exception("");
      }
    } catch (const std::exception& e) {
      const AnsiString why = ErrorText(e);
      failed += "\r\n" + item + (why.empty() ? AnsiString() : ": " + why);
    }
  }
  if (!failed.empty()) OptReport(OptU("Не удалось изменить ассоциации файлов:") + failed);
}

// ---------------------------------------------------------------------------
// Templates

void TOptionsDlg::tvCompleteChange(TTreeNode* Node) {
  templateMark_ = false;
  // Remembers whose text the fields hold. Later saving goes by this node, not by the tree's
  // selection, which may be moving on to another one.
  shownNode_ = Node;
  TCodeAutoComplete* ac = main_->AutoComplete;
  if (!Node || !ac) return;
  const int i = Node->AbsoluteIndex();
  if (i < 0 || i >= ac->TemplateNames()->Count()) return;
  loading_ = true;
  Edit2->SetText(ac->TemplateComments()->Strings(i));
  Edit4->SetText(ac->TemplateNames()->Strings(i));
  seComplete->SetText(ac->TemplateBodies()->Strings(i));
  loading_ = false;
  // The fill above runs the OnChange handlers of the fields, so the mark is cleared once more;
  // otherwise leaving an untouched template could ask to save it.
  templateMark_ = false;
}

// Asks about unsaved edits before the selection moves, and leaves the decision to move as it is.
// On Yes the node left behind takes the new name and is saved; on No the edits are dropped,
// because the next fill overwrites the fields.
void TOptionsDlg::tvCompleteChanging(bool&) {
  if (templateMark_ && shownNode_ &&
      OptAsk("Шаблон был изменен сохранить изменения ?\t", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    shownNode_->SetText(Edit4->Text());
    SaveTemplate(shownNode_);
  }
  templateMark_ = false;
}

void TOptionsDlg::BtnAddClick() {
  TCodeAutoComplete* ac = main_->AutoComplete;
  if (!ac) return;
  // The template goes into the list before its node goes into the tree, so that selecting the node
  // finds a template at its index to show.
  ac->AddTemplate("New", "", OptU("Новый шаблон"));
  TTreeNode* node = tvComplete->Items()->Add(nullptr, "New");
  tvComplete->SetSelected(node);
}

void TOptionsDlg::BtnDelClick() {
  TCodeAutoComplete* ac = main_->AutoComplete;
  TTreeNode* node = tvComplete->Selected();
  if (!node || !ac) return;
  if (OptAsk("Вы уверенны что хотите удалить выделенный пункт ?\t", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Read before anything is deleted, since the index comes from the node's place in the tree.
  const int i = node->AbsoluteIndex();
  // The template goes with its edits: nothing is left to ask about.
  templateMark_ = false;
  shownNode_ = nullptr;
  if (i < ac->TemplateNames()->Count()) {
    // The three lists are parallel, so the same index goes from each. Missing one would pair the
    // later names with the wrong comments and bodies.
    ac->TemplateNames()->Delete(i);
    ac->TemplateComments()->Delete(i);
    ac->TemplateBodies()->Delete(i);
  }
  node->Delete();
  // With no node, the fields are not taken over into any template; the call only writes out the
  // shortened lists.
  SaveTemplate(nullptr);
}

void TOptionsDlg::BtnApplyClick() {
  TTreeNode* node = tvComplete->Selected();
  if (!node) return;
  node->SetText(Edit4->Text());
  // The fields are saved right below, so a later change of selection has nothing to ask about.
  templateMark_ = false;
  SaveTemplate(node);
}

// Takes the three fields into Node's template, rebuilds the whole source list from names, comments
// and bodies, hands it to the completion object and writes the file. Null, or a node past the end
// of the lists, changes no template and just writes what there is. False means there is no
// completion object or the file could not be written; in the latter case the new list is in use
// all the same.
bool TOptionsDlg::SaveTemplate(TTreeNode* Node) {
  TCodeAutoComplete* ac = main_->AutoComplete;
  if (!ac) return false;
  // Copies first: the parsed lists are made anew from the source list once
  // it changes.
  auto names = std::make_unique<TStringList>();
  auto comments = std::make_unique<TStringList>();
  auto bodies = std::make_unique<TStringList>();
  names->Assign(ac->TemplateNames());
  comments->Assign(ac->TemplateComments());
  bodies->Assign(ac->TemplateBodies());
  const int i = Node ? Node->AbsoluteIndex() : -1;
  if (i >= 0 && i < names->Count()) {
    comments->SetStrings(i, Edit2->Text());
    names->SetStrings(i, Edit4->Text());
    bodies->SetStrings(i, seComplete->Text());
  }
  auto list = std::make_unique<TStringList>();
  for (int t = 0; t < names->Count(); ++t) {
    // Each template is a header line followed by its body. Name "for", comment "loop" and a body
    // of two lines give "[for | loop]" and then those two lines.
    list->Add("[" + names->Strings(t) + " | " + comments->Strings(t) + "]");
    AddBodyLines(list.get(), bodies->Strings(t));
  }
  ac->SetAutoCompleteList(list.get());
  return WriteDataList(list.get(), "Patterns\\AComplete.dci");
}

// ---------------------------------------------------------------------------
// Corrections

bool TOptionsDlg::SaveCorrections() {
  TCodeAutoCorrect* cor = main_->AutoCorrect;
  return cor && WriteDataList(cor->Items(), "Patterns\\ACorrect.dci");
}

// The row is made first because TParamDlg works on a row; Cancel takes it away again. Only after
// OK does the pair join the corrector's items, appended as the row was, so row and item keep the
// same index.
void TOptionsDlg::BtnAddCorrectClick() {
  TCodeAutoCorrect* cor = main_->AutoCorrect;
  if (!cor) return;
  TListItem* row = lvCorrect->Items()->Add();
  // The second column has to exist before the row is used: SubItems()->Strings(0) is read after
  // the dialog returns.
  row->SubItems()->Add("");
  lvCorrect->SetSelected(row);
  lvCorrect->SetItemFocused(row);
  lvCorrect->Scroll(0, 2000);
  std::unique_ptr<TParamDlg> dlg(new TParamDlg(this, row));
  if (dlg->ShowModal() == mrOk) {
    cor->Items()->Add(row->Caption() + "=" + row->SubItems()->Strings(0));
    SaveCorrections();
  } else {
    row->Delete();
  }
}

void TOptionsDlg::BtnDelCorrectClick() {
  TCodeAutoCorrect* cor = main_->AutoCorrect;
  TListItem* row = lvCorrect->Selected();
  if (!row || !cor) return;
  if (OptAsk("Вы уверенны что хотите удалить выделенный пункт ?\t", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The index is taken while the row still exists, and the same index is used for the corrector's
  // items. The check against Count covers a row that has no item behind it.
  const int i = row->Index();
  if (i < cor->Items()->Count()) cor->DeleteItem(i);
  row->Delete();
  SaveCorrections();
}

void TOptionsDlg::BtnEditCorrectClick() {
  TCodeAutoCorrect* cor = main_->AutoCorrect;
  TListItem* row = lvCorrect->Selected();
  if (!row || !cor) return;
  std::unique_ptr<TParamDlg> dlg(new TParamDlg(this, row));
  // On OK the row holds the new texts and the corrector's item at the same index is replaced from
  // it. Any other result leaves both the item and the file alone.
  if (dlg->ShowModal() != mrOk) return;
  const int i = row->Index();
  if (i < cor->Items()->Count()) cor->ReplaceItem(i, row->Caption(), row->SubItems()->Strings(0));
  SaveCorrections();
}
