#pragma once
// The main window: one document per tab, each with its own editor in
// Panel2, the menu bar, the tab bar, the status bar with its panes, the
// hidden hand-over edit `buf`, and the components the document editors
// share (search engine, completion popup, auto-correct, auto-complete).
//
// The implementation is split by concern: NoteForm.cpp builds the window,
// NoteFormDocs.cpp runs the documents (new, open, save, close, status),
// NoteFormEditors.cpp the components the editors share, NoteFormLife.cpp
// its creation, first showing and closing and what the
// settings object reads and writes.
//
// NoteFormBars.cpp builds the themed main and HTML toolbars in their dock,
// SidePanel.cpp the dockable side panel.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/DocPage.h"
#include "app/Options.h"
#include "editor/control/CodeEdit.h"
#include "platform/gui/Forms.h"

class TCodeAutoComplete;
class TCodeAutoCorrect;
class TCodeCompletionProposal;
class TCodeEditSearch;
class TDocTabSet;
class TFL_Panel;
class TAction;
class TEdit;
class TFileOpen;
class TFindReplaceDlg;
class TFontEdit;
class TFileSaveAs;
class TBarCustomItem;
class TImageList;
class TMainMenu;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TColorDialog;
class TSkinColorPalette;
class TSkinComboBoxItem;
class TSkinDock;
class TSkinDockablePanel;
class TSkinMultiDock;
class TSkinEditItem;
class TSkinImageList;
class TSkinItem;
class TSkinSubmenuItem;
class TSkinSwitcher;
class TSkinToolPalette;
class TSkinToolbar;
class TStringList;
class TProcess;
class TTimer;
class TWebBrowser;
class TUiKeyStatus;
class TUiStatusBar;
class TUiStatusPane;

class TNoteForm : public TForm, public IOptionsForm {
public:
  // The bookmark marks of BookImage: their size and the ribbon's colour.
  static constexpr int kBookImageWidth = 12;
  static constexpr int kBookImageHeight = 15;
  static constexpr TColor kBookRibbon = static_cast<TColor>(0x2020B0);
  // Builds the window and its components; FormCreate runs from
  // AfterConstruction (Application->CreateForm calls it for data modules,
  // the entry and tests call it for the form).
  explicit TNoteForm(TComponent* AOwner);
  ~TNoteForm() override;
  void AfterConstruction();

  // --- the documents
  int PageCount() const { return static_cast<int>(Pages.size()); }
  TDocPage* Page(int Index) const { return Pages.at(static_cast<std::size_t>(Index)).get(); }
  // The index of CurrentPage in Pages, -1 when none.
  int CurrentIndex() const;
  bool HasDocuments() const;
  // The page at Index was edited from outside its editor's own events (the
  // find dialog's replace over open files): its modified flag, its tab's
  // image and, for the current page, the panes follow the editor.
  void PageEdited(int Index);

