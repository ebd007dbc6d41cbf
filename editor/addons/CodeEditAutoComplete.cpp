// Code templates: parsing the template list, attaching editors, matching
// the word before the caret and expanding a template.

#include "editor/addons/CodeEditAutoComplete.h"

#include "editor/addons/AddonEdits.h"
#include "platform/core/SysUtils.h"

namespace {

// The cast keeps bytes from 128 up from counting as negative, and so as blanks, where char is
// signed.
bool AtOrBelowBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Puts line breaks between lines only, so a body does not end in an extra one.
AnsiString JoinLines(const std::vector<AnsiString>& lines) {
  AnsiString s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) s += "\r\n";
    s += lines[i];
  }
  return s;
}

}  // namespace

TCustomCodeAutoComplete::TCustomCodeAutoComplete(TComponent* AOwner)
    : TComponent(AOwner),
      autoCompleteList_(new TStringList),
      names_(new TStringList),
      comments_(new TStringList),
      bodies_(new TStringList) {
  // Any change to the source list only marks the parsed lists as stale; the parsing waits until
  // templates are needed.
  autoCompleteList_->OnChange = [this](TObject* Sender) { ListChanged(Sender); };
}

TCustomCodeAutoComplete::~TCustomCodeAutoComplete() {
  // Editors are unhooked before the lists go, because the registered command handler points into
  // this object.
  SetEditor(nullptr);
  while (!editors_.empty()) Detach(editors_.size() - 1, true);
  delete bodies_;
  delete comments_;
  delete names_;
  delete autoCompleteList_;
}

void TCustomCodeAutoComplete::ListChanged(TObject* Sender) {
  (void)Sender;
  parsed_ = false;
}

void TCustomCodeAutoComplete::SetAutoCompleteList(TStrings* Value) {
  autoCompleteList_->Assign(Value);
  parsed_ = false;
}

// The returned list belongs to this object and is cleared and refilled by the next parse, so a
// caller should not rely on its contents after changing the source list.
TStrings* TCustomCodeAutoComplete::TemplateNames() {
  EnsureParsed();
  return names_;
}

TStrings* TCustomCodeAutoComplete::TemplateComments() {
  EnsureParsed();
  return comments_;
}

TStrings* TCustomCodeAutoComplete::TemplateBodies() {
  EnsureParsed();
  return bodies_;
}

void TCustomCodeAutoComplete::AddTemplate(const AnsiString& AName, const AnsiString& ABody,
                                          const AnsiString& AComment) {
  if (AName.empty()) return;
  // Parse a pending list first: parsing later would drop what is added now.
  EnsureParsed();
  // The three lists are parallel: one index gives a template's name, comment and body, so they
  // must grow together. A template added here is not in the source list and is lost when a change
  // there causes a new parse.
  names_->Add(AName);
  comments_->Add(AComment);
  bodies_->Add(ABody);
}

// ---------------------------------------------------------------------------
// Editors

int TCustomCodeAutoComplete::IndexOfEditor(const TComponent* AComponent) const {
  // Compares the component pointers only, so the search also works for an editor that is already
  // being destroyed.
  for (std::size_t i = 0; i < editors_.size(); ++i)
    if (editors_[i].Component == AComponent) return static_cast<int>(i);
  return -1;
}

void TCustomCodeAutoComplete::SetEditor(TCustomCodeEdit* Value) {
  if (Value == editor_) return;
  // This unhooks the old editor altogether, even if it had also been attached through AddEditor.
  // Detach clears editor_ on the way.
  if (editor_) RemoveEditor(editor_);
  editor_ = Value;
  if (Value) AddEditor(Value);
}

bool TCustomCodeAutoComplete::AddEditor(TCustomCodeEdit* AEditor) {
  if (!AEditor) return false;
  // Attaching twice must not register the hook twice, or one command would reach it two times. An
  // editor already attached counts as success.
  if (IndexOfEditor(AEditor) >= 0) return true;
  AEditor->FreeNotification(this);
  editors_.push_back({AEditor, AEditor});
  AEditor->RegisterCommandHandler(MakeMethod<&TCustomCodeAutoComplete::EditorCommandHook>(this),
                                  nullptr);
  return true;
}

