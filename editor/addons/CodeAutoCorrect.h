#pragma once
// Auto-correct: corrects words as they are typed in one editor. When the
// user ends a word (a line break, a tab, or a character that is not a word
// character), the word before the caret is looked up in a list of items,
// each "source word" + separator + "correction", and replaced, keeping its
// capitalisation when asked. Optionally a mouse click corrects every
// occurrence in the line that was edited last.

#include <functional>

#include "editor/control/CodeEdit.h"
#include "platform/core/Classes.h"
#include "platform/core/Types.h"

enum class TCodeAutoCorrectOption {
  ascoCorrectOnMouseDown,  // 0
  ascoIgnoreCase,          // 1
  ascoMaintainCase,        // 2
};
using enum TCodeAutoCorrectOption;
using TCodeAutoCorrectOptions = Set<TCodeAutoCorrectOption>;

enum class TAutoCorrectAction { aaCorrect, aaAbort };
using enum TAutoCorrectAction;

using TAutoCorrectEvent =
    std::function<void(TObject* Sender, const AnsiString& AOriginal, const AnsiString& ACorrection,
                       int Line, int Column, TAutoCorrectAction& Action)>;

class TCustomCodeAutoCorrect : public TComponent {
public:
  explicit TCustomCodeAutoCorrect(TComponent* AOwner);
  ~TCustomCodeAutoCorrect() override;

  // One item per line: source word, ItemSepChar, correction. A line is split
  // at the last separator; a line without one corrects to an empty text.
  TStrings* Items() const { return items_; }
  void SetItems(TStrings* Value) { items_->Assign(Value); }
  char ItemSepChar() const { return itemSepChar_; }
  void SetItemSepChar(char Value) { itemSepChar_ = Value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value) { enabled_ = Value; }
  TCodeAutoCorrectOptions Options() const { return options_; }
  void SetOptions(TCodeAutoCorrectOptions Value) { options_ = Value; }
  TCustomCodeEdit* Editor() const { return editor_; }
  void SetEditor(TCustomCodeEdit* Value);

  // The caret line (1-based) at the last editor command seen; -1 when none
  // is known (at creation and after the editor changed).
  int LastEditedLine() const { return lastLine_; }

  void DeleteItem(int Index);
  // Index > -1: item Index := source word + ItemSepChar + correction.
  void ReplaceItem(int Index, const AnsiString& ASrcWord, const AnsiString& AReplaceWord);

  // An item split into its source word and its correction.
  void SplitItem(const AnsiString& AItem, AnsiString& ASrcWord, AnsiString& AReplaceWord) const;

  // Whether a character counts as part of a word (the letters and digits of
  // the 1251 locale from code 33 on).
  static bool IsWordChar(char C);

  // The correction adapted to the case of the matched text: all upper, all
  // lower or capitalised (ASCII letters only change).
  static AnsiString MaintainCase(const AnsiString& AMatched, const AnsiString& ACorrection);

  TAutoCorrectEvent OnAutoCorrect;
  TNotifyEvent OnCorrected;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Called by the editor before and after each command.
  virtual void EditorCommandHook(TObject* Sender, bool AfterProcessing, bool& Handled,
                                 TCodeEditorCommand& Command, char& AChar, void* Data,
                                 void* HandlerData);
  // Called by the editor when a mouse button goes down, before the caret
  // moves.
  virtual void EditorMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);

  // Single mode: the first whole-word match of ASrcWord in the typed word
  // AText, replaced in the editor before the caret. All mode: every match in
  // AText replaced in AText itself. True when something was corrected.
  bool CorrectItemStart(AnsiString& AText, const AnsiString& ASrcWord,
                        const AnsiString& AReplaceWord, bool ACorrectAll);

private:
  void Unhook();
  // The offset (0-based) of the next whole-word match from AFrom, or npos.
  std::size_t FindWholeWord(const AnsiString& AText, const AnsiString& ASrcWord,
                            std::size_t AFrom) const;

  TStringList* items_;
  char itemSepChar_ = '\t';
  bool enabled_ = true;
  TCodeAutoCorrectOptions options_{ascoIgnoreCase, ascoMaintainCase};
  TCustomCodeEdit* editor_ = nullptr;
  TComponent* editorComponent_ = nullptr;  // the same object, for notifications
  int lastLine_ = -1;
};

class TCodeAutoCorrect : public TCustomCodeAutoCorrect {
public:
  explicit TCodeAutoCorrect(TComponent* AOwner) : TCustomCodeAutoCorrect(AOwner) {}
};