  void N7Click(TObject* Sender);
  // Loads a file into the current page (right after N7Click). A file that
  // cannot be read is reported and its page closed; answers whether it
  // was loaded.
  bool OpenFileInPage(const AnsiString& Path);
  // N7Click and OpenFileInPage; a path that names no file is reported and
  // opens nothing, a file open already has its tab made current.
  bool OpenDocument(const AnsiString& Path);
  // The index of the page holding that file, -1 when none does.
  int PageOfFile(const AnsiString& Path) const;
  void FileOpen1Accept(const AnsiString& FileName);
  void ToolButton3Click(TObject* Sender);
  // Save As of the page being saved (the current one unless the close
  // question runs the dialog for another) with the dialog's answer: the
  // dialog's can-close event. Answers whether the page was written.
  bool FileSaveAs1SaveDialogCanClose(const AnsiString& DialogName, int FilterIndex);
  // Runs the save dialog for a page; answers whether the page was written.
  // A name held by another page closes that page first, when the user
  // agrees and its own edits are settled.
  bool SavePageAs(TDocPage* P);
  // Closes a page as its tab's close button does, asking about its edits;
  // answers whether it closed. The current page stays current.
  bool ClosePage(int Index);
  void N81Click(TObject* Sender);
  void AddHistoryItem(const AnsiString& Path, bool AtTop);
  void History(TMenuItem* Item);
  void ShowFilePath();
  void RefreshTabCaptions();
  void SkinSMSyntaxPopup();
  // Word wrap of the current editor on or off; the menu and toolbar items
  // follow it.
  void ToolButton19Click();
  // --- edit, bookmark and view commands and the find bar (NoteFormEdit.cpp)
  // "Подсказка для функции": the parameter hint of the call left of the
  // caret, forced (ParamHints.cpp).
  void ItemHintClick();
  void ParamsExecute(bool Forced);
  void N60Click();  // upper case of the selection
  void N59Click();  // lower case
  void N111Click();  // the date
  void N54Click();   // the time
  void N56Click();   // a file name from the open dialog
  void DosWindows1Click();
  void WindowsDos1Click();
  void Koi81Click();
  void N87Click();  // column selection by the item's check
  void SkinItem8Click();   // block indent
  void SkinItem19Click();  // block unindent
  void SkinItem0Click();   // the matching bracket
  void N86Click();  // "Найти далее": the find bar forward
  void B_Find_backClick(TObject* Sender);
  void B_Replace_backClick(TObject* Sender);
  void N70Click();       // "Перейти"
  void N02Click(int N);  // toggles bookmark N
  void N01Click(int N);  // goes to bookmark N
  void N97Click();       // clears the bookmarks
  void FontEdit1BeforeExecute();
  void FontEdit1Accept();
  void ToolButton15Click();  // font larger
  void ToolButton16Click();  // font smaller
  void SetPageSyntax(int Syntax);
  void bufChange();
  // Opens the files handed over since the last time (posted by bufChange).
  void OpenHandedOver();
  void WMDropFiles(TMessage& Message);
  void TabChange(int NewTab);
  void TabCanClose(int Index, bool& CanClose);
  void TabTabClose(int Index);
  void CodeEdit1Change(TObject* Sender);
  void CodeEdit1StatusChange(TObject* Sender, TCodeStatusChanges Changes);
  void CodeEdit1Exit(TObject* Sender);
  void CodeEdit1SpecialLineColors(TObject* Sender, int Line, bool& Special, TColor& FG, TColor& BG);
  void CodeEdit1PaintTransient(TObject* Sender, TCanvas* Canvas, TTransientType TransientType);
  // --- running scripts (NoteFormRun.cpp)
  bool CheckPhpPath();
  bool SaveTempScript();
  void BtnRunClick(TObject* Sender);
  void BtnStopClick(TObject* Sender);
  void BtnDebugClick(TObject* Sender);
  // True while the interpreter runs (a preview starting or a check).
  bool Running() const;

  // --- window options and the HTML toolbar (NoteFormService.cpp,
  // NoteFormHtml.cpp)
  // The window's key handler (it sees every key first): Esc by the checked
  // "Действие кнопки Esc" item, F4 the side panel.
  void FormKeyDown(Word& Key, TShiftState Shift);
  void SkinItem2Click();  // the side panel shown or hidden
  void SkinItem9Click();  // the side panel shown
  void N44Click();        // "Настройки": the settings dialog
  void SkinItem3Click();  // the outline of the current document

