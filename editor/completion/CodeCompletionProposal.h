#pragma once
// Completion: the popup list (or hint) shown next to the caret, the
// component that owns and places it, and the component bound to editors
// that opens it on a shortcut or a trigger character and puts the chosen
// text into the editor.
//
// The popup is a frameless top-level window that never takes activation:
// the editor keeps the focus (and its look) while the popup takes the
// editor's keys through the layer's popup key routing.

#include <vector>

#include "editor/completion/CodeCompletionPrettyText.h"
#include "editor/control/CodeEdit.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"

enum class TCodeCompletionType { ctCode, ctHint, ctParams };
using enum TCodeCompletionType;

enum class TCodeCompletionOption {
  scoAnsiStrings,             // 0
  scoCaseSensitive,           // 1
  scoLimitToMatchedText,      // 2
  scoTitleIsCentered,         // 3
  scoUseInsertList,           // 4
  scoUsePrettyText,           // 5
  scoUseBuiltInTimer,         // 6
  scoEndCharCompletion,       // 7
  scoConsiderWordBreakChars,  // 8
  scoCompleteWithTab,         // 9
  scoCompleteWithEnter,       // 10
};
using enum TCodeCompletionOption;
using TCodeCompletionOptions = Set<TCodeCompletionOption>;
inline constexpr TCodeCompletionOptions DefaultProposalOptions{
    scoLimitToMatchedText, scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter};

using TCodeBaseCompletionProposalPaintItem =
    std::function<void(TObject* Sender, int Index, TCanvas* TargetCanvas, TRect ItemRect, bool& CustomDraw)>;
using TCodeBaseCompletionProposalMeasureItem =
    std::function<void(TObject* Sender, int Index, TCanvas* TargetCanvas, int& ItemWidth)>;
using TCompletionChange = std::function<void(TObject* Sender, int AIndex)>;
using TValidateEvent = std::function<void(TObject* Sender, TShiftState Shift, char EndToken)>;
using TCompletionExecute = std::function<void(TCodeCompletionType Kind, TObject* Sender, AnsiString& CurrentInput,
                                              int& x, int& y, bool& CanExecute)>;
using TCompletionParameter = std::function<void(TObject* Sender, int CurrentIndex, int& Level, int& IndexToDisplay,
                                                char& Key, AnsiString& DisplayString)>;
using TCodeCompletionEvent =
    std::function<void(TObject* Sender, AnsiString& Value, TShiftState Shift, int Index, char EndToken)>;
using TAfterCodeCompletionEvent =
    std::function<void(TObject* Sender, const AnsiString& Value, TShiftState Shift, int Index, char EndToken)>;

// The vertical scroll bar of the list: a child window that is all scroll bar.
class TProposalScrollBar : public TWinControl {
public:
  explicit TProposalScrollBar(TComponent* AOwner);
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetPosition(int v);
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int v) { largeChange_ = v; }
  int PageSize() const { return pageSize_; }
  void SetParams(int Position, int Min, int Max);
  void SetPageSize(int v);
  void SetEnabled(bool v) override;

  TNotifyEvent OnChange;
  std::function<void(TObject* Sender, int ScrollCode, int& ScrollPos)> OnScroll;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;

private:
  void Sync();
  int max_ = 0;
  int position_ = 0;
  int largeChange_ = 1;
  int pageSize_ = 1;
};

class TCodeBaseCompletionProposal;

// ---------------------------------------------------------------------------
// The popup form.
class TCodeBaseCompletionProposalForm : public TForm {
public:
  explicit TCodeBaseCompletionProposalForm(TComponent* AOwner);
  ~TCodeBaseCompletionProposalForm() override;

