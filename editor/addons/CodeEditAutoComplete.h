#pragma once
// Code templates: on the command ecAutoCompletion in an attached editor, the
// word before the caret is looked up among the template names and replaced
// by the template's body, indented to the word's column, with the caret put
// at the body's "|" marker.
//
// The templates come from a text list in one of two layouts, chosen by its
// first line:
//   bracketed:  [name | comment]      plain:  name
//               body line                     =body line
//               body line                     =body line

#include <vector>

#include "editor/control/CodeEdit.h"
#include "platform/core/Classes.h"
#include "platform/core/Types.h"

class TCustomCodeAutoComplete : public TComponent {
public:
  explicit TCustomCodeAutoComplete(TComponent* AOwner);
  ~TCustomCodeAutoComplete() override;

  // The template source text, one line per entry. Any change to it marks the
  // templates as not parsed.
  TStrings* AutoCompleteList() const { return autoCompleteList_; }
  virtual void SetAutoCompleteList(TStrings* Value);

  // The parsed templates: entry i of each list belongs to template i. Read
  // through these, the source list is parsed first when it has changed.
  TStrings* TemplateNames();
  TStrings* TemplateComments();
  TStrings* TemplateBodies();
  // Appends a template (nothing for an empty name).
  void AddTemplate(const AnsiString& AName, const AnsiString& ABody, const AnsiString& AComment);

  TCustomCodeEdit* Editor() const { return editor_; }
  void SetEditor(TCustomCodeEdit* Value);
  // Attaches another editor; true when it is (or already was) attached.
  bool AddEditor(TCustomCodeEdit* AEditor);
  // Detaches an editor; true when it was attached.
  bool RemoveEditor(TCustomCodeEdit* AEditor);
  int EditorsCount() const { return static_cast<int>(editors_.size()); }
  TCustomCodeEdit* Editors(int Index) const { return editors_.at(static_cast<std::size_t>(Index)).Edit; }

  // The characters that end the word before the caret (besides blanks).
  const AnsiString& EndOfTokenChr() const { return endOfTokenChr_; }
  void SetEndOfTokenChr(const AnsiString& Value) { endOfTokenChr_ = Value; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool Value) { caseSensitive_ = Value; }

  // Expands the word before the caret of AEditor.
  virtual void ExpandAtCaret(TCustomCodeEdit* AEditor);
  // Expands AToken, which stands just before the caret of AEditor.
  virtual void ExpandToken(const AnsiString& AToken, TCustomCodeEdit* AEditor);
  // Rebuilds the three lists from the source list.
  virtual void ParseTemplates();

  // The template chosen for a token: an equal name (the last one in the
  // list), else the only name that starts with the token; -1 otherwise.
  int FindTemplate(const AnsiString& AToken);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void EditorCommandHook(TObject* Sender, bool AfterProcessing, bool& Handled,
                                 TCodeEditorCommand& Command, char& AChar, void* Data,
                                 void* HandlerData);

private:
  struct Attached {
    TCustomCodeEdit* Edit;
    TComponent* Component;  // the same object, for notifications
  };
  void ListChanged(TObject* Sender);
  void EnsureParsed() {
    if (!parsed_) ParseTemplates();
  }
  int IndexOfEditor(const TComponent* AComponent) const;
  void Detach(std::size_t Index, bool EditorAlive);

  TStringList* autoCompleteList_;
  TStringList* names_;
  TStringList* comments_;
  TStringList* bodies_;
  bool parsed_ = false;
  TCustomCodeEdit* editor_ = nullptr;
  std::vector<Attached> editors_;
  AnsiString endOfTokenChr_ = "()[]{}.";
  bool caseSensitive_ = false;
};

class TCodeAutoComplete : public TCustomCodeAutoComplete {
public:
  explicit TCodeAutoComplete(TComponent* AOwner) : TCustomCodeAutoComplete(AOwner) {}
};