  // --- the side panel (SidePanel.cpp): Tool_Panel in the left dock holds
  // the frame FL_Panel over the tab set Tool_Tab (0 the file browser, 1 the
  // snippet libraries).
  void BuildSidePanel();
  // The editors' least room in the window: the side panel is never wider,
  // nor the messages panel higher, than the window's client area leaves
  // beside the other bars and that room. Kept as the window changes size,
  // and before saved sizes are read (a size read is held to it, and so is
  // the size written back).
  static constexpr int kEditorLeastWidth = 250;
  static constexpr int kEditorLeastHeight = 100;
  void KeepEditorRoom();
  void Tool_TabChange(int NewTab);
  // A snippet dragged from the side panel onto a document's editor: the
  // caret follows the mouse, the drop inserts it.
  void CodeEdit1DragOver(TObject* Sender, TObject* Source, int X, int Y, bool& Accept);
  void CodeEdit1DragDrop(TObject* Sender, TObject* Source, int X, int Y);
  bool SnippetDragging() const;
  TSkinDockablePanel* Tool_Panel = nullptr;
  TFL_Panel* FL_Panel = nullptr;
  TDocTabSet* Tool_Tab = nullptr;
  // Writes Text at the caret of the current editor over its selection,
  // moves the caret Back columns left and focuses the editor.
  void InsertTag(const AnsiString& Text, int Back);
  // A cell of a palette of "Вставка" (in the order of InsertPalettes).
  void ToolPaletteCellClick(int Palette, int ACol, int ARow);
  void SkinColorCellClick(int ACol, int ARow);
  void SkinItem39Click();          // "Другие цвета..."
  void SkinItem46Click(int Tag);   // "Заголовок1" .. "Заголовок5"
  void lstFontsItemClick();
  void SkinItem61Click();  // bold
  void SkinItem62Click();  // italic
  void ListClick(const char* Tag);  // "ol" or "ul"
  void AlignClick(const char* Align);
  // The font combo filled with the screen's font names.
  void FillFontList();

  // --- templates (NoteFormTemplates.cpp): the files of "Templates\" as the
  // items of "Новый из шаблонов..." (TemplateFiles in step with them).
  void BuildTemplatesMenu();
  // The template items' file icons, looked up once (when the submenu first
  // opens, or the templates dialog shows them).
  void TemplateIcons();
  // Loads template Index into Editor: the syntax by its extension; as a new
  // document without its first "|", the caret put there. Name gets the
  // template's file name.
  void InsertTemplate(TCustomCodeEdit* Editor, int Index, bool NewDocument, AnsiString& Name);
  void NewPage(int Index);  // a new document from template Index
  void N95Click();          // "Редактировать шаблоны "
  void ItemSaveAsTmpClick();  // "Сохранить Как шаблон"
  // A template file just made: appended to TemplateFiles and the submenu
  // (before its two fixed items); answers its index.
  int AddTemplate(const AnsiString& Path);
  // Template Index forgotten: its entry and its item (not the file).
  void RemoveTemplate(int Index);
  // The default template (Options' "Default") into the current page when
  // it names a template that exists.
  void InsertDefaultTemplate();
  TMenuItem* TemplatesMenu = nullptr;

  // --- the find and replace dialog (NoteFormFind.cpp): made on first use,
  // shown modeless with the search text; its close clears FindReplaceDlg.
  // Replace: the replace command's dialog, with its replace section shown.
  void ToolButton12Click(bool Replace = false);
  TFindReplaceDlg* FindReplaceDlg = nullptr;

  // --- the menu "Помощь" and printing (NoteFormHelp.cpp)
  void N35Click();   // "Справка Stelvane": the program's help
  void PHP1Click();  // "Справка PHP": the manual, or its path asked
  void HTML1Click(); // "Справка HTML": the reference, or its path asked
  void N88Click();   // "Обратная связь"
  void N90Click();   // "Проверка обновления"
  void N79Click();   // "Печать": the print dialog for the current document
  void N80Click();   // "Настройки печати": the printer set-up
  void N17Click();   // "О программе"

  void FormCreate();
  void FormShow();
  // Lists in the messages panel what the start could not read (settings,
  // data folders); nothing shows when all was read.
  void ReportUnreadable();
  void FormCloseQuery(bool& CanClose);
  void FormClose();

