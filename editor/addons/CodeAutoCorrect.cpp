// Auto-correct: the item list, the editor hooks, whole-word search and case
// keeping.

#include "editor/addons/CodeAutoCorrect.h"

#include <algorithm>
#include <array>

#include "editor/addons/AddonEdits.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

namespace {

// The letters and digits of the 1251 locale from code 33 on.
const std::array<bool, 256>& WordChars() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int c = 33; c < 256; ++c) t[c] = cp1251::IsAlphaNumeric(static_cast<char>(c));
    return t;
  }();
  return table;
}

// Characters 0 to 32 separate whole words.
bool IsDelimiter(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

TCustomCodeAutoCorrect::TCustomCodeAutoCorrect(TComponent* AOwner)
    : TComponent(AOwner), items_(new TStringList) {}

TCustomCodeAutoCorrect::~TCustomCodeAutoCorrect() {
  SetEditor(nullptr);
  delete items_;
}

bool TCustomCodeAutoCorrect::IsWordChar(char C) {
  return WordChars()[static_cast<unsigned char>(C)];
}

void TCustomCodeAutoCorrect::SetEditor(TCustomCodeEdit* Value) {
  if (Value == editor_) return;
  Unhook();
  // A remembered line belongs to the editor it was seen in.
  lastLine_ = -1;
  if (!Value) return;
  editor_ = Value;
  editorComponent_ = Value;
  editor_->FreeNotification(this);
  editor_->RegisterCommandHandler(MakeMethod<&TCustomCodeAutoCorrect::EditorCommandHook>(this),
                                  nullptr);
  editor_->KbdHandler()->AddMouseDownHandler(
      MakeMethod<&TCustomCodeAutoCorrect::EditorMouseDown>(this));
}

void TCustomCodeAutoCorrect::Unhook() {
  if (!editor_) return;
  editor_->KbdHandler()->RemoveMouseDownHandler(
      MakeMethod<&TCustomCodeAutoCorrect::EditorMouseDown>(this));
  editor_->UnregisterCommandHandler(MakeMethod<&TCustomCodeAutoCorrect::EditorCommandHook>(this));
  editor_->RemoveFreeNotification(this);
  editor_ = nullptr;
  editorComponent_ = nullptr;
}

void TCustomCodeAutoCorrect::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || !AComponent || AComponent != editorComponent_) return;
  if (AComponent->ComponentState().Contains(TComponentStateE::csDestroying)) {
    // The editor is being destroyed: its hooks go with it, and nothing of
    // it but the component part may be touched any more.
    editor_ = nullptr;
    editorComponent_ = nullptr;
    lastLine_ = -1;
  } else {
    SetEditor(nullptr);
  }
}

void TCustomCodeAutoCorrect::DeleteItem(int Index) { items_->Delete(Index); }

void TCustomCodeAutoCorrect::ReplaceItem(int Index, const AnsiString& ASrcWord,
                                         const AnsiString& AReplaceWord) {
  if (Index > -1) items_->SetStrings(Index, ASrcWord + itemSepChar_ + AReplaceWord);
}

void TCustomCodeAutoCorrect::SplitItem(const AnsiString& AItem, AnsiString& ASrcWord,
                                       AnsiString& AReplaceWord) const {
  std::size_t p = AItem.rfind(itemSepChar_);
  if (p == AnsiString::npos) {
    ASrcWord = AItem;
    AReplaceWord.clear();
  } else {
    ASrcWord = AItem.substr(0, p);
    AReplaceWord = AItem.substr(p + 1);
  }
}

AnsiString TCustomCodeAutoCorrect::MaintainCase(const AnsiString& AMatched,
                                                const AnsiString& ACorrection) {
  if (AMatched == UpperCase(AMatched)) return UpperCase(ACorrection);
  if (AMatched == LowerCase(AMatched)) return LowerCase(ACorrection);
  auto capitalised = [](const AnsiString& s) {
    if (s.empty()) return s;
    return UpperCase(s.substr(0, 1)) + LowerCase(s.substr(1));
  };
  if (AMatched == capitalised(AMatched)) return capitalised(ACorrection);
  return ACorrection;
}

std::size_t TCustomCodeAutoCorrect::FindWholeWord(const AnsiString& AText,
                                                  const AnsiString& ASrcWord,
                                                  std::size_t AFrom) const {
  bool ignoreCase = options_.Contains(ascoIgnoreCase);
  const AnsiString text = ignoreCase ? AnsiUpperCase(AText) : AText;
  const AnsiString word = ignoreCase ? AnsiUpperCase(ASrcWord) : ASrcWord;
  for (std::size_t p = text.find(word, AFrom); p != AnsiString::npos;
       p = text.find(word, p + 1)) {
    std::size_t end = p + word.size();
    if ((p == 0 || IsDelimiter(text[p - 1])) && (end == text.size() || IsDelimiter(text[end])))
      return p;
  }
  return AnsiString::npos;
}