  // ---- lists and filter ----
  TStringList* ItemList() const { return itemList_; }
  void SetItemList(TStrings* Value);
  TStringList* InsertList() const { return insertList_; }
  void SetInsertList(TStrings* Value) { insertList_->Assign(Value); }
  TStringList* AssignedList() const { return assignedList_; }
  const AnsiString& CurrentString() const { return currentString_; }
  void SetCurrentString(const AnsiString& Value);
  int Position() const { return position_; }
  void SetPosition(int Value);
  // Moves the selection by n lines (negative: up).
  void MoveLine(int n);
  // The item-list index of a line of the assigned list.
  int LogicalToPhysicalIndex(int Index) const;
  int NbLinesInWindow() const { return linesInWindow_; }
  void SetNbLinesInWindow(int Value);

  // ---- look ----
  TFont* ListFont() const { return font_; }
  void SetListFont(TFont* Value) { font_->Assign(Value); }
  TFont* TitleFont() const { return titleFont_; }
  void SetTitleFont(TFont* Value) { titleFont_->Assign(Value); }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& Value);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int Value);
  int EffectiveItemHeight() const;
  int FontHeight() const;
  int TitleHeight() const { return titleHeight_; }
  int Margin() const { return margin_; }
  void SetMargin(int Value) { margin_ = Value; }
  TColor ClSelect() const { return clSelect_; }
  void SetClSelect(TColor v) { clSelect_ = v; }
  TColor ClSelectedText() const { return clSelectedText_; }
  void SetClSelectedText(TColor v) { clSelectedText_ = v; }
  TColor ClBackground() const { return clBackground_; }
  void SetClBackground(TColor v) { clBackground_ = v; }
  TColor ClTitleBackground() const { return clTitleBackground_; }
  void SetClTitleBackground(TColor v) { clTitleBackground_ = v; }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TProposalColumns* Columns() const { return columns_; }
  void SetColumns(TProposalColumns* Value) { columns_->Assign(Value); }
  TCodeCompletionType DisplayType() const { return displayType_; }
  void SetDisplayType(TCodeCompletionType Value) { displayType_ = Value; }
  TCodeCompletionType DefaultType() const { return defaultType_; }
  void SetDefaultType(TCodeCompletionType Value);
  bool Resizeable() const { return resizeable_; }
  void SetResizeable(bool Value);
  TProposalScrollBar* ScrollBar() const { return scrollBar_; }
  int CurrentIndex() const { return currentIndex_; }
  void SetCurrentIndex(int v) { currentIndex_ = v; }

  // ---- flags ----
  bool AnsiStrings() const { return ansi_; }
  void SetAnsiStrings(bool v) { ansi_ = v; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool v) { caseSensitive_ = v; }
  bool MatchText() const { return matchText_; }
  void SetMatchText(bool v) { matchText_ = v; }
  bool UsePrettyText() const { return usePrettyText_; }
  void SetUsePrettyText(bool v) { usePrettyText_ = v; }
  bool CenterTitle() const { return centerTitle_; }
  void SetCenterTitle(bool v) { centerTitle_ = v; }
  bool UseInsertList() const { return useInsertList_; }
  void SetUseInsertList(bool v) { useInsertList_ = v; }
  bool CompleteWithTab() const { return completeWithTab_; }
  void SetCompleteWithTab(bool v) { completeWithTab_ = v; }
  bool CompleteWithEnter() const { return completeWithEnter_; }
  void SetCompleteWithEnter(bool v) { completeWithEnter_ = v; }
  TCodeCharSet& EndOfTokenChr() { return endOfTokenChr_; }
  const AnsiString& TriggerChars() const { return triggerChars_; }
  void SetTriggerChars(const AnsiString& v) { triggerChars_ = v; }
  const AnsiString& EndOfTokenString() const { return endOfTokenString_; }
  void SetEndOfTokenString(const AnsiString& v) { endOfTokenString_ = v; }

  // The editor the popup serves; cleared when that editor is freed.
  TCustomCodeEdit* CurrentEditor() const { return currentEditor_; }
  void SetCurrentEditor(TCustomCodeEdit* Value);

  // Shows the popup and takes the keys of the current editor (ctCode);
  // deactivating gives them back and hides the popup.
  void ActivatePopup();
  void DeactivatePopup();
  bool PopupActive() const { return active_; }

  // Metrics and scroll bar after a change of size, title or list. The
  // fonts are measured when the popup is first put to use (or its metrics
  // asked for), not when it is made and set up.
  void RecalcItemHeight();
  void AdjustMetrics();
  void AdjustScrollBarPosition();
  void AdjustScrollBarRange();
  // The height a resize to NewHeight snaps to (whole lines).
  bool CanResize(int& NewWidth, int& NewHeight);

  TKeyPressEvent OnKeyPress;
  TValidateEvent OnValidate;
  TNotifyEvent OnCancel;
  TCodeBaseCompletionProposalPaintItem OnPaintItem;
  TCodeBaseCompletionProposalMeasureItem OnMeasureItem;
  TCompletionChange OnChangePosition;
  TCompletionParameter OnParameterToken;