  // --- components (the names of the window's description)
  TFileOpen* FileOpen1;
  TFileSaveAs* FileSaveAs1;
  TMainMenu* MainMenu1;
  TPopupMenu* PopupMenu1;
  TDocTabSet* Tab;
  TPanel* Panel2;
  TUiStatusBar* StatusBar1;
  TUiStatusPane* StatusPane1;
  TUiStatusPane* StatusPane2;
  TUiStatusPane* StatusPane3;
  TUiStatusPane* StatusPane4;
  TUiKeyStatus* KeyStatus;
  TCodeEdit* CodeEdit1;
  TCodeEdit* seDebug;
  TEdit* buf;
  TCodeEditSearch* Search;
  TCodeCompletionProposal* scpCode;
  TCodeAutoCorrect* AutoCorrect;
  TCodeAutoComplete* AutoComplete = nullptr;
  TImageList* TabImages;
  TImageList* CompletionImages;  // the completion list's glyphs (0: a function)
  // The documents' bookmark marks, 0 to 9, drawn when the first bookmark
  // is placed (DrawBookImages).
  TImageList* BookImage;
  void DrawBookImages();
  // The theme as the form starts: the default one, flat menus off (the
  // "Stripes" theme is chosen when the form is created).
  TSkinSwitcher* SkinSwitcher1;
  // The toolbars: the main toolbar (row 0) and the HTML toolbar (row 1) in
  // the top dock, their glyphs in BarImages (in the order of TBarImage): the
  // themed list, its strip taken from BarGlyphs, where they are drawn.
  TSkinDock* TopDock;
  TSkinToolbar* Toolbar;
  TSkinToolbar* HtmlToolbar;
  TSkinImageList* BarImages;
  TImageList* BarGlyphs;
  TSkinItem* SkinItem16;    // the toolbar's save item
  TSkinItem* ToolButton19;  // the toolbar's word-wrap item
  enum TBarImage {
    biNew, biOpen, biSave, biUndo, biRedo, biCut, biCopy, biPaste, biSidePanel, biFind, biWrap, biLarger,
    biSmaller, biOutdent, biIndent, biBracket, biSyntax, biFtp, biBold, biItalic, biOrdered, biUnordered,
    biLeft, biCentre, biRight, biInsert, biColour, biHeading
  };
  // The HTML toolbar's font list, the palettes of "Вставка" ("Основные",
  // "Формы", "Невидимые", "Заголовок", "Фреймы", "Символы"), the colour
  // palette and the colour dialog of "Другие цвета...".
  TSkinComboBoxItem* lstFonts;
  TSkinToolPalette* InsertPalettes[6];
  TSkinColorPalette* SkinColor;
  TColorDialog* ColorDialog1;
  TSkinItem* SkinItem2;   // the side panel's item (F4)
  TSkinItem* SkinItem39;  // "Другие цвета..."
  TSkinItem* HeadingItems[5];
  // Menu items the documents enable, check or fill.
  TMenuItem* SaveItem;       // "Сохранить" (the toolbar's save item joins it)
  TMenuItem* EditRedo;       // "Повторить"
  TMenuItem* N33;            // "Перенос по словам"
  TMenuItem* N87;            // "Произвольное выделение"
  TMenuItem* SetMarkMenu;    // "Установить": bookmarks 0-9 in order
  TMenuItem* GotoMarkMenu;   // "Перейти на закладку"
  TAction* EditUndo1;
  TAction* EditCut1;
  TAction* EditCopy1;
  TAction* EditPaste1;
  TAction* EditSelectAll1;
  TFontEdit* FontEdit1;
  // The find bar.
  TSkinToolbar* FindReplaceBar;
  TSkinItem* B_Find_back;
  TSkinEditItem* E_Find;
  TSkinItem* B_Find_Forward;
  TSkinItem* B_Register;
  TSkinItem* B_Replace_back;
  TSkinEditItem* E_Replace;
  TSkinItem* B_Replace_Forward;
  TSkinItem* B_Replace_All;
  TMenuItem* HistoryMenu;    // "История"
  TMenuItem* StoryItem;      // "Помнить последнии файлы"
  TSkinSubmenuItem* SkinSMSyntax;  // the main toolbar's syntax submenu
  TMenuItem* ToolBarItem;    // "Панель инструментов"
  TMenuItem* HtmlBarItem;    // "Панель HTML"
  TMenuItem* StatusBarItem;  // "Панель состояния"
  TMenuItem* OnTopItem;      // "Поверх остальных окон"
  TMenuItem* TransparentItem;  // "Режим прозрачности"
  TMenuItem* EscapeItems[3];   // "Выйти", "Свернуть", "Без действия"
  // The run toolbar, the menu's run item and the panes the runs show in.
  TSkinToolbar* RunToolbar;
  TSkinItem* BtnRun;
  TSkinItem* BtnStop;
  TSkinItem* BtnDebug;
  TMenuItem* ItemRun;        // "Просмотр в браузере"
  // The panels' docks: the side panel goes into the left one, the
  // messages panel into the bottom one.
  TSkinMultiDock* LeftMultiDock;
  TSkinMultiDock* BottomMultiDock;
  TSkinDockablePanel* Debug_Panel;  // the messages panel holding seDebug
  TPanel* WebPanel;
  TWebBrowser* WebBrowser;