bool TCustomCodeAutoCorrect::CorrectItemStart(AnsiString& AText, const AnsiString& ASrcWord,
                                              const AnsiString& AReplaceWord, bool ACorrectAll) {
  if (!editor_ || editor_->ReadOnly()) return false;
  // An empty source word (an empty line of the list) would match between
  // any two delimiters and never let the search move on.
  if (ASrcWord.empty()) return false;
  bool result = false;
  std::size_t from = 0;
  for (std::size_t p; (p = FindWholeWord(AText, ASrcWord, from)) != AnsiString::npos;) {
    AnsiString correction = AReplaceWord;
    if (options_.Contains(ascoMaintainCase))
      correction = MaintainCase(AText.substr(p, ASrcWord.size()), correction);
    if (!ACorrectAll) {
      // The typed word ends at the caret.
      TBufferCoord caret = editor_->CaretXY();
      if (OnAutoCorrect) {
        TAutoCorrectAction action = aaCorrect;
        OnAutoCorrect(this, ASrcWord, correction, caret.Line, caret.Char, action);
        if (action == aaAbort) return false;
      }
      int start = caret.Char - static_cast<int>(AText.size() - p);
      auto lock = editor_->LockPaint();
      addons::ReplaceRange(editor_, BufferCoord(start, caret.Line),
                           BufferCoord(start + static_cast<int>(ASrcWord.size()), caret.Line),
                           correction);
      return true;
    }
    AText = AText.substr(0, p) + correction + AText.substr(p + ASrcWord.size());
    result = true;
    // Go on after the correction, and at least one character further.
    from = p + std::max<std::size_t>(correction.size(), 1);
  }
  return result;
}

void TCustomCodeAutoCorrect::EditorCommandHook(TObject* Sender, bool AfterProcessing,
                                               bool& Handled, TCodeEditorCommand& Command,
                                               char& AChar, void* Data, void* HandlerData) {
  (void)Sender, (void)Data, (void)HandlerData;
  if (AfterProcessing || Handled || !enabled_ || !editor_) return;
  lastLine_ = editor_->CaretY();
  if (Command != ecLineBreak && Command != ecTab && (Command != ecChar || IsWordChar(AChar)))
    return;
  // The word before the caret: back to the last character at or below a
  // blank; nothing when the caret stands beyond the end of the line.
  AnsiString line = editor_->LineText();
  int caretX = editor_->CaretX();
  if (caretX < 1 || static_cast<std::size_t>(caretX - 1) > line.size()) return;
  std::size_t end = static_cast<std::size_t>(caretX - 1);
  std::size_t start = end;
  while (start > 0 && !IsDelimiter(line[start - 1])) --start;
  if (start == end) return;
  const AnsiString word = line.substr(start, end - start);
  for (int i = 0; i < items_->Count(); ++i) {
    AnsiString src, correction;
    SplitItem(items_->Strings(i), src, correction);
    AnsiString text = word;
    if (CorrectItemStart(text, src, correction, false)) break;
  }
  if (OnCorrected) OnCorrected(this);
}

void TCustomCodeAutoCorrect::EditorMouseDown(TObject* Sender, TMouseButton Button,
                                             TShiftState Shift, int X, int Y) {
  (void)Sender, (void)Button, (void)Shift, (void)X, (void)Y;
  if (!options_.Contains(ascoCorrectOnMouseDown) || !editor_ || !enabled_ || lastLine_ == -1)
    return;
  // The line may have gone since it was edited.
  if (lastLine_ < 1 || lastLine_ > editor_->Lines()->Count()) {
    lastLine_ = -1;
    return;
  }
  const AnsiString old = editor_->Lines()->Strings(lastLine_ - 1);
  AnsiString text = old;
  bool corrected = false;
  for (int i = 0; i < items_->Count() && !corrected; ++i) {
    AnsiString src, correction;
    SplitItem(items_->Strings(i), src, correction);
    corrected = CorrectItemStart(text, src, correction, true);
  }
  if (!corrected) return;
  if (OnAutoCorrect) {
    TAutoCorrectAction action = aaCorrect;
    OnAutoCorrect(this, old, text, editor_->CaretY(), 0, action);
    if (action == aaAbort) return;
    // The handler may have changed the editor.
    if (!editor_ || editor_->ReadOnly() || lastLine_ < 1 ||
        lastLine_ > editor_->Lines()->Count() ||
        editor_->Lines()->Strings(lastLine_ - 1) != old)
      return;
  }
  if (text != old) {
    // The line is replaced as an ordinary edit, so that undo can take it
    // back; caret and selection stay where they were.
    TBufferCoord caret = editor_->CaretXY();
    TBufferCoord bb = editor_->BlockBegin();
    TBufferCoord be = editor_->BlockEnd();
    auto lock = editor_->LockPaint();
    addons::ReplaceRange(editor_, BufferCoord(1, lastLine_),
                         BufferCoord(static_cast<int>(old.size()) + 1, lastLine_), text);
    editor_->SetCaretAndSelection(caret, bb, be);
  }
  if (OnCorrected) OnCorrected(this);
}