bool TCustomCodeAutoComplete::RemoveEditor(TCustomCodeEdit* AEditor) {
  int i = AEditor ? IndexOfEditor(AEditor) : -1;
  if (i < 0) return false;
  Detach(static_cast<std::size_t>(i), true);
  return true;
}

void TCustomCodeAutoComplete::Detach(std::size_t Index, bool EditorAlive) {
  // A copy, since the erase below invalidates any reference into the vector.
  Attached a = editors_[Index];
  if (editor_ == a.Edit) editor_ = nullptr;
  editors_.erase(editors_.begin() + static_cast<std::ptrdiff_t>(Index));
  if (!EditorAlive) return;
  a.Edit->UnregisterCommandHandler(MakeMethod<&TCustomCodeAutoComplete::EditorCommandHook>(this));
  a.Edit->RemoveFreeNotification(this);
}

void TCustomCodeAutoComplete::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || !AComponent) return;
  int i = IndexOfEditor(AComponent);
  if (i < 0) return;
  // An editor being destroyed takes its hooks with it and may no longer be
  // called; one that merely left its owner is unhooked.
  bool alive = !AComponent->ComponentState().Contains(TComponentStateE::csDestroying);
  Detach(static_cast<std::size_t>(i), alive);
}

void TCustomCodeAutoComplete::EditorCommandHook(TObject* Sender, bool AfterProcessing,
                                                bool& Handled, TCodeEditorCommand& Command,
                                                char& AChar, void* Data, void* HandlerData) {
  (void)AChar, (void)Data, (void)HandlerData;
  if (AfterProcessing || Handled || Command != ecAutoCompletion) return;
  for (const Attached& a : editors_) {
    if (static_cast<TObject*>(a.Edit) != Sender) continue;
    // The command counts as handled even when no template matches, or when the editor is
    // read-only.
    Handled = true;
    ExpandAtCaret(a.Edit);
    return;
  }
}

// ---------------------------------------------------------------------------
// Parsing

void TCustomCodeAutoComplete::ParseTemplates() {
  names_->Clear();
  comments_->Clear();
  bodies_->Clear();
  parsed_ = true;
  int count = autoCompleteList_->Count();
  if (count == 0) return;

  AnsiString name, comment;
  std::vector<AnsiString> body;
  // A template is complete when the next name begins; body lines seen
  // before any name belong to the first template.
  auto flush = [&] {
    // Without a name nothing is stored and the body is kept, which is how early body lines reach
    // the first template.
    if (name.empty()) return;
    names_->Add(name);
    comments_->Add(comment);
    bodies_->Add(JoinLines(body));
    name.clear();
    comment.clear();
    body.clear();
  };

  // The first line alone selects the format for the whole list: bracketed headers with plain body
  // lines, or bare names with body lines that start with "=".
  const bool bracketed = autoCompleteList_->Strings(0).starts_with('[');
  for (int li = 0; li < count; ++li) {
    const AnsiString line = autoCompleteList_->Strings(li);
    if (bracketed) {
      if (line.starts_with('[')) {
        flush();
        // "[" name " | " comment "]"
        std::size_t i = 1;
        while (i < line.size() && !AtOrBelowBlank(line[i])) ++i;
        // For "[ifb | if block]" the name is "ifb", and the comment is "if block" once the closing
        // bracket is dropped. For "[ifb]" the scan takes "ifb]" as the name, and the bracket is
        // removed from it further down.
        name = line.substr(1, i - 1);
        while (i < line.size() && AtOrBelowBlank(line[i])) ++i;
        bool bar = i < line.size() && line[i] == '|';
        if (bar) ++i;
        while (i < line.size() && AtOrBelowBlank(line[i])) ++i;
        comment = line.substr(i);
        if (comment.ends_with(']')) comment.pop_back();
        // "[name]" has no comment: the bracket closes the header, not the name.
        if (!bar && name.ends_with(']')) name.pop_back();
      } else if (!line.empty() || !body.empty()) {
        // Empty lines between a header and the first body text are dropped; later ones are part of
        // the body.
        body.push_back(line);
      }
    } else {
      if (line.empty()) continue;
      if (line[0] == '=') {
        // Only the first "=" is a mark: "==x" gives the body line "=x", and a lone "=" gives an
        // empty one. This is the way to get a blank line here, as truly empty lines are skipped.
        body.push_back(line.substr(1));
      } else {
        flush();
        name = line;
        comment.clear();
      }
    }
  }
  // No header follows the last template, so it is stored here.
  flush();
}