  // --- state
  std::vector<std::unique_ptr<TDocPage>> Pages;
  std::unique_ptr<TStringList> Hints;
  // Reads the completion lists, the auto-complete and auto-correct items
  // and the parameter hints, once: after the window first shows, or
  // before that when a key, the settings dialog or a hint wants them.
  void ReadCompletionLists();
  std::unique_ptr<TStringList> TemplateFiles;
  int ErrorLine = 0;
  AnsiString RunDir;   // the temporary script's folder, with a trailing delimiter
  AnsiString RunWorkDir;  // the folder the interpreter runs in (the document's)
  AnsiString RunName;  // the temporary script's name while it exists
  AnsiString RunFile;  // the script as the interpreter is given it
  bool RunCopied = true;  // false: the document runs as its own file; RunName only names the output
  bool PanelWasVisible = false;

  // --- IOptionsForm
  TRect Desktop() const override;
  int FormLeft() const override { return Left(); }
  int FormTop() const override { return Top(); }
  int FormWidth() const override { return Width(); }
  int FormHeight() const override { return Height(); }
  void SetFormLeft(int Value) override { SetLeft(Value); }
  void SetFormTop(int Value) override { SetTop(Value); }
  void SetFormWidth(int Value) override { SetWidth(Value); }
  void SetFormHeight(int Value) override { SetHeight(Value); }
  int EscapeIndex() const override;
  void SetEscapeIndex(int Index) override;
  int ToolTabCount() const override;
  int ToolTabIndex() const override;
  void SetToolTabIndex(int Index) override;
  bool ToolBarChecked() const override;
  void SetToolBarChecked(bool Value) override;
  bool HtmlBarChecked() const override;
  void SetHtmlBarChecked(bool Value) override;
  bool StatusBarShown() const override;
  void ToggleStatusBar() override;
  bool OnTop() const override;
  void ToggleOnTop() override;
  bool Transparent() const override;
  void ToggleTransparent() override;
  bool StoryOn() const override;
  void ToggleStory() override;
  bool SidePanelVisible() const override;
  void SetSidePanelVisible(bool Value) override;
  int HistoryCount() const override;
  AnsiString HistoryItem(int Index) const override;
  void AddHistoryItem(const AnsiString& Path) override { AddHistoryItem(Path, false); }
  int DocumentCount() const override { return PageCount(); }
  AnsiString DocumentFileName(int Index) const override;
  int DocumentCaretLine(int Index) const override;

protected:
  void WndProc(TMessage& Message) override;

private:
  void BuildMenu();
  void BuildStatusBar();
  void BuildDialogs();
  void BuildTabImages();
  void BuildBookImages();
  void BuildToolbars();
  TSkinItem* AddBarItem(TBarCustomItem* Parent, const char* Hint, int Image,
                        std::function<void()> Click = nullptr);
  void AddBarSeparator(TBarCustomItem* Parent);
  // The toolbar items' commands by item.
  void BarItemClick(TObject* Sender);
  void BuildHtmlToolbar();
  // The toolbars' own close buttons, the window's keys and its least size.
  void BuildServiceHooks();
  void BuildRunToolbar();
  // The run toolbar's glyphs, drawn into BarGlyphs with the others before
  // the themed list takes its strip (once, not again for three more).
  void DrawRunBarGlyphs();
  int runGlyphs_ = 0;
  void BuildPanelDocks();
  void BuildRunPanels();
  void SetRunCommandsEnabled(bool Value);
  // Runs the interpreter over the temporary script; answers whether it
  // ran to its end (not failed to start, stopped or outlived the window).
  bool RunScript(const std::vector<AnsiString>& Args, AnsiString* Output);
  // A run or preview in progress ends with the window.
  void StopScriptOnClose();
  std::unique_ptr<TProcess> process_;
  TTimer* stopTimer_ = nullptr;
  bool runCancelled_ = false;
  bool templateIcons_ = false;
  bool previewing_ = false;
  std::map<TObject*, std::function<void()>> barClicks_;
  // The save item of the menu and of the toolbar.
  void SetSaveEnabled(bool Value);
  // The completion popup, auto-correct and auto-complete: made, loaded,
  // handed the current editor, and let go of an editor that goes.
  void MakeSharedComponents();
  void LoadSharedComponents();
  void HandOverEditor(TCustomCodeEdit* Editor);
  void ForgetEditor(TCustomCodeEdit* Editor);
  TMenuItem* AddItem(TMenuItem* Parent, const char* Caption, TShortCut Key = 0,
                     std::function<void()> Click = nullptr);
  // Writes a page's editor to a file, asking first when another program
  // changed the file since the page read or wrote it; reports failures.
  bool SavePageTo(TDocPage* P, const AnsiString& FileName);
  void PageSaved(TDocPage* P, const AnsiString& FileName);
  void SetTabImage(int Index, bool Modified);
  void UpdateEditorPanes();
  // Repaints the rows the caret lines and bracket marks were last drawn on
  // and are drawn on now (the whole editor after a scroll).
  void InvalidateTransientRows(TCustomCodeEdit* Editor, TCodeStatusChanges Changes);
  // The bracket pair at the caret (false when none shows).
  bool BracketPair(TCustomCodeEdit* Editor, TBufferCoord& Open, TBufferCoord& Close) const;
  int Ask(const AnsiString& Text, UINT Flags);
  void Report(const AnsiString& Text);
  bool Closing() const { return closing_; }
  // The user's help of a mode (0 PHP, 1 HTML) opened, or its path asked.
  void OpenUserHelp(int Mode);