protected:
  void CreateParams(TCreateParams& Params) override;
  void DestroyWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void Resize() override;
  void DoShow() override;
  void DoHide() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

private:
  friend class TCodeBaseCompletionProposal;
  bool Matches(int Index) const;
  void ResetCanvas(TCanvas* c);
  void SendEditorCommand(TCodeEditorCommand Command, char AChar = '\0');
  void ScrollBarChange(TObject* Sender);
  void ScrollBarScroll(TObject* Sender, int ScrollCode, int& ScrollPos);
  void FontsChanged(TObject* Sender);
  // The fonts measured now when they were not yet.
  void EnsureMetrics() const;
  int FrameSize() const;
  // Frame sizing by the user.
  LRESULT FrameHitTest(TPoint screenPt) const;
  void TrackFrame(LRESULT hit, TPoint screenPt);
  void PaintFrame();

  TStringList* itemList_;
  TStringList* insertList_;
  TStringList* assignedList_;
  AnsiString currentString_;
  int position_ = 0;
  int linesInWindow_ = 0;
  int itemHeight_ = 0;
  // Measured by RecalcItemHeight; until then metricsStale_.
  mutable bool metricsStale_ = true;
  int effectiveItemHeight_ = 0;
  int fontHeight_ = 0;
  int titleFontHeight_ = 0;
  int titleHeight_ = 0;
  int margin_ = 2;
  TFont* font_;
  TFont* titleFont_;
  AnsiString title_;
  TColor clSelect_ = clHighlight;
  TColor clSelectedText_ = clHighlightText;
  TColor clBackground_ = clWindow;
  TColor clTitleBackground_ = clBtnFace;
  TCustomImageList* images_ = nullptr;
  TProposalColumns* columns_;
  TCodeCompletionType displayType_ = ctCode;
  TCodeCompletionType defaultType_ = ctCode;
  bool resizeable_ = true;
  bool ansi_ = true;
  bool caseSensitive_ = false;
  bool matchText_ = false;
  bool usePrettyText_ = false;
  bool centerTitle_ = true;
  bool useInsertList_ = false;
  bool completeWithTab_ = false;
  bool completeWithEnter_ = false;
  TCodeCharSet endOfTokenChr_;
  AnsiString triggerChars_;
  AnsiString endOfTokenString_ = "()[]. ";
  TCustomCodeEdit* currentEditor_ = nullptr;
  bool savedCaret_ = false;
  // The width the list was opened at when it was widened for its lines (0:
  // not widened); that width is not kept as the component's.
  int widenedTo_ = 0;
  int mouseWheelAccumulator_ = 0;
  int currentIndex_ = -1;
  TBitmap* bitmap_;
  TBitmap* titleBitmap_;
  TProposalScrollBar* scrollBar_;
  bool active_ = false;
  bool tracking_ = false;
  // The item lines as plain text, built when first filtered on; cleared
  // whenever the item list changes.
  mutable std::vector<AnsiString> plainItems_;
  mutable bool plainValid_ = false;
};

// ---------------------------------------------------------------------------
// The component: owns the popup, maps options, executes and places it.
class TCodeBaseCompletionProposal : public TComponent {
public:
  explicit TCodeBaseCompletionProposal(TComponent* AOwner);
  ~TCodeBaseCompletionProposal() override;