// ---------------------------------------------------------------------------
// Matching and expanding

int TCustomCodeAutoComplete::FindTemplate(const AnsiString& AToken) {
  EnsureParsed();
  auto same = [this](const AnsiString& a, const AnsiString& b) {
    return caseSensitive_ ? AnsiCompareStr(a, b) == 0 : AnsiCompareText(a, b) == 0;
  };
  int prefixIndex = -1;
  int prefixCount = 0;
  // Runs from the end, so of two templates with the same name the later one is found.
  for (int i = names_->Count() - 1; i >= 0; --i) {
    const AnsiString name = names_->Strings(i);
    if (same(name, AToken)) return i;
    if (name.size() >= AToken.size() && same(name.substr(0, AToken.size()), AToken)) {
      ++prefixCount;
      prefixIndex = i;
    }
  }
  return prefixCount == 1 ? prefixIndex : -1;
}

void TCustomCodeAutoComplete::ExpandAtCaret(TCustomCodeEdit* AEditor) {
  if (!AEditor) return;
  const AnsiString line = AEditor->LineText();
  const int caretX = AEditor->CaretX();
  // x is the 0-based start of the token. In "x := fo" with the caret at column 8 it goes from 7
  // back to 5, which leaves "fo".
  int x = caretX - 1;
  if (x < 0 || x > static_cast<int>(line.size())) return;
  while (x >= 1 && !AtOrBelowBlank(line[x - 1]) &&
         endOfTokenChr_.find(line[x - 1]) == AnsiString::npos)
    --x;
  ExpandToken(line.substr(static_cast<std::size_t>(x), static_cast<std::size_t>(caretX - 1 - x)),
              AEditor);
}

// AToken must be the text directly before the caret: the range to replace is worked out from its
// length alone.
void TCustomCodeAutoComplete::ExpandToken(const AnsiString& AToken, TCustomCodeEdit* AEditor) {
  EnsureParsed();
  if (AToken.empty() || !AEditor || AEditor->ReadOnly() || names_->Count() == 0) return;
  int index = FindTemplate(AToken);
  if (index < 0) return;

  const TBufferCoord caret = AEditor->CaretXY();
  const TBufferCoord start = BufferCoord(caret.Char - static_cast<int>(AToken.size()), caret.Line);
  if (start.Char < 1) return;  // the token does not stand before the caret
  const int indent = start.Char - 1;

  TStringList lines;
  lines.SetText(bodies_->Strings(index));
  // The first line continues where the token stood; the others are indented to the same column, so
  // a token starting at column 5 puts 4 spaces before each.
  if (indent > 0 && lines.Count() >= 2)
    for (int i = 1; i < lines.Count(); ++i)
      lines.SetStrings(i, AnsiString(static_cast<std::size_t>(indent), ' ') + lines[i]);

  // The first "|" marks where the caret goes; later ones stay as text.
  bool marker = false;
  TBufferCoord target;
  for (int i = 0; i < lines.Count() && !marker; ++i) {
    AnsiString s = lines[i];
    std::size_t p = s.find('|');
    if (p == AnsiString::npos) continue;
    s.erase(p, 1);
    lines.SetStrings(i, s);
    marker = true;
    // On the first line p counts from the token's start: start column 5 and "if |then" give column
    // 8. On later lines p already includes the indent.
    target = i == 0 ? BufferCoord(start.Char + static_cast<int>(p), caret.Line)
                    : BufferCoord(static_cast<int>(p) + 1, caret.Line + i);
  }

  AnsiString text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }

  auto lock = AEditor->LockPaint();
  addons::ReplaceRange(AEditor, start, caret, text);
  // Must follow the replacement, which leaves the caret after the inserted text. Without a marker
  // it stays there.
  if (marker) AEditor->SetCaretXY(target);
}