  static constexpr UINT kOpenHandedOver = WM_APP + 0x4F48;
  // The timer that reads the completion lists once the window has shown.
  static constexpr UINT_PTR kReadListsTimer = 0x4C53;
  bool listsRead_ = false;
  std::vector<AnsiString> handedOver_;
  bool created_ = false;
  bool closing_ = false;
  bool shown_ = false;
  // The rows last marked (caret row, bracket rows) in the current editor,
  // and the marks: the caret row's top, the brackets' cells.
  std::vector<TRect> markedRows_;
  std::vector<TPoint> marks_;
  // The rows the marks were drawn over since the rows were last marked, as
  // the editor stood when it drew them: a change of the line height or the
  // width between the two moves them off the rows marked.
  std::vector<TRect> drawnRows_;
  void MarkDrawnRow(TCustomCodeEdit* Editor, int Y);
  // Where the dotted lines above and below the caret's row start.
  static constexpr int kCaretLineLeft = 45;
  // The right end of a marked row: past any width the editor may take.
  static constexpr int kMarkedRowRight = 1 << 24;
  // The page the save dialog runs for.
  TDocPage* savingPage_ = nullptr;
  bool savedAs_ = false;
  // The edit commands' parts (NoteFormEdit.cpp).
  void BuildEditActions();
  void BuildFindBar();
  // The current editor's whole text through a conversion, as one change.
  void ConvertText(AnsiString (*Convert)(const AnsiString&));
  void ChangeFontSize(int Delta);
  // False, after saying so, while the find bar's text is empty.
  bool FindTextGiven();
};

// The current document and its editor (CodeEdit1 when none is open).
extern TDocPage* CurrentPage;
extern TCustomCodeEdit* CurrentEditor;
extern TNoteForm* NoteForm;