  TCodeBaseCompletionProposalForm* Form() const { return form_; }

  // Opens the popup of a kind with a typed text at a screen point.
  virtual void Execute(const AnsiString& s, int x, int y, TCodeCompletionType kind);
  void Deactivate();
  int Position() const { return form_->Position(); }
  TCodeCompletionType DisplayType() const { return form_->DisplayType(); }
  void SetDisplayType(TCodeCompletionType v) { form_->SetDisplayType(v); }

  TCodeCompletionType DefaultType() const { return form_->DefaultType(); }
  void SetDefaultType(TCodeCompletionType v);
  TCodeCompletionOptions Options() const { return options_; }
  virtual void SetOptions(TCodeCompletionOptions Value);
  TStringList* ItemList() const { return form_->ItemList(); }
  void SetItemList(TStrings* v) { form_->SetItemList(v); }
  TStringList* InsertList() const { return form_->InsertList(); }
  void SetInsertList(TStrings* v) { form_->SetInsertList(v); }
  int NbLinesInWindow() const { return nbLinesInWindow_; }
  void SetNbLinesInWindow(int v) { nbLinesInWindow_ = v; }
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  TColor ClSelect() const { return form_->ClSelect(); }
  void SetClSelect(TColor v) { form_->SetClSelect(v); }
  TColor ClSelectedText() const { return form_->ClSelectedText(); }
  void SetClSelectedText(TColor v) { form_->SetClSelectedText(v); }
  TColor ClBackground() const { return form_->ClBackground(); }
  void SetClBackground(TColor v) { form_->SetClBackground(v); }
  TColor ClTitleBackground() const { return form_->ClTitleBackground(); }
  void SetClTitleBackground(TColor v) { form_->SetClTitleBackground(v); }
  const AnsiString& EndOfTokenChr() const { return form_->EndOfTokenString(); }
  void SetEndOfTokenChr(const AnsiString& v);
  const AnsiString& TriggerChars() const { return form_->TriggerChars(); }
  void SetTriggerChars(const AnsiString& v) { form_->SetTriggerChars(v); }
  const AnsiString& Title() const { return form_->Title(); }
  void SetTitle(const AnsiString& v) { form_->SetTitle(v); }
  TFont* Font() const { return form_->ListFont(); }
  void SetFont(TFont* v) { form_->SetListFont(v); }
  TFont* TitleFont() const { return form_->TitleFont(); }
  void SetTitleFont(TFont* v) { form_->SetTitleFont(v); }
  TProposalColumns* Columns() const { return form_->Columns(); }
  void SetColumns(TProposalColumns* v) { form_->SetColumns(v); }
  bool Resizeable() const { return form_->Resizeable(); }
  void SetResizeable(bool v) { form_->SetResizeable(v); }
  int ItemHeight() const { return form_->ItemHeight(); }
  void SetItemHeight(int v) { form_->SetItemHeight(v); }
  TCustomImageList* Images() const { return form_->Images(); }
  void SetImages(TCustomImageList* v) { form_->SetImages(v); }
  int Margin() const { return form_->Margin(); }
  void SetMargin(int v) { form_->SetMargin(v); }
  int TokenOffset() const { return tokenOffset_; }
  const AnsiString& CurrentInput() const { return currentInput_; }

  TCompletionChange& OnChange() { return form_->OnChangePosition; }
  TCodeBaseCompletionProposalMeasureItem& OnMeasureItem() { return form_->OnMeasureItem; }
  TCodeBaseCompletionProposalPaintItem& OnPaintItem() { return form_->OnPaintItem; }
  TCompletionParameter& OnParameterToken() { return form_->OnParameterToken; }
  TNotifyEvent OnClose;
  TNotifyEvent OnShow;
  TCompletionExecute OnExecute;

  // Called by the editor binding when the editor changes; empty here.
  virtual void EditorCancelMode(TObject* Sender) { (void)Sender; }
  // The editor command hook; empty here.
  virtual void HookedEditorCommand(TObject* Sender, bool AfterProcessing, bool& Handled,
                                   TCodeEditorCommand& Command, char& AChar, void* Data, void* HandlerData) {
    (void)Sender, (void)AfterProcessing, (void)Handled, (void)Command, (void)AChar, (void)Data, (void)HandlerData;
  }

  // The area a popup is kept in: the available area of the screen holding
  // the point. Tests may replace it.
  std::function<TRect(TPoint)> WorkArea;

protected:
  TCodeBaseCompletionProposalForm* form_;
  TCodeCompletionOptions options_ = DefaultProposalOptions;
  int nbLinesInWindow_ = 8;
  int width_ = 260;
  bool canExecute_ = false;
  int tokenOffset_ = 0;
  AnsiString currentInput_;
};

// ---------------------------------------------------------------------------
// The component bound to editors.
class TCodeCompletionProposal : public TCodeBaseCompletionProposal {
public:
  explicit TCodeCompletionProposal(TComponent* AOwner);
  ~TCodeCompletionProposal() override;

  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v) { shortCut_ = v; }
  TCustomCodeEdit* Editor() const { return editor_; }
  void SetEditor(TCustomCodeEdit* Value);
  void AddEditor(TCustomCodeEdit* AEditor);
  bool RemoveEditor(TCustomCodeEdit* AEditor);
  int EditorsCount() const { return static_cast<int>(editors_.size()); }
  TCustomCodeEdit* Editors(int i) const { return editors_.at(static_cast<std::size_t>(i)).Edit; }
  int TimerInterval() const { return timerInterval_; }
  void SetTimerInterval(int v);
  TTimer* Timer() const { return timer_; }
  int CompletionStart() const { return completionStart_; }
  bool NoNextKey() const { return noNextKey_; }

  void SetOptions(TCodeCompletionOptions Value) override;
  void Execute(const AnsiString& s, int x, int y, TCodeCompletionType kind) override;
  virtual void DoExecute(TCustomCodeEdit* AEditor);
  void CancelCompletion();
  void EditorCancelMode(TObject* Sender) override;
  void HookedEditorCommand(TObject* Sender, bool AfterProcessing, bool& Handled, TCodeEditorCommand& Command,
                           char& AChar, void* Data, void* HandlerData) override;

  TCodeCompletionEvent OnCodeCompletion;
  TAfterCodeCompletionEvent OnAfterCodeCompletion;
  TNotifyEvent OnCancelled;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void InternalCancelCompletion();
  void EditorKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void EditorKeyPress(TObject* Sender, char& Key);
  void CommandHook(TObject* Sender, bool AfterProcessing, bool& Handled, TCodeEditorCommand& Command, char& AChar,
                   void* Data, void* HandlerData);
  void TimerExecute(TObject* Sender);
  // Opens the list for a trigger character just typed.
  void ExecuteForTrigger(TCustomCodeEdit* AEditor);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormValidate(TObject* Sender, TShiftState Shift, char EndToken);
  void FormCancel(TObject* Sender);
  bool IsAttached(TCustomCodeEdit* e) const;
  // Takes an attached editor out; a dying one is only forgotten.
  void DetachEditor(std::size_t Index, bool Dying);

  TShortCut shortCut_ = 16416;  // Ctrl+Space
  TCustomCodeEdit* editor_ = nullptr;
  struct Attached {
    TCustomCodeEdit* Edit;
    TComponent* Comp;  // the same object as a component, for free notifications
  };
  std::vector<Attached> editors_;
  int timerInterval_ = 1000;
  TTimer* timer_ = nullptr;
  bool noNextKey_ = false;
  int completionStart_ = 0;
  bool byTrigger_ = false;
  // Column of a trigger character that an accepted proposal replaces, 0
  // when none: one that is no end-of-token character belongs to the token
  // (it only opened the list), an end-of-token one stays.
  int triggerColumn_ = 0;
};
